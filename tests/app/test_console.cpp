/*
 * Tests RunConsoleTool and TConsoleTool, which run a program from an argument list and hand back
 * its output text and exit code, and the Java lookup built on them. The run helper sends each
 * script through /bin/sh -c. The stop and time-limit tests start a long sleep under a marker name
 * and count processes by that name to check that it was ended. Settings changed for a test, such
 * as the program folder, the Java time limit and environment variables, are set back for the tests
 * after it.
 */
#include "TestSupport.h"
#include "uFindJre.h"
#include "uGlobal.h"
#include "uStop.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <thread>

namespace {
// The script is one argument to /bin/sh -c; code stays -1 unless RunConsoleTool sets it, and
// exitCode may be null when only the output matters.
QString run(const QString& script, int* exitCode = nullptr, const QString& workFolder = QString(),
            const QProcessEnvironment& environment = QProcessEnvironment())
{
    int code = -1;
    QString output;
    RunConsoleTool({ QStringLiteral("/bin/sh"), QStringLiteral("-c"), script }, code, workFolder, output, environment);
    if (exitCode != nullptr) {
        *exitCode = code;
    }
    return output;
}
} // namespace

class TestConsole : public QObject
{
    Q_OBJECT

private slots:
    // Sets the program folder to the build's; the work-folder test takes it as the default folder,
    // and the Java tests return to it.
    void initTestCase() { useProgramFolderOfBuild(); }
    void output_data();
    void output();
    void exitCode();
    void argumentsArriveIntact();
    void standardInputIsClosed();
    void workFolder();
    void environment();
    void missingProgramRaises();
    void aStopRequestEndsTheTool();
    void aStopAskedForBeforeTheWaitEndsItAtOnce();
    void aToolPastItsTimeLimitIsEnded();
    void aToolWithinItsLimitsAnswers();
    void aHangingLauncherIsNoLauncher();
    void javaVersions_data();
    void javaVersions();
    void javaLauncher();
};

void TestConsole::output_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Standard output and standard error come back as one text in the order written. Line ends are
    // not converted, a leading byte-order mark picks the decoding and is dropped from the text,
    // and an invalid byte becomes U+FFFD.
    QTest::newRow("nothing") << "true"
                             << "";
    QTest::newRow("standard error only") << "echo oops >&2"
                                         << "oops\n";
    QTest::newRow("both streams in order") << "echo one; echo two >&2; echo three"
                                           << "one\ntwo\nthree\n";
    QTest::newRow("CR LF kept") << "printf 'a,1\\r\\nb,2\\r\\n'"
                                << "a,1\r\nb,2\r\n";
    QTest::newRow("UTF-8 mark") << "printf '\\357\\273\\277h\\303\\251'" << QStringLiteral("hé");
    QTest::newRow("UTF-16 LE mark") << "printf '\\377\\376h\\000\\351\\000'" << QStringLiteral("hé");
    QTest::newRow("UTF-16 BE mark") << "printf '\\376\\377\\000h\\000\\351'" << QStringLiteral("hé");
    QTest::newRow("invalid UTF-8 replaced") << "printf 'a\\377b'" << QStringLiteral("a\uFFFDb");
}

void TestConsole::output()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(run(script), expected);
}

void TestConsole::exitCode()
{
    int code = -1;
    QCOMPARE(run(QStringLiteral("echo failing; exit 3"), &code), QStringLiteral("failing\n"));
    QCOMPARE(code, 3);
}

void TestConsole::argumentsArriveIntact()
{
    const QStringList values { QStringLiteral("two words"), QStringLiteral("say \"hi\""), QStringLiteral("$HOME;`x`"),
                               QString(), QStringLiteral("Grüße & co") };
    int code = -1;
    QString output;
    // "sh" fills $0 of sh -c, so values arrive as $1 onwards. Each is printed in brackets so an
    // empty value or a wrong split shows; the quotes, $, backticks and ; must reach the script
    // untouched.
    RunConsoleTool(QStringList { QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                 QStringLiteral("for a in \"$@\"; do printf '[%s]' \"$a\"; done"),
                                 QStringLiteral("sh") }
                       + values,
                   code, QString(), output);
    QString expected;
    for (const QString& value : values) {
        expected += QLatin1Char('[') + value + QLatin1Char(']');
    }
    QCOMPARE(output, expected);
}

