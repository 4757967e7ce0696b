#pragma once

#include <QWidget>

// One page of the build wizard: it loads its fields from CurrentUser and judges its own inputs; the wizard
// keeps the pages, the navigation and what a Next does. The page's heading is its window title.
class TWizardPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Loads the page's fields from CurrentUser; the wizard calls it when it is shown.
    virtual void initializePage() { }
    // Whether Next may go on; information receives the page's first problem, empty when there is none.
    virtual bool validatePage(QString& information) = 0;
    // A remark for the information line while the page has no problem (not a problem: Next stays enabled).
    virtual QString notice() const { return QString(); }
    // While a step of the wizard runs the page takes no input.
    virtual void setInputsEnabled(bool enabled) { setEnabled(enabled); }
    // Where the focus goes as the page opens: its first field in Tab order.
    virtual QWidget* firstField() const
    {
        for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain()) {
            if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
                && (widget->focusPolicy() & Qt::TabFocus)) {
                return widget;
            }
        }
        return nullptr;
    }

signals:
    // An input changed: the wizard evaluates its buttons again.
    void changed();
    // Enter was released in an edit where it presses Next.
    void nextRequested();
};
