// The one-pass APK writer: archives made from files and bytes, signed v1, v2 and v3 with keys from JKS and
// PKCS12 keystores, judged by apksigner, zipalign, aapt, unzip and jarsigner.
#include "ApkChecks.h"
#include "TestSupport.h"
#include "uApkWriter.h"
#include "uFindJre.h"
#include "uInputFile.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uStop.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// One entry to pack: its name inside the archive and the exact bytes that must come back out of
// it, which the checks compare byte for byte.
struct TFixtureFile
{
    QString entry;
    QByteArray bytes;
};

// The same size and seed give the same bytes on every run, so a failing row can be reproduced.
// Size 0 gives an empty array.
QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i) {
        // Each byte is drawn from 0 to 255, so the data is random and gives deflate nothing to
        // gain.
        bytes[i] = char(generator.bounded(256));
    }
    return bytes;
}

ToolRun apksignerVerify(const QString& apk)
{
    // The verbose output names each signature scheme with true or false; callers search it for
    // that. The minimum SDK is passed so that the verification does not depend on the manifest.
    return runTool(QStringLiteral("apksigner"),
                   { QStringLiteral("verify"), QStringLiteral("-v"), QStringLiteral("--min-sdk-version"),
                     QStringLiteral("19"), apk });
}

// The offset of an entry's data, read from its local header as a ZIP reader would.
qint64 dataOffset(const QByteArray& apk, const QByteArray& entry)
{
    // Each hit of the local header signature is a candidate. The at + 30 bound keeps the fixed
    // 30-byte header inside the array before its length fields are read, and the first header
    // whose name bytes equal entry wins.
    for (qsizetype at = apk.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= apk.size();
         at = apk.indexOf("PK\x03\x04", at + 4)) {
        // In the ZIP local header the name length sits at offset 26 and the extra field length at
        // offset 28, both little-endian. The data follows the 30 fixed bytes, the name and the
        // extra field. For example, a header at 0 with the 19-byte name AndroidManifest.xml and no
        // extra field has its data at 49.
        const quint16 nameLength = qFromLittleEndian<quint16>(apk.constData() + at + 26);
        const quint16 extraLength = qFromLittleEndian<quint16>(apk.constData() + at + 28);
        if (apk.mid(at + 30, nameLength) == entry) {
            return at + 30 + nameLength + extraLength;
        }
    }
    // No header carried the name. Callers add to this value, so they must check the sum before
    // using it.
    return -1;
}
} // namespace

// All tests share two keystores, made once in initTestCase, and put every file they make into
// m_dir. Tests that look for leftovers therefore filter by their own destination's name.
class TestApkWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesAnApkThatAndroidsToolsAccept_data();
    void writesAnApkThatAndroidsToolsAccept();
    void oneChangedByteBreaksTheSignature_data();
    void oneChangedByteBreaksTheSignature();
    void aFolderIsPackedByTheRules();
    void anUnreadableSourceLeavesNoApk();
    void aFileThatChangesWhileItIsPackedIsRefused_data();
    void aFileThatChangesWhileItIsPackedIsRefused();
    void aNameTwiceIsRefused();
    void aStopEndsTheWritingWithinAFile();
    void whatAKilledWriterLeftIsRemovedByTheNext();
    void writersStartingAtOnceNeverTakeEachOthersFile();

private:
    // Only builds a path inside m_dir; no file is created.
    QString fixture(const QString& name) const { return m_dir.filePath(name); }
    // Builds a signing key from the key under alias release in either keystore; both were made
    // with that alias and one shared password.
    TApkSigningKey key(const QString& keystore) const;
    // Writes the template's manifest and resources, then files, signs with the keystore's key and
    // commits; returns the APK's path in m_dir.
    QString writeApk(const QString& name, const QList<TFixtureFile>& files, const QString& keystore) const;

    // Removed with all its contents when the test object is destroyed, so nothing outlives the
    // run.
    QTemporaryDir m_dir;
    QString m_pkcs12;
    QString m_jks;
};

