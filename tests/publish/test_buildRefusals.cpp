// What every build refuses, tried through tunevane-build as a careless or hostile user would: a clear message,
// exit code 1, nothing changed, nothing left behind; and builds that are killed or run side by side.
#include "ApkChecks.h"
#include "TestSupport.h"
#include "uAppResource.h"
#include "uBuildChecks.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicConvert.h"
#include "uMusicInfo.h"
#include "uPackageRules.h"
#include "uProjectFile.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {
// The settings and musics of one project file, changed row by row.
struct ProjectDraft
{
    // The package the build checks joins prefix and name with a dot: the rows expect
    // "org.example.1abc" for the name "1abc", and "." when both are empty.
    QString prefix = QStringLiteral("org.example");
    QString name = QStringLiteral("songs");
    // Kept as text so that a row can put a code that is no number, or too big for one, into the
    // file; writeProject writes 3 and swaps in this text afterwards.
    QString versionCode = QStringLiteral("3");
    QString versionName = QStringLiteral("1.0");
    QString appName = QStringLiteral("Songs");
    QString launcherIcon;
    QString background;
    // An empty list makes writeProject use the one fixture song.wav.
    QStringList musics;
    // Matched to musics by position; a music past the end of this list gets an empty icon through
    // QStringList::value.
    QStringList icons;
    // Written into the project's settings, so that the project itself names the destination when
    // no --out is passed, as in onlyAnAppIsReplaced.
    QString apkPath;
};

// Every file below folder with its size and time of change: what "nothing changed" is checked against.
QMap<QString, QString> snapshot(const QString& folder)
{
    // Keyed by path, each value the size and the change time in milliseconds, so that a comparison
    // of two maps shows any file added, removed, resized or rewritten.
    QMap<QString, QString> files;
    // Hidden and System bring in dotfiles, pipes, sockets, devices and dangling links; without
    // FollowSymlinks the links are listed but not walked into, so the rows' links to /proc and to
    // their icons are not followed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        files.insert(info.filePath(),
                     QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
    }
    return files;
}

// The text aapt prints for the app, whose "package:" line carries its name and version code.
QString badging(const QString& apk)
{
    return runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk }).output;
}

// Verifies with a minimum SDK of 19 given, and hands the tool's text back through output when a
// pointer is passed.
bool apksignerAccepts(const QString& apk, QString* output = nullptr)
{
    const ToolRun run
        = runTool(QStringLiteral("apksigner"),
                  { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"), QStringLiteral("19"), apk });
    if (output) {
        *output = run.output;
    }
    // Only an exit code of 0 counts as the signature accepted.
    return run.exitCode == 0;
}
} // namespace

class TestBuildRefusals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesWithAClearMessage_data();
    void refusesWithAClearMessage();
    void oddNamesStillBuildWholeApps();
    void aKilledBuildLeavesTheOldApkOrTheNewOne();
    void aBuildKilledWhileConvertingLeavesNoHalfConversion();
    void aKilledBuildTakesItsMusicToolAlong();
    void buildsAtOnceKeepTheirOwnValues();
    void aNewBuildFolderIsNeverTakenForALeftover();
    void theSharedTemporaryFolderIsNeverTrusted_data();
    void theSharedTemporaryFolderIsNeverTrusted();
    void aMusicSwappedAfterTheChecksNeverReachesTheApp_data();
    void aMusicSwappedAfterTheChecksNeverReachesTheApp();
    void onlyAnAppIsReplaced_data();
    void onlyAnAppIsReplaced();
    void aProjectOfMoreMusicsThanAnAppHoldsIsRefusedInLittleMemory();
    void picturesWithinTheLimitsAreRead();

private:
    // Every fixture lives in the test's temporary folder, which is also the working folder of
    // every build started here.
    QString fixture(const QString& name) const { return m_dir.filePath(name); }
    // Writes a project file at name below the fixture folder and returns its full path.
    QString writeProject(const QString& name, const ProjectDraft& draft) const;
    // Runs the build synchronously with the store password set, and the key password only when one
    // is given.
    ToolRun build(const QStringList& arguments, const QString& keyPassword = QString()) const;
    // Returns a process already started that the caller owns; the tests hold it in a
    // std::unique_ptr and read its merged output themselves.
    QProcess* startBuild(const QString& project, const QString& apk, const QString& programFolder = programDir()) const;
    // What the build's shared scratch folder holds; the tests expect it empty after each build,
    // whether refused, finished or killed.
    QStringList scratchEntries() const;
    // tunevane-build of the program folder, in the fixture folder, with the store password and environment.
    ToolRun buildWith(const QStringList& arguments, QProcessEnvironment environment,
                      const QString& programFolder = programDir()) const;
    // A program folder like the build's whose music tool is script, which finds the real one in
    // TUNEVANE_TEST_REAL_TOOL.
    QString programWithMusicTool(const QString& folder, const QByteArray& script) const;

    // Removed with all its fixtures when the test object goes, so nothing a test makes outlives
    // the run.
    QTemporaryDir m_dir;
    // Set in initTestCase; the builds pass secret123 as its store password and use its alias
    // "release".
    QString m_keystore;
    // The bytes of an app built earlier (a ZIP with a manifest), which a refused build must leave as they were.
    QByteArray m_oldApp;
};

// QtTest runs this before any other slot, so every fixture made here is there for all of them.
void TestBuildRefusals::initTestCase()
{
    // Comes first, since every path below that uses programDir() depends on it.
    useProgramFolderOfBuild();
    // With the English table loaded, the texts built here with Msg match what the build prints,
    // and a changed wording in the table changes both sides alike.
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    QVERIFY(makeMusic(fixture(QStringLiteral("song.wav")), 440));
    // A small valid picture, the usual icon and the base of the truncated and the oversized PNG
    // fixtures.
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 160));
    QVERIFY(picture.save(fixture(QStringLiteral("cover.png"))));
    m_keystore = fixture(QStringLiteral("release.key"));
    // Every build here uses this keystore unless a row puts another in its place.
    makeReleaseKeystore(m_keystore);
    // A manifest in a folder of its own, zipped from inside it, so that the ZIP's only entry is
    // named AndroidManifest.xml with no folder before it.
    QVERIFY(writeFile(fixture(QStringLiteral("old app/AndroidManifest.xml")), "the app built last time"));
    // zip runs in "old app", so "../old.apk" lands at the top of the fixture folder.
    QCOMPARE(runTool(QStringLiteral("zip"),
                     { QStringLiteral("-q"), QStringLiteral("../old.apk"), QStringLiteral("AndroidManifest.xml") },
                     QProcessEnvironment::systemEnvironment(), fixture(QStringLiteral("old app")))
                 .exitCode,
             0);
    // Read once and kept: a refused build must leave exactly these bytes at its destination.
    m_oldApp = readFile(fixture(QStringLiteral("old.apk")));
    // An empty old app would make the "left as it was" comparisons prove nothing.
    QVERIFY(!m_oldApp.isEmpty());
}

QString TestBuildRefusals::writeProject(const QString& name, const ProjectDraft& draft) const
{
    // Only the setters below matter; the file is written by TProjectFile::Write from these
    // settings and the musics.
    TUser settings(fixture(QStringLiteral("unused")));
    settings.setApplicationName(draft.appName);
    settings.setPackagePrefix(draft.prefix);
    settings.setPackageName(draft.name);
    // Always 3 here: the text of draft.versionCode replaces it in the written file below, so that
    // codes no setter takes can still be tried.
    settings.setVersionCode(3);
    settings.setVersionName(draft.versionName);
    settings.setApplicationIcon(draft.launcherIcon);
    settings.setBackgroundImage(draft.background);
    settings.setApkPath(draft.apkPath);
    TMusicInfoPool musics;
    // A draft without musics gets the one good song, so rows that test settings still have a music
    // to pack.
    const QStringList files
        = draft.musics.isEmpty() ? QStringList { fixture(QStringLiteral("song.wav")) } : draft.musics;
    for (int i = 0; i < files.size(); ++i) {
        // Musics are named "Music 1", "Music 2" and so on; value(i) yields an empty icon where the
        // draft lists fewer icons than musics.
        musics.put(files[i], QStringLiteral("Music %1").arg(i + 1), draft.icons.value(i));
    }
    const QString path = fixture(name);
    TProjectFile::Write(path, musics.list(), settings);
    // The version code as it stands in the file, numbers or not.
    QByteArray text = readFile(path);
    // Swaps the written code for the draft's text, e.g. "version code -5" ends as CDATA[-5]; if
    // Write ever wrote the element in another form, replace would find nothing and the file would
    // keep 3.
    text.replace("<VersionCode><![CDATA[3]]></VersionCode>",
                 "<VersionCode><![CDATA[" + draft.versionCode.toUtf8() + "]]></VersionCode>");
    writeFile(path, text);
    return path;
}

