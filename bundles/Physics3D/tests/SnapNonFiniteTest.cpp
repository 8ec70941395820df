// Numbers that are not finite, on either side of a mate of any kind, on a
// plain, an adaptive or a redirected connector and anywhere on the way the
// redirect is carried: the mate is left unsatisfied and warned by name, and
// nothing the solver writes (placements, connector poses) takes a number that
// is not finite, also where finite inputs would overflow. Finite numbers far
// from 1 are used as they are.

#include "SnapTestSupport.h"

#include <kelvo/Physics3D/Charges/AdaptiveMateConnector.h>
#include <kelvo/Physics3D/Charges/RedirectedMateConnector.h>
#include <kelvo/Physics3D/Interactions/Ball.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>

#include <functional>
#include <limits>

namespace {

using namespace SnapTest;
using Kelvo::Physics3D::Charges::AdaptiveMateConnector;
using Kelvo::Physics3D::Charges::RedirectedMateConnector;
using Kelvo::Physics3D::Interactions::Ball;
using Kelvo::Physics3D::Interactions::LinearRange;
using Kelvo::Physics3D::Interactions::Mate;
using Kelvo::Physics3D::Interactions::RotationalRange;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();


// The connector `on_a` of the placed body `a`: a plain one, an adaptive one,
// or one that `holder` declares and redirects into `a`; as the mate's first
// charge or as its second.
enum class Layout { Plain, AdaptiveFirst, AdaptiveSecond, RedirectedFirst, RedirectedSecond };
const char* kLayoutNames[] = {"plain", "adaptive first", "adaptive second", "redirected first", "redirected second"};
bool adaptive(Layout l) { return l == Layout::AdaptiveFirst || l == Layout::AdaptiveSecond; }
bool redirected(Layout l) { return l == Layout::RedirectedFirst || l == Layout::RedirectedSecond; }

// A placed body `a` and a free body `b`, joined by one mate. For a redirected
// connector, `a` and `b` sit in the placed subsystem `sub` (the mate's common
// ancestor) and `holder` in the placed subsystem `other`: the redirect is
// carried through holder, other, sub and a, all above or beside the mate.
struct OneMate {
    OneMate(Graph& g, Kind kind, Layout layout = Layout::Plain) : graph(&g) {
        root = g.system("root");
        ObjectPtr home = root;
        if (redirected(layout)) {
            sub = g.system("sub", root, placement({0.5, -1, 2}, 0.4, {1, 1, 0}));
            other = g.system("other", root, placement({-2, 0, 1}, -0.3, {0, 1, 1}));
            holder = g.body("holder", other, placement({1, 1, 0}, 0.2, {0, 0, 1}));
            home = sub;
        }
        a = g.body("a", home, placement({1, 2, 3}, 0.5, {0, 1, 0}));
        b = g.body("b", home);
        if (adaptive(layout)) {
            on_a = g.connector<AdaptiveMateConnector>("on_a", a, {0.5, 0, 0}, {0, 0, 1}, {1, 0, 0});
        } else if (redirected(layout)) {
            on_a = g.connector<RedirectedMateConnector>("on_a", holder, {0.5, 0, 0}, {0, 0, 1}, {1, 0, 0});
            on_a->setDynamic("redirected_parent", Any(ObjectPtr(a)));
        } else {
            on_a = g.connector("on_a", a, {0.5, 0, 0}, {0, 0, 1}, {1, 0, 0});
        }
        on_b = g.connector("on_b", b, {0, -0.5, 0}, {0, 1, 0}, {0, 0, 1});
        charges = {on_a, on_b};
        if (layout == Layout::AdaptiveSecond || layout == Layout::RedirectedSecond) std::swap(charges[0], charges[1]);
        mate = declareMate(g, kind, "m", root, charges);
    }
    // A range on the mate's charges, in their order.
    template <class Range>
    void limit(double start, double end) {
        graph->range<Range>("limit", root, charges, start, end);
    }
    Graph* graph;
    std::shared_ptr<System> root, sub, other;
    std::shared_ptr<RigidBody> a, b, holder;
    std::shared_ptr<MateConnector> on_a, on_b;
    std::vector<ObjectPtr> charges;
    std::shared_ptr<Mate> mate;
};

std::shared_ptr<AffineTransform> transformOf(const ObjectPtr& object) {
    if (const auto body = std::dynamic_pointer_cast<RigidBody>(object)) return body->kinematics()->local_transform();
    return std::dynamic_pointer_cast<System>(object)->local_transform();
}

std::vector<double> numbersOf(const std::shared_ptr<RigidBody>& body) {
    const auto t = body->kinematics()->local_transform();
    const auto p = t->position();
    const auto q = t->rotation();
    return {p->x(), p->y(), p->z(), q->x(), q->y(), q->z(), q->w()};
}

void setPosition(const ObjectPtr& object, V3 position) {
    transformOf(object)->setDynamic("position", Any(ObjectPtr(vec(position))));
}
void setRotation(const ObjectPtr& object, double x, double y, double z, double w) {
    transformOf(object)->setDynamic("rotation", Any(ObjectPtr(Quat::from_xyzw(x, y, z, w))));
}
void setVector(const std::shared_ptr<MateConnector>& c, const char* field, V3 value) {
    c->setDynamic(field, Any(ObjectPtr(vec(value))));
}

TEST(SnapNonFinite, EveryLayoutAssemblesWithoutAWarning) {
    // The layouts of the table below with nothing spoilt: the connectors meet.
    for (int layout = 0; layout < 5; ++layout) {
        for (int kind = 0; kind < 5; ++kind) {
            SCOPED_TRACE(std::string(kLayoutNames[layout]) + ", " + kKindNames[kind]);
            Graph g;
            OneMate m(g, static_cast<Kind>(kind), static_cast<Layout>(layout));
            LogCapture log;
            m.root->triggerOnInit();
            EXPECT_EQ(log.count("warning|"), 0u);
            // A redirected connector now holds its pose in its parent's frame.
            const ConnectorPose a = worldConnector(m.on_a, m.a);
            const ConnectorPose b = worldConnector(m.on_b);
            EXPECT_V3_NEAR(a.origin, b.origin, 1e-12);
            EXPECT_V3_NEAR(a.axis, b.axis, 1e-12);
            EXPECT_V3_NEAR(a.normal, b.normal, 1e-12);
        }
    }
}

TEST(SnapNonFinite, AMateWithANumberThatIsNotFiniteIsWarnedAndMovesNothing) {
    const std::vector<Kind> every{Kind::Lock, Kind::Ball, Kind::Hinge, Kind::Prismatic, Kind::Cylindrical};
    const std::vector<Kind> turning{Kind::Hinge, Kind::Cylindrical};
    const std::vector<Kind> sliding{Kind::Prismatic, Kind::Cylindrical};
    const std::vector<Layout> all{Layout::Plain, Layout::AdaptiveFirst, Layout::AdaptiveSecond, Layout::RedirectedFirst,
                                  Layout::RedirectedSecond};
    const std::vector<Layout> adaptives{Layout::AdaptiveFirst, Layout::AdaptiveSecond};
    const std::vector<Layout> redirects{Layout::RedirectedFirst, Layout::RedirectedSecond};
    struct Case {
        const char* what;
        std::vector<Kind> kinds;
        std::vector<Layout> layouts;
        std::function<void(OneMate&)> spoil;
    };
    const Case cases[] = {
        {"initial angle inf", turning, all, [](OneMate& m) { assign(m.mate, "initial_angle", kInf); }},
        {"initial angle nan", turning, all, [](OneMate& m) { assign(m.mate, "initial_angle", kNaN); }},
        {"initial position inf", sliding, all, [](OneMate& m) { assign(m.mate, "initial_position", kInf); }},
        {"initial position nan", sliding, all, [](OneMate& m) { assign(m.mate, "initial_position", -kNaN); }},
        // A range is an input of the mate it limits.
        {"rotational range up to nan", turning, all, [](OneMate& m) { m.limit<RotationalRange>(0.5, kNaN); }},
        {"rotational range from nan, angle given", turning, all,
         [](OneMate& m) {
             assign(m.mate, "initial_angle", 2.0);
             m.limit<RotationalRange>(kNaN, 1.0);
         }},
        {"rotational range from +inf", turning, all, [](OneMate& m) { m.limit<RotationalRange>(kInf, 1.0); }},
        {"linear range up to -inf", sliding, all, [](OneMate& m) { m.limit<LinearRange>(0.5, -kInf); }},
        {"linear range up to nan", sliding, all, [](OneMate& m) { m.limit<LinearRange>(0.5, kNaN); }},
        {"linear range of infinities", sliding, all, [](OneMate& m) { m.limit<LinearRange>(kInf, kInf); }},
        {"free side connector position nan", every, all,
         [](OneMate& m) {
             setVector(m.on_b, "position", {kNaN, 0, 0});
         }},
        {"placed side connector position nan", every, all,
         [](OneMate& m) {
             setVector(m.on_a, "position", {kNaN, 0, 0});
         }},
        {"free side connector axis inf", every, all,
         [](OneMate& m) {
             setVector(m.on_b, "main_axis", {0, kInf, 0});
         }},
        {"placed side connector normal nan", every, all,
         [](OneMate& m) {
             setVector(m.on_a, "normal", {kNaN, 0, 0});
         }},
        {"placed body at a nan position", every, all,
         [](OneMate& m) {
             setPosition(m.a, {1, kNaN, 3});
         }},
        {"placed body at an infinite position", every, all,
         [](OneMate& m) {
             setPosition(m.a, {-kInf, 2, 3});
         }},
        {"placed body with a nan rotation", every, all, [](OneMate& m) { setRotation(m.a, kNaN, 0, 0, 1); }},
        // Anywhere on the way a redirect is carried, above the mate's common
        // ancestor included.
        {"redirect owner at a nan position", every, redirects,
         [](OneMate& m) {
             setPosition(m.holder, {kNaN, 0, 0});
         }},
        {"system of the redirect owner with an infinite rotation", every, redirects,
         [](OneMate& m) { setRotation(m.other, 0, kInf, 0, 1); }},
        {"system of the redirected parent at a nan position", every, redirects,
         [](OneMate& m) {
             setPosition(m.sub, {kNaN, 0, 0});
         }},
        {"system of the redirected parent with a nan rotation", every, redirects,
         [](OneMate& m) { setRotation(m.sub, 0, 0, kNaN, 1); }},
        // Finite inputs whose result would overflow: a placement, an adaptive
        // connector's pose, a redirected connector's pose.
        {"placement beyond the largest double",
         every,
         {Layout::Plain, Layout::AdaptiveFirst, Layout::AdaptiveSecond},
         [](OneMate& m) {
             setPosition(m.a, {1.5e308, 0, 0});
             setVector(m.on_a, "position", {1e308, 0, 0});
             setVector(m.on_b, "position", {-1e308, 0, 0});
         }},
        {"both bodies placed, the largest double apart", every, all,
         [](OneMate& m) {
             setPosition(m.a, {1e308, 0, 0});
             setRotation(m.a, 0, 0, 0, 1);
             setPosition(m.b, {-1e308, 0, 0});
             setVector(m.on_a, "position", {0, 0, 0});
             setVector(m.on_b, "position", {0, 0, 0});
         }},
        {"adaptive pose beyond the largest double", every, adaptives,
         [](OneMate& m) {
             setPosition(m.a, {1.5e308, 0, 0});
             setRotation(m.a, 0, 0, 0, 1);
             setVector(m.on_b, "position", {-1e308, 0, 0});
         }},
        {"redirected pose beyond the largest double", every, redirects,
         [](OneMate& m) {
             setPosition(m.other, {0, 0, 0});
             setRotation(m.other, 0, 0, 0, 1);
             setPosition(m.holder, {1.5e308, 0, 0});
             setRotation(m.holder, 0, 0, 0, 1);
             setVector(m.on_a, "position", {1e308, 0, 0});
         }},
    };
    for (const auto& c : cases) {
        for (const Layout layout : c.layouts) {
            for (const Kind kind : c.kinds) {
                SCOPED_TRACE(std::string(c.what) + ", " + kLayoutNames[static_cast<int>(layout)] + ", " +
                             kKindNames[static_cast<int>(kind)]);
                Graph g;
                OneMate m(g, kind, layout);
                c.spoil(m);
                const auto before = numbersOf(m.b);
                const auto finite_before = finiteness(g);
                LogCapture log;
                m.root->triggerOnInit();
                EXPECT_EQ(log.count("warning|"), 1u);
                EXPECT_TRUE(log.contains("warning|SNAP could not satisfy mate: m"));
                EXPECT_EQ(numbersOf(m.b), before) << "the free body keeps its placement";
                EXPECT_TRUE(staysFinite(finite_before, finiteness(g))) << "a number became non-finite";
            }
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
