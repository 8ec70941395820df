// Connector frames a hair off the coordinate axes, as real descriptions give
// them (a quarter turn written to eight digits): the solver places bodies to
// the last bits, not to the square root of the rounding.

#include "SnapTestSupport.h"

#include <kelvo/Physics3D/Interactions/Hinge.h>
#include <kelvo/Physics3D/Interactions/Lock.h>

#include <cmath>

namespace {

using namespace SnapTest;
using Kelvo::Physics3D::Interactions::Hinge;
using Kelvo::Physics3D::Interactions::Lock;
using Kelvo::Physics3D::Snap::Snap;

constexpr double kExact = 1e-15;

// The x axis of a connector frame: the part of the normal across the main axis.
V3 frameX(const ConnectorPose& c) {
    const double along = dot(c.normal, c.axis);
    return unitOf(sub(c.normal, {c.axis[0] * along, c.axis[1] * along, c.axis[2] * along}));
}

// A placed body and a free one on a lock. The first connector's normal is
// (±1, d, 0), the second's (1, 0, 0), both main axes z: the free body turns
// about z by the angle of (±1, d) from the x axis, atan(|d|) or π − atan(|d|),
// with the sign of d.
TEST(SnapNearAxisFrames, ALockTurnsTheFreeBodyByTheAngleBetweenTheNormalsToTheLastBits) {
    struct Case {
        double normalX, d;
    };
    const Case cases[] = {{1, 0},     {1, 1e-12}, {1, 1e-8},   {1, 1e-7},   {1, 1e-6},
                          {1, -1e-8}, {-1, 1e-8}, {-1, 1e-12}, {-1, -1e-8}, {-1, 0}};
    const V3 onPlaced = {0.25, -0.5, 0.75};
    const V3 onFree = {0.5, 0, 0.125};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "normal (" << c.normalX << ", " << c.d << ", 0)");
        Graph g;
        auto root = g.system("root");
        auto placed = g.body("placed", root, placement());
        auto free = g.body("free", root);
        auto first = g.connector("first", placed, onPlaced, {0, 0, 1}, {c.normalX, c.d, 0});
        auto second = g.connector("second", free, onFree, {0, 0, 1}, {1, 0, 0});
        g.mate<Lock>("lock", root, {first, second});
        LogCapture log;
        Snap snap;
        snap.snap(root.get());
        EXPECT_EQ(log.count("warning|"), 0u);

        // The turn φ or π − φ, φ = atan(|d|): its half angle's sine and cosine
        // and its own, with π − φ written through φ so that none rounds near π.
        const double phi = std::atan(std::abs(c.d));
        const double sign = c.d < 0 ? -1.0 : 1.0;
        const bool far = c.normalX < 0;
        const double sinHalf = sign * (far ? std::cos(phi / 2) : std::sin(phi / 2));
        const double cosHalf = far ? std::sin(phi / 2) : std::cos(phi / 2);
        const double cosTurn = far ? -std::cos(phi) : std::cos(phi);
        const double sinTurn = sign * std::sin(phi);

        const auto t = free->kinematics()->local_transform();
        auto q = t->rotation();
        // q and −q are the same rotation.
        const double flip = q->w() * cosHalf + q->z() * sinHalf < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(flip * q->x(), 0.0, kExact);
        EXPECT_NEAR(flip * q->y(), 0.0, kExact);
        EXPECT_NEAR(flip * q->z(), sinHalf, kExact);
        EXPECT_NEAR(flip * q->w(), cosHalf, kExact);
        // The free body sits where its connector meets the placed one's.
        const V3 expected = {onPlaced[0] - (cosTurn * onFree[0] - sinTurn * onFree[1]),
                             onPlaced[1] - (sinTurn * onFree[0] + cosTurn * onFree[1]), onPlaced[2] - onFree[2]};
        EXPECT_V3_NEAR(arr(t->position()), expected, kExact);
    }
}

// base ─lock─ a ─hinge─ b ─lock─ c ─lock─ d, every connector's axis and normal
// a hair (1e-12 to 1e-7) off a coordinate axis, some nearly opposite to the
// connector they meet. Each joint's two connector frames coincide.
TEST(SnapNearAxisFrames, AChainOfFramesAHairOffTheirAxesMeetsToTheLastBits) {
    struct Joint {
        V3 fromPosition, fromAxis, fromNormal;
        V3 toPosition, toAxis, toNormal;
    };
    const Joint joints[] = {
        {{0.5, 0, 0}, {1e-8, 0, 1}, {1, 1e-8, 0}, {0, 0, -0.25}, {0, -1e-8, 1}, {1, 0, 1e-9}},
        {{0.25, 0.5, 0}, {1, 1e-7, 0}, {0, 0, 1}, {-0.5, 0, 0}, {-1, 1e-12, 1e-12}, {1e-9, 0, -1}},
        {{0, 0.75, 0.125}, {1e-12, 0, -1}, {-1, 1e-8, 0}, {0.125, 0, 0}, {0, 1e-8, 1}, {1, 0, 0}},
        {{0.5, -0.25, 0}, {0, 1, 1e-9}, {-1, 1e-12, 0}, {0, 0.5, 0}, {0, -1, -1e-8}, {1, 0, 1e-8}},
    };
    Graph g;
    auto root = g.system("root");
    std::vector<std::shared_ptr<RigidBody>> bodies = {g.body("base", root, placement({0.125, 0, 0}, 0.3, {0, 1, 0}))};
    for (const char* name : {"a", "b", "c", "d"}) bodies.push_back(g.body(name, root));
    std::vector<std::pair<std::shared_ptr<MateConnector>, std::shared_ptr<MateConnector>>> pairs;
    for (std::size_t i = 0; i < std::size(joints); ++i) {
        const auto& j = joints[i];
        auto from = g.connector("out" + std::to_string(i), bodies[i], j.fromPosition, j.fromAxis, j.fromNormal);
        auto to = g.connector("in" + std::to_string(i), bodies[i + 1], j.toPosition, j.toAxis, j.toNormal);
        if (i == 1) {
            g.mate<Hinge>("joint1", root, {from, to});
        } else {
            g.mate<Lock>("joint" + std::to_string(i), root, {from, to});
        }
        pairs.emplace_back(from, to);
    }
    LogCapture log;
    Snap snap;
    snap.snap(root.get());
    EXPECT_EQ(log.count("warning|"), 0u);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "joint " << i);
        const auto a = worldConnector(pairs[i].first);
        const auto b = worldConnector(pairs[i].second);
        EXPECT_V3_NEAR(a.origin, b.origin, kExact);
        EXPECT_V3_NEAR(a.axis, b.axis, kExact);
        EXPECT_V3_NEAR(frameX(a), frameX(b), kExact);
    }
}

}  // namespace
