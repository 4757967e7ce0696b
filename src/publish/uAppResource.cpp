/*
 * Copies the unpacked player template from the program's Resources folder into a work folder and
 * turns its enciphered class file into classes.dex. CopyResources copies the picture folders, the
 * resource table, the chosen class-file variant through DecryptClassesFile, the manifest and an
 * optional descriptor, making each copy owner-writable. ValidateClasses checks a variant's stored
 * file against its listed MD5. The helpers at the end hash a file and run the RC4 stream cipher,
 * which DecryptClassesFile uses with one fixed key.
 */
#include "uAppResource.h"

#include "uGlobal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <random>
#include <utility>

namespace {
// The class file's cipher key, the same for every template.
constexpr char ClassesKey[] = "kestrolumiv";

// A copy of a file from a read-only installation must still be writable: later build steps replace the
// manifest, the pictures and the class file in the work folder.
void makeWritable(const QString& path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner);
}

// Only files get new permissions; folders keep theirs. Hidden and system files are included, so no
// copied file stays read-only.
void makeTreeWritable(const QString& folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        makeWritable(it.next());
    }
}

// CopyFileReplacing reports success as 0; any other value leaves the destination's permissions
// untouched and yields false.
bool copyReplacing(const QString& source, const QString& destination)
{
    if (CopyFileReplacing(source, destination) != 0) {
        return false;
    }
    makeWritable(destination);
    return true;
}

// A missing template folder counts as a failure, so every folder passed here is required;
// "res/layout/" below root is copied to the same relative place below destPath.
bool copyTemplateTree(const QString& root, const QString& destPath, const QString& folder)
{
    if (!QFileInfo(root + folder).isDir()) {
        return false;
    }
    if (!CopyFolderTree(root + folder, destPath + folder)) {
        return false;
    }
    makeTreeWritable(destPath + folder);
    return true;
}
} // namespace

TAppResource::TAppResource(const QString& folder)
    : fResourceRoot(GetProgramFolder() + QStringLiteral("Resources/"))
    , fBookFolder(folder)
{
}

QString TAppResource::getRootPath() const
{
    return AddBackslash(fResourceRoot + fBookFolder);
}

// Walks every subfolder of the template root; hidden files are not counted, since the filter lacks
// QDir::Hidden.
TAppResource::TSize TAppResource::size() const
{
    TSize size;
    QDirIterator files(getRootPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        size.bytes += files.nextFileInfo().size();
        ++size.files;
    }
    return size;
}

QString TAppResource::BookFolder() const
{
    // Reseeded on every call from a fine clock and a call counter, so that two names asked for within the
    // same clock tick still differ.
    static std::mt19937 generator;
    static std::atomic<quint32> calls { 0 };
    // The tick count is split into its low and high 32 bits so that neither half is lost to the
    // seed.
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seed { static_cast<quint32>(ticks), static_cast<quint32>(static_cast<quint64>(ticks) >> 32),
                         calls.fetch_add(1) };
    generator.seed(seed);
    // Ten draws from 1 to 8 give the characters '1' to '8', so a template folder "MusicPlayer"
    // yields a name such as "MusicPlayer3817264512".
    std::uniform_int_distribution<int> digit(1, 8);
    QString suffix;
    for (int i = 0; i < 10; ++i) {
        suffix += QChar(u'0' + digit(generator));
    }
    return fBookFolder + suffix;
}

// Copies the first entry whose index matches; when none does, info keeps what the caller passed
// in, which in this file is always default-constructed with an empty file name.
void TAppResource::GetClassesInfo(int index, TClassesInfo& info) const
{
    for (const TClassesInfo& entry : fClasses) {
        if (entry.INFO_INDEX == index) {
            info = entry;
            return;
        }
    }
}

bool TAppResource::ValidateClasses(int index) const
{
    TClassesInfo info;
    GetClassesInfo(index, info);
    if (info.INFO_FILE.isEmpty()) {
        return false;
    }
    const QString path = getRootPath() + info.INFO_FILE;
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    return FileMD5Hex(path) == info.INFO_MD5;
}

