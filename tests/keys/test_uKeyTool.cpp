#include "TestSupport.h"
#include "uFindJre.h"
#include "uGlobal.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uStop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

namespace {
ToolRun runTool(const QStringList& commandLine, const QProcessEnvironment& environment = QProcessEnvironment())
{
    return ::runTool(commandLine.first(), commandLine.mid(1),
                     environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : environment);
}

QProcessEnvironment withPassword(const QString& variable, const QString& value)
{
    QProcessEnvironment environment = JavaToolEnvironment();
    environment.insert(variable, value);
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return environment;
}

QString standIn(const QString& name)
{
    return sourceDir() + QStringLiteral("tests/keys/standins/") + name;
}
} // namespace

class TestKeyTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createdKeystoreAnswersChecksAndListing();
    void createdKeyIsRsa2048ForTheGivenYears();
    void creationFailureCarriesToolOutput();
    void distinguishedNameFieldsStayIntact_data();
    void distinguishedNameFieldsStayIntact();
    void keystoresOfTheJdkKeytool();
    void namesBeyondAsciiSurviveAPlainLocale();

    void exportsTheKeyOfEveryKeystore_data();
    void exportsTheKeyOfEveryKeystore();
    void exportRefusesWrongPasswordsAndAliases_data();
    void exportRefusesWrongPasswordsAndAliases();
    void findZipalign_data();
    void findZipalign();

    void keyToolOutputDecides_data();
    void keyToolOutputDecides();
    void keyListTakesTextBeforeFirstComma();
    void noPasswordOnAnyCommandLine();
    void passwordStrength_data();
    void passwordStrength();
    void aHungKeyToolIsEndedWithAMessage();
    void aStopEndsTheKeyToolsAtOnce();

private:
    QString createKeystore(const QString& folder, const QString& fileName, const QString& password);
    // The subject of the exported certificate when the exported key is its key; empty otherwise.
    QString exportedSubject(const QByteArray& pem, const QString& folder);
    QString keytoolList(const QString& store, const QString& password);
    void jdkGenerateKey(const QString& store, const QStringList& extra, const QString& storePassword,
                        const QString& keyPassword, const QString& alias);

    QString m_keytool;
    QString m_java;
    QString m_javaCommand;
};

void TestKeyTool::initTestCase()
{
    useProgramFolderOfBuild();
    QVERIFY(LoadMessageTable(MessageTable, 255, programDir() + QStringLiteral("Language/English.lng"),
                             QStringLiteral("Strings")));
    for (const char* archive : { "KeyTool.jar", "JarSigner.jar", "Manifest.jar" }) {
        QVERIFY2(QFileInfo::exists(programDir() + QStringLiteral("Tools/") + QLatin1String(archive)), archive);
    }
    m_keytool = QStandardPaths::findExecutable(QStringLiteral("keytool"));
    m_java = QStandardPaths::findExecutable(QStringLiteral("java"));
    QVERIFY(!m_keytool.isEmpty() && !m_java.isEmpty());
    m_javaCommand = JavaCommand;
}

void TestKeyTool::init()
{
    JavaCommand = m_javaCommand;
}

void TestKeyTool::cleanup()
{
    JavaCommand = m_javaCommand;
    for (const char* name : { "STANDIN_OUTPUT", "STANDIN_LOG", "STANDIN_JAVA" }) {
        qunsetenv(name);
    }
}

QString TestKeyTool::createKeystore(const QString& folder, const QString& fileName, const QString& password)
{
    TKeyTool tool;
    tool.setKeyPath(AddBackslash(folder) + fileName);
    tool.setKeyPassword(password);
    tool.setCreatorName(QStringLiteral("plenko"));
    tool.CreateKey();
    return tool.KeyPath();
}

