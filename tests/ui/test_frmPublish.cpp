// The build wizard, driven by object name on the offscreen platform, with real keystores and a real build.
#include "../publish/ApkChecks.h"
#include "AccessibilityChecks.h"
#include "GuiTestSupport.h"
#include "LanguageFileChecks.h"
#include "PublishFixtures.h"
#include "QrSupport.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "uAdb.h"
#include "uAppServer.h"
#include "uBuildChecks.h"
#include "uDialogPieces.h"
#include "uDialogs.h"
#include "uFileDialog.h"
#include "uFindJre.h"
#include "uFrmPublish.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicConvert.h"
#include "uMusicInfo.h"
#include "uPackageRules.h"
#include "uPublish.h"
#include "uStop.h"
#include "uUserConfig.h"
#include "uWizardPage.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <sys/stat.h>

// Qt Test runs each private slot as one test, with initTestCase once before all of them, and init
// and cleanup around each one. A slot ending in _data fills a table, and the slot of the same name
// then runs once per row.
class TestFrmPublish : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Gives each test a fresh user, set up as a first run would be, and a pool holding the one
    // tone.
    void init();
    // Fails the test if an answer was queued for a box or file dialog that never appeared. It then
    // frees the wizard before the pool and the user it was built on.
    void cleanup();

    void showsTheDefaults();
    void languageFileAppliesOnShow();
    void opensModallyOverItsOwner();
    // Each _data slot declares the columns its test fetches, then one named row per case.
    void pictureRules_data();
    void pictureRules();
    void picturesFromPresetsAndDialogs();
    void hostilePicturesPreviewSafely_data();
    void hostilePicturesPreviewSafely();
    void keystorePasswordLength_data();
    void keystorePasswordLength();
    void existingKeystoreWhoseAliasMatchesSkipsTheKeyPage();
    void wrongPasswordsGiveMessage52();
    void newKeystoreThroughPage3AndBack();
    void keyToolFailures();
    void newKeyRules_data();
    void newKeyRules();
    void appPageRules_data();
    void appPageRules();
    void nameAndDestinationCoupling();
    void overwriteAnsweredNoChangesNothing();
    void whatIsNoAppIsReplacedOnlyWhenAskedAndAFile_data();
    void whatIsNoAppIsReplacedOnlyWhenAskedAndAFile();
    void aFailedBuildStaysOnPage4();
    void buildReachesTheResultPage();
    void theResultPageTakesTheAppToThePhone();
    void theFileTypeMakesABundle();
    void theBarShowsEachConversion();
    void missingMusicsAreNamedBeforeTheBuild();
    void theKeystoreUsedIsRememberedWithoutItsPassword();
    void cancelStopsTheBuild_data();
    void cancelStopsTheBuild();
    void aHungKeyToolCanBeStoppedAndEndsByItself();
    void languageFileRepeatsTheForm();
    void everyControlByTabWithAName_data();
    void everyControlByTabWithAName();
    void enterGoesOnAndButtonsTakeTheirOwn();
    void tipsByKeyboard();
    void theInformationLineIsAnnounced();
    void shownPasswordsStaySecret();

private:
    // Path inside the temporary folder owned by this object. Files put there last for the whole
    // run, so one test can reuse what another made, as shelfKeystore does.
    QString fixture(const QString& name) const { return m_fixtures.filePath(name); }
    // Always resolves against m_program, even while cancelStopsTheBuild points the application at
    // another program folder.
    QString program(const QString& name) const { return m_program.filePath(name); }
    void showWizard();
    // Finds a widget or action anywhere under the wizard by its object name, searching all depths.
    // It needs m_wizard to exist. On a miss it logs the class and the name, so a renamed control
    // shows up in the output by name.
    template<typename T = QWidget> T* child(const QString& name) const
    {
        T* found = m_wizard->findChild<T*>(name);
        if (!found) {
            qWarning("No %s named %s", T::staticMetaObject.className(), qPrintable(name));
        }
        return found;
    }
    // Index of the shown page in the stack, compared with the TfrmPublish page constants.
    int page() const { return child<QStackedWidget>(QStringLiteral("nbPublish"))->currentIndex(); }
    // An empty text means the shown page reports no problem.
    QString information() const { return child<QLabel>(QStringLiteral("lblInformation"))->text(); }
    bool nextEnabled() const { return child<QPushButton>(QStringLiteral("btnNext"))->isEnabled(); }
    // Sends a real press and release through the event system, so the button reacts as it does to
    // a person.
    void click(const QString& button) const { QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton); }
    // Replaces the whole text at once, without key events. Tests that need the wizard to filter
    // each key use QTest::keyClicks instead.
    void setText(const QString& edit, const QString& text) const { child<QLineEdit>(edit)->setText(text); }
    // Page 1 with an existing keystore whose key is named like the file: Next goes to page 4.
    bool reachAppPage();
    // A program folder of its own whose music tool converts for a minute, under marker's name.
    QString slowProgramFolder(const QByteArray& marker);
    // Shows the wizard on the page a row of everyControlByTabWithAName names, active so that keys reach it.
    void showPage(const QString& which);
    // Makes the wizard the active window and waits for that, so that focus and key events reach it
    // on the offscreen platform.
    void activate();
    // A keystore whose key is not named like the file, so that page 2 asks for it.
    QString shelfKeystore();

    // Removed with its contents when the test object is destroyed at the end of the run.
    QTemporaryDir m_fixtures;
    // The program folder given to SetProgramFolder. Its Icons and Language files are the ones the
    // wizard reads.
    QTemporaryDir m_program;
    QString m_keystore; // alias "release", password "secret123"
    // The global CurrentUser points into this object from init until cleanup.
    std::unique_ptr<TUser> m_user;
    std::unique_ptr<TMusicInfoPool> m_musics;
    // Declared last, so it is destroyed first, before the pool and the user it was given.
    std::unique_ptr<TfrmPublish> m_wizard;
};

void TestFrmPublish::initTestCase()
{
    // A program folder of the test's own, with its own pictures beside the build's files.
    QVERIFY(makeProgramFolder(m_program.path()));
    // Set right after the folder is made, so the default picture paths the wizard shows start with
    // program().
    SetProgramFolder(m_program.path());
    // With the English table loaded, Msg() in the tests produces exactly the texts the wizard
    // shows.
    QVERIFY(LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
    // Keystore checks, key creation and builds below all run real Java tools.
    QVERIFY(FindJavaLauncher() != JavaNotExists);
    // The result page offers the app on the loopback address only, and finds phones through a stand-in adb.
    SetServeAddresses(
        QList<TLocalAddress> { { QHostAddress(QHostAddress::LocalHost), QStringLiteral("lo"), 8, false } });
    qputenv("PATH", QFile::encodeName(testData(QStringLiteral("adb"))) + ':' + qgetenv("PATH"));
    qputenv("ADB_STANDIN_LOG", QFile::encodeName(fixture(QStringLiteral("adb.log"))));
    TAdb::SetIntervals(50, 60);

    // A 30 by 20 picture, neither square nor the default icon's size. It is the file picked
    // through the icon dialog in picturesFromPresetsAndDialogs.
    QVERIFY(drawAppIcon(64).scaled(30, 20).save(fixture(QStringLiteral("other icon.png"))));
    // The one music that init puts in every test's pool.
    QVERIFY(makeMusic(fixture(QStringLiteral("tone.mp3")), 440));
    m_keystore = fixture(QStringLiteral("release.key"));
    // The keystore most tests use: its key is named like its file, so the key page is skipped.
    makeReleaseKeystore(m_keystore);
    QVERIFY(QFileInfo::exists(m_keystore));
}

void TestFrmPublish::init()
{
    // A new user is made for each test, on the same settings path.
    m_user = std::make_unique<TUser>(fixture(QStringLiteral("settings")));
    // The wizard reads this global, so it must be set before showWizard.
    CurrentUser = m_user.get();
    // The name gives the caption and the default destination "My Songs.apk". The package name is
    // joined after the prefix, as the badging check in buildReachesTheResultPage shows.
    CurrentUser->setApplicationName(QStringLiteral("My Songs"));
    CurrentUser->setPackageName(QStringLiteral("player"));
    m_musics = std::make_unique<TMusicInfoPool>();
    m_musics->put(fixture(QStringLiteral("tone.mp3")), QStringLiteral("Tone"), QString());
    // Tests count the boxes shown, so the record starts empty each time.
    Dialogs::ClearShownMessages();
}

void TestFrmPublish::cleanup()
{
    // A leftover answer means a box the test waited for was never shown.
    QCOMPARE(Dialogs::PendingAnswers(), 0);
    QVERIFY(!FileDialog::hasPendingAnswer());
    m_wizard.reset();
    m_musics.reset();
    // Cleared before the user is freed, so the global never points at a deleted object.
    CurrentUser = nullptr;
    m_user.reset();
}

void TestFrmPublish::showWizard()
{
    // No owner, and show() instead of exec(), so the test drives the wizard without blocking.
    // opensModallyOverItsOwner covers exec().
    m_wizard = std::make_unique<TfrmPublish>(m_musics.get(), nullptr);
    m_wizard->show();
}

bool TestFrmPublish::reachAppPage()
{
    // Works from page 1 or page 2. From page 1, Next first moves to the keystore page.
    if (page() == TfrmPublish::pgSetIcon) {
        click(QStringLiteral("btnNext"));
    }
    // QAbstractButton::click checks the radio button and emits its signals, which enables the
    // location field.
    child<QRadioButton>(QStringLiteral("rbUseExistsStore"))->click();
    setText(QStringLiteral("edtLocation"), m_keystore);
    setText(QStringLiteral("edtPassword"), QStringLiteral("secret123"));
    click(QStringLiteral("btnNext"));
    // True only if the key page was skipped. A keystore whose key is named otherwise stops on
    // pgSelectKey and gives false.
    return page() == TfrmPublish::pgCreateAndSign;
}

void TestFrmPublish::showsTheDefaults()
{
    showWizard();
    QCOMPARE(m_wizard->objectName(), QStringLiteral("frmPublish"));
    QCOMPARE(m_wizard->windowTitle(), Msg(msgWizardCaption, { QStringLiteral("My Songs") }));
    QCOMPARE(page(), int(TfrmPublish::pgSetIcon));
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtApplicationIcon"))->text(),
             program(QStringLiteral("Icons/app_icon.png")));
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtBackground"))->text(), program(QStringLiteral("Icons/road.jpg")));
    QVERIFY(!child<QPushButton>(QStringLiteral("btnDelAppIcon"))->isEnabled());
    // The default icon's preview has already loaded before anything is typed.
    QVERIFY(!child<QLabel>(QStringLiteral("imgMiddleIcon"))->pixmap().isNull());
    // The road background's size is measured for the label: 320 by 480.
    QCOMPARE(child<QLabel>(QStringLiteral("lblBgSize"))->text(), Msg(msgPictureSize, { 320, 480 }));
    QCOMPARE(information(), QString());
    QVERIFY(!child<QLabel>(QStringLiteral("imgError"))->isVisible());
    QVERIFY(nextEnabled());
    // Back has nothing to go back to on page 1, and OK stays off until the result page.
    QVERIFY(!child<QPushButton>(QStringLiteral("btnBack"))->isEnabled());
    QVERIFY(!child<QPushButton>(QStringLiteral("btnOK"))->isEnabled());
    QVERIFY(child<QPushButton>(QStringLiteral("btnCancel"))->isEnabled());

    // Page 4's defaults, and the new-keystore choice without a stored keystore.
    const QString applications = GetUserDataFolder() + QStringLiteral("Applications/");
    QVERIFY(QFileInfo(applications).isDir());
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtDestPath"))->text(), applications + QStringLiteral("My Songs.apk"));
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtPackagePrefix"))->text(), QStringLiteral("com.plenko.music"));
    QCOMPARE(child<QSpinBox>(QStringLiteral("udVersionCode"))->value(), 1);
    QCOMPARE(child<QSpinBox>(QStringLiteral("udVersionCode"))->maximum(), 2100000000);
    // The spin box's inner edit carries a name of its own, which tipsByKeyboard uses to check its
    // accessible name.
    QVERIFY(child<QLineEdit>(QStringLiteral("edtVersionCode")));
    QVERIFY(child<QRadioButton>(QStringLiteral("rbCreateNewStore"))->isChecked());
    QVERIFY(!child<QLineEdit>(QStringLiteral("edtLocation"))->isEnabled());
    QVERIFY(child<QCheckBox>(QStringLiteral("chkEmbedAd"))->isHidden());

    UrlCatcher catcher;
    // File URLs go to the catcher instead of an outside program, so the click can be checked
    // without opening anything.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTest::mouseClick(child<QLabel>(QStringLiteral("lblHowToBuild")), Qt::LeftButton);
    // Unset before the comparison, so a failed compare cannot leave the handler in place for later
    // tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl::fromLocalFile(program(Msg(msgHelpBuilding))) });

    click(QStringLiteral("btnCancel"));
    // Cancel rejects the dialog.
    QCOMPARE(m_wizard->result(), int(QDialog::Rejected));
}

