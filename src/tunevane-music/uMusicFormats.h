#pragma once

#include "uMusicTool.h"

#include <QString>
#include <QStringList>

#include <memory>

struct AVFormatContext;

// Tells by the file's content, not its name, whether Android's own player plays a music as it is: MP3, AAC-LC in
// MP4/M4A, Vorbis in Ogg, FLAC and 8/16-bit PCM WAV do; anything else must be converted first.
// Raises GeneralError when the file cannot be read as audio at all (msgMusicUnreadable) or is no regular file
// (msgNotARegularFile).
bool AndroidPlaysAsIs(const QString& path);

// What AndroidPlaysAsIs finds. Raises as AndroidPlaysAsIs does.
TMusicContent ProbeMusicContent(const QString& path);

struct TCloseMusicInput
{
    void operator()(AVFormatContext* context) const;
};
using TMusicInput = std::unique_ptr<AVFormatContext, TCloseMusicInput>;

// Probing needs what a file's header tells; decoding needs all FFmpeg can learn of its streams.
enum class TMusicInputUse
{
    Probing,
    Decoding
};

// The music at path opened by FFmpeg, its streams found, and the index of its audio stream. Only a regular file
// is opened, without blocking, and FFmpeg reads that same file, through the file protocol only. With fd given,
// the music is read from that open file instead, and path only names it. Raises as AndroidPlaysAsIs does.
TMusicInput OpenMusicInput(const QString& path, int& audioStream, TMusicInputUse use = TMusicInputUse::Decoding,
                           int fd = -1);

// Raises msgMusicUnreadable for path with FFmpeg's text for error.
[[noreturn]] void RaiseMusicUnreadable(const QString& path, int error);

// FFmpeg's text for one of its error codes.
QString AvErrorText(int error);