QString TestKeyTool::exportedSubject(const QByteArray& pem, const QString& folder)
{
    const QString file = AddBackslash(folder) + QStringLiteral("exported.pem");
    writeFile(file, pem);
    const ToolRun subject = runTool({ QStringLiteral("openssl"), QStringLiteral("x509"), QStringLiteral("-noout"),
                                      QStringLiteral("-subject"), QStringLiteral("-in"), file });
    const ToolRun certificateKey
        = runTool({ QStringLiteral("openssl"), QStringLiteral("x509"), QStringLiteral("-noout"),
                    QStringLiteral("-pubkey"), QStringLiteral("-in"), file });
    const ToolRun privateKey = runTool(
        { QStringLiteral("openssl"), QStringLiteral("pkey"), QStringLiteral("-pubout"), QStringLiteral("-in"), file });
    QFile::remove(file);
    if (subject.exitCode != 0 || privateKey.exitCode != 0 || certificateKey.output != privateKey.output) {
        return QString();
    }
    return subject.output.trimmed();
}

QString TestKeyTool::keytoolList(const QString& store, const QString& password)
{
    const ToolRun result
        = runTool({ m_keytool, QStringLiteral("-list"), QStringLiteral("-v"), QStringLiteral("-keystore"), store,
                    QStringLiteral("-storepass:env"), QStringLiteral("TEST_STOREPASS") },
                  withPassword(QStringLiteral("TEST_STOREPASS"), password));
    return result.output;
}

void TestKeyTool::jdkGenerateKey(const QString& store, const QStringList& extra, const QString& storePassword,
                                 const QString& keyPassword, const QString& alias)
{
    QProcessEnvironment environment = withPassword(QStringLiteral("TEST_STOREPASS"), storePassword);
    environment.insert(QStringLiteral("TEST_KEYPASS"), keyPassword);
    const ToolRun result
        = runTool(QStringList { m_keytool, QStringLiteral("-genkeypair"), QStringLiteral("-keystore"), store,
                                QStringLiteral("-alias"), alias, QStringLiteral("-keyalg"), QStringLiteral("RSA"),
                                QStringLiteral("-keysize"), QStringLiteral("2048"), QStringLiteral("-validity"),
                                QStringLiteral("400"), QStringLiteral("-dname"), QStringLiteral("CN=") + alias,
                                QStringLiteral("-storepass:env"), QStringLiteral("TEST_STOREPASS"),
                                QStringLiteral("-keypass:env"), QStringLiteral("TEST_KEYPASS") }
                      + extra,
                  environment);
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
}

void TestKeyTool::createdKeystoreAnswersChecksAndListing()
{
    QTemporaryDir dir;
    const QString password = QStringLiteral("pass \"wörd\" 1");
    TKeyTool tool;
    tool.setKeyPath(dir.path() + QStringLiteral("/My Keys.KEY"));
    tool.setKeyPassword(password);
    tool.setCreatorName(QStringLiteral("plenko"));
    tool.CreateKey();
    QCOMPARE(tool.KeyName(), QStringLiteral("my keys"));
    const QString store = tool.KeyPath();
    QVERIFY(QFileInfo(store).isFile());

    QVERIFY(tool.ValidateStorePassword(store, password));
    QVERIFY(!tool.ValidateStorePassword(store, QStringLiteral("pass")));
    QVERIFY(tool.ValidateKeyPassword(store, password, QStringLiteral("my keys"), password));
    QVERIFY(!tool.ValidateKeyPassword(store, password, QStringLiteral("my keys"), QStringLiteral("other")));
    QVERIFY(!tool.ValidateKeyPassword(store, QStringLiteral("other"), QStringLiteral("my keys"), password));
    QVERIFY(!tool.ValidateKeyPassword(store, password, QStringLiteral("unknown"), password));
    QVERIFY(!tool.ValidateStorePassword(dir.path() + QStringLiteral("/missing.key"), password));

    QStringList keys;
    tool.GetKeyList(store, password, &keys);
    QCOMPARE(keys, QStringList { QStringLiteral("my keys") });
    tool.GetKeyList(store, password, &keys);
    QCOMPARE(keys, (QStringList { QStringLiteral("my keys"), QStringLiteral("my keys") }));
    tool.GetKeyList(store, password, nullptr);

    // The checks changed nothing: the JDK's own key tool still opens the keystore with the same password.
    QVERIFY(keytoolList(store, password).contains(QStringLiteral("Alias name: my keys")));
}

