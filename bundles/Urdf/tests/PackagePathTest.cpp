// Package paths rewrite the package mesh paths of the system that owns them:
// which meshes the walk reaches, how a path is rewritten, and what is logged.

#include <kelvo/Physics3D/Bodies/Body.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Charges/ExternalTriMeshGeometry.h>
#include <kelvo/Physics3D/StructuralPlane.h>
#include <kelvo/Physics3D/System.h>
#include <kelvo/Urdf/PackagePath.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::AnyVector;
using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;
using Kelvo::Physics3D::System;
using Kelvo::Physics3D::Bodies::RigidBody;
using Kelvo::Physics3D::Charges::ExternalTriMeshGeometry;
using Kelvo::Urdf::PackagePath;

// Only the fields are set. The package has no owner until placeIn, and on_init needs an owner that
// is a Physics3D::System.
std::shared_ptr<PackagePath> packagePath(const std::string& name, const std::string& path) {
    auto package = std::make_shared<PackagePath>();
    package->setDynamic("name", Any(name));
    package->setDynamic("path", Any(path));
    return package;
}

std::shared_ptr<ExternalTriMeshGeometry> mesh(const std::string& path) {
    auto geometry = std::make_shared<ExternalTriMeshGeometry>();
    geometry->setDynamic("path", Any(path));
    return geometry;
}

// A rigid body holding `geometry` under the given member name.
std::shared_ptr<RigidBody> bodyWith(const ObjectPtr& geometry, const std::string& member = "visual") {
    auto body = std::make_shared<RigidBody>();
    // Any member name works. Whether the resolver reaches the geometry depends on it being an
    // ExternalTriMeshGeometry held directly by the body.
    body->setDynamic(member, Any(geometry));
    return body;
}


// Everything the default logger writes while alive, as "level|text" lines.
class CapturedLog {
public:
    // Each record goes to `text` as "level|message" followed by a newline, so the expected strings
    // end in "\n". The destructor puts back the previous logger.
    CapturedLog() : previous(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text);
        sink->set_pattern("%l|%v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("package_path_test", sink));
    }
    ~CapturedLog() { spdlog::set_default_logger(previous); }
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::shared_ptr<spdlog::logger> previous;
};

// Places package paths in their owners as evaluation does; the owner link and
// the member form a cycle of shared pointers, which each test cuts at its end.
class PackagePathResolution : public ::testing::Test {
protected:
    // Sets the owner field directly, because on_init finds its System through getOwner(). Each
    // package is remembered so TearDown can clear its owner.
    void placeIn(const ObjectPtr& owner, const std::shared_ptr<PackagePath>& package, const std::string& member) {
        owner->setDynamic(member, Any(std::static_pointer_cast<Object>(package)));
        package->owner = owner;
        placed.push_back(package);
    }
    // Clearing the owner breaks the owner-to-package pointer cycle, so the objects of each test
    // are freed.
    void TearDown() override {
        for (const auto& package : placed) package->owner = nullptr;
    }

private:
    std::vector<std::shared_ptr<PackagePath>> placed;
};