// Order matters: the program folder is set first, because programDir() feeds the message table
// here and the template resources in writeApk. The message table is loaded so that error texts can
// be compared with Msg() results.
void TestApkWriter::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    // keytool, apksigner and jarsigner below all need Java, so the whole test stops here without a
    // launcher.
    QVERIFY(FindJavaLauncher() != JavaNotExists);
    m_pkcs12 = fixture(QStringLiteral("release.key"));
    makeReleaseKeystore(m_pkcs12);
    m_jks = fixture(QStringLiteral("release.jks"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password reaches keytool through an environment variable (-storepass:env and
    // -keypass:env), not on its command line.
    environment.insert(QStringLiteral("PASS"), QStringLiteral("secret123"));
    // A JKS keystore with the same alias and password as the PKCS12 one, so that key() reads
    // either one alike.
    const ToolRun made
        = runTool(QStringLiteral("keytool"),
                  { QStringLiteral("-genkeypair"), QStringLiteral("-storetype"), QStringLiteral("JKS"),
                    QStringLiteral("-keystore"), m_jks, QStringLiteral("-storepass:env"), QStringLiteral("PASS"),
                    QStringLiteral("-keypass:env"), QStringLiteral("PASS"), QStringLiteral("-alias"),
                    QStringLiteral("release"), QStringLiteral("-keyalg"), QStringLiteral("RSA"),
                    QStringLiteral("-keysize"), QStringLiteral("2048"), QStringLiteral("-validity"),
                    QStringLiteral("10000"), QStringLiteral("-dname"), QStringLiteral("CN=Tunevane JKS test") },
                  environment);
    // keytool's output is shown when it fails, since every later test needs this keystore.
    QVERIFY2(made.exitCode == 0, qPrintable(made.output));
}

TApkSigningKey TestApkWriter::key(const QString& keystore) const
{
    // Store password and key password are the same in both fixture keystores.
    TKeyExport exported(keystore, QStringLiteral("secret123"), QStringLiteral("release"), QStringLiteral("secret123"));
    return TApkSigningKey::fromPem(exported.takePem());
}

QString TestApkWriter::writeApk(const QString& name, const QList<TFixtureFile>& files, const QString& keystore) const
{
    const QString apk = fixture(name);
    TApkWriter writer(apk);
    // The template's manifest and resources, so that aapt sees an app.
    const QString player = programDir() + QStringLiteral("Resources/MusicPlayer/");
    writer.addFile(QStringLiteral("AndroidManifest.xml"), player + QStringLiteral("AndroidManifest.xml"));
    writer.addFile(QStringLiteral("resources.arsc"), player + QStringLiteral("resources.arsc"));
    for (int i = 0; i < files.size(); ++i) {
        // Every other file comes from disk, the others from memory.
        if (i % 2 == 0) {
            // The name includes the APK's name and the index, so that rows and tests never
            // overwrite each other's sources.
            const QString source = fixture(QStringLiteral("source-%1-%2").arg(name).arg(i));
            writeFile(source, files[i].bytes);
            writer.addFile(files[i].entry, source);
        } else {
            writer.addData(files[i].entry, files[i].bytes);
        }
    }
    // finish signs and commit is called only after it. The tests below show that a writer that
    // throws before commit leaves no file at the destination, and leaves an earlier file there
    // untouched.
    writer.finish(key(keystore));
    writer.commit();
    return apk;
}

void TestApkWriter::writesAnApkThatAndroidsToolsAccept_data()
{
    QTest::addColumn<QList<TFixtureFile>>("files");
    QTest::addColumn<QString>("keystore");

    // A single file from disk (index 0), signed once with each keystore type.
    QTest::newRow("one music, PKCS12") << QList<TFixtureFile> { { QStringLiteral("assets/music1.mp3"),
                                                                  noise(70001, 1) } }
                                       << m_pkcs12;
    QTest::newRow("one music, JKS") << QList<TFixtureFile> { { QStringLiteral("assets/music1.mp3"), noise(70001, 1) } }
                                    << m_jks;

    // Sizes around the 1 MiB chunks, so that headers fall on chunk borders; empty files; deflated text.
    QList<TFixtureFile> many;
    // The 120 files take sizes[i % 10], so the ten sizes repeat twelve times. For example, i = 13
    // gives 3 bytes and i = 16 gives 3 MiB + 1. The seed i makes each file's bytes different.
    const qint64 sizes[] = { 0, 1, 3, (1 << 20) - 40, (1 << 20) + 7, 5, 3 * (1 << 20) + 1, 2, 0, 65537 };
    for (int i = 0; i < 120; ++i) {
        const qint64 size = sizes[i % 10];
        many.append({ QStringLiteral("assets/music%1.ogg").arg(i), noise(size, quint32(i)) });
    }
    // 20000 equal bytes compress well, and the layout is outside assets/, so it must come out
    // deflated. classes.dex must be deflated as well, while icon.png must be stored.
    many.append({ QStringLiteral("res/layout/main.xml"), QByteArray(20000, 'x') });
    many.append({ QStringLiteral("classes.dex"), noise(300000, 99) });
    many.append({ QStringLiteral("res/drawable/icon.png"), noise(9000, 7) });
    QTest::newRow("many files across chunks") << many << m_pkcs12;

    // Accented Latin, Turkish, Japanese, Cyrillic, Arabic and Greek names. The long one has 60 CJK
    // characters of 3 UTF-8 bytes each, giving a 191-byte name with "assets/" and ".mp3".
    const QList<TFixtureFile> scripts {
        { QStringLiteral("assets/Été à Paris.mp3"), noise(5000, 2) },
        { QStringLiteral("assets/Ölçü/Şarkı.wav"), noise(6000, 3) },
        { QStringLiteral("assets/日本語の歌/東京の夜.flac"), noise(7000, 4) },
        { QStringLiteral("assets/Музыка/Песня.ogg"), noise(8000, 5) },
        { QStringLiteral("assets/موسيقى/أغنية.m4a"), noise(9000, 6) },
        { QStringLiteral("assets/") + QString(60, QChar(u'歌')) + QStringLiteral(".mp3"), noise(100, 7) },
        { QStringLiteral("res/raw/ελληνικά.txt"), QByteArray("Καλημέρα") },
    };
    QTest::newRow("names in any script, JKS") << scripts << m_jks;
}

void TestApkWriter::writesAnApkThatAndroidsToolsAccept()
{
    QFETCH(QList<TFixtureFile>, files);
    QFETCH(QString, keystore);
    // The row tag becomes the file name with spaces made underscores; for example, "one music,
    // JKS" gives "one_music,_JKS.apk".
    const QString apk = writeApk(
        QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + QStringLiteral(".apk"), files, keystore);

    // apksigner must pass, and each of the v1, v2 and v3 schemes must be reported as true.
    const ToolRun signature = apksignerVerify(apk);
    QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));
    for (const char* scheme : { "v1 scheme (JAR signing): true", "v2 scheme (APK Signature Scheme v2): true",
                                "v3 scheme (APK Signature Scheme v3): true" }) {
        QVERIFY2(signature.output.contains(QLatin1String(scheme)), qPrintable(signature.output));
    }
    // -c only checks and writes nothing; 4 is the byte alignment that stored data must meet.
    const ToolRun aligned
        = runTool(QStringLiteral("zipalign"), { QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("4"), apk });
    QVERIFY2(aligned.exitCode == 0, qPrintable(aligned.output));
    // aapt reads the manifest and resources.arsc that writeApk always adds; "package: name=" shows
    // that it parsed them.
    const ToolRun badging = runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk });
    QVERIFY2(badging.exitCode == 0 && badging.output.contains(QLatin1String("package: name=")),
             qPrintable(badging.output));
    // unzip -t decompresses every entry and checks its CRC.
    const ToolRun tested = runTool(QStringLiteral("unzip"), { QStringLiteral("-t"), apk });
    QVERIFY2(tested.exitCode == 0 && tested.output.contains(QLatin1String("No errors detected")),
             qPrintable(tested.output));
    // jarsigner checks the v1 JAR signature by itself, apart from apksigner's view of it.
    const ToolRun jar = runTool(QStringLiteral("jarsigner"), { QStringLiteral("-verify"), apk });
    QVERIFY2(jar.exitCode == 0 && jar.output.contains(QLatin1String("jar verified.")), qPrintable(jar.output));

    const QMap<QString, QString> methods = zipMethods(apk);
    for (const TFixtureFile& file : files) {
        // Every entry, including empty ones, must read back as exactly the bytes given.
        QCOMPARE(zipEntry(apk, file.entry), file.bytes);
        const bool stored
            = file.entry.startsWith(QLatin1String("assets/")) || file.entry.endsWith(QLatin1String(".png"));
        // In these rows an entry is stored when it lies under assets/ or ends in .png, and is
        // compressed otherwise.
        QCOMPARE(methods.value(file.entry) == QLatin1String("Stored"), stored);
    }
}

