#include "editor/Artwork.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
bool embedded (const char* fileName)
{
    for (int b = 0; b < BinaryData::namedResourceListSize; ++b)
        if (std::strcmp (BinaryData::originalFilenames[b], fileName) == 0)
            return true;
    return false;
}

constexpr int emptySlots[] { 5, 7, 9, 10 };
} // namespace

TEST (Artwork, RequestsShareOneSetWhileItIsHeld)
{
    auto first = fenwa::requestArtwork();
    auto second = fenwa::requestArtwork();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);
    auto claim = fenwa::requestArtworkAsync();
    EXPECT_EQ (claim->ready(), first); // a live set is ready at once
}

TEST (Artwork, ReleasingTheLastHolderFreesTheSetAndTheNextRequestDecodesAgain)
{
    auto first = fenwa::requestArtwork();
    std::weak_ptr<const fenwa::ArtworkSet> watch = first;
    first.reset();
    EXPECT_TRUE (watch.expired());
    EXPECT_NE (fenwa::requestArtwork(), nullptr);
}

TEST (Artwork, ClaimsMadeDuringADecodeShareIt)
{
    auto first = fenwa::requestArtworkAsync();
    auto second = fenwa::requestArtworkAsync();
    const auto set = first->wait();
    EXPECT_EQ (second->wait(), set);
    EXPECT_EQ (fenwa::requestArtwork(), set);
}

TEST (Artwork, AnAbandonedDecodeLeavesTheCacheUsable)
{
    for (int i = 0; i < 3; ++i)
        fenwa::requestArtworkAsync().reset();
    EXPECT_NE (fenwa::requestArtwork(), nullptr);
}

TEST (Artwork, EmptySlotsAreNullAndEveryEmbeddedPictureDecodes)
{
    const auto set = fenwa::requestArtwork();
    for (const int slot : emptySlots)
    {
        EXPECT_EQ (fenwa::artworkFiles[(size_t) slot], nullptr);
        EXPECT_TRUE ((*set)[(size_t) slot].isNull()) << slot;
    }
    for (int slot = 0; slot < fenwa::artworkSlots; ++slot)
        if (const char* file = fenwa::artworkFiles[(size_t) slot])
            EXPECT_EQ ((*set)[(size_t) slot].isValid(), embedded (file)) << file;
}

TEST (Artwork, AMissingOrUndecodablePictureEmptiesOnlyItsSlot)
{
    const auto full = fenwa::decodeArtwork (fenwa::artworkFiles, nullptr, 4);
    for (const char* replacement : { "no-such-picture.png", "tone_lexicon.json" })
    {
        SCOPED_TRACE (replacement);
        auto files = fenwa::artworkFiles;
        files[1] = replacement;
        const auto decoded = fenwa::decodeArtwork (files, nullptr, 4);
        EXPECT_TRUE (decoded[1].isNull());
        for (int slot = 0; slot < fenwa::artworkSlots; ++slot)
            if (slot != 1)
                EXPECT_EQ (decoded[(size_t) slot].isValid(), full[(size_t) slot].isValid()) << slot;
    }
}

TEST (Artwork, SlotsNamedInTheMaskStayEmptyWhateverTheTableSays)
{
    fenwa::ArtworkFiles files {};
    for (const int slot : emptySlots)
        files[(size_t) slot] = "fenwa-amp-3.png"; // embedded but never requested
    const auto decoded = fenwa::decodeArtwork (files, nullptr, 4);
    for (const auto& image : decoded)
        EXPECT_TRUE (image.isNull());
}

TEST (Artwork, AStopRequestLeavesTheRemainingSlotsNull)
{
    std::atomic<bool> stop { true };
    const auto decoded = fenwa::decodeArtwork (fenwa::artworkFiles, &stop);
    for (const auto& image : decoded)
        EXPECT_TRUE (image.isNull());
}
