#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class TMusicInfoPool;

// An app bundle for Google Play: the template's manifest, resource table and layouts in their protobuf form
// (the template's bundle/ folder), with the app's values set by attribute; the music in the base module while it
// stays small, then in install-time asset packs, which Play installs with the app and merges into its assets.

// Google Play's limits (base module 200 MB, an asset pack 1.5 GB, everything 4 GB, minimum API 21 over 1 GB),
// with room for what the sizes leave out.
constexpr qint64 BundleBaseBytes = 190'000'000;
constexpr qint64 BundlePackBytes = 1'400'000'000;
constexpr qint64 BundleMinSdk21Bytes = 1'000'000'000;
constexpr int BundleMinSdkAboveLimit = 21;

// Whether a destination path names an app bundle rather than an APK: its extension is .aab, in any case.
bool IsBundlePath(const QString& path);

struct TBundleManifestValues
{
    QString package;
    qint32 versionCode = 1;
    QString versionName;
    QString label; // the application's and the launcher activity's
    int minSdk = 0; // 0: as the template has it
};

// The base module's manifest: the template's with package, version code and name, both labels and, when asked
// for, the minimum API level set. Raises GeneralError when the template's manifest cannot be read.
QByteArray BundleManifest(const QByteArray& templateManifest, const TBundleManifestValues& values);
// The resource table with the app's package name.
QByteArray BundleResourceTable(const QByteArray& templateTable, const QString& package);
// An install-time asset pack's manifest: the template pack's with the app's package and the pack's name.
QByteArray AssetPackManifest(const QByteArray& templatePackManifest, const QString& package, const QString& packName);
// BundleConfig.pb: every asset stays uncompressed in the APKs Play makes (the player streams them).
QByteArray BundleConfig();

// Every music fits in an asset pack; raises GeneralError naming the first that does not.
void CheckBundleMusics(const TMusicInfoPool& musics);

// The module of each music, in list order: 0 for the base module while the base (baseBytes before the musics)
// stays within BundleBaseBytes, then packs 1, 2, ... of at most BundlePackBytes each. A music that fits no pack
// gets -1.
QList<int> BundleModules(const QList<qint64>& musicBytes, qint64 baseBytes);
// The folder of pack n (1, 2, ...) in the bundle, which is also its module name.
QString AssetPackName(int pack);
