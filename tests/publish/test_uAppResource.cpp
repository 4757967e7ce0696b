/*
 * Tests the app-resource layer that prepares the music-player template for an app build. It covers
 * the RC4 routine and the file MD5 helper, the root path and the book folder names, and the check
 * of the enciphered class file against its stored digest. It also covers CopyResources, which
 * copies the template into a work folder and deciphers the class file into classes.dex. Tests that
 * damage or remove template parts first copy the template with privateTemplate, which repoints the
 * global program folder; cleanup points it back at the build after each test. The manifest tests
 * zip the compiled manifest and read it with aapt to confirm the string-pool indices and the
 * version-code offset that the resource reports.
 */
#include "TestSupport.h"
#include "uAppResource.h"
#include "uGlobal.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The files that CopyResources must copy byte for byte from the template; classes.dex is checked
// apart from these because it is deciphered rather than copied.
const QStringList templateFiles = {
    QStringLiteral("AndroidManifest.xml"),
    QStringLiteral("resources.arsc"),
    QStringLiteral("res/drawable/background.png"),
    QStringLiteral("res/layout/main.xml"),
    QStringLiteral("res/layout/row.xml"),
    QStringLiteral("res/mipmap-mdpi-v4/icon.png"),
    QStringLiteral("res/mipmap-hdpi-v4/icon.png"),
    QStringLiteral("res/mipmap-xhdpi-v4/icon.png"),
    QStringLiteral("res/mipmap-xxhdpi-v4/icon.png"),
    QStringLiteral("res/mipmap-xxxhdpi-v4/icon.png"),
};

// The common runner, with the status handed back through exitCode.
QString runTool(const QString& program, const QStringList& arguments, int* exitCode)
{
    // The two-argument runner returns a ToolRun; this overload splits it into the output it
    // returns and the status written through exitCode, which must not be null.
    const ToolRun run = ::runTool(program, arguments);
    *exitCode = run.exitCode;
    return run.output;
}

// aapt reads compiled XML only from inside an archive.
QString zipManifest(const QString& manifest, const QString& folder)
{
    // The folder must already end with a separator, since the archive name is appended to it
    // directly.
    const QString archive = folder + QStringLiteral("manifest.zip");
    // zip adds to an archive that already exists, so a leftover archive from an earlier call is
    // removed first.
    QFile::remove(archive);
    int code = 0;
    // -j stores the file without its folders, so the entry is named after the file alone, which is
    // the entry name the aapt calls ask for.
    runTool(QStringLiteral("zip"), { QStringLiteral("-q"), QStringLiteral("-j"), archive, manifest }, &code);
    // An empty string stands for a failed zip; callers check for it before running aapt.
    return code == 0 ? archive : QString();
}

// RC4 is a stream cipher, so the output has the same length as the input: an empty input gives an
// empty output without any keystream being used.
QByteArray rc4(const QByteArray& key, const QByteArray& input)
{
    TRC4State state;
    // The key length is narrowed to int; RC4Init throws a GeneralError for lengths outside 1 to
    // 256, as rc4KeyLength shows.
    RC4Init(state, reinterpret_cast<const quint8*>(key.constData()), int(key.size()));
    QByteArray output(input.size(), '\0');
    RC4Crypt(state, reinterpret_cast<const quint8*>(input.constData()), reinterpret_cast<quint8*>(output.data()),
             input.size());
    return output;
}

// A resource object with a variant table of the test's choice over the shipped template.
class VariantResource : public TAppResource
{
public:
    // The base constructor is given the template name, so the root path stays the shipped
    // template; fClasses is then overwritten, so ValidateClasses consults the test's table in
    // place of the one the base set up.
    explicit VariantResource(const TClassesInfoList& classes)
        : TAppResource(QStringLiteral("MusicPlayer"))
    {
        fClasses = classes;
    }
};
} // namespace

