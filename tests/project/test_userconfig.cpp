/*
 * Checks that TUser saves and loads its settings file: the 21 settings in a fixed order as CDATA
 * elements, defaults when no file exists, a one-time takeover from an old ini file, removal of
 * CDATA markers, a failed save that leaves the earlier file as it was, and a broken file set aside
 * with a notice. Each test gets its own temporary folder from init(), and basePath() names the
 * config without an extension so the .xml and .ini paths can be derived from it.
 */
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "uLanguage.h"
#include "uUserConfig.h"
#include "uXmlHelper.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The settings in the order of UserConfig.xml.
const QStringList settingNames
    = { QStringLiteral("loadProjectFile"), QStringLiteral("saveProjectFile"), QStringLiteral("loadPackageFile"),
        QStringLiteral("savePackageFile"), QStringLiteral("keyStorePath"),    QStringLiteral("newKeyStorePath"),
        QStringLiteral("apkPath"),         QStringLiteral("admobPublishId"),  QStringLiteral("packageName"),
        QStringLiteral("PackagePrefix"),   QStringLiteral("ApplicationName"), QStringLiteral("VersionCode"),
        QStringLiteral("VersionName"),     QStringLiteral("applicationIcon"), QStringLiteral("androidSdk"),
        QStringLiteral("audioFile"),       QStringLiteral("audioFolder"),     QStringLiteral("backgroundImage"),
        QStringLiteral("applicationType"), QStringLiteral("audioIcon"),       QStringLiteral("keyAlias") };

// Every setting with a value of its own: texts are their names prefixed, the integers 42 and 1.
void setDistinctValues(TUser& user, const QString& prefix)
{
    user.setLoadProjectFile(prefix + QStringLiteral("loadProjectFile"));
    user.setSaveProjectFile(prefix + QStringLiteral("saveProjectFile"));
    user.setLoadPackageFile(prefix + QStringLiteral("loadPackageFile"));
    user.setSavePackageFile(prefix + QStringLiteral("savePackageFile"));
    user.setKeyStorePath(prefix + QStringLiteral("keyStorePath"));
    user.setNewKeyStorePath(prefix + QStringLiteral("newKeyStorePath"));
    user.setApkPath(prefix + QStringLiteral("apkPath"));
    user.setAdmobPublishId(prefix + QStringLiteral("admobPublishId"));
    user.setPackageName(prefix + QStringLiteral("packageName"));
    user.setPackagePrefix(prefix + QStringLiteral("PackagePrefix"));
    user.setApplicationName(prefix + QStringLiteral("ApplicationName"));
    user.setVersionCode(42);
    user.setVersionName(prefix + QStringLiteral("VersionName"));
    user.setApplicationIcon(prefix + QStringLiteral("applicationIcon"));
    user.setAndroidSdk(prefix + QStringLiteral("androidSdk"));
    user.setAudioFile(prefix + QStringLiteral("audioFile"));
    user.setAudioFolder(prefix + QStringLiteral("audioFolder"));
    user.setBackgroundImage(prefix + QStringLiteral("backgroundImage"));
    user.setApplicationType(1);
    user.setAudioIcon(prefix + QStringLiteral("audioIcon"));
    user.setKeyAlias(prefix + QStringLiteral("keyAlias"));
}

// Same order as settingNames, so position i here matches the i-th element of the saved file.
// Integers go through QString::number.
QStringList values(const TUser& user)
{
    return { user.loadProjectFile(),
             user.saveProjectFile(),
             user.loadPackageFile(),
             user.savePackageFile(),
             user.keyStorePath(),
             user.newKeyStorePath(),
             user.apkPath(),
             user.admobPublishId(),
             user.packageName(),
             user.PackagePrefix(),
             user.ApplicationName(),
             QString::number(user.VersionCode()),
             user.VersionName(),
             user.applicationIcon(),
             user.androidSdk(),
             user.audioFile(),
             user.audioFolder(),
             user.backgroundImage(),
             QString::number(user.applicationType()),
             user.audioIcon(),
             user.keyAlias() };
}

// Twenty-one empty strings except position 11 (VersionCode) as "1", 12 (VersionName) as "1.0" and
// 18 (applicationType) as "0", matching the positions in values().
QStringList defaultValues()
{
    QStringList result(21);
    result[11] = QStringLiteral("1");
    result[12] = QStringLiteral("1.0");
    result[18] = QStringLiteral("0");
    return result;
}
} // namespace

