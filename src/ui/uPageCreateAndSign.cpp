/*
 * Page 4 of the build wizard: initializePage fills the fields from CurrentUser, validatePage
 * checks them in a fixed order and reports only the first problem, settings() gathers them into a
 * TAppSettings, and save() writes that back to CurrentUser. The destination path and the file type
 * combo follow each other: a type change swaps the extension, and a typed path ending in ".aab" or
 * ".apk" sets the type. Remarks gathered on entry (a raised version code, dropped advertising)
 * reach the wizard through notice() until dropNotices clears them. Three information pictures open
 * floating tip panels through eventFilter, and during a build showProgress, showStopping and
 * hideProgress drive the progress panel, which setInputsEnabled leaves enabled.
 */
#include "uPageCreateAndSign.h"

#include "uBundle.h"
#include "uDialogPieces.h"
#include "uDialogs.h"
#include "uFileDialog.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPackageRules.h"
#include "uPictures.h"
#include "uUserConfig.h"
#include "ui_pageCreateAndSign.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace {
// Put into the prefix field when CurrentUser has no prefix stored.
const QString defaultPrefix = QStringLiteral("com.plenko.music");

// Only the ASCII digits 0 to 9 count; other Unicode digits pass.
bool hasDigit(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Three non-empty parts joined by two dots.
bool IsValidPackagePrefix(const QString& prefix)
{
    // "a.b.c" passes; "a..c" has two dots but splits into an empty part and fails; "a.b" has one
    // dot and ".b.c" starts with an empty part, so both fail.
    return prefix.count(QLatin1Char('.')) == 2 && !prefix.split(QLatin1Char('.')).contains(QString());
}

// The first problem of the prefix, 0 when it is acceptable.
int prefixProblem(const QString& prefix)
{
    // The checks run in this order, so "a b" gets the blank message even though it also lacks its
    // dots.
    if (prefix.isEmpty()) {
        return msgNoPrefix;
    }
    if (prefix.contains(QLatin1Char(' '))) {
        return msgPackageHasBlank;
    }
    if (!IsValidPackagePrefix(prefix)) {
        return msgPrefixBadForm;
    }
    // A digit anywhere in the prefix is refused: "com.app2.x" gets msgPrefixHasDigit.
    return hasDigit(prefix) ? msgPrefixHasDigit : 0;
}

// Only the first character may not be a digit: "music2" passes and "2music" fails. The prefix and
// name together are checked afterwards by CheckAppPackage in validatePage.
int nameProblem(const QString& name)
{
    if (name.isEmpty()) {
        return msgNoPackageName;
    }
    if (name.contains(QLatin1Char(' '))) {
        return msgPackageHasBlank;
    }
    return name.at(0) >= u'0' && name.at(0) <= u'9' ? msgPackageNameDigit : 0;
}
} // namespace