// Most tests read the shipped template in place; the tests that change it work on a private copy
// so that the build's template stays intact for the others.
class TestAppResource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void rc4Vectors_data();
    void rc4Vectors();
    void rc4KeyLength_data();
    void rc4KeyLength();
    void rc4IsItsOwnInverse();
    void fileMD5Hex_data();
    void fileMD5Hex();

    void rootPathAndBookFolder();
    void validateClasses_data();
    void validateClasses();
    void validateClassesDamagedFile();

    void copyResources();
    void copyResourcesReplacesExistingFiles();
    void copyResourcesUnknownVariant();
    void copyResourcesMissingEntry_data();
    void copyResourcesMissingEntry();
    void copyResourcesDescriptorAndEmptyClassFile();

    void templateConstantsMatchShippedManifest();
    void versionCodePositionIsTheVersionCode();

private:
    // A copy of the shipped template under a program folder of its own; the program folder points there.
    QString privateTemplate(QTemporaryDir& dir);
};

void TestAppResource::initTestCase()
{
    // Every test reads the template from the build's program folder, so the whole case stops here
    // if the enciphered class file is not laid out there.
    useProgramFolderOfBuild();
    QVERIFY2(QFileInfo(programDir() + QStringLiteral("Resources/MusicPlayer/classes_reg.dex")).isFile(),
             "the build lays out the template in the program folder");
}

void TestAppResource::cleanup()
{
    // privateTemplate repoints the global program folder at a temporary copy that is deleted when
    // the test ends; without this reset, later tests would look in a folder that no longer exists.
    useProgramFolderOfBuild();
}

QString TestAppResource::privateTemplate(QTemporaryDir& dir)
{
    // The copy lives inside dir, so dir must outlive every use of the returned root and of the
    // repointed program folder.
    const QString root = dir.path() + QStringLiteral("/program/Resources/MusicPlayer/");
    // An empty result tells the caller that the copy failed; every caller checks for it with
    // QVERIFY.
    if (!CopyFolderTree(programDir() + QStringLiteral("Resources/MusicPlayer/"), root)) {
        return QString();
    }
    // The program folder is switched only after a complete copy, so a failed copy leaves the
    // build's folder in effect.
    SetProgramFolder(dir.path() + QStringLiteral("/program/"));
    return root;
}

void TestAppResource::rc4Vectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    // The published test vectors of the algorithm.
    QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext") << QByteArray::fromHex("BBF316E8D940AF0AD3");
    QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray::fromHex("1021BF0420");
    QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                            << QByteArray::fromHex("45A01F645FC35B383552544B9BF5");
    // An empty input must give an empty output whatever the key.
    QTest::newRow("empty input") << QByteArray("Key") << QByteArray() << QByteArray();
}

void TestAppResource::rc4Vectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    QCOMPARE(rc4(key, plain), cipher);
}

void TestAppResource::rc4KeyLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("valid");
    // The rows sit on both sides of each limit: 0 and 257 fall just outside the accepted range, 1
    // and 256 are its ends, and -1 checks a negative length.
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("256") << 256 << true;
    QTest::newRow("257") << 257 << false;
    QTest::newRow("negative") << -1 << false;
}

void TestAppResource::rc4KeyLength()
{
    QFETCH(int, length);
    QFETCH(bool, valid);
    // The buffer holds 300 bytes, so any length up to 257 stays inside it; only the length passed
    // to RC4Init varies between rows.
    const QByteArray key(300, 'k');
    TRC4State state;
    try {
        RC4Init(state, reinterpret_cast<const quint8*>(key.constData()), length);
        // Reaching this line means RC4Init accepted the length, which only the valid rows may do;
        // a throw lands in the catch, which only the invalid rows may reach.
        QVERIFY(valid);
    } catch (const GeneralError& error) {
        QVERIFY(!valid);
        QCOMPARE(error.message(), QStringLiteral("RC4: Invalid key length"));
    }
}

void TestAppResource::rc4IsItsOwnInverse()
{
    QByteArray data;
    for (int i = 0; i < 5000; ++i) {
        // The bytes follow i * 7 + i / 13, truncated to char (for example i = 13 gives 91 + 1 =
        // 92), and the 5000 of them run far past the 256-entry state table.
        data.append(char(i * 7 + i / 13));
    }
    const QByteArray once = rc4("kestrolumiv", data);
    // This guards against an rc4 that returns its input unchanged, which would pass the round trip
    // below.
    QVERIFY(once != data);
    QCOMPARE(rc4("kestrolumiv", once), data);
}

