"""The Python surface of kelvo.robotics_native: classes and names, narrowing of
fields across modules, joint data, and the robot signal operations."""
import json

import pytest

from kelvo import core_native as core
from kelvo import drivetrain_native as drivetrain
from kelvo import physics1d_native as physics1d
from kelvo import physics3d_native as physics3d
from kelvo import physics_native as physics
from kelvo import robotics_native as robotics
from kelvo import _robotics_native
from kelvo import testing_native as testing

GROUPS = {
    "Joints": ["Joint", "ActuatedJoint", "FixedJoint", "HingeJoint", "PositionHingeJoint", "VelocityHingeJoint",
               "TorqueHingeJoint", "PrismaticJoint", "FlexibleAngularVelocityJoint", "FlexibleTorqueJoint",
               "JointData", "HingeJointData", "FlexibleJointData", "FlexibleJointDriveTrain",
               "AngularVelocityDriveTrain", "TorqueDriveTrain", "CoupledJointDriveTrain"],
    "EndEffectors": ["VacuumSystem", "ConstantVacuumSystem", "SuctionCup", "SixDofSuctionCup",
                     "SixDofSuctionCupJoint", "SuctionCupElastoDynamics", "VacuumGripper"],
    "Links": ["LinkData", "RigidLink", "RigidBoxLink", "RigidTriMeshLink"],
    "Robots": ["Robot", "SerialManipulatorData", "SixAxisSerialManipulator"],
    "Signals": ["RobotInput", "RobotInputSignal", "RobotOutput", "RobotOutputSignal", "Sensor", "SensorValues"],
}
PROXIES = ["%s_%s" % (group, name) for group, names in GROUPS.items() for name in names]
TYPES = physics.Signals_InputOutputType()


def entries(obj):
    """Declared and dynamic entries as the JSON text lists them."""
    return [k for k in json.loads(obj.toJson(False)) if not k.startswith("__")]


def obj(value):
    return core.Any(value)


def test_every_class_its_list_class_and_the_trait_are_exposed():
    assert len(PROXIES) == 37
    for proxy in PROXIES:
        cls = getattr(robotics, proxy)
        group, name = proxy.split("_", 1)
        assert cls().getTypeList()[-1] == "Kelvo::Robotics::%s::%s" % (group, name)
        assert getattr(robotics, "Robotics_%s_Vector" % proxy).__name__ == "Robotics_%s_Vector" % proxy
        for operation in ("setDynamic", "getDynamic", "callDynamic", "extractObjectFieldsTo", "extractEntriesTo",
                          "triggerOnInit"):
            assert callable(getattr(_robotics_native, "%s_%s" % (proxy, operation)))
    assert callable(_robotics_native.FlexibleJointTrait_drive_train)
    # The trait has a proxy, but no constructor and no list class.
    assert isinstance(robotics.FlexibleJointTrait, type)
    assert not hasattr(robotics, "Robotics_Joints_FlexibleJointTrait_Vector")
    assert not hasattr(_robotics_native, "new_FlexibleJointTrait")
    for name in ("Signals_RobotInput_process", "Signals_RobotOutput_process", "Signals_RobotInputSignal_create",
                 "Signals_RobotInputSignal_from_values", "Signals_RobotOutputSignal_create",
                 "Signals_SensorValues_create"):
        assert callable(getattr(_robotics_native, name))
    # Initialisation is reached only through triggerOnInit.
    assert [name for name in dir(_robotics_native) if name.endswith("on_init")] == []
    # The modules below are imported, never wrapped again.
    assert not hasattr(robotics, "Bodies_RigidBody") and not hasattr(robotics, "Signals_Input")


def test_type_list_runs_through_every_bundle():
    assert robotics.Joints_FlexibleTorqueJoint().getTypeList() == (
        "Kelvo::Core::Object", "Kelvo::Physics::System", "Kelvo::Physics3D::System",
        "Kelvo::Robotics::Joints::Joint", "Kelvo::Robotics::Joints::ActuatedJoint",
        "Kelvo::Robotics::Joints::HingeJoint", "Kelvo::Robotics::Joints::FlexibleTorqueJoint")