void TestKeyTool::createdKeyIsRsa2048ForTheGivenYears()
{
    QTemporaryDir dir;
    TKeyTool tool;
    tool.setKeyPath(dir.path() + QStringLiteral("/default.key"));
    tool.setKeyPassword(QStringLiteral("907218"));
    tool.setOrganizational(QStringLiteral("plenko"));
    tool.setValidity(30);
    tool.CreateKey();
    QCOMPARE(tool.KeyName(), QStringLiteral("default"));

    const QString listing = keytoolList(tool.KeyPath(), QStringLiteral("907218"));
    QVERIFY2(listing.contains(QStringLiteral("2048-bit RSA key")), qPrintable(listing));
    QVERIFY(listing.contains(QStringLiteral("Signature algorithm name: SHA256withRSA")));
    QVERIFY(listing.contains(QStringLiteral("Owner: O=plenko\n")));
    const QRegularExpressionMatch validity
        = QRegularExpression(QStringLiteral("Valid from: (.+) until: (.+)\n")).match(listing);
    QVERIFY(validity.hasMatch());
    const QString format = QStringLiteral("ddd MMM dd HH:mm:ss 'UTC' yyyy");
    const QDateTime from = QDateTime::fromString(validity.captured(1), format);
    const QDateTime until = QDateTime::fromString(validity.captured(2), format);
    QVERIFY(from.isValid() && until.isValid());
    QCOMPARE(from.daysTo(until), 30 * 365);
}

void TestKeyTool::creationFailureCarriesToolOutput()
{
    QTemporaryDir dir;
    const QString store = createKeystore(dir.path(), QStringLiteral("twice.key"), QStringLiteral("secret1"));
    const QByteArray before = readFile(store);

    TKeyTool tool;
    tool.setKeyPath(store);
    tool.setKeyPassword(QStringLiteral("secret1"));
    try {
        tool.CreateKey();
        QFAIL("a second key under the same alias was accepted");
    } catch (const GeneralError& error) {
        QVERIFY(error.message().contains(QStringLiteral("Exception")));
        QVERIFY(error.message().contains(QStringLiteral("already exists")));
    }
    QCOMPARE(readFile(store), before);

    tool.setKeyPath(dir.path() + QStringLiteral("/no such folder/new.key"));
    QVERIFY_THROWS_EXCEPTION(GeneralError, tool.CreateKey());
    QVERIFY(!QFileInfo::exists(tool.KeyPath()));
}

void TestKeyTool::distinguishedNameFieldsStayIntact_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("owner");
    QTest::newRow("comma, quote, letters beyond ASCII")
        << QStringList { QStringLiteral("Jöhn \"Q\", Smith"),
                         QStringLiteral("R&D + Tests; 2"),
                         QStringLiteral("Ünïon, Inc."),
                         QString(),
                         QStringLiteral("x\\y"),
                         QStringLiteral("DE") }
        << QStringLiteral("CN=\"Jöhn \\\"Q\\\", Smith\", OU=\"R&D + Tests; 2\", "
                          "O=\"Ünïon, Inc.\", ST=\"x\\\\y\", C=DE");
    QTest::newRow("name only, other scripts")
        << QStringList { QStringLiteral("Иван 山田"), QString(), QString(), QString(), QString(), QString() }
        << QStringLiteral("CN=Иван 山田");
    QTest::newRow("every field") << QStringList { QStringLiteral("plenko"),   QStringLiteral("Music"),
                                                  QStringLiteral("Tunevane"), QStringLiteral("Graz"),
                                                  QStringLiteral("Styria"),   QStringLiteral("AT") }
                                 << QStringLiteral("CN=plenko, OU=Music, O=Tunevane, L=Graz, ST=Styria, C=AT");
    QTest::newRow("labels and equals signs inside values") << QStringList {
        QStringLiteral("a=b CN=c"), QString(), QStringLiteral("#1 O=x"), QString(), QString(), QString()
    } << QStringLiteral("CN=\"a=b CN=c\", O=\"#1 O=x\"");
}

