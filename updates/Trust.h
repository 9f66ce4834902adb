#pragma once

#include <juce_core/juce_core.h>

namespace fenwa::commerce
{
/** The running build's own release sequence number; only records with a greater "sequence" are newer. */
constexpr int buildSequence = 21;

/** Input limits, checked before any decoding or cryptography. */
constexpr int maxTokenLength = 8192;
constexpr int maxPublicKeyLength = 4096;
constexpr size_t maxPayloadBytes = 4096;
constexpr size_t signatureBytes = 256;
constexpr juce::int64 maxInstallerBytes = 536870912; // 512 MiB

/** The release record of a signed token ("Base64(payload).Base64(signature)") when the signature is
    genuine under the given key (Base64 of a DER SubjectPublicKeyInfo holding an RSA key) and the
    payload is a record of this product; a void value otherwise. */
juce::var verifyToken (const juce::String& token, const juce::String& publicKeyBase64);

/** The platform name of this build's installers as the release service knows it. */
const char* releasePlatform();

/** True when the record describes a usable update newer than currentSequence. String checks and
    one URL parse only: cheap enough to poll from the user interface. */
bool validUpdate (const juce::var& record, int currentSequence);

/** Checks a DER SubjectPublicKeyInfo by hand (an rsaEncryption key and nothing around it) and
    verifies an RSASSA-PSS SHA-256 signature of message with the RSA key inside it. */
bool verifySignature (const juce::MemoryBlock& message,
                      const juce::MemoryBlock& signature,
                      const juce::MemoryBlock& publicKeyDer);

/** The inner PKCS #1 RSAPublicKey of a DER SubjectPublicKeyInfo, when the block passes every
    structural check; an empty block otherwise. */
juce::MemoryBlock rsaKeyFromSubjectPublicKeyInfo (const juce::MemoryBlock& publicKeyDer);

/** Strict standard Base64 (RFC 4648 alphabet, "=" fill only at the end, groups of four); an empty
    block for any text that is not exactly that. */
juce::MemoryBlock decodeBase64 (const juce::String& text);
} // namespace fenwa::commerce
