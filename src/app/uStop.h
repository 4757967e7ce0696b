#pragma once

#include "uGlobal.h"

#include <atomic>

// A request that a running job stop: a build, or a tool run for the wizard. Any thread may make it, and so may a
// signal handler, since request() only stores into a lock-free atomic:
//
//     static TStopFlag stop;
//     void onSignal(int) { stop.request(); }
//     ...
//     publish.setStopFlag(&stop);
//     publish.PublishBook(...);   // raises TStopped soon after the request
//
// The job looks at the flag between its steps and inside its loops (a tool's wait, every 50 ms), ends the child
// processes it started, removes what it made, and raises TStopped.
class TStopFlag
{
public:
    void request() noexcept { m_requested.store(true, std::memory_order_relaxed); }
    bool requested() const noexcept { return m_requested.load(std::memory_order_relaxed); }
    // Before the next job; a request made meanwhile would otherwise stop it at once.
    void clear() noexcept { m_requested.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_requested { false };
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler must be able to set the flag");
};

// Whether stop is given and requested.
inline bool StopRequested(const TStopFlag* stop)
{
    return stop != nullptr && stop->requested();
}

// What a job raises when its stop flag was set. A general error, so that every handler of failures sees it; the one
// who asked for the stop tells it apart by its type. The layers that know the message table give it their text.
class TStopped : public GeneralError
{
public:
    explicit TStopped(QString message = QStringLiteral("Stopped."))
        : GeneralError(std::move(message))
    {
    }
};

// Raises TStopped when stop is given and requested.
void CheckStop(const TStopFlag* stop);

// A tool that ran past its time limit and was ended; the caller tells it in its own words.
class TToolTimedOut : public GeneralError
{
public:
    TToolTimedOut(QString program, int seconds);

    const QString& program() const { return m_program; }
    int seconds() const { return m_seconds; }

private:
    QString m_program;
    int m_seconds;
};

// How long a Java helper may run, in seconds. None waits for input, so one that runs longer hangs; tests shorten it.
int JavaToolTimeLimit();
void SetJavaToolTimeLimit(int seconds);
