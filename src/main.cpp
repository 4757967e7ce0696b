#include "uCmdOptions.h"
#include "uDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uSingleInstance.h"
#include "uTermination.h"
#include "uUserConfig.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));

    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const TCmdOptions options = ParseCmdOptions(arguments);

    CatchTerminationSignals();
    TSingleInstance instance(QStringLiteral("Tunevane"));
    if (!instance.tryAcquire()) {
        // A file to open goes to the window that runs; without one a second start ends silently.
        if (!options.projectFile.isEmpty()) {
            instance.handToRunning(options.projectFile);
        }
        return 0;
    }

    // After the lock: a refused second start must not set a broken settings file aside under the first one,
    // and after the messages: the notice about such a file is one of them.
    const auto user = std::make_unique<TUser>(TUser::DefaultBasePath());
    CurrentUser = user.get();
    CurrentUser->LoadConfigs();

    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Tunevane"));
    application.setApplicationDisplayName(QStringLiteral("Tunevane"));
    InstallWidgetTranslation();
    if (const QString notice = CurrentUser->takeLoadNotice(); !notice.isEmpty()) {
        Dialogs::ShowMessage(nullptr, QMessageBox::Warning, notice);
    }
    if (!CheckJavaLauncher()) {
        return 0;
    }
    TfrmMain mainWindow;
    OnTerminationSignal(&mainWindow, [&mainWindow] { mainWindow.close(); });
    instance.receiveFiles(&mainWindow, [&mainWindow](const QString& path) { mainWindow.OpenProjectFile(path); });
    mainWindow.show();
    // Before the event loop, so that a close request (a signal) can only come after the file is open.
    if (!options.projectFile.isEmpty()) {
        mainWindow.OpenProjectFile(options.projectFile);
    }
    return application.exec();
}
