/*
 * Drives the main window through its actions, keys, mouse clicks and drag events, and checks the
 * music list, which commands are enabled, the status texts and the project files written and read.
 * Each case gets a new temporary folder, a settings object that CurrentUser points to, and a
 * shown, active window. Before a command runs, a case queues answers for its file dialogs and
 * message boxes with FileDialog and Dialogs. Afterwards it reads back the last dialog request or
 * the shown messages. Cleanup fails a case that leaves a queued answer unused. The helpers number
 * rows from one and name fixture musics m1.mp3, m2.mp3 and so on, in a musics subfolder.
 */
#include "AccessibilityChecks.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "uDialogs.h"
#include "uFileDialog.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uProjectFile.h"
#include "uUserConfig.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <zip.h>

namespace {
using Answer = QMessageBox::StandardButton;

// Turns one-based row numbers into the names addRows gives its musics, so {2, 3, 1} becomes m2,
// m3, m1. An expected list order can then be written as the numbers of the rows it started from.
QStringList names(const QList<int>& rows)
{
    QStringList result;
    for (const int row : rows) {
        result.append(QStringLiteral("m%1").arg(row));
    }
    return result;
}
} // namespace

// Each private slot is one Qt Test case, with init run before it and cleanup after it. A slot
// ending in _data supplies the rows for the slot of the same name, which reads each column with
// QFETCH.
class TestFrmMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsAsNewProject();
    void languageFileNamesRealComponents();
    void updateControls_data();
    void updateControls();
    void moveBlocks_data();
    void moveBlocks();
    void renameFollowsEveryKey();
    void removeTakesTheSelectedRows();
    void unsavedFlagFollowsEdits();
    void droppingAddsOnlyMusicFiles();
    void addFromFolder();
    void addingWhatIsListedAlreadySaysSo();
    void iconChoice();
    void saveProject();
    void saveAsAsksBeforeOverwriting_data();
    void saveAsAsksBeforeOverwriting();
    void loadProjectAnswers_data();
    void loadProjectAnswers();
    void loadKeepsMissingMusicsMarked();
    void loadBrokenFileLeavesProject();
    void aLoadThatDoesNotHappenKeepsTheChanges();
    void aProjectWithoutAValidVersionCodeIsToldSo();
    void projectsWrittenOnWindowsLoadWithTheirMusics();
    void exitAndCloseAskAboutUnsavedChanges_data();
    void exitAndCloseAskAboutUnsavedChanges();
    void newProjectAnswers_data();
    void newProjectAnswers();
    void exportAndImportThroughWindow();
    void exportNeverReplacesAnotherProjectUnasked();
    void hostileImportShowsMessage();
    void openFileFromOutside();
    void buildPoolTakesEveryRowWithoutTheDefaultIcon();
    void preview_data();
    void preview();
    void previewSeeksShowsTimeAndEnds();
    void aMissingDefaultMusicIconLeavesTheWindowWorking();
    void whereNothingOpensALinkItsPlaceIsNamed();
    void aboutBox();
    void buildOpensWizard();
    void sdkDialog();
    void everyShortcutTriggersItsCommand_data();
    void everyShortcutTriggersItsCommand();
    void theListsKeysPlayRenameAndRemove();
    void tabReachesEveryControlAndEachHasAName();
    void theWindowShowsTheMusic();

private:
    // Holds every fixture and project file of one case. Replaced in init, so each case starts with
    // an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The settings that CurrentUser points to during a case. Cleanup destroys the window first,
    // then clears CurrentUser, then this, so the global never points at a destroyed object.
    std::unique_ptr<TUser> m_user;
    std::unique_ptr<TfrmMain> m_window;

    // Full path of a name inside the case's temporary folder. Subfolders in the name are kept as
    // given.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Actions are found by object name; the callers dereference the result at once, so every name
    // passed here must be an action of the window.
    QAction* action(const char* name) const { return m_window->findChild<QAction*>(QLatin1String(name)); }
    QTreeWidget* list() const { return m_window->findChild<QTreeWidget*>(QStringLiteral("lvMusics")); }
    // The text of the main status panel. Several cases compare it whole against a Msg text;
    // updateControls compares only its end.
    QString status() const { return m_window->findChild<QLabel*>(QStringLiteral("statMainPanel"))->text(); }
    // The paths behind a row, which shows the file's name and the icon's picture.
    QString rowFile(int row) const { return list()->topLevelItem(row)->data(0, Qt::UserRole + 1).toString(); }
    // Both paths sit in column 0 under their own data roles: UserRole + 1 for the music file,
    // UserRole + 2 for the icon. exportAndImportThroughWindow and
    // buildPoolTakesEveryRowWithoutTheDefaultIcon write the icon role directly to give rows their
    // own pictures.
    QString rowIcon(int row) const { return list()->topLevelItem(row)->data(0, Qt::UserRole + 2).toString(); }
    // Cases read the unsaved state from whether Save is enabled: enabled after an edit, disabled
    // after a save, load or reset.
    bool saveEnabled() const { return action("actSaveProject")->isEnabled(); }
    // The default bytes are only a header-like marker, not playable audio. The preview case relies
    // on such a file making the player report an error.
    QString music(const QString& name, const QByteArray& bytes = "ID3 music") const;
    void addRows(int count);
    void select(const QList<int>& rows) const;
    QStringList rowNames() const;
    QList<int> selectedRows() const;
    QString writeProject(const QString& file, const QStringList& musicNames);
    void focusList() const;
    QString tone(const QString& name, const char* seconds) const;
};

void TestFrmMain::initTestCase()
{
    useProgramFolderOfBuild();
    // Msg must return the English texts, since cases compare dialog and status texts against Msg
    // with the same arguments.
    QVERIFY(LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
    InstallWidgetTranslation();
}

void TestFrmMain::init()
{
    // A new folder per case keeps files written by one case away from the next; an invalid folder
    // stops the case here.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_user = std::make_unique<TUser>(TUser::DefaultBasePath());
    // The settings are published before the window is built; startsAsNewProject shows the new
    // window fills in this user's name, package and settings file.
    CurrentUser = m_user.get();
    Dialogs::ClearShownMessages();
    m_window = std::make_unique<TfrmMain>();
    m_window->show();
    m_window->activateWindow();
    // The keyboard cases need the window active, because keys sent to its window handle go to
    // whichever control holds the focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestFrmMain::cleanup()
{
    // Every answer queued with SetNextAnswer or FileDialog must have been consumed by a shown
    // dialog; a left-over answer means the command asked fewer questions than the case expected.
    QCOMPARE(Dialogs::PendingAnswers(), 0);
    QVERIFY(!FileDialog::hasPendingAnswer());
    m_window.reset();
    CurrentUser = nullptr;
    m_user.reset();
}

QString TestFrmMain::music(const QString& name, const QByteArray& bytes) const
{
    // Fixture musics live in a musics subfolder, which exportAndImportThroughWindow later deletes
    // as a whole.
    const QString file = path(QStringLiteral("musics/") + name);
    // An existing file is kept as it is, and the bytes are ignored. The same call therefore both
    // creates a fixture and, later, just yields its path, as moveBlocks does to compute the
    // expected file of the first row.
    if (!QFileInfo::exists(file)) {
        writeFile(file, bytes);
    }
    return file;
}

void TestFrmMain::addRows(int count)
{
    QStringList files;
    // Files are always named from m1 up, so addRows(1) followed by addRows(2) adds m1 twice.
    // loadProjectAnswers and newProjectAnswers count on the three rows this gives.
    for (int i = 1; i <= count; ++i) {
        files.append(music(QStringLiteral("m%1.mp3").arg(i)));
    }
    // The whole list answers one multi-file open dialog; Add music then consumes it.
    FileDialog::setNextFileNames(files);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusic")));
}

void TestFrmMain::select(const QList<int>& rows) const
{
    // Clearing first makes the selection exactly the given rows; an empty list leaves nothing
    // selected, which aMissingDefaultMusicIconLeavesTheWindowWorking uses to deselect.
    list()->clearSelection();
    for (const int row : rows) {
        // Row numbers are one-based, as in the data tables, so row 1 is top-level item 0.
        list()->topLevelItem(row - 1)->setSelected(true);
    }
}

QStringList TestFrmMain::rowNames() const
{
    QStringList result;
    for (int i = 0; i < list()->topLevelItemCount(); ++i) {
        // Column 1 holds the music's name; column 0 shows the file name and column 2 the length,
        // as theWindowShowsTheMusic checks.
        result.append(list()->topLevelItem(i)->text(1));
    }
    return result;
}

QList<int> TestFrmMain::selectedRows() const
{
    QList<int> result;
    for (int i = 0; i < list()->topLevelItemCount(); ++i) {
        if (list()->topLevelItem(i)->isSelected()) {
            // Stored one-based so the result compares directly with the numbers passed to select
            // and the selectedAfter column of moveBlocks.
            result.append(i + 1);
        }
    }
    return result;
}

QString TestFrmMain::writeProject(const QString& file, const QStringList& musicNames)
{
    // Builds the project file directly, without the window, so a load case starts from a file the
    // window never had open.
    TMusicInfoPool musics;
    for (const QString& name : musicNames) {
        // Each name gets a fixture music named name.mp3 and the default icon; the row name is the
        // bare name, so {"x1", "x2"} loads as rows x1 and x2.
        musics.put(music(name + QStringLiteral(".mp3")), name, DefaultMusicIcon());
    }
    // A settings object of its own, in its own folder, so writing the project does not touch
    // m_user.
    TUser settings(path(QStringLiteral("ProjectSettings")));
    settings.setApplicationName(FileNameWithoutExt(file));
    // Version code 4 is what loadProjectAnswers expects m_user to hold after a load, and what
    // aProjectWithoutAValidVersionCodeIsToldSo finds and replaces in the XML.
    settings.setVersionCode(4);
    TProjectFile::Write(path(file), musics.list(), settings);
    return path(file);
}

void TestFrmMain::focusList() const
{
    list()->setFocus();
    // The focus change arrives through the event loop, so the check is retried until the list has
    // it.
    QTRY_VERIFY(list()->hasFocus());
}

// A real music that the preview and the length finder can read.
QString TestFrmMain::tone(const QString& name, const char* seconds) const
{
    // A mono sine at 440 Hz, 22050 samples per second, lasting the given number of seconds. A sox
    // failure is only logged; the caller then sees a music that does not play or has no length.
    const QString file = path(name);
    const ToolRun made
        = runTool(QStringLiteral("sox"),
                  { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), file, QStringLiteral("synth"),
                    QString::fromLatin1(seconds), QStringLiteral("sine"), QStringLiteral("440") });
    if (made.exitCode != 0) {
        qWarning("sox: %s", qPrintable(made.output));
    }
    return file;
}

void TestFrmMain::startsAsNewProject()
{
    // The project's name, with the mark of unsaved changes where Qt puts it; the desktop adds "Tunevane".
    QCOMPARE(m_window->windowTitle(), QStringLiteral("New project[*]"));
    // Nothing has been edited yet, so Save starts disabled while Export is already enabled.
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(m_user->ApplicationName(), QStringLiteral("New music"));
    QCOMPARE(m_user->PackagePrefix(), QStringLiteral("com.plenko.music"));
    QVERIFY(!m_user->packageName().isEmpty());
    QVERIFY(QFileInfo::exists(m_user->userConfigFilePathXml()));
    QVERIFY(!saveEnabled());
    QVERIFY(action("actExportProject")->isEnabled());
    QVERIFY(action("actPlayMusic")->isVisible());
    QVERIFY(!action("actStopMusic")->isVisible());
    QCOMPARE(action("actSetAndroidSDK")->text(), QStringLiteral("Android &SDK folder..."));
    QCOMPARE(action("actBuildApp")->property("category").toString(), QStringLiteral("build"));
    // Each object name here must exist on the window; other cases and the language file find
    // components by these names.
    for (const char* name :
         { "pmAddMusics", "pmMusics", "mmMain", "clbrMain", "pnlControl", "pnlT", "statMain", "tbMusic", "imgMusicIcon",
           "btnSelAddWay", "btnLoadMagazine", "mpMusic", "tmrPlayMusic" }) {
        QVERIFY2(m_window->findChild<QObject*>(QLatin1String(name)) != nullptr, name);
    }
}

void TestFrmMain::languageFileNamesRealComponents()
{
    // The language file is decoded by its byte order mark before its lines are split.
    const QString text = DecodeTextWithBom(readFile(programDir() + QStringLiteral("Language/uMain.lng")));
    QVERIFY(text.startsWith(QStringLiteral("Caption=Tunevane")));
    int checked = 0;
    // Lines are split on CR LF only, so a file with bare LF line ends would come through as one
    // line and fail the count at the end.
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // Keys without a dot, such as the leading caption of the form, name no component and are
        // skipped.
        if (!key.contains(QLatin1Char('.'))) {
            continue;
        }
        // The part before the first dot is the component's object name; a key whose component does
        // not exist on the window fails with that name.
        const QString component = key.section(QLatin1Char('.'), 0, 0);
        QObject* object = m_window->findChild<QObject*>(component);
        QVERIFY2(object != nullptr, qPrintable(component));
        // The file repeats the form's captions: what it sets is what the window shows.
        const QString value = line.section(QLatin1Char('='), 1);
        if (key.endsWith(QStringLiteral(".Caption"))) {
            // Actions and buttons show their caption in text; a menu has no text property and
            // shows it as title.
            const QVariant shown
                = object->property("text").isValid() ? object->property("text") : object->property("title");
            QCOMPARE(shown.toString(), value);
        }
        ++checked;
    }
    // More than forty dotted keys must have been checked. A file that failed to split or decode
    // would pass the loop with only a few.
    QVERIFY(checked > 40);
}

