#include "uApkWriter.h"

#include "uGlobal.h"
#include "uInputFile.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uSha256.h"
#include "uStop.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <libdeflate.h>
#include <mutex>
#include <new>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {
// The digests of APK Signature Scheme v2 and v3 cover 1 MiB chunks.
constexpr qint64 ChunkSize = qint64(1) << 20;
// What a ZIP file without ZIP64 can address.
constexpr qint64 MaxZipOffset = 0xFFFFFFFFLL;

constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr quint32 CentralHeaderSignature = 0x02014b50;
constexpr quint32 EndRecordSignature = 0x06054b50;
constexpr int LocalHeaderSize = 30;
constexpr int EndRecordSize = 22;
constexpr quint16 Utf8NameFlag = 0x0800;
constexpr quint16 MadeByUnix = 0x0314;
constexpr quint32 RegularFileMode = 0100644;
// The extra field that says to which boundary an entry's data is aligned, with the padding after it.
constexpr quint16 AlignmentExtraId = 0xd935;
constexpr int AlignmentExtraSize = 6;

constexpr quint32 V2BlockId = 0x7109871a;
constexpr quint32 V3BlockId = 0xf05368c0;
// In v2's signed data: the APK carries a v3 signature too, so that stripping it is noticed.
constexpr quint32 StrippingProtectionId = 0xbeeff00d;
constexpr quint32 V3SchemeVersion = 3;
// v3 applies from Android 9; below, v2 and v1 do.
constexpr quint32 V3MinSdk = 28;
constexpr quint32 V3MaxSdk = 0x7fffffff;
constexpr char SigningBlockMagic[] = "APK Sig Block 42";

constexpr quint32 RsaPkcs1Sha256 = 0x0103;
constexpr quint32 EcdsaSha256 = 0x0201;
constexpr quint32 DsaSha256 = 0x0301;

const QByteArray CreatedBy = QByteArrayLiteral("1.0 (Tunevane)");

QString openSslError()
{
    QString text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += QString::fromLatin1(buffer) + QLatin1Char('\n');
    }
    return text.trimmed();
}

[[noreturn]] void signingFailed(const QString& text)
{
    RaiseMessage(msgSigningFailed, { text });
}

void putU16(QByteArray& bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}

void putU32(QByteArray& bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void putU64(QByteArray& bytes, quint64 value)
{
    char buffer[8];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 8);
}

QByteArray lengthPrefixed(const QByteArray& bytes)
{
    QByteArray result;
    putU32(result, quint32(bytes.size()));
    return result + bytes;
}

QByteArray sequence(const QList<QByteArray>& items)
{
    QByteArray result;
    for (const QByteArray& item : items) {
        result += lengthPrefixed(item);
    }
    return result;
}

// A sequence of (algorithm, length-prefixed bytes) pairs, each pair length-prefixed.
QByteArray algorithmPairs(quint32 algorithm, const QByteArray& bytes)
{
    QByteArray pair;
    putU32(pair, algorithm);
    pair += lengthPrefixed(bytes);
    return lengthPrefixed(pair);
}

struct TDigestContext : TSha256
{
    TDigestContext()
    {
        if (!isValid()) {
            signingFailed(openSslError());
        }
    }
};

QByteArray sha256(const QByteArray& bytes)
{
    TDigestContext digest;
    digest.add(bytes.constData(), size_t(bytes.size()));
    return digest.result();
}

QByteArray chunkDigest(TDigestContext& digest, const char* data, qint64 size)
{
    unsigned char prefix[5] = { 0xa5 };
    qToLittleEndian(quint32(size), prefix + 1);
    digest.add(prefix, sizeof prefix);
    digest.add(data, size_t(size));
    return digest.result();
}

void appendChunkDigests(TDigestContext& digest, const QByteArray& section, QList<QByteArray>& digests)
{
    for (qint64 start = 0; start < section.size(); start += ChunkSize) {
        digests.append(chunkDigest(digest, section.constData() + start, std::min(ChunkSize, section.size() - start)));
    }
}

void writeAll(int fd, const char* data, qint64 size, qint64 offset, const QString& path)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw GeneralError(Msg(msgPackingFailed) + LanguageLineBreak + path + QStringLiteral(": ")
                               + QString::fromLocal8Bit(std::strerror(errno)));
        }
        data += written;
        size -= written;
        offset += written;
    }
}

void dosTimeOf(const QDateTime& time, quint16& dosTime, quint16& dosDate)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    dosDate = quint16(((std::max(date.year(), 1980) - 1980) << 9) | (date.month() << 5) | date.day());
    dosTime = quint16((clock.hour() << 11) | (clock.minute() << 5) | (clock.second() / 2));
}

// A manifest line broken after 72 bytes into continuation lines that begin with a blank, never inside a
// character's UTF-8 sequence.
QByteArray manifestLine(const QByteArray& line)
{
    if (line.size() <= 72) {
        return line + "\r\n";
    }
    QByteArray result;
    qsizetype start = 0;
    qsizetype room = 72;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        while (end > start + 1 && (quint8(line[end]) & 0xC0) == 0x80) {
            --end;
        }
        result += line.mid(start, end - start) + "\r\n ";
        start = end;
        room = 71;
    }
    return result + line.mid(start) + "\r\n";
}

struct TSignatureAlgorithm
{
    quint32 id;
    QByteArray blockExtension;
};

TSignatureAlgorithm signatureAlgorithmOf(EVP_PKEY* key)
{
    switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
        return { RsaPkcs1Sha256, QByteArrayLiteral("RSA") };
    case EVP_PKEY_EC:
        return { EcdsaSha256, QByteArrayLiteral("EC") };
    case EVP_PKEY_DSA:
        return { DsaSha256, QByteArrayLiteral("DSA") };
    default:
        RaiseMessage(msgKeyKindUnsupported, { QString::fromLatin1(EVP_PKEY_get0_type_name(key)) });
    }
}

