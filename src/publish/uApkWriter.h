#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <vector>

struct evp_pkey_st;
class TStopFlag;

// The private key and certificate chain that sign an app.
class TApkSigningKey
{
public:
    // From PEM text: the private key, then the certificates, the signer's own first. Raises GeneralError.
    static TApkSigningKey fromPem(const QByteArray& pem);

    evp_pkey_st* key() const { return m_key.get(); }
    // DER, the signer's certificate first.
    const QList<QByteArray>& certificates() const { return m_certificates; }

private:
    struct TKeyFree
    {
        void operator()(evp_pkey_st* key) const;
    };
    std::shared_ptr<evp_pkey_st> m_key;
    QList<QByteArray> m_certificates;
};

class TApkChunkDigests;
class TInputFile;

// Writes a signed APK in one pass: every source is read once, CRC-32 and the digests of the signatures are
// computed while the entries are written, stored entries are aligned as they are written, and the signatures
// (JAR v1, APK Signature Scheme v2 and v3) come after the last entry. An app bundle is written the same way,
// with the JAR signature alone, as Google Play takes it. The APK is written beside its path and
// takes its place in one step at commit(); a writer that goes away uncommitted removes what it wrote, and one
// that starts removes what killed writers left beside the same path.
class TApkWriter
{
public:
    enum class TMethod
    {
        Stored,
        Deflated
    };

    enum class TKind
    {
        Apk,
        Bundle
    };

    explicit TApkWriter(const QString& path, TKind kind = TKind::Apk);
    ~TApkWriter();
    TApkWriter(const TApkWriter&) = delete;
    TApkWriter& operator=(const TApkWriter&) = delete;

    // Everything below the top-level folder "assets" is stored (the player streams it from the APK), as are
    // the resource table and files that are compressed already; the rest is deflated. In a bundle the same
    // holds inside each module's folder.
    static TMethod methodFor(const QString& entryName);

    // Adds the file at sourcePath as entryName, opened as a TInputFile; raises GeneralError naming the source when
    // it cannot be read.
    void addFile(const QString& entryName, const QString& sourcePath);
    // Adds what file held when it was opened; raises msgInputChanged when it grew or shrank since.
    void addFile(const QString& entryName, const TInputFile& file);
    void addData(const QString& entryName, const QByteArray& data);
    // Adds the files below folder in name order, their names relative to it.
    // Hidden files and folders are left out.
    void addFolder(const QString& folder);
    // The files addFolder adds, relative to folder, in its order.
    static QStringList folderFiles(const QString& folder);
    bool contains(const QString& entryName) const { return m_names.contains(entryName); }
    // Adding ends with TStopped, at the next mebibyte read, once stop is requested.
    void setStopFlag(const TStopFlag* stop) { m_stop = stop; }

    // Signs and writes the central directory; the APK is then whole at temporaryPath(), and on its way to the
    // disk while the caller looks at it.
    void finish(const TApkSigningKey& key);
    // Puts the finished APK in the place of whatever was at its path, once its bytes are on the disk.
    void commit();
    const QString& temporaryPath() const { return m_temporaryPath; }

    qint64 size() const;

private:
    struct TEntry
    {
        QByteArray name;
        TMethod method;
        quint16 flags;
        quint32 crc;
        quint32 compressedSize;
        quint32 size;
        quint32 offset;
        QByteArray sha256;
    };
    class TSource;

    void addEntry(const QString& entryName, TSource& source);
    void writeV1Signature(const TApkSigningKey& key);
    // The signing block (empty for none), the central directory and the end record at offset, then the file on
    // its way to the disk.
    void writeTail(const QByteArray& signingBlock, const QByteArray& centralDirectory, const QByteArray& endRecord,
                   qint64 offset);
    [[noreturn]] void fail(const QString& what, const QString& text) const;

    QString m_path;
    TKind m_kind;
    QString m_temporaryPath;
    const TStopFlag* m_stop = nullptr;
    int m_fd = -1;
    // The same file opened for direct writes, or -1 where the file system has none.
    int m_directFd = -1;
    std::unique_ptr<TApkChunkDigests> m_entries;
    std::vector<TEntry> m_entryList;
    QSet<QString> m_names;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
    QByteArray m_buffer;
    bool m_finished = false;
    bool m_committed = false;
    // The fsync of the finished APK: an error number, 0 when it succeeded.
    std::future<int> m_synced;
    std::future<void> m_released;
};
