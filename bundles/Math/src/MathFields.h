#pragma once

// Private helpers of the Math operations: making result objects with their
// fields written, and the argument checks that turn an empty pointer or a short
// list into a clear exception instead of a crash.

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Line.h>
#include <kelvo/Math/Matrix3x3.h>
#include <kelvo/Math/Matrix4x4.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec2.h>
#include <kelvo/Math/Vec3.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvo::Math::Detail {

// 2^-52, the machine epsilon of double precision.
inline constexpr double kEpsilon = 2.220446049250313e-16;
// 2^-26, its square root: the shortest length that still counts as a direction.
inline constexpr double kSqrtEpsilon = 1.4901161193847656e-08;
// The type names that the checks of an operation's arguments give.
inline constexpr const char* kVec3 = "Kelvo::Math::Vec3";
inline constexpr const char* kQuat = "Kelvo::Math::Quat";

inline std::shared_ptr<Vec2> makeVec2(double x, double y) {
    auto v = std::make_shared<Vec2>();
    v->x_ = x;
    v->y_ = y;
    return v;
}

inline std::shared_ptr<Vec3> makeVec3(double x, double y, double z) {
    auto v = std::make_shared<Vec3>();
    v->x_ = x;
    v->y_ = y;
    v->z_ = z;
    return v;
}

inline std::shared_ptr<Quat> makeQuat(double x, double y, double z, double w) {
    auto q = std::make_shared<Quat>();
    q->x_ = x;
    q->y_ = y;
    q->z_ = z;
    q->w_ = w;
    return q;
}

// The root of the sum of squares of a vector's or quaternion's components,
// with the components it was taken of. Where the plain sum of squares is a
// normal number (or the components are all zero, or one is not finite) that is
// the plain root and `exponent` is 0. Where the plain sum would overflow, or
// underflow while a component is not zero, the components are first scaled by
// the power of two that brings the largest into [0.5, 1), as hypot does: the
// root of the scaled components is `root`, the length is root·2^exponent, and
// the scaled components divided by `root` give the unit direction.
template <std::size_t N>
struct SquareRootOfSquares {
    std::array<double, N> components;
    double root = 0.0;
    int exponent = 0;

    explicit SquareRootOfSquares(const std::array<double, N>& values) : components(values) {
        double sum = sumOfSquares();
        const bool finite = std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
        if (finite && !(sum >= DBL_MIN && sum <= DBL_MAX)) {
            double largest = 0.0;
            for (double v : values) largest = std::max(largest, std::abs(v));
            if (largest > 0.0) {
                std::frexp(largest, &exponent);
                for (double& v : components) v = std::ldexp(v, -exponent);
                sum = sumOfSquares();
            }
        }
        root = std::sqrt(sum);
    }

    double length() const { return std::ldexp(root, exponent); }

    // The components divided by the root: the unit direction for any finite
    // input that is not zero.
    std::array<double, N> unit() const {
        const double f = 1.0 / root;
        std::array<double, N> result = components;
        for (double& v : result) v *= f;
        return result;
    }

private:
    double sumOfSquares() const {
        double sum = 0.0;
        for (double v : components) sum += v * v;
        return sum;
    }
};

// Elements row by row.
inline std::shared_ptr<Matrix3x3> makeMatrix3x3(const std::array<double, 9>& e) {
    auto m = std::make_shared<Matrix3x3>();
    m->e00_ = e[0];
    m->e01_ = e[1];
    m->e02_ = e[2];
    m->e10_ = e[3];
    m->e11_ = e[4];
    m->e12_ = e[5];
    m->e20_ = e[6];
    m->e21_ = e[7];
    m->e22_ = e[8];
    return m;
}

// Elements row by row.
inline std::shared_ptr<Matrix4x4> makeMatrix4x4(const std::array<double, 16>& e) {
    auto m = std::make_shared<Matrix4x4>();
    m->e00_ = e[0];
    m->e01_ = e[1];
    m->e02_ = e[2];
    m->e03_ = e[3];
    m->e10_ = e[4];
    m->e11_ = e[5];
    m->e12_ = e[6];
    m->e13_ = e[7];
    m->e20_ = e[8];
    m->e21_ = e[9];
    m->e22_ = e[10];
    m->e23_ = e[11];
    m->e30_ = e[12];
    m->e31_ = e[13];
    m->e32_ = e[14];
    m->e33_ = e[15];
    return m;
}

inline std::array<double, 16> elementsOf(const Matrix4x4& m) {
    return {m.e00(), m.e01(), m.e02(), m.e03(), m.e10(), m.e11(), m.e12(), m.e13(),
            m.e20(), m.e21(), m.e22(), m.e23(), m.e30(), m.e31(), m.e32(), m.e33()};
}

// Stores the given objects themselves: the caller decides whether they are shared.
inline std::shared_ptr<AffineTransform> makeAffineTransform(std::shared_ptr<Vec3> position,
                                                            std::shared_ptr<Quat> rotation) {
    auto t = std::make_shared<AffineTransform>();
    t->position_ = std::move(position);
    t->rotation_ = std::move(rotation);
    return t;
}

inline std::shared_ptr<Line> makeLine(std::shared_ptr<Vec3> start, std::shared_ptr<Vec3> end) {
    auto l = std::make_shared<Line>();
    l->start_ = std::move(start);
    l->end_ = std::move(end);
    return l;
}

// Returns the object an argument points to; an empty pointer (None in Python)
// raises std::runtime_error naming the operation and the argument.
template <class T>
const T& require(const std::shared_ptr<T>& pointer, const char* operation, const char* argument,
                 const char* type_name) {
    if (!pointer) {
        throw std::runtime_error(std::string(operation) + ": argument '" + argument + "' is empty (None); a " +
                                 type_name + " is required");
    }
    return *pointer;
}

// Same for a field of the object an operation runs on, e.g. a transform made by
// the bare constructor, whose position and rotation are still empty.
template <class T>
const T& requireField(const std::shared_ptr<T>& pointer, const char* operation, const char* field,
                      const char* type_name) {
    if (!pointer) {
        throw std::runtime_error(std::string(operation) + ": field '" + field + "' is empty; it must hold a " +
                                 type_name);
    }
    return *pointer;
}

// A row or column list must supply at least `count` elements; further ones are ignored.
inline const std::vector<double>& requireElements(const std::vector<double>& values, std::size_t count,
                                                  const char* operation, const char* argument) {
    if (values.size() < count) {
        throw std::runtime_error(std::string(operation) + ": argument '" + argument + "' has " +
                                 std::to_string(values.size()) + " elements; " + std::to_string(count) +
                                 " are required");
    }
    return values;
}

// The elements, row by row, of a square matrix given line by line: as its rows,
// or with `as_columns` as its columns. Each line must hold N elements; the
// first short line, in order, is the one reported.
template <std::size_t N>
std::array<double, N * N> elementsOfLines(const std::array<const std::vector<double>*, N>& lines, bool as_columns,
                                          const char* operation, const std::array<const char*, N>& arguments) {
    std::array<double, N * N> elements{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto& line = requireElements(*lines[i], N, operation, arguments[i]);
        for (std::size_t j = 0; j < N; ++j) {
            (as_columns ? elements[j * N + i] : elements[i * N + j]) = line[j];
        }
    }
    return elements;
}

// The rotation matrix of q normalised with Quat::normal, row by row. A quaternion
// that cannot be normalised (zero or not a number) is used as it is, which for
// the zero quaternion gives the identity.
std::array<double, 9> rotationBlock(const std::shared_ptr<Quat>& q);

}  // namespace Kelvo::Math::Detail
