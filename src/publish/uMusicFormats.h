#pragma once

#include <QString>

// Tells by the file's content, not its name, whether Android's own player plays a music as it is: MP3, AAC-LC in
// MP4/M4A, Vorbis in Ogg, FLAC and 8/16-bit PCM WAV do; anything else must be converted first.
// Raises GeneralError when the file cannot be read as audio at all (msgMusicUnreadable) or is no regular file
// (msgNotARegularFile).
bool AndroidPlaysAsIs(const QString& path);
