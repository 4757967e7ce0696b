// Screenshots of the main window empty, then with a loaded project of ten tracks (one of them missing) with
// their covers: the list, a selection, a track playing, the File menu, a larger window, and the About box.
#include "ScreenshotSupport.h"
#include "TestSupport.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uMusicInfo.h"
#include "uProjectFile.h"
#include "uUserConfig.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QMenu>
#include <QLabel>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {
// Uses a nested event loop, since a plain pause would stop painting and playback.
void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until done() holds, at most a minute.
template<typename Done> void waitFor(Done done)
{
    // Six hundred rounds of 100 ms make the minute. On timeout it simply returns, so the next
    // screenshot is taken anyway.
    for (int i = 0; i < 600 && !done(); ++i) {
        wait(100);
    }
}

// A cover such as a person would pick for a track: a gradient with the track's initial.
QString makeCover(const QString& folder, const QString& title, int hue)
{
    // Each cover is a 256-pixel square with a diagonal gradient from hue to hue + 40, plus the
    // title's first letter in white. For hue 47 the gradient runs from 47 to 87.
    const QString file = folder + title + QStringLiteral(".png");
    QImage image(256, 256, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 256, 256);
    gradient.setColorAt(0, QColor::fromHsv(hue, 160, 240));
    gradient.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 220, 120));
    painter.fillRect(image.rect(), gradient);
    QFont font = painter.font();
    font.setPixelSize(150);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, title.left(1));
    // The painter is ended before saving, so the drawing is complete in the image.
    painter.end();
    image.save(file);
    return file;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The output folder comes from the first argument, defaults to "screenshots" and is handed to
    // each save helper.
    const QString out = application.arguments().value(1, QStringLiteral("screenshots"));
    useProgramFolderOfBuild();
    LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));
    TUser user(TUser::DefaultBasePath());
    CurrentUser = &user;

    const QString folder = QDir::homePath() + QStringLiteral("/Music/Summer mix/");
    QDir().mkpath(folder);
    const QString covers = QDir::homePath() + QStringLiteral("/Pictures/Covers/");
    QDir().mkpath(covers);
    const QStringList titles
        = { QStringLiteral("Morning Dew"), QStringLiteral("Harbour Lights"), QStringLiteral("Blue Hour"),
            QStringLiteral("Dancing Rain"), QStringLiteral("Old Town"),      QStringLiteral("Night Train"),
            QStringLiteral("Summer Wind"),  QStringLiteral("Long Road"),     QStringLiteral("Quiet River") };
    TMusicInfoPool musics;
    for (int i = 0; i < titles.size(); ++i) {
        const QString file = folder + QStringLiteral("%1 %2.wav").arg(i + 1, 2, 10, QLatin1Char('0')).arg(titles.at(i));
        if (!QFileInfo::exists(file)) {
            // Lengths as songs have them, from 2:05 on.
            runTool(QStringLiteral("sox"),
                    { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-b"),
                      QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("1"), file, QStringLiteral("synth"), QString::number(125 + 17 * i),
                      QStringLiteral("sine"), QString::number(220 + 20 * i) });
        }
        // The test i % 4 == 3 leaves tracks 3 and 7 on the default icon. The other seven get a
        // cover whose hue steps by 47 and wraps at 360, so i = 8 gets 16.
        musics.put(file, titles.at(i),
                   i % 4 == 3 ? DefaultMusicIcon() : makeCover(covers, titles.at(i), (i * 47) % 360));
    }
    // One track has gone missing since the project was saved.
    musics.put(folder + QStringLiteral("10 Lost Tape.mp3"), QStringLiteral("Lost Tape"), DefaultMusicIcon());
    user.setApplicationName(QStringLiteral("Summer Mix"));
    const QString project = GetUserDataFolder() + QStringLiteral("Projects/Summer mix.xml");
    QDir().mkpath(QFileInfo(project).absolutePath());
    TProjectFile::Write(project, musics.list(), user);

    TfrmMain window;
    window.show();
    wait(300);
    // ok gathers every save result. Each call stands to the left of && ok, so a failed save never
    // skips the later ones.
    bool ok = saveScreenshot(&window, out, QStringLiteral("frmMain-empty"));
    window.OpenProjectFile(project);
    // Once every length is known.
    auto* summary = window.findChild<QLabel*>(QStringLiteral("statSummary"));
    // Reads the summary label until it is non-empty and no longer says "so far", or until the
    // minute runs out.
    waitFor([summary] { return !summary->text().isEmpty() && !summary->text().contains(QStringLiteral("so far")); });
    ok = saveScreenshot(&window, out, QStringLiteral("frmMain-loaded")) && ok;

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
    // Stopping and then grabbing the same strip gives its stopped state beside the playing one.
    window.findChild<QAction*>(QStringLiteral("actStopMusic"))->trigger();
    ok = savePart(window.findChild<QWidget*>(QStringLiteral("pnlT")), out,
                  QStringLiteral("frmMain-preview-strip-stopped"))
        && ok;

    list->topLevelItem(5)->setSelected(true);
    list->topLevelItem(6)->setSelected(true);
    ok = saveScreenshot(&window, out, QStringLiteral("frmMain-selection")) && ok;
    auto* menu = window.findChild<QMenu*>(QStringLiteral("mnuFile"));
    auto* bar = window.findChild<QMenuBar*>(QStringLiteral("mmMain"));
    // The File menu pops up just under its title in the menu bar, mapped to screen coordinates.
    // Being a window of its own, it is taken with saveScreen rather than through the main window.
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
    // Cleared before user, a local, is destroyed at the end of main.
    CurrentUser = nullptr;
    // Returns non-zero when any save failed.
    return ok ? 0 : 1;
}
