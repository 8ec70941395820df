#pragma once

// Small model graphs for the assembly solver's tests, built the way evaluation
// builds them: objects held by shared pointers, owners set, members stored
// through setDynamic, and the default-field flags of placements that the model
// left at their declaration. Joint values are measured independently of the
// solver with plain arrays.

#include "Snap/Snap.h"

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Bodies/RigidBodyKinematics.h>
#include <kelvo/Physics3D/Charges/MateConnector.h>
#include <kelvo/Physics3D/Interactions/Ball.h>
#include <kelvo/Physics3D/Interactions/Cylindrical.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/Lock.h>
#include <kelvo/Physics3D/Interactions/Mate.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>
#include <kelvo/Physics3D/Interactions/RangeInteraction1DOF.h>
#include <kelvo/Physics3D/System.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace SnapTest {

using Kelvo::Core::Any;
using Kelvo::Core::ObjectPtr;
using Kelvo::Math::AffineTransform;
using Kelvo::Math::Quat;
using Kelvo::Math::Vec3;
using Kelvo::Physics3D::System;
using Kelvo::Physics3D::Bodies::RigidBody;
using Kelvo::Physics3D::Bodies::RigidBodyKinematics;
using Kelvo::Physics3D::Charges::MateConnector;

inline constexpr double kPi = 3.141592653589793;
using V3 = std::array<double, 3>;

inline std::shared_ptr<Vec3> vec(double x, double y, double z) { return Vec3::from_xyz(x, y, z); }
inline std::shared_ptr<Vec3> vec(const V3& v) { return Vec3::from_xyz(v[0], v[1], v[2]); }
inline V3 arr(const std::shared_ptr<Vec3>& v) { return {v->x(), v->y(), v->z()}; }

// A placement; `atDefault` flags its fields as still holding their declared
// value, as evaluation does for a placement the model did not assign.
inline std::shared_ptr<AffineTransform> placement(V3 position = {0, 0, 0}, double angle = 0.0, V3 axis = {0, 0, 1},
                                                  bool atDefault = false) {
    auto p = vec(position);
    auto r = Quat::angle_axis(angle, vec(axis));
    if (atDefault) {
        p->defaultFields = {"x", "y", "z"};
        r->defaultFields = {"x", "y", "z", "w"};
    }
    return AffineTransform::_from(p, r);
}
inline std::shared_ptr<AffineTransform> defaultPlacement() { return placement({0, 0, 0}, 0.0, {0, 0, 1}, true); }

// Breaks the owner links of every object it made, so that a test's graph is
// freed when the test ends.
class Graph {
public:
    ~Graph() {
        for (const auto& object : objects) object->owner.reset();
    }

    template <class T>
    std::shared_ptr<T> make(const std::string& name, const ObjectPtr& owner) {
        auto object = std::make_shared<T>();
        object->setName(name);
        object->owner = owner;
        if (owner) owner->setDynamic(name, Any(ObjectPtr(object)));
        objects.push_back(object);
        return object;
    }

    std::shared_ptr<System> system(const std::string& name, const ObjectPtr& owner = nullptr,
                                   std::shared_ptr<AffineTransform> transform = defaultPlacement()) {
        auto s = make<System>(name, owner);
        if (transform) {
            transform->owner = s;
            objects.push_back(transform);
            s->setDynamic("local_transform", Any(ObjectPtr(transform)));
        }
        return s;
    }

    std::shared_ptr<RigidBody> body(const std::string& name, const ObjectPtr& owner,
                                    std::shared_ptr<AffineTransform> transform = defaultPlacement(),
                                    bool dynamic = true) {
        auto b = make<RigidBody>(name, owner);
        b->setDynamic("is_dynamic", Any(dynamic));
        auto kinematics = make<RigidBodyKinematics>(name + "_kinematics", b);
        b->setDynamic("kinematics", Any(ObjectPtr(kinematics)));
        transform->owner = kinematics;
        objects.push_back(transform);
        transform->setName(name + "_transform");
        kinematics->setDynamic("local_transform", Any(ObjectPtr(transform)));
        return b;
    }

