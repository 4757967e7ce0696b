/*
 * Finds the file to open at start among the program's command-line arguments and returns it in
 * TCmdOptions. Qt's own options are skipped, together with the value that follows any that takes
 * one, and every other argument starting with a dash is skipped alone. The first argument left
 * wins: a file URL becomes its local path, and the result is made absolute against the current
 * folder.
 */
#include "uCmdOptions.h"

#include <QFileInfo>
#include <QUrl>

namespace {
// Qt's own options that take a value: the value is no file to open.
const QStringList qtOptionsWithValue = { QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
                                         QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
                                         QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
                                         QStringLiteral("-qwindowtitle"),    QStringLiteral("-display"),
                                         QStringLiteral("-style"),           QStringLiteral("-stylesheet"),
                                         QStringLiteral("-session"),         QStringLiteral("-name"),
                                         QStringLiteral("-title"),           QStringLiteral("-geometry"),
                                         QStringLiteral("-qmljsdebugger") };
} // namespace

TCmdOptions ParseCmdOptions(const QStringList& arguments)
{
    TCmdOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Both the listed form and one with a second leading dash match, e.g. "--style" gives
        // "-style" after mid(1); ++i then also passes over the option's value.
        if (qtOptionsWithValue.contains(argument) || qtOptionsWithValue.contains(argument.mid(1))) {
            ++i;
            continue;
        }
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) {
            continue;
        }
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        // A relative path, or a URL scheme that is not a file, is joined to the current folder as
        // it stands.
        options.projectFile = QFileInfo(path).absoluteFilePath();
        break;
    }
    return options;
}
