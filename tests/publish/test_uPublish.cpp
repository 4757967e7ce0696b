// The single steps of a build: pictures, music assets, manifest, and the refusal of unknown book types.
#include "ApkChecks.h"
#include "TestSupport.h"
#include "uApkWriter.h"
#include "uAppResource.h"
#include "uFindJre.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QDomDocument>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace {
// The most address space this process has held so far, in kB (VmPeak of /proc/self/status).
qint64 peakAddressSpaceKb()
{
    // Relies on Linux's /proc; -1 is returned when the file cannot be read or has no VmPeak line,
    // and callers require a positive value.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmPeak:")) {
            // Skips the 7 characters of "VmPeak:" and reads the first field of the rest:
            // "VmPeak:\t 123456 kB" gives 123456.
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}
} // namespace

// init gives each test a fresh folder, user, pool and TPublish; the signing key is made once, for
// the whole case, in initTestCase.
class TestPublishSteps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void convertsPicturesToPngOfTheSameSize_data();
    void convertsPicturesToPngOfTheSameSize();
    void convertingAPictureOntoItselfLeavesIt();
    void unreadablePictureIsRefused_data();
    void unreadablePictureIsRefused();
    void missingPictureFailsWithItsName();
    void launcherPicturesReplaceOnlyWhatIsChosen();
    void launcherIconFillsEveryDensity_data();
    void launcherIconFillsEveryDensity();

    void packsMusicAssetsAndWritesTheList();
    void missingMusicFailsBeforeTheListIsWritten();
    void missingDefaultIconFailsBeforeAnyMusic();
    void anUnreadableMusicFailsWithItsName();
    void theSdksAlignerOnlyChecks();

    void customizesTheManifest_data();
    void customizesTheManifest();
    void missingTemplateManifestFailsWithMessage64();

    void refusesABookTypeWithoutTemplate();

private:
    // Valid only between init and cleanup, while m_publish is set.
    TPublish& publish() { return *m_publish; }
    // The APK of the music assets alone, signed and in place.
    QString packMusicAssets(const QString& publishId);

    // Built once from the exported PEM, and used by every writer.finish in the case.
    std::unique_ptr<TApkSigningKey> m_key;

    std::unique_ptr<TUser> m_user;
    TMusicInfoPool m_pool;
    std::unique_ptr<TPublish> m_publish;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPublishSteps::initTestCase()
{
    useProgramFolderOfBuild();
    // The English table lets the Msg texts below be compared with the errors that publish raises.
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    // The whole case stops before key creation when no Java launcher is found.
    QVERIFY(FindJavaLauncher() != JavaNotExists);
    // The keystore is deleted when this function returns; only the PEM taken from the export is
    // kept, inside m_key.
    QTemporaryDir keys;
    const QString keystore = keys.filePath(QStringLiteral("release.key"));
    makeReleaseKeystore(keystore);
    TKeyExport exported(keystore, QStringLiteral("secret123"), QStringLiteral("release"), QStringLiteral("secret123"));
    m_key = std::make_unique<TApkSigningKey>(TApkSigningKey::fromPem(exported.takePem()));
}

QString TestPublishSteps::packMusicAssets(const QString& publishId)
{
    // If PackMusicAssets throws, finish and commit never run, which is why the failure tests
    // expect no assets.apk.
    const QString apk = m_dir->filePath(QStringLiteral("assets.apk"));
    TApkWriter writer(apk);
    publish().PackMusicAssets(writer, m_dir->filePath(QStringLiteral("musics.xml")), publishId);
    writer.finish(*m_key);
    writer.commit();
    return apk;
}

void TestPublishSteps::init()
{
    // A new folder for every test and every data row, so no files carry over between them.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_user = std::make_unique<TUser>(m_dir->filePath(QStringLiteral("UserConfig")));
    // The global CurrentUser points at this test's user until cleanup clears it.
    CurrentUser = m_user.get();
    // The pool object lives for the whole case, so it is emptied before each test.
    m_pool.Clear();
    m_publish = std::make_unique<TPublish>(&m_pool);
}

