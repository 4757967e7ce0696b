/*
 * Checks that every help page the program opens exists and that links inside the help pages work
 * offline. The message table's "Help/" entries name pages relative to the program folder, and
 * clicking the main window's help action and the publish wizard's how-to-build label must each
 * open an existing local .html file, caught by a UrlCatcher. linksInsidePages_data finds every
 * .html file under Help/, including subfolders, one row per page, and linksInsidePages passes each
 * local href or src through brokenLink.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "uDialogs.h"
#include "uFrmPublish.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uMessages.h"
#include "uMusicInfo.h"
#include "uUserConfig.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {
QString helpFolder()
{
    return programDir() + QStringLiteral("Help/");
}

// Why a local link does not lead anywhere, or an empty text when it does; the part after "#" must name an
// id of the target page.
QString brokenLink(const QString& fromPage, const QString& link)
{
    // Resolves relative to the page's own file, so "img/a.png" from Help/x/p.html means
    // Help/x/img/a.png, and a bare "#top" means the page itself.
    const QUrl url = QUrl::fromLocalFile(fromPage).resolved(QUrl(link));
    const QString target = url.toLocalFile();
    if (!QFileInfo(target).isFile()) {
        return QStringLiteral("%1 has no target %2").arg(link, target);
    }
    if (url.hasFragment()) {
        const QString page = QString::fromUtf8(readFile(target));
        // A plain text search that matches only the double-quoted form id="name".
        if (!page.contains(QStringLiteral("id=\"%1\"").arg(url.fragment()))) {
            return QStringLiteral("%1: %2 has no id \"%3\"").arg(link, target, url.fragment());
        }
    }
    return QString();
}
} // namespace

class TestHelpPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void messagesNameExistingPages();
    void windowsOpenExistingPages();
    void linksInsidePages_data();
    void linksInsidePages();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TUser> m_user;
};

void TestHelpPages::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
    InstallWidgetTranslation();
}

void TestHelpPages::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_user = std::make_unique<TUser>(m_dir->filePath(QStringLiteral("settings")));
    CurrentUser = m_user.get();
    // cleanup asserts that no queued answers are left, so every answer a test queues must be used.
    Dialogs::ClearShownMessages();
}

void TestHelpPages::cleanup()
{
    QCOMPARE(Dialogs::PendingAnswers(), 0);
    CurrentUser = nullptr;
    m_user.reset();
}

void TestHelpPages::messagesNameExistingPages()
{
    // The result page's links are only reachable after a whole build; the message table is what they open.
    for (const TMessage message : { msgHelpIndex, msgHelpBuilding, msgHelpPublishing, msgHelpTesting }) {
        QVERIFY2(Msg(message).endsWith(QLatin1String(".html")), qPrintable(Msg(message)));
        QVERIFY2(QFileInfo(programDir() + Msg(message)).isFile(), qPrintable(Msg(message)));
    }
    int pages = 0;
    for (const QString& text : MessageTable) {
        if (text.startsWith(QLatin1String("Help/"))) {
            QVERIFY2(QFileInfo(programDir() + text).isFile(), qPrintable(text));
            ++pages;
        }
    }
    // Exactly four "Help/" entries exist, so adding a help message means updating this count.
    QCOMPARE(pages, 4);
}

void TestHelpPages::windowsOpenExistingPages()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    {
        TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Each window lives in its own block, so it is destroyed before the handler is removed.
        QVERIFY(triggerAction(&window, QStringLiteral("actHelp")));
    }
    {
        TMusicInfoPool musics;
        TfrmPublish wizard(&musics, nullptr);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QTest::mouseClick(wizard.findChild<QLabel*>(QStringLiteral("lblHowToBuild")), Qt::LeftButton);
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // One open from each window, both local existing .html files.
    QCOMPARE(catcher.opened.size(), 2);
    for (const QUrl& url : catcher.opened) {
        QVERIFY2(url.isLocalFile(), qPrintable(url.toString()));
        QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(url.toString()));
        QVERIFY2(url.toLocalFile().endsWith(QLatin1String(".html")), qPrintable(url.toString()));
    }
}

void TestHelpPages::linksInsidePages_data()
{
    QTest::addColumn<QString>("page");
    QDirIterator pages(helpFolder(), { QStringLiteral("*.html") }, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (pages.hasNext()) {
        const QString page = pages.next();
        // Rows are named by the path below Help/, so a failure names the page.
        QTest::newRow(qPrintable(page.mid(helpFolder().size()))) << page;
        ++count;
    }
    QVERIFY(count >= 4);
}

void TestHelpPages::linksInsidePages()
{
    QFETCH(QString, page);
    const QString html = QString::fromUtf8(readFile(page));
    QVERIFY(!html.isEmpty());
    // Pages open offline in any browser: every picture, style and page they use lies beside them.
    static const QRegularExpression attribute(QStringLiteral("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    int local = 0;
    for (const QRegularExpressionMatch& match : attribute.globalMatch(html)) {
        const QString link = match.captured(1);
        // Only http and https links are skipped; any other link must resolve to an existing file.
        if (link.startsWith(QLatin1String("https://")) || link.startsWith(QLatin1String("http://"))) {
            continue;
        }
        const QString problem = brokenLink(page, link);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ++local;
    }
    // Every page must refer to help.css by exactly this text.
    QVERIFY2(html.contains(QLatin1String("href=\"help.css\"")), "the page does not use the help style");
    // help.css counts as one local link, so each page needs at least one more.
    QVERIFY(local > 1);
}

QTEST_MAIN(TestHelpPages)
#include "test_helpPages.moc"
