#pragma once

// Checking built archives with the real tools, and making test music with sox.
#include "TestSupport.h"
#include "uGlobal.h"
#include "uKeyTool.h"

#include <QDir>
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
