#pragma once

#include "uInputFile.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TMusicInfoPool;
class TStopFlag;
class TUser;

// What a build refuses before any long work starts: each check raises the general error with a message that
// names the problem, and changes nothing on disk unless it says so.

// Limits of what Android installs and streams, and of what a sane input is.
constexpr qint64 MaxMusicBytes = (qint64(1) << 31) - 1;
constexpr qint64 MaxAppBytes = 4'000'000'000;
constexpr int MaxAppEntries = 65000;
constexpr int MaxPictureSide = 8192;
constexpr qint64 MaxPictureBytes = 64 * 1024 * 1024;
constexpr qint64 MaxProjectBytes = 64 * 1024 * 1024;

// Name, version and package as Android and the stores take them.
void CheckAppSettings(const TUser& user);

// A regular file after following links, and none of the kernel's files under /proc, /sys or /dev: a folder,
// a pipe or a device would hang the build or fill the disk, and /proc/self/environ would carry secrets. Answers
// what it saw, which the build later holds the file it opens against (TInputFile).
TFileIdentity CheckInputFile(const QString& path);
// An input file that Qt decodes as a picture of a sane size: the size is told by its header before any pixel is
// read, then the picture is decoded once, all from the file opened once (TInputFile). Answers the picture;
// identity, when given, receives what was opened. Raises msgPictureFileTooLarge, msgPictureTooWide or
// msgNotAPicture, or what opening the file raises.
QImage ReadPictureFile(const QString& path, TFileIdentity* identity = nullptr);
// The same with the picture left: what was opened.
TFileIdentity CheckPictureFile(const QString& path);
// The same without decoding: what a preview asks before it reads a picture someone chose.
void CheckPictureHeader(const QString& path);
void CheckProjectFile(const QString& path);

// The musics and their icons fit in an APK that Android reads: no music over 2 GB, no ZIP64 archive.
void CheckAppSize(const TMusicInfoPool& musics, qint64 templateBytes, int templateEntries);

// The destination is no folder, its folder exists (it is made) and can be written, and it is none of the
// build's inputs (compared as files, after links). What is there already is replaced only when it is a regular
// file and an Android app (IsAndroidApp), or, with replaceAnyFile (the user was asked), any regular file.
void CheckDestination(const QString& destApk, const QStringList& inputs, bool replaceAnyFile = false);

// Whether path (after links) is a regular file that is an Android app: a ZIP archive with a manifest, an APK or
// an app bundle.
bool IsAndroidApp(const QString& path);

// Whether both paths lead to the same file.
bool SameFile(const QString& first, const QString& second);

// A regular file that begins as the keystores the Java key tool reads (PKCS12, JKS, JCEKS): msgNotAKeystore
// otherwise.
void CheckKeystoreFile(const QString& path);

// A music is missing when nothing is there, not even a link; a file that is there but out of reach (a folder that
// cannot be entered, a path too long), a dangling link or a folder is not missing, and the build's checks say what
// keeps it out.
bool MusicFileMissing(const QString& path);

// The keystore opens with its password, holds the alias, and the key opens with its password. With pem given, a
// key read in process (from a PKCS12 keystore) is put there as PEM, so that the build need not read the keystore
// again; it stays empty when the Java tools checked the keystore.
// The Java tools it runs end once stop is requested (TStopped is raised).
void CheckSigningKey(const QString& storeFile, const QString& storePassword, const QString& alias,
                     const QString& keyPassword, QByteArray* pem = nullptr, const TStopFlag* stop = nullptr);

// The extension of a file name as an asset's extension: a dot and the ASCII letters and digits of the name's
// extension; empty when nothing is left.
QString AssetExtension(const QString& fileName);