void TestAppResource::fileMD5Hex_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("digest");
    // Well-known MD5 digests: the digest of an empty input, and of 1000 bytes, which span more
    // than one 64-byte MD5 block.
    QTest::newRow("empty") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("one block and more") << QByteArray(1000, 'a') << "cabe45dcc9ae5b66ba86600cca6b8ba8";
}

void TestAppResource::fileMD5Hex()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, digest);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file.bin");
    QVERIFY(writeFile(path, content));
    QCOMPARE(FileMD5Hex(path), digest);
    // A missing file yields an empty digest rather than an error.
    QVERIFY(FileMD5Hex(dir.path() + QStringLiteral("/missing")).isEmpty());
}

void TestAppResource::rootPathAndBookFolder()
{
    const TMusicListResource resource;
    QCOMPARE(resource.getRootPath(), programDir() + QStringLiteral("Resources/MusicPlayer/"));
    // "MusicPlayer" has 11 characters and is followed by ten digits from 1 to 8, which gives the
    // 21 characters checked below.
    const QRegularExpression pattern(QStringLiteral("^MusicPlayer[1-8]{10}$"));
    QSet<QString> names;
    // Fifty calls follow one another with no pause, and the set has to end up with fifty entries.
    for (int i = 0; i < 50; ++i) {
        const QString name = resource.BookFolder();
        QCOMPARE(name.size(), 21);
        QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
        names.insert(name);
    }
    // Names asked for one right after the other still differ.
    QCOMPARE(names.size(), 50);
}

void TestAppResource::validateClasses_data()
{
    QTest::addColumn<TClassesInfoList>("classes");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("valid");
    const TMusicListResource shipped;
    // The digest is taken from the shipped file when the rows are built, so the matching row holds
    // whatever file the build installed.
    const QString digest = FileMD5Hex(shipped.getRootPath() + QStringLiteral("classes_reg.dex"));
    const TClassesInfo good { 1, digest, QStringLiteral("classes_reg.dex") };
    QTest::newRow("shipped variant") << TClassesInfoList { good } << 1 << true;
    // The table is searched by each entry's own index field: 2 is absent here, 0 is never valid,
    // and in "second of two" the entry with index 2 is found even though a broken entry comes
    // before it.
    QTest::newRow("unknown variant") << TClassesInfoList { good } << 2 << false;
    QTest::newRow("index 0") << TClassesInfoList { good } << 0 << false;
    // FileMD5Hex gives lowercase hex, and an uppercase copy of the same digest must be refused, so
    // the comparison is case-sensitive.
    QTest::newRow("uppercase digest") << TClassesInfoList { { 1, digest.toUpper(), QStringLiteral("classes_reg.dex") } }
                                      << 1 << false;
    QTest::newRow("other digest") << TClassesInfoList { { 1, QStringLiteral("846d5de3804af8303cbf057ca08650df"),
                                                          QStringLiteral("classes_reg.dex") } }
                                  << 1 << false;
    QTest::newRow("missing file") << TClassesInfoList { { 1, digest, QStringLiteral("classes_missing.dex") } } << 1
                                  << false;
    QTest::newRow("second of two") << TClassesInfoList { { 1, QStringLiteral("x"), QStringLiteral("none.dex") },
                                                         { 2, digest, QStringLiteral("classes_reg.dex") } }
                                   << 2 << true;
}

void TestAppResource::validateClasses()
{
    QFETCH(TClassesInfoList, classes);
    QFETCH(int, index);
    QFETCH(bool, valid);
    const VariantResource resource(classes);
    QCOMPARE(resource.ValidateClasses(index), valid);
}

void TestAppResource::validateClassesDamagedFile()
{
    QTemporaryDir dir;
    const QString root = privateTemplate(dir);
    QVERIFY(!root.isEmpty());
    // The untouched copy has to validate first, so the failure below can only come from the
    // flipped bit.
    QVERIFY(TMusicListResource().ValidateClasses(1));
    QByteArray classes = readFile(root + QStringLiteral("classes_reg.dex"));
    // Flips the lowest bit of byte 100, which changes the file's MD5; the class file must be
    // longer than 100 bytes.
    classes[100] = char(classes[100] ^ 1);
    QVERIFY(writeFile(root + QStringLiteral("classes_reg.dex"), classes));
    // A new resource object reads the current program folder, which here is the private copy.
    QVERIFY(!TMusicListResource().ValidateClasses(1));
}