class TestUserConfig : public QObject
{
    Q_OBJECT

private:
    // Replaced before each test function, so every test starts in an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString basePath() const { return m_dir->filePath(QStringLiteral("UserConfig")); }
    QString xmlPath() const { return basePath() + QStringLiteral(".xml"); }

private slots:
    void initTestCase()
    {
        useProgramFolderOfBuild();
        LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                         QStringLiteral("Strings"));
        // Tests start with no current user set; currentUserIsTheProgramsOwn clears it again
        // afterwards.
        QVERIFY(CurrentUser == nullptr);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // With neither an xml nor an ini file, loading gives every default and leaves no notice.
    void defaultsWithoutFiles()
    {
        TUser user(basePath());
        QCOMPARE(user.userConfigFilePathXml(), xmlPath());
        QCOMPARE(user.userConfigFilePathIni(), basePath() + QStringLiteral(".ini"));
        user.LoadConfigs();
        QCOMPARE(values(user), defaultValues());
        QVERIFY(user.takeLoadNotice().isEmpty());
        QVERIFY(TUser::DefaultBasePath().endsWith(QStringLiteral("/plenko/Tunevane/UserConfig")));
        // The default location lies under the user data folder and ends in a fixed subpath.
        QVERIFY(TUser::DefaultBasePath().startsWith(GetUserDataFolder()));
    }

    // Each setting becomes one element with exactly one CDATA child, in settingNames order. An
    // empty setting still gets its element, with empty text.
    void savesEverySettingInOrder()
    {
        TUser user(basePath());
        setDistinctValues(user, QStringLiteral("/x/"));
        user.setAudioFolder(QString());
        user.SaveConfigs();

        QDomDocument document;
        QVERIFY(document.setContent(readFile(xmlPath())));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("Configs"));
        QStringList names;
        for (QDomElement element = root.firstChildElement(); !element.isNull();
             element = element.nextSiblingElement()) {
            names.append(element.tagName());
            // Exactly one child means the value is not split into several sections or mixed with
            // plain text.
            QCOMPARE(element.childNodes().count(), 1);
            QVERIFY(element.firstChild().isCDATASection());
        }
        QCOMPARE(names, settingNames);
        QCOMPARE(root.firstChildElement(QStringLiteral("VersionCode")).text(), QStringLiteral("42"));
        QCOMPARE(root.firstChildElement(QStringLiteral("audioFolder")).text(), QString());

