#include "TestSupport.h"
#include "uDialogs.h"
#include "uFindJre.h"
#include "uLanguage.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Receives what the program asks the desktop to open, instead of a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void guardShowsErrors();
    void comboItemsFromLanguageFile();
    void missingJavaEndsStartup();
};

void TestDialogs::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
}

void TestDialogs::guardShowsErrors()
{
    Dialogs::SetNextAnswer(QMessageBox::Ok);
    Guarded([] { throw GeneralError(QStringLiteral("disk full")); });
    QCOMPARE(Dialogs::LastMessage(), QStringLiteral("disk full"));

    Dialogs::SetNextAnswer(QMessageBox::Ok);
    Guarded([] { throw std::runtime_error("bad alloc"); });
    QCOMPARE(Dialogs::LastMessage(), QStringLiteral("bad alloc"));
}

void TestDialogs::comboItemsFromLanguageFile()
{
    InstallWidgetTranslation();
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    SetPropertyValue(&combo, QStringLiteral("Items"), QStringLiteral("none||\"with||bars\"||last"));
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(1), QStringLiteral("with||bars"));
}

void TestDialogs::missingJavaEndsStartup()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTemporaryDir empty;
    SetProgramFolder(empty.path());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    qunsetenv("JAVA_HOME");

    Dialogs::SetNextAnswer(QMessageBox::Ok);
    const bool usable = CheckJavaLauncher();

    qputenv("PATH", path);
    useProgramFolderOfBuild();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(!usable);
    QCOMPARE(Dialogs::LastMessage(), Msg(59));
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl(Msg(60)) });

    QVERIFY(CheckJavaLauncher());
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
