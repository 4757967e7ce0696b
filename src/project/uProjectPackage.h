#pragma once

#include "uMusicInfo.h"

#include <QString>

class TUser;

// The project package (".aup"): a flat ZIP archive with a project file and the music files and icons it lists.
namespace ProjectPackage {

// Import refuses packages beyond these bounds before it writes anything.
constexpr qint64 MaxUnpackedSize = qint64(4) * 1024 * 1024 * 1024;
constexpr int MaxEntries = 10000;
constexpr qint64 MaxCompressionRatio = 1000;

// The project file that an export writes next to packagePath: the file name of projectPath, or the cleaned
// application name with ".xml" when the project has no file yet.
QString ExportProjectFilePath(const QString& packagePath, const QString& projectPath, const QString& applicationName);

// Packs the project (the settings of user and musics) into packagePath, which is replaced only once the
// archive is complete. The packed project file, named projectFileName, records each file by the name it has in
// the package: files with the same name from different folders get distinct names, a file listed several times
// is packed once, and the default music icon is not packed. Music files that are missing keep their recorded
// path and are left out. Raises GeneralError when the package cannot be written.
void Export(const QString& packagePath, const QString& projectFileName, const TMusicInfoList& musics,
            const TUser& user);

// The folder a package is imported into: the per-user "Musics" folder and the package's name without extension.
QString ImportFolder(const QString& packagePath);

// Unpacks packagePath into importFolder, replacing that folder only once everything is unpacked and checked.
// Raises GeneralError, leaving importFolder as it was, when the archive cannot be read, holds an entry that is
// not a plain file name (folder parts, "..", a backslash, control characters, links), holds a name twice, is
// encrypted, would unpack to more than MaxUnpackedSize or packs more tightly than MaxCompressionRatio, has more
// than MaxEntries entries, or holds no project file.
void Unpack(const QString& packagePath, const QString& importFolder);

// The project file of an unpacked folder: the last "*.xml" file in the folder's listing; empty when none.
QString FindProjectXml(const QString& folder);

} // namespace ProjectPackage
