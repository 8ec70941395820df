// Numbers that are not finite, on either side of a mate of any kind: the mate
// is left unsatisfied and warned by name, and no placement takes a number that
// is not finite. Finite numbers far from 1 are used as they are.

#include "SnapTestSupport.h"

#include <kelvo/Physics3D/Interactions/Ball.h>
#include <kelvo/Physics3D/Interactions/Cylindrical.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/Lock.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>

#include <functional>
#include <limits>

namespace {

using namespace SnapTest;
using Kelvo::Physics3D::Interactions::Ball;
using Kelvo::Physics3D::Interactions::Cylindrical;
using Kelvo::Physics3D::Interactions::Hinge;
using Kelvo::Physics3D::Interactions::LinearRange;
using Kelvo::Physics3D::Interactions::Lock;
using Kelvo::Physics3D::Interactions::Mate;
using Kelvo::Physics3D::Interactions::Prismatic;
using Kelvo::Physics3D::Interactions::RotationalRange;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Kind { Lock, Ball, Hinge, Prismatic, Cylindrical };

// A placed body `a` and a free body `b` in one system, joined by one mate.
struct OneMate {
    OneMate(Graph& g, Kind kind) : graph(&g) {
        root = g.system("root");
        a = g.body("a", root, placement({1, 2, 3}, 0.5, {0, 1, 0}));
        b = g.body("b", root);
        on_a = g.connector("on_a", a, {0.5, 0, 0}, {0, 0, 1}, {1, 0, 0});
        on_b = g.connector("on_b", b, {0, -0.5, 0}, {0, 1, 0}, {0, 0, 1});
        const std::vector<ObjectPtr> charges{on_a, on_b};
        switch (kind) {
            case Kind::Lock: mate = g.mate<Lock>("m", root, charges); break;
            case Kind::Ball: mate = g.mate<Ball>("m", root, charges); break;
            case Kind::Hinge: mate = g.mate<Hinge>("m", root, charges); break;
            case Kind::Prismatic: mate = g.mate<Prismatic>("m", root, charges); break;
            case Kind::Cylindrical: mate = g.mate<Cylindrical>("m", root, charges); break;
        }
    }
    // A range on the mate's charges, in their order.
    template <class Range>
    void limit(double start, double end) {
        graph->range<Range>("limit", root, {on_a, on_b}, start, end);
    }
    Graph* graph;
    std::shared_ptr<System> root;
    std::shared_ptr<RigidBody> a, b;
    std::shared_ptr<MateConnector> on_a, on_b;
    std::shared_ptr<Mate> mate;
};

std::vector<double> numbersOf(const std::shared_ptr<RigidBody>& body) {
    const auto t = body->kinematics()->local_transform();
    const auto p = t->position();
    const auto q = t->rotation();
    return {p->x(), p->y(), p->z(), q->x(), q->y(), q->z(), q->w()};
}

void setPosition(const std::shared_ptr<RigidBody>& body, V3 position) {
    body->kinematics()->local_transform()->setDynamic("position", Any(ObjectPtr(vec(position))));
}

TEST(SnapNonFinite, AMateWithANumberThatIsNotFiniteIsWarnedAndMovesNothing) {
    const std::vector<Kind> every{Kind::Lock, Kind::Ball, Kind::Hinge, Kind::Prismatic, Kind::Cylindrical};
    const std::vector<Kind> turning{Kind::Hinge, Kind::Cylindrical};
    const std::vector<Kind> sliding{Kind::Prismatic, Kind::Cylindrical};
    struct Case {
        const char* what;
        std::vector<Kind> kinds;
        std::function<void(OneMate&)> spoil;
    };
    const Case cases[] = {
        {"initial angle inf", turning, [](OneMate& m) { assign(m.mate, "initial_angle", kInf); }},
        {"initial angle nan", turning, [](OneMate& m) { assign(m.mate, "initial_angle", kNaN); }},
        {"initial position inf", sliding, [](OneMate& m) { assign(m.mate, "initial_position", kInf); }},
        {"initial position nan", sliding, [](OneMate& m) { assign(m.mate, "initial_position", -kNaN); }},
        // A range is an input of the mate it limits.
        {"rotational range up to nan", turning, [](OneMate& m) { m.limit<RotationalRange>(0.5, kNaN); }},
        {"rotational range from nan, angle given", turning,
         [](OneMate& m) {
             assign(m.mate, "initial_angle", 2.0);
             m.limit<RotationalRange>(kNaN, 1.0);
         }},
        {"rotational range from +inf", turning, [](OneMate& m) { m.limit<RotationalRange>(kInf, 1.0); }},
        {"linear range up to -inf", sliding, [](OneMate& m) { m.limit<LinearRange>(0.5, -kInf); }},
        {"linear range up to nan", sliding, [](OneMate& m) { m.limit<LinearRange>(0.5, kNaN); }},
        {"linear range of infinities", sliding, [](OneMate& m) { m.limit<LinearRange>(kInf, kInf); }},
        {"free side connector position nan", every,
         [](OneMate& m) { m.on_b->setDynamic("position", Any(ObjectPtr(vec(kNaN, 0, 0)))); }},
        {"placed side connector position nan", every,
         [](OneMate& m) { m.on_a->setDynamic("position", Any(ObjectPtr(vec(kNaN, 0, 0)))); }},
        {"free side connector axis inf", every,
         [](OneMate& m) { m.on_b->setDynamic("main_axis", Any(ObjectPtr(vec(0, kInf, 0)))); }},
        {"placed side connector normal nan", every,
         [](OneMate& m) { m.on_a->setDynamic("normal", Any(ObjectPtr(vec(kNaN, 0, 0)))); }},
        {"placed body at a nan position", every,
         [](OneMate& m) {
             setPosition(m.a, {1, kNaN, 3});
         }},
        {"placed body at an infinite position", every,
         [](OneMate& m) {
             setPosition(m.a, {-kInf, 2, 3});
         }},
        {"placed body with a nan rotation", every,
         [](OneMate& m) {
             m.a->kinematics()->local_transform()->setDynamic("rotation",
                                                              Any(ObjectPtr(Quat::from_xyzw(kNaN, 0, 0, 1))));
         }},
        // Finite inputs whose placement would overflow.
        {"placement beyond the largest double", every,
         [](OneMate& m) {
             setPosition(m.a, {1.5e308, 0, 0});
             m.on_a->setDynamic("position", Any(ObjectPtr(vec(1e308, 0, 0))));
             m.on_b->setDynamic("position", Any(ObjectPtr(vec(-1e308, 0, 0))));
         }},
    };
    const char* names[] = {"Lock", "Ball", "Hinge", "Prismatic", "Cylindrical"};
    for (const auto& c : cases) {
        for (const Kind kind : c.kinds) {
            SCOPED_TRACE(std::string(c.what) + ", " + names[static_cast<int>(kind)]);
            Graph g;
            OneMate m(g, kind);
            c.spoil(m);
            const auto before = numbersOf(m.b);
            LogCapture log;
            m.root->triggerOnInit();
            EXPECT_EQ(log.count("warning|"), 1u);
            EXPECT_TRUE(log.contains("warning|SNAP could not satisfy mate: m"));
            EXPECT_EQ(numbersOf(m.b), before) << "the free body keeps its placement";
        }
    }
}

TEST(SnapNonFinite, ConnectorAxesAndNormalsOfAnyFiniteLengthAreDirections) {
    // on_a: axis z, normal x; on_b: axis y, normal z, each given at the length
    // `scale`. The joint values are met as with unit directions.
    for (const Kind kind : {Kind::Hinge, Kind::Prismatic, Kind::Cylindrical}) {
        for (const double scale : {1e-15, 1e-16, 1e-100, 1e-200, 1e-310, 1e200}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(kind) << " at " << scale);
            Graph g;
            OneMate m(g, kind);
            m.on_a->setDynamic("main_axis", Any(ObjectPtr(vec(0, 0, scale))));
            m.on_a->setDynamic("normal", Any(ObjectPtr(vec(scale, 0, 0))));
            m.on_b->setDynamic("main_axis", Any(ObjectPtr(vec(0, scale, 0))));
            m.on_b->setDynamic("normal", Any(ObjectPtr(vec(0, 0, scale))));
            const bool turns = kind != Kind::Prismatic;
            const bool slides = kind != Kind::Hinge;
            if (turns) assign(m.mate, "initial_angle", 0.7);
            if (slides) assign(m.mate, "initial_position", 0.3);
            LogCapture log;
            m.root->triggerOnInit();
            EXPECT_EQ(log.count("warning|"), 0u);
            const Pose pa = worldPose(m.a);
            const Pose pb = worldPose(m.b);
            const ConnectorPose a{pa.point(arr(m.on_a->position())), pa.vector({0, 0, 1}), pa.vector({1, 0, 0})};
            const ConnectorPose b{pb.point(arr(m.on_b->position())), pb.vector({0, 1, 0}), pb.vector({0, 0, 1})};
            EXPECT_V3_NEAR(a.axis, b.axis, 1e-12);
            EXPECT_NEAR(jointAngle(a, b), turns ? 0.7 : 0.0, 1e-12);
            const double slide = slides ? 0.3 : 0.0;
            EXPECT_V3_NEAR(sub(b.origin, a.origin), (V3{a.axis[0] * slide, a.axis[1] * slide, a.axis[2] * slide}),
                           1e-12);
        }
    }
}