QByteArray signBytes(EVP_PKEY* key, const QByteArray& data)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t size = 0;
    QByteArray signature;
    bool ok = context != nullptr && EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(data.constData()),
                          size_t(data.size()))
            == 1;
    if (ok) {
        signature.resize(qsizetype(size));
        ok = EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                            reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
            == 1;
        signature.resize(qsizetype(size));
    }
    EVP_MD_CTX_free(context);
    if (!ok) {
        signingFailed(openSslError());
    }
    return signature;
}

QByteArray publicKeyOf(EVP_PKEY* key)
{
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(key, &der);
    if (size <= 0) {
        signingFailed(openSslError());
    }
    QByteArray result(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    return result;
}

X509* certificateOf(const QByteArray& der)
{
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    X509* certificate = d2i_X509(nullptr, &data, long(der.size()));
    if (certificate == nullptr) {
        signingFailed(openSslError());
    }
    return certificate;
}

// Whether signature, made by signBytes, verifies with the certificate's public key.
bool verifiesBytes(const QByteArray& certificate, const QByteArray& data, const QByteArray& signature)
{
    X509* x509 = certificateOf(certificate);
    EVP_PKEY* publicKey = X509_get0_pubkey(x509);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool verifies = publicKey != nullptr && context != nullptr
        && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, publicKey) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                            size_t(data.size()))
            == 1;
    EVP_MD_CTX_free(context);
    X509_free(x509);
    ERR_clear_error();
    return verifies;
}

// The kind of key the app can be signed with, for Android 4.4 and up; empty when it can, else what it is.
QString unsupportedKeyKind(EVP_PKEY* key)
{
    const int kind = EVP_PKEY_get_base_id(key);
    if (kind == EVP_PKEY_RSA || kind == EVP_PKEY_DSA) {
        return QString();
    }
    const char* type = EVP_PKEY_get0_type_name(key);
    QString name = type != nullptr ? QString::fromLatin1(type) : QStringLiteral("unknown");
    if (kind == EVP_PKEY_EC) {
        // The curves Android's verifier knows on every version.
        char curve[80] = {};
        size_t length = 0;
        if (EVP_PKEY_get_utf8_string_param(key, "group", curve, sizeof curve, &length) == 1) {
            static const QStringList known { QStringLiteral("prime256v1"), QStringLiteral("P-256"),
                                             QStringLiteral("secp384r1"),  QStringLiteral("P-384"),
                                             QStringLiteral("secp521r1"),  QStringLiteral("P-521") };
            const QString group = QString::fromLatin1(curve, qsizetype(length));
            if (known.contains(group)) {
                return QString();
            }
            name += QStringLiteral(" (") + group + QLatin1Char(')');
        }
        ERR_clear_error();
    }
    return name;
}

// The detached PKCS#7 signature of the .SF file, with signed attributes (Android 4.4 and up), as Android's own
// signer makes it for Android 4.4: SHA-256, except with DSA, which Android checks with SHA-256 only from 5.0 on
// and so gets SHA-1; and the signature algorithm named by the key's kind alone, since Android checks the names
// "ECDSA with SHA-256" and "DSA with SHA-256" only from 5.0 on.
QByteArray pkcs7SignatureOf(const TApkSigningKey& key, const QByteArray& signatureFile)
{
    constexpr int flags = PKCS7_BINARY | PKCS7_DETACHED | PKCS7_NOSMIMECAP;
    const int kind = EVP_PKEY_get_base_id(key.key());
    BIO* content = BIO_new_mem_buf(signatureFile.constData(), int(signatureFile.size()));
    PKCS7* pkcs7 = PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags | PKCS7_PARTIAL);
    std::vector<X509*> certificates;
    for (const QByteArray& der : key.certificates()) {
        certificates.push_back(certificateOf(der));
    }
    PKCS7_SIGNER_INFO* signer = content != nullptr && pkcs7 != nullptr && !certificates.empty()
        ? PKCS7_sign_add_signer(pkcs7, certificates.front(), key.key(),
                                kind == EVP_PKEY_DSA ? EVP_sha1() : EVP_sha256(), flags)
        : nullptr;
    bool ok = signer != nullptr;
    if (ok && (kind == EVP_PKEY_EC || kind == EVP_PKEY_DSA)) {
        X509_ALGOR* algorithm = nullptr;
        PKCS7_SIGNER_INFO_get0_algs(signer, nullptr, nullptr, &algorithm);
        ok = algorithm != nullptr
            && X509_ALGOR_set0(algorithm, OBJ_nid2obj(kind == EVP_PKEY_EC ? NID_X9_62_id_ecPublicKey : NID_dsa),
                               V_ASN1_UNDEF, nullptr)
                == 1;
    }
    for (size_t i = 1; ok && i < certificates.size(); ++i) {
        ok = PKCS7_add_certificate(pkcs7, certificates[i]) == 1;
    }
    ok = ok && PKCS7_final(pkcs7, content, flags) == 1;
    // Checked as a verifier checks it before the app is written: a signature that does not verify is never saved.
    if (ok) {
        BIO* signedContent = BIO_new_mem_buf(signatureFile.constData(), int(signatureFile.size()));
        ok = signedContent != nullptr
            && PKCS7_verify(pkcs7, nullptr, nullptr, signedContent, nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) == 1;
        BIO_free(signedContent);
    }
    QByteArray result;
    unsigned char* der = nullptr;
    const int size = ok ? i2d_PKCS7(pkcs7, &der) : 0;
    if (size > 0) {
        result = QByteArray(reinterpret_cast<const char*>(der), size);
        OPENSSL_free(der);
    }
    for (X509* certificate : certificates) {
        X509_free(certificate);
    }
    PKCS7_free(pkcs7);
    BIO_free(content);
    if (result.isEmpty()) {
        signingFailed(openSslError());
    }
    return result;
}

bool isAscii(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return quint8(c) < 0x80; });
}

} // namespace

