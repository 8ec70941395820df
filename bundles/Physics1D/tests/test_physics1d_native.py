"""The Python surface of kelvo.physics1d_native: its classes and lists under
their Python names, narrowing seen through the proxies, and objects of the
Physics module standing in Physics1D members and the other way round."""
import pytest

from kelvo import core_native, physics_native, physics1d_native

CLASSES = {
    "Bodies_Body": "Kelvo::Physics1D::Bodies::Body",
    "Bodies_Inertia": "Kelvo::Physics1D::Bodies::Inertia",
    "Bodies_Kinematics": "Kelvo::Physics1D::Bodies::Kinematics",
    "Bodies_LinearBody": "Kelvo::Physics1D::Bodies::LinearBody",
    "Bodies_LinearKinematics": "Kelvo::Physics1D::Bodies::LinearKinematics",
    "Bodies_RotationalBody": "Kelvo::Physics1D::Bodies::RotationalBody",
    "Bodies_RotationalKinematics": "Kelvo::Physics1D::Bodies::RotationalKinematics",
    "Charges_MateConnector": "Kelvo::Physics1D::Charges::MateConnector",
    "Charges_LinearConnector": "Kelvo::Physics1D::Charges::LinearConnector",
    "Charges_RotationalConnector": "Kelvo::Physics1D::Charges::RotationalConnector",
    "Interactions_Mate": "Kelvo::Physics1D::Interactions::Mate",
    "Interactions_VelocityMotor": "Kelvo::Physics1D::Interactions::VelocityMotor",
    "Interactions_RotationalVelocityMotor": "Kelvo::Physics1D::Interactions::RotationalVelocityMotor",
    "Signals_RotationalBodyAngleOutput": "Kelvo::Physics1D::Signals::RotationalBodyAngleOutput",
    "Signals_RotationalBodyAngularVelocityOutput": "Kelvo::Physics1D::Signals::RotationalBodyAngularVelocityOutput",
    "Signals_RotationalVelocityMotor1DVelocityInput":
        "Kelvo::Physics1D::Signals::RotationalVelocityMotor1DVelocityInput",
}

Any = core_native.Any


def test_every_class_and_list_class_has_its_python_name():
    exposed = {name for name, value in vars(physics1d_native).items()
               if isinstance(value, type) and issubclass(value, core_native.Object)}
    assert exposed == set(CLASSES)
    for name, qualified in CLASSES.items():
        obj = getattr(physics1d_native, name)()
        assert obj.getTypeList()[-1] == qualified
        list_class = getattr(physics1d_native, "Physics1D_" + name + "_Vector")
        assert [type(item) for item in list_class([obj, obj])] == [type(obj)] * 2


def test_a_rotational_body_refuses_linear_kinematics_and_keeps_rotational_ones():
    body = physics1d_native.Bodies_RotationalBody()
    body.setDynamic("kinematics", Any(physics1d_native.Bodies_LinearKinematics()))
    assert body.kinematics() is None and body.getDynamic("kinematics").isUndefined()
    kinematics = physics1d_native.Bodies_RotationalKinematics()
    kinematics.setDynamic("angle", Any(2))
    body.setDynamic("kinematics", Any(kinematics))
    assert type(body.kinematics()) is physics1d_native.Bodies_RotationalKinematics
    assert body.kinematics().angle() == 2.0
    # None is no kinematics: refused with the reason, and the kinematics stays.
    with pytest.raises(RuntimeError, match="Any does not represent an Object"):
        body.setDynamic("kinematics", Any(None))
    assert body.kinematics().angle() == 2.0
    # A Physics inertia made by the Physics module is not one-dimensional.
    body.setDynamic("inertia", Any(physics_native.Bodies_Inertia()))
    assert body.inertia() is None
    with pytest.raises(RuntimeError, match="Any does not represent an Object"):
        body.setDynamic("inertia", Any(3.0))


def test_mate_charges_come_back_as_a_connector_list_with_empty_entries():
    mate = physics1d_native.Interactions_Mate()
    linear = physics1d_native.Charges_LinearConnector()
    rotational = physics1d_native.Charges_RotationalConnector()
    mate.setDynamic("charges", Any(core_native.AnyVector(
        [Any(linear), Any(physics1d_native.Bodies_Body()), Any(rotational)])))
    charges = mate.charges()
    assert isinstance(charges, physics1d_native.Physics1D_Charges_MateConnector_Vector)
    assert [type(c) for c in charges] == [
        physics1d_native.Charges_LinearConnector, type(None), physics1d_native.Charges_RotationalConnector]
    with pytest.raises(RuntimeError, match="Any does not represent an Array"):
        mate.setDynamic("charges", Any(1.0))
    assert len(mate.charges()) == 0


@pytest.mark.parametrize("motor, accepted", [
    (physics1d_native.Interactions_RotationalVelocityMotor, True),
    (physics1d_native.Interactions_VelocityMotor, False),
])
def test_a_physics_torque_output_takes_only_the_rotational_motor_as_source(motor, accepted):
    output = physics_native.Signals_Torque1DOutput()
    source = motor()
    source.setDynamic("desired_speed", Any(4))
    output.setDynamic("source", Any(source))
    read = output.getDynamic("source")
    if accepted:
        back = read.asObject()
        assert type(back) is motor and back.desired_speed() == 4.0
    else:
        assert read.isUndefined()
