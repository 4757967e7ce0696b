// The music assets of the built app: musics, their icons, the default icon and musics.xml.
#include "uApkWriter.h"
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

void TPublish::PrepareMusicAssets(const QString& workFolder, double from, double to)
{
    reportStep(QStringLiteral("Checking the musics"), from);
    const QStringList sources = MusicFiles();
    TMusicConversion conversion(ConvertedMusicCacheFolder(), AddBackslash(workFolder));
    conversion.setStopFlag(m_stop);
    const std::unique_ptr<TMusicCheck> started = std::exchange(m_musicCheck, nullptr);
    m_musicAssets = conversion.prepare(
        sources,
        [this, from, to](TMusicConversion::TStep step, const QString& source, int number, int total, int finished) {
            const QString name = QFileInfo(source).fileName();
            const double done = from + (to - from) * finished / total;
            if (step == TMusicConversion::TStep::Converting) {
                reportStep(QStringLiteral("Converting music %1 of %2: %3").arg(number).arg(total).arg(name), done);
            } else {
                reportStep(QStringLiteral("Converted music taken from the cache: ") + name, done);
            }
        },
        started.get());
}

void TPublish::PackMusicAssets(TApkWriter& writer, const QString& listFile, const QString& publishId)
{
    const qsizetype listed = FmusicPool != nullptr ? FmusicPool->list().size() : 0;
    if (!m_musicAssets || m_musicAssets->size() != listed) {
        PrepareMusicAssets(QFileInfo(listFile).absolutePath(), 0.0, 0.0);
    }
    const QList<TMusicAsset> prepared = *std::exchange(m_musicAssets, std::nullopt);
    const QString folder = QStringLiteral("assets/");
    // A file that went away since the checks is named as missing; it is looked for only then.
    const auto pack = [&writer](const QString& source, const QString& entry) {
        try {
            writer.addFile(entry, source);
        } catch (const GeneralError&) {
            if (!QFileInfo::exists(source)) {
                RaiseMessage(msgFileMissing, { source });
            }
            throw;
        }
    };
    TMusicInfoPool assets;
    pack(DefaultMusicIcon(), folder + QStringLiteral("default_icon.png"));

    int i = 0;
    const TMusicInfoList musics = FmusicPool != nullptr ? FmusicPool->list() : TMusicInfoList();
    for (const TMusicInfo* entry : musics) {
        const TMusicAsset& music = prepared.at(i);
        ++i;
        auto copy = std::make_unique<TMusicInfo>();
        copy->Copy(*entry);

        const QString musicName = QStringLiteral("music%1").arg(i) + music.extension;
        pack(music.file, folder + musicName);
        copy->setMusicFile(musicName);

        if (!entry->MusicIcon().isEmpty()) {
            const QString iconName = QStringLiteral("musicicon%1").arg(i) + AssetExtension(entry->MusicIcon());
            pack(entry->MusicIcon(), folder + iconName);
            copy->setMusicIcon(iconName);
        }
        assets.put(copy.release());
    }
    writer.addData(folder + QStringLiteral("musics.xml"), MusicsXml(assets, publishId));
}

QByteArray TPublish::MusicsXml(const TMusicInfoPool& musicList, const QString& publishId)
{
    TXmlHelper xml(QString(), xhm_write_file);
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
    return xml.serialize();
}
