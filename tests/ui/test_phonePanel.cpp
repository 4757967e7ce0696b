// The result page's way to the phone: the QR code read back by zbarimg, the link fetched by curl on the loopback
// address, and installs over USB through a stand-in adb on the PATH (tests/data/adb/adb), which prints what the
// real adb prints in each case.
#include "QrSupport.h"
#include "TestSupport.h"
#include "uAdb.h"
#include "uAppServer.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPhonePanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestPhonePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theCodeLeadsToTheApp();
    void severalNetworksOfferAChoice();
    void noNetworkIsSaidPlainly();
    void theLinkExpiresAndCanBeOfferedAgain();
    void closingTheWindowStopsServing();
    void aBundleGetsNothingToScanOrInstall();
    void whatKeepsAPhoneOut_data();
    void whatKeepsAPhoneOut();
    void installsOverUsb_data();
    void installsOverUsb();
    void choosesAmongPhones();
    void theWindowGoesOnWhileInstalling();
    void withoutAdbSaysHowToGetIt();

private:
    // Searches the panel's descendants by object name and type T, so every check below depends on
    // TPhonePanel keeping the widget names written here; the callers dereference the result
    // without a null check.
    template<typename T = QWidget> T* child(const char* name) const
    {
        return m_panel->findChild<T*>(QString::fromLatin1(name));
    }
    QString link() const { return child<QLineEdit>("edtServeLink")->text(); }
    QString usbStatus() const { return child<QLabel>("lblUsbStatus")->text(); }
    // Offers a small app of random bytes in a shown panel.
    void offer(const QString& name = QStringLiteral("My Songs.apk"));
    // What the QR code on the panel says, read by zbarimg.
    QString scanned() const;
    // curl's exit code; the body lands in body.
    int fetch(const QString& url, QByteArray* body = nullptr) const;

    // One temporary folder for the whole run holds the offered app, the adb log, the saved QR
    // image, fetched bodies and the hold file.
    QTemporaryDir m_dir;
    QString m_apk;
    QByteArray m_bytes;
    // Path of the file that the adb under tests/data/adb appends its command lines to; init
    // deletes it so each test reads only its own calls.
    QString m_log;
    // The panel is created as a child of this window, so resetting the window in cleanup also
    // deletes the panel, and m_panel is only cleared there.
    std::unique_ptr<QWidget> m_window;
    TPhonePanel* m_panel = nullptr;
};

namespace {
const TLocalAddress Loopback { QHostAddress(QHostAddress::LocalHost), QStringLiteral("lo"), 8, false };
} // namespace