void TestApkWriter::oneChangedByteBreaksTheSignature_data()
{
    QTest::addColumn<QString>("where");
    // The music is 3 MiB and the byte is taken beyond its first two mebibytes, well inside its
    // data.
    QTest::newRow("in a music") << QStringLiteral("music");
    QTest::newRow("in the manifest") << QStringLiteral("manifest");
    // The byte sits ten bytes into the first central directory record.
    QTest::newRow("in the central directory") << QStringLiteral("directory");
}

void TestApkWriter::oneChangedByteBreaksTheSignature()
{
    QFETCH(QString, where);
    const QString apk = writeApk(where + QStringLiteral(".apk"),
                                 { { QStringLiteral("assets/music1.mp3"), noise(3 * (1 << 20), 11) } }, m_pkcs12);
    // The untouched APK verifies first, so the failure below is due to the one flipped bit alone.
    QVERIFY2(apksignerVerify(apk).exitCode == 0, qPrintable(apksignerVerify(apk).output));

    QByteArray bytes = readFile(apk);
    qint64 offset = -1;
    if (where == QLatin1String("music")) {
        offset = dataOffset(bytes, "assets/music1.mp3") + 2 * (1 << 20) + 5;
    } else if (where == QLatin1String("manifest")) {
        offset = dataOffset(bytes, "AndroidManifest.xml") + 10;
    } else {
        // The end of central directory record is taken as the last 22 bytes, which holds when the
        // archive has no comment. Its bytes 16 to 19 give the central directory's start.
        const qint64 end = bytes.size() - 22;
        offset = qFromLittleEndian<quint32>(bytes.constData() + end + 16) + 10;
    }
    // Catches a -1 from dataOffset and an offset past the file's end.
    QVERIFY(offset > 0 && offset < bytes.size());
    // XOR with 1 flips the lowest bit, so the byte always differs from what was signed.
    bytes[offset] = char(bytes[offset] ^ 0x01);
    QVERIFY(writeFile(apk, bytes));
    const ToolRun signature = apksignerVerify(apk);
    QVERIFY2(signature.exitCode != 0, qPrintable(signature.output));
}