void TestFrmMain::updateControls_data()
{
    // Each row builds a list of rowCount musics, selects some rows, and states which commands must
    // then be enabled and how the status text must end.
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<bool>("listDependent"); // Build, Clear
    QTest::addColumn<bool>("rowControls"); // name and icon, Remove, Play, Stop
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QString>("statusText");

    // With no rows, every command that needs rows or a selection is off, and the status gives the
    // count 0.
    QTest::newRow("empty") << 0 << QList<int> {} << false << false << false << false << Msg(msgStatusCount, { 0 });
    QTest::newRow("rows, none selected") << 5 << QList<int> {} << true << false << false << false
                                         << Msg(msgStatusCount, { 5 });
    // One selected row shows its file name in the status. On the first row, Up is off and Down is
    // on.
    QTest::newRow("first") << 5 << QList<int> { 1 } << true << true << false << true << QStringLiteral("m1.mp3");
    QTest::newRow("last") << 5 << QList<int> { 5 } << true << true << true << false << QStringLiteral("m5.mp3");
    // Two selected rows show the count of the selection instead of a file name. Rows 1 and 5 block
    // both moves, because one selected row is already at each end.
    QTest::newRow("first and last") << 5 << QList<int> { 1, 5 } << true << true << false << false
                                    << Msg(msgStatusSelected, { 2 });
    QTest::newRow("middle") << 5 << QList<int> { 3 } << true << true << true << true << QStringLiteral("m3.mp3");
    QTest::newRow("two in the middle") << 5 << QList<int> { 2, 4 } << true << true << true << true
                                       << Msg(msgStatusSelected, { 2 });
    // A single row is both first and last, so neither move is possible.
    QTest::newRow("single row") << 1 << QList<int> { 1 } << true << true << false << false << QStringLiteral("m1.mp3");
}

void TestFrmMain::updateControls()
{
    QFETCH(int, rowCount);
    QFETCH(QList<int>, selection);
    QFETCH(bool, listDependent);
    QFETCH(bool, rowControls);
    QFETCH(bool, up);
    QFETCH(bool, down);
    QFETCH(QString, statusText);

    // The empty case never opens the add dialog, so no file names are queued.
    if (rowCount > 0) {
        addRows(rowCount);
    }
    select(selection);
    // Build and Clear depend only on the list having rows, not on the selection.
    QCOMPARE(action("actBuildApp")->isEnabled(), listDependent);
    QCOMPARE(action("actClearMusic")->isEnabled(), listDependent);
    // Stop music is hidden while nothing plays, and Qt keeps a hidden action disabled.
    for (const char* name : { "actDeleteMusic", "actPlayMusic" }) {
        QVERIFY2(action(name)->isEnabled() == rowControls, name);
    }
    for (const char* name : { "lblMusicName", "edtMusicName", "lblMusicIcon", "imgMusicIcon" }) {
        QVERIFY2(m_window->findChild<QWidget*>(QLatin1String(name))->isEnabled() == rowControls, name);
    }
    QCOMPARE(action("actMusicUp")->isEnabled(), up);
    QCOMPARE(action("actMusicDown")->isEnabled(), down);
    // Only the end of the status is compared; the message is printed on failure to show what was
    // there.
    QVERIFY2(status().endsWith(statusText), qPrintable(status()));
    // The buttons follow their actions.
    QCOMPARE(m_window->findChild<QWidget*>(QStringLiteral("btnMoveupMusic"))->isEnabled(), up);
    QCOMPARE(m_window->findChild<QWidget*>(QStringLiteral("btnBuild"))->isEnabled(), listDependent);
}

void TestFrmMain::moveBlocks_data()
{
    // Each row starts from m1 to m5, selects some rows, runs Up or Down, and gives the new order
    // as original row numbers, the selection after the move, and whether Up is then enabled.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::addColumn<bool>("upAfter");

    // Rows 2 and 3 move together above row 1: m2, m3, m1, m4, m5. They stay selected as rows 1 and
    // 2, and Up turns off because the block reaches the top.
    QTest::newRow("up 2-3") << QStringLiteral("actMusicUp") << QList<int> { 2, 3 } << QList<int> { 2, 3, 1, 4, 5 }
                            << QList<int> { 1, 2 } << false;
    // Separate selected rows each move up by one: 2 swaps with 1 and 4 swaps with 3, giving m2,
    // m1, m4, m3, m5, with rows 1 and 3 selected.
    QTest::newRow("up 2 and 4") << QStringLiteral("actMusicUp") << QList<int> { 2, 4 } << QList<int> { 2, 1, 4, 3, 5 }
                                << QList<int> { 1, 3 } << false;
    // Rows 3 and 4 move down past row 5: m1, m2, m5, m3, m4, selected as 4 and 5. Up stays on
    // because the block is no longer at the top.
    QTest::newRow("down 3-4") << QStringLiteral("actMusicDown") << QList<int> { 3, 4 } << QList<int> { 1, 2, 5, 3, 4 }
                              << QList<int> { 4, 5 } << true;
}

void TestFrmMain::moveBlocks()
{
    QFETCH(QString, command);
    QFETCH(QList<int>, selection);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, selectedAfter);
    QFETCH(bool, upAfter);

    addRows(5);
    select(selection);
    QVERIFY(triggerAction(m_window.get(), command));
    // names turns the expected numbers back into row names, for example {2, 3, 1, 4, 5} into m2,
    // m3, m1, m4, m5.
    QCOMPARE(rowNames(), names(order));
    QCOMPARE(selectedRows(), selectedAfter);
    // The focus frame goes with the moved rows.
    QCOMPARE(list()->indexOfTopLevelItem(list()->currentItem()) + 1, selectedAfter.constFirst());
    QCOMPARE(action("actMusicUp")->isEnabled(), upAfter);
    // The whole row moves: file, name and icon.
    QCOMPARE(rowFile(0), music(QStringLiteral("m%1.mp3").arg(order.constFirst())));
    // Any move counts as an unsaved change.
    QVERIFY(saveEnabled());
}

