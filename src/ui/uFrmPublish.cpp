/*
 * Runs the build wizard as a QDialog whose stacked widget nbPublish holds six pages in TPage
 * order, while the dialog owns Back, Next, Finish and Cancel and picks the page that follows. Next
 * goes through btnNextClick, which marks the wizard busy, locks the page and calls the nextOn
 * method for the current page. Slow key tool and build calls go through runStep on a worker
 * thread, while a nested event loop keeps painting and answering Cancel. Cancel, Escape and the
 * close box set m_stop, which fKeytool and the build are given. The signing choices gathered on
 * the way are kept in fStoreName, fStorePass, fKeyName and fKeyPass for the build.
 */
#include "uFrmPublish.h"

#include "uBuildChecks.h"
#include "uDialogPieces.h"
#include "uDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uPageCreateAndSign.h"
#include "uPageNewKey.h"
#include "uPageSelectKey.h"
#include "uPageSelectKeystore.h"
#include "uPageSetIcon.h"
#include "uPageSignResult.h"
#include "uPictures.h"
#include "uPublish.h"
#include "uUserConfig.h"
#include "ui_frmPublish.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

TfrmPublish::TfrmPublish(TMusicInfoPool* musicPool, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::frmPublish>())
    , fDefaultApplication(GetProgramFolder() + QStringLiteral("Icons/app_icon.png"))
    , fDefaultBackground(GetProgramFolder())
    , FmusicPool(musicPool)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The key tool gets the wizard's own stop flag, so Cancel also reaches the store checks and
    // key creation that run through runStep.
    fKeytool.setStopFlag(&m_stop);

    m_setIcon = new TPageSetIcon(fDefaultApplication, fDefaultBackground, this);
    m_selectKeystore = new TPageSelectKeystore(this);
    m_selectKey = new TPageSelectKey(this);
    m_newKey = new TPageNewKey(fKeytool, this);
    m_createAndSign = new TPageCreateAndSign(this);
    m_signResult = new TPageSignResult(this);
    // Pages are added in TPage order, so a stack index is a TPage: currentPage and page() cast
    // between the two and rely on it. Any page change re-evaluates the buttons, and a page's
    // request for Next goes through NextKeyUp, which clicks Next only while it is enabled.
    for (TWizardPage* page : std::initializer_list<TWizardPage*> { m_setIcon, m_selectKeystore, m_selectKey, m_newKey,
                                                                   m_createAndSign, m_signResult }) {
        m_ui->nbPublish->addWidget(page);
        connect(page, &TWizardPage::changed, this, [this] { UpdateButtons(); });
        connect(page, &TWizardPage::nextRequested, this, [this] { NextKeyUp(); });
    }
    // Name and destination: the destination follows the name only while the page has no problem.
    connect(m_createAndSign, &TPageCreateAndSign::nameChanged, this, [this] {
        // UpdateButtons runs first so that btnNext's enabled state reflects the new name's
        // validation before it is read below.
        UpdateButtons();
        if (m_ui->btnNext->isEnabled()) {
            m_createAndSign->followName();
        }
    });
    // Makes Next the default button; the heading set here is the untranslated one until FormShow
    // shows the page again.
    goToPage(pgSetIcon);

    const QPixmap header(fDefaultApplication);
    const qreal ratio = devicePixelRatioF();
    if (!header.isNull()) {
        // Scaled in device pixels and tagged with the ratio, so the 48-point header stays sharp:
        // at ratio 2 the image is 96 by 96 pixels. A picture that cannot be loaded leaves the
        // header empty.
        QPixmap scaled = header.scaled(QSize(48, 48) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        m_ui->imgHeader->setPixmap(scaled);
    }
    MakeLink(m_ui->lblHowToBuild, [] { OpenOrTell(GetProgramFolder() + Msg(msgHelpBuilding)); });
    // The pages came into the focus chain after the buttons: Tab goes through the page's fields, then the buttons,
    // then the help link, and round again.
    QWidget* last = previousInFocusChain();
    // previousInFocusChain of the dialog is the last widget in its chain; widgets that take no
    // focus are skipped, so the buttons are hooked after a real field.
    while (last != this && last->focusPolicy() == Qt::NoFocus) {
        last = last->previousInFocusChain();
    }
    for (QWidget* next : std::initializer_list<QWidget*> { m_ui->btnBack, m_ui->btnNext, m_ui->btnOK, m_ui->btnCancel,
                                                           m_ui->lblHowToBuild }) {
        setTabOrder(last, next);
        last = next;
    }
    // Next is not wrapped in Guarded: btnNextClick turns failures into an error box itself through
    // ErrorOf.
    connect(m_ui->btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(m_ui->btnBack, &QPushButton::clicked, this, [this] { Guarded([this] { btnBackClick(); }); });
    connect(m_ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes through the overridden reject, which stops a running step instead of closing.
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &TfrmPublish::reject);
    m_ui->imgError->hide();
}

TfrmPublish::~TfrmPublish() = default;

void TfrmPublish::showEvent(QShowEvent* event)
{
    // FormShow runs once, on the first show the application itself asks for; a show coming from
    // the window system does not repeat it.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        Guarded([this] { FormShow(); });
    }
    QDialog::showEvent(event);
}