void TestFrmPublish::languageFileAppliesOnShow()
{
    const QString file = program(QStringLiteral("Language/uFrmPublish.lng"));
    // The shipped bytes are kept so they can be written back unchanged.
    const QByteArray shipped = readFile(file);
    QVERIFY(shipped.startsWith("\xff\xfe"));
    // "||" stands for a line break in the Lines value: "eins||zwei" is expected in the memo as
    // "eins\nzwei".
    const QString changed = QStringLiteral("\ufeffbtnNext.Caption=&Weiter\r\nmmoNameTips.Lines=eins||zwei\r\n"
                                           "pmGem.Caption=Edelstein\r\n");
    // Writes the string's UTF-16 units as they lie in memory, two bytes per unit.
    QVERIFY(writeFile(file, QByteArray(reinterpret_cast<const char*>(changed.utf16()), changed.size() * 2)));
    showWizard();
    // Restored right after the wizard has read it and before any compare, so a failing compare
    // cannot leave the changed file for later tests.
    QVERIFY(writeFile(file, shipped));
    QCOMPARE(child<QPushButton>(QStringLiteral("btnNext"))->text(), QStringLiteral("&Weiter"));
    QCOMPARE(child<QPlainTextEdit>(QStringLiteral("mmoNameTips"))->toPlainText(), QStringLiteral("eins\nzwei"));
    // Actions are not widgets, so this lookup goes straight to findChild.
    QCOMPARE(m_wizard->findChild<QAction*>(QStringLiteral("pmGem"))->text(), QStringLiteral("Edelstein"));
    // Assistive tools read the tip in the file's words too.
    QCOMPARE(child<QLabel>(QStringLiteral("imgNameTips"))->accessibleDescription(), QStringLiteral("eins zwei"));
    // The caption comes from the messages after the file.
    QCOMPARE(m_wizard->windowTitle(), Msg(msgWizardCaption, { QStringLiteral("My Songs") }));

    // The shipped file holds the layout's own captions.
    m_wizard.reset();
    // A new wizard reads the restored file when shown, so its captions must match the shipped
    // ones.
    showWizard();
    QCOMPARE(child<QPushButton>(QStringLiteral("btnNext"))->text(), QStringLiteral("&Next"));
    QCOMPARE(child<QLabel>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Launcher icon and background"));
    QCOMPARE(child<QPlainTextEdit>(QStringLiteral("mmoNameTips"))->toPlainText(),
             QStringLiteral("The name that the phone\nshows under the app's icon."));
}

void TestFrmPublish::opensModallyOverItsOwner()
{
    // As the main window opens it: over its owner, with exec(); Escape closes it and nothing is stored.
    QWidget owner;
    // A local wizard with an owner. It is destroyed at the end of this test, separately from
    // m_wizard.
    TfrmPublish wizard(m_musics.get(), &owner);
    QString title;
    // The callback runs once the modal dialog is up, while exec() blocks the test. It records the
    // caption and closes the dialog with Escape. done turns true when it has run.
    const auto done = whenModalShown([&title](QWidget* modal) {
        title = modal->windowTitle();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QCOMPARE(wizard.exec(), int(QDialog::Rejected));
    QVERIFY(*done);
    QCOMPARE(title, Msg(msgWizardCaption, { QStringLiteral("My Songs") }));
    // Pictures are stored only on Next, so a dialog rejected on page 1 leaves no stored icon.
    QCOMPARE(CurrentUser->applicationIcon(), QString());
}

void TestFrmPublish::pictureRules_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("background");
    // 0 means no problem: the information line stays empty and Next stays enabled.
    QTest::addColumn<int>("message");
    const QString icon = QStringLiteral("Icons/app_icon.png");
    const QString road = QStringLiteral("Icons/road.jpg");
    QTest::newRow("both there") << icon << road << 0;
    // Paths are relative to the program folder, and an empty text stays empty.
    QTest::newRow("no icon") << "" << road << int(msgNoLauncherIcon);
    QTest::newRow("missing icon") << "Icons/none.png" << road << int(msgLauncherIconMissing);
    // Both pictures are bad here. The icon's message wins, which shows that the icon is checked
    // first.
    QTest::newRow("missing icon before no background") << "Icons/none.png"
                                                       << "" << int(msgLauncherIconMissing);
    QTest::newRow("no background") << icon << "" << int(msgNoBackground);
    QTest::newRow("missing background") << icon << "Icons/none.jpg" << int(msgBackgroundMissing);
    // An existing folder counts as a missing picture.
    QTest::newRow("a folder is no picture") << icon << "Icons" << int(msgBackgroundMissing);
    // Said where the picture is chosen, as the build would refuse it two pages later.
    QTest::newRow("a text named as an icon") << "Icons/words.png" << road << int(msgNotAPicture);
    QTest::newRow("a text named as a background") << icon << "Icons/words.jpg" << int(msgNotAPicture);
}

void TestFrmPublish::pictureRules()
{
    QFETCH(QString, icon);
    QFETCH(QString, background);
    QFETCH(int, message);
    // Each row writes two text files, named like pictures, into the program's Icons folder.
    for (const char* words : { "Icons/words.png", "Icons/words.jpg" }) {
        QVERIFY(writeFile(program(QLatin1String(words)), "these are words, not a picture\n"));
    }
    showWizard();
    // For example, "Icons/none.png" becomes <program>/Icons/none.png.
    setText(QStringLiteral("edtApplicationIcon"), icon.isEmpty() ? icon : program(icon));
    setText(QStringLiteral("edtBackground"), background.isEmpty() ? background : program(background));
    // Only used by the msgNotAPicture rows, whose message names the file. In those rows exactly
    // one of the two columns mentions words.
    const QString chosenWords = program(icon.contains(QLatin1String("words")) ? icon : background);
    QCOMPARE(information(),
             message == 0 ? QString()
                          : Msg(message, message == msgNotAPicture ? QVariantList { chosenWords } : QVariantList {}));
    QCOMPARE(child<QLabel>(QStringLiteral("imgError"))->isVisible(), message != 0);
    QCOMPARE(nextEnabled(), message == 0);
    // A missing background also clears the size label, so no size of an earlier picture stays
    // shown.
    if (message == msgBackgroundMissing) {
        QCOMPARE(child<QLabel>(QStringLiteral("lblBgSize"))->text(), QString());
    }
}

void TestFrmPublish::picturesFromPresetsAndDialogs()
{
    showWizard();
    // The preset menu's gem entry puts the program's gem.jpg into the background field.
    QAction* gem = m_wizard->findChild<QAction*>(QStringLiteral("pmGem"));
    QVERIFY(gem);
    gem->trigger();
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtBackground"))->text(), program(QStringLiteral("Icons/gem.jpg")));

    FileDialog::setNextFileName(fixture(QStringLiteral("other icon.png")));
    click(QStringLiteral("btnApplicationIcon"));
    const FileDialog::Request request = FileDialog::lastRequest();
    QCOMPARE(request.kind, FileDialog::OpenFile);
    // The icon dialog opens in the program's Icons folder.
    QCOMPARE(request.directory, program(QStringLiteral("Icons/")));
    QCOMPARE(request.caption, QStringLiteral("Choose the launcher icon"));
    // Every kind of picture the build takes, named once, and a way out for a picture named otherwise.
    QCOMPARE(request.filter,
             QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp);;PNG pictures (*.png);;"
                            "JPEG pictures (*.jpg *.jpeg);;GIF pictures (*.gif);;BMP pictures (*.bmp);;All files (*)"));
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtApplicationIcon"))->text(), fixture(QStringLiteral("other icon.png")));
    QVERIFY(child<QPushButton>(QStringLiteral("btnDelAppIcon"))->isEnabled());
    // Deleting the chosen icon returns to the default icon, not to an empty field. The delete
    // button is only enabled while another icon is chosen.
    click(QStringLiteral("btnDelAppIcon"));
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtApplicationIcon"))->text(),
             program(QStringLiteral("Icons/app_icon.png")));

    // A cancelled dialog keeps the text; Next stores the pictures.
    FileDialog::setNextFileName(QString());
    click(QStringLiteral("btnBackground"));
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    // Next writes both fields to the user: the restored default icon, and the gem background from
    // the preset.
    QCOMPARE(CurrentUser->applicationIcon(), program(QStringLiteral("Icons/app_icon.png")));
    QCOMPARE(CurrentUser->backgroundImage(), program(QStringLiteral("Icons/gem.jpg")));
}

void TestFrmPublish::hostilePicturesPreviewSafely_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("huffman overflow") << "huffman-overflow.jpg";
    QTest::newRow("huge canvas") << "huge-canvas.gif";
    QTest::newRow("negative allocation") << "negative-allocation.png";
}

void TestFrmPublish::hostilePicturesPreviewSafely()
{
    // Files made to break decoders: the previews show what they can, the page stays usable.
    QFETCH(QString, name);
    // Hostile sample files are kept under the test data's ui folder.
    const QString picture = testData(QStringLiteral("ui/")) + name;
    showWizard();
    setText(QStringLiteral("edtApplicationIcon"), picture);
    setText(QStringLiteral("edtBackground"), picture);
    // What the build would say of the picture, the page says at once.
    const std::optional<QString> refused = ErrorOf([&picture] { CheckPictureFile(picture); });
    QCOMPARE(information(), refused.value_or(QString()));
    // Next is enabled exactly when the build's check has nothing to say.
    QCOMPARE(nextEnabled(), !refused);
    // Only an accepted picture goes on to page 2.
    if (!refused) {
        click(QStringLiteral("btnNext"));
        QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    }
}

