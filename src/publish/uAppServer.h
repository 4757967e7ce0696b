#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// An address of this computer that a phone on the same network can reach.
struct TLocalAddress
{
    QHostAddress address;
    QString interfaceName;
    int prefixLength = -1;
    bool wireless = false;

    // The network, as "192.168.1.0/24 (wlan0)", for telling which network the phone must be on.
    QString network() const;
};

// Private ranges (10/8, 172.16/12, 192.168/16, fc00::/7) and link-local addresses (169.254/16, fe80::/10): the
// addresses of a home or office network, which nobody beyond it can reach. Never a public address.
bool IsLocalNetworkAddress(const QHostAddress& address);
// What a server may listen on when it is named: a local-network address or this computer's own loopback.
bool IsServableAddress(const QHostAddress& address);

// The local-network addresses of this computer's interfaces that are up, the likeliest for a phone first: Wi-Fi,
// then wired, then bridges of containers and virtual machines; IPv4 before IPv6; link-local ones last.
QList<TLocalAddress> LocalNetworkAddresses();

// Where the wizard serves: LocalNetworkAddresses(), unless a test names other addresses (the loopback address, or
// none at all); std::nullopt goes back to the local network.
void SetServeAddresses(std::optional<QList<TLocalAddress>> addresses);
QList<TLocalAddress> ServeAddresses();

// How long the wizard serves an app, in seconds: 15 minutes; tests shorten it.
int ServeTimeLimit();
void SetServeTimeLimit(int seconds);

// "application/vnd.android.package-archive": a phone's browser hands a file of this type to the installer.
extern const QByteArray ApkContentType;

// Serves one file, the app just built, to the phones of the local network: only under a path that holds a random
// token of 128 bits, only to GET and HEAD, and for a limited time. Anything else is answered with 404 or 405 and
// reads nothing of the disk. The file is opened once, when serving starts, so that what is served is what was
// built even when the name is given to another file meanwhile.
class TAppServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeLimit = 15 * 60;
    // The port tried first, so that a firewall rule made for it holds for the next app too; another one is
    // taken when it is busy.
    static constexpr quint16 PreferredPort = 47329;

    explicit TAppServer(QObject* parent = nullptr);
    ~TAppServer() override;

    // Serves file on each address (on one port for all when it can), for seconds; false, with errorString(), when
    // the file cannot be opened or no address can be listened on.
    bool start(const QString& file, const QList<QHostAddress>& addresses, int seconds = DefaultTimeLimit);
    // Ends serving: the ports refuse at once and downloads under way break off.
    void stop();

    bool serving() const;
    QString errorString() const { return m_error; }
    // The file's link on each address listened on, in the order of start's addresses.
    QStringList links() const;
    QList<QHostAddress> addresses() const;
    quint16 port(const QHostAddress& address) const;
    QDateTime endTime() const { return m_endTime; }
    // Downloads whose last byte went out to the phone's connection.
    int finishedDownloads() const { return m_finished; }

    // A token of 128 bits from the system's random source, in the 22 characters of base64url.
    static QByteArray MakeToken();

signals:
    void downloadFinished(int count);
    // Serving ended: the time ran out (timeUp), or stop() was called.
    void stopped(bool timeUp);

private:
    struct TServer;
    class TTransfer;
    class THttp;

    void finishStop(bool timeUp);
    void transferFinished();

    std::unique_ptr<TServer> d;
    QString m_error;
    QDateTime m_endTime;
    int m_finished = 0;
};
