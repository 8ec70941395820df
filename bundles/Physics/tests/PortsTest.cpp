// Ports: a typed port's source accepts exactly the objects that implement its
// trait, shares them, and gives back the implementing object by name.

#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics/Signals/BoolOutput.h>
#include <kelvo/Physics/Signals/Input.h>
#include <kelvo/Physics/Signals/Output.h>
#include <kelvo/Physics/Signals/Position1DOutput.h>
#include <kelvo/Physics/Signals/Torque1DInput.h>
#include <kelvo/Physics/Signals/Torque1DInputTrait.h>
#include <kelvo/Physics/Signals/Torque1DOutput.h>
#include <kelvo/Physics/Signals/Torque1DOutputTrait.h>

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace {

using namespace PhysicsTest;
using namespace Kelvo::Physics::Signals;

// A component as the dimensional bundles make them: an object that also
// implements the traits of the ports it stands behind.
class TorqueComponent : public Kelvo::Core::Object, public Torque1DInputTrait, public Torque1DOutputTrait {};

// The typed getter returns the Torque1DOutputTrait subobject, whose address can differ from the
// component's under multiple inheritance. getDynamic hands back the whole object.
TEST(PortSource, StoresOnlyObjectsImplementingThePortsTrait) {
    auto port = std::make_shared<Torque1DOutput>();
    const auto component = std::make_shared<TorqueComponent>();
    port->setDynamic("source", Any(ObjectPtr(component)));
    EXPECT_EQ(port->source().get(), static_cast<Torque1DOutputTrait*>(component.get()));
    EXPECT_EQ(port->getDynamic("source").asObject(), component);
    EXPECT_EQ(objectFields(*port), Kelvo::Core::ObjectVector{component});

    // Anything else empties the field without a word: a port, a vector, a component
    // behind other ports.
    const std::vector<ObjectPtr> strangers = {std::make_shared<Output>(), std::make_shared<Kelvo::Math::Vec3>(),
                                              std::make_shared<Torque1DOutput>()};
    // Each round stores the component again first, so the check sees a set field become empty
    // rather than one that was already empty. A bare Torque1DOutput is refused because the port
    // itself does not implement the trait.
    for (const auto& stranger : strangers) {
        port->setDynamic("source", Any(ObjectPtr(component)));
        port->setDynamic("source", Any(stranger));
        EXPECT_EQ(port->source(), nullptr);
        EXPECT_TRUE(port->getDynamic("source").isUndefined());
    }
    // The component implements only torque traits, so a Position1DOutput refuses it too.
    auto position = std::make_shared<Position1DOutput>();
    position->setDynamic("source", Any(ObjectPtr(component)));
    EXPECT_EQ(position->source(), nullptr);
}

TEST(PortSource, OneComponentBehindItsInputAndOutputPortsIsShared) {
    auto input = std::make_shared<Torque1DInput>();
    auto output = std::make_shared<Torque1DOutput>();
    auto component = std::make_shared<TorqueComponent>();
    input->setDynamic("source", Any(ObjectPtr(component)));
    output->setDynamic("source", Any(ObjectPtr(component)));
    EXPECT_EQ(input->getDynamic("source").asObject(), output->getDynamic("source").asObject());
    // There are three owners: the local pointer and one strong reference held by each port.
    EXPECT_EQ(component.use_count(), 3);
    std::weak_ptr<TorqueComponent> watch = component;
    component.reset();
    input.reset();
    // Once the local pointer and the input are gone, the output alone keeps the component alive.
    // Dropping the output ends the component, so the ports own their sources and hold no weak
    // links to them.
    EXPECT_FALSE(watch.expired());
    output.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(PortSource, WrongKindsRaiseAndKeepTheSource) {
    auto port = std::make_shared<Torque1DInput>();
    auto component = std::make_shared<TorqueComponent>();
    port->setDynamic("source", Any(ObjectPtr(component)));
    // A double and an empty Any both throw before anything is stored. A wrong object, by contrast,
    // empties the field. The variable bad is moved into the lambda each round.
    for (Any bad : {Any(1.0), Any()}) {
        EXPECT_EQ(thrownBy([&] { port->setDynamic("source", std::move(bad)); }), "Any does not represent an Object");
        EXPECT_EQ(port->getDynamic("source").asObject(), component);
    }
}

TEST(Ports, FreshInputListsItsFieldsAndOneEmptySource) {
    auto port = std::make_shared<Torque1DInput>();
    EXPECT_EQ(port->reference_id(), "");
    EXPECT_EQ(port->source(), nullptr);
    EXPECT_EQ(entryNames(*port), (std::vector<std::string>{"reference_id", "source", "type"}));
    // The one object field, the unset source, is walked as a null.
    EXPECT_EQ(objectFields(*port), Kelvo::Core::ObjectVector{nullptr});
    // No check ties the code to the port's class.
    port->setDynamic("type", Any(std::int64_t{9}));
    EXPECT_EQ(port->type(), 9);
    port->setDynamic("reference_id", Any(std::string("left")));
    EXPECT_EQ(port->reference_id(), "left");
}

TEST(Ports, KeysAreMatchedExactly) {
    auto port = std::make_shared<BoolOutput>();
    port->setDynamic("enabled", Any(true));
    port->setDynamic("Enabled", Any(false));
    EXPECT_TRUE(port->enabled());
    // An unknown key becomes a new entry after the declared ones, which are listed sorted, and the
    // declared field keeps its true.
    EXPECT_EQ(entryNames(*port), (std::vector<std::string>{"enabled", "source", "type", "Enabled"}));
    EXPECT_EQ(thrownBy([&] { port->setDynamic("enabled", Any(std::int64_t{0})); }), "Any does not represent a Bool");
    // The type field takes an Int only, so a double still throws even when its value is integral.
    EXPECT_EQ(thrownBy([&] { port->setDynamic("type", Any(9.0)); }), "Any does not represent an Int");
}

}  // namespace
