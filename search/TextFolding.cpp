/*
 * Folds text for the tone search. Each character is decoded from UTF-8, and every malformed byte
 * becomes the replacement character. ASCII is lowercased, and characters that have a row in
 * unicodeMap are swapped for that row's replacement. forEachCharacter is the one decoding path
 * behind wellFormed, appendFolded and tokens. tokens splits the folded bytes into words and single
 * punctuation tokens, which the word lists and predicates below then classify.
 */
#include "search/TextFolding.h"

#include "search/ToneSearch.h"
#include "search/UnicodeMap.h"

#include <algorithm>
#include <cstring>

namespace fenwa
{
namespace
{
// Characters below this code point never reach the unicodeMap lookup: ASCII is folded directly,
// and the rest below it are copied unchanged.
constexpr std::uint32_t firstMappedCodePoint = 0xA0;
// Malformed input bytes become U+FFFD, one per byte.
constexpr std::uint32_t replacementCodePoint = 0xFFFD;
constexpr const char* replacementCharacter = "\xEF\xBF\xBD";

// Decodes the UTF-8 sequence at bytes[0..available) into c and returns its length,
// or returns 0 when it is malformed (bad lead byte, missing continuation, overlong
// form, surrogate, past U+10FFFF).
size_t decode (const unsigned char* bytes, size_t available, std::uint32_t& c)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
    {
        c = lead;
        return 1;
    }

    size_t length;
    std::uint32_t minimum;
    // Lead bytes 0x80..0xC1 and 0xF5..0xFF are refused here. As an example, C3 A9 takes the
    // two-byte branch: c starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9, which is at least
    // 0x80, so 2 is returned. E0 80 80 builds c = 0, which is below 0x800, so it is refused as
    // overlong.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, c = lead & 0x1Fu, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, c = lead & 0x0Fu, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, c = lead & 0x07u, minimum = 0x10000;
    else
        return 0;

