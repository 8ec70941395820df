// What the one-dimensional classes add to the generic reflection: bodies that
// take only their own kind of kinematics, mates and motors whose charges are
// one-dimensional connectors element by element, and the rotational velocity
// motor standing as the source of a Physics torque output.

#include <kelvo/Physics/Bodies/Inertia.h>
#include <kelvo/Physics/Bodies/Kinematics.h>
#include <kelvo/Physics/Charges/Charge.h>
#include <kelvo/Physics/Signals/Torque1DOutput.h>
#include <kelvo/Physics1D/Bodies/Body.h>
#include <kelvo/Physics1D/Bodies/Inertia.h>
#include <kelvo/Physics1D/Bodies/LinearBody.h>
#include <kelvo/Physics1D/Bodies/LinearKinematics.h>
#include <kelvo/Physics1D/Bodies/RotationalBody.h>
#include <kelvo/Physics1D/Bodies/RotationalKinematics.h>
#include <kelvo/Physics1D/Charges/LinearConnector.h>
#include <kelvo/Physics1D/Charges/RotationalConnector.h>
#include <kelvo/Physics1D/Interactions/Mate.h>
#include <kelvo/Physics1D/Interactions/RotationalVelocityMotor.h>
#include <kelvo/Physics1D/Signals/RotationalBodyAngleOutput.h>
#include <kelvo/Physics1D/Signals/RotationalBodyAngularVelocityOutput.h>
#include <kelvo/Physics1D/Signals/RotationalVelocityMotor1DVelocityInput.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::AnyVector;
using Kelvo::Core::ObjectPtr;
namespace P = Kelvo::Physics;
namespace P1 = Kelvo::Physics1D;

// Wraps make_shared as an ObjectPtr factory, so that the case tables can hold any class behind one
// std::function type.
template <class T>
ObjectPtr make() {
    return std::make_shared<T>();
}

using Factory = std::function<ObjectPtr()>;

// Returns the names of the object's entries in the order extractEntriesTo gives them; the tests
// use it to check member order and where a dynamic field lands.
std::vector<std::string> entryNames(const ObjectPtr& object) {
    Kelvo::Core::EntryVector entries;
    object->extractEntriesTo(entries);
    std::vector<std::string> names;
    for (const auto& [name, value] : entries) names.push_back(name);
    return names;
}

// Sets "kinematics" through the generic dynamic setter on each body and checks that a refused
// value leaves the field empty wherever it can be read. The generic Body takes every
// one-dimensional kinematics but not the Physics kind, while LinearBody and RotationalBody take
// only their matching kind.
TEST(Physics1DBodies, EachBodyKeepsOnlyItsOwnKindOfKinematics) {
    struct Case {
        const char* body_name;
        Factory body;
        const char* kinematics_name;
        Factory kinematics;
        // Whether the body should keep the kinematics; when false, every read must come back
        // empty.
        bool kept;
    };
    const std::vector<Case> cases = {
        {"Body", make<P1::Bodies::Body>, "Kinematics", make<P1::Bodies::Kinematics>, true},
        {"Body", make<P1::Bodies::Body>, "LinearKinematics", make<P1::Bodies::LinearKinematics>, true},
        {"Body", make<P1::Bodies::Body>, "RotationalKinematics", make<P1::Bodies::RotationalKinematics>, true},
        {"Body", make<P1::Bodies::Body>, "Physics Kinematics", make<P::Bodies::Kinematics>, false},
        {"LinearBody", make<P1::Bodies::LinearBody>, "LinearKinematics", make<P1::Bodies::LinearKinematics>, true},
        {"LinearBody", make<P1::Bodies::LinearBody>, "RotationalKinematics", make<P1::Bodies::RotationalKinematics>,
         false},
        {"LinearBody", make<P1::Bodies::LinearBody>, "Kinematics", make<P1::Bodies::Kinematics>, false},
        {"RotationalBody", make<P1::Bodies::RotationalBody>, "RotationalKinematics",
         make<P1::Bodies::RotationalKinematics>, true},
        {"RotationalBody", make<P1::Bodies::RotationalBody>, "LinearKinematics", make<P1::Bodies::LinearKinematics>,
         false},
        {"RotationalBody", make<P1::Bodies::RotationalBody>, "Physics Kinematics", make<P::Bodies::Kinematics>, false},
    };
    for (const auto& c : cases) {
        // Names the pair in any failure message, since all ten cases run inside one test.
        SCOPED_TRACE(std::string(c.body_name) + " given " + c.kinematics_name);
        const ObjectPtr body = c.body();
        const ObjectPtr kinematics = c.kinematics();
        // A refused kinematics object does not throw here; it only leaves the field empty.
        body->setDynamic("kinematics", Any(kinematics));
        const ObjectPtr expected = c.kept ? kinematics : nullptr;

        // Read through the one-dimensional Body accessor; each body class in the table is used as
        // a Body here.
        EXPECT_EQ(std::dynamic_pointer_cast<P1::Bodies::Body>(body)->kinematics(), expected);
        // The Physics body's own field holds nothing that was refused.
        EXPECT_EQ(std::dynamic_pointer_cast<P::Bodies::Body>(body)->kinematics(), expected);
        // The dynamic getter reports an empty field as undefined rather than as a null object.
        EXPECT_EQ(body->getDynamic("kinematics").isUndefined(), !c.kept);
        Kelvo::Core::ObjectVector objects;
        body->extractObjectFieldsTo(objects);
        // Object fields come as exactly two entries, inertia before kinematics, with an empty slot
        // kept so the positions stay fixed.
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0], nullptr);  // inertia
        EXPECT_EQ(objects[1], expected);
    }
}

