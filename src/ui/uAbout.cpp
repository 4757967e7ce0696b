/*
 * Builds the About dialog from its designer form and fills its version and web address labels. It
 * loads the licences page into a text browser that opens local pages itself and hands web
 * addresses to the desktop. It then translates the form and centres it on a screen.
 */
#include "uAbout.h"

#include "uDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "ui_frmAbout.h"

#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::frmAbout>())
{
    m_ui->setupUi(this);
    m_ui->lblVersion->setText(Msg(msgAboutVersion, { GetVersionString().trimmed() }));
    m_ui->lblWebAddress->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(webAddress()));
    const qreal ratio = devicePixelRatioF();
    // The logo is scaled to 64 times the screen's ratio and then tagged with that ratio, so it
    // shows at 64 by 64 but stays sharp: at ratio 2 the pixmap holds 128 by 128 pixels.
    QPixmap logo
        = QPixmap(DefaultMusicIcon()).scaled(QSize(64, 64) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    logo.setDevicePixelRatio(ratio);
    m_ui->imgLogo->setPixmap(logo);
    connect(m_ui->lblWebAddress, &QLabel::linkActivated, this,
            [](const QString& link) { Guarded([&link] { OpenOrTell(link); }); });
    connect(m_ui->btnQuit, &QPushButton::clicked, this, &QDialog::accept);
    // The licences page of the help, with the licences' texts it links to; addresses on the web go to the browser.
    m_ui->txtLicences->setOpenExternalLinks(false);
    m_ui->txtLicences->setOpenLinks(false);
    connect(m_ui->txtLicences, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        Guarded([this, &link] {
            if (link.isLocalFile()) {
                m_ui->txtLicences->setSource(link);
            } else {
                OpenWithShell(link.toString());
            }
        });
    });
    m_ui->txtLicences->setSource(QUrl::fromLocalFile(GetProgramFolder() + QStringLiteral("Help/licences.html")));
    TranslateForm(this);

    // Centred on the screen rather than on the main window.
    adjustSize();
    // adjustSize runs first so that rect() holds the final size used for centring.
    if (const QScreen* display = parent != nullptr ? parent->screen() : screen()) {
        move(display->availableGeometry().center() - rect().center());
    }
}

TfrmAbout::~TfrmAbout() = default;

QString TfrmAbout::webAddress()
{
    return QStringLiteral("https://tunevane.org/");
}
