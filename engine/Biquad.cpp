/*
 * Designs a Biquad's five coefficients for one filter type, rate, frequency, q and gain,
 * normalized so the leading denominator term is 1. The state z1 and z2 is left as it is, so a
 * redesign changes the sound without clearing the filter.
 */
#include "engine/Biquad.h"

#include <cmath>

namespace fenwa
{
void Biquad::set (int type, double sampleRate, double frequency, double q, double gainDb)
{
    constexpr double pi = 3.14159265358979323846;

    // Keeps the frequency between 5 Hz and 0.45 times the rate: 30000 Hz at 48000 becomes 21600. A
    // NaN frequency fails the first test, and fmin then returns 0.45 times the rate.
    const double f = frequency < 5.0 ? 5.0 : std::fmin (frequency, 0.45 * sampleRate);
    const double w = 2.0 * pi * f / sampleRate;
    const double s = std::sin (w), c = std::cos (w);
    const double alpha = s / (2.0 * q);
    // Square root of the linear gain, used only by Peak and the shelves: 6 dB gives about 1.41.
    const double A = std::pow (10.0, gainDb / 40.0);

    double nb0, nb1, nb2, na0, na1, na2;
    switch (type)
    {
        case LowPass:
            nb0 = (1.0 - c) / 2.0; nb1 = 1.0 - c; nb2 = (1.0 - c) / 2.0;
            na0 = 1.0 + alpha; na1 = -2.0 * c; na2 = 1.0 - alpha;
            break;
        case HighPass:
            nb0 = (1.0 + c) / 2.0; nb1 = -(1.0 + c); nb2 = (1.0 + c) / 2.0;
            na0 = 1.0 + alpha; na1 = -2.0 * c; na2 = 1.0 - alpha;
            break;
        case Peak:
            nb0 = 1.0 + alpha * A; nb1 = -2.0 * c; nb2 = 1.0 - alpha * A;
            na0 = 1.0 + alpha / A; na1 = -2.0 * c; na2 = 1.0 - alpha / A;
            break;
        case LowShelf:
        {
            // Shelves ignore q, since alpha is unused here and the slope is fixed.
            const double beta = 2.0 * std::sqrt (A) * s / std::sqrt (2.0);
            nb0 = A * ((A + 1.0) - (A - 1.0) * c + beta);
            nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            nb2 = A * ((A + 1.0) - (A - 1.0) * c - beta);
            na0 = (A + 1.0) + (A - 1.0) * c + beta;
            na1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            na2 = (A + 1.0) + (A - 1.0) * c - beta;
            break;
        }
        // Serves HighShelf and any unlisted type value.
        default:
        {
            const double beta = 2.0 * std::sqrt (A) * s / std::sqrt (2.0);
            nb0 = A * ((A + 1.0) + (A - 1.0) * c + beta);
            nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            nb2 = A * ((A + 1.0) + (A - 1.0) * c - beta);
            na0 = (A + 1.0) - (A - 1.0) * c + beta;
            na1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            na2 = (A + 1.0) - (A - 1.0) * c - beta;
            break;
        }
    }

    // processSample assumes a0 is 1, so every term is divided by na0.
    b0 = nb0 / na0; b1 = nb1 / na0; b2 = nb2 / na0;
    a1 = na1 / na0; a2 = na2 / na0;
}
} // namespace fenwa
