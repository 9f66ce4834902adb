// Tone search over a library the size of the factory presets plus a full user
// folder (84 + 1024 presets). Goals on the development machine: a search under
// 2 ms, building a ToneSearch under 50 ms.

#include "BinaryData.h"
#include "search/ToneSearch.h"

#include <benchmark/benchmark.h>

namespace
{
// When the embedded factory list holds exactly this many entries it is used as it is; any other
// size, including a missing or unparsable file, puts 84 synthetic presets in its place.
constexpr int factoryPresetCount = 84;
constexpr int userPresetCount = 1024;

// Each preset gets a random value from 0 to 1 for every entry here, stored under "searchProfile".
const char* const dimensions[] = { "gain",   "warmth",    "brightness", "body",   "space",   "width",
                                   "attack", "tightness", "sustain",    "motion", "shimmer", "dynamics" };
const char* const features[] = { "chorus", "delay", "reverb", "room", "shimmer", "tremolo", "motion", "mono", "wide" };
const char* const bankCodes[] = { "CF", "MA", "CR", "RH", "LD", "AM", "EX" };
const char* const nameWords[] = { "Velvet", "Copper", "Granite", "Lantern", "Glass", "Horizon", "Amber", "Silk",
                                  "Timber", "Canopy", "Ribbon", "Ember", "Harbor", "Meadow", "Quartz", "Saffron" };
const char* const descriptionWords[] = { "topao", "cist", "ton", "za", "akorde", "blagi", "drive", "sa", "prostorom",
                                         "svetao", "napad", "dug", "sustain", "i", "sirok", "stereo", "tamni",
                                         "ritam", "solo", "malo", "odjeka", "zvuk", "kao", "u", "sali", "precizan" };

// A uniform choice among the N entries; N is deduced from the array, so words can be added without
// changing a count.
template <size_t N>
const char* pick (juce::Random& random, const char* const (&words)[N])
{
    return words[random.nextInt (static_cast<int> (N))];
}

juce::var makePreset (juce::Random& random, int number, bool factory)
{
    auto* record = new juce::DynamicObject();
    const auto* bank = bankCodes[number % 7];
    // Factory ids are derived from the number: for number 15 the bank is bankCodes[15 % 7] = "MA"
    // and the suffix is 15 / 7 + 1 = 3, giving "ZQ2-MA-03". User presets get a fresh Uuid each
    // time instead.
    record->setProperty ("id", factory ? juce::String::formatted ("ZQ2-%s-%02d", bank, number / 7 + 1)
                                       : juce::Uuid().toString());
    record->setProperty ("presetRevision", 1);
    record->setProperty ("name", juce::String ("Fenwa ") + pick (random, nameWords) + " " + pick (random, nameWords));
    record->setProperty ("bankCode", bank);
    record->setProperty ("category", "Clean");
    record->setProperty ("source", factory ? "Factory" : "User");

    juce::StringArray description;
    // Nine words drawn with repetition, so a description can repeat a word.
    for (int i = 0; i < 9; ++i)
        description.add (pick (random, descriptionWords));
    record->setProperty ("description", description.joinIntoString (" "));

    auto* profile = new juce::DynamicObject();
    for (const auto* dimension : dimensions)
        profile->setProperty (dimension, random.nextDouble());
    record->setProperty ("searchProfile", juce::var (profile));

    // Tags always begin with this entry, gain each feature whose flag came out on, and end with
    // "warm" or "dry", so a preset carries between 2 and 11 tags.
    juce::Array<juce::var> tags { "clean/fingerstyle" };
    auto* flags = new juce::DynamicObject();
    for (const auto* feature : features)
    {
        const bool on = random.nextBool();
        flags->setProperty (feature, on);
        if (on)
            tags.add (feature);
    }
    tags.add (random.nextBool() ? "warm" : "dry");
    record->setProperty ("featureFlags", juce::var (flags));
    record->setProperty ("tags", tags);
    record->setProperty ("searchAvailable", true);
    return juce::var (record);
}

// The embedded factory presets (synthetic stand-ins when they are missing), then
// 1024 synthetic user presets.
const juce::var& library()
{
    // A function-local static is built once, on the first call, which both benchmarks make before
    // their timing loop, so building the library is never timed.
    static const juce::var presets = []
    {
        const auto factory = juce::JSON::parse (juce::String::fromUTF8 (BinaryData::factory_presets_json,
                                                                        BinaryData::factory_presets_jsonSize))["presets"];
        juce::Random random (20260924);
        juce::Array<juce::var> list;
        for (int i = 0; i < factoryPresetCount; ++i)
            list.add (factory.size() == factoryPresetCount ? factory[i] : makePreset (random, i, true));
        for (int i = 0; i < userPresetCount; ++i)
            list.add (makePreset (random, i, false));
        return juce::var (list);
    }();
    return presets;
}

void constructToneSearch (benchmark::State& state)
{
    const auto& presets = library();
    for (auto _ : state)
    {
        fenwa::ToneSearch search (presets);
        // Passing the word list's data pointer keeps the compiler from discarding the construction
        // as unused.
        benchmark::DoNotOptimize (search.getPresetWords().data());
    }
}
BENCHMARK (constructToneSearch)->Unit (benchmark::kMillisecond);

const char* const queries[] = {
    "warm clean without delay",
    "delay",
    "Fenwa Velvet Crunch",
    "kao da sviram u velikoj sali, ali bez delaya",
    "\xd0\xa7\xd0\x98\xd0\xa1\xd0\xa2 \xd0\xa2\xd0\x9e\xd0\x9d",
    "tight high gain rhythm with a little room around the guitar",
    "xyzzy",
};

void searchLibrary (benchmark::State& state)
{
    // Built once outside the loop, so only search itself is timed.
    const fenwa::ToneSearch search (library());
    const auto query = juce::String::fromUTF8 (queries[state.range (0)]);
    state.SetLabel (query.toStdString());
    for (auto _ : state)
    {
        auto result = search.search (query, "Installed", {}, {}, {});
        benchmark::DoNotOptimize (result.items.data());
    }
}
// Registers one run for each query index, 0 through 6, with the query text shown as the run's
// label.
BENCHMARK (searchLibrary)->DenseRange (0, static_cast<int> (std::size (queries)) - 1)->Unit (benchmark::kMicrosecond);

void parseDescription (benchmark::State& state)
{
    // An empty library is enough here because only parse is timed, and it keeps construction
    // cheap.
    const fenwa::ToneSearch search { juce::var (juce::Array<juce::var>()) };
    const auto query = juce::String (queries[5]);
    for (auto _ : state)
    {
        auto intent = search.parse (query, { "warm" });
        benchmark::DoNotOptimize (intent.concepts.size());
    }
}
BENCHMARK (parseDescription)->Unit (benchmark::kMicrosecond);
} // namespace
