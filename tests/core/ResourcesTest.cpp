#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (Resources, LookupByNameFindsTheEmbeddedBytes)
{
    int size = -1;
    const char* bytes = BinaryData::getNamedResource ("parameter_registry_json", size);
    EXPECT_EQ (bytes, BinaryData::parameter_registry_json);
    EXPECT_EQ (size, BinaryData::parameter_registry_jsonSize);
    EXPECT_EQ (size, 43843);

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
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("factory_presets.json"), nullptr);
}
