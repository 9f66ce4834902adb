#pragma once

#include <algorithm>

namespace fenwa
{
// A tap-tempo series: the last four intervals between accepted taps, in milliseconds.
struct TapSeries
{
    double intervals[4] {};
    double lastTapMs = -1.0; // negative: no tap yet
    int writeIndex = 0;
    int count = 0;
};

// Gaps shorter than this are a bounce or a double click and are ignored; a longer pause starts a
// new series. Between the two, every tempo lies within 20 to 300 BPM.
constexpr double shortestTapGapMs = 200.0;
constexpr double longestTapGapMs = 3000.0;

// Feeds one tap at nowMs into the series. Returns the tempo in BPM once three taps are in (the
// median of the stored intervals, so one stray tap does not move it), else 0.
inline float addTap (TapSeries& series, double nowMs)
{
    if (series.lastTapMs < 0.0 || nowMs - series.lastTapMs > longestTapGapMs)
    {
        series.lastTapMs = nowMs;
        series.writeIndex = 0;
        series.count = 0;
        return 0.0f;
    }

    const double gap = nowMs - series.lastTapMs;
    if (gap < shortestTapGapMs)
        return 0.0f;

    series.lastTapMs = nowMs;
    series.intervals[series.writeIndex] = gap;
    series.writeIndex = (series.writeIndex + 1) % 4;
    const int oldCount = series.count;
    series.count = std::min (oldCount, 3) + 1;
    if (oldCount == 0)
        return 0.0f;

    double sorted[4];
    std::copy (series.intervals, series.intervals + 4, sorted);
    // n is 2 .. 4 here; saying so spares GCC a false array-bounds warning inside std::sort.
    const int n = std::clamp (series.count, 2, 4);
    std::sort (sorted, sorted + n);
    const double median = (n % 2 == 1) ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    const double bpm = 60000.0 / median;
    return bpm > 0.0 ? (float) bpm : 0.0f;
}
} // namespace fenwa
