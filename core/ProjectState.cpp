/*
 * Saves and restores the plugin's project state as a ValueTree, stored in the framework's
 * XML-in-binary block. getStateInformation records the host parameter tree, the per-instance
 * parameters under Instance, and the chosen preset by name, index and id. setStateInformation
 * reads this back through readStateXml and rejects the whole block with a lastError message on any
 * structural failure; otherwise it sanitises each value before applying it. Both hold
 * libraryMutex. A restore brackets its writes with two increments of paramGeneration, so the audio
 * thread sees an odd count while values are half replaced.
 */
#include "core/PluginProcessor.h"

#include "core/BoundedParse.h"
#include "core/PresetRecord.h"

#include <cmath>

namespace
{
// 10485760 bytes is 10 MiB; a larger block is refused before any parsing.
constexpr int maxStateBytes = 10485760;
constexpr juce::uint32 stateMagic = 0x21324356; // the framework's XML-in-binary marker

// Instance keys are the parameter id with each '.' turned into '_', so "x.y" becomes "x_y". Save
// and restore both build keys here, so they always match.
juce::Identifier instanceKey (const fenwa::Parameter& p)
{
    return p.id.replaceCharacter ('.', '_');
}

// The framework's binary state block, read as getXmlFromBinary does, but refusing text that is not
// UTF-8 or not the plain, shallow XML that getStateInformation writes.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int size)
{
    // Eight header bytes come first: the marker, then a little-endian text length. A block of
    // eight bytes or fewer holds no text.
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    // The text read is capped by the bytes actually supplied: a 100-byte block that claims 500
    // bytes of text yields 92 bytes, never a read past the block.
    const auto bytes = juce::jmin (size - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (text, bytes))
        return {};

    return fenwa::parseBoundedXml (juce::String::fromUTF8 (text, bytes));
}
} // namespace

void FenwaProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const std::lock_guard<std::mutex> lock (libraryMutex);

    juce::ValueTree root ("QorvFenwa");
    root.setProperty ("schemaVersion", 1, nullptr);
    root.setProperty ("dspModelVersion", "qorv-fenwa-development-1", nullptr);
    root.setProperty ("presetName", presetName, nullptr);
    const int index = presetIndex.load();
    root.setProperty ("presetIndex", index, nullptr);
    // Saved as the engine plays them: a non-finite value that a host wrote into a parameter is
    // saved as the last finite one (a choice has already rounded it, so a choice is always taken).
    auto params = parameterState.copyState();
    // Only ids known to the registry are rewritten; children with unknown ids are saved as they
    // stand.
    for (auto child : params)
        if (const int i = fenwa::indexOf (child["id"].toString());
            i >= 0 && (lastFinite[i].choice != nullptr || ! std::isfinite ((double) child["value"])))
            child.setProperty ("value", (double) value (i), nullptr);
    root.appendChild (params, nullptr);

    // presetId is written only when presetIndex names a library entry; a restore prefers it over
    // presetIndex.
    if (const auto* library = presets.getArray(); library != nullptr && index >= 0 && index < library->size())
        root.setProperty ("presetId", library->getReference (index)["id"].toString(), nullptr);

    juce::ValueTree instance ("Instance");
    const auto& records = fenwa::registry();
    // Parameters whose scope is not "P" are not taken from the parameter tree; their live values
    // go under Instance instead.
    for (int i = 0; i < fenwa::parameterCount; ++i)
        if (records[(size_t) i].scope != "P")
            instance.setProperty (instanceKey (records[(size_t) i]), (double) value (i), nullptr);
    root.appendChild (instance, nullptr);

    if (auto xml = root.createXml())
        copyXmlToBinary (*xml, destData);
}

void FenwaProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const std::lock_guard<std::mutex> lock (libraryMutex);

    // Each rejection below returns before anything is changed, so only lastError differs
    // afterwards.
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxStateBytes)
    {
        lastError = "Invalid state size";
        return;
    }

    const auto xml = readStateXml (data, sizeInBytes);
    if (xml == nullptr)
    {
        lastError = "Corrupt project state";
        return;
    }

    const auto root = juce::ValueTree::fromXml (*xml);
    if (! root.hasType ("QorvFenwa") || fenwa::integerOf (root["schemaVersion"]) != 1)
    {
        lastError = "Unsupported project schema";
        return;
    }

    auto params = root.getChildWithName ("FenwaParameters").createCopy();
    if (! params.isValid())
    {
        lastError = "Missing parameter state";
        return;
    }

    const auto& records = fenwa::registry();
    for (auto child : params)
    {
        // Children with unknown ids stay in the tree with their stored values. A finite value is
        // snapped to its range, so 150 in a 0 to 100 range becomes 100; a non-finite one takes the
        // default.
        const int i = fenwa::indexOf (child["id"].toString());
        if (i < 0)
            continue;
        // A non-finite value (written by an earlier version that let one through) costs only
        // that parameter its setting, not the project all of them.
        const auto v = (double) child["value"];
        const float legal = std::isfinite (v) ? records[(size_t) i].range().snapToLegalValue ((float) v)
                                              : records[(size_t) i].defaultValue;
        child.setProperty ("value", (double) legal, nullptr);
    }

    // The first increment makes paramGeneration odd, so render keeps its previous snapshot until
    // the second increment at the end makes the count even again.
    ++paramGeneration;
    parameterState.replaceState (params);

    const auto instance = root.getChildWithName ("Instance");
    for (int i = 0; i < fenwa::parameterCount; ++i)
    {
        const auto& p = records[(size_t) i];
        if (p.scope == "P")
            continue;
        const auto key = instanceKey (p);
        // A missing key falls back to the default. A non-finite stored value leaves that
        // parameter's current value untouched.
        const auto v = instance.hasProperty (key) ? (double) instance[key] : (double) p.defaultValue;
        if (std::isfinite (v))
            paramValues[i].store (p.range().snapToLegalValue ((float) v));
    }

    ampVariant = (int) value (fenwa::param::visualAmpVariant);
    // At most 64 characters of the saved name are kept.
    presetName = root["presetName"].toString().substring (0, 64);

    int restored = -1;
    const auto* library = presets.getArray();
    const auto presetId = root["presetId"].toString();
    // A saved id wins: if it names no library preset, no preset is selected, even when presetIndex
    // was saved. Only a state without an id uses the index, which must be below both the library
    // size and 84.
    if (presetId.isNotEmpty())
    {
        for (int k = 0; library != nullptr && k < library->size(); ++k)
            if (library->getReference (k)["id"].toString() == presetId)
            {
                restored = k;
                break;
            }
    }
    else
    {
        const int n = fenwa::integerOf (root["presetIndex"]);
        if (library != nullptr && n >= 0 && n < juce::jmin (library->size(), 84))
            restored = n;
    }
    presetIndex = restored;

    lastError.clear();
    ++paramGeneration;
}
