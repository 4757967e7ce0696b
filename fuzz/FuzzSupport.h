#pragma once

// Shared by the fuzz targets: a private folder for everything a reader or Qt writes, and the input as a file,
// since the readers take paths.

#include "uGlobal.h"
#include "uLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace fuzz {

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz set-up: %s: %s\n", what.c_str(), std::strerror(errno));
    std::abort();
}

// The folder the input files are written to; made by setUp.
inline QString& workFolder()
{
    static QString folder;
    return folder;
}

// Points HOME, TMPDIR and the XDG folders at a fresh folder under the caller's TMPDIR, so that no reader, no
// Qt plugin and no settings file touches the real user's folders; removed again when the target ends.
inline void setUp(int* argc, char*** argv)
{
    const char* parent = std::getenv("TMPDIR");
    std::string pattern = std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") + "/tunevane-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        fail("cannot make a folder from " + pattern);
    }
    static std::string root = pattern;
    const struct
    {
        const char* variable;
        const char* folder;
    } folders[] = {
        { "HOME", "/home" },
        { "TMPDIR", "/tmp" },
        { "XDG_CONFIG_HOME", "/config" },
        { "XDG_DATA_HOME", "/data" },
        { "XDG_CACHE_HOME", "/cache" },
        { "XDG_STATE_HOME", "/state" },
        { "XDG_RUNTIME_DIR", "/runtime" },
        { "", "/work" },
    };
    for (const auto& entry : folders) {
        const std::string path = root + entry.folder;
        if (mkdir(path.c_str(), 0700) != 0) {
            fail("cannot make " + path);
        }
        if (*entry.variable != '\0') {
            setenv(entry.variable, path.c_str(), 1);
        }
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::atexit([] { QDir(QString::fromStdString(root)).removeRecursively(); });

    static QCoreApplication application(*argc, *argv);
    workFolder() = QString::fromStdString(root) + QStringLiteral("/work/");
    SetProgramFolder(QStringLiteral(TUNEVANE_DATA_DIR));
    // Real message texts, so that every raised error is formatted as the program formats it.
    LoadMessageTable(MessageTable, 255, QStringLiteral(TUNEVANE_DATA_DIR "Language/English.lng"),
                     QStringLiteral("Strings"));
}

// Writes the input to the work folder under name and answers its path.
inline QString writeInput(const uint8_t* data, size_t size, const QString& name)
{
    const QString path = workFolder() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        fail("cannot write " + path.toStdString());
    }
    return path;
}

} // namespace fuzz
