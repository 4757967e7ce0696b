/*
 * Serves one finished file over HTTP to phones on the local network for a limited time.
 * LocalNetworkAddresses picks and ranks the machine's private addresses unless SetServeAddresses
 * fixed a list. start opens the file, makes a random path "/TOKEN/NAME" and binds one listener per
 * servable address to a THttp, which answers every request and hands a valid GET to a TTransfer
 * that streams the file with back-pressure. The single-shot timer, stop() and the destructor end a
 * session: the first two go through finishStop, which closes listeners and connections and emits
 * stopped, while transferFinished counts completed downloads through a queued downloadFinished
 * signal.
 */
#include "uAppServer.h"

#include "uLanguage.h"
#include "uMessages.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QByteArray ApkContentType = QByteArrayLiteral("application/vnd.android.package-archive");

namespace {
// What the kernel has not taken yet stays below this, so that memory does not grow with the file.
constexpr qint64 TransferChunk = 256 * 1024;
// Each read takes at most 256 KiB, and reading pauses while 1 MiB or more waits in the socket:
// when the kernel takes nothing, the first pump writes four 256 KiB chunks and then waits for
// bytesWritten.
constexpr qint64 TransferBacklog = 1024 * 1024;

// When set, this fixed list replaces discovery in ServeAddresses; std::nullopt means the
// interfaces are scanned on each call.
std::optional<QList<TLocalAddress>> g_serveAddresses;
int g_serveTimeLimit = TAppServer::DefaultTimeLimit;

// Bridges of containers and virtual machines, and tunnels: their networks hold no phone.
bool looksVirtual(const QNetworkInterface& interface)
{
    // Matched as name prefixes, so "wg0" or "docker0" count; an interface that Qt itself reports
    // as virtual counts whatever its name.
    static const char* const prefixes[]
        = { "docker", "br-", "veth",    "virbr", "vboxnet", "vmnet", "lxc",       "lxd",
            "podman", "cni", "flannel", "tun",   "tap",     "wg",    "tailscale", "zt" };
    const QString name = interface.name();
    return interface.type() == QNetworkInterface::Virtual
        || std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&name](const char* prefix) { return name.startsWith(QLatin1String(prefix)); });
}

bool isLinkLocal(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? (ip >> 16) == 0xA9FEu : address.isLinkLocal();
}

// The address as a URL's host: IPv6 in brackets, with its zone ("%25" and the interface) when it is link-local.
QString urlHost(const QHostAddress& address)
{
    // Example: fe80::1 with zone "wlan0" becomes "[fe80::1%25wlan0]", %25 being the
    // percent-encoded '%' that a URL needs; IPv4 text is used as is.
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return address.toString();
    }
    QHostAddress bare(address);
    bare.setScopeId(QString());
    QString host = u'[' + bare.toString();
    if (!address.scopeId().isEmpty()) {
        host += QStringLiteral("%25") + address.scopeId();
    }
    return host + u']';
}
} // namespace

QString TLocalAddress::network() const
{
    QString text = address.toString();
    if (prefixLength >= 0) {
        QHostAddress bare(address);
        bare.setScopeId(QString());
        const QPair<QHostAddress, int> subnet
            = QHostAddress::parseSubnet(bare.toString() + u'/' + QString::number(prefixLength));
        if (!subnet.first.isNull()) {
            text = subnet.first.toString() + u'/' + QString::number(subnet.second);
        }
    }
    return interfaceName.isEmpty() ? text : text + QStringLiteral(" (") + interfaceName + u')';
}

bool IsLocalNetworkAddress(const QHostAddress& address)
{
    if (address.isNull() || address.isLoopback() || address.isMulticast() || address.isBroadcast()) {
        return false;
    }
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    if (v4) {
        return (ip >> 24) == 10u || (ip >> 20) == 0xAC1u || (ip >> 16) == 0xC0A8u || (ip >> 16) == 0xA9FEu;
    }
    // For IPv6 only link-local (fe80::/10) and unique local (fc00::/7) addresses count; global
    // addresses never do.
    return address.protocol() == QAbstractSocket::IPv6Protocol
        && (address.isLinkLocal() || address.isUniqueLocalUnicast());
}

bool IsServableAddress(const QHostAddress& address)
{
    // Loopback may be listened on, though LocalNetworkAddresses never offers it.
    return address.isLoopback() || IsLocalNetworkAddress(address);
}

