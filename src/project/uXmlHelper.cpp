/*
 * Wraps a QDomDocument for reading and writing small XML files. Reading loads the bytes under a
 * size cap, streams them once to check nesting depth and an optional element count, and only then
 * builds the DOM tree. Building uses the Add methods, which put values in CDATA and record the
 * order in which attributes were added. Writing walks the tree itself and sends it to a
 * QXmlStreamWriter, so attributes come out in that recorded order. The result is committed through
 * a QSaveFile. m_attributeOrder and m_lastFound tie the Add methods to serialize.
 */
#include "uXmlHelper.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

bool isXmlChar(uint c)
{
    // These are the characters XML 1.0 allows: tab, LF and CR, then ranges that leave out the
    // surrogate block and U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters that XML 1.0 cannot carry would make the written file unreadable; they are dropped.
QString xmlText(const QString& text)
{
    QList<uint> chars = QStringView(text).toUcs4();
    // removeIf returns the number removed; when it is zero the input comes back as it was, without
    // converting back. For example, "a\x01b" becomes "ab".
    if (chars.removeIf([](uint c) { return !isXmlChar(c); }) == 0) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}

// Writes the start tag and attributes of an element but never its end tag, which serialize adds
// once the children are done. Node kinds not listed here, such as processing instructions, write
// nothing.
void writeNode(QXmlStreamWriter& writer, const QDomNode& node, const QStringList& attributes)
{
    if (node.isCDATASection()) {
        writer.writeCDATA(node.toCDATASection().data());
    } else if (node.isText()) {
        writer.writeCharacters(node.toText().data());
    } else if (node.isComment()) {
        writer.writeComment(node.toComment().data());
    } else if (node.isElement()) {
        const QDomElement element = node.toElement();
        writer.writeStartElement(element.tagName());
        for (const QString& name : attributes) {
            writer.writeAttribute(name, element.attribute(name));
        }
    }
}

// The DOM parser slows down worse than linearly with nesting depth; a streaming pass, which does not, refuses
// deep documents first. No document of the program needs more than a few levels. The tree takes many times the
// file's size in memory: elements beyond the limit are refused in the same pass.
void checkShape(const QString& filePath, const QByteArray& bytes, const TXmlElementLimit& limit)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    int counted = 0;
    // atEnd is also true after a stream error, so malformed input ends this pass early and the DOM
    // parse reports it with line and column.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The depth is checked on entry: with MaxXmlDepth at 32, the 33rd nested start element
            // raises.
            if (++depth > MaxXmlDepth) {
                RaiseMessage(msgXmlTooDeep, { filePath, static_cast<int>(reader.lineNumber()) });
            }
            // A negative maxCount turns counting off. Names compare exactly, and the raise comes
            // at the (maxCount + 1)-th match.
            if (limit.maxCount >= 0 && reader.name() == limit.name && ++counted > limit.maxCount) {
                RaiseMessage(limit.message, { filePath, limit.maxCount });
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}
} // namespace

TXmlHelper::TXmlHelper(const QString& filePath, TXmlOpenMode mode, const TXmlElementLimit& limit)
    : m_filePath(filePath)
    , m_mode(mode)
{
    // Write mode touches no file until Close.
    if (mode == xhm_write_file) {
        return;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        RaiseMessage(msgFileUnreadable, { filePath, file.errorString() });
    }
    // Read up to one byte past the limit, so that neither a huge file nor an endless device is read whole; in
    // pieces, since one read of the limit would reserve 64 MB for every small settings file.
    QByteArray bytes;
    // Reads in pieces of at most 1 MiB and never more than MaxXmlBytes + 1 in total. A file of
    // exactly the limit ends with an empty 1-byte read and is accepted; one byte more is read and
    // refused.
    while (bytes.size() <= MaxXmlBytes) {
        const QByteArray piece = file.read(std::min<qint64>(1024 * 1024, MaxXmlBytes + 1 - bytes.size()));
        if (piece.isEmpty()) {
            break;
        }
        bytes += piece;
    }
    // An empty piece also comes from a read error, so the error is checked after the loop.
    if (file.error() != QFileDevice::NoError) {
        RaiseMessage(msgFileUnreadable, { filePath, file.errorString() });
    }
    if (bytes.size() > MaxXmlBytes) {
        RaiseMessage(msgXmlTooLarge, { filePath });
    }
    // Runs before setContent, so deep or crowded documents never reach the DOM parser.
    checkShape(filePath, bytes, limit);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const QDomDocument::ParseResult result = m_xmlDoc.setContent(bytes);
    if (!result) {
        RaiseMessage(msgXmlMalformed,
                     { filePath, qint64(result.errorLine), qint64(result.errorColumn), result.errorMessage });
    }
#else
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    if (!m_xmlDoc.setContent(bytes, &errorMessage, &errorLine, &errorColumn)) {
        RaiseMessage(msgXmlMalformed, { filePath, errorLine, errorColumn, errorMessage });
    }
#endif
    m_xmlRoot = m_xmlDoc.documentElement();
}

