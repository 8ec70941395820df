/*
 * Builds 3×3 matrices through static factories that all hand nine elements, in row-major order, to
 * makeMatrix3x3. The elements are given one by one, gathered from three row or three column
 * vectors by elementsOfLines, or placed on the diagonal.
 */
#include "MathFields.h"

namespace Kelvo::Math {

using Detail::elementsOfLines;
using Detail::makeMatrix3x3;

std::shared_ptr<Matrix3x3> Matrix3x3::from_row_major(double r0c0, double r0c1, double r0c2, double r1c0, double r1c1,
                                                     double r1c2, double r2c0, double r2c1, double r2c2) {
    return makeMatrix3x3({r0c0, r0c1, r0c2, r1c0, r1c1, r1c2, r2c0, r2c1, r2c2});
}

std::shared_ptr<Matrix3x3> Matrix3x3::from_rows(const std::vector<double>& r0, const std::vector<double>& r1,
                                                const std::vector<double>& r2) {
    // The same helper serves rows and columns; the flag is false here and true in from_columns.
    return makeMatrix3x3(elementsOfLines<3>({&r0, &r1, &r2}, false, "Matrix3x3::from_rows", {"r0", "r1", "r2"}));
}

std::shared_ptr<Matrix3x3> Matrix3x3::from_columns(const std::vector<double>& c0, const std::vector<double>& c1,
                                                   const std::vector<double>& c2) {
    return makeMatrix3x3(elementsOfLines<3>({&c0, &c1, &c2}, true, "Matrix3x3::from_columns", {"c0", "c1", "c2"}));
}

std::shared_ptr<Matrix3x3> Matrix3x3::diag(double x, double y, double z) {
    // diag(2, 3, 4) fills positions 0, 4 and 8 and leaves every other element zero.
    return makeMatrix3x3({x, 0.0, 0.0, 0.0, y, 0.0, 0.0, 0.0, z});
}

}  // namespace Kelvo::Math
