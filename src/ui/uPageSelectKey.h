#pragma once

#include "uWizardPage.h"

#include <memory>

namespace Ui {
class SelectKey;
}

// Page 2: one key of the existing keystore, picked from its aliases, with the key's password.
class TPageSelectKey : public TWizardPage
{
    Q_OBJECT

public:
    explicit TPageSelectKey(QWidget* parent = nullptr);
    ~TPageSelectKey() override;

    bool validatePage(QString& information) override;

    // Fills the list with the aliases in order and selects preferred (the key used last) when it is there, else
    // the first.
    void setKeys(const QStringList& keys, const QString& preferred = QString());
    QString key() const;
    QString keyPassword() const;

private:
    const std::unique_ptr<Ui::SelectKey> m_ui;
};