@pytest.mark.parametrize("proxy, field, accepted, refused", [
    ("Joints_Joint", "mate", physics3d.Interactions_Lock, None),
    ("Joints_FixedJoint", "mate", physics3d.Interactions_Lock, physics3d.Interactions_Hinge),
    ("Joints_HingeJoint", "mate", physics3d.Interactions_Hinge, physics3d.Interactions_Lock),
    ("Joints_PrismaticJoint", "mate", physics3d.Interactions_Prismatic, physics3d.Interactions_Hinge),
    ("Joints_HingeJoint", "actuator", physics3d.Interactions_TorqueMotor, None),
    ("Joints_PositionHingeJoint", "actuator", physics3d.Interactions_TorsionSpring, physics3d.Interactions_TorqueMotor),
    ("Joints_TorqueHingeJoint", "actuator", physics3d.Interactions_TorqueMotor, drivetrain.TorqueMotor),
    ("Joints_FlexibleTorqueJoint", "actuator", drivetrain.TorqueMotor, physics3d.Interactions_TorqueMotor),
    ("Joints_VelocityHingeJoint", "actuator", physics3d.Interactions_RotationalVelocityMotor,
     physics1d.Interactions_RotationalVelocityMotor),
    ("Joints_FlexibleAngularVelocityJoint", "actuator", physics1d.Interactions_RotationalVelocityMotor,
     physics3d.Interactions_RotationalVelocityMotor),
    ("Links_RigidLink", "contact_geometry", physics3d.Charges_Box, None),
    ("Links_RigidTriMeshLink", "contact_geometry", physics3d.Charges_ExternalTriMeshGeometry, physics3d.Charges_Box),
    ("EndEffectors_SuctionCup", "body", physics3d.Bodies_RigidBody, physics3d.Bodies_Body),
    ("EndEffectors_SixDofSuctionCupJoint", "flexibility",
     physics3d.Interactions_Flexibility_LinearElasticLockFlexibility,
     physics3d.Interactions_Flexibility_DefaultLockFlexibility),
    ("EndEffectors_SixDofSuctionCupJoint", "dissipation", physics3d.Interactions_Dissipation_LockMechanicalDamping,
     physics3d.Interactions_Dissipation_DefaultLockDissipation),
    ("Joints_AngularVelocityDriveTrain", "actuator_input",
     physics1d.Signals_RotationalVelocityMotor1DVelocityInput, drivetrain.Signals_TorqueMotorInput),
    ("Joints_TorqueDriveTrain", "actuator_input", drivetrain.Signals_TorqueMotorInput,
     physics1d.Signals_RotationalVelocityMotor1DVelocityInput),
    ("Robots_SixAxisSerialManipulator", "joint3", robotics.Joints_FlexibleTorqueJoint, robotics.Links_RigidLink),
])
def test_object_fields_keep_only_their_declared_class(proxy, field, accepted, refused):
    holder = getattr(robotics, proxy)()
    value = accepted()
    holder.setDynamic(field, obj(value))
    assert type(getattr(holder, field)()) is accepted
    assert holder.getDynamic(field).asObject().getTypeList() == value.getTypeList()
    if refused is not None:
        holder.setDynamic(field, obj(refused()))
        assert getattr(holder, field)() is None
        assert holder.getDynamic(field).isUndefined()
    with pytest.raises(RuntimeError, match="Any does not represent an Object"):
        holder.setDynamic(field, core.Any(1.0))


def test_narrowed_field_is_empty_in_the_object_fields_too():
    joint = robotics.EndEffectors_SixDofSuctionCupJoint()
    joint.setDynamic("flexibility", obj(physics3d.Interactions_Flexibility_DefaultLockFlexibility()))
    joint.setDynamic("toughness", obj(physics3d.Interactions_Toughness_DefaultLockToughness()))
    found = core.ObjectVector()
    joint.extractObjectFieldsTo(found)
    assert len(found) == 4 and found[2] is None and found[3] is not None
    assert entries(joint) == ["charges", "clearance", "dissipation", "enable_snap", "enabled", "flexibility",
                              "toughness"]


def test_drive_train_is_held_by_the_trait_part():
    joint = robotics.Joints_FlexibleTorqueJoint()
    assert joint.drive_train() is None and robotics.FlexibleJointTrait.drive_train(joint) is None
    train = robotics.Joints_TorqueDriveTrain()
    joint.setDynamic("drive_train", obj(train))
    assert type(joint.drive_train()) is robotics.Joints_TorqueDriveTrain
    assert robotics.FlexibleJointTrait.drive_train(joint).getTypeList() == train.getTypeList()
    joint.setDynamic("drive_train", obj(robotics.Joints_CoupledJointDriveTrain()))
    assert joint.drive_train() is None
    assert entries(joint) == ["actuator", "angle_output", "angular_velocity_output", "drive_train",
                              "kinematically_controlled", "links", "local_transform", "mate", "range",
                              "reference_body"]


