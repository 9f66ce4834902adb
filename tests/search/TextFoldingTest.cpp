/*
 * Checks the folding rules that search depends on: the generated unicodeMap table,
 * ToneSearch::normalize, the folding::wellFormed and folding::tokens functions, and the fixed word
 * lists. Table tests check the table's size, order, UTF-8 validity and chosen rows. normalize
 * tests check that each row's replacement is what the full pipeline produces, and that text with
 * no row passes through unchanged. Token and word tests check how folded text is split and which
 * words count as content.
 */
#include "search/TextFolding.h"
#include "search/ToneSearch.h"
#include "search/UnicodeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace fenwa
{
namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String fromCodePoint (std::uint32_t c)
{
    return juce::String::charToString (static_cast<juce::juce_wchar> (c));
}

// Linear search over the whole table. Returns null when a code point has no row, which means it
// folds to itself or is handled by a rule.
const UnicodeMapRow* rowFor (std::uint32_t c)
{
    const auto row = std::find_if (unicodeMap.begin(), unicodeMap.end(),
                                   [c] (const UnicodeMapRow& r) { return r.codePoint == c; });
    return row != unicodeMap.end() ? &*row : nullptr;
}

// Pins the table's row count, first and last code points, 926 rows that delete their character,
// and the longest replacement of 33 UTF-8 bytes.
TEST (UnicodeMap, HasTheFiguresOfTheUnicode15Folding)
{
    EXPECT_EQ (unicodeMap.size(), 18936u);
    EXPECT_EQ (unicodeMap.front().codePoint, 0xA0u);
    EXPECT_EQ (unicodeMap.back().codePoint, 0x2FA1Du);

    const auto emptyRows = std::count_if (unicodeMap.begin(), unicodeMap.end(),
                                          [] (const UnicodeMapRow& r) { return r.replacement[0] == 0; });
    EXPECT_EQ (emptyRows, 926);

    const auto longest = std::max_element (unicodeMap.begin(), unicodeMap.end(),
                                           [] (const UnicodeMapRow& a, const UnicodeMapRow& b)
                                           { return std::strlen (a.replacement) < std::strlen (b.replacement); });
    EXPECT_EQ (longest->codePoint, 0xFDFAu);
    EXPECT_EQ (std::strlen (longest->replacement), 33u);
}

// Strictly ascending order also rules out duplicate code points, since two equal neighbours would
// fail ASSERT_LT.
TEST (UnicodeMap, IsSortedStrictlyAscendingAndReplacementsAreValidUtf8)
{
    for (size_t i = 1; i < unicodeMap.size(); ++i)
        ASSERT_LT (unicodeMap[i - 1].codePoint, unicodeMap[i].codePoint) << "row " << i;

    for (const auto& row : unicodeMap)
        ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (row.replacement, static_cast<int> (std::strlen (row.replacement))))
            << std::hex << row.codePoint;
}

struct TellingRow
{
    std::uint32_t codePoint;
    const char* replacement;
};

class UnicodeMapTellingRows : public ::testing::TestWithParam<TellingRow>
{
};

// Checks the stored row and also that normalize produces the same text when the character stands
// alone.
TEST_P (UnicodeMapTellingRows, FoldsAsDefined)
{
    const auto& expected = GetParam();
    const auto* row = rowFor (expected.codePoint);
    ASSERT_NE (row, nullptr) << std::hex << expected.codePoint;
    EXPECT_STREQ (row->replacement, expected.replacement) << std::hex << expected.codePoint;
    EXPECT_EQ (ToneSearch::normalize (fromCodePoint (expected.codePoint)), utf8 (expected.replacement));
}

