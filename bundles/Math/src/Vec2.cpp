/*
 * Makes 2D vectors through makeVec2 and gives their length, unit direction and dot product; length
 * and normal both take their roots from SquareRootOfSquares.
 */
#include "MathFields.h"

#include <cmath>

namespace Kelvo::Math {

using Detail::makeVec2;

std::shared_ptr<Vec2> Vec2::X_AXIS() { return makeVec2(1.0, 0.0); }

std::shared_ptr<Vec2> Vec2::Y_AXIS() { return makeVec2(0.0, 1.0); }

std::shared_ptr<Vec2> Vec2::from_xy(double x, double y) { return makeVec2(x, y); }

double Vec2::length() const { return Detail::SquareRootOfSquares<2>({x(), y()}).length(); }

std::shared_ptr<Vec2> Vec2::normal() const {
    const Detail::SquareRootOfSquares<2> norm({x(), y()});
    // Only an exact zero keeps the components; a not-a-number length still divides.
    if (norm.root == 0.0) {
        // A zero vector keeps its zero components instead of being divided by a zero length.
        return makeVec2(x(), y());
    }
    const auto u = norm.unit();
    return makeVec2(u[0], u[1]);
}

double Vec2::dot(const std::shared_ptr<Vec2>& rhs) const {
    const Vec2& r = Detail::require(rhs, "Vec2::dot", "rhs", "Kelvo::Math::Vec2");
    return x() * r.x() + y() * r.y();
}

}  // namespace Kelvo::Math
