/*
 * Runs the main window: a list of musics in lvMusics whose rows keep their file and icon paths in
 * item roles, with editing, reordering, playback and a summary of the list. Projects are read and
 * written through TProjectFile and packed or unpacked through ProjectPackage. The enabled state of
 * actSaveProject is the record of unsaved changes, which settleUnsavedChanges checks before New,
 * Load, Import, an opened file and quitting. Commands are QActions routed through connectAction;
 * UpdateControls recomputes their state after each change, and Build opens TfrmPublish over a pool
 * made from the rows.
 */
#include "uMain.h"

#include "uAbout.h"
#include "uAppResource.h"
#include "uBuildChecks.h"
#include "uDialogPieces.h"
#include "uDialogs.h"
#include "uFileDialog.h"
#include "uFrmPublish.h"
#include "uFrmSetAndroidSDK.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uMusicLengths.h"
#include "uPackageRules.h"
#include "uProjectFile.h"
#include "uProjectPackage.h"
#include "uRowOrder.h"
#include "uUserConfig.h"
#include "ui_frmMain.h"

#include <QAccessible>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {
// The app's name in a new project.
const QString newProjectName = QStringLiteral("New music");
// The window's title while the project has no file yet.
const QString untitledProject = QStringLiteral("New project");
const QString contactPage = QStringLiteral("https://tunevane.org/contact");
// Alternating caption and pattern fields separated by bars, patterns joined by semicolons; the
// first entry gathers every listed extension.
const QString audioFilter
    = QStringLiteral("Music files|*.mp3;*.wav;*.wma;*.flac;*.ogg;*.oga;*.opus;*.m4a;*.aac;*.aiff;*.aif|MP3|*.mp3|"
                     "WAV|*.wav|WMA|*.wma|FLAC|*.flac|Ogg|*.ogg;*.oga|Opus|*.opus|AAC|*.m4a;*.aac|"
                     "AIFF|*.aiff;*.aif|All files|*");
const QString projectFilter = QStringLiteral("Tunevane projects|*.xml|All files|*");
const QString packageFilter = QStringLiteral("Tunevane project packages|*.aup|All files|*");

// Column indexes of lvMusics; per-row data is kept on colFile under the roles below.
enum TColumn
{
    colFile = 0,
    colName = 1,
    colLength = 2
};

// A row's music file and icon, as paths, behind what the row shows.
constexpr int FileRole = Qt::UserRole + 1;
constexpr int IconRole = Qt::UserRole + 2;
// Whether the row's music file is missing.
constexpr int MissingRole = Qt::UserRole + 3;

QString rowFile(const QTreeWidgetItem* row)
{
    // Reads the stored path, not the shown text, which holds only the file's name.
    return row->data(colFile, FileRole).toString();
}

QString rowIcon(const QTreeWidgetItem* row)
{
    return row->data(colFile, IconRole).toString();
}

