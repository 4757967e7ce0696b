// Not a test: shows the main window with a loaded project of 20 musics in a real window and saves what a user
// sees as PNG files (the list, a selection, the playback strip while a music plays). Run by
// tools/screenshots/main_window.sh under Xvfb.
#include "TestSupport.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uMusicInfo.h"
#include "uProjectFile.h"
#include "uUserConfig.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace {
// Lets pending paints run, then grabs the screen area under the window's frame, title bar
// included, so anything lying over it is captured too.
void grab(QWidget* window, const QString& file)
{
    QApplication::processEvents();
    const QRect frame = window->frameGeometry();
    window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(file);
}

// Runs a nested event loop for the given time, so timers, layout and playback go on while main
// waits.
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
    // The first argument is the output folder, defaulting to the current one. The second is added
    // to every file name and defaults to 100.
    const QString out = AddBackslash(application.arguments().value(1, QStringLiteral(".")));
    const QString suffix = application.arguments().value(2, QStringLiteral("100"));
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
        // Two-digit numbering keeps the files in order: i = 0 gives "01 Morning dew.wav". Each
        // file is a 20-second mono sine from sox at 220 + 20·i Hz, so 220 Hz up to 600 Hz, and it
        // is made only when missing, so reruns reuse it.
        const QString file = folder + QStringLiteral("%1 %2.wav").arg(i + 1, 2, 10, QLatin1Char('0')).arg(titles.at(i));
        if (!QFileInfo::exists(file)) {
            runTool(QStringLiteral("sox"),
                    { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
                      QStringLiteral("1"), file, QStringLiteral("synth"), QStringLiteral("20"), QStringLiteral("sine"),
                      QString::number(220 + 20 * i) });
        }
        // Every third music (indices 0, 3, …, 18, seven in all) takes the drawn app icon, and the
        // rest take the default icon.
        musics.put(file, titles.at(i),
                   i % 3 == 0 ? programDir() + QStringLiteral("Icons/app_icon.png") : DefaultMusicIcon());
    }
    // One music has gone missing since the project was saved.
    musics.put(folder + QStringLiteral("21 Lost tape.mp3"), QStringLiteral("Lost tape"), DefaultMusicIcon());
    user.setApplicationName(QStringLiteral("Summer mix"));
    const QString project = GetUserDataFolder() + QStringLiteral("Projects/Summer mix.xml");
    QDir().mkpath(QFileInfo(project).absolutePath());
    // The project is written before the window exists, so OpenProjectFile below reads it from disk
    // like a saved one.
    TProjectFile::Write(project, musics.list(), user);

    TfrmMain window;
    window.show();
    wait(300);
    window.OpenProjectFile(project);
    wait(300);
    grab(&window, out + QStringLiteral("frmMain-loaded-%1.png").arg(suffix));

    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lvMusics"));
    list->setFocus();
    // Row 3 is selected so the play action acts on it, and 2.5 s of playback lets the strip show
    // progress before the grab.
    list->topLevelItem(3)->setSelected(true);
    wait(200);
    window.findChild<QAction*>(QStringLiteral("actPlayMusic"))->trigger();
    wait(2500);
    grab(&window, out + QStringLiteral("frmMain-playing-%1.png").arg(suffix));
    window.findChild<QAction*>(QStringLiteral("actStopMusic"))->trigger();

    list->topLevelItem(5)->setSelected(true);
    list->topLevelItem(6)->setSelected(true);
    wait(200);
    grab(&window, out + QStringLiteral("frmMain-selection-%1.png").arg(suffix));
    // The About box, grabbed while it is open.
    QTimer::singleShot(500, &window, [&out, &suffix] {
        if (QWidget* about = QApplication::activeModalWidget()) {
            grab(about, out + QStringLiteral("frmAbout-%1.png").arg(suffix));
            about->close();
        }
    });
    window.findChild<QAction*>(QStringLiteral("actAbout"))->trigger();
    // The window is moved to the corner and enlarged to 1400 by 900, and the 300 ms wait lets the
    // layout settle before the large grab.
    window.move(0, 0);
    window.resize(1400, 900);
    wait(300);
    grab(&window, out + QStringLiteral("frmMain-large-%1.png").arg(suffix));
    // Returns 0 whatever the grabs did, as no save() result is checked.
    return 0;
}
