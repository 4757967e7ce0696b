/*
 * Lets the user pick one alias from a list filled by setKeys and type that key's password. A
 * change in either field signals the wizard, and Enter in the password field asks it to go on.
 */
#include "uPageSelectKey.h"

#include "uDialogPieces.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "ui_pageSelectKey.h"

TPageSelectKey::TPageSelectKey(QWidget* parent)
    : TWizardPage(parent)
    , m_ui(std::make_unique<Ui::SelectKey>())
{
    m_ui->setupUi(this);
    connect(m_ui->cbbSelectKey, &QComboBox::currentTextChanged, this, &TWizardPage::changed);
    connect(m_ui->edtKeyPassword, &QLineEdit::textChanged, this, &TWizardPage::changed);
    OnEnterReleased(m_ui->edtKeyPassword, [this] { emit nextRequested(); });
}

TPageSelectKey::~TPageSelectKey() = default;

bool TPageSelectKey::validatePage(QString& information)
{
    if (m_ui->cbbSelectKey->currentText().isEmpty()) {
        information = Msg(msgNoKeySelected);
    }
    // Both checks write information, so when both fail, the password message is the one shown.
    if (m_ui->edtKeyPassword->text().isEmpty()) {
        information = Msg(msgNoKeyPassword);
    }
    return !m_ui->edtKeyPassword->text().isEmpty();
}

void TPageSelectKey::setKeys(const QStringList& keys, const QString& preferred)
{
    m_ui->cbbSelectKey->clear();
    m_ui->cbbSelectKey->addItems(keys);
    // indexOf gives -1 when preferred is not in the list, and an empty preferred skips the search.
    // With no keys the index is -1, which leaves nothing selected.
    const qsizetype remembered = preferred.isEmpty() ? -1 : keys.indexOf(preferred);
    m_ui->cbbSelectKey->setCurrentIndex(remembered >= 0 ? int(remembered) : (keys.isEmpty() ? -1 : 0));
}

QString TPageSelectKey::key() const
{
    return m_ui->cbbSelectKey->currentText();
}

QString TPageSelectKey::keyPassword() const
{
    return m_ui->edtKeyPassword->text();
}