// The file's name, whichever separator its path was written with.
QString fileNameOf(const QString& path)
{
    // Cuts after the last slash or backslash: C:\a\b.mp3 gives b.mp3, and a path with neither
    // comes back whole, since max(-1, -1) + 1 is 0.
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

QString folderOf(const QString& path)
{
    // Empty for an empty path, so callers pass no start folder rather than the folder of an empty
    // path.
    return path.isEmpty() ? QString() : AddBackslash(QFileInfo(path).absolutePath());
}

QString projectsFolder()
{
    return GetUserDataFolder() + QStringLiteral("Projects/");
}

bool isMusicPresent(const QString& path)
{
    // A blank or whitespace-only path counts as missing, as does a folder at that path.
    return !path.trimmed().isEmpty() && QFileInfo(path).isFile();
}
} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::frmMain>())
{
    m_ui->setupUi(this);

    m_pmAddMusics = new QMenu(this);
    m_pmAddMusics->setObjectName(QStringLiteral("pmAddMusics"));
    m_pmAddMusics->addActions({ m_ui->actAddMusic, m_ui->actAddMusicFolder });
    m_pmMusics = new QMenu(this);
    m_pmMusics->setObjectName(QStringLiteral("pmMusics"));
    m_pmMusics->addAction(m_ui->actSetMusicIcon);
    m_pmMusics->addSeparator();
    m_pmMusics->addActions({ m_ui->actMusicUp, m_ui->actMusicDown });
    m_pmMusics->addSeparator();
    m_pmMusics->addActions({ m_ui->actDeleteMusic, m_ui->actClearMusic });

    m_mpMusic = new QMediaPlayer(this);
    m_mpMusic->setObjectName(QStringLiteral("mpMusic"));
    m_audioOutput = new QAudioOutput(this);
    m_mpMusic->setAudioOutput(m_audioOutput);
    m_tmrPlayMusic = new QTimer(this);
    m_tmrPlayMusic->setObjectName(QStringLiteral("tmrPlayMusic"));
    // While a music plays, the position display and the track bar are refreshed every 100 ms.
    m_tmrPlayMusic->setInterval(100);

    m_statusPanel = new QLabel(this);
    m_statusPanel->setObjectName(QStringLiteral("statMainPanel"));
    m_statusPanel->setMinimumWidth(300);
    m_ui->statMain->addWidget(m_statusPanel, 1);
    // The whole list at a glance: how many tracks, how long they play, how large the app will be.
    m_summaryPanel = new QLabel(this);
    m_summaryPanel->setObjectName(QStringLiteral("statSummary"));
    m_ui->statMain->addPermanentWidget(m_summaryPanel);
    m_lengths = new TMusicLengths(this);
    // Lengths arrive later from TMusicLengths; every row with that path is updated, since the same
    // file may be listed more than once.
    connect(m_lengths, &TMusicLengths::found, this, [this](const QString& path, qint64) {
        for (QTreeWidgetItem* row : rows()) {
            if (rowFile(row) == path) {
                showLength(row);
            }
        }
        showSummary();
    });

    const QStyle* look = style();
    m_ui->btnAddMusics->setIcon(look->standardIcon(QStyle::SP_FileIcon));
    m_ui->btnSelAddWay->setArrowType(Qt::DownArrow);
    m_ui->btnSelAddWay->setAccessibleName(m_ui->btnSelAddWay->toolTip());
    m_ui->btnLoadMagazine->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
    m_ui->btnSaveMagazine->setIcon(look->standardIcon(QStyle::SP_DialogSaveButton));
    m_ui->btnBuild->setIcon(look->standardIcon(QStyle::SP_ComputerIcon));
    m_ui->btnHelp->setIcon(look->standardIcon(QStyle::SP_DialogHelpButton));
    m_ui->actPlayMusic->setIcon(look->standardIcon(QStyle::SP_MediaPlay));
    m_ui->actStopMusic->setIcon(look->standardIcon(QStyle::SP_MediaStop));
    m_ui->btnPlayMusic->setDefaultAction(m_ui->actPlayMusic);
    m_ui->btnStopMusic->setDefaultAction(m_ui->actStopMusic);
    // Stop is hidden until playback starts; each button follows its action's visibility through
    // the connection below.
    m_ui->btnStopMusic->setVisible(false);
    // Every button takes the focus from Tab, as a person working by keyboard needs.
    for (QToolButton* button : { m_ui->btnAddMusics, m_ui->btnSelAddWay, m_ui->btnLoadMagazine, m_ui->btnSaveMagazine,
                                 m_ui->btnBuild, m_ui->btnHelp, m_ui->btnPlayMusic, m_ui->btnStopMusic }) {
        button->setFocusPolicy(Qt::StrongFocus);
    }
    setShortcuts();

    QHeaderView* header = m_ui->lvMusics->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    // The name takes the room left, so that the length stays in sight in a narrow window or at a large scale.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(colName, QHeaderView::Stretch);
    header->setSectionResizeMode(colLength, QHeaderView::ResizeToContents);
    m_ui->lvMusics->setColumnWidth(colFile, 260);
    m_ui->lvMusics->setIconSize(QSize(24, 24));
    m_ui->lvMusics->setAccessibleDescription(Msg(msgEmptyListHint));
    // An empty list says how to fill it.
    m_emptyHint = new QLabel(Msg(msgEmptyListHint), m_ui->lvMusics->viewport());
    m_emptyHint->setObjectName(QStringLiteral("lblEmptyList"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setForegroundRole(QPalette::PlaceholderText);
    // Clicks go through the hint to the list beneath it.
    m_emptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Grid lines, and a selection that stays visible when the list loses the focus.
    m_ui->lvMusics->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(midlight); "
                                                 "border-bottom: 1px solid palette(midlight); }"
                                                 "QTreeView::item:selected { background: palette(highlight); "
                                                 "color: palette(highlighted-text); }"));
    QPalette palette = m_ui->lvMusics->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    m_ui->lvMusics->setPalette(palette);

    connectAction(m_ui->actAddMusic, &TfrmMain::actAddMusicExecute);
    connectAction(m_ui->actAddMusicFolder, &TfrmMain::actAddMusicFolderExecute);
    connectAction(m_ui->actNewProject, &TfrmMain::actNewProjectExecute);
    connectAction(m_ui->actLoadProject, &TfrmMain::actLoadProjectExecute);
    connectAction(m_ui->actSaveProject, &TfrmMain::actSaveProjectExecute);
    connectAction(m_ui->actExportProject, &TfrmMain::actExportProjectExecute);
    connectAction(m_ui->actImportProject, &TfrmMain::actImportProjectExecute);
    connectAction(m_ui->actExit, &TfrmMain::actExitExecute);
    connectAction(m_ui->actPlayMusic, &TfrmMain::actPlayMusicExecute);
    connectAction(m_ui->actStopMusic, &TfrmMain::actStopMusicExecute);
    connectAction(m_ui->actSetMusicIcon, &TfrmMain::imgMusicIconClick);
    connectAction(m_ui->actMusicUp, &TfrmMain::actMusicUpExecute);
    connectAction(m_ui->actMusicDown, &TfrmMain::actMusicDownExecute);
    connectAction(m_ui->actDeleteMusic, &TfrmMain::actDeleteMusicExecute);
    connectAction(m_ui->actClearMusic, &TfrmMain::actClearMusicExecute);
    connectAction(m_ui->actBuildApp, &TfrmMain::actBuildAppExecute);
    connectAction(m_ui->actSetAndroidSDK, &TfrmMain::actSetAndroidSDKExecute);
    connectAction(m_ui->actHelp, &TfrmMain::actHelpExecute);
    connectAction(m_ui->actAbout, &TfrmMain::actAboutExecute);
    connectAction(m_ui->actContact, &TfrmMain::actContactExecute);

    bindButton(m_ui->btnAddMusics, m_ui->actAddMusic);
    bindButton(m_ui->btnLoadMagazine, m_ui->actLoadProject);
    bindButton(m_ui->btnSaveMagazine, m_ui->actSaveProject);
    bindButton(m_ui->btnBuild, m_ui->actBuildApp);
    bindButton(m_ui->btnHelp, m_ui->actHelp);
    bindButton(m_ui->btnMoveupMusic, m_ui->actMusicUp);
    bindButton(m_ui->btnMovedownMusic, m_ui->actMusicDown);
    bindButton(m_ui->btnDeleteMusic, m_ui->actDeleteMusic);
    bindButton(m_ui->btnClearMusic, m_ui->actClearMusic);
    // The arrow button has no action of its own, so SetControlsLocked enables it directly.
    connect(m_ui->btnSelAddWay, &QAbstractButton::clicked, this, [this] { Guarded([this] { btnSelAddWayClick(); }); });
    for (QAction* action : { m_ui->actPlayMusic, m_ui->actStopMusic }) {
        QToolButton* button = action == m_ui->actPlayMusic ? m_ui->btnPlayMusic : m_ui->btnStopMusic;
        connect(action, &QAction::visibleChanged, button,
                [action, button] { button->setVisible(action->isVisible()); });
    }

    connect(m_ui->lvMusics, &QTreeWidget::itemSelectionChanged, this,
            [this] { Guarded([this] { lvMusicsSelectItem(); }); });
    connect(m_ui->lvMusics, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { m_pmMusics->popup(m_ui->lvMusics->viewport()->mapToGlobal(position)); });
    // The viewport receives resizes and double clicks, the list itself the key presses; both are
    // handled in eventFilter.
    m_ui->lvMusics->viewport()->installEventFilter(this);
    m_ui->lvMusics->installEventFilter(this);
    // After each key has landed in the box, so that the row holds what the box shows.
    connect(m_ui->edtMusicName, &QLineEdit::textEdited, this, [this] { Guarded([this] { edtMusicNameChange(); }); });
    // The icon picture acts as a button through eventFilter: click, Enter or Space.
    m_ui->imgMusicIcon->installEventFilter(this);

    connect(m_tmrPlayMusic, &QTimer::timeout, this, [this] { Guarded([this] { tmrPlayMusicTimer(); }); });
    // Room for the time from the start, so that the strip does not jump when a music begins.
    m_ui->lblPlayTime->setMinimumWidth(
        m_ui->lblPlayTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00 / 00:00")));
    // The track bar seeks: a drag, a click on its groove and the arrow keys move the music there.
    connect(m_ui->tbMusic, &QAbstractSlider::actionTriggered, this, [this] { seekToTrackBar(); });
    // A music that plays to its end stops as Stop would, resetting the bar and the buttons.
    connect(m_mpMusic, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) {
            Guarded([this] { actStopMusicExecute(); });
        }
    });
    connect(m_mpMusic, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        // The media layer may report one failure several times: the user hears of it once per play.
        if (!m_playFailureShown) {
            m_playFailureShown = true;
            Dialogs::ShowError(Msg(msgPlayFailed, { m_playingFile, text }));
        }
    });

    // Runs after all wiring, since it sizes the window and shows the default icon.
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::connectAction(QAction* action, void (TfrmMain::*handler)())
{
    connect(action, &QAction::triggered, this, [this, action, handler] {
        // Whoever triggers it, a disabled action does nothing.
        if (action->isEnabled()) {
            // Every action handler runs inside Guarded, the same way whether triggered by menu,
            // button or shortcut.
            Guarded([this, handler] { (this->*handler)(); });
        }
    });
}