void TestPhonePanel::initTestCase()
{
    useProgramFolderOfBuild();
    // Loads the English texts so that Msg(...) gives exactly the strings the panel shows, which
    // the comparisons below rely on.
    QVERIFY(LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
    // Putting the adb folder first on the PATH makes the panel's adb calls find that script before
    // any installed adb; the ':' separator is the Unix one.
    qputenv("PATH", QFile::encodeName(testData(QStringLiteral("adb"))) + ':' + qgetenv("PATH"));
    m_log = m_dir.filePath(QStringLiteral("adb.log"));
    qputenv("ADB_STANDIN_LOG", QFile::encodeName(m_log));
    // Set once before any panel exists, so every test shares the same adb timing.
    TAdb::SetIntervals(50, 60);
}

void TestPhonePanel::init()
{
    // Each test starts with only the loopback address and the default time limit, which undoes
    // tests that change either.
    SetServeAddresses(QList<TLocalAddress> { Loopback });
    SetServeTimeLimit(TAppServer::DefaultTimeLimit);
    QFile::remove(m_log);
    // Clearing these stops one test's device list, install outcome or hold file from leaking into
    // the next.
    qunsetenv("ADB_STANDIN_DEVICES");
    qunsetenv("ADB_STANDIN_INSTALL");
    qunsetenv("ADB_STANDIN_HOLD");
    m_window = std::make_unique<QWidget>();
    m_panel = new TPhonePanel(m_window.get());
    // The window must be shown, because the isVisible checks are false for widgets in a hidden
    // window.
    m_window->show();
}

void TestPhonePanel::cleanup()
{
    m_window.reset();
    m_panel = nullptr;
    // Drops the address list set in init.
    SetServeAddresses(std::nullopt);
}

void TestPhonePanel::offer(const QString& name)
{
    // The name is appended so the content depends on it; the default name gives 300 * 1024 + 12 =
    // 307212 bytes, which fetched bodies must match exactly.
    m_bytes = QByteArray(300 * 1024, 'a') + name.toUtf8();
    m_apk = m_dir.filePath(name);
    QVERIFY(writeFile(m_apk, m_bytes));
    m_panel->offer(m_apk);
}

QString TestPhonePanel::scanned() const
{
    // The pixmap is written to code.png and decoded, so the test compares what a camera would read
    // with the link field.
    return zbarRead(child<QLabel>("imgQrCode")->pixmap().toImage(), m_dir.filePath(QStringLiteral("code.png")));
}

int TestPhonePanel::fetch(const QString& url, QByteArray* body) const
{
    const QString out = m_dir.filePath(QStringLiteral("fetched"));
    // Removing the old output keeps a failed fetch from handing back an earlier body.
    QFile::remove(out);
    QProcess curl;
    curl.start(QStringLiteral("curl"), { QStringLiteral("-sS"), QStringLiteral("-o"), out, url });
    // -1 marks a failure of waitWhileServing, kept apart from curl's own codes: 0 for success and
    // 7 when it cannot connect.
    if (!waitWhileServing(curl)) {
        return -1;
    }
    if (body != nullptr) {
        *body = readFile(out);
    }
    return curl.exitCode();
}

void TestPhonePanel::theCodeLeadsToTheApp()
{
    offer();
    QVERIFY(child("imgQrCode")->isVisible());
    QVERIFY2(link().startsWith(QStringLiteral("http://127.0.0.1:"))
                 && link().endsWith(QStringLiteral("/My%20Songs.apk")),
             qPrintable(link()));
    QCOMPARE(scanned(), link());
    QCOMPARE(child<QLabel>("lblServeScan")->text(), Msg(msgServeScan));
    QCOMPARE(child<QLabel>("lblServeNetwork")->text(), Msg(msgServeNetwork, { QStringLiteral("127.0.0.0/8 (lo)") }));
    const int port = QUrl(link()).port();
    // The firewall hint takes the port twice.
    QCOMPARE(child<QLabel>("lblServeHint")->text(), Msg(msgServeFirewall, { port, port }));
    QVERIFY(!child("cbbServeNetwork")->isVisible());
    // Formats the status with "@" as its first argument and keeps only the text after it, so the
    // check looks at the download count alone.
    const auto downloads = [](int count) {
        return Msg(msgServeStatus, { QStringLiteral("@"), count }).section(u'@', 1);
    };
    QVERIFY(child<QLabel>("lblServeStatus")->text().endsWith(downloads(0)));

    QByteArray body;
    QCOMPARE(fetch(link(), &body), 0);
    QVERIFY(body == m_bytes);
    // QTRY is needed because the count changes only once the server has handled curl's request.
    QTRY_VERIFY2(child<QLabel>("lblServeStatus")->text().endsWith(downloads(1)),
                 qPrintable(child<QLabel>("lblServeStatus")->text()));
}

void TestPhonePanel::severalNetworksOfferAChoice()
{
    const TLocalAddress second { QHostAddress(QStringLiteral("127.0.0.2")), QStringLiteral("lo"), 8, false };
    SetServeAddresses(QList<TLocalAddress> { Loopback, second });
    offer();
    auto* networks = child<QComboBox>("cbbServeNetwork");
    QVERIFY(networks->isVisible());
    QCOMPARE(networks->count(), 2);
    // A plain check follows, so changing the network must rebuild the link at once.
    networks->setCurrentIndex(1);
    QVERIFY2(link().startsWith(QStringLiteral("http://127.0.0.2:")), qPrintable(link()));
    QCOMPARE(scanned(), link());
    QByteArray body;
    QCOMPARE(fetch(link(), &body), 0);
    QVERIFY(body == m_bytes);
}

void TestPhonePanel::noNetworkIsSaidPlainly()
{
    SetServeAddresses(QList<TLocalAddress> {});
    offer();
    QCOMPARE(child<QLabel>("lblServeNetwork")->text(), Msg(msgServeNoNetwork));
    QVERIFY(child("lblServeNetwork")->isVisible());
    for (const char* hidden : { "imgQrCode", "edtServeLink", "lblServeScan", "lblServeStatus", "lblServeHint" }) {
        QVERIFY2(!child(hidden)->isVisible(), hidden);
    }
}

void TestPhonePanel::theLinkExpiresAndCanBeOfferedAgain()
{
    // A limit of 1 lets the link expire within QTRY's wait.
    SetServeTimeLimit(1);
    offer();
    const QString first = link();
    QTRY_VERIFY(child("btnServeAgain")->isVisible());
    QCOMPARE(child<QLabel>("lblServeStatus")->text(), Msg(msgServeExpired, { 0 }));
    QVERIFY(!child("imgQrCode")->isVisible());
    QVERIFY(!child("edtServeLink")->isVisible());
    // Exit code 7 shows that nothing accepts connections on the old link any more.
    QCOMPARE(fetch(first), 7);

    // The default is restored before the click, so the new offer does not expire at once.
    SetServeTimeLimit(TAppServer::DefaultTimeLimit);
    QTest::mouseClick(child<QPushButton>("btnServeAgain"), Qt::LeftButton);
    QVERIFY(!child("btnServeAgain")->isVisible());
    QVERIFY(child("imgQrCode")->isVisible());
    QVERIFY(link() != first);
    QCOMPARE(scanned(), link());
    QCOMPARE(fetch(link()), 0);
}

void TestPhonePanel::closingTheWindowStopsServing()
{
    // Waiting for the install button confirms the adb listing ran before the window closes.
    qputenv("ADB_STANDIN_DEVICES", "pixel");
    offer();
    QTRY_VERIFY(child("btnInstallUsb")->isVisible());
    QCOMPARE(fetch(link()), 0);
    m_window->close();
    QCOMPARE(fetch(link()), 7);
}

void TestPhonePanel::aBundleGetsNothingToScanOrInstall()
{
    qputenv("ADB_STANDIN_DEVICES", "pixel");
    // The .aab suffix is what makes the panel treat the offer as a bundle here.
    offer(QStringLiteral("My Songs.aab"));
    QVERIFY(child("lblBundleNote")->isVisible());
    QCOMPARE(child<QLabel>("lblBundleNote")->text(), Msg(msgServeBundle));
    for (const char* hidden : { "imgQrCode", "edtServeLink", "lblServeScan", "lblServeNetwork", "lblServeStatus",
                                "lblServeHint", "btnInstallUsb", "cbbPhones", "lblUsbStatus", "btnServeAgain" }) {
        QVERIFY2(!child(hidden)->isVisible(), hidden);
    }
    QVERIFY(link().isEmpty());
    // Letting queued events run gives a pending adb call the chance to start; a missing log then
    // shows that adb was never run.
    QCoreApplication::processEvents();
    QVERIFY(!QFileInfo::exists(m_log));
}

void TestPhonePanel::whatKeepsAPhoneOut_data()
{
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QString>("status");
    // Each row pairs a device list the script reports with the status text the panel should show;
    // the offline row names the serial and its state.
    QTest::newRow("no phone") << "none" << Msg(msgAdbNoPhone);
    QTest::newRow("debugging not allowed yet") << "unauthorized" << Msg(msgAdbUnauthorized);
    QTest::newRow("no permission") << "nopermissions" << Msg(msgAdbNoPermission);
    QTest::newRow("offline") << "offline" << Msg(msgAdbOffline, { "2A141FDH2000RA", "offline" });
}

void TestPhonePanel::whatKeepsAPhoneOut()
{
    QFETCH(QString, devices);
    QFETCH(QString, status);
    qputenv("ADB_STANDIN_DEVICES", devices.toUtf8());
    offer();
    // Waits for the first listing, then for the status it produces.
    QTRY_VERIFY(readFile(m_log).contains("devices -l"));
    QTRY_COMPARE(usbStatus(), status);
    QVERIFY(!child("btnInstallUsb")->isVisible());
    // The phone is plugged in, or allows debugging now: the button comes.
    qputenv("ADB_STANDIN_DEVICES", "pixel");
    QTRY_VERIFY(child("btnInstallUsb")->isVisible());
    QCOMPARE(child<QPushButton>("btnInstallUsb")->text(), Msg(msgAdbInstallOn, { QStringLiteral("Pixel 7") }));
    QCOMPARE(usbStatus(), QString());
}

void TestPhonePanel::installsOverUsb_data()
{
    QTest::addColumn<QString>("install");
    QTest::addColumn<QString>("status");
    const QString phone = QStringLiteral("Pixel 7");
    QTest::newRow("installed") << "installed" << Msg(msgAdbInstalled, { phone });
    QTest::newRow("signed with another key") << "otherkey" << Msg(msgAdbOtherKey, { phone });
    // The downgrade text joins two messages with a space, the second naming version codes 7 and 3.
    QTest::newRow("lower version code") << "downgrade"
                                        << Msg(msgAdbDowngrade, { phone }) + ' ' + Msg(msgAdbVersionCodes, { 7, 3 });
    QTest::newRow("not enough space") << "nospace" << Msg(msgAdbNoSpace, { phone });
    QTest::newRow("the phone refused") << "refused" << Msg(msgAdbRefused, { phone });
    QTest::newRow("unplugged meanwhile") << "gone" << Msg(msgAdbGone, { phone });
}

void TestPhonePanel::installsOverUsb()
{
    QFETCH(QString, install);
    QFETCH(QString, status);
    qputenv("ADB_STANDIN_DEVICES", "pixel");
    qputenv("ADB_STANDIN_INSTALL", install.toUtf8());
    offer();
    QTRY_VERIFY(child("btnInstallUsb")->isVisible());
    QTest::mouseClick(child<QPushButton>("btnInstallUsb"), Qt::LeftButton);
    QTRY_COMPARE(usbStatus(), status);
    // The button comes back enabled after every outcome in the table.
    QVERIFY(child("btnInstallUsb")->isEnabled());
    // The trailing '\n' makes sure the app's path ends the logged install command, after the
    // serial and "install -r".
    QVERIFY(readFile(m_log).contains("-s 2A141FDH2000RA install -r " + QFile::encodeName(m_apk) + '\n'));
}

void TestPhonePanel::choosesAmongPhones()
{
    // "two" makes the script list two phones, and the first, Pixel 7, is selected at the start.
    qputenv("ADB_STANDIN_DEVICES", "two");
    offer();
    auto* phones = child<QComboBox>("cbbPhones");
    QTRY_VERIFY(phones->isVisible());
    QCOMPARE(phones->count(), 2);
    QCOMPARE(child<QPushButton>("btnInstallUsb")->text(), Msg(msgAdbInstallOn, { QStringLiteral("Pixel 7") }));
    phones->setCurrentIndex(1);
    QCOMPARE(child<QPushButton>("btnInstallUsb")->text(),
             Msg(msgAdbInstallOn, { QStringLiteral("sdk gphone64 x86 64") }));
    QTest::mouseClick(child<QPushButton>("btnInstallUsb"), Qt::LeftButton);
    QTRY_COMPARE(usbStatus(), Msg(msgAdbInstalled, { QStringLiteral("sdk gphone64 x86 64") }));
    QVERIFY(readFile(m_log).contains("-s emulator-5554 install -r "));
    // The choice holds while the list is read again.
    QTRY_VERIFY(readFile(m_log).count("devices -l") >= 3);
    QCOMPARE(phones->currentIndex(), 1);
}

void TestPhonePanel::theWindowGoesOnWhileInstalling()
{
    qputenv("ADB_STANDIN_DEVICES", "pixel");
    const QString hold = m_dir.filePath(QStringLiteral("hold"));
    // The hold file must not exist, so the install waits until it is written.
    QFile::remove(hold);
    qputenv("ADB_STANDIN_HOLD", QFile::encodeName(hold));
    offer();
    QTRY_VERIFY(child("btnInstallUsb")->isVisible());
    QTest::mouseClick(child<QPushButton>("btnInstallUsb"), Qt::LeftButton);
    // A plain check follows, so the click sets the installing status and disables the button
    // before it returns.
    QCOMPARE(usbStatus(), Msg(msgAdbInstalling, { QStringLiteral("Pixel 7") }));
    QVERIFY(!child("btnInstallUsb")->isEnabled());
    // The app is served and fetched meanwhile: the window's loop goes on.
    QByteArray body;
    QCOMPARE(fetch(link(), &body), 0);
    QVERIFY(body == m_bytes);
    // The hold is only released once the install has really started.
    QTRY_VERIFY(readFile(m_log).contains("install -r"));
    QVERIFY(writeFile(hold, "go"));
    QTRY_COMPARE(usbStatus(), Msg(msgAdbInstalled, { QStringLiteral("Pixel 7") }));
    QVERIFY(child("btnInstallUsb")->isEnabled());
}

void TestPhonePanel::withoutAdbSaysHowToGetIt()
{
    const QByteArray path = qgetenv("PATH");
    // The temporary folder holds no adb, and the PATH is restored right after offer, so the panel
    // must look for adb during offer.
    qputenv("PATH", QFile::encodeName(m_dir.path()));
    offer();
    qputenv("PATH", path);
    QCOMPARE(usbStatus(), Msg(msgAdbMissing));
    QVERIFY(!child("btnInstallUsb")->isVisible());
    // Serving by QR code does not depend on adb.
    QVERIFY(child("imgQrCode")->isVisible());
}

QTEST_MAIN(TestPhonePanel)
#include "test_phonePanel.moc"
