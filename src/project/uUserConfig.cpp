/*
 * Loads and saves the TUser settings through one fixed table of name and member-pointer pairs, so
 * the XML load, the INI load and the XML save all use the same names in the same order.
 * LoadConfigs prefers the XML file and turns to the old INI file only when no XML file exists.
 * When the XML file cannot be read, LoadConfigs moves it aside and stores a notice that
 * takeLoadNotice hands out once. CurrentUser starts null and this file never sets it.
 */
#include "uUserConfig.h"

#include "uGlobal.h"
#include "uIniFile.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uXmlHelper.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <utility>

TUser* CurrentUser = nullptr;

namespace {
// Both the root element of the XML file and the section of the INI file.
const QString configsKey = QStringLiteral("Configs");
} // namespace

// One setting of the fixed, ordered list: its name (element name and INI key) and its field.
struct TUserProperty
{
    // Used as the XML element name and as the INI key alike.
    const char* name;
    // Exactly one of text and number is non-null per entry, and that choice picks the string or
    // the integer path in each load and in the save.
    QString TUser::*text;
    int TUser::*number;

    // The count must equal the entries listed; an entry left out would have a null name and two
    // null member pointers.
    static const std::array<TUserProperty, 21>& all();
};

const std::array<TUserProperty, 21>& TUserProperty::all()
{
    // Built once on first use; this order is the order of the elements SaveConfigs writes.
    static const std::array<TUserProperty, 21> properties { {
        { "loadProjectFile", &TUser::m_loadProjectFile, nullptr },
        { "saveProjectFile", &TUser::m_saveProjectFile, nullptr },
        { "loadPackageFile", &TUser::m_loadPackageFile, nullptr },
        { "savePackageFile", &TUser::m_savePackageFile, nullptr },
        { "keyStorePath", &TUser::m_keyStorePath, nullptr },
        { "newKeyStorePath", &TUser::m_newKeyStorePath, nullptr },
        { "apkPath", &TUser::m_apkPath, nullptr },
        { "admobPublishId", &TUser::m_admobPublishId, nullptr },
        { "packageName", &TUser::m_packageName, nullptr },
        { "PackagePrefix", &TUser::m_PackagePrefix, nullptr },
        { "ApplicationName", &TUser::m_ApplicationName, nullptr },
        { "VersionCode", nullptr, &TUser::m_VersionCode },
        { "VersionName", &TUser::m_VersionName, nullptr },
        { "applicationIcon", &TUser::m_applicationIcon, nullptr },
        { "androidSdk", &TUser::m_androidSdk, nullptr },
        { "audioFile", &TUser::m_audioFile, nullptr },
        { "audioFolder", &TUser::m_audioFolder, nullptr },
        { "backgroundImage", &TUser::m_backgroundImage, nullptr },
        { "applicationType", nullptr, &TUser::m_applicationType },
        { "audioIcon", &TUser::m_audioIcon, nullptr },
        { "keyAlias", &TUser::m_keyAlias, nullptr },
    } };
    return properties;
}

namespace {
// Writes value only on success, so text such as "abc" or "12a", or a number out of int range,
// leaves the setting as it was.
bool parseInteger(const QString& text, int* value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (ok) {
        *value = parsed;
    }
    return ok;
}

// A name beside path that no file has yet: path + ".broken-<date>-<time>", numbered when taken.
QString brokenFileName(const QString& path)
{
    // For a path ending in "UserConfig.xml" this gives "UserConfig.xml.broken-" plus the current
    // time as yyyyMMdd-hhmmss.
    const QString base
        = path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString candidate = base;
    // The bare name counts as the first, so a clash within the same second yields "-2", then "-3",
    // and so on.
    for (int number = 2; QFileInfo::exists(candidate); ++number) {
        candidate = base + QLatin1Char('-') + QString::number(number);
    }
    return candidate;
}
} // namespace

// Only the paths are set here; the other fields keep their in-class defaults (VersionName "1.0",
// VersionCode 1, applicationType 0).
TUser::TUser(const QString& basePath)
    : m_userConfigFilePathXml(basePath + QStringLiteral(".xml"))
    , m_userConfigFilePathIni(basePath + QStringLiteral(".ini"))
{
}

QString TUser::DefaultBasePath()
{
    return GetUserDataFolder() + QStringLiteral("UserConfig");
}

void TUser::LoadConfigs()
{
    // Any existing XML file, even an empty or broken one, keeps the INI file from being read.
    if (!QFileInfo::exists(m_userConfigFilePathXml)) {
        LoadConfigs_old();
        return;
    }
    try {
        // Read mode parses in the constructor, so an unreadable or malformed file raises here and
        // no setting has been touched yet.
        const TXmlHelper xml(m_userConfigFilePathXml, xhm_read_file);
        const QDomElement root = xml.RootNode();
        for (const TUserProperty& property : TUserProperty::all()) {
            const QString value = xml.getValueOfChild(root, QString::fromLatin1(property.name));
            // A text setting takes even an empty value, so a missing element clears that string; a
            // number changes only for non-empty text that parses.
            if (property.text != nullptr) {
                this->*property.text = value;
            } else if (!value.isEmpty()) {
                parseInteger(value, &(this->*property.number));
            }
        }
    } catch (const GeneralError& error) {
        // The settings file is the user's: rather than stop the program or overwrite it with the next save,
        // keep it aside for a look and go on with the settings as they are.
        QString keptPath = brokenFileName(m_userConfigFilePathXml);
        // Renaming frees the original name for the next save; when renaming fails, a copy still
        // keeps the contents. When both fail, the notice names the original file.
        if (!QFile::rename(m_userConfigFilePathXml, keptPath) && !QFile::copy(m_userConfigFilePathXml, keptPath)) {
            keptPath = m_userConfigFilePathXml;
        }
        // Kept until takeLoadNotice collects it.
        m_loadNotice = Msg(msgSettingsUnreadable, { keptPath, error.message() });
    }
}

void TUser::LoadConfigs_old()
{
    const TIniFile ini(m_userConfigFilePathIni);
    if (!ini.exists()) {
        return;
    }
    // Only keys present in the section are applied; all other settings keep their current values.
    for (const TUserProperty& property : TUserProperty::all()) {
        const QString key = QString::fromLatin1(property.name);
        if (!ini.ValueExists(configsKey, key)) {
            continue;
        }
        const QString value = ini.ReadString(configsKey, key);
        if (property.text != nullptr) {
            this->*property.text = value;
        } else {
            parseInteger(value, &(this->*property.number));
        }
    }
}

void TUser::SaveConfigs() const
{
    // Nothing reaches the disk until Close, so an exception before it leaves the earlier file
    // untouched.
    TXmlHelper xml(m_userConfigFilePathXml, xhm_write_file);
    xml.CreateRoot(configsKey);
    for (const TUserProperty& property : TUserProperty::all()) {
        // Numbers are written as decimal text, which parseInteger reads back. A text holding
        // "<![CDATA[" or "]]>" loses those markers when written.
        const QString value = property.text != nullptr ? this->*property.text : QString::number(this->*property.number);
        xml.AddNodeWithValueToRoot(QString::fromLatin1(property.name), value);
    }
    xml.Close();
}

QString TUser::takeLoadNotice()
{
    // Hands back the notice and leaves it empty, so each notice is returned only once.
    return std::exchange(m_loadNotice, QString());
}
