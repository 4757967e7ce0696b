// The music assets of the built app: musics, their icons, the default icon and musics.xml.
#include "uBuildChecks.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uPublish.h"
#include "uUserConfig.h"
#include "uXmlHelper.h"

#include <QFile>
#include <QFileInfo>

int TPublish::CopyFileChecked(const QString& source, const QString& destination)
{
    if (!QFileInfo::exists(source)) {
        RaiseMessage(msgFileMissing, { source });
    }
    return CopyFileReplacing(source, destination);
}

void TPublish::CopyMusicAssets(const QString& assetsFolder, const QString& publishId)
{
    const QString folder = AddBackslash(assetsFolder);
    const QString listFile = folder + QStringLiteral("musics.xml");
    TMusicInfoPool assets;

    const QString defaultIcon = DefaultMusicIcon();
    const QString defaultIconAsset = folder + QStringLiteral("default_icon.png");
    if (const int error = CopyFileChecked(defaultIcon, defaultIconAsset); error != 0) {
        RaiseMessage(msgIconCopyFailed, { defaultIcon, defaultIconAsset, error });
    }

    int i = 0;
    const TMusicInfoList musics = FmusicPool != nullptr ? FmusicPool->list() : TMusicInfoList();
    for (const TMusicInfo* entry : musics) {
        ++i;
        auto copy = std::make_unique<TMusicInfo>();
        copy->Copy(*entry);

        const QString musicName = QStringLiteral("music%1").arg(i) + AssetExtension(entry->MusicFile());
        const QString musicPath = folder + musicName;
        if (const int error = CopyFileChecked(entry->MusicFile(), musicPath); error != 0) {
            RaiseMessage(msgMusicCopyFailed, { entry->MusicFile(), musicPath, error });
        }
        copy->setMusicFile(musicName);

        if (!entry->MusicIcon().isEmpty()) {
            const QString iconName = QStringLiteral("musicicon%1").arg(i) + AssetExtension(entry->MusicIcon());
            const QString iconPath = folder + iconName;
            if (const int error = CopyFileChecked(entry->MusicIcon(), iconPath); error != 0) {
                RaiseMessage(msgIconCopyFailed, { entry->MusicIcon(), iconPath, error });
            }
            copy->setMusicIcon(iconName);
        }
        assets.put(copy.release());
    }
    WriteMusicsXml(assets, listFile, publishId);
}

void TPublish::WriteMusicsXml(const TMusicInfoPool& musicList, const QString& filePath, const QString& publishId)
{
    TXmlHelper xml(filePath, xhm_write_file);
    xml.CreateRoot(QStringLiteral("musics"));
    xml.AddAttributeToRoot(QStringLiteral("publishId"), publishId);
    xml.AddAttributeToRoot(QStringLiteral("ApplicationName"), CurrentUser->ApplicationName());
    for (const TMusicInfo* entry : musicList.list()) {
        QDomElement music = xml.AddEmptyNode(xml.RootNode(), QStringLiteral("music"));
        if (music.isNull()) {
            continue;
        }
        xml.AddValue(music, entry->MusicFile());
        xml.AddAttribute(music, QStringLiteral("musicName"), entry->MusicName());
        xml.AddAttribute(music, QStringLiteral("musicIcon"), entry->MusicIcon());
    }
    xml.Close();
}
