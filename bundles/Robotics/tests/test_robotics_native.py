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


def named(cls, name, **fields):
    made = cls()
    made.setName(name)
    for key, value in fields.items():
        made.setDynamic(key, core.Any(value))
    return made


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
    for name in ("Signals_RobotInput_process", "Signals_RobotOutput_process", "Signals_RobotInputSignal_create",
                 "Signals_RobotInputSignal_from_values", "Signals_RobotOutputSignal_create",
                 "Signals_SensorValues_create"):
        assert callable(getattr(_robotics_native, name))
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


# ---- robot input processing


def typed_input(name, type_code):
    port = physics.Signals_Input()
    port.setName(name)
    port.setDynamic("type", core.Any(type_code))
    return port


def split(targets, values, events):
    robot_input = robotics.Signals_RobotInput()
    robot_input.setDynamic("targets", core.Any(core.AnyVector([obj(t) for t in targets])))
    signal = robotics.Signals_RobotInputSignal.create(core.DoubleVector(values), core.BoolVector(events), None)
    return list(robot_input.process(signal))


def described(signals):
    return [(type(s).__name__, s.target().getName(), s.value()) for s in signals]


@pytest.mark.parametrize("values, events, expected, warnings", [
    ([0.5, 2.0], [True],
     [("Signals_RealInputSignal", "A", 0.5), ("Signals_RealInputSignal", "C", 2.0),
      ("Signals_BoolInputSignal", "B", True)], []),
    ([0.5], [True], [("Signals_BoolInputSignal", "B", True)],
     ["RobotInputSignal contained 1 values, but targets had 2 value targets - will not propagate value signals!"]),
    ([0.5, 2.0], [], [("Signals_RealInputSignal", "A", 0.5), ("Signals_RealInputSignal", "C", 2.0)],
     ["RobotInputSignal contained 0 control events, but targets had 1 control events targets - will not "
      "propagate control event signals!"]),
    ([], [], [],
     ["RobotInputSignal contained 0 values, but targets had 2 value targets - will not propagate value signals!",
      "RobotInputSignal contained 0 control events, but targets had 1 control events targets - will not "
      "propagate control event signals!"]),
])
def test_input_signal_is_split_onto_value_and_event_targets(capfd, values, events, expected, warnings):
    targets = [typed_input("A", TYPES.Angle()), typed_input("B", TYPES.Boolean()), typed_input("C", TYPES.Torque1D())]
    result = split(targets, values, events)
    assert described(result) == expected
    logged = [line for line in capfd.readouterr().out.splitlines() if "RobotInputSignal contained" in line]
    assert len(logged) == len(warnings)
    for line, warning in zip(logged, warnings):
        assert "warn" in line and line.endswith(warning)


def test_input_processing_refuses_what_it_cannot_pair(capfd):
    robot_input = robotics.Signals_RobotInput()
    assert list(robot_input.process(None)) == []
    assert list(robot_input.process(physics.Signals_RealInputSignal())) == []
    # Every type but Boolean is a value target.
    assert described(split([typed_input("P", TYPES.Percentage()), typed_input("I", TYPES.Integer())], [1, 2], [])) == [
        ("Signals_RealInputSignal", "P", 1.0), ("Signals_RealInputSignal", "I", 2.0)]
    # An empty target cannot be classified: nothing is propagated.
    robot_input.setDynamic("targets", core.Any(core.AnyVector([obj(typed_input("A", TYPES.Angle())),
                                                               obj(physics.Signals_RealValue())])))
    signal = robotics.Signals_RobotInputSignal.create(core.DoubleVector([1.0]), core.BoolVector(), None)
    assert list(robot_input.process(signal)) == []
    assert "empty target" in capfd.readouterr().out
    # An empty value element counts as a count mismatch.
    robot_input.setDynamic("targets", core.Any(core.AnyVector([obj(typed_input("A", TYPES.Angle()))])))
    holed = robotics.Signals_RobotInputSignal()
    holed.setDynamic("values", core.Any(core.AnyVector([obj(physics.Signals_IntValue())])))
    assert list(robot_input.process(holed)) == []
    assert "contained 1 values, but targets had 1 value targets" in capfd.readouterr().out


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


