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
#include "uWorkFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// The variant of the template's class file that every build uses.
constexpr int ClassesVariant = 1;
} // namespace

namespace {
// Whether status, taken without following a link, is of a folder of this user's own that nobody else may enter.
bool isPrivateFolder(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// Whether every part of the absolute path is a folder (none a link) that belongs to root or to this user, and
// that others cannot change unless it is sticky (as /tmp is), where nobody else can rename or remove what this
// user made.
bool trustedPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/'))) {
        return false;
    }
    QString part;
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        part += QLatin1Char('/') + name;
        struct stat status
        {
        };
        if (::lstat(QFile::encodeName(part).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
            || (status.st_uid != 0 && status.st_uid != ::geteuid())
            || ((status.st_mode & 022) != 0 && (status.st_mode & S_ISVTX) == 0)) {
            return false;
        }
    }
    return true;
}

// Makes folder (mode 0700) unless it is there; either way it must then be this user's alone and no link.
void forcePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        RaiseMessage(msgPrivateFolderFailed, { folder, QString::fromLocal8Bit(std::strerror(errno)) });
    }
    struct stat status
    {
    };
    if (::lstat(path.constData(), &status) != 0 || !isPrivateFolder(status)) {
        RaiseMessage(msgPrivateFolderUnsafe, { folder });
    }
}

// A folder that only this user can reach: $XDG_RUNTIME_DIR when it is that, else one made for this user in the
// temporary folder. A folder of a shared temporary folder that someone else made first, or made a link or
// opened to others, would let them swap what goes into the app, or have builds delete what it leads to.
QString privateTemporaryRoot()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat status
    {
    };
    if (!runtime.isEmpty() && trustedPath(runtime) && ::lstat(QFile::encodeName(runtime).constData(), &status) == 0
        && isPrivateFolder(status)) {
        return AddBackslash(QDir::cleanPath(runtime));
    }
    // The temporary folder as the system resolves it: /tmp may be a link of the system's own.
    const QString temporary = QFileInfo(QDir::tempPath()).canonicalFilePath();
    const QString own = AddBackslash(temporary) + QStringLiteral("tunevane-%1").arg(::geteuid());
    if (!trustedPath(temporary)) {
        RaiseMessage(msgPrivateFolderUnsafe, { own });
    }
    forcePrivateFolder(own);
    return AddBackslash(own);
}
} // namespace

QString PublishScratchFolder()
{
    const QString root = privateTemporaryRoot();
    forcePrivateFolder(root + QStringLiteral("plenko"));
    forcePrivateFolder(root + QStringLiteral("plenko/Tunevane"));
    return root + QStringLiteral("plenko/Tunevane/");
}

TBuildFolder::TBuildFolder(const TAppResource* resource)
{
    const QString scratch = PublishScratchFolder();
    for (int attempt = 0; attempt < 100 && !m_folder; ++attempt) {
        auto folder = std::make_unique<TWorkFolder>(scratch + resource->BookFolder());
        if (folder->isValid()) {
            m_folder = std::move(folder);
        }
    }
    if (!m_folder) {
        RaiseMessage(msgTemplateCopyFailed);
    }
}

TBuildFolder::~TBuildFolder() = default;

const QString& TBuildFolder::path() const
{
    return m_folder->path();
}

void RemoveStaleBuildFolders()
{
    RemoveStaleWorkFolders(PublishScratchFolder(), [](const QString&) { return true; });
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
    reportStep(QStringLiteral("Copying the music files"), 0.6);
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

    // Told without looking at the stop flag: the build is done, and says so.
    if (m_progress) {
        m_progress(QStringLiteral("Removing the work folder"), 0.98);
    }
}

void TPublish::CheckBuildInputs(const QString& storeFile, const QString& destPath)
{
    if (!fBookResource) {
        CreateBookResource(MusicListBook);
    }
    CheckAppSettings(*CurrentUser);
    QStringList inputs { storeFile };
    m_inputIdentities.clear();
    for (const TMusicInfo* entry : FmusicPool != nullptr ? FmusicPool->list() : TMusicInfoList()) {
        CheckStop(m_stop);
        m_inputIdentities.insert(entry->MusicFile(), CheckInputFile(entry->MusicFile()));
        inputs.append(entry->MusicFile());
        if (!entry->MusicIcon().isEmpty()) {
            // A music's icon goes into the app as it is: it must be a picture that Android shows.
            m_inputIdentities.insert(entry->MusicIcon(), CheckInputFile(entry->MusicIcon()));
            CheckPictureFile(entry->MusicIcon());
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
        const TAppResource::TSize templateSize = fBookResource->size();
        CheckAppSize(*FmusicPool, templateSize.bytes, templateSize.files);
        if (IsBundlePath(destPath)) {
            CheckBundleMusics(*FmusicPool);
        }
    }
    CheckDestination(destPath, inputs, m_destinationConfirmed);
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
