/*
 * Routes every message box through one function that records what the box shows. It then returns
 * the next queued test answer or, on a real display, runs a modal QMessageBox. On the offscreen
 * platform a box with no queued answer stops the program. Around it sit the Java start-up check,
 * the open-or-tell helper and the item setter that lets translated forms fill combo and list
 * boxes.
 */
#include "uDialogs.h"

#include "uFindJre.h"
#include "uLanguage.h"
#include "uMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>

#include <deque>

namespace {
// Answers queued by SetNextAnswer, used first in, first out.
std::deque<QMessageBox::StandardButton> g_nextAnswers;
QList<Dialogs::ShownMessage> g_shown;
// Kept apart from g_shown, so ClearShownMessages leaves the last message readable.
Dialogs::ShownMessage g_lastShown;

// Replaces every item of a combo box or list widget; answers false for any other kind of widget
// and leaves it untouched.
bool setWidgetItems(QObject* component, const QStringList& items)
{
    if (auto* combo = qobject_cast<QComboBox*>(component)) {
        combo->clear();
        combo->addItems(items);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(component)) {
        list->clear();
        list->addItems(items);
        return true;
    }
    return false;
}
} // namespace

QMessageBox::StandardButton Dialogs::ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons)
{
    const QString title = QStringLiteral("Tunevane");
    // The box is recorded before an answer is chosen, so a box answered from the queue appears in
    // the record just as a shown one does.
    g_lastShown = ShownMessage { title, text, icon, buttons };
    g_shown.append(g_lastShown);
    if (!g_nextAnswers.empty()) {
        const QMessageBox::StandardButton answer = g_nextAnswers.front();
        g_nextAnswers.pop_front();
        return answer;
    }
    if (NobodyCanAnswerDialogs()) {
        qFatal("A message box was opened with no answer set: %s", qPrintable(text));
    }
    QMessageBox box(icon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void Dialogs::ShowError(const QString& text)
{
    ShowMessage(QApplication::activeWindow(), QMessageBox::Critical, text);
}

void Dialogs::SetNextAnswer(QMessageBox::StandardButton answer)
{
    g_nextAnswers.push_back(answer);
}

QString Dialogs::LastMessage()
{
    return g_lastShown.text;
}

Dialogs::ShownMessage Dialogs::LastShownMessage()
{
    return g_lastShown;
}

QList<Dialogs::ShownMessage> Dialogs::ShownMessages()
{
    return g_shown;
}

void Dialogs::ClearShownMessages()
{
    g_shown.clear();
}

int Dialogs::PendingAnswers()
{
    return static_cast<int>(g_nextAnswers.size());
}

QString UnexpectedErrorText()
{
    return Msg(msgUnexpectedError);
}

bool NobodyCanAnswerDialogs()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void InstallWidgetTranslation()
{
    SetItemsSetter(&setWidgetItems);
}

bool CheckJavaLauncher()
{
    const QString launcher = FindJavaLauncher();
    // Any answer other than the two markers counts as a usable launcher.
    if (launcher != JavaNotExists && launcher != NeedJre6Up) {
        return true;
    }
    Dialogs::ShowMessage(nullptr, QMessageBox::Information, Msg(msgNeedJava));
    OpenOrTell(Msg(msgJavaDownload));
    return false;
}

void OpenOrTell(const QString& target)
{
    if (!OpenWithShell(target)) {
        Dialogs::ShowMessage(QApplication::activeWindow(), QMessageBox::Information,
                             Msg(msgNoProgramToOpen, { ShellTarget(target) }));
    }
}