// The entries' section as it goes to the file, in 1 MiB chunks. Sources are read straight into the current chunk;
// a complete chunk goes to a thread of its own that digests it for v2 and v3, while this thread reads and checksums
// the next. A local header is final only after its entry's data (CRC and sizes come last): the chunks that hold it
// wait here until then.
//
// Whole chunks go to the disk straight from their buffers (directFd, opened with O_DIRECT), on a third thread that
// mostly waits for the disk. Through the page cache, copying the bytes and writing them back cost the digest
// thread, the slower of the two, a third of its time. A file system that refuses direct writes gets the page cache.
class TApkChunkDigests
{
public:
    TApkChunkDigests(int fd, int directFd, const QString& path)
        : m_fd(fd)
        , m_directFd(directFd)
        , m_path(path)
    {
        m_current = freshChunk(0);
        try {
            if (m_directFd >= 0) {
                m_writer = std::thread([this] { runWriter(); });
            }
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // Without a second thread the chunks are digested and written at once; without a third, the digest
            // thread writes them.
        }
    }
    ~TApkChunkDigests()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_wakeWriter.notify_all();
        for (std::thread* thread : { &m_thread, &m_writer }) {
            if (thread->joinable()) {
                thread->join();
            }
        }
    }
    TApkChunkDigests(const TApkChunkDigests&) = delete;
    TApkChunkDigests& operator=(const TApkChunkDigests&) = delete;

    qint64 position() const { return m_position; }
    // Bytes left until the current chunk is complete.
    qint64 roomInChunk() const { return ChunkSize - m_current.size; }
    // Where the next bytes go, with room for roomInChunk() of them; advance() takes what was put there.
    char* space() { return m_current.bytes.get() + m_current.size; }

    void advance(qint64 size)
    {
        m_current.size += size;
        m_position += size;
        if (m_current.size < ChunkSize) {
            return;
        }
        if (overlapsHeld(m_current.start, ChunkSize)) {
            m_waiting.push_back(std::move(m_current));
        } else {
            send(std::move(m_current));
        }
        m_current = freshChunk(m_position);
        m_current.header = overlapsHeld(m_position, ChunkSize);
    }

    void append(const char* data, qint64 size)
    {
        while (size > 0) {
            const qint64 part = std::min(size, roomInChunk());
            std::memcpy(space(), data, size_t(part));
            data += part;
            size -= part;
            advance(part);
        }
    }

    // The next size bytes to be appended are not final until patch() replaces them.
    void hold(qint64 size)
    {
        m_held = { m_position, m_position + size };
        m_current.header = true;
    }

    void patch(qint64 offset, const QByteArray& bytes)
    {
        const auto patchChunk = [&](TChunk& chunk) {
            const qint64 from = std::max(offset, chunk.start);
            const qint64 to = std::min(offset + bytes.size(), chunk.start + chunk.size);
            if (from < to) {
                std::memcpy(chunk.bytes.get() + (from - chunk.start), bytes.constData() + (from - offset),
                            size_t(to - from));
            }
        };
        patchChunk(m_current);
        for (TChunk& chunk : m_waiting) {
            patchChunk(chunk);
        }
        m_held.reset();
        for (TChunk& chunk : m_waiting) {
            send(std::move(chunk));
        }
        m_waiting.clear();
    }

    // Writes what is left and waits until everything is written; the digests are then complete.
    void finish()
    {
        if (m_current.size > 0) {
            send(std::move(m_current));
            m_current = TChunk();
        }
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return idle(); });
        throwError();
    }

    const QList<QByteArray>& digests() const { return m_digests; }

