// The check at the end of a run tells a mate that holds from one that does not
// at the precision of the solver, whatever the size of the mechanism: pairs of
// bodies, both placed by the model so that nothing moves, are joined by mates
// whose connectors meet to rounding, and some are pulled apart by small gaps
// and turns. Exactly the mates that no longer hold are warned.

#include "SnapTestSupport.h"

#include <set>
#include <sstream>

namespace {

using namespace SnapTest;

V3 scaled(const V3& v, double s) { return {v[0] * s, v[1] * s, v[2] * s}; }
// v turned by `angle` about the unit axis u (perpendicular to v).
V3 turned(const V3& v, const V3& u, double angle) {
    return Pose::add(scaled(v, std::cos(angle)), scaled(cross(u, v), std::sin(angle)));
}
// The inverse of a placement: a world point or direction in the body's frame.
V3 localPoint(const Pose& pose, const V3& p) {
    const V3 d = sub(p, pose.t);
    return {pose.r[0][0] * d[0] + pose.r[1][0] * d[1] + pose.r[2][0] * d[2],
            pose.r[0][1] * d[0] + pose.r[1][1] * d[1] + pose.r[2][1] * d[2],
            pose.r[0][2] * d[0] + pose.r[1][2] * d[1] + pose.r[2][2] * d[2]};
}
V3 localVector(const Pose& pose, const V3& v) {
    Pose rotation = pose;
    rotation.t = {0, 0, 0};
    return localPoint(rotation, v);
}

// How the second connector is moved off the first, in world coordinates: by
// `gap` times the scale across or along the common axis, turned by `tilt` (its
// axis and normal about the normal) or by `twist` (its normal about the axis).
struct Offset {
    const char* what;
    double across = 0, along = 0, tilt = 0, twist = 0;
    std::set<Kind> breaks;  // the kinds that no longer hold
};

TEST(SnapHoldCheck, ExactlyTheMatesThatDoNotHoldAreWarnedAtEveryScale) {
    const std::set<Kind> every{Kind::Lock, Kind::Ball, Kind::Hinge, Kind::Prismatic, Kind::Cylindrical};
    const Offset offsets[] = {
        {"as placed", 0, 0, 0, 0, {}},
        // Far below the precision of a run: the mates hold.
        {"gap across 1e-12", 1e-12, 0, 0, 0, {}},
        {"gap along 1e-12", 0, 1e-12, 0, 0, {}},
        {"tilt 1e-12", 0, 0, 1e-12, 0, {}},
        {"twist 1e-12", 0, 0, 0, 1e-12, {}},
        // Ten times the precision and more: the mates the offset breaks are warned.
        {"gap across 1e-8", 1e-8, 0, 0, 0, every},
        {"gap along 1e-8", 0, 1e-8, 0, 0, {Kind::Lock, Kind::Ball, Kind::Hinge}},
        {"tilt 1e-8", 0, 0, 1e-8, 0, {Kind::Lock, Kind::Hinge, Kind::Prismatic, Kind::Cylindrical}},
        {"tilt 1e-3", 0, 0, 1e-3, 0, {Kind::Lock, Kind::Hinge, Kind::Prismatic, Kind::Cylindrical}},
        {"twist 1e-8", 0, 0, 0, 1e-8, {Kind::Lock, Kind::Prismatic}},
        {"gap along 1e-6, twist 1e-8", 0, 1e-6, 0, 1e-8, {Kind::Lock, Kind::Ball, Kind::Hinge, Kind::Prismatic}},
    };
    for (const double scale : {1e-3, 1.0, 1e3, 1e6, 1e9, 1e12}) {
        SCOPED_TRACE(scale);
        Graph g;
        auto root = g.system("root");
        std::set<std::string> broken;
        int pair = 0;
        for (const Offset& offset : offsets) {
            for (const Kind kind : every) {
                const std::string name = std::string(kKindNames[static_cast<int>(kind)]) + ", " + offset.what;
                // Each pair sits elsewhere, turned its own way.
                const double k = 0.1 * ++pair;
                auto a = g.body("a" + std::to_string(pair), root,
                                placement(scaled({0.3 + k, -0.7, 0.5}, scale), 0.7 + k, unitOf({1, 2, 3 - k})));
                auto b = g.body("b" + std::to_string(pair), root,
                                placement(scaled({-0.4, 0.2 - k, 0.9}, scale), -1.1 + k, unitOf({k, 1, -1})));
                const V3 origin = scaled({0.1, 0.6 + k, -0.2}, scale);
                const V3 axis = unitOf({1, -1, 2 + k});
                const V3 normal = unitOf(cross(axis, {0, 0, 1}));
                const Pose pa = worldPose(a);
                const Pose pb = worldPose(b);
                auto on_a = g.connector("on_a" + std::to_string(pair), a, localPoint(pa, origin), localVector(pa, axis),
                                        localVector(pa, normal));
                // The second connector, moved off the first.
                V3 moved_origin = Pose::add(origin, scaled(normal, offset.across * scale));
                moved_origin = Pose::add(moved_origin, scaled(axis, offset.along * scale));
                const V3 moved_axis = turned(axis, normal, offset.tilt);
                const V3 moved_normal = turned(normal, moved_axis, offset.twist);
                auto on_b = g.connector("on_b" + std::to_string(pair), b, localPoint(pb, moved_origin),
                                        localVector(pb, moved_axis), localVector(pb, moved_normal));
                declareMate(g, kind, name, root, {on_a, on_b});
                if (offset.breaks.count(kind)) broken.insert(name);
            }
        }
        LogCapture log;
        root->triggerOnInit();
        std::set<std::string> warned;
        const std::string prefix = "warning|SNAP could not satisfy mate: ";
        for (const auto& line : log.lines()) {
            if (line.rfind(prefix, 0) == 0) warned.insert(line.substr(prefix.size()));
        }
        EXPECT_EQ(log.count("warning|"), warned.size()) << "each mate is warned once";
        std::ostringstream missed, extra;
        for (const auto& name : broken) {
            if (!warned.count(name)) missed << name << "; ";
        }
        for (const auto& name : warned) {
            if (!broken.count(name)) extra << name << "; ";
        }
        EXPECT_EQ(missed.str(), "") << "mates that do not hold but were not warned";
        EXPECT_EQ(extra.str(), "") << "mates that hold but were warned";
    }
}

// A connector whose world origin overflows, with every input finite: the gap
// and the size of the coordinates are both infinite, and the mate cannot be
// shown to hold. Each kind is warned once; far but representable origins
// are the control.
TEST(SnapHoldCheck, MatesWhoseOriginsOverflowAreWarned) {
    const std::set<Kind> every{Kind::Lock, Kind::Ball, Kind::Hinge, Kind::Prismatic, Kind::Cylindrical};
    struct Layout {
        const char* what;
        V3 system, body, connector;
    };
    const Layout layouts[] = {
        {"body and connector along x", {0, 0, 0}, {1.7e308, 0, 0}, {1.7e308, 0, 0}},
        {"body and connector across x", {0, 0, 0}, {0, 1.7e308, 0}, {0, 1.7e308, 0}},
        {"system and body", {1.7e308, 0, 0}, {1.7e308, 0, 0}, {0, 0, 0}},
        {"far but representable", {0, 0, 0}, {0, 1e308, 0}, {0, 0, 0}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        Graph g;
        auto root = g.system("root");
        auto holder = g.system("holder", root, placement(layout.system));
        int pair = 0;
        for (const Kind kind : every) {
            const std::string n = std::to_string(++pair);
            auto a = g.body("a" + n, root, placement());
            auto b = g.body("b" + n, holder, placement(layout.body));
            auto on_a = g.connector("on_a" + n, a, {0, 0, 0}, {1, 0, 0}, {0, 0, 1});
            auto on_b = g.connector("on_b" + n, b, layout.connector, {1, 0, 0}, {0, 0, 1});
            declareMate(g, kind, kKindNames[static_cast<int>(kind)], root, {on_a, on_b});
        }
        LogCapture log;
        root->triggerOnInit();
        // The origins lie far apart across the axis: every kind is broken.
        EXPECT_EQ(log.count("warning|SNAP could not satisfy mate: "), every.size());
        for (const Kind kind : every) {
            EXPECT_EQ(
                log.count(std::string("warning|SNAP could not satisfy mate: ") + kKindNames[static_cast<int>(kind)]),
                1u)
                << kKindNames[static_cast<int>(kind)];
        }
    }
}

}  // namespace
