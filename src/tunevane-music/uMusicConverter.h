#pragma once

#include <QString>

#include <atomic>

// Converts the music at source into AAC-LC at 192 kbit/s, stereo, in an M4A file at destination, a piece at a
// time: the decoded music is never whole in memory. The sample rate stays where AAC-LC plays on every Android
// (8 to 48 kHz), else it becomes 44.1 or 48 kHz. Packets that do not decode are skipped, as a player skips them.
// Answers false, with destination removed, once cancel is set. Raises GeneralError naming source when the file
// cannot be read as music (msgMusicUnreadable) or nothing of it decodes or the result cannot be written
// (msgMusicNotConverted); destination is then removed too. With sourceFd given, the music is read from that open
// file, which source only names.
bool ConvertMusicToM4a(const QString& source, const QString& destination, const std::atomic_bool* cancel = nullptr,
                       int sourceFd = -1);
