#include "TestSupport.h"
#include "uGlobal.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {
QString lockFile()
{
    return AddBackslash(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        + QStringLiteral("Tunevane.lock");
}

qint64 lockOwner()
{
    return readFile(lockFile()).split('\n').value(0).toLongLong();
}

void startTunevane(QProcess& process)
{
    process.setProgram(programDir() + QStringLiteral("tunevane"));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    QVERIFY(process.waitForStarted());
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceEndsSilently();
    void lockOfCrashedInstanceDoesNotBlock();
    void projectOpensAtStart();
    void secondStartHandsItsFileOver();
    void closingSavesSettings();
};

void TestStartup::secondInstanceEndsSilently()
{
    QProcess first;
    startTunevane(first);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), first.processId(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(GetUserDataFolder() + QStringLiteral("Projects")).isDir(), 60000);
    QVERIFY(QFileInfo(GetUserDataFolder() + QStringLiteral("Musics")).isDir());

    // The refused start leaves even a broken settings file alone: it belongs to the running instance, which
    // writes it once its window is made, after the folders; the broken one must come after that.
    const QString settings = GetUserDataFolder() + QStringLiteral("UserConfig.xml");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(settings), 20000);
    QVERIFY(writeFile(settings, "<Configs><broken"));

    QProcess second;
    second.setProgram(programDir() + QStringLiteral("tunevane"));
    second.start();
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAll(), QByteArray());
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(lockOwner(), first.processId());
    QCOMPARE(readFile(settings), QByteArray("<Configs><broken"));
    QCOMPARE(QDir(GetUserDataFolder()).entryList({ QStringLiteral("UserConfig.xml.*") }), QStringList());

    first.terminate();
    QVERIFY(first.waitForFinished());
}

void TestStartup::lockOfCrashedInstanceDoesNotBlock()
{
    QProcess crashed;
    startTunevane(crashed);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), crashed.processId(), 20000);
    crashed.kill();
    QVERIFY(crashed.waitForFinished());
    QVERIFY(QFileInfo::exists(lockFile()));

    QProcess next;
    startTunevane(next);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), next.processId(), 20000);
    QCOMPARE(next.state(), QProcess::Running);
    next.terminate();
    QVERIFY(next.waitForFinished());
}

// A session that ends sends SIGTERM: the window closes as if the user closed it, and so saves the settings.
void TestStartup::closingSavesSettings()
{
    // A value only the loaded settings hold shows that the running program wrote the file on its way out.
    const QString settings = GetUserDataFolder() + QStringLiteral("UserConfig.xml");
    const QByteArray written
        = "<?xml version=\"1.0\"?><Configs><audioFolder><![CDATA[/closing/test/]]></audioFolder></Configs>";
    QVERIFY(writeFile(settings, written));
    QProcess tunevane;
    startTunevane(tunevane);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), tunevane.processId(), 20000);
    // The window saves the settings it loaded as it shows: only then are they surely read. The lock alone is taken
    // before, and on a busy machine the file could go before it was read.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(settings) != written, 60000);
    QVERIFY(QFile::remove(settings));

    tunevane.terminate();
    QVERIFY(tunevane.waitForFinished(20000));
    QCOMPARE(tunevane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tunevane.exitCode(), 0);
    QVERIFY(readFile(settings).contains("/closing/test/"));
}

namespace {
// A project whose loading the running program records in its settings as the last loaded project.
QString makeProject(const QString& name)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/projects/");
    const QString project = folder + name;
    writeFile(folder + QStringLiteral("song.mp3"), "ID3");
    writeFile(project,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><project><config><ApplicationName><![CDATA[" + name.toUtf8()
                  + "]]></ApplicationName></config><musics><music musicName=\"Song\" "
                    "musicIcon=\"\"><![CDATA[song.mp3]]></music></musics></project>");
    return project;
}

QByteArray settingsAfterClosing(QProcess& tunevane)
{
    tunevane.terminate();
    if (!tunevane.waitForFinished(20000)) {
        return {};
    }
    return readFile(GetUserDataFolder() + QStringLiteral("UserConfig.xml"));
}
} // namespace

void TestStartup::projectOpensAtStart()
{
    const QString project = makeProject(QStringLiteral("AtStart.xml"));
    QProcess tunevane;
    tunevane.setProgram(programDir() + QStringLiteral("tunevane"));
    tunevane.setArguments({ project });
    tunevane.setProcessChannelMode(QProcess::ForwardedChannels);
    tunevane.start();
    QVERIFY(tunevane.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), tunevane.processId(), 20000);
    const QByteArray settings = settingsAfterClosing(tunevane);
    QVERIFY2(settings.contains(project.toUtf8()), settings.constData());
    QVERIFY(settings.contains("<ApplicationName><![CDATA[AtStart.xml]]>"));
}

void TestStartup::secondStartHandsItsFileOver()
{
    QProcess first;
    startTunevane(first);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), first.processId(), 20000);

    // A relative path is the second start's own: it arrives absolute.
    const QString project = makeProject(QStringLiteral("Handed.xml"));
    QProcess second;
    second.setProgram(programDir() + QStringLiteral("tunevane"));
    second.setWorkingDirectory(QFileInfo(project).absolutePath());
    second.setArguments({ QStringLiteral("Handed.xml") });
    second.start();
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(lockOwner(), first.processId());

    const QByteArray settings = settingsAfterClosing(first);
    QVERIFY2(settings.contains(project.toUtf8()), settings.constData());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
