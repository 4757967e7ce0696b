#include "uWorkFolder.h"

#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The mark inside every work folder: a folder without it, or not this user's, is none of the program's, and stays.
constexpr char Marker[] = ".tunevane-work-folder";

// The mark goes last, so that a run killed while removing the folder leaves one that the next run still knows.
bool removeMarkedFolder(const QString& path)
{
    const QString folder = AddBackslash(path);
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == QLatin1String(Marker)) {
            continue;
        }
        // A link is removed as a link, never followed.
        const bool removed = entry.isDir() && !entry.isSymLink() ? DeleteFolderTree(entry.absoluteFilePath())
                                                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed) {
            return false;
        }
    }
    QFile::remove(folder + QLatin1String(Marker));
    return QDir().rmdir(folder);
}
} // namespace

TWorkFolder::TWorkFolder(const QString& path)
{
    make(path);
}

TWorkFolder::TWorkFolder(const QString& parent, const QString& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (make(AddBackslash(parent) + prefix + RandomLetters(6))
            || m_error != QString::fromLocal8Bit(std::strerror(EEXIST))) {
            return;
        }
    }
}

bool TWorkFolder::make(const QString& path)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(path));
    // mkdir fails on a folder that is there: no two runs, even in two processes, ever share one.
    if (::mkdir(name.constData(), 0700) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Locked before it is marked: a run removing leftovers never takes a folder whose mark it sees unlocked.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int marker = -1;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        marker = ::openat(fd, Marker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (marker < 0 || ::close(marker) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        if (fd >= 0) {
            ::close(fd);
        }
        DeleteFolderTree(QFile::decodeName(name));
        return false;
    }
    m_path = AddBackslash(QFile::decodeName(name));
    m_fd = fd;
    return true;
}

TWorkFolder::~TWorkFolder()
{
    if (m_fd < 0) {
        return;
    }
    if (!m_released) {
        removeMarkedFolder(m_path);
    }
    ::close(m_fd);
}

void TWorkFolder::release()
{
    if (m_fd >= 0) {
        ::unlinkat(m_fd, Marker, 0);
    }
    m_released = true;
}

void RemoveStaleWorkFolders(const QString& parent, const std::function<bool(const QString& name)>& matches)
{
    const QDir folder(parent);
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!matches(name)) {
            continue;
        }
        const QString path = folder.filePath(name);
        // Opened without following a link, and judged by what was opened.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat status
        {
        };
        struct stat marker
        {
        };
        if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid()
            && ::fstatat(fd, Marker, &marker, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(marker.st_mode)
            && marker.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            removeMarkedFolder(path);
        }
        ::close(fd);
    }
}
