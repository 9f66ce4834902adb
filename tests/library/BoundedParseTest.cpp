/*
 * Tests the bounded parsing helpers. jsonNestingWithin checks bracket depth. parseBoundedJson
 * refuses input before parsing it and voids its result on refusal. parseBoundedXml accepts the
 * element-and-attribute XML that ValueTree writes, up to a fixed depth. readTextFile reads a file
 * only when its size is known and within a byte cap. Each test walks a table of text and expected
 * verdict, printing the first 60 characters on failure.
 */
#include "core/BoundedParse.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

TEST (BoundedParse, JsonNestingCountsOnlyStructureOutsideStrings)
{
    // The limit is 32 levels: 32 openers pass and 33 fail. Brackets inside single- or
    // double-quoted strings are not counted, and backslash escapes decide where a string ends. A
    // surplus of leading closers does not let 40 later openers through.
    const std::pair<juce::String, bool> cases[] = {
        { "{\"a\": [1, {\"b\": [2]}]}", true },
        { juce::String::repeatedString ("[", 32) + juce::String::repeatedString ("]", 32), true },
        { juce::String::repeatedString ("[", 33) + juce::String::repeatedString ("]", 33), false },
        { "[\"" + juce::String::repeatedString ("[", 1000) + "\"]", true },            // inside a string
        { "['" + juce::String::repeatedString ("{", 1000) + "']", true },              // single quotes are strings too
        { "['\"', " + juce::String::repeatedString ("[", 40) + "]", false },           // a double quote inside single quotes
        { "[\"\\\"" + juce::String::repeatedString ("[", 40) + "\"]", true },          // an escaped quote keeps the string open
        { "[\"\\\\\", " + juce::String::repeatedString ("[", 40) + "]", false },       // an escaped backslash closes it
        { juce::String::repeatedString ("]", 50) + juce::String::repeatedString ("[", 40), false },
    };
    for (const auto& [text, within] : cases)
        EXPECT_EQ (fenwa::jsonNestingWithin (text), within) << text.substring (0, 60);
}

TEST (BoundedParse, MegabytesOfOpenBracketsAreRefusedWithoutParsing)
{
    // Starting from 42 shows that a refusal clears the result to void rather than leaving it
    // untouched.
    juce::var result (42);
    EXPECT_FALSE (fenwa::parseBoundedJson (juce::String::repeatedString ("[", 4000000), result));
    EXPECT_TRUE (result.isVoid());
    EXPECT_FALSE (fenwa::parseBoundedJson ("not json", result));
    ASSERT_TRUE (fenwa::parseBoundedJson ("{\"a\": [1, 2]}", result));
    EXPECT_EQ (result["a"].size(), 2);
}

TEST (BoundedParse, XmlAcceptsWhatValueTreesWriteAndNothingDeeperOrStranger)
{
    juce::ValueTree tree ("QorvFenwa");
    // Quotes, angle brackets, an ampersand and a non-ASCII character all have to survive escaping
    // and round-trip unchanged.
    tree.setProperty ("presetName", juce::String::fromUTF8 ("<Crunch> & \"Bite\" \xe2\x80\x93 'x' </a>"), nullptr);
    juce::ValueTree params ("FenwaParameters");
    params.appendChild (juce::ValueTree ("PARAM", { { "id", "amp.gain" }, { "value", 4.8 } }), nullptr);
    tree.appendChild (params, nullptr);
    const auto written = tree.createXml()->toString (juce::XmlElement::TextFormat().singleLine());
    const auto parsed = fenwa::parseBoundedXml (written);
    ASSERT_NE (parsed, nullptr);
    EXPECT_TRUE (juce::ValueTree::fromXml (*parsed).isEquivalentTo (tree));
    EXPECT_NE (fenwa::parseBoundedXml (tree.createXml()->toString()), nullptr); // multi-line layout too

    const auto nest = [] (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    };
    // Elements follow the same 32-level limit. A "/>" inside a quoted attribute closes nothing.
    // Comments, DOCTYPE, named entities, CDATA, text content, mismatched or unterminated tags, and
    // empty input are all refused, while numeric references and &lt; are accepted.
    const std::pair<juce::String, bool> cases[] = {
        { nest (32), true },
        { nest (33), false },
        { juce::String::repeatedString ("<a>", 3000000), false },
        { "<a x='/>/>/>' y=\"/>\">" + nest (31) + "</a>", true },   // "/>" inside quotes closes nothing
        { "<a x='/>/>/>' y=\"/>\">" + nest (32) + "</a>", false },
        { "<a x='</a>'/>", false },                                     // JUCE escapes "<" in values
        { "<a><!-- c --></a>", false },
        { "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>", false },
        { "<a x=\"&e;\"/>", false },
        { "<a x=\"&#60;&#x3c;&lt;\"/>", true },
        { "<a><![CDATA[x]]></a>", false },
        { "<a>text</a>", false },
        { "<a><b></a>", false },
        { "<a", false },
        { "", false } };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ (fenwa::parseBoundedXml (text) != nullptr, accepted) << text.substring (0, 60);
}

TEST (BoundedParse, TextFilesAreReadOnlyWithinTheirCap)
{
    const auto file = juce::File::createTempFile (".json");
    juce::String text;
    // False for a missing file, an empty file, one over the cap (10 bytes against a cap of 9) and
    // a device that reports no size. The cap is inclusive: 10 bytes pass a cap of 10.
    EXPECT_FALSE (fenwa::readTextFile (file, 10, text)); // missing
    file.replaceWithText ("", false, false, "\n");
    EXPECT_FALSE (fenwa::readTextFile (file, 10, text)); // empty
    file.replaceWithText ("0123456789", false, false, "\n");
    EXPECT_TRUE (fenwa::readTextFile (file, 10, text));
    EXPECT_EQ (text, "0123456789");
    EXPECT_FALSE (fenwa::readTextFile (file, 9, text));
    EXPECT_FALSE (fenwa::readTextFile (juce::File ("/dev/zero"), 10, text)); // special files report no size
    file.deleteFile();
}
