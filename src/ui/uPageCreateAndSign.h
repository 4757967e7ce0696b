#pragma once

#include "uWizardPage.h"

#include <memory>

namespace Ui {
class CreateAndSign;
}

// What page 4 hands to the build.
struct TAppSettings
{
    QString applicationName;
    QString destPath;
    QString packagePrefix;
    QString packageName;
    int versionCode = 1;
    QString versionName;
    QString admobPublishId;
    int bookType = 0;
};

// Page 4: the app's name, destination, package and version; it shows the build's progress while it runs.
class TPageCreateAndSign : public TWizardPage
{
    Q_OBJECT

public:
    explicit TPageCreateAndSign(QWidget* parent = nullptr);
    ~TPageCreateAndSign() override;

    void initializePage() override;
    bool validatePage(QString& information) override;
    QString notice() const override { return m_notices.join(QLatin1Char('\n')); }
    // The remarks of the information line were seen: they are not shown again.
    void dropNotices() { m_notices.clear(); }
    void addNotice(const QString& text) { m_notices.append(text); }
    void setInputsEnabled(bool enabled) override;

    TAppSettings settings() const;
    // Build step 4: the settings go into CurrentUser.
    void save(const TAppSettings& settings);

    // The destination follows the name: its folder, the name without the characters file names refuse, and the
    // extension of the chosen file type.
    void followName();
    // A destination whose file name lacks the extension of the chosen file type gets it, as when the person leaves
    // the field.
    void completeDestination();

    // While a build runs, its step and progress show instead of nothing.
    void showProgress(const QString& step, double done);
    // Cancel was pressed: the build is ending.
    void showStopping();
    void hideProgress();

signals:
    void nameChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnBrowseClick();
    // ".aab" for an app bundle, ".apk" for an APK, as the file type says.
    QString destExtension() const;
    void destTypeChanged();
    void advertisingChange();
    void nameVersionCodeEdit();

    const std::unique_ptr<Ui::CreateAndSign> m_ui;
    QStringList m_notices;
};
