"""The Python surface of kelvo.drivetrain_native: its classes and lists under
their Python names, and objects that cross between the modules: joints made
by the Physics3D module in actuators, drive-train components as sources of
signals made by the Physics module."""
import os
import subprocess
import sys
import textwrap

import pytest

from kelvo import core_native, drivetrain_native, physics_native

CLASSES = {
    "Actuator": "Kelvo::DriveTrain::Actuator",
    "HingeActuator": "Kelvo::DriveTrain::HingeActuator",
    "PrismaticActuator": "Kelvo::DriveTrain::PrismaticActuator",
    "CombustionEngine": "Kelvo::DriveTrain::CombustionEngine",
    "TorqueMotor": "Kelvo::DriveTrain::TorqueMotor",
    "Shaft": "Kelvo::DriveTrain::Shaft",
    "Gear": "Kelvo::DriveTrain::Gear",
    "GearBox": "Kelvo::DriveTrain::GearBox",
    "ManualClutch": "Kelvo::DriveTrain::ManualClutch",
    "AutomaticClutch": "Kelvo::DriveTrain::AutomaticClutch",
    "Differential": "Kelvo::DriveTrain::Differential",
    "TorqueLimitedSlipDifferential": "Kelvo::DriveTrain::TorqueLimitedSlipDifferential",
    "EmpiricalTorqueConverter": "Kelvo::DriveTrain::EmpiricalTorqueConverter",
    "VelocityRatioGeometryFactorPair": "Kelvo::DriveTrain::VelocityRatioGeometryFactorPair",
    "VelocityRatioTorqueMultiplicationPair": "Kelvo::DriveTrain::VelocityRatioTorqueMultiplicationPair",
    "Signals_TorqueConverterPumpTorqueOutput": "Kelvo::DriveTrain::Signals::TorqueConverterPumpTorqueOutput",
    "Signals_TorqueConverterTurbineTorqueOutput": "Kelvo::DriveTrain::Signals::TorqueConverterTurbineTorqueOutput",
    "Signals_TorqueMotorInput": "Kelvo::DriveTrain::Signals::TorqueMotorInput",
}

Any = core_native.Any


def test_every_class_and_list_class_has_its_python_name():
    exposed = {name for name, value in vars(drivetrain_native).items()
               if isinstance(value, type) and issubclass(value, core_native.Object)}
    assert exposed == set(CLASSES)
    for name, qualified in CLASSES.items():
        obj = getattr(drivetrain_native, name)()
        assert obj.getTypeList()[-1] == qualified
        list_class = getattr(drivetrain_native, "DriveTrain_" + name + "_Vector")
        assert [type(item) for item in list_class([obj, obj])] == [type(obj)] * 2


# Run in a fresh interpreter, so that either module can be the first imported.
CROSS_MODULE = textwrap.dedent("""
    import sys
    if sys.argv[1] == "physics3d first":
        from kelvo import physics3d_native, drivetrain_native
    else:
        from kelvo import drivetrain_native, physics3d_native
    from kelvo import core_native
    Any = core_native.Any

    hinge = physics3d_native.Interactions_Hinge()
    hinge.setDynamic("~tag", Any("the hinge"))
    actuator = drivetrain_native.HingeActuator()
    actuator.setDynamic("mate_3d", Any(hinge))
    stored = actuator.mate_3d()
    assert type(stored) is physics3d_native.Interactions_Hinge, type(stored)
    assert stored.getDynamic("~tag").asString() == "the hinge"
    assert actuator.getDynamic("mate_3d").asObject().getDynamic("~tag").asString() == "the hinge"
    fields = core_native.ObjectVector()
    actuator.extractObjectFieldsTo(fields)
    assert [type(f) for f in fields] == [type(None), physics3d_native.Interactions_Hinge]

    # A lock is a mate but no hinge: the actuator drops the hinge it held.
    actuator.setDynamic("mate_3d", Any(physics3d_native.Interactions_Lock()))
    assert actuator.mate_3d() is None and actuator.getDynamic("mate_3d").isUndefined()

    prismatic_actuator = drivetrain_native.PrismaticActuator()
    prismatic_actuator.setDynamic("mate_3d", Any(hinge))
    assert prismatic_actuator.mate_3d() is None
    prismatic_actuator.setDynamic("mate_3d", Any(physics3d_native.Interactions_Prismatic()))
    assert type(prismatic_actuator.mate_3d()) is physics3d_native.Interactions_Prismatic

    # The plain actuator takes any three-dimensional mate, a lock included.
    plain = drivetrain_native.Actuator()
    plain.setDynamic("mate_3d", Any(physics3d_native.Interactions_Lock()))
    assert type(plain.mate_3d()) is physics3d_native.Interactions_Lock
    print("ok")
""")


@pytest.mark.parametrize("order", ["physics3d first", "drivetrain first"])
def test_actuators_recognise_joints_made_by_the_physics3d_module(order):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    run = subprocess.run([sys.executable, "-c", CROSS_MODULE, order], env=env,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "ok"


@pytest.mark.parametrize("signal, source, accepted", [
    ("Signals_FractionInput", "Gear", True),
    ("Signals_IntInput", "Gear", False),
    ("Signals_IntOutput", "GearBox", True),
    ("Signals_FractionOutput", "GearBox", False),
    ("Signals_Torque1DOutput", "ManualClutch", True),
    ("Signals_RelativeVelocity1DOutput", "ManualClutch", True),
    ("Signals_FractionInput", "ManualClutch", True),
    ("Signals_FractionOutput", "ManualClutch", True),
    ("Signals_BoolInput", "ManualClutch", False),
    ("Signals_BoolInput", "AutomaticClutch", True),
    ("Signals_Torque1DInput", "TorqueMotor", True),
    ("Signals_FractionInput", "TorqueMotor", False),
    ("Signals_BoolOutput", "EmpiricalTorqueConverter", True),
])
def test_physics_signals_take_drive_train_components_by_their_traits(signal, source, accepted):
    holder = getattr(physics_native, signal)()
    component = getattr(drivetrain_native, source)()
    holder.setDynamic("source", Any(component))
    read = holder.getDynamic("source")
    if accepted:
        assert type(read.asObject()) is type(component)
    else:
        assert read.isUndefined()


def test_gear_box_ratios_and_converter_pairs_come_back_as_lists():
    box = drivetrain_native.GearBox()
    box.setDynamic("forward_gears", Any(core_native.AnyVector([Any(3.5), Any(2), Any(0.8)])))
    assert list(box.forward_gears()) == [3.5, 2.0, 0.8]
    with pytest.raises(RuntimeError, match="Any does not represent an Int"):
        box.setDynamic("initial_gear", Any(2.0))

    converter = drivetrain_native.EmpiricalTorqueConverter()
    pair = drivetrain_native.VelocityRatioGeometryFactorPair()
    pair.setDynamic("velocity_ratio", Any(1))
    converter.setDynamic("velocity_ratio_geometry_factor_list", Any(core_native.AnyVector(
        [Any(pair), Any(drivetrain_native.VelocityRatioTorqueMultiplicationPair())])))
    pairs = converter.velocity_ratio_geometry_factor_list()
    assert isinstance(pairs, drivetrain_native.DriveTrain_VelocityRatioGeometryFactorPair_Vector)
    assert [p.velocity_ratio() if p is not None else None for p in pairs] == [1.0, None]
