#include "uDialogPieces.h"

#include "uDialogs.h"
#include "uFileDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

QString LastSelectedFolder;

namespace {
class KeyFilterObject : public QObject
{
public:
    KeyFilterObject(QLineEdit* edit, TKeyFilter filter)
        : QObject(edit)
        , m_edit(edit)
        , m_filter(filter)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QString text = keyEvent->text();
        if (text.size() != 1 || keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return false;
        }
        QChar key = text.at(0);
        if (key.unicode() < 32 && key.unicode() != 8) {
            return false;
        }
        m_filter(m_edit, key);
        return key.isNull();
    }

private:
    QLineEdit* m_edit;
    TKeyFilter m_filter;
};

class LinkFilter : public QObject
{
public:
    LinkFilter(QLabel* label, std::function<void()> onClick)
        : QObject(label)
        , m_onClick(std::move(onClick))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool clicked = event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        const bool pressed
            = key && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        if (clicked || pressed) {
            Guarded(m_onClick);
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_onClick;
};

class EnterFilter : public QObject
{
public:
    EnterFilter(QWidget* edit, std::function<void()> onEnter)
        : QObject(edit)
        , m_onEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
            return false;
        }
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
            m_onEnter();
        }
        return true;
    }

private:
    std::function<void()> m_onEnter;
};

const QString refusedFileNameChars = QStringLiteral("\\/:*?\"<>|");
} // namespace

void FileNameKeyFilter(QLineEdit* sender, QChar& key)
{
    if (key.unicode() >= 32 && key.unicode() <= 127 && refusedFileNameChars.contains(key)) {
        Dialogs::ShowMessage(sender ? sender->window() : nullptr, QMessageBox::Critical,
                             QStringLiteral("A file name cannot contain any of the following characters "
                                            "\\,/,:,*,?,\",<,>,|!"));
        key = QChar();
    }
}

void PathKeyFilter(QLineEdit* sender, QChar& key)
{
    if (key != QLatin1Char('/')) {
        FileNameKeyFilter(sender, key);
    }
}

bool HasRefusedFileNameChar(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return refusedFileNameChars.contains(c); });
}

void NumberKeyFilter(QLineEdit* sender, QChar& key)
{
    const char16_t code = key.unicode();
    if (code != 8 && code != u'.' && (code < u'0' || code > u'9')) {
        key = QChar();
        return;
    }
    if (code == u'0' && sender && sender->cursorPosition() == 0 && !sender->hasSelectedText()) {
        key = QChar();
    }
}

void InstallKeyFilter(QLineEdit* edit, TKeyFilter filter)
{
    edit->installEventFilter(new KeyFilterObject(edit, filter));
}

bool SelectFolder(QWidget* parent, const QString& title, QString& folder)
{
    folder = FileDialog::getExistingDirectory(parent, title, LastSelectedFolder);
    LastSelectedFolder = folder;
    return !folder.isEmpty();
}

void CenterWindow(QWidget* window)
{
    // Shown first: only a shown window knows the size of its frame.
    window->show();
    QScreen* screen = window->screen();
    if (!screen) {
        return;
    }
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void MakeLink(QLabel* label, std::function<void()> onClick)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #0645ad;"));
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(new LinkFilter(label, std::move(onClick)));
}

void OnEnterReleased(QWidget* edit, std::function<void()> onEnter)
{
    edit->installEventFilter(new EnterFilter(edit, std::move(onEnter)));
}
