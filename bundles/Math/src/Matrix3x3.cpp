#include "MathFields.h"

namespace Kelvo::Math {

using Detail::makeMatrix3x3;
using Detail::requireElements;

std::shared_ptr<Matrix3x3> Matrix3x3::from_row_major(double r0c0, double r0c1, double r0c2, double r1c0, double r1c1,
                                                     double r1c2, double r2c0, double r2c1, double r2c2) {
    return makeMatrix3x3({r0c0, r0c1, r0c2, r1c0, r1c1, r1c2, r2c0, r2c1, r2c2});
}

std::shared_ptr<Matrix3x3> Matrix3x3::from_rows(const std::vector<double>& r0, const std::vector<double>& r1,
                                                const std::vector<double>& r2) {
    constexpr const char* op = "Matrix3x3::from_rows";
    const auto& a = requireElements(r0, 3, op, "r0");
    const auto& b = requireElements(r1, 3, op, "r1");
    const auto& c = requireElements(r2, 3, op, "r2");
    return makeMatrix3x3({a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]});
}

std::shared_ptr<Matrix3x3> Matrix3x3::from_columns(const std::vector<double>& c0, const std::vector<double>& c1,
                                                   const std::vector<double>& c2) {
    constexpr const char* op = "Matrix3x3::from_columns";
    const auto& a = requireElements(c0, 3, op, "c0");
    const auto& b = requireElements(c1, 3, op, "c1");
    const auto& c = requireElements(c2, 3, op, "c2");
    return makeMatrix3x3({a[0], b[0], c[0], a[1], b[1], c[1], a[2], b[2], c[2]});
}

std::shared_ptr<Matrix3x3> Matrix3x3::diag(double x, double y, double z) {
    return makeMatrix3x3({x, 0.0, 0.0, 0.0, y, 0.0, 0.0, 0.0, z});
}

}  // namespace Kelvo::Math
