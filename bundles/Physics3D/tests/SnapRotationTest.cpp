// The rotation solvers and the rotate-and-translate solver, on small frame
// trees set up by hand with hand-worked numbers.

#include "Snap/SnapDetail.h"
#include "SnapTestSupport.h"

#include <kelvo/Physics3D/Interactions/Ball.h>
#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/LinearRange.h>
#include <kelvo/Physics3D/Interactions/Prismatic.h>
#include <kelvo/Physics3D/Interactions/RotationalRange.h>

#include <cmath>
#include <limits>

namespace {

using namespace SnapTest;
using Kelvo::Physics3D::Interactions::Ball;
using Kelvo::Physics3D::Interactions::Hinge;
using Kelvo::Physics3D::Interactions::LinearRange;
using Kelvo::Physics3D::Interactions::Prismatic;
using Kelvo::Physics3D::Interactions::RotationalRange;
using Kelvo::Physics3D::Snap::commonAncestor;
using Kelvo::Physics3D::Snap::kRotational;
using Kelvo::Physics3D::Snap::kTranslational;
using Kelvo::Physics3D::Snap::Snap;
using Kelvo::Physics3D::Snap::SnapDOF;
using Kelvo::Physics3D::Snap::SnapDOFPtr;
using Kelvo::Physics3D::Snap::SnapMatePtr;
using Kelvo::Physics3D::Snap::try_solve_for_circle_intersection;

// The solver's tables filled from a model without solving anything.
void prepare(Snap& snap, const std::shared_ptr<System>& root) {
    Kelvo::Physics3D::Snap::RotationalRanges rotational;
    Kelvo::Physics3D::Snap::LinearRanges linear;
    std::vector<RigidBody*> fixed;
    snap.m_system = root.get();
    snap.collectRanges(root.get(), rotational, linear);
    snap.buildFrames(root.get(), fixed, rotational, linear);
    snap.linkFrames();
    for (const auto& snapMate : snap.m_mates) {
        const auto charges = snapMate->m_mate->charges();
        snapMate->m_commonAncestor = commonAncestor(snap.frameOf(std::dynamic_pointer_cast<MateConnector>(charges[0])),
                                                    snap.frameOf(std::dynamic_pointer_cast<MateConnector>(charges[1])));
    }
}

SnapMatePtr snapMateOf(const Snap& snap, const std::string& name) {
    for (const auto& snapMate : snap.m_mates) {
        if (snapMate->m_mate->getName() == name) return snapMate;
    }
    return nullptr;
}

SnapDOFPtr dof(Snap& snap, Kelvo::Physics3D::Snap::DofKind type, const std::shared_ptr<MateConnector>& connector,
               const ObjectPtr& body, const SnapMatePtr& snapMate) {
    return std::make_shared<SnapDOF>(type, 0, connector, snap.frameOfObject(body.get()), snapMate);
}

std::shared_ptr<RotationalRange> rotationalRange(double start, double end) {
    auto range = std::make_shared<RotationalRange>();
    range->setDynamic("start", Any(start));
    range->setDynamic("end", Any(end));
    return range;
}

TEST(SnapRotation, RotateFrameTurnsAboutTheDofAxisOnTheParentsSide) {
    Graph g;
    auto root = g.system("root");
    auto wheel = g.body("wheel", root);
    auto axle = g.connector("axle", wheel, {1, 0, 0});
    Snap snap;
    prepare(snap, root);
    LogCapture log;
    snap.rotateFrame(kPi / 2, dof(snap, kRotational, axle, wheel, nullptr));
    const auto t = wheel->kinematics()->local_transform();
    EXPECT_V3_NEAR(arr(t->position()), (V3{1, -1, 0}), 1e-15);
    EXPECT_NEAR(t->rotation()->z(), std::sin(kPi / 4), 1e-15);
    EXPECT_NEAR(t->rotation()->w(), std::cos(kPi / 4), 1e-15);
    EXPECT_TRUE(log.contains("trace|Rotating wheel_transform degrees 1.5707963267948966"));
}

TEST(SnapRotation, AngularRangeTest) {
    const auto x = vec(1, 0, 0);
    const auto z = vec(0, 0, 1);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double start, end, offset;
        bool accepted;
    };
    const Case cases[] = {
        {-kPi, -3.0, kPi + 0.1, true},                                                    // π + 0.1 wraps to -π + 0.1
        {3.0, 3.1, kPi + 0.1, false},  {1.0, 0.5, 0.75, false},                           // start after end: no angle
        {-kPi, kPi, 2.9, true},        {-kPi, kPi, -3.1, true},   {3.0, 4.0, kPi, true},  // an arc across ±π
        {3.0, 4.0, 0.0, false},        {-0.1, 0.1, 1e300, false},                         // ends for any offset
        {0.5, inf, 0.0, true},  // a bound that is not finite sets no limit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Snap::angleWithinRange(*rotationalRange(c.start, c.end), x, x, z, c.offset), c.accepted)
            << c.start << ".." << c.end << " offset " << c.offset;
    }
}

