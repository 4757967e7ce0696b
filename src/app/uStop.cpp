#include "uStop.h"

#include <QFileInfo>

namespace {
// A new RSA key on a busy machine takes seconds; two minutes is far beyond any honest run.
std::atomic<int> g_javaToolTimeLimit { 120 };
} // namespace

void CheckStop(const TStopFlag* stop)
{
    if (StopRequested(stop)) {
        throw TStopped();
    }
}

TToolTimedOut::TToolTimedOut(QString program, int seconds)
    : GeneralError(
        QStringLiteral("%1 did not finish within %2 seconds.").arg(QFileInfo(program).fileName()).arg(seconds))
    , m_program(std::move(program))
    , m_seconds(seconds)
{
}

int JavaToolTimeLimit()
{
    return g_javaToolTimeLimit.load();
}

void SetJavaToolTimeLimit(int seconds)
{
    g_javaToolTimeLimit.store(seconds);
}
