#include "uDialogs.h"

#include "uFindJre.h"
#include "uLanguage.h"
#include "uMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>

#include <optional>

namespace {
std::optional<QMessageBox::StandardButton> g_nextAnswer;
QString g_lastMessage;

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
    g_lastMessage = text;
    if (g_nextAnswer) {
        const QMessageBox::StandardButton answer = *g_nextAnswer;
        g_nextAnswer.reset();
        return answer;
    }
    QMessageBox box(icon, QStringLiteral("Tunevane"), text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void Dialogs::ShowError(const QString& text)
{
    ShowMessage(QApplication::activeWindow(), QMessageBox::Critical, text);
}

void Dialogs::SetNextAnswer(QMessageBox::StandardButton answer)
{
    g_nextAnswer = answer;
}

QString Dialogs::LastMessage()
{
    return g_lastMessage;
}

void InstallWidgetTranslation()
{
    SetItemsSetter(&setWidgetItems);
}

bool CheckJavaLauncher()
{
    const QString launcher = FindJavaLauncher();
    if (launcher != JavaNotExists && launcher != NeedJre6Up) {
        return true;
    }
    Dialogs::ShowMessage(nullptr, QMessageBox::Information, Msg(msgNeedJava));
    OpenWithShell(Msg(msgJavaDownload));
    return false;
}
