#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fenwa
{
constexpr int artworkSlots = 14;
using ArtworkSet = std::array<juce::Image, artworkSlots>;
using ArtworkFiles = std::array<const char*, artworkSlots>;

// The embedded picture of every artwork slot by file name; null for the slots that stay empty.
extern const ArtworkFiles artworkFiles;

// How the decode starts its threads: std::thread by default. A test may put a starter here that
// throws std::system_error, as std::thread does when the system has no thread to give.
using ArtworkThreadStarter = std::thread (*) (std::function<void()>);
extern ArtworkThreadStarter startArtworkThread;

// Decodes the embedded pictures named by files, spread over the given number of threads (the
// calling one included). A name that is not among the resources, or bytes that do not decode,
// leave that slot a null image. Safe on any thread. stop, when given, is read between slots: once
// it is set the remaining slots stay null.
ArtworkSet decodeArtwork (const ArtworkFiles& files, const std::atomic<bool>* stop = nullptr, int threads = 1);

// A claim on the shared artwork set while it is decoded on a background thread, so that opening
// an editor does not wait for the pictures. Every claim made while a decode runs shares that
// decode; dropping the last claim before it finishes abandons it.
class ArtworkRequest
{
public:
    ArtworkRequest();
    explicit ArtworkRequest (std::shared_ptr<const ArtworkSet> decoded);
    ~ArtworkRequest();

    // The set once decoded, else null; never blocks.
    std::shared_ptr<const ArtworkSet> ready() const;
    // The set, waiting for the decode to finish.
    std::shared_ptr<const ArtworkSet> wait() const;
    // Calls fn once the set is ready: at once when it is, else on the decoding thread. Not called
    // when the decode is abandoned.
    void whenReady (std::function<void()> fn);

private:
    void decode();

    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    std::shared_ptr<const ArtworkSet> set;
    std::vector<std::function<void()>> waiting;
    std::atomic<bool> abandoned { false };
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (ArtworkRequest)
};

// The live set if one exists (then the claim is ready at once), else a claim on the running decode,
// else a claim that starts one. Never null. Message thread or any other.
std::shared_ptr<ArtworkRequest> requestArtworkAsync();

// The decoded artwork, shared by everyone who holds it and decoded again only after the last holder
// has let go. Never null; empty slots hold null images. Waits for the decode when none is live.
std::shared_ptr<const ArtworkSet> requestArtwork();
} // namespace fenwa
