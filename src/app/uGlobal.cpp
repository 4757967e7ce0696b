/*
 * Holds the program's shared helpers for paths, account names, file copying and deleting,
 * generated names and version text. GetProgramFolder answers the folder SetProgramFolder fixed,
 * else one taken from the running executable, and several helpers build paths on it.
 * CopyFileReplacing tries a copy inside the kernel and falls back to copying through the process
 * with a 1 MiB buffer; copyTree uses it file by file while skipping .svn entries and links that
 * lead out, and DeleteFolderTree removes a tree depth first without following links.
 */
#include "uGlobal.h"

#include "uVersion.h"

#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTime>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Empty until SetProgramFolder runs; from then on it overrides every other way of finding the
// folder.
QString g_programFolder;

// A failure that left errno at 0 still yields EIO, so callers can keep reading 0 as success; each
// copy function clears errno first so an older value is not reported.
int lastError()
{
    return errno != 0 ? errno : EIO;
}

// Owns a POSIX descriptor and closes it on every return path of copyInKernel; a negative value
// means nothing to close.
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
        // The descriptor is marked closed before ::close runs, so the destructor never closes it a
        // second time.
        const int descriptor = m_descriptor;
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
        return EINVAL;
    }
    // Writable by its owner until the copy is done, so that the copy by streams can still take over.
    TFileDescriptor output(::open(QFile::encodeName(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                  S_IRUSR | S_IWUSR));
    if (output.get() < 0) {
        return lastError();
    }
    // copy_file_range may move fewer bytes than asked, so the loop repeats with what is left; a 0
    // return means the source ended sooner than its size said, and ends the loop.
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
    // The source's permission bits, setuid, setgid and sticky included through 07777, reach the
    // copy only after its content is written.
    if (::fchmod(output.get(), info.st_mode & 07777) != 0) {
        return lastError();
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
    if (!output.flush()) {
        return lastError();
    }
    output.setPermissions(input.permissions());
    return 0;
}

QFileInfoList folderEntries(const QString& folder)
{
    // Hidden and system entries are included so a copy or delete covers every file; . and .. are
    // left out so the walk cannot climb or repeat.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool isInside(const QString& path, const QString& root)
{
    // The slash added to the root keeps a sibling such as /a/bc from counting as inside /a/b; a
    // path that cannot be resolved gives an empty canonical path and so false.
    const QString canonicalRoot = AddBackslash(QFileInfo(root).canonicalFilePath());
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalPath.isEmpty() && !canonicalRoot.isEmpty() && canonicalPath.startsWith(canonicalRoot);
}

bool copyTree(const QString& source, const QString& destination, const QString& root)
{
    const QString from = AddBackslash(source);
    const QString to = AddBackslash(destination);
    ForceDirectories(to);
    for (const QFileInfo& entry : folderEntries(from)) {
        const QString name = entry.fileName();
        if (name == QLatin1String(".svn")) {
            continue;
        }
        // A linked file is copied by its content only when it stays inside the tree being copied;
        // a linked folder is never entered, so a link can neither lead out nor loop.
        if (entry.isSymLink() && (entry.isDir() || !isInside(entry.absoluteFilePath(), root))) {
            continue;
        }
        if (entry.isDir()) {
            // Whatever already stands under the name is cleared first, a real folder as a tree, a
            // file or link by removal, so the copied folder replaces it instead of merging into
            // it.
            if (QFileInfo(to + name).isDir() && !QFileInfo(to + name).isSymLink()) {
                DeleteFolderTree(to + name);
            } else if (QFileInfo::exists(to + name) || QFileInfo(to + name).isSymLink()) {
                QFile::remove(to + name);
            }
            // The first failure anywhere below ends the whole copy with false; entries already
            // copied stay in place.
            if (!copyTree(from + name, to + name, root)) {
                return false;
            }
        } else {
            // Not QFile::copy, which syncs every file to the disk.
            if (CopyFileReplacing(from + name, to + name) != 0) {
                return false;
            }
        }
    }
    return true;
}
} // namespace

GeneralError::GeneralError(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

QString GetProgramFolder()
{
    if (!g_programFolder.isEmpty()) {
        return g_programFolder;
    }
    // Before the application object exists (the single-instance check runs first) the kernel tells.
    if (QCoreApplication::instance() == nullptr) {
        // /proc/self/exe is the kernel's link to the running executable; canonicalPath resolves it
        // and gives the folder holding it.
        return AddBackslash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    }
    return AddBackslash(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QString& folder)
{
    g_programFolder = AddBackslash(folder);
}

QString AddBackslash(const QString& path)
{
    // An empty path stays empty instead of becoming "/", the root folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) {
        return path;
    }
    return path + QLatin1Char('/');
}

QString GetSpecialFolder(int folderCode)
{
    constexpr int personalDocuments = 5;
    if (folderCode != personalDocuments) {
        return QString();
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Trailing slashes are cut but a lone "/" is kept; any folder code other than 5 gives an empty
    // string.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    return folder;
}

QString GetUserDataFolder()
{
    // With no documents folder known, AddBackslash leaves the empty string empty and the result is
    // the bare relative subfolder path.
    return AddBackslash(GetSpecialFolder(5)) + QStringLiteral("plenko/Tunevane/");
}

QString GetTempFolder()
{
    return AddBackslash(QDir::tempPath());
}

QString AccountName()
{
    // The account database is asked first; USER answers only when it knows no name for this user
    // id.
    if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_name != nullptr) {
        return QString::fromLocal8Bit(account->pw_name);
    }
    return qEnvironmentVariable("USER");
}

QString AccountFullName()
{
    const passwd* account = ::getpwuid(::getuid());
    if (account == nullptr || account->pw_gecos == nullptr) {
        return QString();
    }
    // The comment field: the full name, then room, telephones and other notes, separated by commas.
    return QString::fromLocal8Bit(account->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
}

QString ExtractFilePath(const QString& path)
{
    // lastIndexOf gives -1 for a bare name, so left(0) answers an empty string; "/a/b.mp3" gives
    // "/a/".
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileNameWithoutExt(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the last dot counts: "song.live.mp3" gives "song.live", and a name without a dot comes
    // back whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void SplitString(const QString& source, const QString& separator, QStringList* target)
{
    if (target == nullptr || source.isEmpty()) {
        return;
    }
    // An empty separator adds the whole source as one item instead of splitting between
    // characters; an empty source adds nothing.
    if (separator.isEmpty()) {
        target->append(source);
        return;
    }
    target->append(source.split(separator));
}

bool IsMusicFile(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return false;
    }
    // The extension keeps its dot and is lowered, so "A.MP3" and "a.mp3" both give ".mp3".
    const QString extension = name.mid(dot).toLower();
    // The first three keep their substring test (a leading part such as ".mp" still counts); the others match whole.
    if (QStringLiteral(".mp3|.wav|.wma").contains(extension)) {
        return true;
    }
    static const QStringList others
        = { QStringLiteral(".flac"), QStringLiteral(".ogg"), QStringLiteral(".oga"),  QStringLiteral(".opus"),
            QStringLiteral(".m4a"),  QStringLiteral(".aac"), QStringLiteral(".aiff"), QStringLiteral(".aif") };
    return others.contains(extension);
}

namespace {
bool isAddress(const QString& target)
{
    const QUrl asUrl(target);
    // A scheme of two letters or more marks an address; a one-letter scheme, or none, leaves the
    // text to be treated as a file path.
    return asUrl.isValid() && asUrl.scheme().size() > 1;
}
} // namespace

QString ShellTarget(const QString& target)
{
    if (isAddress(target)) {
        return target;
    }
    // A relative path is taken against the program folder, e.g. "Help/index.html" becomes the
    // program folder followed by it.
    return QDir::isAbsolutePath(target) ? target : GetProgramFolder() + target;
}

bool OpenWithShell(const QString& target, const QString& parameters)
{
    Q_UNUSED(parameters);
    const QString shown = ShellTarget(target);
    return QDesktopServices::openUrl(isAddress(target) ? QUrl(shown) : QUrl::fromLocalFile(shown));
}

bool DeleteFolderTree(const QString& folder)
{
    const QString from = AddBackslash(folder);
    for (const QFileInfo& entry : folderEntries(from)) {
        const QString path = from + entry.fileName();
        // A link is removed as a link: its target, inside the tree or not, is never touched.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!DeleteFolderTree(path)) {
                // The first entry that cannot be removed stops the walk; the rmdir below then
                // fails on the non-empty folder, and false is the answer.
                break;
            }
        } else if (!QFile::remove(path)) {
            break;
        }
    }
    return QDir().rmdir(folder);
}

bool CopyFolderTree(const QString& source, const QString& destination)
{
    // The source folder itself is the root that linked files must stay inside.
    return copyTree(source, destination, source);
}

QString RemoveInvalidFileNameChars(const QString& text)
{
    QString result = text;
    result.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")));
    return result;
}

bool ForceDirectories(const QString& folder)
{
    return QDir().mkpath(folder);
}

int CopyFileReplacing(const QString& source, const QString& destination)
{
    // An existing file or link at the destination is removed first, so a link is replaced instead
    // of being written through to its target.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        QFile::remove(destination);
    }
    // Any non-zero code from the kernel copy, EINVAL for files without a size included, hands the
    // job to copyByStreams, whose code is then the answer.
    if (copyInKernel(source, destination) == 0) {
        return 0;
    }
    return copyByStreams(source, destination);
}

QString DefaultMusicIcon()
{
    return GetProgramFolder() + QStringLiteral("Icons/music_icon.png");
}

FileVersion GetFileVersion()
{
    FileVersion version;
    version.major = TUNEVANE_VERSION_MAJOR;
    version.minor = TUNEVANE_VERSION_MINOR;
    version.release = TUNEVANE_VERSION_PATCH;
    version.build = TUNEVANE_VERSION_BUILD;
    version.preRelease = TUNEVANE_PRERELEASE != 0;
    return version;
}

QString GetVersionString()
{
    // Without a QGuiApplication instance, as under a bare QCoreApplication, the text is empty;
    // otherwise it is major.minor.release, a space, then "Beta" for a pre-release or nothing.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return QString();
    }
    const FileVersion version = GetFileVersion();
    return QStringLiteral("%1.%2.%3 %4")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.release)
        .arg(version.preRelease ? QStringLiteral("Beta") : QString());
}