void TestKeyTool::distinguishedNameFieldsStayIntact()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, owner);
    QTemporaryDir dir;
    TKeyTool tool;
    tool.setKeyPath(dir.path() + QStringLiteral("/owner.key"));
    tool.setKeyPassword(QStringLiteral("secret1"));
    tool.setCreatorName(fields[0]);
    tool.setOrganizationalUnit(fields[1]);
    tool.setOrganizational(fields[2]);
    tool.setCityOrLocality(fields[3]);
    tool.setStateOrProvince(fields[4]);
    tool.setCountryCode(fields[5]);
    tool.CreateKey();

    const QString listing = keytoolList(tool.KeyPath(), QStringLiteral("secret1"));
    QVERIFY2(listing.contains(QStringLiteral("Owner: ") + owner + QLatin1Char('\n')), qPrintable(listing));
    QVERIFY(listing.contains(QStringLiteral("Issuer: ") + owner + QLatin1Char('\n')));
}

void TestKeyTool::keystoresOfTheJdkKeytool()
{
    QTemporaryDir dir;
    TKeyTool tool;

    const QString twoKeys = dir.path() + QStringLiteral("/two.p12");
    jdkGenerateKey(twoKeys, {}, QStringLiteral("storepw1"), QStringLiteral("storepw1"), QStringLiteral("first"));
    jdkGenerateKey(twoKeys, {}, QStringLiteral("storepw1"), QStringLiteral("storepw1"), QStringLiteral("second"));
    QStringList keys;
    tool.GetKeyList(twoKeys, QStringLiteral("storepw1"), &keys);
    keys.sort();
    QCOMPARE(keys, (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
    QVERIFY(tool.ValidateKeyPassword(twoKeys, QStringLiteral("storepw1"), QStringLiteral("second"),
                                     QStringLiteral("storepw1")));

    // A JKS keystore may protect its key with a password of its own.
    const QString jks = dir.path() + QStringLiteral("/old.jks");
    jdkGenerateKey(jks, { QStringLiteral("-storetype"), QStringLiteral("JKS") }, QStringLiteral("storepw1"),
                   QStringLiteral("keypw22"), QStringLiteral("jks key"));
    keys.clear();
    tool.GetKeyList(jks, QStringLiteral("storepw1"), &keys);
    QCOMPARE(keys, QStringList { QStringLiteral("jks key") });
    QVERIFY(tool.ValidateStorePassword(jks, QStringLiteral("storepw1")));
    QVERIFY(!tool.ValidateStorePassword(jks, QStringLiteral("keypw22")));
    QVERIFY(tool.ValidateKeyPassword(jks, QStringLiteral("storepw1"), QStringLiteral("jks key"),
                                     QStringLiteral("keypw22")));
    QVERIFY(!tool.ValidateKeyPassword(jks, QStringLiteral("storepw1"), QStringLiteral("jks key"),
                                      QStringLiteral("storepw1")));
}

void TestKeyTool::namesBeyondAsciiSurviveAPlainLocale()
{
    const QByteArray oldAll = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    QTemporaryDir dir;
    TKeyTool tool;
    tool.setKeyPath(dir.path() + QStringLiteral("/Schlüssel Ä.key"));
    tool.setKeyPassword(QStringLiteral("geheim-ß1"));
    tool.setCreatorName(QStringLiteral("Jürgen"));
    bool created = true;
    try {
        tool.CreateKey();
    } catch (const GeneralError&) {
        created = false;
    }
    QStringList keys;
    if (created) {
        tool.GetKeyList(tool.KeyPath(), QStringLiteral("geheim-ß1"), &keys);
    }
    if (oldAll.isNull()) {
        qunsetenv("LC_ALL");
    } else {
        qputenv("LC_ALL", oldAll);
    }
    QVERIFY(created);
    QCOMPARE(tool.KeyName(), QStringLiteral("schlüssel ä"));
    QCOMPARE(keys, QStringList { QStringLiteral("schlüssel ä") });
    QVERIFY(keytoolList(tool.KeyPath(), QStringLiteral("geheim-ß1")).contains(QStringLiteral("Owner: CN=Jürgen\n")));
}

void TestKeyTool::exportsTheKeyOfEveryKeystore_data()
{
    QTest::addColumn<QStringList>("type");
    QTest::addColumn<QString>("keyPassword");
    QTest::addColumn<QString>("alias");
    // PKCS12 is read in process, JKS by JarSigner.jar.
    QTest::newRow("PKCS12, second of two keys")
        << QStringList() << QStringLiteral("storepw1") << QStringLiteral("Second");
    QTest::newRow("JKS, key password of its own") << QStringList { QStringLiteral("-storetype"), QStringLiteral("JKS") }
                                                  << QStringLiteral("keypw22") << QStringLiteral("second");
}

void TestKeyTool::exportsTheKeyOfEveryKeystore()
{
    QFETCH(QStringList, type);
    QFETCH(QString, keyPassword);
    QFETCH(QString, alias);
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/two.keys");
    jdkGenerateKey(store, type, QStringLiteral("storepw1"), keyPassword, QStringLiteral("first"));
    jdkGenerateKey(store, type, QStringLiteral("storepw1"), keyPassword, QStringLiteral("second"));
    TKeyExport exported(store, QStringLiteral("storepw1"), alias, keyPassword);
    const QByteArray pem = exported.takePem();
    QVERIFY2(pem.startsWith("-----BEGIN PRIVATE KEY-----"), pem.constData());
    QCOMPARE(exportedSubject(pem, dir.path()), QStringLiteral("subject=CN = second"));
}

void TestKeyTool::exportRefusesWrongPasswordsAndAliases_data()
{
    QTest::addColumn<QStringList>("type");
    QTest::addColumn<QString>("storePassword");
    QTest::addColumn<QString>("keyPassword");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<int>("message");
    const QStringList pkcs12;
    const QStringList jks { QStringLiteral("-storetype"), QStringLiteral("JKS") };
    const QString right = QStringLiteral("storepw1");
    const QString wrong = QStringLiteral("wrong-pw");
    const QString key = QStringLiteral("release");
    QTest::newRow("PKCS12, wrong store password") << pkcs12 << wrong << right << key << int(msgWrongPassword);
    QTest::newRow("PKCS12, wrong key password") << pkcs12 << right << wrong << key << int(msgWrongPassword);
    QTest::newRow("PKCS12, unknown alias")
        << pkcs12 << right << right << QStringLiteral("other") << int(msgUnknownAlias);
    // JarSigner.jar's report is the message.
    QTest::newRow("JKS, wrong store password") << jks << wrong << right << key << int(msgSigningFailed);
    QTest::newRow("JKS, unknown alias") << jks << right << right << QStringLiteral("other") << int(msgSigningFailed);
}

void TestKeyTool::exportRefusesWrongPasswordsAndAliases()
{
    QFETCH(QStringList, type);
    QFETCH(QString, storePassword);
    QFETCH(QString, keyPassword);
    QFETCH(QString, alias);
    QFETCH(int, message);
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/release.keys");
    jdkGenerateKey(store, type, QStringLiteral("storepw1"), QStringLiteral("storepw1"), QStringLiteral("release"));
    QString text;
    try {
        TKeyExport(store, storePassword, alias, keyPassword).takePem();
    } catch (const GeneralError& error) {
        text = error.message();
    }
    if (message == msgSigningFailed) {
        QVERIFY2(text.startsWith(Msg(msgSigningFailed, { QString() })) && text.contains(QLatin1String("Exception")),
                 qPrintable(text));
    } else {
        QCOMPARE(text, message == msgUnknownAlias ? Msg(msgUnknownAlias, { store, alias }) : Msg(message));
    }
}

void TestKeyTool::findZipalign_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tools/zipalign comes first")
        << QStringList { QStringLiteral("tools/zipalign"), QStringLiteral("build-tools/30.0.3/zipalign") }
        << QStringLiteral("tools/zipalign");
    QTest::newRow("newest build tools") << QStringList {
        QStringLiteral("build-tools/9.0.0/zipalign"), QStringLiteral("build-tools/30.0.3/zipalign"),
        QStringLiteral("build-tools/debian/zipalign"), QStringLiteral("build-tools/28.0.3/zipalign")
    } << QStringLiteral("build-tools/30.0.3/zipalign");
    QTest::newRow("Debian's build tools") << QStringList { QStringLiteral("build-tools/debian/zipalign") }
                                          << QStringLiteral("build-tools/debian/zipalign");
    QTest::newRow("a version without the aligner is passed over")
        << QStringList { QStringLiteral("build-tools/34.0.0/aapt"), QStringLiteral("build-tools/33.0.1/zipalign") }
        << QStringLiteral("build-tools/33.0.1/zipalign");
    QTest::newRow("no aligner") << QStringList { QStringLiteral("platform-tools/adb") } << QString();
}

void TestKeyTool::findZipalign()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString sdk = dir.path() + QStringLiteral("/sdk");
    for (const QString& file : files) {
        QVERIFY(writeFile(sdk + QLatin1Char('/') + file, "#!/bin/sh\n"));
    }
    const QString wanted = expected.isEmpty() ? QString() : sdk + QLatin1Char('/') + expected;
    QCOMPARE(FindZipalign(sdk), wanted);
    QCOMPARE(FindZipalign(sdk + QLatin1Char('/')), wanted);
    QCOMPARE(FindZipalign(QString()), QString());
}

