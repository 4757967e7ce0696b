/*
 * Packs a project and the files it uses into a zip archive, and unpacks such an archive into an
 * import folder, both through libzip. Export gives every packed file a distinct bare name and
 * writes a project file that uses those names. It builds the archive beside the target and renames
 * it into place at the end. Unpack first checks the name, kind, size and encryption of every
 * entry, refusing the whole package on the first problem. It then unpacks into a staging folder,
 * which replaces the import folder only once a project file is found there.
 */
#include "uProjectPackage.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uProjectFile.h"
#include "uUserConfig.h"
#include "uWorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace {

// The name of the folder a package is unpacked into before it takes the import folder's place.
const QString ImportStagingPrefix = QStringLiteral(".import-");

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Turns a libzip error code into its text through a temporary error record, which is finalized
// before returning.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString fileNameOf(const QString& path)
{
    // For "a/b/song.mp3" the result is "song.mp3"; without a slash lastIndexOf gives -1, so the
    // whole text is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A name not yet taken in the package (compared without letter case, for file systems that ignore it).
QString distinctName(const QString& fileName, QSet<QString>& taken)
{
    QString name = fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the first character splits off an extension: when "song.mp3" is taken this
    // gives "song_2.mp3", then "song_3.mp3", while ".hidden" gives ".hidden_2". The chosen name is
    // reserved in lower case before returning.
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int number = 2; taken.contains(name.toLower()); ++number) {
        name = stem + QLatin1Char('_') + QString::number(number) + extension;
    }
    taken.insert(name.toLower());
    return name;
}

// One file of the package: where it is read from and the name it has inside.
struct PackedFile
{
    QString source;
    QString name;
};

class PackageNames
{
public:
    // The project file's own name is reserved first, so no packed file can take it.
    explicit PackageNames(const QString& projectFileName) { m_taken.insert(projectFileName.toLower()); }

    // The name inside the package of the file at path, which is packed once however often it is listed.
    QString nameOf(const QString& path)
    {
        // Keyed by the canonical path, so one file reached through two paths or a link is packed
        // once; Export passes only paths that isFile accepts.
        const QString key = QFileInfo(path).canonicalFilePath();
        if (const auto known = m_names.constFind(key); known != m_names.cend()) {
            return *known;
        }
        const QString name = distinctName(fileNameOf(path), m_taken);
        m_names.insert(key, name);
        // Each new file is listed once, in first-seen order, which is the order in which Export
        // adds the files to the archive.
        m_files.append({ path, name });
        return name;
    }

    const QList<PackedFile>& files() const { return m_files; }

private:
    QSet<QString> m_taken;
    QHash<QString, QString> m_names;
    QList<PackedFile> m_files;
};

bool isFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Only a bare file name can be unpacked: nothing that leads into another folder or names a device.
bool isPlainFileName(const QByteArray& raw)
{
    const QString name = QString::fromUtf8(raw);
    // Converting the text back to UTF-8 and comparing it with the raw bytes refuses names that are
    // not valid UTF-8.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.toUtf8() != raw) {
        return false;
    }
    for (const QChar character : name) {
        if (character == QLatin1Char('/') || character == QLatin1Char('\\') || character.unicode() < 0x20
            || character.unicode() == 0x7f || character.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

// Links, folders and devices announce themselves in the entry's attributes.
bool isRegularFileEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return false;
    }
    // For Unix entries the file type sits in the upper 16 bits; type 0 means no type was recorded
    // and counts as a file, while links, folders and devices are refused.
    if (system == ZIP_OPSYS_UNIX) {
        const zip_uint32_t type = (attributes >> 16) & S_IFMT;
        return type == 0 || type == S_IFREG;
    }
    constexpr zip_uint32_t dosDirectory = 0x10;
    return (attributes & dosDirectory) == 0;
}

QString uniqueSibling(const QString& path, const QString& tag)
{
    QString candidate;
    // Tries the tag plus 1, 2 and so on in turn: for "/data/Musics/Song" and ".replaced-" the
    // first free name is "/data/Musics/Song.replaced-1". A dangling link counts as taken, because
    // exists() follows links.
    for (int number = 1;; ++number) {
        candidate = path + tag + QString::number(number);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) {
            return candidate;
        }
    }
}

