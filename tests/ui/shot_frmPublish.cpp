// Screenshots of every page of the build wizard, with a real keystore and a real build.
#include "../publish/ApkChecks.h"
#include "PublishFixtures.h"
#include "ScreenshotSupport.h"
#include "TestSupport.h"
#include "uAdb.h"
#include "uAppServer.h"
#include "uDialogs.h"
#include "uFrmPublish.h"
#include "uLanguage.h"
#include "uMusicInfo.h"
#include "uUserConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Finds a descendant by object name and casts it to T; findChild gives null when no child has that
// name and type, so each lookup here depends on the wizard's object names staying as written.
template<typename T = QWidget> T* child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QString::fromLatin1(name));
}

// QAbstractButton::click emits clicked before it returns, so the wizard's handler for the button
// has run by the time this returns.
void click(QWidget* window, const char* button)
{
    child<QAbstractButton>(window, button)->click();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The pictures go to the first argument's folder, or to "screenshots" relative to the working
    // directory when no argument is given.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // Both temporary folders are deleted when main returns: program holds the program folder that
    // makeProgramFolder builds, and fixtures holds the music, the keystore and the settings file.
    QTemporaryDir program;
    QTemporaryDir fixtures;
    // Ends with exit code 1, before any picture is taken, when the program folder can't be built.
    if (!makeProgramFolder(program.path())) {
        return 1;
    }
    SetProgramFolder(program.path());
    // The waits below compare against English wording ("Converting", "Signing", "installed"), so
    // the English table is loaded before the wizard exists.
    LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));
    const QString music = fixtures.filePath(QStringLiteral("tone.mp3"));
    makeMusic(music, 440);
    // A WMA that the build converts, long enough to be seen converting, under a long name.
    const QString wma = fixtures.filePath(QStringLiteral("An old recording from the cassette of the summer camp.wma"));
    makeTone(wma, ffmpegTone(40, { QStringLiteral("-c:a"), QStringLiteral("wmav2") }));
    // Its key is not named like the file: page 2 asks for it.
    const QString shelf = fixtures.filePath(QStringLiteral("Shelf.key"));
    makeReleaseKeystore(fixtures.filePath(QStringLiteral("books.key")));
    QFile::rename(fixtures.filePath(QStringLiteral("books.key")), shelf);

    // The result page serves on the loopback address and finds a phone through the stand-in adb of the tests.
    SetServeAddresses(
        QList<TLocalAddress> { { QHostAddress(QHostAddress::LocalHost), QStringLiteral("lo"), 8, false } });
    // The adb folder from the test data goes before the rest of PATH, so the adb found by name is
    // that one.
    qputenv("PATH", QFile::encodeName(testData(QStringLiteral("adb"))) + ':' + qgetenv("PATH"));
    qputenv("ADB_STANDIN_DEVICES", "pixel");
    TAdb::SetIntervals(50, 60);

    TUser user(fixtures.filePath(QStringLiteral("settings")));
    // CurrentUser points at a local object; it is reset to nullptr just before main returns, so
    // nothing is left pointing at user after it is destroyed.
    CurrentUser = &user;
    user.setApplicationName(QStringLiteral("Summer Songs"));
    user.setPackageName(QStringLiteral("summer"));
    user.setAndroidSdk(androidSdk());
    TMusicInfoPool musics;
    // Two of the four entries point at files that exist and two at paths that were never written,
    // so each build has missing musics to ask about.
    musics.put(music, QStringLiteral("Tone"), QString());
    musics.put(wma, QStringLiteral("Summer camp"), QString());
    // Two musics that went missing since the list was made.
    musics.put(fixtures.filePath(QStringLiteral("Lost tape.mp3")), QStringLiteral("Lost tape"), QString());
    musics.put(QStringLiteral("/media/stick/Music/Borrowed song.mp3"), QStringLiteral("Borrowed"), QString());

    TfrmPublish wizard(&musics, nullptr);
    wizard.show();
    bool ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-0-SetIcon"));
    // Pointing the background at none.jpg gives the page's problem state for the second picture;
    // bubble.jpg is set afterwards so that Next can leave the page.
    child<QLineEdit>(&wizard, "edtBackground")->setText(program.filePath(QStringLiteral("Icons/none.jpg")));
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-0-SetIcon-problem")) && ok;
    child<QLineEdit>(&wizard, "edtBackground")->setText(program.filePath(QStringLiteral("Icons/bubble.jpg")));

    click(&wizard, "btnNext");
    // The keystore page is pictured with "secret", then secret123 is set before Next; the same
    // secret123 is then typed as the key password on page 2.
    child<QRadioButton>(&wizard, "rbUseExistsStore")->click();
    child<QLineEdit>(&wizard, "edtLocation")->setText(shelf);
    child<QLineEdit>(&wizard, "edtPassword")->setText(QStringLiteral("secret"));
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-1-SelectKeystore")) && ok;
    child<QLineEdit>(&wizard, "edtPassword")->setText(QStringLiteral("secret123"));
    click(&wizard, "btnNext");
    child<QLineEdit>(&wizard, "edtKeyPassword")->setText(QStringLiteral("secret123"));
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-2-SelectKey")) && ok;

    // Going back and choosing a new store means the next Next leads to the new-key page instead of
    // the key page.
    click(&wizard, "btnBack");
    child<QRadioButton>(&wizard, "rbCreateNewStore")->click();
    click(&wizard, "btnNext");
    // As the page opens: nothing secret filled in.
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-3-NewKey-empty")) && ok;
    // The password and its confirmation differ by one character ("123456" against "12345"), which
    // is the problem the next picture shows.
    child<QLineEdit>(&wizard, "edtNewPassword")->setText(QStringLiteral("123456"));
    child<QLineEdit>(&wizard, "edtNewConfirm")->setText(QStringLiteral("12345"));
    child<QLineEdit>(&wizard, "edtCN")->setText(QStringLiteral("Anna Example"));
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-3-NewKey-problem")) && ok;
    const QString password = QStringLiteral("Blue kettle, 7 owls!");
    child<QLineEdit>(&wizard, "edtNewPassword")->setText(password);
    child<QLineEdit>(&wizard, "edtNewConfirm")->setText(password);
    child<QLineEdit>(&wizard, "edtC")->setText(QStringLiteral("DE"));
    // The name the help pages use for the account.
    child<QLineEdit>(&wizard, "edtNewLocation")->setText(GetUserDataFolder() + QStringLiteral("Keys/anna.key"));
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-3-NewKey")) && ok;
    click(&wizard, "btnNext");
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-4-CreateAndSign")) && ok;

    QLabel* tip = child<QLabel>(&wizard, "imgPackageNameTips");
    // The enter event puts the point (4, 4) of the tip label into label, window and global
    // coordinates, so the label reacts as if hovered and shows its tip without moving the real
    // mouse; the Leave event sent afterwards ends the hover before the later pictures.
    QEnterEvent enter(QPointF(4, 4), tip->mapTo(&wizard, QPointF(4, 4)), tip->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(tip, &enter);
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-4-CreateAndSign-tip")) && ok;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tip, &leave);

    // "my-songs" is only for the problem picture; "summer" is put back, the same package name the
    // settings were given.
    child<QLineEdit>(&wizard, "edtPackageName")->setText(QStringLiteral("my-songs"));
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-4-CreateAndSign-problem")) && ok;
    child<QLineEdit>(&wizard, "edtPackageName")->setText(QStringLiteral("summer"));

    // The question about the musics that went missing, answered Yes each time it comes.
    int questions = 0;
    // Polls every 50 ms for a modal message box that has a Yes button, and leaves other modal
    // widgets alone; every question is counted, but only the first one is pictured.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &wizard, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->button(QMessageBox::Yes) == nullptr) {
            return;
        }
        if (questions++ == 0) {
            saveScreenshot(box, out, QStringLiteral("frmPublish-4-missing-musics"));
        }
        box->button(QMessageBox::Yes)->click();
    });
    answer.start(50);

    // The first build is stopped while it converts: the moment Cancel is pressed, and the page it returns to.
    bool cancelled = false;
    // An interval of 0 makes the timer fire each time the event loop has no other work, so the
    // build step is checked as often as events are processed; cancelled makes it act only once.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, &wizard, [&] {
        if (!cancelled && child<QWidget>(&wizard, "pnlBuild")->isVisible()
            && child<QLabel>(&wizard, "lblBuildStep")->text().startsWith(QStringLiteral("Converting"))) {
            cancelled = true;
            saveScreenshot(&wizard, out, QStringLiteral("frmPublish-4-CreateAndSign-converting"));
            click(&wizard, "btnCancel");
            savePart(&wizard, out, QStringLiteral("frmPublish-4-CreateAndSign-cancelling"));
        }
    });
    cancel.start(0);
    // The timer is stopped as soon as the click returns, so it can only see "Converting" if events
    // are processed while the build started by this click is still running.
    click(&wizard, "btnNext");
    cancel.stop();
    // cancelled comes first, so when the build never showed "Converting" the run fails and the
    // cancelled picture is not taken.
    ok = cancelled && saveScreenshot(&wizard, out, QStringLiteral("frmPublish-4-CreateAndSign-cancelled")) && ok;

    // Pictures while the next build runs, taken from its own repainting: signing.
    bool building = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &wizard, [&] {
        if (!building && child<QWidget>(&wizard, "pnlBuild")->isVisible()
            && child<QLabel>(&wizard, "lblBuildStep")->text().startsWith(QStringLiteral("Signing"))) {
            building = true;
            saveScreenshot(&wizard, out, QStringLiteral("frmPublish-4-CreateAndSign-building"));
        }
    });
    watch.start(0);
    // The second build runs to the end; watch takes a single picture when the step text first
    // starts with "Signing".
    click(&wizard, "btnNext");
    watch.stop();
    answer.stop();
    // Both builds have finished here, so exactly two missing-music questions are expected, one for
    // each build.
    ok = questions == 2 && ok;
    // Waits up to 30 seconds for the USB install button of the result page to become visible.
    ok = QTest::qWaitFor([&wizard] { return child<QWidget>(&wizard, "btnInstallUsb")->isVisible(); }, 30000) && ok;
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-5-SignResult")) && ok;
    click(&wizard, "btnInstallUsb");
    ok = QTest::qWaitFor(
             [&wizard] { return child<QLabel>(&wizard, "lblUsbStatus")->text().contains(QStringLiteral("installed")); },
             30000)
        && ok;
    ok = saveScreenshot(&wizard, out, QStringLiteral("frmPublish-5-SignResult-installed")) && ok;
    CurrentUser = nullptr;
    // Each saveScreenshot is placed left of "&& ok", so later pictures are still taken after an
    // earlier failure; any failure gives exit code 1.
    return ok ? 0 : 1;
}
