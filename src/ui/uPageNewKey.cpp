/*
 * Collects the file, password, validity and owner fields of a new keystore and pushes each edit
 * straight into the shared key tool, so the tool holds what the page shows. The constructor wires
 * every line edit to a setter and to the page's changed signal. prefill resets the fields on entry
 * and proposes a file name no file has yet. validatePage checks the same fields and reports one
 * problem, with location problems first. The validity helper turns the years field into a number,
 * zero when it is none, and serves both the key tool and the check.
 */
#include "uPageNewKey.h"

#include "uDialogPieces.h"
#include "uDialogs.h"
#include "uFileDialog.h"
#include "uGlobal.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uUserConfig.h"
#include "ui_pageNewKey.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QToolButton>

TPageNewKey::TPageNewKey(TKeyTool& keyTool, QWidget* parent)
    : TWizardPage(parent)
    , m_ui(std::make_unique<Ui::NewKey>())
    , fKeytool(keyTool)
{
    m_ui->setupUi(this);
    // TextChanged: each field feeds its property of the key tool, then the buttons follow.
    const QList<std::pair<QLineEdit*, std::function<void(const QString&)>>> feeds {
        { m_ui->edtNewLocation, [this](const QString& text) { fKeytool.setKeyPath(text); } },
        { m_ui->edtNewPassword, [this](const QString& text) { fKeytool.setKeyPassword(text); } },
        { m_ui->edtNewConfirm, [](const QString&) {} },
        { m_ui->edtVaidity, [this](const QString&) { fKeytool.setValidity(validity()); } },
        { m_ui->edtCN, [this](const QString& text) { fKeytool.setCreatorName(text); } },
        { m_ui->edtOU, [this](const QString& text) { fKeytool.setOrganizationalUnit(text); } },
        { m_ui->edtO, [this](const QString& text) { fKeytool.setOrganizational(text); } },
        { m_ui->edtL, [this](const QString& text) { fKeytool.setCityOrLocality(text); } },
        { m_ui->edtST, [this](const QString& text) { fKeytool.setStateOrProvince(text); } },
        { m_ui->edtC, [this](const QString& text) { fKeytool.setCountryCode(text.toUpper()); } },
    };
    // Each connection copies its feed by value, so it keeps working after the local list is gone.
    // Emitting changed after the setter lets listeners see the key tool already updated.
    for (const auto& entry : feeds) {
        connect(entry.first, &QLineEdit::textChanged, this, [this, feed = entry.second](const QString& text) {
            feed(text);
            emit changed();
        });
    }
    // Seeds the key tool with the validity the form starts with, since textChanged fires only on
    // later edits.
    fKeytool.setValidity(validity());
    InstallKeyFilter(m_ui->edtVaidity, &NumberKeyFilter);
    for (QLineEdit* edit :
         { m_ui->edtVaidity, m_ui->edtCN, m_ui->edtOU, m_ui->edtO, m_ui->edtL, m_ui->edtST, m_ui->edtC }) {
        // Enter in the validity or any owner field asks the wizard to go on; the location and the
        // two password fields are not in this list.
        OnEnterReleased(edit, [this] { emit nextRequested(); });
    }
    // Shown for the person at the screen to check, still a secret to everything else.
    KeepSecretFromAssistiveTools(m_ui->edtNewPassword);
    KeepSecretFromAssistiveTools(m_ui->edtNewConfirm);
    PressOnEnter(m_ui->btnSelNewLocation);
    connect(m_ui->chkShowPswd, &QCheckBox::toggled, this, [this] { chkShowPswdClick(); });
    connect(m_ui->edtNewPassword, &QLineEdit::textChanged, this, [this] { showPasswordStrength(); });
    connect(m_ui->btnSelNewLocation, &QToolButton::clicked, this,
            [this] { Guarded([this] { btnSelNewLocationClick(); }); });
    // Called once by hand so the echo mode and the strength label match the start state before any
    // signal has fired.
    chkShowPswdClick();
    showPasswordStrength();
}

TPageNewKey::~TPageNewKey() = default;

bool TPageNewKey::validatePage(QString& information)
{
    const QString location = m_ui->edtNewLocation->text();
    const QString password = m_ui->edtNewPassword->text();
    const QString confirm = m_ui->edtNewConfirm->text();
    // "Offer" sets the line only while it is still empty; "set" replaces it.
    auto offer = [&information](int message) {
        if (information.isEmpty()) {
            information = Msg(message);
        }
    };
    // The keystore must be new, so a path that already exists fails. The location message
    // overwrites information, so it wins over every later message.
    const bool exists = QFileInfo::exists(location);
    if (location.isEmpty()) {
        information = Msg(msgNoKeystorePath);
    } else if (exists) {
        information = Msg(msgNewKeystoreExists);
    }
    if (password.isEmpty()) {
        offer(msgNoStorePassword);
    } else if (password.size() < 6) {
        offer(msgStorePasswordTooShort);
    }
    // Two empty fields are equal and pass here, but the verdict still fails them on length.
    if (password != confirm) {
        offer(msgPasswordsDiffer);
    }
    if (m_ui->edtVaidity->text().isEmpty()) {
        offer(msgNoValidity);
    } else if (validity() < 25) {
        offer(msgValidityTooShort);
    }
    // Two letters, as the certificate's standard and the stores want it.
    static const QRegularExpression countryCode(QStringLiteral("^[A-Za-z]{2}$"));
    const QString country = m_ui->edtC->text();
    // An empty country is allowed. "de" and "DE" pass, while "DEU" or "D1" get the form message.
    const bool countryValid = country.isEmpty() || countryCode.match(country).hasMatch();
    if (!countryValid) {
        offer(msgCountryCodeForm);
    }
    // At least one owner field must hold text, and the country counts as one.
    bool anyName = false;
    for (const QLineEdit* edit : { m_ui->edtCN, m_ui->edtOU, m_ui->edtO, m_ui->edtL, m_ui->edtST, m_ui->edtC }) {
        anyName = anyName || !edit->text().isEmpty();
    }
    // This message comes only when nothing else is wrong, and it puts the focus on the common name
    // field.
    if (information.isEmpty() && !anyName) {
        information = Msg(msgNoOwnerField);
        m_ui->edtCN->setFocus();
    }
    // The verdict recomputes every condition instead of testing information, which only carries
    // the message to show.
    return !location.isEmpty() && !exists && password.size() >= 6 && confirm.size() >= 6 && password == confirm
        && validity() >= 25 && countryValid && anyName;
}

