#pragma once

#include "uInputFile.h"
#include "uMusicConvert.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TApkWriter;
class TAppResource;
class TConsoleTool;
class TMusicInfoPool;
class TStopFlag;

// Turns the music list and the build settings of CurrentUser into a signed APK, or into an app bundle for Google
// Play when the destination's name ends in .aab.
class TPublish
{
public:
    // Book type of the music-player template, the only one there is.
    static constexpr int MusicListBook = 0;

    // Keeps the reference to musicInfos, which must outlive the object.
    explicit TPublish(TMusicInfoPool* musicInfos);
    ~TPublish();
    TPublish(const TPublish&) = delete;
    TPublish& operator=(const TPublish&) = delete;

    // packagePrefix is not read: the build takes CurrentUser->PackagePrefix(), which the caller sets alike.
    void PublishBook(const QString& storeFile, const QString& storePassword, const QString& keyName,
                     const QString& keyPassword, const QString& destPath, const QString& packagePrefix, int bookType,
                     const QString& publishId);

    // Everything a build refuses before it starts: settings, inputs, sizes, destination. PublishBook runs it
    // first unless the caller already did, before slower checks of its own.
    void CheckBuildInputs(const QString& storeFile, const QString& destPath);

    // Called with the name of each step as a build reaches it, and the share of the build done before it
    // (0 to 1); tunevane-build prints the names, the wizard shows both.
    using TProgress = std::function<void(const QString& step, double done)>;
    void setProgress(TProgress progress) { m_progress = std::move(progress); }

    // Once stop is requested, the build ends within a fraction of a second: it looks at the flag between its steps
    // and in its loops, ends the tools it started, and leaves no file behind (an app that was at the destination
    // stays as it was). PublishBook then raises TStopped with msgBuildStopped. The flag must outlive the object.
    void setStopFlag(const TStopFlag* stop) { m_stop = stop; }

    // The signing key as CheckSigningKey read it (PEM), for the PublishBook that follows with the same keystore,
    // alias and passwords: each reading of a keystore runs its password through many thousand rounds of hashing.
    void setSigningKey(QByteArray pem) { m_signingPem = std::move(pem); }

    // What the last build did that the user should know of (a bundle's minimum Android version raised), one
    // sentence each.
    const QStringList& notes() const { return m_notes; }

    // The user was asked, and agreed, to replace what is at the destination: a regular file that is no app may then
    // be replaced too. Anything that is no regular file never is.
    void setDestinationConfirmed(bool confirmed) { m_destinationConfirmed = confirmed; }

private:
    friend class TestPublish;
    friend class TestPublishSteps;
    friend struct TPictureFuzzer;

    void CreateBookResource(int bookType);

    // Manifest: the version code written into a copy of the template manifest, then its strings replaced.
    void PatchVersionCode(const QString& templateRoot, QString& stagedFolder);
    void CustomizeManifest(const QString& templateRoot, const QString& workFolder);
    // The same in two halves, so that Manifest.jar's start overlaps the packing: the tool starts, and is waited
    // for when the manifest is needed.
    std::unique_ptr<TConsoleTool> StartCustomizeManifest(const QString& templateRoot, const QString& workFolder);
    void FinishCustomizeManifest(TConsoleTool& tool);

    // Each music checked by its content; what Android does not play as it is is converted (or taken from the
    // cache of conversions), with the build's progress going from `from` to `to`. Conversions that the cache
    // cannot take go to workFolder.
    void PrepareMusicAssets(const QString& workFolder, double from, double to);

    // Music assets: the default icon, the musics as PrepareMusicAssets made them (it runs first unless the build
    // ran it, with listFile's folder as the work folder) and their icons straight from their files, then
    // musics.xml from memory.
    void PackMusicAssets(TApkWriter& writer, const QString& listFile, const QString& publishId);
    // A bundle's configuration and base module but for its assets and manifest: the resource table and layouts
    // in their protobuf form from the template, the pictures and the code from the work folder.
    void AddBundleBase(TApkWriter& writer, const QString& workFolder);
    // The musics' modules in a bundle (0 the base, then the asset packs, whose manifests it adds). A bundle too
    // large for Android 4.4 on Google Play gets a minimum API level of 21, and a note that says so.
    QList<int> PlaceBundleMusics(TApkWriter& writer, const QList<qint64>& musicBytes, qint64 iconBytes);
    QByteArray TemplateBundleFile(const QString& name) const;
    static QByteArray MusicsXml(const TMusicInfoPool& musicList, const QString& publishId);

    // Launcher icon, in every density folder the template declares, and background.
    void ApplyLauncherImages(const QString& workFolder);
    bool ConvertImageToPng(const QString& source, const QString& destination);

    // With an SDK folder whose zipalign there is, that tool checks the written APK; it never rewrites it. A failure
    // names the app as appPath, where it was to go.
    void CheckAlignment(const QString& sdkRoot, const QString& apkFile, const QString& appPath) const;

    // Tells the step, once the stop flag has been looked at.
    void reportStep(const QString& step, double done) const;
    void BuildApk(const QString& storeFile, const QString& storePassword, const QString& keyName,
                  const QString& keyPassword, const QString& destPath, const QString& publishId);
    // The music files of the list, in list order.
    QStringList MusicFiles() const;

    std::unique_ptr<TAppResource> fBookResource;
    TMusicInfoPool* FmusicPool;
    TProgress m_progress;
    const TStopFlag* m_stop = nullptr;
    bool m_inputsChecked = false;
    bool m_destinationConfirmed = false;
    QByteArray m_signingPem;
    bool m_bundle = false;
    int m_bundleMinSdk = 0;
    QStringList m_notes;
    // The musics' check by the music tool, started once the build's inputs passed their checks.
    std::unique_ptr<TMusicCheck> m_musicCheck;
    // What each music of the list goes into the app as, in list order, from PrepareMusicAssets to the packing.
    std::optional<QList<TMusicAsset>> m_musicAssets;
    // What CheckBuildInputs saw of each input file, by path: packing takes only the same files.
    QHash<QString, TFileIdentity> m_inputIdentities;
    // Where PatchVersionCode stages the manifest: the build's own folder, so that builds at once never meet.
    QString m_stagingFolder;
};

class TWorkFolder;

// One build's folder below the scratch folder, locked while the build runs and removed with the object,
// whether the build succeeded or failed.
class TBuildFolder
{
public:
    explicit TBuildFolder(const TAppResource* resource);
    ~TBuildFolder();
    TBuildFolder(const TBuildFolder&) = delete;
    TBuildFolder& operator=(const TBuildFolder&) = delete;

    const QString& path() const;

private:
    std::unique_ptr<TWorkFolder> m_folder;
};

// Removes the folders that builds left behind when they were killed: this user's folders that carry a build's
// mark and whose lock is no longer held. Anything else there stays, and no link is followed.
void RemoveStaleBuildFolders();

// The folder that holds the staged manifest and the work folders, made where missing: "plenko/Tunevane/" below
// $XDG_RUNTIME_DIR, or below a folder of this user's own in the temporary folder ("tunevane-" and the user's
// number). Each part is this user's alone and no link; raises GeneralError (msgPrivateFolderUnsafe,
// msgPrivateFolderFailed) when one is not.
QString PublishScratchFolder();