TEST(SnapRotation, CircleIntersection) {
    struct Case {
        double r1, r2;
        V3 offset;
        std::vector<std::string> messages;
    };
    const std::string failed = "trace|SNAP failed to rotated frames for mate: m";
    const Case failures[] = {
        {1.0, 1.0, {2, 0, 0}, {failed, "trace|Unsolvable second degree equation"}},  // touching
        {1.0, 1.0, {2.5, 0, 0}, {"trace|Rotate frames did not reach, too far apart"}},
        {1.0, 3.0, {1, 0, 0}, {failed, "trace|Rotate frames did not reach, too close to each other"}},
        {0.0, 1.0, {1, 0, 0}, {failed, "trace|Zero radius rotation is not possible"}},
        {1.0, 1.0, {0, 0, 0}, {failed, "trace|Rotate frames failed since both rotation centers are the same"}},
    };
    auto mate = std::make_shared<Hinge>();
    mate->setName("m");
    for (const auto& c : failures) {
        LogCapture log;
        std::pair<std::shared_ptr<Vec3>, std::shared_ptr<Vec3>> pair;
        EXPECT_FALSE(try_solve_for_circle_intersection(c.r1, c.r2, vec(c.offset), vec(0, 0, 1), pair, mate));
        EXPECT_EQ(log.lines(), c.messages);
    }
    std::pair<std::shared_ptr<Vec3>, std::shared_ptr<Vec3>> pair;
    ASSERT_TRUE(try_solve_for_circle_intersection(2.0, 2.0, vec(3, 0, 0), vec(0, 0, 1), pair, mate));
    EXPECT_V3_NEAR(arr(2.0 * pair.first), (V3{1.5, -1.3228756555322954, 0}), 1e-15);
    EXPECT_V3_NEAR(arr(2.0 * pair.second), (V3{1.5, 1.3228756555322954, 0}), 1e-15);
}

// Circles that nearly touch, from outside or inside: the meeting points lie a
// hair off the line of centres, and that hair keeps its digits. The reference
// is worked in extended precision, where these sides add and subtract exactly.
TEST(SnapRotation, CircleIntersectionWhereTheCirclesNearlyTouch) {
    const double cases[][3] = {
        {1.0, 1.0, 2.0 - 0x1p-30}, {1.0, 0.5, 1.5 - 0x1p-32}, {3.0, 1.0, 2.0 + 0x1p-29}, {0.75, 2.0, 1.25 + 1e-9}};
    for (const auto& c : cases) {
        const long double r1 = c[0], r2 = c[1], d = c[2];
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
        // The triangle of the two centres and a meeting point: its height h
        // over d from its area (Heron), the foot x from the first centre.
        const long double s = (r1 + r2 + d) / 2;
        const long double h = 2 * std::sqrt(s * (s - r1) * (s - r2) * (s - d)) / d;
        const long double x = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
        std::pair<std::shared_ptr<Vec3>, std::shared_ptr<Vec3>> pair;
        ASSERT_TRUE(try_solve_for_circle_intersection(c[0], c[1], vec(c[2], 0, 0), vec(0, 0, 1), pair, nullptr));
        // Offset along x, axis z: the pair lies on −y first, then on +y.
        EXPECT_V3_NEAR(arr(pair.first), (V3{double(x / r1), double(-h / r1), 0}), 1e-15);
        EXPECT_V3_NEAR(arr(pair.second), (V3{double(x / r1), double(h / r1), 0}), 1e-15);
    }
}