void removeAnything(const QString& path)
{
    const QFileInfo info(path);
    // A link is removed as a link, never followed into its target.
    if (info.isDir() && !info.isSymLink()) {
        DeleteFolderTree(path);
    } else {
        QFile::remove(path);
    }
}

struct EntryPlan
{
    zip_uint64_t index = 0;
    QString name;
    zip_uint64_t size = 0;
};

QList<EntryPlan> checkedEntries(zip_t* archive, const QString& packagePath)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // A negative count means libzip could not count the entries, and it is reported the same way
    // as too many.
    if (count < 0 || count > ProjectPackage::MaxEntries) {
        RaiseMessage(msgPackageTooManyEntries, { packagePath, ProjectPackage::MaxEntries });
    }
    QList<EntryPlan> plan;
    QSet<QString> names;
    quint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // ZIP_FL_ENC_GUESS gives the name as UTF-8, converting it from the legacy code page when
        // the entry is not marked as UTF-8.
        const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        if (rawName == nullptr) {
            RaiseMessage(msgPackageUnreadable, { packagePath, QString::fromUtf8(zip_strerror(archive)) });
        }
        const QByteArray raw(rawName);
        const QString name = QString::fromUtf8(raw);
        // The bytes as stored count too: a legacy name turns control bytes into harmless-looking symbols.
        const QByteArray stored(zip_get_name(archive, index, ZIP_FL_ENC_RAW));
        const bool storedControl = std::any_of(stored.cbegin(), stored.cend(), [](char byte) {
            return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f;
        });
        if (storedControl || !isPlainFileName(raw) || !isRegularFileEntry(archive, index)) {
            RaiseMessage(msgPackageBadEntry, { packagePath, name });
        }
        if (names.contains(name)) {
            RaiseMessage(msgPackageDuplicate, { packagePath, name });
        }
        names.insert(name);

        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0) {
            RaiseMessage(msgPackageUnreadable, { packagePath, QString::fromUtf8(zip_strerror(archive)) });
        }
        // Only fields that libzip marks as valid are used: an encrypted entry is refused, and
        // missing sizes make the package unreadable.
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
            RaiseMessage(msgPackageEncrypted, { packagePath, name });
        }
        if ((stat.valid & ZIP_STAT_SIZE) == 0 || (stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
            RaiseMessage(msgPackageUnreadable, { packagePath, name });
        }
        // The running total covers every entry so far, so many files that pass one by one still
        // cannot exceed MaxUnpackedSize together.
        total += stat.size;
        // Tiny files may pack tightly by nature; a large one that does is a bomb.
        constexpr zip_uint64_t ratioCheckedFrom = 1024 * 1024;
        // Only entries of 1 MiB and up are ratio-checked; a compressed size of 0 divides by 1, so
        // a 2 MiB entry stored in 0 bytes gives a ratio of 2,097,152.
        const bool tooTight = stat.size >= ratioCheckedFrom
            && stat.size / std::max<zip_uint64_t>(stat.comp_size, 1) > ProjectPackage::MaxCompressionRatio;
        if (stat.size > ProjectPackage::MaxUnpackedSize || total > ProjectPackage::MaxUnpackedSize || tooTight) {
            RaiseMessage(msgPackageTooLarge, { packagePath });
        }
        // Every entry has passed every check before anything is written, so a refused package
        // leaves no files behind.
        plan.append({ index, name, stat.size });
    }
    return plan;
}

