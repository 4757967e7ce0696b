// Packing the work folder into the unsigned archive.
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPublish.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

namespace {
// Files of these kinds are compressed already: deflating them again gains nothing.
const QSet<QString>& storedExtensions()
{
    static const QSet<QString> extensions {
        QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("z"),    QStringLiteral("zip"),
        QStringLiteral("zoo"), QStringLiteral("arc"), QStringLiteral("lzh"),  QStringLiteral("arj"),
        QStringLiteral("taz"), QStringLiteral("tgz"), QStringLiteral("lha"),  QStringLiteral("rar"),
        QStringLiteral("ace"), QStringLiteral("cab"), QStringLiteral("gz"),   QStringLiteral("gzip"),
        QStringLiteral("jar"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("7zp"),
        QStringLiteral("mp3"), QStringLiteral("wmv"), QStringLiteral("wma"),  QStringLiteral("dvr-ms"),
        QStringLiteral("avi"),
    };
    return extensions;
}

bool isStoredByExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && storedExtensions().contains(fileName.mid(dot + 1).toLower());
}

// Entries in a stable order, so that the same folder gives the same archive. Hidden files are left out.
QFileInfoList entriesOf(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                                      QDir::Name | QDir::DirsLast);
}

class TZipWriter
{
public:
    TZipWriter(const QString& archivePath, const QString& archiveFile)
        : m_archiveFile(archiveFile)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (m_zip == nullptr) {
            zip_error_t details;
            zip_error_init_with_code(&details, error);
            const QString text = QString::fromLocal8Bit(zip_error_strerror(&details));
            zip_error_fini(&details);
            fail(archivePath, text);
        }
    }

    ~TZipWriter()
    {
        if (m_zip != nullptr) {
            zip_discard(m_zip);
        }
    }

    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // Adds the files of folder and its subfolders' trees under entryPrefix ("" for the archive's root).
    // Everything below the top-level folder named exactly "assets" is stored: the player streams it from the
    // APK; an "Assets" folder is no asset folder to Android.
    void addTree(const QString& folder, const QString& entryPrefix, bool store)
    {
        const QFileInfoList entries = entriesOf(folder);
        if (entries.isEmpty() && !entryPrefix.isEmpty()) {
            addFolder(entryPrefix);
        }
        for (const QFileInfo& entry : entries) {
            const QString name = entryPrefix + entry.fileName();
            if (entry.isDir() && !entry.isSymLink()) {
                const bool storeTree = store || (entryPrefix.isEmpty() && entry.fileName() == QLatin1String("assets"));
                addTree(AddBackslash(entry.absoluteFilePath()), name + QLatin1Char('/'), storeTree);
            } else if (entry.isFile() && entry.absoluteFilePath() != m_archiveFile) {
                addFile(entry, name, store || isStoredByExtension(entry.fileName()));
            }
        }
    }

    void close(const QString& archivePath)
    {
        if (zip_close(m_zip) != 0) {
            const QString text = QString::fromLocal8Bit(zip_strerror(m_zip));
            fail(archivePath, text);
        }
        m_zip = nullptr;
    }

private:
    [[noreturn]] static void fail(const QString& path, const QString& text)
    {
        throw GeneralError(Msg(msgPackingFailed) + LanguageLineBreak + path + QStringLiteral(": ") + text);
    }

    void addFolder(const QString& name)
    {
        if (zip_dir_add(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0) {
            fail(name, QString::fromLocal8Bit(zip_strerror(m_zip)));
        }
    }

    void addFile(const QFileInfo& file, const QString& name, bool store)
    {
        const QString path = file.absoluteFilePath();
        // Opened once now so that an unreadable file fails here, named, rather than anonymously at the end.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            fail(path, probe.errorString());
        }
        probe.close();
        // The length is given, so libzip knows every entry is small and writes no ZIP64 records,
        // which Android cannot read.
        zip_source_t* source
            = zip_source_file(m_zip, QFile::encodeName(path).constData(), 0, static_cast<zip_int64_t>(file.size()));
        if (source == nullptr) {
            fail(path, QString::fromLocal8Bit(zip_strerror(m_zip)));
        }
        const zip_int64_t index
            = zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            fail(path, QString::fromLocal8Bit(zip_strerror(m_zip)));
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        const int result = store ? zip_set_file_compression(m_zip, entry, ZIP_CM_STORE, 0)
                                 : zip_set_file_compression(m_zip, entry, ZIP_CM_DEFLATE, 9);
        if (result != 0) {
            fail(path, QString::fromLocal8Bit(zip_strerror(m_zip)));
        }
    }

    zip_t* m_zip = nullptr;
    QString m_archiveFile;
};

// The destination's folder exists afterwards, whatever packing did.
class TDestinationFolder
{
public:
    explicit TDestinationFolder(const QString& destApk)
        : m_destApk(destApk)
    {
    }
    ~TDestinationFolder()
    {
        if (!QFileInfo(m_destApk).isDir()) {
            ForceDirectories(QFileInfo(m_destApk).absolutePath());
        }
    }
    TDestinationFolder(const TDestinationFolder&) = delete;
    TDestinationFolder& operator=(const TDestinationFolder&) = delete;

private:
    QString m_destApk;
};
} // namespace

void TPublish::PackApk(const QString& workFolder, const QString& destApk, QString& archivePath)
{
    const QString root = AddBackslash(workFolder);
    archivePath.clear();
    // The archive lies beside the tree it packs, never inside it: an APK named like one of the app's own files
    // (AndroidManifest.xml, classes.dex) would otherwise replace that file.
    const QString archive = QDir::cleanPath(root) + QStringLiteral(".unsigned.apk");
    {
        const TDestinationFolder destinationFolder(destApk);
        if (QFileInfo(root).isDir()) {
            if (QFileInfo::exists(archive)) {
                QFile::remove(archive);
            }
            TZipWriter writer(archive, QFileInfo(archive).absoluteFilePath());
            writer.addTree(root, QString(), false);
            writer.close(archive);
        }
    }
    if (QFileInfo(root).isDir() && QFileInfo::exists(archive)) {
        archivePath = archive;
    }
}
