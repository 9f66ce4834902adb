#include "tests/pitch/PitchSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace fenwa;
using namespace fenwa::pitchtest;

namespace
{
enum class Step { prepare48k, prepare96k, stop, destroy };

const char* nameOf (Step step)
{
    switch (step)
    {
        case Step::prepare48k: return "prepare 48k";
        case Step::prepare96k: return "prepare 96k";
        case Step::stop: return "stop";
        case Step::destroy: return "destroy";
    }
    return "?";
}
} // namespace

// Every order of prepare, stop and destruction leaves the thread in the expected state and
// returns well inside the 1500 ms stop timeout, also while the tracker is busy analysing.
TEST (PitchTrackerThread, EveryLifecycleOrderStopsInTime)
{
    const std::vector<std::vector<Step>> orders = {
        { Step::destroy },
        { Step::stop, Step::destroy },
        { Step::prepare48k, Step::destroy },
        { Step::prepare48k, Step::stop, Step::destroy },
        { Step::prepare48k, Step::prepare96k, Step::destroy },
        { Step::prepare48k, Step::stop, Step::prepare96k, Step::stop, Step::stop, Step::destroy },
        { Step::prepare96k, Step::stop, Step::prepare48k, Step::destroy },
    };

    for (const auto& order : orders)
    {
        auto tracker = std::make_unique<PitchTracker>();
        tracker->active = true;
        std::unique_ptr<RealTimeFeeder> feeder;
        std::string trace;

        for (const auto step : order)
        {
            trace += std::string (nameOf (step)) + "; ";
            feeder.reset(); // the audio callback never runs across prepare or release

            const auto start = Clock::now();
            switch (step)
            {
                case Step::prepare48k: tracker->prepare (48000.0); break;
                case Step::prepare96k: tracker->prepare (96000.0); break;
                case Step::stop: tracker->stopThread (1500); break;
                case Step::destroy: tracker.reset(); break;
            }
            EXPECT_LT (millisecondsSince (start), 1000.0) << trace; // generous: a loaded machine, a sanitizer

            if (step == Step::destroy)
                break;

            const bool running = step != Step::stop;
            EXPECT_EQ (tracker->isThreadRunning(), running) << trace;
            if (running)
            {
                const double rate = step == Step::prepare96k ? 96000.0 : 48000.0;
                feeder = std::make_unique<RealTimeFeeder> (*tracker, sine (196.0, rate, (int) (0.2 * rate)), rate);
                EXPECT_NEAR (waitForReading (*tracker, 1000.0), 196.0, 0.02) << trace;
            }
        }
    }
}

TEST (PitchTrackerThread, PrepareClearsTheReadouts)
{
    const double rate = 48000.0;
    PitchTracker tracker;
    tracker.active = true;
    tracker.prepare (rate);
    pushAll (tracker, sine (110.0, rate, 5000));
    ASSERT_NEAR (waitForReading (tracker), 110.0, 0.02);

    tracker.prepare (rate);
    EXPECT_EQ (tracker.frequency.load(), 0.0f);
    EXPECT_EQ (tracker.confidence.load(), 0.0f);
    EXPECT_EQ (tracker.queuedSamples(), 0);
    EXPECT_TRUE (tracker.active.load()); // a tuner that was open keeps listening
}

// The audio thread pushes while the tracker analyses and a panel switches the tracker on and off
// and reads it. Besides the checks here, the optional ThreadSanitizer run checks this for races.
TEST (PitchTrackerThread, PushRunAndReadoutsShareNoUnsynchronisedState)
{
    const double rate = 96000.0;
    auto tracker = std::make_unique<PitchTracker>();
    tracker->active = true;
    tracker->prepare (rate);

    // Three blocks hold exactly four periods of 250 Hz, so replaying them in a loop is seamless.
    const auto note = sine (250.0, rate, 3 * 512);
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        // Twice real time, so the tracker always has fresh input when it wakes.
        for (size_t offset = 0; ! done.load(); offset = (offset + 512) % note.size())
        {
            tracker->push (note.data() + offset, note.data() + offset, 512);
            std::this_thread::sleep_for (std::chrono::microseconds (2600));
        }
    });

    int pitchedReads = 0;
    const auto start = Clock::now();
    for (int toggle = 0; millisecondsSince (start) < 1500.0; ++toggle)
    {
        tracker->active = (toggle / 25) % 4 != 3; // mostly on, with short off periods
        const float hz = tracker->frequency.load();
        const float confidence = tracker->confidence.load();
        if (hz > 0.0f)
        {
            ++pitchedReads;
            EXPECT_NEAR (hz, 250.0, 0.02);
            // A clear may land between the two loads (it zeroes frequency first, then confidence).
            EXPECT_TRUE (confidence == 0.0f || confidence > 0.85f) << confidence;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (4));
    }

    done = true;
    audio.join();
    const auto stopStart = Clock::now();
    tracker.reset();
    EXPECT_LT (millisecondsSince (stopStart), 1500.0);
    EXPECT_GT (pitchedReads, 0);
}
