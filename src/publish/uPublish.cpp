#include "uPublish.h"

#include "uApkWriter.h"
#include "uAppResource.h"
#include "uBuildChecks.h"
#include "uBundle.h"
#include "uFindJre.h"
#include "uGlobal.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uPackageRules.h"
#include "uStop.h"
#include "uUserConfig.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// The variant of the template's class file that every build uses.
constexpr int ClassesVariant = 1;
} // namespace

QString PublishScratchFolder()
{
    return GetTempFolder() + QStringLiteral("plenko/Tunevane/");
}

// A build holds its folder locked (flock on the folder itself, as the APK writer does with its file) from just after
// making it until it is gone: a folder whose lock nobody holds belongs to a build that is over.
TBuildFolder::TBuildFolder(const TAppResource* resource)
{
    ForceDirectories(PublishScratchFolder());
    for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
        const QString candidate = PublishScratchFolder() + resource->BookFolder();
        // mkdir fails on a folder that is there: another build, even in another process, never shares one.
        if (!QDir().mkdir(candidate)) {
            continue;
        }
        // A build removing leftovers may take the new folder before it is locked: it is gone then, and another made.
        const int lock
            = ::open(QFile::encodeName(candidate).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status
        {
        };
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0 && ::fstat(lock, &status) == 0 && status.st_nlink > 0) {
            m_path = AddBackslash(candidate);
            m_lock = lock;
        } else if (lock >= 0) {
            ::close(lock);
        }
    }
    if (m_path.isEmpty()) {
        RaiseMessage(msgTemplateCopyFailed);
    }
}

TBuildFolder::~TBuildFolder()
{
    DeleteFolderTree(m_path);
    ::close(m_lock);
}

namespace {
// Earlier versions locked a build's folder with a lock file beside it instead: while that is held, its build runs.
// A stale one goes.
bool heldByEarlierVersion(const QString& folder)
{
    const QString legacy = QDir::cleanPath(folder) + QStringLiteral(".lock");
    if (!QFileInfo::exists(legacy)) {
        return false;
    }
    QLockFile lock(legacy);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        return true;
    }
    lock.unlock();
    return false;
}
} // namespace

void RemoveStaleBuildFolders()
{
    const QString root = PublishScratchFolder();
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) {
            continue;
        }
        if (entry.isFile() && entry.fileName().endsWith(QLatin1String(".lock"))) {
            heldByEarlierVersion(entry.absoluteFilePath().chopped(5));
            continue;
        }
        if (!entry.isDir() || heldByEarlierVersion(entry.absoluteFilePath())) {
            continue;
        }
        const int lock = ::open(QFile::encodeName(entry.absoluteFilePath()).constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) {
            continue;
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            DeleteFolderTree(entry.absoluteFilePath());
        }
        ::close(lock);
    }
}

TPublish::TPublish(TMusicInfoPool* musicInfos)
    : FmusicPool(musicInfos)
{
}

TPublish::~TPublish() = default;

void TPublish::reportStep(const QString& step, double done) const
{
    CheckStop(m_stop);
    if (m_progress) {
        m_progress(step, done);
    }
}

void TPublish::CreateBookResource(int bookType)
{
    fBookResource.reset();
    if (bookType == MusicListBook) {
        fBookResource = std::make_unique<TMusicListResource>();
    }
}

void TPublish::PublishBook(const QString& storeFile, const QString& storePassword, const QString& keyName,
                           const QString& keyPassword, const QString& destPath, const QString& packagePrefix,
                           int bookType, const QString& publishId)
{
    Q_UNUSED(packagePrefix);
    // Only the music player has a template; any other type is refused before anything is made on disk.
    if (bookType != MusicListBook) {
        RaiseMessage(msgUnknownBookType, { bookType });
    }
    CreateBookResource(bookType);
    try {
        BuildApk(storeFile, storePassword, keyName, keyPassword, destPath, publishId);
    } catch (const TStopped&) {
        // Everything the build made went with the objects that made it, on the way here.
        throw TStopped(Msg(msgBuildStopped));
    }
}

