/*
 * Tests the general helpers: path and name handling, music file recognition, string splitting, the
 * letter numbering behind unique names, the standard folders and the version string. It also
 * covers folder tree copy and delete, single file copy and the account names. Table-driven tests
 * pair a _data function, which adds the rows, with the test that fetches each row. The file system
 * tests build their trees in a QTemporaryDir with files, links and permissions, then check both
 * what the helper returns and what it left on disk.
 */
#include "TestSupport.h"
#include "uGlobal.h"

#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

class TestGlobal : public QObject
{
    Q_OBJECT

private slots:
    void addBackslash_data();
    void addBackslash();
    void fileNameWithoutExt_data();
    void fileNameWithoutExt();
    void isMusicFile_data();
    void isMusicFile();
    void splitString();
    void removeInvalidFileNameChars();
    void intToLetters_data();
    void intToLetters();
    void makeUniqueName();
    void folderRoots();
    void versionString();
    void copyFolderTree();
    void copyFolderTreeKeepsLinksInside();
    void copyFolderTreeReportsFailureBelow();
    void deleteFolderTreeLeavesLinkTargets();
    void copyFileReplacing();
    void accountNames();
};

void TestGlobal::addBackslash_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // A slash is added only when missing; an empty path stays empty instead of becoming "/".
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("trailing") << "/x/"
                              << "/x/";
    QTest::newRow("plain") << "/x"
                           << "/x/";
}

void TestGlobal::addBackslash()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(AddBackslash(path), expected);
}

void TestGlobal::fileNameWithoutExt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Only the last extension goes, so b.c.mp3 gives b.c. A name whose only dot is its first
    // character counts as all extension and gives an empty result, and a dot in a folder name is
    // no extension.
    QTest::newRow("two dots") << "/a/b.c.mp3"
                              << "b.c";
    QTest::newRow("no extension") << "/a/readme"
                                  << "readme";
    QTest::newRow("hidden") << "/x/.hidden"
                            << "";
    QTest::newRow("dot in folder") << "/a.b/readme"
                                   << "readme";
}

void TestGlobal::fileNameWithoutExt()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FileNameWithoutExt(path), expected);
}

void TestGlobal::isMusicFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");
    // Case is ignored. For mp3, a leading part such as mp matches, and so does an empty extension
    // after a final dot. The rows from flac on must match whole, so fla and o do not. A longer
    // extension, or mp4 or m4v, does not match.
    QTest::newRow("upper case") << "/m/a.MP3" << true;
    QTest::newRow("wav") << "/m/a.wav" << true;
    QTest::newRow("wma") << "/m/a.Wma" << true;
    QTest::newRow("leading part") << "/m/a.mp" << true;
    QTest::newRow("trailing dot") << "/m/a." << true;
    QTest::newRow("no dot") << "/m/a" << false;
    QTest::newRow("dot in folder only") << "/m.mp3/a" << false;
    QTest::newRow("mp4") << "/m/a.mp4" << false;
    QTest::newRow("longer") << "/m/a.mp3x" << false;
    QTest::newRow("wave") << "/m/a.wave" << false;
    QTest::newRow("flac") << "/m/a.flac" << true;
    QTest::newRow("ogg") << "/m/a.OGG" << true;
    QTest::newRow("oga") << "/m/a.oga" << true;
    QTest::newRow("opus") << "/m/a.Opus" << true;
    QTest::newRow("m4a") << "/m/a.m4a" << true;
    QTest::newRow("aac") << "/m/a.AAC" << true;
    QTest::newRow("aiff") << "/m/a.aiff" << true;
    QTest::newRow("aif") << "/m/a.AIF" << true;
    QTest::newRow("leading part of a newer one") << "/m/a.fla" << false;
    QTest::newRow("one letter of a newer one") << "/m/a.o" << false;
    QTest::newRow("longer newer one") << "/m/a.flacx" << false;
    QTest::newRow("m4v") << "/m/a.m4v" << false;
}