# ---- robot output processing


def output(name, type_code=None):
    port = physics.Signals_Output()
    port.setName(name)
    if type_code is not None:
        port.setDynamic("type", core.Any(type_code))
    return port


def reading(source_name, value):
    return physics.Signals_ValueOutputSignal.create(value, output(source_name))


def gather(robot_output, signals, source=None):
    return robot_output.process(source, physics.Physics_Signals_OutputSignal_Vector(signals))


def test_output_signals_are_gathered_by_source_name(capfd):
    robot_output = named(robotics.Signals_RobotOutput, "arm_out")
    sources = [output("j1", TYPES.Angle()), output("j2", TYPES.AngularVelocity1D()), output("j3", TYPES.Torque1D()),
               output("j4", TYPES.Position1D())]
    robot_output.setDynamic("joint_sources", core.Any(core.AnyVector([obj(s) for s in sources])))
    robot_output.setDynamic("object_sources", core.Any(core.AnyVector([obj(output("grip"))])))
    with_id = named(robotics.Signals_Sensor, "s1", reference_id="camera")
    with_id.setDynamic("outputs", core.Any(core.AnyVector([obj(output("grip")), obj(output("lamp"))])))
    without_id = named(robotics.Signals_Sensor, "s2")
    robot_output.setDynamic("sensors", core.Any(core.AnyVector([obj(with_id), obj(without_id)])))
    flag = physics.Signals_BoolValue.create(True)
    signals = [reading("j1", physics.Signals_AngleValue.create(0.1)), reading("j3", physics.Signals_Torque1DValue.create(5)),
               reading("j1", physics.Signals_AngleValue.create(0.2)), reading("grip", flag),
               reading("nobody", physics.Signals_AngleValue.create(9)), physics.Signals_OutputSignal(),
               named(physics.Signals_OutputSignal, "plain", source=output("lamp"))]
    source = output("robot")
    result = gather(robot_output, signals, source)
    assert type(result) is robotics.Signals_RobotOutputSignal
    assert list(result.angles()) == [0.1, 0.2] and list(result.angular_velocities()) == [] and list(
        result.torques()) == [5.0]
    assert [v.value() for v in result.object_values()] == [True]
    assert [(s.name(), len(s.values())) for s in result.sensor_values()] == [("camera", 1), ("s2", 0)]
    assert result.source().getName() == "robot"
    out = capfd.readouterr().out
    assert "Unsupported named source j4 in RobotOutput arm_out" in out
    assert "Signal from lamp is not a ValueOutputSignal" in out


def test_output_processing_survives_empty_elements_and_fails_on_wrong_values():
    robot_output = robotics.Signals_RobotOutput()
    result = gather(robot_output, [])
    assert result.source() is None and len(result.sensor_values()) == 0
    robot_output.setDynamic("sensors", core.Any(core.AnyVector([obj(physics.Signals_Output())])))
    robot_output.setDynamic("joint_sources", core.Any(core.AnyVector([obj(robotics.Signals_Sensor())])))
    result = gather(robot_output, [physics.Signals_OutputSignal()])
    assert [(s.name(), len(s.values())) for s in result.sensor_values()] == [("", 0)]
    robot_output.setDynamic("joint_sources", core.Any(core.AnyVector([obj(output("j1", TYPES.Angle()))])))
    with pytest.raises(RuntimeError, match="Value is not a Physics::Signals::AngleValue!"):
        gather(robot_output, [reading("j1", physics.Signals_Torque1DValue.create(1.0))])
    with pytest.raises(RuntimeError, match="Value is not a Physics::Signals::Torque1DValue!"):
        robotics.Signals_RobotOutputSignal.create(
            physics.Physics_Signals_ValueOutputSignal_Vector(), physics.Physics_Signals_ValueOutputSignal_Vector(),
            physics.Physics_Signals_ValueOutputSignal_Vector([reading("t", physics.Signals_AngleValue.create(1.0))]),
            physics.Physics_Signals_Value_Vector(), robotics.Robotics_Signals_SensorValues_Vector(), None)
    values = robotics.Signals_SensorValues.create("n", physics.Physics_Signals_Value_Vector())
    assert values.name() == "n" and len(values.values()) == 0
