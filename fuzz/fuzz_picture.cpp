// A chosen picture on any bytes: checked, decoded and written as PNG, as a build does with the launcher icon.
#include "FuzzSupport.h"
#include "uMusicInfo.h"
#include "uPublish.h"

#include <QFile>
#include <QImageReader>

#include <bit>

struct TPictureFuzzer
{
    static void convert(const QString& source, const QString& destination)
    {
        TMusicInfoPool musics;
        TPublish publish(&musics);
        publish.ConvertImageToPng(source, destination);
    }
};

namespace {
// Qt's decoders are not instrumented, so libFuzzer sees little of them; what the header says (kind and size)
// and how the conversion ended count as coverage instead, which keeps inputs that reach further.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t outcomes[8 * 32 * 32 * 3];

int sizeClass(int side)
{
    return side <= 0 ? 0 : std::min(31, 1 + static_cast<int>(std::bit_width(static_cast<unsigned>(side))));
}

void countOutcome(const QString& source, int ending)
{
    static const QList<QByteArray> formats { "png", "jpeg", "gif", "bmp", "ico" };
    QImageReader reader(source);
    const QByteArray format = reader.format();
    const int kind = format.isEmpty() ? 0 : static_cast<int>(std::min<qsizetype>(formats.indexOf(format) + 2, 7));
    const QSize size = reader.size();
    ++outcomes[((kind * 32 + sizeClass(size.width())) * 32 + sizeClass(size.height())) * 3 + ending];
}
} // namespace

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
    int ending = 0;
    try {
        TPictureFuzzer::convert(source, destination);
        ending = QFile::exists(destination) ? 1 : 2;
    } catch (const GeneralError&) {
    }
    countOutcome(source, ending);
    QFile::remove(destination);
    return 0;
}
