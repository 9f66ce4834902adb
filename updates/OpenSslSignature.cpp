#include "updates/OpenSslSignature.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <limits>
#include <memory>

namespace fenwa::commerce
{
namespace
{
constexpr int pssSaltLength = 32; // the SHA-256 digest length

struct KeyDeleter
{
    void operator() (EVP_PKEY* key) const noexcept { EVP_PKEY_free (key); }
};

struct DigestContextDeleter
{
    void operator() (EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free (context); }
};

using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

/** OpenSSL reports failures on a per-thread queue; a refused signature is an ordinary answer here,
    so the queue is emptied whichever way the check ends. */
struct ErrorQueueCleaner
{
    ~ErrorQueueCleaner() { ERR_clear_error(); }
};

const unsigned char* bytesOf (const juce::MemoryBlock& block)
{
    return static_cast<const unsigned char*> (block.getData());
}

KeyPtr readRsaPublicKey (const juce::MemoryBlock& der)
{
    if (der.isEmpty() || der.getSize() > static_cast<size_t> (std::numeric_limits<long>::max()))
        return {};

    const unsigned char* cursor = bytesOf (der);
    KeyPtr key { d2i_PublicKey (EVP_PKEY_RSA, nullptr, &cursor, static_cast<long> (der.getSize())) };

    // Trailing bytes after the RSAPublicKey structure make the block unacceptable.
    if (key != nullptr && cursor != bytesOf (der) + der.getSize())
        return {};

    return key;
}
} // namespace

bool verifyRsaPssSha256 (const juce::MemoryBlock& message,
                         const juce::MemoryBlock& signature,
                         const juce::MemoryBlock& rsaPublicKey)
{
    const ErrorQueueCleaner cleaner;

    const auto key = readRsaPublicKey (rsaPublicKey);

    if (key == nullptr || EVP_PKEY_get_base_id (key.get()) != EVP_PKEY_RSA)
        return false;

    const auto modulusBytes = EVP_PKEY_get_size (key.get());

    if (modulusBytes <= 0 || signature.getSize() != static_cast<size_t> (modulusBytes))
        return false;

    DigestContextPtr context { EVP_MD_CTX_new() };

    if (context == nullptr)
        return false;

    // The key context belongs to the digest context and is freed with it.
    EVP_PKEY_CTX* keyContext = nullptr;

    if (EVP_DigestVerifyInit (context.get(), &keyContext, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding (keyContext, RSA_PKCS1_PSS_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md (keyContext, EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set_rsa_pss_saltlen (keyContext, pssSaltLength) <= 0)
        return false;

    return EVP_DigestVerify (context.get(),
                             bytesOf (signature), signature.getSize(),
                             bytesOf (message), message.getSize()) == 1;
}
} // namespace fenwa::commerce
