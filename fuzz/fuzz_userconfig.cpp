// The settings reader on any bytes: once as UserConfig.xml, once as the older UserConfig.ini.
#include "FuzzSupport.h"
#include "uUserConfig.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString settingsFolder = fuzz::workFolder() + QStringLiteral("settings/");
    QDir(settingsFolder).removeRecursively();
    QDir().mkpath(settingsFolder);
    const QString basePath = settingsFolder + QStringLiteral("UserConfig");

    fuzz::writeInput(data, size, QStringLiteral("settings/UserConfig.xml"));
    TUser fromXml(basePath);
    fromXml.LoadConfigs();
    fromXml.takeLoadNotice();

    QFile::remove(fromXml.userConfigFilePathXml());
    fuzz::writeInput(data, size, QStringLiteral("settings/UserConfig.ini"));
    TUser fromIni(basePath);
    fromIni.LoadConfigs();
    return 0;
}
