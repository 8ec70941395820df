// Initialisation of three-dimensional systems (reference body, nested systems,
// once only, systems that hold each other) and world transforms.

#include "Physics3DTestSupport.h"

#include <kelvo/Physics3D/Bodies/Body.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Bodies/RigidBodyKinematics.h>
#include <kelvo/Physics3D/FindObjectFieldsOfType.h>
#include <kelvo/Physics3D/StructuralPlane.h>
#include <kelvo/Physics3D/System.h>
#include <kelvo/Physics3D/WorldTransform.h>

#include <pthread.h>

#include <functional>
#include <map>
#include <optional>

using namespace Physics3DTest;
namespace P3 = Kelvo::Physics3D;
using Kelvo::Math::AffineTransform;
using Kelvo::Math::Vec3;

namespace {

// A rigid body with a rigid-body kinematics holding `transform` (none when empty).
std::shared_ptr<P3::Bodies::RigidBody> rigidBody(const std::string& name,
                                                 const std::shared_ptr<AffineTransform>& transform) {
    // The kinematics is named after its body, so a body "arm" gets the kinematics
    // "arm.kinematics".
    auto body = make<P3::Bodies::RigidBody>(name);
    auto kinematics = make<P3::Bodies::RigidBodyKinematics>(name + ".kinematics");
    // A null transform leaves local_transform unset. bodyWith's NoTransform case builds on this to
    // give a body whose kinematics exists but holds no placement.
    if (transform) set(kinematics, "local_transform", transform);
    set(body, "kinematics", kinematics);
    return body;
}

// The body shapes the reference-body and world-transform tests need: a declared default placement,
// a moved one, an explicit identity, a body without kinematics, and kinematics without a
// transform.
enum class Placement { Default, Placed, PlacedAtOrigin, NoKinematics, NoTransform };

// Each call builds new objects, so one test case can hold several bodies made from the same
// Placement without sharing anything.
std::shared_ptr<P3::Bodies::RigidBody> bodyWith(const std::string& name, Placement placement) {
    switch (placement) {
        case Placement::Default: return rigidBody(name, declaredDefault());
        case Placement::Placed: return rigidBody(name, placed(1, 2, 3));
        // Components outside the default set count as given, whatever their value.
        case Placement::PlacedAtOrigin: return rigidBody(name, AffineTransform::create());
        case Placement::NoKinematics: return make<P3::Bodies::RigidBody>(name);
        case Placement::NoTransform: return rigidBody(name, nullptr);
    }
    // Reached only for a Placement value outside the enumerators.
    return nullptr;
}

// Table-driven: for each case a fresh system holds the listed bodies in order, and after
// initialisation its reference body must be the body named in `chosen`, or null. The choice ranks
// placed bodies above default ones and breaks ties by the smallest field name.
TEST(Physics3DSystem, ReferenceBodyPrefersPlacedBodiesThenTheSmallestFieldName) {
    // `what` labels the trace, `bodies` pairs field names with placements, and a nullopt `chosen`
    // means no reference body is expected.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Placement>> bodies;  // in the order they are set
        std::optional<std::string> chosen;
    };
    // In several cases the set order differs from the name order. For example, "base" then "arm",
    // both at default, must still yield "arm", so a choice that followed insertion order fails.
    // "B" beats "a" because byte 0x42 is below 0x61. The multi-byte name beats "z" only if its
    // high-bit bytes compare as negative.
    const std::vector<Case> cases = {
        {"placed wins over a smaller name", {{"arm", Placement::Default}, {"base", Placement::Placed}}, "base"},
        {"all at default: smallest name", {{"base", Placement::Default}, {"arm", Placement::Default}}, "arm"},
        {"among placed: smallest name", {{"b", Placement::Placed}, {"ab", Placement::Placed}}, "ab"},
        {"upper case sorts first", {{"a", Placement::Placed}, {"B", Placement::Placed}}, "B"},
        {"a given origin is a placement", {{"arm", Placement::Default}, {"zed", Placement::PlacedAtOrigin}}, "zed"},
        {"bytes compare as signed",
         {{"z", Placement::Default}, {"\xc3\xa9t\xc3\xa9", Placement::Default}},
         "\xc3\xa9t\xc3\xa9"},
        {"a proper prefix sorts first", {{"arm2", Placement::Placed}, {"arm", Placement::Placed}}, "arm"},
        {"bodies without placement are passed over",
         {{"a", Placement::NoKinematics}, {"b", Placement::NoTransform}, {"c", Placement::Default}},
         "c"},
        {"no usable body", {{"a", Placement::NoKinematics}}, std::nullopt},
        {"no body", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto system = make<P3::System>("system");
        // by_name turns the expected name into the exact pointer compared at the end.
        std::map<std::string, std::shared_ptr<P3::Bodies::RigidBody>> by_name;
        for (const auto& [name, placement] : c.bodies) {
            by_name[name] = bodyWith(name, placement);
            hold(system, name, by_name[name]);
        }
        system->setDynamic("count", Any(std::int64_t{3}));  // not an object: never a candidate
        // Initialisation is what selects the reference body; before it, reference_body holds only
        // what was set.
        system->triggerOnInit();
        // A nullopt expectation compares against a null pointer, which covers both the case with
        // no usable body and the case with no body.
        EXPECT_EQ(system->reference_body(), c.chosen ? by_name.at(*c.chosen) : nullptr);
    }
}

// A reference body already set is kept when it is rigid, even a default-placed one with a later
// name. A plain Body is swapped for a rigid candidate. With no rigid candidate, the plain Body
// stays.
TEST(Physics3DSystem, OnlyAMissingOrNonRigidReferenceBodyIsReplaced) {
    auto arm = bodyWith("arm", Placement::Placed);
    auto named = bodyWith("zz", Placement::Default);
    auto plain = make<P3::Bodies::Body>("plain");

    auto keeps = make<P3::System>();
    hold(keeps, "arm", arm);
    set(keeps, "reference_body", named);
    keeps->triggerOnInit();
    // Under the selection rules, the default-placed "zz" would lose to the placed "arm", so
    // equality shows the set value was left alone.
    EXPECT_EQ(keeps->reference_body(), named);

    auto replaces = make<P3::StructuralPlane>();
    hold(replaces, "arm", arm);
    set(replaces, "reference_body", plain);
    replaces->triggerOnInit();
    // StructuralPlane is used here to show the replacement rule applies to that type as well.
    EXPECT_EQ(replaces->reference_body(), arm);

    auto without_rigid = make<P3::System>();
    set(without_rigid, "reference_body", plain);
    without_rigid->triggerOnInit();
    EXPECT_EQ(without_rigid->reference_body(), plain);
}

// Checks that a system reached through a direct object field is initialised along with its holder,
// even when two fields reach it. A system held only inside a list is not reached, and a UUID is
// assigned.
TEST(Physics3DSystem, InitialisesOnceNestedSystemsFirst) {
    auto top = make<P3::System>("top");
    auto inner = make<P3::System>("top.inner");
    auto listed = make<P3::System>("top.listed");
    auto inner_body = bodyWith("leg", Placement::Default);
    hold(top, "inner", inner);
    // The same inner system under a second field must not be initialised twice.
    hold(top, "also_inner", inner);
    hold(inner, "leg", inner_body);
    top->setDynamic("systems", list({listed}));  // held in a list only: not visited

    top->triggerOnInit();
    EXPECT_TRUE(top->isInitialized());
    EXPECT_TRUE(inner->isInitialized());
    EXPECT_FALSE(listed->isInitialized());
    // inner picked its own leg, so nested systems run the reference-body selection themselves.
    EXPECT_EQ(inner->reference_body(), inner_body);
    const std::string uuid = top->getUuid();
    // 36 characters is the length of a UUID in its hyphenated text form (8-4-4-4-12).
    EXPECT_EQ(uuid.size(), 36u);

    // A second trigger runs nothing: the reference body put back stays.
    auto plain = make<P3::Bodies::Body>();
    set(inner, "reference_body", plain);
    // Once isInitialized is set, both the trigger through the holder and the direct trigger are
    // no-ops.
    top->triggerOnInit();
    inner->triggerOnInit();
    EXPECT_EQ(inner->reference_body(), plain);
    // A repeated trigger does not regenerate the UUID.
    EXPECT_EQ(top->getUuid(), uuid);

    // A direct on_init runs the whole initialisation again, flag untouched.
    inner->on_init();
    // on_init re-ran the selection and replaced plain with inner_body. top's UUID is untouched.
    EXPECT_EQ(inner->reference_body(), inner_body);
    EXPECT_EQ(top->getUuid(), uuid);
}

// b refers back to its owner and c refers to itself. Initialisation must still return, and each
// system must come out initialised with a UUID.
TEST(Physics3DSystem, SystemsHoldingEachOtherInitialiseEachOnce) {
    auto a = make<P3::System>("a");
    auto b = make<P3::StructuralPlane>("b");
    auto c = make<P3::System>("c");
    hold(a, "b", b);
    set(b, "back", a);  // b points back at its owner
    set(c, "self", c);  // c holds itself
    auto leg = bodyWith("leg", Placement::Default);
    hold(b, "leg", leg);

    a->triggerOnInit();
    c->triggerOnInit();
    // Widening to ObjectPtr lets the System and the StructuralPlane be checked in one loop.
    for (const auto& system : {ObjectPtr(a), ObjectPtr(b), ObjectPtr(c)}) {
        EXPECT_TRUE(system->isInitialized()) << system->getName();
        EXPECT_EQ(system->getUuid().size(), 36u) << system->getName();
    }
    // b, reached through a, still picked its own leg despite the field pointing back at a.
    EXPECT_EQ(b->reference_body(), leg);

    // Re-running by hand ends as well.
    a->on_init();
    b->on_init();
    c->on_init();
}

// Runs `work` on a thread with a stack of `bytes`, so that a walk whose stack
// use grew with the depth of its input would overflow it.
void runOnSmallStack(std::size_t bytes, const std::function<void()>& work) {
    // The thread keeps its own copy of the settings, so destroying the attributes right after
    // pthread_create does not affect it.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // This fails if the platform rejects the size, for example one below PTHREAD_STACK_MIN.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    // The work is copied to the heap so the thread has an object that stays valid after this
    // call's argument; the thread entry takes ownership of it.
    auto* task = new std::function<void()>(work);
    // A lambda without captures converts to the plain function pointer pthread_create expects.
    const auto entry = [](void* argument) -> void* {
        // The unique_ptr frees the heap copy once the work returns.
        std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(argument));
        (*owned)();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, entry, task), 0);
    pthread_attr_destroy(&attributes);
    // Joining blocks until the work finishes, so references captured by the work stay valid
    // throughout.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// A chain of 100000 systems, each holding the next, must initialise on a 256 KiB stack. 262144
