// The solver's frame tree: what it collects from the model, how frames link and
// how placements are read and written across the tree.

#include <kelvo/Physics3D/TransformOperators.h>
#include <kelvo/Physics3D/WorldTransform.h>
#include "SnapTestSupport.h"

#include <kelvo/Physics3D/Bodies/Body.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/Lock.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>

namespace {

using namespace SnapTest;
using Kelvo::Physics3D::is_default_transform;
using Kelvo::Physics3D::Interactions::Hinge;
using Kelvo::Physics3D::Interactions::LinearRange;
using Kelvo::Physics3D::Interactions::Lock;
using Kelvo::Physics3D::Interactions::RotationalRange;
using Kelvo::Physics3D::Snap::commonAncestor;
using Kelvo::Physics3D::Snap::Snap;
using Kelvo::Physics3D::Snap::SnapFrame;

// Each case builds a transform with a position object, a rotation object, both or neither. The
// outcome follows the defaultFields flags and not the values: a position of (0, 0, 0) or an
// identity quaternion with no flags still counts as assigned.
TEST(SnapFrameTree, DefaultPlacementReadsOnlyTheDefaultFlags) {
    // Overwrites the object's list of fields that still hold defaults and returns the same object,
    // so the caller can cast it back to Vec3 or Quat.
    auto flagged = [](std::shared_ptr<Kelvo::Core::Object> o, Kelvo::Core::FieldNames f) {
        o->defaultFields = std::move(f);
        return o;
    };
    struct Case {
        const char* what;
        std::shared_ptr<Vec3> position;
        std::shared_ptr<Quat> rotation;
        bool expected;
    };
    // Each call builds a fresh object, so no two cases share one. Positions flag x, y and z;
    // quaternions also flag w.
    auto dv = [&] { return std::static_pointer_cast<Vec3>(flagged(vec(0, 0, 0), {"x", "y", "z"})); };
    auto dq = [&] {
        return std::static_pointer_cast<Quat>(flagged(Quat::from_xyzw(0, 0, 0, 1), {"x", "y", "z", "w"}));
    };
    const Case cases[] = {
        {"both empty", nullptr, nullptr, true},
        {"empty position, default rotation", nullptr, dq(), true},
        {"default position, empty rotation", dv(), nullptr, true},
        {"both default", dv(), dq(), true},
        {"empty position, rotation assigned", nullptr, Quat::from_xyzw(0, 0, 0, 1), false},
        {"position (0, 0, 0) assigned", vec(0, 0, 0), dq(), false},
        {"one field assigned", std::static_pointer_cast<Vec3>(flagged(vec(0, 0, 0), {"x", "y"})), dq(), false},
    };
    // A fresh transform per case. A null member means the field is never set at all, which differs
    // from a set part whose every field is flagged default.
    for (const auto& c : cases) {
        auto t = std::make_shared<AffineTransform>();
        if (c.position) t->setDynamic("position", Any(ObjectPtr(c.position)));
        if (c.rotation) t->setDynamic("rotation", Any(ObjectPtr(c.rotation)));
        EXPECT_EQ(is_default_transform(t), c.expected) << c.what;
    }
}

// root ── a ── b
//      └─ c
struct Chain {
    // Placements: root at (5, 0, 0); a at (1, 0, 0), turned a quarter about z; b at (0, 2, 0),
    // turned 0.3 about x; c at (0, 0, 3). Parent links and depths are set by hand to match the
    // drawn tree.
    Chain() {
        root = std::make_shared<SnapFrame>(placement({5, 0, 0}));
        a = std::make_shared<SnapFrame>(placement({1, 0, 0}, kPi / 2, {0, 0, 1}));
        b = std::make_shared<SnapFrame>(placement({0, 2, 0}, 0.3, {1, 0, 0}));
        c = std::make_shared<SnapFrame>(placement({0, 0, 3}));
        a->m_parent = root;
        b->m_parent = a;
        c->m_parent = root;
        a->m_depth = c->m_depth = 1;
        b->m_depth = 2;
    }
    std::shared_ptr<SnapFrame> root, a, b, c;
};

TEST(SnapFrameTree, RelativeTransformsComposeUpTheChain) {
    Chain t;
    // To itself: a new identity; to its parent: its own transform object.
    const auto self = t.b->relativeTransform(t.b);
    // The identity relative to itself is a separate object from b's m_transform. It maps (1, 2, 3)
    // exactly, with zero tolerance.
    EXPECT_NE(self.get(), t.b->m_transform.get());
    EXPECT_V3_NEAR(arr(self->transform_vec3_point(vec(1, 2, 3))), (V3{1, 2, 3}), 0.0);
    // One step up returns b's own m_transform object rather than a copy, so writing through that
    // result changes b's placement.
    EXPECT_EQ(t.b->relativeTransform(t.a).get(), t.b->m_transform.get());

    // b's origin: (0, 2, 0) in a, turned a quarter about z and moved by (1, 0, 0): (-1, 0, 0) in root.
    EXPECT_V3_NEAR(arr(t.b->relativeTransform(t.root)->position()), (V3{-1, 0, 0}), 1e-15);
    // To an empty ancestor: in the root's own coordinates, the root's placement included.
    EXPECT_V3_NEAR(arr(t.b->relativeTransform(nullptr)->position()), (V3{4, 0, 0}), 1e-15);
    // A frame that is not an ancestor also gives the root's coordinates.
    EXPECT_V3_NEAR(arr(t.b->relativeTransform(t.c)->position()), (V3{4, 0, 0}), 1e-15);

    // For each ancestor, the empty one included, the inverse times the forward transform gives the
    // identity within 1e-14. So both directions compose the same chain.
    for (const auto& ancestor : {t.root, t.a, std::shared_ptr<SnapFrame>()}) {
        const auto identity = t.b->inverseRelativeTransform(ancestor) * t.b->relativeTransform(ancestor);
        EXPECT_V3_NEAR(arr(identity->transform_vec3_point(vec(1, -2, 0.5))), (V3{1, -2, 0.5}), 1e-14);
    }
}

// Each pair is checked in both orders. A frame with itself gives itself, and a frame with one of
// its ancestors gives that ancestor. A null frame, or a frame with no parent outside the tree,
// gives null.
TEST(SnapFrameTree, CommonAncestor) {
    Chain t;
    struct Case {
        std::shared_ptr<SnapFrame> x, y, expected;
    };
    auto stranger = std::make_shared<SnapFrame>(placement());
    for (const auto& c : {Case{t.b, t.c, t.root}, Case{t.b, t.a, t.a}, Case{t.b, t.b, t.b}, Case{t.c, t.root, t.root},
                          Case{t.b, nullptr, nullptr}, Case{t.b, stranger, nullptr}}) {
        EXPECT_EQ(commonAncestor(c.x, c.y), c.expected);
        EXPECT_EQ(commonAncestor(c.y, c.x), c.expected);
    }
}

TEST(SnapFrameTree, TranslateAndUpdateTransformWriteTheModelsObject) {
    Chain t;
    // a is turned a quarter about z, so a step of (1, 0, 0) in a's own axes would land it at (1,
    // 1, 0). The expected (2, 0, 0) shows the step is simply added to the position.
    t.a->translate(vec(1, 0, 0));
    // The step is in the parent's coordinates, not turned by the frame's rotation.
    EXPECT_V3_NEAR(arr(t.a->m_transform->position()), (V3{2, 0, 0}), 0.0);

    const auto next = placement({7, 8, 9}, 0.2, {0, 1, 0});
    // The position and rotation objects of next are stored themselves, as the pointer comparisons
    // check, not copies of their values.
    t.c->updateTransform(next);
    EXPECT_EQ(t.c->m_transform->getDynamic("position").asObject().get(), next->position().get());
    EXPECT_EQ(t.c->m_transform->rotation().get(), next->rotation().get());

    // A placement with a missing part reads as the identity part.
    auto bare = std::make_shared<SnapFrame>(std::make_shared<AffineTransform>());
    bare->m_parent = t.root;
    EXPECT_V3_NEAR(arr(bare->relativeTransform(nullptr)->position()), (V3{5, 0, 0}), 0.0);
    bare->translate(vec(0, 1, 0));
    EXPECT_V3_NEAR(arr(bare->m_transform->position()), (V3{0, 1, 0}), 0.0);
}

TEST(SnapFrameTree, BuildFramesCollectsUsableMatesRangesAndFixedBodies) {
    Graph g;
    auto root = g.system("root");
    auto inner = g.system("inner", root);
    // base is placed at (1, 0, 0) and not dynamic. It is also listed as kinematically controlled
    // on root.
    auto base = g.body("base", root, placement({1, 0, 0}), /*dynamic=*/false);
    auto arm = g.body("arm", root);
    auto held = g.body("held", inner);
    root->setDynamic("kinematically_controlled", Any(Kelvo::Core::AnyVector{Any(ObjectPtr(base))}));
    auto c0 = g.connector("c0", base, {0, 0, 0});
    auto c1 = g.connector("c1", arm, {0, 0, 0});
    auto c2 = g.connector("c2", held, {0, 0, 0});
    // noNormal has a position and a main axis but no normal, which keeps the mate "incomplete" out
    // of the collected mates.
    auto noNormal = g.make<MateConnector>("noNormal", arm);
    noNormal->setDynamic("position", Any(ObjectPtr(vec(0, 0, 0))));
    noNormal->setDynamic("main_axis", Any(ObjectPtr(vec(0, 0, 1))));

    // Only hinge and triple are collected: single has one connector, and incomplete uses noNormal.
    // triple, with three connectors declared in inner, is kept.
    auto hinge = g.mate<Hinge>("hinge", root, {c0, c1});
    auto single = g.mate<Lock>("single", root, {c0});
    auto incomplete = g.mate<Lock>("incomplete", root, {c0, noNormal});
    auto triple = g.mate<Lock>("triple", inner, {c1, c2, c0});
    // sameOrder lists c0, c1 as hinge does and is attached to hinge although it is declared in
    // inner. reversed lists the same connectors the other way and is not among hinge's ranges.
    auto sameOrder = g.range<RotationalRange>("sameOrder", inner, {c0, c1}, 0.1, 0.2);  // declared in another system
    auto reversed = g.range<RotationalRange>("reversed", root, {c1, c0}, 0.1, 0.2);
    auto slide = g.range<LinearRange>("slide", root, {c0, c1}, 0.0, 1.0);
    // Held only in an array: not found.
    root->setDynamic("parts", Any(Kelvo::Core::AnyVector{Any(ObjectPtr(g.body("hidden", nullptr)))}));

    Snap snap;
    Kelvo::Physics3D::Snap::RotationalRanges rotational;
    Kelvo::Physics3D::Snap::LinearRanges linear;
    std::vector<RigidBody*> fixed;
    // buildFrames receives the range lists that collectRanges fills, so the two calls run in this
    // order.
    snap.collectRanges(root.get(), rotational, linear);
    snap.buildFrames(root.get(), fixed, rotational, linear);

    std::vector<std::string> mates;
    for (const auto& m : snap.m_mates) mates.push_back(m->m_mate->getName());
    EXPECT_EQ(mates, (std::vector<std::string>{"hinge", "triple"}));
    const auto& hingeMate = snap.m_mates[0];
    ASSERT_EQ(hingeMate->m_rotationalRanges.size(), 1u);
    EXPECT_EQ(hingeMate->m_rotationalRanges[0], sameOrder.get());
    ASSERT_EQ(hingeMate->m_linearRanges.size(), 1u);
    EXPECT_EQ(hingeMate->m_linearRanges[0], slide.get());
    (void)reversed;

    // One frame per body and per system; the body seen only in an array has none.
    EXPECT_EQ(snap.m_frames.size(), 5u);
    EXPECT_TRUE(snap.frameOfObject(held.get()));
    EXPECT_TRUE(snap.frameOfObject(inner.get()));
    // Non-dynamic and kinematically controlled: listed once for each reason.
    EXPECT_EQ(fixed, (std::vector<RigidBody*>{base.get(), base.get()}));
}

// The model points back up: inner's "outer" field holds root, and root's "self" field holds root.
// loopA and loopB own each other. The walk must still finish with five frames: root, inner, arm,
// loopA and loopB.
TEST(SnapFrameTree, WalksOfTheTreeEndOnSystemsThatHoldEachOther) {
    Graph g;
    auto root = g.system("root");
    auto inner = g.system("inner", root);
    inner->setDynamic("outer", Any(ObjectPtr(root)));  // back to its owner
    root->setDynamic("self", Any(ObjectPtr(root)));
    g.body("arm", inner);
    // An owner chain that closes on itself does not hang the linking.
    auto loopA = g.system("loopA", root);
    auto loopB = g.system("loopB", loopA);
    loopA->owner = loopB;

    Snap snap;
    Kelvo::Physics3D::Snap::RotationalRanges rotational;
    Kelvo::Physics3D::Snap::LinearRanges linear;
    std::vector<RigidBody*> fixed;
    snap.collectRanges(root.get(), rotational, linear);
    snap.buildFrames(root.get(), fixed, rotational, linear);
    // m_system is set to root before linkFrames. Afterwards root's frame has depth 0 and inner's
    // parent is root's frame.
    snap.m_system = root.get();
    snap.linkFrames();
    EXPECT_EQ(snap.m_frames.size(), 5u);
    EXPECT_EQ(snap.frameOfObject(inner.get())->m_parent, snap.frameOfObject(root.get()));
    EXPECT_EQ(snap.frameOfObject(root.get())->m_depth, 0);
    // Every frame ends with a non-negative depth, including loopA and loopB, whose owner chain
    // closes on itself and never reaches root.
    for (const auto& entry : snap.m_frames) EXPECT_GE(entry.second->m_depth, 0);
}

}  // namespace
