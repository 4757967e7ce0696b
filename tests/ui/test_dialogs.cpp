/*
 * Qt Test cases for the dialog helpers: message boxes and file dialogs that take queued answers
 * instead of waiting for a person, key filters for file names, paths and numbers, window centring,
 * caption cleanup, accessible links and password fields, and Enter handling on buttons and edits.
 * Tests queue one answer per dialog with SetNextAnswer or setNext*, and the answers are used in
 * order; they then read back what was asked through LastShownMessage, ShownMessages and
 * lastRequest. main also serves as a child process: with one of two arguments it opens a dialog
 * that has no queued answer, and unansweredDialogFailsLoudly starts this same executable to check
 * that the process fails with a complaint. initTestCase must run first so that the relative
 * language path resolves and Msg texts are available for the comparisons.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "uDialogPieces.h"
#include "uDialogs.h"
#include "uFileDialog.h"
#include "uFindJre.h"
#include "uLanguage.h"
#include "uMessages.h"

#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Arguments with which this test program, started again, opens a dialog that nobody answers.
const QString openUnansweredFileDialog = QStringLiteral("--open-unanswered-file-dialog");
// main compares its first argument with these two strings before Qt Test reads the command line.
const QString openUnansweredMessageBox = QStringLiteral("--open-unanswered-message-box");
} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void guardShowsErrors();
    void questionRecordsIconAndButtons();
    void answersComeInOrder();
    void fileDialogsAnswerFromTheSeam();
    void qtFilter_data();
    void qtFilter();
    void unansweredDialogFailsLoudly_data();
    void unansweredDialogFailsLoudly();
    void modalHelperClosesRealDialog();
    void triggerActionRefusesDisabledActions();
    void fileNameFilter();
    void pathFilter();
    void numberFilter_data();
    void numberFilter();
    void selectFolderRemembersTheLastChoice();
    void centerWindow();
    void comboItemsFromLanguageFile();
    void missingJavaEndsStartup();
    void linksAreLinksForEveryone();
    void shownPasswordsStaySecretToAssistiveTools();
    void toolButtonsTakeEnter();
    void enterReleasedOnlyAfterItsPress();
    void captionWords_data();
    void captionWords();
};

// The program folder of the build has to be set first, because the language file is given as a
// path relative to it.
void TestDialogs::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
}

void TestDialogs::guardShowsErrors()
{
    // Guarded catches any exception and shows a message: a GeneralError or std::runtime_error
    // shows its own text, and anything else, here an int, shows msgUnexpectedError. Each of the
    // three messages uses up one queued Ok.
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    Guarded([] { throw GeneralError(QStringLiteral("disk full")); });
    QCOMPARE(Dialogs::LastMessage(), QStringLiteral("disk full"));

    Dialogs::SetNextAnswer(QMessageBox::Ok);
    Guarded([] { throw std::runtime_error("bad alloc"); });
    QCOMPARE(Dialogs::LastMessage(), QStringLiteral("bad alloc"));

    Dialogs::SetNextAnswer(QMessageBox::Ok);
    Guarded([] { throw 42; });
    QCOMPARE(Dialogs::LastMessage(), Msg(msgUnexpectedError));
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QCOMPARE(Dialogs::LastShownMessage().title, QStringLiteral("Tunevane"));
}

void TestDialogs::questionRecordsIconAndButtons()
{
    // The queued Cancel is returned as the answer, and PendingAnswers reaching 0 shows that the
    // single queued answer was used up.
    Dialogs::SetNextAnswer(QMessageBox::Cancel);
    const auto answer = Dialogs::ShowMessage(nullptr, QMessageBox::Question, QStringLiteral("Save first?"),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(answer, QMessageBox::Cancel);
    const Dialogs::ShownMessage shown = Dialogs::LastShownMessage();
    QCOMPARE(shown.text, QStringLiteral("Save first?"));
    QCOMPARE(shown.icon, QMessageBox::Question);
    QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(Dialogs::PendingAnswers(), 0);
}

void TestDialogs::answersComeInOrder()
{
    // The record of shown messages is cleared first so the count of 2 covers only this test.
    Dialogs::ClearShownMessages();
    Dialogs::SetNextAnswer(QMessageBox::Yes);
    Dialogs::SetNextAnswer(QMessageBox::No);
    QCOMPARE(Dialogs::PendingAnswers(), 2);
    QCOMPARE(
        Dialogs::ShowMessage(nullptr, QMessageBox::Question, QStringLiteral("one"), QMessageBox::Yes | QMessageBox::No),
        QMessageBox::Yes);
    // The second box is called without buttons, so it records Ok alone, yet it still returns the
    // next queued answer, No.
    QCOMPARE(Dialogs::ShowMessage(nullptr, QMessageBox::Warning, QStringLiteral("two")), QMessageBox::No);
    const QList<Dialogs::ShownMessage> shown = Dialogs::ShownMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, QStringLiteral("one"));
    QCOMPARE(shown.at(1).icon, QMessageBox::Warning);
    QCOMPARE(shown.at(1).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestDialogs::fileDialogsAnswerFromTheSeam()
{
    // The request is recorded: the filter "description|patterns" is turned into Qt's "description
    // (patterns)" form, and the leading dot of the default suffix is dropped, ".apk" becoming
    // "apk".
    FileDialog::setNextFileName(QStringLiteral("/tmp/a.apk"));
    QVERIFY(FileDialog::hasPendingAnswer());
    QCOMPARE(FileDialog::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("/tmp/"),
                                         QStringLiteral("Android app file(*.apk)|*.apk"), QStringLiteral(".apk")),
             QStringLiteral("/tmp/a.apk"));
    QVERIFY(!FileDialog::hasPendingAnswer());
    FileDialog::Request request = FileDialog::lastRequest();
    QCOMPARE(request.kind, FileDialog::SaveFile);
    QCOMPARE(request.directory, QStringLiteral("/tmp/"));
    QCOMPARE(request.filter, QStringLiteral("Android app file(*.apk) (*.apk)"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("apk"));

    // An empty answer is the user's cancel.
    FileDialog::setNextFileName(QString());
    QCOMPARE(FileDialog::getOpenFileName(nullptr, QString(), QString()), QString());

    FileDialog::setNextFileNames({ QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.wav") });
    QCOMPARE(FileDialog::getOpenFileNames(nullptr, QString(), QString()).size(), 2);
    QCOMPARE(FileDialog::lastRequest().kind, FileDialog::OpenFiles);

    FileDialog::setNextDirectory(QStringLiteral("/music"));
    QCOMPARE(FileDialog::getExistingDirectory(nullptr, QStringLiteral("Folder"), QString()), QStringLiteral("/music"));
    QCOMPARE(FileDialog::lastRequest().kind, FileDialog::Directory);
}

void TestDialogs::qtFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // Worked cases: description and pattern list alternate between bars; ";" between patterns
    // becomes a space, and pairs are joined with ";;". An empty filter stays empty.
    QTest::newRow("one") << QStringLiteral("Android app file(*.apk)|*.apk")
                         << QStringLiteral("Android app file(*.apk) (*.apk)");
    QTest::newRow("several")
        << QStringLiteral("Android Image files(*.png,*.jpg,*.gif)|*.png;*.jpg;*.gif|PNG files(*.png)|*.png")
        << QStringLiteral("Android Image files(*.png,*.jpg,*.gif) (*.png *.jpg *.gif);;PNG files(*.png) (*.png)");
    QTest::newRow("none") << QString() << QString();
}

void TestDialogs::qtFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(FileDialog::qtFilter(filter), expected);
}

void TestDialogs::unansweredDialogFailsLoudly_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("file dialog") << openUnansweredFileDialog
                                 << QStringLiteral("An open-file dialog was opened with no answer set: Pick");
    QTest::newRow("message box") << openUnansweredMessageBox
                                 << QStringLiteral("A message box was opened with no answer set: Sure?");
}

void TestDialogs::unansweredDialogFailsLoudly()
{
    QFETCH(QString, argument);
    QFETCH(QString, complaint);
    // Starts this same executable with the argument. Output and error are merged so the complaint
    // is found in either. main returns 0 if the dialog call comes back, so the test passes only
    // when the unanswered dialog ends the process itself, by crashing or with a non-zero code,
    // within 60 seconds.
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { argument });
    QVERIFY(child.waitForFinished(60000));
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    QVERIFY2(QString::fromUtf8(child.readAll()).contains(complaint), qPrintable(complaint));
}

void TestDialogs::modalHelperClosesRealDialog()
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("realDialog"));
    QString seen;
    // The callback runs once the dialog is shown modally and accepts it, so exec returns Accepted
    // instead of waiting; done reads true afterwards, showing the callback was reached.
    const auto done = whenModalShown([&seen](QWidget* modal) {
        seen = modal->objectName();
        qobject_cast<QDialog*>(modal)->accept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(*done);
    QCOMPARE(seen, QStringLiteral("realDialog"));
}

void TestDialogs::triggerActionRefusesDisabledActions()
{
    QWidget window;
    // The action belongs to window and is found by its object name. A disabled or unknown action
    // returns false and logs a warning; ignoreMessage makes the test expect each warning with
    // exactly this text.
    auto* action = new QAction(&window);
    action->setObjectName(QStringLiteral("actSome"));
    int runs = 0;
    connect(action, &QAction::triggered, &window, [&runs] { ++runs; });
    QVERIFY(triggerAction(&window, QStringLiteral("actSome")));
    QCOMPARE(runs, 1);
    action->setEnabled(false);
    QTest::ignoreMessage(QtWarningMsg, "The action actSome is disabled");
    QVERIFY(!triggerAction(&window, QStringLiteral("actSome")));
    QTest::ignoreMessage(QtWarningMsg, "No action named actNone");
    QVERIFY(!triggerAction(&window, QStringLiteral("actNone")));
    QCOMPARE(runs, 1);
}

void TestDialogs::fileNameFilter()
{
    QLineEdit edit;
    // Typing "a:b" drops the colon and shows one Critical message, which uses the queued Ok.
    InstallKeyFilter(&edit, &FileNameKeyFilter);
    Dialogs::ClearShownMessages();
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QTest::keyClicks(&edit, QStringLiteral("a:b"));
    QCOMPARE(edit.text(), QStringLiteral("ab"));
    QCOMPARE(Dialogs::ShownMessages().size(), 1);
    QCOMPARE(Dialogs::LastShownMessage().icon, QMessageBox::Critical);
    QCOMPARE(Dialogs::LastMessage(),
             QStringLiteral("A file name cannot contain any of the following characters \\,/,:,*,?,\",<,>,|!"));

    // Every one of the nine is refused; other characters, beyond ASCII too, pass.
    for (const QChar refused : QStringLiteral("\\/:*?\"<>|")) {
        // One answer is queued for each refused key, since each refusal shows a message: 1 from
        // above plus 9 here gives the 10 counted below, with nothing left in the queue.
        Dialogs::SetNextAnswer(QMessageBox::Ok);
        QTest::keyClick(&edit, refused.toLatin1());
    }
    QCOMPARE(Dialogs::ShownMessages().size(), 10);
    QCOMPARE(Dialogs::PendingAnswers(), 0);
    QTest::keyClicks(&edit, QStringLiteral(" -"));
    // "é" is sent with Qt::Key_unknown and only its text, the way a character beyond ASCII
    // arrives; like " -" it passes without a message. The "." typed next is removed again by
    // Backspace, leaving "ab -é".
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QStringLiteral("é"), Qt::NoModifier);
    QTest::keyClicks(&edit, QStringLiteral("."));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("ab -é"));
    QCOMPARE(Dialogs::ShownMessages().size(), 10);

    // Pasting is not filtered.
    edit.insert(QStringLiteral("c:d"));
    QCOMPARE(edit.text(), QStringLiteral("ab -éc:d"));
}

void TestDialogs::pathFilter()
{
    // A path: its separator passes without a word, the other eight characters are refused as in a file name.
    QLineEdit edit;
    // Typing a whole path gives no message because "/" passes; "|" is still refused with one
    // message. HasRefusedFileNameChar finds "?" and lets spaces and parentheses through.
    InstallKeyFilter(&edit, &PathKeyFilter);
    Dialogs::ClearShownMessages();
    QTest::keyClicks(&edit, QStringLiteral("/home/ann/My Apps/app.apk"));
    QCOMPARE(edit.text(), QStringLiteral("/home/ann/My Apps/app.apk"));
    QVERIFY(Dialogs::ShownMessages().isEmpty());
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    QTest::keyClick(&edit, '|');
    QCOMPARE(edit.text(), QStringLiteral("/home/ann/My Apps/app.apk"));
    QCOMPARE(Dialogs::ShownMessages().size(), 1);
    QVERIFY(HasRefusedFileNameChar(QStringLiteral("a?b")));
    QVERIFY(!HasRefusedFileNameChar(QStringLiteral("My App (2).apk")));
}

void TestDialogs::numberFilter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // Worked rows: a 0 into empty text is dropped; 0 at cursor 1 of "25" gives "205"; 0 typed over
    // the whole selected "25" gives "0"; from "a-1,x" only "1" is kept; full stops all pass.
    QTest::newRow("leading zero") << QString() << 0 << false << QStringLiteral("0") << QString();
    QTest::newRow("number") << QString() << 0 << false << QStringLiteral("25") << QStringLiteral("25");
    QTest::newRow("zero inside") << QStringLiteral("25") << 1 << false << QStringLiteral("0") << QStringLiteral("205");
    QTest::newRow("zero over selection") << QStringLiteral("25") << 0 << true << QStringLiteral("0")
                                         << QStringLiteral("0");
    QTest::newRow("letters and signs") << QString() << 0 << false << QStringLiteral("a-1,x") << QStringLiteral("1");
    QTest::newRow("full stops") << QString() << 0 << false << QStringLiteral(".2.5.") << QStringLiteral(".2.5.");
}

void TestDialogs::numberFilter()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(bool, selectAll);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QLineEdit edit(before);
    InstallKeyFilter(&edit, &NumberKeyFilter);
    edit.setCursorPosition(cursor);
    if (selectAll) {
        edit.selectAll();
    }
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), after);
    // Backspace has to pass the filter as well: it removes one character, and on empty text the
    // length stays 0.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text().size(), qMax(0, after.size() - 1));
}

void TestDialogs::selectFolderRemembersTheLastChoice()
{
    // SelectFolder writes the choice into folder and opens the next dialog in the last chosen
    // folder.
    QString folder = QStringLiteral("stale");
    FileDialog::setNextDirectory(QStringLiteral("/music/first"));
    QVERIFY(SelectFolder(nullptr, QStringLiteral("Choose"), folder));
    QCOMPARE(folder, QStringLiteral("/music/first"));
    QCOMPARE(FileDialog::lastRequest().caption, QStringLiteral("Choose"));

    // A cancel returns false and clears both folder and LastSelectedFolder, although the cancelled
    // dialog itself started in "/music/first"; the next dialog therefore starts with an empty
    // directory.
    FileDialog::setNextDirectory(QString());
    QVERIFY(!SelectFolder(nullptr, QStringLiteral("Choose"), folder));
    QCOMPARE(FileDialog::lastRequest().directory, QStringLiteral("/music/first"));
    QCOMPARE(folder, QString());
    QCOMPARE(LastSelectedFolder, QString());

    FileDialog::setNextDirectory(QStringLiteral("/music/second"));
    QVERIFY(SelectFolder(nullptr, QStringLiteral("Choose"), folder));
    QCOMPARE(FileDialog::lastRequest().directory, QString());
}

void TestDialogs::centerWindow()
{
    QWidget window;
    // CenterWindow shows the window and keeps its size; the odd 301 × 201 size makes the halving
    // in the expected position round down, matching integer division.
    window.resize(301, 201);
    CenterWindow(&window);
    QVERIFY(window.isVisible());
    const QRect screen = window.screen()->geometry();
    const QRect frame = window.frameGeometry();
    QCOMPARE(window.size(), QSize(301, 201));
    QCOMPARE(frame.left(), screen.left() + (screen.width() - frame.width()) / 2);
    QCOMPARE(frame.top(), screen.top() + (screen.height() - frame.height()) / 2);
}

void TestDialogs::comboItemsFromLanguageFile()
{
    InstallWidgetTranslation();
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    // The Items value separates items with "||"; a quoted item keeps the "||" inside it and loses
    // its quotes. The earlier "old" entry is replaced, leaving three items.
    SetPropertyValue(&combo, QStringLiteral("Items"), QStringLiteral("none||\"with||bars\"||last"));
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(1), QStringLiteral("with||bars"));
}

void TestDialogs::missingJavaEndsStartup()
{
    // https links go to catcher, so nothing opens in a browser. With an empty program folder, PATH
    // holding only that empty folder and no JAVA_HOME, no Java launcher can be found.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTemporaryDir empty;
    SetProgramFolder(empty.path());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    qunsetenv("JAVA_HOME");

    Dialogs::SetNextAnswer(QMessageBox::Ok);
    const bool usable = CheckJavaLauncher();

    // PATH, the program folder and the https handler are put back before the first QVERIFY,
    // because a failing QVERIFY returns at once and would leave them changed for later tests.
    qputenv("PATH", path);
    useProgramFolderOfBuild();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(!usable);
    QCOMPARE(Dialogs::LastMessage(), Msg(59));
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl(Msg(60)) });

    // With the real PATH and program folder back, the same check succeeds.
    QVERIFY(CheckJavaLauncher());
}

void TestDialogs::linksAreLinksForEveryone()
{
    // A link in a dialog whose default button must not react to what the link takes.
    QDialog dialog;
    // MakeLink turns the label into a link that takes Tab focus, has the accessible role Link with
    // a press action, and opens on Space, Return, Enter or a mouse click: 1 press through
    // accessibility plus 4 from the keyboard and mouse gives 5, and none of those keys reaches the
    // default button.
    auto* link = new QLabel(QStringLiteral("How to build?"), &dialog);
    auto* defaultButton = new QPushButton(QStringLiteral("Next"), &dialog);
    defaultButton->setDefault(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(link);
    layout->addWidget(defaultButton);
    int opened = 0;
    int pressed = 0;
    MakeLink(link, [&opened] { ++opened; });
    QObject::connect(defaultButton, &QPushButton::clicked, &dialog, [&pressed] { ++pressed; });
    QVERIFY(link->focusPolicy() & Qt::TabFocus);

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(link);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Link);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("How to build?"));
    QVERIFY(face->state().linked);
    QVERIFY(face->state().focusable);
    QAccessibleActionInterface* actions = face->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(opened, 1);

    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    link->setFocus();
    QTRY_VERIFY(link->hasFocus());
    QTest::keyClick(link, Qt::Key_Space);
    QTest::keyClick(link, Qt::Key_Return);
    QTest::keyClick(link, Qt::Key_Enter);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(opened, 5);
    QCOMPARE(pressed, 0);

    // What the label says is what the link is called, also after it changed.
    link->setText(QStringLiteral("Open the folder /home/anna/"));
    // The accessible name is read from the label's current text, so it follows setText.
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Open the folder /home/anna/"));
}

void TestDialogs::shownPasswordsStaySecretToAssistiveTools()
{
    QWidget form;
    // The buddy label gives the edit its accessible name, with the mnemonic "&" removed.
    auto* label = new QLabel(QStringLiteral("&Password:"), &form);
    auto* edit = new QLineEdit(&form);
    label->setBuddy(edit);
    KeepSecretFromAssistiveTools(edit);
    const QString password = QStringLiteral("Blue kettle, 7 owls!");
    edit->setText(password);
    // In both echo modes, Normal included, assistive tools see a password edit whose value has the
    // password's length but not its text; the text interface returns the same masked characters
    // and follows the edit's cursor position.
    for (const QLineEdit::EchoMode mode : { QLineEdit::Password, QLineEdit::Normal }) {
        edit->setEchoMode(mode);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::EditableText);
        QVERIFY(face->state().passwordEdit);
        QVERIFY(face->state().editable);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Password:"));
        const QString value = face->text(QAccessible::Value);
        QCOMPARE(value.size(), password.size());
        QVERIFY(!value.contains(QStringLiteral("kettle")));
        QAccessibleTextInterface* text = face->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(password.size()));
        QCOMPARE(text->text(0, 4), value.left(4));
        edit->setCursorPosition(3);
        QCOMPARE(text->cursorPosition(), 3);
    }
}

void TestDialogs::toolButtonsTakeEnter()
{
    QDialog dialog;
    auto* browse = new QToolButton(&dialog);
    auto* defaultButton = new QPushButton(QStringLiteral("Next"), &dialog);
    defaultButton->setDefault(true);
    // PressOnEnter makes Return and Enter click the tool button itself instead of the dialog's
    // default button.
    PressOnEnter(browse);
    int browsed = 0;
    int pressed = 0;
    QObject::connect(browse, &QToolButton::clicked, &dialog, [&browsed] { ++browsed; });
    QObject::connect(defaultButton, &QPushButton::clicked, &dialog, [&pressed] { ++pressed; });
    QTest::keyClick(browse, Qt::Key_Return);
    QTest::keyClick(browse, Qt::Key_Enter);
    QCOMPARE(browsed, 2);
    QCOMPARE(pressed, 0);
    // A disabled button does nothing, and Enter does not fall through to the default button either.
    browse->setEnabled(false);
    QTest::keyClick(browse, Qt::Key_Return);
    QCOMPARE(browsed, 2);
    QCOMPARE(pressed, 0);
}

void TestDialogs::enterReleasedOnlyAfterItsPress()
{
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    auto* defaultButton = new QPushButton(QStringLiteral("Next"), &dialog);
    defaultButton->setDefault(true);
    int entered = 0;
    int pressed = 0;
    // The callback fires only on the release of an Enter whose press this edit received; keyClick
    // sends the press and the release, so it counts once, and the default button is not pressed.
    OnEnterReleased(edit, [&entered] { ++entered; });
    QObject::connect(defaultButton, &QPushButton::clicked, &dialog, [&pressed] { ++pressed; });
    // The release of an Enter whose press went elsewhere (it pressed Next on the page before) does nothing.
    QTest::keyRelease(edit, Qt::Key_Return);
    QCOMPARE(entered, 0);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(entered, 1);
    QCOMPARE(pressed, 0);
}

void TestDialogs::captionWords_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("words");
    // CaptionWords removes a mnemonic "&" anywhere in the caption, a trailing colon and
    // surrounding blanks, and turns "&&" into a single "&".
    QTest::newRow("mnemonic and colon") << "&Version code:"
                                        << "Version code";
    QTest::newRow("mnemonic inside") << "Version na&me:"
                                     << "Version name";
    QTest::newRow("a real ampersand") << "Tom && Jerry"
                                      << "Tom & Jerry";
    QTest::newRow("blanks around") << " Co&untry code: "
                                   << "Country code";
    QTest::newRow("plain") << "Folder"
                           << "Folder";
}

void TestDialogs::captionWords()
{
    QFETCH(QString, caption);
    QFETCH(QString, words);
    QCOMPARE(CaptionWords(caption), words);
}

int main(int argc, char* argv[])
{
    // Both branches return 0 only if the dialog call comes back; the parent test counts that as a
    // failure.
    QApplication application(argc, argv);
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argument == openUnansweredFileDialog) {
        FileDialog::getOpenFileName(nullptr, QStringLiteral("Pick"), QString());
        return 0;
    }
    if (argument == openUnansweredMessageBox) {
        Dialogs::ShowMessage(nullptr, QMessageBox::Question, QStringLiteral("Sure?"),
                             QMessageBox::Yes | QMessageBox::No);
        return 0;
    }
    TestDialogs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_dialogs.moc"