// bytes over 100000 levels is about 2.6 bytes per level, far too little for one call frame per
// level.
TEST(Physics3DSystem, DeeplyNestedSystemsInitialiseOnASmallStack) {
    constexpr std::size_t kLevels = 100000;
    std::vector<std::shared_ptr<P3::System>> systems;
    systems.reserve(kLevels);
    for (std::size_t i = 0; i < kLevels; ++i) {
        systems.push_back(make<P3::System>());
        // Each system holds only its successor, making a single chain kLevels deep with the body
        // at the bottom.
        if (i > 0) hold(systems[i - 1], "inner", systems[i]);
    }
    const auto bottom = bodyWith("bottom", Placement::Default);
    hold(systems.back(), "bottom", bottom);

    runOnSmallStack(256 * 1024, [&] { systems.front()->triggerOnInit(); });
    // Checking the first, middle and last levels shows that the whole chain was reached.
    for (const std::size_t level : {std::size_t{0}, kLevels / 2, kLevels - 1}) {
        EXPECT_TRUE(systems[level]->isInitialized()) << level;
    }
    EXPECT_EQ(systems.back()->reference_body(), bottom);
    // The top system holds only a system and no body, so it ends up with no reference body.
    EXPECT_EQ(systems.front()->reference_body(), nullptr);

    // A direct on_init runs again; the nested systems, initialised already, do not.
    auto plain = make<P3::Bodies::Body>();
    set(systems.back(), "reference_body", plain);
    // The re-run also goes on the small stack, so skipping the nested systems must not recurse per
    // level either.
    runOnSmallStack(256 * 1024, [&] { systems.front()->on_init(); });
    EXPECT_EQ(systems.back()->reference_body(), plain) << "nested systems already initialised are not run again";

    // Freed from the outside in, one level at a time.
    for (auto& system : systems) system->owner.reset();
    bottom->owner.reset();
    for (auto& system : systems) system.reset();
}

