#pragma once

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Triggers the window's action by object name; answers false (with a warning naming the reason) when there
// is no such action or it is disabled, so that a test never runs a command the user could not reach:
//     QVERIFY(triggerAction(&window, u"actBuildApp"_s));
inline bool triggerAction(QWidget* window, const QString& name)
{
    auto* action = window->findChild<QAction*>(name);
    if (!action) {
        qWarning("No action named %s", qPrintable(name));
        return false;
    }
    if (!action->isEnabled()) {
        qWarning("The action %s is disabled", qPrintable(name));
        return false;
    }
    action->trigger();
    return true;
}

namespace detail {
struct ModalWait
{
    std::function<void(QWidget*)> work;
    std::shared_ptr<bool> done;
};

inline void pollForModal(std::shared_ptr<ModalWait> wait, int left)
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        *wait->done = true;
        wait->work(modal);
        return;
    }
    if (left <= 0) {
        qWarning("No modal dialog appeared");
        return;
    }
    QTimer::singleShot(10, qApp, [wait, left] { pollForModal(wait, left - 1); });
}
} // namespace detail

// Runs work on the next modal dialog that the test opens with exec() (a real one, not a seam): work gets the
// dialog and must close it. Polls from a single-shot timer, as KeePassXC's TEST_MODAL does; the returned
// flag turns true once work has run. When no modal dialog comes within the generous limit the polling
// stops with a warning, so that a later test is not answered by mistake.
inline std::shared_ptr<bool> whenModalShown(std::function<void(QWidget*)> work, int attempts = 3000)
{
    auto wait
        = std::make_shared<detail::ModalWait>(detail::ModalWait { std::move(work), std::make_shared<bool>(false) });
    QTimer::singleShot(0, qApp, [wait, attempts] { detail::pollForModal(wait, attempts); });
    return wait->done;
}
