// Screenshots of the Android SDK dialog, with and without zipalign in the folder.
#include "ScreenshotSupport.h"
#include "TestSupport.h"
#include "uFrmSetAndroidSDK.h"
#include "uLanguage.h"
#include "uUserConfig.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The pictures go to the first argument's folder, or to "screenshots" when no argument is
    // given.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    SetProgramFolder(programDir());
    LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));
    QTemporaryDir folders;
    TUser user(folders.filePath(QStringLiteral("settings")));
    CurrentUser = &user;
    const QString sdk = folders.filePath(QStringLiteral("android-sdk/"));
    // The only file written into the SDK folder is a one-line shell script named zipalign under
    // build-tools/34.0.0; this folder is what the first, valid picture shows.
    writeFile(sdk + QStringLiteral("build-tools/34.0.0/zipalign"), "#!/bin/sh\n");
    user.setAndroidSdk(sdk);

    TfrmSetAndroidSDK dialog;
    bool ok = saveScreenshot(&dialog, out, QStringLiteral("frmSetAndroidSDK-valid"));
    // "nothing" is never created inside folders, so the path shown for the second picture does not
    // exist.
    dialog.findChild<QLineEdit*>(QStringLiteral("edtAsPath"))->setText(folders.filePath(QStringLiteral("nothing")));
    ok = saveScreenshot(&dialog, out, QStringLiteral("frmSetAndroidSDK-not-valid")) && ok;
    // Reset before user goes out of scope.
    CurrentUser = nullptr;
    return ok ? 0 : 1;
}