namespace {
// The account's own keystore in folder under a name no file has yet: "anna.key", else "anna-2.key", and so on.
QString freeKeystorePath(const QString& folder)
{
    // Characters a file name cannot hold are removed. An empty result, or one starting with a dot,
    // falls back to a fixed name.
    QString name = RemoveInvalidFileNameChars(AccountName()).trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
        name = QStringLiteral("release");
    }
    // folder is joined without a separator, so it must end in one.
    QString path = folder + name + QStringLiteral(".key");
    // Counting starts at 2, and the loop stops at the first path where nothing, file or folder,
    // exists.
    for (int number = 2; QFileInfo::exists(path); ++number) {
        path = folder + name + QLatin1Char('-') + QString::number(number) + QStringLiteral(".key");
    }
    return path;
}
} // namespace

void TPageNewKey::prefill()
{
    const QString last = CurrentUser->newKeyStorePath();
    // The folder of the last new keystore, or Keys/ in the user data folder when none has been
    // made.
    const QString folder = last.isEmpty() ? GetUserDataFolder() + QStringLiteral("Keys/") : ExtractFilePath(last);
    m_ui->edtNewLocation->setText(freeKeystorePath(folder));
    // Whoever holds a keystore and its password can sign updates of every app made with it: the password is the
    // person's own, and hidden while it is typed.
    m_ui->chkShowPswd->setChecked(false);
    m_ui->edtNewPassword->clear();
    m_ui->edtNewConfirm->clear();
    // These setText and clear calls go through textChanged, so the key tool receives the new path,
    // the cleared passwords and the owner name as well.
    m_ui->edtCN->setText(AccountFullName());
}

void TPageNewKey::showPasswordStrength()
{
    const QString password = m_ui->edtNewPassword->text();
    // Shown only while there is a password to judge, so that the empty page has no gap.
    m_ui->lblPasswordStrength->setVisible(!password.isEmpty());
    if (password.isEmpty()) {
        m_ui->lblPasswordStrength->clear();
        return;
    }
    static const QList<std::pair<TPasswordStrength, int>> messages {
        { TPasswordStrength::Weak, msgPasswordWeak },
        { TPasswordStrength::Fair, msgPasswordFair },
        { TPasswordStrength::Good, msgPasswordGood },
        { TPasswordStrength::Strong, msgPasswordStrong },
    };
    const TPasswordStrength strength = PasswordStrength(password);
    for (const auto& [level, message] : messages) {
        if (level == strength) {
            m_ui->lblPasswordStrength->setText(Msg(message));
        }
    }
    // Only a weak password gets coloured text; every other level gets the default style back.
    m_ui->lblPasswordStrength->setStyleSheet(strength == TPasswordStrength::Weak ? QStringLiteral("color: #c0001a;")
                                                                                 : QString());
}

QString TPageNewKey::location() const
{
    return m_ui->edtNewLocation->text();
}

QWidget* TPageNewKey::firstField() const
{
    return m_ui->edtNewPassword;
}

void TPageNewKey::chkShowPswdClick()
{
    // Both fields switch together, so the confirmation is seen the same way as the password.
    const QLineEdit::EchoMode mode = m_ui->chkShowPswd->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    m_ui->edtNewPassword->setEchoMode(mode);
    m_ui->edtNewConfirm->setEchoMode(mode);
}

void TPageNewKey::btnSelNewLocationClick()
{
    const QString last = CurrentUser->newKeyStorePath();
    const QString folder = last.isEmpty() ? GetUserDataFolder() + QStringLiteral("Keys/") : ExtractFilePath(last);
    // The dialog starts on the file the page proposes, or in the folder of the last new keystore.
    const QString proposed = m_ui->edtNewLocation->text();
    // When the proposed text has no file part, the dialog opens on the folder alone.
    const QString chosen = FileDialog::getSaveFileName(
        window(), QStringLiteral("Save the new keystore as"), ExtractFileName(proposed).isEmpty() ? folder : proposed,
        QStringLiteral("Keystores|*.key|All files|*"), QStringLiteral(".key"));
    // An empty answer leaves the field as it was.
    if (!chosen.isEmpty()) {
        m_ui->edtNewLocation->setText(chosen);
    }
}

int TPageNewKey::validity() const
{
    bool number = false;
    // The years typed, or 0 when the text is empty or no whole number: "" and "abc" both give 0.
    const int years = m_ui->edtVaidity->text().toInt(&number);
    return number ? years : 0;
}
