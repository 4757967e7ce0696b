#include "uMusicConvert.h"

#include "uBuildChecks.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicFormats.h"
#include "uSha256.h"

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
// Part of a cache entry's name: entries made with other settings are never taken for these.
constexpr char CacheEntrySuffix[] = "-aac192.m4a";
constexpr char PartSuffix[] = ".part";
// What another build may be about to pack, or still be writing, is left alone this long.
constexpr qint64 CacheGraceSeconds = 3600;
// Conversions run side by side while their memory stays within the budget: about 2 MB each for the codecs and
// buffers, and FFmpeg's MP4 writer keeps 64 bytes of index for each frame of 1024 samples (at most 47 a second),
// about 10 MB for an hour of music.
constexpr qint64 ConversionBaseBytes = 2 * 1024 * 1024;
constexpr qint64 IndexBytesPerSecond = 64 * 47;
constexpr qint64 ConversionMemoryBudget = 12 * 1024 * 1024;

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
    return sourceRate > 0 && sourceRate % 11025 == 0 ? 44100 : 48000;
}

// One conversion: decoder, resampler, a FIFO that cuts the resampled music into the encoder's frames, encoder
// and MP4 writer.
class TConverter
{
public:
    TConverter(const QString& source, const QString& destination, const std::atomic_bool* cancel)
        : m_source(source)
        , m_destination(destination)
        , m_cancel(cancel)
    {
    }

    bool run()
    {
        openInput();
        openOutput();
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
            av_packet_unref(packet.get());
        }
        decode(nullptr, frame.get());
        if (m_decodedSamples == 0) {
            fail(m_lastDecodeError != 0 ? m_lastDecodeError : AVERROR_INVALIDDATA);
        }
        flushResampler();
        while (av_audio_fifo_size(m_fifo.get()) > 0) {
            encodeFromFifo(std::min(av_audio_fifo_size(m_fifo.get()), m_encoder->frame_size));
        }
        encode(nullptr);
        check(av_write_trailer(m_output.get()));
        check(avio_closep(&m_output->pb));
        return true;
    }

private:
    [[noreturn]] void fail(int error) const { RaiseMessage(msgMusicNotConverted, { m_source, AvErrorText(error) }); }
    int check(int result) const
    {
        if (result < 0) {
            fail(result);
        }
        return result;
    }

    void openInput()
    {
        m_input = OpenMusicInput(m_source, m_audioStream);
        for (unsigned i = 0; i < m_input->nb_streams; ++i) {
            if (int(i) != m_audioStream) {
                m_input->streams[i]->discard = AVDISCARD_ALL;
            }
        }
        const AVStream* stream = m_input->streams[m_audioStream];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (decoder == nullptr) {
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
        const QByteArray url = "file:" + QFile::encodeName(QFileInfo(m_destination).absoluteFilePath());
        AVFormatContext* output = nullptr;
        check(avformat_alloc_output_context2(&output, nullptr, "ipod", url.constData()));
        m_output.reset(output);

        m_encoder.reset(avcodec_alloc_context3(encoder));
        if (!m_encoder) {
            fail(AVERROR(ENOMEM));
        }
        m_rate = outputRate(m_decoder->sample_rate);
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->sample_rate = m_rate;
        av_channel_layout_default(&m_encoder->ch_layout, OutputChannels);
        m_encoder->bit_rate = OutputBitRate;
        m_encoder->time_base = AVRational { 1, m_rate };
        m_encoder->thread_count = 1;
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
        av_dict_copy(&m_output->metadata, m_input->metadata, 0);

        AVDictionary* protocols = nullptr;
        av_dict_set(&protocols, "protocol_whitelist", "file", 0);
        const int opened = avio_open2(&m_output->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &protocols);
        av_dict_free(&protocols);
        check(opened);
        // The index stays after the music: the player opens the asset as a file it can seek in, and moving the
        // index to the front would take another pass over the file and the index twice in memory.
        check(avformat_write_header(m_output.get(), nullptr));

        m_fifo.reset(av_audio_fifo_alloc(m_encoder->sample_fmt, OutputChannels, m_encoder->frame_size * 4));
        m_encoded.reset(av_packet_alloc());
        if (!m_fifo || !m_encoded) {
            fail(AVERROR(ENOMEM));
        }
    }

    void decode(const AVPacket* packet, AVFrame* frame)
    {
        const int sent = avcodec_send_packet(m_decoder.get(), packet);
        if (sent < 0 && sent != AVERROR_EOF) {
            // A damaged packet is skipped; another failure ends the conversion.
            if (sent != AVERROR_INVALIDDATA) {
                fail(sent);
            }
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
                continue;
            }
            m_decodedSamples += frame->nb_samples;
            resample(frame);
            av_frame_unref(frame);
        }
    }

    void setUpResampler(const AVFrame* frame)
    {
        if (m_resampler) {
            if (frame->format == m_inFormat && frame->sample_rate == m_inRate
                && av_channel_layout_compare(&frame->ch_layout, &m_inLayout) == 0) {
                return;
            }
            flushResampler();
        }
        av_channel_layout_uninit(&m_inLayout);
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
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
            av_opt_set_double(resampler, "center_mix_level", 1.0, 0);
        }
        check(swr_init(resampler));
    }

    void resample(const AVFrame* frame)
    {
        setUpResampler(frame);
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
            if (room <= 0 || convertInto(room, nullptr, 0) == 0) {
                break;
            }
        }
        m_resampler.reset();
    }

    // Resamples into the FIFO and encodes every whole frame it then holds; answers the samples it added.
    int convertInto(int room, const uint8_t** input, int inputSamples)
    {
        for (std::vector<float>& plane : m_planes) {
            plane.resize(size_t(std::max(room, 1)));
        }
        uint8_t* planes[OutputChannels]
            = { reinterpret_cast<uint8_t*>(m_planes[0].data()), reinterpret_cast<uint8_t*>(m_planes[1].data()) };
        const int converted = check(swr_convert(m_resampler.get(), planes, room, input, inputSamples));
        if (converted > 0) {
            void* data[OutputChannels] = { planes[0], planes[1] };
            if (av_audio_fifo_write(m_fifo.get(), data, converted) < converted) {
                fail(AVERROR(ENOMEM));
            }
        }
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
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), samples) < samples) {
            fail(AVERROR_BUG);
        }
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
            av_packet_rescale_ts(m_encoded.get(), m_encoder->time_base, m_stream->time_base);
            m_encoded->stream_index = m_stream->index;
            check(av_write_frame(m_output.get(), m_encoded.get()));
        }
    }

    const QString m_source;
    const QString m_destination;
    const std::atomic_bool* m_cancel;

    TMusicInput m_input;
    int m_audioStream = -1;
    std::unique_ptr<AVCodecContext, TFreeCodec> m_decoder;
    std::unique_ptr<AVFormatContext, TCloseOutput> m_output;
    std::unique_ptr<AVCodecContext, TFreeCodec> m_encoder;
    AVStream* m_stream = nullptr;
    std::unique_ptr<SwrContext, TFreeResampler> m_resampler;
    AVChannelLayout m_inLayout {};
    int m_inFormat = -1;
    int m_inRate = 0;
    int m_rate = 0;
    std::unique_ptr<AVAudioFifo, TFreeFifo> m_fifo;
    std::unique_ptr<AVPacket, TFreePacket> m_encoded;
    std::vector<float> m_planes[OutputChannels];
    qint64 m_decodedSamples = 0;
    qint64 m_encodedSamples = 0;
    int m_lastDecodeError = 0;