TPageCreateAndSign::TPageCreateAndSign(QWidget* parent)
    : TWizardPage(parent)
    , m_ui(std::make_unique<Ui::CreateAndSign>())
{
    m_ui->setupUi(this);
    // Values outside 1..MaxVersionCode cannot be entered; initializePage relies on this range when
    // it raises the code.
    m_ui->udVersionCode->setRange(1, MaxVersionCode);
    // The inner edit gets an object name so nameVersionCodeEdit can find it again by that name.
    if (auto* edit = m_ui->udVersionCode->findChild<QLineEdit*>()) {
        edit->setObjectName(QStringLiteral("edtVersionCode"));
    }
    nameVersionCodeEdit();
    for (QLineEdit* edit : { m_ui->edtDestPath, m_ui->edtPackagePrefix, m_ui->edtPackageName, m_ui->edtVersionName,
                             m_ui->edtAdmobPublish }) {
        // The app name field is left out: it emits nameChanged instead.
        connect(edit, &QLineEdit::textChanged, this, &TWizardPage::changed);
    }
    connect(m_ui->edtMagazineName, &QLineEdit::textChanged, this, &TPageCreateAndSign::nameChanged);
    connect(m_ui->chkEmbedAd, &QCheckBox::toggled, this, [this] { advertisingChange(); });
    connect(m_ui->btnBrowse, &QToolButton::clicked, this, [this] { Guarded([this] { btnBrowseClick(); }); });
    // The file type and the destination's extension follow each other.
    connect(m_ui->cbDestType, &QComboBox::currentIndexChanged, this, [this] { destTypeChanged(); });
    connect(m_ui->edtDestPath, &QLineEdit::textChanged, this, [this](const QString& path) {
        // The blocker keeps this index change from running destTypeChanged, which would rewrite
        // the path while it is being typed. A path ending in neither extension leaves the type as
        // it is.
        const QSignalBlocker quiet(m_ui->cbDestType);
        if (IsBundlePath(path)) {
            m_ui->cbDestType->setCurrentIndex(1);
        } else if (path.endsWith(QLatin1String(".apk"), Qt::CaseInsensitive)) {
            m_ui->cbDestType->setCurrentIndex(0);
        }
    });
    // A path: "/" starts the next folder, the other eight refused characters stay out of every name.
    InstallKeyFilter(m_ui->edtDestPath, &PathKeyFilter);
    connect(m_ui->edtDestPath, &QLineEdit::editingFinished, this, [this] { completeDestination(); });
    // The extension is completed before the next page is asked for, so the request sees the
    // finished path.
    OnEnterReleased(m_ui->edtDestPath, [this] {
        completeDestination();
        emit nextRequested();
    });

    const qreal ratio = devicePixelRatioF();
    // The transparent border keeps the picture's size unchanged when the dotted focus frame
    // replaces it.
    for (QLabel* tip : { m_ui->imgNameTips, m_ui->imgPackageTips, m_ui->imgPackageNameTips }) {
        tip->setPixmap(Pictures::Information(16, ratio));
        tip->installEventFilter(this);
        // A frame that shows only with the focus, as on the links.
        tip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid transparent; }"
                                          "QLabel:focus { border: 1px dotted palette(text); }"));
    }
    // Assistive tools read a tip's text as the description of its picture, in the words of the language file.
    for (const auto& [tip, memo] :
         { std::pair { m_ui->imgNameTips, m_ui->mmoNameTips }, std::pair { m_ui->imgPackageTips, m_ui->mmoPackageTips },
           std::pair { m_ui->imgPackageNameTips, m_ui->mmoPackageNameTips } }) {
        // The connection has the picture as its context, so it ends when the picture is destroyed.
        // The first call gives the picture its description before the text ever changes.
        const auto describe
            = [tip = tip, memo = memo] { tip->setAccessibleDescription(memo->toPlainText().simplified()); };
        connect(memo, &QPlainTextEdit::textChanged, tip, describe);
        describe();
    }
    PressOnEnter(m_ui->btnBrowse);
    // The panels use tooltip colours; Base and Text are remapped too, so the text edit inside a
    // panel is painted in them. They stay hidden until eventFilter shows them.
    for (QFrame* panel : { m_ui->pnlNameTips, m_ui->pnlPackageTips, m_ui->pnlPackageNameTips }) {
        panel->setAutoFillBackground(true);
        panel->setBackgroundRole(QPalette::ToolTipBase);
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::ToolTipBase));
        colours.setColor(QPalette::Text, colours.color(QPalette::ToolTipText));
        panel->setPalette(colours);
        panel->hide();
    }
    m_ui->pnlBuild->hide();
    // Sets the Admob controls to match the checkbox's initial state.
    advertisingChange();
}

TPageCreateAndSign::~TPageCreateAndSign() = default;

void TPageCreateAndSign::nameVersionCodeEdit()
{
    // Under a name of its own the spin box's inner edit is a field of its own to assistive tools: it is named as
    // its label says, in the words of the language file.
    if (auto* edit = m_ui->udVersionCode->findChild<QLineEdit*>(QStringLiteral("edtVersionCode"))) {
        edit->setAccessibleName(CaptionWords(m_ui->lblVersionCode->text()));
    }
}