void TestFrmMain::renameFollowsEveryKey()
{
    addRows(2);
    select({ 2 });
    auto* edit = m_window->findChild<QLineEdit*>(QStringLiteral("edtMusicName"));
    QCOMPARE(edit->text(), QStringLiteral("m2"));
    // The box is cleared first, so keyClicks produces exactly "abc".
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QCOMPARE(edit->text(), QStringLiteral("abc"));
    // The row follows each key typed, before Enter is pressed.
    QCOMPARE(list()->topLevelItem(1)->text(1), QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(list()->topLevelItem(1)->text(1), QStringLiteral("abc"));
    // The rename reaches only the selected second row; the first keeps m1.
    QCOMPARE(list()->topLevelItem(0)->text(1), QStringLiteral("m1"));
    QVERIFY(saveEnabled());

    // Clicking another row without Enter keeps every letter typed.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("Sunrise Walk"));
    // The click goes to the viewport at the centre of the first row's rectangle, which is in
    // viewport coordinates.
    const QRect first = list()->visualItemRect(list()->topLevelItem(0));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    QCOMPARE(selectedRows(), QList<int> { 1 });
    QCOMPARE(list()->topLevelItem(1)->text(1), QStringLiteral("Sunrise Walk"));
    // After the click the box shows the newly selected row's name, while the row left behind keeps
    // what was typed.
    QCOMPARE(edit->text(), QStringLiteral("m1"));
}

void TestFrmMain::removeTakesTheSelectedRows()
{
    // With the cursor in the name box, Remove still removes the selected rows.
    addRows(4);
    select({ 1, 4 });
    m_window->findChild<QLineEdit*>(QStringLiteral("edtMusicName"))->setFocus();
    // Yes answers the confirmation that Remove asks for before it deletes the rows.
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actDeleteMusic")));
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgRemoveSelected));
    // Rows 1 and 4 are gone, leaving m2 and m3 as the new rows 1 and 2, so select({ 2 }) next
    // picks m3.
    QCOMPARE(rowNames(), names({ 2, 3 }));
    select({ 2 });

    focusList();
    // No leaves both rows. The question is still asked, and it shows the Question icon.
    Dialogs::SetNextAnswer(QMessageBox::No);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actDeleteMusic")));
    QCOMPARE(list()->topLevelItemCount(), 2);
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgRemoveSelected));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Question);

    // The button keeps the focus on the list.
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(m_window->findChild<QWidget*>(QStringLiteral("btnDeleteMusic")), Qt::LeftButton);
    // The click removed m3, the selected row, leaving only m2.
    QCOMPARE(rowNames(), QStringList { QStringLiteral("m2") });
    QVERIFY(saveEnabled());
}

void TestFrmMain::unsavedFlagFollowsEdits()
{
    addRows(2);
    QVERIFY(saveEnabled());
    const QString project = path(QStringLiteral("flag.xml"));
    // The first save of a new project asks for a file name; later saves in this case reuse it
    // without a dialog, so no name is queued for them.
    FileDialog::setNextFileName(project);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    QVERIFY(!saveEnabled());

    select({ 2 });
    // Row 2 moves up, which is an edit, so Save turns on again.
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actMusicUp")));
    QVERIFY(saveEnabled());
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    QVERIFY(!saveEnabled());

    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actMusicDown")));
    QVERIFY(saveEnabled());
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));

    // Removing the last rows leaves nothing to save.
    select({ 1, 2 });
    focusList();
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actDeleteMusic")));
    QCOMPARE(list()->topLevelItemCount(), 0);
    // Removing every row leaves an empty list, which counts as nothing to save, even though the
    // saved file still has rows.
    QVERIFY(!saveEnabled());

    addRows(1);
    QVERIFY(saveEnabled());
    Dialogs::SetNextAnswer(QMessageBox::No);
    // No to the Clear question keeps the row and the unsaved state.
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actClearMusic")));
    QCOMPARE(list()->topLevelItemCount(), 1);
    QVERIFY(saveEnabled());
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actClearMusic")));
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgRemoveAll));
    QCOMPARE(list()->topLevelItemCount(), 0);
    QVERIFY(!saveEnabled());

    // A cancelled add dialog changes nothing.
    FileDialog::setNextFileName(QString());
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusic")));
    QVERIFY(!saveEnabled());
    // The empty name cancels an open dialog that allows many files.
    QCOMPARE(FileDialog::lastRequest().kind, FileDialog::OpenFiles);
    // Each kind named once, with its patterns as Qt shows them, and every file at the end.
    QVERIFY(FileDialog::lastRequest().filter.startsWith(
        QStringLiteral("Music files (*.mp3 *.wav *.wma *.flac *.ogg *.oga *.opus *.m4a *.aac *.aiff *.aif)")));
    QVERIFY(FileDialog::lastRequest().filter.contains(QStringLiteral(";;FLAC (*.flac);;")));
    QVERIFY(FileDialog::lastRequest().filter.contains(QStringLiteral(";;AIFF (*.aiff *.aif);;")));
    QVERIFY(FileDialog::lastRequest().filter.endsWith(QStringLiteral(";;All files (*)")));
}

void TestFrmMain::droppingAddsOnlyMusicFiles()
{
    // A folder named like a music must not be added just because of its extension.
    const QString folder = path(QStringLiteral("dropped/folder.mp3"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(path(QStringLiteral("dropped/notes.txt")), "text"));
    // The upper case extension must still count as a music file.
    QVERIFY(writeFile(path(QStringLiteral("dropped/Song.MP3")), "ID3"));
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(folder), QUrl::fromLocalFile(path(QStringLiteral("dropped/notes.txt"))),
                   QUrl::fromLocalFile(path(QStringLiteral("dropped/Song.MP3"))) });
    // The drag enter must be accepted, because a real drag only delivers the drop to a target that
    // accepted the enter.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    // Of the three dropped URLs, only Song.MP3 becomes a row: the folder and the text file are
    // left out.
    QCOMPARE(list()->topLevelItemCount(), 1);
    QCOMPARE(rowFile(0), path(QStringLiteral("dropped/Song.MP3")));
    // The row's name is the file name without its extension, and the row gets the default icon.
    QCOMPARE(list()->topLevelItem(0)->text(1), QStringLiteral("Song"));
    QCOMPARE(rowIcon(0), DefaultMusicIcon());
    QVERIFY(saveEnabled());
    QVERIFY(action("actBuildApp")->isEnabled());
}

void TestFrmMain::addFromFolder()
{
    const QString folder = path(QStringLiteral("album"));
    // Eleven music files with mixed case extensions, written in no particular order, plus three
    // files that are no music.
    for (const char* name : { "b.wav", "a.MP3", "c.wma", "d.FLAC", "e.ogg", "f.oga", "g.opus", "h.m4a", "i.aac",
                              "j.aiff", "k.Aif", "cover.png", "notes.txt", "clip.m4v" }) {
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x"));
    }
    // A subfolder whose name ends in .mp3 must not be taken as a music.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub.mp3")));
    // An empty directory answer cancels the folder dialog, and nothing is added.
    FileDialog::setNextDirectory(QString());
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusicFolder")));
    QCOMPARE(list()->topLevelItemCount(), 0);
    QVERIFY(!saveEnabled());

    FileDialog::setNextDirectory(folder);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusicFolder")));
    // The rows come out in name order, a to k, even though b.wav was written first. The png, txt
    // and m4v files and the subfolder are left out.
    QCOMPARE(rowNames(),
             QStringList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h"),
                           QStringLiteral("i"), QStringLiteral("j"), QStringLiteral("k") }));
    QCOMPARE(FileDialog::lastRequest().caption, Msg(msgChooseMusicFolder));
    QVERIFY(saveEnabled());
}

void TestFrmMain::addingWhatIsListedAlreadySaysSo()
{
    const QString folder = path(QStringLiteral("twice"));
    for (const char* name : { "a.mp3", "b.mp3", "c.mp3" }) {
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(name), "ID3"));
    }
    FileDialog::setNextDirectory(folder);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusicFolder")));
    QCOMPARE(rowNames(), QStringList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    // The first add of the folder finds nothing already listed and shows no message.
    QVERIFY(Dialogs::ShownMessages().isEmpty());

    // The same folder again, with one music more: only that one is added, and the others are named.
    QVERIFY(writeFile(folder + QStringLiteral("/d.mp3"), "ID3"));
    FileDialog::setNextDirectory(folder);
    // Ok answers the information box that lists what was already there.
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusicFolder")));
    QCOMPARE(rowNames(),
             QStringList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") }));
    // Three musics were already listed; their file names appear one per line, followed by d, the
    // only new row.
    QCOMPARE(Dialogs::LastShownMessage().text,
             Msg(msgMusicsAlreadyListed, { 3, QStringLiteral("a.mp3\nb.mp3\nc.mp3") }));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Information);
}

void TestFrmMain::iconChoice()
{
    addRows(2);
    // Saving first makes the later check meaningful: Save turns on again only because of the new
    // icon.
    FileDialog::setNextFileName(path(QStringLiteral("project.xml")));
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    select({ 2 });
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString icon = path(QStringLiteral("pictures/green.png"));
    QDir().mkpath(path(QStringLiteral("pictures")));
    QVERIFY(picture.save(icon));
    FileDialog::setNextFileName(icon);
    // A click on the icon picture opens the picture dialog, which the queued name answers.
    QTest::mouseClick(m_window->findChild<QWidget*>(QStringLiteral("imgMusicIcon")), Qt::LeftButton);
    QCOMPARE(rowIcon(1), icon);
    // The chosen picture is also stored in the user settings.
    QCOMPARE(m_user->audioIcon(), icon);
    QVERIFY(saveEnabled());
    QVERIFY(FileDialog::lastRequest().filter.startsWith(QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp)")));

    // A picture that cannot be loaded is reported, the row keeps its icon.
    QVERIFY(writeFile(path(QStringLiteral("pictures/broken.png")), "not a picture"));
    FileDialog::setNextFileName(path(QStringLiteral("pictures/broken.png")));
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(m_window->findChild<QWidget*>(QStringLiteral("imgMusicIcon")), Qt::LeftButton);
    // The broken picture is reported with a Critical box, answered by the queued Ok, and row 2
    // keeps the green picture.
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QCOMPARE(rowIcon(1), icon);
}

void TestFrmMain::saveProject()
{
    addRows(2);
    m_user->setApplicationName(QStringLiteral("Summer.2024"));
    // The empty name cancels the save dialog, so the project stays unsaved. The request the dialog
    // got is checked next.
    FileDialog::setNextFileName(QString());
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    QVERIFY(saveEnabled());
    QCOMPARE(FileDialog::lastRequest().kind, FileDialog::SaveFile);
    // The suggested folder is named after the application name without the part after its dot.
    QCOMPARE(FileDialog::lastRequest().directory, GetUserDataFolder() + QStringLiteral("Projects/Summer"));
    QCOMPARE(FileDialog::lastRequest().defaultSuffix, QStringLiteral("xml"));
    QCOMPARE(FileDialog::lastRequest().filter, QStringLiteral("Tunevane projects (*.xml);;All files (*)"));

    const QString file = path(QStringLiteral("saved/Summer.xml"));
    QDir().mkpath(path(QStringLiteral("saved")));
    FileDialog::setNextFileName(file);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    QVERIFY(!saveEnabled());
    // After the first save, the path, the title without extension and the clean state all follow
    // the chosen file, and the user settings remember it.
    QCOMPARE(m_window->projectPath(), file);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Summer[*]"));
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(m_user->saveProjectFile(), file);
    TMusicInfoPool read;
    TUser settings(path(QStringLiteral("ReadBack")));
    // The file is read back into separate settings, so the check does not depend on m_user.
    TProjectFile::Read(file, read, settings);
    QCOMPARE(read.list().size(), 2);
    QCOMPARE(settings.ApplicationName(), QStringLiteral("Summer.2024"));

    // A saved project is written again without a dialog.
    select({ 1 });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actMusicDown")));
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    QVERIFY(!saveEnabled());
    TProjectFile::Read(file, read, settings);
    // Row 1 moved down before the second save, so m2 now comes first in the file.
    QCOMPARE(read.list().at(0)->MusicName(), QStringLiteral("m2"));
}

void TestFrmMain::saveAsAsksBeforeOverwriting_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("Yes") << QMessageBox::Yes;
    QTest::newRow("No") << QMessageBox::No;
}