void TestKeyTool::keyToolOutputDecides_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("success");
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("a trace") << QStringLiteral("java.io.IOException: keystore password was incorrect\n\tat x") << false;
    QTest::newRow("the word inside a line") << QStringLiteral("note: NoSuchAliasException.") << false;
    QTest::newRow("other letter case") << QStringLiteral("an exception that is no EXCEPTION") << true;
}

void TestKeyTool::keyToolOutputDecides()
{
    QFETCH(QString, output);
    QFETCH(bool, success);
    JavaCommand = standIn(QStringLiteral("java"));
    qputenv("STANDIN_OUTPUT", output.toUtf8());
    QTemporaryDir dir;
    TKeyTool tool;
    const QString store = dir.path() + QStringLiteral("/any.key");
    QCOMPARE(tool.ValidateStorePassword(store, QStringLiteral("pw")), success);
    QCOMPARE(tool.ValidateKeyPassword(store, QStringLiteral("pw"), QStringLiteral("any"), QStringLiteral("pw")),
             success);
    tool.setKeyPath(store);
    try {
        tool.CreateKey();
        QVERIFY(success);
    } catch (const GeneralError& error) {
        QVERIFY(!success);
        QCOMPARE(error.message(), output);
    }
}

void TestKeyTool::keyListTakesTextBeforeFirstComma()
{
    JavaCommand = standIn(QStringLiteral("java"));
    qputenv("STANDIN_OUTPUT",
            "Keystore type: PKCS12\r\n\r\nfirst, 2026-01-01, PrivateKeyEntry,\r\n"
            "Certificate fingerprint (SHA-256): AB:CD\r\nsecond,x\r\n,empty alias\r\n");
    TKeyTool tool;
    QStringList keys { QStringLiteral("kept") };
    tool.GetKeyList(QStringLiteral("/nowhere.key"), QStringLiteral("pw"), &keys);
    QCOMPARE(keys,
             (QStringList { QStringLiteral("kept"), QStringLiteral("first"), QStringLiteral("second"), QString() }));
}