void unpackEntry(zip_t* archive, const EntryPlan& entry, const QString& folder, const QString& packagePath)
{
    // The entry handle and the target file close on their own when a raised message leaves the
    // function.
    const ZipEntry source(zip_fopen_index(archive, entry.index, 0));
    if (!source) {
        RaiseMessage(msgPackageEntryFailed, { entry.name, packagePath, QString::fromUtf8(zip_strerror(archive)) });
    }
    QFile target(folder + entry.name);
    // NewOnly refuses to overwrite a file that already exists in the staging folder.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        RaiseMessage(msgPackageEntryFailed, { entry.name, packagePath, target.errorString() });
    }
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    zip_uint64_t written = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(source.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        if (read < 0) {
            RaiseMessage(msgPackageEntryFailed,
                         { entry.name, packagePath, QString::fromUtf8(zip_file_strerror(source.get())) });
        }
        if (read == 0) {
            break;
        }
        written += static_cast<zip_uint64_t>(read);
        // The declared size was checked; data beyond it is a lie that could fill the disk.
        if (written > entry.size) {
            RaiseMessage(msgPackageTooLarge, { packagePath });
        }
        if (target.write(buffer.constData(), read) != read) {
            RaiseMessage(msgPackageEntryFailed, { entry.name, packagePath, target.errorString() });
        }
    }
    // Data shorter than the declared size is reported as a libzip inconsistency.
    if (written != entry.size) {
        RaiseMessage(msgPackageEntryFailed, { entry.name, packagePath, zipErrorText(ZIP_ER_INCONS) });
    }
    if (!target.flush()) {
        RaiseMessage(msgPackageEntryFailed, { entry.name, packagePath, target.errorString() });
    }
}

} // namespace

QString ProjectPackage::ExportProjectFilePath(const QString& packagePath, const QString& projectPath,
                                              const QString& applicationName)
{
    // The project file goes beside the package, under its current file name when the project has
    // one; otherwise it is the application name without invalid file-name characters, plus ".xml".
    const QString folder = AddBackslash(QFileInfo(packagePath).absolutePath());
    if (!projectPath.isEmpty()) {
        return folder + fileNameOf(projectPath);
    }
    return folder + RemoveInvalidFileNameChars(applicationName) + QStringLiteral(".xml");
}

