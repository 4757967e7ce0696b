// A whole build through PublishBook, judged by Android's own tools.
#include "ApkChecks.h"
#include "TestSupport.h"
#include "uFindJre.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMusicInfo.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QDomDocument>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestPublish : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsAnApkThatAndroidsToolsAccept();
    void aMusicDeletedAfterListingIsRefusedBeforeAnyWork();
    void aJksKeystoreWithItsOwnKeyPasswordSignsAllSchemes();

private:
    QString fixture(const QString& name) const { return m_fixtures.filePath(name); }

    QTemporaryDir m_fixtures;
    QString m_keystore;
    std::unique_ptr<TUser> m_user;
};

void TestPublish::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    QVERIFY(FindJavaLauncher() != JavaNotExists);

    QVERIFY(makeMusic(fixture(QStringLiteral("Chanson d'été.mp3")), 440));
    QVERIFY(makeMusic(fixture(QStringLiteral("wave.wav")), 660));
    QImage png(48, 40, QImage::Format_ARGB32);
    png.fill(QColor(200, 30, 90, 180));
    QVERIFY(png.save(fixture(QStringLiteral("icon.png"))));
    QImage jpeg(64, 52, QImage::Format_RGB32);
    jpeg.fill(QColor(20, 140, 200));
    QVERIFY(jpeg.save(fixture(QStringLiteral("launcher.jpg"))));
    QVERIFY(jpeg.copy(0, 0, 30, 20).save(fixture(QStringLiteral("cover.jpeg"))));
    QVERIFY(QFile::copy(testData(QStringLiteral("publish/icon.gif")), fixture(QStringLiteral("anim.gif"))));

    m_keystore = fixture(QStringLiteral("release.key"));
    makeReleaseKeystore(m_keystore);
    QVERIFY(QFileInfo::exists(m_keystore));
}

void TestPublish::init()
{
    m_user = std::make_unique<TUser>(fixture(QStringLiteral("UserConfig")));
    CurrentUser = m_user.get();
}

void TestPublish::cleanup()
{
    CurrentUser = nullptr;
    m_user.reset();
}

