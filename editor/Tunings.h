#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <iterator>

namespace fenwa
{
// A guitar tuning: its name and the MIDI notes of its open strings, string 6 (lowest) first.
struct GuitarTuning
{
    const char* name;
    int strings[6];
};

inline constexpr GuitarTuning guitarTunings[7] {
    { "Standard E", { 40, 45, 50, 55, 59, 64 } },
    { "Drop D", { 38, 45, 50, 55, 59, 64 } },
    { "Half step down", { 39, 44, 49, 54, 58, 63 } },
    { "D Standard", { 38, 43, 48, 53, 57, 62 } },
    { "Drop C", { 36, 43, 48, 53, 57, 62 } },
    { "Open G", { 38, 43, 50, 55, 59, 62 } },
    { "DADGAD", { 38, 45, 50, 55, 57, 62 } },
};

inline constexpr int tuningCount = (int) std::size (guitarTunings);

inline constexpr const char* noteNames[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// "A4" for 69, "E2" for 40; sharps only.
inline juce::String noteName (int midiNote)
{
    int pitchClass = midiNote % 12;
    if (pitchClass < 0)
        pitchClass += 12;
    return juce::String (noteNames[pitchClass]) + juce::String (midiNote / 12 - 1);
}

// The fractional MIDI note of a frequency against the A4 reference.
inline double midiNoteOf (double frequency, double referenceA4)
{
    return 12.0 * std::log2 (frequency / referenceA4) + 69.0;
}

// The note a reading m is measured against. tuning 0 (or out of range) is chromatic: the nearest
// note. In a guitar tuning (1..7 of the tuning box), a string choice of 1..6 (string 6 down to
// string 1, as the string box lists them) picks that string; otherwise the nearest open string,
// the lower one on a tie.
inline int targetNote (double m, int tuning, int stringChoice)
{
    if (tuning < 1 || tuning > tuningCount)
        return (int) std::round (m);

    const auto& strings = guitarTunings[tuning - 1].strings;
    if (stringChoice >= 1 && stringChoice <= 6)
        return strings[stringChoice - 1];

    int nearest = strings[0];
    for (const int note : strings)
        if (std::abs (m - note) < std::abs (m - nearest))
            nearest = note;
    return nearest;
}

// "110.3 Hz   /   +4.7 cents". The sign belongs to the value as shown, so a deviation that rounds
// to zero reads "+0.0", never "-0.0".
inline juce::String tunerDetail (double frequency, double cents)
{
    const double shown = std::round (cents * 10.0) / 10.0;
    return juce::String (frequency, 1) + " Hz   /   " + (shown >= 0.0 ? "+" : "")
         + juce::String (shown == 0.0 ? 0.0 : shown, 1) + " cents";
}
} // namespace fenwa
