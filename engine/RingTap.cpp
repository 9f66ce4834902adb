#include "engine/RingTap.h"

namespace fenwa
{
float RingTap::readTapByTap (const Ring& ring) const noexcept
{
    const int n = ring.size();
    double y = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        const int tapAge = age + 2 - k;
        if (tapAge < 0 || tapAge >= ring.filled)
            continue;
        const int index = ring.writePos - 1 - tapAge;
        y += ring.buffer[(std::size_t) (index < 0 ? index + n : index)] * weight[k];
    }
    return (float) y;
}
} // namespace fenwa
