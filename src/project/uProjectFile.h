#pragma once

#include "uMusicInfo.h"

#include <QString>

class TUser;

// The most musics a project lists: what an app can hold, whose APK takes at most 65,535 files.
constexpr int MaxProjectMusics = 65000;

// What the reader does with an entry whose music file is found nowhere.
enum TMissingMusics
{
    mmDrop,
    mmKeep
};

// The project file: root "project" with "config" (the twelve app settings of a TUser) and "musics" (one
// "music" element per entry: the file path as value, attributes "musicName" and "musicIcon").
class TProjectFile
{
public:
    // Writes musics and the project settings of user to filePath, replacing the file only once the whole
    // document is written. Raises GeneralError when it cannot be written; an earlier file then stays intact.
    static void Write(const QString& filePath, const TMusicInfoList& musics, const TUser& user);

    // Reads filePath: its project settings into user (a keystore it does not name leaves user's), its entries into
    // musics (emptied first). Raises GeneralError and changes nothing when the file cannot be read, is not
    // well-formed XML, its root lacks "config" or "musics", or it lists more than MaxProjectMusics musics
    // (msgProjectTooManyMusics, found before the document is parsed, in the time and memory of reading the file
    // once). A music file or icon missing at its recorded path is looked for by file name in the
    // project file's folder (a path without a folder part is taken from there at once); an icon found nowhere
    // becomes DefaultMusicIcon(), an entry whose music file is found nowhere is dropped, or kept with its
    // recorded path with mmKeep.
    static void Read(const QString& filePath, TMusicInfoPool& musics, TUser& user, TMissingMusics missing = mmDrop);
};
