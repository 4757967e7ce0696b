// Screenshots of the main window with a loaded project of 20 musics (one of them missing): the list, a
// selection, a music playing, the File menu, a larger window, and the About box.
#include "ScreenshotSupport.h"
#include "TestSupport.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uMusicInfo.h"
#include "uProjectFile.h"
#include "uUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {
void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString out = application.arguments().value(1, QStringLiteral("screenshots"));
    useProgramFolderOfBuild();
    LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));
    TUser user(TUser::DefaultBasePath());
    CurrentUser = &user;

    const QString folder = GetUserDataFolder() + QStringLiteral("Music/");
    QDir().mkpath(folder);
    const QStringList titles
        = { QStringLiteral("Morning dew"),  QStringLiteral("Harbour lights"), QStringLiteral("Blue hour"),
            QStringLiteral("Dancing rain"), QStringLiteral("Old town"),       QStringLiteral("Night train"),
            QStringLiteral("Summer wind"),  QStringLiteral("Long road"),      QStringLiteral("Quiet river"),
            QStringLiteral("Snowfall"),     QStringLiteral("City pulse"),     QStringLiteral("Lantern"),
            QStringLiteral("Paper boats"),  QStringLiteral("Wild garden"),    QStringLiteral("Starlings"),
            QStringLiteral("Low tide"),     QStringLiteral("Velvet sky"),     QStringLiteral("Firefly"),
            QStringLiteral("Homecoming"),   QStringLiteral("Last light") };
    TMusicInfoPool musics;
    for (int i = 0; i < titles.size(); ++i) {
        const QString file = folder + QStringLiteral("%1 %2.wav").arg(i + 1, 2, 10, QLatin1Char('0')).arg(titles.at(i));
        if (!QFileInfo::exists(file)) {
            runTool(QStringLiteral("sox"),
                    { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
                      QStringLiteral("1"), file, QStringLiteral("synth"), QStringLiteral("20"), QStringLiteral("sine"),
                      QString::number(220 + 20 * i) });
        }
        musics.put(file, titles.at(i),
                   i % 3 == 0 ? programDir() + QStringLiteral("Icons/app_icon.png") : DefaultMusicIcon());
    }
    // One music has gone missing since the project was saved.
    musics.put(folder + QStringLiteral("21 Lost tape.mp3"), QStringLiteral("Lost tape"), DefaultMusicIcon());
    user.setApplicationName(QStringLiteral("Summer mix"));
    const QString project = GetUserDataFolder() + QStringLiteral("Projects/Summer mix.xml");
    QDir().mkpath(QFileInfo(project).absolutePath());
    TProjectFile::Write(project, musics.list(), user);

    TfrmMain window;
    window.show();
    window.OpenProjectFile(project);
    bool ok = saveScreenshot(&window, out, QStringLiteral("frmMain-loaded"));

    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lvMusics"));
    list->setFocus();
    list->topLevelItem(3)->setSelected(true);
    wait(200);
    window.findChild<QAction*>(QStringLiteral("actPlayMusic"))->trigger();
    wait(2500);
    ok = saveScreenshot(&window, out, QStringLiteral("frmMain-playing")) && ok;
    // The preview strip: the bar that seeks, the time played and the whole time, Stop.
    ok = savePart(window.findChild<QWidget*>(QStringLiteral("pnlT")), out, QStringLiteral("frmMain-preview-strip"))
        && ok;
    window.findChild<QAction*>(QStringLiteral("actStopMusic"))->trigger();
    ok = savePart(window.findChild<QWidget*>(QStringLiteral("pnlT")), out,
                  QStringLiteral("frmMain-preview-strip-stopped"))
        && ok;

    list->topLevelItem(5)->setSelected(true);
    list->topLevelItem(6)->setSelected(true);
    ok = saveScreenshot(&window, out, QStringLiteral("frmMain-selection")) && ok;
    auto* menu = window.findChild<QMenu*>(QStringLiteral("mnuFile"));
    auto* bar = window.findChild<QMenuBar*>(QStringLiteral("mmMain"));
    menu->popup(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft()));
    ok = saveScreen(out, QStringLiteral("frmMain-file-menu")) && ok;
    menu->hide();
    // The About box, grabbed while it is open.
    QTimer::singleShot(500, &window, [&out, &ok] {
        if (QWidget* about = QApplication::activeModalWidget()) {
            ok = saveScreenshot(about, out, QStringLiteral("frmAbout")) && ok;
            if (auto* tabs = about->findChild<QTabWidget*>(QStringLiteral("tabAbout"))) {
                tabs->setCurrentIndex(1);
                ok = saveScreenshot(about, out, QStringLiteral("frmAbout-licences")) && ok;
            }
            about->close();
        }
    });
    window.findChild<QAction*>(QStringLiteral("actAbout"))->trigger();
    window.move(0, 0);
    window.resize(1400, 900);
    ok = saveScreenshot(&window, out, QStringLiteral("frmMain-large")) && ok;
    CurrentUser = nullptr;
    return ok ? 0 : 1;
}
