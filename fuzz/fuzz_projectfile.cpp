// The project file reader on any bytes.
#include "FuzzSupport.h"
#include "uMusicInfo.h"
#include "uProjectFile.h"
#include "uUserConfig.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUp(argc, argv);
    // Entries that name these files by name are kept, so that the whole entry path is taken.
    const uint8_t empty[1] = {};
    fuzz::writeInput(empty, 0, QStringLiteral("song.mp3"));
    fuzz::writeInput(empty, 0, QStringLiteral("cover.png"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("project.xml"));
    TMusicInfoPool musics;
    TUser user(fuzz::workFolder() + QStringLiteral("UserConfig"));
    try {
        TProjectFile::Read(path, musics, user);
    } catch (const GeneralError&) {
    }
    return 0;
}
