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

    // The defaults each time the page is entered from page 1: "default.key" in the folder of the last new
    // keystore (or the keys folder), the default password shown, the owner's name.
    void prefill();
    QString location() const;

    // The default password of a new keystore.
    static QString DefaultPassword() { return QStringLiteral("907218"); }

private:
    void chkShowPswdClick();
    void btnSelNewLocationClick();
    int validity() const;

    const std::unique_ptr<Ui::NewKey> m_ui;
    TKeyTool& fKeytool;
};
