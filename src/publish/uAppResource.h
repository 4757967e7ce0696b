#pragma once

#include <QList>
#include <QString>

#include <array>

// One variant of the template's class file, as stored (enciphered) in the template folder.
struct TClassesInfo
{
    qint32 INFO_INDEX = 0;
    QString INFO_MD5; // of the stored file: 32 lowercase hexadecimal digits
    QString INFO_FILE; // relative to the template root
};

using TClassesInfoList = QList<TClassesInfo>;

// The prebuilt player app that lies unpacked in the program folder's Resources/: which of its files make up
// an app, how its class file is checked and deciphered, and where the build writes into its compiled manifest.
class TAppResource
{
public:
    explicit TAppResource(const QString& folder);
    virtual ~TAppResource() = default;

    QString getRootPath() const;
    // What the template's own files add to every app: how many, and their bytes.
    struct TSize
    {
        qint64 bytes = 0;
        int files = 0;
    };
    TSize size() const;
    // A fresh work-folder name: the template folder's name and ten digits from 1 to 8.
    QString BookFolder() const;
    bool ValidateClasses(int index) const;
    // Copies the template into destPath (with a trailing separator), deciphering the class file variant index
    // into classes.dex. False at the first step that fails; what was copied before stays.
    bool CopyResources(const QString& destPath, int index) const;

    qint32 PackageIndex() const { return fPackageIndex; }
    qint32 AppIndex() const { return fAppIndex; }
    qint32 ShowIndex() const { return fShowIndex; }
    qint32 VersionNameIndex() const { return fVersionNameIndex; }
    qint32 VersionCodePosition() const { return fVersionCodePosition; }

protected:
    QString fResourceRoot;
    QString fBookFolder;
    TClassesInfoList fClasses;
    qint32 fPackageIndex = 0;
    qint32 fAppIndex = 0;
    qint32 fShowIndex = 0;
    qint32 fVersionNameIndex = 0;
    qint32 fVersionCodePosition = 0;

private:
    void GetClassesInfo(int index, TClassesInfo& info) const;
    static bool DecryptClassesFile(const QString& source, const QString& dest);
};

// The music-player template, built by template/build; its printout gives the values set here.
class TMusicListResource : public TAppResource
{
public:
    TMusicListResource();
};

// MD5 of a file's content as 32 lowercase hexadecimal digits; empty when the file cannot be read.
QString FileMD5Hex(const QString& path);

// The RC4 stream cipher. The state is the 256-byte permutation; RC4Crypt starts its two counters at 0 on every
// call. RC4Init raises GeneralError "RC4: Invalid key length" unless 1 <= keyLength <= 256.
using TRC4State = std::array<quint8, 256>;
void RC4Init(TRC4State& state, const quint8* key, int keyLength);
void RC4Crypt(TRC4State& state, const quint8* input, quint8* output, qint64 length);
