/*
 * Checks the table of embedded resources. Lookup by resource name returns the same pointer and
 * size as the generated symbols, and unknown, empty or null names give null with a size of 0.
 * Names and original file names are listed in a fixed order, and each picture decodes at its
 * expected size with the expected alpha.
 */
#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>

TEST (Resources, LookupByNameFindsTheEmbeddedBytes)
{
    int size = -1;
    const char* bytes = BinaryData::getNamedResource ("parameter_registry_json", size);
    EXPECT_EQ (bytes, BinaryData::parameter_registry_json);
    EXPECT_EQ (size, BinaryData::parameter_registry_jsonSize);
    // The exact byte count ties this test to the embedded registry file; changing that file means
    // updating this number.
    EXPECT_EQ (size, 43843);

    // Lookup works by resource name only, so the original file name parameter_registry.json is not
    // found either.
    for (const char* missing : { (const char*) nullptr, "", "no_such_resource", "parameter_registry.json" })
    {
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (missing, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (Resources, NameTablesFollowTheFixedOrder)
{
    ASSERT_GE (BinaryData::namedResourceListSize, 2);
    EXPECT_STREQ (BinaryData::namedResourceList[0], "parameter_registry_json");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "parameter_registry.json");
    EXPECT_STREQ (BinaryData::namedResourceList[1], "factory_presets_json");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("factory_presets_json"), "factory_presets.json");
    // Looking up an original file name works only with the resource name, not with the file name
    // itself.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("factory_presets.json"), nullptr);
}

// The editor looks its pictures up by file name and draws fixed regions of them, so each must be
// embedded at its own size and kind (only the wordmark has an alpha channel).
TEST (Resources, ArtworkIsEmbeddedAtItsSizeAndKind)
{
    struct Picture { const char* file; int width, height; bool alpha; };
    const Picture pictures[] = {
        { "input-ostrel.png", 1672, 941, false },   { "fenwa-amp-1.png", 1672, 941, false },
        { "fenwa-amp-2.png", 1672, 941, false },    { "amp3-ostrel.png", 1672, 941, false },
        { "fenwa-cab.png", 1672, 941, false },      { "mod-clean-v1.png", 1891, 831, false },
        { "fenwa-preset.png", 1672, 941, false },   { "output-ostrel.png", 2163, 727, false },
        { "fx-clean-v1.png", 2197, 716, false },    { "wordmark-ostrel.png", 2172, 724, true },
    };

    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.file);
        int index = -1;
        // The resource is found by its original file name, and the loop stops at the first match.
        for (int i = 0; i < BinaryData::namedResourceListSize && index < 0; ++i)
            if (std::strcmp (BinaryData::originalFilenames[i], picture.file) == 0)
                index = i;
        ASSERT_GE (index, 0);

        int size = 0;
        const char* bytes = BinaryData::getNamedResource (BinaryData::namedResourceList[index], size);
        // The picture is decoded through JUCE's image formats, so bytes that do not decode give an
        // invalid image and fail the next check.
        const auto image = juce::ImageFileFormat::loadFrom (bytes, (size_t) size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        EXPECT_EQ (image.hasAlphaChannel(), picture.alpha);
    }
}
