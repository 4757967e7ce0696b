#include "uGlobal.h"

#include <QEventLoop>
#include <QProcess>
#include <QStringDecoder>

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

void RunConsoleTool(const QStringList& commandLine, int& exitCode, const QString& workFolder, QString& output,
                    const QProcessEnvironment& environment)
{
    output.clear();
    if (commandLine.isEmpty()) {
        throw GeneralError(QStringLiteral("No program to run"));
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(workFolder.isEmpty() ? GetProgramFolder() : workFolder);
    process.setProgram(commandLine.first());
    process.setArguments(commandLine.mid(1));
    if (!environment.isEmpty()) {
        process.setProcessEnvironment(environment);
    }

    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            loop.quit();
        }
    });
    process.start(QIODevice::ReadWrite);
    // A tool that asks a question reads end of file instead of waiting for an answer for ever.
    process.closeWriteChannel();
    if (process.state() != QProcess::NotRunning && process.error() != QProcess::FailedToStart) {
        // Painting goes on while the tool runs; clicks wait, so no second build starts inside this one.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (process.error() == QProcess::FailedToStart) {
        throw GeneralError(process.errorString());
    }
    exitCode = process.exitCode();
    output = DecodeTextWithBom(process.readAll());
}