    template <class T = MateConnector>
    std::shared_ptr<T> connector(const std::string& name, const ObjectPtr& owner, V3 position, V3 axis = {0, 0, 1},
                                 V3 normal = {1, 0, 0}) {
        auto c = make<T>(name, owner);
        c->setDynamic("position", Any(ObjectPtr(vec(position))));
        c->setDynamic("main_axis", Any(ObjectPtr(vec(axis))));
        c->setDynamic("normal", Any(ObjectPtr(vec(normal))));
        return c;
    }

    template <class T>
    std::shared_ptr<T> mate(const std::string& name, const ObjectPtr& owner, const std::vector<ObjectPtr>& charges,
                            bool snap = true) {
        auto m = make<T>(name, owner);
        Kelvo::Core::AnyVector list;
        for (const auto& charge : charges) list.emplace_back(charge);
        m->setDynamic("charges", Any(std::move(list)));
        m->setDynamic("enable_snap", Any(snap));
        // Joint values the model did not assign keep their declared default.
        m->defaultFields.insert({"initial_angle", "initial_position"});
        return m;
    }

    template <class T>
    std::shared_ptr<T> range(const std::string& name, const ObjectPtr& owner, const std::vector<ObjectPtr>& charges,
                             double start, double end) {
        auto range = make<T>(name, owner);
        Kelvo::Core::AnyVector list;
        for (const auto& charge : charges) list.emplace_back(charge);
        range->setDynamic("charges", Any(std::move(list)));
        range->setDynamic("start", Any(start));
        range->setDynamic("end", Any(end));
        return range;
    }

    std::vector<ObjectPtr> objects;
};

// Assigns a joint value as a model does: it no longer holds its default.
inline void assign(const ObjectPtr& object, const std::string& field, double value) {
    object->setDynamic(field, Any(value));
    object->defaultFields.erase(field);
}

// The five kinds of mate the solver tells apart, and a mate of one of them
// declared as a model declares it.
enum class Kind { Lock, Ball, Hinge, Prismatic, Cylindrical };
inline const char* const kKindNames[] = {"Lock", "Ball", "Hinge", "Prismatic", "Cylindrical"};

inline std::shared_ptr<Kelvo::Physics3D::Interactions::Mate> declareMate(Graph& g, Kind kind, const std::string& name,
                                                                         const ObjectPtr& owner,
                                                                         const std::vector<ObjectPtr>& charges) {
    using namespace Kelvo::Physics3D::Interactions;
    switch (kind) {
        case Kind::Lock: return g.mate<Lock>(name, owner, charges);
        case Kind::Ball: return g.mate<Ball>(name, owner, charges);
        case Kind::Hinge: return g.mate<Hinge>(name, owner, charges);
        case Kind::Prismatic: return g.mate<Prismatic>(name, owner, charges);
        case Kind::Cylindrical: return g.mate<Cylindrical>(name, owner, charges);
    }
    return nullptr;
}

// ---- Independent geometry: placements as rotation matrices and offsets.

struct Pose {
    std::array<std::array<double, 3>, 3> r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    V3 t{0, 0, 0};

    V3 point(const V3& p) const { return add(vector(p), t); }
    V3 vector(const V3& v) const {
        return {r[0][0] * v[0] + r[0][1] * v[1] + r[0][2] * v[2], r[1][0] * v[0] + r[1][1] * v[1] + r[1][2] * v[2],
                r[2][0] * v[0] + r[2][1] * v[1] + r[2][2] * v[2]};
    }
    Pose then(const Pose& inner) const {  // this ∘ inner
        Pose out;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out.r[i][j] = r[i][0] * inner.r[0][j] + r[i][1] * inner.r[1][j] + r[i][2] * inner.r[2][j];
        out.t = point(inner.t);
        return out;
    }
    static V3 add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
};

