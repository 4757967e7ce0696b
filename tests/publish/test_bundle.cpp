// App bundles for Google Play, built through the whole pipeline and judged by tools that are not ours: jarsigner,
// protoc against the schemas, aapt2, and a round trip of each module back into an APK that aapt, zipalign and
// apksigner take.
#include "ApkChecks.h"
#include "TestSupport.h"
#include "uBundle.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uProjectFile.h"
#include "uPublish.h"
#include "uStop.h"
#include "uUserConfig.h"

#include <QDomDocument>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
struct Music
{
    QString file;
    QString icon;
};

// A PCM WAV of dataBytes of silence, sparse on the disk: large musics cost no disk space here.
bool makeSilence(const QString& path, qint64 dataBytes)
{
    // The four bytes after "RIFF" are a placeholder for the chunk size, which is 36 + dataBytes:
    // the 44-byte header less the 8 bytes of "RIFF" and the size field. For 1'000'000'000 bytes of
    // data it is 1'000'000'036.
    QByteArray header("RIFF....WAVEfmt ");
    char field[4];
    qToLittleEndian<quint32>(quint32(36 + dataBytes), field);
    header.replace(4, 4, field, 4);
    // Both lambdas append little-endian fields in the order the fmt and data chunks lay them out,
    // so the calls below must keep their order.
    const auto append16 = [&header](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        header.append(bytes, 2);
    };
    const auto append32 = [&header](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        header.append(bytes, 4);
    };
    // The fmt chunk is 16 bytes: PCM, 2 channels, 44100 Hz, a byte rate of 44100 × 4 = 176400,
    // 4-byte frames and 16 bits per sample. Zero bytes are silence at 16 bits.
    append32(16);
    append16(1); // PCM
    append16(2);
    append32(44100);
    append32(44100 * 4);
    append16(4);
    append16(16);
    header.append("data");
    // The cast keeps the low 32 bits of the size. Every size used in this file stays under 2^32.
    append32(quint32(dataBytes));
    QFile file(path);
    // The file is written as the header only, then resized to its full length. On a file system
    // with sparse files the gap takes no blocks, and it reads back as zeros. The result is false
    // if the open, the write or the resize fails.
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size()
        && file.resize(header.size() + dataBytes);
}
} // namespace

// QtTest runs these slots in their declared order after initTestCase. m_small is built once there
// and read by aSmallBundle and aChangedByteBreaksTheSignature. Every fixture lives in m_work,
// which is removed with the test object.
class TestBundle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aSmallBundle();
    void aChangedByteBreaksTheSignature();
    void musicsBeyondTheBaseGoIntoAssetPacks();
    void bundlesOverTheLimitsAreRefusedBeforeAnythingIsWritten_data();
    void bundlesOverTheLimitsAreRefusedBeforeAnythingIsWritten();
    void aStoppedBundleLeavesNothing();
    void theCommandLineWritesABundle();

private:
    QString work(const QString& name) const { return m_work.filePath(name); }
    // Builds the bundle (or APK) of the musics; the error's text, empty on success.
    // With stopAt, the build is asked to stop as it reaches the step that starts so.
    QString build(const QString& destination, const QString& packageName, const QList<Music>& musics,
                  QStringList* notes = nullptr, const QString& stopAt = QString());
    // The module's files laid out as an APK (manifest, resources.pb, dex/ and root/ at the top), zipped without
    // compression; assets left out unless asked for.
    QString flattenModule(const QString& bundle, const QString& module, bool withAssets);
    // A protobuf file decoded by protoc against our schemas.
    QString decode(const QString& type, const QString& schema, const QByteArray& bytes);
    // The module converted back into a binary APK, aligned and signed here; aapt's badging of it.
    QString roundTrip(const QString& bundle, const QString& module, bool withAssets);

    QTemporaryDir m_work;
    // The keystore is made once and used with alias "release" by every build and by the apksigner
    // step of roundTrip.
    QString m_keystore;
    QString m_small;
};

