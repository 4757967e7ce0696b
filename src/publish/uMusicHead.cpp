#include "uMusicHead.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Up to length bytes of fd from offset; fewer at the file's end or on an error.
QByteArray readAt(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

// A file's first bytes, read at once: a WAV file's header and the samples FFmpeg looks at for S/PDIF bursts
// usually lie within them, and one read is much cheaper than several for a list of thousands of short musics.
class TFileStart
{
public:
    static constexpr qint64 Size = (1 << 16) + 4096;

    // fileSize bounds the read, which then needs no second call to find the file's end.
    TFileStart(int fd, qint64 fileSize)
        : m_fd(fd)
        , m_bytes(readAt(fd, 0, std::min(Size, fileSize)))
        , m_whole(fileSize <= Size)
    {
    }

    // Up to length bytes from offset; fewer at the file's end. Those within the first bytes are not copied, and
    // live as long as this object.
    QByteArray at(qint64 offset, qint64 length) const
    {
        if (offset + length <= m_bytes.size() || m_whole) {
            const qint64 from = std::min<qint64>(offset, m_bytes.size());
            return QByteArray::fromRawData(m_bytes.constData() + from, std::min(length, m_bytes.size() - from));
        }
        return readAt(m_fd, offset, length);
    }

private:
    int m_fd;
    QByteArray m_bytes;
    bool m_whole;
};

// The length of the MPEG audio Layer III frame whose header starts at p, or 0 when p holds no such header (free
// format, which names no bit rate, included).
int layer3FrameBytes(const uchar* p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) {
        return 0;
    }
    const int version = (p[1] >> 3) & 3; // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
    const int layer = (p[1] >> 1) & 3; // 1: Layer III
    const int bitRateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    static constexpr int mpeg1Kbps[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    static constexpr int mpeg2Kbps[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    static constexpr int rates[] = { 44100, 48000, 32000 };
    const int rate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int padding = (p[2] >> 1) & 1;
    return (version == 3 ? 144000 * mpeg1Kbps[bitRateIndex] : 72000 * mpeg2Kbps[bitRateIndex]) / rate + padding;
}

bool startsWithLayer3Frames(const TFileStart& file)
{
    const QByteArray tag = file.at(0, 10);
    qint64 start = 0;
    if (tag.size() == 10 && tag.startsWith("ID3")) {
        const auto syncSafe = [&tag](int i) { return qint64(uchar(tag[i]) & 0x7F); };
        const bool footer = (uchar(tag[5]) & 0x10) != 0;
        start = 10 + (syncSafe(6) << 21 | syncSafe(7) << 14 | syncSafe(8) << 7 | syncSafe(9)) + (footer ? 10 : 0);
    }
    constexpr int frames = 3;
    constexpr int largestFrame = 1441;
    const QByteArray head = file.at(start, frames * largestFrame + 4);
    qsizetype at = 0;
    for (int i = 0; i < frames; ++i) {
        if (at + 4 > head.size()) {
            return false;
        }
        const int bytes = layer3FrameBytes(reinterpret_cast<const uchar*>(head.constData()) + at);
        if (bytes == 0) {
            return false;
        }
        at += bytes;
    }
    return true;
}

// What a WAV file's "fmt " chunk says, and where its samples are.
struct TWavLayout
{
    quint16 tag = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    qint64 dataStart = -1;
    qint64 dataBytes = 0;
};

// The chunks are walked as FFmpeg's WAV reader walks them (each padded to an even length), up to the samples; a
// file whose samples come before their format is left to FFmpeg.
std::optional<TWavLayout> wavLayout(const TFileStart& file, qint64 fileSize)
{
    TWavLayout layout;
    bool format = false;
    qint64 at = 12;
    for (int chunk = 0; chunk < 64 && at + 8 <= fileSize; ++chunk) {
        const QByteArray header = file.at(at, 8);
        if (header.size() != 8) {
            return std::nullopt;
        }
        const qint64 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith("fmt ")) {
            const QByteArray fields = file.at(at + 8, 16);
            if (format || size < 16 || fields.size() != 16) {
                return std::nullopt;
            }
            layout.tag = qFromLittleEndian<quint16>(fields.constData());
            layout.channels = qFromLittleEndian<quint16>(fields.constData() + 2);
            layout.rate = qFromLittleEndian<quint32>(fields.constData() + 4);
            layout.bits = qFromLittleEndian<quint16>(fields.constData() + 14);
            format = true;
        } else if (header.startsWith("data")) {
            if (!format) {
                return std::nullopt;
            }
            layout.dataStart = at + 8;
            // A length of 0 (a recording that was never finished) or past the end: the samples run to the end.
            layout.dataBytes = size == 0 || layout.dataStart + size > fileSize ? fileSize - layout.dataStart : size;
            return layout;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// FFmpeg looks for S/PDIF bursts of AC-3 or DTS in the first 64 KiB of a PCM WAV file's samples, and reads the
// file as that codec when it finds them. A burst starts with the words 0xF872 0x4E1F, little-endian.
bool mayCarrySpdif(const TFileStart& file, qint64 dataStart)
{
    const QByteArray samples = file.at(dataStart, (1 << 16) + 4);
    // memchr for the burst's second byte, then a look around it: several times faster than memmem on samples.
    const char* const begin = samples.constData();
    const char* const end = begin + samples.size();
    for (const char* p = begin + 1; p + 2 < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, 0xF8, size_t(end - 2 - p)));
        if (p == nullptr) {
            return false;
        }
        if (p[-1] == '\x72' && p[1] == '\x1F' && p[2] == '\x4E') {
            return true;
        }
    }
    return false;
}

struct TClosingDescriptor
{
    int fd;
    ~TClosingDescriptor() { ::close(fd); }
};

TMusicHead musicHeadOf(const TFileStart& file)
{
    const QByteArray head = file.at(0, 12);
    if (head.size() == 12 && head.startsWith("RIFF") && head.mid(8) == "WAVE") {
        return TMusicHead::Wav;
    }
    return startsWithLayer3Frames(file) ? TMusicHead::Mp3 : TMusicHead::Other;
}
} // namespace

TMusicHead MusicHeadOf(int fd)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        return TMusicHead::Other;
    }
    return musicHeadOf(TFileStart(fd, status.st_size));
}

