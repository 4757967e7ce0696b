// A whole build through PublishBook, judged by Android's own tools.
#include "ApkChecks.h"
#include "TestSupport.h"
#include "uFindJre.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicConvert.h"
#include "uMusicInfo.h"
#include "uPublish.h"
#include "uStop.h"
#include "uUserConfig.h"

#include <QDomDocument>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <csignal>

// Qt Test runs these slots in the order they are declared. The format tests after
// aProjectWithAMusicOfEachFormatBuilds read the app it leaves in m_formatsApk, so they depend on
// that order.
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

    void aProjectWithAMusicOfEachFormatBuilds();
    void eachMusicGoesInAsAndroidPlaysIt_data();
    void eachMusicGoesInAsAndroidPlaysIt();
    void aSecondBuildConvertsNothing();
    void aMusicThatDoesNotDecodeFailsTheBuildWithItsName_data();
    void aMusicThatDoesNotDecodeFailsTheBuildWithItsName();
    void aStoppedBuildLeavesTheEarlierAppAndNothingElse_data();
    void aStoppedBuildLeavesTheEarlierAppAndNothingElse();

private:
    // Builds the app of musics with the settings every format build shares; the step lines in steps.
    void buildFormats(const TMusicInfoPool& musics, const QString& destination, QStringList& steps);

    QString fixture(const QString& name) const { return m_fixtures.filePath(name); }

    // Holds every fixture and every built app for the whole run, so the musics, images and
    // keystore made once in initTestCase serve every test.
    QTemporaryDir m_fixtures;
    QString m_keystore;
    // Owned here, and CurrentUser points at it only between init and cleanup, because PublishBook
    // reads the app's settings through that global.
    std::unique_ptr<TUser> m_user;
    // The app of a music of each format, and the step lines of its build.
    QString m_formatsApk;
    // Filled by aProjectWithAMusicOfEachFormatBuilds. m_formatsApk is set only after all of that
    // test's checks pass, so the tests that follow it can tell a failed build by an empty path.
    QStringList m_formatsSteps;
};

namespace {
QStringList codec(const QString& name, const QStringList& more = {})
{
    return QStringList { QStringLiteral("-c:a"), name } + more;
}

// One music of each format a user may add, a few seconds each, and how it goes into the app: as it is (its asset
// named after its content) or converted into M4A.
struct TFormatCase
{
    const char* row;
    QString file;
    QStringList command;
    QString extension;
    // extension is that of the asset in the app. converted is true when the music is re-encoded
    // into M4A rather than copied unchanged.
    bool converted;
};

// A case's position matters: case i becomes asset music(i+1) and the i-th music entry. The list is
// built anew on each call with the same order. Five of the eleven cases are converted.
QList<TFormatCase> formatCases()
{
    const QStringList wav16 { QStringLiteral("-b"), QStringLiteral("16") };
    return {
        { "MP3", QStringLiteral("song.mp3"), soxTone(3), QStringLiteral(".mp3"), false },
        { "AAC-LC in M4A", QStringLiteral("song.m4a"), ffmpegTone(3, codec(QStringLiteral("aac"))),
          QStringLiteral(".m4a"), false },
        { "Vorbis in Ogg", QStringLiteral("song.ogg"), soxTone(3), QStringLiteral(".ogg"), false },
        { "FLAC", QStringLiteral("song.flac"), soxTone(3), QStringLiteral(".flac"), false },
        { "16-bit WAV", QStringLiteral("song.wav"), soxTone(3, wav16), QStringLiteral(".wav"), false },
        { "MP3 named WMA", QStringLiteral("really an mp3.wma"),
          ffmpegTone(3, { QStringLiteral("-f"), QStringLiteral("mp3") }), QStringLiteral(".mp3"), false },
        { "WMA", QStringLiteral("song.wma"), ffmpegTone(3, codec(QStringLiteral("wmav2"))), QStringLiteral(".m4a"),
          true },
        { "Opus", QStringLiteral("song.opus"), ffmpegTone(3, codec(QStringLiteral("libopus"))), QStringLiteral(".m4a"),
          true },
        { "AIFF", QStringLiteral("song.aiff"), soxTone(3), QStringLiteral(".m4a"), true },
        { "ADPCM WAV", QStringLiteral("adpcm.wav"), ffmpegTone(3, codec(QStringLiteral("adpcm_ms"))),
          QStringLiteral(".m4a"), true },
        { "bare AAC", QStringLiteral("song.aac"), ffmpegTone(3, codec(QStringLiteral("aac"))), QStringLiteral(".m4a"),
          true },
    };
}
} // namespace

