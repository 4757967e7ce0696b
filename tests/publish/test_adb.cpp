// Installing over USB with adb: the command lines and the reading of adb's answers, against a stand-in adb on the
// PATH (tests/data/adb/adb) that prints what the real one prints in each case; no phone is needed.
#include "TestSupport.h"
#include "uAdb.h"
#include "uLanguage.h"
#include "uMessages.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// readsWhatTheInstallSays fetches TAdbOutcome from data rows, and QTest can only hold types known
// to the meta-type system.
Q_DECLARE_METATYPE(TAdbOutcome)

class TestAdb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void readsTheListOfDevices_data();
    void readsTheListOfDevices();
    void tellsWhatKeepsAPhoneOut_data();
    void tellsWhatKeepsAPhoneOut();
    void readsWhatTheInstallSays_data();
    void readsWhatTheInstallSays();
    void oldAdbThatExitsZeroOnFailure();
    void watchesForPhones();
    void installsWithoutWaitingForIt();
    void noAdbOffersNothing();

private:
    // What the stand-in prints for these arguments in this case: standard output and error together.
    ToolRun standIn(const QStringList& arguments, const QString& variable, const QString& value) const;

    QTemporaryDir m_dir;
    // Log that the adb script in the test data writes, one line of arguments per call; init
    // removes it before each case.
    QString m_log;
};

void TestAdb::initTestCase()
{
    // Expected texts are built with Msg, so the case stops here if the English table does not
    // load.
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    // TAdbInstallResult comes out of installFinished's arguments through QSignalSpy as a QVariant,
    // so it is registered before any spy sees it.
    qRegisterMetaType<TAdbInstallResult>();
    // The adb folder from the test data goes first on PATH, so FindAdb finds that script, as the
    // next line checks.
    qputenv("PATH", QFile::encodeName(testData(QStringLiteral("adb"))) + ':' + qgetenv("PATH"));
    QCOMPARE(FindAdb(), testData(QStringLiteral("adb/adb")));
    m_log = m_dir.filePath(QStringLiteral("calls.log"));
    // Set in this process's environment, so every adb child that TAdb starts writes to the same
    // log.
    qputenv("ADB_STANDIN_LOG", QFile::encodeName(m_log));
    TAdb::SetIntervals(50, 60);
}

void TestAdb::init()
{
    // The script's switches are process-wide and inherited by each child, so every case starts
    // with none of them set and an empty log; otherwise one case's setting would carry into the
    // next.
    QFile::remove(m_log);
    qunsetenv("ADB_STANDIN_DEVICES");
    qunsetenv("ADB_STANDIN_INSTALL");
    qunsetenv("ADB_STANDIN_DAEMON");
    qunsetenv("ADB_STANDIN_HOLD");
}

// The switch is set only in this child's environment. ADB_STANDIN_DAEMON=starting makes the
// daemon-start notes appear ahead of the list, which readsTheListOfDevices checks.
ToolRun TestAdb::standIn(const QStringList& arguments, const QString& variable, const QString& value) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    environment.insert(QStringLiteral("ADB_STANDIN_DAEMON"), QStringLiteral("starting"));
    return runTool(testData(QStringLiteral("adb/adb")), arguments, environment);
}

// Each row names a case for the script and the devices ParseAdbDevices must give as serial, state
// and name; only devices in the "device" state carry a name here.
void TestAdb::readsTheListOfDevices_data()
{
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QList<TAdbDevice>>("expected");

    const QString pixel = QStringLiteral("2A141FDH2000RA");
    QTest::newRow("none") << "none" << QList<TAdbDevice> {};
    QTest::newRow("a phone") << "pixel" << QList<TAdbDevice> { { pixel, "device", "Pixel 7" } };
    QTest::newRow("debugging not allowed yet") << "unauthorized" << QList<TAdbDevice> { { pixel, "unauthorized", {} } };
    // The state can be a long text with spaces, brackets and a semicolon, and it must be kept
    // whole.
    QTest::newRow("no permission for the USB device")
        << "nopermissions"
        << QList<TAdbDevice> { { pixel,
                                 "no permissions (user in plugdev group; are your udev rules wrong?); see "
                                 "[http://developer.android.com/tools/device.html]",
                                 {} } };
    QTest::newRow("offline") << "offline" << QList<TAdbDevice> { { pixel, "offline", {} } };
    QTest::newRow("a phone and an emulator")
        << "two"
        << QList<TAdbDevice> { { pixel, "device", "Pixel 7" }, { "emulator-5554", "device", "sdk gphone64 x86 64" } };
}

