#pragma once

#include <juce_core/juce_core.h>

namespace fenwa
{
// JUCE's JSON and XML readers recurse once per nesting level, so a file of a few megabytes of
// "[" would exhaust the stack. No record of ours nests more than a handful of levels; anything
// deeper than this is refused before it reaches a parser.
constexpr int maxDocumentNesting = 32;

// True when the JSON text never opens more than maxDepth arrays or objects inside each other.
// The scan follows the JUCE reader's own tokens (both quote styles, backslash escapes), so
// brackets inside strings do not count.
bool jsonNestingWithin (const juce::String& text, int maxDepth = maxDocumentNesting);

// Parses a JSON object or array after the nesting check; false (and a void result) when the text
// is too deep or not JSON.
bool parseBoundedJson (const juce::String& text, juce::var& result);

// Reads a file of 1..maxBytes bytes as text. False when the file is missing, empty, larger than
// maxBytes (also when it grows while being read) or unreadable. Special files report a size of 0
// and are never opened.
bool readTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text);

// Parses XML in the plain form that JUCE writes for value trees (an optional <?xml ...?> header,
// elements with quoted attributes, whitespace between them), refusing anything else and any
// element nesting deeper than maxDepth. Returns null on refusal or parse failure.
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, int maxDepth = maxDocumentNesting);
} // namespace fenwa