INSTANTIATE_TEST_SUITE_P (
    Rows, UnicodeMapTellingRows,
    ::testing::Values (TellingRow { 0x00A0, " " }, TellingRow { 0x00BD, "1\u20442" }, TellingRow { 0x00C0, "a" },
                       TellingRow { 0x00C6, "\u00E6" }, TellingRow { 0x00DF, "ss" }, TellingRow { 0x0107, "c" },
                       TellingRow { 0x010D, "c" }, TellingRow { 0x0110, "dj" }, TellingRow { 0x0111, "dj" },
                       TellingRow { 0x0130, "i" }, TellingRow { 0x0152, "\u0153" }, TellingRow { 0x0161, "s" },
                       TellingRow { 0x017E, "z" }, TellingRow { 0x0301, "" }, TellingRow { 0x0345, "\u03B9" },
                       TellingRow { 0x03A3, "\u03C3" }, TellingRow { 0x03C2, "\u03C3" }, TellingRow { 0x0402, "dj" },
                       TellingRow { 0x0452, "dj" }, TellingRow { 0x0409, "lj" }, TellingRow { 0x0459, "lj" },
                       TellingRow { 0x040F, "dz" }, TellingRow { 0x045F, "dz" }, TellingRow { 0x0416, "z" },
                       TellingRow { 0x0436, "z" }, TellingRow { 0x0419, "\u0438" }, TellingRow { 0x1C80, "v" },
                       TellingRow { 0x1D78, "\u043D" }, TellingRow { 0x2026, "..." }, TellingRow { 0x2122, "TM" },
                       TellingRow { 0x2126, "\u03C9" }, TellingRow { 0x212B, "a" }, TellingRow { 0x2460, "1" },
                       TellingRow { 0x3000, " " }, TellingRow { 0xFB01, "fi" }, TellingRow { 0xFF10, "0" },
                       TellingRow { 0xFF21, "a" }, TellingRow { 0x2FA1D, "\U0002A600" }));

// These code points, such as the ASCII capital 0x41 or the already lower-case 0xE6, must have no
// row because they fold to themselves or are handled by a rule.
TEST (UnicodeMap, HasNoRowForCharactersThatFoldToThemselves)
{
    // Below U+00A0 only the ASCII capitals change, and they are handled by a rule.
    for (const std::uint32_t c : { 0x41u, 0x7Fu, 0x9Fu, 0xE6u, 0x153u, 0xF8u, 0x44Bu, 0x3B1u, 0x44Au })
        EXPECT_EQ (rowFor (c), nullptr) << std::hex << c;
    // A character first encoded after Unicode 15 (U+1C89 CYRILLIC CAPITAL LETTER TJE, 16.0) has no row.
    EXPECT_EQ (rowFor (0x1C89), nullptr);
}

struct FoldCase
{
    const char* text;
    const char* folded;
};

class Normalize : public ::testing::TestWithParam<FoldCase>
{
};

// Compares against the expected folded text as a whole, including spaces and punctuation.
TEST_P (Normalize, FoldsText)
{
    EXPECT_EQ (ToneSearch::normalize (utf8 (GetParam().text)), utf8 (GetParam().folded));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, Normalize,
    ::testing::Values (FoldCase { "", "" }, FoldCase { "Warm CLEAN", "warm clean" },
                       FoldCase { "\u010Cist, \u0402\u0430\u043A, \u0409\u0423\u0411\u0410\u0412", "cist, djak, ljubav" },
                       FoldCase { "Stra\u00DFe", "strasse" }, FoldCase { "\uFB01ne", "fine" },
                       // Characters without a row pass through unchanged.
                       FoldCase { "\u00E6 \u0153 \u00F8 !?.,;:'\"-()", "\u00E6 \u0153 \u00F8 !?.,;:'\"-()" },
                       // Greek and non-Serbian Cyrillic stay in their script, lower case, without marks.
                       FoldCase { "\u0386\u039B\u03A6\u0391", "\u03B1\u03BB\u03C6\u03B1" },
                       FoldCase { "\u0407\u0416\u042B\u0419", "\u0456z\u044B\u0438" },
                       // A table replacement is not folded again.
                       FoldCase { "\u2122 \U0001D400", "TM A" },
                       FoldCase { "\u0301\u0308", "" }, FoldCase { "\uFF37\uFF41\uFF52\uFF4D", "warm" },
                       // C1 controls have no row and stay two-byte characters.
                       FoldCase { "A\u0085\u009FB", "a\u0085\u009Fb" }));

