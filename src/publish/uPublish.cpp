#include "uPublish.h"

#include "uAppResource.h"
#include "uGlobal.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uUserConfig.h"

#include <QFileInfo>

namespace {
// The variant of the template's class file that every build uses.
constexpr int ClassesVariant = 1;
} // namespace

QString PublishScratchFolder()
{
    return GetTempFolder() + QStringLiteral("plenko/Tunevane/");
}

TPublish::TPublish(TMusicInfoPool* musicInfos)
    : FmusicPool(musicInfos)
{
}

TPublish::~TPublish() = default;

void TPublish::reportStep(const QString& step, double done) const
{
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

    const QString workFolder = AddBackslash(PublishScratchFolder() + fBookResource->BookFolder());
    reportStep(QStringLiteral("Work folder: ") + workFolder, 0.0);
    ForceDirectories(workFolder);

    reportStep(QStringLiteral("Checking the player template"), 0.02);
    if (!fBookResource->ValidateClasses(ClassesVariant)) {
        RaiseMessage(msgTemplateCheckFailed);
    }
    reportStep(QStringLiteral("Copying the player template"), 0.05);
    if (!fBookResource->CopyResources(workFolder, ClassesVariant)) {
        RaiseMessage(msgTemplateCopyFailed);
    }

    reportStep(QStringLiteral("Writing the manifest"), 0.1);
    CustomizeManifest(fBookResource->getRootPath(), workFolder);

    reportStep(QStringLiteral("Copying the musics"), 0.2);
    const QString assetsFolder = workFolder + QStringLiteral("assets/");
    ForceDirectories(assetsFolder);
    CopyMusicAssets(assetsFolder, publishId);

    reportStep(QStringLiteral("Applying the launcher icon and background"), 0.55);
    ApplyLauncherImages(workFolder);

    reportStep(QStringLiteral("Packing the app"), 0.6);
    QString archive;
    PackApk(workFolder, destPath, archive);
    if (archive.isEmpty()) {
        RaiseMessage(msgPackingFailed);
    }

    reportStep(QStringLiteral("Signing the app"), 0.8);
    SignApk(storeFile, storePassword, keyName, keyPassword, archive, CurrentUser->androidSdk(), destPath);

    reportStep(QStringLiteral("Removing the work folder"), 0.98);
    if (QFileInfo(workFolder).isDir()) {
        DeleteFolderTree(workFolder);
    }
}

void TPublish::SignApk(const QString& storeFile, const QString& storePassword, const QString& keyName,
                       const QString& keyPassword, const QString& apkFile, const QString& sdkRoot,
                       const QString& destApk)
{
    TJarSigner signer;
    signer.signApkFile(storeFile, storePassword, keyName, keyPassword, apkFile, sdkRoot, destApk);
}