void TestPublish::initTestCase()
{
    // The build uses the Java launcher, so its absence fails the whole run here rather than
    // partway through a build.
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    QVERIFY(FindJavaLauncher() != JavaNotExists);

    QVERIFY(makeMusic(fixture(QStringLiteral("Chanson d'été.mp3")), 440));
    QVERIFY(makeMusic(fixture(QStringLiteral("wave.wav")), 660));
    // A semi-transparent PNG, a non-square 64×52 JPEG for the launcher, and a 30×20 crop of it as
    // a cover give the build inputs with and without alpha and of odd sizes.
    QImage png(48, 40, QImage::Format_ARGB32);
    png.fill(QColor(200, 30, 90, 180));
    QVERIFY(png.save(fixture(QStringLiteral("icon.png"))));
    QImage jpeg(64, 52, QImage::Format_RGB32);
    jpeg.fill(QColor(20, 140, 200));
    QVERIFY(jpeg.save(fixture(QStringLiteral("launcher.jpg"))));
    QVERIFY(jpeg.copy(0, 0, 30, 20).save(fixture(QStringLiteral("cover.jpeg"))));
    QVERIFY(QFile::copy(testData(QStringLiteral("publish/icon.gif")), fixture(QStringLiteral("anim.gif"))));

    m_keystore = fixture(QStringLiteral("release.key"));
    // One release keystore serves every build except the JKS test, which makes its own.
    makeReleaseKeystore(m_keystore);
    QVERIFY(QFileInfo::exists(m_keystore));
}

void TestPublish::init()
{
    // A fresh user for each test function, so settings one test makes in memory do not carry into
    // the next.
    m_user = std::make_unique<TUser>(fixture(QStringLiteral("UserConfig")));
    CurrentUser = m_user.get();
}

void TestPublish::cleanup()
{
    // The global is cleared before the user is destroyed, so it never points at freed memory.
    CurrentUser = nullptr;
    m_user.reset();
}