bool TAppResource::CopyResources(const QString& destPath, int index) const
{
    const QString root = getRootPath();
    if (!ForceDirectories(destPath + QStringLiteral("res/"))) {
        return false;
    }
    if (!copyTemplateTree(root, destPath, QStringLiteral("res/drawable/"))
        || !copyTemplateTree(root, destPath, QStringLiteral("res/layout/"))) {
        return false;
    }
    // The launcher icon, one folder per screen density.
    for (const QString& density : QDir(root + QStringLiteral("res/"))
                                      .entryList({ QStringLiteral("mipmap-*") }, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A template with no mipmap-* folder skips this loop, so no icon folder is required.
        if (!copyTemplateTree(root, destPath, QStringLiteral("res/") + density + u'/')) {
            return false;
        }
    }

    const QString resources = root + QStringLiteral("resources.arsc");
    if (!QFileInfo(resources).isFile() || !copyReplacing(resources, destPath + QStringLiteral("resources.arsc"))) {
        return false;
    }

    // An unknown variant has an empty file name, which names the root folder itself: no file, a failure.
    TClassesInfo info;
    GetClassesInfo(index, info);
    const QString classes = root + info.INFO_FILE;
    // The variant is deciphered straight into classes.dex; its stored name never appears in
    // destPath.
    if (!QFileInfo(classes).isFile() || !DecryptClassesFile(classes, destPath + QStringLiteral("classes.dex"))) {
        return false;
    }

    const QString manifest = root + QStringLiteral("AndroidManifest.xml");
    if (!QFileInfo(manifest).isFile() || !copyReplacing(manifest, destPath + QStringLiteral("AndroidManifest.xml"))) {
        return false;
    }

    const QString descriptor = root + QStringLiteral("assembly-descriptor.xml");
    // Only the descriptor is optional: when it is absent, the copy still succeeds.
    if (QFileInfo(descriptor).isFile()) {
        return copyReplacing(descriptor, destPath + QStringLiteral("assembly-descriptor.xml"));
    }
    return true;
}

bool TAppResource::DecryptClassesFile(const QString& source, const QString& dest)
{
    try {
        if (!QFileInfo(source).isFile()) {
            return false;
        }
        // A symbolic link at dest, even a dangling one, is removed too, so the write below creates
        // a new file instead of writing through the link.
        if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink()) {
            QFile::remove(dest);
        }
        QFile input(source);
        QFile output(dest);
        if (!input.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        const QByteArray enciphered = input.readAll();
        // A short read fails instead of producing a truncated classes.dex.
        if (enciphered.size() != input.size()) {
            return false;
        }
        QByteArray plain(enciphered.size(), Qt::Uninitialized);
        TRC4State state;
        // The key length leaves out the literal's terminating zero.
        RC4Init(state, reinterpret_cast<const quint8*>(ClassesKey), int(sizeof(ClassesKey) - 1));
        // The whole file is deciphered in one call, since RC4Crypt restarts its counters on each
        // call and data split across calls would not continue the same keystream.
        RC4Crypt(state, reinterpret_cast<const quint8*>(enciphered.constData()),
                 reinterpret_cast<quint8*>(plain.data()), plain.size());
        if (output.write(plain) != plain.size()) {
            return false;
        }
        return output.flush();
    } catch (...) {
        return false;
    }
}

TMusicListResource::TMusicListResource()
    : TAppResource(QStringLiteral("MusicPlayer"))
{
    // Printed by template/build for the template committed in data/Resources/MusicPlayer/.
    fClasses.append(
        TClassesInfo { 1, QStringLiteral("a2c18b92c5c528d2e6f876183ffcdc5d"), QStringLiteral("classes_reg.dex") });
    fPackageIndex = 23;
    fVersionNameIndex = 24;
    fAppIndex = 34;
    fShowIndex = 37;
    fVersionCodePosition = 2236;
}

QString FileMD5Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) {
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Key scheduling: the state starts as the identity permutation 0..255, then each position is
// swapped with the one at the running sum j, cycling through the key; with a 5-byte key, step 7
// uses key[2].
void RC4Init(TRC4State& state, const quint8* key, int keyLength)
{
    if (keyLength < 1 || keyLength > 256) {
        throw GeneralError(QStringLiteral("RC4: Invalid key length"));
    }
    for (int i = 0; i < 256; ++i) {
        state[i] = quint8(i);
    }
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + state[i] + key[i % keyLength]) & 0xFF;
        std::swap(state[i], state[j]);
    }
}

// Each byte advances i by one and j by state[i], swaps those two entries, and XORs the input byte
// with the entry at their sum modulo 256. The same call enciphers and deciphers, and since each
// input byte is read before its output byte is written, input and output may be one buffer.
void RC4Crypt(TRC4State& state, const quint8* input, quint8* output, qint64 length)
{
    int i = 0;
    int j = 0;
    for (qint64 n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        output[n] = input[n] ^ state[(state[i] + state[j]) & 0xFF];
    }
}