void TPublish::BuildApk(const QString& storeFile, const QString& storePassword, const QString& keyName,
                        const QString& keyPassword, const QString& destPath, const QString& publishId)
{
    reportStep(QStringLiteral("Checking the app's settings and files"), 0.0);
    if (!m_inputsChecked) {
        CheckBuildInputs(storeFile, destPath);
    }
    m_bundle = IsBundlePath(destPath);
    m_bundleMinSdk = 0;
    m_notes.clear();
    // The key comes out of the keystore through a Java tool, whose start overlaps the packing, unless the check
    // before the build read it already.
    std::optional<TKeyExport> keyExport;
    if (m_signingPem.isEmpty()) {
        keyExport.emplace(storeFile, storePassword, keyName, keyPassword, m_stop);
    }

    RemoveStaleBuildFolders();
    TBuildFolder build(fBookResource.get());
    reportStep(QStringLiteral("Work folder: ") + build.path(), 0.01);
    const QString workFolder = build.path() + QStringLiteral("app/");
    m_stagingFolder = build.path() + QStringLiteral("manifest/");
    ForceDirectories(workFolder);

    reportStep(QStringLiteral("Checking the player template"), 0.02);
    if (!fBookResource->ValidateClasses(ClassesVariant)) {
        RaiseMessage(msgTemplateCheckFailed);
    }
    reportStep(QStringLiteral("Copying the player template"), 0.05);
    if (!fBookResource->CopyResources(workFolder, ClassesVariant)) {
        RaiseMessage(msgTemplateCopyFailed);
    }

    // Manifest.jar writes the manifest into a folder of its own while everything else is packed; a bundle's
    // manifest is written at the end, once its size is known.
    reportStep(QStringLiteral("Writing the manifest"), 0.1);
    const QString manifestFolder = build.path() + QStringLiteral("manifest-out/");
    std::unique_ptr<TConsoleTool> manifest;
    if (!m_bundle) {
        ForceDirectories(manifestFolder);
        manifest = StartCustomizeManifest(fBookResource->getRootPath(), manifestFolder);
    }
    QFile::remove(workFolder + QStringLiteral("AndroidManifest.xml"));

    reportStep(QStringLiteral("Applying the launcher icon and background"), 0.15);
    ApplyLauncherImages(workFolder);

    // The APK is written once, beside the destination, and takes its place only when it is whole and signed.
    reportStep(QStringLiteral("Packing the app"), 0.18);
    ForceDirectories(QFileInfo(destPath).absolutePath());
    TApkWriter writer(destPath, m_bundle ? TApkWriter::TKind::Bundle : TApkWriter::TKind::Apk);
    writer.setStopFlag(m_stop);
    if (m_bundle) {
        AddBundleBase(writer, workFolder);
    } else {
        writer.addFolder(workFolder);
    }

    PrepareMusicAssets(build.path(), 0.2, 0.6);
    reportStep(QStringLiteral("Copying the musics"), 0.6);
    PackMusicAssets(writer, build.path() + QStringLiteral("musics.xml"), publishId);
    if (m_bundle) {
        const TBundleManifestValues values { AppPackageName(CurrentUser->PackagePrefix(), CurrentUser->packageName()),
                                             CurrentUser->VersionCode(), CurrentUser->VersionName(),
                                             CurrentUser->ApplicationName(), m_bundleMinSdk };
        writer.addData(QStringLiteral("base/manifest/AndroidManifest.xml"),
                       BundleManifest(TemplateBundleFile(QStringLiteral("AndroidManifest.xml")), values));
    } else {
        FinishCustomizeManifest(*manifest);
        writer.addFile(QStringLiteral("AndroidManifest.xml"), manifestFolder + QStringLiteral("AndroidManifest.xml"));
    }

    reportStep(QStringLiteral("Signing the app"), 0.9);
    writer.finish(TApkSigningKey::fromPem(keyExport ? keyExport->takePem() : std::exchange(m_signingPem, {})));
    // zipalign knows APKs; a bundle's alignment is redone by Google Play in every APK it makes.
    if (!m_bundle) {
        CheckAlignment(CurrentUser->androidSdk(), writer.temporaryPath(), destPath);
    }

    // The destination changes in one step, so that it holds the earlier app or the whole new one. A stop asked for
    // after this point comes too late: the app is there.
    reportStep(QStringLiteral("Saving the app"), 0.95);
    writer.commit();

    reportStep(QStringLiteral("Removing the work folder"), 0.98);
}

void TPublish::CheckBuildInputs(const QString& storeFile, const QString& destPath)
{
    if (!fBookResource) {
        CreateBookResource(MusicListBook);
    }
    CheckAppSettings(*CurrentUser);
    QStringList inputs { storeFile };
    for (const TMusicInfo* entry : FmusicPool != nullptr ? FmusicPool->list() : TMusicInfoList()) {
        CheckStop(m_stop);
        CheckInputFile(entry->MusicFile());
        inputs.append(entry->MusicFile());
        if (!entry->MusicIcon().isEmpty()) {
            CheckInputFile(entry->MusicIcon());
            inputs.append(entry->MusicIcon());
        }
    }
    for (const QString& picture : { CurrentUser->applicationIcon(), CurrentUser->backgroundImage() }) {
        if (!picture.trimmed().isEmpty()) {
            CheckPictureFile(picture);
            inputs.append(picture);
        }
    }
    if (FmusicPool != nullptr) {
        qint64 templateBytes = 0;
        int templateEntries = 0;
        QDirIterator files(fBookResource->getRootPath(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            templateBytes += files.nextFileInfo().size();
            ++templateEntries;
        }
        CheckAppSize(*FmusicPool, templateBytes, templateEntries);
        if (IsBundlePath(destPath)) {
            CheckBundleMusics(*FmusicPool);
        }
    }
    CheckDestination(destPath, inputs);
    m_inputsChecked = true;
    // The music tool starts now, and checks while the key is looked at and the template packed.
    m_musicCheck = std::make_unique<TMusicCheck>(MusicFiles(), m_stop);
}

QStringList TPublish::MusicFiles() const
{
    QStringList files;
    for (const TMusicInfo* entry : FmusicPool != nullptr ? FmusicPool->list() : TMusicInfoList()) {
        files.append(entry->MusicFile());
    }
    return files;
}

void TPublish::CheckAlignment(const QString& sdkRoot, const QString& apkFile, const QString& appPath) const
{
    const QString zipalign = FindZipalign(sdkRoot);
    if (zipalign.isEmpty()) {
        return;
    }
    int exitCode = 0;
    QString output;
    RunConsoleTool(
        { zipalign, QStringLiteral("-c"), QStringLiteral("-v"), QStringLiteral("-p"), QStringLiteral("4"), apkFile },
        exitCode, ToolsFolder(), output, {}, { m_stop, 0 });
    if (exitCode != 0 || !ZipalignSucceeded(output)) {
        RaiseMessage(msgAlignFailed, { appPath, output });
    }
}
