#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Internal helpers of the tone search, shared by its source files and its tests.
namespace fenwa::folding
{
/** The text itself when it is well-formed UTF-8; otherwise a copy in which every
    malformed byte is U+FFFD. JUCE's own string operations (trim, for one) may read
    past the end of a malformed string, so outside text passes this first. */
juce::String wellFormed (const juce::String& text);

/** Appends the folded form of text to out as UTF-8. */
void appendFolded (const juce::String& text, std::string& out);

/** Folds text and cuts it into runs of a..z/0..9 and the one-character tokens
    line feed, "!", ",", "." and ";". */
juce::StringArray tokens (const juce::String& text);

/** True for a token that carries meaning: a word that is not a stop, negation
    or scope-reset word. */
bool contentWord (const juce::String& token);

bool isNegationWord (const juce::String& token);
bool isResetWord (const juce::String& token);

/** True for tokens made of letters or digits (not one of the punctuation tokens). */
bool isWordToken (const juce::String& token);

const juce::StringArray& stopWords();
const juce::StringArray& negationWords();
const juce::StringArray& resetWords();
} // namespace fenwa::folding