void TestFrmMain::saveAsAsksBeforeOverwriting()
{
    QFETCH(Answer, answer);
    addRows(1);
    const QString file = path(QStringLiteral("existing.xml"));
    // The earlier content tells whether the file was overwritten.
    QVERIFY(writeFile(file, "earlier"));
    FileDialog::setNextFileName(file);
    Dialogs::SetNextAnswer(answer);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgOverwriteProject, { file }));
    QCOMPARE(Dialogs::LastShownMessage().buttons, QMessageBox::Yes | QMessageBox::No);
    // No keeps the old content, and the project stays unsaved; Yes replaces the file and clears
    // the flag.
    QCOMPARE(readFile(file) == "earlier", answer == QMessageBox::No);
    QCOMPARE(saveEnabled(), answer == QMessageBox::No);
}

void TestFrmMain::loadProjectAnswers_data()
{
    // unsaved says whether rows were added after the last save. savedBefore says whether
    // Current.xml was saved first. answer is the reply to the save question, with NoButton meaning
    // no question is expected. chooseFile says whether the open dialog picks Other.xml or is
    // cancelled. loaded is the expected result.
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("savedBefore");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<bool>("loaded");

    // Without changes, no question is asked, and the open dialog alone decides the outcome.
    QTest::newRow("no changes") << false << false << QMessageBox::NoButton << true << true;
    QTest::newRow("no changes, dialog cancelled") << false << false << QMessageBox::NoButton << false << false;
    QTest::newRow("Cancel") << true << false << QMessageBox::Cancel << false << false;
    QTest::newRow("No") << true << false << QMessageBox::No << true << true;
    QTest::newRow("No, dialog cancelled") << true << false << QMessageBox::No << false << false;
    // Yes on a project that already has a path writes the three rows to Current.xml without a
    // dialog, then loads Other.
    QTest::newRow("Yes, saved project") << true << true << QMessageBox::Yes << true << true;
    // Yes on a project never saved opens the save dialog. The single empty name queued below
    // answers it, and nothing is loaded.
    QTest::newRow("Yes, save dialog cancelled") << true << false << QMessageBox::Yes << false << false;
}

void TestFrmMain::loadProjectAnswers()
{
    QFETCH(bool, unsaved);
    QFETCH(bool, savedBefore);
    QFETCH(Answer, answer);
    QFETCH(bool, chooseFile);
    QFETCH(bool, loaded);

    const QString other = writeProject(QStringLiteral("Other.xml"), { QStringLiteral("x1"), QStringLiteral("x2") });
    addRows(1);
    const QString current = path(QStringLiteral("Current.xml"));
    // The "no changes" rows also save, so they start from a clean saved project with one row.
    if (savedBefore || !unsaved) {
        FileDialog::setNextFileName(current);
        QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    }
    if (unsaved) {
        addRows(2);
    }
    const QStringList before = rowNames();
    // An answer is queued only where a question is expected, since an unused answer fails cleanup.
    if (answer != QMessageBox::NoButton) {
        Dialogs::SetNextAnswer(answer);
    }
    // Cancel ends the load before any file dialog, so no name is queued.
    if (answer != QMessageBox::Cancel) {
        FileDialog::setNextFileName(chooseFile ? other : QString());
    }
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actLoadProject")));

    if (answer != QMessageBox::NoButton) {
        const QString shown = Dialogs::ShownMessages().constLast().text;
        // The question names the project's file name, or "New project" when the project was never
        // saved, and offers Yes, No and Cancel.
        QCOMPARE(
            Dialogs::ShownMessages().constFirst().text,
            Msg(msgSaveBeforeLoad, { savedBefore ? QStringLiteral("Current.xml") : QStringLiteral("New project") }));
        QCOMPARE(Dialogs::ShownMessages().constFirst().buttons,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        Q_UNUSED(shown);
    }
    if (loaded) {
        QCOMPARE(rowNames(), QStringList({ QStringLiteral("x1"), QStringLiteral("x2") }));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Other[*]"));
        QCOMPARE(m_window->projectPath(), other);
        QCOMPARE(m_user->VersionCode(), 4);
        QCOMPARE(m_user->loadProjectFile(), other);
    } else {
        QCOMPARE(rowNames(), before);
    }
    // One row added before the save and two after: Yes wrote all three into Current.xml.
    if (answer == QMessageBox::Yes && savedBefore) {
        TMusicInfoPool read;
        TUser settings(path(QStringLiteral("ReadBack")));
        TProjectFile::Read(current, read, settings);
        QCOMPARE(read.list().size(), 3);
    }
    // What was unsaved stays unsaved unless another project took its place.
    QCOMPARE(saveEnabled(), unsaved && !loaded);
    QVERIFY(action("actExportProject")->isEnabled());
    QVERIFY(action("actLoadProject")->isEnabled());
    QVERIFY(action("actAddMusic")->isEnabled());
}

void TestFrmMain::loadKeepsMissingMusicsMarked()
{
    const QString project
        = writeProject(QStringLiteral("Missing.xml"), { QStringLiteral("here"), QStringLiteral("gone") });
    // The project still lists gone.mp3, but the file is deleted before the load.
    QVERIFY(QFile::remove(music(QStringLiteral("gone.mp3"))));
    FileDialog::setNextFileName(project);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actLoadProject")));
    // The missing music keeps its row in the order the file gives.
    QCOMPARE(rowNames(), QStringList({ QStringLiteral("here"), QStringLiteral("gone") }));
    // The status gives two rows with one missing.
    QCOMPARE(status(), Msg(msgStatusCountMissing, { 2, 1 }));
    QCOMPARE(list()->topLevelItem(1)->toolTip(0), Msg(msgMusicMissing, { path(QStringLiteral("musics/gone.mp3")) }));
    // The tooltip of the music still on disk differs from the missing one's.
    QVERIFY(list()->topLevelItem(0)->toolTip(0) != list()->topLevelItem(1)->toolTip(0));
}

void TestFrmMain::loadBrokenFileLeavesProject()
{
    addRows(2);
    FileDialog::setNextFileName(path(QStringLiteral("kept.xml")));
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    const QString broken = path(QStringLiteral("broken.xml"));
    // An unclosed XML fragment, which cannot be read as a project.
    QVERIFY(writeFile(broken, "<project><config>"));
    FileDialog::setNextFileName(broken);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actLoadProject")));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QVERIFY(Dialogs::LastShownMessage().text.contains(broken));
    // The failed load leaves the rows, the path and the clean state of the saved project, and the
    // commands stay usable.
    QCOMPARE(rowNames(), names({ 1, 2 }));
    QCOMPARE(m_window->projectPath(), path(QStringLiteral("kept.xml")));
    QVERIFY(!saveEnabled());
    QVERIFY(action("actExportProject")->isEnabled());
    QVERIFY(action("actLoadProject")->isEnabled());
    QVERIFY(action("actBuildApp")->isEnabled());
}

void TestFrmMain::aLoadThatDoesNotHappenKeepsTheChanges()
{
    // No to saving, then the open dialog cancelled: the edited list stays, and so does its unsaved flag.
    addRows(2);
    Dialogs::SetNextAnswer(QMessageBox::No);
    FileDialog::setNextFileName(QString());
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actLoadProject")));
    QCOMPARE(rowNames(), names({ 1, 2 }));
    QVERIFY(saveEnabled());
    // So the next New asks again instead of dropping the edits.
    Dialogs::SetNextAnswer(QMessageBox::Cancel);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actNewProject")));
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgSaveBeforeNew, { QStringLiteral("New project") }));
    QCOMPARE(rowNames(), names({ 1, 2 }));

    // The same with a file that is no project.
    const QString broken = path(QStringLiteral("broken.xml"));
    QVERIFY(writeFile(broken, "<project><config>"));
    // Two answers are consumed in the order the boxes appear: No to the save question, then Ok to
    // the error about the broken file.
    Dialogs::SetNextAnswer(QMessageBox::No);
    FileDialog::setNextFileName(broken);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actLoadProject")));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QCOMPARE(rowNames(), names({ 1, 2 }));
    QVERIFY(saveEnabled());
}