void TestFrmPublish::keystorePasswordLength_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("message");
    QTest::addColumn<bool>("next");
    // Rows follow the order of the checks. "no such file" has an empty password too, yet it is
    // reported as missing, so the file is checked before the password.
    QTest::newRow("no location") << ""
                                 << "secret123" << int(msgNoKeystorePath) << false;
    QTest::newRow("no such file") << "none.key"
                                  << "" << int(msgKeystoreMissing) << false;
    QTest::newRow("no password") << "release.key"
                                 << "" << int(msgNoStorePassword) << false;
    QTest::newRow("one character") << "release.key"
                                   << "1" << int(msgStorePasswordTooShort) << false;
    // The minimum is six characters: five are refused, six pass.
    QTest::newRow("five characters") << "release.key"
                                     << "12345" << int(msgStorePasswordTooShort) << false;
    QTest::newRow("six characters") << "release.key"
                                    << "123456" << 0 << true;
    // An existing JPEG is refused, and the message names the file.
    QTest::newRow("a photo chosen as keystore") << "photo.jpg"
                                                << "secret123" << int(msgNotAKeystore) << false;
}

void TestFrmPublish::keystorePasswordLength()
{
    QFETCH(QString, location);
    QFETCH(QString, password);
    QFETCH(int, message);
    QFETCH(bool, next);
    // The photo is rewritten for every row, because only one row names it.
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QVERIFY(photo.save(fixture(QStringLiteral("photo.jpg"))));
    showWizard();
    click(QStringLiteral("btnNext"));
    // With the default new-keystore choice, page 2 allows Next before anything is typed.
    QVERIFY(nextEnabled());
    child<QRadioButton>(QStringLiteral("rbUseExistsStore"))->click();
    QVERIFY(child<QLineEdit>(QStringLiteral("edtLocation"))->isEnabled());
    // An empty location stays empty. Other names are resolved in the fixtures folder.
    setText(QStringLiteral("edtLocation"), location.isEmpty() ? location : fixture(location));
    setText(QStringLiteral("edtPassword"), password);
    QCOMPARE(information(),
             message == 0
                 ? QString()
                 : Msg(message, message == msgNotAKeystore ? QVariantList { fixture(location) } : QVariantList {}));
    QCOMPARE(nextEnabled(), next);
    // Back stays enabled whatever the page reports.
    QVERIFY(child<QPushButton>(QStringLiteral("btnBack"))->isEnabled());
}

void TestFrmPublish::existingKeystoreWhoseAliasMatchesSkipsTheKeyPage()
{
    // A stored keystore path preselects the existing-keystore choice with that path filled in.
    CurrentUser->setKeyStorePath(m_keystore);
    showWizard();
    click(QStringLiteral("btnNext"));
    QVERIFY(child<QRadioButton>(QStringLiteral("rbUseExistsStore"))->isChecked());
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtLocation"))->text(), m_keystore);
    setText(QStringLiteral("edtPassword"), QStringLiteral("secret123"));
    // Enter in the password presses Next.
    QTest::keyClick(child<QLineEdit>(QStringLiteral("edtPassword")), Qt::Key_Return);
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    QCOMPARE(CurrentUser->keyStorePath(), m_keystore);
    // The key of release.key is named like the file, so page 3 is skipped without asking anything.
    QVERIFY(Dialogs::ShownMessages().isEmpty());

    // Back from page 4 keeps the existing keystore chosen.
    click(QStringLiteral("btnBack"));
    // Page 2 comes back with the same choice and path, not the new-keystore default.
    QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    QVERIFY(child<QRadioButton>(QStringLiteral("rbUseExistsStore"))->isChecked());
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtLocation"))->text(), m_keystore);
}

void TestFrmPublish::wrongPasswordsGiveMessage52()
{
    // A keystore whose key is not named like its file: the key is chosen on page 2.
    const QString store = shelfKeystore();
    QVERIFY(QFileInfo::exists(store));
    showWizard();
    click(QStringLiteral("btnNext"));
    child<QRadioButton>(QStringLiteral("rbUseExistsStore"))->click();
    setText(QStringLiteral("edtLocation"), store);
    setText(QStringLiteral("edtPassword"), QStringLiteral("wrong-password"));
    // The answer for the error box the wrong password raises.
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    QCOMPARE(Dialogs::LastMessage(), Msg(msgWrongPassword));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    // Nothing is stored until the store password checks out, so the stored path stays empty.
    QCOMPARE(CurrentUser->keyStorePath(), QString());
    QVERIFY(nextEnabled());

    setText(QStringLiteral("edtPassword"), QStringLiteral("secret123"));
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgSelectKey));
    QCOMPARE(CurrentUser->keyStorePath(), store);
    auto* keys = child<QComboBox>(QStringLiteral("cbbSelectKey"));
    // The combo lists the keys actually in the store, and being non-editable it accepts no other
    // name.
    QCOMPARE(keys->count(), 1);
    QCOMPARE(keys->currentText(), QStringLiteral("books"));
    QVERIFY(!keys->isEditable());
    QCOMPARE(information(), Msg(msgNoKeyPassword));
    // A key password is required before Next is allowed.
    QVERIFY(!nextEnabled());

    setText(QStringLiteral("edtKeyPassword"), QStringLiteral("not-the-key"));
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgSelectKey));
    QCOMPARE(Dialogs::LastMessage(), Msg(msgWrongPassword));
    // One box for the wrong store password and one for the wrong key password.
    QCOMPARE(Dialogs::ShownMessages().size(), 2);

    setText(QStringLiteral("edtKeyPassword"), QStringLiteral("secret123"));
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
}

void TestFrmPublish::newKeystoreThroughPage3AndBack()
{
    showWizard();
    click(QStringLiteral("btnNext"));
    QVERIFY(child<QRadioButton>(QStringLiteral("rbCreateNewStore"))->isChecked());
    // With the new-keystore choice, the second Next goes to the new keystore page.
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgNewKey));
    // Nothing secret is filled in: the keystore is the account's own, its password the person's.
    const QString keys = GetUserDataFolder() + QStringLiteral("Keys/");
    // The proposal is <user data>/Keys/<account name>.key.
    const QString location = keys + AccountName() + QStringLiteral(".key");
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtNewLocation"))->text(), location);
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtNewPassword"))->text(), QString());
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtNewPassword"))->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtNewConfirm"))->text(), QString());
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtNewConfirm"))->echoMode(), QLineEdit::Password);
    QVERIFY(!child<QCheckBox>(QStringLiteral("chkShowPswd"))->isChecked());
    // The default validity is 25, the lowest that newKeyRules lets through.
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtVaidity"))->text(), QStringLiteral("25"));
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtCN"))->text(), AccountFullName());
    // The empty password is the first problem the filled-in defaults leave.
    QCOMPARE(information(), Msg(msgNoStorePassword));
    QVERIFY(!nextEnabled());

    // How strong the password is, said as it is typed.
    auto* strength = child<QLabel>(QStringLiteral("lblPasswordStrength"));
    QCOMPARE(strength->text(), QString());
    // Typed key by key, so the strength label is judged as the text grows.
    QTest::keyClicks(child<QLineEdit>(QStringLiteral("edtNewPassword")), QStringLiteral("123456"));
    QCOMPARE(strength->text(), Msg(msgPasswordWeak));
    const QString password = QStringLiteral("Blue kettle, 7 owls!");
    setText(QStringLiteral("edtNewPassword"), password);
    QCOMPARE(strength->text(), Msg(msgPasswordStrong));
    setText(QStringLiteral("edtNewConfirm"), password);
    // The one check box turns off masking in both password fields.
    child<QCheckBox>(QStringLiteral("chkShowPswd"))->click();
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtNewConfirm"))->echoMode(), QLineEdit::Normal);
    setText(QStringLiteral("edtCN"), QStringLiteral("Ann Example"));
    QVERIFY(nextEnabled());

    // Enter in the last field presses Next, which runs the key tool and creates the keystore.
    QTest::keyClick(child<QLineEdit>(QStringLiteral("edtCN")), Qt::Key_Return);
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    QVERIFY(QFileInfo(location).isFile());
    QCOMPARE(CurrentUser->keyStorePath(), location);
    QCOMPARE(CurrentUser->newKeyStorePath(), location);
    // The key is named after the account in lower case, so an account "Sam" gives a key "sam".
    QCOMPARE(CurrentUser->keyAlias(), AccountName().toLower());
    TKeyTool keyTool;
    // The key's password is checked with the same value as the store's, so the new key shares the
    // store password.
    QVERIFY(keyTool.ValidateKeyPassword(location, password, AccountName().toLower(), password));

    // Back from page 4: the new keystore becomes the existing one, its password typed again.
    click(QStringLiteral("btnBack"));
    QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    QVERIFY(child<QRadioButton>(QStringLiteral("rbUseExistsStore"))->isChecked());
    QVERIFY(child<QLineEdit>(QStringLiteral("edtLocation"))->isEnabled());
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtLocation"))->text(), location);
    QCOMPARE(information(), Msg(msgNoStorePassword));
    setText(QStringLiteral("edtPassword"), password);
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));

    // A second new keystore is proposed under a name of its own; the first is named only when typed.
    click(QStringLiteral("btnBack"));
    child<QRadioButton>(QStringLiteral("rbCreateNewStore"))->click();
    click(QStringLiteral("btnNext"));
    // The first file exists now, so the next proposal adds "-2".
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtNewLocation"))->text(),
             keys + AccountName() + QStringLiteral("-2.key"));
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtNewPassword"))->text(), QString());
    // Typing the existing keystore's path back is refused, so an existing file is not replaced.
    setText(QStringLiteral("edtNewLocation"), location);
    QCOMPARE(information(), Msg(msgNewKeystoreExists));
    QVERIFY(!nextEnabled());
    // Deletes the keystore this test made in the Keys folder.
    QVERIFY(QFile::remove(location));
}

void TestFrmPublish::keyToolFailures()
{
    // Kept so the real launcher can be put back at 588, before the second round of checks.
    const QString java = JavaCommand;
    JavaCommand = sourceDir() + QStringLiteral("tests/keys/standins/java");
    showWizard();
    click(QStringLiteral("btnNext"));
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgNewKey));
    setText(QStringLiteral("edtNewPassword"), QStringLiteral("kx7Q2pw"));
    setText(QStringLiteral("edtNewConfirm"), QStringLiteral("kx7Q2pw"));
    setText(QStringLiteral("edtCN"), QStringLiteral("Ann Example"));

    const QString failure = QStringLiteral("Exception in thread \"main\" java.io.IOException: disk full");
    qputenv("STANDIN_OUTPUT", failure.toUtf8());
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgNewKey));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    // Msg with an empty argument gives the start of the message, and the tool's own output follows
    // in the text.
    QVERIFY(Dialogs::LastMessage().startsWith(Msg(msgKeyCreateFailed, { QString() })));
    QVERIFY(Dialogs::LastMessage().contains(QStringLiteral("disk full")));
    // Next stays enabled, so creating the key can be tried again.
    QVERIFY(nextEnabled());

    // A runtime older than the tool: the user is sent to the download page and the wizard closes.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // UnsupportedClassVersionError in the output is what sends the person to the Java download
    // page.
    qputenv("STANDIN_OUTPUT", "Exception in thread \"main\" java.lang.UnsupportedClassVersionError: KeyTool");
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    click(QStringLiteral("btnNext"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    qunsetenv("STANDIN_OUTPUT");
    JavaCommand = java;
    QCOMPARE(Dialogs::LastMessage(), Msg(msgNeedJava));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Information);
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl(Msg(msgJavaDownload)) });
    QVERIFY(!m_wizard->isVisible());
    QCOMPARE(m_wizard->result(), int(QDialog::Rejected));
    // The wizard closes without storing a new keystore path.
    QCOMPARE(CurrentUser->newKeyStorePath(), QString());
}