// The launcher stand-in logs every argument it receives, then runs the real Java: all operations work as usual,
// and the log shows what any user of the machine could have read from the process list.
void TestKeyTool::noPasswordOnAnyCommandLine()
{
    QTemporaryDir dir;
    const QString log = dir.path() + QStringLiteral("/argv.log");
    JavaCommand = standIn(QStringLiteral("java"));
    qputenv("STANDIN_JAVA", m_java.toUtf8());
    qputenv("STANDIN_LOG", log.toUtf8());

    const QString storePassword = QStringLiteral("Store-Secret-7781");
    const QString wrongPassword = QStringLiteral("Wrong-Secret-5521");
    TKeyTool tool;
    tool.setKeyPath(dir.path() + QStringLiteral("/key \"store\".key"));
    tool.setKeyPassword(storePassword);
    tool.setCreatorName(QStringLiteral("plenko"));
    tool.CreateKey();
    QVERIFY(tool.ValidateStorePassword(tool.KeyPath(), storePassword));
    QVERIFY(!tool.ValidateStorePassword(tool.KeyPath(), wrongPassword));
    QVERIFY(tool.ValidateKeyPassword(tool.KeyPath(), storePassword, tool.KeyName(), storePassword));
    QVERIFY(!tool.ValidateKeyPassword(tool.KeyPath(), storePassword, tool.KeyName(), wrongPassword));
    QStringList keys;
    tool.GetKeyList(tool.KeyPath(), storePassword, &keys);
    QCOMPARE(keys, QStringList { tool.KeyName() });
    // The key of a JKS keystore comes out through JarSigner.jar.
    const QString jks = dir.path() + QStringLiteral("/old.jks");
    jdkGenerateKey(jks, { QStringLiteral("-storetype"), QStringLiteral("JKS") }, storePassword, storePassword,
                   QStringLiteral("old"));
    QVERIFY(!TKeyExport(jks, storePassword, QStringLiteral("old"), storePassword).takePem().isEmpty());

    const QByteArray logged = readFile(log);
    QVERIFY(!logged.contains(storePassword.toUtf8()));
    QVERIFY(!logged.contains(wrongPassword.toUtf8()));
    QList<QByteArray> calls = logged.split('\0');
    // Arguments end in NUL and each call in one more, so calls are separated by an empty item.
    QStringList firstCall;
    for (const QByteArray& item : calls) {
        if (item.isEmpty()) {
            break;
        }
        firstCall.append(QString::fromUtf8(item));
    }
    QCOMPARE(logged.count(QByteArray("\0\0", 2)), 7);
    QVERIFY(firstCall.contains(tool.KeyPath()));
    QVERIFY(firstCall.contains(tool.DistinguishedName()));
    QVERIFY(firstCall.contains(QStringLiteral("-storepass:env")));
}

