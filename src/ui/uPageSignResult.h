#pragma once

#include "uWizardPage.h"

#include <memory>

namespace Ui {
class SignResult;
}

// Page 5: the outcome of the build, with links to the APK's folder and to the help on publishing and testing.
class TPageSignResult : public TWizardPage
{
    Q_OBJECT

public:
    explicit TPageSignResult(QWidget* parent = nullptr);
    ~TPageSignResult() override;

    bool validatePage(QString&) override { return false; }

    // Shows the outcome of a build into destPath, signed with the key alias of keystore, and what the build noted.
    void showResult(const QString& destPath, const QString& keystore, const QString& alias,
                    const QStringList& notes = {});

private:
    const std::unique_ptr<Ui::SignResult> m_ui;
};