void TestFrmPublish::newKeyRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("message");
    // An empty field means no change: the page as filled in must be valid.
    QTest::newRow("defaults") << ""
                              << "" << 0;
    QTest::newRow("no location") << "edtNewLocation"
                                 << "" << int(msgNoKeystorePath);
    QTest::newRow("no password") << "edtNewPassword"
                                 << "" << int(msgNoStorePassword);
    // Five characters, one short of the six required. The filled-in password has seven.
    QTest::newRow("short password") << "edtNewPassword"
                                    << "kx7Q2" << int(msgStorePasswordTooShort);
    // The confirmation differs from the password only in its last letter.
    QTest::newRow("confirmation differs") << "edtNewConfirm"
                                          << "kx7Q2pz" << int(msgPasswordsDiffer);
    QTest::newRow("no validity") << "edtVaidity"
                                 << "" << int(msgNoValidity);
    QTest::newRow("validity 24") << "edtVaidity"
                                 << "24" << int(msgValidityTooShort);
    // 25.5 is refused as too short, so a fraction above 25 does not pass.
    QTest::newRow("validity 25.5") << "edtVaidity"
                                   << "25.5" << int(msgValidityTooShort);
    QTest::newRow("validity 26") << "edtVaidity"
                                 << "26" << 0;
    // Emptying the name, with the other owner fields at their defaults, leaves no owner field at
    // all.
    QTest::newRow("no name at all") << "edtCN"
                                    << "" << int(msgNoOwnerField);
    // Two letters pass even in lower case. One, three, or a digit are refused.
    QTest::newRow("country code of two letters") << "edtC"
                                                 << "de" << 0;
    QTest::newRow("country code of one letter") << "edtC"
                                                << "D" << int(msgCountryCodeForm);
    QTest::newRow("country code of three letters") << "edtC"
                                                   << "DEU" << int(msgCountryCodeForm);
    QTest::newRow("country code with a digit") << "edtC"
                                               << "D1" << int(msgCountryCodeForm);
}

void TestFrmPublish::newKeyRules()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, message);
    showWizard();
    click(QStringLiteral("btnNext"));
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgNewKey));
    // A page the person filled in.
    setText(QStringLiteral("edtNewPassword"), QStringLiteral("kx7Q2pw"));
    setText(QStringLiteral("edtNewConfirm"), QStringLiteral("kx7Q2pw"));
    setText(QStringLiteral("edtCN"), QStringLiteral("Ann Example"));
    // Only one field is changed per row, on top of the filled page.
    if (!field.isEmpty()) {
        setText(field, text);
    }
    QCOMPARE(information(), message == 0 ? QString() : Msg(message));
    QCOMPARE(nextEnabled(), message == 0);
    // With no owner field, the focus goes to the name field.
    if (message == msgNoOwnerField) {
        QCOMPARE(m_wizard->focusWidget(), child<QWidget>(QStringLiteral("edtCN")));
    }
}

void TestFrmPublish::appPageRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("message");
    // The part of the package that the message names, if any.
    QTest::addColumn<QString>("named");

    QTest::newRow("valid") << ""
                           << "" << 0 << QString();
    QTest::newRow("no destination") << "edtDestPath"
                                    << "" << int(msgNoDestination) << QString();
    QTest::newRow("no name") << "edtMagazineName"
                             << "" << int(msgNoAppName) << QString();
    QTest::newRow("no version name") << "edtVersionName"
                                     << "" << int(msgNoVersionName) << QString();
    // The prefix and package name rules, in their order.
    QTest::newRow("prefix com.music") << "edtPackagePrefix"
                                      << "com.music" << int(msgPrefixBadForm) << QString();
    QTest::newRow("prefix com..music") << "edtPackagePrefix"
                                       << "com..music" << int(msgPrefixBadForm) << QString();
    QTest::newRow("prefix .com.a.b") << "edtPackagePrefix"
                                     << ".com.a.b" << int(msgPrefixBadForm) << QString();
    QTest::newRow("prefix com.a.b.") << "edtPackagePrefix"
                                     << "com.a.b." << int(msgPrefixBadForm) << QString();
    QTest::newRow("prefix com.ab.cd.ef") << "edtPackagePrefix"
                                         << "com.ab.cd.ef" << int(msgPrefixBadForm) << QString();
    // The prefix takes no digit anywhere, while the package name takes one after its start
    // ("player2").
    QTest::newRow("prefix com.a2.b") << "edtPackagePrefix"
                                     << "com.a2.b" << int(msgPrefixHasDigit) << QString();
    QTest::newRow("prefix com.a b.x") << "edtPackagePrefix"
                                      << "com.a b.x" << int(msgPackageHasBlank) << QString();
    QTest::newRow("no prefix") << "edtPackagePrefix"
                               << "" << int(msgNoPrefix) << QString();
    // A package name starting with a digit has a message of its own, before the per-part rules
    // below.
    QTest::newRow("name 2player") << "edtPackageName"
                                  << "2player" << int(msgPackageNameDigit) << QString();
    QTest::newRow("name player2") << "edtPackageName"
                                  << "player2" << 0 << QString();
    // The package name may have dots of its own.
    QTest::newRow("name my.player") << "edtPackageName"
                                    << "my.player" << 0 << QString();
    QTest::newRow("no package name") << "edtPackageName"
                                     << "" << int(msgNoPackageName) << QString();
    QTest::newRow("name with a blank") << "edtPackageName"
                                       << "my player" << int(msgPackageHasBlank) << QString();
    // What Android refuses although the rules above let it through.
    QTest::newRow("hyphen") << "edtPackagePrefix"
                            << "com.my-co.music" << int(msgPackageBadCharacter) << "-";
    QTest::newRow("letter beyond ASCII") << "edtPackageName" << QStringLiteral("mélodie") << int(msgPackageBadCharacter)
                                         << QStringLiteral("é");
    QTest::newRow("part starting with a digit") << "edtPackageName"
                                                << "my.2x" << int(msgPackagePartStart) << "2x";
    QTest::newRow("part starting with an underscore") << "edtPackagePrefix"
                                                      << "com._a.music" << int(msgPackagePartStart) << "_a";
    // Empty parts in the package name come under the Android rules, unlike in the prefix.
    QTest::newRow("empty part") << "edtPackageName"
                                << "my..player" << int(msgPackageEmptyPart) << QString();
    QTest::newRow("Java keyword") << "edtPackageName"
                                  << "class" << int(msgPackageJavaKeyword) << "class";
}

void TestFrmPublish::appPageRules()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, message);
    QFETCH(QString, named);
    // A version name is stored so that the page starts valid before the row's change.
    CurrentUser->setKeyStorePath(m_keystore);
    CurrentUser->setVersionName(QStringLiteral("1.0"));
    showWizard();
    QVERIFY(reachAppPage());
    QCOMPARE(information(), QString());
    QVERIFY(nextEnabled());
    if (!field.isEmpty()) {
        setText(field, text);
    }
    QString expected;
    if (message != 0) {
        QVariantList arguments;
        // The messages from msgPackageEmptyPart to msgPackageJavaKeyword take the full package
        // name from AppPackageName, then the named part if the row has one. This relies on those
        // constants being consecutive.
        if (message >= msgPackageEmptyPart && message <= msgPackageJavaKeyword) {
            arguments.append(AppPackageName(child<QLineEdit>(QStringLiteral("edtPackagePrefix"))->text(),
                                            child<QLineEdit>(QStringLiteral("edtPackageName"))->text()));
            if (!named.isEmpty()) {
                arguments.append(named);
            }
        }
        expected = Msg(message, arguments);
    }
    QCOMPARE(information(), expected);
    QCOMPARE(nextEnabled(), message == 0);
    // The error picture shows exactly when a problem is reported.
    QCOMPARE(child<QLabel>(QStringLiteral("imgError"))->isVisible(), message != 0);
}

void TestFrmPublish::nameAndDestinationCoupling()
{
    CurrentUser->setKeyStorePath(m_keystore);
    showWizard();
    QVERIFY(reachAppPage());
    auto* name = child<QLineEdit>(QStringLiteral("edtMagazineName"));
    auto* destination = child<QLineEdit>(QStringLiteral("edtDestPath"));

    // A tip shows while the mouse is over its picture.
    auto* tip = child<QLabel>(QStringLiteral("imgNameTips"));
    auto* panel = child<QWidget>(QStringLiteral("pnlNameTips"));
    QVERIFY(panel->isHidden());
    // Sends the enter event straight to the tip's picture, which shows its panel. The leave event
    // hides it again.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), tip->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(tip, &enter);
    QVERIFY(panel->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tip, &leave);
    QVERIFY(panel->isHidden());
    const QString folder = GetUserDataFolder() + QStringLiteral("Applications/");

    name->clear();
    // Each key goes through the name's filter. The name keeps "/" and ":", while the destination
    // drops them: "Ab/Cd:Ef" gives AbCdEf.apk.
    QTest::keyClicks(name, QStringLiteral("Ab/Cd:Ef"));
    QCOMPARE(name->text(), QStringLiteral("Ab/Cd:Ef"));
    QCOMPARE(destination->text(), folder + QStringLiteral("AbCdEf.apk"));

    // Clearing the name leaves the destination at the last name that was valid.
    name->clear();
    QCOMPARE(information(), Msg(msgNoAppName));
    QVERIFY(!nextEnabled());
    QCOMPARE(destination->text(), folder + QStringLiteral("AbCdEf.apk"));

    // While another problem stands the destination stays; once the page is valid it follows again.
    setText(QStringLiteral("edtVersionName"), QString());
    // With the version name empty the page is invalid, so typing "New" leaves the destination as
    // it was.
    QTest::keyClicks(name, QStringLiteral("New"));
    QCOMPARE(destination->text(), folder + QStringLiteral("AbCdEf.apk"));
    setText(QStringLiteral("edtVersionName"), QStringLiteral("2.0"));
    // Once the page is valid, the next key moves the destination again: the name is now "News", so
    // the file is News.apk.
    QTest::keyClicks(name, QStringLiteral("s"));
    QCOMPARE(destination->text(), folder + QStringLiteral("News.apk"));

    // Typing a refused character shows the box once and drops it.
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    // Moves the cursor to the end without selecting, so the key is added rather than replacing the
    // text.
    destination->end(false);
    // ":" is refused in the destination. It raises one box, answered Ok, and the text is
    // unchanged.
    QTest::keyClick(destination, ':');
    QCOMPARE(destination->text(), folder + QStringLiteral("News.apk"));
    QCOMPARE(Dialogs::ShownMessages().size(), 1);

    // A path is typed as it is, folders and all, without a box; leaving the field completes the name.
    m_wizard->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_wizard.get()));
    destination->setFocus();
    QTRY_VERIFY(destination->hasFocus());
    destination->clear();
    // Slashes typed into the destination are folders, so they raise no box and are kept.
    QTest::keyClicks(destination, fixture(QStringLiteral("typed/sub folder/My App")));
    QCOMPARE(destination->text(), fixture(QStringLiteral("typed/sub folder/My App")));
    QCOMPARE(Dialogs::ShownMessages().size(), 1);
    QVERIFY(nextEnabled());
    // Moving the focus to another field completes the name with ".apk". QTRY waits for that focus
    // change to be handled.
    child<QLineEdit>(QStringLiteral("edtVersionName"))->setFocus();
    QTRY_COMPARE(destination->text(), fixture(QStringLiteral("typed/sub folder/My App.apk")));
    // What is pasted passes no filter: the name part is judged on the page.
    destination->setText(fixture(QStringLiteral("typed/What?.apk")));
    QCOMPARE(information(), Msg(msgDestinationNameRefused, { QStringLiteral("What?.apk") }));
    QVERIFY(!nextEnabled());
    // A path ending in a folder names no file, and counts as no destination.
    destination->setText(fixture(QStringLiteral("typed/")));
    QCOMPARE(information(), Msg(msgNoDestination));
    QVERIFY(!nextEnabled());
    destination->setText(folder + QStringLiteral("News.apk"));

    FileDialog::setNextFileName(fixture(QStringLiteral("elsewhere.apk")));
    click(QStringLiteral("btnBrowse"));
    QCOMPARE(FileDialog::lastRequest().kind, FileDialog::SaveFile);
    QCOMPARE(FileDialog::lastRequest().caption, QStringLiteral("Save the app as"));
    // The dialog starts on the app's file, not on an empty name.
    QCOMPARE(FileDialog::lastRequest().directory, folder + QStringLiteral("News.apk"));
    QCOMPARE(FileDialog::lastRequest().filter, QStringLiteral("Android apps (*.apk);;All files (*)"));
    // With the default suffix, a name picked without an extension gets ".apk".
    QCOMPARE(FileDialog::lastRequest().defaultSuffix, QStringLiteral("apk"));
    QCOMPARE(destination->text(), fixture(QStringLiteral("elsewhere.apk")));
}