// On a RotationalBody, a Physics-level Inertia is refused silently and a one-dimensional one is
// kept. A value that is not an object throws and leaves the earlier inertia in place.
TEST(Physics1DBodies, InertiaMustBeOneDimensionalAndAnObject) {
    const auto body = std::make_shared<P1::Bodies::RotationalBody>();
    body->setDynamic("inertia", Any(make<P::Bodies::Inertia>()));
    EXPECT_EQ(body->inertia(), nullptr);

    const ObjectPtr inertia = make<P1::Bodies::Inertia>();
    // The integer 4 set through the dynamic setter reads back as the real 4.0 from the accessor.
    inertia->setDynamic("inertia", Any(std::int64_t{4}));
    body->setDynamic("inertia", Any(inertia));
    EXPECT_EQ(body->inertia(), inertia);
    EXPECT_EQ(body->inertia()->inertia(), 4.0);

    // A plain try and catch rather than EXPECT_THROW, because the exact message text is checked
    // too.
    try {
        body->setDynamic("inertia", Any(3.0));
        ADD_FAILURE() << "a number is no inertia";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Any does not represent an Object");
    }
    // The failed set did not clear the field, so the previous inertia remains.
    EXPECT_EQ(body->inertia(), inertia);
}

// A name the class does not declare becomes a dynamic field, listed after the declared members
// inertia and kinematics.
TEST(Physics1DBodies, AnUndeclaredNameOfALinearBodyIsADynamicFieldAfterTheMembers) {
    const ObjectPtr body = make<P1::Bodies::LinearBody>();
    body->setDynamic("position", Any(1.0));
    EXPECT_EQ(entryNames(body), (std::vector<std::string>{"inertia", "kinematics", "position"}));
    EXPECT_EQ(body->getDynamic("position").asReal(), 1.0);
}

// For each of three interaction classes, a four-element list of two connectors and two other
// objects keeps its length. It has empty slots where an element is not a one-dimensional
// connector.
TEST(Physics1DInteractions, ChargesKeepOneEntryPerElementEmptyWhereNotAOneDimensionalConnector) {
    const std::vector<std::pair<const char*, Factory>> holders = {
        {"Mate", make<P1::Interactions::Mate>},
        {"VelocityMotor", make<P1::Interactions::VelocityMotor>},
        {"RotationalVelocityMotor", make<P1::Interactions::RotationalVelocityMotor>},
    };
    for (const auto& [name, factory] : holders) {
        SCOPED_TRACE(name);
        const ObjectPtr holder = factory();
        const ObjectPtr linear = make<P1::Charges::LinearConnector>();
        const ObjectPtr rotational = make<P1::Charges::RotationalConnector>();
        // The mixed list holds a linear connector, a body, a Physics base charge and a rotational
        // connector, in that order.
        holder->setDynamic("charges", Any(AnyVector{Any(linear), Any(make<P1::Bodies::Body>()),
                                                    Any(make<P::Charges::Charge>()), Any(rotational)}));

        // An empty Any stands for each refused element, so positions 1 and 2 are empty while 0 and
        // 3 keep their connectors.
        const Any expected(AnyVector{Any(linear), Any(), Any(), Any(rotational)});
        EXPECT_TRUE(holder->getDynamic("charges").equal(expected));
        Kelvo::Core::EntryVector entries;
        holder->extractEntriesTo(entries);
        ASSERT_FALSE(entries.empty());
        // "charges" is the first entry these interactions report.
        EXPECT_EQ(entries[0].first, "charges");
        EXPECT_TRUE(entries[0].second.equal(expected));
        // The Physics interaction's own list holds the same four entries: nothing refused is kept.
        const auto stored = std::dynamic_pointer_cast<P::Interactions::Interaction>(holder)->charges();
        ASSERT_EQ(stored.size(), 4u);
        EXPECT_EQ(stored[0], linear);
        EXPECT_EQ(stored[1], nullptr);
        EXPECT_EQ(stored[2], nullptr);
        EXPECT_EQ(stored[3], rotational);

        // A value that is not a list empties the charges before it is refused.
        EXPECT_THROW(holder->setDynamic("charges", Any(1.0)), std::runtime_error);
        EXPECT_TRUE(holder->getDynamic("charges").asArray().empty());
    }
}

