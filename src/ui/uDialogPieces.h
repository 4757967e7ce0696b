#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

// Key-press handlers for edits: key is the typed character; a handler that sets it to the null character
// drops the key.
using TKeyFilter = void (*)(QLineEdit* sender, QChar& key);

// Refuses the nine characters that no file name may hold, with a message box.
void FileNameKeyFilter(QLineEdit* sender, QChar& key);
// The same for a path, whose separator "/" passes.
void PathKeyFilter(QLineEdit* sender, QChar& key);
// Whether text holds one of the nine characters that no file name may hold.
bool HasRefusedFileNameChar(const QString& text);
// Lets through backspace, the full stop and digits, but no leading zero.
void NumberKeyFilter(QLineEdit* sender, QChar& key);
// Runs every character typed into edit through filter. Pasted text and keys with Ctrl, Alt or Meta pass.
void InstallKeyFilter(QLineEdit* edit, TKeyFilter filter);

// The folder chosen by the most recent SelectFolder (empty after a cancelled one); not kept between runs.
extern QString LastSelectedFolder;

// The folder browser, opened on LastSelectedFolder and centred on the screen: true and the chosen folder
// (no trailing separator) when the user confirms, false and an empty folder when the user cancels.
bool SelectFolder(QWidget* parent, const QString& title, QString& folder);

// Moves the window to the centre of its screen, keeping its size, and shows it.
void CenterWindow(QWidget* window);

// Makes label a link: blue, underlined, a hand cursor, reachable by Tab and framed while it has the focus; a click
// or Space/Enter on it runs onClick (through the error guard). Assistive tools see a link whose press action runs
// onClick too.
void MakeLink(QLabel* label, std::function<void()> onClick);

// Keeps edit a password for assistive tools whatever it shows: they are told that it is one and are given no more
// of its text than its length, also while a "Show password" box lets the person see it.
void KeepSecretFromAssistiveTools(QLineEdit* edit);

// Enter on button presses it, as it does on a push button that has the focus (a tool button leaves Enter to
// the dialog's default button).
void PressOnEnter(QAbstractButton* button);

// A caption as words: without its mnemonic's "&" and a closing colon ("&Version code:" -> "Version code").
QString CaptionWords(const QString& caption);

// Presses nothing on Enter itself but emits on its release: for edits where Enter presses Next. The press is
// swallowed, so that the dialog's default button does not also react to it; a release whose press went to another
// widget (Enter that pressed Next on the page before) does nothing.
void OnEnterReleased(QWidget* edit, std::function<void()> onEnter);
