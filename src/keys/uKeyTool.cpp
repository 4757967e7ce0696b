/*
 * Wraps the Java key tools used for signing. Keystore work (creating a key, listing aliases,
 * checking passwords) goes through runKeyTool, which puts passwords into environment variables
 * named by ":env" arguments, so no password value appears among a process's arguments. TKeyExport
 * obtains a private key as PEM: it reads a PKCS#12 store in this process, or starts JarSigner.jar
 * with -exportkey in its constructor, and takePem, called afterwards, waits for that tool and
 * raises any refusal. FindZipalign, ZipalignSucceeded and PasswordStrength stand alone as helpers.
 */
#include "uKeyTool.h"

#include "uFindJre.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPkcs12.h"
#include "uStop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QVersionNumber>

#include <algorithm>
#include <cmath>

namespace {
// Names of the environment variables that carry the passwords to the tools.
const QString StorePasswordVariable = QStringLiteral("TUNEVANE_STORE_PASSWORD");
const QString KeyPasswordVariable = QStringLiteral("TUNEVANE_KEY_PASSWORD");
const QString NewPasswordVariable = QStringLiteral("TUNEVANE_NEW_PASSWORD");

// Tool output containing this word counts as a failure in CreateKey and the validation calls.
const QString ExceptionMark = QStringLiteral("Exception");

} // namespace

QString FindZipalign(const QString& sdkFolder)
{
    if (sdkFolder.isEmpty()) {
        return QString();
    }
    const QString root = AddBackslash(sdkFolder);
    // The tools folder of older SDK layouts wins over any build-tools version.
    const QString classic = root + QStringLiteral("tools/zipalign");
    if (QFileInfo(classic).isFile()) {
        return classic;
    }
    QString newest;
    QVersionNumber newestVersion;
    const QDir buildTools(root + QStringLiteral("build-tools"));
    for (const QString& version : buildTools.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString candidate = buildTools.filePath(version) + QStringLiteral("/zipalign");
        if (!QFileInfo(candidate).isFile()) {
            continue;
        }
        // A folder that is not a version number (Debian's "debian") ranks below every numbered one.
        const QVersionNumber number = QVersionNumber::fromString(version);
        // With 29.0.2, 34.0.0 and debian present, the answer is the zipalign of 34.0.0; a tie
        // keeps the first one found, and an empty string means none.
        if (newest.isEmpty() || QVersionNumber::compare(number, newestVersion) > 0) {
            newest = candidate;
            newestVersion = number;
        }
    }
    return newest;
}

bool ZipalignSucceeded(const QString& output)
{
    // Either spelling in the tool's output counts as success.
    return output.contains(QStringLiteral("succesful")) || output.contains(QStringLiteral("successful"));
}