// Mate::charges returns typed MateConnector pointers, one per element: a RotationalConnector comes
// back as itself and a body as null.
TEST(Physics1DInteractions, MateChargesAccessorNarrowsEveryElement) {
    const auto mate = std::make_shared<P1::Interactions::Mate>();
    const auto connector = std::make_shared<P1::Charges::RotationalConnector>();
    mate->setDynamic("charges", Any(AnyVector{Any(ObjectPtr(connector)), Any(make<P1::Bodies::Body>())}));
    const std::vector<std::shared_ptr<P1::Charges::MateConnector>> charges = mate->charges();
    ASSERT_EQ(charges.size(), 2u);
    EXPECT_EQ(charges[0], connector);
    EXPECT_EQ(charges[1], nullptr);
}

// A Torque1DOutput's source accepts a RotationalVelocityMotor and reads it back. A plain
// VelocityMotor and a Mate are refused without an exception and read back undefined.
TEST(Physics1DInteractions, OnlyTheRotationalVelocityMotorIsATorqueOutputSource) {
    const std::vector<std::tuple<const char*, Factory, bool>> cases = {
        {"RotationalVelocityMotor", make<P1::Interactions::RotationalVelocityMotor>, true},
        {"VelocityMotor", make<P1::Interactions::VelocityMotor>, false},
        {"Mate", make<P1::Interactions::Mate>, false},
    };
    for (const auto& [name, factory, accepted] : cases) {
        SCOPED_TRACE(name);
        const ObjectPtr output = make<P::Signals::Torque1DOutput>();
        const ObjectPtr source = factory();
        output->setDynamic("source", Any(source));
        const Any read = output->getDynamic("source");
        if (accepted) {
            // The trait part is handed back as the whole motor, not as a pointer into it.
            EXPECT_EQ(read.asObject(), source);
        } else {
            EXPECT_TRUE(read.isUndefined());
        }
    }
}

// Each signal holds one object member under its key. It keeps a value of the declared class and
// empties the member otherwise; for example, an angle output's body takes a RotationalBody but not
// a LinearBody.
TEST(Physics1DSignals, ObjectMembersTakeOnlyTheirDeclaredClass) {
    struct Case {
        const char* holder_name;
        Factory holder;
        const char* key;
        const char* value_name;
        Factory value;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"AngleOutput", make<P1::Signals::RotationalBodyAngleOutput>, "body", "RotationalBody",
         make<P1::Bodies::RotationalBody>, true},
        {"AngleOutput", make<P1::Signals::RotationalBodyAngleOutput>, "body", "LinearBody",
         make<P1::Bodies::LinearBody>, false},
        {"AngularVelocityOutput", make<P1::Signals::RotationalBodyAngularVelocityOutput>, "body", "RotationalBody",
         make<P1::Bodies::RotationalBody>, true},
        {"AngularVelocityOutput", make<P1::Signals::RotationalBodyAngularVelocityOutput>, "body", "Body",
         make<P1::Bodies::Body>, false},
        {"VelocityInput", make<P1::Signals::RotationalVelocityMotor1DVelocityInput>, "motor", "RotationalVelocityMotor",
         make<P1::Interactions::RotationalVelocityMotor>, true},
        {"VelocityInput", make<P1::Signals::RotationalVelocityMotor1DVelocityInput>, "motor", "VelocityMotor",
         make<P1::Interactions::VelocityMotor>, false},
    };
    for (const auto& c : cases) {
        // Traces as, for example, "AngleOutput.body given LinearBody".
        SCOPED_TRACE(std::string(c.holder_name) + "." + c.key + " given " + c.value_name);
        const ObjectPtr holder = c.holder();
        const ObjectPtr value = c.value();
        holder->setDynamic(c.key, Any(value));
        Kelvo::Core::ObjectVector objects;
        holder->extractObjectFieldsTo(objects);
        // One entry for the member, empty or not.
        ASSERT_EQ(objects.size(), 1u);
        // A kept value appears as the same pointer, and a refused one as a null entry.
        EXPECT_EQ(objects[0], c.kept ? value : nullptr);
        EXPECT_EQ(holder->getDynamic(c.key).isUndefined(), !c.kept);
    }
}

}  // namespace