void TestPublishSteps::cleanup()
{
    // The publisher goes first and the global is cleared before the user it points at is
    // destroyed, so no pointer outlives its object.
    m_publish.reset();
    CurrentUser = nullptr;
    m_user.reset();
}

void TestPublishSteps::convertsPicturesToPngOfTheSameSize_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("size");
    // The sizes are not square, so swapped width and height would fail the size check.
    QTest::newRow("png") << QStringLiteral("icon.png") << QSize(37, 23);
    QTest::newRow("jpeg") << QStringLiteral("photo.jpg") << QSize(64, 48);
    QTest::newRow("gif") << QStringLiteral("icon.gif") << QSize(40, 30);
}

void TestPublishSteps::convertsPicturesToPngOfTheSameSize()
{
    QFETCH(QString, fileName);
    QFETCH(QSize, size);
    const QString source = m_dir->filePath(fileName);
    // Qt's image plugins can read GIF but not write it, so the GIF comes from the test data, and
    // its size there must be 40 by 30.
    if (fileName.endsWith(QLatin1String(".gif"))) {
        QVERIFY(QFile::copy(testData(QStringLiteral("publish/icon.gif")), source));
    } else {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(20, 120, 220));
        // Written without compression, so that a re-encoded copy differs from it.
        QVERIFY(image.save(source, nullptr, 100));
    }
    const QString destination = m_dir->filePath(QStringLiteral("out/icon.png"));
    // The destination folder is made here and is not left to ConvertImageToPng.
    QDir().mkpath(m_dir->filePath(QStringLiteral("out")));
    QVERIFY(publish().ConvertImageToPng(source, destination));

    QImageReader reader(destination);
    QCOMPARE(reader.format(), QByteArray("png"));
    // QImageReader identifies the format from the content and reads the size from the header,
    // whatever the file extension says.
    QCOMPARE(reader.size(), size);
    // Re-encoded, not copied: even a PNG source is written anew.
    QVERIFY(readFile(destination) != readFile(source));
}

void TestPublishSteps::convertingAPictureOntoItselfLeavesIt()
{
    const QString picture = m_dir->filePath(QStringLiteral("Icon.png"));
    QVERIFY(QImage(3, 2, QImage::Format_RGB32).save(picture, nullptr, 100));
    const QByteArray before = readFile(picture);
    // The two paths differ only in case. The call succeeds, leaves the source untouched and
    // creates no ICON.PNG, even on a case-sensitive file system, so paths that match ignoring case
    // count as the same file.
    QVERIFY(publish().ConvertImageToPng(picture, m_dir->filePath(QStringLiteral("ICON.PNG"))));
    QCOMPARE(readFile(picture), before);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("ICON.PNG"))));
}

void TestPublishSteps::unreadablePictureIsRefused_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    // Text that no image decoder accepts.
    QTest::newRow("no picture") << QStringLiteral("broken.jpg") << QByteArray("no decoder reads this");
    // Found by fuzz_picture: a 691-byte PNG whose text chunk claims 2 GB, which libpng would reserve.
    QTest::newRow("chunk longer than the file")
        << QStringLiteral("chunk.png")
        << readFile(testData(QStringLiteral("publish/hostile/chunk-longer-than-file.png")));
}

