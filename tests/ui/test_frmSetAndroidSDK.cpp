/*
 * Qt Test cases drive the Android SDK folder dialog through its path field, browse, OK and Cancel
 * buttons and download link, and check both what it stores in the current user's settings and
 * which picture its indicator shows. init builds a fresh TUser in a temporary folder and points
 * CurrentUser at it before constructing the dialog, and cleanup tears them down in reverse order.
 * makeSdk lays out real folders with or without a zipalign file, so that indicator index 0 (found)
 * and 1 (not found) can be checked against disk. Folder requests are answered through
 * FileDialog::setNextDirectory, and https opens are caught by a UrlCatcher, so no real dialog or
 * browser appears.
 */
#include "AccessibilityChecks.h"
#include "GuiTestSupport.h"
#include "LanguageFileChecks.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "uDialogs.h"
#include "uFileDialog.h"
#include "uFrmSetAndroidSDK.h"
#include "uLanguage.h"
#include "uPictures.h"
#include "uUserConfig.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// QTest runs each private slot in turn, calling init before and cleanup after every test function;
// each _data slot supplies the rows for the test of the same name.
class TestFrmSetAndroidSDK : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void indicator_data();
    void indicator();
    void indicatorFollowsEveryKeystroke();
    void okStoresTheFolder_data();
    void okStoresTheFolder();
    void cancelAfterBrowsingStoresNothing();
    void opensModallyAndLinksToTheDownload();
    void languageFileRepeatsTheForm();
    void everyControlByKeyboardWithAName();

private:
    // An SDK folder laid out as named: "tools", "build-tools" or "none".
    QString makeSdk(const QString& layout);

    // One temporary folder for the whole test case, holding the settings file and every SDK
    // layout, so folders made by earlier tests remain beside later ones.
    QTemporaryDir m_root;
    std::unique_ptr<TUser> m_user;
    // Built only after CurrentUser is set, because the dialog's field is expected to show the
    // stored setting.
    std::unique_ptr<TfrmSetAndroidSDK> m_dialog;
};

void TestFrmSetAndroidSDK::initTestCase()
{
    // Runs before the relative language path below and programDir() are used.
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
}

void TestFrmSetAndroidSDK::init()
{
    // CurrentUser must point at the new user before the dialog is constructed in the next steps.
    m_user = std::make_unique<TUser>(m_root.filePath(QStringLiteral("settings")));
    CurrentUser = m_user.get();
    m_dialog = std::make_unique<TfrmSetAndroidSDK>();
}

void TestFrmSetAndroidSDK::cleanup()
{
    // The dialog goes first, then the global pointer, then the user, so no remaining object is
    // left referring to a freed TUser.
    m_dialog.reset();
    CurrentUser = nullptr;
    m_user.reset();
}

// For example, "tools" gives <root>/sdk-tools/tools/zipalign, "build-tools" gives
// <root>/sdk-build-tools/build-tools/30.0.3/zipalign, and "none" an empty folder; the returned
// path has no trailing separator.
QString TestFrmSetAndroidSDK::makeSdk(const QString& layout)
{
    const QString sdk = m_root.filePath(QStringLiteral("sdk-") + layout);
    QDir().mkpath(sdk);
    if (layout == QLatin1String("tools")) {
        writeFile(sdk + QStringLiteral("/tools/zipalign"), "#!/bin/sh\n");
    } else if (layout == QLatin1String("build-tools")) {
        writeFile(sdk + QStringLiteral("/build-tools/30.0.3/zipalign"), "#!/bin/sh\n");
    }
    return sdk;
}

void TestFrmSetAndroidSDK::indicator_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("picture");
    // Either zipalign location counts as found (0); an empty folder or no setting at all shows the
    // other picture (1).
    QTest::newRow("tools/zipalign") << "tools" << 0;
    QTest::newRow("build-tools/<version>/zipalign") << "build-tools" << 0;
    QTest::newRow("no zipalign") << "none" << 1;
    QTest::newRow("no setting") << "" << 1;
}