TPasswordStrength PasswordStrength(const QString& password)
{
    // Among the passwords most often used; each is tried first by anyone who guesses.
    static const QStringList common {
        QStringLiteral("password"), QStringLiteral("passwort"), QStringLiteral("qwerty"),   QStringLiteral("qwertz"),
        QStringLiteral("azerty"),   QStringLiteral("letmein"),  QStringLiteral("iloveyou"), QStringLiteral("welcome"),
        QStringLiteral("monkey"),   QStringLiteral("dragon"),   QStringLiteral("sunshine"), QStringLiteral("princess"),
        QStringLiteral("football"), QStringLiteral("baseball"), QStringLiteral("abc123"),   QStringLiteral("111111"),
        QStringLiteral("123123"),   QStringLiteral("secret"),   QStringLiteral("android"),  QStringLiteral("keystore")
    };
    const QString lower = password.toLower();
    for (const QString& word : common) {
        // A common word counts only with fewer than four extra characters: "Password1" (9 < 8 + 4)
        // is Weak, while "mypassword#77x" (14 characters) is judged by its bits.
        if (lower.contains(word) && password.size() < word.size() + 4) {
            return TPasswordStrength::Weak;
        }
    }
    bool lowers = false;
    bool uppers = false;
    bool digits = false;
    bool symbols = false;
    bool others = false;
    double length = 0;
    for (qsizetype i = 0; i < password.size(); ++i) {
        const char16_t c = password.at(i).unicode();
        lowers = lowers || (c >= u'a' && c <= u'z');
        uppers = uppers || (c >= u'A' && c <= u'Z');
        digits = digits || (c >= u'0' && c <= u'9');
        symbols = symbols || (c >= 0x20 && c < 0x7f && !password.at(i).isLetterOrNumber());
        others = others || c >= 0x80;
        // A character that differs by at most 1 from the one before (as in "aaaa" or "abcd") adds
        // only 0.25 to length; the first one always adds 1.
        const int step = i > 0 ? int(c) - int(password.at(i - 1).unicode()) : 2;
        length += step >= -1 && step <= 1 ? 0.25 : 1.0;
    }
    // Each class present adds its alphabet size; any character from U+0080 on adds 100 at once.
    const int pool
        = (lowers ? 26 : 0) + (uppers ? 26 : 0) + (digits ? 10 : 0) + (symbols ? 33 : 0) + (others ? 100 : 0);
    // "Kx9!mQ2z" has 8 unrelated characters from a pool of 95: 8 × 6.57 is about 52.6 bits, so
    // Good. "abcd" gives 1.75 × 4.70, about 8.2, so Weak. An empty password has pool 0 and is
    // Weak.
    const double bits = pool > 1 ? length * std::log2(double(pool)) : 0.0;
    if (bits < 36) {
        return TPasswordStrength::Weak;
    }
    if (bits < 50) {
        return TPasswordStrength::Fair;
    }
    return bits < 70 ? TPasswordStrength::Good : TPasswordStrength::Strong;
}

TKeyTool::TKeyTool()
    : m_keyRootPath(GetUserDataFolder() + QStringLiteral("Keys/"))
    , m_toolPath(ToolsFolder())
{
    ForceDirectories(m_keyRootPath);
}

QString TKeyTool::DistinguishedName() const
{
    // Each field follows its label, and the whole text ends with a space.
    return QStringLiteral("CN = ") + m_CreatorName + QStringLiteral(" OU = ") + m_OrganizationalUnit
        + QStringLiteral(" O = ") + m_Organizational + QStringLiteral(" L = ") + m_CityOrLocality
        + QStringLiteral(" ST = ") + m_StateOrProvince + QStringLiteral(" C = ") + m_CountryCode + QLatin1Char(' ');
}

// passwords: the values of -storepass, -keypass and -new, in that order, as far as the command uses them.
QString TKeyTool::runKeyTool(const QStringList& arguments, const QStringList& passwords) const
{
    // Passwords map by position to the three variables; extra ones are ignored, and missing ones
    // leave their variables unset.
    static const QString variables[] = { StorePasswordVariable, KeyPasswordVariable, NewPasswordVariable };
    QList<std::pair<QString, QString>> environment;
    for (qsizetype i = 0; i < passwords.size() && i < 3; ++i) {
        environment.append({ variables[i], passwords[i] });
    }
    // A timeout becomes the tool's own message; TStopped and other errors reach the caller
    // unchanged.
    try {
        return RunJavaTool(QStringLiteral("KeyTool.jar"), arguments, environment, m_stop);
    } catch (const TToolTimedOut& timedOut) {
        RaiseMessage(msgToolTimedOut, { QStringLiteral("KeyTool.jar"), timedOut.seconds() });
    }
}

QString TKeyTool::listKeystore(const QString& name, const QString& password) const
{
    return runKeyTool({ QStringLiteral("-list"), QStringLiteral("-keystore"), name, QStringLiteral("-storepass:env"),
                        StorePasswordVariable },
                      { password });
}