void TestPublishSteps::unreadablePictureIsRefused()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    // An empty content would mean the test data file was not found.
    QVERIFY(!content.isEmpty());
    const QString source = m_dir->filePath(fileName);
    QVERIFY(writeFile(source, content));
    const QString destination = m_dir->filePath(QStringLiteral("icon.png"));
    // Pre-filled, so it is visible that a refused picture does not touch the destination.
    QVERIFY(writeFile(destination, "old picture"));
    const qint64 peakBefore = peakAddressSpaceKb();
    QVERIFY(peakBefore > 0);
    // The error must be the not-a-picture message that names the source.
    QCOMPARE(errorText([&] { publish().ConvertImageToPng(source, destination); }), Msg(msgNotAPicture, { source }));
    QCOMPARE(readFile(destination), QByteArray("old picture"));
    // Refused before a decoder reserves what the file claims.
    QVERIFY2(peakAddressSpaceKb() - peakBefore < 256 * 1024,
             qPrintable(QStringLiteral("%1 kB more address space").arg(peakAddressSpaceKb() - peakBefore)));
}

void TestPublishSteps::missingPictureFailsWithItsName()
{
    const QString source = m_dir->filePath(QStringLiteral("gone.png"));
    // A missing source gives message 70, which names it, and not the not-a-picture message.
    QCOMPARE(errorText([&] { publish().ConvertImageToPng(source, m_dir->filePath(QStringLiteral("x.png"))); }),
             Msg(70, { source }));
}

void TestPublishSteps::launcherPicturesReplaceOnlyWhatIsChosen()
{
    const QString work = AddBackslash(m_dir->filePath(QStringLiteral("work")));
    const QString icon = work + QStringLiteral("res/mipmap-mdpi-v4/icon.png");
    QVERIFY(writeFile(icon, "template icon"));
    QVERIFY(writeFile(work + QStringLiteral("res/drawable/background.png"), "template background"));

    // A blank icon path and an empty background path both count as not chosen, so both template
    // files stay as they are.
    CurrentUser->setApplicationIcon(QStringLiteral("  \t "));
    CurrentUser->setBackgroundImage(QString());
    publish().ApplyLauncherImages(work);
    QCOMPARE(readFile(icon), QByteArray("template icon"));
    QCOMPARE(readFile(work + QStringLiteral("res/drawable/background.png")), QByteArray("template background"));

    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString jpeg = m_dir->filePath(QStringLiteral("background.jpeg"));
    QVERIFY(picture.save(jpeg, "JPEG"));
    // Only the background is chosen now: the JPEG becomes a PNG of the same 30 by 20 size, and the
    // icon keeps its template text.
    CurrentUser->setBackgroundImage(jpeg);
    publish().ApplyLauncherImages(work);
    QCOMPARE(readFile(icon), QByteArray("template icon"));
    QCOMPARE(QImageReader(work + QStringLiteral("res/drawable/background.png")).format(), QByteArray("png"));
    QCOMPARE(QImage(work + QStringLiteral("res/drawable/background.png")).size(), QSize(30, 20));

    // The icon fails first; the background is not touched then.
    const QString missing = m_dir->filePath(QStringLiteral("missing icon.png"));
    CurrentUser->setApplicationIcon(missing);
    // The background is reset to its template text so that any write to it during the failing call
    // would show.
    QVERIFY(writeFile(work + QStringLiteral("res/drawable/background.png"), "template background"));
    QCOMPARE(errorText([&] { publish().ApplyLauncherImages(work); }), Msg(70, { missing }));
    QCOMPARE(readFile(work + QStringLiteral("res/drawable/background.png")), QByteArray("template background"));
}

void TestPublishSteps::launcherIconFillsEveryDensity_data()
{
    QTest::addColumn<QSize>("picture");
    // Wide and tall pictures leave transparent margins on different axes, 300 by 300 is scaled
    // down at every density, and 6 by 5 is scaled up.
    QTest::newRow("wide") << QSize(90, 30);
    QTest::newRow("tall") << QSize(20, 80);
    QTest::newRow("square, larger than every density") << QSize(300, 300);
    QTest::newRow("tiny") << QSize(6, 5);
}

