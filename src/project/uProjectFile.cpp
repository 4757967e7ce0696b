#include "uProjectFile.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uUserConfig.h"
#include "uXmlHelper.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString projectKey = QStringLiteral("project");
const QString configKey = QStringLiteral("config");
const QString musicsKey = QStringLiteral("musics");
const QString musicKey = QStringLiteral("music");
const QString musicNameKey = QStringLiteral("musicName");
const QString musicIconKey = QStringLiteral("musicIcon");

int integerOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

// Whatever is there counts, not only regular files: a build then refuses a folder or a device by its name
// instead of the entry vanishing without a word.
bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// "C:\Music\song.mp3" or "\\server\share\song.mp3": absolute on the computer that wrote it.
bool isWindowsPath(const QString& path)
{
    static const QRegularExpression windows(QStringLiteral("^([A-Za-z]:\\\\|\\\\\\\\)"));
    return windows.match(path).hasMatch();
}

// The recorded path when a file is there, else the same file name in the project's folder (which may not
// exist either); found tells whether the answer is there. Each path is looked at once: a project may hold
// thousands of musics.
QString locate(const QString& recordedPath, const QString& projectFolder, bool& found)
{
    found = false;
    if (recordedPath.isEmpty()) {
        return recordedPath;
    }
    if (QFileInfo(recordedPath).isAbsolute() && fileExists(recordedPath)) {
        found = true;
        return recordedPath;
    }
    QString inFolder = projectFolder + recordedPath.mid(recordedPath.lastIndexOf(QLatin1Char('/')) + 1);
    found = fileExists(inFolder);
    // A project or package written on Windows records paths such as C:\Users\me\Music\song.mp3; a backslash
    // may also be part of a file's name here, which the first look covers.
    const qsizetype windows = recordedPath.lastIndexOf(QLatin1Char('\\'));
    if (!found && windows > recordedPath.lastIndexOf(QLatin1Char('/'))) {
        const QString windowsName = projectFolder + recordedPath.mid(windows + 1);
        if (fileExists(windowsName)) {
            found = true;
            return windowsName;
        }
    }
    return inFolder;
}
} // namespace

void TProjectFile::Write(const QString& filePath, const TMusicInfoList& musics, const TUser& user)
{
    TXmlHelper xml(filePath, xhm_write_file);
    xml.CreateRoot(projectKey);
    const QDomElement config = xml.AddEmptyNodeToRoot(configKey);
    xml.AddNodeWithValue(config, QStringLiteral("ApplicationName"), user.ApplicationName());
    xml.AddNodeWithValue(config, QStringLiteral("VersionCode"), QString::number(user.VersionCode()));
    xml.AddNodeWithValue(config, QStringLiteral("VersionName"), user.VersionName());
    xml.AddNodeWithValue(config, QStringLiteral("packageName"), user.packageName());
    xml.AddNodeWithValue(config, QStringLiteral("PackagePrefix"), user.PackagePrefix());
    xml.AddNodeWithValue(config, QStringLiteral("ApplicationIcon"), user.applicationIcon());
    xml.AddNodeWithValue(config, QStringLiteral("BackgroundImage"), user.backgroundImage());
    xml.AddNodeWithValue(config, QStringLiteral("applicationType"), QString::number(user.applicationType()));
    xml.AddNodeWithValue(config, QStringLiteral("keyStorePath"), user.keyStorePath());
    xml.AddNodeWithValue(config, QStringLiteral("newKeyStorePath"), user.newKeyStorePath());
    xml.AddNodeWithValue(config, QStringLiteral("apkPath"), user.apkPath());
    xml.AddNodeWithValue(config, QStringLiteral("admobPublishId"), user.admobPublishId());

    const QDomElement musicsNode = xml.AddEmptyNodeToRoot(musicsKey);
    for (const TMusicInfo* musicInfo : musics) {
        if (musicInfo == nullptr) {
            continue;
        }
        const QDomElement music = xml.AddEmptyNode(musicsNode, musicKey);
        xml.AddValue(music, musicInfo->MusicFile());
        xml.AddAttribute(music, musicNameKey, musicInfo->MusicName());
        xml.AddAttribute(music, musicIconKey, musicInfo->MusicIcon());
    }
    xml.Close();
}

void TProjectFile::Read(const QString& filePath, TMusicInfoPool& musics, TUser& user, TMissingMusics missing)
{
    const TXmlHelper xml(filePath, xhm_read_file, { musicKey, MaxProjectMusics, msgProjectTooManyMusics });
    const QDomElement root = xml.RootNode();
    const QDomElement config = root.firstChildElement(configKey);
    const QDomElement musicsNode = root.firstChildElement(musicsKey);
    // Both parts are checked first, so that a file that is not a project leaves the current one untouched.
    if (config.isNull()) {
        RaiseMessage(msgNotAProject, { filePath, configKey });
    }
    if (musicsNode.isNull()) {
        RaiseMessage(msgNotAProject, { filePath, musicsKey });
    }

    user.setApplicationName(xml.getValueOfChild(config, QStringLiteral("ApplicationName")));
    // A version code that is there but no number becomes 0, which no build takes, rather than a valid-looking 1.
    const QString versionCode = xml.getValueOfChild(config, QStringLiteral("VersionCode")).trimmed();
    user.setVersionCode(versionCode.isEmpty() ? 1 : integerOr(versionCode, 0));
    user.setVersionName(xml.getValueOfChild(config, QStringLiteral("VersionName")));
    user.setPackageName(xml.getValueOfChild(config, QStringLiteral("packageName")));
    user.setPackagePrefix(xml.getValueOfChild(config, QStringLiteral("PackagePrefix")));
    user.setApplicationIcon(xml.getValueOfChild(config, QStringLiteral("ApplicationIcon")));
    user.setBackgroundImage(xml.getValueOfChild(config, QStringLiteral("BackgroundImage")));
    user.setApplicationType(integerOr(xml.getValueOfChild(config, QStringLiteral("applicationType")), 0));
    // A project that names no keystore keeps the one used last: a new keystore would sign no update of an app.
    if (const QString keyStore = xml.getValueOfChild(config, QStringLiteral("keyStorePath")); !keyStore.isEmpty()) {
        user.setKeyStorePath(keyStore);
    }
    user.setNewKeyStorePath(xml.getValueOfChild(config, QStringLiteral("newKeyStorePath")));
    user.setApkPath(xml.getValueOfChild(config, QStringLiteral("apkPath")));
    user.setAdmobPublishId(xml.getValueOfChild(config, QStringLiteral("admobPublishId")));

    musics.Clear();
    const QString projectFolder = AddBackslash(QFileInfo(filePath).absolutePath());
    for (QDomElement music = musicsNode.firstChildElement(musicKey); !music.isNull();
         music = music.nextSiblingElement(musicKey)) {
        const QString recordedFile = xml.getValue(music);
        bool found = false;
        QString musicFile = locate(recordedFile, projectFolder, found);
        if (!found) {
            if (missing == mmDrop) {
                continue;
            }
            musicFile = QFileInfo(recordedFile).isAbsolute() || isWindowsPath(recordedFile) ? recordedFile : musicFile;
        }
        QString musicIcon = locate(xml.getAttribute(music, musicIconKey), projectFolder, found);
        if (!found) {
            musicIcon = DefaultMusicIcon();
        }
        musics.put(musicFile, xml.getAttribute(music, musicNameKey), musicIcon);
    }
}
