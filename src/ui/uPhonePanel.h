#pragma once

#include "uAppServer.h"

#include <QWidget>

#include <memory>

namespace Ui {
class PhonePanel;
}

class TAdb;
struct TAdbDevice;
struct TAdbInstallResult;

// From the built app to the phone: a QR code of the app served on the local network, and an install over USB
// when adb sees a phone. An app bundle gets neither, since it goes to Google Play.
class TPhonePanel : public QWidget
{
    Q_OBJECT

public:
    explicit TPhonePanel(QWidget* parent = nullptr);
    ~TPhonePanel() override;

    // Offers the app at path to phones.
    void offer(const QString& path);
    // Ends serving and looking for phones; the panel's window closing does it too.
    void stop();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void serve();
    void showNoServing(const QString& why);
    void showLink();
    void showServeStatus();
    void servingStopped(bool timeUp);
    void watchPhones();
    void showPhones(const QList<TAdbDevice>& devices);
    void showInstallButton();
    void install();
    void installFinished(const TAdbInstallResult& result);

    const std::unique_ptr<Ui::PhonePanel> m_ui;
    TAppServer* const m_server;
    TAdb* m_adb = nullptr;
    QString m_path;
    // The addresses listened on, in the order of the network box.
    QList<TLocalAddress> m_addresses;
    QString m_installingOn;
};
