// The player app's own code at work: apps built by PublishBook, their class file deciphered as a build does it,
// translated to Java bytecode by enjarify, verified by the JVM and driven by the harness over stand-ins for the
// Android classes it uses (tests/player/android/, harness/PlayerHarness.java).
//
// TUNEVANE_PLAYER_TEMPLATE=<folder> runs the code of another template folder (one that template/build wrote)
// in the same apps instead of the program folder's template: a way to see the harness catch a broken player.
#include "../publish/ApkChecks.h"
#include "TestSupport.h"
#include "uAppResource.h"
#include "uFindJre.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMusicInfo.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A template folder outside the program folder, its class file variant 1 named as in every template.
class OtherTemplate : public TAppResource
{
public:
    explicit OtherTemplate(const QString& folder)
        : TAppResource(QDir(folder).dirName())
    {
        fResourceRoot = AddBackslash(QFileInfo(QDir(folder).absolutePath()).path());
        fClasses = { TClassesInfo { 1, QString(), QStringLiteral("classes_reg.dex") } };
    }
};

struct Entry
{
    QString name;
    QString music; // source file
    QString icon; // source picture, empty for none
    QString shownIcon; // the asset the row must show
    bool playable;
    // The file whose bytes a player gets when they are not the source's (a converted music), and its length in
    // milliseconds as ffprobe tells it (-1: not checked).
    QString heard = {};
    int lengthMs = -1;
};
} // namespace

class TestPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void manifest();
    void scenario_data();
    void scenario();

private:
    QString work(const QString& name) const { return m_work.filePath(name); }
    QString buildApp(const QString& apkName, const QString& application, const QList<Entry>& entries);
    // The built app for the harness; the title it must show is the application name unless given.
    void writeCase(const QString& caseFile, const QString& apk, const QString& application, const QList<Entry>& entries,
                   const QString& title = QString());
    static bool makeMusic(const QString& path, double seconds, double frequency);

    QTemporaryDir m_work;
    QString m_keystore;
    QString m_playerJar;
};

// A tone made by sox; the format follows the file's extension, a WAV holds 16-bit PCM.
bool TestPlayer::makeMusic(const QString& path, double seconds, double frequency)
{
    QStringList arguments { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
                            QStringLiteral("1") };
    if (path.endsWith(QLatin1String(".wav"))) {
        arguments << QStringLiteral("-b") << QStringLiteral("16");
    }
    arguments << path << QStringLiteral("synth") << QString::number(seconds) << QStringLiteral("sine")
              << QString::number(frequency);
    const ToolRun sox = runTool(QStringLiteral("sox"), arguments);
    if (sox.exitCode != 0) {
        qWarning("%s", qPrintable(sox.output));
    }
    return sox.exitCode == 0;
}

