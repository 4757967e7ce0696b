#pragma once

#include <QString>
#include <QStringList>

#include <memory>

struct AVFormatContext;

// Tells by the file's content, not its name, whether Android's own player plays a music as it is: MP3, AAC-LC in
// MP4/M4A, Vorbis in Ogg, FLAC and 8/16-bit PCM WAV do; anything else must be converted first.
// Raises GeneralError when the file cannot be read as audio at all (msgMusicUnreadable) or is no regular file
// (msgNotARegularFile).
bool AndroidPlaysAsIs(const QString& path);

// What AndroidPlaysAsIs finds, with the extensions that name such content (the usual one first); none when the
// music must be converted. Raises as AndroidPlaysAsIs does.
struct TMusicContent
{
    bool playsAsIs = false;
    QStringList extensions;
    // The length the file announces, else one guessed from its size; whole seconds, rounded up.
    qint64 seconds = 0;
};
TMusicContent ProbeMusicContent(const QString& path);

// The extension the music's asset takes when it goes in as it is: the file's own when it names the content
// (its letter case kept), else the content's usual one.
QString ContentExtension(const QString& path, const TMusicContent& content);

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
// is opened, and only through the file protocol. Raises as AndroidPlaysAsIs does.
TMusicInput OpenMusicInput(const QString& path, int& audioStream, TMusicInputUse use = TMusicInputUse::Decoding);

// Raises msgMusicUnreadable for path with FFmpeg's text for error.
[[noreturn]] void RaiseMusicUnreadable(const QString& path, int error);

// FFmpeg's text for one of its error codes.
QString AvErrorText(int error);
