#include "tests/TestSupport.h"
#include "tests/pitch/PitchSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace fenwa;
using namespace fenwa::pitchtest;

namespace
{
// Prepared, then stopped again, so that the queue can be inspected without the thread draining it.
std::unique_ptr<PitchTracker> quietTracker (double deviceRate)
{
    auto tracker = std::make_unique<PitchTracker>();
    tracker->prepare (deviceRate);
    tracker->stopThread (1500);
    tracker->active = true;
    return tracker;
}

std::unique_ptr<PitchTracker> listeningTracker (double deviceRate)
{
    auto tracker = std::make_unique<PitchTracker>();
    tracker->active = true;
    tracker->prepare (deviceRate);
    return tracker;
}

// Enough input for one full history at the given device rate, with a block to spare.
int fullHistoryAt (double deviceRate)
{
    const int decimation = std::max (1, (int) std::ceil (deviceRate / 48000.0));
    return PitchTracker::historySize * decimation + 512;
}
} // namespace

TEST (PitchTrackerQueue, InactiveTrackerDropsInput)
{
    auto tracker = quietTracker (48000.0);
    tracker->active = false;
    pushAll (*tracker, sine (110.0, 48000.0, 2048));
    EXPECT_EQ (tracker->queuedSamples(), 0);

    tracker->active = true;
    pushAll (*tracker, sine (110.0, 48000.0, 2048));
    EXPECT_EQ (tracker->queuedSamples(), 2048);

    tracker->push (nullptr, nullptr, 0);
    EXPECT_EQ (tracker->queuedSamples(), 2048);
}

TEST (PitchTrackerQueue, DecimatesToAtMost48Kilohertz)
{
    struct Case { double rate; int decimation; };
    const Case cases[] = { { 44100.0, 1 }, { 48000.0, 1 }, { 50000.0, 2 }, { 88200.0, 2 },
                           { 96000.0, 2 }, { 176400.0, 4 }, { 192000.0, 4 }, { 8000.0, 1 } };

    for (const auto& c : cases)
    {
        auto tracker = quietTracker (c.rate);
        const auto block = sine (440.0, c.rate, 3000);
        pushAll (*tracker, block);
        EXPECT_EQ (tracker->queuedSamples(), 3000 / c.decimation) << c.rate;

        // A partly filled group carries over into the next call.
        const int rest = c.decimation - 3000 % c.decimation;
        if (rest < c.decimation)
        {
            tracker->push (block.data(), block.data(), rest);
            EXPECT_EQ (tracker->queuedSamples(), 3000 / c.decimation + 1) << c.rate;
        }
    }
}

TEST (PitchTrackerQueue, FullQueueDropsFurtherSamples)
{
    auto tracker = quietTracker (48000.0);
    pushAll (*tracker, sine (110.0, 48000.0, 20000));
    EXPECT_EQ (tracker->queuedSamples(), PitchTracker::fifoCapacity - 1);
}

TEST (PitchTrackerQueue, PushAllocatesNothing)
{
#ifdef FENWA_TEST_SANITIZED
    GTEST_SKIP() << "allocations are not counted in sanitized builds";
#else
    auto tracker = quietTracker (96000.0);
    const auto block = sine (110.0, 96000.0, 512);
    test::AllocationCounter counter;
    for (int i = 0; i < 8; ++i)
        tracker->push (block.data(), block.data(), 512);
    EXPECT_EQ (counter.count(), 0u);
#endif
}

TEST (PitchTracker, PureTonesReadWithinTwoHundredthsOfAHertzAtEveryDeviceRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const double hz : { 41.2, 110.0, 440.0, 1318.51 })
        {
            auto tracker = listeningTracker (rate);
            pushAll (*tracker, sine (hz, rate, fullHistoryAt (rate)));
            const float reading = waitForReading (*tracker);
            EXPECT_NEAR (reading, hz, 0.02) << hz << " Hz at " << rate;
            EXPECT_GT (tracker->confidence.load(), 0.85f);
        }
}

TEST (PitchTracker, AveragesTheTwoChannels)
{
    const double rate = 48000.0;
    const auto tone = sine (220.0, rate, fullHistoryAt (rate));
    auto inverted = tone;
    for (auto& v : inverted)
        v = -v;

    // One channel alone still reads; a signal cancelled by its inverted twin is silence.
    const std::vector<float> silence (tone.size(), 0.0f);
    auto oneSided = listeningTracker (rate);
    pushAll (*oneSided, tone, silence);
    EXPECT_NEAR (waitForReading (*oneSided), 220.0, 0.02);

    auto cancelled = listeningTracker (rate);
    pushAll (*cancelled, tone, inverted);
    EXPECT_EQ (waitForReading (*cancelled, 300.0), 0.0f);
}

TEST (PitchTracker, NonFiniteInputCountsAsZero)
{
    const double rate = 48000.0;
    auto tone = sine (110.0, rate, fullHistoryAt (rate));
    tone[700] = std::numeric_limits<float>::quiet_NaN();
    tone[1900] = std::numeric_limits<float>::infinity();
    tone[3100] = -std::numeric_limits<float>::infinity();

    auto tracker = listeningTracker (rate);
    pushAll (*tracker, tone);
    const float reading = waitForReading (*tracker);
    EXPECT_NEAR (reading, 110.0, 0.02);
    EXPECT_TRUE (std::isfinite (tracker->confidence.load()));
}

