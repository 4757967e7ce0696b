// Offering the built app to a phone: the QR code read back by zbarimg, the server judged by curl, on the loopback
// address only.
#include "QrSupport.h"
#include "TestSupport.h"
#include "uAppServer.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uQrCode.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
// exitCode stays -1 and status 0 when curl did not finish, since fetch then returns the answer
// untouched.
struct HttpAnswer
{
    int exitCode = -1;
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

// It fills ceil(size / 4) 32-bit words and keeps the first size bytes; for example, 17 bytes take
// 5 words, 20 bytes, of which 3 are dropped. The fixed seed 29 makes every call of one size return
// the same bytes.
QByteArray randomBytes(qsizetype size)
{
    QList<quint32> words((size + 3) / 4);
    QRandomGenerator(29).fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.constData()), size);
}

} // namespace

class TestAppServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void theCodeReadsBackAsTheLink_data();
    void theCodeReadsBackAsTheLink();
    void servesTheAppByteForByte();
    void givesNothingElse_data();
    void givesNothingElse();
    void twoDownloadsAtOnceBothComplete();
    void stopRefusesAtOnce();
    void stopsWhenTheTimeIsUp();
    void stopBreaksOffADownload();
    void localNetworkAddresses_data();
    void localNetworkAddresses();
    void listensOnNoPublicAddress();
    void tokensAreFreshAndLongEnough();
    void thePreferredPortFirst();
    void tellsTheNetwork();

private:
    HttpAnswer fetch(const QString& url, const QStringList& options = {});
    QString write(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_dir;
    // Counts fetches so that each one gets its own body and header files.
    int m_fetches = 0;
};

void TestAppServer::initTestCase()
{
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
}

void TestAppServer::cleanup()
{
    // Every download of a test has ended with it.
    QCoreApplication::processEvents();
}

QString TestAppServer::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    // An empty path comes back when writing fails, which makes the start that uses it fail.
    return writeFile(path, bytes) ? path : QString();
}

HttpAnswer TestAppServer::fetch(const QString& url, const QStringList& options)
{
    const QString number = QString::number(++m_fetches);
    const QString body = m_dir.filePath(QStringLiteral("body-") + number);
    const QString headers = m_dir.filePath(QStringLiteral("headers-") + number);
    QProcess curl;
    // -sS stays quiet but still reports errors, and --path-as-is sends ".." segments as written
    // rather than resolving them. -o and -D save body and headers to files, and -w prints only the
    // status code on stdout.
    curl.start(QStringLiteral("curl"),
               QStringList { QStringLiteral("-sS"), QStringLiteral("--path-as-is"), QStringLiteral("-o"), body,
                             QStringLiteral("-D"), headers, QStringLiteral("-w"), QStringLiteral("%{http_code}") }
                   + options + QStringList { url });
    HttpAnswer answer;
    // When waitWhileServing returns false, curl is killed and reaped, and the answer keeps its -1
    // and 0.
    if (!waitWhileServing(curl)) {
        curl.kill();
        curl.waitForFinished();
        return answer;
    }
    answer.exitCode = curl.exitCode();
    // Stdout holds only the -w status, "000" when no answer came, which gives 0.
    answer.status = curl.readAllStandardOutput().toInt();
    // Headers are lower-cased so that checks match any case the server sends; the body is kept as
    // received.
    answer.headers = readFile(headers).toLower();
    answer.body = readFile(body);
    return answer;
}

void TestAppServer::theCodeReadsBackAsTheLink_data()
{
    QTest::addColumn<QString>("link");
    // Links with a non-ASCII file name, an IPv6 zone written as %25, and a 400-character path.
    QTest::newRow("short") << "http://127.0.0.1:8080/a/b.apk";
    QTest::newRow("a token and a name beyond ASCII")
        << "http://192.168.178.23:41234/q3ZJ9uYkR2dB8xW0v-Ln_A/M%C3%A9lodies%20d%27%C3%A9t%C3%A9.apk";
    QTest::newRow("IPv6 with a zone")
        << "http://[fe80::1c2b:3ff:fe4d:5e6f%25wlp2s0]:41234/q3ZJ9uYkR2dB8xW0v-Ln_A/a.apk";
    QTest::newRow("long") << "http://10.0.0.2:1/" + QString(400, u'x') + ".apk";
}