void TestAppResource::copyResources()
{
    const TMusicListResource resource;
    QTemporaryDir dir;
    const QString dest = dir.path() + QStringLiteral("/work/");
    QVERIFY(resource.CopyResources(dest, 1));

    const QString root = resource.getRootPath();
    for (const QString& name : templateFiles) {
        QVERIFY2(QFileInfo(dest + name).isFile(), qPrintable(name));
        QCOMPARE(readFile(dest + name), readFile(root + name));
    }
    // The enciphered source and the descriptor keep their template names and are not copied when
    // they are absent; the deciphered class file appears only as classes.dex.
    QVERIFY(!QFileInfo::exists(dest + QStringLiteral("classes_reg.dex")));
    QVERIFY(!QFileInfo::exists(dest + QStringLiteral("assembly-descriptor.xml")));

    // The deciphered class file is a real dex file, and enciphering it again gives the stored file back.
    const QByteArray dex = readFile(dest + QStringLiteral("classes.dex"));
    // The 8-byte dex magic contains a NUL, so its length is given; without it QByteArray would
    // stop at the NUL and compare only four bytes.
    QVERIFY(dex.startsWith(QByteArray("dex\n035\0", 8)));
    // RC4 with the same key undoes itself, so enciphering the output again gives back the stored
    // file, which shows that classes.dex was deciphered with this key.
    QCOMPARE(rc4("kestrolumiv", dex), readFile(root + QStringLiteral("classes_reg.dex")));
    int code = 0;
    // dexdump must parse the whole file and list both activity classes without reporting a
    // failure.
    const QString listing = runTool(QStringLiteral("dexdump"), { dest + QStringLiteral("classes.dex") }, &code);
    QVERIFY2(code == 0, qPrintable(listing));
    QVERIFY(listing.contains(QStringLiteral("'Lcom/tunevane/player/PlayerActivity;'")));
    QVERIFY(listing.contains(QStringLiteral("'Lcom/tunevane/player/MusicAdapter;'")));
    QVERIFY(!listing.contains(QStringLiteral("Failure"), Qt::CaseInsensitive));

    // The copies are writable, since later steps replace some of them.
    for (const QString& name : templateFiles + QStringList { QStringLiteral("classes.dex") }) {
        QVERIFY2(QFileInfo(dest + name).isWritable(), qPrintable(name));
    }
}

void TestAppResource::copyResourcesReplacesExistingFiles()
{
    QTemporaryDir dir;
    const QString dest = dir.path() + QStringLiteral("/work/");
    // Every kind of output is seeded with stale bytes first: the deciphered class file, a
    // top-level file, the manifest and a file in a res folder. CopyResources must overwrite them,
    // not skip them or fail on them.
    for (const QString& name :
         { QStringLiteral("classes.dex"), QStringLiteral("resources.arsc"), QStringLiteral("AndroidManifest.xml"),
           QStringLiteral("res/mipmap-mdpi-v4/icon.png") }) {
        QVERIFY(writeFile(dest + name, "old content"));
    }
    const TMusicListResource resource;
    QVERIFY(resource.CopyResources(dest, 1));
    const QString root = resource.getRootPath();
    QCOMPARE(readFile(dest + QStringLiteral("resources.arsc")), readFile(root + QStringLiteral("resources.arsc")));
    QCOMPARE(readFile(dest + QStringLiteral("AndroidManifest.xml")),
             readFile(root + QStringLiteral("AndroidManifest.xml")));
    QCOMPARE(readFile(dest + QStringLiteral("res/mipmap-mdpi-v4/icon.png")),
             readFile(root + QStringLiteral("res/mipmap-mdpi-v4/icon.png")));
    // The stale "old content" has been replaced by deciphered dex data.
    QVERIFY(readFile(dest + QStringLiteral("classes.dex")).startsWith("dex\n"));
}

