#pragma once

#include "uWizardPage.h"

#include <memory>

class QMenu;

namespace Ui {
class SetIcon;
}

// Page 0: the launcher icon and the background picture, with their previews.
class TPageSetIcon : public TWizardPage
{
    Q_OBJECT

public:
    // defaultApplication: the default launcher icon; defaultBackground: the folder the presets lie in.
    TPageSetIcon(const QString& defaultApplication, const QString& defaultBackground, QWidget* parent = nullptr);
    ~TPageSetIcon() override;

    void initializePage() override;
    bool validatePage(QString& information) override;
    // Next: the pictures go into CurrentUser.
    void save();

private:
    void edtApplicationIconChange();
    void edtBackgroundChange();
    void browse(class QLineEdit* edit);

    const std::unique_ptr<Ui::SetIcon> m_ui;
    QMenu* m_pmBackground;
    // What the build would refuse about each picture, empty when nothing: checked as the picture is chosen.
    QString m_iconProblem;
    QString m_backgroundProblem;
    QString fDefaultApplication;
    QString fDefaultBackground;
};