void TfrmPublish::closeEvent(QCloseEvent* event)
{
    // Closing during a step only asks it to stop; btnNextClick closes the dialog with Rejected
    // once the step has returned and sees m_closeAfterStep.
    if (m_busy) {
        // The step ends first; the wizard closes once it has.
        m_closeAfterStep = true;
        requestStop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmPublish::reject()
{
    // Unlike closeEvent, Escape and Cancel during a step do not set m_closeAfterStep, so the
    // dialog stays open.
    if (m_busy) {
        requestStop();
        return;
    }
    QDialog::reject();
}

void TfrmPublish::requestStop()
{
    m_stop.request();
    // Pressed once is enough: the step ends within a moment.
    m_ui->btnCancel->setEnabled(false);
    // Only the create-and-sign page has a stopping display.
    if (currentPage() == pgCreateAndSign) {
        m_createAndSign->showStopping();
    }
}

void TfrmPublish::runStep(const std::function<void()>& work)
{
    // An exception cannot cross threads: the worker's is stored in failure and rethrown here, on
    // the wizard's thread, after the join.
    std::exception_ptr failure;
    QEventLoop loop;
    // work and failure are captured by reference, which relies on this frame outliving the thread:
    // wait() below joins it before the method returns.
    const std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // The connection is made before start, so finished always ends the nested loop.
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // loop.exec keeps the wizard painting and answering Cancel while work runs; user input still
    // reaches the dialog, so btnNextClick's m_busy check keeps a second step from starting.
    loop.exec();
    // Joins the thread after finished, so the unique_ptr deletes a QThread that has ended.
    thread->wait();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TfrmPublish::FormShow()
{
    // Titles and headings are translated before showPage reads the current page's windowTitle.
    TranslateForm(this);
    setWindowTitle(Msg(msgWizardCaption, { CurrentUser->ApplicationName() }));
    m_setIcon->initializePage();
    m_selectKeystore->initializePage();
    m_createAndSign->initializePage();
    UpdateButtons();
    showPage();
}

TfrmPublish::TPage TfrmPublish::currentPage() const
{
    return static_cast<TPage>(m_ui->nbPublish->currentIndex());
}

TWizardPage* TfrmPublish::page(TPage page) const
{
    return static_cast<TWizardPage*>(m_ui->nbPublish->widget(page));
}

void TfrmPublish::goToPage(TPage page)
{
    // Notices on the create-and-sign page belong to that visit and are dropped when leaving it for
    // any other page.
    if (currentPage() == pgCreateAndSign && page != pgCreateAndSign) {
        m_createAndSign->dropNotices();
    }
    m_ui->nbPublish->setCurrentIndex(page);
    // Enter goes on: Next while there is a next page, Finish on the last.
    (page == pgSignResult ? m_ui->btnOK : m_ui->btnNext)->setDefault(true);
    showPage();
}

void TfrmPublish::showPage()
{
    TWizardPage* const shown = page(currentPage());
    m_ui->lblTitle->setText(shown->windowTitle());
    // Assistive tools name the page by its heading as the focus moves into it.
    shown->setAccessibleName(shown->windowTitle());
    // A page without a first field leaves the focus where it was.
    if (QWidget* first = shown->firstField()) {
        first->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmPublish::ShowInformation()
{
    QString information;
    // validatePage fills information only with a problem, and its result decides Next through
    // m_nextValid. With no problem the page's notice is shown instead, in the information style; a
    // valid page with an empty notice hides the icon and clears the line.
    m_nextValid = page(currentPage())->validatePage(information);
    const bool problem = !information.isEmpty();
    if (!problem) {
        information = page(currentPage())->notice();
    }
    const QString kind = problem ? QStringLiteral("Problem") : QStringLiteral("Information");
    // Compared before setText, so that assistive tools are alerted only when the text really
    // changes, not on every UpdateButtons.
    const bool changed = information != m_ui->lblInformation->text();
    m_ui->lblInformation->setText(information);
    m_ui->lblInformation->setStyleSheet(problem ? QStringLiteral("color: #c0001a;") : QString());
    const qreal ratio = devicePixelRatioF();
    m_ui->imgError->setPixmap(problem ? Pictures::Error(16, ratio) : Pictures::Information(16, ratio));
    m_ui->imgError->setAccessibleName(kind);
    m_ui->imgError->setVisible(!information.isEmpty());
    if (changed) {
        // Said as it changes, wherever the focus is: the line is what tells why Next stays disabled.
        m_ui->lblInformation->setAccessibleName(information);
        m_ui->lblInformation->setAccessibleDescription(information.isEmpty() ? QString() : kind);
        if (!information.isEmpty()) {
            QAccessibleEvent alert(m_ui->lblInformation, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
    }
}

void TfrmPublish::UpdateButtons()
{
    ShowInformation();
    // During a step the buttons stay as btnNextClick set them, only Cancel enabled; only the
    // information line follows the page.
    if (m_busy) {
        return;
    }
    const TPage current = currentPage();
    // Back is off on the first and the result page; Cancel is on before the result page; Finish
    // (btnOK) only on the result page, where Next is off.
    m_ui->btnBack->setEnabled(current != pgSetIcon && current != pgSignResult);
    m_ui->btnCancel->setEnabled(current < pgSignResult);
    m_ui->btnNext->setEnabled(current != pgSignResult && m_nextValid);
    m_ui->btnOK->setEnabled(current == pgSignResult);
}

void TfrmPublish::setButtonsEnabled(bool enabled)
{
    for (QPushButton* button : { m_ui->btnBack, m_ui->btnNext, m_ui->btnOK, m_ui->btnCancel }) {
        button->setEnabled(enabled);
    }
}

QMessageBox::StandardButton TfrmPublish::showBox(QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons)
{
    // A busy cursor exists only while btnNextClick runs a step; it is lifted for the box and put
    // back afterwards, so the single restore in btnNextClick still balances.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting) {
        QApplication::restoreOverrideCursor();
    }
    const QMessageBox::StandardButton answer = Dialogs::ShowMessage(this, icon, text, buttons);
    if (waiting) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    return answer;
}

void TfrmPublish::btnNextClick()
{
    if (m_busy) {
        return;
    }
    // The busy cursor says that the wizard works and still answers: Cancel stays usable, the page does not.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_busy = true;
    // The flag is cleared at the start of each step, so a stop asked for during an earlier step
    // does not end this one.
    m_stop.clear();
    setButtonsEnabled(false);
    m_ui->btnCancel->setEnabled(true);
    TWizardPage* const started = page(currentPage());
    const QPointer<QWidget> focused = QApplication::focusWidget();
    started->setInputsEnabled(false);
    // The step for the current page runs here; a TStopped is caught inside, so a stop yields no
    // error and the page stays as it was.
    const std::optional<QString> error = ErrorOf([this] {
        try {
            switch (currentPage()) {
            case pgSetIcon:
                nextOnSetIcon();
                break;
            case pgSelectKeystore:
                nextOnSelectKeystore();
                break;
            case pgSelectKey:
                nextOnSelectKey();
                break;
            case pgNewKey:
                nextOnNewKey();
                break;
            case pgCreateAndSign:
                nextOnCreateAndSign();
                break;
            case pgSignResult:
                break;
            }
        } catch (const TStopped&) {
            // Asked for: the page the step started from stays, as it was.
        }
    });
    started->setInputsEnabled(true);
    QApplication::restoreOverrideCursor();
    m_busy = false;
    UpdateButtons();
    // Still on the page the step started from, the focus goes back where it was (Next too, enabled again); a new
    // page has put it into its first field.
    if (page(currentPage()) == started && focused != nullptr && focused->isVisible() && focused->isEnabled()) {
        focused->setFocus();
    }
    // The error box comes after the cursor, the inputs and the buttons are restored, so the wizard
    // is usable behind it.
    if (error) {
        Dialogs::ShowError(*error);
    }
    // Set by closeEvent during the step or by HandleKeyToolError; the dialog closes only now that
    // the step is over.
    if (m_closeAfterStep) {
        done(QDialog::Rejected);
    }
}

void TfrmPublish::btnBackClick()
{
    switch (currentPage()) {
    case pgSetIcon:
    case pgSignResult:
        return;
    case pgSelectKeystore:
        goToPage(pgSetIcon);
        break;
    case pgCreateAndSign:
        // The keystore just made becomes the existing one to choose; its password is asked again.
        if (!m_selectKeystore->useExistingStore()) {
            m_selectKeystore->setUseExistingStore(true);
            m_selectKeystore->setLocation(m_newKey->location());
        }
        goToPage(pgSelectKeystore);
        break;
    case pgSelectKey:
    case pgNewKey:
        goToPage(pgSelectKeystore);
        break;
    }
    UpdateButtons();
}

void TfrmPublish::NextKeyUp()
{
    if (m_ui->btnNext->isEnabled()) {
        m_ui->btnNext->click();
    }
}

void TfrmPublish::nextOnSetIcon()
{
    m_setIcon->save();
    goToPage(pgSelectKeystore);
}

void TfrmPublish::nextOnSelectKeystore()
{
    // A new keystore goes to the new-key page, prefilled; the password checks below are only for
    // an existing store.
    if (!m_selectKeystore->useExistingStore()) {
        m_newKey->prefill();
        goToPage(pgNewKey);
        return;
    }
    const QString location = m_selectKeystore->location();
    const QString password = m_selectKeystore->password();
    // A key named like its file, protected by the store's password, needs no choosing.
    const QString alias = FileNameWithoutExt(location).toLower();
    bool opens = false;
    bool aliasOpens = false;
    QStringList keys;
    // All key tool calls run in one step: the store password first; only if it opens, the alias's
    // key with the same password; only if that fails, the list of keys to choose from.
    runStep([&] {
        opens = fKeytool.ValidateStorePassword(location, password);
        aliasOpens = opens && fKeytool.ValidateKeyPassword(location, password, alias, password);
        if (opens && !aliasOpens) {
            fKeytool.GetKeyList(location, password, &keys);
        }
    });
    // A wrong store password keeps the page; the store path is remembered only once the password
    // opens it.
    if (!opens) {
        showBox(QMessageBox::Critical, Msg(msgWrongPassword));
        return;
    }
    CurrentUser->setKeyStorePath(location);
    // The matching alias skips the key page: the build uses the store password for both the store
    // and the key.
    if (aliasOpens) {
        fStoreName = location;
        fStorePass = password;
        fKeyName = alias;
        fKeyPass = password;
        CurrentUser->setKeyAlias(alias);
        goToPage(pgCreateAndSign);
        return;
    }
    // The last used alias from the user settings is handed to the page along with the list.
    m_selectKey->setKeys(keys, CurrentUser->keyAlias());
    goToPage(pgSelectKey);
}

void TfrmPublish::nextOnSelectKey()
{
    const QString location = m_selectKeystore->location();
    const QString password = m_selectKeystore->password();
    const QString key = m_selectKey->key();
    const QString keyPassword = m_selectKey->keyPassword();
    bool opens = false;
    runStep([&] { opens = fKeytool.ValidateKeyPassword(location, password, key, keyPassword); });
    if (!opens) {
        showBox(QMessageBox::Critical, Msg(msgWrongPassword));
        return;
    }
    // Only passwords the key tool accepted reach the fields the build uses.
    fStoreName = location;
    fStorePass = password;
    fKeyName = key;
    fKeyPass = keyPassword;
    CurrentUser->setKeyAlias(key);
    goToPage(pgCreateAndSign);
}

void TfrmPublish::nextOnNewKey()
{
    // A stop passes on to btnNextClick, which keeps the page; a GeneralError from the key tool is
    // shown here and also keeps the page.
    try {
        runStep([this] { fKeytool.CreateKey(); });
    } catch (const TStopped&) {
        throw;
    } catch (const GeneralError& error) {
        HandleKeyToolError(error.message());
        return;
    }
    // The new key's store password serves as its key password too: both come from
    // fKeytool.KeyPassword.
    fStoreName = fKeytool.KeyPath();
    fStorePass = fKeytool.KeyPassword();
    fKeyName = fKeytool.KeyName();
    fKeyPass = fKeytool.KeyPassword();
    // The new store's location is remembered both as the current keystore and as the new-keystore
    // path.
    CurrentUser->setKeyStorePath(m_newKey->location());
    CurrentUser->setNewKeyStorePath(m_newKey->location());
    CurrentUser->setKeyAlias(fKeyName);
    goToPage(pgCreateAndSign);
}

void TfrmPublish::HandleKeyToolError(const QString& text)
{
    // Recognised by this text in the key tool's message; the user is sent to the download page and
    // the wizard closes once the step ends.
    if (text.contains(QStringLiteral("UnsupportedClassVersionError"))) {
        showBox(QMessageBox::Information, Msg(msgNeedJava));
        OpenOrTell(Msg(msgJavaDownload));
        m_closeAfterStep = true;
        return;
    }
    showBox(QMessageBox::Critical, Msg(msgKeyCreateFailed, { text }));
}

void TfrmPublish::nextOnCreateAndSign()
{
    m_createAndSign->completeDestination();
    const TAppSettings settings = m_createAndSign->settings();
    // The musics that went missing are named before anything is built; an app without music is never built.
    TMusicInfoPool present;
    QStringList missing;
    // A null pool gives an empty list, which ends in msgNoMusics below; only musics whose files
    // are present go into the pool the build uses.
    for (const TMusicInfo* entry : FmusicPool != nullptr ? FmusicPool->list() : TMusicInfoList()) {
        if (MusicFileMissing(entry->MusicFile())) {
            missing.append(entry->MusicFile());
        } else {
            present.put(entry->MusicFile(), entry->MusicName(), entry->MusicIcon());
        }
    }
    if (present.list().empty()) {
        showBox(QMessageBox::Critical, Msg(msgNoMusics));
        return;
    }
    if (!missing.isEmpty()) {
        // Example: 13 missing files name the first 10, then a line of three dots, with the count
        // 13.
        constexpr int shown = 10;
        QStringList named = missing.mid(0, shown);
        if (missing.size() > shown) {
            named.append(QStringLiteral("..."));
        }
        if (showBox(QMessageBox::Question,
                    Msg(msgBuildWithoutMissing, { int(missing.size()), named.join(LanguageLineBreak) }),
                    QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes) {
            return;
        }
    }
    // A file already at the destination is replaced only on Yes.
    if (QFileInfo::exists(settings.destPath)
        && showBox(QMessageBox::Question, Msg(msgOverwriteApk, { settings.destPath }),
                   QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes) {
        return;
    }
    TPublish publish(&present);
    publish.setDestinationConfirmed(true);
    // The publisher id is passed only when settings.bookType is 1; otherwise an empty string goes
    // to the build.
    const QString publishId = settings.bookType == 1 ? settings.admobPublishId : QString();
    // The settings are saved only after every question has been answered Yes, so a No above leaves
    // them unsaved.
    m_createAndSign->save(settings);

    publish.setStopFlag(&m_stop);
    // The build's thread waits until the page has shown and painted each step, so that none goes unseen.
    publish.setProgress([this](const QString& step, double done) {
        QMetaObject::invokeMethod(
            this,
            [this, step, done] {
                if (!m_stop.requested()) {
                    m_createAndSign->showProgress(step, done);
                }
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            Qt::BlockingQueuedConnection);
    });
    const QString destination = CurrentUser->apkPath();
    const QString prefix = CurrentUser->PackagePrefix();
    try {
        runStep([&] {
            publish.PublishBook(fStoreName, fStorePass, fKeyName, fKeyPass, destination, prefix, settings.bookType,
                                publishId);
        });
    } catch (const TStopped& stopped) {
        m_createAndSign->hideProgress();
        m_createAndSign->addNotice(stopped.message());
        throw;
    } catch (...) {
        m_createAndSign->hideProgress();
        throw;
    }
    m_createAndSign->hideProgress();
    // goToPage comes first, so leaving the create-and-sign page drops its notices before the
    // result is shown.
    goToPage(pgSignResult);
    m_signResult->showResult(settings.destPath, fStoreName, fKeyName, publish.notes());
}
