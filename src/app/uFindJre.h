#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The Java launcher that runs the helper archives: "java" until FindJavaLauncher has run.
extern QString JavaCommand;

inline const QString JavaNotExists = QStringLiteral("JavaNotExists");
inline const QString NeedJre6Up = QStringLiteral("NeedJre6Up");

// The oldest Java feature release the helper archives run on.
constexpr int RequiredJavaVersion = 11;

// Finds the launcher (the program folder's jre/bin/java, else $JAVA_HOME/bin/java, else java on the PATH),
// makes it JavaCommand and returns its path; answers JavaNotExists or NeedJre6Up instead when there is
// no launcher or it is too old for the archives.
QString FindJavaLauncher();

// The command line that runs a helper archive: launcher, "-jar", archive, then the arguments.
QStringList JavaToolCommand(const QString& archive, const QStringList& arguments);

// The feature release a "java -version" text or a runtime's "release" file (JAVA_VERSION="17.0.15") names
// ("1.8.0_1" gives 8, "17.0.15" gives 17), 0 when none.
int ParseJavaVersion(const QString& versionOutput);

// The environment for a helper archive: this process's, with a UTF-8 character type when the locale names none,
// so that arguments, file names and output beyond ASCII pass the Java runtime intact. Passwords are added to it
// by the caller, never put on the command line.
QProcessEnvironment JavaToolEnvironment();

// Folder of the helper archives and working folder of every tool run.
QString ToolsFolder();

class TStopFlag;

// Runs a helper archive in the tools folder with JavaToolEnvironment plus the given variables (passwords travel
// here, never on the command line) and answers its whole output. The run ends after JavaToolTimeLimit() seconds
// (TToolTimedOut), or once stop is requested (TStopped).
QString RunJavaTool(const QString& archive, const QStringList& arguments,
                    const QList<std::pair<QString, QString>>& variables = {}, const TStopFlag* stop = nullptr);