void TestGlobal::isMusicFile()
{
    QFETCH(QString, path);
    QFETCH(bool, expected);
    QCOMPARE(IsMusicFile(path), expected);
}

void TestGlobal::splitString()
{
    // Pieces are appended after what target already holds, and empty pieces are kept, a trailing
    // one included.
    QStringList target { QStringLiteral("kept") };
    SplitString(QStringLiteral("a||b"), QStringLiteral("||"), &target);
    QCOMPARE(target, QStringList({ "kept", "a", "b" }));

    target.clear();
    SplitString(QStringLiteral("a,,b"), QStringLiteral(","), &target);
    QCOMPARE(target, QStringList({ "a", "", "b" }));

    target.clear();
    SplitString(QStringLiteral("a,"), QStringLiteral(","), &target);
    QCOMPARE(target, QStringList({ "a", "" }));

    target.clear();
    // An empty string adds no piece at all, and a null target is accepted.
    SplitString(QString(), QStringLiteral(","), &target);
    SplitString(QStringLiteral("x"), QStringLiteral(","), nullptr);
    QVERIFY(target.isEmpty());
}

void TestGlobal::removeInvalidFileNameChars()
{
    QCOMPARE(RemoveInvalidFileNameChars(QStringLiteral("a/b\\c:d*e?f<g>h|i\"j")), QStringLiteral("abcdefghij"));
    QCOMPARE(RemoveInvalidFileNameChars(QStringLiteral("Ünïcode & co")), QStringLiteral("Ünïcode & co"));
}

void TestGlobal::intToLetters_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("expected");
    // Counts in base 26 with no zero digit: 1 is A and 26 is Z, and 27 carries to AA. 52 = 26 + 26
    // is AZ, 702 = 26 × 26 + 26 is ZZ, and 703 is AAA. Zero and negative numbers give an empty
    // string.
    QTest::newRow("negative") << qint64(-5) << "";
    QTest::newRow("zero") << qint64(0) << "";
    QTest::newRow("1") << qint64(1) << "A";
    QTest::newRow("26") << qint64(26) << "Z";
    QTest::newRow("27") << qint64(27) << "AA";
    QTest::newRow("52") << qint64(52) << "AZ";
    QTest::newRow("702") << qint64(702) << "ZZ";
    QTest::newRow("703") << qint64(703) << "AAA";
    // The number of days since 1 January of year 1, plus one, the same count the unique-name check
    // below takes for today.
    QTest::newRow("day of 2024-01-01") << QDate(1, 1, 1).daysTo(QDate(2024, 1, 1)) + 1 << "AOZZR";
}

void TestGlobal::intToLetters()
{
    QFETCH(qint64, number);
    QFETCH(QString, expected);
    QCOMPARE(IntToLetters(number), expected);
}

void TestGlobal::makeUniqueName()
{
    const QString name = MakeUniqueName();
    // At least five capitals, opening with today's day number in letters.
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{5,}$")).match(name).hasMatch(), qPrintable(name));
    QVERIFY(name.startsWith(IntToLetters(QDate(1, 1, 1).daysTo(QDate::currentDate()) + 1)));
}

void TestGlobal::folderRoots()
{
    // The isolated test home stands in for the user's: nothing here may point at the real one.
    const QString home = qEnvironmentVariable("HOME");
    // The user data folder lies under HOME, here the tests' isolated home, and is special folder 5
    // plus a fixed subfolder. Special folder 7 comes back empty, and the temporary folder is
    // TMPDIR with a trailing slash.
    QVERIFY(GetUserDataFolder().startsWith(home));
    QCOMPARE(GetUserDataFolder(), GetSpecialFolder(5) + QStringLiteral("/plenko/Tunevane/"));
    QCOMPARE(GetSpecialFolder(7), QString());
    QCOMPARE(GetTempFolder(), AddBackslash(qEnvironmentVariable("TMPDIR")));
}

