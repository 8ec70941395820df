// What the track model files declare beyond the generic reflection rules: the
// fields that narrow an inherited one, the track system's list of road wheels,
// and the initialisation that wheels and track systems take from Physics3D.

#include <kelvo/Math/AffineTransform.h>
#include <kelvo/Physics/Bodies/Inertia.h>
#include <kelvo/Physics3D/Bodies/Body.h>
#include <kelvo/Physics3D/Bodies/Inertia.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Physics3D/Bodies/RigidBodyKinematics.h>
#include <kelvo/Physics3D/Charges/Box.h>
#include <kelvo/Physics3D/Charges/Cylinder.h>
#include <kelvo/Vehicles/Tracks/Belt.h>
#include <kelvo/Vehicles/Tracks/BoxLinkDescription.h>
#include <kelvo/Vehicles/Tracks/BoxLinkVariation.h>
#include <kelvo/Vehicles/Tracks/ContactGeometryLinkDescription.h>
#include <kelvo/Vehicles/Tracks/CylindricalIdler.h>
#include <kelvo/Vehicles/Tracks/CylindricalRoadWheel.h>
#include <kelvo/Vehicles/Tracks/CylindricalSprocket.h>
#include <kelvo/Vehicles/Tracks/DefaultLinkDescription.h>
#include <kelvo/Vehicles/Tracks/DefaultLinkVariation.h>
#include <kelvo/Vehicles/Tracks/FixedLinkCountBelt.h>
#include <kelvo/Vehicles/Tracks/IntertialRoadWheel.h>
#include <kelvo/Vehicles/Tracks/RigidCylindricalIdler.h>
#include <kelvo/Vehicles/Tracks/RigidCylindricalRoadWheelBody.h>
#include <kelvo/Vehicles/Tracks/RigidCylindricalRoller.h>
#include <kelvo/Vehicles/Tracks/RigidCylindricalSprocket.h>
#include <kelvo/Vehicles/Tracks/RoadWheel.h>
#include <kelvo/Vehicles/Tracks/SinusoidalVariation.h>
#include <kelvo/Vehicles/Tracks/System.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::AnyVector;
using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;
using Kelvo::Core::ObjectVector;
namespace Tracks = Kelvo::Vehicles::Tracks;
namespace Bodies3D = Kelvo::Physics3D::Bodies;
namespace Charges3D = Kelvo::Physics3D::Charges;

using Factory = std::function<ObjectPtr()>;