void TestPublish::buildsAnApkThatAndroidsToolsAccept()
{
    const QString application = QStringLiteral("Mélodies & \"Friends\"");
    CurrentUser->setApplicationName(application);
    CurrentUser->setPackagePrefix(QStringLiteral("com.my company.music"));
    CurrentUser->setPackageName(QStringLiteral("abc"));
    CurrentUser->setVersionCode(7);
    CurrentUser->setVersionName(QStringLiteral("2.5"));
    CurrentUser->setApplicationIcon(fixture(QStringLiteral("launcher.jpg")));
    CurrentUser->setBackgroundImage(fixture(QStringLiteral("anim.gif")));
    CurrentUser->setAndroidSdk(androidSdk());

    TMusicInfoPool musics;
    musics.put(fixture(QStringLiteral("Chanson d'été.mp3")), QStringLiteral("Été"),
               fixture(QStringLiteral("icon.png")));
    musics.put(fixture(QStringLiteral("wave.wav")), QStringLiteral("Rock & \"Roll\""),
               fixture(QStringLiteral("cover.jpeg")));
    musics.put(fixture(QStringLiteral("Chanson d'été.mp3")), QStringLiteral("Ölçü"),
               fixture(QStringLiteral("anim.gif")));
    musics.put(fixture(QStringLiteral("wave.wav")), QStringLiteral("No icon"), QString());

    const QString destination = fixture(QStringLiteral("out folder/My App.apk"));
    TPublish publish(&musics);
    QStringList steps;
    QList<double> shares;
    publish.setProgress([&steps, &shares](const QString& step, double done) {
        steps.append(step);
        shares.append(done);
    });
    // The prefix argument is not read: the build takes the one in the settings.
    publish.PublishBook(m_keystore, QStringLiteral("secret123"), QStringLiteral("release"), QStringLiteral("secret123"),
                        destination, QStringLiteral("org.ignored"), TPublish::MusicListBook, QStringLiteral("pub-42"));
    QVERIFY(steps.size() >= 8);
    QVERIFY(std::is_sorted(shares.cbegin(), shares.cend()));
    QVERIFY(shares.first() >= 0 && shares.last() < 1);

    const ToolRun signature
        = runTool(QStringLiteral("apksigner"),
                  { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"), QStringLiteral("19"), destination });
    QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));

    const ToolRun badging
        = runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), destination });
    QVERIFY2(badging.exitCode == 0, qPrintable(badging.output));
    QVERIFY2(badging.output.contains(
                 QStringLiteral("package: name='com.mycompany.music.abc' versionCode='7' versionName='2.5'")),
             qPrintable(badging.output));
    QVERIFY2(badging.output.contains(QStringLiteral("application-label:") + aaptQuoted(application)),
             qPrintable(badging.output));

    const ToolRun aligned
        = runTool(QStringLiteral("zipalign"), { QStringLiteral("-c"), QStringLiteral("4"), destination });
    QVERIFY2(aligned.exitCode == 0, qPrintable(aligned.output));

    const QMap<QString, QString> methods = zipMethods(destination);
    const QStringList assets { QStringLiteral("assets/default_icon.png"), QStringLiteral("assets/music1.mp3"),
                               QStringLiteral("assets/music2.wav"),       QStringLiteral("assets/music3.mp3"),
                               QStringLiteral("assets/music4.wav"),       QStringLiteral("assets/musicicon1.png"),
                               QStringLiteral("assets/musicicon2.jpeg"),  QStringLiteral("assets/musicicon3.gif"),
                               QStringLiteral("assets/musics.xml") };
    QStringList found;
    for (auto it = methods.cbegin(); it != methods.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("assets/"))) {
            found.append(it.key());
            QCOMPARE(it.value(), QStringLiteral("Stored"));
        }
    }
    QCOMPARE(found, assets);
    QVERIFY(methods.value(QStringLiteral("classes.dex")).startsWith(QLatin1String("Defl")));
    QVERIFY(methods.value(QStringLiteral("resources.arsc")).startsWith(QLatin1String("Defl")));
    QCOMPARE(zipEntry(destination, QStringLiteral("assets/music2.wav")), readFile(fixture(QStringLiteral("wave.wav"))));

    QDomDocument list;
    QVERIFY(list.setContent(zipEntry(destination, QStringLiteral("assets/musics.xml"))));
    QCOMPARE(list.documentElement().attribute(QStringLiteral("publishId")), QStringLiteral("pub-42"));
    QCOMPARE(list.documentElement().attribute(QStringLiteral("ApplicationName")), application);
    const QDomNodeList entries = list.documentElement().elementsByTagName(QStringLiteral("music"));
    const QStringList files { QStringLiteral("music1.mp3"), QStringLiteral("music2.wav"), QStringLiteral("music3.mp3"),
                              QStringLiteral("music4.wav") };
    const QStringList names { QStringLiteral("Été"), QStringLiteral("Rock & \"Roll\""), QStringLiteral("Ölçü"),
                              QStringLiteral("No icon") };
    const QStringList icons { QStringLiteral("musicicon1.png"), QStringLiteral("musicicon2.jpeg"),
                              QStringLiteral("musicicon3.gif"), QString() };
    QCOMPARE(entries.size(), 4);
    for (int i = 0; i < entries.size(); ++i) {
        const QDomElement entry = entries.at(i).toElement();
        QCOMPARE(entry.text(), files[i]);
        QCOMPARE(entry.attribute(QStringLiteral("musicName")), names[i]);
        QCOMPARE(entry.attribute(QStringLiteral("musicIcon")), icons[i]);
    }

    // The launcher icon in every density, as a phone's launcher looks it up, each a square of its density's size.
    for (const auto& [density, side] : { std::pair { 160, 48 }, std::pair { 240, 72 }, std::pair { 320, 96 },
                                         std::pair { 480, 144 }, std::pair { 640, 192 } }) {
        const QRegularExpression line(QStringLiteral("application-icon-%1:'([^']+)'").arg(density));
        const QRegularExpressionMatch match = line.match(badging.output);
        QVERIFY2(match.hasMatch(), qPrintable(badging.output));
        QVERIFY2(match.captured(1).startsWith(QLatin1String("res/mipmap-")), qPrintable(match.captured(1)));
        const QImage icon = QImage::fromData(zipEntry(destination, match.captured(1)), "PNG");
        QCOMPARE(icon.size(), QSize(side, side));
    }
    for (const auto& [entry, size] : { std::pair { QStringLiteral("res/drawable/background.png"), QSize(40, 30) } }) {
        QByteArray picture = zipEntry(destination, entry);
        QVERIFY(picture.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(QImage::fromData(picture, "PNG").size(), size);
    }

    // Nothing of the build stays behind, not even its staged manifest.
    QCOMPARE(QDir(PublishScratchFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestPublish::aMusicDeletedAfterListingIsRefusedBeforeAnyWork()
{
    CurrentUser->setApplicationName(QStringLiteral("Gone"));
    CurrentUser->setPackagePrefix(QStringLiteral("com.example"));
    CurrentUser->setPackageName(QStringLiteral("gone"));
    const QString doomed = fixture(QStringLiteral("doomed song.mp3"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("Chanson d'été.mp3")), doomed));
    TMusicInfoPool musics;
    musics.put(fixture(QStringLiteral("wave.wav")), QStringLiteral("Stays"), QString());
    musics.put(doomed, QStringLiteral("Doomed"), QString());
    QVERIFY(QFile::remove(doomed));

    TPublish publish(&musics);
    const QString text = errorText([&] {
        publish.PublishBook(m_keystore, QStringLiteral("secret123"), QStringLiteral("release"),
                            QStringLiteral("secret123"), fixture(QStringLiteral("gone.apk")), QString(),
                            TPublish::MusicListBook, QString());
    });
    // Refused before any work: no work folder, no APK.
    QCOMPARE(text, Msg(70, { doomed }));
    QVERIFY(workFolders(PublishScratchFolder()).isEmpty());
    QVERIFY(!QFileInfo::exists(fixture(QStringLiteral("gone.apk"))));
}

void TestPublish::aJksKeystoreWithItsOwnKeyPasswordSignsAllSchemes()
{
    CurrentUser->setApplicationName(QStringLiteral("Старые песни"));
    CurrentUser->setPackagePrefix(QStringLiteral("org.example"));
    CurrentUser->setPackageName(QStringLiteral("jks"));
    const QString keystore = fixture(QStringLiteral("old.jks"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STORE"), QStringLiteral("storepw1"));
    environment.insert(QStringLiteral("KEY"), QStringLiteral("keypw22"));
    const ToolRun made = runTool(
        QStringLiteral("keytool"),
        { QStringLiteral("-genkeypair"), QStringLiteral("-storetype"), QStringLiteral("JKS"),
          QStringLiteral("-keystore"), keystore, QStringLiteral("-storepass:env"), QStringLiteral("STORE"),
          QStringLiteral("-keypass:env"), QStringLiteral("KEY"), QStringLiteral("-alias"), QStringLiteral("old"),
          QStringLiteral("-keyalg"), QStringLiteral("RSA"), QStringLiteral("-keysize"), QStringLiteral("2048"),
          QStringLiteral("-validity"), QStringLiteral("10000"), QStringLiteral("-dname"), QStringLiteral("CN=JKS") },
        environment);
    QVERIFY2(made.exitCode == 0, qPrintable(made.output));
    TMusicInfoPool musics;
    musics.put(fixture(QStringLiteral("wave.wav")), QStringLiteral("Песня"), QString());

    const QString destination = fixture(QStringLiteral("jks.apk"));
    TPublish publish(&musics);
    publish.PublishBook(keystore, QStringLiteral("storepw1"), QStringLiteral("old"), QStringLiteral("keypw22"),
                        destination, QString(), TPublish::MusicListBook, QString());
    const ToolRun signature = runTool(QStringLiteral("apksigner"),
                                      { QStringLiteral("verify"), QStringLiteral("-v"),
                                        QStringLiteral("--min-sdk-version"), QStringLiteral("19"), destination });
    QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));
    for (const char* scheme : { "v1 scheme (JAR signing): true", "v2 scheme (APK Signature Scheme v2): true",
                                "v3 scheme (APK Signature Scheme v3): true" }) {
        QVERIFY2(signature.output.contains(QLatin1String(scheme)), qPrintable(signature.output));
    }
    const ToolRun aligned = runTool(QStringLiteral("zipalign"),
                                    { QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("4"), destination });
    QVERIFY2(aligned.exitCode == 0, qPrintable(aligned.output));
    QCOMPARE(zipEntry(destination, QStringLiteral("assets/music1.wav")), readFile(fixture(QStringLiteral("wave.wav"))));
}

QTEST_GUILESS_MAIN(TestPublish)
#include "test_publishBook.moc"
