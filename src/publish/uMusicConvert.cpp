#include "uMusicConvert.h"

#include "uBuildChecks.h"
#include "uGlobal.h"
#include "uInputFile.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicTool.h"
#include "uSha256.h"
#include "uStop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Part of a cache entry's name: entries made with other settings are never taken for these.
constexpr char CacheEntrySuffix[] = "-aac192.m4a";
constexpr char PartSuffix[] = ".part";
// What another build may be about to pack, or still be writing, is left alone this long.
constexpr qint64 CacheGraceSeconds = 3600;
// Conversions run side by side, each in a music tool of its own, while the memory they take beside the tool's
// libraries stays within the budget: about 2 MB each for the codecs and buffers, and FFmpeg's MP4 writer keeps
// 64 bytes of index for each frame of 1024 samples (at most 47 a second), about 10 MB for an hour of music.
constexpr qint64 ConversionBaseBytes = 2 * 1024 * 1024;
constexpr qint64 IndexBytesPerSecond = 64 * 47;
constexpr qint64 ConversionMemoryBudget = 12 * 1024 * 1024;

// Runs tasks on a pool of one thread a core. Meanwhile the calling thread runs what the tasks post to it (the
// progress reports) and, in an application, keeps painting, as a console tool's run does.
class TParallel
{
public:
    // Once stop is requested no task starts, those running are cancelled, and run() raises TStopped.
    explicit TParallel(const TStopFlag* stop = nullptr)
        : m_stop(stop)
    {
        m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    }
    ~TParallel()
    {
        m_cancel = true;
        m_pool.waitForDone();
    }
    TParallel(const TParallel&) = delete;
    TParallel& operator=(const TParallel&) = delete;

    const std::atomic_bool& cancelled() const { return m_cancel; }

    // Calls task(i) for every i below count, and returns when all are over; raises the error of the lowest i
    // that failed, once the others have stopped. With cost, tasks start in order only while the costs of those
    // running stay within budget (one always runs).
    void run(int count, const std::function<void(int)>& task, const std::function<qint64(int)>& cost = {},
             qint64 budget = 0)
    {
        std::map<int, QString> errors;
        std::exception_ptr callerError;
        int next = 0;
        qint64 reserved = 0;
        {
            const std::lock_guard lock(m_mutex);
            m_running = 0;
            m_released = 0;
        }
        for (;;) {
            std::deque<std::function<void()>> calls;
            int running = 0;
            qint64 released = 0;
            {
                const std::lock_guard lock(m_mutex);
                calls.swap(m_posted);
                running = m_running;
                released = m_released;
                m_seen = m_events;
            }
            for (const std::function<void()>& call : calls) {
                try {
                    if (!callerError) {
                        call();
                    }
                } catch (...) {
                    callerError = std::current_exception();
                    m_cancel = true;
                }
            }
            if (StopRequested(m_stop)) {
                m_cancel = true;
            }
            qint64 inUse = reserved - released;
            while (next < count && !m_cancel && running < m_pool.maxThreadCount()
                   && (running == 0 || !cost || inUse + cost(next) <= budget)) {
                const qint64 taskCost = cost ? cost(next) : 0;
                reserved += taskCost;
                inUse += taskCost;
                ++running;
                {
                    const std::lock_guard lock(m_mutex);
                    ++m_running;
                }
                m_pool.start([this, i = next, taskCost, &task, &errors] {
                    try {
                        task(i);
                    } catch (const GeneralError& error) {
                        const std::lock_guard lock(m_mutex);
                        errors.emplace(i, error.message());
                        m_cancel = true;
                    } catch (const std::exception& error) {
                        const std::lock_guard lock(m_mutex);
                        errors.emplace(i, QString::fromLocal8Bit(error.what()));
                        m_cancel = true;
                    }
                    const std::lock_guard lock(m_mutex);
                    --m_running;
                    m_released += taskCost;
                    wake();
                });
                ++next;
            }
            if (running == 0 && (next >= count || m_cancel)) {
                break;
            }
            wait();
        }
        if (callerError) {
            std::rethrow_exception(callerError);
        }
        CheckStop(m_stop);
        if (!errors.empty()) {
            throw GeneralError(errors.begin()->second);
        }
    }