void TestConsole::standardInputIsClosed()
{
    // A tool that asks a question must read end of file, not wait for ever.
    QCOMPARE(run(QStringLiteral("if read answer; then echo answered; else echo eof; fi")), QStringLiteral("eof\n"));
}

void TestConsole::workFolder()
{
    // An empty work folder means the program folder. pwd -P and canonicalFilePath both resolve
    // links, and a slash is added on both sides so the result does not depend on whether
    // GetProgramFolder ends in one.
    QCOMPARE(run(QStringLiteral("pwd -P")).trimmed() + QLatin1Char('/'),
             QFileInfo(GetProgramFolder()).canonicalFilePath() + QLatin1Char('/'));
    QTemporaryDir dir;
    QCOMPARE(run(QStringLiteral("pwd -P"), nullptr, dir.path()).trimmed(), QFileInfo(dir.path()).canonicalFilePath());
    // A work folder that does not exist raises GeneralError instead of running elsewhere.
    QVERIFY_THROWS_EXCEPTION(GeneralError, run(QStringLiteral("true"), nullptr, dir.filePath(QStringLiteral("gone"))));
}

void TestConsole::environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value with a space and a quote must reach the child exactly as given; printf %s adds no
    // newline to compare against.
    environment.insert(QStringLiteral("TUNEVANE_SECRET"), QStringLiteral("p a\"ss"));
    QCOMPARE(run(QStringLiteral("printf %s \"$TUNEVANE_SECRET\""), nullptr, QString(), environment),
             QStringLiteral("p a\"ss"));
}

void TestConsole::missingProgramRaises()
{
    int code = -1;
    QString output = QStringLiteral("untouched");
    try {
        RunConsoleTool({ QStringLiteral("/nonexistent/tool"), QStringLiteral("x") }, code, QString(), output);
        QFAIL("no error raised");
    } catch (const GeneralError& error) {
        // The message carries the system's text for the failed start.
        QVERIFY2(error.message().contains(QLatin1String("No such file or directory")), qPrintable(error.message()));
    }
}

namespace {
// A tool that would run for a minute, under a name of this test's own.
QByteArray hangingTool(const char* name)
{
    // The process id in the name keeps parallel runs of these tests from counting each other's
    // sleeps.
    return "tunevane-test-" + QByteArray(name) + '-' + QByteArray::number(QCoreApplication::applicationPid());
}

QStringList runAs(const QByteArray& marker)
{
    // exec -a gives the process the marker as its name, and exec replaces bash with sleep, so the
    // marked process is the one that must be ended.
    return { QStringLiteral("/bin/bash"), QStringLiteral("-c"),
             QStringLiteral("exec -a %1 sleep 60").arg(QString::fromLatin1(marker)) };
}

// Waits (without a limit of its own: the test's limit holds) until the tool runs, then calls request.
std::thread onceRunning(const QByteArray& marker, std::function<void()> request)
{
    return std::thread([marker, request = std::move(request)] {
        // Polls every 20 ms, so the request is made only once the marked process exists and cannot
        // come before the tool has started.
        while (processesNamed(marker) == 0) {
            QThread::msleep(20);
        }
        request();
    });
}

// Lives at namespace scope because a signal handler takes no captures; requestStop only calls
// request on it.
TStopFlag g_signalled;

extern "C" void requestStop(int)
{
    g_signalled.request();
}
} // namespace