QList<TLocalAddress> LocalNetworkAddresses()
{
    struct Ranked
    {
        TLocalAddress local;
        int rank;
    };
    QList<Ranked> found;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        // Interfaces that are down, not running or loopback offer no address.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        const bool wireless = interface.type() == QNetworkInterface::Wifi;
        // Wi-Fi is decided first, so a Wi-Fi interface is never ranked as virtual.
        const int kind = wireless ? 0 : looksVirtual(interface) ? 2 : 1;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            QHostAddress address = entry.ip();
            if (!IsLocalNetworkAddress(address)) {
                continue;
            }
            // A link-local IPv6 address needs its zone to be reached, so the interface name is
            // added when Qt gave none; urlHost then puts it into the link.
            if (address.protocol() == QAbstractSocket::IPv6Protocol && address.isLinkLocal()
                && address.scopeId().isEmpty()) {
                address.setScopeId(interface.name());
            }
            const int family = address.protocol() == QAbstractSocket::IPv4Protocol ? 0 : 1;
            const int rank = (isLinkLocal(address) ? 100 : 0) + kind * 10 + family;
            found.append({ { address, interface.humanReadableName(), entry.prefixLength(), wireless }, rank });
        }
    }
    // The stable sort keeps interface order among equal ranks.
    std::stable_sort(found.begin(), found.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    QList<TLocalAddress> addresses;
    for (const Ranked& ranked : found) {
        addresses.append(ranked.local);
    }
    return addresses;
}

void SetServeAddresses(std::optional<QList<TLocalAddress>> addresses)
{
    g_serveAddresses = std::move(addresses);
}

QList<TLocalAddress> ServeAddresses()
{
    return g_serveAddresses ? *g_serveAddresses : LocalNetworkAddresses();
}

int ServeTimeLimit()
{
    return g_serveTimeLimit;
}

void SetServeTimeLimit(int seconds)
{
    g_serveTimeLimit = seconds;
}

// The state of one serving session; http is non-null exactly while serving, and endpoints holds
// each address with the port actually bound.
struct TAppServer::TServer
{
    QFile file;
    qint64 size = 0;
    // The one path served, as the request names it once decoded: "/TOKEN/NAME".
    QString path;
    // The same path percent-encoded for links; the base64url token needs no encoding, only the
    // name does.
    QByteArray encodedPath;
    QByteArray disposition;
    THttp* http = nullptr;
    QList<QPair<QHostAddress, quint16>> endpoints;
    QTimer timer;
};

// One download: the file's bytes into the connection as fast as the phone takes them.
class TAppServer::TTransfer : public QObject
{
public:
    // The transfer is a child of the socket and is deleted with it. It reads from its own
    // duplicate descriptor at explicit offsets, so it does not depend on the server's QFile
    // staying open; if duplication fails, m_fd is -1 and the first pump aborts the connection.
    TTransfer(TAppServer* owner, QTcpSocket* socket, int fd, qint64 size)
        : QObject(socket)
        , m_owner(owner)
        , m_socket(socket)
        , m_fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0))
        , m_size(size)
    {
        // Each time the socket hands bytes to the kernel, pump refills its buffer.
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { pump(); });
    }
    ~TTransfer() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

    void pump()
    {
        if (m_done) {
            return;
        }
        while (m_sent < m_size && m_socket->bytesToWrite() < TransferBacklog) {
            QByteArray chunk(static_cast<qsizetype>(std::min(TransferChunk, m_size - m_sent)), Qt::Uninitialized);
            const ssize_t got = m_fd < 0 ? -1 : ::pread(m_fd, chunk.data(), static_cast<size_t>(chunk.size()), m_sent);
            // An interrupted read is retried.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                // The file shrank or cannot be read: the phone must see a broken download, not a short one.
                m_done = true;
                m_socket->abort();
                return;
            }
            chunk.truncate(static_cast<qsizetype>(got));
            m_socket->write(chunk);
            m_sent += got;
        }
        // Done only when every byte has left the socket's own buffer; the connection then closes
        // gracefully, and m_done makes sure the download is counted once even if bytesWritten
        // fires again.
        if (m_sent == m_size && m_socket->bytesToWrite() == 0) {
            m_done = true;
            m_socket->disconnectFromHost();
            m_owner->transferFinished();
        }
    }

private:
    TAppServer* const m_owner;
    QTcpSocket* const m_socket;
    const int m_fd;
    const qint64 m_size;
    qint64 m_sent = 0;
    bool m_done = false;
};

