/*
 * Checks TProjectFile::Write and TProjectFile::Read against a TUser and a TMusicInfoPool, each
 * test working in a fresh temporary folder made by init(). The helpers fill the twelve project
 * settings with recognisable values and turn settings and pool items into plain lists, so one
 * QCOMPARE checks a whole round trip. Tests that move or delete files first copy fixtures from the
 * test data folder into the temporary one. Other tests cover sparse or invalid files, the cap on
 * music entries, the keystore that outlives a project without one, and a write cut short by a file
 * size limit.
 */
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uProjectFile.h"
#include "uUserConfig.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Every text setting gets the prefix, so values written under one prefix can't be confused with
// values left over from another prefix.
void setProjectSettings(TUser& user, const QString& prefix)
{
    user.setApplicationName(prefix + QStringLiteral("Name"));
    // A negative code checks that the sign survives the round trip, as asserted in
    // emptyListRoundTrip.
    user.setVersionCode(-17);
    user.setVersionName(prefix + QStringLiteral("1.0"));
    user.setPackageName(prefix + QStringLiteral("PKG"));
    user.setPackagePrefix(prefix + QStringLiteral("com.example"));
    user.setApplicationIcon(prefix + QStringLiteral("/icon.png"));
    user.setBackgroundImage(prefix + QStringLiteral("/back.jpg"));
    // Set to 1 so it differs from the default of 0 that a reader falls back to.
    user.setApplicationType(1);
    user.setKeyStorePath(prefix + QStringLiteral("/my.keystore"));
    user.setNewKeyStorePath(prefix + QStringLiteral("/new.keystore"));
    user.setApkPath(prefix + QStringLiteral("/out.apk"));
    user.setAdmobPublishId(prefix + QStringLiteral("pub-1"));
}

// Gathers the twelve project settings as strings, integers through QString::number, so the
// settings of two users compare in one QCOMPARE and a mismatch shows which position differs.
QStringList projectSettings(const TUser& user)
{
    return { user.ApplicationName(), QString::number(user.VersionCode()),
             user.VersionName(),     user.packageName(),
             user.PackagePrefix(),   user.applicationIcon(),
             user.backgroundImage(), QString::number(user.applicationType()),
             user.keyStorePath(),    user.newKeyStorePath(),
             user.apkPath(),         user.admobPublishId() };
}

// Holds a copy of one pool item's three texts. The defaulted operator== compares all three, which
// QCOMPARE needs for lists of Entry.
struct Entry
{
    QString file;
    QString name;
    QString icon;
    bool operator==(const Entry&) const = default;
};

// Keeps the pool's list order, so comparisons also check order and duplicates, not just
// membership.
QList<Entry> entries(const TMusicInfoPool& pool)
{
    QList<Entry> result;
    for (const TMusicInfo* info : pool.list()) {
        result.append({ info->MusicFile(), info->MusicName(), info->MusicIcon() });
    }
    return result;
}

// QTest finds this overload by argument-dependent lookup and uses it to print Entry values when a
// QCOMPARE fails. The three fields are joined by '|'.
char* toString(const Entry& entry)
{
    return QTest::toString(entry.file + QLatin1Char('|') + entry.name + QLatin1Char('|') + entry.icon);
}
} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private:
    // Replaced in init() before each test function, so every test starts in an empty folder and
    // the previous one is deleted with its pointer.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Copies a fixture folder's files into the temporary folder and answers the new folder.
    QString copyFixtures(const QString& fixtureFolder, const QString& target)
    {
        const QString folder = AddBackslash(path(target));
        ForceDirectories(folder);
        const QDir source(testData(fixtureFolder));
        // Copies plain files only. QFile::copy does not overwrite, which is harmless here because
        // each test gets a fresh folder.
        for (const QString& name : source.entryList(QDir::Files)) {
            QFile::copy(source.filePath(name), folder + name);
        }
        return folder;
    }

