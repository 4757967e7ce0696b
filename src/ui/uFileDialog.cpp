/*
 * Runs open, save and folder dialogs through one path. run records the request, takes a queued
 * test answer of the right kind if one is set, and otherwise builds a QFileDialog for that kind
 * and runs it modally. File answers and folder answers are queued apart, each is used by one
 * dialog only, and an empty answer stands for a cancel. Filters arrive in the pipe-separated form
 * and qtFilter turns them into Qt's form before they reach the request.
 */
#include "uFileDialog.h"

#include "uDialogPieces.h"
#include "uDialogs.h"

#include <QTimer>

#include <optional>

namespace {
// Unset means no answer is queued; an empty list means the next file dialog is cancelled.
std::optional<QStringList> g_nextFileNames;
std::optional<QString> g_nextDirectory;
FileDialog::Request g_lastRequest;

const char* kindName(FileDialog::Kind kind)
{
    switch (kind) {
    case FileDialog::OpenFile:
    case FileDialog::OpenFiles:
        return "An open-file dialog";
    case FileDialog::SaveFile:
        return "A save-file dialog";
    case FileDialog::Directory:
        break;
    }
    return "A folder dialog";
}

// The test's answer, if one is set; on the offscreen platform a missing answer ends the program.
std::optional<QStringList> takeAnswer(const FileDialog::Request& request)
{
    // The request is recorded whether or not an answer is queued, so lastRequest also describes a
    // dialog that was really shown.
    g_lastRequest = request;
    std::optional<QStringList> answer;
    if (request.kind == FileDialog::Directory) {
        if (g_nextDirectory) {
            // An empty folder answer becomes an empty list, which callers read through value(0) as
            // an empty text, the same as a cancel.
            answer = g_nextDirectory->isEmpty() ? QStringList() : QStringList { *g_nextDirectory };
            g_nextDirectory.reset();
        }
    } else if (g_nextFileNames) {
        answer = *g_nextFileNames;
        g_nextFileNames.reset();
    }
    if (!answer && NobodyCanAnswerDialogs()) {
        qFatal("%s was opened with no answer set: %s", kindName(request.kind), qPrintable(request.caption));
    }
    return answer;
}

QStringList run(QWidget* parent, const FileDialog::Request& request)
{
    if (auto answer = takeAnswer(request)) {
        return *answer;
    }
    QFileDialog dialog(parent, request.caption, request.directory, request.filter);
    switch (request.kind) {
    case FileDialog::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialog::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialog::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.defaultSuffix);
        // The program asks before replacing a file itself, in its own words (messages 45, 76, 77).
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case FileDialog::Directory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // The program's own browser, so that it can be centred on the screen as it opens.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The zero-delay timer fires once exec has started its event loop, so the dialog is
        // centred as it appears.
        QTimer::singleShot(0, &dialog, [&dialog] { CenterWindow(&dialog); });
        break;
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}
} // namespace

const QString FileDialog::PictureFilter
    = QStringLiteral("Pictures|*.png;*.jpg;*.jpeg;*.gif;*.bmp|PNG pictures|*.png|JPEG pictures|*.jpg;*.jpeg|"
                     "GIF pictures|*.gif|BMP pictures|*.bmp|All files|*");

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter)
{
    // value(0) gives an empty text for an empty list, so a cancel comes back as an empty name.
    return run(parent, { OpenFile, caption, directory, qtFilter(filter), {} }).value(0);
}

QStringList FileDialog::getOpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                         const QString& filter)
{
    return run(parent, { OpenFiles, caption, directory, qtFilter(filter), {} });
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter, const QString& defaultSuffix)
{
    QString suffix = defaultSuffix;
    // QFileDialog takes the suffix without its dot: ".apk" becomes "apk".
    if (suffix.startsWith(QLatin1Char('.'))) {
        suffix.remove(0, 1);
    }
    return run(parent, { SaveFile, caption, directory, qtFilter(filter), suffix }).value(0);
}

QString FileDialog::getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory)
{
    return run(parent, { Directory, caption, directory, {}, {} }).value(0);
}

void FileDialog::setNextFileName(const QString& fileName)
{
    // An empty name is kept as an empty list, not as a list holding one empty text, so the dialog
    // reads as cancelled.
    g_nextFileNames = fileName.isEmpty() ? QStringList() : QStringList { fileName };
}

void FileDialog::setNextFileNames(const QStringList& fileNames)
{
    g_nextFileNames = fileNames;
}

void FileDialog::setNextDirectory(const QString& directory)
{
    g_nextDirectory = directory;
}

FileDialog::Request FileDialog::lastRequest()
{
    return g_lastRequest;
}

bool FileDialog::hasPendingAnswer()
{
    return g_nextFileNames.has_value() || g_nextDirectory.has_value();
}

QString FileDialog::qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in pairs of description then patterns, and a trailing unpaired part is
    // dropped: "Pictures|*.png;*.jpg|All files|*" gives "Pictures (*.png *.jpg);;All files (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}
