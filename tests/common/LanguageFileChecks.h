#pragma once

// That a window's language file names real components and repeats what the form itself says, so that the file
// and the form do not drift apart. Give it a window that was never shown (showing applies the file).
#include "TestSupport.h"
#include "uGlobal.h"

#include <QComboBox>
#include <QObject>
#include <QStringList>

// Each line of the file (UTF-16 with its mark, or UTF-8) that names no component of window, or whose value differs
// from the form's, in words; checked receives the number of lines looked at.
inline QStringList languageFileMismatches(QObject* window, const QString& file, int* checked = nullptr)
{
    QStringList mismatches;
    int lines = 0;
    const QString text = DecodeTextWithBom(readFile(file));
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1).replace(QStringLiteral("||"), QStringLiteral("\n"));
        const bool ofWindow = !key.contains(QLatin1Char('.'));
        QObject* object = ofWindow ? window : window->findChild<QObject*>(key.section(QLatin1Char('.'), 0, 0));
        const QString property = ofWindow ? key : key.section(QLatin1Char('.'), 1);
        if (object == nullptr) {
            mismatches.append(key + QStringLiteral(": no such component"));
            continue;
        }
        QString shown;
        if (property == QLatin1String("Caption")) {
            for (const char* name : { "title", "text", "windowTitle" }) {
                if (object->metaObject()->indexOfProperty(name) >= 0) {
                    shown = object->property(name).toString();
                    break;
                }
            }
        } else if (property == QLatin1String("Lines")) {
            shown = object->property("plainText").toString();
        } else if (auto* combo = qobject_cast<QComboBox*>(object); combo && property == QLatin1String("Items")) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) {
                items.append(combo->itemText(i));
            }
            shown = items.join(QLatin1Char('\n'));
        } else {
            shown = object->property(property.toLatin1().constData()).toString();
        }
        if (shown != value) {
            mismatches.append(key + QStringLiteral(": the form says \"") + shown + QLatin1Char('"'));
        }
        ++lines;
    }
    if (checked != nullptr) {
        *checked = lines;
    }
    return mismatches;
}