inline Pose poseOf(const std::shared_ptr<AffineTransform>& t) {
    Pose pose;
    const auto q = t->rotation();
    double x = q->x(), y = q->y(), z = q->z(), w = q->w();
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    x /= n, y /= n, z /= n, w /= n;
    pose.r = {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
               {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
               {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
    pose.t = arr(t->position());
    return pose;
}

// The placement of a body or system in the coordinates of the outermost system
// above it, composed from the model's own transforms along the owner chain.
inline Pose worldPose(const ObjectPtr& object) {
    Pose pose;
    for (ObjectPtr current = object; current; current = current->getOwner()) {
        std::shared_ptr<AffineTransform> t;
        if (auto body = std::dynamic_pointer_cast<Kelvo::Physics3D::Bodies::Body>(current)) {
            t = body->kinematics()->local_transform();
        } else if (auto system = std::dynamic_pointer_cast<System>(current)) {
            if (!system->getOwner()) break;  // the outermost system's frame is the world
            t = system->local_transform();
        } else {
            continue;
        }
        pose = poseOf(t).then(pose);
    }
    return pose;
}

inline double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm(const V3& a) { return std::sqrt(dot(a, a)); }
inline V3 unitOf(const V3& a) {
    const double n = norm(a);
    return {a[0] / n, a[1] / n, a[2] / n};
}

// A connector's origin, axis and normal in world coordinates.
struct ConnectorPose {
    V3 origin, axis, normal;
};
inline ConnectorPose worldConnector(const std::shared_ptr<MateConnector>& c, const ObjectPtr& frameObject) {
    const Pose pose = worldPose(frameObject);
    return {pose.point(arr(c->position())), unitOf(pose.vector(arr(c->main_axis()))),
            unitOf(pose.vector(arr(c->normal())))};
}
inline ConnectorPose worldConnector(const std::shared_ptr<MateConnector>& c) {
    return worldConnector(c, c->getOwner());
}

// The joint angle: from the first connector's normal to the second's, about the
// first's axis (right hand). The joint position: the second origin's offset
// from the first along the first's axis.
inline double jointAngle(const ConnectorPose& a, const ConnectorPose& b) {
    const double c = std::max(-1.0, std::min(1.0, dot(a.normal, b.normal)));
    const double angle = std::acos(c);
    return dot(cross(a.normal, b.normal), a.axis) < 0 ? -angle : angle;
}
inline double jointPosition(const ConnectorPose& a, const ConnectorPose& b) {
    return dot(sub(b.origin, a.origin), a.axis);
}

// Every number of every placement and connector of the graph, each with
// whether it is finite.
inline std::vector<bool> finiteness(const Graph& g) {
    std::vector<bool> flags;
    const auto add = [&](const std::shared_ptr<Vec3>& v) {
        if (!v) return;
        for (const double x : arr(v)) flags.push_back(std::isfinite(x));
    };
    for (const auto& object : g.objects) {
        if (const auto t = std::dynamic_pointer_cast<AffineTransform>(object)) {
            add(t->position());
            const auto q = t->rotation();
            for (const double x : {q->x(), q->y(), q->z(), q->w()}) flags.push_back(std::isfinite(x));
        } else if (const auto c = std::dynamic_pointer_cast<MateConnector>(object)) {
            add(c->position());
            add(c->main_axis());
            add(c->normal());
        }
    }
    return flags;
}

// True when every number of `after` that was finite in `before` still is.
inline bool staysFinite(const std::vector<bool>& before, const std::vector<bool>& after) {
    if (before.size() != after.size()) return false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] && !after[i]) return false;
    }
    return true;
}

#define EXPECT_V3_NEAR(actual, expected, tol)  \
    do {                                       \
        const SnapTest::V3 a_ = (actual);      \
        const SnapTest::V3 e_ = (expected);    \
        EXPECT_NEAR(a_[0], e_[0], tol) << "x"; \
        EXPECT_NEAR(a_[1], e_[1], tol) << "y"; \
        EXPECT_NEAR(a_[2], e_[2], tol) << "z"; \
    } while (false)

// Captures the default logger's lines ("level|message") while alive.
class LogCapture {
public:
    LogCapture()
        : ring_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)), previous_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("snap-capture", ring_);
        logger->set_level(spdlog::level::trace);
        logger->set_pattern("%l|%v");
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::vector<std::string> lines() const {
        auto lines = ring_->last_formatted();
        for (auto& line : lines) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        }
        return lines;
    }
    bool contains(const std::string& line) const {
        for (const auto& l : lines()) {
            if (l == line) return true;
        }
        return false;
    }
    std::size_t count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& l : lines()) n += l.rfind(prefix, 0) == 0;
        return n;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> ring_;
    std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace SnapTest