// Builds a signed app of the entries through the whole pipeline; the label its activity gets on a phone is
// checked with aapt.
QString TestPlayer::buildApp(const QString& apkName, const QString& application, const QList<Entry>& entries)
{
    TUser user(work(QStringLiteral("UserConfig")));
    CurrentUser = &user;
    CurrentUser->setApplicationName(application);
    CurrentUser->setPackagePrefix(QStringLiteral("com.example.player"));
    CurrentUser->setPackageName(QFileInfo(apkName).baseName().toLower());
    CurrentUser->setVersionCode(3);
    CurrentUser->setVersionName(QStringLiteral("1.0"));
    CurrentUser->setApplicationIcon(work(QStringLiteral("launcher.png")));
    CurrentUser->setBackgroundImage(work(QStringLiteral("background.jpg")));
    TMusicInfoPool musics;
    for (const Entry& entry : entries) {
        musics.put(work(entry.music), entry.name, entry.icon.isEmpty() ? QString() : work(entry.icon));
    }
    const QString apk = work(apkName);
    TPublish publish(&musics);
    const QString failure = errorText([&] {
        publish.PublishBook(m_keystore, QStringLiteral("secret123"), QStringLiteral("release"),
                            QStringLiteral("secret123"), apk, QString(), TPublish::MusicListBook, QString());
    });
    CurrentUser = nullptr;
    if (!failure.isEmpty()) {
        qWarning("%s", qPrintable(failure));
        return QString();
    }
    const ToolRun badging = runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk });
    if (!badging.output.contains(
            QStringLiteral("launchable-activity: name='com.tunevane.player.PlayerActivity'  label='") + application
            + QLatin1Char('\''))) {
        qWarning("%s", qPrintable(badging.output));
        return QString();
    }
    const ToolRun signature
        = runTool(QStringLiteral("apksigner"),
                  { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"), QStringLiteral("19"), apk });
    const QString dex = work(QFileInfo(apkName).baseName() + QStringLiteral(".dex"));
    const ToolRun dexdump = writeFile(dex, zipEntry(apk, QStringLiteral("classes.dex")))
        ? runTool(QStringLiteral("dexdump"), { dex })
        : ToolRun { -1, QStringLiteral("classes.dex missing") };
    if (signature.exitCode != 0 || dexdump.exitCode != 0) {
        qWarning("%s\n%s", qPrintable(signature.output), qPrintable(dexdump.output.right(2000)));
        return QString();
    }
    return apk;
}

void TestPlayer::writeCase(const QString& caseFile, const QString& apk, const QString& application,
                           const QList<Entry>& entries, const QString& title)
{
    QString text;
    text += QStringLiteral("apk=") + apk + u'\n';
    text += QStringLiteral("res=") + sourceDir() + QStringLiteral("template/res/\n");
    text += QStringLiteral("jar=") + m_playerJar + u'\n';
    text += QStringLiteral("label=") + application + u'\n';
    text += QStringLiteral("title=") + (title.isNull() ? application : title) + u'\n';
    // The target level and the permissions of the built manifest, as a phone reads them.
    const ToolRun badging = runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk });
    static const QRegularExpression target(QStringLiteral("^targetSdkVersion:'(\\d+)'"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch targetMatch = target.match(badging.output);
    QVERIFY2(targetMatch.hasMatch(), qPrintable(badging.output));
    text += QStringLiteral("target=") + targetMatch.captured(1) + u'\n';
    static const QRegularExpression permission(QStringLiteral("^uses-permission: name='([^']+)'"),
                                               QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& match : permission.globalMatch(badging.output)) {
        text += QStringLiteral("permission=") + match.captured(1) + u'\n';
    }
    for (const Entry& entry : entries) {
        text += QStringLiteral("music=") + entry.name + u'\t' + work(entry.heard.isEmpty() ? entry.music : entry.heard)
            + u'\t' + entry.shownIcon + u'\t' + (entry.playable ? QStringLiteral("play") : QStringLiteral("refuse"))
            + u'\t' + QString::number(entry.lengthMs) + u'\n';
    }
    QVERIFY(writeFile(caseFile, text.toUtf8()));
}

void TestPlayer::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    QVERIFY(FindJavaLauncher() != JavaNotExists);
    QVERIFY(m_work.isValid());

    // The musics: three MP3 and two WAV that a phone plays (the first two longer than three seconds), one of
    // them damaged in the app after the build so that the player refuses it, and a WMA that the build converts.
    QVERIFY(makeMusic(work(QStringLiteral("Chanson d'été.mp3")), 4, 440));
    QVERIFY(makeMusic(work(QStringLiteral("rock.wav")), 4, 550));
    QVERIFY(makeMusic(work(QStringLiteral("lost.mp3")), 1, 660));
    QVERIFY(makeMusic(work(QStringLiteral("broken.mp3")), 1, 330));
    QVERIFY(makeMusic(work(QStringLiteral("last.wav")), 1, 770));
    const ToolRun wma
        = runTool(QStringLiteral("ffmpeg"),
                  { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                    QStringLiteral("-i"), QStringLiteral("sine=frequency=880:duration=2"), QStringLiteral("-c:a"),
                    QStringLiteral("wmav2"), work(QStringLiteral("old.wma")) });
    QVERIFY2(wma.exitCode == 0, qPrintable(wma.output));
    const int wmaLength = qRound(probedSeconds(work(QStringLiteral("old.wma"))) * 1000);
    QVERIFY(wmaLength > 1900);
    // Icons: a large PNG that must be decoded small, a JPEG, a GIF; launcher and background pictures.
    QImage big(600, 400, QImage::Format_ARGB32);
    big.fill(QColor(200, 30, 90));
    QVERIFY(big.save(work(QStringLiteral("big.png"))));
    QVERIFY(big.scaled(40, 40).save(work(QStringLiteral("lost.jpg"))));
    QVERIFY(QFile::copy(testData(QStringLiteral("publish/icon.gif")), work(QStringLiteral("last.gif"))));
    QVERIFY(big.scaled(96, 96).save(work(QStringLiteral("launcher.png"))));
    QVERIFY(big.scaled(300, 500).save(work(QStringLiteral("background.jpg"))));

    m_keystore = work(QStringLiteral("release.key"));
    makeReleaseKeystore(m_keystore);

    // Own icon, no icon, an icon whose asset is missing from the app, a refused music, a converted one, a GIF icon.
    const QList<Entry> entries {
        { QStringLiteral("Été à Paris"), QStringLiteral("Chanson d'été.mp3"), QStringLiteral("big.png"),
          QStringLiteral("musicicon1.png"), true },
        { QStringLiteral("Rock & \"Roll\" <live>"), QStringLiteral("rock.wav"), QString(),
          QStringLiteral("default_icon.png"), true },
        { QStringLiteral("Lost icon"), QStringLiteral("lost.mp3"), QStringLiteral("lost.jpg"),
          QStringLiteral("default_icon.png"), true },
        { QStringLiteral("Broken"), QStringLiteral("broken.mp3"), QString(), QStringLiteral("default_icon.png"),
          false },
        { QStringLiteral("Old format"), QStringLiteral("old.wma"), QString(), QStringLiteral("default_icon.png"), true,
          QStringLiteral("old.m4a"), wmaLength },
        { QStringLiteral("Last one"), QStringLiteral("last.wav"), QStringLiteral("last.gif"),
          QStringLiteral("musicicon6.gif"), true },
    };
    const QString application = QStringLiteral("Mélodies & Friends");
    const QString apk = buildApp(QStringLiteral("Player.apk"), application, entries);
    QVERIFY(!apk.isEmpty());
    const ToolRun removed
        = runTool(QStringLiteral("zip"), { QStringLiteral("-d"), apk, QStringLiteral("assets/musicicon3.jpg") });
    QVERIFY2(removed.exitCode == 0, qPrintable(removed.output));
    // The WMA went in as M4A; the player gets the bytes of that asset.
    QVERIFY(writeFile(work(QStringLiteral("old.m4a")), zipEntry(apk, QStringLiteral("assets/music5.m4a"))));
    QCOMPARE(readFile(work(QStringLiteral("old.m4a"))).mid(4, 4), QByteArray("ftyp"));
    const QString damage = AddBackslash(work(QStringLiteral("damage")));
    QVERIFY(writeFile(damage + QStringLiteral("assets/music4.mp3"), QByteArray(3000, 'x')));
    const ToolRun damaged
        = runTool(QStringLiteral("zip"), { QStringLiteral("-0"), apk, QStringLiteral("assets/music4.mp3") },
                  QProcessEnvironment::systemEnvironment(), damage);
    QVERIFY2(damaged.exitCode == 0, qPrintable(damaged.output));
    const QString emptyApk = buildApp(QStringLiteral("Empty.apk"), QStringLiteral("Nothing yet"), {});
    QVERIFY(!emptyApk.isEmpty());

    // The class file as a build deciphers it; unless another template is asked for, it is the app's own.
    const QString other = qEnvironmentVariable("TUNEVANE_PLAYER_TEMPLATE");
    const QString unpacked = AddBackslash(work(QStringLiteral("template")));
    if (other.isEmpty()) {
        QVERIFY(TMusicListResource().CopyResources(unpacked, 1));
        QCOMPARE(readFile(unpacked + QStringLiteral("classes.dex")), zipEntry(apk, QStringLiteral("classes.dex")));
    } else {
        qInfo("The player's code comes from %s", qPrintable(other));
        QVERIFY2(OtherTemplate(other).CopyResources(unpacked, 1), qPrintable(other));
    }
    QVERIFY(readFile(unpacked + QStringLiteral("classes.dex")).startsWith("dex\n"));

    // Debian's enjarify runs on Debian's python3.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:") + environment.value(QStringLiteral("PATH")));
    m_playerJar = work(QStringLiteral("player.jar"));
    const ToolRun enjarify
        = runTool(QStringLiteral("enjarify"),
                  { unpacked + QStringLiteral("classes.dex"), QStringLiteral("-o"), m_playerJar }, environment);
    QVERIFY2(enjarify.exitCode == 0 && enjarify.output.contains(QStringLiteral(" 0 classes had errors")),
             qPrintable(enjarify.output));

    writeCase(work(QStringLiteral("player.case")), apk, application, entries);
    writeCase(work(QStringLiteral("empty.case")), emptyApk, QStringLiteral("Nothing yet"), {});

    // The same app with a list damaged after its third entry: an entry without a display name shows its file
    // name, one without a file is left out, the entries after the damage are lost.
    const QString damagedApk = work(QStringLiteral("Damaged.apk"));
    QVERIFY(QFile::copy(apk, damagedApk));
    const QString replacement = AddBackslash(work(QStringLiteral("damaged")));
    QVERIFY(writeFile(replacement + QStringLiteral("assets/musics.xml"),
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<musics publishId=\"\" ApplicationName=\"Renamed list\">"
                      "<music musicName=\"\" musicIcon=\"\"><![CDATA[music2.wav]]></music>"
                      "<music musicName=\"No file\" musicIcon=\"musicicon1.png\"><![CDATA[ ]]></music>"
                      "<music musicName=\"Kept\" musicIcon=\"musicicon1.png\"><![CDATA[music1.mp3]]></music>"
                      "<music musicName=\"Lost\" musicIcon=\"\"<![CDATA[music5.wav]]></music>"
                      "<music musicName=\"After\" musicIcon=\"\"><![CDATA[music5.wav]]></music></musics>\n"));
    const ToolRun replaced
        = runTool(QStringLiteral("zip"), { QStringLiteral("-0"), damagedApk, QStringLiteral("assets/musics.xml") },
                  QProcessEnvironment::systemEnvironment(), replacement);
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.output));
    writeCase(work(QStringLiteral("damaged.case")), damagedApk, application,
              { { QStringLiteral("music2.wav"), QStringLiteral("rock.wav"), QString(),
                  QStringLiteral("default_icon.png"), true },
                { QStringLiteral("Kept"), QStringLiteral("Chanson d'été.mp3"), QString(),
                  QStringLiteral("musicicon1.png"), true } },
              QStringLiteral("Renamed list"));
}

