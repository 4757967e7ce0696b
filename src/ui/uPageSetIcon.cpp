/*
 * Lets the user choose a launcher icon and a background picture, and shows a scaled preview of
 * each. Each text change re-runs the build's picture check, stores any objection in m_iconProblem
 * or m_backgroundProblem and refreshes the preview. validatePage therefore only reads these stored
 * results and does not check the pictures again. initializePage loads the saved choices or the
 * defaults, a menu offers preset backgrounds from the defaults folder, and save writes both paths
 * back to the user's settings.
 */
#include "uPageSetIcon.h"

#include "uBuildChecks.h"
#include "uDialogs.h"
#include "uFileDialog.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPictures.h"
#include "uUserConfig.h"
#include "ui_pageSetIcon.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMenu>

namespace {
bool namesFile(const QString& path)
{
    // True only for an existing regular file; an empty path or a folder counts as no file.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The build's own check of a picture: its message, empty when the build takes the picture.
QString pictureProblem(const QString& path)
{
    try {
        CheckPictureFile(path);
    } catch (const GeneralError& error) {
        return error.message();
    }
    return QString();
}

// The picture decoded no larger than the preview needs (a photo of many megapixels is not decoded whole);
// original receives its own size. A picture that cannot be decoded answers a null image.
QImage readPicture(const QString& path, const QLabel* preview, QSize* original = nullptr)
{
    // A pipe or device would block the window, and a lying PNG would reserve gigabytes: no preview for them.
    try {
        CheckPictureHeader(path);
    } catch (const GeneralError&) {
        if (original) {
            *original = QSize();
        }
        return QImage();
    }
    // Auto transform applies the orientation stored in the file, so the preview is upright.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (original) {
        *original = size;
    }
    // The label's inner area in device pixels: 200×150 at ratio 2 gives 400×300.
    const QSize box = preview->contentsRect().size() * preview->devicePixelRatioF();
    // Only a larger picture is shrunk, and only when its format can scale while decoding. A
    // 4000×3000 photo for a 400×300 box is read as 400×300; a smaller picture is read at its own
    // size.
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)
        && (size.width() > box.width() || size.height() > box.height())) {
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    }
    return reader.read();
}
} // namespace

TPageSetIcon::TPageSetIcon(const QString& defaultApplication, const QString& defaultBackground, QWidget* parent)
    : TWizardPage(parent)
    , m_ui(std::make_unique<Ui::SetIcon>())
    , fDefaultApplication(defaultApplication)
    , fDefaultBackground(defaultBackground)
{
    m_ui->setupUi(this);
    // The menu has the page as parent, so it is deleted with the page.
    m_pmBackground = new QMenu(this);
    m_pmBackground->setObjectName(QStringLiteral("pmBackground"));
    const QList<std::pair<QString, QString>> presets { { QStringLiteral("pmRoad"), QStringLiteral("Road") },
                                                       { QStringLiteral("pmTrunk"), QStringLiteral("Trunk") },
                                                       { QStringLiteral("pmBubble"), QStringLiteral("Bubble") },
                                                       { QStringLiteral("pmGem"), QStringLiteral("Gem") } };
    for (const auto& [name, caption] : presets) {
        QAction* preset = m_pmBackground->addAction(caption);
        preset->setObjectName(name);
        // Each preset's file is its caption in lower case under Icons/, so Gem gives
        // Icons/gem.jpg, which is then appended to the defaults folder.
        const QString file = QStringLiteral("Icons/") + caption.toLower() + QStringLiteral(".jpg");
        connect(preset, &QAction::triggered, this,
                [this, file] { m_ui->edtBackground->setText(fDefaultBackground + file); });
    }
    // The button opens the menu below itself and shows the menu's small arrow after its caption.
    m_ui->btnDelBackground->setMenu(m_pmBackground);

    connect(m_ui->edtApplicationIcon, &QLineEdit::textChanged, this, [this] { edtApplicationIconChange(); });
    connect(m_ui->edtBackground, &QLineEdit::textChanged, this, [this] { edtBackgroundChange(); });
    connect(m_ui->btnApplicationIcon, &QPushButton::clicked, this,
            [this] { Guarded([this] { browse(m_ui->edtApplicationIcon); }); });
    connect(m_ui->btnBackground, &QPushButton::clicked, this,
            [this] { Guarded([this] { browse(m_ui->edtBackground); }); });
    // Restores the default icon; the text change then updates the preview and this button.
    connect(m_ui->btnDelAppIcon, &QPushButton::clicked, this,
            [this] { m_ui->edtApplicationIcon->setText(fDefaultApplication); });
}