void TfrmMain::setShortcuts()
{
    // Qt's standard keys where there are such; the list's own keys (Enter, Space, F2) are in eventFilter.
    const QList<std::pair<QAction*, QList<QKeySequence>>> keys {
        { m_ui->actAddMusic, { QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A) } },
        { m_ui->actAddMusicFolder, { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F) } },
        { m_ui->actNewProject, QKeySequence::keyBindings(QKeySequence::New) },
        { m_ui->actLoadProject,
          QKeySequence::keyBindings(QKeySequence::Open) + QList { QKeySequence(Qt::CTRL | Qt::Key_L) } },
        { m_ui->actSaveProject, QKeySequence::keyBindings(QKeySequence::Save) },
        { m_ui->actExportProject, { QKeySequence(Qt::CTRL | Qt::Key_E) } },
        { m_ui->actImportProject, { QKeySequence(Qt::CTRL | Qt::Key_I) } },
        // Not every desktop has a standard key to quit; Ctrl+Q is what people expect on all of them.
        { m_ui->actExit,
          QKeySequence::keyBindings(QKeySequence::Quit).isEmpty() ? QList { QKeySequence(Qt::CTRL | Qt::Key_Q) }
                                                                  : QKeySequence::keyBindings(QKeySequence::Quit) },
        // Play and Stop share their key: only the one shown is active.
        { m_ui->actPlayMusic, { QKeySequence(Qt::CTRL | Qt::Key_P) } },
        { m_ui->actStopMusic, { QKeySequence(Qt::CTRL | Qt::Key_P) } },
        { m_ui->actSetMusicIcon, { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P) } },
        { m_ui->actMusicUp, { QKeySequence(Qt::CTRL | Qt::Key_Up) } },
        { m_ui->actMusicDown, { QKeySequence(Qt::CTRL | Qt::Key_Down) } },
        // A text box keeps Delete for its text.
        { m_ui->actDeleteMusic, QKeySequence::keyBindings(QKeySequence::Delete) },
        { m_ui->actClearMusic, { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete) } },
        { m_ui->actBuildApp, { QKeySequence(Qt::CTRL | Qt::Key_B) } },
        { m_ui->actHelp, QKeySequence::keyBindings(QKeySequence::HelpContents) },
    };
    for (const auto& [action, sequences] : keys) {
        // Replaces any keys set in the form; the first sequence in each list is the one menus
        // display.
        action->setShortcuts(sequences);
        // The window's own, not the menus': they work wherever the focus is in it.
        addAction(action);
    }
}

void TfrmMain::bindButton(QAbstractButton* button, QAction* action)
{
    // Starts in the action's state and then follows it; a click triggers the action, so
    // connectAction's enabled check and Guarded apply to the buttons too.
    button->setEnabled(action->isEnabled());
    connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
}

void TfrmMain::FormCreate()
{
    // The user data folder and its Musics and Projects subfolders are made at start;
    // projectsFolder names the Projects one.
    ForceDirectories(GetUserDataFolder());
    ForceDirectories(GetUserDataFolder() + QStringLiteral("Musics/"));
    ForceDirectories(GetUserDataFolder() + QStringLiteral("Projects/"));
    setAcceptDrops(true);
    showMusicIcon(GetDefaultMusicIcon());

    // The default size, as far as the screen allows (at 200 % a small screen has little room), centred.
    if (const QScreen* display = screen()) {
        const QRect room = display->availableGeometry();
        // Example: with 1280 by 720 available and a 1400 by 900 form, the window becomes 1216 by
        // 648 and its centre is moved onto the screen's.
        resize(std::min(width(), room.width() * 95 / 100), std::min(height(), room.height() * 90 / 100));
        move(room.center() - rect().center());
    }
}

void TfrmMain::showEvent(QShowEvent* event)
{
    // The base class handles the event first; FormShow runs only on the first show.
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        Guarded([this] { FormShow(); });
    }
}