// Returns a factory, not an instance: each call builds a fresh T and upcasts it to Object, so
// every row of the table below gets new objects.
template <class T>
Factory make() {
    return [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
}

// A field keeps an object only when it is of the field's declared class; a
// field that narrows an inherited one applies the narrower class.
TEST(TracksNarrowing, ObjectFieldsKeepOnlyObjectsOfTheirDeclaredClass) {
    // One row: holder_name and value_name only label the trace message; kept says whether the
    // holder should hand the value back from the field named by key.
    struct Case {
        const char* holder_name;
        Factory holder;
        std::string key;
        const char* value_name;
        Factory value;
        bool kept;
    };
    // The rows come in pairs over one field, for example link_description: Belt keeps a
    // DefaultLinkDescription, while FixedLinkCountBelt refuses it and keeps only a
    // BoxLinkDescription, so the narrowing shows against the inherited rule.
    const Case cases[] = {
        {"Belt", make<Tracks::Belt>(), "link_description", "DefaultLinkDescription",
         make<Tracks::DefaultLinkDescription>(), true},
        {"FixedLinkCountBelt", make<Tracks::FixedLinkCountBelt>(), "link_description", "DefaultLinkDescription",
         make<Tracks::DefaultLinkDescription>(), false},
        {"FixedLinkCountBelt", make<Tracks::FixedLinkCountBelt>(), "link_description", "BoxLinkDescription",
         make<Tracks::BoxLinkDescription>(), true},
        {"ContactGeometryLinkDescription", make<Tracks::ContactGeometryLinkDescription>(), "contact_geometry",
         "Cylinder", make<Charges3D::Cylinder>(), true},
        {"BoxLinkDescription", make<Tracks::BoxLinkDescription>(), "contact_geometry", "Cylinder",
         make<Charges3D::Cylinder>(), false},
        {"BoxLinkDescription", make<Tracks::BoxLinkDescription>(), "contact_geometry", "Box", make<Charges3D::Box>(),
         true},
        {"DefaultLinkDescription", make<Tracks::DefaultLinkDescription>(), "variation", "DefaultLinkVariation",
         make<Tracks::DefaultLinkVariation>(), true},
        {"BoxLinkDescription", make<Tracks::BoxLinkDescription>(), "variation", "DefaultLinkVariation",
         make<Tracks::DefaultLinkVariation>(), false},
        {"BoxLinkDescription", make<Tracks::BoxLinkDescription>(), "variation", "BoxLinkVariation",
         make<Tracks::BoxLinkVariation>(), true},
        {"BoxLinkDescription", make<Tracks::BoxLinkDescription>(), "inertia", "Physics Inertia",
         make<Kelvo::Physics::Bodies::Inertia>(), false},
        {"BoxLinkDescription", make<Tracks::BoxLinkDescription>(), "inertia", "Physics3D Inertia",
         make<Bodies3D::Inertia>(), true},
        {"BoxLinkVariation", make<Tracks::BoxLinkVariation>(), "height_variation", "SinusoidalVariation",
         make<Tracks::SinusoidalVariation>(), true},
        {"BoxLinkVariation", make<Tracks::BoxLinkVariation>(), "width_variation", "BoxLinkVariation",
         make<Tracks::BoxLinkVariation>(), false},
        {"IntertialRoadWheel", make<Tracks::IntertialRoadWheel>(), "body", "RigidBody", make<Bodies3D::RigidBody>(),
         true},
        {"CylindricalIdler", make<Tracks::CylindricalIdler>(), "body", "Body", make<Bodies3D::Body>(), true},
        {"RigidCylindricalIdler", make<Tracks::RigidCylindricalIdler>(), "body", "RigidBody",
         make<Bodies3D::RigidBody>(), false},
        {"RigidCylindricalRoller", make<Tracks::RigidCylindricalRoller>(), "body", "RigidBody",
         make<Bodies3D::RigidBody>(), false},
        {"RigidCylindricalSprocket", make<Tracks::RigidCylindricalSprocket>(), "body", "RigidBody",
         make<Bodies3D::RigidBody>(), false},
        {"RigidCylindricalSprocket", make<Tracks::RigidCylindricalSprocket>(), "body", "RigidCylindricalRoadWheelBody",
         make<Tracks::RigidCylindricalRoadWheelBody>(), true},
        {"CylindricalSprocket", make<Tracks::CylindricalSprocket>(), "body", "RigidCylindricalRoadWheelBody",
         make<Tracks::RigidCylindricalRoadWheelBody>(), true},
        {"RigidCylindricalRoadWheelBody", make<Tracks::RigidCylindricalRoadWheelBody>(), "geometry", "Box",
         make<Charges3D::Box>(), false},
        {"RigidCylindricalRoadWheelBody", make<Tracks::RigidCylindricalRoadWheelBody>(), "geometry", "Cylinder",
         make<Charges3D::Cylinder>(), true},
    };
    // Holder and value are made anew per row, so what one row sets cannot show up in the next.
    for (const auto& c : cases) {
        // Labels failures with the row, for example "BoxLinkDescription.variation given a
        // DefaultLinkVariation", since the loop alone would not tell which row failed.
        SCOPED_TRACE(std::string(c.holder_name) + "." + c.key + " given a " + c.value_name);
        const ObjectPtr holder = c.holder();
        const ObjectPtr value = c.value();
        // A refused object is expected to pass without an exception; the refusal only shows in
        // what is read back.
        holder->setDynamic(c.key, Any(value));
        const Any read = holder->getDynamic(c.key);
        if (c.kept) {
            // ASSERT returns from the whole test function, so a failure here also skips every
            // later row.
            ASSERT_TRUE(read.isObject());
            EXPECT_EQ(read.asObject(), value);
        } else {
            // A refused value is read back as undefined, not as an object holding null.
            EXPECT_TRUE(read.isUndefined());
        }
        // The object fields yield the same: the object, or an empty place.
        ObjectVector fields;
        holder->extractObjectFieldsTo(fields);
        // Counts the value among all object fields: exactly once when kept, and nowhere when
        // refused.
        EXPECT_EQ(std::count(fields.begin(), fields.end(), value), c.kept ? 1 : 0);
    }
}

// The typed accessors are expected to return the narrower class itself, so the assignments below
// compile without a cast.
TEST(TracksNarrowing, NarrowingAccessorsGiveTheNarrowerClass) {
    auto idler = std::make_shared<Tracks::RigidCylindricalIdler>();
    auto body = std::make_shared<Tracks::RigidCylindricalRoadWheelBody>();
    idler->setDynamic("body", Any(std::static_pointer_cast<Object>(body)));
    // Declaring the narrowed type here makes the accessor's return type part of what this test
    // checks.
    std::shared_ptr<Tracks::RigidCylindricalRoadWheelBody> narrowed = idler->body();
    EXPECT_EQ(narrowed, body);

    auto link = std::make_shared<Tracks::BoxLinkDescription>();
    auto box = std::make_shared<Charges3D::Box>();
    link->setDynamic("contact_geometry", Any(std::static_pointer_cast<Object>(box)));
    std::shared_ptr<Charges3D::Box> geometry = link->contact_geometry();
    EXPECT_EQ(geometry, box);
    // variation was never set, so the narrowed accessor yields a null pointer.
    std::shared_ptr<Tracks::BoxLinkVariation> variation = link->variation();
    EXPECT_EQ(variation, nullptr);
}

// road_wheels is an array field whose entries are filtered one by one, unlike the single object
// fields of the first test.
TEST(TracksSystem, RoadWheelListKeepsWheelsAndEmptiesOtherEntries) {
    auto system = std::make_shared<Tracks::System>();
    auto idler = std::make_shared<Tracks::CylindricalIdler>();
    auto roller = std::make_shared<Tracks::RigidCylindricalRoller>();
    // Three entries: a wheel, a Belt (not a wheel) and another wheel, in that order.
    system->setDynamic("road_wheels",
                       Any(AnyVector{Any(std::static_pointer_cast<Object>(idler)),
                                     Any(std::static_pointer_cast<Object>(std::make_shared<Tracks::Belt>())),
                                     Any(std::static_pointer_cast<Object>(roller))}));
    const auto wheels = system->road_wheels();
    // The Belt is not dropped; the list keeps all three positions.
    ASSERT_EQ(wheels.size(), 3u);
    EXPECT_EQ(wheels[0], idler);
    // The refused entry stays in place as null, so the roller keeps index 2 and indices line up
    // with the array that was given.
    EXPECT_EQ(wheels[1], nullptr);
    EXPECT_EQ(wheels[2], roller);
    // Read back through the reflection interface, the same slot is undefined rather than an
    // object.
    const auto read = system->getDynamic("road_wheels").asArray();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[1].isUndefined());

    // The list is not among the object fields: belt, local_transform, reference_body.
    ObjectVector fields;
    system->extractObjectFieldsTo(fields);
    // One place per object field, all empty because none was set; the listed wheels are not among
    // them.
    EXPECT_EQ(fields, (ObjectVector{nullptr, nullptr, nullptr}));

    // A value that is not an array empties the list before it fails.
    EXPECT_THROW(system->setDynamic("road_wheels", Any(1.0)), std::runtime_error);
    // The list that held three entries before the failed set is now empty.
    EXPECT_TRUE(system->road_wheels().empty());
}

