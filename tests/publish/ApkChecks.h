#pragma once

// Checking built archives with the real tools, and making test music with sox.
#include "TestSupport.h"
#include "uGlobal.h"
#include "uKeyTool.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// The method column of `unzip -v` ("Stored", "Defl:X", ...) by entry name.
inline QMap<QString, QString> zipMethods(const QString& archive)
{
    QMap<QString, QString> methods;
    const QStringList lines = runTool(QStringLiteral("unzip"), { QStringLiteral("-v"), archive }).output.split(u'\n');
    for (const QString& line : lines) {
        const QStringList columns = line.simplified().split(u' ');
        if (columns.size() >= 8
            && (columns[1] == QLatin1String("Stored") || columns[1].startsWith(QLatin1String("Defl")))) {
            methods.insert(columns.mid(7).join(u' '), columns[1]);
        }
    }
    return methods;
}

inline QByteArray zipEntry(const QString& archive, const QString& entry)
{
    QProcess process;
    process.start(QStringLiteral("unzip"), { QStringLiteral("-p"), archive, entry });
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// A short tone made by sox; the format follows the file's extension. A WAV holds 16-bit PCM, which every Android
// plays as it is.
inline bool makeMusic(const QString& path, double frequency)
{
    QStringList arguments { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
                            QStringLiteral("1") };
    if (path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
        arguments << QStringLiteral("-b") << QStringLiteral("16");
    }
    arguments << path << QStringLiteral("synth") << QStringLiteral("0.5") << QStringLiteral("sine")
              << QString::number(frequency);
    return runTool(QStringLiteral("sox"), arguments).exitCode == 0;
}

// Commands that make a tone of the given length at FILE: sox takes the format from the file's extension, ffmpeg
// from the extension or from the options.
inline QStringList soxTone(double seconds, const QStringList& options = {})
{
    return QStringList { QStringLiteral("sox"), QStringLiteral("-n") } + options
        + QStringList { QStringLiteral("FILE"), QStringLiteral("synth"), QString::number(seconds),
                        QStringLiteral("sine"), QStringLiteral("440") };
}

inline QStringList ffmpegTone(double seconds, const QStringList& options)
{
    return QStringList { QStringLiteral("ffmpeg"),
                         QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:duration=") + QString::number(seconds) }
    + options + QStringList { QStringLiteral("FILE") };
}

// Runs one of the commands above for file; the tool's output when it failed, else empty.
inline QString makeTone(const QString& file, QStringList command)
{
    command.replaceInStrings(QStringLiteral("FILE"), file);
    const ToolRun made = runTool(command.constFirst(), command.mid(1));
    return made.exitCode == 0 && QFileInfo(file).size() > 0 ? QString() : command.join(u' ') + u'\n' + made.output;
}

// What ffprobe tells of a music: format_name, duration, and codec_name, profile, sample_rate, channels of its
// audio stream.
inline QMap<QString, QString> probeMusic(const QString& file)
{
    QMap<QString, QString> found;
    const ToolRun probe
        = runTool(QStringLiteral("ffprobe"),
                  { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                    QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                    QStringLiteral("format=format_name,duration:stream=codec_name,profile,sample_rate,channels"),
                    QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), file });
    if (probe.exitCode != 0) {
        return found;
    }
    for (const QString& line : probe.output.split(u'\n', Qt::SkipEmptyParts)) {
        found.insert(line.section(u'=', 0, 0), line.section(u'=', 1).trimmed());
    }
    return found;
}

// Whether ffprobe finds a music that every Android from 4.4 on plays: MP3, AAC-LC in MP4, Vorbis in Ogg, FLAC,
// 8- or 16-bit PCM in WAV.
inline bool androidPlays(const QMap<QString, QString>& probe)
{
    const QStringList formats = probe.value(QStringLiteral("format_name")).split(u',');
    const QString codec = probe.value(QStringLiteral("codec_name"));
    return (formats.contains(QStringLiteral("mp3")) && codec == QLatin1String("mp3"))
        || (formats.contains(QStringLiteral("mp4")) && codec == QLatin1String("aac")
            && probe.value(QStringLiteral("profile")) == QLatin1String("LC"))
        || (formats == QStringList { QStringLiteral("ogg") } && codec == QLatin1String("vorbis"))
        || (formats == QStringList { QStringLiteral("flac") } && codec == QLatin1String("flac"))
        || (formats == QStringList { QStringLiteral("wav") }
            && (codec == QLatin1String("pcm_s16le") || codec == QLatin1String("pcm_u8")));
}

inline double probedSeconds(const QString& file)
{
    return probeMusic(file).value(QStringLiteral("duration"), QStringLiteral("-1")).toDouble();
}

inline QString errorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const GeneralError& error) {
        return error.message();
    }
    return QString();
}

// The work folders below the scratch folder.
inline QStringList workFolders(const QString& scratch)
{
    return QDir(scratch).entryList({ QStringLiteral("MusicPlayer*") }, QDir::Dirs | QDir::NoDotAndDotDot);
}

// The SDK of Debian's Android packages: its zipalign lies in build-tools/debian/.
inline QString androidSdk()
{
    return QStringLiteral("/usr/lib/android-sdk/");
}

// A value as `aapt dump badging` prints it: in single quotes, double quotes escaped with a backslash.
inline QString aaptQuoted(QString text)
{
    text.replace(u'"', QLatin1String("\\\""));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A keystore with one key under the alias "release", store and key password "secret123".
inline void makeReleaseKeystore(const QString& path)
{
    TKeyTool keyTool;
    keyTool.setKeyPath(path);
    keyTool.setKeyPassword(QStringLiteral("secret123"));
    keyTool.setCreatorName(QStringLiteral("Tunevane test"));
    keyTool.CreateKey();
}