// Two wheels turning about parallel z axes through (0, 0, 0) and (3, 0, 0),
// carrying A at (0, 2, 0) and B at (3, 2, 0): the points can meet at
// (1.5, ∓1.3228756555322954, 0).
struct TwoWheels {
    explicit TwoWheels(Graph& g) {
        root = g.system("root");
        left = g.body("left", root);
        right = g.body("right", root);
        leftAxle = g.connector("leftAxle", left, {0, 0, 0});
        rightAxle = g.connector("rightAxle", right, {3, 0, 0});
        a = g.connector("a", left, {0, 2, 0});
        b = g.connector("b", right, {3, 2, 0});
        mate = g.mate<Hinge>("pin", root, {a, b});
    }
    std::shared_ptr<System> root;
    std::shared_ptr<RigidBody> left, right;
    std::shared_ptr<MateConnector> leftAxle, rightAxle, a, b;
    std::shared_ptr<Hinge> mate;
};

TEST(SnapRotation, RotateFramesMeetsOnTheCircleIntersection) {
    struct Case {
        const char* what;
        bool rangeRefusesFirst;
        double y, theta;
    };
    for (const auto& c : {Case{"first candidate", false, -1.3228756555322954, -2.293530574608312},
                          Case{"second candidate", true, 1.3228756555322954, -0.848062078981481}}) {
        SCOPED_TRACE(c.what);
        Graph g;
        TwoWheels w(g);
        // The candidates turn the joint by θ2 - θ1: 4.587 (wrapping to -1.696) and 1.696.
        if (c.rangeRefusesFirst) g.range<RotationalRange>("limit", w.root, {w.a, w.b}, 1.0, 2.0);
        Snap snap;
        prepare(snap, w.root);
        const auto s = snapMateOf(snap, "pin");
        ASSERT_TRUE(snap.rotateFrames(dof(snap, kRotational, w.leftAxle, w.left, s),
                                      dof(snap, kRotational, w.rightAxle, w.right, s), s));
        EXPECT_V3_NEAR(worldConnector(w.a).origin, (V3{1.5, c.y, 0}), 1e-12);
        EXPECT_V3_NEAR(worldConnector(w.b).origin, (V3{1.5, c.y, 0}), 1e-12);
        const auto q = w.left->kinematics()->local_transform()->rotation();
        EXPECT_NEAR(2 * std::atan2(q->z(), q->w()), c.theta, 1e-12);
    }
}

TEST(SnapRotation, RotateFramesFailuresChangeNothing) {
    struct Case {
        const char* what;
        V3 rightAxis, bAxis;
        std::string reason;
    };
    const Case cases[] = {
        {"axes not parallel",
         {1, 0, 0},
         {0, 0, 1},
         "Rotation axes of the rotational degrees of freedom are not parallel."},
        {"a hinge whose connectors are not aligned",
         {0, 0, -1},
         {0, 1, 0},
         "The mate type can't be solved for this current situation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g;
        TwoWheels w(g);
        w.rightAxle->setDynamic("main_axis", Any(ObjectPtr(vec(c.rightAxis))));
        w.b->setDynamic("main_axis", Any(ObjectPtr(vec(c.bAxis))));
        Snap snap;
        prepare(snap, w.root);
        const auto s = snapMateOf(snap, "pin");
        const auto before = w.left->kinematics()->local_transform()->position();
        LogCapture log;
        EXPECT_FALSE(snap.rotateFrames(dof(snap, kRotational, w.leftAxle, w.left, s),
                                       dof(snap, kRotational, w.rightAxle, w.right, s), s));
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string>{"trace|SNAP failed to rotated frames for mate: pin", "trace|" + c.reason}));
        EXPECT_EQ(w.left->kinematics()->local_transform()->position().get(), before.get());
    }
}