void TPageCreateAndSign::initializePage()
{
    // Run again on every entry, so a label text changed after construction is picked up.
    nameVersionCodeEdit();
    QString folder = ExtractFilePath(CurrentUser->apkPath());
    // A first build has no stored path, so the default folder under the user data folder is used
    // and created.
    if (CurrentUser->apkPath().isEmpty()) {
        folder = GetUserDataFolder() + QStringLiteral("Applications/");
        ForceDirectories(folder);
    }
    const QString prefix = CurrentUser->PackagePrefix();
    m_ui->edtPackagePrefix->setText(prefix.isEmpty() ? defaultPrefix : prefix);
    // The file type of the last build stays.
    m_ui->cbDestType->setCurrentIndex(IsBundlePath(CurrentUser->apkPath()) ? 1 : 0);
    // The file type is set on the line above first, because destExtension reads it here.
    m_ui->edtDestPath->setText(folder + RemoveInvalidFileNameChars(CurrentUser->ApplicationName()) + destExtension());
    m_ui->edtMagazineName->setText(CurrentUser->ApplicationName());
    m_ui->edtPackageName->setText(CurrentUser->packageName());
    m_ui->edtVersionName->setText(CurrentUser->VersionName());
    // Cleared on each entry so remarks from an earlier visit do not pile up.
    m_notices.clear();

    // An update must carry a higher version code than the app it replaces.
    int versionCode = CurrentUser->VersionCode();
    // With a file already at the destination and a stored code of 5, the field shows 6 and a
    // notice names the file. At MaxVersionCode the code stays, since the spin box could not hold a
    // higher one.
    if (QFileInfo(m_ui->edtDestPath->text()).isFile() && versionCode >= 1 && versionCode < MaxVersionCode) {
        ++versionCode;
        m_notices.append(Msg(msgVersionCodeRaised, { m_ui->edtDestPath->text(), versionCode }));
    }
    m_ui->udVersionCode->setValue(versionCode);

    // Apps with advertising have no template: such settings build without it instead of failing.
    m_ui->chkEmbedAd->setChecked(false);
    // Type 1 is what save stores when settings() set bookType for advertising; the checkbox is
    // cleared either way.
    if (CurrentUser->applicationType() == 1) {
        m_notices.append(Msg(msgAdvertisingDropped));
    }
    m_ui->edtAdmobPublish->setText(CurrentUser->admobPublishId());
}

bool TPageCreateAndSign::validatePage(QString& information)
{
    const QString prefix = m_ui->edtPackagePrefix->text();
    const QString name = m_ui->edtPackageName->text();
    // Advertising counts only with both the checkbox and the Admob option set; only then is a
    // publisher id required.
    const bool advertising = m_ui->chkEmbedAd->isChecked() && m_ui->rbAdmob->isChecked();
    QString androidProblem;
    int problem = 0;
    // Pasted text passes no key filter: the file name part is looked at here.
    const QString destinationName = ExtractFileName(m_ui->edtDestPath->text());
    if (destinationName.isEmpty()) {
        problem = msgNoDestination;
    } else if (HasRefusedFileNameChar(destinationName)) {
        // These two branches return their own text at once: the refused name is quoted, and
        // CheckAppPackage's explanation is passed on as given.
        information = Msg(msgDestinationNameRefused, { destinationName });
        return false;
    } else if (m_ui->edtMagazineName->text().isEmpty()) {
        problem = msgNoAppName;
    } else if (const int prefixMessage = prefixProblem(prefix)) {
        problem = prefixMessage;
    } else if (const int nameMessage = nameProblem(name)) {
        problem = nameMessage;
    } else if (CheckAppPackage(prefix, name, &androidProblem) != 0) {
        information = androidProblem;
        return false;
    } else if (m_ui->edtVersionName->text().isEmpty()) {
        problem = msgNoVersionName;
    } else if (advertising && m_ui->edtAdmobPublish->text().isEmpty()) {
        problem = msgNoPublisherId;
    }
    // On success information is left as the caller passed it.
    if (problem != 0) {
        information = Msg(problem);
    }
    return problem == 0;
}

