/*
 * Lets the user point to the Android SDK folder, shows with an icon whether FindZipalign finds
 * zipalign under the typed path, and on OK stores the path with a trailing separator in the user
 * settings. Every edit re-runs the check, and every show reloads the stored path.
 */
#include "uFrmSetAndroidSDK.h"

#include "uDialogPieces.h"
#include "uDialogs.h"
#include "uGlobal.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uPictures.h"
#include "uUserConfig.h"
#include "ui_frmSetAndroidSDK.h"

#include <QShowEvent>
#include <QTabBar>
#include <QToolButton>

TfrmSetAndroidSDK::TfrmSetAndroidSDK(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::frmSetAndroidSDK>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_ui->imgTips->setPixmap(Pictures::Information(32, devicePixelRatioF()));
    m_ui->lblDownloadSDK->setText(DownloadAddress());
    MakeLink(m_ui->lblDownloadSDK, [this] { lblDownloadSDKClick(); });
    PressOnEnter(m_ui->btnBroswer);
    // One tab, nothing to switch to: Tab does not stop on it.
    m_ui->pgcSetAS->setFocusPolicy(Qt::NoFocus);
    m_ui->pgcSetAS->tabBar()->setFocusPolicy(Qt::NoFocus);

    connect(m_ui->edtAsPath, &QLineEdit::textChanged, this, [this] { edtAsPathChange(); });
    connect(m_ui->btnBroswer, &QToolButton::clicked, this, [this] { Guarded([this] { btnBroswerClick(); }); });
    // The path is stored before accept closes the dialog; Cancel stores nothing.
    connect(m_ui->btnOK, &QPushButton::clicked, this, [this] {
        btnOKClick();
        accept();
    });
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Starts as not found; FormShow's setText then triggers edtAsPathChange, which checks the
    // stored folder.
    showIndicator(1);
}

TfrmSetAndroidSDK::~TfrmSetAndroidSDK() = default;

QString TfrmSetAndroidSDK::DownloadAddress()
{
    return QStringLiteral("https://developer.android.com/studio");
}

void TfrmSetAndroidSDK::showEvent(QShowEvent* event)
{
    // There is no once-only guard: every show the application asks for reloads the stored path.
    if (!event->spontaneous()) {
        Guarded([this] { FormShow(); });
    }
    QDialog::showEvent(event);
}

void TfrmSetAndroidSDK::FormShow()
{
    TranslateForm(this);
    m_ui->edtAsPath->setText(CurrentUser->androidSdk());
    // Setting an empty text into an already empty field emits no textChanged, so the indicator is
    // set explicitly.
    if (CurrentUser->androidSdk().isEmpty()) {
        showIndicator(1);
    }
    m_ui->edtAsPath->setFocus(Qt::OtherFocusReason);
}

void TfrmSetAndroidSDK::edtAsPathChange()
{
    showIndicator(FindZipalign(m_ui->edtAsPath->text()).isEmpty() ? 1 : 0);
}

void TfrmSetAndroidSDK::btnBroswerClick()
{
    QString folder;
    if (SelectFolder(this, QStringLiteral("Choose the Android SDK folder"), folder)) {
        // The chosen folder gets a trailing separator, and the edit's textChanged re-checks it.
        m_ui->edtAsPath->setText(AddBackslash(folder));
    }
}

void TfrmSetAndroidSDK::btnOKClick()
{
    CurrentUser->setAndroidSdk(AddBackslash(m_ui->edtAsPath->text()));
}

void TfrmSetAndroidSDK::lblDownloadSDKClick()
{
    OpenOrTell(DownloadAddress());
}

// m_indicator is what indicatorIndex reports; the picture, its accessible name and the field's
// description all follow the index, 0 or 1.
void TfrmSetAndroidSDK::showIndicator(int index)
{
    m_indicator = index;
    m_ui->imgPathOK->setPixmap(Pictures::OkNot(index, 20, devicePixelRatioF()));
    const QString state
        = index == 0 ? QStringLiteral("The folder holds zipalign") : QStringLiteral("No zipalign in this folder");
    m_ui->imgPathOK->setAccessibleName(state);
    // Read with the field, which has the focus while the indicator changes.
    m_ui->edtAsPath->setAccessibleDescription(state);
}