void TestFrmSetAndroidSDK::indicator()
{
    QFETCH(QString, layout);
    QFETCH(int, picture);
    // An empty layout means no stored setting, so a null string is stored; otherwise the folder
    // gets its trailing separator, and the field must show it back unchanged.
    const QString stored = layout.isEmpty() ? QString() : AddBackslash(makeSdk(layout));
    CurrentUser->setAndroidSdk(stored);
    m_dialog->show();
    QCOMPARE(m_dialog->findChild<QLineEdit*>(QStringLiteral("edtAsPath"))->text(), stored);
    QCOMPARE(m_dialog->indicatorIndex(), picture);
    auto* indicator = m_dialog->findChild<QLabel*>(QStringLiteral("imgPathOK"));
    // Compares pixels against OkNot at size 20 and the dialog's own device pixel ratio, so the
    // check holds on high-DPI screens.
    QCOMPARE(indicator->pixmap().toImage(), Pictures::OkNot(picture, 20, m_dialog->devicePixelRatioF()).toImage());
}

void TestFrmSetAndroidSDK::indicatorFollowsEveryKeystroke()
{
    const QString sdk = makeSdk(QStringLiteral("tools"));
    m_dialog->show();
    auto* edit = m_dialog->findChild<QLineEdit*>(QStringLiteral("edtAsPath"));
    // Typing all but the last character names no existing folder (index 1); the last character
    // completes it (0), and Backspace undoes it (1), so the indicator must update on every edit.
    QTest::keyClicks(edit, sdk.chopped(1));
    QCOMPARE(m_dialog->indicatorIndex(), 1);
    QTest::keyClicks(edit, sdk.right(1));
    QCOMPARE(m_dialog->indicatorIndex(), 0);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(m_dialog->indicatorIndex(), 1);
}

void TestFrmSetAndroidSDK::okStoresTheFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // OK adds a missing separator, keeps an existing one and stores an empty field as empty;
    // /opt/android-sdk is never created, so no check of the folder's contents is required.
    QTest::newRow("without separator") << "/opt/android-sdk"
                                       << "/opt/android-sdk/";
    QTest::newRow("with separator") << "/opt/android-sdk/"
                                    << "/opt/android-sdk/";
    QTest::newRow("cleared") << ""
                             << "";
}

void TestFrmSetAndroidSDK::okStoresTheFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Seeding an old value lets the "cleared" row prove that OK overwrites the setting rather than
    // keeping it.
    CurrentUser->setAndroidSdk(QStringLiteral("/old/sdk/"));
    m_dialog->show();
    auto* edit = m_dialog->findChild<QLineEdit*>(QStringLiteral("edtAsPath"));
    // The field opens holding /old/sdk/, so it is emptied before typing.
    edit->clear();
    QTest::keyClicks(edit, typed);
    QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(CurrentUser->androidSdk(), stored);
    // The recorded message list stays empty, so OK accepts even a folder without zipalign without
    // asking.
    QCOMPARE(Dialogs::ShownMessages().size(), 0);
}

void TestFrmSetAndroidSDK::cancelAfterBrowsingStoresNothing()
{
    const QString sdk = makeSdk(QStringLiteral("build-tools"));
    CurrentUser->setAndroidSdk(QStringLiteral("/old/sdk/"));
    m_dialog->show();
    // Queues the answer for the next folder request; makeSdk's path lacks a separator, and the
    // field is expected to receive one.
    FileDialog::setNextDirectory(sdk);
    QTest::mouseClick(m_dialog->findChild<QAbstractButton*>(QStringLiteral("btnBroswer")), Qt::LeftButton);
    QCOMPARE(FileDialog::lastRequest().kind, FileDialog::Directory);
    QCOMPARE(FileDialog::lastRequest().caption, QStringLiteral("Choose the Android SDK folder"));
    QCOMPARE(m_dialog->findChild<QLineEdit*>(QStringLiteral("edtAsPath"))->text(), sdk + QLatin1Char('/'));
    QCOMPARE(m_dialog->indicatorIndex(), 0);

    // A cancelled browse changes nothing.
    FileDialog::setNextDirectory(QString());
    // An empty answer stands for a cancelled folder dialog, and the text from the previous browse
    // must survive it.
    QTest::mouseClick(m_dialog->findChild<QAbstractButton*>(QStringLiteral("btnBroswer")), Qt::LeftButton);
    QCOMPARE(m_dialog->findChild<QLineEdit*>(QStringLiteral("edtAsPath"))->text(), sdk + QLatin1Char('/'));

    QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // Cancel discards the browsed folder even though the field changed.
    QCOMPARE(CurrentUser->androidSdk(), QStringLiteral("/old/sdk/"));
}

