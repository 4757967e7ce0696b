/*
 * Keeps one instance per user through a lock file and a local socket of the same name, in the
 * runtime folder or else the temporary one. A start calls tryAcquire first. The winner calls
 * receiveFiles, which clears a leftover socket and listens. A loser passes its path with
 * handToRunning as one UTF-8 line and waits for the "ok" line that the receiver sends back before
 * it hands the path on.
 */
#include "uSingleInstance.h"

#include "uGlobal.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
const QByteArray confirmation = "ok\n";
}

TSingleInstance::TSingleInstance(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    m_lock = std::make_unique<QLockFile>(AddBackslash(folder) + name + QStringLiteral(".lock"));
    // Only a lock whose owner no longer runs is stale, however old it is.
    m_lock->setStaleLockTime(0);
    m_socketPath = AddBackslash(folder) + name + QStringLiteral(".socket");
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::tryAcquire()
{
    return m_lock->tryLock(0);
}

bool TSingleInstance::handToRunning(const QString& path) const
{
    // The whole hand-over has ten seconds; a failed connection waits 200 ms and retries, since the
    // running instance may not be listening yet.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (!socket.waitForConnected(1000)) {
            QThread::msleep(200);
            continue;
        }
        socket.write(path.toUtf8() + '\n');
        if (!socket.waitForBytesWritten(2000)) {
            return false;
        }
        QByteArray answer;
        // Reads until a full line arrives or the time runs out; an incomplete or different answer
        // gives false.
        while (!answer.endsWith('\n') && socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            answer += socket.readAll();
        }
        return answer == confirmation;
    }
    return false;
}

void TSingleInstance::receiveFiles(QObject* context, std::function<void(const QString&)> receiver)
{
    m_server = std::make_unique<QLocalServer>();
    // Only this user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, this instance owns the name: a socket left by a crashed one is removed.
    QLocalServer::removeServer(m_socketPath);
    // Without a listening server, later starts get no confirmation and handToRunning answers
    // false.
    if (!m_server->listen(m_socketPath)) {
        return;
    }
    QLocalServer* server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, context, [server, context, receiver] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, context, [socket, receiver] {
                if (!socket->canReadLine()) {
                    return;
                }
                const QString path = QString::fromUtf8(socket->readLine()).chopped(1);
                // Confirmed and disconnected before receiver runs, so the sender is not kept
                // waiting on its work; only one line per connection is taken.
                socket->write(confirmation);
                socket->flush();
                socket->disconnectFromServer();
                receiver(path);
            });
        }
    });
}