def test_arrays_keep_empty_entries_for_other_classes():
    joint = robotics.Joints_Joint()
    joint.setDynamic("links", core.Any(core.AnyVector([obj(robotics.Links_RigidLink()),
                                                       obj(robotics.Links_RigidBoxLink()),
                                                       obj(physics3d.Bodies_RigidBody())])))
    links = joint.links()
    assert type(links).__name__ == "Robotics_Links_RigidLink_Vector"
    assert [type(l).__name__ if l is not None else None for l in links] == ["Links_RigidLink", "Links_RigidBoxLink",
                                                                             None]
    data = robotics.Robots_SerialManipulatorData()
    data.setDynamic("hinge_data", core.Any(core.AnyVector([obj(robotics.Joints_FlexibleJointData()),
                                                           obj(robotics.Joints_JointData())])))
    assert [d is None for d in data.hinge_data()] == [False, True]
    with pytest.raises(RuntimeError, match="Any does not represent an Array"):
        data.setDynamic("hinge_data", core.Any(1.0))
    assert len(data.hinge_data()) == 0


def test_joint_data_takes_ints_as_reals_and_keeps_unknown_keys_dynamic():
    data = robotics.Joints_FlexibleJointData()
    assert data.gear_ratio() == 0.0
    data.setDynamic("gear_ratio", core.Any(3))
    assert data.gear_ratio() == 3.0 and data.getDynamic("gear_ratio").asReal() == 3.0
    with pytest.raises(RuntimeError, match="Any does not represent a Real"):
        data.setDynamic("damping_along_main", core.Any(True))
    data.setDynamic("Damping_along_main", core.Any(1.0))
    assert entries(data)[-1] == "Damping_along_main" and len(entries(data)) == 17
    hinge = robotics.Joints_HingeJointData()
    hinge.setDynamic("gear_ratio", core.Any(2.0))
    assert entries(hinge)[-1] == "gear_ratio" and hinge.getDynamic("gear_ratio").asReal() == 2.0


def test_fresh_objects_list_their_entries_in_byte_order():
    assert entries(robotics.Joints_PrismaticJoint()) == [
        "actuator", "kinematically_controlled", "links", "local_transform", "mate", "range", "reference_body"]
    assert entries(robotics.Links_RigidBoxLink()) == [
        "angular_velocity_world_input", "angular_velocity_world_output", "arrow", "contact_geometry", "end",
        "geometry", "inertia", "is_dynamic", "kinematics", "linear_velocity_world_input",
        "linear_velocity_world_output", "start"]
    manipulator = robotics.Robots_SixAxisSerialManipulator()
    assert entries(manipulator)[0] == "data" and entries(manipulator)[-1] == "reference_body"
    found = core.ObjectVector()
    manipulator.extractObjectFieldsTo(found)
    assert len(found) == 15 and all(f is None for f in found)
    assert entries(robotics.Signals_RobotOutput()) == ["enabled", "joint_sources", "object_sources", "sensors",
                                                      "type"]


# ---- robot signal processing from Python (the exact texts and the name matching
# are checked natively, where objects can be named)


def typed(cls, type_code):
    port = cls()
    port.setDynamic("type", core.Any(type_code))
    return port


def test_input_signal_is_split_onto_value_and_event_targets():
    robot_input = robotics.Signals_RobotInput()
    targets = [typed(physics.Signals_Input, code) for code in (TYPES.Angle(), TYPES.Boolean(), TYPES.Torque1D())]
    robot_input.setDynamic("targets", core.Any(core.AnyVector([obj(t) for t in targets])))
    signal = robotics.Signals_RobotInputSignal.create(core.DoubleVector([0.5, 2.0]), core.BoolVector([True]), None)
    result = robot_input.process(signal)
    assert len(result) == 3
    # A list of another module's class arrives as a tuple of declared-class proxies,
    # so the signals are read through reflection.
    kinds = [(s.getTypeList()[-1], s.target().type(), s.getDynamic("value")) for s in result]
    assert [(k, t) for k, t, _ in kinds] == [
        ("Kelvo::Physics::Signals::RealInputSignal", TYPES.Angle()),
        ("Kelvo::Physics::Signals::RealInputSignal", TYPES.Torque1D()),
        ("Kelvo::Physics::Signals::BoolInputSignal", TYPES.Boolean())]
    assert [kinds[0][2].asReal(), kinds[1][2].asReal(), kinds[2][2].asBool()] == [0.5, 2.0, True]
    assert list(robot_input.process(None)) == []
    assert list(robot_input.process(physics.Signals_RealInputSignal())) == []


