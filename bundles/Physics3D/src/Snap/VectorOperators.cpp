/*
 * Implements scalar-times-vector, negation, vector sum, 4×4 matrix product and transform product
 * over shared pointers, and reads an empty operand as the zero vector or the identity instead of
 * dereferencing it. The vector operators copy components through componentsOf. The transform
 * product turns each side into a 4×4 matrix with matrixOf, multiplies the two with the matrix
 * operator below, and reads the translation and rotation back out of the product. Every result is
 * a new object built by the Math factories.
 */
#include "Snap/VectorOperators.h"

#include <array>

namespace Kelvo::Math {

namespace {

// An empty vector reads as the zero vector, so that no operator dereferences an
// empty pointer.
struct Components {
    double x = 0.0, y = 0.0, z = 0.0;
};

Components componentsOf(const std::shared_ptr<Vec3>& v) {
    if (!v) return {};
    return {v->x(), v->y(), v->z()};
}

// A missing transform, position or rotation is replaced by the zero position and the identity
// quaternion (0, 0, 0, 1), so from_vec3_quat always receives both parts. For example, a transform
// holding only position (1, 2, 3) yields a pure translation matrix.
std::shared_ptr<Matrix4x4> matrixOf(const std::shared_ptr<AffineTransform>& t) {
    std::shared_ptr<Vec3> position = t ? t->position() : nullptr;
    std::shared_ptr<Quat> rotation = t ? t->rotation() : nullptr;
    if (!position) position = Vec3::from_xyz(0.0, 0.0, 0.0);
    if (!rotation) rotation = Quat::from_xyzw(0.0, 0.0, 0.0, 1.0);
    return Matrix4x4::from_vec3_quat(position, rotation);
}

}  // namespace

std::shared_ptr<Vec3> operator*(double s, std::shared_ptr<Vec3> const& v) {
    const auto c = componentsOf(v);
    // For example, s = 2 and v = (1, -1, 0) give (2, -2, 0). An empty v gives (0·s, 0·s, 0·s),
    // which is NaN in every component when s is infinite or NaN.
    return Vec3::from_xyz(c.x * s, c.y * s, c.z * s);
}

std::shared_ptr<Vec3> operator-(std::shared_ptr<Vec3> const& v) {
    const auto c = componentsOf(v);
    // Unary minus flips the sign bit of an IEEE double, NaNs and zeros included.
    return Vec3::from_xyz(-c.x, -c.y, -c.z);
}

std::shared_ptr<Vec3> operator+(std::shared_ptr<Vec3> const& a, std::shared_ptr<Vec3> const& b) {
    const auto ca = componentsOf(a);
    const auto cb = componentsOf(b);
    // An empty operand contributes zeros, so a + empty yields a new vector with a's components.
    return Vec3::from_xyz(ca.x + cb.x, ca.y + cb.y, ca.z + cb.z);
}

std::shared_ptr<Matrix4x4> operator*(std::shared_ptr<Matrix4x4> const& a, std::shared_ptr<Matrix4x4> const& b) {
    // An empty matrix operand is read as the row-major identity, so a product with an empty side
    // returns the other side's elements in a new object.
    const auto ea = a ? std::array<double, 16>{a->e00(), a->e01(), a->e02(), a->e03(), a->e10(), a->e11(),
                                               a->e12(), a->e13(), a->e20(), a->e21(), a->e22(), a->e23(),
                                               a->e30(), a->e31(), a->e32(), a->e33()}
                      : std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const auto eb = b ? std::array<double, 16>{b->e00(), b->e01(), b->e02(), b->e03(), b->e10(), b->e11(),
                                               b->e12(), b->e13(), b->e20(), b->e21(), b->e22(), b->e23(),
                                               b->e30(), b->e31(), b->e32(), b->e33()}
                      : std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<double, 16> c{};
    // Element (row, column) is the sum over k of ea[row*4+k]·eb[k*4+column]. For example, c[1]
    // (row 0, column 1) = ea[0]·eb[1] + ea[1]·eb[5] + ea[2]·eb[9] + ea[3]·eb[13].
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Summed in column order, as the callers' rounding expects.
            c[row * 4 + column] = ((ea[row * 4 + 0] * eb[0 * 4 + column] + ea[row * 4 + 1] * eb[1 * 4 + column]) +
                                   ea[row * 4 + 2] * eb[2 * 4 + column]) +
                                  ea[row * 4 + 3] * eb[3 * 4 + column];
        }
    }
    return Matrix4x4::from_row_major(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                                     c[12], c[13], c[14], c[15]);
}

std::shared_ptr<AffineTransform> operator*(std::shared_ptr<AffineTransform> const& a,
                                           std::shared_ptr<AffineTransform> const& b) {
    // a's matrix stands on the left, so b's matrix is the one applied first to a point.
    const auto m = matrixOf(a) * matrixOf(b);
    return AffineTransform::_from(m->get_affine_translation(), m->get_affine_rotation());
}

}  // namespace Kelvo::Math