void TestAdb::readsTheListOfDevices()
{
    QFETCH(QString, devices);
    QFETCH(QList<TAdbDevice>, expected);
    // The daemon's notes on starting come first in the merged output; they are no device.
    const ToolRun listed = standIn(AdbListArguments(), QStringLiteral("ADB_STANDIN_DEVICES"), devices);
    QCOMPARE(listed.exitCode, 0);
    QVERIFY(listed.output.contains(QLatin1String("* daemon started successfully")));
    QCOMPARE(ParseAdbDevices(listed.output), expected);
}

// Only a phone that is present but unusable gives a message; no device, or a ready one, gives an
// empty QString.
void TestAdb::tellsWhatKeepsAPhoneOut_data()
{
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QString>("problem");

    QTest::newRow("none: nothing to say") << "none" << QString();
    QTest::newRow("a phone: nothing to say") << "pixel" << QString();
    QTest::newRow("debugging not allowed yet") << "unauthorized" << Msg(msgAdbUnauthorized);
    QTest::newRow("no permission") << "nopermissions" << Msg(msgAdbNoPermission);
    // The offline message is filled with the device's serial and its state.
    QTest::newRow("offline") << "offline" << Msg(msgAdbOffline, { "2A141FDH2000RA", "offline" });
}

void TestAdb::tellsWhatKeepsAPhoneOut()
{
    QFETCH(QString, devices);
    QFETCH(QString, problem);
    const ToolRun listed = standIn(AdbListArguments(), QStringLiteral("ADB_STANDIN_DEVICES"), devices);
    QCOMPARE(AdbDeviceProblem(ParseAdbDevices(listed.output)), problem);
}

void TestAdb::readsWhatTheInstallSays_data()
{
    QTest::addColumn<QString>("install");
    QTest::addColumn<TAdbOutcome>("outcome");
    QTest::addColumn<QString>("text");

    const QString phone = QStringLiteral("Pixel 7");
    QTest::newRow("installed") << "installed" << TAdbOutcome::Installed << Msg(msgAdbInstalled, { phone });
    QTest::newRow("signed with another key") << "otherkey" << TAdbOutcome::OtherKey << Msg(msgAdbOtherKey, { phone });
    // The downgrade text is two messages joined by a space; the second carries the version codes 7
    // and 3 taken from adb's answer.
    QTest::newRow("lower version code") << "downgrade" << TAdbOutcome::Downgrade
                                        << Msg(msgAdbDowngrade, { phone }) + ' ' + Msg(msgAdbVersionCodes, { 7, 3 });
    QTest::newRow("not enough space") << "nospace" << TAdbOutcome::NoSpace << Msg(msgAdbNoSpace, { phone });
    QTest::newRow("installs over USB not allowed")
        << "refused" << TAdbOutcome::Refused << Msg(msgAdbRefused, { phone });
    QTest::newRow("debugging not allowed") << "unauthorized" << TAdbOutcome::Unauthorized << Msg(msgAdbUnauthorized);
    QTest::newRow("unplugged") << "gone" << TAdbOutcome::Gone << Msg(msgAdbGone, { phone });
    // Any answer not recognised becomes Failed, and adb's own failure line is passed into the
    // message.
    QTest::newRow("anything else, in adb's words")
        << "other" << TAdbOutcome::Failed
        << Msg(msgAdbFailed,
               { phone, "Failure [INSTALL_FAILED_NO_MATCHING_ABIS: Failed to extract native libraries, res=-113]" });
}

void TestAdb::readsWhatTheInstallSays()
{
    QFETCH(QString, install);
    QFETCH(TAdbOutcome, outcome);
    QFETCH(QString, text);
    const ToolRun run
        = standIn(AdbInstallArguments(QStringLiteral("2A141FDH2000RA"), QStringLiteral("/tmp/My Songs.apk")),
                  QStringLiteral("ADB_STANDIN_INSTALL"), install);
    // ReadAdbInstall looks at both the text and the exit code; oldAdbThatExitsZeroOnFailure shows
    // that the text decides when the exit code is 0.
    const TAdbInstallResult result = ReadAdbInstall(run.output, run.exitCode);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(AdbInstallText(result, QStringLiteral("Pixel 7")), text);
}