// Each density folder the template has gets the picture at its own size (48 dp), scaled and centred on a
// transparent square, its proportions kept.
void TestPublishSteps::launcherIconFillsEveryDensity()
{
    QFETCH(QSize, picture);
    const QString work = AddBackslash(m_dir->filePath(QStringLiteral("work")));
    // The sides are 48 times 1, 1.5, 2, 3 and 4.
    const QList<std::pair<QString, int>> densities { { QStringLiteral("mipmap-mdpi-v4"), 48 },
                                                     { QStringLiteral("mipmap-hdpi-v4"), 72 },
                                                     { QStringLiteral("mipmap-xhdpi-v4"), 96 },
                                                     { QStringLiteral("mipmap-xxhdpi-v4"), 144 },
                                                     { QStringLiteral("mipmap-xxxhdpi"), 192 } };
    for (const auto& [folder, side] : densities) {
        // Only the folders seeded here exist, so these are the folders the template has.
        QVERIFY(writeFile(work + QStringLiteral("res/") + folder + QStringLiteral("/icon.png"), "template icon"));
    }
    QImage source(picture, QImage::Format_RGB32);
    source.fill(QColor(20, 160, 90));
    const QString path = m_dir->filePath(QStringLiteral("launcher.png"));
    QVERIFY(source.save(path, "PNG"));
    CurrentUser->setApplicationIcon(path);
    publish().ApplyLauncherImages(work);

    for (const auto& [folder, side] : densities) {
        const QString written = work + QStringLiteral("res/") + folder + QStringLiteral("/icon.png");
        QCOMPARE(QImageReader(written).format(), QByteArray("png"));
        const QImage icon(written);
        QCOMPARE(icon.size(), QSize(side, side));
        // The covered part: the picture's proportions at the square's side.
        const QSize covered = picture.scaled(side, side, Qt::KeepAspectRatio);
        const int left = (side - covered.width()) / 2;
        const int top = (side - covered.height()) / 2;
        // The centre always lies inside the covered area, so it must have the fill colour.
        QCOMPARE(QColor(icon.pixel(side / 2, side / 2)), QColor(20, 160, 90));
        // A pixel just inside each corner of the covered rectangle must be fully opaque.
        QCOMPARE(qAlpha(icon.pixel(left + 1, top + 1)), 255);
        QCOMPARE(qAlpha(icon.pixel(left + covered.width() - 2, top + covered.height() - 2)), 255);
        // A transparent margin is checked two pixels outside the picture only when that margin is
        // wide enough: for 6 by 5 at 48, covered is 48 by 40, top is 4, and pixel (24, 2) must be
        // clear.
        if (left > 1) {
            QCOMPARE(qAlpha(icon.pixel(left - 2, side / 2)), 0);
        }
        if (top > 1) {
            QCOMPARE(qAlpha(icon.pixel(side / 2, top - 2)), 0);
        }
    }
}