void TestFrmPublish::overwriteAnsweredNoChangesNothing()
{
    const QString destination = fixture(QStringLiteral("exists/My Songs.apk"));
    QVERIFY(writeFile(destination, "an older app"));
    CurrentUser->setKeyStorePath(m_keystore);
    CurrentUser->setApkPath(destination);
    // A file already at the stored destination with version 4 makes the page offer 5, that is 4
    // plus 1, and explain why.
    CurrentUser->setVersionCode(4);
    showWizard();
    QVERIFY(reachAppPage());
    // An update needs a higher version code: it is offered, and said why.
    QCOMPARE(child<QSpinBox>(QStringLiteral("udVersionCode"))->value(), 5);
    QCOMPARE(information(), Msg(msgVersionCodeRaised, { destination, 5 }));
    // The note on the information line comes with its picture, although Next stays enabled.
    QVERIFY(!child<QLabel>(QStringLiteral("imgError"))->pixmap().isNull());
    QVERIFY(nextEnabled());

    setText(QStringLiteral("edtPackageName"), QStringLiteral("other"));
    // No to replacing the existing file.
    Dialogs::SetNextAnswer(QMessageBox::No);
    click(QStringLiteral("btnNext"));
    const Dialogs::ShownMessage question = Dialogs::LastShownMessage();
    QCOMPARE(question.text, Msg(msgOverwriteApk, { destination }));
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    // Settings are stored only once replacing is agreed to, so the package name and version code
    // keep their stored values.
    QCOMPARE(CurrentUser->packageName(), QStringLiteral("player"));
    QCOMPARE(CurrentUser->VersionCode(), 4);
    // The file at the destination is untouched.
    QCOMPARE(readFile(destination), QByteArray("an older app"));
    QVERIFY(nextEnabled());
    QVERIFY(child<QPushButton>(QStringLiteral("btnBack"))->isEnabled());
    QVERIFY(child<QPushButton>(QStringLiteral("btnCancel"))->isEnabled());
}

void TestFrmPublish::whatIsNoAppIsReplacedOnlyWhenAskedAndAFile_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::newRow("a file that is no app") << false;
    QTest::newRow("a pipe") << true;
}

void TestFrmPublish::whatIsNoAppIsReplacedOnlyWhenAskedAndAFile()
{
    // The wizard asks before it replaces what is at the destination, as it always did: a file the user agreed to
    // lose is replaced by the app, but a pipe (or a device, or a socket) never is.
    QFETCH(bool, pipe);
    const QString destination
        = fixture(pipe ? QStringLiteral("asked pipe/My Songs.apk") : QStringLiteral("asked/My Songs.apk"));
    // The destination's folder is created first, for the pipe and the file alike.
    QVERIFY(QDir().mkpath(QFileInfo(destination).absolutePath()));
    if (pipe) {
        // A named pipe, with owner-only permissions, at the destination.
        QVERIFY(::mkfifo(QFile::encodeName(destination).constData(), 0600) == 0);
    } else {
        QVERIFY(writeFile(destination, "my notes, no app"));
    }
    CurrentUser->setKeyStorePath(m_keystore);
    CurrentUser->setApkPath(destination);
    showWizard();
    QVERIFY(reachAppPage());
    // Queued answers are used in order: Yes to the replace question, then, for the pipe, Ok to the
    // error box.
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    if (pipe) {
        Dialogs::SetNextAnswer(QMessageBox::Ok);
    }
    click(QStringLiteral("btnNext"));
    QVERIFY(!Dialogs::ShownMessages().isEmpty());
    // The replace question comes first in both cases.
    QCOMPARE(Dialogs::ShownMessages().first().text, Msg(msgOverwriteApk, { destination }));
    if (!pipe) {
        // The file is replaced by the built app, which apksigner must accept as signed for version
        // 19 and up.
        QCOMPARE(page(), int(TfrmPublish::pgSignResult));
        const ToolRun signature = runTool(
            QStringLiteral("apksigner"),
            { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"), QStringLiteral("19"), destination });
        QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));
        return;
    }
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgDestinationNotAFile, { destination }));
    struct stat status
    {
    };
    // lstat looks at the path itself, so this proves the pipe is still there and was not replaced.
    QVERIFY(::lstat(QFile::encodeName(destination).constData(), &status) == 0 && S_ISFIFO(status.st_mode));
}

void TestFrmPublish::aFailedBuildStaysOnPage4()
{
    // The keystore goes away between its check and the build: signing fails.
    const QString store = fixture(QStringLiteral("gone/release.key"));
    QVERIFY(QDir().mkpath(fixture(QStringLiteral("gone"))));
    QVERIFY(QFile::copy(m_keystore, store));
    CurrentUser->setKeyStorePath(store);
    CurrentUser->setApkPath(fixture(QStringLiteral("failed/My Songs.apk")));
    showWizard();
    click(QStringLiteral("btnNext"));
    setText(QStringLiteral("edtPassword"), QStringLiteral("secret123"));
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    // Deleted after page 2 has already accepted it, so only the build can notice.
    QVERIFY(QFile::remove(store));
    setText(QStringLiteral("edtVersionName"), QStringLiteral("9.9"));
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    QCOMPARE(Dialogs::ShownMessages().size(), 1);
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QVERIFY(!Dialogs::LastMessage().isEmpty());
    // No part of the app is left at the destination.
    QVERIFY(!QFileInfo::exists(fixture(QStringLiteral("failed/My Songs.apk"))));
    // The settings were written before the build and stay written.
    QCOMPARE(CurrentUser->VersionName(), QStringLiteral("9.9"));
    QVERIFY(nextEnabled());
    QVERIFY(child<QPushButton>(QStringLiteral("btnBack"))->isEnabled());
    QVERIFY(child<QPushButton>(QStringLiteral("btnCancel"))->isEnabled());
    // The build panel is hidden again and the busy cursor has been removed.
    QVERIFY(child<QWidget>(QStringLiteral("pnlBuild"))->isHidden());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// The file type chooses between an APK and an app bundle, and the destination's extension follows it both ways.
void TestFrmPublish::theFileTypeMakesABundle()
{
    const QString bundle = fixture(QStringLiteral("out/Tones.aab"));
    CurrentUser->setApplicationName(QStringLiteral("Tones"));
    // A stored path ending in .aab preselects the bundle type, index 1.
    CurrentUser->setApkPath(bundle);
    CurrentUser->setKeyStorePath(m_keystore);
    showWizard();
    QVERIFY(reachAppPage());
    auto* type = child<QComboBox>(QStringLiteral("cbDestType"));
    auto* destination = child<QLineEdit>(QStringLiteral("edtDestPath"));
    QVERIFY(child<QLabel>(QStringLiteral("lblDestType"))->text().contains(QStringLiteral("Google Play")));
    QCOMPARE(type->currentIndex(), 1);
    QCOMPARE(destination->text(), bundle);
    // Changing the type changes the destination's extension: Tones.aab becomes Tones.apk, and back
    // again.
    type->setCurrentIndex(0);
    QCOMPARE(destination->text(), fixture(QStringLiteral("out/Tones.apk")));
    type->setCurrentIndex(1);
    QCOMPARE(destination->text(), bundle);
    // Typing a destination with another extension changes the type to match.
    setText(QStringLiteral("edtDestPath"), fixture(QStringLiteral("out/Other.apk")));
    QCOMPARE(type->currentIndex(), 0);
    setText(QStringLiteral("edtDestPath"), bundle);
    QCOMPARE(type->currentIndex(), 1);

    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgSignResult));
    QCOMPARE(child<QLabel>(QStringLiteral("lblSuccess"))->text(), Msg(msgAppReady, { QStringLiteral("Tones.aab") }));
    QCOMPARE(CurrentUser->apkPath(), bundle);
    // A bundle goes to Google Play: nothing to scan, nothing to install.
    QVERIFY(child(QStringLiteral("lblBundleNote"))->isVisible());
    QVERIFY(!child(QStringLiteral("imgQrCode"))->isVisible());
    QVERIFY(!child(QStringLiteral("btnInstallUsb"))->isVisible());
    QVERIFY(child<QLineEdit>(QStringLiteral("edtServeLink"))->text().isEmpty());
    // A BundleConfig.pb entry in the archive shows that a bundle was built.
    QVERIFY(zipMethods(bundle).contains(QStringLiteral("BundleConfig.pb")));
    // jarsigner prints "jar verified." when the signatures check out.
    const ToolRun verified = runTool(QStringLiteral("jarsigner"), { QStringLiteral("-verify"), bundle });
    QVERIFY2(verified.output.contains(QStringLiteral("jar verified.")), qPrintable(verified.output));
}

