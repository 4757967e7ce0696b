#pragma once

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

#include <exception>
#include <memory>

// The one error of the system: its message is the text shown to the user.
class GeneralError : public std::exception
{
public:
    explicit GeneralError(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Program folder: the folder of the running executable, with a trailing separator.
// Tests point it at the laid-out program folder of the build.
QString GetProgramFolder();
void SetProgramFolder(const QString& folder);

QString AddBackslash(const QString& path);
QString GetSpecialFolder(int folderCode);
QString GetUserDataFolder();
QString GetTempFolder();
// The account's login name, and its full name as the system records it (empty when it records none).
QString AccountName();
QString AccountFullName();
QString FileNameWithoutExt(const QString& path);
// The folder part of a path with its trailing separator ("" when it has none), and the name after it.
QString ExtractFilePath(const QString& path);
QString ExtractFileName(const QString& path);
void SplitString(const QString& source, const QString& separator, QStringList* target);
bool IsMusicFile(const QString& path);
// Opens an address, or a file or folder (relative to the program folder) with the desktop's program for it;
// false when the desktop has none.
bool OpenWithShell(const QString& target, const QString& parameters = QString());
// What OpenWithShell opens, as a person would type it: the address, or the file's absolute path.
QString ShellTarget(const QString& target);
bool DeleteFolderTree(const QString& folder);
bool CopyFolderTree(const QString& source, const QString& destination);
QString RemoveInvalidFileNameChars(const QString& text);
bool ForceDirectories(const QString& folder);

// Copies source over destination (a file or link there is removed first), keeping the source's permissions.
// Answers 0, or the system's error code when the copy failed.
int CopyFileReplacing(const QString& source, const QString& destination);

// The program folder's default icon of a music entry.
QString DefaultMusicIcon();

struct FileVersion
{
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    bool preRelease = false;
};
FileVersion GetFileVersion();
QString GetVersionString();

QString IntToLetters(qint64 number);
QString MakeUniqueName();
// count letters and digits from the system's random source, for names that nobody can guess beforehand.
QString RandomLetters(int count);

class TStopFlag;

// What ends a console tool before it ends by itself, killing it first: its stop flag, once requested (TStopped is
// raised), and its time limit in seconds, 0 for none (TToolTimedOut is raised). Both are in uStop.h.
struct TToolLimits
{
    const TStopFlag* stop = nullptr;
    int seconds = 0;
};

// Runs commandLine[0] with the remaining items as its arguments, each one intact, without a shell.
// Standard output and error arrive merged in output; the child's standard input is closed.
// Raises GeneralError with the system's message when the program cannot be started.
// An empty environment means this process's own.
void RunConsoleTool(const QStringList& commandLine, int& exitCode, const QString& workFolder, QString& output,
                    const QProcessEnvironment& environment = QProcessEnvironment(), const TToolLimits& limits = {});

// Has the program that process starts end (SIGKILL) when this process ends, however it ends, so that a killed run
// leaves no helper running on. inheritedFd, when not -1, is a descriptor the program takes over (it is kept open
// across its start, in the child only).
void EndChildWithParent(QProcess& process, int inheritedFd = -1);

// A console tool as RunConsoleTool runs it, started at once and waited for later, so that its start-up overlaps
// other work. A tool still running when the object goes is killed.
class TConsoleTool
{
public:
    TConsoleTool(const QStringList& commandLine, const QString& workFolder,
                 const QProcessEnvironment& environment = QProcessEnvironment(), const TToolLimits& limits = {});
    ~TConsoleTool();
    TConsoleTool(const TConsoleTool&) = delete;
    TConsoleTool& operator=(const TConsoleTool&) = delete;

    // Waits for the tool as RunConsoleTool does and raises what it raises.
    void wait(int& exitCode, QString& output);

private:
    std::unique_ptr<QProcess> m_process;
    TToolLimits m_limits;
    QDeadlineTimer m_deadline;
};

// Bytes of a tool's output or a text file as text: a byte-order mark picks UTF-16 LE/BE or UTF-8, else UTF-8.
QString DecodeTextWithBom(const QByteArray& bytes);