void TestAppServer::theCodeReadsBackAsTheLink()
{
    QFETCH(QString, link);
    const TQrCode code(link);
    // A QR code is at least 21 modules on a side.
    QVERIFY(code.size() >= 21);
    // The image is drawn at 4 pixels per module and must scan back as the very same link.
    QCOMPARE(zbarRead(code.toImage(4), m_dir.filePath(QStringLiteral("code.png"))), link);
    const QString text = code.toText();
    // Each text line holds two rows of modules. The side is the code plus a quiet zone on both
    // edges, rounded up to whole lines; 29 rows, for example, give 15 lines.
    QCOMPARE(text.count(u'\n'), (code.size() + 2 * TQrCode::QuietZone + 1) / 2);
    // The terminal lines are drawn back into an image, which must scan as the link too.
    QCOMPARE(zbarRead(imageOfTerminalCode(text.split(u'\n', Qt::SkipEmptyParts)),
                      m_dir.filePath(QStringLiteral("code.png"))),
             link);
    // On a terminal each line is set black on white, whatever its colours.
    const QString coloured = code.toText(true);
    QVERIFY(coloured.startsWith(QStringLiteral("\x1b[30;47m")));
    // Taking out the colour escape and its reset must leave exactly the plain text.
    QCOMPARE(QString(coloured).remove(QStringLiteral("\x1b[30;47m")).remove(QStringLiteral("\x1b[0m")), text);
}

void TestAppServer::servesTheAppByteForByte()
{
    // 3 MiB and 17 bytes, so the length is no round number.
    const QByteArray apk = randomBytes(3 * 1024 * 1024 + 17);
    const QString file = write(QStringLiteral("My Songs.apk"), apk);
    TAppServer server;
    // Served on loopback only; on failure, errorString says why.
    QVERIFY2(server.start(file, { QHostAddress(QHostAddress::LocalHost) }), qPrintable(server.errorString()));
    QVERIFY(server.serving());
    QCOMPARE(server.links().size(), 1);
    const QString link = server.links().first();
    QVERIFY2(link.startsWith(QStringLiteral("http://127.0.0.1:")) && link.endsWith(QStringLiteral("/My%20Songs.apk")),
             qPrintable(link));
    // The server stays up for more than 14 minutes from now.
    QVERIFY(server.endTime() > QDateTime::currentDateTime().addSecs(14 * 60));

    // With -I curl writes the headers where the body would go: nothing else came.
    const HttpAnswer head = fetch(link, { QStringLiteral("-I") });
    QCOMPARE(head.status, 200);
    // Because of -I, the body file holds the header block, which must equal the separately saved
    // headers.
    QCOMPARE(head.body.toLower(), head.headers);
    QVERIFY2(head.headers.contains("content-type: application/vnd.android.package-archive\r\n"), head.headers);
    QVERIFY2(head.headers.contains("content-length: " + QByteArray::number(apk.size()) + "\r\n"), head.headers);
    // The file name appears lower-cased here only because fetch lower-cases the headers.
    QVERIFY2(head.headers.contains("content-disposition: attachment; filename=\"my songs.apk\""), head.headers);
    // A HEAD request is not counted as a download.
    QCOMPARE(server.finishedDownloads(), 0);

    // The spy is attached before the GET, so the signal cannot be missed.
    QSignalSpy finished(&server, &TAppServer::downloadFinished);
    const HttpAnswer get = fetch(link);
    QCOMPARE(get.exitCode, 0);
    QCOMPARE(get.status, 200);
    QVERIFY(get.body == apk);
    // QTRY because the signal may come after curl already has every byte; its argument is the
    // count so far.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), 1);
    QCOMPARE(server.finishedDownloads(), 1);
}