// The environment is the test's own plus the passwords, so the build sees the same PATH and tools
// as the test.
ToolRun TestBuildRefusals::build(const QStringList& arguments, const QString& keyPassword) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TUNEVANE_STORE_PASSWORD"), QStringLiteral("secret123"));
    // Without a key password only the store password is passed.
    if (!keyPassword.isEmpty()) {
        environment.insert(QStringLiteral("TUNEVANE_KEY_PASSWORD"), keyPassword);
    }
    return runTool(programDir() + QStringLiteral("tunevane-build"), arguments, environment, m_dir.path());
}

QStringList TestBuildRefusals::scratchEntries() const
{
    // Names only, dot entries left out and hidden ones kept, so a leftover marker file is listed
    // too.
    return QDir(PublishScratchFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void TestBuildRefusals::refusesWithAClearMessage_data()
{
    // row is the tag again, so the test function can pick the fixture for it; expected is either
    // the message text or a keyword that the test function turns into one.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("expected");
    // Each row's tag doubles as its first column.
    const auto row
        = [](const char* tag, const QString& expected) { QTest::newRow(tag) << QString::fromLatin1(tag) << expected; };

    // The message carries the whole package and the part at fault, here "1abc" after
    // "org.example.".
    row("package 1abc", Msg(msgPackagePartStart, { QStringLiteral("org.example.1abc"), QStringLiteral("1abc") }));
    row("package a..b.x", Msg(msgPackageEmptyPart, { QStringLiteral("a..b.x") }));
    row("package a-b", Msg(msgPackageBadCharacter, { QStringLiteral("org.example.a-b"), QStringLiteral("-") }));
    row("package exämple", Msg(msgPackageBadCharacter, { QStringLiteral("org.exämple.x"), QStringLiteral("ä") }));
    row("package dot", Msg(msgPackageEmptyPart, { QStringLiteral(".") }));
    row("package slash", Msg(msgPackageBadCharacter, { QStringLiteral("org.x/y"), QStringLiteral("/") }));
    row("package keyword", Msg(msgPackageJavaKeyword, { QStringLiteral("org.class.x"), QStringLiteral("class") }));
    // 3000000000 is above 2147483647, the largest signed 32-bit number, so it is refused as a
    // version code along with text and negative numbers.
    row("version code 3000000000", Msg(msgBadVersionCode));
    row("version code abc", Msg(msgBadVersionCode));
    row("version code -5", Msg(msgBadVersionCode));
    row("empty version name", Msg(msgNoVersionName));
    row("empty application name", Msg(msgNoAppName));
    // From here on most rows give a keyword, not a message: the message needs the path of a
    // fixture that only the test function makes.
    row("music is a folder", QStringLiteral("folder"));
    row("music is a fifo", QStringLiteral("fifo"));
    row("music is /dev/zero", QStringLiteral("/dev/zero"));
    row("music is /proc/self/environ", QStringLiteral("/proc/self/environ"));
    row("music links to /proc", QStringLiteral("environ link"));
    row("music icon is a fifo", QStringLiteral("icon fifo"));
    row("launcher icon is text", QStringLiteral("text.png"));
    row("launcher icon is empty", QStringLiteral("empty.png"));
    row("launcher icon is svg", QStringLiteral("drawing.svg"));
    row("launcher icon is truncated", QStringLiteral("truncated.png"));
    row("launcher icon overflows huffman", QStringLiteral("huffman-overflow.jpg"));
    row("launcher icon negative allocation", QStringLiteral("negative-allocation.png"));
    row("launcher icon too wide", QStringLiteral("wide.png"));
    row("background huge canvas", QStringLiteral("huge-canvas.gif"));
    row("background is /dev/zero", QStringLiteral("background /dev/zero"));
    row("project is a fifo", QStringLiteral("project fifo"));
    row("project over 64 MB", QStringLiteral("huge project"));
    row("project nested too deep", QStringLiteral("deep project"));
    row("music over 2 GB", QStringLiteral("huge music"));
    row("more than 65000 entries", QStringLiteral("many"));
    row("app over 4 GB", QStringLiteral("four gigabytes"));
    row("out is the music", QStringLiteral("out music"));
    row("out is the keystore", QStringLiteral("out keystore"));
    row("out is the project", QStringLiteral("out project"));
    row("out links to the icon", QStringLiteral("out icon link"));
    row("out is a folder", QStringLiteral("out folder"));
    row("out below a file", QStringLiteral("out below file"));
    // Both password rows expect the same message, so the build does not say which of the two
    // passwords was wrong.
    row("wrong store password", Msg(msgWrongPassword));
    row("wrong key password", Msg(msgWrongPassword));
    row("unknown alias", QStringLiteral("alias"));
    row("keystore is no keystore", QStringLiteral("not a keystore"));
    row("every music missing", Msg(msgNoMusics));
    // 244 letters after "org.example." (12 bytes) make 256 bytes in all.
    row("package of 256 bytes", QStringLiteral("long package"));
    row("music icon is text", QStringLiteral("icon text"));
    row("music icon is svg", QStringLiteral("icon svg"));
    row("music icon is empty", QStringLiteral("icon empty"));
    row("music icon is truncated", QStringLiteral("icon truncated"));
    row("music icon over 64 MB", QStringLiteral("icon huge file"));
    row("music icon claims 100000 pixels a side", QStringLiteral("icon huge canvas"));
    row("music path over 4096 bytes", QStringLiteral("long path"));
    row("keystore cut short", QStringLiteral("keystore cut short"));
}

// Each row builds a small project that is wrong in one way; the rows whose expected text is a keyword make
// their fixture here and know their message then.
void TestBuildRefusals::refusesWithAClearMessage()
{
    // row and tag are the same text; tag names what the branches compare.
    QFETCH(QString, row);
    QFETCH(QString, expected);
    const QString tag = row;
    // One folder per row, named by the hash of its tag, so no row finds another's fixtures.
    const QString folder = AddBackslash(fixture(QStringLiteral("rows/") + QString::number(qHash(tag))));
    QVERIFY(QDir().mkpath(folder));
    // Every fixture of the row is made with this, below the row's folder.
    const auto file = [&](const QString& name) { return folder + name; };

    ProjectDraft draft;
    // By default the app goes into the row's folder; some rows point it at an input or at
    // something that is no file.
    QString apk = file(QStringLiteral("app.apk"));
    QString keystore = m_keystore;
    QString alias = QStringLiteral("release");
    // Empty means the usual store password, secret123, is passed below.
    QString storePassword;
    QString keyPassword;
    QString projectName = QStringLiteral("project.xml");
    // Stays empty unless the row makes the project file itself; otherwise writeProject writes one
    // after the branches.
    QString project;

    // The two lambdas cannot use QVERIFY, whose failure returns from the enclosing function, so
    // they gather their failures here for one check after the branches.
    bool fixturesMade = true;
    const auto fifo = [&](const QString& name) {
        // A pipe nobody writes to: a build that opened and read it would wait for ever.
        fixturesMade &= ::mkfifo(QFile::encodeName(file(name)).constData(), 0600) == 0;
        return file(name);
    };
    // resize grows the new file without writing data, so a file over the limits takes almost no
    // disk where the file system keeps sparse files.
    const auto sparse = [&](const QString& name, qint64 size) {
        QFile big(file(name));
        fixturesMade &= big.open(QIODevice::WriteOnly) && big.resize(size);
        return file(name);
    };

    // Each branch makes the one thing its row gets wrong; every other setting keeps the draft's
    // good default.
    if (tag == QLatin1String("package 1abc")) {
        draft.name = QStringLiteral("1abc");
    } else if (tag == QLatin1String("package a..b.x")) {
        draft.prefix = QStringLiteral("a..b");
        draft.name = QStringLiteral("x");
    } else if (tag == QLatin1String("package a-b")) {
        draft.name = QStringLiteral("a-b");
    } else if (tag == QLatin1String("package exämple")) {
        draft.prefix = QStringLiteral("org.exämple");
        draft.name = QStringLiteral("x");
    } else if (tag == QLatin1String("package dot")) {
        // Both empty leaves the package as the bare dot the row's message names.
        draft.prefix.clear();
        draft.name.clear();
    } else if (tag == QLatin1String("package slash")) {
        draft.prefix = QStringLiteral("org");
        draft.name = QStringLiteral("x/y");
    } else if (tag == QLatin1String("package keyword")) {
        draft.prefix = QStringLiteral("org.class");
        draft.name = QStringLiteral("x");
    } else if (tag.startsWith(QLatin1String("version code "))) {
        // "version code " is 13 characters, so "version code abc" leaves "abc".
        draft.versionCode = tag.mid(13);
    } else if (tag == QLatin1String("empty version name")) {
        // Two spaces count as no version name at all, the same as an empty one.
        draft.versionName = QStringLiteral("  ");
    } else if (tag == QLatin1String("empty application name")) {
        draft.appName.clear();
    } else if (expected == QLatin1String("folder")) {
        // A folder whose name looks like a music file.
        QVERIFY(QDir().mkpath(file(QStringLiteral("album.wav"))));
        draft.musics = { file(QStringLiteral("album.wav")) };
        expected = Msg(msgNotARegularFile, { draft.musics[0] });
    } else if (expected == QLatin1String("fifo")) {
        draft.musics = { fifo(QStringLiteral("pipe.wav")) };
        expected = Msg(msgNotARegularFile, { draft.musics[0] });
    } else if (expected == QLatin1String("/dev/zero") || expected == QLatin1String("/proc/self/environ")) {
        // Names of the system's special files go into the project as they are; neither may be read
        // as a music.
        draft.musics = { expected };
        expected = Msg(msgNotARegularFile, { draft.musics[0] });
    } else if (expected == QLatin1String("environ link")) {
        // The link has a music's name; the message names the link, not what it leads to.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/environ"), file(QStringLiteral("song.mp3"))));
        draft.musics = { file(QStringLiteral("song.mp3")) };
        expected = Msg(msgNotARegularFile, { draft.musics[0] });
    } else if (expected == QLatin1String("icon fifo")) {
        // A good music whose icon is a pipe, so the refusal comes from the icon alone.
        draft.musics = { fixture(QStringLiteral("song.wav")) };
        draft.icons = { fifo(QStringLiteral("cover.png")) };
        expected = Msg(msgNotARegularFile, { draft.icons[0] });
    } else if (tag.startsWith(QLatin1String("launcher icon")) || expected == QLatin1String("huge-canvas.gif")) {
        QString picture = file(expected);
        if (expected == QLatin1String("text.png")) {
            QVERIFY(writeFile(picture, "this is no picture\n"));
        } else if (expected == QLatin1String("empty.png")) {
            QVERIFY(writeFile(picture, QByteArray()));
        } else if (expected == QLatin1String("drawing.svg")) {
            QVERIFY(writeFile(picture,
                              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                              "<rect width=\"10\" height=\"10\"/></svg>"));
        } else if (expected == QLatin1String("wide.png")) {
            // One pixel wider than the build allows and one pixel high; a monochrome image keeps
            // the file tiny.
            QImage wide(MaxPictureSide + 1, 1, QImage::Format_Mono);
            wide.fill(0);
            QVERIFY(wide.save(picture));
        } else if (expected == QLatin1String("truncated.png")) {
            // The first 60 bytes of a good PNG: the signature and header are there, the pixels are
            // not.
            QVERIFY(writeFile(picture, readFile(fixture(QStringLiteral("cover.png"))).left(60)));
        } else {
            // Files too odd to make here come from the test data, under the name the row gives.
            QVERIFY(QFile::copy(testData(QStringLiteral("publish/hostile/") + expected), picture));
        }
        // Only the huge-canvas row sets the background; every other picture here becomes the
        // launcher icon.
        if (tag.startsWith(QLatin1String("background"))) {
            draft.background = picture;
        } else {
            draft.launcherIcon = picture;
        }
        // The canvas a GIF's header claims is never allocated: Qt's limit refuses it.
        expected = expected == QLatin1String("wide.png") ? Msg(msgPictureTooWide, { picture, MaxPictureSide + 1, 1 })
                                                         : Msg(msgNotAPicture, { picture });
    } else if (expected == QLatin1String("background /dev/zero")) {
        draft.background = QStringLiteral("/dev/zero");
        expected = Msg(msgNotARegularFile, { draft.background });
    } else if (expected == QLatin1String("project fifo")) {
        // Setting project here keeps writeProject from replacing the pipe with a real file.
        project = fifo(QStringLiteral("project.xml"));
        expected = Msg(msgNotARegularFile, { project });
    } else if (expected == QLatin1String("huge project")) {
        // One byte over the limit, and sparse, so it costs no real space.
        project = sparse(QStringLiteral("project.xml"), MaxProjectBytes + 1);
        expected = Msg(msgProjectTooLarge, { project });
    } else if (expected == QLatin1String("deep project")) {
        project = file(QStringLiteral("project.xml"));
        // 100000 opening tags and no closing ones: the row expects the build to stop for the
        // depth, not for the missing ends.
        fixturesMade &= writeFile(project, "<?xml version=\"1.0\"?>\n<project>" + QByteArray("<a>").repeated(100000));
        expected = Msg(msgXmlTooDeep, { project, 2 });
    } else if (expected == QLatin1String("huge music")) {
        // One byte over the largest music the build packs.
        draft.musics = { sparse(QStringLiteral("long.wav"), MaxMusicBytes + 1) };
        expected = Msg(msgMusicTooLarge, { draft.musics[0] });
    } else if (expected == QLatin1String("many")) {
        // MaxAppEntries musics alone fill the limit, and the app's own files, such as its manifest
        // and classes.dex, push it over.
        for (int i = 0; i < MaxAppEntries; ++i) {
            draft.musics.append(fixture(QStringLiteral("song.wav")));
        }
        // Only the text before the first placeholder is expected, since the numbers the build
        // fills in are not worked out here.
        expected = MessageTable[msgAppTooLarge].section(u'%', 0, 0);
    } else if (expected == QLatin1String("four gigabytes")) {
        for (const QString& name : { QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav") }) {
            // Each sparse file is 1500000000 bytes; together they make 4500000000, above the
            // 4294967296 bytes of 4 GiB.
            draft.musics.append(sparse(name, 1500000000));
        }
        expected = MessageTable[msgAppTooLarge].section(u'%', 0, 0);
    } else if (expected == QLatin1String("out music")) {
        QVERIFY(QFile::copy(fixture(QStringLiteral("song.wav")), file(QStringLiteral("mine.wav"))));
        draft.musics = { file(QStringLiteral("mine.wav")) };
        // The destination is the very music the project packs.
        apk = draft.musics[0];
        expected = Msg(msgDestinationIsInput, { apk });
    } else if (expected == QLatin1String("out keystore")) {
        QVERIFY(QFile::copy(m_keystore, file(QStringLiteral("mine.key"))));
        keystore = file(QStringLiteral("mine.key"));
        alias = QStringLiteral("release");
        // The destination is the keystore the build signs with.
        apk = keystore;
        expected = Msg(msgDestinationIsInput, { apk });
    } else if (expected == QLatin1String("out project")) {
        // The same path writeProject gives the project below, so the destination is the project
        // file itself.
        apk = file(projectName);
        expected = Msg(msgDestinationIsInput, { apk });
    } else if (expected == QLatin1String("out icon link")) {
        QVERIFY(QFile::copy(fixture(QStringLiteral("cover.png")), file(QStringLiteral("icon.png"))));
        draft.launcherIcon = file(QStringLiteral("icon.png"));
        // The destination is a link to the launcher icon: by name a new file, in truth an input.
        QVERIFY(QFile::link(draft.launcherIcon, file(QStringLiteral("link.apk"))));
        apk = file(QStringLiteral("link.apk"));
        expected = Msg(msgDestinationIsInput, { apk });
    } else if (expected == QLatin1String("out folder")) {
        apk = file(QStringLiteral("folder.apk"));
        // A folder that carries an app's name.
        QVERIFY(QDir().mkpath(apk));
        expected = Msg(msgDestinationIsFolder, { apk });
    } else if (expected == QLatin1String("out below file")) {
        QVERIFY(writeFile(file(QStringLiteral("plain")), "a file, not a folder"));
        // "plain" is a file, so no folder can hold app.apk below it.
        apk = file(QStringLiteral("plain/app.apk"));
        // Passing "%" as the reason and cutting at the first "%" keeps the message up to where the
        // system's own reason would go, which is not predicted here.
        expected
            = Msg(msgDestinationUnwritable, { file(QStringLiteral("plain")), QStringLiteral("%") }).section(u'%', 0, 0);
    } else if (tag == QLatin1String("wrong store password")) {
        storePassword = QStringLiteral("not-the-password");
    } else if (tag == QLatin1String("wrong key password")) {
        keyPassword = QStringLiteral("not-the-key-password");
    } else if (expected == QLatin1String("alias")) {
        // A name the keystore holds no key for.
        alias = QStringLiteral("nobody");
        expected = Msg(msgUnknownAlias, { keystore, alias });
    } else if (expected == QLatin1String("not a keystore")) {
        keystore = file(QStringLiteral("text.key"));
        QVERIFY(writeFile(keystore, "just some words"));
        expected = Msg(msgNotAKeystore, { keystore });
    } else if (expected == QLatin1String("long package")) {
        // 256 - 12 letters, so the whole package, "org.example." included, is 256 bytes.
        draft.name = QString(256 - 12, u'a');
        expected = Msg(msgPackageTooLong, { QStringLiteral("org.example.") + draft.name, MaxPackageBytes });
    } else if (expected.startsWith(QLatin1String("icon "))) {
        // A music's icon goes into the app as it is, and must be a picture as the launcher icon must.
        QString icon = file(QStringLiteral("icon.png"));
        expected = Msg(msgNotAPicture, { icon });
        if (tag.endsWith(QLatin1String("text"))) {
            QVERIFY(writeFile(icon, "this is no picture\n"));
        } else if (tag.endsWith(QLatin1String("svg"))) {
            icon = file(QStringLiteral("icon.svg"));
            QVERIFY(writeFile(icon, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>"));
            expected = Msg(msgNotAPicture, { icon });
        } else if (tag.endsWith(QLatin1String("empty"))) {
            QVERIFY(writeFile(icon, QByteArray()));
        } else if (tag.endsWith(QLatin1String("truncated"))) {
            QVERIFY(writeFile(icon, readFile(fixture(QStringLiteral("cover.png"))).left(60)));
        } else if (tag.contains(QLatin1String("64 MB"))) {
            // One byte over the largest picture file the build reads, and sparse.
            icon = sparse(QStringLiteral("icon.png"), MaxPictureBytes + 1);
            expected = Msg(msgPictureFileTooLarge, { icon });
        } else {
            // A small PNG whose header claims 100000 x 100000 pixels, its checksum made to match.
            QByteArray png = readFile(fixture(QStringLiteral("cover.png")));
            QVERIFY(png.mid(12, 4) == "IHDR");
            char side[4];
            qToBigEndian<quint32>(100000, side);
            png.replace(16, 4, side, 4);
            png.replace(20, 4, side, 4);
            // The chunk's CRC covers its type and its 13 data bytes, 17 bytes from offset 12, and
            // sits at 29, right after the data; without it the file would be refused as broken,
            // not for its size.
            qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)), side);
            png.replace(29, 4, side, 4);
            QVERIFY(writeFile(icon, png));
            // The file is small, so only the size its header claims can be refused.
            expected = Msg(msgPictureTooWide, { icon, 100000, 100000 });
        }
        // The good music carries the row's icon.
        draft.musics = { fixture(QStringLiteral("song.wav")) };
        draft.icons = { icon };
    } else if (expected == QLatin1String("long path")) {
        // An existing music whose path is longer than the system lets a program name at once: it is there, but
        // out of reach, which is no missing music.
        const ToolRun made
            = runTool(QStringLiteral("bash"),
                      { QStringLiteral("-c"),
                        QStringLiteral("cd \"$1\" && for i in $(seq 17); do d=$(printf 'd%.0s' $(seq 250)); "
                                       "mkdir \"$d\" && cd \"$d\" || exit 1; done; cp \"$2\" song.wav"),
                        QStringLiteral("bash"), folder, fixture(QStringLiteral("song.wav")) });
        QCOMPARE(made.exitCode, 0);
        // 17 times 251 bytes are 4267, with the row's folder before them, beyond the 4096 bytes
        // Linux lets one path have.
        QString music = folder;
        for (int i = 0; i < 17; ++i) {
            music += QString(250, u'd') + QLatin1Char('/');
        }
        music += QStringLiteral("song.wav");
        draft.musics = { music };
        // The reason is the system's own text for ENAMETOOLONG, in the local encoding, as the
        // build would have it from the failed call.
        expected = Msg(msgFileUnreadable, { music, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)) });
    } else if (expected == QLatin1String("keystore cut short")) {
        keystore = file(QStringLiteral("cut.key"));
        // The first half of the good keystore's bytes.
        QVERIFY(writeFile(keystore, readFile(m_keystore).left(int(QFileInfo(m_keystore).size() / 2))));
        expected = Msg(msgKeystoreDamaged, { keystore });
    } else if (tag == QLatin1String("every music missing")) {
        // Names in the row's folder that no fixture ever makes.
        draft.musics = { file(QStringLiteral("gone1.wav")), file(QStringLiteral("gone2.wav")) };
    }
    // One check for every pipe and sparse file made above.
    QVERIFY(fixturesMade);
    if (project.isEmpty()) {
        // The same folder as the row's fixtures, so "out project" points the destination at this
        // very file.
        project = writeProject(QStringLiteral("rows/") + QString::number(qHash(tag)) + QLatin1Char('/') + projectName,
                               draft);
    }
    // An older app at the destination, which a refused build must leave as it was.
    const bool oldApk = !QFileInfo::exists(apk) && !QFileInfo(apk).isSymLink() && QFileInfo(apk).absoluteDir().exists()
        && QFileInfo(QFileInfo(apk).absolutePath()).isDir();
    if (oldApk) {
        QVERIFY(writeFile(apk, m_oldApp));
    }

    // Taken after every fixture and the old app are in place, so anything the build writes,
    // changes or removes below the fixture folder shows in the comparison.
    const QMap<QString, QString> before = snapshot(m_dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A row's wrong store password replaces the usual one; the key password is passed only by its
    // own row.
    environment.insert(QStringLiteral("TUNEVANE_STORE_PASSWORD"),
                       storePassword.isEmpty() ? QStringLiteral("secret123") : storePassword);
    if (!keyPassword.isEmpty()) {
        environment.insert(QStringLiteral("TUNEVANE_KEY_PASSWORD"), keyPassword);
    }
    // Unlike startBuild no --sdk is passed, so these refusals come without naming an SDK.
    const ToolRun result = runTool(programDir() + QStringLiteral("tunevane-build"),
                                   { project, QStringLiteral("--keystore"), keystore, QStringLiteral("--alias"), alias,
                                     QStringLiteral("--out"), apk },
                                   environment, m_dir.path());
    // Exactly 1: neither success nor a crash counts as a refusal.
    QVERIFY2(result.exitCode == 1, qPrintable(result.output));
    // On failure both the expected text and what the build printed are shown.
    QVERIFY2(result.output.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + result.output));
    // A refusal is a message, never an exception's text leaking out.
    QVERIFY2(!result.output.contains(QLatin1String("Exception")), qPrintable(result.output));
    // Nothing below the fixture folder may be made, changed or removed by a refused build.
    QCOMPARE(snapshot(m_dir.path()), before);
    // Checked apart from the snapshot so that a change to the old app's bytes of the same size and
    // time would still show.
    if (oldApk) {
        QCOMPARE(readFile(apk), m_oldApp);
    }
    // A refused build leaves no work folder behind either.
    QCOMPARE(scratchEntries(), QStringList());
}

