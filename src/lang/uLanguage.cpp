/*
 * Loads translated texts and applies them. LoadMessageTable fills a numbered message table from an
 * INI section. Msg and TMessageError format those messages with %s and %d arguments. TranslateForm
 * reads a per-window .lng file of "Component.Property=value" lines and hands each one to
 * SetPropertyValue, which finds the Qt meta-property by case-insensitive name and converts the
 * text to its type. In values, "||" separates list items and stands for a line break in plain
 * strings. MessageTable and the callback set by SetItemsSetter are process-wide state shared by
 * these functions.
 */
#include "uLanguage.h"

#include "uGlobal.h"
#include "uIniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QStringDecoder>

TMessageTable MessageTable;

namespace {
// Stays null until SetItemsSetter is called; while it is null, "Items" goes through the generic
// property path.
TItemsSetter g_itemsSetter = nullptr;

QString withLineBreaks(QString value)
{
    // "a||b" becomes "a", LanguageLineBreak, "b".
    return value.replace(QStringLiteral("||"), LanguageLineBreak);
}

QMetaProperty findProperty(const QObject* component, const QString& name)
{
    const QMetaObject* meta = component->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) == 0) {
            return property;
        }
    }
    return QMetaProperty();
}

QString captionProperty(const QObject* component)
{
    // Translation files say "Caption"; it goes to "title" when the object has one, else to "text",
    // else to "windowTitle".
    for (const char* name : { "title", "text" }) {
        if (component->metaObject()->indexOfProperty(name) >= 0) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("windowTitle");
}

QStringList splitItems(const QString& value)
{
    QStringList items;
    SplitWithQuotes(value, QStringLiteral("||"), &items, QLatin1Char('\\'), QStringLiteral("\""));
    return items;
}

bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Window language files are UTF-16 LE; a UTF-8 file is recognised by its mark or by having no zero bytes.
QString decodeWindowFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")
        || !bytes.contains('\0')) {
        return DecodeTextWithBom(bytes);
    }
    QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

QString unitName(const QObject* window)
{
    const QMetaObject* meta = window->metaObject();
    const int index = meta->indexOfClassInfo("Unit");
    return index >= 0 ? QString::fromLatin1(meta->classInfo(index).value()) : QString::fromLatin1(meta->className());
}

QObject* findComponent(QObject* window, const QString& name)
{
    // An empty name, or the window's own name, addresses the window itself.
    if (name.isEmpty() || name.compare(window->objectName(), Qt::CaseInsensitive) == 0) {
        return window;
    }
    // findChildren searches all descendants, so the first object found with the name is used even
    // when it is nested.
    const QList<QObject*> children = window->findChildren<QObject*>();
    for (QObject* child : children) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            return child;
        }
    }
    return nullptr;
}

QString trimmedKey(const QString& key)
{
    // Strips every code point up to U+0020 from both ends, control characters included.
    qsizetype start = 0;
    qsizetype end = key.size();
    while (start < end && key.at(start).unicode() <= u' ') {
        ++start;
    }
    while (end > start && key.at(end - 1).unicode() <= u' ') {
        --end;
    }
    return key.mid(start, end - start);
}
} // namespace

bool LoadMessageTable(TMessageTable& table, int highestIndex, const QString& fileName, const QString& section)
{
    if (fileName.isEmpty()) {
        return false;
    }
    // A name that does not exist as given is looked for relative to the program folder.
    const QString path = QFileInfo::exists(fileName) ? fileName : GetProgramFolder() + fileName;
    const TIniFile ini(path);
    // Only indexes that exist in the table are read: with 10 entries and highestIndex 20, keys 0
    // to 9 are read; an empty table reads none.
    const int last = std::min(highestIndex, static_cast<int>(table.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        const QString value = ini.ReadString(section, QString::number(i));
        // An empty or absent entry keeps the text already in the table.
        if (!value.isEmpty()) {
            table[static_cast<size_t>(i)] = withLineBreaks(value);
        }
    }
    // Reports false only for an empty file name, not for a missing file or section.
    return true;
}

QString FormatText(const QString& text, const QVariantList& arguments)
{
    QString result;
    result.reserve(text.size());
    qsizetype next = 0;
    // %s and %d take the arguments in order, and %% gives one %. Any other %x, or a % at the very
    // end, is copied as is. "%d of %s%%" with (3, "x") gives "3 of x%". A missing argument gives
    // "" for %s and "0" for %d.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            result.append(c);
            continue;
        }
        const QChar kind = text.at(i + 1);
        if (kind == QLatin1Char('%')) {
            result.append(c);
        } else if (kind == QLatin1Char('s') || kind == QLatin1Char('d')) {
            const QVariant argument = next < arguments.size() ? arguments.at(next) : QVariant();
            ++next;
            result.append(kind == QLatin1Char('d') ? QString::number(argument.toLongLong()) : argument.toString());
        } else {
            result.append(c);
            result.append(kind);
        }
        ++i;
    }
    return result;
}