TAppSettings TPageCreateAndSign::settings() const
{
    TAppSettings settings;
    settings.applicationName = m_ui->edtMagazineName->text();
    settings.destPath = m_ui->edtDestPath->text();
    settings.packagePrefix = m_ui->edtPackagePrefix->text();
    settings.packageName = m_ui->edtPackageName->text();
    settings.versionCode = m_ui->udVersionCode->value();
    settings.versionName = m_ui->edtVersionName->text();
    settings.admobPublishId = m_ui->edtAdmobPublish->text();
    // Otherwise bookType keeps its default of 0.
    if (m_ui->chkEmbedAd->isChecked() && m_ui->rbAdmob->isChecked()) {
        settings.bookType = 1;
    }
    return settings;
}

void TPageCreateAndSign::save(const TAppSettings& settings)
{
    CurrentUser->setPackagePrefix(settings.packagePrefix);
    CurrentUser->setApkPath(settings.destPath);
    CurrentUser->setAdmobPublishId(settings.admobPublishId);
    CurrentUser->setApplicationType(settings.bookType);
    CurrentUser->setApplicationName(settings.applicationName);
    CurrentUser->setPackageName(settings.packageName);
    CurrentUser->setVersionCode(settings.versionCode);
    CurrentUser->setVersionName(settings.versionName);
}

void TPageCreateAndSign::followName()
{
    // "/home/u/Apps/Old.apk" with the name "My Music" becomes "/home/u/Apps/My Music.apk".
    m_ui->edtDestPath->setText(ExtractFilePath(m_ui->edtDestPath->text())
                               + RemoveInvalidFileNameChars(m_ui->edtMagazineName->text()) + destExtension());
}

QString TPageCreateAndSign::destExtension() const
{
    return m_ui->cbDestType->currentIndex() == 1 ? QStringLiteral(".aab") : QStringLiteral(".apk");
}

void TPageCreateAndSign::destTypeChanged()
{
    QString path = m_ui->edtDestPath->text();
    // Switching to a bundle with "x/Song.apk": other is ".apk", the path is chopped to "x/Song",
    // then ".aab" is appended.
    const QString other = destExtension() == QLatin1String(".aab") ? QStringLiteral(".apk") : QStringLiteral(".aab");
    if (path.endsWith(other, Qt::CaseInsensitive)) {
        path.chop(other.size());
    }
    if (!path.endsWith(destExtension(), Qt::CaseInsensitive)) {
        m_ui->edtDestPath->setText(path + destExtension());
    }
}

void TPageCreateAndSign::showProgress(const QString& step, double done)
{
    m_ui->pnlBuild->show();
    m_ui->lblBuildStep->setText(step);
    // done is a fraction clamped to 0..1 and scaled to the bar's maximum: 0.25 with a maximum of
    // 100 gives 25.
    m_ui->pbBuild->setValue(qRound(qBound(0.0, done, 1.0) * m_ui->pbBuild->maximum()));
}

void TPageCreateAndSign::completeDestination()
{
    // An app must end in ".apk" for a phone's file manager to install it, a bundle in ".aab" for a store to take it.
    const QString destination = m_ui->edtDestPath->text();
    // A path with no file name part gets no extension, so validatePage still reports the missing
    // destination. The comparison ignores case, so "x/App.APK" is kept as it is.
    if (!ExtractFileName(destination).isEmpty() && !destination.endsWith(destExtension(), Qt::CaseInsensitive)) {
        m_ui->edtDestPath->setText(destination + destExtension());
    }
}

void TPageCreateAndSign::showStopping()
{
    m_ui->lblBuildStep->setText(QStringLiteral("Stopping the build..."));
}