private slots:
    // Runs once before all tests. The English message table must be loaded because the error tests
    // compare message texts.
    void initTestCase()
    {
        // programDir() is read after this call, here for the language file and later for the
        // default music icon path.
        useProgramFolderOfBuild();
        LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                         QStringLiteral("Strings"));
    }

    // Runs before each test function, so no file written by one test is visible to another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Writing an empty pool must still produce a project root with an empty musics element and all
    // twelve config elements in a fixed order, and reading it back must restore every setting.
    void emptyListRoundTrip()
    {
        TUser user(path(QStringLiteral("UserConfig")));
        setProjectSettings(user, QStringLiteral("a"));
        const QString file = path(QStringLiteral("Empty.xml"));
        // Passes the list of a fresh, empty pool.
        TProjectFile::Write(file, TMusicInfoPool().list(), user);

        QDomDocument document;
        QVERIFY(document.setContent(readFile(file)));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("project"));
        const QDomElement musics = root.firstChildElement(QStringLiteral("musics"));
        QVERIFY(!musics.isNull());
        QVERIFY(!musics.hasChildNodes());
        QStringList names;
        for (QDomElement e = root.firstChildElement(QStringLiteral("config")).firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            names.append(e.tagName());
        }
        QCOMPARE(names,
                 QStringList({ QStringLiteral("ApplicationName"), QStringLiteral("VersionCode"),
                               QStringLiteral("VersionName"), QStringLiteral("packageName"),
                               QStringLiteral("PackagePrefix"), QStringLiteral("ApplicationIcon"),
                               QStringLiteral("BackgroundImage"), QStringLiteral("applicationType"),
                               QStringLiteral("keyStorePath"), QStringLiteral("newKeyStorePath"),
                               QStringLiteral("apkPath"), QStringLiteral("admobPublishId") }));

        // A separate base path means nothing the writer's config holds can leak into the reader.
        TUser loaded(path(QStringLiteral("Other")));
        TMusicInfoPool pool;
        // The entry placed beforehand shows that Read replaces the pool's contents instead of
        // appending to them.
        pool.put(QStringLiteral("/earlier.mp3"), QStringLiteral("earlier"), QString());
        TProjectFile::Read(file, pool, loaded);
        QVERIFY(pool.list().isEmpty());
        QCOMPARE(projectSettings(loaded), projectSettings(user));
        // Checked on its own because the projectSettings comparison goes through text and would
        // not show a lost sign by itself.
        QCOMPARE(loaded.VersionCode(), -17);
    }

    // Settings lose the CDATA markers, music paths keep them; names and attributes arrive unchanged.
    void entriesRoundTrip()
    {
        const QString folder = AddBackslash(path(QStringLiteral("musics")));
        const QString marked = folder + QStringLiteral("odd<![CDATA[name]]>.mp3");
        const QString plain = folder + QStringLiteral("plain song.wav");
        const QString icon = folder + QStringLiteral("cover \"1\".png");
        // The files must exist, because Read by default drops entries whose file it cannot find.
        for (const QString& file : { marked, plain, icon }) {
            QVERIFY(writeFile(file, "x"));
        }
        TMusicInfoPool pool;
        // The name contains '&' and '<', so it has to be escaped inside the attribute.
        pool.put(marked, QStringLiteral("Odd & <marked>"), icon);
        pool.put(plain, QString(), icon);
        // Adding the same file a second time gives a third entry, not a replacement; the count of
        // 3 below depends on that.
        pool.put(marked, QStringLiteral("again"), icon);

        TUser user(path(QStringLiteral("UserConfig")));
        setProjectSettings(user, QString());
        user.setApplicationName(QStringLiteral("My<![CDATA[ ]]>Songs"));
        const QString file = path(QStringLiteral("Songs.xml"));
        TProjectFile::Write(file, pool.list(), user);

        const QString text = QString::fromUtf8(readFile(file));
        // The attribute values are matched as [^"]*, so the match only succeeds if the quotes in
        // the icon name, cover "1".png, are escaped. The regex also fixes musicName before
        // musicIcon.
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("<music musicName=\"[^\"]*\" musicIcon=\"[^\"]*\">"))),
                 3);

        TUser loaded(path(QStringLiteral("Other")));
        TMusicInfoPool read;
        TProjectFile::Read(file, read, loaded);
        // Equal lists mean order, duplicates, the empty name and the marked file name all came
        // back as they went in.
        QCOMPARE(entries(read), entries(pool));
        // The CDATA markers are gone and the space between them stays, so "My<![CDATA[ ]]>Songs"
        // reads as "My Songs".
        QCOMPARE(loaded.ApplicationName(), QStringLiteral("My Songs"));
    }

    // Project settings that the sparse fixture lacks are reset to their defaults instead of
    // keeping the "before" values. androidSdk is not a project setting, so Read leaves it alone.
    void settingsDefaultsWhenAbsent()
    {
        TUser user(path(QStringLiteral("UserConfig")));
        setProjectSettings(user, QStringLiteral("before"));
        user.setAndroidSdk(QStringLiteral("/opt/sdk"));
        TMusicInfoPool pool;
        TProjectFile::Read(testData(QStringLiteral("project/sparse-config.xml")), pool, user);
        QCOMPARE(user.ApplicationName(), QStringLiteral("Sparse"));
        QCOMPARE(user.VersionName(), QStringLiteral("2.0"));
        // "abc" is no version code: it reads as 0, which every build refuses, not as a valid-looking 1.
        QCOMPARE(user.VersionCode(), 0);
        // Goes from the 1 set above back to 0.
        QCOMPARE(user.applicationType(), 0);
        QCOMPARE(user.apkPath(), QString());
        QCOMPARE(user.packageName(), QString());
        QCOMPARE(user.androidSdk(), QStringLiteral("/opt/sdk"));
    }

    // A project moved with its files: every recorded path is gone, each file is found beside the project file.
    void movedProjectLoadsEveryEntry()
    {
        // The copy lands in a folder the fixture's recorded paths don't point to, so only the
        // lookup beside the project file can find the music.
        const QString folder = copyFixtures(QStringLiteral("project/moved"), QStringLiteral("elsewhere"));
        TUser user(path(QStringLiteral("UserConfig")));
        TMusicInfoPool pool;
        TProjectFile::Read(folder + QStringLiteral("Summer.xml"), pool, user);

        const QString defaultIcon = programDir() + QStringLiteral("Icons/music_icon.png");
        QCOMPARE(DefaultMusicIcon(), defaultIcon);
        // Entries come back in file order. The second and third carry the default icon, and the
        // third, a repeat of song1 with no name, is kept as a separate entry.
        const QList<Entry> expected = { { folder + QStringLiteral("song1.mp3"), QStringLiteral("Morning song"),
                                          folder + QStringLiteral("cover1.png") },
                                        { folder + QStringLiteral("song2.wav"), QStringLiteral("Waves"), defaultIcon },
                                        { folder + QStringLiteral("song1.mp3"), QString(), defaultIcon } };
        QCOMPARE(entries(pool), expected);
        QCOMPARE(user.ApplicationName(), QStringLiteral("Summer"));
        QCOMPARE(user.VersionCode(), 3);
        QCOMPARE(user.applicationType(), 1);
        // Settings are not moved the way music paths are: the keystore path stays exactly as the
        // fixture records it.
        QCOMPARE(user.keyStorePath(), QStringLiteral("/home/olduser/keys/release.keystore"));
        QCOMPARE(user.newKeyStorePath(), QString());
    }

    void aProjectWithoutKeystoreKeepsTheOneUsedLast()
    {
        // The keystore is the person's, for every app: a project that names none does not make it forgotten.
        TUser user(path(QStringLiteral("UserConfig")));
        user.setKeyStorePath(QStringLiteral("/home/ann/keys/ann.key"));
        TUser writer(path(QStringLiteral("Writer")));
        writer.setApplicationName(QStringLiteral("No keystore"));
        // The writer never sets a keystore, so none.xml carries an empty one. Unlike apkPath in
        // settingsDefaultsWhenAbsent, that empty value must not overwrite the reader's keystore.
        TProjectFile::Write(path(QStringLiteral("none.xml")), {}, writer);
        TMusicInfoPool pool;
        TProjectFile::Read(path(QStringLiteral("none.xml")), pool, user);
        QCOMPARE(user.keyStorePath(), QStringLiteral("/home/ann/keys/ann.key"));
        // One that names its keystore brings it along.
        writer.setKeyStorePath(QStringLiteral("/home/ann/keys/other.key"));
        TProjectFile::Write(path(QStringLiteral("other.xml")), {}, writer);
        // The same pool is reused, which is fine because Read replaces its contents.
        TProjectFile::Read(path(QStringLiteral("other.xml")), pool, user);
        QCOMPARE(user.keyStorePath(), QStringLiteral("/home/ann/keys/other.key"));
    }

    // With song1.mp3 gone from both its recorded place and the project folder, both entries that
    // name it are dropped by default, and only song2 is left.
    void musicFoundNowhereIsDropped()
    {
        const QString folder = copyFixtures(QStringLiteral("project/moved"), QStringLiteral("elsewhere"));
        QVERIFY(QFile::remove(folder + QStringLiteral("song1.mp3")));
        TUser user(path(QStringLiteral("UserConfig")));
        TMusicInfoPool pool;
        TProjectFile::Read(folder + QStringLiteral("Summer.xml"), pool, user);
        QCOMPARE(pool.list().size(), 1);
        QCOMPARE(pool.list().at(0)->MusicFile(), folder + QStringLiteral("song2.wav"));
    }

    // mmKeep keeps entries whose file is found nowhere. All three stay in file order, and the
    // first keeps its missing path and its name.
    void musicFoundNowhereIsKeptOnRequest()
    {
        const QString folder = copyFixtures(QStringLiteral("project/moved"), QStringLiteral("keeping"));
        QVERIFY(QFile::remove(folder + QStringLiteral("song1.mp3")));
        TUser user(path(QStringLiteral("UserConfig")));
        TMusicInfoPool pool;
        TProjectFile::Read(folder + QStringLiteral("Summer.xml"), pool, user, mmKeep);
        QCOMPARE(pool.list().size(), 3);
        QVERIFY(!QFileInfo::exists(pool.list().at(0)->MusicFile()));
        QCOMPARE(pool.list().at(0)->MusicName(), QStringLiteral("Morning song"));
        QCOMPARE(pool.list().at(1)->MusicFile(), folder + QStringLiteral("song2.wav"));
    }

    // Each row pairs a fixture that is not a usable project with text the error message must
    // contain. absent.xml is a name with no file behind it.
    void notAProjectChangesNothing_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no config") << QStringLiteral("no-config.xml") << QStringLiteral("\"config\"");
        QTest::newRow("no musics") << QStringLiteral("no-musics.xml") << QStringLiteral("\"musics\"");
        QTest::newRow("not well-formed") << QStringLiteral("broken-project.xml") << QStringLiteral("well-formed");
        QTest::newRow("missing") << QStringLiteral("absent.xml") << QStringLiteral("could not be read");
    }

    // Read must raise GeneralError naming the file and the cause, and must leave both the settings
    // and the pool exactly as they were, so checking happens before anything is changed.
    void notAProjectChangesNothing()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, expected);
        TUser user(path(QStringLiteral("UserConfig")));
        setProjectSettings(user, QStringLiteral("kept"));
        const QStringList before = projectSettings(user);
        TMusicInfoPool pool;
        pool.put(QStringLiteral("/kept.mp3"), QStringLiteral("kept"), QString());
        try {
            TProjectFile::Read(testData(QStringLiteral("project/") + fixture), pool, user);
            // Reached only when Read returns normally.
            QFAIL("no error raised");
        } catch (const GeneralError& error) {
            // The message is printed when the check fails, so a wrong wording is visible in the
            // test log.
            QVERIFY2(error.message().contains(expected) && error.message().contains(fixture),
                     qPrintable(error.message()));
        }
        QCOMPARE(projectSettings(user), before);
        QCOMPARE(entries(pool), (QList<Entry> { { QStringLiteral("/kept.mp3"), QStringLiteral("kept"), QString() } }));
    }

    // Tests the boundary: exactly MaxProjectMusics entries load, and one more is refused.
    void aProjectOfMoreMusicsThanAnAppHoldsIsRefused_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("read");
        QTest::newRow("as many as an app holds") << MaxProjectMusics << true;
        QTest::newRow("one more") << MaxProjectMusics + 1 << false;
    }

    // The project is built by hand with count identical entries pointing at a path that doesn't
    // exist. mmKeep stops those entries from being dropped, so the pool size reflects the count.
    void aProjectOfMoreMusicsThanAnAppHoldsIsRefused()
    {
        QFETCH(int, count);
        QFETCH(bool, read);
        const QString file = path(QStringLiteral("many.xml"));
        QByteArray text = "<?xml version=\"1.0\"?>\n<project><config/><musics>\n";
        for (int i = 0; i < count; ++i) {
            text += "<music musicName=\"m\"><![CDATA[/gone/song.wav]]></music>\n";
        }
        QVERIFY(writeFile(file, text + "</musics></project>\n"));
        TUser user(path(QStringLiteral("UserConfig")));
        TMusicInfoPool pool;
        pool.put(QStringLiteral("/kept.mp3"), QStringLiteral("kept"), QString());
        QString error;
        try {
            // Any raised message is caught and kept, so both rows can assert on it below.
            TProjectFile::Read(file, pool, user, mmKeep);
        } catch (const GeneralError& raised) {
            error = raised.message();
        }
        if (read) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // On success the earlier /kept.mp3 entry is replaced, so the pool holds exactly count
            // entries.
            QCOMPARE(pool.list().size(), count);
            return;
        }
        // The refusal must use the exact message with the file and the limit, and the pool keeps
        // its single earlier entry.
        QCOMPARE(error, Msg(msgProjectTooManyMusics, { file, MaxProjectMusics }));
        QCOMPARE(pool.list().size(), 1);
    }

    // The 2000 entries can't fit under the 16384-byte limit, so Write must raise. The earlier
    // project file must stay byte for byte as it was and still load with its three entries and its
    // name.
    void interruptedWriteKeepsEarlierFile()
    {
        const QString folder = copyFixtures(QStringLiteral("project/moved"), QStringLiteral("project"));
        const QString file = folder + QStringLiteral("Summer.xml");
        const QByteArray earlier = readFile(file);

        TMusicInfoPool pool;
        for (int i = 0; i < 2000; ++i) {
            // Every entry names the same existing file. Only the count matters, which makes the
            // output grow past the limit.
            pool.put(folder + QStringLiteral("song1.mp3"), QStringLiteral("Song %1").arg(i), QString());
        }
        TUser user(path(QStringLiteral("UserConfig")));
        setProjectSettings(user, QStringLiteral("new"));
        bool raised = false;
        {
            // The limit exists only inside these braces, so the reads after the block are not
            // subject to it.
            FileSizeLimit limit(16384);
            // Without an active limit the write would succeed and the test would prove nothing.
            QVERIFY(limit.active());
            try {
                TProjectFile::Write(file, pool.list(), user);
            } catch (const GeneralError&) {
                raised = true;
            }
        }
        QVERIFY(raised);
        QCOMPARE(readFile(file), earlier);

        TUser loaded(path(QStringLiteral("Other")));
        TMusicInfoPool read;
        TProjectFile::Read(file, read, loaded);
        QCOMPARE(loaded.ApplicationName(), QStringLiteral("Summer"));
        QCOMPARE(read.list().size(), 3);
    }
};

// Generates a main() that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "test_projectfile.moc"
