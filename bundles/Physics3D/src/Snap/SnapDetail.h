#pragma once

// Private helpers of the assembly solver: names for log lines, connector lists,
// and the vector shorthands its geometry is written in.

#include "Snap/Snap.h"

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics3D/Charges/MateConnector.h>
#include <kelvo/Physics3D/Interactions/Mate.h>
#include <kelvo/Physics3D/TransformOperators.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Trace lines of the solver; the arguments are only evaluated when trace is on.
// Every line names the solver's source directory and the operation.
#define KELVO_SNAP_LOG(level, function, ...)                                                               \
    do {                                                                                                   \
        auto* snap_logger_ = spdlog::default_logger_raw();                                                 \
        if (snap_logger_->should_log(level)) {                                                             \
            snap_logger_->log(spdlog::source_loc{"bundles/Physics3D/src/Snap", __LINE__, function}, level, \
                              __VA_ARGS__);                                                                \
        }                                                                                                  \
    } while (false)
#define KELVO_SNAP_TRACE(function, ...) KELVO_SNAP_LOG(spdlog::level::trace, function, __VA_ARGS__)
#define KELVO_SNAP_WARN(function, ...) KELVO_SNAP_LOG(spdlog::level::warn, function, __VA_ARGS__)

namespace Kelvo::Physics3D::Snap {

// The joint values a mate gives: its initial angle and position where the
// model assigned them, else the range ends nearest to zero where a range
// excludes zero.
struct Snap::JointValues {
    bool angle_default = true;
    bool position_default = true;
    double angle = 0.0;     // the joint angle to turn to, when turn_asked
    double position = 0.0;  // the joint position to slide to, when slide_asked
    bool turn_asked = false;
    bool slide_asked = false;
};

}  // namespace Kelvo::Physics3D::Snap

namespace Kelvo::Physics3D::Snap::Detail {

using Kelvo::Math::Quat;

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

// The name of an object, empty for an empty pointer: log lines never
// dereference a missing owner, connector or transform.
inline std::string nameOf(const Kelvo::Core::Object* object) { return object ? object->getName() : std::string(); }
template <class T>
std::string nameOf(const std::shared_ptr<T>& object) {
    return nameOf(static_cast<const Kelvo::Core::Object*>(object.get()));
}
template <class T>
std::string ownerNameOf(const std::shared_ptr<T>& object) {
    return object ? nameOf(object->getOwner()) : std::string();
}

// What a warning calls a mate: its name, or, for a mate without one (as hosts
// often build them), what it joins: "(a, b)" with each of the two connectors'
// names, or its owner's name where the connector has none. Never empty.
inline std::string mateLabel(const MatePtr& mate) {
    if (std::string name = nameOf(mate); !name.empty()) return name;
    const auto charges = mate ? mate->charges() : std::vector<ConnectorPtr>{};
    std::string joined;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, charges.size()); ++i) {
        std::string part = nameOf(charges[i]);
        if (part.empty()) part = ownerNameOf(charges[i]);
        joined += (i == 0 ? "" : ", ") + (part.empty() ? std::string("unnamed") : part);
    }
    return "(" + joined + ")";
}

// The mate's charges as connectors; an entry that is no connector is empty.
inline std::vector<ConnectorPtr> connectorsOf(const Kelvo::Physics3D::Interactions::Mate& mate) {
    std::vector<ConnectorPtr> connectors;
    for (const auto& charge : mate.charges()) {
        connectors.push_back(std::dynamic_pointer_cast<Kelvo::Physics3D::Charges::MateConnector>(charge));
    }
    return connectors;
}

// A transform whose position and rotation are both set: the object itself, or a
// new one in which a missing part is the identity part.
inline TransformPtr complete(const TransformPtr& t) {
    if (t && t->position() && t->rotation()) return t;
    return AffineTransform::_from(t ? t->position() : nullptr, t ? t->rotation() : nullptr);
}

inline Vec3Ptr vec(double x, double y, double z) { return Vec3::from_xyz(x, y, z); }
inline Vec3Ptr pointBy(const TransformPtr& t, const Vec3Ptr& p) { return complete(t)->transform_vec3_point(p); }
inline Vec3Ptr vectorBy(const TransformPtr& t, const Vec3Ptr& v) { return complete(t)->transform_vec3_vector(v); }
inline Vec3Ptr unit(const Vec3Ptr& v) { return v->normal(); }
// A connector's axis and normal are directions whatever their length: they are
// read as unit vectors, so that a very short one still turns and orients.
template <class Connector>
Vec3Ptr axisOf(const Connector& c) {
    return unit(c->main_axis());
}
template <class Connector>
Vec3Ptr normalOf(const Connector& c) {
    return unit(c->normal());
}
inline double dot(const Vec3Ptr& a, const Vec3Ptr& b) { return a->dot(b); }
inline double length(const Vec3Ptr& v) { return v->length(); }
// The part of x perpendicular to the unit direction u.
inline Vec3Ptr inPlane(const Vec3Ptr& x, const Vec3Ptr& u) { return x - u * dot(u, x); }
// The signed angle that turns x onto y's direction about r.
inline double angle(const Vec3Ptr& x, const Vec3Ptr& y, const Vec3Ptr& r) {
    return Vec3::angle_between_vectors(x, y, r);
}
inline Vec3Ptr rotated(const Vec3Ptr& v, double angle, const Vec3Ptr& axis) {
    return Quat::angle_axis(angle, axis)->rotate(v);
}
inline TransformPtr inverseOf(const TransformPtr& t) { return complete(t)->inverse(); }
// The composition a × b (b applied first) of two placements either of which may
// lack a part.
inline TransformPtr compose(const TransformPtr& a, const TransformPtr& b) { return complete(a) * complete(b); }
inline double signOf(double x) { return x < 0.0 ? -1.0 : 1.0; }

// True when every number of the vector is finite; an empty vector has none.
inline bool finite(const Vec3Ptr& v) {
    return !v || (std::isfinite(v->x()) && std::isfinite(v->y()) && std::isfinite(v->z()));
}
// True when every number of the placement is finite; a missing part is the identity.
inline bool finite(const TransformPtr& t) {
    if (!t) return true;
    const auto q = t->rotation();
    return finite(t->position()) &&
           (!q || (std::isfinite(q->x()) && std::isfinite(q->y()) && std::isfinite(q->z()) && std::isfinite(q->w())));
}

}  // namespace Kelvo::Physics3D::Snap::Detail
