#include "uDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uSingleInstance.h"
#include "uTermination.h"
#include "uUserConfig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>

#include <memory>

namespace {
// Stands in for the main window until it is built: the creation steps that start-up relies on are real.
class TfrmMain : public QMainWindow
{
public:
    TfrmMain()
    {
        setObjectName(QStringLiteral("frmMain"));
        setWindowTitle(QStringLiteral("Tunevane"));
        resize(640, 420);
        ForceDirectories(GetUserDataFolder());
        ForceDirectories(GetUserDataFolder() + QStringLiteral("Musics/"));
        ForceDirectories(GetUserDataFolder() + QStringLiteral("Projects/"));
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        Guarded([] { CurrentUser->SaveConfigs(); });
        QMainWindow::closeEvent(event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));

    CatchTerminationSignals();
    TSingleInstance instance(QStringLiteral("Tunevane"));
    if (!instance.tryAcquire()) {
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
    mainWindow.show();
    return application.exec();
}
