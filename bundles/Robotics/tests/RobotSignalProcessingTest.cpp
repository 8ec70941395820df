// Splitting a robot input signal onto its targets and gathering output signals
// into one robot output signal, with the messages each writes to the log.

#include "RoboticsTestSupport.h"

#include <kelvo/Physics/Signals/AngleValue.h>
#include <kelvo/Physics/Signals/AngularVelocity1DValue.h>
#include <kelvo/Physics/Signals/BoolInputSignal.h>
#include <kelvo/Physics/Signals/Input.h>
#include <kelvo/Physics/Signals/InputOutputType.h>
#include <kelvo/Physics/Signals/Output.h>
#include <kelvo/Physics/Signals/OutputSignal.h>
#include <kelvo/Physics/Signals/RealInputSignal.h>
#include <kelvo/Physics/Signals/RealValue.h>
#include <kelvo/Physics/Signals/Torque1DValue.h>
#include <kelvo/Physics/Signals/Value.h>
#include <kelvo/Physics/Signals/ValueOutputSignal.h>
#include <kelvo/Robotics/Signals/RobotInput.h>
#include <kelvo/Robotics/Signals/RobotInputSignal.h>
#include <kelvo/Robotics/Signals/RobotOutput.h>
#include <kelvo/Robotics/Signals/RobotOutputSignal.h>
#include <kelvo/Robotics/Signals/Sensor.h>
#include <kelvo/Robotics/Signals/SensorValues.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>

using namespace RoboticsTest;
namespace PS = Kelvo::Physics::Signals;
namespace RS = Kelvo::Robotics::Signals;

namespace {

// One shared set of type codes. Ports and sources get their type from its accessors, so the tests
// never write a code as a number except the raw 0 below.
const PS::InputOutputType kTypes;

// The dynamic "type" field is what RobotInput::process reads to sort targets: as the tests below
// show, Boolean targets take control events and every other type takes values.
std::shared_ptr<PS::Input> port(const std::string& name, std::int64_t type) {
    auto input = make<PS::Input>(name);
    input->setDynamic("type", Any(type));
    return input;
}

// RobotOutput pairs a signal with a source by the source's name. For joint sources, the type code
// picks the list that a reading is gathered into. The default 0 is used where only the name
// matters.
std::shared_ptr<PS::Output> source(const std::string& name, std::int64_t type = 0) {
    auto output = make<PS::Output>(name);
    output->setDynamic("type", Any(type));
    return output;
}

// The name "arm_in" appears in the empty-target warning. setList stores an element of another
// class as an empty entry, as the last RobotInputProcess test shows.
std::shared_ptr<RS::RobotInput> robotInput(const std::vector<ObjectPtr>& targets) {
    auto input = make<RS::RobotInput>("arm_in");
    setList(input, "targets", targets);
    return input;
}

// The leading "warning " is the level that LogCapture's "%l %v" pattern puts before each message.
// For example, valuesWarning(1, 2) is the line for one value against two value targets.
std::string valuesWarning(int values, int targets) {
    return "warning RobotInputSignal contained " + std::to_string(values) + " values, but targets had " +
           std::to_string(targets) + " value targets - will not propagate value signals!";
}
// Same shape as valuesWarning, for the control-event count against the Boolean targets.
std::string eventsWarning(int events, int targets) {
    return "warning RobotInputSignal contained " + std::to_string(events) + " control events, but targets had " +
           std::to_string(targets) + " control events targets - will not propagate control event signals!";
}

// One split signal: its class, its target's name and its value.
using Split = std::tuple<std::string, std::string, std::variant<double, bool>>;

// Turns split signals into tuples that can be compared. A signal of any other class becomes
// ("other", "", false), so an unexpected class shows as a mismatch in the expected list.
std::vector<Split> describe(const std::vector<std::shared_ptr<PS::InputSignal>>& signals) {
    std::vector<Split> out;
    for (const auto& signal : signals) {
        if (auto real = std::dynamic_pointer_cast<PS::RealInputSignal>(signal)) {
            out.emplace_back("Real", real->target()->getName(), real->value());
        } else if (auto flag = std::dynamic_pointer_cast<PS::BoolInputSignal>(signal)) {
            out.emplace_back("Bool", flag->target()->getName(), flag->value());
        } else {
            out.emplace_back("other", "", false);
        }
    }
    return out;
}

// The three targets give two value targets (A and C) and one event target (B). Values go to the
// value targets in list order, and events go to the event targets. In the result, the Real signals
// come before the Bool ones. If one kind's count is wrong, that kind is dropped with a warning and
// the other kind still splits; values are checked before events.
TEST(RobotInputProcess, SplitsValuesAndEventsOntoTheirTargetsOrWarnsPerKind) {
    struct Case {
        const char* what;
        std::vector<double> values;
        std::vector<bool> events;
        std::vector<Split> expected;
        std::vector<std::string> warnings;
    };
    // Example: in "too few values", one value meets two value targets. valuesWarning(1, 2) is
    // logged and only the Bool for B is left.
    const std::vector<Case> cases = {
        {"both counts match", {0.5, 2.0}, {true}, {{"Real", "A", 0.5}, {"Real", "C", 2.0}, {"Bool", "B", true}}, {}},
        {"too few values", {0.5}, {true}, {{"Bool", "B", true}}, {valuesWarning(1, 2)}},
        {"too many values", {0.5, 2.0, 3.0}, {false}, {{"Bool", "B", false}}, {valuesWarning(3, 2)}},
        {"no events", {0.5, 2.0}, {}, {{"Real", "A", 0.5}, {"Real", "C", 2.0}}, {eventsWarning(0, 1)}},
        {"both wrong, values first", {}, {true, false}, {}, {valuesWarning(0, 2), eventsWarning(2, 1)}},
    };
    auto input = robotInput({port("A", kTypes.Angle()), port("B", kTypes.Boolean()), port("C", kTypes.Torque1D())});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture per case, so each case compares only its own messages. Its destructor
        // puts back the previous default logger.
        LogCapture log;
        const auto result = input->process(RS::RobotInputSignal::create(c.values, c.events, nullptr));
        EXPECT_EQ(describe(result), c.expected);
        EXPECT_EQ(log.lines(), c.warnings);
    }
    // The targets are shared with the robot input, not copied.
    const auto result = input->process(RS::RobotInputSignal::create({0.5, 2.0}, {true}, nullptr));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1]->target(), input->targets()[2]);
    EXPECT_EQ(result[2]->target(), input->targets()[1]);
}

