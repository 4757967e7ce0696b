#pragma once

#include <QByteArray>
#include <QString>

// PKCS12 keystores (what KeyTool.jar and the JDK's key tool make by default) read in process with OpenSSL, so
// that checking and signing with them starts no Java runtime.
bool IsPkcs12Keystore(const QString& path);

enum class TPkcs12Reading
{
    Read,
    NotReadable,
    // Not even its outer structure reads: a file cut short or changed, which no tool reads either.
    Damaged,
    WrongStorePassword,
    UnknownAlias,
    WrongKeyPassword
};

// The key under alias (compared without regard to case, as Java does) and its certificate, as PEM: the private key
// (PKCS#8), then the certificate. NotReadable when OpenSSL cannot read the file at all: the Java tools may.
TPkcs12Reading ReadPkcs12Key(const QString& path, const QString& storePassword, const QString& alias,
                             const QString& keyPassword, QByteArray* pem);
