#include "uFindJre.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uSingleInstance.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

namespace
{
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
};

bool javaIsUsable()
{
    const QString launcher = FindJavaLauncher();
    if (launcher != JavaNotExists && launcher != NeedJre6Up) {
        return true;
    }
    QMessageBox::information(nullptr, QStringLiteral("Tunevane"), Msg(59));
    OpenWithShell(Msg(60));
    return false;
}
} // namespace

int main(int argc, char* argv[])
{
    LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));

    TSingleInstance instance(QStringLiteral("Tunevane"));
    if (!instance.tryAcquire()) {
        return 0;
    }

    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Tunevane"));
    application.setApplicationDisplayName(QStringLiteral("Tunevane"));
    if (!javaIsUsable()) {
        return 0;
    }
    TfrmMain mainWindow;
    mainWindow.show();
    return application.exec();
}