void TestPublish::buildsAnApkThatAndroidsToolsAccept()
{
    // Accents, an ampersand and quotes in the name test escaping both in musics.xml and in the
    // label aapt reads back.
    const QString application = QStringLiteral("Mélodies & \"Friends\"");
    CurrentUser->setApplicationName(application);
    CurrentUser->setPackagePrefix(QStringLiteral("com.my company.music"));
    CurrentUser->setPackageName(QStringLiteral("abc"));
    CurrentUser->setVersionCode(7);
    CurrentUser->setVersionName(QStringLiteral("2.5"));
    CurrentUser->setApplicationIcon(fixture(QStringLiteral("launcher.jpg")));
    CurrentUser->setBackgroundImage(fixture(QStringLiteral("anim.gif")));
    CurrentUser->setAndroidSdk(androidSdk());

    // The same MP3 and the same WAV are listed twice. Each entry still gets its own asset numbered
    // by position (music1 to music4), and each icon keeps its own extension.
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
    // The shares must never decrease and stay below 1.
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
    // aaptQuoted makes the name look as aapt prints it, so the escaped quotes and the ampersand
    // are matched as the tool shows them.
    QVERIFY2(badging.output.contains(QStringLiteral("application-label:") + aaptQuoted(application)),
             qPrintable(badging.output));

    // -p: as Android's own tools check an app of target 30 and up.
    const ToolRun aligned = runTool(QStringLiteral("zipalign"),
                                    { QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("4"), destination });
    QVERIFY2(aligned.exitCode == 0, qPrintable(aligned.output));
    QVERIFY2(badging.output.contains(QStringLiteral("targetSdkVersion:'36'")), qPrintable(badging.output));

    // zipMethods gives a QMap, so the asset names come out sorted. That is why the expected list
    // is in alphabetical order, with default_icon first and musics.xml after musicicon3.gif.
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
            // Every asset is stored uncompressed, musics and images alike.
            QCOMPARE(it.value(), QStringLiteral("Stored"));
        }
    }
    QCOMPARE(found, assets);
    QVERIFY(methods.value(QStringLiteral("classes.dex")).startsWith(QLatin1String("Defl")));
    // Android refuses an app of target 30 and up whose resource table is compressed (or not aligned: zipalign).
    QCOMPARE(methods.value(QStringLiteral("resources.arsc")), QStringLiteral("Stored"));
    // A WAV that plays as is goes in byte for byte.
    QCOMPARE(zipEntry(destination, QStringLiteral("assets/music2.wav")), readFile(fixture(QStringLiteral("wave.wav"))));

    QDomDocument list;
    QVERIFY(list.setContent(zipEntry(destination, QStringLiteral("assets/musics.xml"))));
    // publishId comes from the last PublishBook argument. The entries must keep the order in which
    // the musics were put into the pool.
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
    // The background was set from the GIF, yet the app must hold a real PNG of 40×30, as its
    // signature and its decoded size show.
    for (const auto& [entry, size] : { std::pair { QStringLiteral("res/drawable/background.png"), QSize(40, 30) } }) {
        QByteArray picture = zipEntry(destination, entry);
        QVERIFY(picture.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(QImage::fromData(picture, "PNG").size(), size);
    }

    // Nothing of the build stays behind, not even its staged manifest.
    QCOMPARE(QDir(PublishScratchFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// The music is listed while it exists and is then deleted, so the pool still names it when the
// build starts.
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
    // errorText runs the build and returns the text of the error it raises.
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
    // The two passwords differ and reach keytool through the environment, so the build must use
    // the key password for the key and not the store password.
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
    // apksigner -v prints one line per scheme. All three must say true, so the app is signed for
    // old phones and new ones alike.
    for (const char* scheme : { "v1 scheme (JAR signing): true", "v2 scheme (APK Signature Scheme v2): true",
                                "v3 scheme (APK Signature Scheme v3): true" }) {
        QVERIFY2(signature.output.contains(QLatin1String(scheme)), qPrintable(signature.output));
    }
    const ToolRun aligned = runTool(QStringLiteral("zipalign"),
                                    { QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("4"), destination });
    QVERIFY2(aligned.exitCode == 0, qPrintable(aligned.output));
    // The only music, so its asset is music1.
    QCOMPARE(zipEntry(destination, QStringLiteral("assets/music1.wav")), readFile(fixture(QStringLiteral("wave.wav"))));
}

// No stop flag and no destination confirmation are given, so this is the plain build path. Any
// error thrown by PublishBook leaves this function to the caller.
void TestPublish::buildFormats(const TMusicInfoPool& musics, const QString& destination, QStringList& steps)
{
    CurrentUser->setApplicationName(QStringLiteral("Every format"));
    CurrentUser->setPackagePrefix(QStringLiteral("org.example"));
    CurrentUser->setPackageName(QStringLiteral("formats"));
    CurrentUser->setAndroidSdk(androidSdk());
    TPublish publish(const_cast<TMusicInfoPool*>(&musics));
    QList<double> shares;
    publish.setProgress([&steps, &shares](const QString& step, double done) {
        steps.append(step);
        shares.append(done);
    });
    publish.PublishBook(m_keystore, QStringLiteral("secret123"), QStringLiteral("release"), QStringLiteral("secret123"),
                        destination, QString(), TPublish::MusicListBook, QString());
    QVERIFY(std::is_sorted(shares.cbegin(), shares.cend()));
    QVERIFY(shares.last() < 1);
}

void TestPublish::aProjectWithAMusicOfEachFormatBuilds()
{
    TMusicInfoPool musics;
    for (const TFormatCase& format : formatCases()) {
        // makeTone returns an empty string on success, or else the tool's complaint, which is
        // printed.
        const QString made = makeTone(fixture(format.file), format.command);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        // The row name becomes the music name, which eachMusicGoesInAsAndroidPlaysIt later finds
        // again in musics.xml.
        musics.put(fixture(format.file), QString::fromLatin1(format.row), QString());
    }
    const QString destination = fixture(QStringLiteral("formats/Every format.apk"));
    buildFormats(musics, destination, m_formatsSteps);

    const ToolRun signature
        = runTool(QStringLiteral("apksigner"),
                  { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"), QStringLiteral("19"), destination });
    QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));
    const ToolRun aligned = runTool(QStringLiteral("zipalign"),
                                    { QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("4"), destination });
    QVERIFY2(aligned.exitCode == 0, qPrintable(aligned.output));

    // One step line per conversion, numbered among the musics to convert, in the order they started.
    const QList<TFormatCase> formats = formatCases();
    // The number of musics to convert, 5 here. It is the "of N" in each converting step.
    const qsizetype toConvert
        = std::count_if(formats.cbegin(), formats.cend(), [](const TFormatCase& format) { return format.converted; });
    const QStringList converting = m_formatsSteps.filter(QStringLiteral("Converting music "));
    QCOMPARE(converting.size(), toConvert);
    for (const TFormatCase& format : formats) {
        // The file name follows ": " in a step line, so each converted music must appear exactly
        // once and no music that goes in as is may appear.
        const QStringList lines = converting.filter(QStringLiteral(": ") + format.file);
        QCOMPARE(lines.size(), format.converted ? 1 : 0);
    }
    for (qsizetype i = 0; i < converting.size(); ++i) {
        // Counting starts at 1 and follows the order of the lines: "Converting music 1 of 5: …".
        QVERIFY2(converting[i].startsWith(QStringLiteral("Converting music %1 of %2: ").arg(i + 1).arg(toConvert)),
                 qPrintable(converting[i]));
    }
    // All musics are checked before the first conversion begins.
    QVERIFY(m_formatsSteps.indexOf(QStringLiteral("Checking the music files")) < m_formatsSteps.indexOf(converting[0]));
    m_formatsApk = destination;
}

void TestPublish::eachMusicGoesInAsAndroidPlaysIt_data()
{
    QTest::addColumn<int>("index");
    const QList<TFormatCase> formats = formatCases();
    for (int i = 0; i < formats.size(); ++i) {
        QTest::newRow(formats[i].row) << i;
    }
}

void TestPublish::eachMusicGoesInAsAndroidPlaysIt()
{
    QFETCH(int, index);
    QVERIFY(!m_formatsApk.isEmpty());
    const TFormatCase format = formatCases().at(index);
    // Case index 0 gives "assets/music1.mp3". The WMA case, index 6, gives "assets/music7.m4a".
    const QString asset = QStringLiteral("assets/music%1").arg(index + 1) + format.extension;
    QCOMPARE(zipMethods(m_formatsApk).value(asset), QStringLiteral("Stored"));
    const QString unpacked = fixture(QStringLiteral("unpacked/") + QFileInfo(asset).fileName());
    QVERIFY(writeFile(unpacked, zipEntry(m_formatsApk, asset)));
    // The asset is written out and probed as a file of its own, so the verdict is about exactly
    // the bytes in the app.
    const QMap<QString, QString> probe = probeMusic(unpacked);
    QVERIFY2(androidPlays(probe), qPrintable(QStringList(probe.values()).join(u' ')));
    if (format.converted) {
        // A converted music must keep its length to within 0.05 s. before > 2 makes sure the
        // 3-second source was itself probed right.
        const double before = probedSeconds(fixture(format.file));
        const double after = probedSeconds(unpacked);
        QVERIFY2(before > 2 && std::abs(after - before) <= 0.05,
                 qPrintable(QStringLiteral("%1 s became %2 s").arg(before).arg(after)));
    } else {
        // A music that goes in as is must be byte for byte the source file.
        QCOMPARE(readFile(unpacked), readFile(fixture(format.file)));
    }

    QDomDocument list;
    QVERIFY(list.setContent(zipEntry(m_formatsApk, QStringLiteral("assets/musics.xml"))));
    const QDomElement entry = list.documentElement().elementsByTagName(QStringLiteral("music")).at(index).toElement();
    QCOMPARE(entry.text(), QFileInfo(asset).fileName());
    QCOMPARE(entry.attribute(QStringLiteral("musicName")), QString::fromLatin1(format.row));
}

// Depends on the first format build. Same musics, new destination: every conversion must now come
// from the cache.
void TestPublish::aSecondBuildConvertsNothing()
{
    QVERIFY(!m_formatsApk.isEmpty());
    TMusicInfoPool musics;
    for (const TFormatCase& format : formatCases()) {
        musics.put(fixture(format.file), QString::fromLatin1(format.row), QString());
    }
    const QString destination = fixture(QStringLiteral("formats/again.apk"));
    QStringList steps;
    buildFormats(musics, destination, steps);
    QCOMPARE(steps.filter(QStringLiteral("Converting music")), QStringList());
    QStringList fromCache;
    for (const TFormatCase& format : formatCases()) {
        if (format.converted) {
            fromCache.append(QStringLiteral("Converted music taken from the cache: ") + format.file);
        }
    }
    // Both lists are sorted before comparing, so only the set of cache lines is checked and not
    // their order.
    QStringList reported = steps.filter(QStringLiteral("taken from the cache"));
    reported.sort();
    fromCache.sort();
    QCOMPARE(reported, fromCache);
    const QMap<QString, QString> methods = zipMethods(destination);
    for (auto it = methods.cbegin(); it != methods.cend(); ++it) {
        // Each music asset, whether converted or not, must be byte-identical to the one in the
        // first app, so the cache returns the same encoding.
        if (it.key().startsWith(QLatin1String("assets/music"))) {
            QCOMPARE(zipEntry(destination, it.key()), zipEntry(m_formatsApk, it.key()));
        }
    }
}

// Plain text under a WMA name is refused as unreadable. A WMA that keeps its header but loses what
// follows gets past that point and fails as not converted.
void TestPublish::aMusicThatDoesNotDecodeFailsTheBuildWithItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("message");
    QTest::newRow("words named WMA") << QStringLiteral("words.wma") << int(msgMusicUnreadable);
    QTest::newRow("WMA cut after its header") << QStringLiteral("cut.wma") << int(msgMusicNotConverted);
}

void TestPublish::aMusicThatDoesNotDecodeFailsTheBuildWithItsName()
{
    QFETCH(QString, name);
    QFETCH(int, message);
    const QString broken = fixture(QStringLiteral("broken/") + name);
    if (message == msgMusicUnreadable) {
        QVERIFY(writeFile(broken, "these are words, not music\n"));
    } else {
        const QString whole = fixture(QStringLiteral("broken/whole.wma"));
        QCOMPARE(makeTone(whole, ffmpegTone(2, codec(QStringLiteral("wmav2")))), QString());
        const QByteArray bytes = readFile(whole);
        // The file is cut 50 bytes past the first place that byte sequence occurs. data > 0
        // requires that the sequence is found and does not start the file.
        const qsizetype data = bytes.indexOf(QByteArray::fromHex("3626b2758e66cf11a6d900aa0062ce6c"));
        QVERIFY(data > 0);
        QVERIFY(writeFile(broken, bytes.left(data + 50)));
    }
    TMusicInfoPool musics;
    musics.put(fixture(QStringLiteral("wave.wav")), QStringLiteral("Fine"), QString());
    musics.put(broken, QStringLiteral("Broken"), QString());
    const QString destination = fixture(QStringLiteral("broken/broken.apk"));
    QStringList steps;
    const QString text = errorText([&] { buildFormats(musics, destination, steps); });
    // Only the first line of the message is compared, and it carries the broken file's path, so
    // the failure names the music.
    QVERIFY2(text.startsWith(Msg(message, { broken, QString() }).section(u'\n', 0, 0)), qPrintable(text));
    QVERIFY(!QFileInfo::exists(destination));
    QVERIFY(workFolders(PublishScratchFolder()).isEmpty());
}

namespace {
// At namespace scope so the signal handler can reach it. One flag serves every row, so each row
// clears it first.
TStopFlag g_stop;

// extern "C" so it can be installed through sigaction. It does nothing but set the stop flag.
extern "C" void stopOnSignal(int)
{
    g_stop.request();
}
} // namespace

void TestPublish::aStoppedBuildLeavesTheEarlierAppAndNothingElse_data()
{
    // The first two rows name a step, so the stop comes from the progress callback. "converting"
    // matches no step and relies on the timer instead.
    QTest::addColumn<QString>("moment");
    // A step's name: the stop is asked for as the build reaches it. "converting": while the music tool converts.
    QTest::newRow("between two steps") << QStringLiteral("Applying the launcher icon and background");
    QTest::newRow("while the app is written") << QStringLiteral("Copying the music files");
    QTest::newRow("while a music is converted") << QStringLiteral("converting");
}

void TestPublish::aStoppedBuildLeavesTheEarlierAppAndNothingElse()
{
    QFETCH(QString, moment);
    const QString folder = fixture(QStringLiteral("stopped/"));
    const QString destination = folder + QStringLiteral("app.apk");
    // The destination already holds an earlier app, which a stopped build must leave exactly as it
    // was.
    QVERIFY(writeFile(destination, "the earlier app"));
    // An AIFF is converted, so the build always has a conversion to reach.
    const QString aiff = folder + QStringLiteral("song.aiff");
    QCOMPARE(makeTone(aiff, soxTone(0.5)), QString());
    TMusicInfoPool musics;
    musics.put(fixture(QStringLiteral("wave.wav")), QStringLiteral("Wave"), QString());
    musics.put(aiff, QStringLiteral("Converted"), QString());

    // A program folder whose music tool converts for a minute, under a name of its own.
    const QByteArray marker = "tunevane-test-converting-" + QByteArray::number(QCoreApplication::applicationPid());
    const QString program = fixture(QStringLiteral("slow program/"));
    if (moment == QLatin1String("converting")) {
        for (const QString& part : { QStringLiteral("Language"), QStringLiteral("Resources"), QStringLiteral("Tools"),
                                     QStringLiteral("Icons") }) {
            QVERIFY(CopyFolderTree(programDir() + part, program + part));
        }
        // In check mode the script swallows its input and answers on one line. Otherwise it execs
        // sleep 60 under the marker name, so the conversion hangs for a minute and shows up under
        // that name until it is stopped.
        QVERIFY(writeScript(program + QStringLiteral("tunevane-music"),
                            "#!/bin/bash\n"
                            "if [ \"$1\" = check ]; then cat >/dev/null; printf 'converts\\t60\\n'; exit 0; fi\n"
                            "exec -a "
                                + marker + " sleep 60\n"));
        // Switched only for the converting row. The build's own program folder is restored after
        // the build, whatever the row.
        SetProgramFolder(program);
    }
    // The request comes as a signal, as it does when tunevane-build is told to end.
    struct sigaction action
    {
    };
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous
    {
    };
    // The previous handler is kept so it can be put back after the build.
    QCOMPARE(::sigaction(SIGUSR1, &action, &previous), 0);
    g_stop.clear();
    QTimer watch;
    bool converting = false;
    // Every 20 ms the timer checks for the marker process. Once it is seen, it records that a
    // conversion was under way and raises the stop signal.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (processesNamed(marker) > 0) {
            converting = true;
            ::kill(::getpid(), SIGUSR1);
        }
    });
    watch.start(20);

    CurrentUser->setApplicationName(QStringLiteral("Stopped"));
    CurrentUser->setPackagePrefix(QStringLiteral("org.example.music"));
    CurrentUser->setPackageName(QStringLiteral("stopped"));
    CurrentUser->setVersionName(QStringLiteral("1.0"));
    TPublish publish(&musics);
    publish.setStopFlag(&g_stop);
    // As in the wizard, which asked before it replaces what is there.
    publish.setDestinationConfirmed(true);
    publish.setProgress([&moment](const QString& step, double) {
        if (step == moment) {
            ::kill(::getpid(), SIGUSR1);
        }
    });
    QString stopped;
    // Only TStopped is caught. Any other error leaves the row as a failure, with stopped still
    // empty.
    try {
        publish.PublishBook(m_keystore, QStringLiteral("secret123"), QStringLiteral("release"),
                            QStringLiteral("secret123"), destination, QString(), TPublish::MusicListBook, QString());
    } catch (const TStopped& error) {
        stopped = error.message();
    }
    // The timer stops before the old handler returns, so no late SIGUSR1 can reach the default
    // action, which would end the process.
    watch.stop();
    ::sigaction(SIGUSR1, &previous, nullptr);
    useProgramFolderOfBuild();

    QCOMPARE(stopped, Msg(msgBuildStopped));
    QCOMPARE(converting, moment == QLatin1String("converting"));
    QCOMPARE(readFile(destination), QByteArray("the earlier app"));
    // Nothing of the build is left: no half app beside the destination, no work folder, no half conversion, and
    // no tool still running.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList { QStringLiteral("app.apk"), QStringLiteral("song.aiff") }));
    QCOMPARE(workFolders(PublishScratchFolder()), QStringList());
    QCOMPARE(QDir(ConvertedMusicCacheFolder()).entryList({ QStringLiteral("*.part") }, QDir::Files | QDir::Hidden),
             QStringList());
    // Stopping must also end the sleeping tool, not just leave it running.
    QCOMPARE(processesNamed(marker), 0);
}

QTEST_GUILESS_MAIN(TestPublish)
#include "test_publishBook.moc"