void TestAppResource::copyResourcesUnknownVariant()
{
    QTemporaryDir dir;
    const QString dest = dir.path() + QStringLiteral("/work/");
    // Variant 7 is not in the table, so the call fails, and nothing that was already copied is
    // removed.
    QVERIFY(!TMusicListResource().CopyResources(dest, 7));
    // The steps before the class file have been done.
    QVERIFY(QFileInfo(dest + QStringLiteral("res/mipmap-xxxhdpi-v4/icon.png")).isFile());
    QVERIFY(QFileInfo(dest + QStringLiteral("res/layout/main.xml")).isFile());
    QVERIFY(QFileInfo(dest + QStringLiteral("resources.arsc")).isFile());
    QVERIFY(!QFileInfo::exists(dest + QStringLiteral("classes.dex")));
    // The manifest is also absent, so it is copied only after the class file has succeeded.
    QVERIFY(!QFileInfo::exists(dest + QStringLiteral("AndroidManifest.xml")));
}

void TestAppResource::copyResourcesMissingEntry_data()
{
    QTest::addColumn<QString>("entry");
    // Each row removes one entry the copy needs; removing any single one of them makes
    // CopyResources return false.
    QTest::newRow("drawables") << "res/drawable";
    QTest::newRow("layouts") << "res/layout";
    QTest::newRow("resources") << "resources.arsc";
    QTest::newRow("class file") << "classes_reg.dex";
    QTest::newRow("manifest") << "AndroidManifest.xml";
}

void TestAppResource::copyResourcesMissingEntry()
{
    QFETCH(QString, entry);
    QTemporaryDir dir;
    const QString root = privateTemplate(dir);
    QVERIFY(!root.isEmpty());
    // Folder entries are removed with their whole tree, file entries with QFile::remove.
    if (QFileInfo(root + entry).isDir()) {
        QVERIFY(DeleteFolderTree(root + entry));
    } else {
        QVERIFY(QFile::remove(root + entry));
    }
    QVERIFY(!TMusicListResource().CopyResources(dir.path() + QStringLiteral("/work/"), 1));
}

void TestAppResource::copyResourcesDescriptorAndEmptyClassFile()
{
    QTemporaryDir dir;
    const QString root = privateTemplate(dir);
    QVERIFY(!root.isEmpty());
    // A descriptor present in the template is copied unchanged, and an empty class file still lets
    // the copy succeed with an empty classes.dex.
    QVERIFY(writeFile(root + QStringLiteral("assembly-descriptor.xml"), "<assembly/>"));
    QVERIFY(writeFile(root + QStringLiteral("classes_reg.dex"), QByteArray()));
    QVERIFY(writeFile(root + QStringLiteral("res/values/strings.xml"), "<resources/>"));
    const QString dest = dir.path() + QStringLiteral("/work/");
    QVERIFY(TMusicListResource().CopyResources(dest, 1));
    QCOMPARE(readFile(dest + QStringLiteral("assembly-descriptor.xml")), QByteArray("<assembly/>"));
    QVERIFY(QFileInfo(dest + QStringLiteral("classes.dex")).isFile());
    QCOMPARE(QFileInfo(dest + QStringLiteral("classes.dex")).size(), 0);
    // Only the drawable and layout trees of res/ belong to an app.
    QVERIFY(!QFileInfo::exists(dest + QStringLiteral("res/values")));
}

