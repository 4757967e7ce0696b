/*
 * Offers the choice between an existing keystore, given by its path and password, and a new one.
 * initializePage fills the path from the user's settings and picks the existing choice when a path
 * is known. KeyTypeClick enables the path and password fields only for that choice. validatePage
 * checks path, file kind and password only for an existing keystore and lets the new-keystore
 * choice pass at once.
 */
#include "uPageSelectKeystore.h"

#include "uBuildChecks.h"
#include "uDialogPieces.h"
#include "uDialogs.h"
#include "uFileDialog.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPictures.h"
#include "uUserConfig.h"
#include "ui_pageSelectKeystore.h"

#include <QFileInfo>

TPageSelectKeystore::TPageSelectKeystore(QWidget* parent)
    : TWizardPage(parent)
    , m_ui(std::make_unique<Ui::SelectKeystore>())
{
    m_ui->setupUi(this);
    m_ui->imgKeystore->setPixmap(Pictures::Key(96, devicePixelRatioF()));
    // Only one radio button is watched: with the two exclusive, toggling either one toggles this
    // one too, so every switch arrives here.
    connect(m_ui->rbUseExistsStore, &QRadioButton::toggled, this, [this] { KeyTypeClick(); });
    connect(m_ui->edtLocation, &QLineEdit::textChanged, this, &TWizardPage::changed);
    connect(m_ui->edtPassword, &QLineEdit::textChanged, this, &TWizardPage::changed);
    connect(m_ui->btnSelLocation, &QPushButton::clicked, this, [this] { Guarded([this] { btnSelLocationClick(); }); });
    OnEnterReleased(m_ui->edtPassword, [this] { emit nextRequested(); });
}

TPageSelectKeystore::~TPageSelectKeystore() = default;

void TPageSelectKeystore::initializePage()
{
    m_ui->edtLocation->setText(CurrentUser->keyStorePath());
    // A known path selects the existing keystore; an empty one selects a new keystore.
    setUseExistingStore(!m_ui->edtLocation->text().isEmpty());
}

bool TPageSelectKeystore::validatePage(QString& information)
{
    if (!useExistingStore()) {
        return true;
    }
    const QString location = m_ui->edtLocation->text();
    const QString password = m_ui->edtPassword->text();
    if (location.isEmpty()) {
        information = Msg(msgNoKeystorePath);
        return false;
    }
    // isFile is false for a folder as well as for a missing path, so both get the missing message.
    const bool exists = QFileInfo(location).isFile();
    if (!exists) {
        information = Msg(msgKeystoreMissing);
        return false;
    }
    // A picture or a text chosen by mistake is named as such, not taken for a wrong password.
    try {
        CheckKeystoreFile(location);
    } catch (const GeneralError& error) {
        information = error.message();
        return false;
    }
    if (password.isEmpty()) {
        information = Msg(msgNoStorePassword);
    } else if (password.size() < 6) {
        information = Msg(msgStorePasswordTooShort);
    }
    // Six characters is the least accepted, matching the messages above.
    return password.size() >= 6;
}

bool TPageSelectKeystore::useExistingStore() const
{
    return m_ui->rbUseExistsStore->isChecked();
}

void TPageSelectKeystore::setUseExistingStore(bool existing)
{
    (existing ? m_ui->rbUseExistsStore : m_ui->rbCreateNewStore)->setChecked(true);
    // Called directly because checking a button that is already checked fires no toggled signal,
    // and the fields must still follow the choice.
    KeyTypeClick();
}

QString TPageSelectKeystore::location() const
{
    return m_ui->edtLocation->text();
}

void TPageSelectKeystore::setLocation(const QString& location)
{
    m_ui->edtLocation->setText(location);
}

QString TPageSelectKeystore::password() const
{
    return m_ui->edtPassword->text();
}

QWidget* TPageSelectKeystore::firstField() const
{
    if (!useExistingStore()) {
        // Of the two choices Tab stops at the chosen one.
        return m_ui->rbCreateNewStore;
    }
    // With no path to go on, the focus goes to the existing-keystore choice rather than to the
    // password.
    if (location().isEmpty()) {
        return m_ui->rbUseExistsStore;
    }
    return m_ui->edtPassword;
}

void TPageSelectKeystore::KeyTypeClick()
{
    const bool existing = useExistingStore();
    for (QWidget* field : std::initializer_list<QWidget*> { m_ui->lblSelectKey, m_ui->edtLocation, m_ui->btnSelLocation,
                                                            m_ui->lblPassword, m_ui->edtPassword }) {
        field->setEnabled(existing);
    }
    // The wizard re-checks the page, since whether it passes depends on the choice.
    emit changed();
}

void TPageSelectKeystore::btnSelLocationClick()
{
    const QString location = m_ui->edtLocation->text();
    // The dialog opens in the current file's folder, or in Keys/ of the user data folder when the
    // field is empty.
    const QString folder
        = location.isEmpty() ? GetUserDataFolder() + QStringLiteral("Keys/") : ExtractFilePath(location);
    const QString chosen = FileDialog::getOpenFileName(window(), QStringLiteral("Choose the keystore"), folder);
    if (!chosen.isEmpty()) {
        m_ui->edtLocation->setText(chosen);
    }
}
