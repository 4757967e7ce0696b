#include "uPageSignResult.h"

#include "uDialogPieces.h"
#include "uDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPhonePanel.h"
#include "uPictures.h"
#include "uUserConfig.h"
#include "ui_pageSignResult.h"

TPageSignResult::TPageSignResult(QWidget* parent)
    : TWizardPage(parent)
    , m_ui(std::make_unique<Ui::SignResult>())
{
    m_ui->setupUi(this);
    for (QLabel* bullet : { m_ui->imgBulletFolder, m_ui->imgBulletMarket, m_ui->imgBulletTest }) {
        bullet->setPixmap(Pictures::Bullet(12, devicePixelRatioF()));
    }
    // The file manager on the folder that holds the new APK.
    MakeLink(m_ui->lblOpenFolder, [] { OpenOrTell(AddBackslash(ExtractFilePath(CurrentUser->apkPath()))); });
    MakeLink(m_ui->lblOpenMarket, [] { OpenOrTell(GetProgramFolder() + Msg(msgHelpPublishing)); });
    MakeLink(m_ui->lblTestSuggest, [] { OpenOrTell(GetProgramFolder() + Msg(msgHelpTesting)); });
}

TPageSignResult::~TPageSignResult() = default;

void TPageSignResult::showResult(const QString& destPath, const QString& keystore, const QString& alias,
                                 const QStringList& notes)
{
    // What the build did that the user should know of follows the success.
    m_ui->lblSuccess->setText((QStringList { Msg(msgAppReady, { ExtractFileName(destPath) }) } + notes).join(u'\n'));
    m_ui->lblOpenFolder->setText(Msg(msgOpenApkFolder, { ExtractFilePath(destPath) }));
    // Every update of the app needs this keystore: where it is, and that it is kept safe, is said every time.
    m_ui->lblKeystoreBackup->setText(Msg(msgKeystoreBackup, { alias, keystore }));
    m_ui->pnlPhone->offer(destPath);
}
