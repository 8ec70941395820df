/*
 * Implements the scalar, negation, sum and product operators by reading components straight from
 * the operands. The transform product builds a 4×4 matrix from each side's position and rotation,
 * multiplies the two with the matrix operator defined here, and takes the affine translation and
 * rotation of the product.
 */
#include <kelvo/Physics3D/TransformOperators.h>

#include <kelvo/Math/Quat.h>

#include <array>

namespace Kelvo::Math {

namespace {

// Row-major, with index row*4+column, matching the order from_row_major takes the elements back.
std::array<double, 16> elements(const Matrix4x4& m) {
    return {m.e00(), m.e01(), m.e02(), m.e03(), m.e10(), m.e11(), m.e12(), m.e13(),
            m.e20(), m.e21(), m.e22(), m.e23(), m.e30(), m.e31(), m.e32(), m.e33()};
}

}  // namespace

std::shared_ptr<Vec3> operator*(double s, std::shared_ptr<Vec3> const& v) {
    return Vec3::from_xyz(v->x() * s, v->y() * s, v->z() * s);
}

std::shared_ptr<Vec3> operator-(std::shared_ptr<Vec3> const& v) { return Vec3::from_xyz(-v->x(), -v->y(), -v->z()); }

std::shared_ptr<Vec3> operator+(std::shared_ptr<Vec3> const& a, std::shared_ptr<Vec3> const& b) {
    return Vec3::from_xyz(a->x() + b->x(), a->y() + b->y(), a->z() + b->z());
}

std::shared_ptr<Matrix4x4> operator*(std::shared_ptr<Matrix4x4> const& a, std::shared_ptr<Matrix4x4> const& b) {
    const auto l = elements(*a);
    const auto r = elements(*b);
    std::array<double, 16> c{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // r[column], r[4+column], r[8+column] and r[12+column] form column `column` of the
            // right operand. For example, c[6] (row 1, column 2) = l[4]·r[2] + l[5]·r[6] +
            // l[6]·r[10] + l[7]·r[14].
            c[row * 4 + column] = ((l[row * 4] * r[column] + l[row * 4 + 1] * r[4 + column]) +
                                   l[row * 4 + 2] * r[8 + column]) +
                                  l[row * 4 + 3] * r[12 + column];
        }
    }
    return Matrix4x4::from_row_major(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12],
                                     c[13], c[14], c[15]);
}

std::shared_ptr<AffineTransform> operator*(std::shared_ptr<AffineTransform> const& a,
                                           std::shared_ptr<AffineTransform> const& b) {
    // a's matrix is on the left, so b is applied to a point first.
    const auto product = Matrix4x4::from_vec3_quat(a->position(), a->rotation()) *
                         Matrix4x4::from_vec3_quat(b->position(), b->rotation());
    return AffineTransform::_from(product->get_affine_translation(), product->get_affine_rotation());
}

}  // namespace Kelvo::Math
