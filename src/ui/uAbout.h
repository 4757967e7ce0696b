#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmAbout;
}

// The About box: product title, version and the maker's web address.
class TfrmAbout : public QDialog
{
    Q_OBJECT
    Q_CLASSINFO("Unit", "uAbout")

public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

    static QString webAddress();

private:
    const std::unique_ptr<Ui::frmAbout> m_ui;
};
