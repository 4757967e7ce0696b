// The message file loader on any bytes, and each loaded message filled in as the program fills it.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("Messages.lng"));
    TMessageTable table;
    LoadMessageTable(table, 255, path, QStringLiteral("Strings"));
    for (const QString& text : table) {
        if (!text.isEmpty()) {
            FormatText(text, { path, 42 });
        }
    }
    return 0;
}
