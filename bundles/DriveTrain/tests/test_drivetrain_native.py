"""The Python surface of kelvo.drivetrain_native: its classes and lists under
their Python names, and objects that cross between the modules: joints made
by the Physics3D module in actuators, drive-train components as sources of
signals made by the Physics module."""
import os
import subprocess
import sys
import textwrap

import pytest

from kelvo import _drivetrain_native, core_native, drivetrain_native, physics_native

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


@pytest.mark.parametrize("name", [
    "new_EmpiricalTorqueConverter", "Gear_ratio", "GearBox_forward_gears", "EmpiricalTorqueConverter_getDynamic",
    "VelocityRatioGeometryFactorPair_setDynamic", "TorqueLimitedSlipDifferential_extractEntriesTo",
    "ManualClutch_torque_capacity", "Signals_TorqueMotorInput_motor", "Shaft_input",
])
def test_function_table_names(name):
    assert callable(getattr(_drivetrain_native, name))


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
        # The accessor typed by the trait gives the component's own proxy too.
        component.setDynamic("~tag", Any("mine"))
        assert type(holder.source()) is type(component)
        assert holder.source().getDynamic("~tag").asString() == "mine"
    else:
        assert read.isUndefined()
        assert holder.source() is None


def test_every_port_source_is_the_proxy_of_the_object_it_holds():
    ports = [cls for name, cls in sorted(vars(physics_native).items())
             if name.startswith("Signals_") and isinstance(cls, type) and "source" in vars(cls)
             and issubclass(cls, (physics_native.Signals_Input, physics_native.Signals_Output))]
    components = [cls for name, cls in sorted(vars(drivetrain_native).items())
                  if isinstance(cls, type) and issubclass(cls, core_native.Object) and not name.endswith("_Vector")]
    held = set()
    for port_class in ports:
        for component_class in components:
            port, component = port_class(), component_class()
            port.setDynamic("source", Any(component))
            if port.getDynamic("source").isUndefined():
                assert port.source() is None
            else:
                assert type(port.source()) is component_class, (port_class, component_class)
                held.add(port_class.__name__)
    assert {"Signals_BoolInput", "Signals_BoolOutput", "Signals_FractionInput", "Signals_FractionOutput",
            "Signals_IntOutput", "Signals_Torque1DInput", "Signals_Torque1DOutput",
            "Signals_RelativeVelocity1DOutput"} <= held


# Only the native part of the DriveTrain module is loaded, without its proxy
# classes: a clutch comes back as the nearest class that has a proxy.
NATIVE_ONLY = textwrap.dedent("""\
    from kelvo import _drivetrain_native, core_native, physics_native
    port = physics_native.Signals_BoolInput()
    clutch = _drivetrain_native.new_AutomaticClutch()
    port.setDynamic("source", core_native.Any(clutch))
    # Without its proxy class the handle finds no destructor: it lets go here.
    _drivetrain_native.delete_AutomaticClutch(clutch)
    clutch.disown()
    source = port.source()
    assert isinstance(source, core_native.Object), type(source)
    assert type(source).__module__ in ("kelvo.core_native", "kelvo.physics_native"), type(source)
    assert source.getTypeList()[-1] == "Kelvo::DriveTrain::AutomaticClutch", list(source.getTypeList())
    print("ok")
""")


def test_a_source_whose_module_has_no_proxy_classes_loaded_is_its_nearest_known_class():
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    run = subprocess.run([sys.executable, "-c", NATIVE_ONLY], env=env, capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "ok"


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