// Percentage, Integer and raw code 0 all count as value targets. Three values give three Real
// signals in order. No events warning is logged, because zero events match zero event targets.
TEST(RobotInputProcess, EveryTypeButBooleanIsAValueTarget) {
    LogCapture log;
    auto input = robotInput({port("P", kTypes.Percentage()), port("I", kTypes.Integer()), port("U", 0)});
    const auto result = input->process(RS::RobotInputSignal::create({1.0, 2.0, 3.0}, {}, nullptr));
    EXPECT_EQ(describe(result), (std::vector<Split>{{"Real", "P", 1.0}, {"Real", "I", 2.0}, {"Real", "U", 3.0}}));
    EXPECT_TRUE(log.lines().empty());
}

// A null signal, a signal that is not a RobotInputSignal, and no targets with no values all give
// an empty list. None of them logs anything, since zero values against zero targets is not a
// mismatch.
TEST(RobotInputProcess, NothingToSplitGivesAnEmptyListWithoutMessage) {
    LogCapture log;
    auto input = robotInput({port("A", kTypes.Angle())});
    EXPECT_TRUE(input->process(nullptr).empty());
    EXPECT_TRUE(input->process(PS::RealInputSignal::create(1.0, nullptr)).empty());
    EXPECT_TRUE(robotInput({})->process(RS::RobotInputSignal::create({}, {}, nullptr)).empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(RobotInputProcess, EmptyTargetsAndValuesAreNotPaired) {
    {
        // A target of another class is stored as an empty element: it has no
        // type, so no signal can be placed.
        LogCapture log;
        // The RealValue still takes a slot, so targets() has three entries. One empty target stops
        // the whole split, and even the matching event for B is not sent.
        auto input = robotInput({port("A", kTypes.Angle()), make<PS::RealValue>(), port("B", kTypes.Boolean())});
        ASSERT_EQ(input->targets().size(), 3u);
        EXPECT_TRUE(input->process(RS::RobotInputSignal::create({1.0}, {true}, nullptr)).empty());
        EXPECT_EQ(log.lines(), (std::vector<std::string>{
                                   "warning RobotInput arm_in has an empty target - will not propagate any signal!"}));
    }
    {
        // A value element of another class is empty: a count mismatch of the values only.
        LogCapture log;
        auto input = robotInput({port("A", kTypes.Angle()), port("B", kTypes.Boolean())});
        // Built field by field instead of through create, so that a Value of the wrong class can
        // be stored.
        auto signal = make<RS::RobotInputSignal>();
        setList(signal, "values", {make<PS::Value>()});
        signal->setDynamic("control_events", Any(AnyVector{Any(true)}));
        EXPECT_EQ(describe(input->process(signal)), (std::vector<Split>{{"Bool", "B", true}}));
        // The message reports one value and one value target, yet the values are still dropped:
        // the empty element counts in the size but is not paired.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{valuesWarning(1, 1)}));
    }
}

// ---- output gathering

std::shared_ptr<PS::ValueOutputSignal> reading(const std::shared_ptr<PS::Value>& value, const std::string& from) {
    // Each call makes a new Output named `from`, so matching can only go by name, not by identity.
    return PS::ValueOutputSignal::create(value, source(from));
}

// As the gathering test shows, a sensor's result is named by its reference_id when that is set
// ("camera"), and by the sensor's name otherwise ("s2", "s3").
std::shared_ptr<RS::Sensor> sensor(const std::string& name, const std::string& reference_id,
                                   const std::vector<ObjectPtr>& outputs) {
    auto made = make<RS::Sensor>(name);
    made->setDynamic("reference_id", Any(std::string(reference_id)));
    setList(made, "outputs", outputs);
    return made;
}

std::vector<std::pair<std::string, std::vector<std::shared_ptr<PS::Value>>>> sensorValues(
    const std::shared_ptr<RS::RobotOutputSignal>& signal) {
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<PS::Value>>>> out;
    // Flattens each SensorValues into a name and its value list, so results can be compared in
    // order.
    for (const auto& values : signal->sensor_values()) out.emplace_back(values->name(), values->values());
    return out;
}

// Readings are gathered per joint source type, in the order of the signal list: angles 0.1 and
// then 0.2, both from j1. The j4 source has an unsupported type and logs an error even though no
// signal comes from it. Signals from "nobody" and signals without a source are dropped silently.
TEST(RobotOutputProcess, GathersSignalsBySourceName) {
    auto robot_output = make<RS::RobotOutput>("arm_out");
    setList(robot_output, "joint_sources",
            {source("j1", kTypes.Angle()), source("j2", kTypes.AngularVelocity1D()), source("j3", kTypes.Torque1D()),
             source("j4", kTypes.Position1D())});
    setList(robot_output, "object_sources", {source("grip")});
    setList(robot_output, "sensors",
            {sensor("s1", "camera", {source("grip"), source("lamp")}), sensor("s2", "", {}),
             sensor("s3", "", {source("grip")})});

    // Kept so that object and sensor values can be compared by pointer: the same Value object is
    // passed on to the object list and to each sensor output named "grip".
    auto grip_value = PS::AngleValue::create(7.0);
    auto plain = make<PS::OutputSignal>();
    set(plain, "source", source("lamp"));
    // The plain OutputSignal from "lamp" matches s1's "lamp" output. It logs the "not a
    // ValueOutputSignal" error and adds nothing to s1.
    const std::vector<std::shared_ptr<PS::OutputSignal>> signals = {
        reading(PS::AngleValue::create(0.1), "j1"),
        reading(PS::Torque1DValue::create(5.0), "j3"),
        reading(PS::AngleValue::create(0.2), "j1"),
        reading(PS::AngularVelocity1DValue::create(0.3), "j2"),
        reading(grip_value, "grip"),
        reading(PS::AngleValue::create(9.0), "nobody"),
        plain,
        make<PS::OutputSignal>(),  // without a source: matches nothing
    };
    auto result_source = source("robot");

    LogCapture log;
    // The returned signal carries result_source as its source; the cast checks that it is a
    // RobotOutputSignal.
    auto result = std::dynamic_pointer_cast<RS::RobotOutputSignal>(robot_output->process(result_source, signals));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->angles(), (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(result->angular_velocities(), (std::vector<double>{0.3}));
    EXPECT_EQ(result->torques(), (std::vector<double>{5.0}));
    EXPECT_EQ(result->object_values(), (std::vector<std::shared_ptr<PS::Value>>{grip_value}));
    using Values = std::vector<std::shared_ptr<PS::Value>>;
    EXPECT_EQ(sensorValues(result), (std::vector<std::pair<std::string, Values>>{
                                        {"camera", {grip_value}}, {"s2", {}}, {"s3", {grip_value}}}));
    EXPECT_EQ(result->source(), result_source);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error Unsupported named source j4 in RobotOutput arm_out",
                                                     "error Signal from lamp is not a ValueOutputSignal"}));
}