void TestFrmPublish::buildReachesTheResultPage()
{
    // Stored advertising cannot be built: the wizard builds without it, says so, and stores type 0.
    const QString destination = fixture(QStringLiteral("out/Tones.apk"));
    CurrentUser->setApplicationName(QStringLiteral("Tones"));
    CurrentUser->setApkPath(destination);
    // Stored advertising: application type 1 with a publisher id.
    CurrentUser->setApplicationType(1);
    CurrentUser->setAdmobPublishId(QStringLiteral("pub-1"));
    CurrentUser->setKeyStorePath(m_keystore);
    CurrentUser->setVersionCode(3);
    // The Android SDK the build and the checks below use.
    CurrentUser->setAndroidSdk(androidSdk());
    showWizard();
    QVERIFY(reachAppPage());
    QCOMPARE(information(), Msg(msgAdvertisingDropped));
    QVERIFY(nextEnabled());

    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgSignResult));
    // A build that succeeds shows no box at all.
    QVERIFY(Dialogs::ShownMessages().isEmpty());
    QCOMPARE(child<QLabel>(QStringLiteral("lblSuccess"))->text(), Msg(msgAppReady, { QStringLiteral("Tones.apk") }));
    QCOMPARE(child<QLabel>(QStringLiteral("lblOpenFolder"))->text(),
             Msg(msgOpenApkFolder, { fixture(QStringLiteral("out/")) }));
    // Where the keystore is, and that it must be kept.
    QCOMPARE(child<QLabel>(QStringLiteral("lblKeystoreBackup"))->text(),
             Msg(msgKeystoreBackup, { QStringLiteral("release"), m_keystore }));
    QCOMPARE(information(), QString());
    QVERIFY(!nextEnabled());
    // Once the app is built there is no way back and nothing to cancel: only OK is enabled.
    QVERIFY(!child<QPushButton>(QStringLiteral("btnBack"))->isEnabled());
    QVERIFY(!child<QPushButton>(QStringLiteral("btnCancel"))->isEnabled());
    QVERIFY(child<QPushButton>(QStringLiteral("btnOK"))->isEnabled());
    QVERIFY(child<QWidget>(QStringLiteral("pnlBuild"))->isHidden());

    // Type 0 is stored, since the app was built without advertising.
    QCOMPARE(CurrentUser->applicationType(), 0);
    QCOMPARE(CurrentUser->apkPath(), destination);
    QCOMPARE(CurrentUser->VersionCode(), 3);
    QCOMPARE(CurrentUser->PackagePrefix(), QStringLiteral("com.plenko.music"));

    const ToolRun signature
        = runTool(QStringLiteral("apksigner"),
                  { QStringLiteral("verify"), QStringLiteral("--min-sdk-version"), QStringLiteral("19"), destination });
    QVERIFY2(signature.exitCode == 0, qPrintable(signature.output));
    const ToolRun badging
        = runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), destination });
    // The stored version code, 3, is the one built into the app, unchanged because nothing existed
    // at the destination.
    QVERIFY2(badging.output.contains(QStringLiteral("package: name='com.plenko.music.player' versionCode='3'")),
             qPrintable(badging.output));

    // The result page by keyboard and screen reader: links that are links, Finish for Enter.
    QCOMPARE(child<QLabel>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Done"));
    // On the result page Enter means Finish, so OK becomes the default button.
    QVERIFY(child<QPushButton>(QStringLiteral("btnOK"))->isDefault());
    activate();
    // The focus is in the page (the phone's link comes first), not on the help link.
    QWidget* shown = child<QStackedWidget>(QStringLiteral("nbPublish"))->currentWidget();
    QVERIFY(QApplication::focusWidget() != nullptr);
    QVERIFY2(shown->isAncestorOf(QApplication::focusWidget()), qPrintable(QApplication::focusWidget()->objectName()));
    // Every page in the stack is a TWizardPage that names its first field.
    QCOMPARE(QApplication::focusWidget(), static_cast<TWizardPage*>(shown)->firstField());
    VERIFY_NONE(keyboardProblems(m_wizard.get()));
    VERIFY_NONE(mnemonicClashes(m_wizard.get()));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // The mouse clicks the three links first. The loop below then activates the same three, plus
    // the help link, through accessibility.
    for (const char* link : { "lblOpenFolder", "lblOpenMarket", "lblTestSuggest" }) {
        QTest::mouseClick(child<QLabel>(QString::fromLatin1(link)), Qt::LeftButton);
    }
    for (const char* link : { "lblOpenFolder", "lblOpenMarket", "lblTestSuggest", "lblHowToBuild" }) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(child<QLabel>(QString::fromLatin1(link)));
        QCOMPARE(face->role(), QAccessible::Link);
        QCOMPARE(face->text(QAccessible::Name), child<QLabel>(QString::fromLatin1(link))->text());
        // The press action must open the link as a click does. The catcher records each opening.
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QList<QUrl> links { QUrl::fromLocalFile(fixture(QStringLiteral("out/"))),
                              QUrl::fromLocalFile(program(Msg(msgHelpPublishing))),
                              QUrl::fromLocalFile(program(Msg(msgHelpTesting))) };
    // Two rounds of the folder, publishing help and testing help, in order, then the building help
    // from the second loop.
    QCOMPARE(catcher.opened, links + links + QList<QUrl> { QUrl::fromLocalFile(program(Msg(msgHelpBuilding))) });

    // Return on the wizard presses the default OK, which accepts the dialog.
    QTest::keyClick(m_wizard.get(), Qt::Key_Return);
    QVERIFY(!m_wizard->isVisible());
    QCOMPARE(m_wizard->result(), int(QDialog::Accepted));
}

// The APK just built reaches the phone from the result page: by its QR code over the network, and over USB.
void TestFrmPublish::theResultPageTakesTheAppToThePhone()
{
    const QString destination = fixture(QStringLiteral("out/Phone Songs.apk"));
    CurrentUser->setApplicationName(QStringLiteral("Phone Songs"));
    CurrentUser->setApkPath(destination);
    CurrentUser->setKeyStorePath(m_keystore);
    qputenv("ADB_STANDIN_DEVICES", "pixel");
    qputenv("ADB_STANDIN_INSTALL", "downgrade");
    showWizard();
    QVERIFY(reachAppPage());
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgSignResult));

    const QString link = child<QLineEdit>(QStringLiteral("edtServeLink"))->text();
    // The link is on the loopback address set in initTestCase, and the file name is
    // percent-encoded: "Phone Songs.apk" ends the link as Phone%20Songs.apk.
    QVERIFY2(link.startsWith(QStringLiteral("http://127.0.0.1:"))
                 && link.endsWith(QStringLiteral("/Phone%20Songs.apk")),
             qPrintable(link));
    // The QR picture is saved and read back by zbar. It must hold the link exactly.
    QCOMPARE(
        zbarRead(child<QLabel>(QStringLiteral("imgQrCode"))->pixmap().toImage(), fixture(QStringLiteral("code.png"))),
        link);

    // The phone's browser is curl here; the wizard's loop answers it meanwhile.
    const QString fetched = fixture(QStringLiteral("fetched.apk"));
    // qWaitFor keeps the event loop turning while curl runs, so the wizard's server, in this
    // thread, can answer. curl gets at most 300000 ms, and -1 means it had not ended.
    const auto fetch = [&link, &fetched] {
        QProcess curl;
        curl.start(QStringLiteral("curl"), { QStringLiteral("-sS"), QStringLiteral("-o"), fetched, link });
        const bool ended = QTest::qWaitFor([&curl] { return curl.state() == QProcess::NotRunning; }, 300000);
        return ended ? curl.exitCode() : -1;
    };
    QCOMPARE(fetch(), 0);
    QVERIFY(readFile(fetched) == readFile(destination));
    // The status counts downloads, and one has now been served.
    QTRY_VERIFY(child<QLabel>(QStringLiteral("lblServeStatus"))->text().contains(QLatin1String(": 1.")));

    auto* install = child<QPushButton>(QStringLiteral("btnInstallUsb"));
    QTRY_VERIFY(install->isVisible());
    QCOMPARE(install->text(), Msg(msgAdbInstallOn, { QStringLiteral("Pixel 7") }));
    QTest::mouseClick(install, Qt::LeftButton);
    QTRY_COMPARE(child<QLabel>(QStringLiteral("lblUsbStatus"))->text(),
                 Msg(msgAdbDowngrade, { QStringLiteral("Pixel 7") }) + ' ' + Msg(msgAdbVersionCodes, { 7, 3 }));
    QVERIFY(readFile(fixture(QStringLiteral("adb.log")))
                .contains("-s 2A141FDH2000RA install -r " + QFile::encodeName(destination) + '\n'));

    // Finish closes the wizard, and the port with it.
    click(QStringLiteral("btnOK"));
    QVERIFY(!m_wizard->isVisible());
    // curl's exit code 7 means it could not connect: the port is closed.
    QCOMPARE(fetch(), 7);
    // Unset so later tests see no device.
    qunsetenv("ADB_STANDIN_DEVICES");
    qunsetenv("ADB_STANDIN_INSTALL");
}

void TestFrmPublish::theBarShowsEachConversion()
{
    QStringList names { QStringLiteral("first.wma"), QStringLiteral("second.wma") };
    for (const QString& name : names) {
        // Two WMA tones, which the build converts. Their conversion steps are what the bar must
        // show.
        QCOMPARE(makeTone(fixture(name), ffmpegTone(2, { QStringLiteral("-c:a"), QStringLiteral("wmav2") })),
                 QString());
        m_musics->put(fixture(name), name, QString());
    }
    CurrentUser->setApkPath(fixture(QStringLiteral("out/Converted.apk")));
    CurrentUser->setKeyStorePath(m_keystore);
    showWizard();
    QVERIFY(reachAppPage());

    // What the page shows while the build runs, seen from its own repainting.
    QMap<QString, int> shown;
    QTimer watch;
    // An interval of 0 fires whenever the event loop is idle, which it is during the build that
    // the click starts. The first progress value is kept for each new step text.
    connect(&watch, &QTimer::timeout, this, [&] {
        const QString step = child<QLabel>(QStringLiteral("lblBuildStep"))->text();
        if (!step.isEmpty() && !shown.contains(step)) {
            shown.insert(step, child<QProgressBar>(QStringLiteral("pbBuild"))->value());
        }
    });
    // Runs only while the click below is running.
    watch.start(0);
    click(QStringLiteral("btnNext"));
    watch.stop();
    QCOMPARE(page(), int(TfrmPublish::pgSignResult));

    QStringList converting;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("Converting music "))) {
            // The file name follows ": ". For example, "Converting music 1 of 2: first.wma" gives
            // first.wma.
            converting.append(it.key().section(QStringLiteral(": "), 1));
            QVERIFY2(it.key().contains(QLatin1String(" of 2: ")), qPrintable(it.key()));
            // Conversions happen between 200 and 600 on the bar, and copying the music starts at
            // exactly 600.
            QVERIFY2(it.value() >= 200 && it.value() < 600, qPrintable(QString::number(it.value())));
        }
    }
    // Sorted, since the test does not fix which file is converted first.
    converting.sort();
    QCOMPARE(converting, names);
    QCOMPARE(shown.value(QStringLiteral("Copying the music files"), -1), 600);
}

void TestFrmPublish::missingMusicsAreNamedBeforeTheBuild()
{
    const QString gone = fixture(QStringLiteral("gone/away.mp3"));
    // The pool now holds the tone and one file that does not exist.
    m_musics->put(gone, QStringLiteral("Away"), QString());
    const QString destination = fixture(QStringLiteral("missing/My Songs.apk"));
    CurrentUser->setApkPath(destination);
    CurrentUser->setKeyStorePath(m_keystore);
    showWizard();
    QVERIFY(reachAppPage());

    // Named, with the choice to stop: No builds nothing.
    Dialogs::SetNextAnswer(QMessageBox::No);
    click(QStringLiteral("btnNext"));
    // The message gives the count, 1, and the missing file's path.
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgBuildWithoutMissing, { 1, gone }));
    QCOMPARE(Dialogs::LastShownMessage().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    QVERIFY(!QFileInfo::exists(destination));
    QVERIFY(nextEnabled());

    // Or to go on without them.
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgSignResult));
    const QMap<QString, QString> methods = zipMethods(destination);
    // The one music left is packed as music1. No second music is in the app.
    QVERIFY(methods.contains(QStringLiteral("assets/music1.mp3")));
    QVERIFY(!methods.contains(QStringLiteral("assets/music2.mp3")));

    // With every music missing, no app is built at all.
    m_wizard.reset();
    QVERIFY(QFile::remove(destination));
    m_musics = std::make_unique<TMusicInfoPool>();
    m_musics->put(gone, QStringLiteral("Away"), QString());
    showWizard();
    QVERIFY(reachAppPage());
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    click(QStringLiteral("btnNext"));
    // With nothing to pack, the build stops with an error and no question.
    QCOMPARE(Dialogs::LastShownMessage().text, Msg(msgNoMusics));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    QVERIFY(!QFileInfo::exists(destination));
}

