/*
 * Offers a freshly built app to a phone in two ways: a local download server whose link is shown
 * as text and as a QR code, and an install over USB through adb. offer stops any earlier serving,
 * then starts the server and the phone watch unless the file is a bundle. Server signals update
 * the status and retire the link when time runs out, and adb signals refresh the phone list and
 * report install results. m_addresses keeps only the addresses the server listens on, in the order
 * of the network list, so a list index also picks the address.
 */
#include "uPhonePanel.h"

#include "uAdb.h"
#include "uBundle.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uQrCode.h"
#include "ui_phonePanel.h"

#include <QHideEvent>
#include <QLocale>
#include <QRegularExpression>

namespace {
// About this many pixels a side, the quiet zone included: large enough for a phone held at arm's length.
constexpr int QrCodeSide = 180;
} // namespace

TPhonePanel::TPhonePanel(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PhonePanel>())
    , m_server(new TAppServer(this))
{
    m_ui->setupUi(this);
    connect(m_server, &TAppServer::downloadFinished, this, [this] { showServeStatus(); });
    connect(m_server, &TAppServer::stopped, this, [this](bool timeUp) { servingStopped(timeUp); });
    connect(m_ui->cbbServeNetwork, &QComboBox::currentIndexChanged, this, [this] { showLink(); });
    connect(m_ui->btnServeAgain, &QPushButton::clicked, this, [this] { serve(); });
    connect(m_ui->cbbPhones, &QComboBox::currentIndexChanged, this, [this] { showInstallButton(); });
    connect(m_ui->btnInstallUsb, &QPushButton::clicked, this, [this] { install(); });
    // The optional controls start hidden; serve, showPhones and offer decide when each one
    // appears.
    for (QWidget* widget : std::initializer_list<QWidget*> {
             m_ui->btnServeAgain, m_ui->cbbServeNetwork, m_ui->btnInstallUsb, m_ui->cbbPhones, m_ui->lblBundleNote }) {
        widget->hide();
    }
}

TPhonePanel::~TPhonePanel() = default;

void TPhonePanel::offer(const QString& path)
{
    // Any earlier serving and phone watch end first, so the previous file stops being served
    // before the new one is offered.
    stop();
    m_path = path;
    // A bundle is no app a phone installs: nothing to scan and nothing to install.
    const bool bundle = IsBundlePath(path);
    m_ui->lblBundleNote->setText(Msg(msgServeBundle));
    m_ui->lblBundleNote->setVisible(bundle);
    for (QWidget* widget : std::initializer_list<QWidget*> { m_ui->imgQrCode, m_ui->lblServeScan, m_ui->edtServeLink,
                                                             m_ui->lblServeNetwork, m_ui->lblServeStatus,
                                                             m_ui->lblServeHint, m_ui->lblUsbStatus }) {
        widget->setVisible(!bundle);
    }
    // For a bundle, the controls the loop above does not cover are hidden too, and neither the
    // server nor the watch starts.
    if (bundle) {
        m_ui->cbbServeNetwork->hide();
        m_ui->btnServeAgain->hide();
        m_ui->btnInstallUsb->hide();
        m_ui->cbbPhones->hide();
        return;
    }
    serve();
    watchPhones();
}

void TPhonePanel::stop()
{
    m_server->stop();
    // m_adb is made on first use by watchPhones, so it may still be null here.
    if (m_adb != nullptr) {
        m_adb->watch(false);
    }
}

void TPhonePanel::hideEvent(QHideEvent* event)
{
    // A window made small is hidden by the desktop, not closed: the phone may still be fetching the app.
    if (!event->spontaneous()) {
        // Only a hide the program itself caused, such as leaving the page, stops serving.
        stop();
    }
    QWidget::hideEvent(event);
}