// The message table must be loaded before Msg or errorText give readable text. The music, picture
// and keystore fixtures made here are shared by every test.
void TestBundle::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    QVERIFY(m_work.isValid());
    // The accented name puts a non-ASCII path through the build. aSmallBundle checks that
    // music1.mp3 holds this file's bytes unchanged.
    QVERIFY(makeMusic(work(QStringLiteral("première.mp3")), 440));
    QVERIFY(makeMusic(work(QStringLiteral("second.wav")), 550));
    // One picture is saved both as the PNG icon and as the JPEG background. aSmallBundle expects
    // the background as res/drawable/background.png.
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    QVERIFY(picture.save(work(QStringLiteral("icon.png"))));
    QVERIFY(picture.save(work(QStringLiteral("background.jpg"))));
    m_keystore = work(QStringLiteral("release.key"));
    makeReleaseKeystore(m_keystore);
    // The space and the subfolder in the path are part of what the build must handle.
    m_small = work(QStringLiteral("small/My Songs.aab"));
    QStringList notes;
    // The first music has an icon and the second has none, so the bundle should hold both
    // musicicon1.png and default_icon.png.
    QCOMPARE(build(m_small, QStringLiteral("small"),
                   { { work(QStringLiteral("première.mp3")), work(QStringLiteral("icon.png")) },
                     { work(QStringLiteral("second.wav")), QString() } },
                   &notes),
             QString());
    // A small bundle gives no notes, unlike the one over 1 GB in
    // musicsBeyondTheBaseGoIntoAssetPacks.
    QVERIFY2(notes.isEmpty(), qPrintable(notes.join(u'\n')));
}

QString TestBundle::build(const QString& destination, const QString& packageName, const QList<Music>& musics,
                          QStringList* notes, const QString& stopAt)
{
    // CurrentUser points at this local TUser only for the length of the build and is reset to
    // nullptr before returning. Nothing may read it after build returns. The name's quotes and
    // ampersand test escaping in the binary manifest and in aapt's label.
    TUser user(work(QStringLiteral("UserConfig")));
    CurrentUser = &user;
    CurrentUser->setApplicationName(QStringLiteral("Mes \"Chansons\" & Co"));
    CurrentUser->setPackagePrefix(QStringLiteral("com.example.bundle"));
    CurrentUser->setPackageName(packageName);
    CurrentUser->setVersionCode(7);
    CurrentUser->setVersionName(QStringLiteral("2.5"));
    CurrentUser->setApplicationIcon(work(QStringLiteral("icon.png")));
    CurrentUser->setBackgroundImage(work(QStringLiteral("background.jpg")));
    // Each music's title is its file's baseName, e.g. "première" for première.mp3.
    TMusicInfoPool pool;
    for (const Music& music : musics) {
        pool.put(music.file, QFileInfo(music.file).baseName(), music.icon);
    }
    TPublish publish(&pool);
    TStopFlag stop;
    publish.setStopFlag(&stop);
    // The build reports each step's name. Once a name starts with stopAt, the stop flag is raised
    // and the build sees it at its next check. The callback captures locals by reference, which
    // holds because publish does not outlive this function.
    publish.setProgress([&stop, &stopAt](const QString& step, double) {
        if (!stopAt.isEmpty() && step.startsWith(stopAt)) {
            stop.request();
        }
    });
    // The destination's folder is created first, so a build that fails leaves that folder existing
    // but otherwise as the build left it.
    QDir().mkpath(QFileInfo(destination).absolutePath());
    const QString failure = errorText([&] {
        publish.PublishBook(m_keystore, QStringLiteral("secret123"), QStringLiteral("release"),
                            QStringLiteral("secret123"), destination, QString(), TPublish::MusicListBook, QString());
    });
    // Notes are read whether or not the build failed.
    if (notes != nullptr) {
        *notes = publish.notes();
    }
    CurrentUser = nullptr;
    return failure;
}

