/*
 * Decides with FFmpeg whether Android plays a music file as it is. AndroidPlaysAsIs refuses
 * anything but a regular file, opens it through FFmpeg's file protocol only, reads its stream
 * facts, and judges the best audio stream by its codec and container. Any failure raises
 * msgNotARegularFile or msgMusicUnreadable.
 */
#include "uMusicFormats.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace {
#ifdef AV_PROFILE_AAC_LOW
// Whichever of the two names the FFmpeg headers define for the AAC low-complexity profile.
constexpr int aacLowProfile = AV_PROFILE_AAC_LOW;
#else
constexpr int aacLowProfile = FF_PROFILE_AAC_LOW;
#endif

struct CloseInput
{
    // avformat_close_input takes the pointer's address and clears it; here that is only the local
    // copy.
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

[[noreturn]] void raiseUnreadable(const QString& path, int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    RaiseMessage(msgMusicUnreadable, { path, QString::fromLocal8Bit(text) });
}

// FFmpeg names the whole QuickTime family "mov,mp4,m4a,3gp,3g2,mj2"; the brand tells an MP4 from a QuickTime movie.
bool isMp4(const AVFormatContext* context)
{
    if (!QByteArray(context->iformat->name).split(',').contains("mp4")) {
        return false;
    }
    const AVDictionaryEntry* brand = av_dict_get(context->metadata, "major_brand", nullptr, 0);
    // A file without a brand counts as MP4. A brand of "qt" padded with spaces, as "qt  ", trims
    // to "qt" and marks a QuickTime movie.
    return brand == nullptr || QByteArray(brand->value).trimmed() != "qt";
}
} // namespace

bool AndroidPlaysAsIs(const QString& path)
{
    // A pipe or a device would block the probe; only a regular file is opened.
    const QFileInfo info(path);
    // A path that does not exist goes on to the open, which fails and raises msgMusicUnreadable.
    if (info.exists() && !info.isFile()) {
        RaiseMessage(msgNotARegularFile, { path });
    }
    // Only the file protocol: a playlist-like file must not make the probe reach the network or other programs.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    AVFormatContext* rawContext = nullptr;
    const int opened = avformat_open_input(&rawContext, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        // On failure avformat_open_input frees the context itself, so the owner is made only after
        // success.
        raiseUnreadable(path, opened);
    }
    const std::unique_ptr<AVFormatContext, CloseInput> context(rawContext);
    const int found = avformat_find_stream_info(context.get(), nullptr);
    if (found < 0) {
        raiseUnreadable(path, found);
    }
    const int index = av_find_best_stream(context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        // A negative index is an FFmpeg error code, such as when the file has no audio stream.
        raiseUnreadable(path, index);
    }
    const AVCodecParameters* codec = context->streams[index]->codecpar;
    const QByteArray container(context->iformat->name);
    // A codec passes only in its own container: AAC must be low profile in an MP4, and PCM must be
    // unsigned 8-bit or signed 16-bit little-endian in WAV.
    switch (codec->codec_id) {
    case AV_CODEC_ID_MP3:
        return container == "mp3";
    case AV_CODEC_ID_AAC:
        return isMp4(context.get()) && codec->profile == aacLowProfile;
    case AV_CODEC_ID_VORBIS:
        return container == "ogg";
    case AV_CODEC_ID_FLAC:
        return container == "flac";
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S16LE:
        return container == "wav";
    default:
        return false;
    }
}
