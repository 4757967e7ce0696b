#pragma once

#include <QLockFile>

#include <memory>

// The per-user marker of a running instance. A lock left by an instance that crashed does not count.
class TSingleInstance
{
public:
    explicit TSingleInstance(const QString& name);

    // True when no other instance of this user holds the marker; this one then keeps it for its life.
    bool tryAcquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};