void TestGlobal::versionString()
{
    const FileVersion version = GetFileVersion();
    // The form is major.minor.release, a space, then Beta for a pre-release; the pattern below
    // requires the space to stay when there is no Beta.
    const QString expected = QStringLiteral("%1.%2.%3 %4")
                                 .arg(version.major)
                                 .arg(version.minor)
                                 .arg(version.release)
                                 .arg(version.preRelease ? QStringLiteral("Beta") : QString());
    QCOMPARE(GetVersionString(), expected);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+ (Beta)?$")).match(GetVersionString()).hasMatch());
}

void TestGlobal::copyFolderTree()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source/"));
    const QString destination = dir.filePath(QStringLiteral("destination/"));
    // The destination already holds an older a.txt, a subfolder with a stale file and a file of
    // its own, so the test can check which of them survive.
    QVERIFY(writeFile(source + "a.txt", "new a"));
    QVERIFY(writeFile(source + "sub/b.txt", "b"));
    QVERIFY(writeFile(source + ".svn/entries", "svn"));
    QVERIFY(writeFile(source + "sub/.svn", "svn file"));
    QVERIFY(writeFile(source + ".hidden", "hidden"));
    QVERIFY(QDir().mkpath(source + "empty"));
    QVERIFY(writeFile(destination + "a.txt", "old a"));
    QVERIFY(writeFile(destination + "sub/stale.txt", "stale"));
    QVERIFY(writeFile(destination + "untouched.txt", "untouched"));

    // Files are overwritten, and an existing subfolder is replaced, not merged. Files found only
    // in the destination stay, hidden files and empty folders are copied, and .svn is skipped
    // whether it is a folder or a file.
    QVERIFY(CopyFolderTree(source, destination));

    QCOMPARE(readFile(destination + "a.txt"), QByteArray("new a"));
    QCOMPARE(readFile(destination + "sub/b.txt"), QByteArray("b"));
    QCOMPARE(readFile(destination + ".hidden"), QByteArray("hidden"));
    QVERIFY(QFileInfo(destination + "empty").isDir());
    QVERIFY2(!QFileInfo::exists(destination + "sub/stale.txt"), "an existing subfolder is replaced, not merged");
    QVERIFY(QFileInfo::exists(destination + "untouched.txt"));
    QVERIFY(!QFileInfo::exists(destination + ".svn"));
    QVERIFY(!QFileInfo::exists(destination + "sub/.svn"));

    // A missing source is no failure: the call returns true.
    QVERIFY(CopyFolderTree(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("other"))));
}

void TestGlobal::copyFolderTreeKeepsLinksInside()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source/"));
    const QString outside = dir.filePath(QStringLiteral("outside/"));
    const QString destination = dir.filePath(QStringLiteral("destination/"));
    QVERIFY(writeFile(source + "real.txt", "inside"));
    QVERIFY(writeFile(outside + "secret.txt", "secret"));
    // One link to a file inside the source, one to a file outside, one to a folder outside, and
    // one back to the source itself.
    QVERIFY(QFile::link(source + "real.txt", source + "inner-link.txt"));
    QVERIFY(QFile::link(outside + "secret.txt", source + "outer-link.txt"));
    QVERIFY(QFile::link(outside, source + "outer-folder"));
    QVERIFY(QFile::link(source, source + "loop"));

    QVERIFY(CopyFolderTree(source, destination));

    // A link inside the tree is copied as a plain file holding its target's contents; the links
    // leading outside, and the loop, are left out.
    QCOMPARE(readFile(destination + "inner-link.txt"), QByteArray("inside"));
    QVERIFY(!QFileInfo(destination + "inner-link.txt").isSymLink());
    QVERIFY(!QFileInfo::exists(destination + "outer-link.txt"));
    QVERIFY(!QFileInfo::exists(destination + "outer-folder"));
    QVERIFY(!QFileInfo::exists(destination + "loop"));
}