QString Msg(int index, const QVariantList& arguments)
{
    // An index outside the table gives an empty string rather than failing.
    if (index < 0 || index >= static_cast<int>(MessageTable.size())) {
        return QString();
    }
    return FormatText(MessageTable[static_cast<size_t>(index)], arguments);
}

// Keeps the index and arguments besides the formatted text, so a catcher can tell which message
// was raised.
TMessageError::TMessageError(int index, const QVariantList& arguments)
    : GeneralError(Msg(index, arguments))
    , m_index(index)
    , m_arguments(arguments)
{
}

void RaiseMessage(int index, const QVariantList& arguments)
{
    throw TMessageError(index, arguments);
}

void SplitWithQuotes(const QString& text, const QString& separator, QStringList* target, QChar escapeChar,
                     const QString& quoteChars)
{
    if (target == nullptr) {
        return;
    }
    // target is cleared first, and the last piece is always appended, so empty text gives one
    // empty piece and n separators give n + 1 pieces.
    target->clear();
    QString piece;
    bool quoted = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // The escape is checked before quotes, so it works inside quotes too. It takes the next
        // character literally, and a trailing escape is dropped.
        if (c == escapeChar) {
            if (i + 1 < text.size()) {
                piece.append(text.at(i + 1));
            }
            i += 2;
        } else if (c.unicode() <= 255 && quoteChars.contains(c)) {
            quoted = !quoted;
            ++i;
        } else if (quoted) {
            piece.append(c);
            ++i;
        } else if (!separator.isEmpty() && QStringView(text).mid(i).startsWith(separator)) {
            target->append(piece);
            piece.clear();
            i += separator.size();
        } else {
            piece.append(c);
            ++i;
        }
    }
    target->append(piece);
}

void SetItemsSetter(TItemsSetter setter)
{
    g_itemsSetter = setter;
}

void SetPropertyValue(QObject* component, const QString& propertyName, const QString& value)
{
    if (component == nullptr || propertyName.isEmpty()) {
        return;
    }
    QString name = propertyName;
    if (name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
        name = captionProperty(component);
    } else if (name.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0) {
        name = QStringLiteral("toolTip");
    } else if (name.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0) {
        // The callback may take over list filling; when it is unset or returns false, "Items" is
        // written like any other property.
        if (g_itemsSetter != nullptr && g_itemsSetter(component, splitItems(value))) {
            return;
        }
    } else if (name.compare(QLatin1String("Lines"), Qt::CaseInsensitive) == 0
               && !findProperty(component, name).isValid()) {
        const QMetaProperty text = findProperty(component, QStringLiteral("plainText"));
        if (text.isValid() && text.isWritable()) {
            text.write(component, splitItems(value).join(QLatin1Char('\n')));
        }
        return;
    }

    const QMetaProperty property = findProperty(component, name);
    // Enum and flag properties are skipped, as are unknown and read-only names, so a bad key in a
    // translation file is silently ignored.
    if (!property.isValid() || !property.isWritable() || property.isEnumType() || property.isFlagType()) {
        return;
    }
    const int typeId = property.metaType().id();
    if (isIntegerType(typeId)) {
        bool ok = false;
        const qlonglong number = value.trimmed().toLongLong(&ok);
        // Leading and trailing spaces are allowed, but a value outside int range or not a number
        // raises GeneralError and stops the translation of the rest of the file.
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            throw GeneralError(QStringLiteral("'%1' is not a valid integer value").arg(value));
        }
        property.write(component, QVariant(static_cast<int>(number)));
    } else if (typeId == QMetaType::QString) {
        property.write(component, withLineBreaks(value));
    } else if (typeId == QMetaType::QStringList) {
        property.write(component, splitItems(value));
    }
}

bool TranslateForm(QObject* window, const QString& fileName)
{
    const QString name = fileName.isEmpty() ? unitName(window) + QStringLiteral(".lng") : fileName;
    QFile file(GetProgramFolder() + QStringLiteral("Language/") + name);
    // A window without a language file is not an error.
    if (!file.open(QIODevice::ReadOnly)) {
        return true;
    }
    QString text = decodeWindowFile(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QStringList pieces;
        // Splitting uses backslash escapes and no quotes. Re-joining the rest with '=' keeps any
        // later '=' in the value. Leading spaces of the value are kept.
        SplitWithQuotes(line, QStringLiteral("="), &pieces, QLatin1Char('\\'), QString());
        if (pieces.size() < 2) {
            continue;
        }
        const QString key = trimmedKey(pieces.first());
        const QString value = pieces.mid(1).join(QLatin1Char('='));
        QStringList keyParts;
        SplitWithQuotes(key, QStringLiteral("."), &keyParts, QLatin1Char('\\'), QStringLiteral("\""));
        // Exactly two parts name Component.Property. Any other count, such as "Caption" or
        // "a.b.c", is used whole as a property name on the window itself.
        if (keyParts.size() == 2) {
            QObject* target = findComponent(window, keyParts.at(0).trimmed());
            const QString property = keyParts.at(1).trimmed();
            if (target != nullptr && !property.isEmpty()) {
                SetPropertyValue(target, property, value);
            }
        } else {
            SetPropertyValue(window, key, value);
        }
    }
    return true;
}