void TestApkWriter::aFolderIsPackedByTheRules()
{
    const QString work = AddBackslash(fixture(QStringLiteral("work")));
    // 18 bytes repeated 400 times make 7200 compressible bytes. An entry that comes out stored
    // therefore shows the rule, not a failed compression.
    const QByteArray text = QByteArray("compressible text ").repeated(400);
    // The list mixes names that must be packed with ones that must not: "Assets" with a capital
    // letter, an upper-case .MP3 outside assets, hidden files, and a file in a hidden folder.
    for (const char* name : { "AndroidManifest.xml", "classes.dex", "resources.arsc", "res/drawable/icon.png",
                              "res/layout/main.xml", "assets/musics.xml", "assets/music1.wav", "Assets/notes.txt",
                              "lib/song.MP3", ".hidden", "res/.hidden.xml", ".git/config" }) {
        QVERIFY(writeFile(work + QString::fromLatin1(name), text));
    }
    // An empty folder, which must give no entry.
    QVERIFY(QDir().mkpath(work + QStringLiteral("res/raw/empty")));
    const QString apk = fixture(QStringLiteral("rules.apk"));
    TApkWriter writer(apk);
    writer.addFolder(work);
    writer.finish(key(m_pkcs12));
    writer.commit();

    // Only "assets" at the top is the asset folder; hidden files and empty folders are left out.
    QMap<QString, QString> methods = zipMethods(apk);
    // The three v1 signature files must each appear exactly once. They are removed from the map,
    // so that the comparison below sees only packed files.
    for (const QString& signature : { QStringLiteral("META-INF/MANIFEST.MF"), QStringLiteral("META-INF/CERT.SF"),
                                      QStringLiteral("META-INF/CERT.RSA") }) {
        QVERIFY(methods.remove(signature) == 1);
    }
    // Stored are the assets/ contents whatever their extension, the upper-case .MP3 under lib, the
    // .png and resources.arsc.
    const QStringList stored { QStringLiteral("assets/music1.wav"), QStringLiteral("assets/musics.xml"),
                               QStringLiteral("lib/song.MP3"), QStringLiteral("res/drawable/icon.png"),
                               QStringLiteral("resources.arsc") };
    // QMap sorts its keys by code point, so "Assets/" comes before "assets/". Missing on purpose
    // are the two hidden files, .git/config and the empty folder.
    QCOMPARE(methods.keys(),
             QStringList({ QStringLiteral("AndroidManifest.xml"), QStringLiteral("Assets/notes.txt"),
                           QStringLiteral("assets/music1.wav"), QStringLiteral("assets/musics.xml"),
                           QStringLiteral("classes.dex"), QStringLiteral("lib/song.MP3"),
                           QStringLiteral("res/drawable/icon.png"), QStringLiteral("res/layout/main.xml"),
                           QStringLiteral("resources.arsc") }));
    for (auto it = methods.cbegin(); it != methods.cend(); ++it) {
        // Defl:N: zlib's usual level, which the entry's flags say.
        QCOMPARE(it.value(), stored.contains(it.key()) ? QStringLiteral("Stored") : QStringLiteral("Defl:N"));
    }
    const ToolRun zipinfo = runTool(QStringLiteral("zipinfo"), { QStringLiteral("-v"), apk });
    QCOMPARE(zipinfo.exitCode, 0);
    // No Zip64 record may appear anywhere in zipinfo's report, in any letter case.
    QVERIFY2(!zipinfo.output.contains(QLatin1String("Zip64"), Qt::CaseInsensitive), qPrintable(zipinfo.output));
    QVERIFY2(apksignerVerify(apk).exitCode == 0, qPrintable(apksignerVerify(apk).output));
}

