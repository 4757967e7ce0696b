#include "uInputFile.h"

#include "uLanguage.h"
#include "uMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/magic.h>
#include <mutex>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
bool isBelowKernelRoot(const QString& canonicalPath)
{
    for (const QLatin1String root : { QLatin1String("/proc"), QLatin1String("/sys"), QLatin1String("/dev") }) {
        if (canonicalPath == root || canonicalPath.startsWith(root + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

// Whether the file status describes lies on a file system of disks, which the kernel's own (below /proc, /sys and
// /dev) never are: asking that once per device spares resolving every link of the path of each of thousands of
// musics. Only block devices are remembered: the numbers of file systems without one (the kernel's own,
// overlays) are used again by later mounts. askFileSystem fills in the file system's facts.
bool onDiskFileSystem(const struct stat& status, const std::function<bool(struct statfs&)>& askFileSystem)
{
    static std::mutex mutex;
    static QHash<dev_t, bool> known;
    const bool remembered = major(status.st_dev) != 0;
    if (remembered) {
        const std::lock_guard lock(mutex);
        if (const auto found = known.constFind(status.st_dev); found != known.cend()) {
            return *found;
        }
    }
    struct statfs fileSystem
    {
    };
    if (!askFileSystem(fileSystem)) {
        return false;
    }
    bool onDisk = false;
    switch (fileSystem.f_type) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        onDisk = true;
        break;
    default:
        break;
    }
    if (remembered) {
        const std::lock_guard lock(mutex);
        known.insert(status.st_dev, onDisk);
    }
    return onDisk;
}

[[noreturn]] void raiseOpenError(const QString& path, int error)
{
    if (error == ENOENT || error == ENOTDIR || path.isEmpty()) {
        RaiseMessage(msgFileMissing, { path });
    }
    RaiseMessage(msgFileUnreadable, { path, QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO)) });
}
} // namespace

TFileIdentity FileIdentityOf(const struct stat& status)
{
    TFileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = static_cast<qint64>(status.st_size);
    identity.modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return identity;
}

bool IsKernelFile(const QString& path, const struct stat& status)
{
    const QByteArray name = QFile::encodeName(path);
    return !onDiskFileSystem(status, [&name](struct statfs& fileSystem) {
        return ::statfs(name.constData(), &fileSystem) == 0;
    }) && isBelowKernelRoot(QFileInfo(path).canonicalFilePath());
}

TInputFile::TInputFile(const QString& path, const TFileIdentity* expected)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {
    };
    // Looked at before it is opened: opening a device may act on it.
    errno = 0;
    if (path.isEmpty() || ::stat(name.constData(), &status) != 0) {
        raiseOpenError(path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        RaiseMessage(msgNotARegularFile, { path });
    }
    // Without blocking: what is there now may be a pipe that nobody writes.
    m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        raiseOpenError(path, errno);
    }
    const int fd = m_fd;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || (!onDiskFileSystem(status, [fd](struct statfs& fileSystem) { return ::fstatfs(fd, &fileSystem) == 0; })
            && isBelowKernelRoot(QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).canonicalFilePath()))) {
        ::close(m_fd);
        m_fd = -1;
        RaiseMessage(msgNotARegularFile, { path });
    }
    m_identity = FileIdentityOf(status);
    if (expected != nullptr && !(*expected == m_identity)) {
        ::close(m_fd);
        m_fd = -1;
        RaiseMessage(msgInputChanged, { path });
    }
}

TInputFile::~TInputFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void TInputFile::checkUnchanged() const
{
    struct stat status
    {
    };
    if (::fstat(m_fd, &status) != 0 || FileIdentityOf(status).size != m_identity.size
        || FileIdentityOf(status).modified != m_identity.modified) {
        RaiseMessage(msgInputChanged, { m_path });
    }
}

qint64 TInputFile::readAt(char* buffer, qint64 size, qint64 offset) const
{
    for (;;) {
        const ssize_t got = ::pread(m_fd, buffer, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got;
    }
}
