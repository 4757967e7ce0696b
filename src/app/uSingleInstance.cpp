#include "uSingleInstance.h"

#include "uGlobal.h"

#include <QDir>
#include <QStandardPaths>

TSingleInstance::TSingleInstance(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    m_lock = std::make_unique<QLockFile>(AddBackslash(folder) + name + QStringLiteral(".lock"));
    // Only a lock whose owner no longer runs is stale, however old it is.
    m_lock->setStaleLockTime(0);
}

bool TSingleInstance::tryAcquire()
{
    return m_lock->tryLock(0);
}
