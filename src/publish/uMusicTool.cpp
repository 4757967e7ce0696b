/*
 * Checks and converts musics through a separate music tool process. CheckMusicContents first reads
 * each file's first bytes with SniffPlainMusic, then sends only the undecided paths to the tool's
 * "check" command, NUL-separated on standard input. The tool writes back one tab-separated line
 * per path, in the order asked, and those answers are put back at the paths' original places.
 * MusicToolContentLine and MusicToolErrorLine build the lines the tool writes, and parseContent
 * and raiseToolError read them back, so both sides must keep the same field order and encoding.
 * Both waits poll the process every 50 ms, so a stop or cancel ends it.
 */
#include "uMusicTool.h"

#include "uBuildChecks.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicHead.h"
#include "uStop.h"

#include <QFile>
#include <QProcess>

namespace {
// The first field of every line; the reader compares a line's first field against these.
constexpr char Plays[] = "plays";
constexpr char Converts[] = "converts";
constexpr char Error[] = "error";

// Percent-encoding keeps a tab or newline inside a text from splitting a field or a line: "a\tb"
// is written "a%09b", while ".mp3" stays as it is.
QByteArray field(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

QString unfield(const QByteArray& field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

// The answer of one music: its line's fields after the first.
TMusicContent parseContent(const QList<QByteArray>& fields)
{
    TMusicContent content;
    // A missing or unknown first field leaves playsAsIs false, and a missing or non-numeric second
    // field gives 0 seconds.
    content.playsAsIs = fields.value(0) == Plays;
    content.seconds = fields.value(1).toLongLong();
    for (qsizetype i = 2; i < fields.size(); ++i) {
        content.extensions.append(unfield(fields[i]));
    }
    return content;
}

// Raises the error a line of the tool passes on: error, message index, then the message's arguments; an index
// below zero carries a text of its own.
[[noreturn]] void raiseToolError(const QList<QByteArray>& fields)
{
    QVariantList arguments;
    for (qsizetype i = 2; i < fields.size(); ++i) {
        arguments.append(unfield(fields[i]));
    }
    const int index = fields.value(1).toInt();
    // MusicToolErrorLine writes -1 for an error that is no TMessageError, with its text as the
    // only argument.
    if (index < 0) {
        throw GeneralError(arguments.value(0).toString());
    }
    RaiseMessage(index, arguments);
}

[[noreturn]] void raiseToolFailed(QProcess& tool, const QString& what)
{
    // A tool that failed to start gives Qt's error text; otherwise the reason is a crash or the
    // exit code, as in "it ended with code 3".
    QString reason = tool.error() == QProcess::FailedToStart ? tool.errorString()
        : tool.exitStatus() == QProcess::CrashExit           ? QStringLiteral("it crashed")
                                                   : QStringLiteral("it ended with code %1").arg(tool.exitCode());
    const QString told = QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
    if (!told.isEmpty()) {
        // Only the last line of the tool's standard error is kept, since section with -1 takes the
        // final piece.
        reason += QStringLiteral(": ") + told.section(QLatin1Char('\n'), -1);
    }
    const QString detail = what + QStringLiteral(" (") + reason + QLatin1Char(')');
    RaiseMessage(msgMusicToolFailed, { MusicToolPath(), detail });
}

// inheritedFd, when not -1, is a descriptor the tool takes over from the build.
void startTool(QProcess& tool, const QStringList& arguments, int inheritedFd = -1)
{
    tool.setProgram(MusicToolPath());
    tool.setArguments(arguments);
    // The tool ends with the build: a build that is killed leaves no conversion burning on.
    EndChildWithParent(tool, inheritedFd);
    tool.start();
}

// The music tool's answers for paths, in order.
QList<TMusicContent> askTool(const QStringList& paths, QStringList* unreadable, const TStopFlag* stop)
{
    QProcess tool;
    startTool(tool, { QStringLiteral("check") });
    QByteArray input;
    for (const QString& path : paths) {
        // A path may hold tabs or newlines but never a NUL byte, so NUL is what ends each one.
        input += QFile::encodeName(path) + '\0';
    }
    tool.write(input);
    // Closing the write side tells the tool that the list is complete.
    tool.closeWriteChannel();
    // Waiting in 50 ms slices lets a stop request be seen. The state test ends the loop once the
    // tool has stopped or never ran, because waitForFinished then answers false at once.
    while (!tool.waitForFinished(50) && tool.state() != QProcess::NotRunning) {
        if (StopRequested(stop)) {
            tool.kill();
            // The killed tool is waited for before TStopped leaves this function.
            tool.waitForFinished(-1);
            throw TStopped();
        }
    }
    const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
    QList<TMusicContent> contents;
    for (const QByteArray& line : lines) {
        // Lines past one per path are ignored, including the empty piece after the final newline.
        if (contents.size() == paths.size()) {
            break;
        }
        const QList<QByteArray> fields = line.split('\t');
        // Without unreadable, the first error raises at once. With it, the path is recorded and
        // given a default answer: not playable as is, no extensions, 0 seconds.
        if (fields.first() == Error) {
            if (unreadable == nullptr) {
                raiseToolError(fields);
            }
            unreadable->append(paths[contents.size()]);
            contents.append(TMusicContent());
            continue;
        }
        // Any other line, such as an empty one where the output stops early, ends the reading; the
        // count test below then reports the failure.
        if (fields.first() != Plays && fields.first() != Converts) {
            break;
        }
        contents.append(parseContent(fields));
    }
    if (contents.size() < paths.size() || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        // Names the first path left without an answer; it is empty when every path was answered
        // but the tool's exit was abnormal.
        raiseToolFailed(tool, paths.value(contents.size()));
    }
    return contents;
}
} // namespace

QByteArray MusicToolContentLine(const TMusicContent& content)
{
    // Content that plays as is, lasts 12 seconds and has the extensions ".m4a" and ".mp4" gives
    // "plays\t12\t.m4a\t.mp4".
    QByteArray line = content.playsAsIs ? Plays : Converts;
    line += '\t' + QByteArray::number(content.seconds);
    for (const QString& extension : content.extensions) {
        line += '\t' + field(extension);
    }
    return line;
}

QByteArray MusicToolErrorLine(const GeneralError& error)
{
    QByteArray line = Error;
    const auto* message = dynamic_cast<const TMessageError*>(&error);
    if (message == nullptr) {
        return line + "\t-1\t" + field(error.message());
    }
    line += '\t' + QByteArray::number(message->index());
    for (const QVariant& argument : message->arguments()) {
        line += '\t' + field(argument.toString());
    }
    return line;
}

QString ContentExtension(const QString& path, const TMusicContent& content)
{
    const QString own = AssetExtension(path);
    // The file's own extension is compared ignoring letter case but returned as written; otherwise
    // the first listed one, empty when there are none.
    if (content.extensions.contains(own, Qt::CaseInsensitive)) {
        return own;
    }
    return content.extensions.value(0);
}

QString MusicToolPath()
{
    return GetProgramFolder() + QStringLiteral("tunevane-music");
}

QList<TMusicContent> CheckMusicContents(const QStringList& paths, QStringList* unreadable, const TStopFlag* stop)
{
    // Most musics tell what they are in their first bytes; starting the tool, with its hundred libraries, costs
    // more than reading those of a thousand files.
    QList<TMusicContent> contents(paths.size());
    QStringList undecided;
    // Holds each undecided path's index, so that the tool's answers, which arrive in the order
    // asked, go back to their places.
    QList<qsizetype> undecidedAt;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        CheckStop(stop);
        if (std::optional<TMusicContent> content = SniffPlainMusic(paths[i])) {
            contents[i] = std::move(*content);
        } else {
            undecided.append(paths[i]);
            undecidedAt.append(i);
        }
    }
    // When every file was told by its bytes, no process is started.
    if (undecided.isEmpty()) {
        return contents;
    }
    const QList<TMusicContent> answers = askTool(undecided, unreadable, stop);
    for (qsizetype i = 0; i < answers.size(); ++i) {
        contents[undecidedAt[i]] = answers[i];
    }
    return contents;
}

TMusicCheck::TMusicCheck(QStringList paths, const TStopFlag* stop)
    : m_paths(std::move(paths))
{
    // Duplicates are removed before the thread starts, so paths() and the list from take() match
    // one for one. The lambda captures its own copy of the list.
    m_paths.removeDuplicates();
    m_answers
        = std::async(std::launch::async, [paths = m_paths, stop] { return CheckMusicContents(paths, nullptr, stop); });
}

QList<TMusicContent> TMusicCheck::take()
{
    // get waits for the thread and raises again whatever CheckMusicContents raised there.
    return m_answers.get();
}

bool ConvertMusicApart(const QString& source, const QString& destination, const std::atomic_bool& cancel, int sourceFd)
{
    QProcess tool;
    QStringList arguments { QStringLiteral("convert"), source, destination };
    // The descriptor's number is passed as a fourth argument and is also given to startTool, so
    // that the tool inherits the open file.
    if (sourceFd >= 0) {
        arguments.append(QString::number(sourceFd));
    }
    startTool(tool, arguments, sourceFd);
    while (!tool.waitForFinished(50) && tool.state() != QProcess::NotRunning) {
        if (cancel) {
            tool.kill();
            tool.waitForFinished(-1);
            QFile::remove(destination);
            return false;
        }
    }
    // Only the first output line is read. An error line there is raised as the tool's own message,
    // whatever the exit status.
    const QList<QByteArray> fields = tool.readAllStandardOutput().split('\n').first().split('\t');
    if (tool.error() != QProcess::FailedToStart && fields.first() == Error) {
        QFile::remove(destination);
        raiseToolError(fields);
    }
    // After a failure to start, the exit status says nothing about the tool, so that case is
    // tested on its own.
    if (tool.error() == QProcess::FailedToStart || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        QFile::remove(destination);
        raiseToolFailed(tool, source);
    }
    return true;
}
