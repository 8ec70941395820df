// Splitting one robot input signal onto the robot's input targets.
#include <kelvo/Physics/Signals/BoolInputSignal.h>
#include <kelvo/Physics/Signals/InputOutputType.h>
#include <kelvo/Physics/Signals/RealInputSignal.h>
#include <kelvo/Physics/Signals/RealValue.h>
#include <kelvo/Robotics/Signals/RobotInput.h>
#include <kelvo/Robotics/Signals/RobotInputSignal.h>

#include <spdlog/spdlog.h>

namespace Kelvo::Robotics::Signals {

using Physics::Signals::Input;
using Physics::Signals::InputSignal;

std::vector<std::shared_ptr<InputSignal>> RobotInput::process(const std::shared_ptr<InputSignal>& signal) const {
    std::vector<std::shared_ptr<InputSignal>> result;
    const auto robot_signal = std::dynamic_pointer_cast<RobotInputSignal>(signal);
    if (!robot_signal) return result;

    // An empty target has no type, so it cannot be classified as a value or an
    // event target; pairing the rest would shift every later value onto the
    // wrong input, so nothing is propagated.
    for (const auto& target : targets_) {
        if (!target) {
            SPDLOG_WARN("RobotInput {} has an empty target - will not propagate any signal!", getName());
            return result;
        }
    }

    const std::int64_t boolean = Physics::Signals::InputOutputType().Boolean();
    std::vector<std::shared_ptr<Input>> value_targets;
    std::vector<std::shared_ptr<Input>> event_targets;
    for (const auto& target : targets_) {
        (target->type() == boolean ? event_targets : value_targets).push_back(target);
    }

    const auto& values = robot_signal->values_;
    // An empty value element carries no number: it counts as a mismatch.
    bool values_complete = values.size() == value_targets.size();
    for (const auto& value : values) values_complete = values_complete && value != nullptr;
    if (values_complete) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            result.push_back(Physics::Signals::RealInputSignal::create(values[i]->value(), value_targets[i]));
        }
    } else {
        SPDLOG_WARN(
            "RobotInputSignal contained {} values, but targets had {} value targets - will not "
            "propagate value signals!",
            values.size(), value_targets.size());
    }

    const auto& events = robot_signal->control_events_;
    if (events.size() == event_targets.size()) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            result.push_back(Physics::Signals::BoolInputSignal::create(events[i], event_targets[i]));
        }
    } else {
        SPDLOG_WARN(
            "RobotInputSignal contained {} control events, but targets had {} control events targets - "
            "will not propagate control event signals!",
            events.size(), event_targets.size());
    }
    return result;
}

}  // namespace Kelvo::Robotics::Signals
