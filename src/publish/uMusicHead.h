#pragma once

#include "uMusicTool.h"

#include <QString>

#include <optional>

// What a music file's first bytes say it is: a WAV file ("RIFF" then "WAVE"), an MP3 file (three MPEG audio
// Layer III frames one after another, right after its ID3v2 tag if it has one), or neither as far as they tell.
enum class TMusicHead
{
    Other,
    Wav,
    Mp3
};

// The head of the open file fd, read from its start whatever its position.
TMusicHead MusicHeadOf(int fd);

// What the first bytes of the music at path tell without FFmpeg, for the two kinds of music that are most often
// added and that Android plays as they are: an MP3 file, and a WAV file of 8- or 16-bit PCM in one or two channels
// whose first samples carry no S/PDIF burst (which FFmpeg would take for AC-3 or DTS). Answers nothing for
// anything else, where the bytes leave any doubt, and for what is not a regular file that can be read: the music
// tool decides those, and raises their errors.
std::optional<TMusicContent> SniffPlainMusic(const QString& path);
