#pragma once

#include <juce_core/juce_core.h>

namespace fenwa::commerce
{
/** Checks an RSASSA-PSS signature with OpenSSL: SHA-256 of the message, MGF1 with SHA-256 and a
    salt of exactly 32 bytes (the digest length), the only parameters the release service signs with.

    rsaPublicKey is a DER-encoded PKCS #1 RSAPublicKey and must be used up to its last byte; the
    signature must be exactly as long as the key's modulus. Returns false for any malformed input.
    Thread-safe; leaves nothing on OpenSSL's error queue. */
bool verifyRsaPssSha256 (const juce::MemoryBlock& message,
                         const juce::MemoryBlock& signature,
                         const juce::MemoryBlock& rsaPublicKey);
} // namespace fenwa::commerce