void TestBuildRefusals::oddNamesStillBuildWholeApps()
{
    // A line break in the extension would make an entry apksigner rejects; an APK named like one of the app's
    // own files would once have replaced that file inside the app.
    const QString oddMusic = fixture(QStringLiteral("odd/song.wa\nv"));
    QVERIFY(QDir().mkpath(fixture(QStringLiteral("odd"))));
    QVERIFY(QFile::copy(fixture(QStringLiteral("song.wav")), oddMusic));
    ProjectDraft draft;
    draft.musics = { oddMusic };
    const QString project = writeProject(QStringLiteral("odd/project.xml"), draft);
    // Each name is one of the files inside the app, used here as the APK's own name.
    for (const QString& name : { QStringLiteral("AndroidManifest.xml"), QStringLiteral("classes.dex") }) {
        const QString apk = fixture(QStringLiteral("odd/") + name);
        const ToolRun result = build({ project, QStringLiteral("--keystore"), m_keystore, QStringLiteral("--alias"),
                                       QStringLiteral("release"), QStringLiteral("--out"), apk });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
        QString output;
        QVERIFY2(apksignerAccepts(apk, &output), qPrintable(output));
        // The draft's default package, so the app is the project's and not a stray file.
        QVERIFY2(badging(apk).contains(QLatin1String("package: name='org.example.songs'")), qPrintable(badging(apk)));
        // The music goes in as assets/music1.wav, named by its place in the list, whatever its own
        // name was.
        const QMap<QString, QString> methods = zipMethods(apk);
        QVERIFY(methods.contains(QStringLiteral("assets/music1.wav")));
        QVERIFY(methods.contains(QStringLiteral("AndroidManifest.xml")));
        QVERIFY(methods.contains(QStringLiteral("classes.dex")));
    }
    QCOMPARE(scratchEntries(), QStringList());
}