// Only wheels reached through single object fields, here "drive", are initialised from the system;
// entries of the road_wheels list are not.
TEST(TracksSystem, InitialisesWheelsHeldInObjectFieldsButNotThoseInTheList) {
    auto system = std::make_shared<Tracks::System>();
    auto held = std::make_shared<Tracks::CylindricalSprocket>();
    auto listed = std::make_shared<Tracks::CylindricalIdler>();
    // Both wheels name the system as owner; the links are cleared at the end of the test.
    held->owner = system;
    listed->owner = system;
    system->setDynamic("drive", Any(std::static_pointer_cast<Object>(held)));
    system->setDynamic("road_wheels", Any(AnyVector{Any(std::static_pointer_cast<Object>(listed))}));

    // Initialising the system reaches held through its "drive" field.
    system->triggerOnInit();
    EXPECT_TRUE(system->isInitialized());
    EXPECT_TRUE(held->isInitialized());
    // listed stays uninitialised even though its owner was initialised.
    EXPECT_FALSE(listed->isInitialized());
    const std::string uuid = system->getUuid();
    EXPECT_FALSE(uuid.empty());
    // A second initialisation keeps the uuid given by the first rather than assigning a new one.
    system->triggerOnInit();
    EXPECT_EQ(system->getUuid(), uuid);

    held->owner = nullptr;
    listed->owner = nullptr;
}