private:
    struct TFree
    {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    using TBytes = std::unique_ptr<char, TFree>;
    struct TChunk
    {
        qint64 start = 0;
        qint64 size = 0;
        TBytes bytes;
        // Holds a local header, or part of one.
        bool header = false;
    };

    // Chunks on their way to the file at most; with the current one and those waiting for a header, a few MiB.
    static constexpr int MaxChunks = 8;
    // Direct writes need buffers aligned to the device's blocks; a page covers every usual block size.
    static constexpr size_t ChunkAlignment = 4096;

    // Under m_mutex: nothing is on its way to the file.
    bool idle() const { return m_queue.empty() && !m_busy && m_writes.empty() && !m_writing; }

    bool overlapsHeld(qint64 start, qint64 size) const
    {
        return m_held && m_held->first < start + size && start < m_held->second;
    }

    void throwError() const
    {
        if (!m_error.isEmpty()) {
            throw GeneralError(m_error);
        }
    }

    TChunk freshChunk(qint64 start)
    {
        TChunk chunk;
        chunk.start = start;
        std::unique_lock lock(m_mutex);
        m_done.wait(lock,
                    [this] { return !m_free.empty() || m_allocated < MaxChunks || idle() || !m_error.isEmpty(); });
        throwError();
        if (m_free.empty()) {
            // Not zeroed: its pages are touched only as bytes come, and a small app never touches most of them.
            chunk.bytes.reset(static_cast<char*>(std::aligned_alloc(ChunkAlignment, size_t(ChunkSize))));
            if (!chunk.bytes) {
                throw std::bad_alloc();
            }
            ++m_allocated;
        } else {
            chunk.bytes = std::move(m_free.back());
            m_free.pop_back();
        }
        return chunk;
    }

    void send(TChunk chunk)
    {
        if (!m_thread.joinable()) {
            const QByteArray digest = chunkDigest(m_digest, chunk.bytes.get(), chunk.size);
            writeCached(chunk);
            store(chunk, digest);
            release(chunk);
            throwError();
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            throwError();
            m_queue.push_back(std::move(chunk));
        }
        m_wake.notify_one();
    }

    // Under m_mutex. Only whole chunks go direct: the last one ends where the file's tail begins, written later
    // through m_fd. Chunks with local headers stay in the page cache, where checking the APK's alignment reads
    // them: from the disk, 2,000 headers took a tenth of a second.
    bool goesDirect(const TChunk& chunk) const
    {
        return m_writer.joinable() && chunk.size == ChunkSize && !chunk.header && !m_directFailed;
    }

    void writeCached(const TChunk& chunk)
    {
        writeAll(m_fd, chunk.bytes.get(), chunk.size, chunk.start, m_path);
        // Of what the page cache takes, the disk starts on what was written 8 MiB back, 8 MiB at a time, so that the
        // fsync at the end waits for little: without direct writes, large builds take a quarter less time for the
        // same processor time. Starting it on each chunk as soon as it was written cost three times the processor
        // time.
        constexpr qint64 writebackLag = 8 * ChunkSize;
        constexpr qint64 writebackBatch = 8 * ChunkSize;
        const qint64 settled = chunk.start + chunk.size - writebackLag;
        if (settled - m_writebackFrom >= writebackBatch) {
            ::sync_file_range(m_fd, m_writebackFrom, settled - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
            m_writebackFrom = settled;
        }
    }

    // False when the file system refused: the chunk, and every later one, then goes through the page cache.
    bool writeDirect(const TChunk& chunk)
    {
        const char* data = chunk.bytes.get();
        qint64 offset = chunk.start;
        const qint64 end = chunk.start + chunk.size;
        while (offset < end) {
            const ssize_t written = ::pwrite(m_directFd, data, size_t(end - offset), off_t(offset));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            // A short direct write leaves the rest unaligned.
            if (written <= 0 || written % ChunkAlignment != 0) {
                if (written > 0) {
                    data += written;
                    offset += written;
                }
                writeAll(m_fd, data, end - offset, offset, m_path);
                return false;
            }
            data += written;
            offset += written;
        }
        return true;
    }

    void store(const TChunk& chunk, const QByteArray& digest)
    {
        const qsizetype index = qsizetype(chunk.start / ChunkSize);
        if (m_digests.size() <= index) {
            m_digests.resize(index + 1);
        }
        m_digests[index] = digest;
    }

    void release(TChunk& chunk) { m_free.push_back(std::move(chunk.bytes)); }

    void run()
    {
        std::unique_ptr<TDigestContext> digest;
        QString error;
        try {
            digest = std::make_unique<TDigestContext>();
        } catch (const GeneralError& failure) {
            error = failure.message();
        }
        std::unique_lock lock(m_mutex);
        for (;;) {
            std::optional<TChunk> next = take(lock, m_wake, m_queue);
            if (!next) {
                return;
            }
            TChunk& chunk = *next;
            m_busy = true;
            const bool direct = goesDirect(chunk);
            lock.unlock();
            QByteArray result;
            if (error.isEmpty()) {
                try {
                    result = chunkDigest(*digest, chunk.bytes.get(), chunk.size);
                    if (!direct) {
                        writeCached(chunk);
                    }
                } catch (const GeneralError& failure) {
                    error = failure.message();
                }
            }
            lock.lock();
            store(chunk, result);
            if (m_error.isEmpty()) {
                m_error = error;
            }
            if (direct && m_error.isEmpty()) {
                m_writes.push_back(std::move(chunk));
                m_wakeWriter.notify_one();
            } else {
                release(chunk);
            }
            m_busy = false;
            m_done.notify_all();
        }
    }

    // Under lock: the next chunk of queue, once there is one; none when the threads are to end.
    std::optional<TChunk> take(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                               std::deque<TChunk>& queue)
    {
        wake.wait(lock, [&] { return m_stop || !queue.empty(); });
        if (m_stop) {
            return std::nullopt;
        }
        TChunk chunk = std::move(queue.front());
        queue.pop_front();
        return chunk;
    }

    void runWriter()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            std::optional<TChunk> next = take(lock, m_wakeWriter, m_writes);
            if (!next) {
                return;
            }
            TChunk& chunk = *next;
            m_writing = true;
            const bool skip = !m_error.isEmpty();
            lock.unlock();
            QString error;
            bool refused = false;
            if (!skip) {
                try {
                    refused = !writeDirect(chunk);
                } catch (const GeneralError& failure) {
                    error = failure.message();
                }
            }
            lock.lock();
            if (refused) {
                m_directFailed = true;
            }
            if (m_error.isEmpty()) {
                m_error = error;
            }
            release(chunk);
            m_writing = false;
            m_done.notify_all();
        }
    }

    int m_fd;
    int m_directFd;
    QString m_path;
    // Where the next early writeback starts.
    qint64 m_writebackFrom = 0;
    qint64 m_position = 0;
    TChunk m_current;
    std::vector<TChunk> m_waiting;
    std::optional<std::pair<qint64, qint64>> m_held;
    // Without a thread of its own.
    TDigestContext m_digest;

    // Shared with the thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<TChunk> m_queue;
    // Digested whole chunks, for the writer thread.
    std::deque<TChunk> m_writes;
    std::condition_variable m_wakeWriter;
    std::vector<TBytes> m_free;
    int m_allocated = 0;
    bool m_busy = false;
    bool m_writing = false;
    bool m_directFailed = false;
    bool m_stop = false;
    QString m_error;
    QList<QByteArray> m_digests;
    std::thread m_thread;
    std::thread m_writer;
};

void TApkSigningKey::TKeyFree::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

TApkSigningKey TApkSigningKey::fromPem(const QByteArray& pem)
{
    TApkSigningKey result;
    BIO* input = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (input == nullptr) {
        signingFailed(openSslError());
    }
    EVP_PKEY* key = PEM_read_bio_PrivateKey(input, nullptr, nullptr, nullptr);
    if (key != nullptr) {
        result.m_key = std::shared_ptr<evp_pkey_st>(key, TKeyFree());
    }
    while (X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr)) {
        unsigned char* der = nullptr;
        const int size = i2d_X509(certificate, &der);
        if (size > 0) {
            result.m_certificates.append(QByteArray(reinterpret_cast<const char*>(der), size));
            OPENSSL_free(der);
        }
        X509_free(certificate);
    }
    ERR_clear_error();
    BIO_free(input);
    if (!result.m_key || result.m_certificates.isEmpty()) {
        signingFailed(QStringLiteral("The keystore gave no private key with its certificate."));
    }
    if (const QString kind = unsupportedKeyKind(key); !kind.isEmpty()) {
        RaiseMessage(msgKeyKindUnsupported, { kind });
    }
    X509* certificate = certificateOf(result.m_certificates.front());
    const bool matches = X509_check_private_key(certificate, key) == 1;
    X509_free(certificate);
    if (!matches) {
        signingFailed(QStringLiteral("The key does not belong to its certificate."));
    }
    return result;
}

