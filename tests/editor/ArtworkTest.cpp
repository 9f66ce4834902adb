/*
 * Tests the artwork cache and its decoder. requestArtwork and requestArtworkAsync hand out one
 * shared set while any holder keeps it alive, and the next request decodes again once the last
 * holder lets go. decodeArtwork is checked slot by slot: empty slots, missing or undecodable
 * files, a stop flag, and a thread starter that refuses to start threads. One test samples pixels
 * of the amp pictures to match each appearance name to the finish it shows.
 */
#include "editor/Artwork.h"

#include "BinaryData.h"
#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <system_error>
#include <thread>

namespace
{
// Searches the embedded resource table linearly by original file name. It returns true only on an
// exact, case-sensitive match.
bool embedded (const char* fileName)
{
    for (int b = 0; b < BinaryData::namedResourceListSize; ++b)
        if (std::strcmp (BinaryData::originalFilenames[b], fileName) == 0)
            return true;
    return false;
}

// Slots the tests expect to have no file and a null image. The mask test fills these slots and
// still expects nulls.
constexpr int emptySlots[] { 5, 7, 9, 10 };
} // namespace

// Two synchronous requests return the same pointer. An async claim made while that set is live
// gives it back from ready() with no wait.
TEST (Artwork, RequestsShareOneSetWhileItIsHeld)
{
    auto first = fenwa::requestArtwork();
    auto second = fenwa::requestArtwork();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);
    auto claim = fenwa::requestArtworkAsync();
    EXPECT_EQ (claim->ready(), first); // a live set is ready at once
}

// Dropping the only holder expires the weak_ptr, so the cache keeps no strong reference of its
// own. The next request must still succeed by decoding again.
TEST (Artwork, ReleasingTheLastHolderFreesTheSetAndTheNextRequestDecodesAgain)
{
    auto first = fenwa::requestArtwork();
    std::weak_ptr<const fenwa::ArtworkSet> watch = first;
    first.reset();
    EXPECT_TRUE (watch.expired());
    EXPECT_NE (fenwa::requestArtwork(), nullptr);
}

// Both claims are made before either one waits, so both must end up with one set. A synchronous
// request returns that same set while it is still held.
TEST (Artwork, ClaimsMadeDuringADecodeShareIt)
{
    auto first = fenwa::requestArtworkAsync();
    auto second = fenwa::requestArtworkAsync();
    const auto set = first->wait();
    EXPECT_EQ (second->wait(), set);
    EXPECT_EQ (fenwa::requestArtwork(), set);
}

// Each claim is dropped right after it is made, possibly in the middle of a decode. A synchronous
// request afterwards must still get a set.
TEST (Artwork, AnAbandonedDecodeLeavesTheCacheUsable)
{
    for (int i = 0; i < 3; ++i)
        fenwa::requestArtworkAsync().reset();
    EXPECT_NE (fenwa::requestArtwork(), nullptr);
}

// Each slot in emptySlots has no file and a null image. Every other slot that names a file decodes
// exactly when that file is embedded.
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
    // full is the baseline decode of the real table, made with the same arguments as the altered
    // decodes below.
    const auto full = fenwa::decodeArtwork (fenwa::artworkFiles, nullptr, 4);
    // One name matches no resource. The other, judging by its extension, is not a picture. Either
    // one must empty only slot 1 and leave every other slot as valid or invalid as in the
    // baseline.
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
    // Only the masked slots name a file here, and every other slot is empty. So every decoded
    // image must be null.
    fenwa::ArtworkFiles files {};
    for (const int slot : emptySlots)
        files[(size_t) slot] = "fenwa-amp-3.png"; // embedded but never requested
    const auto decoded = fenwa::decodeArtwork (files, nullptr, 4);
    for (const auto& image : decoded)
        EXPECT_TRUE (image.isNull());
}

TEST (Artwork, AStopRequestLeavesTheRemainingSlotsNull)
{
    // The flag is set before the decode starts, so no slot gets decoded.
    std::atomic<bool> stop { true };
    const auto decoded = fenwa::decodeArtwork (fenwa::artworkFiles, &stop);
    for (const auto& image : decoded)
        EXPECT_TRUE (image.isNull());
}

