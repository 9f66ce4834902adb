#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace fenwa::commerce::testing
{
/** A throwaway RSA key pair made at run time, signing release records the way the release
    service does (RSASSA-PSS, SHA-256, MGF1-SHA-256), with a chosen salt length. */
class ReleaseSigner
{
public:
    explicit ReleaseSigner (int modulusBits = 2048);
    ~ReleaseSigner();

    /** DER SubjectPublicKeyInfo of the public half, and its Base64 text. */
    juce::MemoryBlock publicKeyDer() const;
    juce::String publicKeyBase64() const;

    /** The PKCS #1 RSAPublicKey inside the SubjectPublicKeyInfo. */
    juce::MemoryBlock rsaPublicKey() const;

    juce::MemoryBlock sign (const juce::MemoryBlock& message, int saltLength = 32) const;

    /** "Base64(payload).Base64(signature)" over the UTF-8 bytes of payloadText. */
    juce::String token (const juce::String& payloadText, int saltLength = 32) const;

private:
    struct Key;
    std::unique_ptr<Key> key;
};

/** The one signer shared by a test program (key generation takes a moment). */
const ReleaseSigner& sharedSigner();

/** DER SubjectPublicKeyInfo of a throwaway P-256 elliptic-curve key. */
juce::MemoryBlock ellipticCurveKeyDer();

/** A record that passes every check for build sequence 21: version 0.3.0, sequence 22. */
juce::var newerRecord (const juce::String& url = "https://updates.example.com/Fenwa-0.3.0-Setup.pkg",
                       juce::int64 size = 1000,
                       const juce::String& sha256 = juce::String::repeatedString ("ab", 32));

/** Where the service asks for the latest release, and where the test release's installer lies. */
inline constexpr const char* latestPath = "/releases/latest?product=fenwa&platform=macos";
inline constexpr const char* installerPath = "/downloads/Fenwa-0.3.0-Setup.pkg";

/** size bytes from a generator seeded with seed: not all alike, so that a flipped bit or a shifted
    byte shows. */
juce::MemoryBlock randomBytes (size_t size, int seed);

/** The service's answer that carries a token: {"token": token}. */
juce::String tokenAnswer (const juce::String& token);

/** A deep copy of record with one property replaced (or removed, when value is void). */
juce::var withProperty (const juce::var& record, const juce::Identifier& name, const juce::var& value);

juce::String toJson (const juce::var& value);
juce::String base64 (const juce::MemoryBlock& bytes);
juce::MemoryBlock utf8Bytes (const juce::String& text);
} // namespace fenwa::commerce::testing
