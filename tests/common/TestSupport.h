#pragma once

#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Where the build laid out the program folder, the fixtures and the sources.
inline QString programDir()
{
    return QStringLiteral(TUNEVANE_PROGRAM_DIR);
}
inline QString testData(const QString& name = QString())
{
    return QStringLiteral(TUNEVANE_TEST_DATA) + name;
}
inline QString sourceDir()
{
    return QStringLiteral(TUNEVANE_SOURCE_DIR);
}

inline void useProgramFolderOfBuild()
{
    SetProgramFolder(programDir());
}

// Writes a small file, creating its folder.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
