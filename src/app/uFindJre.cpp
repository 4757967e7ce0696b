/*
 * Finds the Java launcher for the helper archives, checks its feature release, and builds the
 * command line and environment each archive run gets. FindJavaLauncher stores the launcher it
 * accepts in JavaCommand, which JavaToolCommand puts first. RunJavaTool joins that command,
 * JavaToolEnvironment plus the caller's variables and ToolsFolder as working folder, and passes
 * them to RunConsoleTool with JavaToolTimeLimit().
 */
#include "uFindJre.h"

#include "uGlobal.h"
#include "uStop.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

QString JavaCommand = QStringLiteral("java");

namespace {
bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString locateLauncher()
{
    const QString bundled = GetProgramFolder() + QStringLiteral("jre/bin/java");
    if (isExecutableFile(bundled)) {
        return bundled;
    }
    const QString javaHome = qEnvironmentVariable("JAVA_HOME");
    // AddBackslash adds the slash only when it is missing, so "/opt/jdk" and "/opt/jdk/" both lead
    // to "/opt/jdk/bin/java".
    if (!javaHome.isEmpty() && isExecutableFile(AddBackslash(javaHome) + QStringLiteral("bin/java"))) {
        return AddBackslash(javaHome) + QStringLiteral("bin/java");
    }
    return QStandardPaths::findExecutable(QStringLiteral("java"));
}
} // namespace

int ParseJavaVersion(const QString& versionOutput)
{
    // Only the digits right after the opening quote count, after either "version " or
    // "JAVA_VERSION="; a leading 1 marks the old numbering, where the feature release is the
    // second number.
    static const QRegularExpression quoted(QStringLiteral("(?:version |JAVA_VERSION=)\"(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = quoted.match(versionOutput);
    if (!match.hasMatch()) {
        return 0;
    }
    const int first = match.captured(1).toInt();
    return first == 1 ? match.captured(2).toInt() : first;
}

QString FindJavaLauncher()
{
    const QString launcher = locateLauncher();
    if (launcher.isEmpty()) {
        return JavaNotExists;
    }
    // Every runtime since Java 8 states its version in the file "release" above its bin/ folder: read there, it
    // costs no Java start. A launcher without one is asked.
    QString output;
    // canonicalFilePath resolves links such as a PATH entry pointing into a runtime, so "release"
    // is looked for beside that runtime's own bin folder; at most 64 KiB of it is read.
    QFile release(QFileInfo(QFileInfo(launcher).canonicalFilePath()).absolutePath() + QStringLiteral("/../release"));
    if (release.open(QIODevice::ReadOnly)) {
        output = QString::fromUtf8(release.read(64 * 1024));
    }
    // A missing file, or one naming no version, makes the launcher's own -version output the text
    // to parse; a run that throws GeneralError counts as no Java.
    if (ParseJavaVersion(output) == 0) {
        int exitCode = 0;
        try {
            RunConsoleTool({ launcher, QStringLiteral("-version") }, exitCode, QString(), output, {},
                           { nullptr, JavaToolTimeLimit() });
        } catch (const GeneralError&) {
            return JavaNotExists;
        }
    }
    if (ParseJavaVersion(output) < RequiredJavaVersion) {
        return NeedJre6Up;
    }
    // JavaCommand changes only on success, so a failed search leaves the earlier launcher in use.
    JavaCommand = launcher;
    return launcher;
}

QStringList JavaToolCommand(const QString& archive, const QStringList& arguments)
{
    return QStringList { JavaCommand, QStringLiteral("-jar"), archive } + arguments;
}

QProcessEnvironment JavaToolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto isUtf8 = [](const QString& locale) {
        return locale.contains(QStringLiteral("UTF-8"), Qt::CaseInsensitive)
            || locale.contains(QStringLiteral("utf8"), Qt::CaseInsensitive);
    };
    // A set LC_ALL overrides LC_CTYPE and LANG, so only it is checked and replaced; otherwise
    // LC_CTYPE, or LANG when LC_CTYPE is empty, decides whether LC_CTYPE becomes C.UTF-8.
    const QString all = environment.value(QStringLiteral("LC_ALL"));
    if (!all.isEmpty()) {
        if (!isUtf8(all)) {
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        }
        return environment;
    }
    QString characterType = environment.value(QStringLiteral("LC_CTYPE"));
    if (characterType.isEmpty()) {
        characterType = environment.value(QStringLiteral("LANG"));
    }
    if (!isUtf8(characterType)) {
        environment.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    }
    return environment;
}

QString ToolsFolder()
{
    return GetProgramFolder() + QStringLiteral("Tools/");
}

QString RunJavaTool(const QString& archive, const QStringList& arguments,
                    const QList<std::pair<QString, QString>>& variables, const TStopFlag* stop)
{
    QProcessEnvironment environment = JavaToolEnvironment();
    for (const auto& [variable, value] : variables) {
        environment.insert(variable, value);
    }
    int exitCode = 0;
    QString output;
    RunConsoleTool(JavaToolCommand(archive, arguments), exitCode, ToolsFolder(), output, environment,
                   { stop, JavaToolTimeLimit() });
    return output;
}