void TestFrmPublish::theKeystoreUsedIsRememberedWithoutItsPassword()
{
    // A keystore of two keys: the one chosen is offered first the next time.
    const QString store = fixture(QStringLiteral("two keys.p12"));
    QVERIFY(QFile::copy(m_keystore, store));
    // Adds a second key, zebra, with the same store password, so the key page lists two keys.
    const ToolRun added = runTool(QStringLiteral("keytool"),
                                  { QStringLiteral("-genkeypair"), QStringLiteral("-keystore"), store,
                                    QStringLiteral("-storepass"), QStringLiteral("secret123"), QStringLiteral("-alias"),
                                    QStringLiteral("zebra"), QStringLiteral("-keyalg"), QStringLiteral("RSA"),
                                    QStringLiteral("-keysize"), QStringLiteral("2048"), QStringLiteral("-dname"),
                                    QStringLiteral("CN=Zebra"), QStringLiteral("-validity"), QStringLiteral("10000") });
    QVERIFY2(added.exitCode == 0, qPrintable(added.output));
    CurrentUser->setKeyStorePath(store);
    showWizard();
    click(QStringLiteral("btnNext"));
    setText(QStringLiteral("edtPassword"), QStringLiteral("secret123"));
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgSelectKey));
    auto* keys = child<QComboBox>(QStringLiteral("cbbSelectKey"));
    QCOMPARE(keys->count(), 2);
    keys->setCurrentText(QStringLiteral("zebra"));
    setText(QStringLiteral("edtKeyPassword"), QStringLiteral("secret123"));
    click(QStringLiteral("btnNext"));
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    QCOMPARE(CurrentUser->keyAlias(), QStringLiteral("zebra"));
    // Written to the settings file, which the next user object reads back.
    CurrentUser->SaveConfigs();
    m_wizard.reset();

    // The next session reads the keystore and the key back; no password is written anywhere.
    const QByteArray saved = readFile(CurrentUser->userConfigFilePathXml());
    QVERIFY(saved.contains(store.toUtf8()));
    QVERIFY(saved.contains("zebra"));
    // The password appears nowhere in the saved settings.
    QVERIFY(!saved.contains("secret123"));
    // A second user on the same settings file stands for the next session. CurrentUser points at
    // it until the end of the test, when it is pointed back before next goes out of scope.
    TUser next(fixture(QStringLiteral("settings")));
    next.LoadConfigs();
    CurrentUser = &next;
    showWizard();
    click(QStringLiteral("btnNext"));
    QVERIFY(child<QRadioButton>(QStringLiteral("rbUseExistsStore"))->isChecked());
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtLocation"))->text(), store);
    QCOMPARE(child<QLineEdit>(QStringLiteral("edtPassword"))->text(), QString());
    setText(QStringLiteral("edtPassword"), QStringLiteral("secret123"));
    click(QStringLiteral("btnNext"));
    // The key chosen last time is offered first.
    QCOMPARE(child<QComboBox>(QStringLiteral("cbbSelectKey"))->currentText(), QStringLiteral("zebra"));
    m_wizard.reset();
    CurrentUser = m_user.get();
}

QString TestFrmPublish::slowProgramFolder(const QByteArray& marker)
{
    const QString folder = fixture(QStringLiteral("slow program/"));
    // Made once, and reused by later rows.
    if (!QFileInfo::exists(folder) && !makeProgramFolder(folder)) {
        return QString();
    }
    const QString tool = folder + QStringLiteral("tunevane-music");
    // Removed first so the script written below holds this row's marker.
    QFile::remove(tool);
    // The fake music tool answers the "check" call at once. Any other call replaces bash with a
    // minute's sleep, named by exec -a as the marker, so processesNamed can find it.
    const bool written
        = writeScript(tool,
                      "#!/bin/bash\n"
                      "if [ \"$1\" = check ]; then cat >/dev/null; printf 'converts\\t60\\n'; exit 0; fi\n"
                      "exec -a "
                          + marker + " sleep 60\n");
    return written ? folder : QString();
}

void TestFrmPublish::cancelStopsTheBuild_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << QStringLiteral("Cancel");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("close box") << QStringLiteral("close box");
}

void TestFrmPublish::cancelStopsTheBuild()
{
    QFETCH(QString, how);
    // The process id in the marker keeps other runs' sleeping tools from being counted.
    const QByteArray marker = "tunevane-test-wizard-" + QByteArray::number(QCoreApplication::applicationPid());
    const QString program = slowProgramFolder(marker);
    QVERIFY(!program.isEmpty());
    // The build uses the slow program folder until 1295, where the test's own folder is put back.
    SetProgramFolder(program);
    const QString aiff = fixture(QStringLiteral("cancel/song.aiff"));
    QVERIFY(QDir().mkpath(fixture(QStringLiteral("cancel"))));
    // An AIFF source, which the build sends to the music tool.
    QCOMPARE(makeTone(aiff, soxTone(0.5)), QString());
    m_musics->put(aiff, QStringLiteral("Converted"), QString());
    const QString destination = fixture(QStringLiteral("cancel/My Songs.apk"));
    // An older app at the destination brings up the replace question, answered Yes below.
    QVERIFY(writeFile(destination, "an older app"));
    CurrentUser->setApkPath(destination);
    CurrentUser->setKeyStorePath(m_keystore);
    showWizard();
    QVERIFY(reachAppPage());

    // As soon as the music tool converts, the person changes their mind.
    QTimer watch;
    bool converting = false;
    // The timer fires while the build runs. The first time the marker process is seen, it stops
    // the build the row's way, and the flag keeps it from acting twice.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (converting || processesNamed(marker) == 0) {
            return;
        }
        converting = true;
        QVERIFY(child<QPushButton>(QStringLiteral("btnCancel"))->isEnabled());
        QVERIFY(!nextEnabled());
        QVERIFY(!child<QWidget>(QStringLiteral("edtMagazineName"))->isEnabled());
        if (how == QLatin1String("Cancel")) {
            click(QStringLiteral("btnCancel"));
        } else if (how == QLatin1String("Escape")) {
            QTest::keyClick(m_wizard.get(), Qt::Key_Escape);
        } else {
            m_wizard->close();
        }
        // Cancel is disabled at once, while the stop is being carried out.
        QVERIFY(!child<QPushButton>(QStringLiteral("btnCancel"))->isEnabled());
    });
    watch.start(20);
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    click(QStringLiteral("btnNext"));
    watch.stop();
    SetProgramFolder(m_program.path());

    QVERIFY(converting);
    // Only the question about the older app was shown: a stop asked for is no error.
    QCOMPARE(Dialogs::ShownMessages().size(), 1);
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Question);
    QCOMPARE(readFile(destination), QByteArray("an older app"));
    // Only the older app and the source remain: no partial app and no leftover files.
    QCOMPARE(QDir(fixture(QStringLiteral("cancel"))).entryList(QDir::Files | QDir::Hidden),
             (QStringList { QStringLiteral("My Songs.apk"), QStringLiteral("song.aiff") }));
    // Scratch folders and half-written conversions are removed too.
    QCOMPARE(workFolders(PublishScratchFolder()), QStringList());
    QCOMPARE(QDir(ConvertedMusicCacheFolder()).entryList({ QStringLiteral("*.part") }, QDir::Files | QDir::Hidden),
             QStringList());
    // The sleeping tool has been ended.
    QCOMPARE(processesNamed(marker), 0);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The close box closes the wizard as well. Cancel and Escape only stop the build.
    if (how == QLatin1String("close box")) {
        QVERIFY(!m_wizard->isVisible());
        QCOMPARE(m_wizard->result(), int(QDialog::Rejected));
        return;
    }
    // Back on the page the build started from, which works as before.
    QVERIFY(m_wizard->isVisible());
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    QVERIFY2(information().contains(Msg(msgBuildStopped)), qPrintable(information()));
    QVERIFY(child<QWidget>(QStringLiteral("pnlBuild"))->isHidden());
    QVERIFY(child<QWidget>(QStringLiteral("edtMagazineName"))->isEnabled());
    QVERIFY(nextEnabled());
    QVERIFY(child<QPushButton>(QStringLiteral("btnBack"))->isEnabled());
    QVERIFY(child<QPushButton>(QStringLiteral("btnCancel"))->isEnabled());
    click(QStringLiteral("btnCancel"));
    QCOMPARE(m_wizard->result(), int(QDialog::Rejected));
}

void TestFrmPublish::aHungKeyToolCanBeStoppedAndEndsByItself()
{
    const QByteArray marker = "tunevane-test-java-" + QByteArray::number(QCoreApplication::applicationPid());
    const QString java = fixture(QStringLiteral("hanging java"));
    // A fake Java that sleeps a minute under the marker's name.
    QVERIFY(writeScript(java, "#!/bin/bash\nexec -a " + marker + " sleep 60\n"));
    const QString launcher = JavaCommand;
    JavaCommand = java;
    CurrentUser->setKeyStorePath(m_keystore);
    showWizard();
    click(QStringLiteral("btnNext"));
    setText(QStringLiteral("edtPassword"), QStringLiteral("secret123"));

    // The person gives up waiting: the wizard answers, stays on the page and says nothing.
    QTimer watch;
    // Clicks Cancel as soon as the tool is running and Cancel is enabled.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (processesNamed(marker) > 0 && child<QPushButton>(QStringLiteral("btnCancel"))->isEnabled()) {
            click(QStringLiteral("btnCancel"));
        }
    });
    watch.start(20);
    click(QStringLiteral("btnNext"));
    watch.stop();
    // Stopping on request stays on page 2, shows no box and leaves no process.
    QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    QVERIFY(Dialogs::ShownMessages().isEmpty());
    QCOMPARE(processesNamed(marker), 0);
    QVERIFY(nextEnabled());

    // Nobody there: the tool ends by itself at its time limit, and the wizard says so.
    const int limit = JavaToolTimeLimit();
    // A one-second limit. The message then names the key tool and that limit.
    SetJavaToolTimeLimit(1);
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    click(QStringLiteral("btnNext"));
    // The limit and the launcher are put back before the checks.
    SetJavaToolTimeLimit(limit);
    JavaCommand = launcher;
    QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QCOMPARE(Dialogs::LastMessage(), Msg(msgToolTimedOut, { QStringLiteral("KeyTool.jar"), 1 }));
    QCOMPARE(processesNamed(marker), 0);
    QVERIFY(nextEnabled());
}

QString TestFrmPublish::shelfKeystore()
{
    const QString store = fixture(QStringLiteral("Shelf.key"));
    // Made once per run. Later calls reuse the file in the fixtures folder.
    if (!QFileInfo::exists(store)) {
        // Made as books.key, so its key is named books, then renamed so that the file's name and
        // the key's differ.
        makeReleaseKeystore(fixture(QStringLiteral("books.key")));
        QFile::rename(fixture(QStringLiteral("books.key")), store);
    }
    return store;
}

void TestFrmPublish::activate()
{
    // Asks for activation, then waits until the window manager reports the wizard active.
    m_wizard->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_wizard.get()));
}