void TestAppServer::givesNothingElse_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");

    // Rows give a method, a path and the status expected. {token} stands for the real token and
    // {token*} for it with one letter changed.
    QTest::newRow("a wrong token") << "GET"
                                   << "/AAAAAAAAAAAAAAAAAAAAAA/app.apk" << 404;
    QTest::newRow("the token changed by a letter") << "GET"
                                                   << "/{token*}/app.apk" << 404;
    QTest::newRow("the root") << "GET"
                              << "/" << 404;
    QTest::newRow("the token's folder") << "GET"
                                        << "/{token}/" << 404;
    QTest::newRow("the token alone") << "GET"
                                     << "/{token}" << 404;
    QTest::newRow("a file beside the app") << "GET"
                                           << "/{token}/secret.txt" << 404;
    QTest::newRow("up and out") << "GET"
                                << "/{token}/../secret.txt" << 404;
    QTest::newRow("far up and out") << "GET"
                                    << "/{token}/../../../../../../etc/passwd" << 404;
    QTest::newRow("dots encoded") << "GET"
                                  << "/{token}/%2e%2e/secret.txt" << 404;
    QTest::newRow("a slash encoded") << "GET"
                                     << "/{token}%2f..%2fsecret.txt" << 404;
    QTest::newRow("up and back to the app") << "GET"
                                            << "/{token}/../{token}/app.apk" << 404;
    QTest::newRow("a query") << "GET"
                             << "/{token}/app.apk?file=secret.txt" << 404;
    QTest::newRow("POST to the app") << "POST"
                                     << "/{token}/app.apk" << 405;
    QTest::newRow("PUT to the app") << "PUT"
                                    << "/{token}/app.apk" << 405;
    QTest::newRow("DELETE of the app") << "DELETE"
                                       << "/{token}/app.apk" << 405;
    QTest::newRow("OPTIONS") << "OPTIONS"
                             << "/{token}/app.apk" << 405;
    QTest::newRow("POST elsewhere") << "POST"
                                    << "/secret.txt" << 404;
}

void TestAppServer::givesNothingElse()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    const QByteArray apk = randomBytes(256 * 1024);
    const QByteArray secret = "the secret beside the app, 5d1f0c";
    const QString file = write(QStringLiteral("app.apk"), apk);
    write(QStringLiteral("secret.txt"), secret);
    TAppServer server;
    QVERIFY(server.start(file, { QHostAddress(QHostAddress::LocalHost) }));
    const QString link = server.links().first();
    const QString origin = link.section(u'/', 0, 2);
    const QString token = link.section(u'/', 3, 3);
    QString changed = token;
    // The sixth character becomes 'b' if it was 'a' and 'a' otherwise, so the token always differs
    // in exactly one place.
    changed[5] = changed[5] == u'a' ? u'b' : u'a';
    const QString url
        = origin + QString(path).replace(QStringLiteral("{token*}"), changed).replace(QStringLiteral("{token}"), token);

    QStringList options { QStringLiteral("-X"), method };
    // POST carries a one-byte body, so that it is a real request with data.
    if (method == QLatin1String("POST")) {
        options << QStringLiteral("--data-binary") << QStringLiteral("x");
    }
    const HttpAnswer answer = fetch(url, options);
    QCOMPARE(answer.exitCode, 0);
    QCOMPARE(answer.status, status);
    // The refusal is short and holds none of the secret file, the app's first 32 bytes or a passwd
    // line.
    QVERIFY2(answer.body.size() < 100, answer.body.left(100));
    QVERIFY(!answer.body.contains(secret));
    QVERIFY(!answer.body.contains(apk.left(32)));
    QVERIFY(!answer.body.contains("root:"));
    if (status == 405) {
        // A 405 must name the allowed methods, GET and HEAD (lower-cased here).
        QVERIFY2(answer.headers.contains("allow: get, head\r\n"), answer.headers);
    }
    // Refused requests never count as downloads.
    QCOMPARE(server.finishedDownloads(), 0);
    // The server answers on as before.
    QVERIFY(fetch(link).body == apk);
}

void TestAppServer::twoDownloadsAtOnceBothComplete()
{
    // 6 MiB at 2 MiB/s each keeps both downloads running for about three seconds, side by side.
    const QByteArray apk = randomBytes(6 * 1024 * 1024);
    TAppServer server;
    QVERIFY(server.start(write(QStringLiteral("Two.apk"), apk), { QHostAddress(QHostAddress::LocalHost) }));
    const QString link = server.links().first();
    // Slowed down, so that both are under way together.
    QProcess first;
    QProcess second;
    const QString out1 = m_dir.filePath(QStringLiteral("first.apk"));
    const QString out2 = m_dir.filePath(QStringLiteral("second.apk"));
    first.start(QStringLiteral("curl"),
                { QStringLiteral("-sS"), QStringLiteral("--limit-rate"), QStringLiteral("2M"), QStringLiteral("-o"),
                  out1, link });
    second.start(QStringLiteral("curl"),
                 { QStringLiteral("-sS"), QStringLiteral("--limit-rate"), QStringLiteral("2M"), QStringLiteral("-o"),
                   out2, link });
    QVERIFY(waitWhileServing(first));
    QVERIFY(waitWhileServing(second));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(readFile(out1) == apk);
    QVERIFY(readFile(out2) == apk);
    // QTRY because the count may rise only after both curls have exited.
    QTRY_COMPARE(server.finishedDownloads(), 2);
}