        TUser loaded(basePath());
        loaded.LoadConfigs();
        // The new TUser reads the file just written, so every value must survive the round trip.
        QCOMPARE(values(loaded), values(user));
    }

    // Elements in another order, some absent, a version code that is no integer.
    void loadsWhatTheFileHolds()
    {
        QVERIFY(QFile::copy(testData(QStringLiteral("project/UserConfig-reordered.xml")), xmlPath()));
        TUser user(basePath());
        setDistinctValues(user, QStringLiteral("before-"));
        // Set to 7 so the check below shows that a version code that is not an integer leaves the
        // current value alone, unlike a project file, which reads it as 0.
        user.setVersionCode(7);
        user.LoadConfigs();

        QCOMPARE(user.ApplicationName(), QStringLiteral("Reordered"));
        QCOMPARE(user.VersionName(), QStringLiteral("3.1"));
        QCOMPARE(user.PackagePrefix(), QStringLiteral("com.example"));
        QCOMPARE(user.apkPath(), QStringLiteral("/home/user/out/Summer.apk"));
        QCOMPARE(user.audioIcon(), QStringLiteral("/home/user/Pictures/note.png"));
        QCOMPARE(user.loadProjectFile(), QStringLiteral("/home/user/Documents/plenko/Tunevane/Projects/Summer.xml"));
        QCOMPARE(user.VersionCode(), 7);
        QCOMPARE(user.applicationType(), 1);
        // These three were set before loading and end up empty.
        QCOMPARE(user.androidSdk(), QString());
        QCOMPARE(user.saveProjectFile(), QString());
        QCOMPARE(user.backgroundImage(), QString());
        // An unusual but well-formed file raises no notice.
        QVERIFY(user.takeLoadNotice().isEmpty());
    }

    // With no xml file, settings come from the old ini once. After the first save the xml file
    // wins: later edits to the ini are ignored, and the ini is neither changed nor removed.
    void legacyIniTakenOverOnce()
    {
        const QString iniPath = basePath() + QStringLiteral(".ini");
        QVERIFY(QFile::copy(testData(QStringLiteral("project/UserConfig.ini")), iniPath));
        {
            TUser user(basePath());
            user.setApkPath(QStringLiteral("/kept.apk"));
            user.setApplicationType(1);
            user.LoadConfigs();
            QCOMPARE(user.loadProjectFile(), QStringLiteral("/home/user/old/Project.xml"));
            QCOMPARE(user.ApplicationName(), QStringLiteral("Old Songs"));
            QCOMPARE(user.VersionCode(), 12);
            QCOMPARE(user.VersionName(), QStringLiteral("2.5"));
            QCOMPARE(user.androidSdk(), QStringLiteral("/opt/android-sdk"));
            QCOMPARE(user.audioIcon(), QStringLiteral("/home/user/old/icon.png"));
            // Absent keys and a key that is no integer keep the values as they were.
            QCOMPARE(user.apkPath(), QStringLiteral("/kept.apk"));
            QCOMPARE(user.applicationType(), 1);
            user.SaveConfigs();
        }
        // The save must produce a well-formed xml file, which the next load then prefers.
        QVERIFY(QDomDocument().setContent(readFile(xmlPath())));

        QVERIFY(writeFile(iniPath, "[Configs]\nApplicationName=Changed later\nVersionCode=99\n"));
        TUser user(basePath());
        user.LoadConfigs();
        QCOMPARE(user.ApplicationName(), QStringLiteral("Old Songs"));
        QCOMPARE(user.VersionCode(), 12);
        // The ini bytes are compared exactly, so any rewrite or cleanup of it would fail the test.
        QCOMPARE(readFile(iniPath), QByteArray("[Configs]\nApplicationName=Changed later\nVersionCode=99\n"));
    }

    // Marker removal ignores letter case ("cdata") and also strips a stray "]]>", both inside a
    // name and in the middle of a path.
    void markersRemovedFromSettings()
    {
        TUser user(basePath());
        user.setApplicationName(QStringLiteral("My<![cdata[ ]]>Songs]]>"));
        user.setAndroidSdk(QStringLiteral("/opt/sdk]]>/"));
        user.SaveConfigs();
        TUser loaded(basePath());
        loaded.LoadConfigs();
        QCOMPARE(loaded.ApplicationName(), QStringLiteral("My Songs"));
        QCOMPARE(loaded.androidSdk(), QStringLiteral("/opt/sdk/"));
    }

    void interruptedSaveKeepsEarlierFile()
    {
        TUser user(basePath());
        setDistinctValues(user, QStringLiteral("earlier-"));
        user.SaveConfigs();
        const QByteArray earlier = readFile(xmlPath());

        // Prefixes of 20000 characters push the file far past the 8192-byte limit set below.
        setDistinctValues(user, QString(20000, QLatin1Char('n')));
        bool raised = false;
        {
            // The limit exists only inside these braces, so the checks below can read and load
            // freely.
            FileSizeLimit limit(8192);
            QVERIFY(limit.active());
            try {
                user.SaveConfigs();
            } catch (const GeneralError&) {
                raised = true;
            }
        }
        QVERIFY(raised);
        // The failed save leaves the earlier file byte for byte.
        QCOMPARE(readFile(xmlPath()), earlier);
        // Only UserConfig.xml is left in the folder, so a failed save leaves no other file behind.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { QStringLiteral("UserConfig.xml") });

        TUser loaded(basePath());
        loaded.LoadConfigs();
        QCOMPARE(loaded.ApplicationName(), QStringLiteral("earlier-ApplicationName"));
    }

    // The folder named in the base path does not exist, and saving must raise GeneralError.
    void saveIntoMissingFolderRaises()
    {
        TUser user(m_dir->filePath(QStringLiteral("missing/UserConfig")));
        QVERIFY_THROWS_EXCEPTION(GeneralError, user.SaveConfigs());
    }

    // A config that can't be parsed is renamed to UserConfig.xml.broken-* with its bytes
    // unchanged, and defaults are loaded. The ini present next to it is not taken over, since all
    // values stay at their defaults.
    void brokenFileKeptAsideWithDefaults()
    {
        const QByteArray broken = readFile(testData(QStringLiteral("project/UserConfig-broken.xml")));
        QVERIFY(writeFile(xmlPath(), broken));
        QVERIFY(QFile::copy(testData(QStringLiteral("project/UserConfig.ini")), basePath() + QStringLiteral(".ini")));

        TUser user(basePath());
        user.LoadConfigs();
        QCOMPARE(values(user), defaultValues());
        QVERIFY(!QFileInfo::exists(xmlPath()));
        const QStringList kept
            = QDir(m_dir->path()).entryList({ QStringLiteral("UserConfig.xml.broken-*") }, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = m_dir->filePath(kept.first());
        QCOMPARE(readFile(keptPath), broken);

        // The notice names the kept file and mentions default settings; reading it once clears it.
        const QString notice = user.takeLoadNotice();
        QVERIFY2(notice.contains(keptPath), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("default settings")), qPrintable(notice));
        QVERIFY(user.takeLoadNotice().isEmpty());

        // The next save starts a sound file; the kept one stays.
        user.setApplicationName(QStringLiteral("Fresh"));
        user.SaveConfigs();
        TUser next(basePath());
        next.LoadConfigs();
        QCOMPARE(next.ApplicationName(), QStringLiteral("Fresh"));
        QVERIFY(next.takeLoadNotice().isEmpty());
        // The new save writes UserConfig.xml and leaves the kept copy untouched.
        QCOMPARE(readFile(keptPath), broken);
    }

    // CurrentUser is a plain pointer: a change through it shows on the object itself. It is reset
    // to null because user is destroyed at the end of this function.
    void currentUserIsTheProgramsOwn()
    {
        TUser user(basePath());
        CurrentUser = &user;
        CurrentUser->setVersionCode(5);
        QCOMPARE(user.VersionCode(), 5);
        CurrentUser = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestUserConfig)
#include "test_userconfig.moc"
