#pragma once

#include "uWizardPage.h"

#include <memory>

namespace Ui {
class SelectKeystore;
}

// Page 1: an existing keystore with its password, or a new keystore made on page 3.
class TPageSelectKeystore : public TWizardPage
{
    Q_OBJECT

public:
    explicit TPageSelectKeystore(QWidget* parent = nullptr);
    ~TPageSelectKeystore() override;

    void initializePage() override;
    bool validatePage(QString& information) override;

    bool useExistingStore() const;
    // Selects the existing-keystore choice (enabling its fields) or the new one.
    void setUseExistingStore(bool existing);
    QString location() const;
    void setLocation(const QString& location);
    QString password() const;
    // With a keystore to use, the password: the one thing the page asks each time.
    QWidget* firstField() const override;

private:
    void KeyTypeClick();
    void btnSelLocationClick();

    const std::unique_ptr<Ui::SelectKeystore> m_ui;
};
