#pragma once

#include "uWizardPage.h"

#include <memory>

class TKeyTool;

namespace Ui {
class NewKey;
}

// Page 3: the file, password, validity and owner of a new keystore; every field feeds the key tool as it
// changes.
class TPageNewKey : public TWizardPage
{
    Q_OBJECT

public:
    TPageNewKey(TKeyTool& keyTool, QWidget* parent = nullptr);
    ~TPageNewKey() override;

    bool validatePage(QString& information) override;

    // The defaults each time the page is entered from page 1: a keystore named after the account that no file has
    // yet, in the folder of the last new keystore (or the keys folder); no password, hidden; the account's full
    // name as the owner.
    void prefill();
    QString location() const;
    // The password: the page proposes the keystore's file itself.
    QWidget* firstField() const override;

private:
    void chkShowPswdClick();
    void showPasswordStrength();
    void btnSelNewLocationClick();
    int validity() const;

    const std::unique_ptr<Ui::NewKey> m_ui;
    TKeyTool& fKeytool;
};
