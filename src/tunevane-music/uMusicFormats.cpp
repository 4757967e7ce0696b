#include "uMusicFormats.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicHead.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace {
struct TCloseDescriptor
{
    int fd;
    ~TCloseDescriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

#ifdef AV_PROFILE_AAC_LOW
constexpr int aacLowProfile = AV_PROFILE_AAC_LOW;
#else
constexpr int aacLowProfile = FF_PROFILE_AAC_LOW;
#endif

// FFmpeg names the whole QuickTime family "mov,mp4,m4a,3gp,3g2,mj2"; the brand tells an MP4 from a QuickTime movie.
bool isMp4(const AVFormatContext* context)
{
    if (!QByteArray(context->iformat->name).split(',').contains("mp4")) {
        return false;
    }
    const AVDictionaryEntry* brand = av_dict_get(context->metadata, "major_brand", nullptr, 0);
    return brand == nullptr || QByteArray(brand->value).trimmed() != "qt";
}
} // namespace

namespace {
// Whether the audio stream at index has a packet within the file's first packets.
bool holdsSound(AVFormatContext* context, int index)
{
    AVPacket* packet = av_packet_alloc();
    bool found = false;
    for (int i = 0; packet != nullptr && i < 1000 && av_read_frame(context, packet) >= 0; ++i) {
        found = packet->stream_index == index && packet->size > 0;
        av_packet_unref(packet);
        if (found) {
            break;
        }
    }
    av_packet_free(&packet);
    return found;
}
} // namespace

bool AndroidPlaysAsIs(const QString& path)
{
    return ProbeMusicContent(path).playsAsIs;
}

void TCloseMusicInput::operator()(AVFormatContext* context) const
{
    avformat_close_input(&context);
}

QString AvErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

void RaiseMusicUnreadable(const QString& path, int error)
{
    RaiseMessage(msgMusicUnreadable, { path, AvErrorText(error) });
}

TMusicInput OpenMusicInput(const QString& path, int& audioStream, TMusicInputUse use, int fd)
{
    // What goes wrong reaches the user through the build's own messages, not as FFmpeg's lines on the terminal.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    // The file is opened once, without blocking (a pipe or a device would block the probe), and FFmpeg reads what
    // was opened: only a regular file, and the same one that was looked at.
    int opened = fd;
    if (fd < 0) {
        const QByteArray name = QFile::encodeName(path);
        struct stat status
        {
        };
        if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
            RaiseMessage(msgNotARegularFile, { path });
        }
        opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (opened < 0) {
            RaiseMusicUnreadable(path, AVERROR(errno));
        }
    }
    const TCloseDescriptor closeOwn { fd < 0 ? opened : -1 };
    struct stat status
    {
    };
    if (::fstat(opened, &status) != 0 || !S_ISREG(status.st_mode)) {
        RaiseMessage(msgNotARegularFile, { path });
    }
    // Only the file protocol: a playlist-like file must not make the probe reach the network or other programs.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:/proc/self/fd/" + QByteArray::number(opened);
    // A WAV file says so in its first twelve bytes, an MP3 file in its first frames; naming their demuxer spares
    // asking every format FFmpeg knows, which is most of the time of checking a list of short musics.
    const AVInputFormat* format = nullptr;
    if (use == TMusicInputUse::Probing) {
        const TMusicHead head = MusicHeadOf(opened);
        if (head == TMusicHead::Wav) {
            static const AVInputFormat* const wav = av_find_input_format("wav");
            format = wav;
        } else if (head == TMusicHead::Mp3) {
            static const AVInputFormat* const mp3 = av_find_input_format("mp3");
            format = mp3;
        }
    }
    AVFormatContext* rawContext = nullptr;
    const int result = avformat_open_input(&rawContext, url.constData(), format, &options);
    av_dict_free(&options);
    if (result < 0) {
        RaiseMusicUnreadable(path, result);
    }
    TMusicInput context(rawContext);
    // A WAV file's header names its codec, rate and channels; reading on into the samples to learn more would
    // make checking a list of WAV files twenty times slower.
    // Frames of Layer III seen above make the MP3 demuxer's own header enough too (it takes every MPEG audio for
    // MP3 until the streams are read).
    const bool headerTellsAll = format != nullptr;
    if (!headerTellsAll) {
        const int found = avformat_find_stream_info(context.get(), nullptr);
        if (found < 0) {
            RaiseMusicUnreadable(path, found);
        }
        audioStream = av_find_best_stream(context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    } else {
        // av_find_best_stream passes over an audio stream whose rate is not known yet.
        audioStream = AVERROR_STREAM_NOT_FOUND;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                audioStream = int(i);
                break;
            }
        }
    }
    if (audioStream < 0) {
        RaiseMusicUnreadable(path, audioStream);
    }
    return context;
}

TMusicContent ProbeMusicContent(const QString& path)
{
    int index = -1;
    const TMusicInput context = OpenMusicInput(path, index, TMusicInputUse::Probing);
    qint64 bytes = 0;
    if (context->pb != nullptr) {
        bytes = std::max<qint64>(avio_size(context->pb), 0);
    }
    const AVCodecParameters* codec = context->streams[index]->codecpar;
    const QByteArray container(context->iformat->name);
    // A WAV header without samples would go in as it is, a silent music; where the file tells no length, its first
    // packet of sound is looked for. (What else holds no sound fails its conversion.)
    if (container == "wav" && context->duration <= 0 && !holdsSound(context.get(), index)) {
        RaiseMessage(msgMusicSilent, { path });
    }
    // Without a length of its own, a file is taken for music at 64 kbit/s.
    const qint64 seconds
        = context->duration > 0 ? (context->duration + AV_TIME_BASE - 1) / AV_TIME_BASE : bytes / 8000 + 1;
    const auto asIs = [seconds](bool plays, std::initializer_list<const char*> extensions) {
        TMusicContent content;
        content.seconds = seconds;
        if (plays) {
            content.playsAsIs = true;
            for (const char* extension : extensions) {
                content.extensions.append(QLatin1String(extension));
            }
        }
        return content;
    };
    switch (codec->codec_id) {
    case AV_CODEC_ID_MP3:
        return asIs(container == "mp3", { ".mp3" });
    case AV_CODEC_ID_AAC:
        return asIs(isMp4(context.get()) && codec->profile == aacLowProfile, { ".m4a", ".mp4" });
    case AV_CODEC_ID_VORBIS:
        return asIs(container == "ogg", { ".ogg", ".oga" });
    case AV_CODEC_ID_FLAC:
        return asIs(container == "flac", { ".flac" });
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S16LE:
        return asIs(container == "wav", { ".wav" });
    default:
        return {};
    }
}
