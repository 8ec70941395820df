// Placing one frame so that a mate holds, the degrees of freedom a joint
// leaves, and the joint values (initial values and range ends) that constrain
// applies.

#include "SnapTestSupport.h"

#include <kelvo/Physics3D/Interactions/Ball.h>
#include <kelvo/Physics3D/Interactions/Cylindrical.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/Lock.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>

#include <cmath>
#include <limits>

namespace {

using namespace SnapTest;
using Kelvo::Physics3D::Interactions::Ball;
using Kelvo::Physics3D::Interactions::Cylindrical;
using Kelvo::Physics3D::Interactions::Hinge;
using Kelvo::Physics3D::Interactions::LinearRange;
using Kelvo::Physics3D::Interactions::Lock;
using Kelvo::Physics3D::Interactions::Prismatic;
using Kelvo::Physics3D::Interactions::RotationalRange;
using Kelvo::Physics3D::Snap::kRotational;
using Kelvo::Physics3D::Snap::kTranslational;
using Kelvo::Physics3D::Snap::onSameAxis;
using Kelvo::Physics3D::Snap::sameDirection;
using Kelvo::Physics3D::Snap::Snap;
using Kelvo::Physics3D::Snap::wrapAngle;

// The cases check wrapAngle against std::remainder(x, 2π). 3π/2 folds to -π/2, and both ends -π
// and π come back exactly as given rather than being folded onto each other. A huge finite input
// still matches remainder within 1e-9, while infinity and NaN give NaN.
TEST(SnapConstrain, WrapAngleEndsForEveryInput) {
    EXPECT_NEAR(wrapAngle(3 * kPi / 2), -kPi / 2, 1e-15);
    EXPECT_EQ(wrapAngle(-kPi), -kPi);
    EXPECT_EQ(wrapAngle(kPi), kPi);
    EXPECT_NEAR(wrapAngle(1e300), std::remainder(1e300, 2 * kPi), 1e-9);
    EXPECT_TRUE(std::isnan(wrapAngle(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(wrapAngle(std::nan(""))));
}

// sameDirection ignores length and tolerates a small tilt: z of length 2 against (0, 0.001, 1)
// passes. Opposite vectors fail, and so does a pair of zero vectors. onSameAxis needs equal axes
// and the second origin on the line at or ahead of the first along the axis, so (0,1,1) lies
// behind (1,1,1) along +x and fails.
TEST(SnapConstrain, DirectionsAndAxes) {
    EXPECT_TRUE(sameDirection(vec(0, 0, 2), vec(0, 0.001, 1)));
    EXPECT_FALSE(sameDirection(vec(0, 0, 1), vec(0, 0, -1)));
    EXPECT_FALSE(sameDirection(vec(0, 0, 0), vec(0, 0, 0)));
    const auto axis = vec(1, 0, 0);
    const auto origin = vec(1, 1, 1);
    EXPECT_TRUE(onSameAxis(axis, origin, axis, vec(1.00005, 1, 1)));
    EXPECT_TRUE(onSameAxis(axis, origin, axis, vec(3, 1, 1)));
    EXPECT_FALSE(onSameAxis(axis, origin, axis, vec(0, 1, 1))) << "behind the first origin";
    EXPECT_FALSE(onSameAxis(axis, origin, vec(0, 1, 0), vec(3, 1, 1)));
}

// A placed base and a free arm joined by one mate. The arm carries the mate's
// first or second connector, and the arm's declared placement is the identity
// or some other placement still flagged as default.
struct Pair {
    // The base sits at an offset with a 0.4 turn about (1,1,0), so a mix-up between local and
    // world frames would show. The arm's connector starts at (0,0,-1) with axis x, far from the
    // base's. armFirst only swaps the connector order in the mate, so each test can run both
    // orders. `axis` sets the base connector's axis only.
    template <class M>
    static Pair make(Graph& g, bool armFirst, std::shared_ptr<AffineTransform> armPlacement = defaultPlacement(),
                     V3 axis = {0, 0, 1}) {
        Pair p;
        p.root = g.system("root");
        p.base = g.body("base", p.root, placement({1, 2, 3}, 0.4, {1, 1, 0}));
        p.arm = g.body("arm", p.root, std::move(armPlacement));
        p.onBase = g.connector("onBase", p.base, {0.5, 0, 0}, axis, {0, 1, 0});
        p.onArm = g.connector("onArm", p.arm, {0, 0, -1}, {1, 0, 0}, {0, 0, 1});
        p.mate = armFirst ? g.mate<M>("joint", p.root, {p.onArm, p.onBase})
                          : g.mate<M>("joint", p.root, {p.onBase, p.onArm});
        p.armFirst = armFirst;
        return p;
    }
    // first() and second() follow the mate's connector order, not the bodies, so a check written
    // against them holds whichever side the arm is on.
    ConnectorPose first() const { return worldConnector(armFirst ? onArm : onBase); }
    ConnectorPose second() const { return worldConnector(armFirst ? onBase : onArm); }

    std::shared_ptr<System> root;
    std::shared_ptr<RigidBody> base, arm;
    std::shared_ptr<MateConnector> onBase, onArm;
    std::shared_ptr<Kelvo::Physics3D::Interactions::Mate> mate;
    bool armFirst = false;
};

TEST(SnapConstrain, PlacesTheFreeFrameOntoTheOtherConnectorWhateverItsPreviousPlacement) {
    for (const bool armFirst : {false, true}) {
        for (const bool offset : {false, true}) {
            Graph g;
            // With offset, the arm starts away from the identity but is flagged as at its default,
            // so the solver still treats it as free and may overwrite it.
            auto armPlacement = offset ? placement({4, -1, 2}, 1.2, {0, 1, 1}, /*atDefault=*/true) : defaultPlacement();
            auto p = Pair::make<Lock>(g, armFirst, armPlacement);
            // The position object is fetched before snapping, so the check below can compare
            // identities.
            const auto baseTransform = p.base->kinematics()->local_transform();
            const auto basePosition = baseTransform->position();
            Snap snap;
            snap.snap(p.root.get());
            const auto a = p.first();
            const auto b = p.second();
            SCOPED_TRACE(armFirst ? "arm carries the first connector" : "arm carries the second connector");
            EXPECT_V3_NEAR(a.origin, b.origin, 1e-12);
            EXPECT_V3_NEAR(a.axis, b.axis, 1e-12);
            EXPECT_V3_NEAR(a.normal, b.normal, 1e-12);
            // This compares raw pointers, so the base's position object must be the very same
            // object, not just equal in value.
            EXPECT_EQ(baseTransform->position().get(), basePosition.get()) << "the placed body is not moved";
            // A lock leaves no freedom.
            EXPECT_TRUE(snap.frameOfObject(p.arm.get())->m_dofs.empty());
            // m_placed marks that the solver has now given the arm's frame a placement.
            EXPECT_TRUE(snap.frameOfObject(p.arm.get())->m_placed);
        }
    }
}

// Each block sets a joint value on the mate and reads it back from the world poses in mate order,
// for both sides.
TEST(SnapConstrain, InitialAngleAndPositionAreJointValuesWhicheverSideIsPlaced) {
    for (const bool armFirst : {false, true}) {
        SCOPED_TRACE(armFirst ? "arm carries the first connector" : "arm carries the second connector");
        {
            Graph g;
            auto p = Pair::make<Hinge>(g, armFirst);
            assign(p.mate, "initial_angle", 0.5);
            Snap snap;
            snap.snap(p.root.get());
            EXPECT_NEAR(jointAngle(p.first(), p.second()), 0.5, 1e-12);
            EXPECT_V3_NEAR(p.first().origin, p.second().origin, 1e-12);
            const auto& dofs = snap.frameOfObject(p.arm.get())->m_dofs;
            ASSERT_EQ(dofs.size(), 1u);
            EXPECT_EQ(dofs[0]->m_type, kRotational);
            // m_used is set because a given value fixes the angle the freedom would otherwise
            // leave open.
            EXPECT_TRUE(dofs[0]->m_used) << "a given initial angle uses the freedom";
        }
        {
            // The base's axis is not of unit length: the position is a distance.
            Graph g;
            // The base's axis is (0,0,2). The given 0.3 must still end as 0.3 of distance, not
            // 0.6, so the value has to be measured along a normalised axis.
            auto p = Pair::make<Prismatic>(g, armFirst, defaultPlacement(), {0, 0, 2});
            assign(p.mate, "initial_position", 0.3);
            Snap snap;
            snap.snap(p.root.get());
            EXPECT_NEAR(jointPosition(p.first(), p.second()), 0.3, 1e-12);
            EXPECT_NEAR(norm(sub(p.second().origin, p.first().origin)), 0.3, 1e-12);
            EXPECT_V3_NEAR(p.first().normal, p.second().normal, 1e-12);
        }
        {
            Graph g;
            auto p = Pair::make<Cylindrical>(g, armFirst);
            assign(p.mate, "initial_angle", -0.25);
            assign(p.mate, "initial_position", -1.5);
            Snap snap;
            snap.snap(p.root.get());
            EXPECT_NEAR(jointAngle(p.first(), p.second()), -0.25, 1e-12);
            EXPECT_NEAR(jointPosition(p.first(), p.second()), -1.5, 1e-12);
            // A cylindrical joint yields two freedoms on the arm's frame, both tied to the arm's
            // connector.
            const auto& dofs = snap.frameOfObject(p.arm.get())->m_dofs;
            ASSERT_EQ(dofs.size(), 2u);
            EXPECT_EQ(dofs[0]->m_type, kTranslational) << "the slide comes first";
            EXPECT_EQ(dofs[1]->m_type, kRotational);
            for (const auto& dof : dofs) {
                EXPECT_EQ(dof->m_connector, p.onArm);
                EXPECT_EQ(dof->m_frame, snap.frameOfObject(p.arm.get()));
            }
        }
    }
}

// The expected values come from wrapping each end into [-π, π] and taking the end nearer zero.
// {4,5} wraps to about {-2.28, -1.28}, giving 5-2π. {3,4} keeps 3 and wraps 4 to about -2.28,
// giving 4-2π because that is nearer zero than 3. {5,7} contains 2π, so zero is allowed and the
// joint stays at 0.
TEST(SnapConstrain, DefaultJointsMoveToTheNearestEndOfARangeThatExcludesZero) {
    struct Case {
        double start, end, expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A rotational range with an infinite end expects 0, not the finite end.
    const Case rotational[] = {
        {0.2, 1.0, 0.2},           {-1.0, -0.2, -0.2},        {-1.0, 1.0, 0.0},
        {4.0, 5.0, 5.0 - 2 * kPi}, {3.0, 4.0, 4.0 - 2 * kPi},  // the arc crosses ±π and does not hold zero
        {5.0, 7.0, 0.0},                                       // holds 2π, the zero position
        {0.5, inf, 0.0},           {-inf, -0.5, 0.0},          // an open end: no limit
    };
    for (const bool armFirst : {false, true}) {
        for (const auto& c : rotational) {
            SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << (armFirst ? " arm first" : " arm second"));
            Graph g;
            auto p = Pair::make<Hinge>(g, armFirst);
            // The range is declared between the mate's two charges in the mate's own order, so its
            // sign follows first() and second().
            g.range<RotationalRange>("limit", p.root, {p.mate->charges()[0], p.mate->charges()[1]}, c.start, c.end);
            Snap snap;
            snap.snap(p.root.get());
            EXPECT_NEAR(jointAngle(p.first(), p.second()), c.expected, 1e-12);
            // A range end is no given value: the freedom stays free.
            EXPECT_FALSE(snap.frameOfObject(p.arm.get())->m_dofs[0]->m_used);
        }
    }
    // A linear range with an infinite end still clamps to its finite end: {0.5, inf} gives 0.5 and
    // {-inf, -1} gives -1. This differs from the rotational cases above.
    const Case linear[] = {{0.5, 2.0, 0.5}, {-3.0, -1.0, -1.0}, {-1.0, 1.0, 0.0}, {0.5, inf, 0.5}, {-inf, -1.0, -1.0}};
    for (const bool armFirst : {false, true}) {
        for (const auto& c : linear) {
            SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << (armFirst ? " arm first" : " arm second"));
            Graph g;
            auto p = Pair::make<Prismatic>(g, armFirst);
            g.range<LinearRange>("limit", p.root, {p.mate->charges()[0], p.mate->charges()[1]}, c.start, c.end);
            Snap snap;
            snap.snap(p.root.get());
            EXPECT_NEAR(jointPosition(p.first(), p.second()), c.expected, 1e-12);
        }
    }
}

// Only the base-first order is run. For both kinds the arm's frame is still snapped onto the
// base's connector.
TEST(SnapConstrain, BallAndLockLeaveNoFreedomAndReadNoInitialValue) {
    for (const bool ball : {false, true}) {
        Graph g;
        auto p = ball ? Pair::make<Ball>(g, false) : Pair::make<Lock>(g, false);
        assign(p.mate, "initial_angle", 1.0);  // a dynamic field there, not a joint value
        Snap snap;
        snap.snap(p.root.get());
        EXPECT_V3_NEAR(p.first().origin, p.second().origin, 1e-12);
        EXPECT_V3_NEAR(p.first().normal, p.second().normal, 1e-12);
        EXPECT_TRUE(snap.frameOfObject(p.arm.get())->m_dofs.empty());
    }
}

// An arm hinged about z to a placed base keeps its free turn; a second joint's
// freedom on the same frame starts used, and the arm's own survives only when
// both axes point the same way.
TEST(SnapConstrain, NewFreedomsOnAFrameThatHasOneAlready) {
    struct Case {
        V3 secondAxis;
        bool oldStaysFree;
    };
    // The second joint's axis runs the same way as the first (the old freedom stays free), the
    // opposite way (old freedom used), or across it (old freedom used).
    for (const auto& c : {Case{{0, 0, 1}, true}, Case{{0, 0, -1}, false}, Case{{1, 0, 0}, false}}) {
        Graph g;
        auto root = g.system("root");
        auto base = g.body("base", root, placement({0, 0, 1}));
        auto arm = g.body("arm", root);
        auto b0 = g.connector("b0", base, {0, 0, 0});
        auto a0 = g.connector("a0", arm, {0, 0, 0});
        auto b1 = g.connector("b1", base, {1, 0, 0}, c.secondAxis, {0, 1, 0});
        auto a1 = g.connector("a1", arm, {1, 0, 0}, c.secondAxis, {0, 1, 0});
        g.mate<Hinge>("first", root, {b0, a0});
        // Passing false keeps snap() from solving this mate, so updateDOFs below sees the frame
        // exactly as the first hinge left it.
        g.mate<Hinge>("second", root, {b1, a1}, /*snap=*/false);
        Snap snap;
        snap.snap(root.get());
        const auto armFrame = snap.frameOfObject(arm.get());
        ASSERT_EQ(armFrame->m_dofs.size(), 1u);
        // Precondition: the first hinge has no initial angle, so its turn is still free.
        ASSERT_FALSE(armFrame->m_dofs[0]->m_used);
        // updateDOFs appends the new freedoms to the frame and returns them. It also decides
        // whether the existing freedom survives.
        const auto made = snap.updateDOFs(snap.m_mates[1], a1, armFrame);
        ASSERT_EQ(made.size(), 1u);
        ASSERT_EQ(armFrame->m_dofs.size(), 2u);
        EXPECT_EQ(armFrame->m_dofs[1], made[0]);
        EXPECT_TRUE(made[0]->m_used);
        EXPECT_EQ(armFrame->m_dofs[0]->m_used, !c.oldStaysFree);
    }
}

// Checks that a fixed body keeps its position object and gets no freedoms, and that the arm is
// snapped to it at world (1,0,0).
TEST(SnapConstrain, FixedBodiesStayAndOfferNoFreedom) {
    for (const bool kinematic : {false, true}) {
        Graph g;
        auto root = g.system("root");
        // When kinematic is false the body is not dynamic. When it is true, the body is dynamic
        // but is listed below in the root's kinematically_controlled field.
        auto fixed = g.body("fixed", root, defaultPlacement(), /*dynamic=*/kinematic);
        if (kinematic) {
            root->setDynamic("kinematically_controlled", Any(Kelvo::Core::AnyVector{Any(ObjectPtr(fixed))}));
        }
        auto arm = g.body("arm", root);
        const auto before = fixed->kinematics()->local_transform()->position();
        auto f0 = g.connector("f0", fixed, {1, 0, 0});
        auto a0 = g.connector("a0", arm, {0, 0, 0});
        g.mate<Hinge>("hinge", root, {f0, a0});
        Snap snap;
        snap.snap(root.get());
        EXPECT_TRUE(snap.frameOfObject(fixed.get())->m_dofs.empty());
        EXPECT_EQ(fixed->kinematics()->local_transform()->position().get(), before.get());
        EXPECT_V3_NEAR(worldConnector(a0).origin, (V3{1, 0, 0}), 1e-12);
    }
}

}  // namespace
