/*
 * Tests the static Functions helpers: trigonometry with clamped arc sine and arc cosine, powers
 * and infinities, and list statistics including the empty list and sums that overflow. It also
 * covers the harmonic mean with its near-zero cut-off and the 2^-26 threshold of equals_approx.
 * Table cases run in loops, with SCOPED_TRACE naming the list.
 */
#include "MathTestSupport.h"

#include <kelvo/Math/Functions.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace MathTest;
using Kelvo::Math::Functions;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(FunctionsTest, Trigonometry) {
    EXPECT_NEAR(Functions::sin(kPi / 6), 0.5, kTol);
    EXPECT_NEAR(Functions::cos(kPi / 3), 0.5, kTol);
    EXPECT_NEAR(Functions::tan(kPi / 4), 1.0, kTol);
    EXPECT_NEAR(Functions::arctan(1.0), kPi / 4, kTol);
    EXPECT_NEAR(Functions::arcsin(0.5), kPi / 6, kTol);
    EXPECT_NEAR(Functions::arccos(0.5), kPi / 3, kTol);
    // Arguments outside [−1, 1] are clamped instead of giving not-a-number.
    EXPECT_EQ(Functions::arccos(1.0000001), 0.0);
    // −2 is clamped to −1, giving −π/2; −∞ is likewise clamped to −1, so arccos gives π.
    EXPECT_NEAR(Functions::arcsin(-2.0), -kPi / 2, kTol);
    EXPECT_NEAR(Functions::arccos(-kInf), kPi, kTol);
    // Not-a-number passes through the clamp unchanged.
    EXPECT_TRUE(std::isnan(Functions::arcsin(kNaN)));
    EXPECT_TRUE(std::isnan(Functions::arccos(kNaN)));
    // The first argument is the ordinate.
    EXPECT_NEAR(Functions::arctan2(1, 0), kPi / 2, kTol);
    EXPECT_EQ(Functions::arctan2(0, 1), 0.0);
    // (−1, −1) lies in the third quadrant, so the angle is −3π/4 rather than π/4.
    EXPECT_NEAR(Functions::arctan2(-1, -1), -3 * kPi / 4, kTol);
}

TEST(FunctionsTest, PowersAndInfinities) {
    // 1.5 squares exactly to 2.25, so the comparison can be exact; a negative argument is not
    // clamped and gives not-a-number.
    EXPECT_EQ(Functions::sqrt(2.25), 1.5);
    EXPECT_TRUE(std::isnan(Functions::sqrt(-1.0)));
    EXPECT_EQ(Functions::pow(2.0, 10.0), 1024.0);
    // 1/3 is not exact in binary, so the cube root is only near 2.
    EXPECT_NEAR(Functions::pow(8.0, 1.0 / 3.0), 2.0, kTol);
    EXPECT_EQ(Functions::inf(), kInf);
    EXPECT_EQ(Functions::neg_inf(), -kInf);
}

TEST(FunctionsTest, Statistics) {
    using L = std::vector<double>;
    struct Case {
        L values;
        double mean, median, min, max, sum;
    };
    // An empty list gives 0 for every statistic. {4, 3, 2, 1} averages its middle pair, 3 and 2,
    // to 2.5. The last list sums to 11.75, so its mean is 11.75 / 5 = 2.35.
    const Case cases[] = {
        {{}, 0, 0, 0, 0, 0},
        {{5}, 5, 5, 5, 5, 5},
        {{3, 1, 2}, 2, 1, 1, 3, 6},  // the median of the list as given, unsorted
        {{1, 2, 3, 4}, 2.5, 2.5, 1, 4, 10},
        {{4, 3, 2, 1}, 2.5, 2.5, 1, 4, 10},
        {{-1.5, 8, 0.25, 8, -3}, 2.35, 0.25, -3, 8, 11.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "list of " << c.values.size());
        EXPECT_NEAR(Functions::mean(c.values), c.mean, kTol);
        EXPECT_NEAR(Functions::median(c.values), c.median, kTol);
        // min and max pick a value without arithmetic, so equality can be exact.
        EXPECT_EQ(Functions::min(c.values), c.min);
        EXPECT_EQ(Functions::max(c.values), c.max);
        EXPECT_NEAR(Functions::sum(c.values), c.sum, kTol);
    }
    // A not-a-number first value wins; later ones are passed over.
    EXPECT_TRUE(std::isnan(Functions::min(L{kNaN, 1, -2})));
    EXPECT_EQ(Functions::min(L{1, kNaN, -2}), -2.0);
    EXPECT_EQ(Functions::max(L{1, kNaN, 7}), 7.0);
}

TEST(FunctionsTest, MeanAndMedianOfValuesWhoseSumOverflows) {
    using L = std::vector<double>;
    const double big = std::numeric_limits<double>::max();
    struct Case {
        L values;
        double mean, median;
    };
    // Each of these sums overflows a double. {−big, −big, 1, −big} has the middle pair −big and 1,
    // so the median is (−big + 1)/2 = −big/2 + 0.5; sorted, the median would be −big.
    const Case cases[] = {
        {{1e308, 1e308}, 1e308, 1e308},
        {{big, big, big}, big, big},
        {{big, big, -big}, big / 3, big},
        {{-big, -big, 1.0, -big}, -big * 0.75, -big / 2 + 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "list of " << c.values.size() << " from " << c.values.front());
        EXPECT_DOUBLE_EQ(Functions::mean(c.values), c.mean);
        EXPECT_DOUBLE_EQ(Functions::median(c.values), c.median);
    }
    // A value that is not finite still makes the result so.
    EXPECT_EQ(Functions::mean(L{big, kInf}), kInf);
    // ∞ plus −∞ has no value, so the mean is not-a-number.
    EXPECT_TRUE(std::isnan(Functions::mean(L{kInf, -kInf})));
    EXPECT_TRUE(std::isnan(Functions::median(L{1.0, kNaN})));
}

TEST(FunctionsTest, HarmonicMean) {
    // 3 / (1 + 1/2 + 1/4) = 3 / 1.75.
    EXPECT_NEAR(Functions::harmonic_mean({1, 2, 4}), 3 / 1.75, kTol);
    // 1e-9 counts as near zero, so the result is 0.
    EXPECT_EQ(Functions::harmonic_mean({2, 1e-9, 4}), 0.0);
    EXPECT_EQ(Functions::harmonic_mean({2, -1e-9, kNaN}), 0.0) << "stops at the first near-zero value";
    // Negative values work too: 2 / (−1/2 − 1/2) = −2.
    EXPECT_NEAR(Functions::harmonic_mean({-2, -2}), -2.0, kTol);
    EXPECT_TRUE(std::isnan(Functions::harmonic_mean({})));
}

TEST(FunctionsTest, EqualsApprox) {
    EXPECT_TRUE(Functions::equals_approx(1, 1 + 1e-9));
    // 2^-26 is about 1.49e-8, so a difference of 1e-9 is inside it and 2e-8 is outside.
    EXPECT_FALSE(Functions::equals_approx(1, 1 + 2e-8));
    const double tol = std::ldexp(1.0, -26);
    EXPECT_FALSE(Functions::equals_approx(0, tol)) << "a difference of exactly 2^-26 is not below it";
    // The next double below 2^-26 passes, so the comparison is a strict less-than.
    EXPECT_TRUE(Functions::equals_approx(0, std::nextafter(tol, 0.0)));
    EXPECT_FALSE(Functions::equals_approx(kNaN, kNaN));
}