// The folder name joins the module and qHash(bundle), so modules of different bundles do not mix.
// Both folders are removed first, so files from an earlier call cannot get in. For example,
// base/dex/classes.dex ends up as classes.dex at the top, base/manifest/AndroidManifest.xml as
// AndroidManifest.xml, and res/ and resources.pb stay as they are. The result is an empty string
// on any failure.
QString TestBundle::flattenModule(const QString& bundle, const QString& module, bool withAssets)
{
    const QString unpacked = work(QStringLiteral("unpacked-") + module + QString::number(qHash(bundle)));
    const QString flat = unpacked + QStringLiteral("-flat/");
    QDir(unpacked).removeRecursively();
    QDir(flat).removeRecursively();
    QStringList arguments { QStringLiteral("-q"), bundle, module + QStringLiteral("/*"), QStringLiteral("-d"),
                            unpacked };
    if (!withAssets) {
        arguments << QStringLiteral("-x") << module + QStringLiteral("/assets/*");
    }
    if (runTool(QStringLiteral("unzip"), arguments).exitCode != 0) {
        return QString();
    }
    const QString root = unpacked + u'/' + module + u'/';
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir(root).relativeFilePath(it.next());
        QString target = file;
        if (file == QLatin1String("manifest/AndroidManifest.xml")) {
            target = QStringLiteral("AndroidManifest.xml");
        } else if (file.startsWith(QLatin1String("dex/")) || file.startsWith(QLatin1String("root/"))) {
            // section(u'/', 1) drops the first folder: "root/lib/x" becomes "lib/x".
            target = file.section(u'/', 1);
        }
        QDir().mkpath(QFileInfo(flat + target).absolutePath());
        if (!QFile::rename(root + file, flat + target)) {
            return QString();
        }
    }
    const QString zipped = unpacked + QStringLiteral(".zip");
    // zip -r adds to an archive that already exists, so the old one is removed first. Zipping from
    // inside the flat folder keeps the entry names relative.
    QFile::remove(zipped);
    const ToolRun zip = runTool(QStringLiteral("zip"), { QStringLiteral("-q"), QStringLiteral("-r"),
                                                         QStringLiteral("-0"), zipped, QStringLiteral(".") },
                                QProcessEnvironment::systemEnvironment(), flat);
    return zip.exitCode == 0 ? zipped : QString();
}

// The bytes go through one fixed file, overwritten at each call, and reach protoc on its standard
// input. The proto path is the source tree's schema folder. Errors are merged into the output so
// that a failure can be printed. protoc gets 60 s. The result is protoc's text format, or an empty
// string on failure, and callers only search it for strings.
QString TestBundle::decode(const QString& type, const QString& schema, const QByteArray& bytes)
{
    const QString input = work(QStringLiteral("decode.pb"));
    if (!writeFile(input, bytes)) {
        return QString();
    }
    QProcess protoc;
    protoc.setProcessChannelMode(QProcess::MergedChannels);
    protoc.setStandardInputFile(input);
    protoc.start(QStringLiteral("protoc"),
                 { QStringLiteral("--decode=") + type,
                   QStringLiteral("--proto_path=") + sourceDir() + QStringLiteral("src/publish/proto"), schema });
    if (!protoc.waitForFinished(60000) || protoc.exitStatus() != QProcess::NormalExit || protoc.exitCode() != 0) {
        qWarning("%s", protoc.readAll().constData());
        return QString();
    }
    return QString::fromUtf8(protoc.readAll());
}

// The result is either aapt's badging or a text naming the failed step with its output. Callers
// search the result for the expected lines, so a failure shows up in their message.
QString TestBundle::roundTrip(const QString& bundle, const QString& module, bool withAssets)
{
    const QString flat = flattenModule(bundle, module, withAssets);
    if (flat.isEmpty()) {
        return QStringLiteral("the module could not be flattened");
    }
    // flat ends in ".zip", so chopped(4) removes it: "unpacked-base123.zip" gives
    // "unpacked-base123-binary.apk".
    const QString binary = flat.chopped(4) + QStringLiteral("-binary.apk");
    const QString aligned = flat.chopped(4) + QStringLiteral("-aligned.apk");
    // Outputs of an earlier call are removed so that a failing step cannot leave a stale APK to be
    // checked.
    QFile::remove(binary);
    QFile::remove(aligned);
    // The order is needed: aapt2 turns the protobuf module into binary XML, zipalign aligns it,
    // and only then does apksigner sign, because alignment after signing would change the signed
    // bytes. Verification and an alignment check come last, both at minimum SDK 19.
    const QList<QStringList> steps {
        { QStringLiteral("aapt2"), QStringLiteral("convert"), QStringLiteral("--output-format"),
          QStringLiteral("binary"), QStringLiteral("-o"), binary, flat },
        { QStringLiteral("zipalign"), QStringLiteral("-f"), QStringLiteral("-p"), QStringLiteral("4"), binary, aligned },
        { QStringLiteral("apksigner"), QStringLiteral("sign"), QStringLiteral("--ks"), m_keystore,
          QStringLiteral("--ks-key-alias"), QStringLiteral("release"), QStringLiteral("--ks-pass"),
          QStringLiteral("pass:secret123"), QStringLiteral("--key-pass"), QStringLiteral("pass:secret123"),
          QStringLiteral("--min-sdk-version"), QStringLiteral("19"), aligned },
        { QStringLiteral("apksigner"), QStringLiteral("verify"), QStringLiteral("--min-sdk-version"),
          QStringLiteral("19"), aligned },
        { QStringLiteral("zipalign"), QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("4"), aligned },
    };
    for (const QStringList& step : steps) {
        const ToolRun run = runTool(step.first(), step.mid(1));
        if (run.exitCode != 0) {
            return step.join(u' ') + QStringLiteral(" failed:\n") + run.output;
        }
    }
    return runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), aligned }).output;
}