// Each amp picture shows the finish its appearance is named after, judged by the mean colour of
// the cabinet's top rail (the same amp is drawn in every finish).
TEST (Artwork, EachAmpPictureShowsTheFinishItsAppearanceIsNamedAfter)
{
    // word must appear in the appearance's choice name; shell is the colour its top rail should
    // average to.
    struct Finish
    {
        const char* word;
        juce::Colour shell;
    };
    const Finish finishes[] = { { "Obsidian", juce::Colour (0xFF2C2825) },
                                { "Walnut", juce::Colour (0xFF805636) },
                                { "Bronze", juce::Colour (0xFF9E6C3C) } };
    // Squared distance in RGB. No square root is needed, because only the order of the distances
    // is used.
    const auto distance = [] (juce::Colour a, juce::Colour b) {
        const auto d = [] (juce::uint8 x, juce::uint8 y) { return ((int) x - (int) y) * ((int) x - (int) y); };
        return d (a.getRed(), b.getRed()) + d (a.getGreen(), b.getGreen()) + d (a.getBlue(), b.getBlue());
    };

    const auto set = fenwa::requestArtwork();
    const auto& names = fenwa::registry()[(size_t) fenwa::param::visualAmpVariant].choices;
    ASSERT_EQ (names.size(), 3);
    for (int appearance = 0; appearance < 3; ++appearance)
    {
        // Appearances 0, 1 and 2 are drawn in picture slots 1, 2 and 3.
        const auto& image = (*set)[(size_t) (1 + appearance)];
        ASSERT_TRUE (image.isValid()) << appearance;
        // The rail covers 280 × 22 = 6160 pixels. Each channel is summed in 64 bits, then divided
        // by that count with integer division.
        const juce::Rectangle<int> rail (420, 174, 280, 22);
        int64_t sum[3] {};
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = rail.getY(); y < rail.getBottom(); ++y)
            for (int x = rail.getX(); x < rail.getRight(); ++x)
            {
                const auto c = pixels.getPixelColour (x, y);
                sum[0] += c.getRed();
                sum[1] += c.getGreen();
                sum[2] += c.getBlue();
            }
        const auto count = (int64_t) rail.getWidth() * rail.getHeight();
        const juce::Colour mean ((juce::uint8) (sum[0] / count), (juce::uint8) (sum[1] / count), (juce::uint8) (sum[2] / count));

        // The finish nearest to the mean colour wins, and the appearance's name must contain that
        // finish's word.
        const auto* shown = std::min_element (std::begin (finishes), std::end (finishes), [&] (const Finish& a, const Finish& b) {
            return distance (mean, a.shell) < distance (mean, b.shell);
        });
        EXPECT_TRUE (names[appearance].contains (shown->word))
            << names[appearance] << " shows " << shown->word << " (" << mean.toDisplayString (false) << ")";
    }
}

namespace
{
// A system that gives the decode only so many threads; std::thread throws like this when it has none.
std::atomic<int> threadsLeft { 0 };

// Takes one thread from the shared budget on every call. Once the budget is at or below zero, it
// throws the same system_error that std::thread throws when no thread is available.
std::thread startWhileThreadsLeft (std::function<void()> fn)
{
    if (threadsLeft.fetch_sub (1) <= 0)
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
    return std::thread (std::move (fn));
}

// Installs the limited starter with a budget and restores the earlier starter in its destructor.
// Later tests get the normal starter back even when an assertion leaves the scope early.
struct ThreadLimit
{
    explicit ThreadLimit (int threads)
    {
        threadsLeft = threads;
        fenwa::startArtworkThread = startWhileThreadsLeft;
    }
    ~ThreadLimit() { fenwa::startArtworkThread = previous; }

    // Members are initialised before the constructor body runs, so previous captures the starter
    // that was in place before the body replaces it.
    const fenwa::ArtworkThreadStarter previous = fenwa::startArtworkThread;
};

// Slots are compared by image bounds, so a null slot matches only a slot that is null too.
void expectSameSlots (const fenwa::ArtworkSet& decoded, const fenwa::ArtworkSet& expected)
{
    for (int slot = 0; slot < fenwa::artworkSlots; ++slot)
        EXPECT_EQ (decoded[(size_t) slot].getBounds(), expected[(size_t) slot].getBounds()) << slot;
}
} // namespace

TEST (Artwork, ThreadsThatCannotBeStartedLeaveTheDecodeToTheCallingThread)
{
    // expected is decoded with the normal starter, before any limit is installed.
    const auto expected = fenwa::decodeArtwork (fenwa::artworkFiles);
    // None at all (the request's own thread is refused), then the request's thread but no helper,
    // then one helper of three.
    for (const int threads : { 0, 1, 2 })
    {
        SCOPED_TRACE (threads);
        const ThreadLimit limit (threads);
        // The direct decode must give the same slots even when threads are refused.
        expectSameSlots (fenwa::decodeArtwork (fenwa::artworkFiles, nullptr, 4), expected);

        // The budget is reset, because the direct decode may have used some of it.
        threadsLeft = threads;
        std::shared_ptr<fenwa::ArtworkRequest> claim;
        // The refusal must not escape requestArtworkAsync; the work falls back to a thread that
        // can run it.
        ASSERT_NO_THROW (claim = fenwa::requestArtworkAsync());
        const auto set = claim->wait();
        ASSERT_NE (set, nullptr);
        expectSameSlots (*set, expected);
        // While set is held, a synchronous request returns that same set.
        EXPECT_EQ (fenwa::requestArtwork(), set);
    }
}