TPageSetIcon::~TPageSetIcon() = default;

void TPageSetIcon::initializePage()
{
    const QString icon = CurrentUser->applicationIcon();
    const QString background = CurrentUser->backgroundImage();
    // An empty saved path means no choice yet, so the default icon or the road preset is used
    // instead.
    m_ui->edtApplicationIcon->setText(icon.isEmpty() ? fDefaultApplication : icon);
    m_ui->edtBackground->setText(background.isEmpty() ? fDefaultBackground + QStringLiteral("Icons/road.jpg")
                                                      : background);
    // Equal texts fire no change: the previews follow the fields all the same.
    edtApplicationIconChange();
    edtBackgroundChange();
}

bool TPageSetIcon::validatePage(QString& information)
{
    const QString icon = m_ui->edtApplicationIcon->text();
    const QString background = m_ui->edtBackground->text();
    // Problems are reported in order, icon before background, one at a time; the return tests the
    // same conditions together.
    if (icon.isEmpty()) {
        information = Msg(msgNoLauncherIcon);
    } else if (!namesFile(icon)) {
        information = Msg(msgLauncherIconMissing);
    } else if (!m_iconProblem.isEmpty()) {
        information = m_iconProblem;
    } else if (background.isEmpty()) {
        information = Msg(msgNoBackground);
    } else if (!namesFile(background)) {
        information = Msg(msgBackgroundMissing);
    } else if (!m_backgroundProblem.isEmpty()) {
        information = m_backgroundProblem;
    }
    return namesFile(icon) && namesFile(background) && m_iconProblem.isEmpty() && m_backgroundProblem.isEmpty();
}

void TPageSetIcon::save()
{
    CurrentUser->setApplicationIcon(m_ui->edtApplicationIcon->text());
    CurrentUser->setBackgroundImage(m_ui->edtBackground->text());
}

void TPageSetIcon::edtApplicationIconChange()
{
    const QString path = m_ui->edtApplicationIcon->text();
    // The build check runs only on an existing file. A missing file stores no problem, because
    // validatePage reports it separately.
    m_iconProblem = namesFile(path) ? pictureProblem(path) : QString();
    if (namesFile(path)) {
        ShowScaledPicture(m_ui->imgMiddleIcon, readPicture(path, m_ui->imgMiddleIcon));
        // The reset button is off only while the icon already is the default.
        m_ui->btnDelAppIcon->setEnabled(path != fDefaultApplication);
    } else {
        m_ui->imgMiddleIcon->clear();
        // With no usable file the reset button stays on, so the default can be brought back.
        m_ui->btnDelAppIcon->setEnabled(true);
    }
    emit changed();
}

void TPageSetIcon::edtBackgroundChange()
{
    const QString path = m_ui->edtBackground->text();
    m_backgroundProblem = namesFile(path) ? pictureProblem(path) : QString();
    QSize size;
    // size receives the picture's own size, not the preview's, and the size label shows it.
    const QImage picture = namesFile(path) ? readPicture(path, m_ui->imgHighIcon, &size) : QImage();
    ShowScaledPicture(m_ui->imgHighIcon, picture);
    // A picture that could not be decoded shows no size.
    m_ui->lblBgSize->setText(picture.isNull() ? QString() : Msg(msgPictureSize, { size.width(), size.height() }));
    emit changed();
}

void TPageSetIcon::browse(QLineEdit* edit)
{
    // The title follows the field being browsed, and the dialog opens in that field's folder.
    const QString chosen
        = FileDialog::getOpenFileName(window(),
                                      edit == m_ui->edtApplicationIcon ? QStringLiteral("Choose the launcher icon")
                                                                       : QStringLiteral("Choose the background"),
                                      ExtractFilePath(edit->text()), FileDialog::PictureFilter);
    if (!chosen.isEmpty()) {
        edit->setText(chosen);
    }
}