// Where an entry's bytes come from: an opened input file read in pieces, or bytes in memory.
class TApkWriter::TSource
{
public:
    explicit TSource(const QByteArray& data)
        : m_data(data)
    {
    }
    explicit TSource(const TInputFile& file)
        : m_file(&file)
    {
    }
    TSource(const TSource&) = delete;
    TSource& operator=(const TSource&) = delete;

    bool isFile() const { return m_file != nullptr; }
    QString path() const { return isFile() ? m_file->path() : QString(); }

    // Up to size bytes into buffer; 0 at the end, -1 on an error (errno tells). A file gives the bytes it had when
    // it was opened, no more and no fewer: one that grows or shrinks meanwhile raises msgInputChanged.
    qint64 read(char* buffer, qint64 size)
    {
        if (!isFile()) {
            const qint64 part = std::min(size, m_data.size() - m_position);
            std::memcpy(buffer, m_data.constData() + m_position, size_t(part));
            m_position += part;
            return part;
        }
        const qint64 left = m_file->size() - m_position;
        if (left <= 0) {
            char more = 0;
            if (m_file->readAt(&more, 1, m_position) != 0) {
                RaiseMessage(msgInputChanged, { m_file->path() });
            }
            return 0;
        }
        const qint64 got = m_file->readAt(buffer, std::min(size, left), m_position);
        if (got == 0) {
            RaiseMessage(msgInputChanged, { m_file->path() });
        }
        if (got > 0) {
            // Wider read-ahead for a file that does not fit in one read; a call per short music would cost more
            // than it saves.
            if (!m_advised && got == size) {
                ::posix_fadvise(m_file->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
                m_advised = true;
            }
            m_position += got;
        }
        return got;
    }

private:
    QByteArray m_data;
    const TInputFile* m_file = nullptr;
    bool m_advised = false;
    qint64 m_position = 0;
};

namespace {
// The start of the name of the APK's file beside the destination, six letters follow. A file name holds at most
// 255 bytes: the destination's name is shortened (never inside a character) where the whole would be longer.
QByteArray temporaryPrefix(const QFileInfo& destination)
{
    static const QByteArray suffix = ".tunevane-";
    constexpr qsizetype maxName = 255 - 1 - 10 - 6;
    QByteArray name = QFile::encodeName(destination.fileName());
    if (name.size() > maxName) {
        qsizetype end = maxName;
        while (end > 0 && (quint8(name[end]) & 0xC0) == 0x80) {
            --end;
        }
        name.truncate(end);
    }
    return '.' + name + suffix;
}

void removeStaleTemporaries(const QFileInfo& destination)
{
    const QString prefix = QFile::decodeName(temporaryPrefix(destination));
    const QDir folder(destination.absolutePath());
    const QStringList names = folder.entryList({ prefix + QStringLiteral("??????") }, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
}
} // namespace

namespace {
// The APK's file beside the destination, locked while its writer lives: a file nobody holds is one a killed build
// left, which removeStaleTemporaries() removes. Where the file system can, the file is made without a name, locked,
// then named, so that no other writer ever sees it unlocked. Elsewhere the name comes first, and a file that another
// writer removed before this one locked it is noticed and made again.
int createLockedTemporary(const QFileInfo& destination, QByteArray& name)
{
    const QByteArray folder = QFile::encodeName(destination.absolutePath());
    const QByteArray prefix = folder + '/' + temporaryPrefix(destination);
    const int anonymous = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (anonymous >= 0) {
        ::flock(anonymous, LOCK_EX | LOCK_NB);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(anonymous);
        for (int attempt = 0; attempt < 100; ++attempt) {
            name = prefix + RandomLetters(6).toLatin1();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                return anonymous;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        ::close(anonymous);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + "XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        struct stat status
        {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &status) == 0 && status.st_nlink > 0) {
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}
} // namespace

TApkWriter::TApkWriter(const QString& path, TKind kind)
    : m_path(path)
    , m_kind(kind)
    , m_buffer(ChunkSize, Qt::Uninitialized)
{
    const QFileInfo destination(path);
    // Beside the destination, so that commit() is a rename on the same file system.
    QByteArray name;
    removeStaleTemporaries(destination);
    m_fd = createLockedTemporary(destination, name);
    if (m_fd < 0) {
        fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    m_temporaryPath = QFile::decodeName(name);
    // The file is readable by its owner only; an app is as readable as any new file, or as the APK it replaces,
    // whose bits beyond reading and writing (set-user-ID, executable) it never takes.
    struct stat existing
    {
    };
    mode_t mode = 0;
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 0666;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A second description of the same file for direct writes, opened before the mode may forbid writing.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    m_directFd = ::open(self.constData(), O_WRONLY | O_DIRECT | O_CLOEXEC);
    ::fchmod(m_fd, mode);
    m_entries = std::make_unique<TApkChunkDigests>(m_fd, m_directFd, path);
    dosTimeOf(QDateTime::currentDateTime(), m_dosTime, m_dosDate);
}

TApkWriter::~TApkWriter()
{
    // Its threads may still be writing when a build failed; the descriptors outlive them.
    m_entries.reset();
    if (m_directFd >= 0) {
        ::close(m_directFd);
    }
    if (m_synced.valid()) {
        m_synced.wait();
    }
    if (m_released.valid()) {
        m_released.wait();
    }
    if (!m_committed && !m_temporaryPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporaryPath).constData());
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void TApkWriter::commit()
{
    if (!m_finished) {
        fail(m_path, QStringLiteral("the app is not finished"));
    }
    if (const int error = m_synced.valid() ? m_synced.get() : 0; error != 0) {
        fail(m_path, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (m_released.valid()) {
        m_released.wait();
    }
    // Looked at once more just before: a device, a pipe, a socket or a folder there now is never replaced.
    struct stat existing
    {
    };
    if (::lstat(QFile::encodeName(m_path).constData(), &existing) == 0 && !S_ISREG(existing.st_mode)
        && !S_ISLNK(existing.st_mode)) {
        RaiseMessage(S_ISDIR(existing.st_mode) ? msgDestinationIsFolder : msgDestinationNotAFile, { m_path });
    }
    if (::rename(QFile::encodeName(m_temporaryPath).constData(), QFile::encodeName(m_path).constData()) != 0) {
        RaiseMessage(msgApkCopyFailed, { m_temporaryPath, m_path, errno });
    }
    m_committed = true;
    ::close(m_fd);
    m_fd = -1;
    // The folder is not synced: the app's bytes are on the disk before the rename, so whichever name survives a
    // crash holds a whole app, the earlier or the new one. Syncing the folder commits the file system's journal,
    // which waits for whatever other programs wrote.
}

void TApkWriter::fail(const QString& what, const QString& text) const
{
    throw GeneralError(Msg(msgPackingFailed) + LanguageLineBreak + what + QStringLiteral(": ") + text);
}

TApkWriter::TMethod TApkWriter::methodFor(const QString& entryName)
{
    static const QSet<QString> storedExtensions {
        QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("z"),    QStringLiteral("zip"),
        QStringLiteral("zoo"), QStringLiteral("arc"), QStringLiteral("lzh"),  QStringLiteral("arj"),
        QStringLiteral("taz"), QStringLiteral("tgz"), QStringLiteral("lha"),  QStringLiteral("rar"),
        QStringLiteral("ace"), QStringLiteral("cab"), QStringLiteral("gz"),   QStringLiteral("gzip"),
        QStringLiteral("jar"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("7zp"),
        QStringLiteral("mp3"), QStringLiteral("wmv"), QStringLiteral("wma"),  QStringLiteral("dvr-ms"),
        QStringLiteral("avi"),
    };
    // An "Assets" folder is no asset folder to Android. From target 30 Android maps the resource table and
    // refuses to install an app whose table is compressed.
    if (entryName.startsWith(QLatin1String("assets/")) || entryName == QLatin1String("resources.arsc")) {
        return TMethod::Stored;
    }
    const QString fileName = entryName.mid(entryName.lastIndexOf(u'/') + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot >= 0 && storedExtensions.contains(fileName.mid(dot + 1).toLower()) ? TMethod::Stored : TMethod::Deflated;
}

qint64 TApkWriter::size() const
{
    return m_entries->position();
}

void TApkWriter::addFile(const QString& entryName, const QString& sourcePath)
{
    const TInputFile file(sourcePath);
    addFile(entryName, file);
}

void TApkWriter::addFile(const QString& entryName, const TInputFile& file)
{
    TSource source(file);
    addEntry(entryName, source);
}

void TApkWriter::addData(const QString& entryName, const QByteArray& data)
{
    TSource source(data);
    addEntry(entryName, source);
}

void TApkWriter::addFolder(const QString& folder)
{
    const QDir root(folder);
    for (const QString& file : folderFiles(folder)) {
        addFile(file, root.filePath(file));
    }
}

QStringList TApkWriter::folderFiles(const QString& folder)
{
    const QDir root(folder);
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(root.relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

void TApkWriter::addEntry(const QString& entryName, TSource& source)
{
    const QString what = source.isFile() ? source.path() : entryName;
    if (entryName.isEmpty() || entryName.startsWith(u'/') || entryName.endsWith(u'/')
        || entryName.contains(QLatin1String("//")) || entryName.contains(u'\\')) {
        fail(entryName, QStringLiteral("not a file name inside an app"));
    }
    if (m_names.contains(entryName)) {
        fail(what, QStringLiteral("the app holds a file named \"") + entryName + QStringLiteral("\" already"));
    }
    CheckStop(m_stop);
    TEntry entry;
    entry.name = entryName.toUtf8();
    // A bundle's modules are its top-level folders; what lies in one is packed as in an APK.
    entry.method = methodFor(m_kind == TKind::Bundle ? entryName.section(u'/', 1) : entryName);
    // Deflated at zlib's usual level, which the flags' compression bits say by being 0.
    entry.flags = quint16(isAscii(entry.name) ? 0 : Utf8NameFlag);
    const qint64 offset = m_entries->position();
    if (offset > MaxZipOffset || entry.name.size() > 0xFFFF) {
        fail(what, QStringLiteral("the app would be larger than 4 GB"));
    }
    entry.offset = quint32(offset);

    // Stored data begins on a 4-byte boundary, so that Android can map it.
    QByteArray extra;
    if (entry.method == TMethod::Stored) {
        constexpr qint64 alignment = 4;
        const qint64 dataStart = offset + LocalHeaderSize + entry.name.size();
        if (dataStart % alignment != 0) {
            const qint64 padding = (alignment - (dataStart + AlignmentExtraSize) % alignment) % alignment;
            putU16(extra, AlignmentExtraId);
            putU16(extra, quint16(2 + padding));
            putU16(extra, quint16(alignment));
            extra.append(QByteArray(padding, '\0'));
        }
    }
    const bool deflated = entry.method == TMethod::Deflated;
    QByteArray header;
    putU32(header, LocalHeaderSignature);
    putU16(header, deflated ? 20 : 10);
    putU16(header, entry.flags);
    putU16(header, deflated ? 8 : 0);
    putU16(header, m_dosTime);
    putU16(header, m_dosDate);
    putU32(header, 0); // CRC-32 and sizes: patched when the data is written
    putU32(header, 0);
    putU32(header, 0);
    putU16(header, quint16(entry.name.size()));
    putU16(header, quint16(extra.size()));
    header += entry.name + extra;
    m_entries->hold(header.size());
    m_entries->append(header.constData(), header.size());

    z_stream stream {};
    // zlib's usual level: 9 takes twice as long for the list of musics and the signature files, and saves less
    // than half a percent of them.
    if (deflated
        && deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        fail(what, QStringLiteral("zlib"));
    }
    QByteArray compressed(deflated ? ChunkSize : 0, Qt::Uninitialized);
    TDigestContext digest;
    quint32 crc = 0;
    qint64 size = 0;
    qint64 compressedSize = 0;
    const auto deflateSome = [&](const char* data, qint64 length, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = uInt(length);
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
            stream.avail_out = uInt(compressed.size());
            result = deflate(&stream, flush);
            const qint64 produced = compressed.size() - stream.avail_out;
            m_entries->append(compressed.constData(), produced);
            compressedSize += produced;
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    };
    try {
        for (;;) {
            // Stored data is read straight into the APK's current chunk, up to its end.
            char* const data = deflated ? m_buffer.data() : m_entries->space();
            const qint64 got = source.read(data, deflated ? ChunkSize : m_entries->roomInChunk());
            if (got < 0) {
                fail(what, QString::fromLocal8Bit(std::strerror(errno)));
            }
            if (got == 0) {
                break;
            }
            CheckStop(m_stop);
            size += got;
            if (offset + header.size() + size > MaxZipOffset) {
                fail(what, QStringLiteral("the app would be larger than 4 GB"));
            }
            if (!deflated) {
                // A complete chunk goes to the writing thread first, which digests it while this one checksums.
                m_entries->advance(got);
                compressedSize += got;
            }
            crc = libdeflate_crc32(crc, data, size_t(got));
            digest.add(data, size_t(got));
            if (deflated) {
                deflateSome(data, got, Z_NO_FLUSH);
            }
        }
        if (deflated) {
            deflateSome(nullptr, 0, Z_FINISH);
            deflateEnd(&stream);
        }
    } catch (...) {
        if (deflated) {
            deflateEnd(&stream);
        }
        throw;
    }
    entry.crc = quint32(crc);
    entry.size = quint32(size);
    entry.compressedSize = quint32(compressedSize);
    entry.sha256 = digest.result();
    QByteArray sizes;
    putU32(sizes, entry.crc);
    putU32(sizes, entry.compressedSize);
    putU32(sizes, entry.size);
    m_entries->patch(offset + 14, sizes);
    m_names.insert(entryName);
    m_entryList.push_back(std::move(entry));
}

void TApkWriter::writeV1Signature(const TApkSigningKey& key)
{
    const QByteArray mainAttributes = "Manifest-Version: 1.0\r\nCreated-By: " + CreatedBy + "\r\n\r\n";
    QByteArray manifest = mainAttributes;
    QByteArray signatureFile;
    // One digest for all sections: setting one up costs more than digesting a section.
    TDigestContext sectionDigest;
    for (const TEntry& entry : m_entryList) {
        const QByteArray name = manifestLine("Name: " + entry.name);
        const qsizetype sectionStart = manifest.size();
        manifest += name + manifestLine("SHA-256-Digest: " + entry.sha256.toBase64()) + "\r\n";
        sectionDigest.add(manifest.constData() + sectionStart, size_t(manifest.size() - sectionStart));
        signatureFile += name + manifestLine("SHA-256-Digest: " + sectionDigest.result().toBase64()) + "\r\n";
    }
    // "X-Android-APK-Signed" tells Android that v2 and v3 signatures must be there, so that stripping them
    // does not leave an app that verifies by v1 alone. A bundle has none.
    const QByteArray signedWith = m_kind == TKind::Apk ? "X-Android-APK-Signed: 2, 3\r\n" : "";
    signatureFile.prepend("Signature-Version: 1.0\r\nCreated-By: " + CreatedBy + "\r\nSHA-256-Digest-Manifest: "
                          + sha256(manifest).toBase64() + "\r\nSHA-256-Digest-Manifest-Main-Attributes: "
                          + sha256(mainAttributes).toBase64() + "\r\n" + signedWith + "\r\n");
    const QByteArray block = pkcs7SignatureOf(key, signatureFile);
    addData(QStringLiteral("META-INF/MANIFEST.MF"), manifest);
    addData(QStringLiteral("META-INF/CERT.SF"), signatureFile);
    addData(QStringLiteral("META-INF/CERT.") + QString::fromLatin1(signatureAlgorithmOf(key.key()).blockExtension),
            block);
}

void TApkWriter::finish(const TApkSigningKey& key)
{
    for (const QString& name : { QStringLiteral("META-INF/MANIFEST.MF"), QStringLiteral("META-INF/CERT.SF") }) {
        if (m_names.contains(name)) {
            fail(name, QStringLiteral("the app's signature is made by Tunevane"));
        }
    }
    // The app this one replaces leaves the page cache at the rename, which then took a tenth of a 200 MB build:
    // its clean pages are let go on a thread of their own while the app is signed and synced. The file stays as
    // it is; a file with other names keeps its pages.
    {
        const QByteArray replaced = QFile::encodeName(m_path);
        const auto release = [replaced] {
            const int fd = ::open(replaced.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                return;
            }
            struct stat status
            {
            };
            if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            }
            ::close(fd);
        };
        try {
            m_released = std::async(std::launch::async, release);
        } catch (const std::system_error&) {
            // Without a thread the rename lets go of the pages itself.
        }
    }
    writeV1Signature(key);
    m_entries->finish();
    const qint64 centralDirectoryOffset = m_entries->position();
    if (m_entryList.size() > 0xFFFF) {
        fail(m_path, QStringLiteral("more than 65535 files"));
    }

    QByteArray centralDirectory;
    for (const TEntry& entry : m_entryList) {
        const bool deflated = entry.method == TMethod::Deflated;
        putU32(centralDirectory, CentralHeaderSignature);
        // Made on Unix: readers take the names as they are rather than from a DOS code page.
        putU16(centralDirectory, MadeByUnix);
        putU16(centralDirectory, deflated ? 20 : 10);
        putU16(centralDirectory, entry.flags);
        putU16(centralDirectory, deflated ? 8 : 0);
        putU16(centralDirectory, m_dosTime);
        putU16(centralDirectory, m_dosDate);
        putU32(centralDirectory, entry.crc);
        putU32(centralDirectory, entry.compressedSize);
        putU32(centralDirectory, entry.size);
        putU16(centralDirectory, quint16(entry.name.size()));
        putU16(centralDirectory, 0);
        putU16(centralDirectory, 0);
        putU16(centralDirectory, 0);
        putU16(centralDirectory, 0);
        putU32(centralDirectory, RegularFileMode << 16);
        putU32(centralDirectory, entry.offset);
        centralDirectory += entry.name;
    }
    const auto endRecord = [&](qint64 directoryOffset) {
        QByteArray record;
        putU32(record, EndRecordSignature);
        putU16(record, 0);
        putU16(record, 0);
        putU16(record, quint16(m_entryList.size()));
        putU16(record, quint16(m_entryList.size()));
        putU32(record, quint32(centralDirectory.size()));
        putU32(record, quint32(directoryOffset));
        putU16(record, 0);
        return record;
    };

    // Google Play takes a bundle with its JAR signature alone.
    if (m_kind == TKind::Bundle) {
        writeTail(QByteArray(), centralDirectory, endRecord(centralDirectoryOffset), centralDirectoryOffset);
        return;
    }

    // The content digest of v2 and v3: the entries, the central directory and the end record as it reads
    // without the signing block.
    TDigestContext digest;
    QList<QByteArray> chunks = m_entries->digests();
    appendChunkDigests(digest, centralDirectory, chunks);
    appendChunkDigests(digest, endRecord(centralDirectoryOffset), chunks);
    QByteArray top(1, char(0x5a));
    putU32(top, quint32(chunks.size()));
    digest.add(top.constData(), size_t(top.size()));
    for (const QByteArray& chunk : std::as_const(chunks)) {
        digest.add(chunk.constData(), size_t(chunk.size()));
    }
    const QByteArray contentDigest = digest.result();

    const quint32 algorithm = signatureAlgorithmOf(key.key()).id;
    const QByteArray publicKey = publicKeyOf(key.key());
    const QByteArray digests = algorithmPairs(algorithm, contentDigest);
    const QByteArray certificates = sequence(key.certificates());

    QByteArray v2Attributes;
    putU32(v2Attributes, 8);
    putU32(v2Attributes, StrippingProtectionId);
    putU32(v2Attributes, V3SchemeVersion);
    const QByteArray v2SignedData = sequence({ digests, certificates, v2Attributes });
    const QByteArray v2Signature = signBytes(key.key(), v2SignedData);
    const QByteArray v2Signer = sequence({ v2SignedData, algorithmPairs(algorithm, v2Signature), publicKey });

    QByteArray v3SignedData = lengthPrefixed(digests) + lengthPrefixed(certificates);
    putU32(v3SignedData, V3MinSdk);
    putU32(v3SignedData, V3MaxSdk);
    v3SignedData += lengthPrefixed(QByteArray());
    QByteArray v3Signer = lengthPrefixed(v3SignedData);
    putU32(v3Signer, V3MinSdk);
    putU32(v3Signer, V3MaxSdk);
    const QByteArray v3Signature = signBytes(key.key(), v3SignedData);
    v3Signer += lengthPrefixed(algorithmPairs(algorithm, v3Signature)) + lengthPrefixed(publicKey);
    if (!verifiesBytes(key.certificates().constFirst(), v2SignedData, v2Signature)
        || !verifiesBytes(key.certificates().constFirst(), v3SignedData, v3Signature)) {
        signingFailed(QStringLiteral("The signature does not verify with the key's certificate."));
    }

    QByteArray pairs;
    for (const auto& [id, value] : { std::pair { V2BlockId, lengthPrefixed(lengthPrefixed(v2Signer)) },
                                     std::pair { V3BlockId, lengthPrefixed(lengthPrefixed(v3Signer)) } }) {
        putU64(pairs, quint64(4 + value.size()));
        putU32(pairs, id);
        pairs += value;
    }
    QByteArray block;
    const quint64 blockSize = quint64(pairs.size()) + 8 + 16;
    putU64(block, blockSize);
    block += pairs;
    putU64(block, blockSize);
    block.append(SigningBlockMagic, 16);

    writeTail(block, centralDirectory, endRecord(centralDirectoryOffset + block.size()), centralDirectoryOffset);
}

void TApkWriter::writeTail(const QByteArray& signingBlock, const QByteArray& centralDirectory,
                           const QByteArray& endRecord, qint64 offset)
{
    if (offset + signingBlock.size() + centralDirectory.size() + EndRecordSize > MaxZipOffset) {
        fail(m_path, QStringLiteral("the app would be larger than 4 GB"));
    }
    const QByteArray tail = signingBlock + centralDirectory + endRecord;
    writeAll(m_fd, tail.constData(), tail.size(), offset, m_path);
    // The file stays open, and so locked, until it has taken its place: a writer starting meanwhile would take it for
    // a leftover. Its bytes go to the disk on a thread of their own, while the caller checks the APK.
    const auto sync = [fd = m_fd] { return ::fsync(fd) == 0 ? 0 : errno; };
    try {
        m_synced = std::async(std::launch::async, sync);
    } catch (const std::system_error&) {
        std::promise<int> synced;
        synced.set_value(sync());
        m_synced = synced.get_future();
    }
    m_finished = true;
}
