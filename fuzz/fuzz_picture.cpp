// A chosen picture on any bytes: checked, decoded and written as PNG, as a build does with the launcher icon.
#include "FuzzSupport.h"
#include "uMusicInfo.h"
#include "uPublish.h"

#include <QFile>

struct TPictureFuzzer
{
    static void convert(const QString& source, const QString& destination)
    {
        TMusicInfoPool musics;
        TPublish publish(&musics);
        publish.ConvertImageToPng(source, destination);
    }
};

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No extension: the readers are told apart by content, so every one of them is reached.
    const QString source = fuzz::writeInput(data, size, QStringLiteral("picture"));
    const QString destination = fuzz::workFolder() + QStringLiteral("icon.png");
    try {
        TPictureFuzzer::convert(source, destination);
    } catch (const GeneralError&) {
    }
    QFile::remove(destination);
    return 0;
}
