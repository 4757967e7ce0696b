#include "uGlobal.h"
#include "uStop.h"

#include <QEventLoop>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

QString DecodeTextWithBom(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.mid(3));
    }
    return QString::fromUtf8(bytes);
}

void EndChildWithParent(QProcess& process, int inheritedFd)
{
    // The signal comes when the thread that started the child ends; every thread that starts one waits for it.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, inheritedFd] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the signal was asked for.
        if (::getppid() != parent) {
            ::_exit(1);
        }
        if (inheritedFd >= 0 && ::fcntl(inheritedFd, F_SETFD, 0) != 0) {
            ::_exit(1);
        }
    });
}

void RunConsoleTool(const QStringList& commandLine, int& exitCode, const QString& workFolder, QString& output,
                    const QProcessEnvironment& environment, const TToolLimits& limits)
{
    output.clear();
    TConsoleTool tool(commandLine, workFolder, environment, limits);
    tool.wait(exitCode, output);
}

TConsoleTool::TConsoleTool(const QStringList& commandLine, const QString& workFolder,
                           const QProcessEnvironment& environment, const TToolLimits& limits)
    : m_limits(limits)
    , m_deadline(limits.seconds > 0 ? QDeadlineTimer(qint64(limits.seconds) * 1000) : QDeadlineTimer::Forever)
{
    if (commandLine.isEmpty()) {
        throw GeneralError(QStringLiteral("No program to run"));
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setWorkingDirectory(workFolder.isEmpty() ? GetProgramFolder() : workFolder);
    m_process->setProgram(commandLine.first());
    m_process->setArguments(commandLine.mid(1));
    if (!environment.isEmpty()) {
        m_process->setProcessEnvironment(environment);
    }
    EndChildWithParent(*m_process);
    m_process->start(QIODevice::ReadWrite);
    // A tool that asks a question reads end of file instead of waiting for an answer for ever.
    m_process->closeWriteChannel();
}

TConsoleTool::~TConsoleTool()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

void TConsoleTool::wait(int& exitCode, QString& output)
{
    output.clear();
    QProcess& process = *m_process;
    bool stopped = StopRequested(m_limits.stop);
    bool timedOut = false;
    if (!stopped && process.state() != QProcess::NotRunning && process.error() != QProcess::FailedToStart) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                loop.quit();
            }
        });
        // A stop request may come from a signal handler, which cannot wake the loop: it is looked at.
        QTimer look;
        look.setInterval(50);
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            stopped = StopRequested(m_limits.stop);
            timedOut = m_deadline.hasExpired();
            if (stopped || timedOut) {
                loop.quit();
            }
        });
        if (m_limits.stop != nullptr || !m_deadline.isForever()) {
            look.start();
        }
        // Painting goes on while the tool runs; clicks wait, so no second build starts inside this one.
        if (process.state() != QProcess::NotRunning) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if ((stopped || timedOut) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        if (stopped) {
            throw TStopped();
        }
        throw TToolTimedOut(process.program(), m_limits.seconds);
    }
    if (process.error() == QProcess::FailedToStart) {
        throw GeneralError(process.errorString());
    }
    exitCode = process.exitCode();
    output = DecodeTextWithBom(process.readAll());
}