void TPageCreateAndSign::setInputsEnabled(bool enabled)
{
    // The build's progress stays lit.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only direct children are switched, and pnlBuild is one of them, so its progress stays
        // enabled while the inputs are disabled.
        if (child != m_ui->pnlBuild) {
            child->setEnabled(enabled);
        }
    }
}

void TPageCreateAndSign::hideProgress()
{
    m_ui->pnlBuild->hide();
    m_ui->lblBuildStep->clear();
    m_ui->pbBuild->setValue(0);
}

bool TPageCreateAndSign::eventFilter(QObject* watched, QEvent* event)
{
    // Each information picture is paired with the panel it opens; events for other objects match
    // none of them.
    const QList<std::pair<QLabel*, QFrame*>> tips { { m_ui->imgNameTips, m_ui->pnlNameTips },
                                                    { m_ui->imgPackageTips, m_ui->pnlPackageTips },
                                                    { m_ui->imgPackageNameTips, m_ui->pnlPackageNameTips } };
    for (const auto& [picture, panel] : tips) {
        if (watched != picture) {
            continue;
        }
        // Shown while the mouse is over the picture or the picture has the keyboard's focus.
        const bool show = event->type() == QEvent::Enter || event->type() == QEvent::FocusIn;
        // Leave hides the panel only without focus and FocusOut only without the mouse, so the
        // panel stays up while either holds.
        const bool hide = (event->type() == QEvent::Leave && !picture->hasFocus())
            || (event->type() == QEvent::FocusOut && !picture->underMouse());
        if (show) {
            // As large as its lines (a language file may have changed them), below the picture, its right
            // edge at the picture's, over whatever lies there.
            if (auto* memo = panel->findChild<QPlainTextEdit*>()) {
                const QFontMetrics metrics(memo->font());
                int width = 0;
                const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
                for (const QString& line : lines) {
                    width = qMax(width, metrics.horizontalAdvance(line));
                }
                // Frame and document margin on both sides plus 4 pixels of slack: a frame of 1 and
                // a margin of 4 give 2 * 5 + 4 = 14.
                const int margin = 2 * (memo->frameWidth() + int(memo->document()->documentMargin())) + 4;
                memo->setFixedSize(width + margin, int(lines.size()) * metrics.lineSpacing() + margin);
            }
            panel->adjustSize();
            // The picture's bottom right corner, 2 pixels lower, in page coordinates; the panel's
            // right edge is put there, clamped so it never goes past the page's left edge.
            const QPoint corner = picture->mapTo(this, QPoint(picture->width(), picture->height() + 2));
            panel->move(qMax(0, corner.x() - panel->width()), corner.y());
            panel->raise();
            panel->show();
        } else if (hide) {
            panel->hide();
        }
    }
    // The tip handling never consumes an event; every event is passed on.
    return TWizardPage::eventFilter(watched, event);
}

void TPageCreateAndSign::btnBrowseClick()
{
    const bool bundle = destExtension() == QLatin1String(".aab");
    // The dialog starts on the file the field names, so that Save keeps it and a new name is typed over it.
    const QString current = m_ui->edtDestPath->text();
    const QString chosen = FileDialog::getSaveFileName(
        window(), QStringLiteral("Save the app as"),
        ExtractFileName(current).isEmpty() ? ExtractFilePath(CurrentUser->apkPath()) : current,
        bundle ? QStringLiteral("App bundles for Google Play|*.aab|All files|*")
               : QStringLiteral("Android apps|*.apk|All files|*"),
        destExtension());
    // An empty answer leaves the field as it was.
    if (!chosen.isEmpty()) {
        m_ui->edtDestPath->setText(chosen);
    }
}

void TPageCreateAndSign::advertisingChange()
{
    const bool on = m_ui->chkEmbedAd->isChecked();
    m_ui->rbAdmob->setEnabled(on);
    m_ui->lblAdmobPublish->setEnabled(on);
    m_ui->edtAdmobPublish->setEnabled(on);
    // Whether a publisher id is required depends on this checkbox, so the page reports a change.
    emit changed();
}