def test_input_signal_factories():
    target = physics.Signals_Input()
    made = robotics.Signals_RobotInputSignal.create(core.DoubleVector([1.5, 2.0]), core.BoolVector([True, False, True]),
                                                    target)
    assert list(made.control_events()) == [True, False, True]
    assert [v.value() for v in made.values()] == [1.5, 2.0]
    assert made.target().getTypeList() == target.getTypeList()
    value = physics.Signals_AngleValue.create(1.0)
    kept = robotics.Signals_RobotInputSignal.from_values(physics.Physics_Signals_RealValue_Vector([value]),
                                                         core.BoolVector(), None)
    value.setDynamic("value", core.Any(4.0))
    assert kept.values()[0].value() == 4.0 and kept.target() is None


def test_output_signals_are_gathered_and_wrong_readings_raise():
    robot_output = robotics.Signals_RobotOutput()
    robot_output.setDynamic("joint_sources", core.Any(core.AnyVector([obj(typed(physics.Signals_Output,
                                                                                TYPES.Angle()))])))
    source = physics.Signals_Output()
    angle = physics.Signals_ValueOutputSignal.from_angle(0.25, physics.Signals_Output())
    signals = physics.Physics_Signals_OutputSignal_Vector([angle, physics.Signals_OutputSignal()])
    result = robot_output.process(source, signals)
    assert type(result) is robotics.Signals_RobotOutputSignal
    assert list(result.angles()) == [0.25] and len(result.sensor_values()) == 0
    assert result.source().getTypeList() == source.getTypeList()
    assert robot_output.process(None, physics.Physics_Signals_OutputSignal_Vector()).source() is None

    torque = physics.Signals_ValueOutputSignal.from_torque_1d(1.0, physics.Signals_Output())
    with pytest.raises(RuntimeError, match="Value is not a Physics::Signals::AngleValue!"):
        robot_output.process(source, physics.Physics_Signals_OutputSignal_Vector([torque]))
    empty = physics.Physics_Signals_ValueOutputSignal_Vector()
    with pytest.raises(RuntimeError, match="Value is not a Physics::Signals::Torque1DValue!"):
        robotics.Signals_RobotOutputSignal.create(
            empty, empty, physics.Physics_Signals_ValueOutputSignal_Vector([angle]),
            physics.Physics_Signals_Value_Vector(), robotics.Robotics_Signals_SensorValues_Vector(), None)
    values = robotics.Signals_SensorValues.create("n", physics.Physics_Signals_Value_Vector())
    assert values.name() == "n" and len(values.values()) == 0


# ---- initialisation


def test_manipulator_initialises_its_joints_once():
    arm = robotics.Robots_SixAxisSerialManipulator()
    joints = [robotics.Joints_HingeJoint() for _ in range(6)]
    for number, joint in enumerate(joints, start=1):
        arm.setDynamic("joint%d" % number, obj(joint))
        testing.set_owner(joint, arm)
    listed = robotics.Joints_HingeJoint()
    arm.setDynamic("spares", core.Any(core.AnyVector([obj(listed)])))
    arm.triggerOnInit()
    assert arm.isInitialized() and all(joint.isInitialized() for joint in joints)
    uuids = [joint.getUuid() for joint in joints]
    arm.triggerOnInit()
    assert [joint.getUuid() for joint in joints] == uuids
    # A joint held only in a list is not reached by the manipulator.
    assert not listed.isInitialized()


def test_systems_holding_each_other_initialise_once_each():
    joint = robotics.Joints_FlexibleTorqueJoint()
    train = robotics.Joints_TorqueDriveTrain()
    joint.setDynamic("drive_train", obj(train))
    train.setDynamic("joint", obj(joint))
    testing.set_owner(train, joint)
    joint.triggerOnInit()
    assert joint.isInitialized() and train.isInitialized()
    uuid = train.getUuid()
    train.triggerOnInit()
    joint.triggerOnInit()
    assert train.getUuid() == uuid