void TestAppServer::stopRefusesAtOnce()
{
    TAppServer server;
    QSignalSpy stopped(&server, &TAppServer::stopped);
    QVERIFY(server.start(write(QStringLiteral("a.apk"), "apk"), { QHostAddress(QHostAddress::LocalHost) }));
    const QString link = server.links().first();
    QCOMPARE(fetch(link).body, QByteArray("apk"));
    // After stop(), serving() is false at once and stopped has fired with false, because the stop
    // was asked for.
    server.stop();
    QVERIFY(!server.serving());
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped.first().first().toBool(), false);
    // curl's 7: the connection was refused.
    QCOMPARE(fetch(link).exitCode, 7);
    // A second stop emits nothing more.
    server.stop();
    QCOMPARE(stopped.size(), 1);
}

void TestAppServer::stopsWhenTheTimeIsUp()
{
    TAppServer server;
    QSignalSpy stopped(&server, &TAppServer::stopped);
    // The third argument, 1, sets the lifetime; when it runs out, stopped fires with true.
    QVERIFY(server.start(write(QStringLiteral("a.apk"), "apk"), { QHostAddress(QHostAddress::LocalHost) }, 1));
    const QString link = server.links().first();
    QTRY_COMPARE(stopped.size(), 1);
    QCOMPARE(stopped.first().first().toBool(), true);
    QVERIFY(!server.serving());
    // The port is closed once the time is up, and curl's connection is refused.
    QCOMPARE(fetch(link).exitCode, 7);
}

void TestAppServer::stopBreaksOffADownload()
{
    // Larger than what the kernel's buffers of a connection hold, which still reach the phone after a stop.
    const QByteArray apk = randomBytes(48 * 1024 * 1024);
    TAppServer server;
    QVERIFY(server.start(write(QStringLiteral("Slow.apk"), apk), { QHostAddress(QHostAddress::LocalHost) }));
    const QString out = m_dir.filePath(QStringLiteral("slow.apk"));
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               { QStringLiteral("-sS"), QStringLiteral("--limit-rate"), QStringLiteral("4M"), QStringLiteral("-o"), out,
                 server.links().first() });
    // Waits until bytes have arrived, so that the stop breaks off a download under way.
    QTRY_VERIFY(QFileInfo(out).size() > 0);
    server.stop();
    QVERIFY(waitWhileServing(curl));
    // curl must fail, keep less than the whole app, and the download must not count as finished.
    QVERIFY(curl.exitCode() != 0);
    QVERIFY(QFileInfo(out).size() < apk.size());
    QCOMPARE(server.finishedDownloads(), 0);
}

void TestAppServer::localNetworkAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("local");
    QTest::newRow("10/8") << "10.1.2.3" << true;
    QTest::newRow("172.16/12") << "172.16.5.4" << true;
    QTest::newRow("172.31 is still in") << "172.31.255.1" << true;
    QTest::newRow("172.32 is out") << "172.32.0.1" << false;
    QTest::newRow("192.168/16") << "192.168.178.23" << true;
    QTest::newRow("IPv4 link-local") << "169.254.3.4" << true;
    QTest::newRow("IPv6 unique local") << "fd00::2" << true;
    QTest::newRow("IPv6 link-local") << "fe80::1c2b:3ff:fe4d:5e6f" << true;
    QTest::newRow("public IPv4") << "93.184.216.34" << false;
    QTest::newRow("a provider's shared range") << "100.64.0.1" << false;
    QTest::newRow("documentation range") << "192.0.2.2" << false;
    QTest::newRow("public IPv6") << "2a00:1450:4001:82b::200e" << false;
    QTest::newRow("loopback") << "127.0.0.1" << false;
    QTest::newRow("IPv6 loopback") << "::1" << false;
    QTest::newRow("every address") << "0.0.0.0" << false;
    QTest::newRow("every IPv6 address") << "::" << false;
    QTest::newRow("multicast") << "224.0.0.251" << false;
    QTest::newRow("broadcast") << "255.255.255.255" << false;
}

void TestAppServer::localNetworkAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, local);
    QCOMPARE(IsLocalNetworkAddress(QHostAddress(address)), local);
    // Servable means local network or loopback, so loopback rows are false for the first check and
    // true for the second.
    QCOMPARE(IsServableAddress(QHostAddress(address)), local || QHostAddress(address).isLoopback());
}