// What the service, the media buttons and the configuration changes need of the built manifest, as a phone
// reads it.
void TestPlayer::manifest()
{
    const QString apk = work(QStringLiteral("Player.apk"));
    const ToolRun badging = runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk });
    for (const char* permission :
         { "android.permission.FOREGROUND_SERVICE", "android.permission.FOREGROUND_SERVICE_MEDIA_PLAYBACK",
           "android.permission.WAKE_LOCK", "android.permission.POST_NOTIFICATIONS" }) {
        QVERIFY2(badging.output.contains(QStringLiteral("uses-permission: name='%1'").arg(QLatin1String(permission))),
                 qPrintable(badging.output));
    }
    QVERIFY2(badging.output.contains(QStringLiteral("sdkVersion:'19'"))
                 && badging.output.contains(QStringLiteral("targetSdkVersion:'36'")),
             qPrintable(badging.output));
    const ToolRun tree
        = runTool(QStringLiteral("aapt"),
                  { QStringLiteral("dump"), QStringLiteral("xmltree"), apk, QStringLiteral("AndroidManifest.xml") });
    QVERIFY2(tree.exitCode == 0, qPrintable(tree.output));
    for (const char* name : { "com.tunevane.player.PlaybackService", "com.tunevane.player.PlaybackReceiver",
                              "android.intent.action.MEDIA_BUTTON" }) {
        QVERIFY2(tree.output.contains(QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"')), name);
    }
    // Every change a phone reports (font scale, locale, density, screen size, orientation, keyboard, ui mode,
    // layout direction, colour mode ...) is handled by the activity itself.
    static const QRegularExpression configChanges(
        QStringLiteral("configChanges\\(0x0101001f\\)=\\(type 0x11\\)0x([0-9a-f]+)"));
    const QRegularExpressionMatch match = configChanges.match(tree.output);
    QVERIFY2(match.hasMatch(), qPrintable(tree.output));
    QCOMPARE(match.captured(1).toUInt(nullptr, 16) & 0x40007fffU, 0x40007fffU);

    // The media-button receiver: no other app may send it anything, and it is switched on only before API 21,
    // where the session does not take the buttons yet.
    const qsizetype receiver = tree.output.indexOf(QStringLiteral("E: receiver"));
    QVERIFY2(receiver >= 0, qPrintable(tree.output));
    const QString receiverTree = tree.output.mid(receiver, tree.output.indexOf(QStringLiteral("E: intent-filter"), receiver) - receiver);
    QVERIFY2(receiverTree.contains(QStringLiteral("exported(0x01010010)=(type 0x12)0x0")), qPrintable(receiverTree));
    static const QRegularExpression enabled(QStringLiteral("enabled\\(0x0101000e\\)=@0x([0-9a-f]+)"));
    const QRegularExpressionMatch enabledMatch = enabled.match(receiverTree);
    QVERIFY2(enabledMatch.hasMatch(), qPrintable(receiverTree));
    const ToolRun values = runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("--values"),
                                                             QStringLiteral("resources"), apk });
    const QRegularExpression value(QStringLiteral("config ([^:]+):\\n\\s+resource 0x%1 [^\\n]* t=0x12 d=0x([0-9a-f]+)")
                                       .arg(enabledMatch.captured(1)));
    QStringList configs;
    for (const QRegularExpressionMatch& match : value.globalMatch(values.output)) {
        configs << match.captured(1) + u'=' + (match.captured(2).toUInt(nullptr, 16) != 0 ? QStringLiteral("on")
                                                                                          : QStringLiteral("off"));
    }
    QCOMPARE(configs, QStringList({ QStringLiteral("(default)=on"), QStringLiteral("v21=off") }));
}

