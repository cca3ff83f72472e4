// OpenSSL for the stand-in, loaded on first use: on a Mac the Security framework costs the
// program nothing at launch, so the simulated one must not add a library load to every start.
// Each name below stands for the OpenSSL function of the same name within Sorvane::Standin.
#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>

namespace Sorvane::Standin {

// The address of OpenSSL's function `name`; the library is opened by the first call. A
// library or function that cannot be found ends the process with a message.
void* CryptoFunction(const char* name);

template <typename F>
class CryptoCall;

template <typename R, typename... A>
class CryptoCall<R(A...)> {
public:
    explicit constexpr CryptoCall(const char* name) : name_(name) {}

    R operator()(A... args) const {
        void* function = function_.load(std::memory_order_acquire);
        if (function == nullptr) {
            function = CryptoFunction(name_);
            function_.store(function, std::memory_order_release);
        }
        return reinterpret_cast<R (*)(A...)>(function)(args...);
    }

private:
    const char* name_;
    mutable std::atomic<void*> function_{nullptr};
};

#define SORVANE_CRYPTO_CALL(name) inline const CryptoCall<decltype(::name)> name{#name};
SORVANE_CRYPTO_CALL(ASN1_OBJECT_free)
SORVANE_CRYPTO_CALL(ASN1_STRING_to_UTF8)
SORVANE_CRYPTO_CALL(ASN1_TIME_to_tm)
SORVANE_CRYPTO_CALL(BIO_free)
SORVANE_CRYPTO_CALL(BIO_new_mem_buf)
SORVANE_CRYPTO_CALL(CRYPTO_free)
SORVANE_CRYPTO_CALL(EVP_DigestSign)
SORVANE_CRYPTO_CALL(EVP_DigestSignInit)
SORVANE_CRYPTO_CALL(EVP_DigestVerify)
SORVANE_CRYPTO_CALL(EVP_DigestVerifyFinal)
SORVANE_CRYPTO_CALL(EVP_DigestVerifyInit)
SORVANE_CRYPTO_CALL(EVP_DigestVerifyUpdate)
SORVANE_CRYPTO_CALL(EVP_MD_CTX_free)
SORVANE_CRYPTO_CALL(EVP_MD_CTX_new)
SORVANE_CRYPTO_CALL(EVP_PKEY_free)
SORVANE_CRYPTO_CALL(EVP_sha256)
SORVANE_CRYPTO_CALL(OBJ_txt2obj)
SORVANE_CRYPTO_CALL(PEM_read_bio_PUBKEY)
SORVANE_CRYPTO_CALL(PEM_read_bio_X509)
SORVANE_CRYPTO_CALL(X509_NAME_ENTRY_get_data)
SORVANE_CRYPTO_CALL(X509_NAME_get_entry)
SORVANE_CRYPTO_CALL(X509_NAME_get_index_by_NID)
SORVANE_CRYPTO_CALL(X509_free)
SORVANE_CRYPTO_CALL(X509_get0_notAfter)
SORVANE_CRYPTO_CALL(X509_get0_notBefore)
SORVANE_CRYPTO_CALL(X509_get0_serialNumber)
SORVANE_CRYPTO_CALL(X509_get_ext_by_OBJ)
SORVANE_CRYPTO_CALL(X509_get_issuer_name)
SORVANE_CRYPTO_CALL(X509_get_pubkey)
SORVANE_CRYPTO_CALL(X509_get_subject_name)
SORVANE_CRYPTO_CALL(X509_verify)
SORVANE_CRYPTO_CALL(d2i_X509)
SORVANE_CRYPTO_CALL(i2d_ASN1_INTEGER)
SORVANE_CRYPTO_CALL(i2d_X509)
SORVANE_CRYPTO_CALL(i2d_X509_NAME)
#undef SORVANE_CRYPTO_CALL

}  // namespace Sorvane::Standin