void TKeyTool::CreateKey(const QString& alias)
{
    // Without an alias, the key is named after the keystore file without its extension, in lower
    // case.
    m_KeyName = alias.isEmpty() ? FileNameWithoutExt(m_KeyPath).toLower() : alias;
    // Validity is in years of 365 days: 25 gives 9125.
    const qint64 days = qint64(m_Validity) * 365;
    const QStringList arguments = { QStringLiteral("-genkey"),        QStringLiteral("-v"),
                                    QStringLiteral("-keystore"),      m_KeyPath,
                                    QStringLiteral("-alias"),         m_KeyName,
                                    QStringLiteral("-keyalg"),        QStringLiteral("RSA"),
                                    QStringLiteral("-keysize"),       QStringLiteral("2048"),
                                    QStringLiteral("-validity"),      QString::number(days),
                                    QStringLiteral("-keypass:env"),   KeyPasswordVariable,
                                    QStringLiteral("-storepass:env"), StorePasswordVariable,
                                    QStringLiteral("-dname"),         DistinguishedName() };
    // A key tool that was ended may have left part of a keystore, which would stand in the way of the next one.
    const bool existed = QFileInfo::exists(m_KeyPath);
    QString output;
    try {
        // The key password serves as both the store password and the key password.
        output = runKeyTool(arguments, { m_KeyPassword, m_KeyPassword });
    } catch (const GeneralError&) {
        // Only a file that this run created is removed; a keystore that was there before stays.
        if (!existed) {
            QFile::remove(m_KeyPath);
        }
        throw;
    }
    if (output.contains(ExceptionMark)) {
        throw GeneralError(output);
    }
}

