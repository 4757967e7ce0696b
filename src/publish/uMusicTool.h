#pragma once

#include "uGlobal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <future>

class TStopFlag;

// What checking a music by its content finds: whether Android's own player plays it as it is, with the extensions
// that name such content (the usual one first); none when the music must be converted first.
struct TMusicContent
{
    bool playsAsIs = false;
    QStringList extensions;
    // The length the file announces, else one guessed from its size; whole seconds, rounded up.
    qint64 seconds = 0;
};

// The extension the music's asset takes when it goes in as it is: the file's own when it names the content
// (its letter case kept), else the content's usual one.
QString ContentExtension(const QString& path, const TMusicContent& content);

// The music tool, tunevane-music in the program folder, reads the musics with FFmpeg in a process of its own:
// FFmpeg's readers of every kind of music file then never run beside the signing key, a crash on a hostile file
// ends the tool and fails the build instead of ending the program, and the build carries none of FFmpeg's
// libraries in its memory.
QString MusicToolPath();

// Every music checked, in order: by its first bytes where they tell (SniffPlainMusic), else by the music tool, on
// all cores. Raises the error of the first music that fails (msgMusicUnreadable, msgNotARegularFile), or
// msgMusicToolFailed when the tool cannot run or ends without its answers. With unreadable given, a music that fails is
// answered as one Android does not play as it is and added there instead.
// Once stop is requested the tool is ended and TStopped raised.
QList<TMusicContent> CheckMusicContents(const QStringList& paths, QStringList* unreadable = nullptr,
                                        const TStopFlag* stop = nullptr);

// CheckMusicContents of paths (each once, in the order of its first place), asked on a thread of its own from
// now on: the first bytes are read and the tool, where needed, checks, while the build does other work.
class TMusicCheck
{
public:
    explicit TMusicCheck(QStringList paths, const TStopFlag* stop = nullptr);
    TMusicCheck(const TMusicCheck&) = delete;
    TMusicCheck& operator=(const TMusicCheck&) = delete;

    const QStringList& paths() const { return m_paths; }
    // Waits for the answers; raises as CheckMusicContents does. Once only.
    QList<TMusicContent> take();

private:
    QStringList m_paths;
    std::future<QList<TMusicContent>> m_answers;
};

// Converts source into AAC-LC in an M4A file at destination through the music tool. Answers false, with
// destination removed, once cancel is set. Raises what the tool raises (msgMusicUnreadable,
// msgMusicNotConverted) or msgMusicToolFailed; destination is then removed too. With sourceFd given, the tool
// reads the music from that open file (handed down to it), which source only names.
bool ConvertMusicApart(const QString& source, const QString& destination, const std::atomic_bool& cancel,
                       int sourceFd = -1);

// The lines the music tool writes, without their line end: one per music checked ("plays" or "converts", the
// seconds, the extensions), or one error (the message's index and its arguments, or -1 and a text of its own).
// Fields are separated by tabs; texts are percent-encoded UTF-8. Read back by CheckMusicContents and
// ConvertMusicApart.
QByteArray MusicToolContentLine(const TMusicContent& content);
QByteArray MusicToolErrorLine(const GeneralError& error);