TEST (Normalize, ReplacesMalformedUtf8InsteadOfFailing)
{
    // Kept byte for byte: a code point past U+10FFFF, a surrogate, a lone lead byte at the end.
    const char bytes[] = "a\xF7\xBF\xBF\xBF\xED\xA0\x80" "B\xC3";
    const auto raw = juce::String::fromUTF8 (bytes, static_cast<int> (sizeof (bytes) - 1));
    const auto folded = ToneSearch::normalize (raw);
    // normalize replaces each bad byte with U+FFFD and lowercases the rest, while wellFormed only
    // makes the text valid and keeps "B" upper case.
    EXPECT_EQ (folded, utf8 ("a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb\uFFFD"));
    EXPECT_EQ (folding::wellFormed (raw), utf8 ("a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDB\uFFFD"));
    EXPECT_EQ (folding::wellFormed (utf8 ("ok \uFFFD")), utf8 ("ok \uFFFD"));
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (folded.toRawUTF8(), static_cast<int> (folded.getNumBytesAsUTF8())));
    // The U+FFFD replacements are not word characters, so tokens keeps only the two letters.
    EXPECT_EQ (folding::tokens (raw), juce::StringArray ({ "a", "b" }));
}

TEST (Normalize, FoldsTenMegabytesOfText)
{
    juce::String huge = juce::String::repeatedString (utf8 ("\u0160UM "), 2 * 1024 * 1024);
    const auto folded = ToneSearch::normalize (huge);
    // Each repeated character folds to exactly one character, so the length is unchanged.
    EXPECT_EQ (folded.length(), huge.length());
    EXPECT_TRUE (folded.startsWith ("sum sum "));
}

struct TokenCase
{
    const char* text;
    std::vector<const char*> tokens;
};

class Tokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P (Tokens, SplitsFoldedText)
{
    juce::StringArray expected;
    for (const auto* token : GetParam().tokens)
        expected.add (token);
    EXPECT_EQ (folding::tokens (utf8 (GetParam().text)), expected) << GetParam().text;
}

// The cases show that the punctuation , ! . ; and newlines become tokens while ? ' - : are
// dropped. \r\n turns into a single newline token, and a lone \r only separates words. Characters
// outside the kept scripts, such as the folded œ or the CJK word, disappear.
INSTANTIATE_TEST_SUITE_P (
    Cases, Tokens,
    ::testing::Values (TokenCase { "Warm, not bright!", { "warm", ",", "not", "bright", "!" } },
                       TokenCase { "rock'n'roll?", { "rock", "n", "roll" } },
                       TokenCase { "A4 at 440hz", { "a4", "at", "440hz" } },
                       TokenCase { "\u0152uvre", { "uvre" } },
                       TokenCase { "\u2122", {} },
                       TokenCase { "one\ntwo", { "one", "\n", "two" } },
                       TokenCase { "one\r\ntwo\rthree", { "one", "\n", "two", "three" } },
                       TokenCase { "low-gain\tcrunch: yes.", { "low", "gain", "crunch", "yes", "." } },
                       TokenCase { "\u0427\u0418\u0421\u0422 \u0422\u041E\u041D;", { "cist", "ton", ";" } },
                       TokenCase { "warm \u6E29\u304B\u3044 \u0442\u0435\u043F\u043B\u044B\u0439", { "warm", "tepl" } },
                       TokenCase { "", {} }, TokenCase { "  \t ", {} }));

// Pins the stop-word count and its first and last entries, plus the full negation and reset lists
// in order.
TEST (WordLists, HoldTheFixedWords)
{
    EXPECT_EQ (folding::stopWords().size(), 29);
    EXPECT_EQ (folding::stopWords()[0], "a");
    EXPECT_EQ (folding::stopWords()[28], "me");
    EXPECT_EQ (folding::negationWords(), juce::StringArray ({ "no", "not", "without", "bez", "nema", "ni", "ne" }));
    EXPECT_EQ (folding::resetWords(), juce::StringArray ({ "but", "ali", "with", "sa" }));
}

TEST (ContentWord, KeepsOnlyMeaningfulWords)
{
    // Stop words, negation words, reset words, punctuation, newlines and the empty string are not
    // content. "or", "my" and digit strings count as content.
    for (const char* word : { "with", "ne", ",", "", "\n", "the", "zvuk", "ali" })
        EXPECT_FALSE (folding::contentWord (word)) << word;
    for (const char* word : { "delay", "440hz", "or", "my", "9" })
        EXPECT_TRUE (folding::contentWord (word)) << word;
}
} // namespace
} // namespace fenwa
