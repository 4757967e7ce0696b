// The app's package checked the way Android checks it.
#include "TestSupport.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPackageRules.h"

#include <QTest>

class TestPackageRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void appPackageName();
    void checkAppPackage_data();
    void checkAppPackage();
    void newPackageName_data();
    void newPackageName();
};

void TestPackageRules::initTestCase()
{
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
}

void TestPackageRules::appPackageName()
{
    // The prefix is trimmed and its inner blank removed, then joined to the name with a dot: "
    // com.my company.music " with "abc" gives "com.mycompany.music.abc".
    QCOMPARE(AppPackageName(QStringLiteral(" com.my company.music "), QStringLiteral("abc")),
             QStringLiteral("com.mycompany.music.abc"));
}

// message 0 means the package is accepted. named is the extra message argument, such as the
// offending character or part, or the limit; it is empty when the message takes only the package
// name.
void TestPackageRules::checkAppPackage_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("named");

    QTest::newRow("default") << "com.plenko.music"
                             << "player2" << 0 << QString();
    QTest::newRow("dotted name") << "com.plenko.music"
                                 << "my.player" << 0 << QString();
    QTest::newRow("capitals and underscores") << "Com.My_Co.music"
                                              << "Player_1" << 0 << QString();
    QTest::newRow("blanks in the prefix go") << "com.my company.music"
                                             << "abc" << 0 << QString();
    // A hyphen is refused, while the blank in the prefix of the row above is removed before
    // checking.
    QTest::newRow("hyphen") << "com.my-company.music"
                            << "abc" << int(msgPackageBadCharacter) << "-";
    QTest::newRow("letter beyond ASCII") << "com.plenko.music" << QStringLiteral("mélodie")
                                         << int(msgPackageBadCharacter) << QStringLiteral("é");
    QTest::newRow("blank in the name") << "com.plenko.music"
                                       << "my player" << int(msgPackageBadCharacter) << " ";
    // Each dot-separated part is checked on its own, so a digit starting a later part is caught
    // even after a valid first part.
    QTest::newRow("part starting with a digit") << "com.plenko.music"
                                                << "my.2player" << int(msgPackagePartStart) << "2player";
    QTest::newRow("part starting with an underscore") << "com._plenko.music"
                                                      << "abc" << int(msgPackagePartStart) << "_plenko";
    // When the first character of a part is outside ASCII, the part-start message is reported
    // rather than the bad-character one given for "mélodie", where the é is in the middle.
    QTest::newRow("letter beyond ASCII first")
        << "com.plenko.music" << QStringLiteral("été") << int(msgPackagePartStart) << QStringLiteral("été");
    QTest::newRow("empty part in the name") << "com.plenko.music"
                                            << "my..player" << int(msgPackageEmptyPart) << QString();
    QTest::newRow("name ending with a dot") << "com.plenko.music"
                                            << "player." << int(msgPackageEmptyPart) << QString();
    // The empty prefix counts as an empty part, the same as "my..player" or a trailing dot.
    QTest::newRow("empty prefix") << ""
                                  << "player" << int(msgPackageEmptyPart) << QString();
    QTest::newRow("keyword in the prefix") << "com.new.music"
                                           << "abc" << int(msgPackageJavaKeyword) << "new";
    QTest::newRow("keyword as the name") << "com.plenko.music"
                                         << "class" << int(msgPackageJavaKeyword) << "class";
    QTest::newRow("literal as a part") << "com.plenko.music"
                                       << "my.true" << int(msgPackageJavaKeyword) << "true";
    // The keyword check is case-sensitive, so "Class" passes where "class" is refused.
    QTest::newRow("keyword in capitals is a name") << "com.plenko.music"
                                                   << "Class" << 0 << QString();
    // The package names the app's folder on the phone: 255 bytes at most.
    QTest::newRow("255 bytes") << "com.plenko" << QString(244, u'a') << 0 << QString();
    QTest::newRow("256 bytes") << "com.plenko" << QString(245, u'a') << int(msgPackageTooLong) << "255";
    QTest::newRow("5000 bytes") << "com.plenko" << QString(4989, u'a') << int(msgPackageTooLong) << "255";
}

void TestPackageRules::checkAppPackage()
{
    QFETCH(QString, prefix);
    QFETCH(QString, name);
    QFETCH(int, message);
    QFETCH(QString, named);

    // The out-parameter starts non-empty so the test can show it is cleared when the package is
    // accepted. The second call without it must give the same id.
    QString problem = QStringLiteral("stale");
    QCOMPARE(CheckAppPackage(prefix, name, &problem), message);
    QCOMPARE(CheckAppPackage(prefix, name), message);
    if (message == 0) {
        QCOMPARE(problem, QString());
        return;
    }
    // The full package name, made as AppPackageName makes it, is always the first message
    // argument, followed by named when there is one.
    QVariantList arguments { AppPackageName(prefix, name) };
    if (!named.isEmpty()) {
        arguments.append(named);
    }
    QCOMPARE(problem, Msg(message, arguments));
}

// Each expected name is the app name folded to lowercase ASCII letters and digits, then "_" and
// the given moment as date digits, "_" and time digits.
void TestPackageRules::newPackageName_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("new project") << "New music"
                                 << "newmusic_20261213_143317";
    // Accents are folded to their base letters, and blanks, punctuation and the dash are dropped:
    // "Été à Zürich – Vol. 2!" becomes "eteazurichvol2".
    QTest::newRow("accents and signs") << QStringLiteral("Été à Zürich – Vol. 2!") << "eteazurichvol2_20261213_143317";
    // A name that would start with a digit gets "app" put in front, so its first part still starts
    // with a letter.
    QTest::newRow("a digit first") << "1999 hits"
                                   << "app1999hits_20261213_143317";
    // When nothing Latin is left, or the name is empty, the stem falls back to "app".
    QTest::newRow("no Latin letter") << QStringLiteral("音乐") << "app_20261213_143317";
    QTest::newRow("empty") << ""
                           << "app_20261213_143317";
    // "class" is kept as is, because the time suffix means the whole part is never a keyword.
    QTest::newRow("a keyword") << "class"
                               << "class_20261213_143317";
    // The folded stem is cut to 24 characters: "theverylongnameofacollec".
    QTest::newRow("long") << "The very long name of a collection of songs"
                          << "theverylongnameofacollec_20261213_143317";
}

void TestPackageRules::newPackageName()
{
    QFETCH(QString, appName);
    QFETCH(QString, expected);
    const QDateTime made(QDate(2026, 12, 13), QTime(14, 33, 17));
    const QString name = NewPackageName(appName, made);
    QCOMPARE(name, expected);
    // Every generated name must pass the package check under a typical prefix.
    QCOMPARE(CheckAppPackage(QStringLiteral("com.plenko.music"), name), 0);
    // Another moment, another name.
    QVERIFY(NewPackageName(appName, made.addSecs(1)) != name);
}

QTEST_MAIN(TestPackageRules)
#include "test_packageRules.moc"
