#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmSetAndroidSDK;
}

// Where the Android SDK is: shows whether the folder holds zipalign and stores it on OK.
class TfrmSetAndroidSDK : public QDialog
{
    Q_OBJECT
    Q_CLASSINFO("Unit", "uFrmSetAndroidSDK")

public:
    explicit TfrmSetAndroidSDK(QWidget* parent = nullptr);
    ~TfrmSetAndroidSDK() override;

    // The address of the SDK's download page, the link's caption.
    static QString DownloadAddress();
    // Picture index of the indicator: 0 when the folder holds zipalign, else 1.
    int indicatorIndex() const { return m_indicator; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void edtAsPathChange();
    void btnBroswerClick();
    void btnOKClick();
    void lblDownloadSDKClick();
    void showIndicator(int index);

    const std::unique_ptr<Ui::frmSetAndroidSDK> m_ui;
    int m_indicator = 1;
};