void TKeyTool::GetKeyList(const QString& name, const QString& password, QStringList* keys)
{
    // Nothing is listed without a target list; found aliases are appended to whatever it already
    // holds.
    if (keys == nullptr) {
        return;
    }
    const QString output = listKeystore(name, password);
    QStringList lines;
    SplitString(output, QStringLiteral("\r\n"), &lines);
    // "alias, date, kind," as KeyTool.jar writes it: the alias is what stands before the date, commas and all.
    static const QRegularExpression entry(
        QStringLiteral("^(.*), \\d{4}-\\d{2}-\\d{2}, (PrivateKeyEntry|SecretKeyEntry|trustedCertEntry),$"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = entry.match(line);
        // The greedy group keeps commas inside an alias: an alias "a, b", followed by a date and
        // PrivateKeyEntry, yields "a, b".
        if (match.hasMatch()) {
            keys->append(match.captured(1));
        } else if (const qsizetype comma = line.indexOf(QLatin1Char(',')); comma >= 0) {
            keys->append(line.left(comma));
        }
    }
}

bool TKeyTool::ValidateStorePassword(const QString& name, const QString& password)
{
    const QString output = listKeystore(name, password);
    // A listing that runs without an exception means the store password opened the keystore.
    return !output.contains(ExceptionMark);
}

bool TKeyTool::ValidateKeyPassword(const QString& name, const QString& password, const QString& key,
                                   const QString& keypass)
{
    const QStringList arguments = { QStringLiteral("-keypasswd"),
                                    QStringLiteral("-alias"),
                                    key,
                                    QStringLiteral("-keypass:env"),
                                    KeyPasswordVariable,
                                    QStringLiteral("-new:env"),
                                    NewPasswordVariable,
                                    QStringLiteral("-storepass:env"),
                                    StorePasswordVariable,
                                    QStringLiteral("-keystore"),
                                    name };
    // Asks the tool to change the key password to itself (the new one equals keypass), so a
    // correct pair leaves the key as it was and a wrong one prints an exception.
    const QString output = runKeyTool(arguments, { password, keypass, keypass });
    return !output.contains(ExceptionMark);
}

TKeyExport::TKeyExport(const QString& storeFile, const QString& storePassword, const QString& keyName,
                       const QString& keyPassword, const TStopFlag* stop)
    : m_process(std::make_unique<QProcess>())
    , m_stop(stop)
    , m_storeFile(storeFile)
    , m_keyName(keyName)
{
    // A PKCS#12 store is read in this process; only one that cannot be read that way goes to
    // JarSigner.jar.
    if (IsPkcs12Keystore(storeFile)) {
        switch (ReadPkcs12Key(storeFile, storePassword, keyName, keyPassword, &m_pem)) {
        case TPkcs12Reading::Read:
            return;
        case TPkcs12Reading::WrongStorePassword:
        case TPkcs12Reading::WrongKeyPassword:
            // Refusals are only recorded here; takePem raises them with their messages.
            m_refusal = msgWrongPassword;
            return;
        case TPkcs12Reading::UnknownAlias:
            m_refusal = msgUnknownAlias;
            return;
        case TPkcs12Reading::Damaged:
            m_refusal = msgKeystoreDamaged;
            return;
        case TPkcs12Reading::NotReadable:
            break;
        }
    }
    QProcessEnvironment environment = JavaToolEnvironment();
    environment.insert(StorePasswordVariable, storePassword);
    environment.insert(KeyPasswordVariable, keyPassword);
    const QStringList command = JavaToolCommand(
        QStringLiteral("JarSigner.jar"),
        { QStringLiteral("-keystore"), storeFile, QStringLiteral("-storepass:env"), StorePasswordVariable,
          QStringLiteral("-keypass:env"), KeyPasswordVariable, QStringLiteral("-exportkey"), keyName });
    // Separate channels keep the PEM on standard output apart from the report on standard error
    // that takePem shows on failure.
    m_process->setProcessEnvironment(environment);
    m_process->setWorkingDirectory(ToolsFolder());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // The export ends with this process if that process is killed.
    EndChildWithParent(*m_process);
    // Started now so that it runs while the caller does other work; it is opened read only.
    m_process->start(command.first(), command.mid(1), QIODevice::ReadOnly);
}

TKeyExport::~TKeyExport()
{
    // An export that nobody took is killed, then waited for so that the process ends before the
    // object does.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

QByteArray TKeyExport::takePem()
{
    if (m_refusal == msgWrongPassword) {
        RaiseMessage(msgWrongPassword);
    }
    if (m_refusal == msgUnknownAlias) {
        RaiseMessage(msgUnknownAlias, { m_storeFile, m_keyName });
    }
    if (m_refusal == msgKeystoreDamaged) {
        RaiseMessage(msgKeystoreDamaged, { m_storeFile });
    }
    if (!m_pem.isEmpty()) {
        return m_pem;
    }
    // The export may have ended already (an event was handled meanwhile): waitForStarted and waitForFinished
    // then answer false although it succeeded, so its end is judged by its state, not by theirs.
    // Waited for a little at a time: a stop request, or the end of the time limit, ends it.
    const QDeadlineTimer deadline(qint64(JavaToolTimeLimit()) * 1000);
    while (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(50)) {
        const bool stopped = StopRequested(m_stop);
        if (stopped || deadline.hasExpired()) {
            m_process->kill();
            // After a kill the wait has no limit, so the tool is gone before TStopped or the
            // timeout message is raised.
            m_process->waitForFinished(-1);
            if (stopped) {
                throw TStopped();
            }
            RaiseMessage(msgToolTimedOut, { QStringLiteral("JarSigner.jar"), JavaToolTimeLimit() });
        }
    }
    // Failure is a tool still running, one that never started, a crash or a nonzero exit; the
    // report is its standard error, or Qt's error text when that is empty.
    if (m_process->state() != QProcess::NotRunning || m_process->error() == QProcess::FailedToStart
        || m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0) {
        const QString report = QString::fromUtf8(m_process->readAllStandardError()).trimmed();
        RaiseMessage(msgSigningFailed, { report.isEmpty() ? m_process->errorString() : report });
    }
    // On success, the PEM is whatever the tool wrote to standard output.
    return m_process->readAllStandardOutput();
}
