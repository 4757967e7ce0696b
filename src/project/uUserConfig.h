#pragma once

#include <QString>

// The user's settings: remembered dialog paths, the keystore and key used last, the Android SDK folder and the app
// settings of the current project. Kept in UserConfig.xml in the per-user data folder (root "Configs", one value
// element per setting in the fixed order of the list); an older UserConfig.ini there is taken over while no XML file
// exists.
class TUser
{
public:
    // The two files are basePath + ".xml" and basePath + ".ini"; all settings start at their defaults.
    explicit TUser(const QString& basePath);

    // The base path the program uses: GetUserDataFolder() + "UserConfig".
    static QString DefaultBasePath();

    // Loads UserConfig.xml, or UserConfig.ini when the XML file does not exist. An XML file that cannot be
    // read or parsed is moved aside (UserConfig.xml.broken-<date>-<time>), the settings keep their values and
    // takeLoadNotice() then holds the text to show the user. Raises nothing.
    void LoadConfigs();
    // Takes the values of section "Configs" of UserConfig.ini; a missing file or key changes nothing.
    void LoadConfigs_old();
    // Writes all settings to UserConfig.xml atomically. Raises GeneralError when the file cannot be written;
    // an earlier file is then left as it was.
    void SaveConfigs() const;

    // The message for the user left by the last LoadConfigs (empty when there is none); clears it.
    QString takeLoadNotice();

    const QString& userConfigFilePathXml() const { return m_userConfigFilePathXml; }
    const QString& userConfigFilePathIni() const { return m_userConfigFilePathIni; }

    const QString& loadProjectFile() const { return m_loadProjectFile; }
    void setLoadProjectFile(const QString& value) { m_loadProjectFile = value; }
    const QString& saveProjectFile() const { return m_saveProjectFile; }
    void setSaveProjectFile(const QString& value) { m_saveProjectFile = value; }
    const QString& loadPackageFile() const { return m_loadPackageFile; }
    void setLoadPackageFile(const QString& value) { m_loadPackageFile = value; }
    const QString& savePackageFile() const { return m_savePackageFile; }
    void setSavePackageFile(const QString& value) { m_savePackageFile = value; }
    const QString& keyStorePath() const { return m_keyStorePath; }
    void setKeyStorePath(const QString& value) { m_keyStorePath = value; }
    // The alias of the key used last in keyStorePath(); never its password, which is kept nowhere.
    const QString& keyAlias() const { return m_keyAlias; }
    void setKeyAlias(const QString& value) { m_keyAlias = value; }
    const QString& newKeyStorePath() const { return m_newKeyStorePath; }
    void setNewKeyStorePath(const QString& value) { m_newKeyStorePath = value; }
    const QString& apkPath() const { return m_apkPath; }
    void setApkPath(const QString& value) { m_apkPath = value; }
    const QString& admobPublishId() const { return m_admobPublishId; }
    void setAdmobPublishId(const QString& value) { m_admobPublishId = value; }
    const QString& packageName() const { return m_packageName; }
    void setPackageName(const QString& value) { m_packageName = value; }
    const QString& PackagePrefix() const { return m_PackagePrefix; }
    void setPackagePrefix(const QString& value) { m_PackagePrefix = value; }
    const QString& ApplicationName() const { return m_ApplicationName; }
    void setApplicationName(const QString& value) { m_ApplicationName = value; }
    int VersionCode() const { return m_VersionCode; }
    void setVersionCode(int value) { m_VersionCode = value; }
    const QString& VersionName() const { return m_VersionName; }
    void setVersionName(const QString& value) { m_VersionName = value; }
    const QString& applicationIcon() const { return m_applicationIcon; }
    void setApplicationIcon(const QString& value) { m_applicationIcon = value; }
    const QString& androidSdk() const { return m_androidSdk; }
    void setAndroidSdk(const QString& value) { m_androidSdk = value; }
    const QString& audioFile() const { return m_audioFile; }
    void setAudioFile(const QString& value) { m_audioFile = value; }
    const QString& audioFolder() const { return m_audioFolder; }
    void setAudioFolder(const QString& value) { m_audioFolder = value; }
    const QString& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QString& value) { m_backgroundImage = value; }
    int applicationType() const { return m_applicationType; }
    void setApplicationType(int value) { m_applicationType = value; }
    const QString& audioIcon() const { return m_audioIcon; }
    void setAudioIcon(const QString& value) { m_audioIcon = value; }

private:
    QString m_userConfigFilePathXml;
    QString m_userConfigFilePathIni;
    QString m_apkPath;
    QString m_savePackageFile;
    QString m_keyStorePath;
    QString m_keyAlias;
    QString m_newKeyStorePath;
    QString m_admobPublishId;
    QString m_packageName;
    QString m_loadProjectFile;
    QString m_saveProjectFile;
    QString m_VersionName = QStringLiteral("1.0");
    int m_VersionCode = 1;
    QString m_PackagePrefix;
    QString m_ApplicationName;
    QString m_loadPackageFile;
    QString m_applicationIcon;
    QString m_androidSdk;
    QString m_audioFolder;
    QString m_audioFile;
    QString m_backgroundImage;
    int m_applicationType = 0;
    QString m_audioIcon;
    QString m_loadNotice;

    friend struct TUserProperty;
};

// The program's settings; nullptr until the program (or a test, or the command-line builder) creates one.
extern TUser* CurrentUser;