TEST(SnapNonFinite, OtherMatesOfTheMechanismStillAssemble) {
    // a ─hinge(initial angle nan)─ b, a ─ball─ c: the ball places c, the hinge
    // is warned and b stays where it was.
    Graph g;
    OneMate m(g, Kind::Hinge);
    assign(m.mate, "initial_angle", kNaN);
    auto c = g.body("c", m.root);
    auto to_c = g.connector("to_c", m.a, {0, 1, 0});
    auto on_c = g.connector("on_c", c, {0, 0, 2});
    g.mate<Ball>("ball", m.root, {to_c, on_c});
    LogCapture log;
    m.root->triggerOnInit();
    EXPECT_EQ(log.count("warning|"), 1u);
    EXPECT_TRUE(log.contains("warning|SNAP could not satisfy mate: m"));
    EXPECT_V3_NEAR(worldConnector(to_c).origin, worldConnector(on_c).origin, 1e-12);
    for (const double number : numbersOf(m.b)) EXPECT_TRUE(std::isfinite(number));
}

TEST(SnapNonFinite, APlacedRotationOfAnyFiniteScaleTurnsAsItsUnitRotation) {
    // A quarter turn about x, its quaternion scaled far up or down: the body
    // locked to it is placed as by the unit quarter turn, without a warning.
    for (const double scale : {1e200, 1e-170, 1e-200}) {
        SCOPED_TRACE(scale);
        Graph g;
        OneMate m(g, Kind::Lock);
        const double h = std::sqrt(0.5);
        m.a->kinematics()->local_transform()->setDynamic("rotation",
                                                         Any(ObjectPtr(Quat::from_xyzw(h * scale, 0, 0, h * scale))));
        LogCapture log;
        m.root->triggerOnInit();
        EXPECT_EQ(log.count("warning|"), 0u);
        // on_a sits at (0.5, 0, 0), axis z, normal x on a at (1, 2, 3): turned
        // a quarter about x, its axis points along -y.
        const ConnectorPose b = worldConnector(m.on_b);
        EXPECT_V3_NEAR(b.origin, (V3{1.5, 2, 3}), 1e-12);
        EXPECT_V3_NEAR(b.axis, (V3{0, -1, 0}), 1e-12);
        EXPECT_V3_NEAR(b.normal, (V3{1, 0, 0}), 1e-12);
    }
}

}  // namespace