void TestApkWriter::anUnreadableSourceLeavesNoApk()
{
    const QString apk = fixture(QStringLiteral("unreadable.apk"));
    // The name has spaces and no file of that name is ever made.
    const QString missing = fixture(QStringLiteral("no such music.mp3"));
    // The lambda never calls commit; errorText yields the text of the error it ends with.
    const QString text = errorText([&] {
        TApkWriter writer(apk);
        writer.addData(QStringLiteral("assets/one.mp3"), noise(1000, 1));
        writer.addFile(QStringLiteral("assets/two.mp3"), missing);
        writer.finish(key(m_pkcs12));
    });
    QCOMPARE(text, Msg(msgFileMissing, { missing }));
    QVERIFY(!QFileInfo::exists(apk));
    // The pattern also matches hidden part files beside the destination, so no half-written APK
    // may remain either.
    QCOMPARE(QDir(m_dir.path()).entryList({ QStringLiteral("*unreadable.apk*") }, QDir::Files | QDir::Hidden),
             QStringList());
}

void TestApkWriter::aFileThatChangesWhileItIsPackedIsRefused_data()
{
    QTest::addColumn<bool>("grows");
    QTest::newRow("grows") << true;
    QTest::newRow("shrinks") << false;
}

void TestApkWriter::aFileThatChangesWhileItIsPackedIsRefused()
{
    // What was opened is what goes in, no more and no less: a music that grows past its checked size (past 2 GB,
    // even) or shrinks meanwhile stops the writing.
    QFETCH(bool, grows);
    const QString apk = fixture(QStringLiteral("changing.apk"));
    const QString music = fixture(QStringLiteral("changing.mp3"));
    // 3 MiB of noise, checked when TInputFile opens it below.
    QVERIFY(writeFile(music, noise(3 << 20, 5)));
    const TInputFile opened(music);
    {
        QFile file(music);
        // The file is changed after it was opened and before the writer reads it: 1000 bytes are
        // appended, or it is cut to 1 MiB. QFile closes at the brace, before writing starts.
        QVERIFY(grows ? file.open(QIODevice::Append) && file.write(noise(1000, 6)) == 1000
                      : file.open(QIODevice::ReadWrite) && file.resize(1 << 20));
    }
    const QString text = errorText([&] {
        TApkWriter writer(apk);
        writer.addFile(QStringLiteral("assets/music1.mp3"), opened);
        writer.finish(key(m_pkcs12));
        writer.commit();
    });
    // The error names the music's path, not the entry's name.
    QCOMPARE(text, Msg(msgInputChanged, { music }));
    QVERIFY(!QFileInfo::exists(apk));
}