// Qt's HTTP server reads the requests; every one is answered here, and every connection closes after its answer.
class TAppServer::THttp : public QAbstractHttpServer
{
public:
    explicit THttp(TAppServer* owner)
        : QAbstractHttpServer(owner)
        , m_owner(owner)
    {
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        using Status = QHttpServerResponder::StatusCode;
        // A TTransfer child marks a socket whose download is already under way.
        const QObjectList children = socket->children();
        if (std::any_of(children.cbegin(), children.cend(),
                        [](const QObject* child) { return dynamic_cast<const TTransfer*>(child) != nullptr; })) {
            // A request sent on behind a download under way: the connection closes after it anyway.
            return true;
        }
        TServer& server = *m_owner->d;
        const QUrl url = request.url();
        const QHttpServerRequest::Method method = request.method();
        const bool head = method == QHttpServerRequest::Method::Head;
        // The path must match exactly, with no query or fragment; this test comes before the
        // method test, so a wrong path answers 404 whatever the method.
        if (url.path() != server.path || url.hasQuery() || url.hasFragment()) {
            answer(request, socket, Status::NotFound, {}, head);
            return true;
        }
        if (method != QHttpServerRequest::Method::Get && !head) {
            answer(request, socket, Status::MethodNotAllowed, QByteArrayLiteral("GET, HEAD"), head);
            return true;
        }
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(Status::Ok);
        responder.writeHeader(QByteArrayLiteral("Content-Type"), ApkContentType);
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(server.size));
        // Content-Length comes from the size taken at start, so a file that later shrinks ends in
        // an aborted connection, not a short body.
        responder.writeHeader(QByteArrayLiteral("Content-Disposition"), server.disposition);
        responder.writeHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
        responder.writeHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
        // The responder writes only the status line and headers; this blank line ends the header
        // block, and the body goes to the socket directly.
        socket->write("\r\n");
        // A HEAD ends after the headers and is not counted; an empty file's GET is complete at
        // once and counts as a download. Otherwise the new transfer parents itself to the socket
        // and its first pump starts sending.
        if (head || server.size == 0) {
            socket->disconnectFromHost();
            if (!head) {
                m_owner->transferFinished();
            }
            return true;
        }
        (new TTransfer(m_owner, socket, server.file.handle(), server.size))->pump();
        return true;
    }

    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        answer(request, socket, QHttpServerResponder::StatusCode::NotFound, {}, false);
    }

private:
    // A plain-text error: a 404 or 405 body, an Allow header only when allow is given, and for
    // HEAD no body and a length of 0. The connection always closes after it.
    static void answer(const QHttpServerRequest& request, QTcpSocket* socket, QHttpServerResponder::StatusCode status,
                       const QByteArray& allow, bool head)
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        const QByteArray body = head                               ? QByteArray()
            : status == QHttpServerResponder::StatusCode::NotFound ? QByteArrayLiteral("Not found.\n")
                                                                   : QByteArrayLiteral("Only GET and HEAD.\n");
        responder.writeStatusLine(status);
        responder.writeHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8"));
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(head ? 0 : body.size()));
        if (!allow.isEmpty()) {
            responder.writeHeader(QByteArrayLiteral("Allow"), allow);
        }
        responder.writeHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
        socket->write("\r\n");
        socket->write(body);
        socket->disconnectFromHost();
    }

    TAppServer* const m_owner;
};

TAppServer::TAppServer(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<TServer>())
{
    d->timer.setSingleShot(true);
    // The timeout ends the session as time up, emitting stopped(true).
    connect(&d->timer, &QTimer::timeout, this, [this] { finishStop(true); });
}

TAppServer::~TAppServer()
{
    // Deleted at once rather than later, and without emitting stopped.
    if (serving()) {
        d->timer.stop();
        // The ports close with the servers, which are children of the HTTP server.
        delete d->http;
        d->http = nullptr;
    }
}