QProcess* TestBuildRefusals::startBuild(const QString& project, const QString& apk, const QString& programFolder) const
{
    // No parent: each caller takes ownership.
    auto* process = new QProcess();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TUNEVANE_STORE_PASSWORD"), QStringLiteral("secret123"));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_dir.path());
    // The build's progress lines are watched for on one channel, whichever stream it writes them
    // to.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Passes the Android SDK, which build() and buildWith() leave out.
    process->start(programFolder + QStringLiteral("tunevane-build"),
                   { project, QStringLiteral("--keystore"), m_keystore, QStringLiteral("--alias"),
                     QStringLiteral("release"), QStringLiteral("--out"), apk, QStringLiteral("--sdk"), androidSdk() });
    return process;
}

void TestBuildRefusals::aKilledBuildLeavesTheOldApkOrTheNewOne()
{
    // Enough music that every step takes a moment.
    QStringList musics;
    // Four stereo 16-bit 60-second sines at 44100 Hz, about 10584000 bytes each, at 300, 350, 400
    // and 450 Hz.
    for (int i = 0; i < 4; ++i) {
        const QString music = fixture(QStringLiteral("kill/long%1.wav").arg(i));
        QDir().mkpath(fixture(QStringLiteral("kill")));
        QVERIFY(
            runTool(QStringLiteral("sox"),
                    { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                      QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), music, QStringLiteral("synth"),
                      QStringLiteral("60"), QStringLiteral("sine"), QString::number(300 + i * 50) })
                .exitCode
            == 0);
        musics.append(music);
    }
    ProjectDraft draft;
    draft.musics = musics;
    const QString project = writeProject(QStringLiteral("kill/project.xml"), draft);
    const QString apk = fixture(QStringLiteral("kill/app.apk"));
    // A whole first build, so every killed one that follows has an old app at the destination.
    const std::unique_ptr<QProcess> first(startBuild(project, apk));
    // Up to five minutes for the build.
    QVERIFY(first->waitForFinished(300000));
    QVERIFY2(first->exitCode() == 0, first->readAll().constData());
    QString output;
    QVERIFY2(apksignerAccepts(apk, &output), qPrintable(output));

    // Killed as each step begins and in between: the destination always holds a whole, signed app.
    const QList<QByteArray> moments { "Copying the music files", "Packing the app", "Signing the app", "Saving the app",
                                      "Removing the work folder" };
    for (const QByteArray& moment : moments) {
        // 0 ms kills as the line appears, 150 ms a little into the step.
        for (const int delayMs : { 0, 150 }) {
            const std::unique_ptr<QProcess> doomed(startBuild(project, apk));
            QByteArray seen;
            // Reads until the line shows, the build ends, or two minutes pass with no output.
            while (!seen.contains(moment) && doomed->waitForReadyRead(120000)) {
                seen += doomed->readAll();
            }
            // A build that finished before the line showed is no failure; the check after the kill
            // still holds.
            QVERIFY2(seen.contains(moment) || doomed->state() == QProcess::NotRunning, seen.constData());
            QThread::msleep(delayMs);
            // SIGKILL gives the build no chance to tidy up, and a finished build is not killed.
            if (doomed->state() == QProcess::Running && doomed->processId() > 0) {
                ::kill(static_cast<pid_t>(doomed->processId()), SIGKILL);
            }
            doomed->waitForFinished();
            // After every kill the destination still holds an app apksigner accepts, old or new.
            QVERIFY2(apksignerAccepts(apk, &output), qPrintable(moment + ": " + output));
        }
    }
    // The folders the killed builds left are removed by the next build.
    const std::unique_ptr<QProcess> last(startBuild(project, apk));
    QVERIFY(last->waitForFinished(300000));
    QCOMPARE(last->exitCode(), 0);
    QCOMPARE(workFolders(PublishScratchFolder()), QStringList());
    // And so are the halves of APKs they were writing beside the destination.
    QCOMPARE(
        QDir(fixture(QStringLiteral("kill"))).entryList({ QStringLiteral(".app.apk*") }, QDir::Files | QDir::Hidden),
        QStringList());
}