void TestApkWriter::aNameTwiceIsRefused()
{
    const QString apk = fixture(QStringLiteral("twice.apk"));
    const QString text = errorText([&] {
        TApkWriter writer(apk);
        writer.addData(QStringLiteral("assets/one.mp3"), noise(10, 1));
        // The second addData uses the same entry name with other bytes; the lambda never reaches
        // finish.
        writer.addData(QStringLiteral("assets/one.mp3"), noise(10, 2));
    });
    // The error text must name the entry that was repeated.
    QVERIFY2(text.contains(QLatin1String("assets/one.mp3")), qPrintable(text));
    QVERIFY(!QFileInfo::exists(apk));
}

void TestApkWriter::aStopEndsTheWritingWithinAFile()
{
    // A long music (a regular file: the writer takes no pipe); the stop is asked for once the APK being written
    // has grown past its first two mebibytes, while most of the music is still to come.
    const QString apk = fixture(QStringLiteral("stopped.apk"));
    // An earlier APK at the destination must come through the stop unchanged.
    QVERIFY(writeFile(apk, "the earlier app"));
    const QString music = fixture(QStringLiteral("long music"));
    {
        QFile file(music);
        // Resized to 1 GiB without writing any bytes, so that the writer has far more to copy than
        // the 2 MiB that trigger the stop.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 30));
    }
    // Shared by the writer and the watching thread; either one may end the loop below.
    TStopFlag stop;
    std::atomic<bool> done = false;
    // Every millisecond the thread lists the writer's hidden part files beside the destination. It
    // ends when the stop was requested or when done is set.
    std::thread player([&] {
        while (!done && !stop.requested()) {
            for (const QFileInfo& part :
                 QDir(m_dir.path())
                     .entryInfoList({ QStringLiteral(".stopped.apk.tunevane-*") }, QDir::Files | QDir::Hidden)) {
                // 2 << 20 is 2 MiB, about a five-hundredth of the music.
                if (part.size() > (qint64(2) << 20)) {
                    stop.request();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    bool stopped = false;
    // Only TStopped is caught; any other error escapes and fails the test.
    try {
        TApkWriter writer(apk);
        writer.setStopFlag(&stop);
        writer.addFile(QStringLiteral("assets/music1.mp3"), music);
        writer.finish(key(m_pkcs12));
        writer.commit();
    } catch (const TStopped&) {
        stopped = true;
    }
    // done is set before join, so the thread ends even when the stop was never requested.
    done = true;
    player.join();
    QVERIFY(stopped);
    QCOMPARE(readFile(apk), QByteArray("the earlier app"));
    // The part file was removed as well, hidden ones included.
    QCOMPARE(QDir(m_dir.path()).entryList({ QStringLiteral(".stopped.apk*") }, QDir::Files | QDir::Hidden),
             QStringList());
}

void TestApkWriter::whatAKilledWriterLeftIsRemovedByTheNext()
{
    const QString apk = fixture(QStringLiteral("again.apk"));
    // A part file with nobody holding it, as a killed writer leaves it.
    const QString left = fixture(QStringLiteral(".again.apk.tunevane-Ab12Cd"));
    const QString live = fixture(QStringLiteral(".again.apk.tunevane-Xy34Zw"));
    // Its name does not follow the part files' pattern, so it must be left alone.
    const QString other = fixture(QStringLiteral(".again.apk.backup"));
    for (const QString& file : { left, live, other }) {
        QVERIFY(writeFile(file, "half an app"));
    }
    // A writer that is still at work holds its file locked.
    const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY);
    // The lock stays held through commit and is released only afterwards.
    QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
    TApkWriter writer(apk);
    writer.addData(QStringLiteral("assets/one.mp3"), noise(10, 1));
    writer.finish(key(m_pkcs12));
    // After commit only the unlocked part file is gone; the locked one and the file of another
    // pattern remain.
    writer.commit();
    ::close(held);
    QVERIFY(!QFileInfo::exists(left));
    QVERIFY(QFileInfo::exists(live));
    QVERIFY(QFileInfo::exists(other));
    const ToolRun tested = runTool(QStringLiteral("unzip"), { QStringLiteral("-t"), apk });
    QVERIFY2(tested.exitCode == 0, qPrintable(tested.output));
}

void TestApkWriter::writersStartingAtOnceNeverTakeEachOthersFile()
{
    // Every writer that starts removes what killed writers left beside its destination; one that has only just
    // made its file must not be taken for one of them.
    const QString apk = fixture(QStringLiteral("crowded.apk"));
    // Exported once outside the loop, so that each round spends its time writing.
    const TApkSigningKey signingKey = key(m_pkcs12);
    std::atomic<bool> done = false;
    std::atomic<int> started = 0;
    // Each TApkWriter made here starts, clears leftovers and is destroyed at once without
    // finishing, over and over. Only constructions that succeed are counted; a GeneralError is
    // ignored.
    std::thread crowd([&] {
        while (!done) {
            try {
                TApkWriter other(apk);
                ++started;
            } catch (const GeneralError&) {
            }
        }
    });
    QStringList failures;
    // 300 rounds, each writing, signing and committing; the text of any error is kept for the
    // message below.
    for (int round = 0; round < 300; ++round) {
        const QString text = errorText([&] {
            TApkWriter writer(apk);
            writer.addData(QStringLiteral("assets/one.mp3"), noise(100, quint32(round)));
            writer.finish(signingKey);
            writer.commit();
        });
        if (!text.isEmpty()) {
            failures.append(text);
        }
    }
    done = true;
    crowd.join();
    // A count above zero shows that the crowd really started writers alongside the rounds.
    QVERIFY(started > 0);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    const ToolRun tested = runTool(QStringLiteral("unzip"), { QStringLiteral("-t"), apk });
    QVERIFY2(tested.exitCode == 0, qPrintable(tested.output));
    // After both sides are done, no part file of any writer remains.
    QCOMPARE(QDir(m_dir.path()).entryList({ QStringLiteral(".crowded.apk*") }, QDir::Files | QDir::Hidden),
             QStringList());
}

// Runs the test on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestApkWriter)
#include "test_apkWriter.moc"
