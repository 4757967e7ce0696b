/*
 * Tests ProjectPackage's export, import and project-file lookup against real files in one
 * temporary folder, together with TProjectFile and TMusicInfoPool. Archives come either from
 * libzip or from rawZip, which writes ZIP bytes by hand so that names, sizes, checksums, methods,
 * flags and file kinds can be set to hostile values. A refused import is judged by snapshotting
 * the tree around the temporary folder before and after, so any stray write shows as a changed
 * map. initTestCase must run first: it points the program folder at the build and loads the
 * English messages whose texts the error checks match. One test also runs the built tunevane
 * program as a child process and kills it mid-import.
 */
#include "TestSupport.h"
#include "uLanguage.h"
#include "uProjectFile.h"
#include "uProjectPackage.h"
#include "uUserConfig.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <zip.h>

namespace {

// Bitwise CRC-32 as ZIP uses it: start from all ones, shift each bit out through the reflected
// polynomial 0xedb88320, and invert at the end. rawZip uses it to write a correct checksum unless
// an entry supplies its own.
quint32 crc32Of(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in without a branch.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Raw deflate data (without the zlib wrapper that qCompress adds).
QByteArray deflated(const QByteArray& data)
{
    // qCompress output is a 4-byte big-endian length, a 2-byte zlib header, the deflate stream and
    // a 4-byte Adler-32 trailer; mid keeps only the stream. Level 9 keeps the zero-filled inputs
    // below as small as possible.
    const QByteArray zlib = qCompress(data, 9);
    return zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
}

// One entry of a hand-written archive; every field can lie.
struct RawEntry
{
    // Only name and data are required; the defaults describe a stored (method 0), unflagged entry
    // whose size and checksum are computed from its content.
    RawEntry(QByteArray name_, QByteArray data_, quint16 method_ = 0, quint16 flags_ = 0, qint64 size_ = -1,
             qint64 crc_ = -1, QByteArray unpacked_ = {})
        : name(std::move(name_))
        , data(std::move(data_))
        , method(method_)
        , flags(flags_)
        , size(size_)
        , crc(crc_)
        , unpacked(std::move(unpacked_))
    {
    }

    QByteArray name;
    QByteArray data;
    quint16 method = 0;
    quint16 flags = 0;
    qint64 size = -1; // -1: the length of the unpacked data
    qint64 crc = -1; // -1: the real checksum
    QByteArray unpacked; // for deflated entries: what data inflates to
    // High byte 3 marks the entry as made on Unix, which makes readers take the file kind and mode
    // from the upper half of externalAttributes; the low byte is spec version 2.0.
    quint16 madeBy = 0x0300 | 20; // Unix
    quint32 externalAttributes = quint32(S_IFREG | 0644) << 16;
    QByteArray localName; // empty: the same as name
};

// Little-endian, as every ZIP header field is; bits above the lowest 16 are dropped.
void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}
void put32(QByteArray& out, quint32 value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Writes, for each entry, a local header and its data, and collects a matching central directory
// record; the directory and the end record follow the last entry. Sizes and offsets are 32-bit
// fields and no ZIP64 record is written, so only archives below 4 GiB can be built.
QByteArray rawZip(const QList<RawEntry>& entries)
{
    QByteArray out;
    QByteArray central;
    for (const RawEntry& entry : entries) {
        // Stored entries are their own content; for deflated ones the checksum and default size
        // are computed from unpacked, which must be what data inflates to.
        const QByteArray& content = entry.method == 0 ? entry.data : entry.unpacked;
        const quint32 crc = entry.crc >= 0 ? quint32(entry.crc) : crc32Of(content);
        const quint32 size = entry.size >= 0 ? quint32(entry.size) : quint32(content.size());
        const QByteArray localName = entry.localName.isEmpty() ? entry.name : entry.localName;
        // Taken before the local header is written, so the central record can point back to it.
        const auto offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, entry.flags);
        put16(out, entry.method);
        // Modification time and date are left zero.
        put32(out, 0);
        put32(out, crc);
        // The compressed size is always the real length of data; only the uncompressed size can be
        // declared falsely.
        put32(out, quint32(entry.data.size()));
        put32(out, size);
        put16(out, quint32(localName.size()));
        put16(out, 0);
        out.append(localName).append(entry.data);

        put32(central, 0x02014b50);
        put16(central, entry.madeBy);
        put16(central, 20);
        put16(central, entry.flags);
        put16(central, entry.method);
        put32(central, 0);
        put32(central, crc);
        put32(central, quint32(entry.data.size()));
        put32(central, size);
        put16(central, quint32(entry.name.size()));
        // Extra field, comment, disk number and internal attributes, all zero.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, entry.externalAttributes);
        put32(central, offset);
        central.append(entry.name);
    }
    const auto centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Entries on this disk and in total; put16 keeps only 16 bits of the count.
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// The smallest project the tests use: an empty config and an empty music list.
const QByteArray projectXml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><project><config/><musics/></project>";

// The valid project entry most hostile archives start with, so that only the entry after it is at
// fault.
RawEntry project()
{
    return { "Box.xml", projectXml };
}

// A real archive, written by libzip, of these named contents.
QByteArray libzipArchive(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& files,
                         bool encrypt = false)
{
    int error = 0;
    // ZIP_TRUNCATE replaces an archive left at path by an earlier run.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return {};
    }
    for (const auto& [name, data] : files) {
        // With freep 0 libzip does not free the bytes and reads them when zip_close writes the
        // archive, so the caller's list must stay alive until then, which it does here.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, 0);
        if (encrypt) {
            zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "secret");
        }
    }
    zip_close(archive);
    // The bytes are read back after closing; an empty result marks an archive that could not be
    // opened.
    return readFile(path);
}

