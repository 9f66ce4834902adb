// libFuzzer target for the tone search: any bytes as a description (kept as they
// are, malformed UTF-8 included), with a collection and chips chosen by the first
// byte, through normalize, canonical, parse and search. Aborts when a result
// breaks its invariants.

#include "search/ToneSearch.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// Builds one preset record as a var, with every field that is searched plus a profile and flags
// derived from the arguments. The fuzzer only needs varied but repeatable records, so nothing here
// depends on the input.
juce::var makePreset (const char* id, const char* name, const char* description, const char* bankCode,
                      std::initializer_list<const char*> flagsOn, double level, const char* source)
{
    static const char* const dimensions[] = { "gain",   "warmth",    "brightness", "body",   "space",   "width",
                                              "attack", "tightness", "sustain",    "motion", "shimmer", "dynamics" };
    static const char* const features[] = { "chorus", "delay", "reverb", "room", "shimmer", "tremolo", "motion", "mono", "wide" };

    auto* record = new juce::DynamicObject();
    record->setProperty ("id", id);
    // Name and description go through fromUTF8, so the byte escapes in the fifth preset are read
    // as UTF-8 and not as single bytes.
    record->setProperty ("name", juce::String::fromUTF8 (name));
    record->setProperty ("description", juce::String::fromUTF8 (description));
    record->setProperty ("bankCode", bankCode);
    record->setProperty ("category", "Clean");
    record->setProperty ("source", source);
    record->setProperty ("tags", juce::Array<juce::var> { "clean/fingerstyle", "warm", "dry" });

    auto* profile = new juce::DynamicObject();
    double value = level;
    for (const auto* dimension : dimensions)
    {
        profile->setProperty (dimension, value);
        // Each dimension's value is the previous one plus 0.37, wrapped into 0..1. For a level of
        // 0.1 this gives 0.1, 0.47, 0.84, then 0.21, so every profile value stays inside 0..1.
        value = std::fmod (value + 0.37, 1.0);
    }
    record->setProperty ("searchProfile", juce::var (profile));

    juce::StringArray on;
    for (const auto* feature : flagsOn)
        on.add (feature);
    auto* flags = new juce::DynamicObject();
    // Every feature in the fixed list gets a boolean, true only when it appears in flagsOn. Names
    // in flagsOn outside that list are dropped.
    for (const auto* feature : features)
        flags->setProperty (feature, on.contains (feature));
    record->setProperty ("featureFlags", juce::var (flags));
    return juce::var (record);
}

// The function-local static builds the five-record collection once per process, and every fuzz
// input reuses it. The item index bound checked below relies on there being five records.
const fenwa::ToneSearch& toneSearch()
{
    static const fenwa::ToneSearch search { juce::var (juce::Array<juce::var> {
        makePreset ("ZQ2-CF-01", "Fenwa Bloom Clean", "Topao i cist ton", "CF", { "chorus", "reverb", "wide" }, 0.1, "Factory"),
        makePreset ("ZQ2-LD-02", "Fenwa Silk Sustain", "Dug sustain za solo", "LD", { "delay", "reverb" }, 0.8, "Factory"),
        makePreset ("ZQ2-AM-03", "Fenwa Still Lake", "Kao da sviram u velikoj sali", "AM", { "delay", "reverb", "shimmer" }, 0.5, "Factory"),
        makePreset ("ZQ2-RH-04", "Fenwa Cut Stone", "Zategnut ritam", "RH", {}, 0.9, "Factory"),
        makePreset ("0123456789abcdef0123456789abcdef", "\xc4\x8cist Moj", "\xd0\xa7\xd0\xb8\xd1\x81\xd1\x82", "EX", { "mono" }, 0.3, "User"),
    }) };
    return search;
}

bool isOneOf (const juce::String& value, std::initializer_list<const char*> allowed)
{
    for (const auto* candidate : allowed)
        if (value == candidate)
            return true;
    return false;
}

// Uses abort rather than assert, so a broken invariant still stops the run in release builds and
// the fuzzer records it as a crash.
void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const char* const views[] = { "Installed", "Factory", "My Presets", "Favorites", "Other" };
    static const char* const chipIds[] = { "clean", "warm", "delay", "dry", "high_gain", "moderate_brightness", "Clean", "" };

    // The first byte picks the view and the chips, and the rest is the text. An empty input gives
    // selector 0 and empty text.
    const std::uint8_t selector = size > 0 ? data[0] : 0;
    const auto* textBytes = reinterpret_cast<const char*> (size > 0 ? data + 1 : data);
    const auto text = juce::String::fromUTF8 (textBytes, static_cast<int> (size > 0 ? size - 1 : 0));

    juce::StringArray chips;
    // The top three bits, taken modulo 4, give zero to three chips, which may repeat. For example,
    // 229 gives 3 chips at indices 5, 0 and 3 (moderate_brightness, clean, dry), and the view at
    // 229 % 5 = 4 is "Other".
    for (int i = 0; i < (selector >> 5) % 4; ++i)
        chips.add (chipIds[(selector + 3 * i) % 8]);
    const auto* view = views[selector % 5];

    const auto& search = toneSearch();
    const auto folded = fenwa::ToneSearch::normalize (text);
    // Normalising any input, however malformed, must yield valid UTF-8.
    check (juce::CharPointer_UTF8::isValidString (folded.toRawUTF8(), static_cast<int> (folded.getNumBytesAsUTF8())));
    // The result is discarded; the call is only exercised for crashes.
    search.canonical (text);

    const auto intent = search.parse (text, chips);
    check (isOneOf (intent.status, { "Parsed", "Empty", "Invalid", "Clarification" }));
    check (intent.coverage >= 0.0 && intent.coverage <= 1.0);

    const auto result = search.search (text, view, {}, { "ZQ2-CF-01" }, chips);
    check (isOneOf (result.status, { "Empty", "Invalid", "Clarification", "NoMatch", "Results", "LowConfidence" }));
    // A page holds at most 20 items, and total never falls below the number shown.
    check (result.items.size() <= 20 && result.total >= static_cast<int> (result.items.size()));
    // The tier is empty exactly when no items are returned.
    check (result.items.empty() == result.tier.isEmpty());
    for (const auto& item : result.items)
        check (item.score >= 0.35 && item.score <= 1.0 && item.index >= 0 && item.index < 5);
    return 0;
}
