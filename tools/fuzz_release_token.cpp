// Fuzz target for the release-record checks: the DER key-block parser, token decoding and
// verification, and the record checks behind a genuine signature.
//
// Built with clang and FENWA_LIBFUZZER it is a libFuzzer program. Otherwise it carries its own
// small driver: deterministic random mutations of valid inputs for a given number of rounds
// (default 20000), which is what the optional CTest runs; run it under a sanitizer build
// (FENWA_SANITIZE=address) to catch memory errors.

#include "updates/Commerce.h"
#include "updates/Trust.h"

#include "tests/updates/ReleaseSigning.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
using namespace fenwa::commerce;

juce::String textFrom (const std::uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);

    if (size < 65536 && juce::CharPointer_UTF8::isValidString (chars, static_cast<int> (size)))
        return juce::String::fromUTF8 (chars, static_cast<int> (size));

    juce::String text;

    for (size_t i = 0; i < size; ++i)
        text += static_cast<juce::juce_wchar> (data[i]);

    return text;
}

const testing::ReleaseSigner& signer()
{
    static const testing::ReleaseSigner instance;
    return instance;
}

enum Mode : std::uint8_t
{
    keyBlock = 0,
    token = 1,
    signedPayload = 2,
    modeCount = 3
};

void checkKeyBlock (const std::uint8_t* data, size_t size)
{
    const juce::MemoryBlock block (data, size);
    const auto rsaKey = rsaKeyFromSubjectPublicKeyInfo (block);

    if (! rsaKey.isEmpty() && rsaKey.getSize() >= block.getSize())
        __builtin_trap(); // the inner key always lies strictly inside the block

    const auto message = testing::utf8Bytes ("release record");
    [[maybe_unused]] const bool verified = verifySignature (message, signer().sign (message), block);
}

void checkToken (const std::uint8_t* data, size_t size)
{
    // The token, then a zero byte, then the key text.
    size_t split = 0;

    while (split < size && data[split] != 0)
        ++split;

    const auto tokenText = textFrom (data, split);
    const auto keyText = split < size ? textFrom (data + split + 1, size - split - 1) : juce::String (releaseKey);

    for (const auto& key : { keyText, signer().publicKeyBase64() })
    {
        const auto record = verifyToken (tokenText, key);

        if (! record.isVoid() && ! record.isObject())
            __builtin_trap();

        [[maybe_unused]] const bool valid = validUpdate (record, buildSequence);
    }

    [[maybe_unused]] const auto decoded = decodeBase64 (tokenText);
}

void checkSignedPayload (const std::uint8_t* data, size_t size)
{
    const juce::MemoryBlock payload (data, size);
    const auto tokenText = testing::base64 (payload) + "." + testing::base64 (signer().sign (payload));
    const auto record = verifyToken (tokenText, signer().publicKeyBase64());

    if (! record.isVoid() && (! record.isObject() || size == 0 || size > maxPayloadBytes))
        __builtin_trap();

    [[maybe_unused]] const bool valid = validUpdate (record, buildSequence);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    switch (data[0] % modeCount)
    {
        case keyBlock:      checkKeyBlock (data + 1, size - 1); break;
        case token:         checkToken (data + 1, size - 1); break;
        case signedPayload: checkSignedPayload (data + 1, size - 1); break;
        default: break;
    }

    return 0;
}

#ifndef FENWA_LIBFUZZER
namespace
{
std::vector<std::uint8_t> seed (Mode mode, const juce::MemoryBlock& bytes)
{
    // The bytes first, then the mode in front: inserting the bytes after a one-byte vector
    // draws a false array-bounds warning from GCC.
    const auto* begin = static_cast<const std::uint8_t*> (bytes.getData());
    std::vector<std::uint8_t> input (begin, begin + bytes.getSize());
    input.insert (input.begin(), static_cast<std::uint8_t> (mode));
    return input;
}

void mutate (std::vector<std::uint8_t>& input, std::mt19937& random)
{
    auto pick = [&random] (size_t limit) { return static_cast<size_t> (random() % std::max<size_t> (limit, 1)); };
    const auto rounds = 1 + pick (4);

    for (size_t round = 0; round < rounds && input.size() > 1; ++round)
    {
        const auto at = 1 + pick (input.size() - 1);

        switch (random() % 6)
        {
            case 0: input[at] ^= static_cast<std::uint8_t> (1u << (random() % 8)); break;
            case 1: input[at] = static_cast<std::uint8_t> (random()); break;
            case 2: input.insert (input.begin() + static_cast<long> (at), static_cast<std::uint8_t> (random())); break;
            case 3: input.erase (input.begin() + static_cast<long> (at), input.begin() + static_cast<long> (std::min (input.size(), at + 1 + pick (8)))); break;
            case 4: input.resize (at); break;
            default: input.insert (input.begin() + static_cast<long> (at), input.begin() + static_cast<long> (at), input.begin() + static_cast<long> (std::min (input.size(), at + pick (16)))); break;
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    const long rounds = argc > 1 ? std::atol (argv[1]) : 20000;

    const auto record = testing::toJson (testing::newerRecord());
    auto tokenAndKey = testing::utf8Bytes (signer().token (record));
    tokenAndKey.append ("", 1);
    tokenAndKey.append (signer().publicKeyBase64().toRawUTF8(), static_cast<size_t> (signer().publicKeyBase64().length()));

    const std::vector<std::vector<std::uint8_t>> seeds {
        seed (keyBlock, signer().publicKeyDer()),
        seed (keyBlock, decodeBase64 (releaseKey)),
        seed (token, tokenAndKey),
        seed (signedPayload, testing::utf8Bytes (record)),
    };

    std::mt19937 random (20240611u);

    for (const auto& input : seeds)
        LLVMFuzzerTestOneInput (input.data(), input.size());

    for (long round = 0; round < rounds; ++round)
    {
        auto input = seeds[static_cast<size_t> (round) % seeds.size()];
        mutate (input, random);
        LLVMFuzzerTestOneInput (input.data(), input.size());
    }

    std::printf ("%ld mutated inputs checked\n", rounds);
    return 0;
}
#endif
