#pragma once

#include "uGlobal.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>

using TMessageTable = std::array<QString, 256>;

// Every message the program shows, by index; filled once at start from Language/English.lng.
extern TMessageTable MessageTable;

// Line break that "||" stands for in language files.
inline const QString LanguageLineBreak = QStringLiteral("\n");

bool LoadMessageTable(TMessageTable& table, int highestIndex, const QString& fileName, const QString& section);

// The text with its "%s" and "%d" placeholders filled from arguments in order ("%%" is a percent sign).
QString FormatText(const QString& text, const QVariantList& arguments = {});
// Message index filled with its arguments.
QString Msg(int index, const QVariantList& arguments = {});
// Raises the general error whose text is message index filled with its arguments.
[[noreturn]] void RaiseMessage(int index, const QVariantList& arguments = {});

// What RaiseMessage raises: the general error that still knows its message and arguments, so that another
// process (the music tool) can pass it on and the build raise it again as its own.
class TMessageError : public GeneralError
{
public:
    TMessageError(int index, const QVariantList& arguments);

    int index() const { return m_index; }
    const QVariantList& arguments() const { return m_arguments; }

private:
    int m_index;
    QVariantList m_arguments;
};

void SplitWithQuotes(const QString& text, const QString& separator, QStringList* target, QChar escapeChar,
                     const QString& quoteChars);

// Applies one language-file value to a property found by name regardless of case; Caption, Hint, Lines and
// Items are aliases for the caption, tool tip, text lines and entries of the object's kind. An invalid
// number for an integer property raises the general error.
void SetPropertyValue(QObject* component, const QString& propertyName, const QString& value);

// Applies Language/<fileName> to the window and the objects it owns; an empty name means the window's own
// file, named after the unit in its "Unit" class information. A missing file changes nothing.
bool TranslateForm(QObject* window, const QString& fileName = QString());

// Widget kinds that keep entries without a property of their own (combo and list boxes) are reached through
// a setter that the widget layer installs; it answers whether it handled the object.
using TItemsSetter = bool (*)(QObject* component, const QStringList& items);
void SetItemsSetter(TItemsSetter setter);