void TestGlobal::copyFolderTreeReportsFailureBelow()
{
    // A file that cannot be copied deep in the tree (here: its path grows past the system's limit) must not
    // leave a partial copy reported as complete.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source/"));
    QVERIFY(writeFile(source + "a.txt", "a"));
    // Each step adds 201 characters until the destination is at least 3900 long. With sub/ and the
    // 200-character name, the deep file's path passes 4100 characters, while a.txt at the top
    // still fits.
    QVERIFY(writeFile(source + "sub/" + QString(200, QLatin1Char('f')), "deep"));
    QString destination = AddBackslash(dir.path());
    while (destination.size() < 3900) {
        destination += QString(200, QLatin1Char('d')) + QLatin1Char('/');
    }
    QVERIFY(QDir().mkpath(destination));

    // false is returned even though a.txt at the top was copied.
    QVERIFY(!CopyFolderTree(source, destination));
    QVERIFY(QFileInfo::exists(destination + "a.txt"));
}

void TestGlobal::deleteFolderTreeLeavesLinkTargets()
{
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree/"));
    const QString outside = dir.filePath(QStringLiteral("outside/"));
    QVERIFY(writeFile(tree + "a/b/c.txt", "c"));
    QVERIFY(writeFile(tree + ".hidden", "h"));
    QVERIFY(writeFile(outside + "keep.txt", "keep"));
    // A link to an outside folder, one to an outside file and a broken link. Each is removed as a
    // link, and the deletion does not follow it to its target.
    QVERIFY(QFile::link(outside, tree + "a/folder-link"));
    QVERIFY(QFile::link(outside + "keep.txt", tree + "file-link"));
    QVERIFY(QFile::link(tree + "nowhere", tree + "broken-link"));

    QVERIFY(DeleteFolderTree(tree));

    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(readFile(outside + "keep.txt"), QByteArray("keep"));
    // Deleting a missing folder returns false.
    QVERIFY(!DeleteFolderTree(dir.filePath(QStringLiteral("missing"))));
}

void TestGlobal::copyFileReplacing()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("song.mp3"));
    const QString destination = dir.filePath(QStringLiteral("copy.mp3"));
    QVERIFY(writeFile(source, "music"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("other")), "other"));
    // destination starts as a link to other.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("other")), destination));
    // A read-only source, as from a read-only medium: the copy keeps the mode and replaces the link, not its target.
    QVERIFY(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    // Returns 0 on success and an errno value on failure, ENOENT both for a missing destination
    // folder and for a missing source.
    QCOMPARE(CopyFileReplacing(source, destination), 0);

    QVERIFY(!QFileInfo(destination).isSymLink());
    QCOMPARE(readFile(destination), QByteArray("music"));
    // The copy takes the source's read-only mode, and other, the old link's target, keeps its own
    // contents.
    QCOMPARE(QFileInfo(destination).permissions(), QFileInfo(source).permissions());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("other"))), QByteArray("other"));
    QCOMPARE(CopyFileReplacing(source, dir.filePath(QStringLiteral("missing/copy.mp3"))), ENOENT);
    QCOMPARE(CopyFileReplacing(dir.filePath(QStringLiteral("none.mp3")), destination), ENOENT);
}

void TestGlobal::accountNames()
{
    // As the system's account database records them (getent reads the same database as the program).
    const ToolRun entry = runTool(QStringLiteral("getent"), { QStringLiteral("passwd"), QString::number(::getuid()) });
    QCOMPARE(entry.exitCode, 0);
    const QStringList fields = entry.output.trimmed().split(QLatin1Char(':'));
    // Fields are separated by colons: the first is the account name, and the fifth is the comment
    // field. The comment's part before the first comma, trimmed, is the full name.
    QVERIFY(fields.size() >= 5);
    QCOMPARE(AccountName(), fields.at(0));
    QCOMPARE(AccountFullName(), fields.at(4).section(QLatin1Char(','), 0, 0).trimmed());
}

QTEST_MAIN(TestGlobal)
#include "test_global.moc"
