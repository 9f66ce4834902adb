// Cost of the tuner: one estimate, one audio-thread push, and the share of a core that the
// "Fenwa tuner" thread takes while it follows a note played in real time.

#include "engine/PitchTracker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

namespace
{
constexpr double twoPi = 6.283185307179586;

// A plucked note: decaying harmonics with a 1/n^1.5 roll-off.
std::vector<float> pluck (double hz, double rate, int count)
{
    std::vector<float> out ((size_t) count, 0.0f);
    for (int n = 1; n <= 12 && n * hz < 0.45 * rate; ++n)
        for (int i = 0; i < count; ++i)
            out[(size_t) i] += (float) (0.3 / std::pow (n, 1.5) * std::exp (-(1.0 + 0.5 * n) * i / rate)
                                        * std::sin (twoPi * n * hz * i / rate + n));
    return out;
}

// CPU time in nanoseconds that the thread called `name` of this process has used so far, or -1.
long long threadCpuNanoseconds (const std::string& name)
{
    DIR* tasks = opendir ("/proc/self/task");
    if (tasks == nullptr)
        return -1;

    long long result = -1;
    while (const dirent* entry = readdir (tasks))
    {
        const std::string task = std::string ("/proc/self/task/") + entry->d_name;
        std::ifstream commFile (task + "/comm");
        std::string comm;
        if (! std::getline (commFile, comm) || comm != name)
            continue;

        std::ifstream schedstat (task + "/schedstat"); // first field: time on the CPU in ns
        if (long long onCpu = 0; schedstat >> onCpu)
            result = onCpu;
        break;
    }
    closedir (tasks);
    return result;
}

void BM_EstimatePitch (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const auto note = pluck (110.0, rate, fenwa::PitchTracker::historySize);
    for (auto _ : state)
        benchmark::DoNotOptimize (fenwa::estimatePitch (note.data(), (int) note.size(), rate));
}
BENCHMARK (BM_EstimatePitch)->Arg (44100)->Arg (48000)->Unit (benchmark::kMicrosecond);

// One 512-sample chunk from the audio thread; the running tracker drains the queue every 50 ms,
// so at this pace the queue is mostly full and the drop path is timed as well.
void BM_PushChunk (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const auto note = pluck (110.0, rate, 512);
    auto tracker = std::make_unique<fenwa::PitchTracker>();
    tracker->active = true;
    tracker->prepare (rate);
    for (auto _ : state)
        tracker->push (note.data(), note.data(), 512);
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (BM_PushChunk)->Arg (48000)->Arg (192000)->Unit (benchmark::kNanosecond);

// Plays a note in real time (512-sample blocks at the device rate) for three seconds and reports
// the tracker thread's CPU time as a share of one core ("tracker_core_share"), with the tuner
// listening (range 1 = 1) or closed (0).
void BM_TrackerThreadCoreShare (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const bool listening = state.range (1) != 0;
    const auto note = pluck (110.0, rate, (int) rate);
    constexpr double seconds = 3.0;

    for (auto _ : state)
    {
        auto tracker = std::make_unique<fenwa::PitchTracker>();
        tracker->active = listening;
        tracker->prepare (rate);
        std::this_thread::sleep_for (std::chrono::milliseconds (20)); // let the thread name itself

        const long long cpuBefore = threadCpuNanoseconds ("Fenwa tuner");
        const auto start = std::chrono::steady_clock::now();
        const auto blocks = (long long) (seconds * rate / 512);
        for (long long block = 0; block < blocks; ++block)
        {
            std::this_thread::sleep_until (start + std::chrono::nanoseconds ((long long) ((double) block * 512.0 * 1.0e9 / rate)));
            const size_t offset = (size_t) (block * 512) % (note.size() - 512);
            tracker->push (note.data() + offset, note.data() + offset, 512);
        }
        const double wallNs = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
        const long long cpuAfter = threadCpuNanoseconds ("Fenwa tuner");

        if (cpuBefore < 0 || cpuAfter < 0)
        {
            state.SkipWithError ("no CPU time for the tracker thread in /proc/self/task");
            break;
        }
        state.counters["tracker_core_share"] = (double) (cpuAfter - cpuBefore) / wallNs;
        state.counters["reading_hz"] = tracker->frequency.load();
    }
}
BENCHMARK (BM_TrackerThreadCoreShare)
    ->Args ({ 48000, 1 })->Args ({ 96000, 1 })->Args ({ 192000, 1 })->Args ({ 48000, 0 })
    ->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
