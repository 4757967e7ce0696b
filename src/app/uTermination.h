#pragma once

#include <QObject>

#include <functional>

// A desktop session ends its programs with SIGTERM (and a terminal with SIGINT or SIGHUP): the handler then runs
// on the event loop, like a close by the user, instead of the process dying with unsaved settings.
// Catching starts at once, so that a signal that comes before the handler is set is kept for it.
void CatchTerminationSignals();
void OnTerminationSignal(QObject* context, std::function<void()> handler);