void TestFrmMain::aProjectWithoutAValidVersionCodeIsToldSo()
{
    const QString project = writeProject(QStringLiteral("Letters.xml"), { QStringLiteral("l1") });
    QByteArray xml = readFile(project);
    // writeProject stored version code 4 as CDATA; replacing it with letters makes the code
    // unreadable while the rest of the file stays valid.
    QVERIFY(xml.contains("<![CDATA[4]]>"));
    xml.replace("<![CDATA[4]]>", "<![CDATA[abc]]>");
    QVERIFY(writeFile(project, xml));
    FileDialog::setNextFileName(project);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actLoadProject")));
    // The load goes ahead with a warning naming the file, rather than failing.
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgProjectVersionCodeInvalid, { project }));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Warning);
    QCOMPARE(rowNames(), QStringList { QStringLiteral("l1") });
    // What the wizard shows is what the project now holds, and saving keeps it.
    QCOMPARE(m_user->VersionCode(), 1);
    QVERIFY(saveEnabled());
}

void TestFrmMain::projectsWrittenOnWindowsLoadWithTheirMusics()
{
    // A project from Windows lying beside its musics and icon.
    const QString folder = path(QStringLiteral("from windows/"));
    QVERIFY(writeFile(folder + QStringLiteral("Song One.mp3"), "ID3 one"));
    QVERIFY(writeFile(folder + QStringLiteral("two.wma"), "WMA two"));
    QImage cover(8, 8, QImage::Format_RGB32);
    cover.fill(Qt::red);
    QVERIFY(cover.save(folder + QStringLiteral("cover.png")));
    // The project records Windows paths that do not exist here. A music and an icon sit beside the
    // project under the same file names, and gone.mp3 is in neither place.
    QVERIFY(writeFile(folder + QStringLiteral("Windows.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><project><config>"
                      "<ApplicationName><![CDATA[Windows]]></ApplicationName><VersionCode><![CDATA[2]]></VersionCode>"
                      "</config><musics>"
                      "<music musicName=\"One\" musicIcon=\"C:\\Users\\me\\Pictures\\cover.png\">"
                      "<![CDATA[C:\\Users\\me\\Music\\Song One.mp3]]></music>"
                      "<music musicName=\"Two\" musicIcon=\"\"><![CDATA[D:\\two.wma]]></music>"
                      "<music musicName=\"Gone\" musicIcon=\"\"><![CDATA[C:\\Music\\gone.mp3]]></music>"
                      "</musics></project>"));
    FileDialog::setNextFileName(folder + QStringLiteral("Windows.xml"));
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actLoadProject")));
    QCOMPARE(rowNames(), QStringList({ QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Gone") }));
    // Each recorded path is resolved by its file name in the project's folder: the drive and
    // folders are dropped, so C:\...\Song One.mp3 becomes the folder's "Song One.mp3" and the
    // Pictures cover becomes the folder's cover.png.
    QCOMPARE(rowFile(0), folder + QStringLiteral("Song One.mp3"));
    QCOMPARE(rowIcon(0), folder + QStringLiteral("cover.png"));
    QCOMPARE(rowFile(1), folder + QStringLiteral("two.wma"));
    // One that is nowhere keeps the path it was recorded under, marked as missing.
    QCOMPARE(rowFile(2), QStringLiteral("C:\\Music\\gone.mp3"));
    // Three rows, of which only Gone is missing.
    QCOMPARE(status(), Msg(msgStatusCountMissing, { 3, 1 }));
}

void TestFrmMain::exitAndCloseAskAboutUnsavedChanges_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<Answer>("answer");
    // Six rows: Exit and the close box, each answered with Cancel, No and Yes.
    for (const char* how : { "Exit", "close box" }) {
        const QByteArray row(how);
        QTest::newRow(row + ", Cancel") << QString::fromLatin1(how) << QMessageBox::Cancel;
        QTest::newRow(row + ", No") << QString::fromLatin1(how) << QMessageBox::No;
        QTest::newRow(row + ", Yes") << QString::fromLatin1(how) << QMessageBox::Yes;
    }
}

void TestFrmMain::exitAndCloseAskAboutUnsavedChanges()
{
    QFETCH(QString, how);
    QFETCH(Answer, answer);
    addRows(2);
    // A setting changed in this session.
    m_user->setAndroidSdk(path(QStringLiteral("sdk/")));
    const QString project = path(QStringLiteral("Kept.xml"));
    Dialogs::SetNextAnswer(answer);
    // Yes on a project never saved opens the save dialog, so the file name is queued only then.
    if (answer == QMessageBox::Yes) {
        FileDialog::setNextFileName(project);
    }
    if (how == QLatin1String("Exit")) {
        QVERIFY(triggerAction(m_window.get(), QStringLiteral("actExit")));
    } else {
        // close returns false when closing is refused. The check fails only when the window closed
        // although the answer was Cancel.
        QVERIFY(!m_window->close() || answer != QMessageBox::Cancel);
    }
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgSaveBeforeQuit, { QStringLiteral("New project") }));
    QCOMPARE(Dialogs::LastShownMessage().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The window stays visible only on Cancel.
    QCOMPARE(m_window->isVisible(), answer == QMessageBox::Cancel);
    // The rows are still there either way, since the window object itself is not destroyed.
    QCOMPARE(rowNames(), names({ 1, 2 }));
    // Only Yes writes the project file.
    QCOMPARE(QFileInfo::exists(project), answer == QMessageBox::Yes);
    // Whoever closes keeps the session's settings.
    TUser saved(TUser::DefaultBasePath());
    saved.LoadConfigs();
    QCOMPARE(saved.androidSdk() == path(QStringLiteral("sdk/")), answer != QMessageBox::Cancel);
}

void TestFrmMain::newProjectAnswers_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("reset");

    // Only the "no changes" row skips the question; the other rows add a row after the save, so
    // New asks.
    QTest::newRow("no changes") << false << QMessageBox::NoButton << true;
    QTest::newRow("Cancel") << true << QMessageBox::Cancel << false;
    QTest::newRow("No") << true << QMessageBox::No << true;
    QTest::newRow("Yes") << true << QMessageBox::Yes << true;
}

void TestFrmMain::newProjectAnswers()
{
    QFETCH(bool, unsaved);
    QFETCH(Answer, answer);
    QFETCH(bool, reset);

    addRows(2);
    const QString file = path(QStringLiteral("New.xml"));
    FileDialog::setNextFileName(file);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    // The name is changed after the save, so New must reset it to the default.
    m_user->setApplicationName(QStringLiteral("Mine"));
    if (unsaved) {
        addRows(1);
    }
    if (answer != QMessageBox::NoButton) {
        Dialogs::SetNextAnswer(answer);
    }
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actNewProject")));
    if (answer != QMessageBox::NoButton) {
        // The question names the saved file, New.xml.
        QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgSaveBeforeNew, { QStringLiteral("New.xml") }));
    }
    if (reset) {
        QCOMPARE(list()->topLevelItemCount(), 0);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("New project[*]"));
        QCOMPARE(m_window->projectPath(), QString());
        QCOMPARE(m_user->ApplicationName(), QStringLiteral("New music"));
        // A reset brings back the defaults: empty list, no path, the default name and version code
        // 1, with Export off because the list is empty.
        QCOMPARE(m_user->VersionCode(), 1);
        QVERIFY(!saveEnabled());
        QVERIFY(!action("actExportProject")->isEnabled());
        QCOMPARE(status(), Msg(msgStatusCount, { 0 }));
    } else {
        QCOMPARE(list()->topLevelItemCount(), 3);
        QVERIFY(saveEnabled());
    }
    TMusicInfoPool read;
    TUser settings(path(QStringLiteral("ReadBack")));
    TProjectFile::Read(file, read, settings);
    // Only Yes saves the third row into New.xml, without a dialog since the file already has a
    // path; otherwise the file keeps its two rows.
    QCOMPARE(read.list().size(), answer == QMessageBox::Yes ? 3 : 2);
}

void TestFrmMain::exportAndImportThroughWindow()
{
    const QString a = path(QStringLiteral("pics/a/cover.png"));
    const QString b = path(QStringLiteral("pics/b/cover.png"));
    // Both pictures are called cover.png but have different content, so the package must keep them
    // apart.
    QVERIFY(writeFile(a, "picture A"));
    QVERIFY(writeFile(b, "picture B"));
    addRows(2);
    list()->topLevelItem(0)->setData(0, Qt::UserRole + 2, a);
    list()->topLevelItem(1)->setData(0, Qt::UserRole + 2, b);
    // The name has a colon, while the package is named MySongs.aup.
    m_user->setApplicationName(QStringLiteral("My:Songs"));
    const QString package = path(QStringLiteral("out/MySongs.aup"));
    QDir().mkpath(path(QStringLiteral("out")));
    FileDialog::setNextFileName(package);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actExportProject")));
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgPackageWritten, { package }));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Information);
    // Export also writes the project beside the package, under the package's base name, and that
    // file becomes the open project.
    QCOMPARE(m_window->projectPath(), path(QStringLiteral("out/MySongs.xml")));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("out/MySongs.xml"))));
    QCOMPARE(m_user->savePackageFile(), package);

    // Exporting onto it again asks, naming the package; No writes nothing.
    const QByteArray packed = readFile(package);
    FileDialog::setNextFileName(package);
    Dialogs::SetNextAnswer(QMessageBox::No);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actExportProject")));
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgReplacePackage, { package }));
    QCOMPARE(readFile(package), packed);

    // The originals vanish; the import finds every file in its own folder.
    QVERIFY(QDir(path(QStringLiteral("pics"))).removeRecursively());
    QVERIFY(QDir(path(QStringLiteral("musics"))).removeRecursively());
    // The project still counts as unsaved here, so the import first asks about saving: the first
    // queued No answers that question, and Ok answers the notice of where the package was
    // unpacked.
    QVERIFY(saveEnabled());
    FileDialog::setNextFileName(package);
    Dialogs::SetNextAnswer(QMessageBox::No);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actImportProject")));
    const QString importFolder = GetUserDataFolder() + QStringLiteral("Musics/MySongs");
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgProjectUnpacked, { importFolder }));
    QCOMPARE(list()->topLevelItemCount(), 2);
    // Each icon's content comes back from the package, though both files had the same name and the
    // originals are deleted.
    QCOMPARE(readFile(rowIcon(0)), QByteArray("picture A"));
    QCOMPARE(readFile(rowIcon(1)), QByteArray("picture B"));
    QVERIFY(rowFile(0).startsWith(importFolder));
    // The title follows the project file the import produced.
    QCOMPARE(m_window->windowTitle(), QFileInfo(m_window->projectPath()).completeBaseName() + QStringLiteral("[*]"));
    // As after Load: nothing unsaved, and the project can be exported again.
    QVERIFY(!saveEnabled());
    QVERIFY(action("actExportProject")->isEnabled());

    // Importing it again asks before replacing the folder.
    FileDialog::setNextFileName(package);
    // A second import into the same folder asks first; No stops it.
    Dialogs::SetNextAnswer(QMessageBox::No);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actImportProject")));
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgReplaceImportFolder, { importFolder }));
}

