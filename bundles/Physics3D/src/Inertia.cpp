/*
 * Builds a symmetric 3×3 tensor from diagonal moments and three off-diagonal values, and refuses
 * an empty diagonal vector with std::runtime_error.
 */
#include <kelvo/Math/Matrix3x3.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics3D/Bodies/Inertia.h>

#include <stdexcept>

namespace Kelvo::Physics3D::Bodies {

std::shared_ptr<Kelvo::Math::Matrix3x3> Inertia::symmetric_tensor(const std::shared_ptr<Kelvo::Math::Vec3>& diag,
                                                                  double e01_10, double e02_20, double e12_21) {
    if (!diag) {
        throw std::runtime_error(
            "Inertia::symmetric_tensor: argument 'diag' is empty (None); a Kelvo::Math::Vec3 is required");
    }
    // In row-major order e01_10 fills (0,1) and (1,0), e02_20 fills (0,2) and (2,0), and e12_21
    // fills (1,2) and (2,1).
    return Kelvo::Math::Matrix3x3::from_row_major(diag->x(), e01_10, e02_20,  //
                                                  e01_10, diag->y(), e12_21,  //
                                                  e02_20, e12_21, diag->z());
}

}  // namespace Kelvo::Physics3D::Bodies