void TestBundle::aSmallBundle()
{
    // Both checks are needed: a zero exit code together with jarsigner's "jar verified." line.
    const ToolRun verified
        = runTool(QStringLiteral("jarsigner"), { QStringLiteral("-verify"), m_small });
    QVERIFY2(verified.exitCode == 0 && verified.output.contains(QStringLiteral("jar verified.")),
             qPrintable(verified.output));

    // The layout of a bundle: its configuration at the top, the base module in base/, a JAR signature only.
    const QMap<QString, QString> methods = zipMethods(m_small);
    // The background comes out as PNG, the icon lands in mipmap-xxxhdpi-v4, and each music keeps
    // its own extension under its position number.
    for (const char* entry :
         { "BundleConfig.pb", "base/manifest/AndroidManifest.xml", "base/resources.pb", "base/dex/classes.dex",
           "base/res/layout/main.xml", "base/res/drawable/background.png", "base/res/mipmap-xxxhdpi-v4/icon.png",
           "base/assets/music1.mp3", "base/assets/music2.wav", "base/assets/musicicon1.png",
           "base/assets/default_icon.png", "base/assets/musics.xml", "META-INF/MANIFEST.MF" }) {
        QVERIFY2(methods.contains(QLatin1String(entry)), entry);
    }
    // No other top-level entry may exist, and every asset must be Stored, not deflated.
    for (auto it = methods.cbegin(); it != methods.cend(); ++it) {
        QVERIFY2(it.key().startsWith(QLatin1String("base/")) || it.key().startsWith(QLatin1String("META-INF/"))
                     || it.key() == QLatin1String("BundleConfig.pb"),
                 qPrintable(it.key()));
        if (it.key().startsWith(QLatin1String("base/assets/"))) {
            QCOMPARE(it.value(), QStringLiteral("Stored"));
        }
    }
    QCOMPARE(zipEntry(m_small, QStringLiteral("base/assets/music1.mp3")),
             readFile(work(QStringLiteral("première.mp3"))));
    QDomDocument list;
    QVERIFY(list.setContent(zipEntry(m_small, QStringLiteral("base/assets/musics.xml"))));
    // musics.xml has one music element per music, two here.
    QCOMPARE(list.documentElement().elementsByTagName(QStringLiteral("music")).size(), 2);

    // Assets stay uncompressed in the APKs Play makes.
    const QString config = decode(QStringLiteral("android.bundle.BundleConfig"), QStringLiteral("config.proto"),
                                  zipEntry(m_small, QStringLiteral("BundleConfig.pb")));
    QVERIFY2(config.contains(QStringLiteral("uncompressed_glob: \"assets/**\""))
                 && config.contains(QStringLiteral("install_time_asset_module_default_compression: UNCOMPRESSED"))
                 && config.contains(QStringLiteral("version: \"1.17.2\"")),
             qPrintable(config));
    // The package is the prefix and name joined by a dot: "com.example.bundle" and "small" give
    // "com.example.bundle.small". In the text format the label's quotes appear escaped, and the
    // version code appears as int_decimal_value.
    const QString manifest = decode(QStringLiteral("aapt.pb.XmlNode"), QStringLiteral("Resources.proto"),
                                    zipEntry(m_small, QStringLiteral("base/manifest/AndroidManifest.xml")));
    for (const char* value : { "value: \"com.example.bundle.small\"", "value: \"2.5\"",
                               "value: \"Mes \\\"Chansons\\\" & Co\"", "int_decimal_value: 7" }) {
        QVERIFY2(manifest.contains(QLatin1String(value)), qPrintable(manifest));
    }
    const QString table = decode(QStringLiteral("aapt.pb.ResourceTable"), QStringLiteral("Resources.proto"),
                                 zipEntry(m_small, QStringLiteral("base/resources.pb")));
    // Only the first 500 characters are shown on failure, which keeps the message short.
    QVERIFY2(table.contains(QStringLiteral("package_name: \"com.example.bundle.small\"")), qPrintable(table.left(500)));

    // aapt2 reads the base module as it is, in its protobuf form.
    const QString flat = flattenModule(m_small, QStringLiteral("base"), true);
    QVERIFY(!flat.isEmpty());
    const ToolRun badging2
        = runTool(QStringLiteral("aapt2"), { QStringLiteral("dump"), QStringLiteral("badging"), flat });
    QVERIFY2(badging2.exitCode == 0
                 && badging2.output.contains(
                     QStringLiteral("package: name='com.example.bundle.small' versionCode='7' versionName='2.5'")),
             qPrintable(badging2.output));

    // Back into an APK, as Play makes them: Android's tools take it, with the project's values.
    const QString badging = roundTrip(m_small, QStringLiteral("base"), true);
    for (const QString& expected :
         { QStringLiteral("package: name='com.example.bundle.small' versionCode='7' versionName='2.5'"),
           QStringLiteral("application-label:") + aaptQuoted(QStringLiteral("Mes \"Chansons\" & Co")),
           QStringLiteral("launchable-activity: name='com.tunevane.player.PlayerActivity'  label=")
               + aaptQuoted(QStringLiteral("Mes \"Chansons\" & Co")),
           QStringLiteral("sdkVersion:'19'"), QStringLiteral("targetSdkVersion:'36'") }) {
        QVERIFY2(badging.contains(expected), qPrintable(expected + u'\n' + badging));
    }
}