// Sixteen bytes from the system generator, base64url-encoded without padding: 22 characters that
// are safe in a URL path, so the decoded and the encoded path share them.
QByteArray TAppServer::MakeToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof(words))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool TAppServer::start(const QString& file, const QList<QHostAddress>& addresses, int seconds)
{
    // Any earlier session ends first, emitting stopped(false), and the per-session state is reset.
    stop();
    m_error.clear();
    m_finished = 0;
    d->endpoints.clear();
    d->file.setFileName(file);
    if (!d->file.open(QIODevice::ReadOnly)) {
        m_error = d->file.errorString();
        return false;
    }
    struct stat status
    {
    };
    // Only a regular file is served; when fstat itself succeeded, errno may be 0 and the message
    // then comes from EINVAL.
    if (::fstat(d->file.handle(), &status) != 0 || !S_ISREG(status.st_mode)) {
        m_error = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EINVAL));
        d->file.close();
        return false;
    }
    // The size is fixed here and sent as Content-Length for every download of this session.
    d->size = status.st_size;
    const QByteArray token = MakeToken();
    const QString name = QFileInfo(file).fileName();
    d->path = u'/' + QString::fromLatin1(token) + u'/' + name;
    d->encodedPath = '/' + token + '/' + QUrl::toPercentEncoding(name);
    // The name for the phone's Downloads: plain ASCII for old browsers, the real one for the others.
    QByteArray ascii;
    for (const QChar c : name) {
        // Example: "Mi Música.apk" gives filename="Mi M_sica.apk" and
        // filename*=UTF-8''Mi%20M%C3%BAsica.apk; quotes, backslashes and control characters also
        // become '_'.
        ascii += c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\' ? char(c.unicode()) : '_';
    }
    d->disposition = QByteArrayLiteral("attachment; filename=\"") + ascii + QByteArrayLiteral("\"; filename*=UTF-8''")
        + QUrl::toPercentEncoding(name);

    d->http = new THttp(this);
    // Each address first tries the port the previous one got, starting with PreferredPort; when
    // that is taken, any free port is used and the following addresses try that one.
    quint16 port = PreferredPort;
    for (const QHostAddress& address : addresses) {
        // A rejected or failing address is skipped; its message stays in m_error only until some
        // address succeeds.
        if (!IsServableAddress(address)) {
            m_error = Msg(msgNotALocalAddress, { address.toString() });
            continue;
        }
        auto* server = new QTcpServer(d->http);
        // One port for every address when it is free everywhere, so that the links differ only in the address.
        if (!server->listen(address, port) && !server->listen(address, 0)) {
            m_error = address.toString() + QStringLiteral(": ") + server->errorString();
            delete server;
            continue;
        }
        port = server->serverPort();
        d->http->bind(server);
        d->endpoints.append({ address, server->serverPort() });
    }
    // With no listener, the error of the last address tried is reported, or msgServeNoNetwork when
    // no address was given.
    if (d->endpoints.isEmpty()) {
        if (m_error.isEmpty()) {
            m_error = Msg(msgServeNoNetwork);
        }
        delete d->http;
        d->http = nullptr;
        d->file.close();
        return false;
    }
    m_error.clear();
    m_endTime = QDateTime::currentDateTime().addSecs(seconds);
    // The single-shot timer ends the session after seconds unless stop() comes first.
    d->timer.start(std::chrono::seconds(seconds));
    return true;
}

void TAppServer::stop()
{
    if (serving()) {
        finishStop(false);
    }
}

// Requires a serving session. http is cleared first, so serving() is already false when stopped is
// emitted.
void TAppServer::finishStop(bool timeUp)
{
    d->timer.stop();
    THttp* http = d->http;
    d->http = nullptr;
    const QList<QTcpServer*> servers = http->servers();
    for (QTcpServer* server : servers) {
        server->close();
        // The connections found under each listener are aborted, which also ends downloads under
        // way.
        const QList<QTcpSocket*> sockets = server->findChildren<QTcpSocket*>();
        for (QTcpSocket* socket : sockets) {
            socket->abort();
        }
    }
    // Later: this may run inside a signal of one of its connections.
    http->deleteLater();
    d->file.close();
    emit stopped(timeUp);
}

// Called from inside a transfer or a request handler; the signal is queued so its receivers run
// after that code returns, and the count is captured so each signal carries its own number.
void TAppServer::transferFinished()
{
    ++m_finished;
    const int count = m_finished;
    QMetaObject::invokeMethod(
        this, [this, count] { emit downloadFinished(count); }, Qt::QueuedConnection);
}

bool TAppServer::serving() const
{
    return d->http != nullptr;
}

QStringList TAppServer::links() const
{
    QStringList links;
    for (const auto& [address, port] : d->endpoints) {
        links.append(QStringLiteral("http://") + urlHost(address) + u':' + QString::number(port)
                     + QString::fromLatin1(d->encodedPath));
    }
    return links;
}

QList<QHostAddress> TAppServer::addresses() const
{
    QList<QHostAddress> addresses;
    for (const auto& endpoint : d->endpoints) {
        addresses.append(endpoint.first);
    }
    return addresses;
}

// 0 when the session does not listen on that address.
quint16 TAppServer::port(const QHostAddress& address) const
{
    for (const auto& [listened, port] : d->endpoints) {
        if (listened == address) {
            return port;
        }
    }
    return 0;
}
