#pragma once

#include "uGlobal.h"

#include <QMessageBox>

#include <exception>
#include <optional>

// Every message box of the program goes through here, so that tests can answer it without a modal loop.
// On the offscreen platform nobody could ever answer a real box: one opened there without an answer set
// ends the program at once (a test that forgot its answer fails loudly instead of hanging).
namespace Dialogs {
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// The standard error report: a critical box titled with the application title.
void ShowError(const QString& text);

// What a box showed.
struct ShownMessage
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Test seam: the next boxes are not shown and answer these, in order. Each box is recorded.
void SetNextAnswer(QMessageBox::StandardButton answer);
// Text of the last box shown or answered.
QString LastMessage();
ShownMessage LastShownMessage();
// Every box since the last ClearShownMessages, oldest first.
QList<ShownMessage> ShownMessages();
void ClearShownMessages();
// Answers set but not used yet (a test can check that the box it expected came).
int PendingAnswers();
} // namespace Dialogs

// OpenWithShell, and where the desktop has no program for the target, a box that names it (the address or the
// file's path), so that the person can open it by hand.
void OpenOrTell(const QString& target);

// Text for an error that carries no text of its own.
QString UnexpectedErrorText();

// Runs work and answers the text of the error it raised, if any: the general error's message, any other
// exception's text, or UnexpectedErrorText for an exception that carries none.
template<typename Work> std::optional<QString> ErrorOf(Work&& work)
{
    try {
        work();
    } catch (const GeneralError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return UnexpectedErrorText();
    }
    return std::nullopt;
}

// Runs an event handler's work; an error it raises is shown in the standard error box, never crossing the event loop.
template<typename Work> void Guarded(Work&& work)
{
    if (const std::optional<QString> error = ErrorOf(std::forward<Work>(work))) {
        Dialogs::ShowError(*error);
    }
}

// Lets window language files fill combo and list boxes through their Items property.
void InstallWidgetTranslation();

// The start-up check of the Java launcher: without a usable runtime it tells the user where to get one and
// answers false, and the program ends.
bool CheckJavaLauncher();

// True on the offscreen platform, where no person can answer a modal dialog.
bool NobodyCanAnswerDialogs();