void TfrmMain::FormShow()
{
    TranslateForm(this);
    QApplication::setApplicationDisplayName(QStringLiteral("Tunevane"));
    setProjectCaption();
    UpdateControls();
    // Also saves the settings, since SetNewProjectDefaults calls SaveConfigs.
    SetNewProjectDefaults();
    m_ui->lvMusics->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Unsaved changes are asked about, as New and Load ask; Cancel keeps the window open.
    if (!settleUnsavedChanges(msgSaveBeforeQuit)) {
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

void TfrmMain::FormClose()
{
    // Playback is on while Stop is shown, and it is stopped before the window closes.
    if (m_ui->actStopMusic->isVisible()) {
        m_mpMusic->stop();
    }
    // Settings are saved only once the unsaved-changes question has let the close go on.
    Guarded([] { CurrentUser->SaveConfigs(); });
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag carrying URLs is accepted here; which of them are music files is decided on drop.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Only local files are kept; other URLs are passed over.
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    event->acceptProposedAction();
    Guarded([this, &paths] { OnDropedFiles(paths); });
}

void TfrmMain::OnDropedFiles(const QStringList& paths)
{
    bool added = false;
    for (const QString& path : paths) {
        // Non-music and non-file paths are skipped; unlike a folder add, a dropped music already
        // in the list is listed again.
        if (IsMusicFile(path) && QFileInfo(path).isFile()) {
            appendMusicRow(path, FileNameWithoutExt(path), GetDefaultMusicIcon());
            added = true;
        }
    }
    // Dropped musics are changes like added ones: leaving them unmarked would let New project drop them silently.
    if (added) {
        setSaveEnabled(true);
    }
    UpdateControls();
}

QStringList TfrmMain::addNewMusicRows(const QStringList& files)
{
    QSet<QString> listed;
    for (const QTreeWidgetItem* row : rows()) {
        // Paths are compared after QDir::cleanPath, so a/./b.mp3 and a/b.mp3 count as one file.
        listed.insert(QDir::cleanPath(rowFile(row)));
    }
    QStringList added;
    QStringList already;
    for (const QString& file : files) {
        const QString key = QDir::cleanPath(file);
        if (listed.contains(key)) {
            already.append(file);
            continue;
        }
        // Each added file joins the set, so a file named twice in files is added once.
        listed.insert(key);
        appendMusicRow(file, FileNameWithoutExt(file), GetDefaultMusicIcon());
        added.append(file);
    }
    if (!added.isEmpty()) {
        setSaveEnabled(true);
    }
    // Example: 12 files already listed show the count 12, the first 10 file names and a line of
    // three dots.
    if (!already.isEmpty()) {
        constexpr int shown = 10;
        QStringList names;
        for (const QString& file : already.mid(0, shown)) {
            names.append(QFileInfo(file).fileName());
        }
        if (already.size() > shown) {
            names.append(QStringLiteral("..."));
        }
        Dialogs::ShowMessage(this, QMessageBox::Information,
                             Msg(msgMusicsAlreadyListed, { int(already.size()), names.join(LanguageLineBreak) }));
    }
    return added;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // key is non-null only for key presses; enter means Return or keypad Enter without modifiers.
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    const bool enter = key != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && key->modifiers() == Qt::NoModifier;
    // The icon reacts only while enabled, that is while a row is selected; the event is consumed
    // so it goes no further.
    if (watched == m_ui->imgMusicIcon && m_ui->imgMusicIcon->isEnabled()
        && (event->type() == QEvent::MouseButtonRelease
            || (key != nullptr && (enter || key->key() == Qt::Key_Space)))) {
        Guarded([this] { imgMusicIconClick(); });
        return true;
    } else if (watched == m_ui->lvMusics && key != nullptr && key->modifiers() == Qt::NoModifier) {
        // The list's keys: Enter plays the track as a double click does, Space plays or stops, F2 renames it.
        if (enter) {
            // Only keys without modifiers are taken here, so Ctrl+Up, Ctrl+P and the like pass on
            // to the window's shortcuts. Enter calls lvMusicsDblClick, which plays even while Play
            // is hidden.
            Guarded([this] { lvMusicsDblClick(); });
            return true;
        }
        // Space triggers whichever of Play and Stop is shown, so connectAction's enabled check
        // applies; with no selection both are disabled and Space does nothing.
        if (key->key() == Qt::Key_Space) {
            (m_ui->actStopMusic->isVisible() ? m_ui->actStopMusic : m_ui->actPlayMusic)->trigger();
            return true;
        }
        // F2 goes to the name box only with a selected row, since the box edits the first selected
        // row.
        if (key->key() == Qt::Key_F2 && firstSelectedRow() != nullptr) {
            m_ui->edtMusicName->setFocus(Qt::ShortcutFocusReason);
            m_ui->edtMusicName->selectAll();
            return true;
        }
    } else if (watched == m_ui->lvMusics->viewport() && event->type() == QEvent::Resize) {
        // The empty-list hint fills the viewport less a 24-pixel margin on each side; the resize
        // still goes on to the list.
        m_emptyHint->setGeometry(m_ui->lvMusics->viewport()->rect().adjusted(24, 24, -24, -24));
    } else if (watched == m_ui->lvMusics->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // After the list has handled the click, so that the row under the mouse is the selected one.
        QTimer::singleShot(0, this, [this] { Guarded([this] { lvMusicsDblClick(); }); });
    }
    // Events not consumed above go to the base class.
    return QMainWindow::eventFilter(watched, event);
}

QString TfrmMain::GetDefaultMusicIcon() const
{
    return DefaultMusicIcon();
}

QList<QTreeWidgetItem*> TfrmMain::rows() const
{
    QList<QTreeWidgetItem*> result;
    for (int i = 0; i < m_ui->lvMusics->topLevelItemCount(); ++i) {
        result.append(m_ui->lvMusics->topLevelItem(i));
    }
    return result;
}

QTreeWidgetItem* TfrmMain::firstSelectedRow() const
{
    // First in list order, not the current item; nullptr when nothing is selected.
    for (QTreeWidgetItem* row : rows()) {
        if (row->isSelected()) {
            return row;
        }
    }
    return nullptr;
}

void TfrmMain::appendMusicRow(const QString& file, const QString& name, const QString& icon)
{
    // The row is filled before it is added; the tree then owns it.
    auto* row = new QTreeWidgetItem();
    setRow(row, file, name, icon);
    m_ui->lvMusics->addTopLevelItem(row);
}

// A row shows the file's name (its whole path in a tip), the track's name with its icon, and how long it plays;
// the paths are kept behind.
void TfrmMain::setRow(QTreeWidgetItem* row, const QString& file, const QString& name, const QString& icon)
{
    row->setData(colFile, FileRole, file);
    row->setData(colFile, IconRole, icon);
    row->setText(colFile, fileNameOf(file));
    row->setText(colName, name);
    row->setIcon(colName, rowPicture(icon));
    row->setTextAlignment(colLength, Qt::AlignRight | Qt::AlignVCenter);
    // markRow runs before showLength, which reads the MissingRole that markRow has just set.
    markRow(row);
    showLength(row);
}

QIcon TfrmMain::rowPicture(const QString& path)
{
    // Pictures are cached by path, unreadable ones too as an empty icon, so each file is read
    // once.
    const auto cached = m_rowPictures.constFind(path);
    if (cached != m_rowPictures.constEnd()) {
        return *cached;
    }
    // Small, so that a large picture costs a row no more than its icon.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Twice the list's icon height, 48 pixels with the 24-pixel icons set in the constructor: a
    // 512 by 256 picture is read at 48 by 24, a 40 by 40 one as it is.
    const int side = m_ui->lvMusics->iconSize().height() * 2;
    if (size.isValid() && (size.width() > side || size.height() > side)) {
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    const QIcon picture = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    m_rowPictures.insert(path, picture);
    return picture;
}

void TfrmMain::showLength(QTreeWidgetItem* row)
{
    const qint64 length
        = row->data(colFile, MissingRole).toBool() ? TMusicLengths::Unreadable : m_lengths->length(rowFile(row));
    row->setText(colLength, length >= 0 ? PlayTimeText(length) : QString());
}

// A music whose file has gone stays in the list, marked, so that the user sees what is missing.
void TfrmMain::markRow(QTreeWidgetItem* row) const
{
    const QString file = rowFile(row);
    const bool present = isMusicPresent(file);
    // The warning icon goes on the file column; every column turns red and carries a tip naming
    // the missing file.
    row->setIcon(colFile, present ? QIcon() : style()->standardIcon(QStyle::SP_MessageBoxWarning));
    const QString tip = present ? file : Msg(msgMusicMissing, { file });
    for (int column = colFile; column <= colLength; ++column) {
        row->setForeground(column, present ? m_ui->lvMusics->palette().brush(QPalette::Text) : QBrush(Qt::red));
        row->setToolTip(column, tip);
    }
    // MissingRole is what showLength, showSummary and UpdateControls read, so presence is checked
    // only when a row is set.
    row->setData(colFile, MissingRole, !present);
}

std::unique_ptr<TMusicInfoPool> TfrmMain::rowsAsPool() const
{
    auto pool = std::make_unique<TMusicInfoPool>();
    for (const QTreeWidgetItem* row : rows()) {
        // Every row as it stands, the default icon path included; used for saving and exporting.
        pool->put(rowFile(row), row->text(colName), rowIcon(row));
    }
    return pool;
}

std::unique_ptr<TMusicInfoPool> TfrmMain::BuildMusicPool() const
{
    auto pool = std::make_unique<TMusicInfoPool>();
    const QString defaultIcon = GetDefaultMusicIcon();
    for (const QTreeWidgetItem* row : rows()) {
        // Unlike rowsAsPool, a row with the default icon passes an empty icon to the build.
        const QString icon = rowIcon(row) == defaultIcon ? QString() : rowIcon(row);
        pool->put(rowFile(row), row->text(colName), icon);
    }
    return pool;
}

void TfrmMain::setSaveEnabled(bool enabled)
{
    // Save's enabled state is what settleUnsavedChanges, setProjectCaption and ReadProjectFile
    // read as unsaved changes.
    m_ui->actSaveProject->setEnabled(enabled);
    // The title's mark of unsaved changes.
    setWindowModified(enabled);
}

// The count, how long the tracks play in all and about how large the app will be.
void TfrmMain::showSummary()
{
    const QList<QTreeWidgetItem*> all = rows();
    if (all.isEmpty()) {
        m_summaryPanel->clear();
        return;
    }
    qint64 total = 0;
    bool complete = true;
    // The template is the same for every app; its files are counted once.
    static const qint64 templateBytes = TMusicListResource().size().bytes;
    qint64 bytes = templateBytes;
    QSet<QString> icons;
    for (QTreeWidgetItem* row : all) {
        if (row->data(colFile, MissingRole).toBool()) {
            // Missing files add neither playing time nor bytes.
            continue;
        }
        const qint64 length = m_lengths->length(rowFile(row));
        // A single Unknown length switches to the partial summary; negative lengths count as 0 in
        // the total.
        complete = complete && length != TMusicLengths::Unknown;
        total += std::max<qint64>(0, length);
        bytes += QFileInfo(rowFile(row)).size();
        // Each distinct icon path is counted once, however many rows use it.
        if (!icons.contains(rowIcon(row))) {
            icons.insert(rowIcon(row));
            bytes += QFileInfo(rowIcon(row)).size();
        }
    }
    // Rounded up to whole megabytes of 1,000,000 bytes: 1,000,001 bytes show as 2.
    const int megabytes = int((bytes + 999'999) / 1'000'000);
    m_summaryPanel->setText(
        Msg(complete ? msgStatusSummary : msgStatusSummaryPartial, { PlayTimeText(total), megabytes }));
}

void TfrmMain::UpdateControls()
{
    const QList<QTreeWidgetItem*> all = rows();
    QList<int> selected;
    int missing = 0;
    // selected holds row indexes in list order, so its first and last are the topmost and
    // bottommost selected rows.
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i)->isSelected()) {
            selected.append(i);
        }
        if (all.at(i)->data(colFile, MissingRole).toBool()) {
            ++missing;
        }
    }
    const bool hasRows = !all.isEmpty();
    const bool hasSelection = !selected.isEmpty();
    // Build and Clear need rows; the row editors and the row actions need a selection.
    m_ui->actBuildApp->setEnabled(hasRows);
    m_ui->actClearMusic->setEnabled(hasRows);
    const QList<QWidget*> rowControls
        = { m_ui->lblMusicName, m_ui->edtMusicName, m_ui->lblMusicIcon, m_ui->imgMusicIcon };
    for (QWidget* widget : rowControls) {
        widget->setEnabled(hasSelection);
    }
    // The hint names what a click does, and is there only when it can be done.
    m_ui->lblClickToSetMusicIcon->setVisible(hasSelection);
    m_ui->actSetMusicIcon->setEnabled(hasSelection);
    m_emptyHint->setVisible(!hasRows);
    // Up is off when the topmost selected row is already first, Down when the bottommost is last:
    // rows 0 and 2 of 5 selected turn Up off and keep Down on.
    m_ui->actMusicUp->setEnabled(hasSelection && selected.constFirst() != 0);
    m_ui->actMusicDown->setEnabled(hasSelection && selected.constLast() != all.size() - 1);
    m_ui->actDeleteMusic->setEnabled(hasSelection);
    // Play and Stop share a key; both follow the selection, and only the visible one answers.
    m_ui->actPlayMusic->setEnabled(hasSelection);
    m_ui->actStopMusic->setEnabled(hasSelection);

    // The status line names the one selected file, else counts the selection, else counts the rows
    // and any missing among them.
    if (selected.size() == 1) {
        m_statusPanel->setText(Msg(msgStatusOne, { rowFile(all.at(selected.constFirst())) }));
    } else if (hasSelection) {
        m_statusPanel->setText(Msg(msgStatusSelected, { int(selected.size()) }));
    } else if (missing > 0) {
        m_statusPanel->setText(Msg(msgStatusCountMissing, { int(all.size()), missing }));
    } else {
        m_statusPanel->setText(Msg(msgStatusCount, { int(all.size()) }));
    }
    showSummary();
}

void TfrmMain::SetControlsLocked(bool locked)
{
    m_ui->btnAddMusics->setEnabled(!locked);
    m_ui->btnSelAddWay->setEnabled(!locked);
    for (QAction* action :
         { m_ui->actAddMusic, m_ui->actAddMusicFolder, m_ui->actLoadProject, m_ui->actImportProject }) {
        action->setEnabled(!locked);
    }
    // Locking also turns off Save and Export; unlocking does not restore them, since
    // UpdateControls does not touch them, so callers set them back.
    if (locked) {
        for (QAction* action : { m_ui->actSaveProject, m_ui->actExportProject, m_ui->actBuildApp, m_ui->actClearMusic,
                                 m_ui->actDeleteMusic, m_ui->actMusicUp, m_ui->actMusicDown }) {
            action->setEnabled(false);
        }
    } else {
        UpdateControls();
    }
}

void TfrmMain::actAddMusicExecute()
{
    // The dialog title is the action's text without its mnemonic ampersand.
    const QStringList files
        = FileDialog::getOpenFileNames(this, m_ui->actAddMusic->text().remove(u'&'), musicStartFolder(), audioFilter);
    if (!files.isEmpty()) {
        // Files chosen here are added even if already listed, unlike a folder add.
        setSaveEnabled(true);
    }
    for (const QString& file : files) {
        appendMusicRow(file, FileNameWithoutExt(file), GetDefaultMusicIcon());
        // The last file chosen is remembered, so the next add starts in its folder.
        CurrentUser->setAudioFile(file);
    }
    UpdateControls();
}

void TfrmMain::actAddMusicFolderExecute()
{
    QString folder;
    const QStringList files
        = SelectFolder(this, Msg(msgChooseMusicFolder), folder) ? GetMusicFilesInFolder(folder) : QStringList();
    // A list may name a music twice on purpose; a folder added twice is the same folder added by mistake.
    addNewMusicRows(files);
    UpdateControls();
}

// Where music was added last, else the user's music folder, else the home folder: never the folder the program
// happened to be started in.
QString TfrmMain::musicStartFolder()
{
    const QString remembered = folderOf(CurrentUser->audioFile());
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) {
        return remembered;
    }
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return AddBackslash(QFileInfo(music).isDir() ? music : QDir::homePath());
}

QStringList TfrmMain::GetMusicFilesInFolder(const QString& folder) const
{
    QStringList files;
    if (folder.isEmpty()) {
        return files;
    }
    const QString path = AddBackslash(folder);
    // Only files directly in the folder, hidden and system ones included, sorted by name
    // regardless of case; subfolders are not searched.
    const QStringList names
        = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (IsMusicFile(path + name)) {
            files.append(path + name);
        }
    }
    return files;
}

