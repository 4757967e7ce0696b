#include "uAbout.h"

#include "uDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "ui_frmAbout.h"

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::frmAbout>())
{
    m_ui->setupUi(this);
    m_ui->lblVersion->setText(Msg(msgAboutVersion, { GetVersionString().trimmed() }));
    m_ui->lblWebAddress->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(webAddress()));
    m_ui->imgLogo->setPixmap(QPixmap(DefaultMusicIcon()).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    connect(m_ui->lblWebAddress, &QLabel::linkActivated, this,
            [](const QString& link) { Guarded([&link] { OpenWithShell(link); }); });
    connect(m_ui->btnQuit, &QPushButton::clicked, this, &QDialog::accept);
    TranslateForm(this);
}

TfrmAbout::~TfrmAbout() = default;

QString TfrmAbout::webAddress()
{
    return QStringLiteral("https://tunevane.org/");
}