void TestFrmPublish::showPage(const QString& which)
{
    // These rows need a stored keystore whose key is skipped. The "key" row needs one whose key
    // page is asked for.
    if (which == QLatin1String("signing key, existing") || which == QLatin1String("name and version")) {
        CurrentUser->setKeyStorePath(m_keystore);
    }
    if (which == QLatin1String("key")) {
        CurrentUser->setKeyStorePath(shelfKeystore());
    }
    showWizard();
    activate();
    // The pictures row stays on page 1.
    if (which == QLatin1String("pictures")) {
        return;
    }
    // Every other row goes to page 2. The two "signing key" rows stop there.
    click(QStringLiteral("btnNext"));
    if (which == QLatin1String("key")) {
        setText(QStringLiteral("edtPassword"), QStringLiteral("secret123"));
        click(QStringLiteral("btnNext"));
    } else if (which == QLatin1String("new keystore")) {
        // The new-keystore default leads to the new keystore page.
        click(QStringLiteral("btnNext"));
    } else if (which == QLatin1String("name and version")) {
        setText(QStringLiteral("edtPassword"), QStringLiteral("secret123"));
        click(QStringLiteral("btnNext"));
    }
}

void TestFrmPublish::languageFileRepeatsTheForm()
{
    // Read beside a wizard that was never shown: what the form itself says.
    m_wizard = std::make_unique<TfrmPublish>(m_musics.get(), nullptr);
    int checked = 0;
    VERIFY_NONE(languageFileMismatches(m_wizard.get(), program(QStringLiteral("Language/uFrmPublish.lng")), &checked));
    // More than 60 entries must have been compared.
    QVERIFY(checked > 60);
    QCOMPARE(m_wizard->windowTitle(), QStringLiteral("Build the app"));
}

void TestFrmPublish::everyControlByTabWithAName_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("first");
    // Columns: the page to show, its index, its heading, and the object name that should have the
    // focus.
    QTest::newRow("pictures") << "pictures" << int(TfrmPublish::pgSetIcon) << "Launcher icon and background"
                              << "edtApplicationIcon";
    QTest::newRow("signing key, new") << "signing key, new" << int(TfrmPublish::pgSelectKeystore) << "Signing key"
                                      << "rbCreateNewStore";
    QTest::newRow("signing key, existing")
        << "signing key, existing" << int(TfrmPublish::pgSelectKeystore) << "Signing key"
        << "edtPassword";
    QTest::newRow("key") << "key" << int(TfrmPublish::pgSelectKey) << "Choose the key"
                         << "cbbSelectKey";
    QTest::newRow("new keystore") << "new keystore" << int(TfrmPublish::pgNewKey) << "New keystore"
                                  << "edtNewPassword";
    QTest::newRow("name and version") << "name and version" << int(TfrmPublish::pgCreateAndSign)
                                      << "Name, package and version"
                                      << "edtMagazineName";
}

void TestFrmPublish::everyControlByTabWithAName()
{
    QFETCH(QString, which);
    QFETCH(int, page);
    QFETCH(QString, heading);
    QFETCH(QString, first);
    showPage(which);
    QCOMPARE(this->page(), page);
    // Each page says what it is for, and the focus waits in its first field, not on the help link.
    QCOMPARE(child<QLabel>(QStringLiteral("lblTitle"))->text(), heading);
    QCOMPARE(accessibleName(child<QStackedWidget>(QStringLiteral("nbPublish"))->currentWidget()), heading);
    QVERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), first);
    VERIFY_NONE(keyboardProblems(m_wizard.get()));
    VERIFY_NONE(mnemonicClashes(m_wizard.get()));
    // Tab goes through the page's fields, then the buttons, then the help link, and round again (to the page's
    // fields before the first one, if it has any).
    const QList<QWidget*> walk = tabWalk(m_wizard.get());
    QStringList order;
    for (QWidget* widget : walk) {
        order.append(widget->objectName());
    }
    QWidget* shown = child<QStackedWidget>(QStringLiteral("nbPublish"))->currentWidget();
    QStringList outside;
    for (QWidget* widget : walk) {
        if (!shown->isAncestorOf(widget)) {
            outside.append(widget->objectName());
        }
    }
    // At least the buttons and the help link lie outside the page.
    QVERIFY2(outside.size() >= 3, qPrintable(order.join(u' ')));
    // Widgets outside the page come as one unbroken run in the Tab order, ending with Cancel and
    // then the help link.
    QCOMPARE(order.mid(order.indexOf(outside.first()), outside.size()), outside);
    QCOMPARE(outside.last(), QStringLiteral("lblHowToBuild"));
    QCOMPARE(outside.at(outside.size() - 2), QStringLiteral("btnCancel"));
}

void TestFrmPublish::enterGoesOnAndButtonsTakeTheirOwn()
{
    CurrentUser->setKeyStorePath(m_keystore);
    showWizard();
    activate();
    auto* next = child<QPushButton>(QStringLiteral("btnNext"));
    QVERIFY(next->isDefault());
    QVERIFY(!child<QPushButton>(QStringLiteral("btnOK"))->isDefault());
    // Enter in a field goes on: page 1 waits for the keystore's password.
    QTRY_VERIFY(child<QWidget>(QStringLiteral("edtApplicationIcon"))->hasFocus());
    // Only the press is sent here, and it moves to page 2. Its release follows on the next page.
    QTest::keyPress(child<QWidget>(QStringLiteral("edtApplicationIcon")), Qt::Key_Return);
    QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    QTRY_VERIFY(child<QWidget>(QStringLiteral("edtPassword"))->hasFocus());
    // The key is let go on the next page, where Enter has a meaning of its own: nothing happens.
    QTest::keyRelease(child<QWidget>(QStringLiteral("edtPassword")), Qt::Key_Return);
    QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    QTest::keyClicks(child<QWidget>(QStringLiteral("edtPassword")), QStringLiteral("secret123"));
    QTest::keyClick(child<QWidget>(QStringLiteral("edtPassword")), Qt::Key_Return);
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    QVERIFY(next->isDefault());
    QTRY_VERIFY(child<QWidget>(QStringLiteral("edtMagazineName"))->hasFocus());

    // A button with the focus takes Enter itself: the file dialog, not the build.
    auto* browse = child<QWidget>(QStringLiteral("btnBrowse"));
    browse->setFocus();
    QTRY_VERIFY(browse->hasFocus());
    FileDialog::setNextFileName(QString());
    // Enter on a focused button presses that button. The empty name cancels the dialog it opens.
    QTest::keyClick(browse, Qt::Key_Return);
    QCOMPARE(FileDialog::lastRequest().kind, FileDialog::SaveFile);
    QCOMPARE(page(), int(TfrmPublish::pgCreateAndSign));
    auto* back = child<QPushButton>(QStringLiteral("btnBack"));
    back->setFocus();
    QTRY_VERIFY(back->hasFocus());
    // Back returns to page 2, since the key page was skipped on the way in.
    QTest::keyClick(back, Qt::Key_Return);
    QCOMPARE(page(), int(TfrmPublish::pgSelectKeystore));
    auto* cancel = child<QPushButton>(QStringLiteral("btnCancel"));
    cancel->setFocus();
    QTRY_VERIFY(cancel->hasFocus());
    // Enter on Cancel rejects the wizard.
    QTest::keyClick(cancel, Qt::Key_Return);
    QVERIFY(!m_wizard->isVisible());
    QCOMPARE(m_wizard->result(), int(QDialog::Rejected));
}

void TestFrmPublish::tipsByKeyboard()
{
    CurrentUser->setKeyStorePath(m_keystore);
    showPage(QStringLiteral("name and version"));
    const QList<std::pair<QString, QString>> tips {
        { QStringLiteral("imgNameTips"), QStringLiteral("pnlNameTips") },
        { QStringLiteral("imgPackageTips"), QStringLiteral("pnlPackageTips") },
        { QStringLiteral("imgPackageNameTips"), QStringLiteral("pnlPackageNameTips") }
    };
    for (const auto& [picture, panel] : tips) {
        auto* tip = child<QLabel>(picture);
        // The tip's text is the memo inside its panel.
        auto* memo = child<QWidget>(panel)->findChild<QPlainTextEdit*>();
        QVERIFY(memo);
        // Its text is the tip's description for assistive tools, as one sentence.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tip);
        // simplified() joins the memo's lines with single spaces, as the description reads them.
        QCOMPARE(face->text(QAccessible::Description), memo->toPlainText().simplified());
        QVERIFY(face->text(QAccessible::Name).startsWith(QStringLiteral("About the ")));
        // Tab from the field before it shows it; Tab on hides it again.
        QVERIFY(child<QWidget>(panel)->isHidden());
        // The field just before the tip in focus order.
        QWidget* field = tip->previousInFocusChain();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(tip->hasFocus());
        QVERIFY(child<QWidget>(panel)->isVisible());
        QTest::keyClick(tip, Qt::Key_Tab);
        QTRY_VERIFY(!tip->hasFocus());
        QVERIFY(child<QWidget>(panel)->isHidden());
    }
    // The package name tip's full description, as the shipped file gives it.
    QCOMPARE(QAccessible::queryAccessibleInterface(child<QLabel>(QStringLiteral("imgPackageNameTips")))
                 ->text(QAccessible::Description),
             QStringLiteral("Each project has a package name of its own, kept with the project. Build every update "
                            "of an app with the same package prefix and name: with another one, phones take it for "
                            "a new app."));
    // The spin box's inner edit is named as its label says.
    QCOMPARE(accessibleName(child<QWidget>(QStringLiteral("edtVersionCode"))), QStringLiteral("Version code"));
}

void TestFrmPublish::theInformationLineIsAnnounced()
{
    showWizard();
    activate();
    auto* line = child<QLabel>(QStringLiteral("lblInformation"));
    // Offscreen no assistive tool listens, so the alert itself is not seen here; what it reads is.
    setText(QStringLiteral("edtBackground"), program(QStringLiteral("Icons/none.jpg")));
    QCOMPARE(information(), Msg(msgBackgroundMissing));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(line);
    QCOMPARE(face->text(QAccessible::Name), Msg(msgBackgroundMissing));
    // The description marks the text as a problem.
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("Problem"));
    setText(QStringLiteral("edtBackground"), program(QStringLiteral("Icons/road.jpg")));
    QCOMPARE(face->text(QAccessible::Name), information());
    // Once the problem is gone, the name follows the new line and the problem mark is removed.
    QVERIFY(face->text(QAccessible::Description) != QStringLiteral("Problem"));
}

void TestFrmPublish::shownPasswordsStaySecret()
{
    showPage(QStringLiteral("new keystore"));
    const QString password = QStringLiteral("Blue kettle, 7 owls!");
    setText(QStringLiteral("edtNewPassword"), password);
    setText(QStringLiteral("edtNewConfirm"), password);
    // Unmasks both fields.
    child<QCheckBox>(QStringLiteral("chkShowPswd"))->click();
    for (const char* name : { "edtNewPassword", "edtNewConfirm" }) {
        auto* edit = child<QLineEdit>(QLatin1String(name));
        // Shown on the screen...
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QCOMPARE(edit->displayText(), password);
        // ...and still a password to assistive tools, which get no more of it than its length.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(face->state().passwordEdit);
        // Assistive tools get a value as long as the password, but not its text.
        QCOMPARE(face->text(QAccessible::Value).size(), password.size());
        QVERIFY(!face->text(QAccessible::Value).contains(QStringLiteral("owls")));
        // The text interface gives no part of the password either.
        QVERIFY(!face->textInterface()->text(0, int(password.size())).contains(QStringLiteral("owls")));
    }
}

// Creates the application, runs every test slot, and returns the failure count as the exit status.
QTEST_MAIN(TestFrmPublish)
#include "test_frmPublish.moc"