    // Has call run on the thread that called run().
    void post(std::function<void()> call)
    {
        const std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(call));
        wake();
    }

private:
    // With m_mutex held.
    void wake()
    {
        ++m_events;
        m_changed.notify_all();
        if (m_loop != nullptr) {
            QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
    }

    void wait()
    {
        const auto ready = [this] { return m_events != m_seen; };
        const QCoreApplication* application = QCoreApplication::instance();
        if (application != nullptr && application->thread() == QThread::currentThread()) {
            QEventLoop loop;
            {
                const std::lock_guard lock(m_mutex);
                if (ready()) {
                    return;
                }
                m_loop = &loop;
            }
            // A stop request may come from a signal handler, which wakes nobody: it is looked at.
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, &loop, [&loop, this] {
                if (StopRequested(m_stop)) {
                    loop.quit();
                }
            });
            if (m_stop != nullptr) {
                look.start(50);
            }
            // Painting goes on meanwhile; clicks wait, so that no second build starts inside this one.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            const std::lock_guard lock(m_mutex);
            m_loop = nullptr;
            return;
        }
        std::unique_lock lock(m_mutex);
        if (m_stop == nullptr) {
            m_changed.wait(lock, ready);
        } else {
            m_changed.wait_for(lock, std::chrono::milliseconds(50), ready);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_posted;
    int m_running = 0;
    qint64 m_released = 0;
    // Posts and ends of tasks so far, and how many of them run() has seen.
    quint64 m_events = 0;
    quint64 m_seen = 0;
    QEventLoop* m_loop = nullptr;
    const TStopFlag* m_stop;
    std::atomic_bool m_cancel { false };
    QThreadPool m_pool;
};

// Makes path's modification time now: the cache keeps what was used last.
void touch(const QString& path)
{
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
}

// Writes what the system still holds of the file to disk, so that a cache entry renamed into place is whole even
// after a power cut.
bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

QByteArray FileSha256(const TInputFile& file, const std::atomic_bool* cancel)
{
    TSha256 digest;
    if (!digest.isValid()) {
        RaiseMessage(msgMusicUnreadable, { file.path(), QStringLiteral("SHA-256") });
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 offset = 0;;) {
        const qint64 got = file.readAt(buffer.data(), buffer.size(), offset);
        if (got < 0) {
            RaiseMessage(msgMusicUnreadable, { file.path(), QString::fromLocal8Bit(std::strerror(errno)) });
        }
        if (got == 0) {
            break;
        }
        if (cancel != nullptr && *cancel) {
            return QByteArray();
        }
        digest.add(buffer.constData(), size_t(got));
        offset += got;
    }
    return digest.result().toHex();
}

QByteArray FileSha256(const QString& path, const std::atomic_bool* cancel)
{
    return FileSha256(TInputFile(path), cancel);
}

QString ConvertedMusicCacheFolder()
{
    return AddBackslash(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        + QStringLiteral("plenko/Tunevane/converted-music/");
}

TMusicConversion::TMusicConversion(QString cacheFolder, QString workFolder, qint64 cacheBytes)
    : m_cacheFolder(std::move(cacheFolder))
    , m_workFolder(std::move(workFolder))
    , m_cacheBytes(cacheBytes)
{
}

QList<TMusicAsset> TMusicConversion::prepare(const QStringList& sources, const TReport& report, TMusicCheck* started)
{
    QStringList unique;
    QHash<QString, int> slotOf;
    for (const QString& source : sources) {
        if (!slotOf.contains(source)) {
            slotOf.insert(source, int(unique.size()));
            unique.append(source);
        }
    }
    // Written by the tasks, each at its own index: a vector, which never shares its elements behind their back.
    std::vector<TMusicAsset> assets(size_t(unique.size()));
    std::vector<qint64> durations(size_t(unique.size()));
    // The tool checks on all cores; one task waits for it, so that an application keeps painting meanwhile.
    QList<TMusicContent> contents;
    TParallel parallel(m_stop);
    try {
        parallel.run(1, [&](int) {
            contents = started != nullptr && started->paths() == unique ? started->take()
                                                                        : CheckMusicContents(unique, nullptr, m_stop);
        });
    } catch (const TStopped&) {
        throw;
    } catch (const GeneralError&) {
        // A music that is not there is named so, rather than as one that cannot be read; it is looked for only
        // when the check failed, since a project may hold thousands.
        for (const QString& source : unique) {
            if (!QFileInfo::exists(source)) {
                RaiseMessage(msgFileMissing, { source });
            }
        }
        throw;
    }
    for (int i = 0; i < int(unique.size()); ++i) {
        durations[size_t(i)] = contents[i].seconds;
        if (contents[i].playsAsIs) {
            assets[size_t(i)] = TMusicAsset { unique[i], ContentExtension(unique[i], contents[i]), false };
        }
    }

    QList<int> toConvert;
    for (int i = 0; i < int(unique.size()); ++i) {
        if (assets[size_t(i)].file.isEmpty()) {
            toConvert.append(i);
        }
    }
    if (!toConvert.isEmpty()) {
        const bool cacheUsable
            = !m_cacheFolder.isEmpty() && ForceDirectories(m_cacheFolder) && QFileInfo(m_cacheFolder).isWritable();
        if (!cacheUsable) {
            m_cacheFolder.clear();
            ForceDirectories(m_workFolder);
        }
        const int total = int(toConvert.size());
        // What a conversion holds in memory grows with the music: the MP4 index keeps an entry for every frame.
        const auto memoryOf
            = [&](int j) { return ConversionBaseBytes + durations[size_t(toConvert[j])] * IndexBytesPerSecond; };
        // The cache is asked first: every digest, on all cores, then one check by the music tool of every entry
        // found, which must still be music Android plays.
        std::vector<QByteArray> digests(static_cast<size_t>(total));
        // What each digest was taken of: the conversion reads the same file, unchanged, or none.
        std::vector<TFileIdentity> digested(static_cast<size_t>(total));
        std::vector<char> cached(static_cast<size_t>(total), 0);
        if (!m_cacheFolder.isEmpty()) {
            parallel.run(total, [&](int j) {
                const TInputFile file(unique[toConvert[j]]);
                digests[size_t(j)] = FileSha256(file, &parallel.cancelled());
                digested[size_t(j)] = file.identity();
            });
            QStringList entries;
            QList<int> entryOf;
            for (int j = 0; j < total; ++j) {
                const QString entry = cacheEntry(digests[size_t(j)]);
                if (QFileInfo(entry).isFile()) {
                    entries.append(entry);
                    entryOf.append(j);
                }
            }
            if (!entries.isEmpty()) {
                QList<TMusicContent> usable;
                QStringList damaged;
                parallel.run(1, [&](int) { usable = CheckMusicContents(entries, &damaged, m_stop); });
                for (qsizetype k = 0; k < entries.size(); ++k) {
                    cached[size_t(entryOf[k])] = usable[k].playsAsIs ? 1 : 0;
                }
            }
        }
        std::atomic_int started { 0 };
        int finished = 0;
        parallel.run(
            total,
            [&](int j) {
                const int i = toConvert[j];
                const QString& source = unique[i];
                const auto announce = [&](TStep step) {
                    const int number = ++started;
                    parallel.post([&report, &finished, step, source, number, total] {
                        if (report) {
                            report(step, source, number, total, finished);
                        }
                        if (step == TStep::TakenFromCache) {
                            ++finished;
                        }
                    });
                };
                QString file;
                if (m_cacheFolder.isEmpty()) {
                    announce(TStep::Converting);
                    file = m_workFolder + QStringLiteral("converted-%1.m4a").arg(i + 1);
                    const TInputFile input(source);
                    if (!ConvertMusicApart(source, file, parallel.cancelled(), input.fd())) {
                        return;
                    }
                    input.checkUnchanged();
                } else {
                    const bool fromCache = cached[size_t(j)] != 0;
                    file = convertedFile(source, digests[size_t(j)], digested[size_t(j)], fromCache,
                                         parallel.cancelled(), [&announce] { announce(TStep::Converting); });
                    if (file.isEmpty()) {
                        return;
                    }
                    if (fromCache) {
                        announce(TStep::TakenFromCache);
                    } else {
                        parallel.post([&finished] { ++finished; });
                    }
                }
                if (QFileInfo(file).size() > MaxMusicBytes) {
                    RaiseMessage(msgConvertedMusicTooLarge, { source });
                }
                assets[size_t(i)] = TMusicAsset { file, QStringLiteral(".m4a"), true };
            },
            memoryOf, ConversionMemoryBudget);
        if (!m_cacheFolder.isEmpty()) {
            QStringList used;
            for (int i : toConvert) {
                used.append(assets[size_t(i)].file);
            }
            trimCache(used);
        }
    }

    QList<TMusicAsset> result;
    result.reserve(sources.size());
    for (const QString& source : sources) {
        result.append(assets[size_t(slotOf.value(source))]);
    }
    return result;
}

QString TMusicConversion::cacheEntry(const QByteArray& digest) const
{
    return m_cacheFolder + QString::fromLatin1(digest) + QLatin1String(CacheEntrySuffix);
}

QString TMusicConversion::convertedFile(const QString& source, const QByteArray& digest, const TFileIdentity& digested,
                                        bool cached, const std::atomic_bool& cancel,
                                        const std::function<void()>& starting)
{
    const QString entry = cacheEntry(digest);
    if (cached) {
        touch(entry);
        return entry;
    }
    // The file whose digest names the entry, and no other: a music replaced since would fill the cache under
    // another's name, and every later build would pack it.
    const TInputFile input(source, &digested);
    starting();
    QTemporaryFile part(m_cacheFolder + QString::fromLatin1(digest) + QStringLiteral("-XXXXXX")
                        + QLatin1String(PartSuffix));
    if (!part.open()) {
        RaiseMessage(msgMusicNotConverted, { source, part.errorString() });
    }
    part.close();
    if (!ConvertMusicApart(source, part.fileName(), cancel, input.fd())) {
        return QString();
    }
    input.checkUnchanged();
    // Whole on disk first, then in place under its name in one step: a killed build leaves at most a part file.
    if (!syncFile(part.fileName())
        || std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(entry).constData()) != 0) {
        RaiseMessage(msgMusicNotConverted, { source, QString::fromLocal8Bit(std::strerror(errno)) });
    }
    part.setAutoRemove(false);
    return entry;
}

void TMusicConversion::trimCache(const QStringList& used) const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList kept;
    for (const QString& file : used) {
        kept.append(QFileInfo(file).absoluteFilePath());
    }
    QFileInfoList entries;
    qint64 total = 0;
    const QFileInfoList files = QDir(m_cacheFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
        const qint64 age = now - file.lastModified().toSecsSinceEpoch();
        if (file.fileName().endsWith(QLatin1String(PartSuffix))) {
            // Left by a build that was killed; one still writing keeps touching its part.
            if (age > CacheGraceSeconds) {
                QFile::remove(file.absoluteFilePath());
            }
        } else if (file.fileName().endsWith(QLatin1String(CacheEntrySuffix))) {
            entries.append(file);
            total += file.size();
        }
    }
    if (total <= m_cacheBytes) {
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo& entry : entries) {
        if (total <= m_cacheBytes) {
            break;
        }
        if (kept.contains(entry.absoluteFilePath())
            || now - entry.lastModified().toSecsSinceEpoch() <= CacheGraceSeconds) {
            continue;
        }
        if (QFile::remove(entry.absoluteFilePath())) {
            total -= entry.size();
        }
    }
}