void TXmlHelper::Close()
{
    // Marked closed before writing, so a later Close does nothing even when this write raises.
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (m_mode == xhm_write_file) {
        SaveToFile(m_filePath);
    }
}

void TXmlHelper::SaveToFile(const QString& filePath) const
{
    const QByteArray bytes = serialize();
    // Replacing goes through a new file, which would slip past a file the user made read-only.
    if (QFileInfo(filePath).isFile()) {
        // Opening for append creates nothing and truncates nothing; it fails on a file the user
        // may not write, which QSaveFile's rename would otherwise replace.
        QFile existing(filePath);
        if (!existing.open(QIODevice::Append)) {
            RaiseMessage(msgFileUnwritable, { filePath, existing.errorString() });
        }
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        RaiseMessage(msgFileUnwritable, { filePath, file.errorString() });
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        // The reason is read before cancelWriting, which discards the temporary file, so the
        // message keeps the original error.
        const QString reason = file.errorString();
        file.cancelWriting();
        RaiseMessage(msgFileUnwritable, { filePath, reason });
    }
}

QByteArray TXmlHelper::serialize() const
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    // Depth-first walk; an element is closed once all its children are written.
    QDomNode node = m_xmlDoc.firstChild();
    while (!node.isNull()) {
        writeNode(writer, node, node.isElement() ? attributeNames(node.toElement()) : QStringList());
        if (node.isElement() && node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        if (node.isElement()) {
            writer.writeEndElement();
        }
        // Climbs while the current node is the last child, closing each element it leaves.
        while (!node.isNull() && node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node.isElement()) {
                writer.writeEndElement();
            } else {
                node = QDomNode();
            }
        }
        if (!node.isNull()) {
            node = node.nextSibling();
        }
    }
    writer.writeEndDocument();
    // The writer never wrote a start-document, so the declaration is prepended here; a declaration
    // parsed from a file became a processing instruction, which writeNode skips.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + bytes;
}

QDomElement TXmlHelper::CreateRoot(const QString& rootKey)
{
    // A second call replaces the first root instead of adding another top-level element.
    m_xmlRoot = m_xmlDoc.createElement(rootKey);
    const QDomElement current = m_xmlDoc.documentElement();
    if (current.isNull()) {
        m_xmlDoc.appendChild(m_xmlRoot);
    } else {
        m_xmlDoc.replaceChild(m_xmlRoot, current);
    }
    return m_xmlRoot;
}

QDomElement TXmlHelper::AddEmptyNodeToRoot(const QString& nodeKey)
{
    return AddEmptyNode(m_xmlRoot, nodeKey);
}

void TXmlHelper::AddNodeWithValueToRoot(const QString& nodeKey, const QString& value)
{
    AddNodeWithValue(m_xmlRoot, nodeKey, value);
}

void TXmlHelper::AddAttributeToRoot(const QString& attrKey, const QString& value)
{
    AddAttribute(m_xmlRoot, attrKey, value);
}

int TXmlHelper::ChildCountOfRoot(const QString& nodeName) const
{
    return ChildCount(m_xmlRoot, nodeName);
}

QDomElement TXmlHelper::getChildOfRoot(const QString& nodeName, int index) const
{
    return getChild(m_xmlRoot, nodeName, index);
}

QDomElement TXmlHelper::AddEmptyNode(QDomElement node, const QString& nodeKey)
{
    QDomElement child = m_xmlDoc.createElement(nodeKey);
    node.appendChild(child);
    // Known from the start, so that its attributes find it at the end of the list instead of after a search.
    m_attributeOrder.append({ child, {} });
    return child;
}

void TXmlHelper::AddNodeWithValue(QDomElement node, const QString& nodeKey, const QString& value)
{
    QString cleaned = value;
    cleaned.remove(QStringLiteral("<![CDATA["), Qt::CaseInsensitive);
    cleaned.remove(QStringLiteral("]]>"));
    QDomElement child = AddEmptyNode(node, nodeKey);
    // Characters XML cannot carry are dropped after the markers are removed.
    child.appendChild(m_xmlDoc.createCDATASection(xmlText(cleaned)));
}

void TXmlHelper::AddValue(QDomElement node, const QString& value)
{
    // Nothing is stripped here: the writer splits a "]]>" across adjacent CDATA sections, which
    // getValue joins again.
    node.appendChild(m_xmlDoc.createCDATASection(xmlText(value)));
}

