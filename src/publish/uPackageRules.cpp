/*
 * Builds and checks Android package names. AppPackageName joins the prefix, with its spaces
 * removed, to the name. CheckAppPackage splits the result at dots and tests each part in turn,
 * stopping at the first problem; it tests the total length in UTF-8 bytes only when every part
 * passes. NewPackageName derives a default name from the app's title and a moment.
 */
#include "uPackageRules.h"

#include "uLanguage.h"
#include "uMessages.h"

#include <QSet>
#include <QStringList>

namespace {
bool isAsciiLetter(QChar c)
{
    // Only ASCII ranges are used, because QChar::isLetter would also accept letters outside ASCII.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isJavaKeyword(const QString& word)
{
    // The set is built once, on first use, even when several threads call this at the same time.
    static const QSet<QString> keywords = [] {
        QSet<QString> set;
        for (const char* keyword :
             { "abstract", "assert",       "boolean",  "break",     "byte",   "case",      "catch",    "char",
               "class",    "const",        "continue", "default",   "do",     "double",    "else",     "enum",
               "extends",  "final",        "finally",  "float",     "for",    "goto",      "if",       "implements",
               "import",   "instanceof",   "int",      "interface", "long",   "native",    "new",      "package",
               "private",  "protected",    "public",   "return",    "short",  "static",    "strictfp", "super",
               "switch",   "synchronized", "this",     "throw",     "throws", "transient", "try",      "void",
               "volatile", "while",        "true",     "false",     "null" }) {
            // The set includes the literals true, false and null, so they are refused like
            // keywords.
            set.insert(QString::fromLatin1(keyword));
        }
        return set;
    }();
    return keywords.contains(word);
}
} // namespace

QString AppPackageName(const QString& prefix, const QString& name)
{
    // Only spaces are removed: prefix "com. example" with name "tunes" gives "com.example.tunes".
    return QString(prefix).remove(QLatin1Char(' ')) + QLatin1Char('.') + name;
}

int CheckAppPackage(const QString& prefix, const QString& name, QString* problem)
{
    const QString package = AppPackageName(prefix, name);
    int message = 0;
    QVariantList arguments { package };
    // An empty prefix gives an empty first part, so ".tunes" fails with msgPackageEmptyPart. Each
    // part goes through the same four tests in order, and a failure adds the offending part or
    // character after the package.
    for (const QString& part : package.split(QLatin1Char('.'))) {
        if (part.isEmpty()) {
            message = msgPackageEmptyPart;
            break;
        }
        if (!isAsciiLetter(part.at(0))) {
            message = msgPackagePartStart;
            arguments.append(part);
            break;
        }
        const auto bad = std::find_if(part.cbegin(), part.cend(), [](QChar c) {
            return !isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'_';
        });
        if (bad != part.cend()) {
            message = msgPackageBadCharacter;
            // Only the first character that fails is reported: "my-app" reports "-".
            arguments.append(QString(*bad));
            break;
        }
        if (isJavaKeyword(part)) {
            message = msgPackageJavaKeyword;
            arguments.append(part);
            break;
        }
    }
    // The package names the app's folder on the phone, and a file name holds at most 255 bytes.
    if (message == 0 && package.toUtf8().size() > MaxPackageBytes) {
        message = msgPackageTooLong;
        arguments.append(MaxPackageBytes);
    }
    if (problem) {
        *problem = message != 0 ? Msg(message, arguments) : QString();
    }
    return message;
}

QString NewPackageName(const QString& appName, const QDateTime& made)
{
    constexpr int maxLetters = 24;
    QString word;
    // NFKD splits "é" into "e" plus a combining accent, and the accent is then dropped as neither
    // letter nor digit: "Café 2" gives "cafe2".
    for (const QChar c : appName.normalized(QString::NormalizationForm_KD)) {
        // The limit counts the characters kept, not those read.
        if (word.size() == maxLetters) {
            break;
        }
        if (isAsciiLetter(c) || (c >= u'0' && c <= u'9')) {
            word.append(c.toLower());
        }
    }
    // A title that starts with a digit, such as "2 Step", becomes "app2step"; a title with no
    // letters or digits left becomes "app".
    if (word.isEmpty() || !isAsciiLetter(word.at(0))) {
        word.prepend(QStringLiteral("app"));
    }
    // The suffix is an underscore, eight date digits, another underscore and six digits of 24-hour
    // time, all characters that a package part accepts.
    return word + made.toString(QStringLiteral("_yyyyMMdd_HHmmss"));
}
