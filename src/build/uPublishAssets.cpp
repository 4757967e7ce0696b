// The music assets of the built app: musics, their icons, the default icon and musics.xml.
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMusicInfo.h"
#include "uPublish.h"
#include "uUserConfig.h"
#include "uXmlHelper.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The extension as written, with its dot and letter case; empty when the name has none.
QString extensionOf(const QString& path)
{
    // For "/music/Song.Live.MP3" this gives ".MP3"; a dot in a folder name does not count, since
    // only the file name is searched.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

int lastError()
{
    // A failure that left errno at 0 still reports EIO, never 0, which callers read as success.
    return errno != 0 ? errno : EIO;
}

// Owns one open descriptor and closes it when it goes, unless close() took it first.
class TFileDescriptor
{
public:
    explicit TFileDescriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~TFileDescriptor()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int get() const { return m_descriptor; }

    // Closing reports the last write error on some file systems.
    bool close()
    {
        const int descriptor = m_descriptor;
        // Set to -1 before closing, so the destructor does not close the same number again.
        m_descriptor = -1;
        return ::close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

// The system's own copy: the kernel moves the bytes without passing them through this process, about twice as
// fast as reading and writing them for the large music files.
int copyInKernel(const QString& source, const QString& destination)
{
    // errno is cleared so that lastError reports only what this copy set.
    errno = 0;
    const TFileDescriptor input(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) {
        return lastError();
    }
    struct stat info = {};
    if (::fstat(input.get(), &info) != 0) {
        return lastError();
    }
    // Files that tell no size (those of /proc) are left to the copy by streams, which reads to their end.
    if (!S_ISREG(info.st_mode) || info.st_size == 0) {
        // Any nonzero answer, EINVAL here, makes CopyFileChecked fall back to copyByStreams, which
        // also makes empty files.
        return EINVAL;
    }
    TFileDescriptor output(
        ::open(QFile::encodeName(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (output.get() < 0) {
        return lastError();
    }
    // copy_file_range may move fewer bytes than asked, so it repeats until the size from fstat is
    // reached; 0 means the source ended sooner.
    for (off_t left = info.st_size; left > 0;) {
        const ssize_t copied
            = ::copy_file_range(input.get(), nullptr, output.get(), nullptr, static_cast<size_t>(left), 0);
        if (copied < 0) {
            return lastError();
        }
        if (copied == 0) {
            break;
        }
        left -= copied;
    }
    return output.close() ? 0 : lastError();
}

// Copies in one pass with a small buffer, whatever the size of the file.
int copyByStreams(const QString& source, const QString& destination)
{
    errno = 0;
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        return lastError();
    }
    QFile output(destination);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return lastError();
    }
    // Reads and writes in 1 MiB blocks; a short write counts as a failure.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 count = input.read(buffer.data(), buffer.size());
        if (count < 0) {
            return lastError();
        }
        if (count == 0) {
            break;
        }
        if (output.write(buffer.constData(), count) != count) {
            return lastError();
        }
    }
    // Buffered bytes are written out here so that a failing write is reported; the file closes
    // with the object.
    if (!output.flush()) {
        return lastError();
    }
    return 0;
}
} // namespace

int TPublish::CopyFileChecked(const QString& source, const QString& destination)
{
    if (!QFileInfo::exists(source)) {
        RaiseMessage(70, { source });
    }
    // A dangling link is not seen by exists, hence isSymLink: removing it keeps the copy from
    // writing through a link into its target.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        QFile::remove(destination);
    }
    if (copyInKernel(source, destination) == 0) {
        return 0;
    }
    // The stream copy truncates the destination, so a kernel copy that failed halfway leaves none
    // of its bytes behind.
    return copyByStreams(source, destination);
}

void TPublish::CopyMusicAssets(const QString& assetsFolder, const QString& publishId)
{
    const QString folder = AddBackslash(assetsFolder);
    const QString listFile = folder + QStringLiteral("musics.xml");
    TMusicInfoPool assets;

    const QString defaultIcon = GetProgramFolder() + QStringLiteral("Icons/music_icon.png");
    const QString defaultIconAsset = folder + QStringLiteral("default_icon.png");
    if (const int error = CopyFileChecked(defaultIcon, defaultIconAsset); error != 0) {
        RaiseMessage(109, { defaultIcon, defaultIconAsset, error });
    }

    // Entries are numbered from 1: the third one, "a/song.ogg" with icon "a/pic.png", becomes
    // music3.ogg and musicicon3.png in the assets folder.
    int i = 0;
    // Without a music pool the list stays empty and musics.xml holds only its root.
    const TMusicInfoList musics = FmusicPool != nullptr ? FmusicPool->list() : TMusicInfoList();
    for (const TMusicInfo* entry : musics) {
        ++i;
        // The copy takes the asset names, so the pool's own entry keeps its original paths.
        auto copy = std::make_unique<TMusicInfo>();
        copy->Copy(*entry);

        const QString musicName = QStringLiteral("music%1").arg(i) + extensionOf(entry->MusicFile());
        if (const int error = CopyFileChecked(entry->MusicFile(), folder + musicName); error != 0) {
            RaiseMessage(108, { entry->MusicFile(), folder + musicName, error });
        }
        copy->setMusicFile(musicName);

        if (!entry->MusicIcon().isEmpty()) {
            const QString iconName = QStringLiteral("musicicon%1").arg(i) + extensionOf(entry->MusicIcon());
            if (const int error = CopyFileChecked(entry->MusicIcon(), folder + iconName); error != 0) {
                RaiseMessage(109, { entry->MusicIcon(), folder + iconName, error });
            }
            copy->setMusicIcon(iconName);
        }
        // The pool takes ownership of the copy.
        assets.put(copy.release());
    }
    WriteMusicsXml(assets, listFile, publishId);
}

void TPublish::WriteMusicsXml(const TMusicInfoPool& musicList, const QString& filePath, const QString& publishId)
{
    TXmlHelper xml(filePath, xhm_write_file);
    xml.CreateRoot(QStringLiteral("musics"));
    xml.AddAttributeToRoot(QStringLiteral("publishId"), publishId);
    xml.AddAttributeToRoot(QStringLiteral("ApplicationName"), CurrentUser->ApplicationName());
    for (const TMusicInfo* entry : musicList.list()) {
        QDomElement music = xml.AddEmptyNode(xml.RootNode(), QStringLiteral("music"));
        if (music.isNull()) {
            continue;
        }
        // The asset file name is the element's text; name and icon go into attributes.
        xml.AddValue(music, entry->MusicFile());
        xml.AddAttribute(music, QStringLiteral("musicName"), entry->MusicName());
        xml.AddAttribute(music, QStringLiteral("musicIcon"), entry->MusicIcon());
    }
    xml.Close();
}
