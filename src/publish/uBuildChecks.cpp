#include "uBuildChecks.h"

#include "uGlobal.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uPackageRules.h"
#include "uPkcs12.h"
#include "uUserConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
bool statFollowingLinks(const QString& path, struct stat& status)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

bool isKernelFile(const QString& canonicalPath)
{
    for (const QLatin1String root : { QLatin1String("/proc"), QLatin1String("/sys"), QLatin1String("/dev") }) {
        if (canonicalPath == root || canonicalPath.startsWith(root + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

// Whether path, on the device status names, lies on a file system of disks, which the kernel's own (below
// /proc, /sys and /dev) never are: asking that once per device spares resolving every link of the path of each
// of thousands of musics. Only block devices are remembered: the numbers of file systems without one (the
// kernel's own, overlays) are used again by later mounts.
bool onDiskFileSystem(const QString& path, const struct stat& status)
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
    if (::statfs(QFile::encodeName(path).constData(), &fileSystem) != 0) {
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

qint64 fileSize(const QString& path)
{
    struct stat status
    {
    };
    return statFollowingLinks(path, status) ? static_cast<qint64>(status.st_size) : 0;
}

// The first bytes of the keystore kinds the Java key tool reads: PKCS12 (DER), JKS and JCEKS.
bool looksLikeKeystore(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray head = file.read(4);
    return head.startsWith('\x30') || head == QByteArray::fromHex("feedfeed")
        || head == QByteArray::fromHex("cececece");
}

// libpng reserves the length a chunk declares before reading it, and its own limit only warns: a file of a few
// hundred bytes can ask for 2 GB. Every chunk of a sound PNG lies within the file, so one that claims more is
// refused before any decoder sees it.
bool pngChunksFitFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 size = file.size();
    // Signature, then length (4 bytes, big-endian), type (4), data and CRC (4) per chunk.
    qint64 offset = 8;
    while (offset + 8 <= size) {
        uchar header[8];
        if (!file.seek(offset) || file.read(reinterpret_cast<char*>(header), 8) != 8) {
            return false;
        }
        const qint64 length = qFromBigEndian<quint32>(header);
        if (length > size - offset - 12) {
            return false;
        }
        if (std::memcmp(header + 4, "IEND", 4) == 0) {
            break;
        }
        offset += 12 + length;
    }
    return true;
}
} // namespace

void CheckAppSettings(const TUser& user)
{
    if (user.ApplicationName().trimmed().isEmpty()) {
        RaiseMessage(msgNoAppName);
    }
    if (user.VersionName().trimmed().isEmpty()) {
        RaiseMessage(msgNoVersionName);
    }
    if (user.VersionCode() < 1 || user.VersionCode() > MaxVersionCode) {
        RaiseMessage(msgBadVersionCode);
    }
    QString problem;
    if (CheckAppPackage(user.PackagePrefix(), user.packageName(), &problem) != 0) {
        throw GeneralError(problem);
    }
}

void CheckInputFile(const QString& path)
{
    struct stat status
    {
    };
    if (!statFollowingLinks(path, status)) {
        RaiseMessage(msgFileMissing, { path });
    }
    if (!S_ISREG(status.st_mode)
        || (!onDiskFileSystem(path, status) && isKernelFile(QFileInfo(path).canonicalFilePath()))) {
        RaiseMessage(msgNotARegularFile, { path });
    }
}

void CheckPictureHeader(const QString& path)
{
    CheckInputFile(path);
    if (fileSize(path) > MaxPictureBytes) {
        RaiseMessage(msgPictureTooLarge, { path });
    }
    // The kinds Android itself decodes, read by Qt's maintained readers; nothing else is tried.
    static const QList<QByteArray> formats { "png", "jpeg", "gif", "bmp" };
    QImageReader reader(path);
    if (!reader.canRead() || !formats.contains(reader.format())
        || (reader.format() == "png" && !pngChunksFitFile(path))) {
        RaiseMessage(msgNotAPicture, { path });
    }
    const QSize size = reader.size();
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide) {
        RaiseMessage(msgPictureTooLarge, { path });
    }
}

void CheckPictureFile(const QString& path)
{
    CheckPictureHeader(path);
    // Decoded once here, within Qt's allocation limit, so that a damaged picture stops the build before any work.
    if (QImageReader(path).read().isNull()) {
        RaiseMessage(msgNotAPicture, { path });
    }
}

void CheckProjectFile(const QString& path)
{
    CheckInputFile(path);
    if (fileSize(path) > MaxProjectBytes) {
        RaiseMessage(msgProjectTooLarge, { path });
    }
}

void CheckAppSize(const TMusicInfoPool& musics, qint64 templateBytes, int templateEntries)
{
    // The music list, the default icon and the three files of the signature come on top of the template.
    qint64 entries = templateEntries + 5;
    qint64 bytes = templateBytes;
    for (const TMusicInfo* entry : musics.list()) {
        const qint64 musicBytes = fileSize(entry->MusicFile());
        if (musicBytes > MaxMusicBytes) {
            RaiseMessage(msgMusicTooLarge, { entry->MusicFile() });
        }
        bytes += musicBytes + fileSize(entry->MusicIcon());
        entries += entry->MusicIcon().isEmpty() ? 1 : 2;
    }
    if (entries > MaxAppEntries || bytes > MaxAppBytes) {
        RaiseMessage(msgAppTooLarge,
                     { static_cast<int>(std::min<qint64>(entries, INT_MAX)), static_cast<int>(bytes / 1000000) });
    }
}

bool SameFile(const QString& first, const QString& second)
{
    struct stat a
    {
    };
    struct stat b
    {
    };
    return statFollowingLinks(first, a) && statFollowingLinks(second, b) && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

void CheckDestination(const QString& destApk, const QStringList& inputs)
{
    const QFileInfo destination(destApk);
    if (destination.isDir()) {
        RaiseMessage(msgDestinationIsFolder, { destApk });
    }
    // The destination is looked at once, not once per input: a project may hold thousands of musics.
    struct stat target
    {
    };
    if (statFollowingLinks(destApk, target)) {
        for (const QString& input : inputs) {
            struct stat status
            {
            };
            if (statFollowingLinks(input, status) && status.st_dev == target.st_dev && status.st_ino == target.st_ino) {
                RaiseMessage(msgDestinationIsInput, { destApk });
            }
        }
    }
    const QString folder = destination.absolutePath();
    errno = 0;
    if (!ForceDirectories(folder) || ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        const int error = errno != 0 ? errno : ENOTDIR;
        RaiseMessage(msgDestinationUnwritable, { folder, QString::fromLocal8Bit(std::strerror(error)) });
    }
}

void CheckSigningKey(const QString& storeFile, const QString& storePassword, const QString& alias,
                     const QString& keyPassword, QByteArray* pem)
{
    CheckInputFile(storeFile);
    if (!looksLikeKeystore(storeFile)) {
        RaiseMessage(msgNotAKeystore, { storeFile });
    }
    if (IsPkcs12Keystore(storeFile)) {
        switch (ReadPkcs12Key(storeFile, storePassword, alias, keyPassword, pem)) {
        case TPkcs12Reading::Read:
            return;
        case TPkcs12Reading::WrongStorePassword:
        case TPkcs12Reading::WrongKeyPassword:
            RaiseMessage(msgWrongPassword);
        case TPkcs12Reading::UnknownAlias:
            RaiseMessage(msgUnknownAlias, { storeFile, alias });
        case TPkcs12Reading::NotReadable:
            break;
        }
    }
    TKeyTool keyTool;
    if (!keyTool.ValidateStorePassword(storeFile, storePassword)) {
        RaiseMessage(msgWrongPassword);
    }
    QStringList aliases;
    keyTool.GetKeyList(storeFile, storePassword, &aliases);
    if (!aliases.contains(alias, Qt::CaseInsensitive)) {
        RaiseMessage(msgUnknownAlias, { storeFile, alias });
    }
    if (!keyTool.ValidateKeyPassword(storeFile, storePassword, alias, keyPassword)) {
        RaiseMessage(msgWrongPassword);
    }
}

QString AssetExtension(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return QString();
    }
    QString extension;
    for (const QChar c : QStringView(name).mid(dot + 1)) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
            extension.append(c);
        }
    }
    return extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
}