void TestPlayer::scenario_data()
{
    QTest::addColumn<QString>("caseFile");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("sdk");
    // On the level the app targets.
    for (const char* name :
         { "classes", "title", "rows", "tap", "next", "previous", "end", "refused", "converted", "playPause",
           "progress", "focus", "close", "service", "buttons", "noisy", "recreate", "remember", "background", "call",
           "notificationButtons", "permission", "insets", "controls" }) {
        QTest::newRow(name) << QStringLiteral("player.case") << QString::fromLatin1(name) << 36;
    }
    // The oldest device the app installs on, the first with a media session, the first with channels, the last
    // before the rules of target 31 and up.
    for (const int sdk : { 19, 21, 26, 30 }) {
        for (const char* name : { "service", "buttons", "focus", "close" }) {
            QTest::addRow("%s on API %d", name, sdk)
                << QStringLiteral("player.case") << QString::fromLatin1(name) << sdk;
        }
    }
    // Out of sight: before and after the rules of foreground services (31) and of the audio focus (35), and on
    // Android 17 (37), where the focus rule holds whatever the target.
    for (const int sdk : { 19, 26, 31, 35, 37 }) {
        for (const char* name : { "background", "call", "notificationButtons" }) {
            QTest::addRow("%s on API %d", name, sdk)
                << QStringLiteral("player.case") << QString::fromLatin1(name) << sdk;
        }
    }
    for (const int sdk : { 19, 32, 33 }) {
        QTest::addRow("permission on API %d", sdk) << QStringLiteral("player.case") << QStringLiteral("permission") << sdk;
    }
    // No insets before 20; the cutout from 28; the insets of bars and cutout together from 30.
    for (const int sdk : { 19, 21, 28, 30, 35 }) {
        QTest::addRow("insets on API %d", sdk) << QStringLiteral("player.case") << QStringLiteral("insets") << sdk;
    }
    QTest::newRow("controls on API 21") << QStringLiteral("player.case") << QStringLiteral("controls") << 21;
    QTest::newRow("empty") << QStringLiteral("empty.case") << QStringLiteral("empty") << 36;
    for (const char* name : { "title", "rows", "tap" }) {
        QTest::addRow("damaged list %s", name) << QStringLiteral("damaged.case") << QString::fromLatin1(name) << 36;
    }
}

// One run of the JVM per scenario, each on a fresh app: -Xverify:all makes the verifier check every class.
void TestPlayer::scenario()
{
    QFETCH(QString, caseFile);
    QFETCH(QString, scenario);
    QFETCH(int, sdk);
    // The player's own jar is not on the class path: the harness loads it, and loads it again for a new process.
    const QString classPath = QStringLiteral(TUNEVANE_PLAYER_HARNESS ":" TUNEVANE_KXML2_JAR);
    const ToolRun run = runTool(JavaCommand,
                                { QStringLiteral("-Xverify:all"),
                                  QStringLiteral("-Dtunevane.sdk=") + QString::number(sdk), QStringLiteral("-cp"),
                                  classPath, QStringLiteral("harness.PlayerHarness"), work(caseFile), scenario });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("PASS ") + scenario), qPrintable(run.output));
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "test_player.moc"