// A crank turning about z through the origin carries `tip` at (1, 0, 0); the
// target sits on a placed post.
TEST(SnapRotation, RotateOneFrame) {
    struct Case {
        const char* what;
        V3 target, targetAxis;
        std::vector<std::string> messages;  // empty: solved
    };
    const Case cases[] = {
        {"quarter turn", {0, 1, 0}, {0, 0, 1}, {}},
        {"radii within the length tolerance", {0, 1.00000005, 0}, {0, 0, 1}, {}},
        {"opposite axes",
         {0, 1, 0},
         {0, 0, -1},
         {"trace|SNAP failed to rotated frames for mate: pin",
          "trace|Rotation axes of the mate connectors does not point in the same direction"}},
        {"radii differ",
         {0, 2, 0},
         {0, 0, 1},
         {"trace|Rotational dof can't satisfy mate: pin since the rotated position would not align."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g;
        auto root = g.system("root");
        auto post = g.body("post", root, placement({0, 0, 0}));
        auto crank = g.body("crank", root);
        auto pivot = g.connector("pivot", crank, {0, 0, 0});
        auto tip = g.connector("tip", crank, {1, 0, 0});
        auto target = g.connector("target", post, c.target, c.targetAxis);
        g.mate<Ball>("pin", root, {tip, target});
        Snap snap;
        prepare(snap, root);
        const auto s = snapMateOf(snap, "pin");
        LogCapture log;
        const bool solved = snap.rotateOneFrame(dof(snap, kRotational, pivot, crank, s), s);
        if (c.messages.empty()) {
            ASSERT_TRUE(solved);
            EXPECT_V3_NEAR(worldConnector(tip).origin, (V3{0, 1, 0}), 1e-7);
        } else {
            EXPECT_FALSE(solved);
            EXPECT_EQ(log.lines(), c.messages);
            EXPECT_V3_NEAR(worldConnector(tip).origin, (V3{1, 0, 0}), 0.0);
        }
    }
    // A point on the turning axis cannot be turned onto anything.
    Graph g;
    auto root = g.system("root");
    auto post = g.body("post", root, placement({0, 0, 0}));
    auto crank = g.body("crank", root);
    auto pivot = g.connector("pivot", crank, {0, 0, 0});
    auto tip = g.connector("tip", crank, {0, 0, 2});
    auto target = g.connector("target", post, {0, 0, 1});
    g.mate<Ball>("pin", root, {tip, target});
    Snap snap;
    prepare(snap, root);
    LogCapture log;
    EXPECT_FALSE(snap.rotateOneFrame(dof(snap, kRotational, pivot, crank, snap.m_mates[0]), snap.m_mates[0]));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "trace|Rotational dof can't satisfy mate: pin. Can't rotate a zero length vector."}));
}