void TestBuildRefusals::aBuildKilledWhileConvertingLeavesNoHalfConversion()
{
    QVERIFY(QDir().mkpath(fixture(QStringLiteral("convert"))));
    const QString wma = fixture(QStringLiteral("convert/long.wma"));
    // Two minutes of tone in WMA, which the build has to convert; an empty result means the tone
    // was made.
    QCOMPARE(makeTone(wma, ffmpegTone(120, { QStringLiteral("-c:a"), QStringLiteral("wmav2") })), QString());
    ProjectDraft draft;
    draft.musics = QStringList { wma };
    const QString project = writeProject(QStringLiteral("convert/project.xml"), draft);
    const QString apk = fixture(QStringLiteral("convert/app.apk"));
    // The folder the build keeps its converted musics in.
    const QDir cache(ConvertedMusicCacheFolder());
    const QStringList entries { QStringLiteral("*.m4a") };

    const std::unique_ptr<QProcess> doomed(startBuild(project, apk));
    QByteArray seen;
    // The kill comes only once the conversion has begun.
    while (!seen.contains("Converting music 1 of 1") && doomed->waitForReadyRead(120000)) {
        seen += doomed->readAll();
    }
    QVERIFY2(seen.contains("Converting music 1 of 1"), seen.constData());
    ::kill(static_cast<pid_t>(doomed->processId()), SIGKILL);
    doomed->waitForFinished();
    // The killed conversion leaves no file in the cache that a later build could take for a whole
    // one.
    QCOMPARE(cache.entryList(entries, QDir::Files), QStringList());

    // The next build converts the music again, whole.
    const std::unique_ptr<QProcess> next(startBuild(project, apk));
    QVERIFY(next->waitForFinished(300000));
    const QByteArray output = next->readAll();
    // The line shows again, so the next build converted the music instead of taking anything from
    // the cache.
    QVERIFY2(next->exitCode() == 0 && output.contains("Converting music 1 of 1"), output.constData());
    // And that conversion is the one file in the cache.
    QCOMPARE(cache.entryList(entries, QDir::Files).size(), 1);
    QString checked;
    QVERIFY2(apksignerAccepts(apk, &checked), qPrintable(checked));
    const QString asset = fixture(QStringLiteral("convert/music1.m4a"));
    // The music taken out of the app, to be measured as a file.
    QVERIFY(writeFile(asset, zipEntry(apk, QStringLiteral("assets/music1.m4a"))));
    // Within 0.05 seconds of the source's length: the whole music, not the part converted before
    // the kill.
    QVERIFY(std::abs(probedSeconds(asset) - probedSeconds(wma)) <= 0.05);
}

