#pragma once

#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTest>

// Where the build laid out the program folder, the fixtures and the sources.
inline QString programDir()
{
    return QStringLiteral(TUNEVANE_PROGRAM_DIR);
}
inline QString testData(const QString& name = QString())
{
    return QStringLiteral(TUNEVANE_TEST_DATA) + name;
}
inline QString sourceDir()
{
    return QStringLiteral(TUNEVANE_SOURCE_DIR);
}

inline void useProgramFolderOfBuild()
{
    SetProgramFolder(programDir());
}

// Writes a small file, creating its folder.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a real tool, standard output and error merged; exitCode is -1 when it did not start or end normally.
struct ToolRun
{
    int exitCode = -1;
    QString output;
};

inline ToolRun runTool(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                       const QString& workFolder = QString())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    if (!workFolder.isEmpty()) {
        process.setWorkingDirectory(workFolder);
    }
    process.start(program, arguments);
    ToolRun run;
    // A tool that did not start, crashed or hung is no success, whatever exitCode() says then.
    if (!process.waitForStarted() || !process.waitForFinished(300000)) {
        run.output = process.errorString();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

// Writes a script that the test runs as a tool, executable by its owner.
inline bool writeScript(const QString& path, const QByteArray& script)
{
    return writeFile(path, script)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Lets the event loop run, so that a server in this test's process answers, until process ends.
inline bool waitWhileServing(QProcess& process)
{
    return QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 300000);
}

// Processes whose command line holds marker: a stand-in tool that runs as "exec -a MARKER sleep 60" is found so.
inline int processesNamed(const QByteArray& marker)
{
    int found = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        entry.toInt(&number);
        if (number && readFile(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline")).contains(marker)) {
            ++found;
        }
    }
    return found;
}