// Every file below root except those below skipped, with a digest of its content and its kind.
QMap<QString, QByteArray> snapshot(const QString& root, const QString& skipped)
{
    // Keyed by path, so an added or removed entry changes the map as much as a changed file does.
    QMap<QString, QByteArray> files;
    // Hidden and System are included so dot files and special files such as pipes are not missed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Skips skipped itself and everything whose path starts with AddBackslash(skipped); a
        // sibling that merely shares the prefix is still recorded.
        if (path == skipped || path.startsWith(AddBackslash(skipped))) {
            continue;
        }
        const QFileInfo info(path);
        // Links are recorded by their target rather than followed, so a planted link is noticed
        // even when the file it points at does not change.
        files.insert(path,
                     info.isSymLink()   ? "link:" + info.symLinkTarget().toUtf8()
                         : info.isDir() ? QByteArray("folder")
                                        : QCryptographicHash::hash(readFile(path), QCryptographicHash::Md5));
    }
    return files;
}

} // namespace

class TestProjectPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportProjectFilePath_data();
    void exportProjectFilePath();
    void roundTripUnderAnotherHome();
    void exportReplacesPackageOnlyWhenComplete();
    void hostilePackagesAreRefused_data();
    void hostilePackagesAreRefused();
    void reimportReplacesFolderWhole();
    void findProjectXmlTakesLastListed();
    void aKilledImportLeavesNothingForGood();
    void aPackageFromWindowsImportsWhole();

private:
    // One temporary folder for all slots; each test uses its own subfolder, and the hostile rows
    // share one earlier import.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
};