void TestFrmMain::exportNeverReplacesAnotherProjectUnasked()
{
    // The package goes beside another project of the same name.
    addRows(1);
    FileDialog::setNextFileName(path(QStringLiteral("mine/Songs.xml")));
    QDir().mkpath(path(QStringLiteral("mine")));
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    const QString other = path(QStringLiteral("shared/Songs.xml"));
    // Another project of the same name in the target folder; exporting Songs.aup there would write
    // Songs.xml beside it.
    QVERIFY(writeFile(other, "someone else's project"));
    const QString package = path(QStringLiteral("shared/Songs.aup"));
    FileDialog::setNextFileName(package);
    Dialogs::SetNextAnswer(QMessageBox::No);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actExportProject")));
    // The question names that other project file. No writes neither it nor the package, and the
    // open project stays mine/Songs.xml.
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgOverwriteProject, { other }));
    QCOMPARE(readFile(other), QByteArray("someone else's project"));
    QVERIFY(!QFileInfo::exists(package));
    QCOMPARE(m_window->projectPath(), path(QStringLiteral("mine/Songs.xml")));

    // Yes replaces it, as asked.
    FileDialog::setNextFileName(package);
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actExportProject")));
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgPackageWritten, { package }));
    QVERIFY(QFileInfo::exists(package));
    // After Yes, the project beside the package becomes the open one.
    QCOMPARE(m_window->projectPath(), other);
    // Its own project file is replaced without a question: only the package is asked about.
    FileDialog::setNextFileName(package);
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actExportProject")));
    // Five messages in all: overwrite answered No, overwrite answered Yes, package written,
    // replace package, package written. The fourth, at index 3, is the only question of the third
    // export.
    QCOMPARE(Dialogs::ShownMessages().size(), 5);
    QCOMPARE(Dialogs::ShownMessages().at(3).text, Msg(msgReplacePackage, { package }));
}

void TestFrmMain::hostileImportShowsMessage()
{
    addRows(1);
    FileDialog::setNextFileName(path(QStringLiteral("kept.xml")));
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSaveProject")));
    const QString package = path(QStringLiteral("evil.aup"));
    int error = 0;
    // libzip builds the package directly, so its entry names can hold what the window's own export
    // would not produce.
    zip_t* archive = zip_open(QFile::encodeName(package).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive != nullptr);
    // Static, because libzip reads a buffer source with no free flag only when zip_close writes
    // the archive; the buffer must outlive the calls before it. The size leaves out the
    // terminating NUL.
    static const char xml[] = "<project><config/><musics/></project>";
    zip_file_add(archive, "evil.xml", zip_source_buffer(archive, xml, sizeof xml - 1, 0), 0);
    // An entry whose name leads out of the unpack folder.
    zip_file_add(archive, "../escaped.mp3", zip_source_buffer(archive, xml, sizeof xml - 1, 0), 0);
    QCOMPARE(zip_close(archive), 0);

    FileDialog::setNextFileName(package);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actImportProject")));
    // The import is refused with a Critical box that names the entry. Neither a file outside the
    // folder nor the import folder itself is left behind.
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QVERIFY(Dialogs::LastShownMessage().text.contains(QStringLiteral("../escaped.mp3")));
    QVERIFY(!QFileInfo::exists(GetUserDataFolder() + QStringLiteral("Musics/escaped.mp3")));
    QVERIFY(!QFileInfo::exists(GetUserDataFolder() + QStringLiteral("Musics/evil")));
    // The saved project is untouched and import remains available.
    QCOMPARE(rowNames(), names({ 1 }));
    QCOMPARE(m_window->projectPath(), path(QStringLiteral("kept.xml")));
    QVERIFY(action("actImportProject")->isEnabled());
}

void TestFrmMain::openFileFromOutside()
{
    const QString project = writeProject(QStringLiteral("Outside.xml"), { QStringLiteral("o1") });
    addRows(1);
    // With an unsaved row, opening from outside asks first; Cancel keeps the list as it is.
    Dialogs::SetNextAnswer(QMessageBox::Cancel);
    m_window->OpenProjectFile(project);
    QCOMPARE(rowNames(), names({ 1 }));
    Dialogs::SetNextAnswer(QMessageBox::No);
    // No drops the edits and loads the file. The project is then clean, so the next outside open
    // asks nothing.
    m_window->OpenProjectFile(project);
    QCOMPARE(rowNames(), QStringList { QStringLiteral("o1") });
    QCOMPARE(m_window->projectPath(), project);
    QVERIFY(!saveEnabled());
    QVERIFY(action("actExportProject")->isEnabled());

    // While a modal window is open, the file waits for it to close.
    const QString later = writeProject(QStringLiteral("Later.xml"), { QStringLiteral("l1") });
    // The callback runs while the About box is open. Opening a file then must not load it yet; the
    // path stays Outside.xml until the box is closed.
    auto done = whenModalShown([this, &later](QWidget* about) {
        m_window->OpenProjectFile(later);
        QCOMPARE(m_window->projectPath(), path(QStringLiteral("Outside.xml")));
        about->close();
    });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAbout")));
    QVERIFY(*done);
    // Once the modal box is closed, the waiting file loads, which the retry waits for.
    QTRY_COMPARE(m_window->projectPath(), later);
}

void TestFrmMain::buildPoolTakesEveryRowWithoutTheDefaultIcon()
{
    // A missing music goes to the wizard too, which names it before it builds.
    addRows(3);
    list()->topLevelItem(1)->setData(0, Qt::UserRole + 2, path(QStringLiteral("own.png")));
    QVERIFY(QFile::remove(music(QStringLiteral("m3.mp3"))));
    // The pool holds all three rows in list order, including m3, whose file is deleted.
    const auto pool = m_window->BuildMusicPool();
    QCOMPARE(pool->list().size(), 3);
    QCOMPARE(pool->list().at(2)->MusicFile(), path(QStringLiteral("musics/m3.mp3")));
    // A row with the default icon gets an empty icon in the pool; a row with its own picture keeps
    // that path.
    QCOMPARE(pool->list().at(0)->MusicIcon(), QString());
    QCOMPARE(pool->list().at(1)->MusicIcon(), path(QStringLiteral("own.png")));
    QCOMPARE(pool->list().at(1)->MusicName(), QStringLiteral("m2"));
}

void TestFrmMain::preview_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("command");
    // FILE stands for the fixture's path.
    const auto sox = [](const char* rate) {
        // WAV uses 22050 samples per second, and the other sox rows use 44100; sox picks the
        // format from the file extension. The tone lasts four seconds.
        return QStringList { QStringLiteral("sox"),     QStringLiteral("-n"),   QStringLiteral("-r"),
                             QString::fromLatin1(rate), QStringLiteral("FILE"), QStringLiteral("synth"),
                             QStringLiteral("4"),       QStringLiteral("sine"), QStringLiteral("440") };
    };
    const auto ffmpeg = [](const char* codec) {
        // sox cannot write WMA or Opus here, so ffmpeg's lavfi sine source is encoded with the
        // named codec.
        return QStringList { QStringLiteral("ffmpeg"),
                             QStringLiteral("-v"),
                             QStringLiteral("error"),
                             QStringLiteral("-f"),
                             QStringLiteral("lavfi"),
                             QStringLiteral("-i"),
                             QStringLiteral("sine=frequency=440:duration=4"),
                             QStringLiteral("-c:a"),
                             QString::fromLatin1(codec),
                             QStringLiteral("FILE") };
    };
    QTest::newRow("WAV") << QStringLiteral("tone.wav") << sox("22050");
    QTest::newRow("MP3") << QStringLiteral("tone.mp3") << sox("44100");
    QTest::newRow("WMA") << QStringLiteral("tone.wma") << ffmpeg("wmav2");
    QTest::newRow("FLAC") << QStringLiteral("tone.flac") << sox("44100");
    QTest::newRow("Ogg Vorbis") << QStringLiteral("tone.ogg") << sox("44100");
    QTest::newRow("Opus") << QStringLiteral("tone.opus") << ffmpeg("libopus");
}

