#pragma once

// What a person who works with the keyboard only, or through a screen reader, meets in a window: where Tab goes,
// and what assistive tools call each control. For the GUI tests of every window:
//     VERIFY_NONE(keyboardProblems(window));
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

// Fails with the list's entries in words unless it is empty (QCOMPARE with an empty list tells only the sizes).
#define VERIFY_NONE(list)                                                                                              \
    do {                                                                                                               \
        const QStringList found_ = (list);                                                                             \
        QVERIFY2(found_.isEmpty(), qPrintable(found_.join(QStringLiteral("; "))));                                     \
    } while (false)

// The widgets that have the focus as Tab is pressed again and again, from the window's focus until the focus comes
// back to where it started (or stops moving); the window must be active.
inline QList<QWidget*> tabWalk(QWidget* window, int limit = 200)
{
    QList<QWidget*> focused;
    for (int i = 0; i < limit; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (now == nullptr || now->window() != window || focused.contains(now)) {
            break;
        }
        focused.append(now);
        QTest::keyClick(now, Qt::Key_Tab);
    }
    return focused;
}

// What assistive tools call widget, empty when nothing.
inline QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name).trimmed() : QString();
}

// A control a person works with: it takes the focus from Tab, or it is one of the kinds that take input.
inline bool isInteractive(QWidget* widget)
{
    if (!widget->isVisible() || !widget->isEnabled()) {
        return false;
    }
    // The inner parts of a spin box, combo box or list (its header) are reached through it.
    for (QWidget* up = widget->parentWidget(); up != nullptr && up != widget->window(); up = up->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QComboBox*>(up)
            || qobject_cast<QAbstractItemView*>(up)) {
            return false;
        }
    }
    if (const auto* text = qobject_cast<QPlainTextEdit*>(widget); text && text->isReadOnly()) {
        return text->focusPolicy() & Qt::TabFocus;
    }
    return (widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton*>(widget)
        || qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget)
        || qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QAbstractItemView*>(widget)
        || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QSlider*>(widget);
}

inline QString describe(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Walks window with Tab from its focus and answers each problem in words: an interactive control that Tab does not
// reach, a control reached or interactive that has no accessible name. Of a group of radio buttons Tab reaches the
// chosen one (the arrows choose among them), so one reached stands for its group.
inline QStringList keyboardProblems(QWidget* window)
{
    QStringList problems;
    const QList<QWidget*> reached = tabWalk(window);
    if (reached.isEmpty()) {
        return { QStringLiteral("nothing has the focus") };
    }
    auto wasReached = [&reached](QWidget* widget) {
        for (QWidget* focused : reached) {
            if (focused == widget || widget->focusProxy() == focused) {
                return true;
            }
        }
        if (auto* radio = qobject_cast<QRadioButton*>(widget); radio && radio->autoExclusive()) {
            for (QWidget* focused : reached) {
                if (qobject_cast<QRadioButton*>(focused) && focused->parentWidget() == radio->parentWidget()) {
                    return true;
                }
            }
        }
        return false;
    };
    QList<QWidget*> named = reached;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!isInteractive(widget)) {
            continue;
        }
        if (!wasReached(widget)) {
            problems.append(describe(widget) + QStringLiteral(": Tab does not reach it"));
        }
        if (!named.contains(widget)) {
            named.append(widget);
        }
    }
    for (QWidget* widget : named) {
        // Qt gives a spin box's own inner edit no interface: the spin box speaks for it.
        if (QAccessible::queryAccessibleInterface(widget) != nullptr && accessibleName(widget).isEmpty()) {
            problems.append(describe(widget) + QStringLiteral(": no accessible name"));
        }
    }
    return problems;
}

// The names of the widgets that Tab reaches from the window's focus, in order.
inline QStringList tabOrder(QWidget* window)
{
    QStringList names;
    for (QWidget* widget : tabWalk(window)) {
        names.append(describe(widget));
    }
    return names;
}

// The mnemonics (Alt+letter) of window's visible buttons and buddy labels that more than one of them claims.
inline QStringList mnemonicClashes(QWidget* window)
{
    QMap<QChar, QStringList> claims;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy() != nullptr) {
            text = label->text();
        }
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text.at(i) == u'&') {
                if (text.at(i + 1) != u'&') {
                    claims[text.at(i + 1).toLower()].append(describe(widget));
                }
                ++i;
            }
        }
    }
    QStringList clashes;
    for (auto it = claims.cbegin(); it != claims.cend(); ++it) {
        if (it.value().size() > 1) {
            clashes.append(QStringLiteral("Alt+%1: %2").arg(it.key(), it.value().join(QStringLiteral(", "))));
        }
    }
    return clashes;
}
