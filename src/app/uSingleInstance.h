#pragma once

#include <QLockFile>
#include <QObject>

#include <functional>
#include <memory>

class QLocalServer;

// The per-user marker of a running instance. A lock left by an instance that crashed does not count.
// The running instance also takes files from later starts ("tunevane PROJECT.xml" while it runs).
class TSingleInstance
{
public:
    explicit TSingleInstance(const QString& name);
    ~TSingleInstance();

    // True when no other instance of this user holds the marker; this one then keeps it for its life.
    bool tryAcquire();

    // Hands path to the running instance; true when it confirmed. Waits a few seconds for an instance that is
    // still starting.
    bool handToRunning(const QString& path) const;

    // From now on, paths handed over by later starts reach receiver on the event loop of context.
    void receiveFiles(QObject* context, std::function<void(const QString&)> receiver);

private:
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
