/*
 * Google Test cases for the update trust code: strict Base64 decoding, extracting the RSA key from
 * a SubjectPublicKeyInfo block, RSA-PSS signature checks, token verification and the field checks
 * of a release record. Keys, signatures and records come from the shared signer and the
 * ReleaseSigning helpers. Most tests run a table of named cases in which each malformed input must
 * give an empty or void result. OpenSSL's error queue is checked afterwards, so refusals must
 * leave nothing queued.
 */
#include "updates/OpenSslSignature.h"
#include "updates/Trust.h"

#include "ReleaseSigning.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <vector>

using namespace fenwa::commerce;
using namespace fenwa::commerce::testing;

namespace
{
// Each int is truncated to one byte, so raw DER bytes can be listed as plain numbers.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto value : values)
    {
        const auto byte = static_cast<char> (value);
        block.append (&byte, 1);
    }

    return block;
}

// Gives the same record text on every call, so tokens signed over it can be compared.
juce::String recordText()
{
    return toJson (newerRecord());
}

/** A signed token whose payload is text padded with spaces to exactly payloadBytes bytes. */
juce::String paddedToken (const juce::String& text, int payloadBytes)
{
    // Pads with spaces counted in UTF-8 bytes. For example, a 300-byte record padded to 4096 bytes
    // gets 3796 spaces. Trailing spaces leave the JSON valid.
    return sharedSigner().token (text + juce::String::repeatedString (" ", payloadBytes - static_cast<int> (text.getNumBytesAsUTF8())));
}

juce::String withPart (const juce::String& token, int part, const juce::String& replacement)
{
    const auto dot = token.indexOfChar ('.');
    // The dot stays with the untouched half. With token "P.S", part 0 and "X" give "X.S", while
    // part 1 gives "P.X".
    return part == 0 ? replacement + token.substring (dot) : token.substring (0, dot + 1) + replacement;
}
} // namespace

