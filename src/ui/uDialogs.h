#pragma once

#include "uGlobal.h"

#include <QMessageBox>

#include <exception>

// Every message box of the program goes through here, so that tests can answer it without a modal loop.
namespace Dialogs {
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// The standard error report: a critical box titled with the application title.
void ShowError(const QString& text);

// Test seam: the next box is not shown and answers this; its text is kept for LastMessage.
void SetNextAnswer(QMessageBox::StandardButton answer);
QString LastMessage();
} // namespace Dialogs

// Runs an event handler's work; an error it raises is shown in the standard error box, never crossing the event loop.
template<typename Work> void Guarded(Work&& work)
{
    try {
        work();
    } catch (const GeneralError& error) {
        Dialogs::ShowError(error.message());
    } catch (const std::exception& error) {
        Dialogs::ShowError(QString::fromUtf8(error.what()));
    }
}

// Lets window language files fill combo and list boxes through their Items property.
void InstallWidgetTranslation();

// The start-up check of the Java launcher: without a usable runtime it tells the user where to get one and
// answers false, and the program ends.
bool CheckJavaLauncher();
