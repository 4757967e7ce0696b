/*
 * Converts one music into AAC inside an MP4 file written by FFmpeg's "ipod" muxer, without holding
 * the decoded music whole. TConverter::run opens the input and decoder first, because the output
 * rate and tags come from them, and then the encoder and output. It reads packets and decodes
 * them. Each frame passes through a resampler into a FIFO, and every whole encoder frame is taken
 * from the FIFO, encoded and written. At the end it drains the decoder, resampler, FIFO and
 * encoder in that order and writes the trailer. Failures raise GeneralError, and ConvertMusicToM4a
 * removes the destination whenever no finished file results.
 */
#include "uMusicConverter.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicFormats.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {
constexpr int OutputBitRate = 192000;
constexpr int OutputChannels = 2;

// Deleters for std::unique_ptr, so every FFmpeg object is freed however the conversion leaves,
// including by an exception.
struct TFreeCodec
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct TFreeResampler
{
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct TFreeFifo
{
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct TFreePacket
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct TFreeFrame
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TCloseOutput
{
    // pb is still open only when the conversion fails before run closes it; avio_closep nulls it,
    // so a finished file is not closed twice.
    void operator()(AVFormatContext* context) const
    {
        if (context->pb != nullptr) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};

// Android plays AAC-LC from 8 to 48 kHz; rates outside that become the nearest of the two common ones.
int outputRate(int sourceRate)
{
    static constexpr int kept[] = { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
    if (std::find(std::begin(kept), std::end(kept), sourceRate) != std::end(kept)) {
        return sourceRate;
    }
    // For example, 96000 is not kept and 96000 % 11025 is 7800, so it becomes 48000. 88200 % 11025
    // is 0, so it becomes 44100. A rate of 0 becomes 48000.
    return sourceRate > 0 && sourceRate % 11025 == 0 ? 44100 : 48000;
}

// One conversion: decoder, resampler, a FIFO that cuts the resampled music into the encoder's frames, encoder
// and MP4 writer.
class TConverter
{
public:
    // cancel may be null; a sourceFd of -1 makes OpenMusicInput open source itself.
    TConverter(const QString& source, const QString& destination, const std::atomic_bool* cancel, int sourceFd)
        : m_source(source)
        , m_destination(destination)
        , m_cancel(cancel)
        , m_sourceFd(sourceFd)
    {
    }

    // Answers false only when cancel is seen between two packets; every other failure raises.
    bool run()
    {
        openInput();
        openOutput();
        // One packet and one frame are reused for every read and decode.
        const std::unique_ptr<AVPacket, TFreePacket> packet(av_packet_alloc());
        const std::unique_ptr<AVFrame, TFreeFrame> frame(av_frame_alloc());
        if (!packet || !frame) {
            fail(AVERROR(ENOMEM));
        }
        for (;;) {
            if (m_cancel != nullptr && m_cancel->load()) {
                return false;
            }
            const int read = av_read_frame(m_input.get(), packet.get());
            if (read == AVERROR_EOF) {
                break;
            }
            if (read < 0) {
                // A damaged tail ends the music as a player ends it; a failing disk fails the conversion.
                if (read == AVERROR_INVALIDDATA) {
                    break;
                }
                fail(read);
            }
            if (packet->stream_index == m_audioStream) {
                decode(packet.get(), frame.get());
            }
            // Unreferencing each packet, whether it was decoded or not, keeps the next
            // av_read_frame from piling up buffers.
            av_packet_unref(packet.get());
        }
        // A null packet puts the decoder into draining, so the frames it still holds come out.
        decode(nullptr, frame.get());
        if (m_decodedSamples == 0) {
            // A file whose every packet was damaged reports the last decoder error rather than a
            // generic one.
            fail(m_lastDecodeError != 0 ? m_lastDecodeError : AVERROR_INVALIDDATA);
        }
        flushResampler();
        // After convertInto, fewer than frame_size samples remain, so this ends with one shorter
        // last frame. For example, with a frame size of 1024 and 300 samples left, one 300-sample
        // frame is encoded.
        while (av_audio_fifo_size(m_fifo.get()) > 0) {
            encodeFromFifo(std::min(av_audio_fifo_size(m_fifo.get()), m_encoder->frame_size));
        }
        // A null frame drains the encoder's delayed packets.
        encode(nullptr);
        check(av_write_trailer(m_output.get()));
        // Closing is checked, so a write that fails only at close still fails the conversion; pb
        // is left null for TCloseOutput.
        check(avio_closep(&m_output->pb));
        return true;
    }

private:
    // Never returns, so code after a call to fail is not reached with a bad value.
    [[noreturn]] void fail(int error) const { RaiseMessage(msgMusicNotConverted, { m_source, AvErrorText(error) }); }
    // Hands back a non-negative result, so callers can use it as a count.
    int check(int result) const
    {
        if (result < 0) {
            fail(result);
        }
        return result;
    }

    void openInput()
    {
        m_input = OpenMusicInput(m_source, m_audioStream, TMusicInputUse::Decoding, m_sourceFd);
        for (unsigned i = 0; i < m_input->nb_streams; ++i) {
            if (int(i) != m_audioStream) {
                // Packets of the other streams are then dropped by the demuxer instead of being
                // read and thrown away here.
                m_input->streams[i]->discard = AVDISCARD_ALL;
            }
        }
        const AVStream* stream = m_input->streams[m_audioStream];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (decoder == nullptr) {
            // A missing decoder makes the file unreadable rather than "not converted".
            RaiseMusicUnreadable(m_source, AVERROR_DECODER_NOT_FOUND);
        }
        m_decoder.reset(avcodec_alloc_context3(decoder));
        if (!m_decoder) {
            fail(AVERROR(ENOMEM));
        }
        check(avcodec_parameters_to_context(m_decoder.get(), stream->codecpar));
        m_decoder->pkt_timebase = stream->time_base;
        // The conversions run side by side, one a core; each decodes on its own thread only.
        m_decoder->thread_count = 1;
        const int opened = avcodec_open2(m_decoder.get(), decoder, nullptr);
        if (opened < 0) {
            RaiseMusicUnreadable(m_source, opened);
        }
    }

    void openOutput()
    {
        const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
        if (encoder == nullptr) {
            fail(AVERROR_ENCODER_NOT_FOUND);
        }
        // The "file:" prefix and an absolute path keep a colon in the file name from being taken
        // as a protocol name.
        const QByteArray url = "file:" + QFile::encodeName(QFileInfo(m_destination).absoluteFilePath());
        AVFormatContext* output = nullptr;
        check(avformat_alloc_output_context2(&output, nullptr, "ipod", url.constData()));
        m_output.reset(output);

        m_encoder.reset(avcodec_alloc_context3(encoder));
        if (!m_encoder) {
            fail(AVERROR(ENOMEM));
        }
        // openInput must have run, since the decoder's rate decides the output rate.
        m_rate = outputRate(m_decoder->sample_rate);
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->sample_rate = m_rate;
        av_channel_layout_default(&m_encoder->ch_layout, OutputChannels);
        m_encoder->bit_rate = OutputBitRate;
        // With a time base of one sample, a frame's pts is just the count of samples encoded
        // before it.
        m_encoder->time_base = AVRational { 1, m_rate };
        m_encoder->thread_count = 1;
        // The MP4 container keeps the codec setup in its header, so the encoder must hand it over
        // as global extradata.
        if ((m_output->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        check(avcodec_open2(m_encoder.get(), encoder, nullptr));

        m_stream = avformat_new_stream(m_output.get(), nullptr);
        if (m_stream == nullptr) {
            fail(AVERROR(ENOMEM));
        }
        check(avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()));
        m_stream->time_base = m_encoder->time_base;
        // The input container's tags go into the M4A.
        av_dict_copy(&m_output->metadata, m_input->metadata, 0);

        AVDictionary* protocols = nullptr;
        av_dict_set(&protocols, "protocol_whitelist", "file", 0);
        const int opened = avio_open2(&m_output->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &protocols);
        av_dict_free(&protocols);
        check(opened);
        // The index stays after the music: the player opens the asset as a file it can seek in, and moving the
        // index to the front would take another pass over the file and the index twice in memory.
        check(avformat_write_header(m_output.get(), nullptr));

        // Four frames is only the starting size; av_audio_fifo_write enlarges the FIFO as needed.
        m_fifo.reset(av_audio_fifo_alloc(m_encoder->sample_fmt, OutputChannels, m_encoder->frame_size * 4));
        m_encoded.reset(av_packet_alloc());
        if (!m_fifo || !m_encoded) {
            fail(AVERROR(ENOMEM));
        }
    }

    void decode(const AVPacket* packet, AVFrame* frame)
    {
        const int sent = avcodec_send_packet(m_decoder.get(), packet);
        // AVERROR_EOF from a repeated drain still goes on to collect frames.
        if (sent < 0 && sent != AVERROR_EOF) {
            // A damaged packet is skipped; another failure ends the conversion.
            if (sent != AVERROR_INVALIDDATA) {
                fail(sent);
            }
            // The error is kept so that, if nothing decodes, the message names it.
            m_lastDecodeError = sent;
            return;
        }
        for (;;) {
            const int received = avcodec_receive_frame(m_decoder.get(), frame);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return;
            }
            if (received < 0) {
                if (received != AVERROR_INVALIDDATA) {
                    fail(received);
                }
                m_lastDecodeError = received;
                // A frame that fails to decode is skipped and the next one is asked for.
                continue;
            }
            // Decoded samples are counted so that run can tell a file of which nothing decoded.
            m_decodedSamples += frame->nb_samples;
            resample(frame);
            av_frame_unref(frame);
        }
    }

    void setUpResampler(const AVFrame* frame)
    {
        // A stream may change format, rate or layout midway. The old resampler is then flushed
        // first, so its buffered samples come out with the settings they were taken in with.
        if (m_resampler) {
            if (frame->format == m_inFormat && frame->sample_rate == m_inRate
                && av_channel_layout_compare(&frame->ch_layout, &m_inLayout) == 0) {
                return;
            }
            flushResampler();
        }
        av_channel_layout_uninit(&m_inLayout);
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            // A layout with unspecified order is replaced by the default layout for its channel
            // count, which swresample can map to stereo.
            av_channel_layout_default(&m_inLayout, frame->ch_layout.nb_channels);
        } else {
            check(av_channel_layout_copy(&m_inLayout, &frame->ch_layout));
        }
        m_inFormat = frame->format;
        m_inRate = frame->sample_rate;
        SwrContext* resampler = nullptr;
        check(swr_alloc_set_opts2(&resampler, &m_encoder->ch_layout, m_encoder->sample_fmt, m_rate, &m_inLayout,
                                  AVSampleFormat(m_inFormat), m_inRate, 0, nullptr));
        m_resampler.reset(resampler);
        // A mono music is heard as loud on both sides as it was alone.
        if (m_inLayout.nb_channels == 1) {
            // The default mono layout is one front-centre channel, which swresample otherwise adds
            // to each side at a lowered level.
            av_opt_set_double(resampler, "center_mix_level", 1.0, 0);
        }
        check(swr_init(resampler));
    }

    void resample(const AVFrame* frame)
    {
        setUpResampler(frame);
        // room is an upper bound on the output for this frame plus what the resampler holds back.
        const int room = check(swr_get_out_samples(m_resampler.get(), frame->nb_samples));
        convertInto(room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    }

    void flushResampler()
    {
        if (!m_resampler) {
            return;
        }
        for (;;) {
            const int room = check(swr_get_out_samples(m_resampler.get(), 0));
            // Once the resampler yields nothing, its buffered samples are all in the FIFO.
            if (room <= 0 || convertInto(room, nullptr, 0) == 0) {
                break;
            }
        }
        // Resetting makes the next setUpResampler build a new one.
        m_resampler.reset();
    }

    // Resamples into the FIFO and encodes every whole frame it then holds; answers the samples it added.
    int convertInto(int room, const uint8_t** input, int inputSamples)
    {
        for (std::vector<float>& plane : m_planes) {
            // At least one element each, so data() points at storage even when room is 0.
            plane.resize(size_t(std::max(room, 1)));
        }
        // Two float planes, matching the encoder's planar stereo FLTP.
        uint8_t* planes[OutputChannels]
            = { reinterpret_cast<uint8_t*>(m_planes[0].data()), reinterpret_cast<uint8_t*>(m_planes[1].data()) };
        const int converted = check(swr_convert(m_resampler.get(), planes, room, input, inputSamples));
        if (converted > 0) {
            void* data[OutputChannels] = { planes[0], planes[1] };
            // A short write means the FIFO could not grow.
            if (av_audio_fifo_write(m_fifo.get(), data, converted) < converted) {
                fail(AVERROR(ENOMEM));
            }
        }
        // Whole frames leave the FIFO as soon as it holds them, so it stays near one frame in
        // size.
        while (av_audio_fifo_size(m_fifo.get()) >= m_encoder->frame_size) {
            encodeFromFifo(m_encoder->frame_size);
        }
        return converted;
    }

    void encodeFromFifo(int samples)
    {
        const std::unique_ptr<AVFrame, TFreeFrame> frame(av_frame_alloc());
        if (!frame) {
            fail(AVERROR(ENOMEM));
        }
        frame->nb_samples = samples;
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_rate;
        check(av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout));
        check(av_frame_get_buffer(frame.get(), 0));
        // Callers ask only for what the FIFO holds, so a short read means a broken invariant.
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), samples) < samples) {
            fail(AVERROR_BUG);
        }
        // For example, the third 1024-sample frame gets pts 2048.
        frame->pts = m_encodedSamples;
        m_encodedSamples += samples;
        encode(frame.get());
    }

    void encode(const AVFrame* frame)
    {
        check(avcodec_send_frame(m_encoder.get(), frame));
        for (;;) {
            const int received = avcodec_receive_packet(m_encoder.get(), m_encoded.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return;
            }
            check(received);
            // avformat_write_header may have changed the stream's time base, so packet times are
            // rescaled to it.
            av_packet_rescale_ts(m_encoded.get(), m_encoder->time_base, m_stream->time_base);
            m_encoded->stream_index = m_stream->index;
            check(av_write_frame(m_output.get(), m_encoded.get()));
        }
    }

    const QString m_source;
    const QString m_destination;
    const std::atomic_bool* m_cancel;
    const int m_sourceFd;

    TMusicInput m_input;
    int m_audioStream = -1;
    std::unique_ptr<AVCodecContext, TFreeCodec> m_decoder;
    std::unique_ptr<AVFormatContext, TCloseOutput> m_output;
    std::unique_ptr<AVCodecContext, TFreeCodec> m_encoder;
    AVStream* m_stream = nullptr;
    std::unique_ptr<SwrContext, TFreeResampler> m_resampler;
    // Owned by the converter: released before each rebuild and in the destructor.
    AVChannelLayout m_inLayout {};
    int m_inFormat = -1;
    int m_inRate = 0;
    int m_rate = 0;
    std::unique_ptr<AVAudioFifo, TFreeFifo> m_fifo;
    std::unique_ptr<AVPacket, TFreePacket> m_encoded;
    std::vector<float> m_planes[OutputChannels];
    qint64 m_decodedSamples = 0;
    // The pts of the next frame to encode.
    qint64 m_encodedSamples = 0;
    int m_lastDecodeError = 0;

public:
    // The destructor releases only the layout; the unique_ptr members free the rest.
    ~TConverter() { av_channel_layout_uninit(&m_inLayout); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;
};

} // namespace

bool ConvertMusicToM4a(const QString& source, const QString& destination, const std::atomic_bool* cancel, int sourceFd)
{
    bool done = false;
    try {
        TConverter converter(source, destination, cancel, sourceFd);
        done = converter.run();
    } catch (...) {
        // converter has already been destroyed by the time this runs, so the output file is closed
        // before it is removed; the error is then passed on.
        QFile::remove(destination);
        throw;
    }
    if (!done) {
        QFile::remove(destination);
    }
    return done;
}