//==============================================================================
TEST (ReleaseBase64, DecodesOnlyStrictStandardBase64)
{
    struct Case { const char* text; const char* expected; };

    const std::vector<Case> cases {
        { "TWFu", "Man" }, { "TWE=", "Ma" }, { "TQ==", "M" }, { "TWFuTWFu", "ManMan" }, { "TWFuTQ==", "ManM" },
        { "", "" },
        { "TWF", "" },        // group cut short
        { "TQ=", "" },
        { "=QQQ", "" },       // fill in the first two places
        { "T=QQ", "" },
        { "TQ=A", "" },       // fill only at the very end
        { "TQ==TWFu", "" },
        { "TW\nFu", "" },     // line break
        { "TW-u", "" },       // URL-safe alphabet
        { "TW_u", "" },
        { "TWFu ", "" },
        { "TW\xc3\xa9u", "" },
    };

    // Refused input must decode to empty, the same result as the empty input.
    for (const auto& c : cases)
    {
        const auto decoded = decodeBase64 (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (decoded.toString(), juce::String (c.expected)) << "input: " << c.text;
    }
}

TEST (ReleaseBase64, RoundTripsEveryLengthAndByte)
{
    // Compared as byte vectors: JUCE's MemoryBlock == hands the null data of two empty blocks to
    // memcmp, which the undefined behaviour sanitizer rightly stops.
    const auto bytes = [] (const juce::MemoryBlock& block) { return std::vector<char> (block.begin(), block.end()); };
    juce::MemoryBlock data;

    // Lengths 0 to 69 cover every remainder modulo 3, and so every padding form. Each length is
    // tested before its byte is appended, so the first pass checks the empty block.
    for (int length = 0; length < 70; ++length)
    {
        EXPECT_EQ (bytes (decodeBase64 (base64 (data))), bytes (data)) << "length " << length;
        // length*37+11 wraps into a char, which spreads the bytes across many values.
        const auto byte = static_cast<char> (length * 37 + 11);
        data.append (&byte, 1);
    }
}

//==============================================================================
TEST (ReleaseKeyBlock, AcceptsTheSubjectPublicKeyInfoOfAnRsaKey)
{
    const auto& signer = sharedSigner();
    EXPECT_EQ (rsaKeyFromSubjectPublicKeyInfo (signer.publicKeyDer()), signer.rsaPublicKey());
}

TEST (ReleaseKeyBlock, AcceptsLongFormLengthsOfUpToFourBytes)
{
    // Outer SEQUENCE 30 82 01 22 rewritten as 30 84 00 00 01 22.
    const auto spki = sharedSigner().publicKeyDer();
    // The rewrite below assumes the two-byte long form for the outer length, which the default key
    // size produces.
    ASSERT_EQ (static_cast<uint8_t> (spki[1]), 0x82);

    // The same length value, spread over four bytes with leading zeros.
    auto rewritten = bytes ({ 0x30, 0x84, 0x00, 0x00, static_cast<uint8_t> (spki[2]), static_cast<uint8_t> (spki[3]) });
    rewritten.append (static_cast<const char*> (spki.getData()) + 4, spki.getSize() - 4);

    EXPECT_EQ (rsaKeyFromSubjectPublicKeyInfo (rewritten), sharedSigner().rsaPublicKey());
}

TEST (ReleaseKeyBlock, RefusesMalformedBlocks)
{
    const auto spki = sharedSigner().publicKeyDer();
    const auto size = spki.getSize();

    auto changed = [&spki] (size_t index, int value)
    {
        auto copy = spki;
        copy[index] = static_cast<char> (value);
        return copy;
    };

    // Lowers the last byte of the outer length, so the declared length no longer covers the
    // content.
    auto outerShort = changed (3, static_cast<uint8_t> (spki[3]) - 1);
    auto trailing = spki;
    trailing.append ("\0", 1);
    auto bitStringUnusedBits = changed (22, 1);   // 30 82 01 22 | 30 0D <13> | 03 82 01 0F | 00 ...
    auto identifierLength = changed (5, 0x0c);
    auto otherAlgorithm = changed (16, 0x02);      // last arc of the object identifier

    struct Case { const char* name; juce::MemoryBlock block; };
    const std::vector<Case> cases {
        { "empty", {} },
        { "one byte", bytes ({ 0x30 }) },
        { "empty sequence", bytes ({ 0x30, 0x00 }) },
        { "single-byte content", bytes ({ 0x30, 0x01, 0x30 }) },
        { "not a sequence", changed (0, 0x31) },
        { "outer length one byte short", outerShort },
        { "trailing byte", trailing },
        { "long form with no length bytes", bytes ({ 0x30, 0x80 }) },
        { "long form with five length bytes", bytes ({ 0x30, 0x85, 0, 0, 0, 0, 3, 1, 2, 3 }) },
        { "length bytes past the data", bytes ({ 0x30, 0x82, 0x01 }) },
        { "identifier length 12", identifierLength },
        { "other algorithm", otherAlgorithm },
        { "unused bits in the bit string", bitStringUnusedBits },
        { "elliptic-curve key", ellipticCurveKeyDer() },
        { "bit string with only the unused-bits byte", bytes ({ 0x30, 0x12, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d,
                                                                0x01, 0x01, 0x01, 0x05, 0x00, 0x03, 0x01, 0x00 }) },
        { "no bit string", bytes ({ 0x30, 0x0f, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d,
                                    0x01, 0x01, 0x01, 0x05, 0x00 }) },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (rsaKeyFromSubjectPublicKeyInfo (c.block).isEmpty()) << c.name;

    // Every strict prefix of a valid block, from zero bytes up to one byte short, must be refused.
    for (size_t length = 0; length < size; ++length)
        EXPECT_TRUE (rsaKeyFromSubjectPublicKeyInfo (juce::MemoryBlock (spki.getData(), length)).isEmpty()) << "prefix " << length;
}

//==============================================================================
TEST (ReleaseSignature, AcceptsExactlyPssSha256WithA32ByteSalt)
{
    const auto& signer = sharedSigner();
    const auto message = utf8Bytes ("release record");

    // RSA_PSS_SALTLEN_DIGEST (-1) means the digest length, 32 bytes.
    for (const int salt : { 32, -1 })
        EXPECT_TRUE (verifySignature (message, signer.sign (message, salt), signer.publicKeyDer())) << "salt " << salt;

    // Every other salt length must fail, including ones OpenSSL accepts when signing.
    for (const int salt : { 0, 20, 31, 33, 64, -3 /* largest possible */ })
        EXPECT_FALSE (verifySignature (message, signer.sign (message, salt), signer.publicKeyDer())) << "salt " << salt;

    // Refused signatures must not leave errors queued in OpenSSL.
    EXPECT_EQ (ERR_peek_error(), 0u);
}

TEST (ReleaseSignature, RefusesChangedMessagesSignaturesAndKeys)
{
    const auto& signer = sharedSigner();
    const auto message = utf8Bytes ("release record");
    const auto signature = signer.sign (message);
    const ReleaseSigner other;

    auto flipped = signature;
    // One bit flipped in the middle of the signature.
    flipped[100] = static_cast<char> (flipped[100] ^ 0x01);

    EXPECT_FALSE (verifySignature (utf8Bytes ("release recorD"), signature, signer.publicKeyDer()));
    EXPECT_FALSE (verifySignature (message, flipped, signer.publicKeyDer()));
    EXPECT_FALSE (verifySignature (message, signature, other.publicKeyDer()));
    // One byte short of the 256-byte signature made by a 2048-bit key.
    EXPECT_FALSE (verifySignature (message, juce::MemoryBlock (signature.getData(), 255), signer.publicKeyDer()));

    // The OpenSSL layer itself: the key block must be used up and the signature match the modulus.
    auto keyWithTrailingByte = signer.rsaPublicKey();
    keyWithTrailingByte.append ("\0", 1);
    auto longerSignature = bytes ({ 0 });
    longerSignature.append (signature.getData(), signature.getSize());

    // verifyRsaPssSha256 takes the PKCS #1 key, so at this layer the SubjectPublicKeyInfo form is
    // refused.
    EXPECT_TRUE (verifyRsaPssSha256 (message, signature, signer.rsaPublicKey()));
    EXPECT_FALSE (verifyRsaPssSha256 (message, signature, keyWithTrailingByte));
    EXPECT_FALSE (verifyRsaPssSha256 (message, longerSignature, signer.rsaPublicKey()));
    EXPECT_FALSE (verifyRsaPssSha256 (message, signature, signer.publicKeyDer()));
    EXPECT_FALSE (verifyRsaPssSha256 (message, signature, {}));
    EXPECT_EQ (ERR_peek_error(), 0u);
}

//==============================================================================
TEST (ReleaseToken, GivesTheRecordOfAGenuineToken)
{
    const auto record = verifyToken (sharedSigner().token (recordText()), sharedSigner().publicKeyBase64());

    ASSERT_TRUE (record.isObject());
    EXPECT_EQ (record["version"].toString(), "0.3.0");
    EXPECT_TRUE (validUpdate (record, buildSequence));
}

TEST (ReleaseToken, RefusesEveryMalformedOrForeignToken)
{
    const auto& signer = sharedSigner();
    const auto key = signer.publicKeyBase64();
    const auto good = signer.token (recordText());
    // The two halves are split at the first dot so they can be recombined in the cases below.
    const auto goodPayload = good.upToFirstOccurrenceOf (".", false, false);
    const auto goodSignature = good.fromFirstOccurrenceOf (".", false, false);
    const auto signature = decodeBase64 (goodSignature);

    auto signedWith = [&signer] (const juce::String& text) { return signer.token (text); };
    auto recordWithText = [] (const char* replacementForSchema)
    {
        return recordText().replace ("\"schema\": 1", replacementForSchema);
    };

    // Guards the schema cases: without this text, replace would leave the record unchanged and
    // those cases would test nothing.
    ASSERT_TRUE (recordText().contains ("\"schema\": 1"));

    struct Case { const char* name; juce::String token; juce::String key; };
    // Each case breaks one rule. The rules cover token structure, the Base64 alphabet, sizes just
    // past each bound (payload 4097 bytes, token 8193 characters, key 4097 characters, signature
    // 255 or 257 bytes), a foreign key or salt, and the record's schema, product and JSON shape.
    // The last case signs bytes ending in 0xff, so the signature is genuine and only the UTF-8
    // check can refuse it.
    const std::vector<Case> cases {
        { "no dot", goodPayload + goodSignature, key },
        { "three parts", good + ".", key },
        { "empty middle part", goodPayload + ".." + goodSignature, key },
        { "signature of 255 bytes", withPart (good, 1, base64 (juce::MemoryBlock (signature.getData(), 255))), key },
        { "signature of 257 bytes", withPart (good, 1, base64 ([&] { auto s = signature; s.append ("x", 1); return s; }())), key },
        { "payload of 4097 bytes", paddedToken (recordText(), 4097), key },
        { "token over 8192 characters", good + juce::String::repeatedString ("A", 8193 - good.length()), key },
        { "key over 4096 characters", good, key + juce::String::repeatedString ("A", 4097 - key.length()) },
        { "empty key", good, {} },
        { "line break in the payload", withPart (good, 0, goodPayload.substring (0, 8) + "\n" + goodPayload.substring (8)), key },
        { "URL-safe characters", withPart (good, 1, goodSignature.replaceCharacter ('+', '-').replaceCharacter ('/', '_')), key },
        { "another key", good, ReleaseSigner().publicKeyBase64() },
        { "salt of 20 bytes", signer.token (recordText(), 20), key },
        { "schema as a floating-point number", signedWith (recordWithText ("\"schema\": 1.0")), key },
        { "schema as text", signedWith (recordWithText ("\"schema\": \"1\"")), key },
        { "schema 2", signedWith (recordWithText ("\"schema\": 2")), key },
        { "no schema", signedWith (toJson (withProperty (newerRecord(), "schema", {}))), key },
        { "product in other letter case", signedWith (toJson (withProperty (newerRecord(), "product", "Qorv-Fenwa"))), key },
        { "payload not JSON", signedWith ("release 0.3.0"), key },
        { "payload a JSON array", signedWith ("[" + recordText() + "]"), key },
        { "payload not UTF-8", [&] { auto p = utf8Bytes (recordText()); p.append ("\xff", 1); return base64 (p) + "." + base64 (signer.sign (p)); }(), key },
    };

    // The signature part is the only thing that differs in the salt case.
    ASSERT_NE (signer.token (recordText(), 20), good);
    ASSERT_EQ (goodSignature.containsAnyOf ("+/"), true) << "pick another message so that the URL-safe case changes something";

    for (const auto& c : cases)
        EXPECT_TRUE (verifyToken (c.token, c.key).isVoid()) << c.name;
}

TEST (ReleaseToken, AcceptsPayloadsUpTo4096Bytes)
{
    // The payload bound is inclusive: 4096 bytes is accepted, while 4097 is refused in the test
    // above.
    EXPECT_TRUE (verifyToken (paddedToken (recordText(), 4096), sharedSigner().publicKeyBase64()).isObject());
}

//==============================================================================
TEST (ReleaseRecord, ValidUpdateChecksEveryField)
{
    const auto good = newerRecord();

    struct Case { const char* name; juce::var record; bool valid; };
    // Cases sit on both sides of each bound. Numeric fields must be integers, so 22.0 and 1000.0
    // fail while a 64-bit sequence passes.
    const std::vector<Case> cases {
        { "genuine", good, true },
        { "sequence 21", withProperty (good, "sequence", 21), false },
        { "sequence 22", withProperty (good, "sequence", 22), true },
        { "sequence 64-bit", withProperty (good, "sequence", juce::int64 (5000000000)), true },
        { "sequence 22.0", withProperty (good, "sequence", 22.0), false },
        { "sequence as text", withProperty (good, "sequence", "22"), false },
        { "version of two parts", withProperty (good, "version", "0.3"), false },
        { "version of four parts", withProperty (good, "version", "0.3.0.1"), false },
        { "version with an empty part", withProperty (good, "version", "0..3"), false },
        { "version with a leading letter", withProperty (good, "version", "v0.3.0"), false },
        { "version with a suffix", withProperty (good, "version", "0.3.0-beta"), false },
        { "version with a leading zero", withProperty (good, "version", "0.03.0"), true },
        { "size 0", withProperty (good, "size", 0), false },
        { "size 536870913", withProperty (good, "size", juce::int64 (536870913)), false },
        { "size 536870912", withProperty (good, "size", juce::int64 (536870912)), true },
        { "size as a floating-point number", withProperty (good, "size", 1000.0), false },
        { "url over http", withProperty (good, "url", "http://updates.example.com/a.pkg"), false },
        { "url with @ in the path", withProperty (good, "url", "https://updates.example.com/a@b.pkg"), false },
        { "url with @ in the query", withProperty (good, "url", "https://updates.example.com/a.pkg?u=a@b"), false },
        { "url without host", withProperty (good, "url", "https://"), false },
        { "url with only a port", withProperty (good, "url", "https://:443/a.pkg"), false },
        { "sha256 in upper case", withProperty (good, "sha256", juce::String::repeatedString ("AB", 32)), false },
        { "sha256 of 63 characters", withProperty (good, "sha256", juce::String::repeatedString ("a", 63)), false },
        { "another kind", withProperty (good, "kind", "install"), false },
        { "another platform", withProperty (good, "platform", "windows"), false },
        { "no url", withProperty (good, "url", {}), false },
        { "no size", withProperty (good, "size", {}), false },
        { "void", juce::var(), false },
        { "text", juce::var ("update"), false },
        { "array", juce::var (juce::Array<juce::var> { good }), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (validUpdate (c.record, buildSequence), c.valid) << c.name;

    // A record whose sequence equals the given build sequence is not an update.
    EXPECT_FALSE (validUpdate (good, 22));
    EXPECT_STREQ (releasePlatform(), "macos-universal");
}