void ProjectPackage::Export(const QString& packagePath, const QString& projectFileName, const TMusicInfoList& musics,
                            const TUser& user)
{
    // Every failure raises msgPackageWriteFailed with the package path and the reason.
    const auto fail = [&packagePath](const QString& reason) {
        RaiseMessage(msgPackageWriteFailed, { packagePath, reason });
    };

    PackageNames names(projectFileName);
    TMusicInfoPool packed;
    const QString defaultIcon = DefaultMusicIcon();
    for (const TMusicInfo* music : musics) {
        // A music file that is not a regular file is not packed; its recorded text is written
        // unchanged.
        const QString file = isFile(music->MusicFile()) ? names.nameOf(music->MusicFile()) : music->MusicFile();
        QString icon;
        // An icon that is empty or the default is written as empty text; reading the project back
        // turns it into DefaultMusicIcon() again.
        if (music->MusicIcon() != defaultIcon && !music->MusicIcon().isEmpty()) {
            icon = isFile(music->MusicIcon()) ? names.nameOf(music->MusicIcon()) : music->MusicIcon();
        }
        packed.put(file, music->MusicName(), icon);
    }

    // The rewritten project file goes into a temporary folder, which is removed together with
    // staging when Export returns.
    QTemporaryDir staging(QDir::tempPath() + QStringLiteral("/tunevane-export-XXXXXX"));
    if (!staging.isValid()) {
        fail(staging.errorString());
    }
    const QString projectFile = AddBackslash(staging.path()) + projectFileName;
    TProjectFile::Write(projectFile, packed.list(), user);

    // The archive grows beside the package and takes its place only when complete.
    QTemporaryFile partial(packagePath + QStringLiteral(".part-XXXXXX"));
    if (!partial.open()) {
        fail(partial.errorString());
    }
    // The temporary file only reserves a unique name; libzip truncates and writes that path
    // itself.
    partial.close();
    const QByteArray partialPath = QFile::encodeName(partial.fileName());

    int error = 0;
    ZipArchive archive(zip_open(partialPath.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        fail(zipErrorText(error));
    }
    const auto add = [&](const QString& source, const QString& name) {
        // The source covers the whole file (offset 0, length -1), and libzip reads it only when
        // the archive is closed.
        zip_source_t* data = zip_source_file(archive.get(), QFile::encodeName(source).constData(), 0, -1);
        if (data == nullptr) {
            fail(source + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(archive.get())));
        }
        if (zip_file_add(archive.get(), name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
            // libzip takes over the source only when adding succeeds, so a failed add frees it
            // here.
            zip_source_free(data);
            fail(source + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(archive.get())));
        }
    };
    add(projectFile, projectFileName);
    for (const PackedFile& file : names.files()) {
        add(file.source, file.name);
    }
    if (zip_close(archive.get()) != 0) {
        fail(QString::fromUtf8(zip_strerror(archive.get())));
    }
    // zip_close has already freed the archive, so the pointer is released rather than discarded a
    // second time.
    archive.release();
    // Only this rename puts the archive at packagePath, so an earlier failure never touches that
    // path.
    if (std::rename(partialPath.constData(), QFile::encodeName(packagePath).constData()) != 0) {
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

QString ProjectPackage::ImportFolder(const QString& packagePath)
{
    QString name = FileNameWithoutExt(packagePath);
    // A package called ".aup" or "...aup" must still get a folder of its own.
    if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size()) {
        name = QStringLiteral("Package");
    }
    return GetUserDataFolder() + QStringLiteral("Musics/") + name;
}

void ProjectPackage::Unpack(const QString& packagePath, const QString& importFolder)
{
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on opening, so a damaged archive
    // is refused before any entry is looked at.
    ZipArchive archive(zip_open(QFile::encodeName(packagePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        RaiseMessage(msgPackageUnreadable, { packagePath, zipErrorText(error) });
    }
    const QList<EntryPlan> plan = checkedEntries(archive.get(), packagePath);

    const QString parent = QFileInfo(importFolder).absolutePath();
    // The parent must exist before stale work folders are cleared from it and the staging folder
    // is created there.
    ForceDirectories(parent);
    // What an import that was killed left there (up to a package's size) goes first.
    RemoveStaleWorkFolders(parent, [](const QString& name) { return name.startsWith(ImportStagingPrefix); });
    TWorkFolder staging(parent, ImportStagingPrefix);
    if (!staging.isValid()) {
        RaiseMessage(msgImportMoveFailed, { importFolder, staging.errorString() });
    }
    const QString stagingFolder = staging.path();
    // Entries are unpacked in archive order into the staging folder; any failure raises before the
    // import folder changes.
    for (const EntryPlan& entry : plan) {
        unpackEntry(archive.get(), entry, stagingFolder, packagePath);
    }
    // A package without an .xml file at the top level of the staging folder is refused.
    if (FindProjectXml(stagingFolder).isEmpty()) {
        RaiseMessage(msgPackageNoProject, { packagePath });
    }

    // The earlier folder is kept aside until the new one is in place.
    QString replaced;
    // A dangling link at importFolder also counts as present and is moved aside.
    if (QFileInfo::exists(importFolder) || QFileInfo(importFolder).isSymLink()) {
        replaced = uniqueSibling(importFolder, QStringLiteral(".replaced-"));
        if (std::rename(QFile::encodeName(importFolder).constData(), QFile::encodeName(replaced).constData()) != 0) {
            RaiseMessage(msgImportMoveFailed, { importFolder, QString::fromLocal8Bit(std::strerror(errno)) });
        }
    }
    // The folder becomes the import without the mark of a work folder.
    staging.release();
    // If moving the staging folder fails, the earlier folder is put back and the staging folder is
    // removed before the message is raised.
    if (std::rename(QFile::encodeName(stagingFolder).constData(), QFile::encodeName(importFolder).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (!replaced.isEmpty()) {
            std::rename(QFile::encodeName(replaced).constData(), QFile::encodeName(importFolder).constData());
        }
        DeleteFolderTree(stagingFolder);
        RaiseMessage(msgImportMoveFailed, { importFolder, reason });
    }
    if (!replaced.isEmpty()) {
        removeAnything(replaced);
    }
}

QString ProjectPackage::FindProjectXml(const QString& folder)
{
    const QString path = AddBackslash(folder);
    QString result;
    if (!QFileInfo(path).isDir()) {
        return result;
    }
    const QStringList names
        = QDir(path).entryList({ QStringLiteral("*.xml") }, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Each match overwrites result, so the last .xml file in name order is returned: b.xml rather
    // than a.xml.
    for (const QString& name : names) {
        result = path + name;
    }
    return result;
}
