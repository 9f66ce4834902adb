/*
 * Checks signed release records for the update feature: a token of two Base64 halves is decoded,
 * the RSA key is pulled out of a DER SubjectPublicKeyInfo, and the payload's signature is checked
 * before its JSON is parsed. verifyToken runs that chain and returns the parsed record or a void
 * var. validUpdate is then applied separately to that record to decide whether it names a newer
 * installer for this platform. Decoding and DER parsing are done by hand with bounds checks at
 * each step. Only the signature check itself is handed to verifyRsaPssSha256.
 */
#include "updates/Trust.h"

#include "updates/OpenSslSignature.h"

#include <cstdint>
#include <cstring>

namespace fenwa::commerce
{
namespace
{
// Returns the 0 to 63 value of a standard Base64 character, or -1 for anything else, including
// '=', so a fill character in a data position makes decodeBase64 fail.
int base64Value (juce::juce_wchar c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<int> (c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<int> (c - 'a') + 26;
    if (c >= '0' && c <= '9') return static_cast<int> (c - '0') + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// A value parsed from a fractional JSON number such as 1.0 is not an int, so "schema": 1.0 is
// rejected.
bool isIntegerValue (const juce::var& value)
{
    return value.isInt() || value.isInt64();
}

bool isDigitsOnly (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// Requires exactly three non-empty all-digit parts: "1.2.3" and "01.20.3" pass, while "1.2",
// "1..3" and "1.2.3-beta" fail.
bool isReleaseVersion (const juce::String& version)
{
    juce::StringArray parts;
    int start = 0;

    for (;;)
    {
        const auto dot = version.indexOfChar (start, '.');
        parts.add (version.substring (start, dot < 0 ? version.length() : dot));

        if (dot < 0)
            break;

        start = dot + 1;
    }

    if (parts.size() != 3)
        return false;

    for (const auto& part : parts)
        if (! isDigitsOnly (part))
            return false;

    return true;
}

bool isDownloadAddress (const juce::String& url)
{
    return url.startsWith ("https://")
        && ! url.containsChar ('@')
        && juce::URL (url).getDomain().isNotEmpty();
}

/** A cursor over a DER block that reads tags and length fields without ever leaving the block. */
class DerReader
{
public:
    // The reader keeps pos at or below size in every method, so remaining() never wraps.
    explicit DerReader (const juce::MemoryBlock& block)
        : bytes (static_cast<const std::uint8_t*> (block.getData())), size (block.getSize())
    {
    }

    size_t position() const { return pos; }
    size_t remaining() const { return size - pos; }
    const std::uint8_t* current() const { return bytes + pos; }

    /** Consumes one byte that must equal tag. */
    bool expectTag (std::uint8_t tag)
    {
        if (pos >= size || bytes[pos] != tag)
            return false;

        ++pos;
        return true;
    }

    /** Short form (one byte below 0x80) or long form (0x80 plus 1 to 4 big-endian length bytes). */
    bool readLength (std::uint64_t& length)
    {
        if (pos >= size)
            return false;

        const auto first = bytes[pos++];

        if (first < 0x80)
        {
            length = first;
            return true;
        }

        const auto count = static_cast<size_t> (first & 0x7f);

        // Checking count against remaining() before the loop means the length bytes are never read
        // past the block; at most four bytes keeps any length below 2^32.
        if (count == 0 || count > 4 || count > remaining())
            return false;

        length = 0;

        for (size_t i = 0; i < count; ++i)
            length = (length << 8) | bytes[pos++];

        return true;
    }

    bool skip (std::uint64_t count)
    {
        if (count > remaining())
            return false;

        pos += static_cast<size_t> (count);
        return true;
    }

private:
    const std::uint8_t* bytes;
    size_t size;
    size_t pos = 0;
};

const std::uint8_t rsaEncryptionIdentifier[13] = {
    0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01, // 1.2.840.113549.1.1.1
    0x05, 0x00                                                        // NULL parameters
};
} // namespace

juce::MemoryBlock decodeBase64 (const juce::String& text)
{
    const auto length = text.length();

    // Empty text passes this check and skips the loop, giving an empty block, which callers treat
    // as failure.
    if (length % 4 != 0)
        return {};

    juce::MemoryBlock result;
    result.ensureSize (static_cast<size_t> (length / 4 * 3));
    size_t written = 0;
    auto cursor = text.getCharPointer();

    for (int group = 0; group < length / 4; ++group)
    {
        juce::juce_wchar chars[4];

        for (auto& c : chars)
            c = cursor.getAndAdvance();

        const bool lastGroup = group == length / 4 - 1;
        // A group such as "TW=E", where '=' sits only in the third position, is neither kind of
        // fill and is rejected when '=' maps to -1. Example: "TWE=" is oneFill with values 19, 22,
        // 4, 0, giving the two bytes 77 and 97.
        const bool twoFill = chars[2] == '=' && chars[3] == '=';
        const bool oneFill = chars[2] != '=' && chars[3] == '=';

        // Fill is legal only in the final group.
        if ((twoFill || oneFill) && ! lastGroup)
            return {};

        int values[4] = { base64Value (chars[0]), base64Value (chars[1]),
                          twoFill ? 0 : base64Value (chars[2]),
                          (twoFill || oneFill) ? 0 : base64Value (chars[3]) };

        for (auto value : values)
            if (value < 0)
                return {};

        const auto bits = (static_cast<std::uint32_t> (values[0]) << 18) | (static_cast<std::uint32_t> (values[1]) << 12)
                        | (static_cast<std::uint32_t> (values[2]) << 6) | static_cast<std::uint32_t> (values[3]);
        const std::uint8_t decoded[3] = { static_cast<std::uint8_t> (bits >> 16),
                                          static_cast<std::uint8_t> (bits >> 8),
                                          static_cast<std::uint8_t> (bits) };
        const size_t count = twoFill ? 1 : (oneFill ? 2 : 3);

        result.copyFrom (decoded, static_cast<int> (written), count);
        written += count;
    }

    result.setSize (written);
    return result;
}

juce::MemoryBlock rsaKeyFromSubjectPublicKeyInfo (const juce::MemoryBlock& publicKeyDer)
{
    DerReader reader (publicKeyDer);

    // The outer SEQUENCE covers the whole block, no more and no less.
    std::uint64_t sequenceLength = 0;

    // Requiring the outer length to equal what is left rejects both truncated keys and trailing
    // bytes after the SEQUENCE.
    if (publicKeyDer.getSize() < 2 || ! reader.expectTag (0x30) || ! reader.readLength (sequenceLength)
        || sequenceLength < 1 || sequenceLength != reader.remaining())
        return {};

    // Its content starts with the 13-byte algorithm identifier of rsaEncryption.
    std::uint64_t identifierLength = 0;

    // The identifierLength check against remaining() keeps the memcmp inside the block, so the
    // skip that follows cannot fail.
    if (sequenceLength == 1 || ! reader.expectTag (0x30) || ! reader.readLength (identifierLength)
        || identifierLength != sizeof (rsaEncryptionIdentifier) || identifierLength > reader.remaining()
        || std::memcmp (reader.current(), rsaEncryptionIdentifier, sizeof (rsaEncryptionIdentifier)) != 0)
        return {};

    reader.skip (identifierLength);

    // Then the BIT STRING holding the key, which ends the block and has no unused bits.
    std::uint64_t bitStringLength = 0;

    // The first content byte of a BIT STRING is its unused-bit count, which must be zero; needing
    // at least two bytes leaves a non-empty key after it.
    if (! reader.expectTag (0x03) || ! reader.readLength (bitStringLength)
        || bitStringLength < 2 || bitStringLength != reader.remaining() || *reader.current() != 0)
        return {};

    reader.skip (1);
    return { reader.current(), static_cast<size_t> (bitStringLength - 1) };
}

bool verifySignature (const juce::MemoryBlock& message,
                      const juce::MemoryBlock& signature,
                      const juce::MemoryBlock& publicKeyDer)
{
    const auto rsaKey = rsaKeyFromSubjectPublicKeyInfo (publicKeyDer);
    // An empty key short-circuits, so verifyRsaPssSha256 only ever sees a block that passed the
    // structural checks.
    return ! rsaKey.isEmpty() && verifyRsaPssSha256 (message, signature, rsaKey);
}

juce::var verifyToken (const juce::String& token, const juce::String& publicKeyBase64)
{
    // The length limits are checked before any decoding, so oversized input costs no decoding or
    // cryptographic work.
    if (token.length() > maxTokenLength || publicKeyBase64.length() > maxPublicKeyLength)
        return {};

    const auto dot = token.indexOfChar ('.');

    // The token must have exactly one dot; a second dot anywhere after the first makes it invalid.
    if (dot < 0 || token.indexOfChar (dot + 1, '.') >= 0)
        return {};

    const auto payload = decodeBase64 (token.substring (0, dot));
    const auto signature = decodeBase64 (token.substring (dot + 1));
    const auto key = decodeBase64 (publicKeyBase64);

    // The signature must decode to exactly signatureBytes (256) bytes, and the payload must be
    // non-empty and at most maxPayloadBytes.
    if (payload.isEmpty() || payload.getSize() > maxPayloadBytes
        || signature.getSize() != signatureBytes || key.isEmpty())
        return {};

    // The signature is checked over the raw payload bytes before any UTF-8 or JSON handling, so
    // the parser only ever runs on signed data.
    if (! verifySignature (payload, signature, key))
        return {};

    const auto* text = static_cast<const char*> (payload.getData());

    if (! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (payload.getSize())))
        return {};

    const auto record = juce::JSON::parse (juce::String::fromUTF8 (text, static_cast<int> (payload.getSize())));

    if (! record.isObject())
        return {};

    const auto& schema = record["schema"];

    // The schema must be the integer 1 and the product field must match this product's name; any
    // other signed record is refused.
    if (! isIntegerValue (schema) || static_cast<juce::int64> (schema) != 1
        || record["product"].toString() != "qorv-fenwa")
        return {};

    return record;
}

const char* releasePlatform()
{
    return "macos-universal";
}

bool validUpdate (const juce::var& record, int currentSequence)
{
    if (! record.isObject())
        return false;

    if (record["kind"].toString() != "update" || record["platform"].toString() != releasePlatform())
        return false;

    const auto& sequence = record["sequence"];

    // Only a strictly greater sequence counts as newer: with currentSequence 21, a record with
    // sequence 21 is rejected and one with 22 passes.
    if (! isIntegerValue (sequence) || static_cast<juce::int64> (sequence) <= currentSequence)
        return false;

    if (! isReleaseVersion (record["version"].toString()))
        return false;

    const auto& size = record["size"];

    // The size must be in the range 1 to maxInstallerBytes inclusive, and non-integer sizes are
    // refused.
    if (! isIntegerValue (size) || static_cast<juce::int64> (size) < 1
        || static_cast<juce::int64> (size) > maxInstallerBytes)
        return false;

    if (! isDownloadAddress (record["url"].toString()))
        return false;

    const auto digest = record["sha256"].toString();
    // The digest must be 64 lowercase hex characters, so an uppercase digest fails.
    return digest.length() == 64 && digest.containsOnly ("0123456789abcdef");
}
} // namespace fenwa::commerce
