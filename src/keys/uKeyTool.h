#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class TStopFlag;

// The aligner below an Android SDK folder: tools/zipalign, else zipalign in the newest build-tools/<version>/
// (Debian's package puts it in build-tools/debian/). Empty when the folder is empty or holds neither.
QString FindZipalign(const QString& sdkFolder);

// Whether an aligner's output reports a verified result; upstream zipalign spells it "succesful".
bool ZipalignSucceeded(const QString& output);

// How hard a password is to guess, as far as its length and its kinds of characters tell: runs such as "aaa",
// "123" or "cba" count little, and the passwords most often used count as weak.
enum class TPasswordStrength
{
    Weak,
    Fair,
    Good,
    Strong
};
TPasswordStrength PasswordStrength(const QString& password);

// Creates keystores with one key, checks store and key passwords and lists aliases by running KeyTool.jar.
// Passwords reach the tool through its environment only, never through its command line.
class TKeyTool
{
public:
    // Creates the per-user keys folder when it is missing.
    TKeyTool();

    // Creates the keystore KeyPath() with one RSA key under the alias KeyName(), which it first sets to alias, or
    // without one to the lower-cased file name without extension; KeyPassword() protects both store and key.
    // Raises GeneralError with the tool's output when the tool reports an exception.
    void CreateKey(const QString& alias = QString());
    // Appends the aliases of keystore name to keys (not cleared first); nothing when keys is null.
    void GetKeyList(const QString& name, const QString& password, QStringList* keys);
    bool ValidateStorePassword(const QString& name, const QString& password);
    // True when keystore name opens with password and holds a key under the alias key that keypass opens.
    bool ValidateKeyPassword(const QString& name, const QString& password, const QString& key, const QString& keypass);

    // The distinguished name as handed to the tool: "CN = a OU = b O = c L = d ST = e C = f ".
    QString DistinguishedName() const;

    // Every later tool run ends once stop is requested (TStopped); a run that takes longer than the Java tools'
    // time limit is ended too, with msgToolTimedOut.
    void setStopFlag(const TStopFlag* stop) { m_stop = stop; }

    const QString& KeyPath() const { return m_KeyPath; }
    void setKeyPath(const QString& value) { m_KeyPath = value; }
    const QString& KeyName() const { return m_KeyName; }
    void setKeyName(const QString& value) { m_KeyName = value; }
    const QString& KeyPassword() const { return m_KeyPassword; }
    void setKeyPassword(const QString& value) { m_KeyPassword = value; }
    // In years.
    int Validity() const { return m_Validity; }
    void setValidity(int value) { m_Validity = value; }
    const QString& CreatorName() const { return m_CreatorName; }
    void setCreatorName(const QString& value) { m_CreatorName = value; }
    const QString& OrganizationalUnit() const { return m_OrganizationalUnit; }
    void setOrganizationalUnit(const QString& value) { m_OrganizationalUnit = value; }
    const QString& Organizational() const { return m_Organizational; }
    void setOrganizational(const QString& value) { m_Organizational = value; }
    const QString& CityOrLocality() const { return m_CityOrLocality; }
    void setCityOrLocality(const QString& value) { m_CityOrLocality = value; }
    const QString& StateOrProvince() const { return m_StateOrProvince; }
    void setStateOrProvince(const QString& value) { m_StateOrProvince = value; }
    const QString& CountryCode() const { return m_CountryCode; }
    void setCountryCode(const QString& value) { m_CountryCode = value; }

private:
    QString runKeyTool(const QStringList& arguments, const QStringList& passwords) const;
    QString listKeystore(const QString& name, const QString& password) const;

    const TStopFlag* m_stop = nullptr;
    QString m_keyRootPath;
    QString m_toolPath;
    QString m_KeyPath;
    QString m_KeyName;
    QString m_KeyPassword;
    int m_Validity = 25;
    QString m_CreatorName;
    QString m_OrganizationalUnit;
    QString m_Organizational;
    QString m_CityOrLocality;
    QString m_StateOrProvince;
    QString m_CountryCode;
};

// Reads the signing key and its certificates out of a keystore: a PKCS12 one in process, any other (JKS) with
// JarSigner.jar -exportkey, PEM through a pipe, never a file. The tool starts with the object, so that the Java
// runtime starts while a build goes on; the key is asked for when the build signs.
class TKeyExport
{
public:
    // The export ends once stop is requested, or after the Java tools' time limit.
    TKeyExport(const QString& storeFile, const QString& storePassword, const QString& keyName,
               const QString& keyPassword, const TStopFlag* stop = nullptr);
    ~TKeyExport();
    TKeyExport(const TKeyExport&) = delete;
    TKeyExport& operator=(const TKeyExport&) = delete;

    // Waits for the tool; raises GeneralError with its report when it failed.
    QByteArray takePem();

private:
    std::unique_ptr<QProcess> m_process;
    const TStopFlag* m_stop;
    QString m_storeFile;
    QString m_keyName;
    QByteArray m_pem;
    int m_refusal = 0;
};