void TfrmMain::btnSelAddWayClick()
{
    // The menu opens just under the add button, at its left edge.
    m_pmAddMusics->popup(m_ui->btnAddMusics->mapToGlobal(QPoint(0, m_ui->btnAddMusics->height())));
}

void TfrmMain::lvMusicsSelectItem()
{
    const QTreeWidgetItem* row = firstSelectedRow();
    // setText emits no textEdited, so showing a row's name does not mark the project changed.
    m_ui->edtMusicName->setText(row != nullptr ? row->text(colName) : QString());
    UpdateControls();
    // With no selection the default picture is shown.
    showMusicIcon(row != nullptr ? rowIcon(row) : GetDefaultMusicIcon());
}

void TfrmMain::showMusicIcon(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_ui->imgMusicIcon->clear();
        // Without the program's own picture the window still works; a picture someone chose is named.
        if (path == GetDefaultMusicIcon()) {
            return;
        }
        RaiseMessage(msgPictureUnreadable, { path });
    }
    const qreal ratio = m_ui->imgMusicIcon->devicePixelRatioF();
    // Scaled to the label's minimum size in device pixels and tagged with the ratio: a 64 by 64
    // label at ratio 1.5 gets a 96 by 96 image.
    const QSize room = m_ui->imgMusicIcon->minimumSize() * ratio;
    QPixmap picture = QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture.setDevicePixelRatio(ratio);
    m_ui->imgMusicIcon->setPixmap(picture);
}

