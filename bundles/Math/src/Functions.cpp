#include "MathFields.h"

#include <kelvo/Math/Functions.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kelvo::Math {

double Functions::sin(double x) { return std::sin(x); }

double Functions::cos(double x) { return std::cos(x); }

double Functions::tan(double x) { return std::tan(x); }

// std::clamp passes a not-a-number through, so only a finite or infinite
// argument is pulled into the domain.
double Functions::arcsin(double x) { return std::asin(std::clamp(x, -1.0, 1.0)); }

double Functions::arccos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

double Functions::arctan(double x) { return std::atan(x); }

// x is the ordinate, y the abscissa.
double Functions::arctan2(double x, double y) { return std::atan2(x, y); }

double Functions::sqrt(double values) { return std::sqrt(values); }

double Functions::pow(double base, double exponent) { return std::pow(base, exponent); }

double Functions::mean(const std::vector<double>& values) {
    if (values.empty()) {
        return 0.0;
    }
    const double n = static_cast<double>(values.size());
    const double result = sum(values) / n;
    if (std::isfinite(result) ||
        !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
        return result;
    }
    // The sum of finite values overflowed: add them scaled down by a power of
    // two that keeps the sum finite, then scale the mean back.
    int exponent = 0;
    std::frexp(n, &exponent);
    double scaled = 0.0;
    for (double v : values) scaled += std::ldexp(v, -exponent - 1);
    return std::ldexp(scaled / n, exponent + 1);
}

// The middle of the list as given; the values are not sorted.
double Functions::median(const std::vector<double>& values) {
    const std::size_t n = values.size();
    if (n == 0) {
        return 0.0;
    }
    if (n % 2 == 1) {
        return values[n / 2];
    }
    const double a = values[n / 2 - 1];
    const double b = values[n / 2];
    const double result = (a + b) / 2.0;
    // Two finite values whose sum overflows: halve them first.
    if (!std::isfinite(result) && std::isfinite(a) && std::isfinite(b)) return a / 2.0 + b / 2.0;
    return result;
}

double Functions::harmonic_mean(const std::vector<double>& values) {
    double reciprocals = 0.0;
    for (double v : values) {
        // A value this close to zero dominates the reciprocal sum: the mean is 0.
        if (std::abs(v) < Detail::kSqrtEpsilon) {
            return 0.0;
        }
        reciprocals += 1.0 / v;
    }
    // An empty list gives 0/0, not a number.
    return static_cast<double>(values.size()) / reciprocals;
}

double Functions::min(const std::vector<double>& values) {
    if (values.empty()) {
        return 0.0;
    }
    double result = values.front();
    for (double v : values) {
        if (v < result) {
            result = v;
        }
    }
    return result;
}

double Functions::max(const std::vector<double>& values) {
    if (values.empty()) {
        return 0.0;
    }
    double result = values.front();
    for (double v : values) {
        if (v > result) {
            result = v;
        }
    }
    return result;
}

double Functions::sum(const std::vector<double>& values) {
    double result = 0.0;
    for (double v : values) {
        result += v;
    }
    return result;
}

bool Functions::equals_approx(double value, double reference) {
    return std::abs(value - reference) < Detail::kSqrtEpsilon;
}

double Functions::inf() { return std::numeric_limits<double>::infinity(); }

double Functions::neg_inf() { return -std::numeric_limits<double>::infinity(); }

}  // namespace Kelvo::Math