std::optional<TMusicContent> SniffPlainMusic(const QString& path)
{
    // Only a regular file is opened: opening a device can act on it, and a pipe would block. What takes its place
    // between the two looks is not read either.
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    const TClosingDescriptor closing { fd };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    TMusicContent content;
    content.playsAsIs = true;
    const TFileStart file(fd, status.st_size);
    switch (musicHeadOf(file)) {
    case TMusicHead::Mp3:
        content.extensions = QStringList { QStringLiteral(".mp3") };
        content.seconds = status.st_size / 8000 + 1;
        return content;
    case TMusicHead::Wav: {
        const std::optional<TWavLayout> layout = wavLayout(file, status.st_size);
        constexpr quint16 pcm = 1;
        // Without one whole sample the music tool decides (and refuses a file of no sound).
        if (!layout || layout->tag != pcm || (layout->bits != 8 && layout->bits != 16) || layout->channels < 1
            || layout->channels > 2 || layout->rate == 0 || layout->dataBytes < layout->channels * layout->bits / 8
            || mayCarrySpdif(file, layout->dataStart)) {
            return std::nullopt;
        }
        const qint64 bytesPerSecond = qint64(layout->rate) * layout->channels * layout->bits / 8;
        content.extensions = QStringList { QStringLiteral(".wav") };
        content.seconds = (layout->dataBytes + bytesPerSecond - 1) / bytesPerSecond;
        return content;
    }
    case TMusicHead::Other:
        break;
    }
    return std::nullopt;
}
