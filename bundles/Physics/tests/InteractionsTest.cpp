// Array fields of the interactions: every set replaces the whole list, elements
// of another class become empty entries, and a failing element keeps the ones
// before it.

#include <kelvo/Physics/Bodies/Body.h>
#include <kelvo/Physics/Charges/Charge.h>
#include <kelvo/Physics/Charges/ContactGeometry.h>
#include <kelvo/Physics/Interactions/Interaction.h>
#include <kelvo/Physics/Interactions/Interaction1DOF.h>
#include <kelvo/Physics/KinematicLock.h>
#include <kelvo/Physics/System.h>

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace {

using namespace PhysicsTest;
using namespace Kelvo::Physics;

// A Body is not a Charge, so its slot becomes an empty pointer rather than being skipped. Through
// getDynamic it reads back as an undefined Any between the two Charge objects.
TEST(InteractionArrays, SetReplacesTheWholeListAndKeepsForeignElementsAsEmpty) {
    auto interaction = std::make_shared<Interactions::Interaction>();
    const auto first = std::make_shared<Charges::Charge>();
    const auto geometry = std::make_shared<Charges::ContactGeometry>();  // a Charge kind
    const auto body = std::make_shared<Bodies::Body>();                  // not a Charge

    interaction->setDynamic("charges", objects({first, body, geometry}));
    ASSERT_EQ(interaction->charges().size(), 3u);
    EXPECT_EQ(interaction->charges()[0], first);
    EXPECT_EQ(interaction->charges()[1], nullptr);
    EXPECT_EQ(interaction->charges()[2], geometry);
    EXPECT_TRUE(interaction->getDynamic("charges").equal(
        Any(AnyVector{Any(ObjectPtr(first)), Any(), Any(ObjectPtr(geometry))})));

    // A second set keeps only the second list; an empty array empties it.
    interaction->setDynamic("charges", objects({geometry}));
    EXPECT_EQ(interaction->charges(), std::vector<std::shared_ptr<Charges::Charge>>{geometry});
    interaction->setDynamic("charges", Any(AnyVector{}));
    EXPECT_TRUE(interaction->charges().empty());
    EXPECT_TRUE(interaction->getDynamic("charges").asArray().empty());
}

// The list is emptied before the new value is examined, so even a non-array value leaves none of
// the three bodies set first. An array is then appended element by element, and an error on
// element k leaves the k elements before it.
TEST(InteractionArrays, AFailingSetKeepsWhatWasAppendedBeforeTheFault) {
    struct Case {
        const char* what;
        Any value;
        std::string message;
        std::size_t kept;
    };
    const auto body = std::make_shared<Bodies::Body>();
    // Here an undefined Any is rejected as a non-object. A foreign object in the charges test
    // above became an empty entry instead.
    const std::vector<Case> cases = {
        {"not an array", Any(1.5), "Any does not represent an Array", 0},
        {"a Real after a Body", Any(AnyVector{Any(ObjectPtr(body)), Any(2.0)}), "Any does not represent an Object", 1},
        {"an Undefined first", Any(AnyVector{Any(), Any(ObjectPtr(body))}), "Any does not represent an Object", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto lock = std::make_shared<KinematicLock>();
        lock->setDynamic("bodies", objects({body, body, body}));
        EXPECT_EQ(thrownBy([&] { lock->setDynamic("bodies", Any(c.value)); }), c.message);
        ASSERT_EQ(lock->bodies().size(), c.kept);
        if (c.kept) {
            EXPECT_EQ(lock->bodies()[0], body);
        }
    }
}

// objectFields leaves out list fields, so neither object reports its single-element array.
TEST(InteractionArrays, ListsAreNotWalkedAsObjectFields) {
    auto lock = std::make_shared<KinematicLock>();
    lock->setDynamic("bodies", objects({std::make_shared<Bodies::Body>()}));
    auto interaction = std::make_shared<Interactions::Interaction1DOF>();
    interaction->setDynamic("charges", objects({std::make_shared<Charges::Charge>()}));
    EXPECT_TRUE(objectFields(*lock).empty());
    EXPECT_TRUE(objectFields(*interaction).empty());
}

TEST(Interaction1DOF, InheritedFieldsAreHandledByTheBaseAndListedSorted) {
    auto interaction = std::make_shared<Interactions::Interaction1DOF>();
    interaction->setDynamic("enabled", Any(true));
    // min_effort takes an integer Any and stores it as the double −2.0.
    interaction->setDynamic("min_effort", Any(std::int64_t{-2}));
    interaction->setDynamic("max_effort", Any(4.5));
    EXPECT_TRUE(interaction->enabled());
    EXPECT_EQ(interaction->min_effort(), -2.0);
    EXPECT_EQ(interaction->max_effort(), 4.5);
    // Names come back in alphabetical order, base-class charges and enabled included, not in the
    // order they were set.
    EXPECT_EQ(entryNames(*interaction), (std::vector<std::string>{"charges", "enabled", "max_effort", "min_effort"}));
    // A flag takes no integer.
    EXPECT_EQ(thrownBy([&] { interaction->setDynamic("enabled", Any(std::int64_t{1})); }),
              "Any does not represent a Bool");
    // The rejected set leaves the earlier true in place.
    EXPECT_TRUE(interaction->enabled());
}

TEST(System, EveryKeyIsADynamicField) {
    auto system = std::make_shared<System>();
    // System keeps every key as a plain dynamic entry, so a Real under bodies is stored and read
    // back with no type check.
    system->setDynamic("bodies", Any(1.0));
    EXPECT_EQ(entryNames(*system), std::vector<std::string>{"bodies"});
    EXPECT_EQ(system->getDynamic("bodies").asReal(), 1.0);
}

}  // namespace
