// Time to assemble a serial chain and a binary tree of N hinged rigid bodies in
// one system, the first body placed and every other one at its default
// placement, so that each hinge places one body. The model is built afresh for
// every iteration, outside the timing; the counter `per_body` shows the growth
// from 100 to 10,000 bodies (constant time per body means linear growth).
#include "Snap/Snap.h"

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Math/Quat.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Bodies/RigidBodyKinematics.h>
#include <kelvo/Physics3D/Charges/MateConnector.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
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

struct Model {
    std::shared_ptr<System> root;
    std::vector<ObjectPtr> objects;

    ~Model() {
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

    std::shared_ptr<RigidBody> body(const std::string& name, bool placed) {
        auto b = make<RigidBody>(name, root);
        b->setDynamic("is_dynamic", Any(true));
        auto kinematics = make<RigidBodyKinematics>(name + "_kinematics", b);
        b->setDynamic("kinematics", Any(ObjectPtr(kinematics)));
        auto position = Vec3::from_xyz(placed ? 1.0 : 0.0, 0.0, 0.0);
        auto rotation = Quat::from_xyzw(0.0, 0.0, 0.0, 1.0);
        if (!placed) {
            position->defaultFields = {"x", "y", "z"};
            rotation->defaultFields = {"x", "y", "z", "w"};
        }
        auto transform = AffineTransform::_from(position, rotation);
        transform->owner = kinematics;
        objects.push_back(transform);
        kinematics->setDynamic("local_transform", Any(ObjectPtr(transform)));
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

    void hinge(const std::string& name, const ObjectPtr& a, const ObjectPtr& b) {
        auto h = make<Hinge>(name, root);
        h->setDynamic("charges", Any(Kelvo::Core::AnyVector{Any(a), Any(b)}));
        h->setDynamic("enable_snap", Any(true));
        h->defaultFields.insert("initial_angle");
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
        model->hinge("hinge" + std::to_string(i), out, in);
    }
    return model;
}

template <class ParentOf>
void assemble(benchmark::State& state, ParentOf parent_of) {
    spdlog::set_level(spdlog::level::warn);
    const int bodies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto model = buildModel(bodies, parent_of);
        state.ResumeTiming();
        {
            Kelvo::Physics3D::Snap::Snap snap;
            snap.snap(model->root.get());
        }
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["per_body"] = benchmark::Counter(
        static_cast<double>(bodies), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SnapChain(benchmark::State& state) {
    assemble(state, [](int i) { return i - 1; });
}
void BM_SnapTree(benchmark::State& state) {
    assemble(state, [](int i) { return (i - 1) / 2; });
}

BENCHMARK(BM_SnapChain)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapTree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
