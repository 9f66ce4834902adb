#include "search/TextFolding.h"

#include "search/ToneSearch.h"
#include "search/UnicodeMap.h"

#include <algorithm>

namespace fenwa
{
namespace
{
constexpr std::uint32_t firstMappedCodePoint = 0xA0;
constexpr std::uint32_t replacementCharacter = 0xFFFD;

void appendUtf8 (std::uint32_t c, std::string& out)
{
    // Malformed input can decode to surrogates or values past U+10FFFF; those
    // become U+FFFD so that the folded text is always valid UTF-8.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = replacementCharacter;

    if (c < 0x80)
    {
        out += static_cast<char> (c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char> (0xC0 | (c >> 6));
        out += static_cast<char> (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char> (0xE0 | (c >> 12));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char> (0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char> (0xF0 | (c >> 18));
        out += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char> (0x80 | (c & 0x3F));
    }
}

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
void appendFolded (const juce::String& text, std::string& out)
{
    out.reserve (out.size() + static_cast<size_t> (text.getNumBytesAsUTF8()));

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = static_cast<std::uint32_t> (p.getAndAdvance());

        if (c < firstMappedCodePoint)
        {
            out += static_cast<char> (c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }

        // A row's replacement is final: it is never looked up again.
        if (const auto* row = findRow (c))
            out += row->replacement;
        else
            appendUtf8 (c, out);
    }
}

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