// first and second hold each other through "partner", so initialising one reaches the other and
// then comes back to the first.
TEST(TracksSystem, WheelsThatHoldEachOtherInitialiseOnceEach) {
    auto first = std::make_shared<Tracks::RoadWheel>();
    auto second = std::make_shared<Tracks::RoadWheel>();
    first->setDynamic("partner", Any(std::static_pointer_cast<Object>(second)));
    second->setDynamic("partner", Any(std::static_pointer_cast<Object>(first)));
    // second names first as its owner, in addition to the partner link.
    second->owner = first;

    // Started from first, initialisation has to reach second once and stop at the loop instead of
    // recursing.
    first->triggerOnInit();
    EXPECT_TRUE(first->isInitialized());
    EXPECT_TRUE(second->isInitialized());
    // Each wheel gets its own uuid; the loop does not make them share one.
    EXPECT_NE(first->getUuid(), second->getUuid());

    // Replaces second's object partner with a number and clears its owner, so at the end of the
    // test the two wheels no longer point at each other.
    second->setDynamic("partner", Any(0.0));
    second->owner = nullptr;
}

// reference_body is expected to be filled during initialisation from the wheel's own body, when
// that body has a frame.
TEST(TracksSystem, WheelChoosesItsRigidBodyAsReferenceBody) {
    auto wheel = std::make_shared<Tracks::RigidCylindricalRoller>();
    auto body = std::make_shared<Tracks::RigidCylindricalRoadWheelBody>();
    // A body is a candidate once it has a frame: kinematics with a transform.
    auto kinematics = std::make_shared<Bodies3D::RigidBodyKinematics>();
    // An AffineTransform set as local_transform gives the kinematics a frame, which is what makes
    // the body a candidate.
    kinematics->setDynamic("local_transform",
                           Any(std::static_pointer_cast<Object>(std::make_shared<Kelvo::Math::AffineTransform>())));
    body->setDynamic("kinematics", Any(std::static_pointer_cast<Object>(kinematics)));
    wheel->setDynamic("body", Any(std::static_pointer_cast<Object>(body)));
    // reference_body is not set by hand; only initialisation can fill it.
    wheel->triggerOnInit();
    ASSERT_TRUE(wheel->getDynamic("reference_body").isObject());
    // The reference body is the very body object held in the wheel's body field, not a copy of it.
    EXPECT_EQ(wheel->getDynamic("reference_body").asObject(), body);
}

}  // namespace
