#include "MathFields.h"

#include <cmath>

namespace Kelvo::Math {

using Detail::makeVec2;

std::shared_ptr<Vec2> Vec2::X_AXIS() { return makeVec2(1.0, 0.0); }

std::shared_ptr<Vec2> Vec2::Y_AXIS() { return makeVec2(0.0, 1.0); }

std::shared_ptr<Vec2> Vec2::from_xy(double x, double y) { return makeVec2(x, y); }

double Vec2::length() const { return std::sqrt(x() * x() + y() * y()); }

std::shared_ptr<Vec2> Vec2::normal() const {
    const double n = length();
    // Only an exact zero keeps the components; a not-a-number length still divides.
    if (n == 0.0) {
        return makeVec2(x(), y());
    }
    const double f = 1.0 / n;
    return makeVec2(x() * f, y() * f);
}

double Vec2::dot(const std::shared_ptr<Vec2>& rhs) const {
    const Vec2& r = Detail::require(rhs, "Vec2::dot", "rhs", "Kelvo::Math::Vec2");
    return x() * r.x() + y() * r.y();
}

}  // namespace Kelvo::Math