// Before 2017 adb printed the package manager's failure on standard output and exited 0: the words count.
void TestAdb::oldAdbThatExitsZeroOnFailure()
{
    const TAdbInstallResult old = ReadAdbInstall(
        QStringLiteral("\tpkg: /data/local/tmp/app.apk\nFailure [INSTALL_PARSE_FAILED_INCONSISTENT_CERTIFICATES]\n"),
        0);
    QCOMPARE(old.outcome, TAdbOutcome::OtherKey);
    QCOMPARE(ReadAdbInstall(QStringLiteral("Failure [INSTALL_FAILED_VERSION_DOWNGRADE]\n"), 0).outcome,
             TAdbOutcome::Downgrade);
    // phoneVersion stays -1 when the failure line gives no version codes.
    QCOMPARE(ReadAdbInstall(QStringLiteral("Failure [INSTALL_FAILED_VERSION_DOWNGRADE]\n"), 0).phoneVersion, -1);
    // Empty output with exit code 0 still counts as Failed, not as Installed.
    QCOMPARE(ReadAdbInstall(QString(), 0).outcome, TAdbOutcome::Failed);
}

// Phones come and go while the page watches; each change is told once.
void TestAdb::watchesForPhones()
{
    TAdb adb;
    QVERIFY(adb.available());
    QSignalSpy changes(&adb, &TAdb::devicesChanged);
    adb.watch(true);
    // The first listing after watch(true) reports a change even though it finds no devices.
    QTRY_COMPARE(changes.size(), 1);
    QVERIFY(adb.devices().isEmpty());
    // The next poll's adb child inherits the changed environment, so the list changes without
    // restarting anything.
    qputenv("ADB_STANDIN_DEVICES", "pixel");
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(adb.devices().size(), 1);
    QCOMPARE(adb.devices().first().name(), QStringLiteral("Pixel 7"));
    qputenv("ADB_STANDIN_DEVICES", "unauthorized");
    QTRY_COMPARE(changes.size(), 3);
    // An unauthorized phone stays in the list but is not ready, and that change is reported as the
    // third signal.
    QVERIFY(!adb.devices().first().ready());
    adb.watch(false);
    QTRY_VERIFY(!readFile(m_log).isEmpty());
    const QList<QByteArray> calls = readFile(m_log).split('\n');
    QVERIFY(calls.contains("devices -l"));
    // Splitting on '\n' leaves one empty item after the last line, so size() - 1 lines were logged
    // and every one of them was "devices -l".
    QCOMPARE(calls.count("devices -l"), calls.size() - 1);
}

// The install runs as a child of its own: the event loop goes on, and the answer comes as a signal.
void TestAdb::installsWithoutWaitingForIt()
{
    qputenv("ADB_STANDIN_INSTALL", "otherkey");
    const QString hold = m_dir.filePath(QStringLiteral("hold"));
    qputenv("ADB_STANDIN_HOLD", QFile::encodeName(hold));
    TAdb adb;
    QSignalSpy finished(&adb, &TAdb::installFinished);
    const TAdbDevice phone { QStringLiteral("2A141FDH2000RA"), QStringLiteral("device"), QStringLiteral("Pixel 7") };
    const QString apk = m_dir.filePath(QStringLiteral("My Songs.apk"));
    QVERIFY(adb.install(phone, apk));
    QVERIFY(adb.installing());
    // A second install while one is running is refused and returns false.
    QVERIFY(!adb.install(phone, apk));
    // The stand-in waits for the file: only a loop that goes on lets the test write it.
    QTRY_VERIFY(readFile(m_log).contains("install"));
    // While the script waits for the hold file, no answer has arrived.
    QVERIFY(finished.isEmpty());
    QVERIFY(writeFile(hold, "go"));
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(!adb.installing());
    QCOMPARE(finished.first().first().value<TAdbInstallResult>().outcome, TAdbOutcome::OtherKey);
    // The log shows exactly one call: the device chosen with -s, then install -r with the apk
    // path, and no device listing because nothing is watching.
    QCOMPARE(readFile(m_log), QByteArray("-s 2A141FDH2000RA install -r ") + QFile::encodeName(apk) + '\n');
}

void TestAdb::noAdbOffersNothing()
{
    const QByteArray path = qgetenv("PATH");
    // PATH holds only the temporary folder while TAdb is made and is restored at once, yet adb
    // stays unavailable: TAdb looks for adb when it is made.
    qputenv("PATH", QFile::encodeName(m_dir.path()));
    TAdb adb;
    qputenv("PATH", path);
    QVERIFY(!adb.available());
    QSignalSpy changes(&adb, &TAdb::devicesChanged);
    adb.watch(true);
    QVERIFY(!adb.install({ QStringLiteral("x"), QStringLiteral("device"), {} }, QStringLiteral("/tmp/a.apk")));
    // processEvents gives any queued signal a chance to arrive; without adb, watch and install
    // must send none.
    QCoreApplication::processEvents();
    QVERIFY(changes.isEmpty());
}

QTEST_GUILESS_MAIN(TestAdb)
#include "test_adb.moc"