// A turning arm about z through the origin and a slider along x; the carried
// point starts at (2, 0, 0) and must reach the target at (0, 1, 0). Either the
// slider hangs on the arm (the slide turns with it) or the arm hangs on a
// carriage (the slide moves the turning axis).
struct SliderCrank {
    SliderCrank(Graph& g, bool sliderOnArm, V3 carried = {2, 0, 0}, V3 target = {0, 1, 0}, V3 rail = {1, 0, 0}) {
        root = g.system("root");
        post = g.body("post", root, placement({0, 0, 0}));
        goal = g.connector("goal", post, target);
        if (sliderOnArm) {
            turning = g.body("arm", root);
            sliding = g.body("slider", turning);
            carrier = sliding;
        } else {
            sliding = g.body("carriage", root);
            turning = g.body("disk", sliding);
            carrier = turning;
        }
        // The inner body hangs in the outer one's frame; the system lists it.
        const auto& inner = sliderOnArm ? sliding : turning;
        root->setDynamic(inner->getName(), Any(ObjectPtr(inner)));
        pivot = g.connector("pivot", turning, {0, 0, 0});
        guide = g.connector("guide", sliding, {0, 0, 0}, rail, {0, 1, 0});
        tip = g.connector("tip", carrier, carried);
        g.mate<Ball>("pin", root, {tip, goal});
        // The slider's own joint, to bind a linear range to.
        auto guideBase = g.connector("guideBase", sliderOnArm ? ObjectPtr(turning) : ObjectPtr(post), {0, 0, 0}, rail,
                                     {0, 1, 0});
        rail_ = g.mate<Prismatic>("rail", root, {guideBase, guide}, /*snap=*/false);
    }
    std::shared_ptr<System> root;
    std::shared_ptr<RigidBody> post, turning, sliding, carrier;
    std::shared_ptr<MateConnector> goal, pivot, guide, tip;
    std::shared_ptr<Prismatic> rail_;
};