void TPhonePanel::serve()
{
    m_ui->btnServeAgain->hide();
    const QList<TLocalAddress> candidates = ServeAddresses();
    // With no local address to serve on, the panel explains why instead of showing a link.
    if (candidates.isEmpty()) {
        showNoServing(Msg(msgServeNoNetwork));
        return;
    }
    QList<QHostAddress> addresses;
    for (const TLocalAddress& candidate : candidates) {
        addresses.append(candidate.address);
    }
    // The server gets every candidate and the time limit at once; if it fails, its own error text
    // is shown.
    if (!m_server->start(m_path, addresses, ServeTimeLimit())) {
        showNoServing(Msg(msgServeFailed, { m_server->errorString() }));
        return;
    }
    // Only addresses the server got a non-zero port on are kept, so an address it could not use is
    // left out of the list.
    m_addresses.clear();
    for (const TLocalAddress& candidate : candidates) {
        if (m_server->port(candidate.address) != 0) {
            m_addresses.append(candidate);
        }
    }
    // Signals are blocked while the list is rebuilt, so showLink does not run on a half-filled
    // list; it is called once below.
    const QSignalBlocker blocker(m_ui->cbbServeNetwork);
    m_ui->cbbServeNetwork->clear();
    for (const TLocalAddress& address : std::as_const(m_addresses)) {
        m_ui->cbbServeNetwork->addItem(address.network());
    }
    m_ui->cbbServeNetwork->setCurrentIndex(0);
    // A choice only where there is one to make.
    m_ui->cbbServeNetwork->setVisible(m_addresses.size() > 1);
    for (QWidget* widget : std::initializer_list<QWidget*> { m_ui->imgQrCode, m_ui->lblServeScan, m_ui->edtServeLink,
                                                             m_ui->lblServeStatus, m_ui->lblServeHint }) {
        widget->show();
    }
    m_ui->lblServeScan->setText(Msg(msgServeScan));
    showLink();
    showServeStatus();
}

void TPhonePanel::showNoServing(const QString& why)
{
    for (QWidget* widget :
         std::initializer_list<QWidget*> { m_ui->imgQrCode, m_ui->lblServeScan, m_ui->edtServeLink,
                                           m_ui->cbbServeNetwork, m_ui->lblServeStatus, m_ui->lblServeHint }) {
        widget->hide();
    }
    m_ui->lblServeNetwork->setText(why);
    m_ui->lblServeNetwork->show();
}

void TPhonePanel::showLink()
{
    const int index = m_ui->cbbServeNetwork->currentIndex();
    const QStringList links = m_server->links();
    // The index must be valid in both lists: for example, it is -1 while the combo is empty.
    if (index < 0 || index >= links.size() || index >= m_addresses.size()) {
        return;
    }
    const QString link = links.at(index);
    m_ui->edtServeLink->setText(link);
    m_ui->edtServeLink->setCursorPosition(0);
    const TQrCode code(link);
    const qreal ratio = devicePixelRatioF();
    const int modules = code.size() + 2 * TQrCode::QuietZone;
    // Whole device pixels a module, or the code's edges blur.
    const int module = std::max(2, static_cast<int>(QrCodeSide * ratio) / modules);
    QPixmap pixmap = QPixmap::fromImage(code.toImage(module));
    pixmap.setDevicePixelRatio(ratio);
    m_ui->imgQrCode->setPixmap(pixmap);
    // The label is fixed to the pixmap's size in logical pixels: 330 device pixels at ratio 2 give
    // 165.
    m_ui->imgQrCode->setFixedSize((QSizeF(pixmap.size()) / ratio).toSize());
    const TLocalAddress& address = m_addresses.at(index);
    m_ui->lblServeNetwork->setText(Msg(msgServeNetwork, { address.network() }));
    const int port = m_server->port(address.address);
    // The port fills two places in the firewall message.
    m_ui->lblServeHint->setText(Msg(msgServeFirewall, { port, port }));
}

void TPhonePanel::showServeStatus()
{
    if (m_server->serving()) {
        // Minutes are enough; a time with seconds looks like a clock that ought to tick.
        static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
        // Strips the seconds from the locale's short time format, so "HH:mm:ss" becomes "HH:mm".
        const QString format = QLocale().timeFormat(QLocale::ShortFormat).remove(seconds);
        m_ui->lblServeStatus->setText(Msg(
            msgServeStatus, { QLocale().toString(m_server->endTime().time(), format), m_server->finishedDownloads() }));
    } else {
        m_ui->lblServeStatus->setText(Msg(msgServeExpired, { m_server->finishedDownloads() }));
    }
}