void TfrmMain::edtMusicNameChange()
{
    QTreeWidgetItem* row = firstSelectedRow();
    if (row == nullptr) {
        return;
    }
    // Only the first selected row is renamed, even with several selected.
    row->setText(colName, m_ui->edtMusicName->text());
    setSaveEnabled(true);
}

void TfrmMain::imgMusicIconClick()
{
    QTreeWidgetItem* row = firstSelectedRow();
    if (row == nullptr) {
        return;
    }
    const QString file = FileDialog::getOpenFileName(this, m_ui->lblMusicIcon->text(),
                                                     folderOf(CurrentUser->audioIcon()), FileDialog::PictureFilter);
    if (file.isEmpty()) {
        return;
    }
    CurrentUser->setAudioIcon(file);
    showMusicIcon(file);
    // setRow rebuilds the row with the new icon path, which rowPicture reads and caches.
    setRow(row, rowFile(row), row->text(colName), file);
    setSaveEnabled(true);
}

void TfrmMain::SwapRows(int first, int second)
{
    // Swaps the rows' contents, not the items, so each item keeps its place and its selection;
    // moveSelectedRows sets the selection again afterwards.
    QTreeWidgetItem* a = m_ui->lvMusics->topLevelItem(first);
    QTreeWidgetItem* b = m_ui->lvMusics->topLevelItem(second);
    const QString file = rowFile(a);
    const QString name = a->text(colName);
    const QString icon = rowIcon(a);
    setRow(a, rowFile(b), b->text(colName), rowIcon(b));
    setRow(b, file, name, icon);
}

void TfrmMain::moveSelectedRows(bool up)
{
    QList<bool> selected;
    for (const QTreeWidgetItem* row : rows()) {
        selected.append(row->isSelected());
    }
    // The swaps are pairs of positions to exchange; selected, passed to ApplyRowSwaps with them,
    // is then applied position by position as the new selection.
    const QList<TRowSwap> swaps = up ? MoveUpSwaps(selected) : MoveDownSwaps(selected);
    QList<int> order;
    for (int i = 0; i < selected.size(); ++i) {
        order.append(i);
    }
    {
        // Signals are blocked while the rows and the selection change, so lvMusicsSelectItem does
        // not run on each half-done state; UpdateControls runs once after.
        const QSignalBlocker blocker(m_ui->lvMusics);
        for (const TRowSwap& swap : swaps) {
            SwapRows(swap.first, swap.second);
        }
        ApplyRowSwaps(swaps, order, selected);
        const QList<QTreeWidgetItem*> all = rows();
        for (int i = 0; i < all.size(); ++i) {
            all.at(i)->setSelected(selected.at(i));
        }
        // The focus frame goes with the moved rows.
        if (QTreeWidgetItem* first = firstSelectedRow()) {
            // NoUpdate moves the current item without changing the selection just set.
            m_ui->lvMusics->setCurrentItem(first, colFile, QItemSelectionModel::NoUpdate);
        }
    }
    // Repainted by hand, since the blocked signals kept the view from hearing of the changes.
    m_ui->lvMusics->viewport()->update();
    setSaveEnabled(true);
    UpdateControls();
}

void TfrmMain::actMusicUpExecute()
{
    if (firstSelectedRow() != nullptr) {
        moveSelectedRows(true);
    }
}

void TfrmMain::actMusicDownExecute()
{
    if (firstSelectedRow() != nullptr) {
        moveSelectedRows(false);
    }
}