QString IntToLetters(qint64 number)
{
    QString letters;
    // Letters in bijective base 26: 1 gives A, 26 gives Z, 27 gives AA, 28 gives AB; zero or a
    // negative number gives an empty string.
    while (number > 0) {
        --number;
        letters.prepend(QChar(u'A' + static_cast<char16_t>(number % 26)));
        number /= 26;
    }
    return letters;
}

QString MakeUniqueName()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Days are counted with 1 January of year 1 as day 1; this group, the milliseconds since
    // midnight and the tick count are joined as letter groups, and a negative tick count adds an
    // empty group.
    const qint64 dayNumber = now.date().toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
    const qint64 milliseconds = now.time().msecsSinceStartOfDay();
    QElapsedTimer sinceBoot;
    sinceBoot.start();
    // The tick count is a signed 32-bit number of milliseconds: after about 24.8 days it turns negative.
    const auto ticks = static_cast<qint32>(static_cast<quint32>(sinceBoot.msecsSinceReference()));
    return IntToLetters(dayNumber) + IntToLetters(milliseconds) + IntToLetters(ticks);
}

QString RandomLetters(int count)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name;
    for (int i = 0; i < count; ++i) {
        // sizeof counts the closing null, so minus one leaves the 62 letters and digits to pick
        // from with the system generator.
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    }
    return name;
}