public:
    ~TConverter() { av_channel_layout_uninit(&m_inLayout); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;
};

// Runs tasks on a pool of one thread a core. Meanwhile the calling thread runs what the tasks post to it (the
// progress reports) and, in an application, keeps painting, as a console tool's run does.
class TParallel
{
public:
    TParallel() { m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount())); }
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
            // Painting goes on meanwhile; clicks wait, so that no second build starts inside this one.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            const std::lock_guard lock(m_mutex);
            m_loop = nullptr;
            return;
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, ready);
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

bool isUsableEntry(const QString& entry)
{
    try {
        return ProbeMusicContent(entry).playsAsIs;
    } catch (const GeneralError&) {
        return false;
    }
}
} // namespace

bool ConvertMusicToM4a(const QString& source, const QString& destination, const std::atomic_bool* cancel)
{
    bool done = false;
    try {
        TConverter converter(source, destination, cancel);
        done = converter.run();
    } catch (...) {
        QFile::remove(destination);
        throw;
    }
    if (!done) {
        QFile::remove(destination);
    }
    return done;
}

QByteArray FileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        RaiseMessage(msgMusicUnreadable, { path, file.errorString() });
    }
    TSha256 digest;
    if (!digest.isValid()) {
        RaiseMessage(msgMusicUnreadable, { path, QStringLiteral("SHA-256") });
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0) {
            RaiseMessage(msgMusicUnreadable, { path, file.errorString() });
        }
        if (got == 0) {
            break;
        }
        digest.add(buffer.constData(), size_t(got));
    }
    return digest.result().toHex();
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

QList<TMusicAsset> TMusicConversion::prepare(const QStringList& sources, const TReport& report)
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
    TParallel parallel;
    parallel.run(int(unique.size()), [&](int i) {
        if (!QFileInfo::exists(unique[i])) {
            RaiseMessage(msgFileMissing, { unique[i] });
        }
        const TMusicContent content = ProbeMusicContent(unique[i]);
        durations[size_t(i)] = content.seconds;
        if (content.playsAsIs) {
            assets[size_t(i)] = TMusicAsset { unique[i], ContentExtension(unique[i], content), false };
        }
    });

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
                    if (!ConvertMusicToM4a(source, file, &parallel.cancelled())) {
                        return;
                    }
                } else {
                    bool fromCache = false;
                    file = convertedFile(source, parallel.cancelled(), fromCache,
                                         [&announce] { announce(TStep::Converting); });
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

QString TMusicConversion::convertedFile(const QString& source, const std::atomic_bool& cancel, bool& fromCache,
                                        const std::function<void()>& starting)
{
    const QByteArray digest = FileSha256(source);
    const QString entry = m_cacheFolder + QString::fromLatin1(digest) + QLatin1String(CacheEntrySuffix);
    if (QFileInfo(entry).isFile() && isUsableEntry(entry)) {
        touch(entry);
        fromCache = true;
        return entry;
    }
    starting();
    QTemporaryFile part(m_cacheFolder + QString::fromLatin1(digest) + QStringLiteral("-XXXXXX")
                        + QLatin1String(PartSuffix));
    if (!part.open()) {
        RaiseMessage(msgMusicNotConverted, { source, part.errorString() });
    }
    part.close();
    if (!ConvertMusicToM4a(source, part.fileName(), &cancel)) {
        return QString();
    }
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
