#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

// Limits of the documents the program reads: larger or deeper ones are refused before they are parsed.
constexpr qint64 MaxXmlBytes = 64 * 1024 * 1024;
constexpr int MaxXmlDepth = 32;

// At most maxCount elements named name in a document read; more raise message with the file's path and maxCount,
// found while the document is streamed, before any of it is parsed into a tree.
struct TXmlElementLimit
{
    QString name;
    int maxCount = -1;
    int message = 0;
};

enum TXmlOpenMode
{
    xhm_write_file = 0,
    xhm_read_file = 1
};

// One small XML document of the system (settings, project file, the built app's music list). A value element
// holds its text in CDATA; attributes hold plain text; files are UTF-8 with version "1.0".
//
// Write mode starts an empty document and writes it only in Close(), which the owner calls where the helper's
// work ends: the destructor never writes, so a document whose building failed never reaches the file.
// Writing goes through a temporary file that replaces the target only when complete.
// Read mode parses the file at once; it never writes.
class TXmlHelper
{
public:
    // Raises GeneralError in read mode when the file cannot be read, is not well-formed XML, or holds more elements
    // than limit allows.
    TXmlHelper(const QString& filePath, TXmlOpenMode mode, const TXmlElementLimit& limit = {});
    ~TXmlHelper() = default;
    TXmlHelper(const TXmlHelper&) = delete;
    TXmlHelper& operator=(const TXmlHelper&) = delete;

    // Write mode: writes the document to the path given at creation; the first call only. Read mode: nothing.
    // Raises GeneralError when the file cannot be written; an earlier file is then left as it was.
    void Close();
    // Writes the whole document to filePath atomically; raises GeneralError on failure.
    void SaveToFile(const QString& filePath) const;
    // The bytes SaveToFile writes.
    QByteArray serialize() const;

    const QString& filePath() const { return m_filePath; }
    TXmlOpenMode mode() const { return m_mode; }
    const QDomDocument& document() const { return m_xmlDoc; }

    QDomElement CreateRoot(const QString& rootKey);
    QDomElement RootNode() const { return m_xmlRoot; }
    QDomElement AddEmptyNodeToRoot(const QString& nodeKey);
    void AddNodeWithValueToRoot(const QString& nodeKey, const QString& value);
    void AddAttributeToRoot(const QString& attrKey, const QString& value);
    int ChildCountOfRoot(const QString& nodeName) const;
    QDomElement getChildOfRoot(const QString& nodeName, int index) const;

    // Appends an empty element named nodeKey as the last child of node.
    QDomElement AddEmptyNode(QDomElement node, const QString& nodeKey);
    // Appends a value element; every "<![CDATA[" (any case), then every "]]>" is removed from value first.
    void AddNodeWithValue(QDomElement node, const QString& nodeKey, const QString& value);
    // Appends value unchanged as CDATA (a "]]>" inside is kept: the file splits the section there).
    void AddValue(QDomElement node, const QString& value);
    // Replaces all children of node by value as CDATA.
    void ChangeValue(QDomElement node, const QString& value);
    // Attributes are written in the order they were added.
    void AddAttribute(QDomElement node, const QString& attrKey, const QString& value);
    // Sets the attribute only when node has it already.
    void ChangeAttribute(QDomElement node, const QString& attrKey, const QString& value);

    // The character data that starts node's children (a value element's CDATA); empty when there is none.
    QString getValue(const QDomElement& node) const;
    QString getAttribute(const QDomElement& node, const QString& attrNode) const;
    // Children named nodeName (exact, case-sensitive).
    int ChildCount(const QDomElement& node, const QString& nodeName) const;
    // The index-th (from 0) child named nodeName, or a null element.
    QDomElement getChild(const QDomElement& node, const QString& nodeName, int index) const;
    // getValue of the first child element named nodeName; empty when there is none.
    QString getValueOfChild(const QDomElement& node, const QString& nodeName) const;
    QString getValueOfChild(const QDomElement& node, const QString& nodeName, int index) const;

private:
    struct AttributeOrder
    {
        QDomElement element;
        QStringList names;
    };

    void rememberAttribute(const QDomElement& node, const QString& attrKey);
    QStringList attributeNames(const QDomElement& node) const;

    QDomDocument m_xmlDoc;
    QDomElement m_xmlRoot;
    QString m_filePath;
    TXmlOpenMode m_mode;
    bool m_closed = false;
    // The DOM keeps attributes in a hash; the order they were added in is kept here for writing.
    QList<AttributeOrder> m_attributeOrder;
    // Writing meets the elements in the order they were made: the next search starts after the last one found.
    mutable qsizetype m_lastFound = -1;
};
