// Initialisation of the robot systems: a manipulator initialises its joints in
// field order, each once; systems that hold each other initialise each once.

#include "RoboticsTestSupport.h"

#include <kelvo/Robotics/Joints/FlexibleTorqueJoint.h>
#include <kelvo/Robotics/Joints/HingeJoint.h>
#include <kelvo/Robotics/Joints/TorqueDriveTrain.h>
#include <kelvo/Robotics/Links/RigidLink.h>
#include <kelvo/Robotics/Robots/SerialManipulatorData.h>
#include <kelvo/Robotics/Robots/SixAxisSerialManipulator.h>

#include <gtest/gtest.h>

using namespace RoboticsTest;
namespace Joints = Kelvo::Robotics::Joints;
namespace Robots = Kelvo::Robotics::Robots;

namespace {

// Notes the object's name when a call of triggerOnInit initialises it, so the
// notes come in the order in which initialisations complete.
template <class Base>
class Recording : public Base {
public:
    explicit Recording(std::vector<std::string>& calls) : calls(calls) {}
    void triggerOnInit() override {
        const bool before = this->isInitialized();
        Base::triggerOnInit();
        if (!before && this->isInitialized()) calls.push_back(this->getName());
    }

private:
    std::vector<std::string>& calls;
};

template <class T>
std::shared_ptr<Recording<T>> recording(std::vector<std::string>& calls, const std::string& name) {
    auto object = std::make_shared<Recording<T>>(calls);
    object->setName(name);
    return object;
}

TEST(RobotInitialisation, ManipulatorInitialisesJointsOneToSixEachOnce) {
    std::vector<std::string> calls;
    auto arm = make<Robots::SixAxisSerialManipulator>("arm");
    // Set out of order, with one joint also held in a dynamic field and one a
    // flexible joint: the order is that of the field names, each joint once.
    for (const char* name : {"joint4", "joint2", "joint6", "joint1", "joint3"}) {
        hold(arm, name, recording<Joints::HingeJoint>(calls, name));
    }
    auto flexible = recording<Joints::FlexibleTorqueJoint>(calls, "joint5");
    auto train = recording<Joints::TorqueDriveTrain>(calls, "joint5.drive_train");
    hold(flexible, "drive_train", train);
    hold(arm, "joint5", flexible);
    set(arm, "again", arm->joint3());
    hold(arm, "data", make<Robots::SerialManipulatorData>("data"));
    hold(arm, "link1", make<Kelvo::Robotics::Links::RigidLink>("link1"));

    arm->triggerOnInit();
    EXPECT_EQ(calls, (std::vector<std::string>{"joint1", "joint2", "joint3", "joint4", "joint5.drive_train", "joint5",
                                               "joint6"}));
    for (const auto& joint :
         {arm->joint1(), arm->joint2(), arm->joint3(), arm->joint4(), arm->joint5(), arm->joint6()}) {
        EXPECT_TRUE(joint->isInitialized()) << joint->getName();
    }
    EXPECT_TRUE(train->isInitialized());
    // Plain members are initialised by evaluation, not by the system.
    EXPECT_FALSE(arm->data()->isInitialized());

    const std::string uuid = arm->getUuid();
    arm->triggerOnInit();
    arm->joint2()->triggerOnInit();
    EXPECT_EQ(calls.size(), 7u);
    EXPECT_EQ(arm->getUuid(), uuid);
}

TEST(RobotInitialisation, SystemsHoldingEachOtherInitialiseEachOnce) {
    std::vector<std::string> calls;
    auto joint = recording<Joints::FlexibleTorqueJoint>(calls, "joint");
    auto train = recording<Joints::TorqueDriveTrain>(calls, "train");
    set(joint, "drive_train", train);
    set(train, "joint", joint);  // the drive train points back at its joint
    auto arm = make<Robots::SixAxisSerialManipulator>("arm");
    set(arm, "joint1", joint);
    set(joint, "robot", arm);  // and the joint at the robot

    joint->triggerOnInit();
    EXPECT_EQ(calls, (std::vector<std::string>{"train", "joint"}));
    for (const auto& system : {ObjectPtr(joint), ObjectPtr(train), ObjectPtr(arm)}) {
        EXPECT_TRUE(system->isInitialized()) << system->getName();
        EXPECT_EQ(system->getUuid().size(), 36u) << system->getName();
    }
}

}  // namespace