TEST(SnapRotation, RotateTranslateComposesInTheOrderTheFramesHang) {
    struct Case {
        const char* what;
        bool sliderOnArm;
        double rangeStart, rangeEnd;  // of the slide
        double slide, turn;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // (2, 0, 0) slides to (1, 0, 0) on the arm and turns a quarter.
        {"slider on arm", true, -inf, inf, -1.0, kPi / 2},
        // The first root is refused by the slide's range; the second slides to
        // (-1, 0, 0) and turns back a quarter.
        {"slider on arm, range", true, -3.5, -2.5, -3.0, -kPi / 2},
        // The carriage moves the axis to (√3, 0, 0); the disk turns by 5π/6.
        {"disk on carriage", false, -inf, inf, std::sqrt(3.0), 5 * kPi / 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g;
        SliderCrank m(g, c.sliderOnArm);
        g.range<LinearRange>("stroke", m.root, {m.rail_->charges()[0], m.rail_->charges()[1]}, c.rangeStart,
                             c.rangeEnd);
        Snap snap;
        prepare(snap, m.root);
        const auto pin = snapMateOf(snap, "pin");
        const auto rail = snapMateOf(snap, "rail");
        auto r = dof(snap, kRotational, m.pivot, m.turning, pin);
        auto t = dof(snap, kTranslational, m.guide, m.sliding, rail);
        t->m_linearRanges = rail->m_linearRanges;
        ASSERT_TRUE(snap.rotateTranslateFrames(r, t, pin, /*first=*/true));
        EXPECT_V3_NEAR(worldConnector(m.tip).origin, (V3{0, 1, 0}), 1e-12);
        EXPECT_NEAR(m.sliding->kinematics()->local_transform()->position()->x(), c.slide, 1e-12);
        const auto q = m.turning->kinematics()->local_transform()->rotation();
        EXPECT_NEAR(2 * std::atan2(q->z(), q->w()), c.turn, 1e-12);
    }
}

// The slide's line passes a hair (2^-30) inside the circle the turn must
// reach: the slide is where the line cuts the circle, h = √(2^-30·(2 + 2^-30))
// from the foot of the perpendicular, and the turn then is atan(h). A squared
// distance taken as a difference of squared lengths would keep few of h's
// digits.
TEST(SnapRotation, RotateTranslateWhereTheSlideNearlyTouchesTheCircle) {
    struct Case {
        const char* what;
        bool sliderOnArm;
        V3 carried, target;
        double slideFromFoot;  // the slide is slideFromFoot + h
    };
    const double r = 1 + 0x1p-30;
    const Case cases[] = {
        // The carried point (4, 1) slides on the arm to (h, 1), then turns onto (0, r).
        {"slider on arm", true, {4, 1, 0}, {0, r, 0}, -4.0},
        // The disk's axis moves to (4 + h, 0), from where (0, r) turns onto (4, 1).
        {"disk on carriage", false, {0, r, 0}, {4, 1, 0}, 4.0},
    };
    const double h = std::sqrt(0x1p-30 * (2 + 0x1p-30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g;
        SliderCrank m(g, c.sliderOnArm, c.carried, c.target);
        Snap snap;
        prepare(snap, m.root);
        const auto pin = snapMateOf(snap, "pin");
        auto r = dof(snap, kRotational, m.pivot, m.turning, pin);
        auto t = dof(snap, kTranslational, m.guide, m.sliding, snapMateOf(snap, "rail"));
        ASSERT_TRUE(snap.rotateTranslateFrames(r, t, pin, /*first=*/true));
        EXPECT_NEAR(m.sliding->kinematics()->local_transform()->position()->x(), c.slideFromFoot + h, 1e-15);
        const auto q = m.turning->kinematics()->local_transform()->rotation();
        EXPECT_NEAR(2 * std::atan2(q->z(), q->w()), std::atan(h), 1e-15);
        EXPECT_V3_NEAR(worldConnector(m.tip).origin, c.target, 2e-15);
    }
}

TEST(SnapRotation, RotateTranslateFailures) {
    struct Case {
        const char* what;
        V3 carried, target, rail;
        std::vector<std::string> messages;
    };
    const std::string failed = "trace|SNAP failed to rotate and translate frames for mate: pin";
    const Case cases[] = {
        {"slide along the turning axis",
         {2, 0, 0},
         {0, 1, 0},
         {0, 0, 1},
         {failed, "trace|There is no vector to move along in the circle plane."}},
        {"target on the turning axis",
         {2, 0, 0},
         {0, 0, 0},
         {1, 0, 0},
         {failed, "trace|Vector to rotate has zero radius."}},
        {"the slide misses the circle",
         {2, 1, 0},
         {0, 0.5, 0},
         {1, 0, 0},
         {failed, "trace| Translational dof does not cut circle of rotational dof."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g;
        SliderCrank m(g, true, c.carried, c.target, c.rail);
        Snap snap;
        prepare(snap, m.root);
        const auto pin = snapMateOf(snap, "pin");
        LogCapture log;
        EXPECT_FALSE(snap.rotateTranslateFrames(dof(snap, kRotational, m.pivot, m.turning, pin),
                                                dof(snap, kTranslational, m.guide, m.sliding, pin), pin, true));
        EXPECT_EQ(log.lines(), c.messages);
        EXPECT_V3_NEAR(worldConnector(m.tip).origin, c.carried, 0.0);
    }
}

// A linear range bounds the slide coordinate: how far the second connector sits
// along the first's axis (1.5 here), not its distance from that axis (0.3).
TEST(SnapRotation, LinearRangesBoundTheSlideCoordinate) {
    Graph g;
    auto root = g.system("root");
    auto a = g.body("a", root, placement({0, 0, 0}));
    auto b = g.body("b", root, placement({0, 0, 0}));
    auto c0 = g.connector("c0", a, {0, 0, 0}, {2, 0, 0}, {0, 1, 0});
    auto c1 = g.connector("c1", b, {1.5, 0.3, 0}, {1, 0, 0}, {0, 1, 0});
    g.mate<Prismatic>("slide", root, {c0, c1});
    auto range = g.range<LinearRange>("stroke", root, {c0, c1}, 1.0, 2.0);
    Snap snap;
    prepare(snap, root);
    const auto s = snapMateOf(snap, "slide");
    struct Case {
        double distance;
        bool accepted;
    };
    for (const auto& c : {Case{0.0, true}, Case{0.6, false}, Case{-0.4, true}, Case{-0.6, false}}) {
        EXPECT_EQ(snap.translationWithinRange(*range, s, c.distance), c.accepted) << c.distance;
    }
}

}  // namespace