void TestFrmSetAndroidSDK::opensModallyAndLinksToTheDownload()
{
    UrlCatcher catcher;
    // https opens go to the catcher's "open" slot instead of a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QWidget owner;
    TfrmSetAndroidSDK dialog(&owner);
    QCOMPARE(dialog.objectName(), QStringLiteral("frmSetAndroidSDK"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Android SDK folder"));
    // exec blocks, so the link click and Escape must happen inside the callback that
    // whenModalShown runs once the modal window appears; done records that the callback ran.
    const auto done = whenModalShown([&dialog](QWidget* modal) {
        QCOMPARE(modal, &dialog);
        auto* link = dialog.findChild<QLabel*>(QStringLiteral("lblDownloadSDK"));
        QTest::mouseClick(link, Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // The handler is removed before the checks, because a failing check returns from the function
    // early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(*done);
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl(TfrmSetAndroidSDK::DownloadAddress()) });
}

void TestFrmSetAndroidSDK::languageFileRepeatsTheForm()
{
    int checked = 0;
    // languageFileMismatches compares the form's controls with the language file and reports
    // through checked how many entries it compared.
    VERIFY_NONE(languageFileMismatches(m_dialog.get(), programDir() + QStringLiteral("Language/uFrmSetAndroidSDK.lng"),
                                       &checked));
    // Guards against passing vacuously when almost nothing was compared.
    QVERIFY(checked > 5);
}

void TestFrmSetAndroidSDK::everyControlByKeyboardWithAName()
{
    const QString sdk = makeSdk(QStringLiteral("tools"));
    m_dialog->show();
    m_dialog->activateWindow();
    // Focus checks need the window to be active first.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    auto* edit = m_dialog->findChild<QLineEdit*>(QStringLiteral("edtAsPath"));
    // The focus waits in the folder's field; Tab reaches every control, each with a name.
    QCOMPARE(QApplication::focusWidget(), edit);
    // The download link comes last in Tab order, after the buttons.
    QCOMPARE(tabOrder(m_dialog.get()),
             (QStringList { QStringLiteral("edtAsPath"), QStringLiteral("btnBroswer"), QStringLiteral("btnOK"),
                            QStringLiteral("btnCancel"), QStringLiteral("lblDownloadSDK") }));
    VERIFY_NONE(keyboardProblems(m_dialog.get()));
    VERIFY_NONE(mnemonicClashes(m_dialog.get()));

    // The link is a link, and its press action opens the page.
    QAccessibleInterface* link
        = QAccessible::queryAccessibleInterface(m_dialog->findChild<QLabel*>(QStringLiteral("lblDownloadSDK")));
    // Assistive tools see the label as a link named by the download address.
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), TfrmSetAndroidSDK::DownloadAddress());
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // Pressing through the accessibility action has to open the page just as a mouse click does.
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl(TfrmSetAndroidSDK::DownloadAddress()) });

    // What the indicator shows is said with the field; Browse takes Enter itself; Enter in the field is OK.
    QCOMPARE(edit->accessibleDescription(), QStringLiteral("No zipalign in this folder"));
    FileDialog::setNextDirectory(sdk);
    // Return on Browse opens the folder request instead of triggering OK, so the dialog is still
    // visible afterwards.
    QTest::keyClick(m_dialog->findChild<QWidget*>(QStringLiteral("btnBroswer")), Qt::Key_Return);
    QCOMPARE(edit->text(), sdk + QLatin1Char('/'));
    QCOMPARE(edit->accessibleDescription(), QStringLiteral("The folder holds zipalign"));
    QVERIFY(m_dialog->isVisible());
    // Return in the field accepts the dialog and stores the browsed folder with its separator.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(CurrentUser->androidSdk(), sdk + QLatin1Char('/'));
}

QTEST_MAIN(TestFrmSetAndroidSDK)
#include "test_frmSetAndroidSDK.moc"