void TestProjectPackage::initTestCase()
{
    // Must come before anything that looks for the program's language files or its binary.
    useProgramFolderOfBuild();
    // The error checks below match English texts, so the table is loaded from that file.
    QVERIFY(LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
    QVERIFY(m_dir.isValid());
}

void TestProjectPackage::exportProjectFilePath_data()
{
    QTest::addColumn<QString>("projectPath");
    QTest::addColumn<QString>("applicationName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("saved project") << QStringLiteral("/home/me/Summer.xml") << QStringLiteral("Other")
                                   << QStringLiteral("/out/Summer.xml");
    // A new project has no path, so the name comes from the application name with the colon
    // dropped: My:Songs gives MySongs.xml in the package's folder.
    QTest::newRow("new project") << QString() << QStringLiteral("My:Songs") << QStringLiteral("/out/MySongs.xml");
}

void TestProjectPackage::exportProjectFilePath()
{
    QFETCH(QString, projectPath);
    QFETCH(QString, applicationName);
    QFETCH(QString, expected);
    // In the saved row the application name Other is ignored in favour of the project's own file
    // name.
    QCOMPARE(ProjectPackage::ExportProjectFilePath(QStringLiteral("/out/Summer.aup"), projectPath, applicationName),
             expected);
}

void TestProjectPackage::roundTripUnderAnotherHome()
{
    // The trailing slash lets relative names be appended directly.
    const QString source = path(QStringLiteral("source/"));
    // Equal names in a and b, and in c a name that differs from a's only in case, force the export
    // to give packed files distinct names.
    const QList<std::pair<QString, QByteArray>> files = {
        { QStringLiteral("a/song.wav"), "RIFF first song" }, { QStringLiteral("b/song.wav"), "RIFF second song" },
        { QStringLiteral("a/cover.png"), "first cover" },    { QStringLiteral("b/cover.png"), "second cover" },
        { QStringLiteral("c/Cover.PNG"), "third cover" },    { QStringLiteral("c/tune.mp3"), "ID3 tune" },
    };
    for (const auto& [name, bytes] : files) {
        QVERIFY(writeFile(source + name, bytes));
    }
    TMusicInfoPool musics;
    musics.put(source + QStringLiteral("a/song.wav"), QStringLiteral("First"), source + QStringLiteral("a/cover.png"));
    musics.put(source + QStringLiteral("b/song.wav"), QStringLiteral("Second"), source + QStringLiteral("b/cover.png"));
    musics.put(source + QStringLiteral("c/tune.mp3"), QStringLiteral("Third"), source + QStringLiteral("c/Cover.PNG"));
    // One music repeats an already packed file with the default icon, the next names a file that
    // does not exist.
    musics.put(source + QStringLiteral("a/song.wav"), QStringLiteral("Again"), DefaultMusicIcon());
    musics.put(source + QStringLiteral("gone.mp3"), QStringLiteral("Gone"), source + QStringLiteral("a/cover.png"));
    TUser user(path(QStringLiteral("UserConfig")));
    user.setApplicationName(QStringLiteral("Summer"));
    user.setVersionCode(7);

    const QString package = path(QStringLiteral("out/Summer.aup"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    ProjectPackage::Export(package, QStringLiteral("Summer.xml"), musics.list(), user);

    // Each file once, distinct names for equal names from different folders.
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &error);
    QVERIFY(archive != nullptr);
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        names.append(QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)));
    }
    zip_discard(archive);
    // The project plus six distinct files: the repeated song and cover are packed once, the
    // missing music and the default icon not at all.
    QCOMPARE(names.size(), 7);
    QCOMPARE(names.constFirst(), QStringLiteral("Summer.xml"));
    QSet<QString> distinct;
    for (const QString& name : names) {
        // The archive must be flat: a folder part in a name is refused on import.
        QVERIFY2(!name.contains(QLatin1Char('/')), qPrintable(name));
        // Lower-cased so that cover.png and Cover.PNG count as a clash.
        distinct.insert(name.toLower());
    }
    QCOMPARE(distinct.size(), names.size());

    // Another computer: the original files are gone and the home is another one.
    QVERIFY(QDir(source).removeRecursively());
    const QString otherHome = path(QStringLiteral("otherhome"));
    QVERIFY(QDir().mkpath(otherHome));
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // HOME and XDG_CONFIG_HOME are both redirected so the import folder and any config lookup land
    // under otherhome; both are restored once the project is read.
    qputenv("HOME", QFile::encodeName(otherHome));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(otherHome + QStringLiteral("/.config")));
    const QString importFolder = ProjectPackage::ImportFolder(package);
    QVERIFY2(importFolder.startsWith(otherHome + QStringLiteral("/Documents/plenko/Tunevane/Musics/")),
             qPrintable(importFolder));
    ProjectPackage::Unpack(package, importFolder);
    TMusicInfoPool loaded;
    TUser other(path(QStringLiteral("OtherConfig")));
    TProjectFile::Read(ProjectPackage::FindProjectXml(importFolder), loaded, other, mmKeep);
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);

    QCOMPARE(other.ApplicationName(), QStringLiteral("Summer"));
    QCOMPARE(other.VersionCode(), 7);
    const TMusicInfoList list = loaded.list();
    // All five musics come back in order; the first four must point into the import folder and
    // carry the exported bytes.
    QCOMPARE(list.size(), 5);
    const QList<std::pair<QByteArray, QByteArray>> expected = {
        { "RIFF first song", "first cover" },
        { "RIFF second song", "second cover" },
        { "ID3 tune", "third cover" },
        { "RIFF first song", QByteArray() },
    };
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(list.at(i)->MusicFile().startsWith(AddBackslash(importFolder)), qPrintable(list.at(i)->MusicFile()));
        QCOMPARE(readFile(list.at(i)->MusicFile()), expected.at(i).first);
        // The fourth music had the default icon, which is not packed and must come back as the
        // default rather than as a file path.
        if (expected.at(i).second.isEmpty()) {
            QCOMPARE(list.at(i)->MusicIcon(), DefaultMusicIcon());
        } else {
            QCOMPARE(readFile(list.at(i)->MusicIcon()), expected.at(i).second);
        }
    }
    QCOMPARE(list.at(1)->MusicName(), QStringLiteral("Second"));
    // The music that was already missing stays listed with its path, and is still missing.
    QCOMPARE(list.at(4)->MusicFile(), source + QStringLiteral("gone.mp3"));
    QVERIFY(!QFileInfo::exists(list.at(4)->MusicFile()));
}