void TfrmMain::actDeleteMusicExecute()
{
    if (firstSelectedRow() == nullptr) {
        return;
    }
    // The removal goes on unless the answer is No.
    if (Dialogs::ShowMessage(this, QMessageBox::Question, Msg(msgRemoveSelected), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::No) {
        return;
    }
    qDeleteAll(m_ui->lvMusics->selectedItems());
    // A list emptied by deletion counts as unchanged, as Clear does.
    setSaveEnabled(m_ui->lvMusics->topLevelItemCount() > 0);
    UpdateControls();
}

void TfrmMain::actClearMusicExecute()
{
    if (Dialogs::ShowMessage(this, QMessageBox::Question, Msg(msgRemoveAll), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::No) {
        return;
    }
    m_ui->lvMusics->clear();
    setSaveEnabled(false);
    UpdateControls();
}

void TfrmMain::actPlayMusicExecute()
{
    const QTreeWidgetItem* row = firstSelectedRow();
    // A selected row whose file is missing or blank plays nothing.
    if (row == nullptr || !isMusicPresent(rowFile(row).trimmed())) {
        return;
    }
    m_playingFile = rowFile(row).trimmed();
    // Each new play may report its own failure once.
    m_playFailureShown = false;
    m_ui->actPlayMusic->setVisible(false);
    m_ui->actStopMusic->setVisible(true);
    // Plays the first selected row from its start; a music already playing is replaced.
    m_mpMusic->setSource(QUrl::fromLocalFile(m_playingFile));
    m_mpMusic->play();
    m_tmrPlayMusic->start();
    UpdateControls();
}

void TfrmMain::lvMusicsDblClick()
{
    if (firstSelectedRow() != nullptr) {
        // Play is hidden while a music plays, and Qt disables hidden actions: a double click still switches.
        actPlayMusicExecute();
        UpdateControls();
    } else {
        m_ui->actStopMusic->trigger();
    }
}

void TfrmMain::actStopMusicExecute()
{
    // Returns unless playing, so a stop while nothing plays resets nothing.
    if (!m_ui->actStopMusic->isVisible()) {
        return;
    }
    m_ui->actPlayMusic->setVisible(true);
    m_ui->actStopMusic->setVisible(false);
    m_mpMusic->stop();
    m_mpMusic->setSource(QUrl());
    m_tmrPlayMusic->stop();
    m_ui->tbMusic->setValue(0);
    m_ui->tbMusic->setEnabled(false);
    m_ui->lblPlayTime->clear();
    UpdateControls();
}

void TfrmMain::tmrPlayMusicTimer()
{
    const qint64 length = m_mpMusic->duration();
    const qint64 position = m_mpMusic->position();
    // The bar is usable only once the player knows a duration.
    m_ui->tbMusic->setEnabled(length > 0);
    // While the person drags the bar, it shows where the music will go, not where it is.
    if (length > 0 && !m_ui->tbMusic->isSliderDown()) {
        // Example: at 30,000 ms of 120,000 with a maximum of 1,000, the bar goes to 250.
        m_ui->tbMusic->setValue(int(position * m_ui->tbMusic->maximum() / length));
    }
    m_ui->lblPlayTime->setText(PlayTimeText(position) + QStringLiteral(" / ") + PlayTimeText(length));
}

void TfrmMain::seekToTrackBar()
{
    const qint64 length = m_mpMusic->duration();
    if (length > 0 && m_ui->actStopMusic->isVisible()) {
        // The inverse of the timer's mapping: 250 of 1,000 on a 120,000 ms music seeks to 30,000
        // ms; only while playing with a known duration.
        m_mpMusic->setPosition(length * m_ui->tbMusic->sliderPosition() / m_ui->tbMusic->maximum());
    }
}

QString TfrmMain::projectDisplayName() const
{
    // A blank path means the project has no file yet; the name shown here keeps its extension,
    // unlike the caption.
    if (fProjectPath.trimmed().isEmpty()) {
        return untitledProject;
    }
    return QFileInfo(fProjectPath).fileName();
}

// The project's file names the window, with a mark while it has unsaved changes; the desktop adds the program's
// name.
void TfrmMain::setProjectCaption()
{
    setWindowTitle((fProjectPath.trimmed().isEmpty() ? untitledProject : QFileInfo(fProjectPath).completeBaseName())
                   + QStringLiteral("[*]"));
    // [*] marks where Qt puts the modified sign, which follows Save's enabled state.
    setWindowModified(m_ui->actSaveProject->isEnabled());
}

bool TfrmMain::settleUnsavedChanges(int message)
{
    // Nothing unsaved: the caller goes on without asking.
    if (!m_ui->actSaveProject->isEnabled()) {
        return true;
    }
    const QMessageBox::StandardButton answer
        = Dialogs::ShowMessage(this, QMessageBox::Question, Msg(message, { projectDisplayName() }),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Returns whether the caller may go on: Cancel stops it, No discards the changes, Yes goes on
    // only if the save cleared Save.
    if (answer == QMessageBox::Cancel) {
        return false;
    }
    if (answer == QMessageBox::Yes) {
        Guarded([this] { actSaveProjectExecute(); });
        // Changes the user wanted kept are not thrown away because their saving failed or was cancelled.
        return !m_ui->actSaveProject->isEnabled();
    }
    return true;
}

bool TfrmMain::WriteProjectFile(const QString& path)
{
    // The rows are written as they are, default icons included; fProjectPath and the caption
    // change only after Write returns.
    const std::unique_ptr<TMusicInfoPool> musics = rowsAsPool();
    TProjectFile::Write(path, musics->list(), *CurrentUser);
    fProjectPath = path;
    setProjectCaption();
    UpdateControls();
    return true;
}

void TfrmMain::ReadProjectFile(const QString& path)
{
    // A project that cannot be read leaves the current one as it was, with what is unsaved about it.
    const bool unsaved = m_ui->actSaveProject->isEnabled();
    const bool exportable = m_ui->actExportProject->isEnabled();
    // Locking keeps the add, load and import commands off while the file is read.
    SetControlsLocked(true);
    try {
        TMusicInfoPool musics;
        // Read into a separate pool first, so a failing read leaves the rows untouched.
        TProjectFile::Read(path, musics, *CurrentUser, mmKeep);
        {
            // The list is refilled with signals blocked; lvMusicsSelectItem then runs once for the
            // new state.
            const QSignalBlocker blocker(m_ui->lvMusics);
            m_ui->lvMusics->clear();
            for (const TMusicInfo* music : musics.list()) {
                appendMusicRow(music->MusicFile(), music->MusicName(), music->MusicIcon());
            }
        }
        lvMusicsSelectItem();
        fProjectPath = path;
        setProjectCaption();
    } catch (...) {
        // On failure the controls are unlocked and Save and Export get back the states saved above
        // before the exception goes on.
        SetControlsLocked(false);
        setSaveEnabled(unsaved);
        m_ui->actExportProject->setEnabled(exportable);
        throw;
    }
    SetControlsLocked(false);
    setSaveEnabled(false);
    m_ui->actExportProject->setEnabled(true);
    UpdateControls();
    // The wizard's version code starts at 1; a project that held none that a build takes is told so, and holds 1.
    const int versionCode = CurrentUser->VersionCode();
    // Checked after loading: a code of 0 becomes 1 and the project is marked unsaved, so the
    // correction can be kept.
    if (versionCode < 1 || versionCode > MaxVersionCode) {
        CurrentUser->setVersionCode(1);
        setSaveEnabled(true);
        Dialogs::ShowMessage(this, QMessageBox::Warning, Msg(msgProjectVersionCodeInvalid, { path }));
    }
}

bool TfrmMain::SaveProjectAs()
{
    // The first save starts in the projects folder, later ones in the folder last saved to; the
    // proposed name is the project file's, else the app's name.
    const QString folder
        = CurrentUser->saveProjectFile().isEmpty() ? projectsFolder() : folderOf(CurrentUser->saveProjectFile());
    const QString proposed = FileNameWithoutExt(fProjectPath.isEmpty() ? CurrentUser->ApplicationName() : fProjectPath);
    const QString path = FileDialog::getSaveFileName(this, m_ui->actSaveProject->text(), folder + proposed,
                                                     projectFilter, QStringLiteral(".xml"));
    if (path.isEmpty()) {
        return false;
    }
    // The chosen path is remembered even if the overwrite is then refused.
    CurrentUser->setSaveProjectFile(path);
    if (QFileInfo::exists(path)
        && Dialogs::ShowMessage(this, QMessageBox::Question, Msg(msgOverwriteProject, { path }),
                                QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::No) {
        return false;
    }
    return WriteProjectFile(path);
}

void TfrmMain::actSaveProjectExecute()
{
    // A project without a file goes through Save As; Save is cleared only when something was
    // written.
    const bool saved = fProjectPath.isEmpty() ? SaveProjectAs() : WriteProjectFile(fProjectPath);
    if (saved) {
        setSaveEnabled(false);
    }
}

void TfrmMain::actLoadProjectExecute()
{
    if (!settleUnsavedChanges(msgSaveBeforeLoad)) {
        return;
    }
    const QString folder
        = CurrentUser->loadProjectFile().isEmpty() ? projectsFolder() : folderOf(CurrentUser->loadProjectFile());
    const QString path = FileDialog::getOpenFileName(this, m_ui->actLoadProject->text(), folder, projectFilter);
    if (path.isEmpty()) {
        // The list stays as it is, and so does what is unsaved about it.
        return;
    }
    CurrentUser->setLoadProjectFile(path);
    ReadProjectFile(path);
}

void TfrmMain::actNewProjectExecute()
{
    if (settleUnsavedChanges(msgSaveBeforeNew)) {
        ResetProject();
    }
}

void TfrmMain::ResetProject()
{
    {
        const QSignalBlocker blocker(m_ui->lvMusics);
        // Cleared with signals blocked; the name box and the status line are cleared by hand
        // instead.
        m_ui->lvMusics->clear();
    }
    m_ui->edtMusicName->clear();
    m_statusPanel->clear();
    fProjectPath.clear();
    setProjectCaption();
    setSaveEnabled(false);
    m_ui->actExportProject->setEnabled(false);
    UpdateControls();
    SetNewProjectDefaults();
}

void TfrmMain::SetNewProjectDefaults()
{
    // The new project's name, package name and version go straight into the user settings, which
    // are saved at once.
    CurrentUser->setApplicationName(newProjectName);
    CurrentUser->setPackagePrefix(QStringLiteral("com.plenko.music"));
    CurrentUser->setPackageName(NewPackageName(newProjectName));
    CurrentUser->setVersionCode(1);
    CurrentUser->setVersionName(QStringLiteral("1.0"));
    CurrentUser->SaveConfigs();
}

void TfrmMain::actExportProjectExecute()
{
    // Starts in the folder of the last package written; the proposed name follows the project
    // file, else the app's name.
    const QString folder = folderOf(CurrentUser->savePackageFile());
    const QString proposed = FileNameWithoutExt(fProjectPath.isEmpty() ? CurrentUser->ApplicationName() : fProjectPath);
    const QString path = FileDialog::getSaveFileName(this, m_ui->actExportProject->text(), folder + proposed,
                                                     packageFilter, QStringLiteral(".aup"));
    if (path.isEmpty()) {
        return;
    }
    CurrentUser->setSavePackageFile(path);
    ExportPackage(path);
}

bool TfrmMain::ExportPackage(const QString& packagePath)
{
    // The project file's path beside the package comes from ProjectPackage; WriteProjectFile below
    // also makes it the current project's path.
    const QString projectFile
        = ProjectPackage::ExportProjectFilePath(packagePath, fProjectPath, CurrentUser->ApplicationName());
    if (QFileInfo::exists(packagePath)
        && Dialogs::ShowMessage(this, QMessageBox::Question, Msg(msgReplacePackage, { packagePath }),
                                QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::No) {
        return false;
    }
    // The project file beside the package is written too: another file of that name is not replaced unasked.
    if (QFileInfo::exists(projectFile) && (fProjectPath.isEmpty() || !SameFile(projectFile, fProjectPath))
        && Dialogs::ShowMessage(this, QMessageBox::Question, Msg(msgOverwriteProject, { projectFile }),
                                QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::No) {
        return false;
    }
    // Written before the package, since Export is given this file's name.
    WriteProjectFile(projectFile);
    const std::unique_ptr<TMusicInfoPool> musics = rowsAsPool();
    try {
        ProjectPackage::Export(packagePath, QFileInfo(projectFile).fileName(), musics->list(), *CurrentUser);
    } catch (const GeneralError& error) {
        // A package failure is shown here and reported as false; the project file written above
        // stays.
        Dialogs::ShowError(error.message());
        return false;
    }
    Dialogs::ShowMessage(this, QMessageBox::Information, Msg(msgPackageWritten, { packagePath }));
    return true;
}

void TfrmMain::actImportProjectExecute()
{
    if (!settleUnsavedChanges(msgSaveBeforeLoad)) {
        return;
    }
    const QString path = FileDialog::getOpenFileName(this, m_ui->actImportProject->text(),
                                                     folderOf(CurrentUser->loadPackageFile()), packageFilter);
    if (!path.isEmpty()) {
        CurrentUser->setLoadPackageFile(path);
        ImportPackage(path);
    }
}

bool TfrmMain::ImportPackage(const QString& packagePath)
{
    const QString importFolder = ProjectPackage::ImportFolder(packagePath);
    // An existing import folder is replaced only on Yes.
    if (QFileInfo::exists(importFolder)
        && Dialogs::ShowMessage(this, QMessageBox::Question, Msg(msgReplaceImportFolder, { importFolder }),
                                QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::No) {
        return false;
    }
    ProjectPackage::Unpack(packagePath, importFolder);
    Dialogs::ShowMessage(this, QMessageBox::Information, Msg(msgProjectUnpacked, { importFolder }));
    // The project found in the unpacked folder is read like a loaded one, replacing the list.
    ReadProjectFile(FindProjectXml(importFolder));
    return true;
}

QString TfrmMain::FindProjectXml(const QString& folder) const
{
    return ProjectPackage::FindProjectXml(folder);
}

void TfrmMain::OpenProjectFile(const QString& path)
{
    // A file handed over while the wizard or a box is open waits until the user is back in this window.
    if (QApplication::activeModalWidget() != nullptr) {
        // Tries again every half second until no modal window is open.
        QTimer::singleShot(500, this, [this, path] { OpenProjectFile(path); });
        return;
    }
    raise();
    activateWindow();
    Guarded([this, &path] {
        if (!settleUnsavedChanges(msgSaveBeforeLoad)) {
            return;
        }
        // A .aup file, in any letter case, is imported as a package; anything else is read as a
        // project file.
        if (path.endsWith(QStringLiteral(".aup"), Qt::CaseInsensitive)) {
            CurrentUser->setLoadPackageFile(path);
            ImportPackage(path);
            return;
        }
        CurrentUser->setLoadProjectFile(path);
        ReadProjectFile(path);
    });
}

void TfrmMain::actBuildAppExecute()
{
    // Through the action: it stops only while enabled, that is while a row is selected.
    m_ui->actStopMusic->trigger();
    // Built from the rows with default icons blanked; the pool is declared before the wizard, so
    // it outlives it.
    const std::unique_ptr<TMusicInfoPool> pool = BuildMusicPool();
    {
        TfrmPublish wizard(pool.get(), this);
        // The wizard lives only for this exec and is destroyed at the closing brace.
        wizard.exec();
    }
    // The caption is refreshed once the wizard has gone.
    setProjectCaption();
    // The keystore and key used are remembered for the next session even if this one ends abruptly.
    CurrentUser->SaveConfigs();
}

void TfrmMain::actSetAndroidSDKExecute()
{
    TfrmSetAndroidSDK dialog(this);
    dialog.exec();
}

void TfrmMain::actHelpExecute()
{
    OpenOrTell(GetProgramFolder() + Msg(msgHelpIndex));
}

void TfrmMain::actContactExecute()
{
    OpenOrTell(contactPage);
}

void TfrmMain::actAboutExecute()
{
    TfrmAbout about(this);
    about.exec();
}

void TfrmMain::actExitExecute()
{
    // As the close box: unsaved changes are asked about and the settings are kept.
    close();
}
