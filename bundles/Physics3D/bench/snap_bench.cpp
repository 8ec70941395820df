// Time to assemble a serial chain and a binary tree of N hinged rigid bodies in
// one system, the first body placed and every other one at its default
// placement, so that each hinge places one body; and the time of one lock
// across N nested systems at their default placements, between a placed body
// in the outermost and a free body in the innermost, which holds every level
// but one where it is. The model is built afresh for every iteration, outside
// the timing; the counters `per_body` and `per_level` show the growth from 100
// to 10,000 bodies and from 1,000 to 100,000 levels (constant time per body or
// level means linear growth).
#include "Snap/Snap.h"

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Bodies/RigidBodyKinematics.h>
#include <kelvo/Physics3D/Charges/MateConnector.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/Lock.h>
#include <kelvo/Physics3D/System.h>

#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::ObjectPtr;
using Kelvo::Math::AffineTransform;
using Kelvo::Math::Quat;
using Kelvo::Math::Vec3;
using Kelvo::Physics3D::System;
using Kelvo::Physics3D::Bodies::RigidBody;
using Kelvo::Physics3D::Bodies::RigidBodyKinematics;
using Kelvo::Physics3D::Charges::MateConnector;
using Kelvo::Physics3D::Interactions::Hinge;
using Kelvo::Physics3D::Interactions::Lock;

struct Model {
    std::shared_ptr<System> root;
    std::vector<ObjectPtr> objects;

    ~Model() {
        for (const auto& object : objects) object->owner.reset();
        // The root first: each object then releases children that the list
        // still holds, so that a deep nesting is not destroyed recursively.
        root.reset();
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

    // A transform at the origin; `placed` false flags every number as the
    // declared default.
    std::shared_ptr<AffineTransform> placement(const ObjectPtr& owner, bool placed) {
        auto position = Vec3::from_xyz(placed ? 1.0 : 0.0, 0.0, 0.0);
        auto rotation = Quat::from_xyzw(0.0, 0.0, 0.0, 1.0);
        if (!placed) {
            position->defaultFields = {"x", "y", "z"};
            rotation->defaultFields = {"x", "y", "z", "w"};
        }
        auto transform = AffineTransform::_from(position, rotation);
        transform->owner = owner;
        objects.push_back(transform);
        return transform;
    }

    std::shared_ptr<System> system(const std::string& name, const ObjectPtr& owner) {
        auto s = make<System>(name, owner);
        s->setDynamic("local_transform", Any(ObjectPtr(placement(s, false))));
        return s;
    }

    std::shared_ptr<RigidBody> body(const std::string& name, bool placed, const ObjectPtr& owner = nullptr) {
        auto b = make<RigidBody>(name, owner ? owner : root);
        b->setDynamic("is_dynamic", Any(true));
        auto kinematics = make<RigidBodyKinematics>(name + "_kinematics", b);
        b->setDynamic("kinematics", Any(ObjectPtr(kinematics)));
        kinematics->setDynamic("local_transform", Any(ObjectPtr(placement(kinematics, placed))));
        return b;
    }

    std::shared_ptr<MateConnector> connector(const std::string& name, const ObjectPtr& owner, double x, double y,
                                             double z) {
        auto c = make<MateConnector>(name, owner);
        c->setDynamic("position", Any(ObjectPtr(Vec3::from_xyz(x, y, z))));
        c->setDynamic("main_axis", Any(ObjectPtr(Vec3::from_xyz(0.0, 0.0, 1.0))));
        c->setDynamic("normal", Any(ObjectPtr(Vec3::from_xyz(1.0, 0.0, 0.0))));
        return c;
    }

    template <class Kind = Hinge>
    void mate(const std::string& name, const ObjectPtr& a, const ObjectPtr& b) {
        auto h = make<Kind>(name, root);
        h->setDynamic("charges", Any(Kelvo::Core::AnyVector{Any(a), Any(b)}));
        h->setDynamic("enable_snap", Any(true));
        h->defaultFields.insert({"initial_angle", "initial_position"});
    }
};

// Body i hangs on body parent_of(i), the hinge from an out-connector of the
// parent to the in-connector of the child.
template <class ParentOf>
std::unique_ptr<Model> buildModel(int bodies, ParentOf parent_of) {
    auto model = std::make_unique<Model>();
    model->root = std::make_shared<System>();
    model->root->setName("root");
    auto root_transform = AffineTransform::create();
    model->root->setDynamic("local_transform", Any(ObjectPtr(root_transform)));
    std::vector<std::shared_ptr<RigidBody>> made;
    for (int i = 0; i < bodies; ++i) {
        made.push_back(model->body("body" + std::to_string(i), i == 0));
        if (i == 0) continue;
        const int parent = parent_of(i);
        const double side = (i % 2 == 0) ? 1.0 : -1.0;
        auto out = model->connector("out" + std::to_string(i), made[static_cast<std::size_t>(parent)], 1.0, side, 0.0);
        auto in = model->connector("in" + std::to_string(i), made.back(), 0.0, 0.0, 0.0);
        model->mate("hinge" + std::to_string(i), out, in);
    }
    return model;
}

// `levels` systems nested in the root, a free body in the innermost, a placed
// body in the root, and a lock between them.
std::unique_ptr<Model> buildNesting(int levels) {
    auto model = std::make_unique<Model>();
    model->root = std::make_shared<System>();
    model->root->setName("root");
    model->root->setDynamic("local_transform", Any(ObjectPtr(AffineTransform::create())));
    ObjectPtr inner = model->root;
    for (int i = 0; i < levels; ++i) inner = model->system("s", inner);
    auto top = model->body("top", true);
    auto bottom = model->body("bottom", false, inner);
    auto on_top = model->connector("on_top", top, 0.0, 0.0, 0.0);
    auto on_bottom = model->connector("on_bottom", bottom, 1.0, 0.0, 0.0);
    model->mate<Lock>("lock", on_top, on_bottom);
    return model;
}

template <class Build>
void assemble(benchmark::State& state, Build build, const char* counter) {
    spdlog::set_level(spdlog::level::warn);
    const int bodies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto model = build(bodies);
        state.ResumeTiming();
        {
            Kelvo::Physics3D::Snap::Snap snap;
            snap.snap(model->root.get());
        }
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters[counter] = benchmark::Counter(
        static_cast<double>(bodies), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SnapChain(benchmark::State& state) {
    assemble(
        state, [](int n) { return buildModel(n, [](int i) { return i - 1; }); }, "per_body");
}
void BM_SnapTree(benchmark::State& state) {
    assemble(
        state, [](int n) { return buildModel(n, [](int i) { return (i - 1) / 2; }); }, "per_body");
}
void BM_SnapDeepNesting(benchmark::State& state) { assemble(state, buildNesting, "per_level"); }

BENCHMARK(BM_SnapChain)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapTree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapDeepNesting)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