void TestAppResource::templateConstantsMatchShippedManifest()
{
    const TMusicListResource resource;
    QTemporaryDir dir;
    const QString archive
        = zipManifest(resource.getRootPath() + QStringLiteral("AndroidManifest.xml"), dir.path() + QLatin1Char('/'));
    QVERIFY(!archive.isEmpty());

    int code = 0;
    const QString tree = runTool(
        QStringLiteral("aapt"),
        { QStringLiteral("dump"), QStringLiteral("xmltree"), archive, QStringLiteral("AndroidManifest.xml") }, &code);
    QVERIFY2(code == 0, qPrintable(tree));
    QVERIFY(tree.contains(QStringLiteral("E: manifest")));
    // The trailing newline anchors the value, so 0x1 cannot match as the start of a longer value
    // such as 0x10.
    QVERIFY(tree.contains(QStringLiteral("A: android:versionCode(0x0101021b)=(type 0x10)0x1\n")));
    QVERIFY(tree.contains(QStringLiteral("A: android:minSdkVersion(0x0101020c)=(type 0x10)0x13")));
    QVERIFY(tree.contains(QStringLiteral("A: android:targetSdkVersion(0x01010270)=(type 0x10)0x24")));
    QVERIFY(tree.contains(QStringLiteral("\"com.tunevane.player.PlayerActivity\"")));

    const QString pool = runTool(
        QStringLiteral("aapt"),
        { QStringLiteral("dump"), QStringLiteral("xmlstrings"), archive, QStringLiteral("AndroidManifest.xml") },
        &code);
    QVERIFY2(code == 0, qPrintable(pool));
    const auto stringAt = [&pool](int index) {
        const QRegularExpression line(QStringLiteral("^String #%1: (.*)$").arg(index),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(pool);
        return match.hasMatch() ? match.captured(1) : QStringLiteral("<none>");
    };
    // Each index the resource reports must point at the placeholder that the build replaces.
    QCOMPARE(stringAt(resource.PackageIndex()), QStringLiteral("com.tunevane.template.placeholder"));
    QCOMPARE(stringAt(resource.AppIndex()), QStringLiteral("Template Application Label"));
    QCOMPARE(stringAt(resource.ShowIndex()), QStringLiteral("Template Activity Label"));
    QCOMPARE(stringAt(resource.VersionNameIndex()), QStringLiteral("template-version"));

    // Each placeholder occurs once in the pool, so replacing it by index changes nothing else.
    for (const QString& text :
         { QStringLiteral("com.tunevane.template.placeholder"), QStringLiteral("Template Application Label"),
           QStringLiteral("Template Activity Label"), QStringLiteral("template-version") }) {
        // The leading ": " and the trailing newline make each count match whole pool entries only,
        // never text inside a longer string.
        QCOMPARE(pool.count(QStringLiteral(": ") + text + QLatin1Char('\n')), 1);
    }

    // The template's version code, 1, lies at the position as 32-bit little-endian.
    const QByteArray manifest = readFile(resource.getRootPath() + QStringLiteral("AndroidManifest.xml"));
    // The range is checked before mid, since mid returns a shorter array when the range runs past
    // the end.
    QVERIFY(resource.VersionCodePosition() + 4 <= manifest.size());
    // A version code of 1, stored as 32-bit little-endian, is the bytes 01 00 00 00.
    QCOMPARE(manifest.mid(resource.VersionCodePosition(), 4), QByteArray::fromHex("01000000"));

    // The stored digest is the shipped class file's.
    QVERIFY(resource.ValidateClasses(1));
}

void TestAppResource::versionCodePositionIsTheVersionCode()
{
    // Writing a value at the position changes the manifest's version code and nothing else that aapt reads.
    const TMusicListResource resource;
    QTemporaryDir dir;
    QByteArray manifest = readFile(resource.getRootPath() + QStringLiteral("AndroidManifest.xml"));
    // 0x12345678 in little-endian order is 78 56 34 12. Each of the four bytes differs, so a wrong
    // offset or a wrong byte order would show up in aapt's reading.
    manifest.replace(resource.VersionCodePosition(), 4, QByteArray::fromHex("78563412"));
    const QString patched = dir.path() + QStringLiteral("/AndroidManifest.xml");
    QVERIFY(writeFile(patched, manifest));
    const QString archive = zipManifest(patched, dir.path() + QLatin1Char('/'));
    QVERIFY(!archive.isEmpty());
    int code = 0;
    const QString tree = runTool(
        QStringLiteral("aapt"),
        { QStringLiteral("dump"), QStringLiteral("xmltree"), archive, QStringLiteral("AndroidManifest.xml") }, &code);
    QVERIFY2(code == 0, qPrintable(tree));
    QVERIFY2(tree.contains(QStringLiteral("A: android:versionCode(0x0101021b)=(type 0x10)0x12345678\n")),
             qPrintable(tree));
    // The neighbouring minSdkVersion attribute must still read the same, so the write stayed
    // inside the four bytes.
    QVERIFY(tree.contains(QStringLiteral("A: android:minSdkVersion(0x0101020c)=(type 0x10)0x13")));
}

// Q_OBJECT is declared in this .cpp, so the moc output has to be included here; the test needs no
// GUI application.
QTEST_GUILESS_MAIN(TestAppResource)
#include "test_uAppResource.moc"
