/*
 * Reads a PKCS12 keystore in process with OpenSSL and returns its private key and matching
 * certificate as one PEM block. read() goes in order: load the file, check the integrity MAC with
 * the store password, unpack every safe into bags, pick the shrouded key bag by alias, decrypt it
 * with the key password, then find its certificate by local key id or by key match. Each failure
 * maps to one TPkcs12Reading value. Every OpenSSL object is held by a unique_ptr with a matching
 * free function, so each early return frees what was built.
 */
#include "uPkcs12.h"

#include <QFile>

#include <memory>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace {
// Turns a plain OpenSSL free function into a unique_ptr deleter, so each owning alias below costs
// no stored pointer.
template<typename T, void (*Free)(T*)> struct TFree
{
    void operator()(T* value) const { Free(value); }
};
using TPkcs12 = std::unique_ptr<PKCS12, TFree<PKCS12, PKCS12_free>>;
using TX509 = std::unique_ptr<X509, TFree<X509, X509_free>>;
using TPkey = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TKeyInfo = std::unique_ptr<PKCS8_PRIV_KEY_INFO, TFree<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;

void freeAuthSafes(STACK_OF(PKCS7) * safes)
{
    // Frees the stack and every element in it, not only the stack.
    sk_PKCS7_pop_free(safes, PKCS7_free);
}
void freeBags(STACK_OF(PKCS12_SAFEBAG) * bags)
{
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
}
using TAuthSafes = std::unique_ptr<STACK_OF(PKCS7), TFree<STACK_OF(PKCS7), freeAuthSafes>>;
using TBags = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), TFree<STACK_OF(PKCS12_SAFEBAG), freeBags>>;

QString friendlyName(PKCS12_SAFEBAG* bag)
{
    // OpenSSL allocates the returned UTF-8 copy, so it is freed here once converted; a bag with no
    // name gives an empty string.
    char* name = PKCS12_get_friendlyname(bag);
    const QString result = QString::fromUtf8(name);
    OPENSSL_free(name);
    return result;
}

QByteArray localKeyId(const PKCS12_SAFEBAG* bag)
{
    // Empty when the bag has no local key id or holds it as a type other than an octet string;
    // read() then matches certificates by key alone.
    const ASN1_TYPE* id = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
    if (id == nullptr || id->type != V_ASN1_OCTET_STRING) {
        return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(id->value.octet_string)),
                      ASN1_STRING_length(id->value.octet_string));
}

QByteArray pemOf(EVP_PKEY* key, X509* certificate)
{
    BIO* out = BIO_new(BIO_s_mem());
    QByteArray pem;
    // The key is written as unencrypted PKCS#8, because no cipher is passed, and is followed by
    // the certificate. Any failed write leaves pem empty, which read() reports as NotReadable.
    if (out != nullptr && PEM_write_bio_PKCS8PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1
        && PEM_write_bio_X509(out, certificate) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        pem = QByteArray(data, qsizetype(size));
    }
    BIO_free(out);
    return pem;
}

TPkcs12Reading read(const QString& path, const QByteArray& storePassword, const QString& alias,
                    const QByteArray& keyPassword, QByteArray* pem)
{
    QFile file(path);
    // Files over 16 MiB are refused before reading, so an oversized file is never loaded whole
    // into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024) {
        return TPkcs12Reading::NotReadable;
    }
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const TPkcs12 store(d2i_PKCS12(nullptr, &data, long(bytes.size())));
    if (!store) {
        return TPkcs12Reading::Damaged;
    }
    // A store with no MAC skips this check, so a wrong store password then shows up only later,
    // when an encrypted safe fails to unpack.
    if (PKCS12_mac_present(store.get()) == 1
        && PKCS12_verify_mac(store.get(), storePassword.constData(), int(storePassword.size())) != 1) {
        return TPkcs12Reading::WrongStorePassword;
    }
    const TAuthSafes safes(PKCS12_unpack_authsafes(store.get()));
    if (!safes) {
        return TPkcs12Reading::NotReadable;
    }
    PKCS12_SAFEBAG* keyBag = nullptr;
    // Every safe is unpacked before searching, and the bag lists stay alive until return, because
    // keyBag and the certificate bags point into them.
    std::vector<TBags> bagLists;
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes.get(), i);
        const int type = OBJ_obj2nid(safe->type);
        // Only plain and password-encrypted safes are understood. Any other kind, or an encrypted
        // safe that the store password does not open, makes the whole file NotReadable.
        TBags bags(type == NID_pkcs7_data ? PKCS12_unpack_p7data(safe)
                       : type == NID_pkcs7_encrypted
                       ? PKCS12_unpack_p7encdata(safe, storePassword.constData(), int(storePassword.size()))
                       : nullptr);
        if (!bags) {
            return TPkcs12Reading::NotReadable;
        }
        bagLists.push_back(std::move(bags));
    }
    for (const TBags& bags : bagLists) {
        for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags.get()); ++i) {
            PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags.get(), i);
            // There is no break, so when several key bags share the alias, the last one found
            // wins.
            if (PKCS12_SAFEBAG_get_nid(bag) == NID_pkcs8ShroudedKeyBag
                && friendlyName(bag).compare(alias, Qt::CaseInsensitive) == 0) {
                keyBag = bag;
            }
        }
    }
    if (keyBag == nullptr) {
        return TPkcs12Reading::UnknownAlias;
    }
    const TKeyInfo keyInfo(PKCS12_decrypt_skey(keyBag, keyPassword.constData(), int(keyPassword.size())));
    if (!keyInfo) {
        return TPkcs12Reading::WrongKeyPassword;
    }
    const TPkey key(EVP_PKCS82PKEY(keyInfo.get()));
    if (!key) {
        return TPkcs12Reading::NotReadable;
    }
    // The key's certificate carries the key's local id; failing that, it is the one whose key matches.
    const QByteArray id = localKeyId(keyBag);
    for (const TBags& bags : bagLists) {
        for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags.get()); ++i) {
            PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags.get(), i);
            if (PKCS12_SAFEBAG_get_nid(bag) != NID_certBag) {
                continue;
            }
            const TX509 certificate(PKCS12_SAFEBAG_get1_cert(bag));
            // A certificate must match the key's local id when the key has one, and must always
            // hold the public half of the key. The first certificate passing both checks is
            // returned.
            if (certificate && (id.isEmpty() || localKeyId(bag) == id)
                && X509_check_private_key(certificate.get(), key.get()) == 1) {
                *pem = pemOf(key.get(), certificate.get());
                return pem->isEmpty() ? TPkcs12Reading::NotReadable : TPkcs12Reading::Read;
            }
        }
    }
    return TPkcs12Reading::NotReadable;
}
} // namespace

bool IsPkcs12Keystore(const QString& path)
{
    QFile file(path);
    // True only when the file opens and its first byte is 0x30; an empty or unreadable file gives
    // false.
    return file.open(QIODevice::ReadOnly) && file.read(1).startsWith('\x30');
}

TPkcs12Reading ReadPkcs12Key(const QString& path, const QString& storePassword, const QString& alias,
                             const QString& keyPassword, QByteArray* pem)
{
    QByteArray found;
    const TPkcs12Reading result = read(path, storePassword.toUtf8(), alias, keyPassword.toUtf8(), &found);
    // Drops any OpenSSL errors queued by failed calls above, so later OpenSSL users do not find
    // them.
    ERR_clear_error();
    // pem is overwritten on every result, so it ends up empty unless the result is Read.
    if (pem != nullptr) {
        *pem = found;
    }
    return result;
}
