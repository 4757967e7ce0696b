#pragma once

#include "uMusicTool.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>

class TStopFlag;
class TInputFile;
struct TFileIdentity;

// The SHA-256 of the file's content, in lower-case hex, read a piece at a time. Raises msgMusicUnreadable, or
// what opening the file raises. Answers nothing once cancel is set.
QByteArray FileSha256(const TInputFile& file, const std::atomic_bool* cancel = nullptr);
QByteArray FileSha256(const QString& path, const std::atomic_bool* cancel = nullptr);

// Where converted musics are kept between builds: below the user's cache folder (XDG_CACHE_HOME).
QString ConvertedMusicCacheFolder();

// A music as it goes into the app: the file to pack, and the extension that names its content.
struct TMusicAsset
{
    QString file;
    QString extension;
    bool converted = false;
};

// Makes an asset of every music: what Android plays as it is goes in as it is; the rest is converted by the music
// tool on all cores (as many at once as the memory they need allows: long musics take more) into the cache, keyed by
// the digest of its source's content, so that the same music is converted once for all builds. Cache entries appear
// whole or not at all (written beside, then renamed). The cache is kept under a size: the entries used longest ago go
// first, never those of this build or of the last hour (which another build may be about to pack).
class TMusicConversion
{
public:
    static constexpr qint64 DefaultCacheBytes = qint64(2) * 1024 * 1024 * 1024;

    enum class TStep
    {
        Converting,
        TakenFromCache
    };
    // number counts the musics to convert (1 to total) in the order their work starts; finished is how many of
    // them are done. Called on the thread that runs prepare().
    using TReport = std::function<void(TStep step, const QString& source, int number, int total, int finished)>;

    // Without a usable cache folder, conversions go to workFolder and last one build.
    TMusicConversion(QString cacheFolder, QString workFolder, qint64 cacheBytes = DefaultCacheBytes);

    // prepare() ends with TStopped once stop is requested, its music tools ended and their part files removed.
    void setStopFlag(const TStopFlag* stop) { m_stop = stop; }

    // One asset per source, in order; the same source twice is checked and converted once. Raises the error of the
    // first music that fails, after the other conversions have stopped.
    // A check of the same sources started before (see TMusicCheck) is taken instead of asking again.
    QList<TMusicAsset> prepare(const QStringList& sources, const TReport& report = {}, TMusicCheck* started = nullptr);

private:
    // The cache entry of source, whose content has digest, converted first unless cached; starting is called
    // before a conversion starts. Empty when cancelled.
    // The music is read from the file the digest was taken of (digested), which must not have changed.
    QString convertedFile(const QString& source, const QByteArray& digest, const TFileIdentity& digested, bool cached,
                          const std::atomic_bool& cancel, const std::function<void()>& starting);
    QString cacheEntry(const QByteArray& digest) const;
    void trimCache(const QStringList& used) const;

    QString m_cacheFolder;
    QString m_workFolder;
    qint64 m_cacheBytes;
    const TStopFlag* m_stop = nullptr;
};