void TestConsole::aStopRequestEndsTheTool()
{
    // The request comes from a signal handler, which wakes nobody: the wait looks at the flag.
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    struct sigaction previous
    {
    };
    // The previous SIGUSR1 action is saved and put back only after the join, so the signal the
    // requester sends always meets requestStop.
    QCOMPARE(::sigaction(SIGUSR1, &action, &previous), 0);
    const QByteArray marker = hangingTool("stopped");
    std::thread requester = onceRunning(marker, [] { ::kill(::getpid(), SIGUSR1); });
    int code = -1;
    QString output;
    bool stopped = false;
    try {
        // The second member of the limits is a time in seconds, as aToolPastItsTimeLimitIsEnded
        // shows; here it is 0, and the wait is ended by the flag with TStopped.
        RunConsoleTool(runAs(marker), code, QString(), output, {}, { &g_signalled, 0 });
    } catch (const TStopped&) {
        stopped = true;
    }
    requester.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    QVERIFY(stopped);
    // Ended, not left running.
    QCOMPARE(processesNamed(marker), 0);
}

void TestConsole::aStopAskedForBeforeTheWaitEndsItAtOnce()
{
    TStopFlag stop;
    const QByteArray marker = hangingTool("early");
    // The stop is requested after the tool is made but before wait is called; wait must see the
    // flag already set, throw TStopped and end the process.
    TConsoleTool tool(runAs(marker), QString(), {}, { &stop, 0 });
    stop.request();
    int code = -1;
    QString output;
    QVERIFY_THROWS_EXCEPTION(TStopped, tool.wait(code, output));
    QCOMPARE(processesNamed(marker), 0);
    // The flag cleared, the next run goes on as usual.
    stop.clear();
    // The same flag, once cleared, lets a later run finish normally with its output.
    RunConsoleTool({ QStringLiteral("/bin/echo"), QStringLiteral("again") }, code, QString(), output, {}, { &stop, 0 });
    QCOMPARE(output, QStringLiteral("again\n"));
}

void TestConsole::aToolPastItsTimeLimitIsEnded()
{
    const QByteArray marker = hangingTool("slow");
    int code = -1;
    QString output;
    try {
        // A one-second limit and no stop flag, against a sleep of 60 seconds.
        RunConsoleTool(runAs(marker), code, QString(), output, {}, { nullptr, 1 });
        QFAIL("no error raised");
    } catch (const TToolTimedOut& timedOut) {
        QCOMPARE(timedOut.seconds(), 1);
        // program is the first item of the command, /bin/bash, not the marker that exec -a gave
        // the process.
        QCOMPARE(timedOut.program(), QStringLiteral("/bin/bash"));
        QVERIFY2(timedOut.message().contains(QLatin1String("bash")), qPrintable(timedOut.message()));
    }
    QCOMPARE(processesNamed(marker), 0);
}

void TestConsole::aToolWithinItsLimitsAnswers()
{
    TStopFlag stop;
    int code = -1;
    QString output;
    // A flag and a 60-second limit are both set; a tool that ends first returns its output and its
    // own exit code 4, not an error.
    RunConsoleTool({ QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("echo fine; exit 4") }, code,
                   QString(), output, {}, { &stop, 60 });
    QCOMPARE(output, QStringLiteral("fine\n"));
    QCOMPARE(code, 4);
}

void TestConsole::aHangingLauncherIsNoLauncher()
{
    // A launcher that never answers "-version" is not taken: the start-up check then tells where to get Java.
    QTemporaryDir dir;
    // A temporary program folder whose bundled jre/bin/java only sleeps.
    const QString folder = AddBackslash(dir.path());
    SetProgramFolder(folder);
    const QByteArray marker = hangingTool("java");
    QVERIFY(writeScript(folder + QStringLiteral("jre/bin/java"), "#!/bin/bash\nexec -a " + marker + " sleep 60\n"));
    const int limit = JavaToolTimeLimit();
    // The limit is lowered to one second so the check does not wait a full minute. The limit and
    // the program folder are both set back before the comparisons.
    SetJavaToolTimeLimit(1);
    const QString found = FindJavaLauncher();
    SetJavaToolTimeLimit(limit);
    useProgramFolderOfBuild();
    QCOMPARE(found, JavaNotExists);
    QCOMPARE(processesNamed(marker), 0);
    // With the build's folder back, a launcher is found again.
    QVERIFY(FindJavaLauncher() != JavaNotExists);
}