// Fields are set in the order z_first, body, a_second, again, systems. The expected {first,
// second} follows that order rather than the names, in which a_second would come first. The repeat
// through "again" and through the list adds nothing, and the StructuralPlane counts as a System.
TEST(Physics3DSystem, FindObjectFieldsOfTypeKeepsFirstAppearancesInOrder) {
    auto holder = make<P3::System>();
    auto first = make<P3::System>();
    auto second = make<P3::StructuralPlane>();
    auto body = make<P3::Bodies::RigidBody>();
    set(holder, "local_transform", AffineTransform::create());
    holder->setDynamic("z_first", Any(ObjectPtr(first)));
    holder->setDynamic("body", Any(ObjectPtr(body)));
    holder->setDynamic("a_second", Any(ObjectPtr(second)));
    holder->setDynamic("again", Any(ObjectPtr(first)));
    holder->setDynamic("systems", list({first, second}));
    EXPECT_EQ(P3::findObjectFieldsOfType<P3::System>(*holder),
              (std::vector<std::shared_ptr<P3::System>>{first, second}));
    EXPECT_EQ(P3::findObjectFieldsOfType<P3::Bodies::Body>(*holder),
              (std::vector<std::shared_ptr<P3::Bodies::Body>>{body}));
    // A system with no object fields yields an empty vector.
    EXPECT_TRUE(P3::findObjectFieldsOfType<P3::System>(*make<P3::System>()).empty());
}