    // A sequence cut off by the end of the text is malformed.
    if (available < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (bytes[i] & 0x3Fu);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Calls onCharacter (codePoint, utf8Bytes, byteCount) for each character of text;
// each malformed byte comes as U+FFFD.
template <typename OnCharacter>
void forEachCharacter (const juce::String& text, OnCharacter&& onCharacter)
{
    const auto* raw = text.toRawUTF8();
    const auto size = std::strlen (raw);
    const auto* bytes = reinterpret_cast<const unsigned char*> (raw);

    for (size_t i = 0; i < size;)
    {
        std::uint32_t c;
        // On failure only one byte is skipped, so each continuation byte after a bad lead byte is
        // also reported as malformed, giving one replacement per byte.
        if (const auto length = decode (bytes + i, size - i, c); length > 0)
        {
            onCharacter (c, raw + i, length);
            i += length;
        }
        else
        {
            // These bytes point at the shared constant, not into the text; wellFormed uses that
            // pointer to tell a malformed byte from a real U+FFFD.
            onCharacter (replacementCodePoint, replacementCharacter, std::strlen (replacementCharacter));
            ++i;
        }
    }
}

// This is a binary search, so unicodeMap must be sorted by ascending codePoint; it returns nullptr
// when c has no row.
const UnicodeMapRow* findRow (std::uint32_t c)
{
    const auto row = std::lower_bound (unicodeMap.begin(), unicodeMap.end(), c,
                                       [] (const UnicodeMapRow& r, std::uint32_t value) { return r.codePoint < value; });
    return row != unicodeMap.end() && row->codePoint == c ? &*row : nullptr;
}

bool isWordByte (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isPunctuationTokenByte (char c)
{
    return c == '\n' || c == '!' || c == ',' || c == '.' || c == ';';
}
} // namespace

juce::String ToneSearch::normalize (const juce::String& text)
{
    std::string folded;
    folding::appendFolded (text, folded);
    return juce::String::fromUTF8 (folded.data(), static_cast<int> (folded.size()));
}

namespace folding
{
// Makes a second pass only when the first finds a malformed byte, rebuilding the text from each
// character's bytes with the replacements included.
juce::String wellFormed (const juce::String& text)
{
    // Only a malformed byte is reported with the replacement's own bytes; a U+FFFD
    // that the text itself holds points into the text.
    bool malformed = false;
    forEachCharacter (text, [&malformed] (std::uint32_t, const char* bytes, size_t)
                      { malformed = malformed || bytes == replacementCharacter; });
    if (! malformed)
        return text;

    std::string repaired;
    forEachCharacter (text, [&] (std::uint32_t, const char* bytes, size_t length) { repaired.append (bytes, length); });
    return juce::String::fromUTF8 (repaired.data(), static_cast<int> (repaired.size()));
}

void appendFolded (const juce::String& text, std::string& out)
{
    forEachCharacter (text, [&out] (std::uint32_t c, const char* bytes, size_t length)
                      {
                          // ASCII A..Z gain 32 to become a..z. Unmapped characters, including
                          // 0x80..0x9F, keep their original bytes.
                          if (c < 0x80)
                              out += static_cast<char> (c >= 'A' && c <= 'Z' ? c + 32 : c);
                          else if (const auto* row = c >= firstMappedCodePoint ? findRow (c) : nullptr)
                              out += row->replacement; // final: never looked up again
                          else
                              out.append (bytes, length);
                      });
}

// As an example, "Warm, BRIGHT tone!" gives the tokens warm , bright tone ! because spaces and
// other non-word bytes only end a word.
juce::StringArray tokens (const juce::String& text)
{
    std::string folded;
    appendFolded (text, folded);

    // Every byte of a multi-byte UTF-8 sequence is >= 0x80, so scanning bytes
    // separates at non-ASCII characters exactly as scanning code points would.
    juce::StringArray result;
    size_t wordStart = 0;
    size_t wordLength = 0;

    const auto flushWord = [&]
    {
        if (wordLength > 0)
            result.add (juce::String::fromUTF8 (folded.data() + wordStart, static_cast<int> (wordLength)));
        wordLength = 0;
    };

    for (size_t i = 0; i < folded.size(); ++i)
    {
        const char c = folded[i];
        if (isWordByte (c))
        {
            if (wordLength == 0)
                wordStart = i;
            ++wordLength;
            continue;
        }

        flushWord();
        if (isPunctuationTokenByte (c))
            result.add (juce::String::charToString (static_cast<juce::juce_wchar> (c)));
    }
    flushWord();
    return result;
}

// Built on the first call and shared after that; the words are lowercase ASCII, the same form that
// tokens() produces.
const juce::StringArray& stopWords()
{
    static const juce::StringArray words = juce::StringArray::fromTokens (
        "a an the for to of and with in i za sa na u ton tone sound zvuk zelim want guitar gitaru koji that with mi please molim me",
        false);
    return words;
}

const juce::StringArray& negationWords()
{
    static const juce::StringArray words { "no", "not", "without", "bez", "nema", "ni", "ne" };
    return words;
}

const juce::StringArray& resetWords()
{
    static const juce::StringArray words { "but", "ali", "with", "sa" };
    return words;
}

// Checking only the first character is enough for output of tokens(), since each token is either a
// run of word bytes or one punctuation byte.
bool isWordToken (const juce::String& token)
{
    const auto first = token[0];
    return (first >= 'a' && first <= 'z') || (first >= '0' && first <= '9');
}

bool isNegationWord (const juce::String& token)
{
    return negationWords().contains (token);
}

bool isResetWord (const juce::String& token)
{
    return resetWords().contains (token);
}

bool contentWord (const juce::String& token)
{
    return isWordToken (token) && ! stopWords().contains (token) && ! negationWords().contains (token)
           && ! resetWords().contains (token);
}
} // namespace folding
} // namespace fenwa