TEST (PitchTracker, QuietOrOutOfRangeInputReadsZero)
{
    const double rate = 48000.0;
    const int count = fullHistoryAt (rate);
    struct Case { const char* name; std::vector<float> signal; };
    const Case cases[] = {
        { "silence", std::vector<float> ((size_t) count, 0.0f) },
        { "noise below the gate", whiteNoise (count, 0.0009f) },
        { "30 Hz", sine (30.0, rate, count, 0.3f) },
        { "1500 Hz", sine (1500.0, rate, count, 0.3f) },
    };

    for (const auto& c : cases)
    {
        auto tracker = listeningTracker (rate);
        pushAll (*tracker, c.signal);
        EXPECT_EQ (waitForReading (*tracker, 200.0), 0.0f) << c.name;
        EXPECT_EQ (tracker->confidence.load(), 0.0f) << c.name;
    }
}

TEST (PitchTracker, InactiveTrackerKeepsReadoutsAtZero)
{
    const double rate = 48000.0;
    PitchTracker tracker;
    tracker.prepare (rate);
    RealTimeFeeder feeder (tracker, sine (110.0, rate, (int) (0.3 * rate)), rate);
    EXPECT_EQ (waitForReading (tracker, 400.0), 0.0f);
    feeder.join();
    EXPECT_EQ (tracker.queuedSamples(), 0);
}

// A plucked note played in real time: the first reading comes about 150 ms after the attack
// (a full history plus one 50 ms pass), every reading while the note rings is within a cent,
// and 250 ms after the input stops the readouts fall to 0. The times are bounded only as far as
// a loaded machine or a sanitizer build keeps them: speed goals live in bench/.
TEST (PitchTracker, PluckedNotesInRealTime)
{
    struct Case { double rate; double hz; };
    const Case cases[] = { { 44100.0, 82.41 }, { 48000.0, 41.2 }, { 96000.0, 329.63 }, { 192000.0, 1318.51 } };

    for (const auto& c : cases)
    {
        auto tracker = listeningTracker (c.rate);
        const int decimation = std::max (1, (int) std::ceil (c.rate / 48000.0));
        // Blocks are pushed when they start, so the history is full one block early.
        const double historyMs = 1000.0 * (PitchTracker::historySize * decimation - 512) / c.rate;

        double firstReadingMs = -1.0;
        int readings = 0;
        double worstCents = 0.0;
        Clock::time_point inputStopped;
        {
            RealTimeFeeder feeder (*tracker, pluck (c.hz, c.rate, (int) (1.0 * c.rate)), c.rate);
            while (millisecondsSince (feeder.startTime()) < 1000.0)
            {
                const float hz = tracker->frequency.load();
                if (hz > 0.0f)
                {
                    if (firstReadingMs < 0.0)
                        firstReadingMs = millisecondsSince (feeder.startTime());
                    ++readings;
                    worstCents = std::max (worstCents, std::abs (cents (hz, c.hz)));
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            feeder.join();
            inputStopped = feeder.startTime() + std::chrono::duration_cast<Clock::duration> (
                                                    std::chrono::duration<double, std::milli> (feeder.playedMs()));
        }

        RecordProperty ("firstReadingMs" + std::to_string ((int) c.rate), std::to_string (firstReadingMs));
        EXPECT_GE (firstReadingMs, historyMs) << c.rate;
        EXPECT_LT (firstReadingMs, historyMs + 750.0) << c.rate; // about 150 ms when the machine is idle
        EXPECT_GT (readings, 0) << c.rate;
        EXPECT_LT (worstCents, 1.0) << c.hz << " Hz at " << c.rate;

        // The last reading is held through short gaps in the input (seen only when this thread
        // wakes in time to look)...
        std::this_thread::sleep_until (inputStopped + std::chrono::milliseconds (150));
        const float held = tracker->frequency.load();
        if (millisecondsSince (inputStopped) < 240.0)
        {
            EXPECT_GT (held, 0.0f) << c.rate;
        }

        // ...and cleared once no input has arrived for 250 ms.
        while (tracker->frequency.load() > 0.0f && millisecondsSince (inputStopped) < 5000.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        const double clearedAfterMs = millisecondsSince (inputStopped);
        EXPECT_GT (clearedAfterMs, 200.0) << c.rate;
        EXPECT_LT (clearedAfterMs, 2000.0) << c.rate;
        EXPECT_EQ (tracker->frequency.load(), 0.0f);
        EXPECT_EQ (tracker->confidence.load(), 0.0f);
    }
}

TEST (PitchTracker, SwitchingOffClearsTheReadoutsAndSwitchingOnRefills)
{
    const double rate = 48000.0;
    auto tracker = listeningTracker (rate);
    RealTimeFeeder feeder (*tracker, sine (146.83, rate, (int) (1.2 * rate)), rate);

    EXPECT_NEAR (waitForReading (*tracker), 146.83, 0.02);

    tracker->active = false;
    const auto switchedOff = Clock::now();
    while (tracker->frequency.load() > 0.0f && millisecondsSince (switchedOff) < 2000.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_EQ (tracker->frequency.load(), 0.0f);
    EXPECT_LT (millisecondsSince (switchedOff), 1000.0); // within one pass on an idle machine

    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    tracker->active = true;
    const auto switchedOn = Clock::now();
    EXPECT_NEAR (waitForReading (*tracker), 146.83, 0.02);
    EXPECT_GE (millisecondsSince (switchedOn), 80.0); // a fresh history had to fill first
}