// The world frame of a body in a system in a system: each placement applied
// in turn, innermost first.
TEST(Physics3DWorldTransform, NestedPlacementsCompose) {
    // quarter is pi/2 radians, a quarter turn.
    const double quarter = 1.5707963267948966;
    auto outer = make<P3::System>("outer");
    auto inner = make<P3::System>("outer.inner");
    auto body = rigidBody("outer.inner.body", placed(1, 0, 0, quarter));
    set(outer, "local_transform", placed(10, 0, 0, quarter));
    set(inner, "local_transform", placed(0, 5, 0));
    hold(outer, "inner", inner);
    hold(inner, "body", body);

    auto point = Vec3::from_xyz(1, 0, 0);
    // The body's transform is applied first, then inner's, then outer's, which is the order the
    // reduction must reproduce.
    auto expected = outer->local_transform()->transform_vec3_point(inner->local_transform()->transform_vec3_point(
        body->kinematics()->local_transform()->transform_vec3_point(point)));
    // The result must not depend on which system is asked, not even one unrelated to the body.
    for (const auto& system : {outer, inner, make<P3::System>("unrelated")}) {
        expectPoint(system->reduce_body_to_world_system_transform(body)->transform_vec3_point(point), expected->x(),
                    expected->y(), expected->z());
    }
    // outer's quarter turn takes inner's (0,5,0) to (-5,0,0), and outer's offset (10,0,0) then
    // gives (5,0,0).
    expectPoint(inner->reduce_to_world_system_transform()->position(), 5, 0, 0);
    // Without an owning system: the system's own transform object.
    EXPECT_EQ(outer->reduce_to_world_system_transform(), outer->local_transform());
    // A null body gives a null transform, not an identity.
    EXPECT_EQ(outer->reduce_body_to_world_system_transform(nullptr), nullptr);
}