void TXmlHelper::ChangeValue(QDomElement node, const QString& value)
{
    // Every child is removed, child elements included, before the new value goes in.
    while (node.hasChildNodes()) {
        node.removeChild(node.firstChild());
    }
    AddValue(node, value);
}

void TXmlHelper::AddAttribute(QDomElement node, const QString& attrKey, const QString& value)
{
    node.setAttributeNode(m_xmlDoc.createAttribute(attrKey));
    node.setAttribute(attrKey, xmlText(value));
    // Adding an attribute that is already recorded keeps its first place in the write order.
    rememberAttribute(node, attrKey);
}

void TXmlHelper::ChangeAttribute(QDomElement node, const QString& attrKey, const QString& value)
{
    // A missing attribute is neither created nor recorded.
    if (node.hasAttribute(attrKey)) {
        node.setAttribute(attrKey, xmlText(value));
    }
}

QString TXmlHelper::getValue(const QDomElement& node) const
{
    QDomNode child = node.firstChild();
    if (child.isNull()) {
        return QString();
    }
    if (!child.isCDATASection() && !child.isText()) {
        // When the first child is an element, the result is that element's text, which includes
        // all its descendants.
        return child.toElement().text();
    }
    // A value holding "]]>" is written as adjacent CDATA sections; together they are the value.
    QString value;
    // Joins leading text and CDATA siblings and stops at the first other node: CDATA "a]]"
    // followed by CDATA ">b" gives "a]]>b".
    for (; !child.isNull() && (child.isCDATASection() || child.isText()); child = child.nextSibling()) {
        value += child.nodeValue();
    }
    return value;
}

QString TXmlHelper::getAttribute(const QDomElement& node, const QString& attrNode) const
{
    return node.attribute(attrNode);
}

int TXmlHelper::ChildCount(const QDomElement& node, const QString& nodeName) const
{
    int count = 0;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Any child kind is compared by its node name; text nodes are named "#text" and so do not
        // match ordinary names.
        if (child.nodeName() == nodeName) {
            ++count;
        }
    }
    return count;
}

QDomElement TXmlHelper::getChild(const QDomElement& node, const QString& nodeName, int index) const
{
    // A quick refusal that uses the count of all children; when there are fewer matches than index
    // + 1, the loop below returns a null element.
    if (index < 0 || index >= node.childNodes().count()) {
        return QDomElement();
    }
    int counter = -1;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // The counter advances only on matches, so index 0 is the first match.
        if (child.nodeName() == nodeName && ++counter == index) {
            return child.toElement();
        }
    }
    return QDomElement();
}

QString TXmlHelper::getValueOfChild(const QDomElement& node, const QString& nodeName) const
{
    // Takes the first child element of that name, without the index bounds check of getChild.
    const QDomElement child = node.firstChildElement(nodeName);
    return child.isNull() ? QString() : getValue(child);
}

QString TXmlHelper::getValueOfChild(const QDomElement& node, const QString& nodeName, int index) const
{
    const QDomElement child = getChild(node, nodeName, index);
    return child.isNull() ? QString() : getValue(child);
}

void TXmlHelper::rememberAttribute(const QDomElement& node, const QString& attrKey)
{
    // Attributes are nearly always added to the element built last, so the search starts at the end.
    for (auto entry = m_attributeOrder.rbegin(); entry != m_attributeOrder.rend(); ++entry) {
        if (entry->element == node) {
            if (!entry->names.contains(attrKey)) {
                entry->names.append(attrKey);
            }
            return;
        }
    }
    // Elements not made by AddEmptyNode, such as the root from CreateRoot or elements read from a
    // file, get their entry with their first attribute.
    m_attributeOrder.append({ node, { attrKey } });
}

QStringList TXmlHelper::attributeNames(const QDomElement& node) const
{
    QStringList ordered;
    const qsizetype count = m_attributeOrder.size();
    // The search wraps around, starting just after the last hit. Because serialize meets elements
    // in creation order, a lookup usually takes one step. An empty list runs no step, which avoids
    // a modulo by zero.
    for (qsizetype step = 1; step <= count; ++step) {
        const qsizetype i = (m_lastFound + step) % count;
        if (m_attributeOrder[i].element == node) {
            ordered = m_attributeOrder[i].names;
            m_lastFound = i;
            break;
        }
    }
    // Attributes the helper did not add (read from a file, or set on the node directly) follow by name.
    QStringList others;
    const QDomNamedNodeMap attributes = node.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.item(i).nodeName();
        if (!ordered.contains(name)) {
            others.append(name);
        }
    }
    // The DOM's attribute map has no fixed order, so these are sorted by name to keep the output
    // stable.
    std::sort(others.begin(), others.end());
    // Drops recorded names that the node no longer has, for example after an attribute was removed
    // directly on the node.
    ordered.removeIf([&node](const QString& name) { return !node.hasAttribute(name); });
    return ordered + others;
}