void TPhonePanel::servingStopped(bool timeUp)
{
    // A stop for any reason other than time running out changes nothing on the panel.
    if (!timeUp) {
        return;
    }
    // The code and the link lead nowhere any more.
    m_ui->imgQrCode->hide();
    m_ui->edtServeLink->hide();
    m_ui->lblServeHint->hide();
    m_ui->cbbServeNetwork->hide();
    showServeStatus();
    m_ui->btnServeAgain->show();
}

void TPhonePanel::watchPhones()
{
    // adb is created on first use and then kept, so its signals are connected only once.
    if (m_adb == nullptr) {
        m_adb = new TAdb(this);
        connect(m_adb, &TAdb::devicesChanged, this, [this](const QList<TAdbDevice>& devices) { showPhones(devices); });
        connect(m_adb, &TAdb::installFinished, this,
                [this](const TAdbInstallResult& result) { installFinished(result); });
    }
    m_ui->lblUsbStatus->show();
    // Without adb, the status says so and no watch starts.
    if (!m_adb->available()) {
        m_ui->lblUsbStatus->setText(Msg(msgAdbMissing));
        return;
    }
    m_ui->lblUsbStatus->setText(Msg(msgAdbNoPhone));
    m_adb->watch(true);
}

void TPhonePanel::showPhones(const QList<TAdbDevice>& devices)
{
    // The serial of the phone chosen before, kept so that a refresh does not move the choice.
    const QString chosen = m_ui->cbbPhones->currentData().toString();
    const QSignalBlocker blocker(m_ui->cbbPhones);
    m_ui->cbbPhones->clear();
    for (const TAdbDevice& device : devices) {
        // Only devices reported ready are listed, each with its serial as item data.
        if (device.ready()) {
            m_ui->cbbPhones->addItem(device.name(), device.serial);
        }
    }
    const int again = m_ui->cbbPhones->findData(chosen);
    // The previous phone is chosen again if it is still there, otherwise the first one is.
    m_ui->cbbPhones->setCurrentIndex(again >= 0 ? again : 0);
    // The list is shown only when there are two or more phones to choose from.
    m_ui->cbbPhones->setVisible(m_ui->cbbPhones->count() > 1);
    showInstallButton();
    // While an install runs, the status line belongs to it and is left alone.
    if (m_adb->installing()) {
        return;
    }
    // What is connected now replaces what was said of the last install.
    if (m_ui->cbbPhones->count() > 0) {
        m_ui->lblUsbStatus->clear();
    } else {
        const QString problem = AdbDeviceProblem(devices);
        m_ui->lblUsbStatus->setText(problem.isEmpty() ? Msg(msgAdbNoPhone) : problem);
    }
}

void TPhonePanel::showInstallButton()
{
    const bool phone = m_ui->cbbPhones->count() > 0;
    m_ui->btnInstallUsb->setVisible(phone);
    if (phone) {
        m_ui->btnInstallUsb->setText(Msg(msgAdbInstallOn, { m_ui->cbbPhones->currentText() }));
    }
    // Enabled only with a phone, adb and no install running, so only one install runs at a time.
    m_ui->btnInstallUsb->setEnabled(phone && m_adb != nullptr && !m_adb->installing());
}

void TPhonePanel::install()
{
    const int index = m_ui->cbbPhones->currentIndex();
    if (index < 0 || m_adb == nullptr) {
        return;
    }
    const TAdbDevice device { m_ui->cbbPhones->itemData(index).toString(), QStringLiteral("device"),
                              m_ui->cbbPhones->itemText(index) };
    // If the install cannot start, the status and the button stay as they were.
    if (!m_adb->install(device, m_path)) {
        return;
    }
    // The phone's name is kept for the message shown when the install finishes.
    m_installingOn = device.name();
    m_ui->lblUsbStatus->setText(Msg(msgAdbInstalling, { m_installingOn }));
    showInstallButton();
}

void TPhonePanel::installFinished(const TAdbInstallResult& result)
{
    m_ui->lblUsbStatus->setText(AdbInstallText(result, m_installingOn));
    showInstallButton();
}