namespace {
// A launcher that starts every tool as one that never ends, under marker's name; asked to create a keystore, it
// leaves part of one first.
QString hangingJava(const QTemporaryDir& dir, const QByteArray& marker)
{
    const QString java = dir.path() + QStringLiteral("/hanging java");
    const bool written = writeScript(java,
                                     "#!/bin/bash\n"
                                     "for ((i = 1; i < $#; i++)); do\n"
                                     "    if [ \"${!i}\" = -genkey ]; then\n"
                                     "        for ((j = 1; j < $#; j++)); do\n"
                                     "            k=$((j + 1)); [ \"${!j}\" = -keystore ] && printf part > \"${!k}\"\n"
                                     "        done\n"
                                     "    fi\n"
                                     "done\n"
                                     "exec -a "
                                         + marker + " sleep 60\n");
    return written ? java : QString();
}

QByteArray hangingMarker(const char* name)
{
    return "tunevane-test-" + QByteArray(name) + '-' + QByteArray::number(QCoreApplication::applicationPid());
}
} // namespace

void TestKeyTool::passwordStrength_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("strength");
    const int weak = int(TPasswordStrength::Weak);
    const int fair = int(TPasswordStrength::Fair);
    const int good = int(TPasswordStrength::Good);
    const int strong = int(TPasswordStrength::Strong);
    QTest::newRow("empty") << "" << weak;
    QTest::newRow("six digits") << "907218" << weak;
    QTest::newRow("a run of digits") << "1234567890" << weak;
    QTest::newRow("one letter many times") << "aaaaaaaaaaaaaaa" << weak;
    QTest::newRow("a common password") << "Password1" << weak;
    QTest::newRow("letters and digits") << "mfkq7t3p" << fair;
    QTest::newRow("mixed, ten") << "Hq7!vR2#kw" << good;
    QTest::newRow("a sentence") << "Blue kettle, 7 owls!" << strong;
    QTest::newRow("beyond ASCII") << "Grüße aus Köln am Rhein" << strong;
}