void TestPublishSteps::packsMusicAssetsAndWritesTheList()
{
    const QString song = m_dir->filePath(QStringLiteral("Song.MP3"));
    const QString wave = m_dir->filePath(QStringLiteral("tune.wav"));
    // The mixed-case extensions are kept as they are in the asset names, for example music1.MP3
    // and musicicon2.Png.
    const QString icon = m_dir->filePath(QStringLiteral("cover.Png"));
    // sox tells the format by the extension in lower case only.
    QVERIFY(makeMusic(m_dir->filePath(QStringLiteral("song.mp3")), 440));
    // The uppercase name is reached by renaming after the music is generated.
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("song.mp3")), song));
    QVERIFY(makeMusic(wave, 550));
    QVERIFY(writeFile(icon, "icon bytes"));
    // XML-special characters and non-ASCII text in the names test the escaping in musics.xml.
    m_pool.put(song, QStringLiteral("Été & \"Ünïcode\" <1>"), QString());
    m_pool.put(wave, QStringLiteral("Second"), icon);
    // The same file put twice becomes two assets, music1 and music3: assets are numbered by their
    // 1-based place in the pool, and a music's icon takes that music's number, as in musicicon2.
    m_pool.put(song, QStringLiteral("Same file again"), QString());
    CurrentUser->setApplicationName(QStringLiteral("Müsik & \"Co\""));

    const QString apk = packMusicAssets(QStringLiteral("pub-123"));

    const QMap<QString, QString> methods = zipMethods(apk);
    const QStringList assets { QStringLiteral("assets/default_icon.png"), QStringLiteral("assets/music1.MP3"),
                               QStringLiteral("assets/music2.wav"),       QStringLiteral("assets/music3.MP3"),
                               QStringLiteral("assets/musicicon2.Png"),   QStringLiteral("assets/musics.xml") };
    for (const QString& asset : assets) {
        // Every asset is stored without compression.
        QCOMPARE(methods.value(asset), QStringLiteral("Stored"));
    }
    // Exactly three entries besides the six assets; none of them is checked by name here.
    QCOMPARE(methods.size(), assets.size() + 3);
    // The default icon comes from Icons/music_icon.png in the program folder.
    QCOMPARE(zipEntry(apk, QStringLiteral("assets/default_icon.png")),
             readFile(programDir() + QStringLiteral("Icons/music_icon.png")));
    QCOMPARE(zipEntry(apk, QStringLiteral("assets/music3.MP3")), readFile(song));
    QCOMPARE(zipEntry(apk, QStringLiteral("assets/musicicon2.Png")), QByteArray("icon bytes"));

    QDomDocument document;
    QVERIFY(document.setContent(zipEntry(apk, QStringLiteral("assets/musics.xml"))));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("musics"));
    QCOMPARE(root.attribute(QStringLiteral("publishId")), QStringLiteral("pub-123"));
    QCOMPARE(root.attribute(QStringLiteral("ApplicationName")), QStringLiteral("Müsik & \"Co\""));
    const QDomNodeList musics = root.elementsByTagName(QStringLiteral("music"));
    QCOMPARE(musics.size(), 3);
    const QStringList files { QStringLiteral("music1.MP3"), QStringLiteral("music2.wav"),
                              QStringLiteral("music3.MP3") };
    const QStringList names { QStringLiteral("Été & \"Ünïcode\" <1>"), QStringLiteral("Second"),
                              QStringLiteral("Same file again") };
    const QStringList icons { QString(), QStringLiteral("musicicon2.Png"), QString() };
    for (int i = 0; i < 3; ++i) {
        const QDomElement music = musics.at(i).toElement();
        // Each music element holds its asset file name in a CDATA section.
        QVERIFY(music.firstChild().isCDATASection());
        QCOMPARE(music.text(), files[i]);
        QCOMPARE(music.attribute(QStringLiteral("musicName")), names[i]);
        // The musicIcon attribute is written even when it is empty.
        QVERIFY(music.hasAttribute(QStringLiteral("musicIcon")));
        QCOMPARE(music.attribute(QStringLiteral("musicIcon")), icons[i]);
    }
    // The build's own list is left as it was.
    QCOMPARE(m_pool.list().at(1)->MusicFile(), wave);
    QCOMPARE(m_pool.list().at(1)->MusicIcon(), icon);
}

void TestPublishSteps::missingMusicFailsBeforeTheListIsWritten()
{
    const QString first = m_dir->filePath(QStringLiteral("first.mp3"));
    QVERIFY(makeMusic(first, 440));
    const QString gone = m_dir->filePath(QStringLiteral("gone.wav"));
    m_pool.put(first, QStringLiteral("First"), QString());
    m_pool.put(gone, QStringLiteral("Gone"), QString());
    // The second music is missing, so the error names it, and neither the list nor the archive
    // exists afterwards.
    QCOMPARE(errorText([&] { packMusicAssets(QString()); }), Msg(70, { gone }));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("musics.xml"))));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("assets.apk"))));
}