void TestBundle::aChangedByteBreaksTheSignature()
{
    // 200 bytes of second.wav from offset 1000 are searched for in the bundle. They can only be
    // found because assets are stored uncompressed. The byte at at + 100, which is music byte
    // 1100, then has its lowest bit flipped.
    QByteArray bytes = readFile(m_small);
    const QByteArray music = readFile(work(QStringLiteral("second.wav")));
    const qsizetype at = bytes.indexOf(music.mid(1000, 200));
    QVERIFY(at > 0);
    bytes[at + 100] = char(bytes.at(at + 100) ^ 0x01);
    const QString changed = work(QStringLiteral("changed.aab"));
    QVERIFY(writeFile(changed, bytes));
    const ToolRun verified
        = runTool(QStringLiteral("jarsigner"), { QStringLiteral("-verify"), changed });
    QVERIFY2(verified.exitCode != 0 && !verified.output.contains(QStringLiteral("jar verified.")),
             qPrintable(verified.output));
}

// One music for the base, then three of a gigabyte: each goes into an install-time asset pack of its own, in list
// order, and a bundle that large asks for API 21, as Play does of an app over 1 GB.
void TestBundle::musicsBeyondTheBaseGoIntoAssetPacks()
{
    // The first music stays in the base. The three 1 GB silences are expected in music_pack_1 to
    // music_pack_3 as music2.wav to music4.wav, while their icons, such as musicicon2.png and
    // musicicon4.png, stay in the base.
    QList<Music> musics { { work(QStringLiteral("première.mp3")), work(QStringLiteral("icon.png")) } };
    for (int i = 1; i <= 3; ++i) {
        const QString file = work(QStringLiteral("large %1.wav").arg(i));
        QVERIFY(makeSilence(file, 1'000'000'000));
        musics.append({ file, work(QStringLiteral("icon.png")) });
    }
    const QString bundle = work(QStringLiteral("packs/Large.aab"));
    QStringList notes;
    QCOMPARE(build(bundle, QStringLiteral("packs"), musics, &notes), QString());
    // Exactly one note is expected: the one naming Android 5.0 for the raised minimum.
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().contains(QStringLiteral("Android 5.0")), qPrintable(notes.first()));

    const QMap<QString, QString> methods = zipMethods(bundle);
    for (const char* entry :
         { "base/assets/music1.mp3", "music_pack_1/assets/music2.wav", "music_pack_2/assets/music3.wav",
           "music_pack_3/assets/music4.wav", "base/assets/musicicon2.png", "base/assets/musicicon4.png",
           "base/assets/musics.xml" }) {
        QVERIFY2(methods.value(QLatin1String(entry)) == QLatin1String("Stored"), entry);
    }
    for (const char* entry : { "music_pack_1/manifest/AndroidManifest.xml", "music_pack_2/manifest/AndroidManifest.xml",
                               "music_pack_3/manifest/AndroidManifest.xml" }) {
        QVERIFY2(methods.contains(QLatin1String(entry)), entry);
    }
    // There is no fourth pack: one pack for each music beyond the base.
    QVERIFY(!methods.contains(QStringLiteral("music_pack_4/manifest/AndroidManifest.xml")));

    const ToolRun verified = runTool(QStringLiteral("jarsigner"), { QStringLiteral("-verify"), bundle });
    QVERIFY2(verified.exitCode == 0 && verified.output.contains(QStringLiteral("jar verified.")),
             qPrintable(verified.output));

    for (int pack = 1; pack <= 3; ++pack) {
        const QString module = QStringLiteral("music_pack_%1").arg(pack);
        // Each pack's manifest must carry the app's package, its module name as the split, the
        // asset-pack value and install-time delivery.
        const QString manifest
            = decode(QStringLiteral("aapt.pb.XmlNode"), QStringLiteral("Resources.proto"),
                     zipEntry(bundle, module + QStringLiteral("/manifest/AndroidManifest.xml")));
        for (const QString& value : { QStringLiteral("value: \"com.example.bundle.packs\""),
                                      QStringLiteral("value: \"") + module + u'"', QStringLiteral("value: \"asset-pack\""),
                                      QStringLiteral("name: \"install-time\"") }) {
            QVERIFY2(manifest.contains(value), qPrintable(value + u'\n' + manifest));
        }
        // Assets are left out, so the 1 GB music is neither unpacked nor zipped again.
        const QString badging = roundTrip(bundle, module, false);
        QVERIFY2(badging.contains(QStringLiteral("package: name='com.example.bundle.packs'"))
                     && badging.contains(QStringLiteral("split='") + module + u'\''),
                 qPrintable(badging));
    }
    const QString badging = roundTrip(bundle, QStringLiteral("base"), false);
    QVERIFY2(badging.contains(QStringLiteral("sdkVersion:'21'")), qPrintable(badging));
    // The bundle is removed at once. The large silences stay in m_work until the end.
    QFile::remove(bundle);
}

void TestBundle::bundlesOverTheLimitsAreRefusedBeforeAnythingIsWritten_data()
{
    // In each row, the sizes of the musics are paired with the message id the build must refuse
    // with.
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<int>("message");
    QTest::newRow("a music larger than an asset pack") << QList<qint64> { 1'450'000'000 } << int(msgBundleMusicTooLarge);
    // The three musics make 3 × 1.39e9 = 4.17e9 bytes in all, refused for their total rather than
    // for any single music.
    QTest::newRow("more than 4 GB in all")
        << QList<qint64> { 1'390'000'000, 1'390'000'000, 1'390'000'000 } << int(msgAppTooLarge);
}

void TestBundle::bundlesOverTheLimitsAreRefusedBeforeAnythingIsWritten()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, message);
    QList<Music> musics;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // The index and the size in the name keep the files of the two rows apart, e.g. "over 0
        // 1450000000.wav".
        const QString file = work(QStringLiteral("over %1 %2.wav").arg(i).arg(sizes.at(i)));
        QVERIFY(makeSilence(file, sizes.at(i)));
        musics.append({ file, QString() });
    }
    const QString folder = work(QStringLiteral("refused/"));
    QVERIFY(QDir().mkpath(folder));
    const QString failure = build(folder + QStringLiteral("Too large.aab"), QStringLiteral("large"), musics);
    // The expected text is built with the first music's path. Only its first 18 characters are
    // compared, since the rest holds sizes.
    const QString expected = Msg(message, { musics.first().file });
    // The sizes in the text vary; its start names the limit.
    QVERIFY2(!failure.isEmpty() && failure.startsWith(expected.left(18)), qPrintable(failure));
    // Hidden entries count too: no partial bundle or temporary file may remain.
    QVERIFY2(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(),
             qPrintable(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ')));
}

// Stopped while its musics are packed, a bundle build leaves neither the bundle nor its temporary file.
void TestBundle::aStoppedBundleLeavesNothing()
{
    const QString folder = work(QStringLiteral("stopped/"));
    QVERIFY(QDir().mkpath(folder));
    // An earlier bundle (a ZIP with a base module's manifest), which the build would replace.
    const QString earlier = work(QStringLiteral("earlier bundle/"));
    QVERIFY(writeFile(earlier + QStringLiteral("base/manifest/AndroidManifest.xml"), "an earlier bundle"));
    // zip runs inside the "earlier bundle" folder so that the entry starts with base/.
    QCOMPARE(runTool(QStringLiteral("zip"), { QStringLiteral("-q"), QStringLiteral("-r"), folder + QStringLiteral("Kept.aab"),
                                              QStringLiteral("base") },
                     QProcessEnvironment::systemEnvironment(), earlier)
                 .exitCode,
             0);
    const QByteArray kept = readFile(folder + QStringLiteral("Kept.aab"));
    // The build is stopped as the step starting "Copying the music files" begins, after the
    // destination is known but before the bundle is finished.
    const QString failure = build(folder + QStringLiteral("Kept.aab"), QStringLiteral("stopped"),
                                  { { work(QStringLiteral("second.wav")), QString() } }, nullptr,
                                  QStringLiteral("Copying the music files"));
    QCOMPARE(failure, Msg(msgBuildStopped));
    // Only Kept.aab remains, byte for byte as it was before the build.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList { QStringLiteral("Kept.aab") });
    QCOMPARE(readFile(folder + QStringLiteral("Kept.aab")), kept);
}

void TestBundle::theCommandLineWritesABundle()
{
    // These settings go only into the project file. CurrentUser is not set, since the program
    // reads the project itself.
    TUser settings(work(QStringLiteral("unused")));
    settings.setApplicationName(QStringLiteral("From the command line"));
    settings.setPackagePrefix(QStringLiteral("com.example.bundle"));
    settings.setPackageName(QStringLiteral("cli"));
    settings.setVersionCode(3);
    settings.setVersionName(QStringLiteral("1.1"));
    TMusicInfoPool musics;
    musics.put(work(QStringLiteral("second.wav")), QStringLiteral("Second"), QString());
    const QString project = work(QStringLiteral("cli/project.xml"));
    QVERIFY(QDir().mkpath(work(QStringLiteral("cli"))));
    TProjectFile::Write(project, musics.list(), settings);
    // The keystore password reaches the program through TUNEVANE_STORE_PASSWORD in its
    // environment, not through its arguments.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TUNEVANE_STORE_PASSWORD"), QStringLiteral("secret123"));
    const QString bundle = work(QStringLiteral("cli/Play.aab"));
    const ToolRun run = runTool(programDir() + QStringLiteral("tunevane-build"),
                                { project, QStringLiteral("--keystore"), m_keystore, QStringLiteral("--alias"),
                                  QStringLiteral("release"), QStringLiteral("--out"), bundle },
                                environment);
    // The program's last output line must end with the bundle's path. BundleConfig.pb then shows
    // that it wrote a bundle and not an APK.
    QVERIFY2(run.exitCode == 0 && run.output.trimmed().endsWith(bundle), qPrintable(run.output));
    QVERIFY(zipMethods(bundle).contains(QStringLiteral("BundleConfig.pb")));
    const ToolRun verified = runTool(QStringLiteral("jarsigner"), { QStringLiteral("-verify"), bundle });
    QVERIFY2(verified.output.contains(QStringLiteral("jar verified.")), qPrintable(verified.output));
}

QTEST_GUILESS_MAIN(TestBundle)
#include "test_bundle.moc"
