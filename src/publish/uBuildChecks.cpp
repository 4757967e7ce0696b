#include "uBuildChecks.h"

#include "uGlobal.h"
#include "uInputFile.h"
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
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {
bool statFollowingLinks(const QString& path, struct stat& status)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

qint64 fileSize(const QString& path)
{
    struct stat status
    {
    };
    return statFollowingLinks(path, status) ? static_cast<qint64>(status.st_size) : 0;
}

// The first bytes of the keystore kinds the Java key tool reads: PKCS12 (DER), JKS and JCEKS.
bool looksLikeKeystore(const TInputFile& file)
{
    char bytes[4] = {};
    const qint64 got = file.readAt(bytes, 4, 0);
    const QByteArray head(bytes, qsizetype(std::max<qint64>(got, 0)));
    return head.startsWith('\x30') || head == QByteArray::fromHex("feedfeed")
        || head == QByteArray::fromHex("cececece");
}

// libpng reserves the length a chunk declares before reading it, and its own limit only warns: a file of a few
// hundred bytes can ask for 2 GB. Every chunk of a sound PNG lies within the file, so one that claims more is
// refused before any decoder sees it.
bool pngChunksFitFile(QFile& file)
{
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

// Qt's readers refuse what would take more memory than their limit; the limit is that of the largest picture the
// sizes above allow, so that every picture within them is read, and every other one is told why it is not.
constexpr int PictureAllocationMegabytes = int(qint64(MaxPictureSide) * MaxPictureSide * 4 / (1024 * 1024));

// The opened picture's kind and size checked from its header, and, with image given, the picture decoded into it;
// all from the same descriptor.
void checkPicture(const TInputFile& input, QImage* image)
{
    const QString& path = input.path();
    if (input.size() > MaxPictureBytes) {
        RaiseMessage(msgPictureFileTooLarge, { path });
    }
    QFile file;
    if (!file.open(input.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0)) {
        RaiseMessage(msgFileUnreadable, { path, file.errorString() });
    }
    // The kinds Android itself decodes, read by Qt's maintained readers; nothing else is tried.
    static const QList<QByteArray> formats { "png", "jpeg", "gif", "bmp" };
    QImageReader reader(&file);
    reader.setAllocationLimit(PictureAllocationMegabytes);
    const QByteArray format = reader.format();
    if (!formats.contains(format) || (format == "png" && !pngChunksFitFile(file))) {
        RaiseMessage(msgNotAPicture, { path });
    }
    if (!file.seek(0)) {
        RaiseMessage(msgFileUnreadable, { path, file.errorString() });
    }
    QImageReader sizeReader(&file, format);
    const QSize size = sizeReader.size();
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide) {
        RaiseMessage(msgPictureTooWide, { path, size.width(), size.height() });
    }
    if (image == nullptr) {
        return;
    }
    if (!file.seek(0)) {
        RaiseMessage(msgFileUnreadable, { path, file.errorString() });
    }
    QImageReader decoder(&file, format);
    decoder.setAllocationLimit(PictureAllocationMegabytes);
    decoder.setAutoTransform(false);
    *image = decoder.read();
    if (image->isNull()) {
        RaiseMessage(msgNotAPicture, { path });
    }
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

TFileIdentity CheckInputFile(const QString& path)
{
    struct stat status
    {
    };
    errno = 0;
    if (!statFollowingLinks(path, status)) {
        // A file that is there but out of reach (a folder the user cannot enter, a path too long) is no missing one.
        if (errno != ENOENT && errno != ENOTDIR && errno != 0) {
            RaiseMessage(msgFileUnreadable, { path, QString::fromLocal8Bit(std::strerror(errno)) });
        }
        RaiseMessage(msgFileMissing, { path });
    }
    if (!S_ISREG(status.st_mode) || IsKernelFile(path, status)) {
        RaiseMessage(msgNotARegularFile, { path });
    }
    return FileIdentityOf(status);
}

void CheckPictureHeader(const QString& path)
{
    const TInputFile input(path);
    checkPicture(input, nullptr);
}

QImage ReadPictureFile(const QString& path, TFileIdentity* identity)
{
    const TInputFile input(path);
    QImage image;
    checkPicture(input, &image);
    if (identity != nullptr) {
        *identity = input.identity();
    }
    return image;
}

TFileIdentity CheckPictureFile(const QString& path)
{
    TFileIdentity identity;
    ReadPictureFile(path, &identity);
    return identity;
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

bool IsAndroidApp(const QString& path)
{
    struct stat status
    {
    };
    if (!statFollowingLinks(path, status) || !S_ISREG(status.st_mode)) {
        return false;
    }
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        return false;
    }
    // An APK's manifest, or an app bundle's base module's.
    const bool app = zip_name_locate(archive, "AndroidManifest.xml", 0) >= 0
        || zip_name_locate(archive, "base/manifest/AndroidManifest.xml", 0) >= 0;
    zip_discard(archive);
    return app;
}

void CheckDestination(const QString& destApk, const QStringList& inputs, bool replaceAnyFile)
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
        // A device, a pipe or a socket would be replaced by a file of the app, and a project from someone else's
        // package may name any of the user's files: only an app, or what the user agreed to lose, is replaced.
        if (!S_ISREG(target.st_mode)) {
            RaiseMessage(msgDestinationNotAFile, { destApk });
        }
        for (const QString& input : inputs) {
            struct stat status
            {
            };
            if (statFollowingLinks(input, status) && status.st_dev == target.st_dev && status.st_ino == target.st_ino) {
                RaiseMessage(msgDestinationIsInput, { destApk });
            }
        }
        if (!replaceAnyFile && !IsAndroidApp(destApk)) {
            RaiseMessage(msgDestinationNotAnApp, { destApk });
        }
    }
    const QString folder = destination.absolutePath();
    errno = 0;
    if (!ForceDirectories(folder) || ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        const int error = errno != 0 ? errno : ENOTDIR;
        RaiseMessage(msgDestinationUnwritable, { folder, QString::fromLocal8Bit(std::strerror(error)) });
    }
}

void CheckKeystoreFile(const QString& path)
{
    // Opened as an input, so that one out of reach is told so rather than as no keystore.
    if (!looksLikeKeystore(TInputFile(path))) {
        RaiseMessage(msgNotAKeystore, { path });
    }
}

bool MusicFileMissing(const QString& path)
{
    struct stat status
    {
    };
    const QByteArray name = QFile::encodeName(path);
    return path.isEmpty() || (::lstat(name.constData(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR));
}

void CheckSigningKey(const QString& storeFile, const QString& storePassword, const QString& alias,
                     const QString& keyPassword, QByteArray* pem, const TStopFlag* stop)
{
    CheckKeystoreFile(storeFile);
    if (IsPkcs12Keystore(storeFile)) {
        switch (ReadPkcs12Key(storeFile, storePassword, alias, keyPassword, pem)) {
        case TPkcs12Reading::Read:
            return;
        case TPkcs12Reading::WrongStorePassword:
        case TPkcs12Reading::WrongKeyPassword:
            RaiseMessage(msgWrongPassword);
        case TPkcs12Reading::UnknownAlias:
            RaiseMessage(msgUnknownAlias, { storeFile, alias });
        case TPkcs12Reading::Damaged:
            RaiseMessage(msgKeystoreDamaged, { storeFile });
        case TPkcs12Reading::NotReadable:
            break;
        }
    }
    TKeyTool keyTool;
    keyTool.setStopFlag(stop);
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
