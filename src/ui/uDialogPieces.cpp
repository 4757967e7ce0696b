/*
 * Gives line edits, labels and buttons extra keyboard and assistive behaviour through small event
 * filters, each parented to the widget it watches, so it lives and dies with that widget. A label
 * made a link is marked by a child filter with a fixed object name, and a password edit by a
 * dynamic property. A single accessibility factory, installed on first use, reads those marks and
 * gives assistive tools a link interface or a masked password interface. Also here are character
 * filters for file names, paths and numbers, a folder picker that remembers its last answer,
 * window centring and caption cleanup.
 */
#include "uDialogPieces.h"

#include "uDialogs.h"
#include "uFileDialog.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTextDocumentFragment>

#include <algorithm>

QString LastSelectedFolder;

namespace {
// Passes each single typed character of one edit through a TKeyFilter; if the filter nulls the
// character the key press is eaten, otherwise the press goes on to the edit unchanged.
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
        // Keys that type nothing or more than one character, and shortcuts with Ctrl, Alt or Meta,
        // are left alone.
        if (text.size() != 1 || keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return false;
        }
        QChar key = text.at(0);
        // Control characters below 32, such as Tab, Enter and Escape, pass untouched; backspace
        // (8) is the only one given to the filter.
        if (key.unicode() < 32 && key.unicode() != 8) {
            return false;
        }
        // The filter works on a local copy, so only nulling it has an effect: any other character
        // it puts in key is never typed, because the original event goes on.
        m_filter(m_edit, key);
        return key.isNull();
    }

private:
    QLineEdit* m_edit;
    TKeyFilter m_filter;
};

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Object name that marks a label's child as its LinkFilter; LinkFilter::of, and through it the
// accessibility factory, depend on it.
const QString linkFilterName = QStringLiteral("tunevaneLinkFilter");
const char* const secretProperty = "tunevaneSecret";

// Turns a left-button release, Space or Enter on its label into one guarded call of onClick and
// eats those events.
class LinkFilter : public QObject
{
public:
    LinkFilter(QLabel* label, std::function<void()> onClick)
        : QObject(label)
        , m_onClick(std::move(onClick))
    {
        setObjectName(linkFilterName);
    }

    // The filter of a label that MakeLink made a link, else nullptr.
    static LinkFilter* of(QObject* label)
    {
        return static_cast<LinkFilter*>(label->findChild<QObject*>(linkFilterName, Qt::FindDirectChildrenOnly));
    }

    void activate() { Guarded(m_onClick); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const bool clicked = event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        const bool pressed = key && (key->key() == Qt::Key_Space || isEnter(key));
        if (clicked || pressed) {
            activate();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_onClick;
};

// What assistive tools see of a link label: a link, named by its text, whose press action follows it.
class LinkAccessible : public QAccessibleWidget
{
public:
    explicit LinkAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        // Only an empty name is filled in, so a name already set on the label wins; rich text is
        // reduced to plain text so that markup is not read out.
        if (kind == QAccessible::Name && text.isEmpty()) {
            const auto* label = static_cast<const QLabel*>(widget());
            const bool rich = label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            text = rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
        }
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    QStringList actionNames() const override
    {
        // The press action is listed first, ahead of the widget's own actions.
        return QStringList { pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
        } else if (LinkFilter* link = LinkFilter::of(widget()); link && widget()->isEnabled()) {
            link->activate();
        }
    }
};

// A password edit as assistive tools see it whatever it shows: a password, whose text is as many bullets as
// it has characters.
class SecretAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit SecretAccessible(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    // The text interface is this object itself, so text queries reach the masked answers below
    // instead of the edit's real text.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            // The value is bullets only: a five-character password reads as five bullets.
            return masked(edit()->text().size());
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.passwordEdit = true;
        // Read-only and editable still follow the edit, so tools can tell whether the field takes
        // typing.
        state.readOnly = edit()->isReadOnly();
        state.editable = !edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && edit()->hasSelectedText()) {
            *start = edit()->selectionStart();
            *end = edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { edit()->deselect(); }
    void setSelection(int, int start, int end) override { edit()->setSelection(start, end - start); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        // The range is clamped to the text: with five characters, start 1 and end 9 give 5 - 1 = 4
        // bullets, and a reversed range gives none through masked's clamp at zero.
        return masked(qBound(0, end, characterCount()) - qMax(0, start));
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    QString masked(qsizetype length) const
    {
        // The bullet is the style's own password character, the same symbol the edit shows when it
        // masks.
        const QChar bullet(edit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit()));
        return QString(qMax<qsizetype>(0, length), bullet);
    }
};

// Answers only for link labels and secret edits; nullptr for anything else lets Qt build its usual
// interface.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QLabel") && LinkFilter::of(object)) {
        return new LinkAccessible(static_cast<QLabel*>(object));
    }
    if (className == QLatin1String("QLineEdit") && object->property(secretProperty).toBool()) {
        return new SecretAccessible(static_cast<QLineEdit*>(object));
    }
    return nullptr;
}

