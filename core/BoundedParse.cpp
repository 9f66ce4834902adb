/*
 * Bounds untrusted text before it reaches JUCE's readers. readTextFile caps how many bytes are
 * read, jsonNestingWithin counts open brackets outside strings, and plainXmlWithin walks XML
 * accepting only elements, quoted attributes and simple character references within a depth limit.
 * parseBoundedJson and parseBoundedXml run these checks first and hand the text to the JUCE parser
 * only when it passes; the functions keep no shared state.
 */
#include "core/BoundedParse.h"

namespace fenwa
{
namespace
{
bool isXmlSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isXmlNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

// Only the character references that JUCE itself writes: the five named ones and numeric ones.
// Anything else could reach the reader's entity expansion.
bool isPlainCharacterReference (const char* p)
{
    // p points just past the '&', so "&amp;" is matched as "amp;".
    for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (std::strncmp (p, named, std::strlen (named)) == 0)
            return true;

    if (*p++ != '#')
        return false;

    const bool hex = (*p == 'x' || *p == 'X');
    if (hex)
        ++p;

    // Accepts 1 to 8 digits before ';': "&#x1F600;" passes with five hex digits, while "&#;" fails
    // the final digits > 0 test.
    int digits = 0;
    for (; *p != ';'; ++p, ++digits)
    {
        const bool ok = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0
                            : (*p >= '0' && *p <= '9');
        if (! ok || digits >= 8)
            return false;
    }
    return digits > 0;
}

// Walks the text as the plain value-tree XML that JUCE writes and reports whether it stays within
// that form and within maxDepth nested elements.
bool plainXmlWithin (const char* p, int maxDepth)
{
    auto skipSpace = [&p] { while (isXmlSpace (*p)) ++p; };

    skipSpace();
    if (std::strncmp (p, "<?xml", 5) == 0)
    {
        // The header's content is not checked; only its end "?>" is located.
        const char* end = std::strstr (p, "?>");
        if (end == nullptr)
            return false;
        p = end + 2;
    }

    int depth = 0;
    bool rootSeen = false;

    for (;;)
    {
        skipSpace();

        // Once the root has closed or closed itself, whatever follows is not examined.
        if (rootSeen && depth == 0)
            return true; // the reader stops after the root element

        if (*p != '<')
            return false; // text content, end of input inside an element, or junk

        ++p;
        // A closing tag's name is not compared with the opening one; only the depth is checked.
        if (*p == '/')
        {
            ++p;
            while (isXmlNameChar (*p))
                ++p;
            skipSpace();
            if (*p != '>' || depth == 0)
                return false;
            ++p;
            --depth;
            continue;
        }

        if (! isXmlNameChar (*p))
            return false; // comments, CDATA, DOCTYPE and processing instructions included

        while (isXmlNameChar (*p))
            ++p;

        rootSeen = true;
        for (;;)
        {
            skipSpace();
            // A self-closing element leaves depth unchanged, so it can never trip the limit.
            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                break;
            }
            if (*p == '>')
            {
                ++p;
                // With maxDepth 32, the 33rd element opened inside the others makes the walk fail.
                if (++depth > maxDepth)
                    return false;
                break;
            }
            if (! isXmlNameChar (*p))
                return false;
            while (isXmlNameChar (*p))
                ++p;
            skipSpace();
            if (*p++ != '=')
                return false;
            skipSpace();
            const char quote = *p++;
            if (quote != '"' && quote != '\'')
                return false;
            for (; *p != quote; ++p)
            {
                // A zero byte means the input ended inside the value.
                if (*p == 0 || *p == '<')
                    return false;
                if (*p == '&' && ! isPlainCharacterReference (p + 1))
                    return false;
            }
            ++p;
        }
    }
}
} // namespace

bool jsonNestingWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;
    char quote = 0;

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const char c = *p;

        if (quote != 0)
        {
            if (c == '\\')
            {
                // The backslash skips the next byte, so \" does not close the string; stopping on
                // a zero keeps the loop from running past the end.
                if (*++p == 0)
                    break;
            }
            else if (c == quote)
            {
                quote = 0;
            }
            continue;
        }

        switch (c)
        {
            case '"': case '\'': quote = c; break;
            case '[': case '{':  if (++depth > maxDepth) return false; break;
            // Surplus closers never push the count below zero: in "]][[" the depth only ever
            // reaches 2.
            case ']': case '}':  if (depth > 0) --depth; break;
            default: break;
        }
    }
    // Unterminated strings and unbalanced brackets still pass; the parser itself rejects them.
    return true;
}

bool parseBoundedJson (const juce::String& text, juce::var& result)
{
    // Cleared first, so every refusal leaves a void result.
    result = juce::var();
    if (! jsonNestingWithin (text))
        return false;

    return juce::JSON::parse (text, result).wasOk();
}

bool readTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    text.clear();
    const auto size = file.getSize();
    // Checked before opening, so nothing is opened for special files reporting size 0, nor for
    // oversized ones.
    if (size <= 0 || size > maxBytes || file.isDirectory())
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    juce::MemoryBlock bytes;
    // Asking for one byte more than the limit catches growth during the read: with maxBytes 100
    // and a file grown to 150, 101 bytes come back and the file is refused.
    const auto read = in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
    if (read <= 0 || (juce::int64) read > maxBytes)
        return false;

    text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    return true;
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, int maxDepth)
{
    if (! plainXmlWithin (text.toRawUTF8(), maxDepth))
        return {};

    return juce::parseXML (text);
}
} // namespace fenwa
