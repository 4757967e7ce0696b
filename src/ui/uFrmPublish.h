#pragma once

#include "uKeyTool.h"
#include "uStop.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <memory>

class TMusicInfoPool;
class TPageCreateAndSign;
class TPageNewKey;
class TPageSelectKey;
class TPageSelectKeystore;
class TPageSetIcon;
class TPageSignResult;
class TWizardPage;

namespace Ui {
class frmPublish;
}

// The build wizard: launcher pictures, signing key, the app's settings, then the build and its result.
// Created for each build over the main window's music list, shown modally with exec() and destroyed.
class TfrmPublish : public QDialog
{
    Q_OBJECT
    Q_CLASSINFO("Unit", "uFrmPublish")

public:
    // The pages of nbPublish, in order.
    enum TPage
    {
        pgSetIcon,
        pgSelectKeystore,
        pgSelectKey,
        pgNewKey,
        pgCreateAndSign,
        pgSignResult
    };

    // musicPool is lent, not owned: it must outlive the wizard.
    explicit TfrmPublish(TMusicInfoPool* musicPool, QWidget* parent = nullptr);
    ~TfrmPublish() override;

    void AssignMusicPool(TMusicInfoPool* list) { FmusicPool = list; }

    // Re-evaluates the current page: the information line, then Back, Next, Finish and Cancel.
    void UpdateButtons();

public slots:
    // While a step runs, Cancel and Escape stop it and the wizard stays on the page the step started from; the
    // close box stops it too, then closes the wizard.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void ShowInformation();
    void btnNextClick();
    void btnBackClick();
    void NextKeyUp();

    // What Next does on each page; each answers nothing and goes to its next page itself.
    void nextOnSetIcon();
    void nextOnSelectKeystore();
    void nextOnSelectKey();
    void nextOnNewKey();
    void nextOnCreateAndSign();
    void HandleKeyToolError(const QString& text);

    // Runs work on a thread of its own while the wizard goes on painting and answering Cancel; raises what work
    // raised. Work touches no widget: what it reports goes through the wizard's thread.
    void runStep(const std::function<void()>& work);
    void requestStop();

    void goToPage(TPage page);
    // The heading of the current page, and the page's first field to type in.
    void showPage();
    TPage currentPage() const;
    TWizardPage* page(TPage page) const;
    void setButtonsEnabled(bool enabled);
    // A message box over the wizard, without the wait cursor of a running step.
    QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    const std::unique_ptr<Ui::frmPublish> m_ui;
    TPageSetIcon* m_setIcon;
    TPageSelectKeystore* m_selectKeystore;
    TPageSelectKey* m_selectKey;
    TPageNewKey* m_newKey;
    TPageCreateAndSign* m_createAndSign;
    TPageSignResult* m_signResult;

    TKeyTool fKeytool;
    QString fStoreName;
    QString fStorePass;
    QString fKeyName;
    QString fKeyPass;
    QString fDefaultApplication;
    QString fDefaultBackground;
    TMusicInfoPool* FmusicPool;

    // Set by Cancel while a step runs; the key tool and the build look at it.
    TStopFlag m_stop;
    bool m_shown = false;
    bool m_busy = false;
    bool m_nextValid = false;
    bool m_closeAfterStep = false;
};