// An unnamed RobotOutput with no sources and no signals still returns a RobotOutputSignal, with
// every list empty and the given source.
TEST(RobotOutputProcess, NothingGatheredStillGivesASignal) {
    LogCapture log;
    auto output = source("robot");
    auto result = std::dynamic_pointer_cast<RS::RobotOutputSignal>(make<RS::RobotOutput>()->process(output, {}));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->angles().empty() && result->angular_velocities().empty() && result->torques().empty());
    EXPECT_TRUE(result->object_values().empty() && result->sensor_values().empty());
    EXPECT_EQ(result->source(), output);
    EXPECT_TRUE(log.lines().empty());
}

// Wrong-class elements are empty entries in every list. Empty sources are skipped, but the empty
// sensor still leaves a result named "" with no values. So the sensor results follow the sensors
// list one for one. The null signal and the signal without a source are skipped without a message.
TEST(RobotOutputProcess, EmptyElementsAreSkippedAndEachSensorLeavesOneResult) {
    auto robot_output = make<RS::RobotOutput>("arm_out");
    // Elements of another class are stored as empty elements.
    setList(robot_output, "joint_sources", {make<PS::Input>(), source("j1", kTypes.Angle())});
    setList(robot_output, "object_sources", {make<PS::Input>(), source("o1")});
    setList(robot_output, "sensors", {make<PS::Output>(), sensor("s1", "", {make<PS::Input>(), source("o1")})});
    // A matching signal with a null value reaches both the object sources and s1's "o1" output.
    auto empty_value = reading(nullptr, "o1");
    const std::vector<std::shared_ptr<PS::OutputSignal>> signals = {
        nullptr, make<PS::OutputSignal>(), reading(PS::AngleValue::create(1.0), "j1"), empty_value};

    LogCapture log;
    auto result = std::dynamic_pointer_cast<RS::RobotOutputSignal>(robot_output->process(nullptr, signals));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->angles(), (std::vector<double>{1.0}));
    // A matching signal without value passes on an empty value.
    EXPECT_EQ(result->object_values(), (std::vector<std::shared_ptr<PS::Value>>{nullptr}));
    using Values = std::vector<std::shared_ptr<PS::Value>>;
    EXPECT_EQ(sensorValues(result), (std::vector<std::pair<std::string, Values>>{{"", {}}, {"s1", {nullptr}}}));
    // A null result source is passed through as it is.
    EXPECT_EQ(result->source(), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

// A joint reading must hold the value class that its source's type asks for. A wrong class, or a
// null value as in the Torque1D case, throws runtime_error naming the expected class.
TEST(RobotOutputProcess, AJointReadingOfTheWrongKindFails) {
    struct Case {
        std::int64_t type;
        std::shared_ptr<PS::Value> value;
        const char* message;
    };
    const std::vector<Case> cases = {
        {kTypes.Angle(), PS::Torque1DValue::create(1.0), "Value is not a Physics::Signals::AngleValue!"},
        {kTypes.AngularVelocity1D(), PS::AngleValue::create(1.0),
         "Value is not a Physics::Signals::AngularVelocity1DValue!"},
        {kTypes.Torque1D(), nullptr, "Value is not a Physics::Signals::Torque1DValue!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto robot_output = make<RS::RobotOutput>();
        setList(robot_output, "joint_sources", {source("j", c.type)});
        // try/catch instead of EXPECT_THROW, so that the exact message text can be checked.
        try {
            robot_output->process(nullptr, {reading(c.value, "j")});
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// create makes new value objects from the numbers but keeps the given target and events.
// from_values and SensorValues::create keep the Value objects they are given. None of the results
// is initialised.
TEST(RobotSignalFactories, MakeNewSignalsThatShareTheGivenObjects) {
    auto target = port("t", kTypes.Angle());
    auto made = RS::RobotInputSignal::create({1.5, 2.0}, {true, false, true}, target);
    EXPECT_EQ(made->target(), target);
    EXPECT_EQ(made->control_events(), (std::vector<bool>{true, false, true}));
    ASSERT_EQ(made->values().size(), 2u);
    // Compares pointers: each number gets its own value object.
    EXPECT_NE(made->values()[0], made->values()[1]);
    EXPECT_EQ(made->values()[0]->value(), 1.5);
    EXPECT_EQ(made->values()[1]->value(), 2.0);
    EXPECT_FALSE(made->isInitialized());

    auto value = PS::AngleValue::create(1.0);
    auto kept = RS::RobotInputSignal::from_values({value}, {}, nullptr);
    // Writing to the original value shows through `kept`, because from_values keeps the object
    // itself.
    value->setDynamic("value", Any(4.0));
    EXPECT_EQ(kept->values()[0]->value(), 4.0);

    auto sensor_values = RS::SensorValues::create("n", {value});
    EXPECT_EQ(sensor_values->name(), "n");
    EXPECT_EQ(sensor_values->values()[0], value);

    // A null entry in the third list is refused with runtime_error.
    EXPECT_THROW(RS::RobotOutputSignal::create({}, {}, {nullptr}, {}, {}, nullptr), std::runtime_error);
}

}  // namespace
