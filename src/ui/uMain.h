#pragma once

#include <QHash>
#include <QIcon>
#include <QMainWindow>

#include <memory>

class QAbstractButton;
class QAction;
class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QMenu;
class QTimer;
class QTreeWidgetItem;
class TMusicInfoPool;
class TMusicLengths;

namespace Ui {
class frmMain;
}

// The main window: the music list of the current project, its project commands, preview playback, and the
// way to the build wizard. Its rows are the music list while the user edits.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
    Q_CLASSINFO("Unit", "uMain")

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Opens a project file, or imports a package (".aup"), handed over from outside (the command line, a second
    // start): asks about unsaved changes first, as Load project and Import project do.
    void OpenProjectFile(const QString& path);

    QString GetDefaultMusicIcon() const;
    // The music list of a build: every row, an icon equal to the default one as none. The wizard names the musics
    // that are missing before it builds.
    std::unique_ptr<TMusicInfoPool> BuildMusicPool() const;
    const QString& projectPath() const { return fProjectPath; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void OnDropedFiles(const QStringList& paths);

    void actAddMusicExecute();
    void actAddMusicFolderExecute();
    void btnSelAddWayClick();
    void lvMusicsSelectItem();
    void lvMusicsDblClick();
    void edtMusicNameChange();
    void imgMusicIconClick();
    void actMusicUpExecute();
    void actMusicDownExecute();
    void actDeleteMusicExecute();
    void actClearMusicExecute();
    void actPlayMusicExecute();
    void actStopMusicExecute();
    void tmrPlayMusicTimer();
    void seekToTrackBar();
    void actNewProjectExecute();
    void actLoadProjectExecute();
    void actSaveProjectExecute();
    void actExportProjectExecute();
    void actImportProjectExecute();
    void actBuildAppExecute();
    void actSetAndroidSDKExecute();
    void actHelpExecute();
    void actContactExecute();
    void actAboutExecute();
    void actExitExecute();

    void UpdateControls();
    void SetControlsLocked(bool locked);
    QStringList GetMusicFilesInFolder(const QString& folder) const;
    static QString musicStartFolder();
    void setShortcuts();

    bool WriteProjectFile(const QString& path);
    void ReadProjectFile(const QString& path);
    bool SaveProjectAs();
    void ResetProject();
    void SetNewProjectDefaults();
    bool ExportPackage(const QString& packagePath);
    bool ImportPackage(const QString& packagePath);
    QString FindProjectXml(const QString& folder) const;

    // Asks whether to save unsaved changes first (message); false when the user cancels, or chose to save
    // and the project is still unsaved afterwards.
    bool settleUnsavedChanges(int message);
    QString projectDisplayName() const;
    void setProjectCaption();
    void appendMusicRow(const QString& file, const QString& name, const QString& icon);
    void setRow(QTreeWidgetItem* row, const QString& file, const QString& name, const QString& icon);
    // A row's small picture of an icon, kept per path.
    QIcon rowPicture(const QString& path);
    void showLength(QTreeWidgetItem* row);
    void showSummary();
    // Appends a row for each file not in the list yet, and says which were; answers the files added.
    QStringList addNewMusicRows(const QStringList& files);
    void markRow(QTreeWidgetItem* row) const;
    void SwapRows(int first, int second);
    void moveSelectedRows(bool up);
    QTreeWidgetItem* firstSelectedRow() const;
    QList<QTreeWidgetItem*> rows() const;
    std::unique_ptr<TMusicInfoPool> rowsAsPool() const;
    void showMusicIcon(const QString& path);
    void setSaveEnabled(bool enabled);
    void connectAction(QAction* action, void (TfrmMain::*handler)());
    void bindButton(QAbstractButton* button, QAction* action);

    const std::unique_ptr<Ui::frmMain> m_ui;
    QString fProjectPath;
    QMenu* m_pmAddMusics = nullptr;
    QMenu* m_pmMusics = nullptr;
    QMediaPlayer* m_mpMusic = nullptr;
    QAudioOutput* m_audioOutput = nullptr;
    QTimer* m_tmrPlayMusic = nullptr;
    QLabel* m_statusPanel = nullptr;
    QLabel* m_summaryPanel = nullptr;
    QLabel* m_emptyHint = nullptr;
    TMusicLengths* m_lengths = nullptr;
    QHash<QString, QIcon> m_rowPictures;
    QString m_playingFile;
    bool m_playFailureShown = false;
    bool m_shown = false;
};