// A missing kinematics, a missing local_transform and an emptied rotation each contribute nothing;
// only the placements present are composed.
TEST(Physics3DWorldTransform, MissingPlacementsCountAsIdentity) {
    auto outer = make<P3::System>("outer");
    auto inner = make<P3::System>("inner");  // no local_transform
    set(outer, "local_transform", placed(1, 2, 3));
    hold(outer, "inner", inner);
    for (const auto& body : {bodyWith("a", Placement::NoKinematics), bodyWith("b", Placement::NoTransform)}) {
        hold(inner, body->getName(), body);
        // With inner and the body adding nothing, each body sits at outer's offset (1,2,3).
        expectPoint(outer->reduce_body_to_world_system_transform(body)->position(), 1, 2, 3);
    }
    auto half = make<P3::System>("half");
    set(half, "local_transform", AffineTransform::_from(Vec3::from_xyz(4, 0, 0), nullptr));
    half->local_transform()->setDynamic("rotation", Any(ObjectPtr(make<Object>())));  // rotation emptied
    hold(outer, "half", half);
    expectPoint(half->reduce_to_world_system_transform()->position(), 5, 2, 3);

    // Another object than a body or system starts from the identity.
    auto other = make<Object>("other");
    // Setting owner directly, with no field holding the object, is enough for the upward walk.
    other->owner = outer;
    expectPoint(P3::reduce_object_to_world_system_transform(other.get())->position(), 1, 2, 3);
}

// The upward walk stops at an owner that is not a System, so top's (0,1,0) is never added. In an
// owner loop, each system is applied once before the walk stops.
TEST(Physics3DWorldTransform, TheWalkEndsAtAnOwnerThatIsNoSystemAndAtALoop) {
    auto holder = make<Object>("holder");
    auto system = make<P3::System>("system");
    auto top = make<P3::System>("top");
    set(system, "local_transform", placed(1, 0, 0));
    set(top, "local_transform", placed(0, 1, 0));
    system->owner = holder;
    holder->owner = top;
    // Only system's own (1,0,0) counts, because holder ends the walk.
    expectPoint(system->reduce_to_world_system_transform()->position(), 1, 0, 0);

    auto a = make<P3::System>("a");
    auto b = make<P3::System>("b");
    set(a, "local_transform", placed(1, 0, 0));
    set(b, "local_transform", placed(0, 1, 0));
    a->owner = b;
    b->owner = a;
    // a's (1,0,0) plus b's (0,1,0); neither is applied a second time.
    expectPoint(a->reduce_to_world_system_transform()->position(), 1, 1, 0);
    a->owner = nullptr;  // let both go
}

// is_default_transform reads the defaultFields flags. A declared default or null counts as
// default, while an explicit identity does not. A position replaced by a plain object is passed
// over, but the rotation's flags are still checked.
TEST(Physics3DWorldTransform, DefaultPlacementIsReadFromTheDefaultFlags) {
    EXPECT_TRUE(P3::is_default_transform(declaredDefault()));
    EXPECT_TRUE(P3::is_default_transform(nullptr));
    EXPECT_FALSE(P3::is_default_transform(AffineTransform::create()));
    auto moved = declaredDefault();
    // Removing the y flag marks y as given even though its value is unchanged.
    moved->position()->defaultFields.erase("y");
    EXPECT_FALSE(P3::is_default_transform(moved));
    auto without_position = declaredDefault();
    without_position->setDynamic("position", Any(ObjectPtr(make<Object>())));
    EXPECT_TRUE(P3::is_default_transform(without_position));
    without_position->rotation()->defaultFields.erase("w");
    EXPECT_FALSE(P3::is_default_transform(without_position));
}

}  // namespace
