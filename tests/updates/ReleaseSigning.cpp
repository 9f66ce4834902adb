/*
 * Test helpers that make RSA keys and PSS signatures with OpenSSL and build signed tokens and
 * release records for the trust tests. ReleaseSigner holds its key pair behind an opaque Key, so
 * OpenSSL types stay out of the header. DER encodings come from the i2d functions and are copied
 * out through takeDer. The free functions build record objects, Base64 and JSON text from JUCE
 * types.
 */
#include "ReleaseSigning.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace fenwa::commerce::testing
{
namespace
{
/** Takes over a DER buffer that an OpenSSL i2d_ function allocated. */
juce::MemoryBlock takeDer (unsigned char* der, int length, const char* what)
{
    // The i2d functions return a non-positive length on failure, so this check comes before any
    // copy.
    if (length <= 0 || der == nullptr)
        throw std::runtime_error (what);

    // The bytes are copied into the block, so the OpenSSL buffer can be freed right away.
    juce::MemoryBlock result (der, static_cast<size_t> (length));
    OPENSSL_free (der);
    return result;
}
} // namespace

// Owns the key pair. It is freed here even if the signer's constructor throws, because the
// already-built key member is destroyed.
struct ReleaseSigner::Key
{
    EVP_PKEY* pair = nullptr;
    ~Key() { EVP_PKEY_free (pair); }
};

ReleaseSigner::ReleaseSigner (int modulusBits)
    : key (std::make_unique<Key>())
{
    // A null result means key generation failed.
    key->pair = EVP_RSA_gen (static_cast<unsigned int> (modulusBits));

    if (key->pair == nullptr)
        throw std::runtime_error ("RSA key generation failed");
}

ReleaseSigner::~ReleaseSigner() = default;

juce::MemoryBlock ReleaseSigner::publicKeyDer() const
{
    unsigned char* der = nullptr;
    const auto length = i2d_PUBKEY (key->pair, &der);
    return takeDer (der, length, "public key encoding failed");
}

juce::MemoryBlock ReleaseSigner::rsaPublicKey() const
{
    unsigned char* der = nullptr;
    // For an RSA key this is the PKCS #1 RSAPublicKey, the content of the bit string inside
    // publicKeyDer's SubjectPublicKeyInfo.
    const auto length = i2d_PublicKey (key->pair, &der);
    return takeDer (der, length, "RSA key encoding failed");
}

juce::String ReleaseSigner::publicKeyBase64() const
{
    return base64 (publicKeyDer());
}

juce::MemoryBlock ReleaseSigner::sign (const juce::MemoryBlock& message, int saltLength) const
{
    // keyContext is filled in by EVP_DigestSignInit and owned by context, so only context is
    // freed.
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_PKEY_CTX* keyContext = nullptr;
    size_t length = 0;
    juce::MemoryBlock signature;

    // The first EVP_DigestSign, with a null buffer, only reports an upper bound on the length. The
    // block is sized to that bound, signed into, and trimmed to the actual length afterwards. The
    // comma expression keeps setSize inside the && chain. Salt lengths go to OpenSSL unchanged, so
    // its special negative values work too.
    const bool ok = context != nullptr
        && EVP_DigestSignInit (context, &keyContext, EVP_sha256(), nullptr, key->pair) == 1
        && EVP_PKEY_CTX_set_rsa_padding (keyContext, RSA_PKCS1_PSS_PADDING) > 0
        && EVP_PKEY_CTX_set_rsa_mgf1_md (keyContext, EVP_sha256()) > 0
        && EVP_PKEY_CTX_set_rsa_pss_saltlen (keyContext, saltLength) > 0
        && EVP_DigestSign (context, nullptr, &length,
                           static_cast<const unsigned char*> (message.getData()), message.getSize()) == 1
        && (signature.setSize (length), true)
        && EVP_DigestSign (context, static_cast<unsigned char*> (signature.getData()), &length,
                           static_cast<const unsigned char*> (message.getData()), message.getSize()) == 1;

    // Freed on both outcomes, before any throw.
    EVP_MD_CTX_free (context);

    if (! ok)
        throw std::runtime_error ("signing failed");

    signature.setSize (length);
    return signature;
}

juce::String ReleaseSigner::token (const juce::String& payloadText, int saltLength) const
{
    const auto payload = utf8Bytes (payloadText);
    // Both halves are standard Base64 over bytes, with the payload taken as its UTF-8.
    return base64 (payload) + "." + base64 (sign (payload, saltLength));
}

const ReleaseSigner& sharedSigner()
{
    // Static, so the key is generated once per program, on first use.
    static const ReleaseSigner signer;
    return signer;
}

juce::MemoryBlock ellipticCurveKeyDer()
{
    EVP_PKEY* pair = EVP_EC_gen ("P-256");
    unsigned char* der = nullptr;
    // A failed generation gives length 0, so takeDer throws; EVP_PKEY_free accepts null.
    const auto length = pair != nullptr ? i2d_PUBKEY (pair, &der) : 0;
    EVP_PKEY_free (pair);
    return takeDer (der, length, "EC key generation failed");
}

juce::var newerRecord (const juce::String& url, juce::int64 size, const juce::String& sha256)
{
    auto* record = new juce::DynamicObject();
    record->setProperty ("schema", 1);
    record->setProperty ("product", "qorv-fenwa");
    record->setProperty ("kind", "update");
    record->setProperty ("platform", "macos-universal");
    record->setProperty ("sequence", 22);
    record->setProperty ("version", "0.3.0");
    record->setProperty ("size", size);
    record->setProperty ("url", url);
    record->setProperty ("sha256", sha256);
    return juce::var (record);
}

juce::var withProperty (const juce::var& record, const juce::Identifier& name, const juce::var& value)
{
    // clone leaves record untouched, so one record can seed many variants.
    auto copy = record.clone();

    // A void value removes the property, which lets tests build records with a field missing.
    if (value.isVoid())
        copy.getDynamicObject()->removeProperty (name);
    else
        copy.getDynamicObject()->setProperty (name, value);

    return copy;
}

juce::MemoryBlock randomBytes (size_t size, int seed)
{
    juce::MemoryBlock bytes (size);
    // The same size and seed always give the same bytes.
    juce::Random random (seed);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char> (random.nextInt (256));
    return bytes;
}

juce::String tokenAnswer (const juce::String& token)
{
    auto* answer = new juce::DynamicObject();
    answer->setProperty ("token", token);
    return toJson (juce::var (answer));
}

juce::String toJson (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

juce::String base64 (const juce::MemoryBlock& bytes)
{
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock utf8Bytes (const juce::String& text)
{
    // The byte count excludes the terminating null.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace fenwa::commerce::testing
