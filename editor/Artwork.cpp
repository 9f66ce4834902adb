#include "editor/Artwork.h"

#include "BinaryData.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace fenwa
{
const ArtworkFiles artworkFiles {
    "input-ostrel.png",  "fenwa-amp-1.png",  "fenwa-amp-2.png", "amp3-ostrel.png",     "fenwa-cab.png",
    nullptr,             "mod-clean-v1.png", nullptr,           "fenwa-preset.png",    nullptr,
    nullptr,             "output-ostrel.png", "fx-clean-v1.png", "wordmark-ostrel.png",
};

namespace
{
// Slots 5, 7, 9 and 10 never hold a picture; they are skipped without a lookup.
constexpr unsigned emptySlotMask = 0x6A0;

juce::Image decodeResource (const char* fileName)
{
    for (int b = 0; b < BinaryData::namedResourceListSize; ++b)
    {
        if (std::strcmp (BinaryData::originalFilenames[b], fileName) != 0)
            continue;
        int size = 0;
        const char* bytes = BinaryData::getNamedResource (BinaryData::namedResourceList[b], size);
        return bytes != nullptr ? juce::ImageFileFormat::loadFrom (bytes, (size_t) size) : juce::Image();
    }
    return {};
}

// What every claim shares: the live set (weakly, so the pixels go with the last holder) and the
// decode in progress (weakly, so it is abandoned with the last claim).
struct Cache
{
    std::mutex mutex;
    std::weak_ptr<const ArtworkSet> liveSet;
    std::weak_ptr<ArtworkRequest> pending;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

std::thread startThread (std::function<void()> fn)
{
    return std::thread (std::move (fn));
}

std::shared_ptr<const ArtworkSet> decodeShared (const std::atomic<bool>* stop)
{
    // The pictures are independent: a few threads cut the wait for the whole set, even on two cores.
    const int threads = juce::jlimit (1, 4, (int) std::thread::hardware_concurrency());
    return std::make_shared<const ArtworkSet> (decodeArtwork (artworkFiles, stop, threads));
}
} // namespace

ArtworkThreadStarter startArtworkThread = startThread;

ArtworkSet decodeArtwork (const ArtworkFiles& files, const std::atomic<bool>* stop, int threads)
{
    ArtworkSet set;
    std::atomic<int> nextSlot { 0 };
    // Each slot is taken by exactly one thread, which alone writes its image.
    const auto work = [&] {
        for (int slot = nextSlot++; slot < artworkSlots; slot = nextSlot++)
        {
            if (stop != nullptr && stop->load())
                return;
            if ((emptySlotMask >> slot) & 1u || files[(size_t) slot] == nullptr)
                continue;
            set[(size_t) slot] = decodeResource (files[(size_t) slot]);
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve ((size_t) std::max (0, threads - 1));
    try
    {
        for (int i = 1; i < threads; ++i)
            helpers.push_back (startArtworkThread (work));
    }
    catch (const std::system_error&)
    {
        // No more threads to be had: the calling thread takes the slots the missing helpers would have.
    }
    work();
    for (auto& helper : helpers)
        helper.join();
    return set;
}

ArtworkRequest::ArtworkRequest()
{
    try
    {
        worker = startArtworkThread ([this] { decode(); });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: decode here, as a caller that waits for the set would have.
        set = decodeShared (nullptr);
    }
}

ArtworkRequest::ArtworkRequest (std::shared_ptr<const ArtworkSet> decoded) : set (std::move (decoded)) {}

ArtworkRequest::~ArtworkRequest()
{
    abandoned = true;
    if (worker.joinable())
        worker.join();
}

void ArtworkRequest::decode()
{
    auto decoded = decodeShared (&abandoned);
    if (abandoned)
        return;
    {
        const std::lock_guard<std::mutex> lock (cache().mutex);
        cache().liveSet = decoded;
    }
    std::vector<std::function<void()>> callbacks;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        set = std::move (decoded);
        callbacks.swap (waiting);
    }
    finished.notify_all();
    for (auto& fn : callbacks)
        fn();
}

void ArtworkRequest::whenReady (std::function<void()> fn)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (set == nullptr)
        {
            waiting.push_back (std::move (fn));
            return;
        }
    }
    fn();
}

std::shared_ptr<const ArtworkSet> ArtworkRequest::ready() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return set;
}

std::shared_ptr<const ArtworkSet> ArtworkRequest::wait() const
{
    std::unique_lock<std::mutex> lock (mutex);
    finished.wait (lock, [this] { return set != nullptr; });
    return set;
}

std::shared_ptr<ArtworkRequest> requestArtworkAsync()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> lock (c.mutex);
    if (auto live = c.liveSet.lock())
        return std::make_shared<ArtworkRequest> (std::move (live));
    if (auto running = c.pending.lock())
        return running;
    auto started = std::make_shared<ArtworkRequest>();
    if (auto decoded = started->ready()) // decoded already, on this thread
        c.liveSet = decoded;
    else
        c.pending = started;
    return started;
}

std::shared_ptr<const ArtworkSet> requestArtwork()
{
    return requestArtworkAsync()->wait();
}
} // namespace fenwa
