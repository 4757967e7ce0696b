// The music assets of the built app: musics, their icons, the default icon and musics.xml; in a bundle, its base
// module and the asset packs that take the musics the base cannot.
#include "uApkWriter.h"
#include "uAppResource.h"
#include "uBuildChecks.h"
#include "uBundle.h"
#include "uGlobal.h"
#include "uInputFile.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uPackageRules.h"
#include "uPublish.h"
#include "uUserConfig.h"
#include "uXmlHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

// Runs the music tool over every file of the list and keeps, in m_musicAssets, what each one
// enters the app as. PackMusicAssets later takes the result, one entry per music in list order.
void TPublish::PrepareMusicAssets(const QString& workFolder, double from, double to)
{
    reportStep(QStringLiteral("Checking the music files"), from);
    const QStringList sources = MusicFiles();
    TMusicConversion conversion(ConvertedMusicCacheFolder(), AddBackslash(workFolder));
    conversion.setStopFlag(m_stop);
    // Takes the started check out of the member, so that it is owned here and ends with this call.
    // A later call, such as PackMusicAssets preparing again, then finds no check left over;
    // started.get() passes null when none was started.
    const std::unique_ptr<TMusicCheck> started = std::exchange(m_musicCheck, nullptr);
    m_musicAssets = conversion.prepare(
        sources,
        [this, from, to](TMusicConversion::TStep step, const QString& source, int number, int total, int finished) {
            const QString name = QFileInfo(source).fileName();
            // Progress moves linearly with the finished count: with from 0.2, to 0.6 and 3 of 4
            // finished, done is 0.2 + 0.4 × 3 / 4 = 0.5.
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
    // A missing pool counts as an empty list.
    const qsizetype listed = FmusicPool != nullptr ? FmusicPool->list().size() : 0;
    // Prepared assets are reused only when they exist and match the list in count; otherwise they
    // are prepared again here. With from and to both 0.0, every step is then reported at 0.
    if (!m_musicAssets || m_musicAssets->size() != listed) {
        PrepareMusicAssets(QFileInfo(listFile).absolutePath(), 0.0, 0.0);
    }
    // Clears m_musicAssets, so the next build prepares its own. Since prepared.size() equals the
    // list's size, indexing prepared by the music's position below stays in range.
    const QList<TMusicAsset> prepared = *std::exchange(m_musicAssets, std::nullopt);
    const QString folder = m_bundle ? QStringLiteral("base/assets/") : QStringLiteral("assets/");
    // Each file is opened once, and must still be the one the build's checks saw; its bytes come from what was
    // opened.
    const auto pack = [this, &writer](const QString& source, const QString& entry, bool music) {
        const auto checked = m_inputIdentities.constFind(source);
        // The identity recorded by CheckBuildInputs is passed when this path was checked, and null
        // otherwise.
        const TInputFile file(source, checked != m_inputIdentities.cend() ? &*checked : nullptr);
        // Only musics are held to MaxMusicBytes; icons are not.
        if (music && file.size() > MaxMusicBytes) {
            RaiseMessage(msgMusicTooLarge, { source });
        }
        writer.addFile(entry, file);
    };
    // Copies of the entries that carry the in-app file names, used only to write musics.xml; the
    // user's list keeps its own paths.
    TMusicInfoPool assets;
    writer.addFile(folder + QStringLiteral("default_icon.png"), DefaultMusicIcon());

    const TMusicInfoList musics = FmusicPool != nullptr ? FmusicPool->list() : TMusicInfoList();
    // In a bundle the musics that the base module cannot take go into asset packs; icons and musics.xml stay.
    QList<int> modules;
    if (m_bundle) {
        QList<qint64> musicBytes;
        qint64 iconBytes = 0;
        // Sizes are taken from the prepared files, so a converted music counts at its converted
        // size. Icons are summed apart because they always stay in the base module.
        for (qsizetype k = 0; k < musics.size(); ++k) {
            musicBytes.append(QFileInfo(prepared.at(k).file).size());
            if (!musics.at(k)->MusicIcon().isEmpty()) {
                iconBytes += QFileInfo(musics.at(k)->MusicIcon()).size();
            }
        }
        // One module per music in list order: 0 is the base, and n is asset pack n.
        modules = PlaceBundleMusics(writer, musicBytes, iconBytes);
    }

    // i is raised before use, so names start at 1: the third music becomes music3 followed by its
    // asset's extension.
    int i = 0;
    for (const TMusicInfo* entry : musics) {
        const TMusicAsset& music = prepared.at(i);
        ++i;
        auto copy = std::make_unique<TMusicInfo>();
        copy->Copy(*entry);

        const QString musicName = QStringLiteral("music%1").arg(i) + music.extension;
        const int module = m_bundle ? modules.at(i - 1) : 0;
        // A music placed in the base goes to base/assets/, and one placed in pack n goes to that
        // pack's own assets folder.
        pack(music.file, (module == 0 ? folder : AssetPackName(module) + QStringLiteral("/assets/")) + musicName, true);
        copy->setMusicFile(musicName);

        if (!entry->MusicIcon().isEmpty()) {
            const QString iconName = QStringLiteral("musicicon%1").arg(i) + AssetExtension(entry->MusicIcon());
            // Icons go to the base folder whatever module their music took, matching iconBytes
            // counted into the base.
            pack(entry->MusicIcon(), folder + iconName, false);
            copy->setMusicIcon(iconName);
        }
        // The raw pointer is handed to the pool.
        assets.put(copy.release());
    }
    // Written last, once every music and icon has its in-app name.
    writer.addData(folder + QStringLiteral("musics.xml"), MusicsXml(assets, publishId));
}

QList<int> TPublish::PlaceBundleMusics(TApkWriter& writer, const QList<qint64>& musicBytes, qint64 iconBytes)
{
    // What the base holds besides the musics: what is written so far, the icons and the manifest and list still
    // to come.
    constexpr qint64 ListAndManifestBytes = 1024 * 1024;
    // writer.size() covers what is already written, such as the default icon. A flat 1 MiB
    // (1,048,576 bytes) is reserved for the manifest and musics.xml still to come.
    const qint64 baseBytes = writer.size() + iconBytes + ListAndManifestBytes;
    const QList<int> modules = BundleModules(musicBytes, baseBytes);
    const QStringList files = MusicFiles();
    for (qsizetype k = 0; k < modules.size(); ++k) {
        // A negative module marks a music that fits nowhere; it is named by its file, or by an
        // empty string if the file list is shorter.
        if (modules.at(k) < 0) {
            RaiseMessage(msgBundleMusicTooLarge, { files.value(k) });
        }
    }
    const qint64 total = baseBytes + std::accumulate(musicBytes.cbegin(), musicBytes.cend(), qint64(0));
    if (total > BundleMinSdk21Bytes) {
        m_bundleMinSdk = BundleMinSdkAboveLimit;
        // The note gives the size in whole millions of bytes: 1,234,567,890 bytes reads as 1234.
        m_notes.append(Msg(msgBundleMinSdkRaised, { int(total / 1'000'000) }));
    }
    const QString package = AppPackageName(CurrentUser->PackagePrefix(), CurrentUser->packageName());
    const QByteArray packManifest = TemplateBundleFile(QStringLiteral("asset-pack/AndroidManifest.xml"));
    // Packs are numbered from 1 up to the highest module used, and every number in that range gets
    // a manifest.
    const int packs = modules.isEmpty() ? 0 : *std::max_element(modules.cbegin(), modules.cend());
    for (int pack = 1; pack <= packs; ++pack) {
        writer.addData(AssetPackName(pack) + QStringLiteral("/manifest/AndroidManifest.xml"),
                       AssetPackManifest(packManifest, package, AssetPackName(pack)));
    }
    return modules;
}

void TPublish::AddBundleBase(TApkWriter& writer, const QString& workFolder)
{
    writer.addData(QStringLiteral("BundleConfig.pb"), BundleConfig());
    // The resource table in protobuf form stands in for resources.arsc, which is skipped below.
    writer.addData(QStringLiteral("base/resources.pb"),
                   BundleResourceTable(TemplateBundleFile(QStringLiteral("resources.pb")),
                                       AppPackageName(CurrentUser->PackagePrefix(), CurrentUser->packageName())));
    const QDir root(workFolder);
    for (const QString& file : TApkWriter::folderFiles(workFolder)) {
        if (file == QLatin1String("classes.dex")) {
            writer.addFile(QStringLiteral("base/dex/classes.dex"), root.filePath(file));
        } else if (file.startsWith(QLatin1String("res/")) && file.endsWith(QLatin1String(".xml"))) {
            // A compiled XML resource goes in its protobuf form.
            writer.addData(QStringLiteral("base/") + file, TemplateBundleFile(file));
        } else if (file.startsWith(QLatin1String("res/"))) {
            writer.addFile(QStringLiteral("base/") + file, root.filePath(file));
        } else if (file != QLatin1String("resources.arsc")) {
            // What an APK holds at its top goes to the base module's root/.
            writer.addFile(QStringLiteral("base/root/") + file, root.filePath(file));
        }
    }
}

// Any file below the template's bundle folder. Failing to open it, or an error while reading it,
// raises msgBundleTemplateDamaged with the name.
QByteArray TPublish::TemplateBundleFile(const QString& name) const
{
    QFile file(fBookResource->getRootPath() + QStringLiteral("bundle/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        RaiseMessage(msgBundleTemplateDamaged, { name });
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        RaiseMessage(msgBundleTemplateDamaged, { name });
    }
    return bytes;
}

// Reads ApplicationName from CurrentUser, although the method is static.
QByteArray TPublish::MusicsXml(const TMusicInfoPool& musicList, const QString& publishId)
{
    TXmlHelper xml(QString(), xhm_write_file);
    xml.CreateRoot(QStringLiteral("musics"));
    xml.AddAttributeToRoot(QStringLiteral("publishId"), publishId);
    xml.AddAttributeToRoot(QStringLiteral("ApplicationName"), CurrentUser->ApplicationName());
    for (const TMusicInfo* entry : musicList.list()) {
        QDomElement music = xml.AddEmptyNode(xml.RootNode(), QStringLiteral("music"));
        // A music whose element could not be made is left out of the list.
        if (music.isNull()) {
            continue;
        }
        // The element's text is the in-app file name. musicIcon is empty for a music without an
        // icon.
        xml.AddValue(music, entry->MusicFile());
        xml.AddAttribute(music, QStringLiteral("musicName"), entry->MusicName());
        xml.AddAttribute(music, QStringLiteral("musicIcon"), entry->MusicIcon());
    }
    return xml.serialize();
}