void TestConsole::javaVersions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // A modern string gives its first number, and the legacy 1.x form gives x, so 1.8.0 is 8. A
    // release file's JAVA_VERSION line is read the same way, and text with no version gives 0.
    QTest::newRow("17") << "openjdk version \"17.0.15\" 2025-04-15" << 17;
    QTest::newRow("21 bare") << "openjdk version \"21\" 2023-09-19" << 21;
    QTest::newRow("8 legacy") << "java version \"1.8.0_392\"" << 8;
    QTest::newRow("6 legacy") << "java version \"1.6.0_45\"" << 6;
    QTest::newRow("release file") << "IMPLEMENTOR=\"Debian\"\nJAVA_VERSION=\"17.0.15\"\nLIBC=\"gnu\"" << 17;
    QTest::newRow("release file, 8") << "JAVA_VERSION=\"1.8.0_392\"" << 8;
    QTest::newRow("garbage") << "Error: could not find libjava.so" << 0;
}

void TestConsole::javaVersions()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ParseJavaVersion(text), expected);
}

void TestConsole::javaLauncher()
{
    // The command is JavaCommand, -jar, the jar, then the tool's own arguments.
    QCOMPARE(JavaToolCommand(QStringLiteral("KeyTool.jar"), { QStringLiteral("-list") }),
             QStringList({ JavaCommand, "-jar", "KeyTool.jar", "-list" }));

    QTemporaryDir dir;
    // The folder name contains a space, so the launcher's path has one too.
    const QString folder = AddBackslash(dir.path()) + QStringLiteral("program folder/");
    SetProgramFolder(folder);
    const QString bundled = folder + QStringLiteral("jre/bin/java");
    auto installLauncher = [&](const QByteArray& versionLine) {
        // The script prints the version line to standard error as java -version does, and the
        // owner execute bit makes it runnable.
        QVERIFY(writeFile(bundled, "#!/bin/sh\necho '" + versionLine + "' >&2\n"));
        QFile::setPermissions(bundled, QFile::permissions(bundled) | QFileDevice::ExeOwner);
    };

    // A bundled Java 6 is refused with NeedJre6Up; Java 11 is taken and becomes JavaCommand.
    installLauncher("openjdk version \"1.6.0_45\"");
    QCOMPARE(FindJavaLauncher(), NeedJre6Up);

    installLauncher("openjdk version \"11.0.2\" 2019-01-15");
    QCOMPARE(FindJavaLauncher(), bundled);
    QCOMPARE(JavaCommand, bundled);

    // The runtime's own "release" file is believed without starting it.
    const QString release = folder + QStringLiteral("jre/release");
    installLauncher("openjdk version \"1.6.0_45\"");
    // The release file overrules the launcher's own line both ways: 17 there accepts a launcher
    // reporting 1.6, and 1.8 there refuses one reporting 17, so 8 is below the minimum as well.
    QVERIFY(writeFile(release, "IMPLEMENTOR=\"Debian\"\nJAVA_VERSION=\"17.0.15\"\n"));
    QCOMPARE(FindJavaLauncher(), bundled);
    QVERIFY(writeFile(release, "JAVA_VERSION=\"1.8.0_392\"\n"));
    installLauncher("openjdk version \"17.0.15\"");
    QCOMPARE(FindJavaLauncher(), NeedJre6Up);
    QFile::remove(release);

    QFile::remove(bundled);
    // Nothing is found with no bundled launcher, JAVA_HOME set to a missing folder and PATH
    // holding only the temporary folder.
    qputenv("JAVA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("nojava"))));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    QCOMPARE(FindJavaLauncher(), JavaNotExists);
    qputenv("PATH", path);
    qunsetenv("JAVA_HOME");
    // Back on the real PATH without JAVA_HOME, the launcher found must be an executable file.
    const QString fromPath = FindJavaLauncher();
    QVERIFY2(QFileInfo(fromPath).isExecutable(), qPrintable(fromPath));
    useProgramFolderOfBuild();
}

QTEST_GUILESS_MAIN(TestConsole)
#include "test_console.moc"