void TestAppServer::listensOnNoPublicAddress()
{
    // Every address the machine offers must pass the local network check.
    const QList<TLocalAddress> addresses = LocalNetworkAddresses();
    for (const TLocalAddress& address : addresses) {
        QVERIFY2(IsLocalNetworkAddress(address.address), qPrintable(address.address.toString()));
    }
    // A public address of this very machine, when it has one, is refused as well as any other.
    QList<QHostAddress> others;
    // Gathers this machine's addresses that may not be served, then adds a public one, so the list
    // always holds at least one such address.
    for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
        if (!IsServableAddress(own)) {
            others.append(own);
        }
    }
    others.append(QHostAddress(QStringLiteral("93.184.216.34")));
    TAppServer server;
    QVERIFY(!server.start(write(QStringLiteral("a.apk"), "apk"), others));
    QVERIFY(!server.serving());
    // The expected message names the public address added last.
    QCOMPARE(server.errorString(), Msg(msgNotALocalAddress, { QStringLiteral("93.184.216.34") }));

    // The wizard serves where a test says, and on the local network again when it says nothing.
    SetServeAddresses(
        QList<TLocalAddress> { { QHostAddress(QHostAddress::LocalHost), QStringLiteral("lo"), 8, false } });
    // A list that is set replaces the machine's own addresses, an empty one leaves none, and
    // std::nullopt brings back LocalNetworkAddresses().
    QCOMPARE(ServeAddresses().size(), 1);
    SetServeAddresses(QList<TLocalAddress> {});
    QVERIFY(ServeAddresses().isEmpty());
    SetServeAddresses(std::nullopt);
    QCOMPARE(ServeAddresses().size(), addresses.size());
}

void TestAppServer::tokensAreFreshAndLongEnough()
{
    const QByteArray token = TAppServer::MakeToken();
    // 16 random bytes in unpadded base64url take 22 characters, and decoding gives back those 16
    // bytes.
    QCOMPARE(token.size(), 22);
    QCOMPARE(QByteArray::fromBase64(token, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).size(), 16);
    QVERIFY(token != TAppServer::MakeToken());
    TAppServer one;
    TAppServer two;
    const QString file = write(QStringLiteral("a.apk"), "apk");
    QVERIFY(one.start(file, { QHostAddress(QHostAddress::LocalHost) }));
    QVERIFY(two.start(file, { QHostAddress(QHostAddress::LocalHost) }));
    QVERIFY(one.links().first().section(u'/', 3, 3) != two.links().first().section(u'/', 3, 3));
    // Two servers running at once on loopback differ in token and in port.
    QVERIFY(one.port(QHostAddress(QHostAddress::LocalHost)) != two.port(QHostAddress(QHostAddress::LocalHost)));
}

// The same port each time when it is free, so that a firewall rule made for it lasts; another when it is not.
void TestAppServer::thePreferredPortFirst()
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    const QString file = write(QStringLiteral("a.apk"), "apk");
    {
        // The probe only checks that the preferred port is free. It closes at the brace, before
        // first starts.
        QTcpServer probe;
        if (!probe.listen(loopback, TAppServer::PreferredPort)) {
            QSKIP("Another program holds the port.");
        }
    }
    TAppServer first;
    QVERIFY(first.start(file, { loopback }));
    QCOMPARE(first.port(loopback), TAppServer::PreferredPort);
    TAppServer second;
    QVERIFY(second.start(file, { loopback }));
    // The second server gets some other port and still serves the file.
    QVERIFY(second.port(loopback) != 0);
    QVERIFY(second.port(loopback) != TAppServer::PreferredPort);
    QCOMPARE(fetch(second.links().first()).body, QByteArray("apk"));
}

void TestAppServer::tellsTheNetwork()
{
    QCOMPARE(
        (TLocalAddress { QHostAddress(QStringLiteral("192.168.1.23")), QStringLiteral("wlan0"), 24, true }).network(),
        QStringLiteral("192.168.1.0/24 (wlan0)"));
    QCOMPARE((TLocalAddress { QHostAddress(QStringLiteral("fd00::2")), QStringLiteral("eth0"), 64, false }).network(),
             QStringLiteral("fd00::/64 (eth0)"));
}

// Runs the test on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAppServer)
#include "test_appServer.moc"