void TestKeyTool::passwordStrength()
{
    QFETCH(QString, password);
    QFETCH(int, strength);
    QCOMPARE(int(PasswordStrength(password)), strength);
}

void TestKeyTool::aHungKeyToolIsEndedWithAMessage()
{
    QTemporaryDir dir;
    const QByteArray marker = hangingMarker("keytool");
    JavaCommand = hangingJava(dir, marker);
    QVERIFY(!JavaCommand.isEmpty());
    const int limit = JavaToolTimeLimit();
    SetJavaToolTimeLimit(1);
    TKeyTool tool;
    tool.setKeyPath(dir.path() + QStringLiteral("/new.key"));
    tool.setKeyPassword(QStringLiteral("secret123"));
    tool.setCreatorName(QStringLiteral("Ann"));
    QString created;
    try {
        tool.CreateKey();
    } catch (const GeneralError& error) {
        created = error.message();
    }
    // The key of a keystore that is no PKCS12 one comes out through the Java tools as well.
    const QString other = dir.path() + QStringLiteral("/other.jks");
    QVERIFY(writeFile(other, "not PKCS12"));
    QString exported;
    try {
        TKeyExport(other, QStringLiteral("pw"), QStringLiteral("other"), QStringLiteral("pw")).takePem();
    } catch (const GeneralError& error) {
        exported = error.message();
    }
    SetJavaToolTimeLimit(limit);
    QCOMPARE(created, Msg(msgToolTimedOut, { QStringLiteral("KeyTool.jar"), 1 }));
    QCOMPARE(exported, Msg(msgToolTimedOut, { QStringLiteral("JarSigner.jar"), 1 }));
    // The half-made keystore would stand in the way of the next try.
    QVERIFY(!QFileInfo::exists(tool.KeyPath()));
    QCOMPARE(processesNamed(marker), 0);
}

void TestKeyTool::aStopEndsTheKeyToolsAtOnce()
{
    QTemporaryDir dir;
    const QByteArray marker = hangingMarker("stopped-keytool");
    JavaCommand = hangingJava(dir, marker);
    QVERIFY(!JavaCommand.isEmpty());
    TStopFlag stop;
    // Stops each tool once it runs.
    std::atomic_bool done { false };
    std::thread stopper([&] {
        while (!done) {
            if (processesNamed(marker) > 0) {
                stop.request();
            }
            QThread::msleep(20);
        }
    });
    TKeyTool tool;
    tool.setStopFlag(&stop);
    QVERIFY_THROWS_EXCEPTION(TStopped,
                             tool.ValidateStorePassword(dir.path() + QStringLiteral("/a.key"), QStringLiteral("pw")));
    stop.clear();
    const QString other = dir.path() + QStringLiteral("/other.jks");
    QVERIFY(writeFile(other, "not PKCS12"));
    TKeyExport export_(other, QStringLiteral("pw"), QStringLiteral("other"), QStringLiteral("pw"), &stop);
    QVERIFY_THROWS_EXCEPTION(TStopped, export_.takePem());
    done = true;
    stopper.join();
    QCOMPARE(processesNamed(marker), 0);
}

QTEST_GUILESS_MAIN(TestKeyTool)
#include "test_uKeyTool.moc"
