/*
 * Checks each pairmath function lane by lane against the standard library's exp, log1p and tanh.
 * Inputs are built with pairOf or splat and cover dense sweeps plus chosen edge points, and each
 * test bounds the worst relative error.
 */
#include "engine/PairMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fenwa;

namespace
{
// Returns count + 1 evenly spaced points including both ends, e.g. sweep (0, 1, 4) gives 0, 0.25,
// 0.5, 0.75, 1.
std::vector<double> sweep (double from, double to, int count)
{
    std::vector<double> v;
    for (int i = 0; i <= count; ++i)
        v.push_back (from + (to - from) * i / count);
    return v;
}

// Uses the absolute error when the expected value is zero, so nothing is divided by zero.
double relativeError (double got, double want) { return want == 0.0 ? std::fabs (got) : std::fabs (got / want - 1.0); }
} // namespace

TEST (PairMath, ExpMatchesTheLibraryToAFewUlps)
{
    auto xs = sweep (-60.0, 8.0, 20011);
    for (double x : { -707.5, -650.0, -300.0, 0.0, -1e-300, 1e-12, 700.0 })
        xs.push_back (x);
    double worst = 0.0;
    for (double x : xs)
    {
        // The second lane gets -x/2, so one call checks two different inputs.
        const auto y = pairmath::exp (pairOf (x, -x * 0.5));
        worst = std::max ({ worst, relativeError (y[0], std::exp (x)), relativeError (y[1], std::exp (-x * 0.5)) });
    }
    EXPECT_LT (worst, 1e-15);
}

TEST (PairMath, Log1pOnTheUnitIntervalMatchesTheLibrary)
{
    auto ys = sweep (0.0, 1.0, 20011);
    for (double y : { 1e-300, 1e-20, 1e-10, 0.41421356237309504880, 0.4142135623730951, 0.5, 1.0 })
        ys.push_back (y);
    double worst = 0.0;
    for (double y : ys)
    {
        const auto r = pairmath::log1pUnit (pairOf (y, y * 0.25));
        worst = std::max ({ worst, relativeError (r[0], std::log1p (y)), relativeError (r[1], std::log1p (y * 0.25)) });
    }
    EXPECT_LT (worst, 1e-15);
    EXPECT_EQ (pairmath::log1pUnit (splat (0.0))[0], 0.0);
}

TEST (PairMath, TanhAndItsIntegral)
{
    auto xs = sweep (-25.0, 25.0, 40009);
    for (double x : { 0.0, 1e-30, -1e-7, 9.99e-6, 1.001e-5, 0.03, 0.12, -0.06 })
        xs.push_back (x);
    double worstIntegral = 0.0;
    int floatMismatches = 0;
    for (double x : xs)
    {
        const double a = std::fabs (x);
        // The integral of tanh from 0 is log cosh |x|, written as |x| + log1p (exp (-2|x|)) - log
        // 2 so it never overflows; the error is scaled by 1 + |x|.
        const double integral = a + std::log1p (std::exp (-2.0 * a)) - std::log (2.0);
        worstIntegral = std::max (worstIntegral, std::fabs (pairmath::tanhIntegral (splat (x))[0] - integral) / (1.0 + a));

        const float got = (float) pairmath::tanh (splat (x))[0];
        const float want = (float) std::tanh (x);
        EXPECT_LE (std::fabs (got - want), std::nextafter (std::fabs (want), 2.0f) - std::fabs (want)) << x;
        floatMismatches += got != want;
        EXPECT_EQ (pairmath::tanh (splat (-x))[0], -pairmath::tanh (splat (x))[0]);
    }
    EXPECT_LT (worstIntegral, 1e-15);
    // A few last-bit differences from the library are allowed, but fewer than one per thousand
    // points.
    EXPECT_LT (floatMismatches, (int) xs.size() / 1000);
    EXPECT_EQ (pairmath::tanh (splat (0.0))[0], 0.0);
}