void TestFrmMain::preview()
{
    QFETCH(QString, name);
    QFETCH(QStringList, command);
    const QString file = path(name);
    // The placeholder is replaced by the real path before the tool runs; the first entry is the
    // program and the rest its arguments.
    command.replaceInStrings(QStringLiteral("FILE"), file);
    const ToolRun made = runTool(command.constFirst(), command.mid(1));
    QVERIFY2(made.exitCode == 0 && QFileInfo::exists(file), qPrintable(made.output));

    FileDialog::setNextFileNames({ file });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusic")));
    select({ 1 });
    auto* progress = m_window->findChild<QSlider*>(QStringLiteral("tbMusic"));
    // The bar is disabled until something plays.
    QVERIFY(!progress->isEnabled());
    // The furthest the bar went, and whether the music played to its end: on a busy machine it may be over, and
    // the bar back at 0, before the bar is looked at.
    int furthest = 0;
    bool ended = false;
    connect(progress, &QSlider::valueChanged, this, [&furthest](int value) { furthest = std::max(furthest, value); });
    connect(m_window->findChild<QMediaPlayer*>(QStringLiteral("mpMusic")), &QMediaPlayer::mediaStatusChanged, this,
            [&ended](QMediaPlayer::MediaStatus status) { ended = ended || status == QMediaPlayer::EndOfMedia; });
    // Play swaps the strip: the Play action hides and the Stop action and button show.
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actPlayMusic")));
    QVERIFY(!action("actPlayMusic")->isVisible());
    QVERIFY(action("actStopMusic")->isVisible());
    QVERIFY(m_window->findChild<QWidget*>(QStringLiteral("btnStopMusic"))->isVisible());
    // Waits up to 15 seconds for the bar to pass 5 or the music to end; on a busy machine either
    // can come first. No error box may appear for a real music.
    QTRY_VERIFY_WITH_TIMEOUT(furthest > 5 || ended, 15000);
    QVERIFY(Dialogs::ShownMessages().isEmpty());

    // A double click on another row switches to its music.
    FileDialog::setNextFileNames({ music(QStringLiteral("other.mp3")) });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusic")));
    select({ 2 });
    const QRect second = list()->visualItemRect(list()->topLevelItem(1));
    Dialogs::SetNextAnswer(QMessageBox::Ok); // "other.mp3" holds no music: the player reports it
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    auto* player = m_window->findChild<QMediaPlayer*>(QStringLiteral("mpMusic"));
    // The double click switches the player's source to the second row's file.
    QTRY_COMPARE(player->source(), QUrl::fromLocalFile(music(QStringLiteral("other.mp3"))));
    QVERIFY(action("actStopMusic")->isVisible());
    // The player's error box about other.mp3 must have taken its Ok before the message is checked.
    QTRY_COMPARE(Dialogs::PendingAnswers(), 0);
    QVERIFY(Dialogs::LastShownMessage().text.contains(QStringLiteral("other.mp3")));

    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actStopMusic")));
    // Stop puts the bar back to 0, swaps the strip back to Play, and leaves the player stopped.
    QCOMPARE(progress->value(), 0);
    QVERIFY(action("actPlayMusic")->isVisible());
    QVERIFY(!action("actStopMusic")->isVisible());
    QCOMPARE(m_window->findChild<QMediaPlayer*>(QStringLiteral("mpMusic"))->playbackState(),
             QMediaPlayer::StoppedState);
}

void TestFrmMain::previewSeeksShowsTimeAndEnds()
{
    // A minute long, so that it still plays while it is looked at; the bar then takes it to its end.
    const QString file = path(QStringLiteral("minute.wav"));
    // A sixty-second tone at 8000 samples per second.
    const ToolRun made
        = runTool(QStringLiteral("sox"),
                  { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), file, QStringLiteral("synth"),
                    QStringLiteral("60"), QStringLiteral("sine"), QStringLiteral("440") });
    QVERIFY2(made.exitCode == 0, qPrintable(made.output));
    FileDialog::setNextFileNames({ file });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusic")));
    select({ 1 });
    auto* bar = m_window->findChild<QSlider*>(QStringLiteral("tbMusic"));
    auto* time = m_window->findChild<QLabel*>(QStringLiteral("lblPlayTime"));
    auto* player = m_window->findChild<QMediaPlayer*>(QStringLiteral("mpMusic"));
    QVERIFY(!bar->isEnabled());
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actPlayMusic")));
    // Elapsed and total time.
    QTRY_VERIFY_WITH_TIMEOUT(time->text().endsWith(QLatin1String(" / 1:00")), 15000);
    // The elapsed part starts at 0: minutes, as the total does.
    QVERIFY(time->text().startsWith(QLatin1String("0:")));
    QTRY_VERIFY(bar->isEnabled());

    // The bar seeks: to its end, by the keyboard as by the mouse.
    bar->setFocus();
    // End moves the bar to its maximum, which seeks. The player's position is in milliseconds, so
    // 55000 is the last five seconds of the minute, unless the music has already ended.
    QTest::keyClick(bar, Qt::Key_End);
    QTRY_VERIFY(player->position() >= 55000 || action("actPlayMusic")->isVisible());

    // At the end the strip is back to "Play music".
    QTRY_VERIFY_WITH_TIMEOUT(action("actPlayMusic")->isVisible(), 15000);
    QVERIFY(!action("actStopMusic")->isVisible());
    QVERIFY(m_window->findChild<QWidget*>(QStringLiteral("btnPlayMusic"))->isVisible());
    // At the end of the music the bar is reset and disabled, and the time label is emptied, as
    // before playing.
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isEnabled());
    QCOMPARE(time->text(), QString());
    QVERIFY(Dialogs::ShownMessages().isEmpty());
    // And plays again.
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actPlayMusic")));
    QVERIFY(action("actStopMusic")->isVisible());
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actStopMusic")));
}

void TestFrmMain::aMissingDefaultMusicIconLeavesTheWindowWorking()
{
    // The window is destroyed first, so the new one is built with the altered program folder.
    m_window.reset();
    // A program folder whose music icon went missing.
    const QString program = path(QStringLiteral("program/"));
    for (const QString& part : { QStringLiteral("Language"), QStringLiteral("Icons") }) {
        // Only the language and icon folders are copied; the default music icon is then deleted
        // from the copy.
        QVERIFY(CopyFolderTree(programDir() + part, program + part));
    }
    QVERIFY(QFile::remove(program + QStringLiteral("Icons/music_icon.png")));
    SetProgramFolder(program);
    // ErrorOf gathers any failure raised in the block, so the build folder can be set back before
    // the result is checked.
    const std::optional<QString> error = ErrorOf([this] {
        m_window = std::make_unique<TfrmMain>();
        m_window->show();
        addRows(2);
        select({ 1 });
        // Selecting a row and then clearing the selection makes the window show a row and go back
        // to no selection.
        select({});
    });
    // Set back before the checks, so that a failure does not leave later cases with the altered
    // folder.
    useProgramFolderOfBuild();
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QVERIFY(Dialogs::ShownMessages().isEmpty());
    QCOMPARE(list()->topLevelItemCount(), 2);
}

void TestFrmMain::whereNothingOpensALinkItsPlaceIsNamed()
{
    // The offscreen platform has no program that opens files or addresses.
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actHelp")));
    // The help index is opened as a file inside the program folder; the box names that path.
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgNoProgramToOpen, { GetProgramFolder() + Msg(msgHelpIndex) }));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Information);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actContact")));
    QVERIFY2(Dialogs::LastShownMessage().text.contains(QLatin1String("https://")),
             qPrintable(Dialogs::LastShownMessage().text));

    // Where one is found, nothing is said.
    UrlCatcher catcher;
    // The catcher takes file URLs through its open slot and is unregistered right after, so other
    // cases go back to the platform's handling.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actHelp")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl::fromLocalFile(GetProgramFolder() + Msg(msgHelpIndex)) });
    // The found help page adds no box; the two messages shown are the earlier ones for Help and
    // Contact.
    QCOMPARE(Dialogs::ShownMessages().size(), 2);
}

void TestFrmMain::aboutBox()
{
    // whenModalShown runs the callback once the About box is shown modally, and done reports
    // afterwards that it ran.
    auto done = whenModalShown([](QWidget* about) {
        QCOMPARE(about->findChild<QLabel*>(QStringLiteral("lblProductName"))->text(), QStringLiteral("Tunevane"));
        QVERIFY(about->findChild<QLabel*>(QStringLiteral("lblVersion"))->text().contains(GetVersionString().trimmed()));
        QVERIFY(
            about->findChild<QLabel*>(QStringLiteral("lblWebAddress"))->text().contains(QStringLiteral("https://")));
        // The licences: Tunevane's, the player's that goes into every app, and the libraries'.
        const QString licences = about->findChild<QTextBrowser*>(QStringLiteral("txtLicences"))->toPlainText();
        for (const char* text : { "Apache License 2.0", "BSD Zero Clause", "FFmpeg", "OpenSSL" }) {
            QVERIFY2(licences.contains(QLatin1String(text)), text);
        }
        auto* quit = about->findChild<QPushButton*>(QStringLiteral("btnQuit"));
        QCOMPARE(quit->text(), QStringLiteral("Close"));
        // The Close button must end the modal box, or the trigger below would not return.
        QTest::mouseClick(quit, Qt::LeftButton);
    });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAbout")));
    QVERIFY(*done);
}

void TestFrmMain::buildOpensWizard()
{
    addRows(2);
    select({ 1 });
    m_user->setApplicationName(QStringLiteral("Renamed in the wizard"));
    QString shownTitle;
    auto done = whenModalShown([&shownTitle](QWidget* wizard) {
        // The wizard is recognised by its object name and closed at once.
        shownTitle = wizard->objectName();
        wizard->close();
    });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actBuildApp")));
    QVERIFY(*done);
    QCOMPARE(shownTitle, QStringLiteral("frmPublish"));
    // The title names the project, not the app.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("New project[*]"));
}

void TestFrmMain::sdkDialog()
{
    QString shown;
    auto done = whenModalShown([&shown](QWidget* dialog) {
        shown = dialog->objectName();
        dialog->close();
    });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSetAndroidSDK")));
    QVERIFY(*done);
    QCOMPARE(shown, QStringLiteral("frmSetAndroidSDK"));
}

void TestFrmMain::everyShortcutTriggersItsCommand_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("command");
    // Each row names the key sequence, the action it must trigger, the control focused while
    // pressing it, and whether Stop stands in place of Play.
    QTest::addColumn<QString>("focus"); // the control that has the focus as the keys are pressed
    QTest::addColumn<bool>("playing");

    const QList<std::tuple<const char*, const char*>> keys {
        { "Ins", "actAddMusic" },
        { "Ctrl+Shift+A", "actAddMusic" },
        { "Ctrl+Shift+F", "actAddMusicFolder" },
        { "Ctrl+N", "actNewProject" },
        { "Ctrl+O", "actLoadProject" },
        { "Ctrl+L", "actLoadProject" },
        { "Ctrl+S", "actSaveProject" },
        { "Ctrl+E", "actExportProject" },
        { "Ctrl+I", "actImportProject" },
        { "Ctrl+Q", "actExit" },
        { "Ctrl+P", "actPlayMusic" },
        { "Ctrl+Shift+P", "actSetMusicIcon" },
        { "Ctrl+Up", "actMusicUp" },
        { "Ctrl+Down", "actMusicDown" },
        { "Del", "actDeleteMusic" },
        { "Ctrl+Shift+Del", "actClearMusic" },
        { "Ctrl+B", "actBuildApp" },
        { "F1", "actHelp" },
    };
    // Eighteen pairs, each pressed in the list; fifteen of them also in the name box; plus one row
    // for Ctrl+P while playing, for 34 rows.
    for (const auto& [sequence, command] : keys) {
        QTest::addRow("%s in the list", sequence)
            << QString::fromLatin1(sequence) << QString::fromLatin1(command) << QStringLiteral("lvMusics") << false;
        // Keys that a text box keeps for its text are the box's there.
        if (QByteArray(sequence) != "Del" && QByteArray(sequence) != "Ctrl+Up" && QByteArray(sequence) != "Ctrl+Down") {
            QTest::addRow("%s in the name box", sequence)
                << QString::fromLatin1(sequence) << QString::fromLatin1(command) << QStringLiteral("edtMusicName")
                << false;
        }
    }
    // While a music plays, Play is hidden and therefore disabled, so Ctrl+P reaches Stop.
    QTest::newRow("Ctrl+P while playing")
        << QStringLiteral("Ctrl+P") << QStringLiteral("actStopMusic") << QStringLiteral("lvMusics") << true;
}