void TestProjectPackage::exportReplacesPackageOnlyWhenComplete()
{
    const QString package = path(QStringLiteral("atomic/Old.aup"));
    QVERIFY(writeFile(package, "the earlier package"));
    QVERIFY(writeFile(path(QStringLiteral("atomic/song.mp3")), "ID3"));
    TMusicInfoPool musics;
    musics.put(path(QStringLiteral("atomic/song.mp3")), QStringLiteral("Song"), DefaultMusicIcon());
    // A music whose reading fails makes packing fail, whatever the rights of the user running the test.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    if (!QFileInfo(unreadable).isFile()) {
        QSKIP("No /proc on this system");
    }
    musics.put(unreadable, QStringLiteral("Unreadable"), DefaultMusicIcon());
    TUser user(path(QStringLiteral("UserConfig")));
    try {
        ProjectPackage::Export(package, QStringLiteral("Old.xml"), musics.list(), user);
        // Export must throw; returning normally fails the test.
        QFAIL("packing an unreadable file succeeded");
    } catch (const GeneralError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("could not be written")), qPrintable(error.message()));
    }
    // The earlier package is untouched, so a failed export must not write over the target.
    QCOMPARE(readFile(package), QByteArray("the earlier package"));
    // Exactly the old package and the song: Hidden is included so a leftover temporary file, even
    // a dot file, would raise the count.
    QCOMPARE(QDir(path(QStringLiteral("atomic"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestProjectPackage::hostilePackagesAreRefused_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("expected");

    // Expected texts are substrings of the English messages; a null QString is contained in any
    // message, so those rows only require that the import fails and names the package.
    const QString bad = QStringLiteral("not a plain file name");
    const QString tooLarge = QStringLiteral("more than 4 GB");
    const QString unreadable = QStringLiteral("could not be");
    // An absolute path inside the temporary folder: extracting it would create a file the snapshot
    // sees.
    const QByteArray outside = QFile::encodeName(path(QStringLiteral("victim.xml")));
    const auto with = [](const RawEntry& entry) { return rawZip({ project(), entry }); };
    // Each row is the valid project followed by one entry, so a refusal is due to that entry
    // alone.
    const auto named = [&with](const QByteArray& name) { return with(RawEntry { name, "data" }); };

    QTest::newRow("folder part") << named("sub/evil.xml") << bad;
    QTest::newRow("parent") << named("../evil.xml") << bad;
    QTest::newRow("far parent") << named("../../../../../../evil.xml") << bad;
    QTest::newRow("absolute") << named(outside) << bad;
    QTest::newRow("backslash parent") << named("..\\evil.xml") << bad;
    QTest::newRow("backslash") << named("a\\evil.xml") << bad;
    QTest::newRow("newline") << named("evil\n.xml") << bad;
    QTest::newRow("tab") << named("evil\t.mp3") << bad;
    QTest::newRow("escape") << named("\x1b[31mred.mp3") << bad;
    QTest::newRow("delete") << named("evil\x7f.mp3") << bad;
    // U+0085, a C1 control, encoded as two UTF-8 bytes.
    QTest::newRow("C1 control") << named("evil\xc2\x85.mp3") << bad;
    QTest::newRow("empty name") << named("") << QString();
    QTest::newRow("dot") << named(".") << bad;
    QTest::newRow("dot dot") << named("..") << bad;
    QTest::newRow("folder entry") << named("folder/") << bad;
    // Flag 0x800 declares the name UTF-8, which these bytes are not.
    QTest::newRow("invalid UTF-8") << with(RawEntry { "\xff\xfe.mp3", "data", 0, 0x800 }) << QString();
    RawEntry link { "link.mp3", outside };
    // The upper 16 bits hold the Unix mode; S_IFLNK makes this a symbolic link whose stored
    // content, the outside path, is its target.
    link.externalAttributes = quint32(S_IFLNK | 0777) << 16;
    QTest::newRow("symbolic link") << with(link) << bad;
    RawEntry linkedProject = link;
    linkedProject.name = "Box.xml";
    // No regular project entry, so the link is the only project file candidate.
    QTest::newRow("project file as link") << rawZip({ linkedProject }) << bad;
    RawEntry fifo { "pipe.mp3", "" };
    fifo.externalAttributes = quint32(S_IFIFO | 0644) << 16;
    QTest::newRow("named pipe") << with(fifo) << bad;
    RawEntry dosFolder { "folder", "" };
    // Host 0 (MS-DOS) with attribute 0x10, the DOS directory bit.
    dosFolder.madeBy = 20;
    dosFolder.externalAttributes = 0x10;
    QTest::newRow("DOS folder") << with(dosFolder) << bad;
    // Duplicates and damaged archives are expected to fail while the archive is read, hence the
    // generic "could not be" text.
    QTest::newRow("duplicate project") << rawZip({ project(), project() }) << unreadable;
    QTest::newRow("duplicate music") << rawZip({ project(), { "a.mp3", "one" }, { "a.mp3", "two" } }) << unreadable;
    const QByteArray good = rawZip({ project(), { "a.mp3", QByteArray(4000, 'x') } });
    // Half is lost, central directory included; the second cut leaves the 22-byte end record
    // incomplete.
    QTest::newRow("truncated half") << good.left(good.size() / 2) << unreadable;
    QTest::newRow("truncated end") << good.left(good.size() - 10) << unreadable;
    QTest::newRow("empty file") << QByteArray() << unreadable;
    QTest::newRow("not a zip") << QByteArray("just some text, no archive at all") << unreadable;
    QTest::newRow("wrong checksum") << with(RawEntry { "a.mp3", "data", 0, 0, -1, 0x12345678 }) << unreadable;
    RawEntry differing { "a.mp3", "data" };
    differing.localName = "../evil.mp3";
    // The central directory says a.mp3 while the local header says ../evil.mp3; the mismatch
    // itself must be refused.
    QTest::newRow("names differ") << with(differing) << unreadable;
    // Flag bit 0 marks traditional PKWARE encryption, whose data starts with a 12-byte header; the
    // first 12 bytes play that part.
    QTest::newRow("PKWARE encrypted") << with(RawEntry { "a.mp3", "012345678901data", 0, 1 })
                                      << QStringLiteral("encrypted");
    QTest::newRow("AES encrypted") << libzipArchive(path(QStringLiteral("aes.zip")),
                                                    { { "Box.xml", projectXml }, { "a.mp3", "secret music" } }, true)
                                   << QStringLiteral("encrypted");
    // Each entry declares 0xf0000000 bytes, 3.75 GiB, below 4 GiB alone; together they declare 7.5
    // GiB, so the limit applies to the sum.
    QTest::newRow("huge declared size") << rawZip(
        { project(), { "a.mp3", "x", 0, 0, 0xf0000000 }, { "b.mp3", "x", 0, 0, 0xf0000000 } })
                                        << tooLarge;
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    const QByteArray packedZeros = deflated(zeros);
    // The first 100 packed bytes declare 500 MiB, a ratio above five million to one, which the
    // headers alone reveal.
    QTest::newRow("declared ratio") << with(
        RawEntry { "a.wav", packedZeros.left(100), 8, 0, 500 * 1024 * 1024, -1, zeros })
                                    << tooLarge;
    const QByteArray manyZeros(64 * 1024 * 1024, '\0');
    // The declared size is honest (64 MiB), but the packed zeros are a tiny fraction of it, so
    // this is refused although no header lies.
    QTest::newRow("real ratio") << with(RawEntry { "a.wav", deflated(manyZeros), 8, 0, -1, -1, manyZeros }) << tooLarge;
    // Declares 1000 bytes but inflates to 4 MiB, so the lie can only be caught while inflating;
    // any error text is accepted.
    QTest::newRow("size understated") << with(RawEntry { "a.wav", packedZeros, 8, 0, 1000, -1, zeros }) << QString();
    QList<RawEntry> many { project() };
    // The <= gives MaxEntries + 1 musics, so with the project the archive holds two entries above
    // MaxEntries.
    for (int i = 0; i <= ProjectPackage::MaxEntries; ++i) {
        many.append({ QByteArray::number(i) + ".mp3", "" });
    }
    QTest::newRow("too many entries") << rawZip(many) << QStringLiteral("more than 10000 files");
    QTest::newRow("no project file") << rawZip({ { "a.mp3", "music" } }) << QStringLiteral("no project file");
    // 304 bytes, longer than the 255 bytes common Linux filesystems allow for one name.
    QTest::newRow("name too long") << named(QByteArray(300, 'n') + ".mp3") << unreadable;
    QTest::newRow("unknown method") << with(RawEntry { "a.mp3", "data", 99 }) << unreadable;
}

void TestProjectPackage::hostilePackagesAreRefused()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, expected);

    // An earlier import of the same name, which a refused package must leave alone.
    const QString package = path(QStringLiteral("hostile/Box.aup"));
    // The import folder depends only on the package path, so every row targets the same folder.
    const QString importFolder = ProjectPackage::ImportFolder(package);
    // Made only when absent, so the first row creates the earlier import and later rows reuse it.
    if (readFile(importFolder + QStringLiteral("/a.mp3")) != "kept") {
        QVERIFY(writeFile(path(QStringLiteral("hostile/good.aup")), rawZip({ project(), { "a.mp3", "kept" } })));
        ProjectPackage::Unpack(path(QStringLiteral("hostile/good.aup")), importFolder);
    }
    QVERIFY(writeFile(package, archive));
    // The parent of the temporary folder, so writes beside it, such as through ../ names, are seen
    // too.
    const QString root = QFileInfo(QDir::tempPath()).absolutePath();
    const auto before = snapshot(root, importFolder);
    const auto importedBefore = snapshot(importFolder, QString());

    QString message;
    try {
        ProjectPackage::Unpack(package, importFolder);
    } catch (const GeneralError& error) {
        message = error.message();
    }
    QVERIFY2(!message.isEmpty(), "the package was imported");
    QVERIFY2(message.contains(expected), qPrintable(message));
    // The message must also name the refused package's path.
    QVERIFY(message.contains(package));
    // Nothing around the temporary folder may have changed, which also rules out a leftover
    // staging folder.
    QCOMPARE(snapshot(root, importFolder), before);
    QCOMPARE(snapshot(importFolder, QString()), importedBefore);
    QCOMPARE(readFile(importFolder + QStringLiteral("/a.mp3")), QByteArray("kept"));
}

void TestProjectPackage::reimportReplacesFolderWhole()
{
    const QString package = path(QStringLiteral("again/Again.aup"));
    const QString importFolder = ProjectPackage::ImportFolder(package);
    QVERIFY(writeFile(package, rawZip({ { "Again.xml", projectXml }, { "old.mp3", "old" } })));
    ProjectPackage::Unpack(package, importFolder);
    QVERIFY(writeFile(package, rawZip({ { "Again.xml", projectXml }, { "new.mp3", "new" } })));
    // A second import of the same package path into the same folder.
    ProjectPackage::Unpack(package, importFolder);
    // old.mp3 is gone: the folder is replaced, not merged.
    QCOMPARE(QDir(importFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({ QStringLiteral("Again.xml"), QStringLiteral("new.mp3") }));
    // Neither the staging folder nor the replaced one is left behind.
    QCOMPARE(QDir(QFileInfo(importFolder).absolutePath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .filter(QStringLiteral("Again")),
             QStringList({ QStringLiteral("Again") }));
    // No hidden entries at all in the parent, where staging folders, named with a leading dot,
    // would show.
    QCOMPARE(QDir(QFileInfo(importFolder).absolutePath())
                 .entryList({ QStringLiteral(".*") }, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestProjectPackage::findProjectXmlTakesLastListed()
{
    const QString folder = path(QStringLiteral("find/"));
    // A missing folder gives an empty string rather than an error.
    QCOMPARE(ProjectPackage::FindProjectXml(folder), QString());
    QVERIFY(writeFile(folder + QStringLiteral("a.xml"), projectXml));
    QVERIFY(writeFile(folder + QStringLiteral("b.XML"), projectXml));
    QVERIFY(writeFile(folder + QStringLiteral("c.mp3"), "music"));
    // A folder named like a project file must be passed over.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("z.xml")));
    // b.XML wins: the extension matches in any case, the folder z.xml is skipped, and b is listed
    // after a. The folder is given without a trailing slash, yet the result joins folder and name
    // with one.
    QCOMPARE(ProjectPackage::FindProjectXml(path(QStringLiteral("find"))), folder + QStringLiteral("b.XML"));
}

void TestProjectPackage::aKilledImportLeavesNothingForGood()
{
    // A package large enough that unpacking it takes a moment, imported by the program as a file manager's
    // "Open with" does, and killed while it unpacks.
    QByteArray block(10 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed makes the package the same on every run.
    QRandomGenerator generator(27);
    // fillRange writes size / 4 32-bit words, which fill all 10 MiB.
    generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    QList<RawEntry> entries { { "Large.xml", projectXml } };
    // 40 musics of 10 MiB: about 400 MiB to unpack.
    for (int i = 0; i < 40; ++i) {
        entries.append({ "music" + QByteArray::number(i) + ".mp3", block });
    }
    const QString package = path(QStringLiteral("killed/Large.aup"));
    QVERIFY(writeFile(package, rawZip(entries)));
    // The Musics folder, which holds both import folders and staging folders.
    const QString musics = QFileInfo(ProjectPackage::ImportFolder(package)).absolutePath();
    const auto staging
        = [&musics] { return QDir(musics).entryList({ QStringLiteral(".import-*") }, QDir::Dirs | QDir::Hidden); };
    QVERIFY(staging().isEmpty());

    // Killed once a music is in the staging folder: it is then marked as the import's own. A kill between the
    // folder's making and its mark (microseconds) would leave an empty, unmarked folder, which nothing removes.
    const auto unpacking = [&] {
        const QStringList folders = staging();
        return folders.size() == 1
            && !QDir(musics + QLatin1Char('/') + folders.first()).entryList({ QStringLiteral("*.mp3") }, QDir::Files).isEmpty();
    };
    QProcess importing;
    // Launched as "Open with" does: the package path is the only argument.
    importing.start(programDir() + QStringLiteral("tunevane"), { package });
    QDeadlineTimer started(120000);
    // Polls every 200 microseconds; also stops if the program exits on its own or after two
    // minutes.
    while (!unpacking() && importing.state() != QProcess::NotRunning && !started.hasExpired()) {
        QThread::usleep(200);
    }
    // If the program finished or the wait timed out before unpacking was seen, the kill below
    // would prove nothing.
    QVERIFY(unpacking());
    ::kill(static_cast<pid_t>(importing.processId()), SIGKILL);
    importing.waitForFinished();
    // The final import folder must not exist: a half-unpacked package never takes its place.
    QVERIFY(!QFileInfo::exists(ProjectPackage::ImportFolder(package)));
    QCOMPARE(staging().size(), 1);

    // The next import removes what the killed one left, whichever package it imports.
    const QString small = path(QStringLiteral("killed/Small.aup"));
    QVERIFY(writeFile(small, rawZip({ { "Small.xml", projectXml }, { "a.mp3", "music" } })));
    // A different package, so the cleanup must not depend on the killed package's name.
    ProjectPackage::Unpack(small, ProjectPackage::ImportFolder(small));
    QCOMPARE(staging(), QStringList());
    QCOMPARE(readFile(ProjectPackage::ImportFolder(small) + QStringLiteral("/a.mp3")), QByteArray("music"));
}

void TestProjectPackage::aPackageFromWindowsImportsWhole()
{
    // Packed on Windows: the project records the exporting computer's paths, with backslashes.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><project><config>"
                           "<ApplicationName><![CDATA[Fenster]]></ApplicationName></config><musics>"
                           "<music musicName=\"First\" musicIcon=\"C:\\Users\\me\\Pictures\\cover.png\">"
                           "<![CDATA[C:\\Users\\me\\Music\\first song.mp3]]></music>"
                           "<music musicName=\"Second\" musicIcon=\"\">"
                           "<![CDATA[\\\\server\\share\\second.wma]]></music>"
                           "</musics></project>";
    const QString package = path(QStringLiteral("windows/Fenster.aup"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("windows"))));
    QVERIFY(!libzipArchive(package,
                           { { "Fenster.xml", xml },
                             { "first song.mp3", "ID3 first" },
                             { "cover.png", "picture" },
                             { "second.wma", "WMA second" } })
                 .isEmpty());
    const QString importFolder = ProjectPackage::ImportFolder(package);
    ProjectPackage::Unpack(package, importFolder);
    TUser user(path(QStringLiteral("UserConfig")));
    TMusicInfoPool musics;
    TProjectFile::Read(ProjectPackage::FindProjectXml(importFolder), musics, user);
    const QString folder = AddBackslash(importFolder);
    QCOMPARE(musics.list().size(), 2);
    // The Windows path is cut after its last backslash and placed in the import folder; the space
    // in the name survives.
    QCOMPARE(musics.list().at(0)->MusicFile(), folder + QStringLiteral("first song.mp3"));
    QCOMPARE(musics.list().at(0)->MusicIcon(), folder + QStringLiteral("cover.png"));
    // A UNC path with its leading double backslash is handled the same way.
    QCOMPARE(musics.list().at(1)->MusicFile(), folder + QStringLiteral("second.wma"));
    QCOMPARE(musics.list().at(1)->MusicName(), QStringLiteral("Second"));
}

QTEST_GUILESS_MAIN(TestProjectPackage)
#include "test_projectPackage.moc"