void TestPublishSteps::missingDefaultIconFailsBeforeAnyMusic()
{
    // A program folder holding one link and no Icons folder, so the default icon cannot be found
    // there.
    const QString program = AddBackslash(m_dir->filePath(QStringLiteral("program")));
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QFile::link(programDir() + QStringLiteral("tunevane-music"), program + QStringLiteral("tunevane-music")));
    SetProgramFolder(program);
    const QString music = m_dir->filePath(QStringLiteral("a.mp3"));
    QVERIFY(makeMusic(music, 440));
    m_pool.put(music, QStringLiteral("A"), QString());
    const QString text = errorText([&] { packMusicAssets(QString()); });
    // The build's program folder is restored before any assertion, since a failed QCOMPARE returns
    // at once and cleanup in this class does not restore it.
    useProgramFolderOfBuild();
    // The error names the missing icon under the repointed folder, so the icon is checked before
    // any music is packed.
    QCOMPARE(text, Msg(70, { program + QStringLiteral("Icons/music_icon.png") }));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("assets.apk"))));
}

void TestPublishSteps::anUnreadableMusicFailsWithItsName()
{
    // Opens, but every read fails: a music whose bytes cannot be had, whoever runs the test.
    const QString music = m_dir->filePath(QStringLiteral("a.mp3"));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), music));
    m_pool.put(music, QStringLiteral("A"), QString());
    const QString text = errorText([&] { packMusicAssets(QString()); });
    // Only the first line of the message is compared; the detail filled in by the second argument
    // may vary.
    QVERIFY2(text.startsWith(Msg(msgMusicUnreadable, { music, QString() }).section(u'\n', 0, 0)), qPrintable(text));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("assets.apk"))));
    // No file whose name contains ".apk", hidden or not, is left in the folder after the failure.
    QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("*.apk*") }, QDir::Files | QDir::Hidden), QStringList());
}

void TestPublishSteps::theSdksAlignerOnlyChecks()
{
    const QString sdk = AddBackslash(m_dir->filePath(QStringLiteral("Android SDK")));
    QVERIFY(QDir().mkpath(sdk + QStringLiteral("tools")));
    // A minimal SDK folder whose tools/zipalign is a link to the system zipalign.
    QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("zipalign")),
                        sdk + QStringLiteral("tools/zipalign")));
    const QString music = m_dir->filePath(QStringLiteral("a.mp3"));
    QVERIFY(makeMusic(music, 440));
    m_pool.put(music, QStringLiteral("A"), QString());
    const QString aligned = packMusicAssets(QString());
    // An archive from TApkWriter must pass the check, both with an SDK folder and with an empty
    // SDK path.
    publish().CheckAlignment(sdk, aligned, aligned);
    publish().CheckAlignment(QString(), aligned, aligned);

    // Stored entries of odd lengths, one after another: their data cannot all be aligned.
    const QString content = AddBackslash(m_dir->filePath(QStringLiteral("content")));
    // Each entry holds 3 bytes, and the names are 1, 2 and 3 characters long.
    for (const char* name : { "a", "bb", "ccc" }) {
        QVERIFY(writeFile(content + QLatin1String(name), "xyz"));
    }
    const QString unaligned = m_dir->filePath(QStringLiteral("unaligned.apk"));
    // -0 stores the entries and -X drops extra fields, so each data offset follows from the header
    // and name lengths alone; running in the content folder keeps the entry names bare.
    QCOMPARE(runTool(QStringLiteral("zip"),
                     { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-0"), unaligned, QStringLiteral("a"),
                       QStringLiteral("bb"), QStringLiteral("ccc") },
                     QProcessEnvironment::systemEnvironment(), content)
                 .exitCode,
             0);
    const QByteArray before = readFile(unaligned);
    const QString app = m_dir->filePath(QStringLiteral("My App.apk"));
    const QString text = errorText([&] { publish().CheckAlignment(sdk, unaligned, app); });
    // The failure message names the app path given as the third argument, not the checked file.
    QVERIFY2(text.startsWith(Msg(msgAlignFailed, { app, QString() })), qPrintable(text));
    // The check does not rewrite the archive it checks.
    QCOMPARE(readFile(unaligned), before);
}