TEST_F(PackagePathResolution, RewritesOnlyPathsThatStartWithThePackagePrefix) {
    struct Case {
        std::string name, directory, before, after;
    };
    const Case cases[] = {
        {"arm", "/data/arm", "package://arm/meshes/link1.stl", "/data/arm/meshes/link1.stl"},
        {"arm", "/data/arm", "package://arm/", "/data/arm/"},
        {"arm", "/data/arm", "package://arm2/link1.stl", "package://arm2/link1.stl"},
        {"arm", "/data/arm", "package://arm", "package://arm"},
        {"arm", "/data/arm", "PACKAGE://arm/link1.stl", "PACKAGE://arm/link1.stl"},
        {"arm", "/data/arm", "meshes/link1.stl", "meshes/link1.stl"},
        {"arm", "/data/arm", "meshes/package://arm/link1.stl", "meshes/package://arm/link1.stl"},
        {"arm", "/data/arm", "package://arm/a/package://arm/b.stl", "/data/arm/a/package://arm/b.stl"},
        {"arm", "/data/arm", "", ""},
        {"", "/data/pkg", "package:///x.stl", "/data/pkg/x.stl"},
        {"arm", "", "package://arm/x.stl", "/x.stl"},
        {"arm", "/data/arm/", "package://arm/x.stl", "/data/arm//x.stl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // A new system and package for each case. Earlier packages stay in `placed` until
        // TearDown.
        auto system = std::make_shared<System>();
        auto geometry = mesh(c.before);
        system->setDynamic("link", Any(std::static_pointer_cast<Object>(bodyWith(geometry))));
        auto package = packagePath(c.name, c.directory);
        placeIn(system, package, "package");

        package->on_init();
        EXPECT_EQ(geometry->path(), c.after);
        // A rewritten path no longer starts with the prefix: resolving again changes nothing.
        package->on_init();
        EXPECT_EQ(geometry->path(), c.after);
    }
}

// The StructuralPlane owner is accepted as a Physics3D::System, and the systems nested under it
// are entered too. Only meshes held directly by rigid bodies in plain object fields are rewritten.
TEST_F(PackagePathResolution, ReachesMeshesOfRigidBodiesInNestedSystemsOnly) {
    const std::string original = "package://arm/x.stl";
    auto outer = std::make_shared<Kelvo::Physics3D::StructuralPlane>();
    auto nested = std::make_shared<System>();
    auto deeper = std::make_shared<System>();
    outer->setDynamic("nested", Any(std::static_pointer_cast<Object>(nested)));
    nested->setDynamic("deeper", Any(std::static_pointer_cast<Object>(deeper)));

    // All six meshes start with the same package path; only in_outer and in_deeper are expected to
    // change.
    auto in_outer = mesh(original);
    auto in_deeper = mesh(original);
    auto on_plain_body = mesh(original);
    auto held_by_a_member = mesh(original);
    auto in_listed_body = mesh(original);
    auto held_by_system = mesh(original);
    outer->setDynamic("link", Any(std::static_pointer_cast<Object>(bodyWith(in_outer))));
    deeper->setDynamic("link", Any(std::static_pointer_cast<Object>(bodyWith(in_deeper))));
    // A body that is not a rigid body is not looked into.
    auto plain = std::make_shared<Kelvo::Physics3D::Bodies::Body>();
    plain->setDynamic("visual", Any(std::static_pointer_cast<Object>(on_plain_body)));
    outer->setDynamic("plain", Any(std::static_pointer_cast<Object>(plain)));
    // Only meshes held directly by the rigid body count.
    auto holder = std::make_shared<Object>();
    holder->setDynamic("visual", Any(std::static_pointer_cast<Object>(held_by_a_member)));
    outer->setDynamic("indirect", Any(std::static_pointer_cast<Object>(bodyWith(holder, "holder"))));
    // Lists are not searched.
    outer->setDynamic("kinematically_controlled",
                      Any(AnyVector{Any(std::static_pointer_cast<Object>(bodyWith(in_listed_body)))}));
    // A mesh held by the system itself is not a body's mesh.
    outer->setDynamic("loose", Any(std::static_pointer_cast<Object>(held_by_system)));

    auto package = packagePath("arm", "/data/arm");
    placeIn(outer, package, "package");
    package->on_init();

    EXPECT_EQ(in_outer->path(), "/data/arm/x.stl");
    EXPECT_EQ(in_deeper->path(), "/data/arm/x.stl");
    for (const auto& untouched : {on_plain_body, held_by_a_member, in_listed_body, held_by_system}) {
        EXPECT_EQ(untouched->path(), original);
    }
}

// The expected order is "deeper" (inside first), then first, then second, and last the owner's
// "another". Each nested subtree reports before its parent, because the recursion comes before the
// duplicate check. The owner's own package is skipped by identity, not reported.
TEST_F(PackagePathResolution, NestedSystemsAreResolvedDepthFirstBeforeTheOwner) {
    // Package paths of the same name in the owner, in two nested systems and in a
    // system nested in the first: whole subtrees, in the order found, before the
    // owner's own steps.
    auto outer = std::make_shared<System>();
    auto first = std::make_shared<System>();
    auto second = std::make_shared<System>();
    outer->setDynamic("a_first", Any(std::static_pointer_cast<Object>(first)));
    outer->setDynamic("b_second", Any(std::static_pointer_cast<Object>(second)));
    auto in_first = packagePath("arm", "/first");
    in_first->setName("first_package");
    auto in_second = packagePath("arm", "/second");
    in_second->setName("second_package");
    first->setDynamic("package", Any(std::static_pointer_cast<Object>(in_first)));
    second->setDynamic("package", Any(std::static_pointer_cast<Object>(in_second)));
    auto deeper = std::make_shared<System>();
    auto in_deeper = packagePath("arm", "/deeper");
    in_deeper->setName("deeper_package");
    deeper->setDynamic("package", Any(std::static_pointer_cast<Object>(in_deeper)));
    first->setDynamic("deeper", Any(std::static_pointer_cast<Object>(deeper)));
    auto in_outer = packagePath("arm", "/outer");
    in_outer->setName("outer_package");
    outer->setDynamic("another", Any(std::static_pointer_cast<Object>(in_outer)));
    auto package = packagePath("arm", "/data/arm");
    placeIn(outer, package, "package");

    CapturedLog log;
    package->on_init();
    EXPECT_EQ(log.str(),
              "warning|Package path with name arm was defined multiple times: deeper_package:\"/deeper\"\n"
              "warning|Package path with name arm was defined multiple times: first_package:\"/first\"\n"
              "warning|Package path with name arm was defined multiple times: second_package:\"/second\"\n"
              "warning|Package path with name arm was defined multiple times: outer_package:\"/outer\"\n");
}

// Each package path reports the other one, but not "leg", whose name differs. The order of the
// warnings follows the calls: one's initialisation reports two, then two's reports one.
TEST_F(PackagePathResolution, DuplicateNamesInOneSystemAreWarnedByEachPackagePath) {
    auto system = std::make_shared<System>();
    auto geometry = mesh("package://arm/x.stl");
    system->setDynamic("link", Any(std::static_pointer_cast<Object>(bodyWith(geometry))));
    auto one = packagePath("arm", "/one");
    one->setName("one");
    auto two = packagePath("arm", "/two");
    two->setName("two");
    auto other_name = packagePath("leg", "/leg");
    placeIn(system, one, "one");
    placeIn(system, two, "two");
    placeIn(system, other_name, "three");

    CapturedLog log;
    one->triggerOnInit();
    two->triggerOnInit();
    // The first one rewrites the shared mesh; the second finds no prefix left.
    EXPECT_EQ(geometry->path(), "/one/x.stl");
    EXPECT_EQ(log.str(),
              "warning|Package path with name arm was defined multiple times: two:\"/two\"\n"
              "warning|Package path with name arm was defined multiple times: one:\"/one\"\n");
}

// A plain Object owner and no owner at all both fail the System cast and log the same error.
// triggerOnInit still marks the package initialised and gives it a uuid, and the mesh stays
// unchanged.
TEST_F(PackagePathResolution, WithoutASystemOwnerLogsAnErrorAndChangesNothing) {
    const std::string expected =
        "error|When resolving URDF packagepath with name arm, owner of PackagePath is requried to be a "
        "Physics3D::System\n";
    auto geometry = mesh("package://arm/x.stl");
    auto plain_owner = std::make_shared<Object>();
    plain_owner->setDynamic("link", Any(std::static_pointer_cast<Object>(bodyWith(geometry))));

    auto owned = packagePath("arm", "/data/arm");
    placeIn(plain_owner, owned, "package");
    auto unowned = packagePath("arm", "/data/arm");
    for (const auto& package : {owned, unowned}) {
        // A new capture per package, so each one's log is checked on its own.
        CapturedLog log;
        package->triggerOnInit();
        EXPECT_EQ(log.str(), expected);
        EXPECT_TRUE(package->isInitialized());
        EXPECT_FALSE(package->getUuid().empty());
    }
    EXPECT_EQ(geometry->path(), "package://arm/x.stl");
}

// triggerOnInit runs on_init only the first time: the second call leaves the new y.stl path alone
// and keeps the uuid. Calling on_init directly resolves again.
TEST_F(PackagePathResolution, TriggerOnInitResolvesOnceAndOnInitEveryTime) {
    auto system = std::make_shared<System>();
    auto geometry = mesh("package://arm/x.stl");
    system->setDynamic("link", Any(std::static_pointer_cast<Object>(bodyWith(geometry))));
    auto package = packagePath("arm", "/data/arm");
    placeIn(system, package, "package");

    package->triggerOnInit();
    EXPECT_EQ(geometry->path(), "/data/arm/x.stl");
    const std::string uuid = package->getUuid();
    geometry->setDynamic("path", Any(std::string("package://arm/y.stl")));
    package->triggerOnInit();
    EXPECT_EQ(geometry->path(), "package://arm/y.stl");
    EXPECT_EQ(package->getUuid(), uuid);
    package->on_init();
    EXPECT_EQ(geometry->path(), "/data/arm/y.stl");
}

// The walk holds only the systems on the current route. From b, neither a nor b itself is entered
// again, so the walk ends. c is reached through b and again directly from a, because by then it
// has left the walk. Only the first visit rewrites the mesh, since the second finds no prefix
// left.
TEST_F(PackagePathResolution, ASystemReachableFromItselfEndsTheWalk) {
    // a holds b and b holds a back; b also reaches c twice, along two routes.
    auto a = std::make_shared<System>();
    auto b = std::make_shared<System>();
    auto c = std::make_shared<System>();
    a->setDynamic("b", Any(std::static_pointer_cast<Object>(b)));
    b->setDynamic("a", Any(std::static_pointer_cast<Object>(a)));
    b->setDynamic("b_self", Any(std::static_pointer_cast<Object>(b)));
    b->setDynamic("c", Any(std::static_pointer_cast<Object>(c)));
    a->setDynamic("c", Any(std::static_pointer_cast<Object>(c)));
    auto in_c = mesh("package://arm/x.stl");
    c->setDynamic("link", Any(std::static_pointer_cast<Object>(bodyWith(in_c))));
    auto duplicate = packagePath("arm", "/elsewhere");
    duplicate->setName("dup");
    c->setDynamic("package", Any(std::static_pointer_cast<Object>(duplicate)));
    auto package = packagePath("arm", "/data/arm");
    placeIn(a, package, "package");

    CapturedLog log;
    package->on_init();
    EXPECT_EQ(in_c->path(), "/data/arm/x.stl");
    // c lies on two routes (through b, and directly), so it is walked, and its
    // duplicate reported, once per route.
    const std::string warning = "warning|Package path with name arm was defined multiple times: dup:\"/elsewhere\"\n";
    EXPECT_EQ(log.str(), warning + warning);

    // Cut the cycles: the graph holds itself through shared pointers.
    b->setDynamic("a", Any(0.0));
    b->setDynamic("b_self", Any(0.0));
}

// With no name and no path, and with meshes missing or pathless, on_init must run through without
// throwing or changing the package's fields.
TEST_F(PackagePathResolution, EmptyFieldsAreSkipped) {
    auto system = std::make_shared<System>();
    system->setDynamic("bare", Any(std::static_pointer_cast<Object>(std::make_shared<RigidBody>())));
    system->setDynamic("no_path",
                       Any(std::static_pointer_cast<Object>(bodyWith(std::make_shared<ExternalTriMeshGeometry>()))));
    auto package = std::make_shared<PackagePath>();
    placeIn(system, package, "package");
    package->on_init();
    EXPECT_EQ(package->name(), "");
}

}  // namespace