void TestFrmMain::everyShortcutTriggersItsCommand()
{
    QFETCH(QString, keys);
    QFETCH(QString, command);
    QFETCH(QString, focus);
    QFETCH(bool, playing);

    addRows(3);
    select({ 2 });
    // The playing state is set by hand, by showing one of the two actions, without playing
    // anything.
    action("actPlayMusic")->setVisible(!playing);
    action("actStopMusic")->setVisible(playing);
    // What the commands do is tested on its own: here only that the keys reach them.
    for (QAction* each : m_window->findChildren<QAction*>()) {
        // Cutting every triggered connection to the window keeps the commands from opening dialogs
        // or changing the list; the spies below still see the signal.
        disconnect(each, &QAction::triggered, m_window.get(), nullptr);
    }
    QSignalSpy triggered(action(qPrintable(command)), &QAction::triggered);
    std::vector<std::unique_ptr<QSignalSpy>> others;
    // A spy on every other action shows that the keys trigger only the intended command.
    for (QAction* each : m_window->findChildren<QAction*>()) {
        if (each->objectName() != command) {
            others.push_back(std::make_unique<QSignalSpy>(each, &QAction::triggered));
        }
    }
    auto* target = m_window->findChild<QWidget*>(focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    // The keys go to the window handle, so Qt routes them as a real key press to the focused
    // control and the shortcuts.
    QTest::keySequence(m_window->windowHandle(), QKeySequence(keys));
    QCOMPARE(triggered.count(), 1);
    for (const auto& other : others) {
        QCOMPARE(other->count(), 0);
    }
}

void TestFrmMain::theListsKeysPlayRenameAndRemove()
{
    // Row 1 is an eight-second tone that really plays; row 2 is a fixture that only needs to
    // exist.
    FileDialog::setNextFileNames({ tone(QStringLiteral("tone.wav"), "8"), music(QStringLiteral("m2.mp3")) });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusic")));
    select({ 1 });
    focusList();
    auto* player = m_window->findChild<QMediaPlayer*>(QStringLiteral("mpMusic"));

    // Enter plays the row as a double click does; Space stops and plays again.
    QTest::keyClick(list(), Qt::Key_Return);
    // Enter plays the selected row at once: the source is set and Stop shows.
    QCOMPARE(player->source(), QUrl::fromLocalFile(path(QStringLiteral("tone.wav"))));
    QVERIFY(action("actStopMusic")->isVisible());
    // Each Space swaps between stop and play: stopped after the first press, playing after the
    // second, stopped after the third.
    QTest::keyClick(list(), Qt::Key_Space);
    QVERIFY(action("actPlayMusic")->isVisible());
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    QTest::keyClick(list(), Qt::Key_Space);
    QVERIFY(action("actStopMusic")->isVisible());
    QTest::keyClick(list(), Qt::Key_Space);
    QVERIFY(action("actPlayMusic")->isVisible());

    // F2 renames: the name box takes the focus with its text selected, and typing replaces the name.
    auto* name = m_window->findChild<QLineEdit*>(QStringLiteral("edtMusicName"));
    QTest::keyClick(list(), Qt::Key_F2);
    QTRY_VERIFY(name->hasFocus());
    // F2 selects the whole name, tone, so typing replaces it.
    QCOMPARE(name->selectedText(), QStringLiteral("tone"));
    QTest::keyClicks(name, QStringLiteral("Morning"));
    QCOMPARE(rowNames().constFirst(), QStringLiteral("Morning"));

    // Delete in the name box deletes a letter, not the row.
    name->setCursorPosition(0);
    // With the cursor before the first letter, Delete removes the M, and the row follows the box.
    QTest::keySequence(m_window->windowHandle(), QKeySequence(QKeySequence::Delete));
    QCOMPARE(rowNames(), QStringList({ QStringLiteral("orning"), QStringLiteral("m2") }));

    // Delete in the list removes the selected row, once the person agrees.
    focusList();
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    QTest::keySequence(m_window->windowHandle(), QKeySequence(QKeySequence::Delete));
    // Delete in the list asks for confirmation, answered Yes, and removes the selected first row.
    QCOMPARE(Dialogs::LastMessage(), Msg(msgRemoveSelected));
    QCOMPARE(rowNames(), QStringList { QStringLiteral("m2") });
    // The focus stays in the list, on what is left.
    QVERIFY(list()->hasFocus());
}

void TestFrmMain::tabReachesEveryControlAndEachHasAName()
{
    addRows(3);
    select({ 2 });
    focusList();
    // The shared checks list any keyboard problems found on the window, and the case fails with
    // that list.
    VERIFY_NONE(keyboardProblems(m_window.get()));
    // The controls that once refused the focus, or could be used by mouse only.
    const QStringList order = tabOrder(m_window.get());
    for (const char* name : { "lvMusics", "edtMusicName", "imgMusicIcon", "btnAddMusics", "btnSelAddWay",
                              "btnLoadMagazine", "btnSaveMagazine", "btnBuild", "btnHelp", "btnMoveupMusic",
                              "btnMovedownMusic", "btnDeleteMusic", "btnClearMusic", "btnPlayMusic" }) {
        QVERIFY2(order.contains(QLatin1String(name)), name);
    }

    // Alt+letter: no two buttons or labels share one, and none takes a menu's.
    VERIFY_NONE(mnemonicClashes(m_window.get()));
    QStringList clashes;
    for (QAction* menu : m_window->menuBar()->actions()) {
        // The Alt letter of each menu bar entry.
        const QKeySequence letter = QKeySequence::mnemonic(menu->text());
        for (QWidget* widget : m_window->findChildren<QWidget*>()) {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            auto* label = qobject_cast<QLabel*>(widget);
            // A label's letter counts only when it has a buddy, since in Qt a label without a
            // buddy has no working mnemonic.
            const QString text = button ? button->text() : label && label->buddy() ? label->text() : QString();
            if (widget->isVisible() && !text.isEmpty() && QKeySequence::mnemonic(text) == letter) {
                // A clash is recorded as the menu's text and the widget's object name; only
                // visible widgets count.
                clashes.append(menu->text() + QStringLiteral(" / ") + widget->objectName());
            }
        }
    }
    VERIFY_NONE(clashes);
}

void TestFrmMain::theWindowShowsTheMusic()
{
    // Empty, the list says how to fill it.
    auto* hint = m_window->findChild<QLabel*>(QStringLiteral("lblEmptyList"));
    // The empty list shows a hint on how to fill it; adding rows hides it and marks the window
    // modified.
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), Msg(msgEmptyListHint));

    const QString picture = path(QStringLiteral("cover.png"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(picture));
    // Tones of 3 and 65 seconds, so their lengths show as 0:03 and 1:05.
    FileDialog::setNextFileNames({ tone(QStringLiteral("three.wav"), "3"), tone(QStringLiteral("five.wav"), "65") });
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actAddMusic")));
    QVERIFY(!hint->isVisible());
    QVERIFY(m_window->isWindowModified());

    // A row shows the file's name, its folder in the tip, the icon's picture and the music's length.
    QTreeWidgetItem* first = list()->topLevelItem(0);
    QCOMPARE(first->text(0), QStringLiteral("three.wav"));
    QCOMPARE(first->toolTip(0), path(QStringLiteral("three.wav")));
    // The lengths are retried for up to 30 seconds, because they appear only after the row is
    // added.
    QTRY_COMPARE_WITH_TIMEOUT(first->text(2), QStringLiteral("0:03"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(list()->topLevelItem(1)->text(2), QStringLiteral("1:05"), 30000);
    select({ 1 });
    FileDialog::setNextFileName(picture);
    QVERIFY(triggerAction(m_window.get(), QStringLiteral("actSetMusicIcon")));
    QCOMPARE(rowIcon(0), picture);
    QVERIFY(!first->icon(1).isNull());
    // The centre pixel of the 16 by 16 icon must be the picture's colour, which shows the picture
    // itself is drawn and not a generic icon.
    QCOMPARE(first->icon(1).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::darkCyan));

    // The status bar: how many, how long, and about how large the app will be: at least the music's 2.9 MB.
    auto* summary = m_window->findChild<QLabel*>(QStringLiteral("statSummary"));
    // The summary starts with the total length, 3 plus 65 seconds, shown as 1:08.
    QTRY_VERIFY2(summary->text().startsWith(QStringLiteral("1:08 of music;")), qPrintable(summary->text()));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("about (\\d+) MB$")).match(summary->text());
    QVERIFY2(size.hasMatch(), qPrintable(summary->text()));
    // The size estimate in whole MB is captured from the end of the summary and must be at least
    // 3.
    QVERIFY2(size.captured(1).toInt() >= 3, qPrintable(summary->text()));
    list()->clearSelection();
    // Without a selection, the status goes back to the row count.
    QCOMPARE(status(), Msg(msgStatusCount, { 2 }));
}

// Creates the application and runs every private slot in declaration order, each between init and
// cleanup.
QTEST_MAIN(TestFrmMain)
#include "test_frmMain.moc"
