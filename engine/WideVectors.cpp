#include "engine/WideVectors.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace fenwa::wide
{
namespace
{
bool processorHasWideUnits() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

bool baselineOnlyFromEnvironment() noexcept
{
    const char* value = std::getenv ("FENWA_BASELINE_ONLY");
    return value != nullptr && std::strcmp (value, "1") == 0;
}

// The processor is asked once, when the library loads; switching the forms only reads the answer.
const bool processorHasThem = processorHasWideUnits();

// Set once when the library loads, so the audio thread only ever reads it.
std::atomic<bool> wideEnabled { processorHasThem && ! baselineOnlyFromEnvironment() };
} // namespace

bool available() noexcept
{
    return wideEnabled.load (std::memory_order_relaxed);
}

void useBaselineOnly (bool baselineOnly) noexcept
{
    wideEnabled.store (! baselineOnly && processorHasThem, std::memory_order_relaxed);
}
} // namespace fenwa::wide