// Lets the factory above answer for object from now on.
void useAccessibleFactory(QObject* object)
{
    // A local static installs the factory once, on the first call.
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Setting up a widget already makes its interface (a label's text announces itself, listened to or not); the
    // one made before object became a link or a secret is dropped, so that the next question gets the right one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

// Eats every Enter press on its button and clicks the button only while it is enabled, so Enter
// never reaches the dialog's default button.
class ButtonEnterFilter : public QObject
{
public:
    explicit ButtonEnterFilter(QAbstractButton* button)
        : QObject(button)
        , m_button(button)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event))) {
            return false;
        }
        if (m_button->isEnabled()) {
            m_button->click();
        }
        return true;
    }

private:
    QAbstractButton* m_button;
};

// Runs onEnter on the release of an Enter whose press this widget saw, and eats both the press and
// the release.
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
        // Losing the focus forgets a press, so an Enter held across a focus change runs nothing on
        // its release.
        if (event->type() == QEvent::FocusOut) {
            m_pressed = false;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isEnter(key)) {
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            m_pressed = true;
        } else if (!key->isAutoRepeat() && m_pressed) {
            m_pressed = false;
            m_onEnter();
        }
        return true;
    }

private:
    std::function<void()> m_onEnter;
    bool m_pressed = false;
};

const QString refusedFileNameChars = QStringLiteral("\\/:*?\"<>|");
} // namespace

void FileNameKeyFilter(QLineEdit* sender, QChar& key)
{
    // Only printable ASCII is checked; other characters pass.
    if (key.unicode() >= 32 && key.unicode() <= 127 && refusedFileNameChars.contains(key)) {
        Dialogs::ShowMessage(sender ? sender->window() : nullptr, QMessageBox::Critical,
                             QStringLiteral("A file name cannot contain any of the following characters "
                                            "\\,/,:,*,?,\",<,>,|!"));
        // Nulling the key makes KeyFilterObject eat the press.
        key = QChar();
    }
}

void PathKeyFilter(QLineEdit* sender, QChar& key)
{
    // The separator passes, and every other character is checked as for a file name, so a
    // backslash or a colon is still refused.
    if (key != QLatin1Char('/')) {
        FileNameKeyFilter(sender, key);
    }
}

bool HasRefusedFileNameChar(const QString& text)
{
    // Unlike FileNameKeyFilter, this checks every character with no ASCII range test and shows no
    // message.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return refusedFileNameChars.contains(c); });
}

void NumberKeyFilter(QLineEdit* sender, QChar& key)
{
    const char16_t code = key.unicode();
    // Anything but backspace, the full stop or a digit is dropped.
    if (code != 8 && code != u'.' && (code < u'0' || code > u'9')) {
        key = QChar();
        return;
    }
    // A zero typed at the very start is dropped: in an empty edit "0" is refused, while "10" can
    // be typed because its zero comes after the one; with a selection the zero passes.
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
    // The answer is stored even when empty, so after a cancel the next browser opens with no
    // starting folder.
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
    // The frame is placed at integer halves of the free space: a screen 1920 wide and a frame 500
    // wide give a left edge 710 past the screen's own left edge.
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void MakeLink(QLabel* label, std::function<void()> onClick)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    // A frame that shows only with the focus, so that the text does not move when it comes.
    label->setStyleSheet(QStringLiteral("QLabel { color: #0645ad; border: 1px solid transparent; }"
                                        "QLabel:focus { border: 1px dotted #0645ad; }"));
    label->setCursor(Qt::PointingHandCursor);
    // Strong focus lets Tab reach the label, so that Space and Enter can work on it.
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(new LinkFilter(label, std::move(onClick)));
    // This must come after the filter is installed, because the factory looks for that filter to
    // choose the link interface.
    useAccessibleFactory(label);
}

void KeepSecretFromAssistiveTools(QLineEdit* edit)
{
    edit->setProperty(secretProperty, true);
    // The property is set first because the factory reads it when the interface is rebuilt.
    useAccessibleFactory(edit);
}

void PressOnEnter(QAbstractButton* button)
{
    button->installEventFilter(new ButtonEnterFilter(button));
}

QString CaptionWords(const QString& caption)
{
    QString words;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An ampersand escapes the next character, which is kept: "&Version code:" gives "Version
        // code", "&&" gives "&", and a lone final "&" is kept.
        if (caption.at(i) == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        words.append(caption.at(i));
    }
    // The text is trimmed both before and after the colon is cut, so "Name : " ends as "Name".
    words = words.trimmed();
    if (words.endsWith(u':')) {
        words.chop(1);
    }
    return words.trimmed();
}

void OnEnterReleased(QWidget* edit, std::function<void()> onEnter)
{
    edit->installEventFilter(new EnterFilter(edit, std::move(onEnter)));
}