void TestPublishSteps::customizesTheManifest_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("application");
    QTest::addColumn<int>("versionCode");
    QTest::addColumn<QString>("versionName");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QByteArray>("codeBytes");
    QTest::newRow("plain") << QStringLiteral("com.example") << QStringLiteral("abc") << QStringLiteral("Music Box") << 1
                           << QStringLiteral("1.0") << QStringLiteral("com.example.abc")
                           << QByteArray::fromHex("01000000");
    // Blanks are removed from the prefix, " com.my company.music " becomes "com.mycompany.music",
    // and the name follows after a dot; 256 in little-endian order is 00 01 00 00.
    QTest::newRow("blanks in the prefix, 256")
        << QStringLiteral(" com.my company.music ") << QStringLiteral("abc") << QStringLiteral("Mes chansons d'été")
        << 256 << QStringLiteral("2.0 beta") << QStringLiteral("com.mycompany.music.abc")
        << QByteArray::fromHex("00010000");
    // -1 is stored as ff ff ff ff.
    QTest::newRow("negative, quotes and ampersands")
        << QStringLiteral("org.test") << QStringLiteral("Ünï") << QStringLiteral("Rock & \"Roll\" — Ünïcødé") << -1
        << QStringLiteral("v\"3\" & más") << QStringLiteral("org.test.Ünï") << QByteArray::fromHex("ffffffff");
}

void TestPublishSteps::customizesTheManifest()
{
    QFETCH(QString, prefix);
    QFETCH(QString, name);
    QFETCH(QString, application);
    QFETCH(int, versionCode);
    QFETCH(QString, versionName);
    QFETCH(QString, package);
    QFETCH(QByteArray, codeBytes);

    CurrentUser->setPackagePrefix(prefix);
    CurrentUser->setPackageName(name);
    CurrentUser->setApplicationName(application);
    CurrentUser->setVersionCode(versionCode);
    CurrentUser->setVersionName(versionName);
    // CustomizeManifest uses fBookResource, so it must be set before the call.
    publish().fBookResource = std::make_unique<TMusicListResource>();
    TAppResource& resource = *publish().fBookResource;
    // The folder name has the form that BookFolder produces: MusicPlayer followed by ten digits
    // from 1 to 8.
    const QString work = AddBackslash(m_dir->filePath(QStringLiteral("MusicPlayer1234567812")));
    QVERIFY(resource.CopyResources(work, 1));
    const QByteArray templateManifest = readFile(resource.getRootPath() + QStringLiteral("AndroidManifest.xml"));

    publish().CustomizeManifest(resource.getRootPath(), work);

    // The staged copy differs from the template in the four bytes of the version code only.
    QByteArray staged = readFile(PublishScratchFolder() + QStringLiteral("AndroidManifest.xml"));
    QCOMPARE(staged.size(), templateManifest.size());
    QCOMPARE(staged.mid(resource.VersionCodePosition(), 4), codeBytes);
    // With the template's four bytes put back at the offset, the two manifests must be identical.
    staged.replace(resource.VersionCodePosition(), 4, templateManifest.mid(resource.VersionCodePosition(), 4));
    QCOMPARE(staged, templateManifest);

    const QString archive = m_dir->filePath(QStringLiteral("manifest.apk"));
    TApkWriter writer(archive);
    // The staged copy keeps the template strings, so the package name and labels that aapt reads
    // come from the manifest in the work folder.
    writer.addFolder(work);
    writer.finish(*m_key);
    writer.commit();
    const ToolRun badging
        = runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), archive });
    QVERIFY2(badging.exitCode == 0, qPrintable(badging.output));
    const auto quoted = aaptQuoted;
    // aapt shows a version code that is not positive as empty text; the manifest's own tree shows the bits.
    const QString shownCode = versionCode > 0 ? QString::number(versionCode) : QString();
    QVERIFY2(badging.output.contains(QStringLiteral("package: name=") + quoted(package)
                                     + QStringLiteral(" versionCode=") + quoted(shownCode)
                                     + QStringLiteral(" versionName=") + quoted(versionName)),
             qPrintable(badging.output));
    const ToolRun tree = runTool(
        QStringLiteral("aapt"),
        { QStringLiteral("dump"), QStringLiteral("xmltree"), archive, QStringLiteral("AndroidManifest.xml") });
    // The tree shows the code's unsigned bits in hex: 256 gives 0x100 and -1 gives 0xffffffff.
    QVERIFY2(tree.output.contains(QStringLiteral("android:versionCode(0x0101021b)=(type 0x10)0x")
                                  + QString::number(static_cast<quint32>(versionCode), 16)),
             qPrintable(tree.output));
    // The application name has to appear as the application label, as the label next to the icon
    // and as the launchable activity's label, so the activity label placeholder is also replaced
    // by it.
    QVERIFY2(badging.output.contains(QStringLiteral("application-label:") + quoted(application)),
             qPrintable(badging.output));
    QVERIFY2(badging.output.contains(QStringLiteral("application: label=") + quoted(application)),
             qPrintable(badging.output));
    QVERIFY2(badging.output.contains(QStringLiteral(" label=") + quoted(application) + QStringLiteral(" icon=")),
             qPrintable(badging.output));
    const QRegularExpression activity(QStringLiteral("launchable-activity: name='[^']*'\\s+label=(.*) icon="));
    const QRegularExpressionMatch match = activity.match(badging.output);
    QVERIFY2(match.hasMatch(), qPrintable(badging.output));
    QCOMPARE(match.captured(1), quoted(application));
}