void TestBuildRefusals::aKilledBuildTakesItsMusicToolAlong()
{
    // A program folder whose music tool converts for a minute, under a name of its own.
    const QString program = fixture(QStringLiteral("slow program/"));
    // The folders the build's program folder needs, copied from the real one, with the build
    // itself beside them.
    for (const QString& part : { QStringLiteral("Language"), QStringLiteral("Resources"), QStringLiteral("Tools"),
                                 QStringLiteral("Icons") }) {
        QVERIFY(CopyFolderTree(programDir() + part, program + part));
    }
    QVERIFY(QFile::copy(programDir() + QStringLiteral("tunevane-build"), program + QStringLiteral("tunevane-build")));
    // The test's own pid in the name, so only this run's tool is counted.
    const QByteArray marker = "tunevane-music-converting-" + QByteArray::number(QCoreApplication::applicationPid());
    // Asked to check, the script drains its input, answers with one line and exits 0; any other
    // call becomes a 60-second sleep under the marker name, found through exec -a.
    QVERIFY(writeFile(program + QStringLiteral("tunevane-music"),
                      "#!/bin/bash\n"
                      "if [ \"$1\" = check ]; then cat >/dev/null; printf 'converts\\t60\\n'; exit 0; fi\n"
                      "exec -a "
                          + marker + " sleep 60\n"));
    for (const QString& file : { QStringLiteral("tunevane-music"), QStringLiteral("tunevane-build") }) {
        QVERIFY(QFile::setPermissions(program + file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // AIFF: a music whose first bytes leave it to the tool.
    const QString aiff = fixture(QStringLiteral("song.aiff"));
    QCOMPARE(makeTone(aiff, soxTone(0.3)), QString());
    ProjectDraft draft;
    draft.musics = QStringList { aiff };
    const QString project = writeProject(QStringLiteral("slow project.xml"), draft);

    const std::unique_ptr<QProcess> doomed(startBuild(project, fixture(QStringLiteral("slow.apk")), program));
    // Up to a minute for the tool to start, checked every 20 ms.
    QDeadlineTimer started(60000);
    while (processesNamed(marker) == 0 && !started.hasExpired()) {
        QThread::msleep(20);
    }
    // Exactly one tool, so the kill below meets a conversion under way.
    QCOMPARE(processesNamed(marker), 1);
    ::kill(static_cast<pid_t>(doomed->processId()), SIGKILL);
    doomed->waitForFinished();
    // Up to 20 seconds for the tool to end: it must die with the build, not sleep on alone.
    QDeadlineTimer ended(20000);
    while (processesNamed(marker) > 0 && !ended.hasExpired()) {
        QThread::msleep(20);
    }
    QCOMPARE(processesNamed(marker), 0);
}

void TestBuildRefusals::buildsAtOnceKeepTheirOwnValues()
{
    // Each project has a package and version code of its own, so an app that took the other's
    // values would show.
    ProjectDraft one;
    one.name = QStringLiteral("first");
    one.versionCode = QStringLiteral("101");
    ProjectDraft two;
    two.name = QStringLiteral("second");
    two.versionCode = QStringLiteral("202");
    QDir().mkpath(fixture(QStringLiteral("twin")));
    const QString projects[]
        = { writeProject(QStringLiteral("twin/one.xml"), one), writeProject(QStringLiteral("twin/two.xml"), two) };
    const QString expected[] = { QStringLiteral("package: name='org.example.first' versionCode='101'"),
                                 QStringLiteral("package: name='org.example.second' versionCode='202'") };
    // Ten rounds of two builds started side by side, each round writing to apps of its own.
    for (int round = 0; round < 10; ++round) {
        const QString apks[] = { fixture(QStringLiteral("twin/one-%1.apk").arg(round)),
                                 fixture(QStringLiteral("twin/two-%1.apk").arg(round)) };
        const std::unique_ptr<QProcess> a(startBuild(projects[0], apks[0]));
        const std::unique_ptr<QProcess> b(startBuild(projects[1], apks[1]));
        // Both waited on before either's result is judged.
        QVERIFY(a->waitForFinished(300000) && b->waitForFinished(300000));
        QVERIFY2(a->exitCode() == 0, a->readAll().constData());
        QVERIFY2(b->exitCode() == 0, b->readAll().constData());
        for (int i = 0; i < 2; ++i) {
            // Each app carries its own project's name and code, never the other's.
            QVERIFY2(badging(apks[i]).contains(expected[i]), qPrintable(badging(apks[i])));
            QVERIFY(apksignerAccepts(apks[i]));
        }
    }
    // Two builds at once still leave no work folder.
    QCOMPARE(scratchEntries(), QStringList());
}

void TestBuildRefusals::aNewBuildFolderIsNeverTakenForALeftover()
{
    // What killed builds left goes: a build's folder (it carries the mark) that nobody holds. A folder without
    // the mark is none of a build's, and stays.
    const QString left = PublishScratchFolder() + QStringLiteral("MusicPlayer0123456789/");
    QVERIFY(QDir().mkpath(left + QStringLiteral("app/assets")));
    QVERIFY(writeFile(left + QStringLiteral(".tunevane-work-folder"), QByteArray()));
    // The same form of name without the marker, which RemoveStaleBuildFolders must keep.
    const QString unmarked = PublishScratchFolder() + QStringLiteral("MusicPlayer1111111111/");
    QVERIFY(writeFile(unmarked + QStringLiteral("notes.txt"), "mine"));
    RemoveStaleBuildFolders();
    // Only the unmarked folder is still there.
    QCOMPARE(scratchEntries(), QStringList { QStringLiteral("MusicPlayer1111111111") });
    // Removed so that the empty checks below see only what the builds leave.
    QVERIFY(DeleteFolderTree(unmarked));

    // Builds that start remove leftovers while others have only just made their folders.
    const TMusicListResource resource;
    // Read by the other thread on every pass, so it stops soon after the flag is set.
    std::atomic<bool> done = false;
    // Keeps removing leftovers for as long as the rounds below run.
    std::thread crowd([&] {
        while (!done) {
            RemoveStaleBuildFolders();
        }
    });
    int lost = 0;
    // 300 new folders made while the other thread keeps removing leftovers.
    for (int round = 0; round < 300; ++round) {
        // Made and gone within one round; a file written right after it was made must still be
        // there.
        const TBuildFolder folder(&resource);
        // A folder that vanished, or a file that could not be written or did not stay, counts as
        // lost.
        if (!writeFile(folder.path() + QStringLiteral("work.txt"), "busy")
            || !QFileInfo::exists(folder.path() + QStringLiteral("work.txt"))) {
            ++lost;
        }
    }
    // The other thread is stopped and joined before the counts are checked.
    done = true;
    crowd.join();
    QCOMPARE(lost, 0);
    // Neither the 300 folders nor anything else remains once the rounds are done.
    QCOMPARE(scratchEntries(), QStringList());
}

// The environment comes by value, so the caller's copy is left as it was.
ToolRun TestBuildRefusals::buildWith(const QStringList& arguments, QProcessEnvironment environment,
                                     const QString& programFolder) const
{
    // The store password is always set; a key password never is.
    environment.insert(QStringLiteral("TUNEVANE_STORE_PASSWORD"), QStringLiteral("secret123"));
    return runTool(programFolder + QStringLiteral("tunevane-build"), arguments, environment, m_dir.path());
}

QString TestBuildRefusals::programWithMusicTool(const QString& folder, const QByteArray& script) const
{
    // The program folder lies below the fixture folder under the given name.
    const QString program = AddBackslash(fixture(folder));
    // An existing tool means the folder was made by an earlier call or row and is used again; the
    // script of this call is then ignored.
    if (QFileInfo::exists(program + QStringLiteral("tunevane-music"))) {
        return program;
    }
    for (const QString& part : { QStringLiteral("Language"), QStringLiteral("Resources"), QStringLiteral("Tools"),
                                 QStringLiteral("Icons") }) {
        // Any failure returns an empty path, which the caller checks.
        if (!CopyFolderTree(programDir() + part, program + part)) {
            return QString();
        }
    }
    if (!QFile::copy(programDir() + QStringLiteral("tunevane-build"), program + QStringLiteral("tunevane-build"))
        || !writeFile(program + QStringLiteral("tunevane-music"), script)) {
        return QString();
    }
    for (const QString& file : { QStringLiteral("tunevane-music"), QStringLiteral("tunevane-build") }) {
        // The results are not checked; a tool that cannot run shows as a failed build.
        QFile::setPermissions(program + file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return program;
}

void TestBuildRefusals::theSharedTemporaryFolderIsNeverTrusted_data()
{
    // builds tells whether the build must succeed in spite of the setting, or refuse it.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("builds");
    // Another local user makes the folder first, where the build would have made its own.
    QTest::newRow("scratch folder links to a home") << "link" << true;
    QTest::newRow("scratch folder open to all") << "open" << true;
    QTest::newRow("scratch folder of another user") << "other user" << true;
    QTest::newRow("runtime folder open to all") << "open runtime" << true;
    // The last three rows spoil the user's own folder itself, and the build must refuse to work
    // there.
    QTest::newRow("own folder is a link") << "own link" << false;
    QTest::newRow("own folder open to all") << "own open" << false;
    QTest::newRow("own folder of another user") << "other own" << false;
}

void TestBuildRefusals::theSharedTemporaryFolderIsNeverTrusted()
{
    QFETCH(QString, setting);
    QFETCH(bool, builds);
    const bool otherUser = setting.startsWith(QLatin1String("other"));
    // Only root can hand a folder to another user.
    if (otherUser && ::geteuid() != 0) {
        QSKIP("Making a folder of another user needs root.");
    }
    // Files are handed to this user and group in the "other" rows.
    constexpr uid_t nobody = 65534;
    const QString row = AddBackslash(fixture(QStringLiteral("shared/") + QString::number(qHash(setting))));
    // The run's temporary folder is shared, as /tmp is.
    const QString tmp = row + QStringLiteral("tmp");
    QVERIFY(QDir().mkpath(tmp));
    // 01777 lets everyone make files but remove only their own, as in /tmp.
    QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
    // The two places below the row's TMPDIR that the test plants its traps in.
    const QString scratch = tmp + QStringLiteral("/plenko/Tunevane");
    // Named with the effective user id, so it is this user's own folder.
    const QString own = tmp + QStringLiteral("/tunevane-%1").arg(::geteuid());
    // What the links lead to: the victim's own folders.
    const QString home = row + QStringLiteral("home");
    // A letter, and a folder in the home named like a build's, so a build that followed a link and
    // cleared leftovers there would show.
    QVERIFY(writeFile(home + QStringLiteral("/Documents/letter.txt"), "dear"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/MusicPlayerAAAAAAAAAA/app")));
    // Opens a folder to every user.
    const auto openToAll = [](const QString& path) { return ::chmod(QFile::encodeName(path).constData(), 0777) == 0; };
    const auto giveAway
        = [](const QString& path) { return ::chown(QFile::encodeName(path).constData(), nobody, nobody) == 0; };

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without XDG_RUNTIME_DIR and with TMPDIR at the row's tmp, the build is offered only the
    // row's own folders; the open-runtime row puts back a runtime folder open to all.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), tmp);
    QString planted;
    if (setting == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(tmp + QStringLiteral("/plenko")));
        // The scratch folder's place is taken by a link to the home.
        QVERIFY(QFile::link(home, scratch));
    } else if (setting == QLatin1String("open") || setting == QLatin1String("other user")) {
        // What looks like a build's leftover, planted there.
        planted = scratch + QStringLiteral("/MusicPlayerBBBBBBBBBB");
        QVERIFY(writeFile(planted + QStringLiteral("/.tunevane-work-folder"), QByteArray()));
        // Each folder on the way is opened to everyone, and in the other-user row handed away as
        // well.
        for (const QString& folder : { tmp + QStringLiteral("/plenko"), scratch, planted }) {
            QVERIFY(openToAll(folder));
            QVERIFY(!otherUser || giveAway(folder));
        }
        // The marker file is handed away too, so all of the leftover belongs to the other user.
        QVERIFY(!otherUser || giveAway(planted + QStringLiteral("/.tunevane-work-folder")));
    } else if (setting == QLatin1String("open runtime")) {
        const QString runtime = row + QStringLiteral("runtime");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(openToAll(runtime));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    } else if (setting == QLatin1String("own link")) {
        // The user's own folder is a link into the home.
        QVERIFY(QFile::link(home, own));
    } else if (setting == QLatin1String("own open")) {
        QVERIFY(QDir().mkpath(own));
        QVERIFY(openToAll(own));
    } else if (setting == QLatin1String("other own")) {
        QVERIFY(QDir().mkpath(own));
        // Closed to all but its owner, yet owned by another user.
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0700) == 0);
        QVERIFY(giveAway(own));
    }

    const QString project = writeProject(
        QStringLiteral("shared/") + QString::number(qHash(setting)) + QStringLiteral("/project.xml"), ProjectDraft());
    const QString apk = row + QStringLiteral("app.apk");
    const ToolRun result = buildWith({ project, QStringLiteral("--keystore"), m_keystore, QStringLiteral("--alias"),
                                       QStringLiteral("release"), QStringLiteral("--out"), apk },
                                     environment);
    // Nothing the links lead to, and nothing another user made, is touched.
    QCOMPARE(readFile(home + QStringLiteral("/Documents/letter.txt")), QByteArray("dear"));
    // The folder in the home that looks like a build's is still there.
    QVERIFY(QFileInfo(home + QStringLiteral("/MusicPlayerAAAAAAAAAA/app")).isDir());
    // A planted leftover is never removed by this user's build.
    QVERIFY(planted.isEmpty() || QFileInfo(planted).isDir());
    // The refusal rows must fail with the message that names the user's own folder, and write no
    // app.
    if (!builds) {
        QVERIFY2(result.exitCode == 1, qPrintable(result.output));
        QVERIFY2(result.output.contains(Msg(msgPrivateFolderUnsafe, { own })), qPrintable(result.output));
        QVERIFY(!QFileInfo::exists(apk));
        return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    QString checked;
    QVERIFY2(apksignerAccepts(apk, &checked), qPrintable(checked));
    // The build worked in a folder of the user's own, made for it.
    const QString workLine = result.output.split(u'\n').filter(QStringLiteral("Work folder: ")).value(0);
    // tmp with its links resolved, matched against the start of that line.
    const QString ownFolder = QFileInfo(tmp).canonicalFilePath() + QStringLiteral("/tunevane-%1/").arg(::geteuid());
    QVERIFY2(workLine.startsWith(QStringLiteral("Work folder: ") + ownFolder), qPrintable(result.output));
    struct stat status
    {
    };
    // lstat, so a link in place of the folder fails the check below.
    QVERIFY(::lstat(QFile::encodeName(ownFolder).constData(), &status) == 0);
    // A folder owned by this user, with no group or other bits set.
    QVERIFY(S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0);
}

void TestBuildRefusals::aMusicSwappedAfterTheChecksNeverReachesTheApp_data()
{
    QTest::addColumn<QString>("kind");
    // The music is replaced by a link to this process's environment.
    QTest::newRow("link to the environment") << "link";
    QTest::newRow("pipe") << "fifo";
    QTest::newRow("another file") << "other";
}

void TestBuildRefusals::aMusicSwappedAfterTheChecksNeverReachesTheApp()
{
    QFETCH(QString, kind);
    // A music tool that, once it has converted the first music, swaps the second (which goes in as it is) for
    // something else: after every check, before the packing.
    const QString program
        = programWithMusicTool(QStringLiteral("swapping program"),
                               "#!/bin/sh\n"
                               "\"$TUNEVANE_TEST_REAL_TOOL\" \"$@\"\n"
                               "status=$?\n"
                               "if [ \"$1\" = convert ]; then\n"
                               "    rm -f \"$TUNEVANE_TEST_SWAP_FILE\"\n"
                               "    case \"$TUNEVANE_TEST_SWAP_KIND\" in\n"
                               "    link) ln -s /proc/self/environ \"$TUNEVANE_TEST_SWAP_FILE\" ;;\n"
                               "    fifo) mkfifo \"$TUNEVANE_TEST_SWAP_FILE\" ;;\n"
                               "    *) cp \"$TUNEVANE_TEST_SWAP_WITH\" \"$TUNEVANE_TEST_SWAP_FILE\" ;;\n"
                               "    esac\n"
                               "fi\n"
                               "exit $status\n");
    // An empty path means the program folder could not be made.
    QVERIFY(!program.isEmpty());
    const QString row = AddBackslash(fixture(QStringLiteral("swap/") + kind));
    QVERIFY(QDir().mkpath(row));
    // The AIFF is the music that is converted, so the script's swap comes during the build.
    const QString aiff = row + QStringLiteral("first.aiff");
    QCOMPARE(makeTone(aiff, soxTone(0.3)), QString());
    // The WAV goes in unconverted, and is the file swapped.
    const QString wav = row + QStringLiteral("second.wav");
    QVERIFY(QFile::copy(fixture(QStringLiteral("song.wav")), wav));
    ProjectDraft draft;
    draft.musics = { aiff, wav };
    const QString project = writeProject(QStringLiteral("swap/") + kind + QStringLiteral("/project.xml"), draft);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TUNEVANE_TEST_REAL_TOOL"), programDir() + QStringLiteral("tunevane-music"));
    environment.insert(QStringLiteral("TUNEVANE_TEST_SWAP_FILE"), wav);
    environment.insert(QStringLiteral("TUNEVANE_TEST_SWAP_KIND"), kind);
    environment.insert(QStringLiteral("TUNEVANE_TEST_SWAP_WITH"), fixture(QStringLiteral("cover.png")));
    // A cache of this row's own, so that the first music is converted, and the swap made, in every row.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), row + QStringLiteral("cache"));
    const QString apk = row + QStringLiteral("app.apk");
    const ToolRun result = buildWith({ project, QStringLiteral("--keystore"), m_keystore, QStringLiteral("--alias"),
                                       QStringLiteral("release"), QStringLiteral("--out"), apk },
                                     environment, program);
    QVERIFY2(result.exitCode == 1, qPrintable(result.output));
    // A swapped regular file is a changed input; a link or a pipe is not a regular file at all.
    const QString expected
        = kind == QLatin1String("other") ? Msg(msgInputChanged, { wav }) : Msg(msgNotARegularFile, { wav });
    // The message is the last thing the build prints, so it stopped right there.
    QVERIFY2(result.output.trimmed().endsWith(expected), qPrintable(result.output));
    // No app is written from the swapped music.
    QVERIFY(!QFileInfo::exists(apk));
    QCOMPARE(scratchEntries(), QStringList());
}

void TestBuildRefusals::onlyAnAppIsReplaced_data()
{
    QTest::addColumn<QString>("destination");
    // The destination comes from the project's settings rather than from --out.
    QTest::newRow("the project names a file of the user's") << "project dotfile";
    QTest::newRow("a text file") << "text";
    QTest::newRow("a link to a text file") << "text link";
    QTest::newRow("a pipe") << "fifo";
    QTest::newRow("a socket") << "socket";
    QTest::newRow("a device") << "device";
    QTest::newRow("an app with special bits") << "app";
}

void TestBuildRefusals::onlyAnAppIsReplaced()
{
    QFETCH(QString, destination);
    // Only root can make a device node.
    if (destination == QLatin1String("device") && ::geteuid() != 0) {
        QSKIP("Making a device needs root.");
    }
    const QString row = AddBackslash(fixture(QStringLiteral("destination/") + QString::number(qHash(destination))));
    QVERIFY(QDir().mkpath(row));
    // A file of the user's own, by name no app, that the build must leave alone.
    const QString text = row + QStringLiteral(".bashrc");
    QVERIFY(writeFile(text, "alias ll='ls -l'\n"));
    ProjectDraft draft;
    QString apk = row + QStringLiteral("app.apk");
    QString expected;
    // The type the destination must still have after a refused build; a regular file unless a row
    // sets another.
    mode_t kind = S_IFREG;
    if (destination == QLatin1String("project dotfile")) {
        // With apkPath set, no --out is passed below.
        draft.apkPath = text;
        apk = text;
        expected = Msg(msgDestinationNotAnApp, { text });
    } else if (destination == QLatin1String("text")) {
        apk = text;
        expected = Msg(msgDestinationNotAnApp, { text });
    } else if (destination == QLatin1String("text link")) {
        // app.apk is a link to .bashrc, and must stay a link.
        QVERIFY(QFile::link(text, apk));
        expected = Msg(msgDestinationNotAnApp, { apk });
        kind = S_IFLNK;
    } else if (destination == QLatin1String("fifo")) {
        // A pipe in place of the app.
        QVERIFY(::mkfifo(QFile::encodeName(apk).constData(), 0666) == 0);
        expected = Msg(msgDestinationNotAFile, { apk });
        kind = S_IFIFO;
    } else if (destination == QLatin1String("socket")) {
        // Binding a Unix socket makes a socket file at the app's path, which stays once the socket
        // is closed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(apk);
        // The path must fit in sun_path with room left for the terminating zero the
        // brace-initialised address already holds.
        QVERIFY(fd >= 0 && size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);
        expected = Msg(msgDestinationNotAFile, { apk });
        kind = S_IFSOCK;
    } else if (destination == QLatin1String("device")) {
        // A device of its own in the test's folder, the numbers of /dev/null.
        QVERIFY(::mknod(QFile::encodeName(apk).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        expected = Msg(msgDestinationNotAFile, { apk });
        kind = S_IFCHR;
    } else {
        // An old app with setuid and setgid bits: a real app, so it is replaced, but its special
        // bits must not carry over.
        QVERIFY(writeFile(apk, m_oldApp));
        QVERIFY(::chmod(QFile::encodeName(apk).constData(), 06755) == 0);
    }
    const QString project = writeProject(
        QStringLiteral("destination/") + QString::number(qHash(destination)) + QStringLiteral("/p.xml"), draft);
    QStringList arguments { project, QStringLiteral("--keystore"), m_keystore, QStringLiteral("--alias"),
                            QStringLiteral("release") };
    // The project that names its own destination is built without --out.
    if (draft.apkPath.isEmpty()) {
        arguments << QStringLiteral("--out") << apk;
    }
    // buildWith adds the store password to the test's environment.
    const ToolRun result = buildWith(arguments, QProcessEnvironment::systemEnvironment());
    struct stat status
    {
    };
    // The destination itself, not what a link leads to, and it must still exist after the build.
    QVERIFY(::lstat(QFile::encodeName(apk).constData(), &status) == 0);
    // Only the app row expects no message, and so success.
    if (expected.isEmpty()) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
        QString checked;
        QVERIFY2(apksignerAccepts(apk, &checked), qPrintable(checked));
        // Readable and writable as the app it replaces, and nothing more.
        QCOMPARE(status.st_mode & 07777, mode_t(0644));
        return;
    }
    // The other rows must be refused.
    QVERIFY2(result.exitCode == 1, qPrintable(result.output));
    QVERIFY2(result.output.contains(expected), qPrintable(result.output));
    // A link stays a link, a pipe a pipe, a socket a socket and a device a device.
    QCOMPARE(status.st_mode & S_IFMT, kind);
    // The text file is untouched, also in the row where the destination was a link to it.
    QCOMPARE(readFile(text), QByteArray("alias ll='ls -l'\n"));
    QCOMPARE(scratchEntries(), QStringList());
}

void TestBuildRefusals::aProjectOfMoreMusicsThanAnAppHoldsIsRefusedInLittleMemory()
{
    // A small package can carry a project that lists more than a million musics: it is refused while it is read,
    // in a small part of the memory the whole list would take.
    const QString project = fixture(QStringLiteral("million.xml"));
    {
        QFile file(project);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The project's start: its settings and the opening of the music list.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project><config>"
                   "<ApplicationName><![CDATA[Many]]></ApplicationName></config><musics>\n");
        // 36 bytes an entry.
        const QByteArray entry = "<music><![CDATA[song.wav]]></music>\n";
        // 1400000 entries of 36 bytes make 50400000 bytes, with the header and end a little more.
        for (int i = 0; i < 1400000; ++i) {
            QVERIFY(file.write(entry) == entry.size());
        }
        file.write("</musics></project>\n");
    }
    // Under the byte limit, so the refusal is for the number of musics and not for the file's
    // size.
    QVERIFY(QFileInfo(project).size() <= MaxProjectBytes);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TUNEVANE_STORE_PASSWORD"), QStringLiteral("secret123"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before the build starts: 1536 << 20 is 1610612736 bytes of address space,
    // soft and hard limit alike, that the build must refuse the project within.
    process.setChildProcessModifier([] {
        const rlimit limit { rlim_t(1536) << 20, rlim_t(1536) << 20 };
        ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(programDir() + QStringLiteral("tunevane-build"),
                  { project, QStringLiteral("--keystore"), m_keystore, QStringLiteral("--alias"),
                    QStringLiteral("release"), QStringLiteral("--out"), fixture(QStringLiteral("million.apk")) });
    QVERIFY(process.waitForFinished(300000));
    const QString output = QString::fromUtf8(process.readAll());
    // A normal exit with code 1, not a death from running out of memory.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 1, qPrintable(output));
    // The message names the project and the largest number of musics an app holds.
    QVERIFY2(output.contains(Msg(msgProjectTooManyMusics, { project, MaxProjectMusics })), qPrintable(output));
    // No app comes out of the refused project.
    QVERIFY(!QFileInfo::exists(fixture(QStringLiteral("million.apk"))));
}
void TestBuildRefusals::picturesWithinTheLimitsAreRead()
{
    // 8192 pixels a side is the stated limit: such a photo is read, whatever Qt's own limit would say.
    const QString photo = fixture(QStringLiteral("limits/photo.jpg"));
    QVERIFY(QDir().mkpath(fixture(QStringLiteral("limits"))));
    // ImageMagick draws an 8192 x 8192 picture filled with skyblue and saves it as JPEG.
    const ToolRun made
        = runTool(QStringLiteral("convert"),
                  { QStringLiteral("-size"), QStringLiteral("8192x8192"), QStringLiteral("xc:skyblue"), photo });
    QVERIFY2(made.exitCode == 0, qPrintable(made.output));
    ProjectDraft draft;
    draft.launcherIcon = photo;
    const QString project = writeProject(QStringLiteral("limits/project.xml"), draft);
    const QString apk = fixture(QStringLiteral("limits/app.apk"));
    const ToolRun result = build({ project, QStringLiteral("--keystore"), m_keystore, QStringLiteral("--alias"),
                                   QStringLiteral("release"), QStringLiteral("--out"), apk });
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    QString checked;
    QVERIFY2(apksignerAccepts(apk, &checked), qPrintable(checked));
    // The launcher icon as the app holds it, read back as PNG.
    const QImage icon = QImage::fromData(zipEntry(apk, QStringLiteral("res/mipmap-xhdpi-v4/icon.png")), "PNG");
    // Scaled down to 96 x 96 in that folder, whatever the photo's size.
    QCOMPARE(icon.size(), QSize(96, 96));
    // Sky blue (135, 206, 235), give or take what JPEG makes of it.
    QVERIFY(qAbs(icon.pixelColor(48, 48).blue() - 235) <= 4 && qAbs(icon.pixelColor(48, 48).red() - 135) <= 4);
}

// Runs every private slot in the order declared, initTestCase first, under a QCoreApplication.
QTEST_GUILESS_MAIN(TestBuildRefusals)
#include "test_buildRefusals.moc"
