#pragma once

#include <QByteArray>

#include <openssl/evp.h>

// SHA-256 a piece at a time through OpenSSL, which uses the processor's SHA instructions where Qt's hash does not.
class TSha256
{
public:
    TSha256()
        : m_context(EVP_MD_CTX_new())
        , m_valid(m_context != nullptr && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1)
    {
    }
    ~TSha256() { EVP_MD_CTX_free(m_context); }
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    // False when OpenSSL could not set the digest up; nothing else then works.
    bool isValid() const { return m_valid; }

    void add(const void* data, size_t size) { EVP_DigestUpdate(m_context, data, size); }

    // The 32 bytes of the digest of all added so far; the next add starts a new digest.
    QByteArray result()
    {
        QByteArray digest(32, Qt::Uninitialized);
        EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char*>(digest.data()), nullptr);
        EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
        return digest;
    }

private:
    EVP_MD_CTX* m_context;
    bool m_valid;
};