void TestPublishSteps::missingTemplateManifestFailsWithMessage64()
{
    publish().fBookResource = std::make_unique<TMusicListResource>();
    const QString emptyTemplate = AddBackslash(m_dir->filePath(QStringLiteral("template")));
    // An empty template folder has no AndroidManifest.xml to read.
    QVERIFY(QDir().mkpath(emptyTemplate));
    const QString work = AddBackslash(m_dir->filePath(QStringLiteral("work")));
    QVERIFY(writeFile(work + QStringLiteral("AndroidManifest.xml"), "unchanged"));
    // Message 64 is raised, and the work folder's manifest stays unchanged.
    QCOMPARE(errorText([&] { publish().CustomizeManifest(emptyTemplate, work); }), Msg(64));
    QCOMPARE(readFile(work + QStringLiteral("AndroidManifest.xml")), QByteArray("unchanged"));
}

void TestPublishSteps::refusesABookTypeWithoutTemplate()
{
    const QString scratch = PublishScratchFolder();
    const QStringList before = QDir(scratch).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const QString destination = m_dir->filePath(QStringLiteral("out/app.apk"));
    // fBookResource is not set in this test, and the call is refused with message 112 for the type
    // 1 it was given.
    QCOMPARE(errorText([&] {
                 publish().PublishBook(QStringLiteral("k.key"), QStringLiteral("secret"), QStringLiteral("k"),
                                       QStringLiteral("secret"), destination, QStringLiteral("com.example"), 1,
                                       QStringLiteral("pub"));
             }),
             Msg(112, { 1 }));
    // The message exists in the table, so the comparison above is not between two empty strings.
    QVERIFY(!Msg(112, { 1 }).isEmpty());
    // The refusal comes before any scratch folder is created or the output folder is made.
    QCOMPARE(QDir(scratch).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("out"))));
}

// The test needs no GUI application, and the moc output of this file's Q_OBJECT class is included
// here.
QTEST_GUILESS_MAIN(TestPublishSteps)
#include "test_uPublish.moc"
