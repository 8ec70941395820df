"""The Python surface of kelvo.physics_native: the proxy and list classes, the
function table, reflection of every class, the factories and conversions, and
objects crossing between the Physics, Math and core modules."""
import json

import pytest

from kelvo import core_native, math_native, physics_native
from kelvo import _physics_native

REAL_KINDS = ["AngleValue", "AngularVelocity1DValue", "DistanceValue", "Force1DValue", "FractionValue",
              "Torque1DValue", "Velocity1DValue"]
VECTOR_KINDS = ["Acceleration3DValue", "AngularAcceleration3DValue", "AngularVelocity3DValue", "Force3DValue",
                "Position3DValue", "RPYvalue", "Torque3DValue", "Velocity3DValue"]
TYPED_INPUTS = ["BoolInput", "FractionInput", "IntInput", "Torque1DInput"]
TYPED_OUTPUTS = ["BoolOutput", "FractionOutput", "IntOutput", "LinearVelocity1DOutput", "Position1DOutput",
                 "RelativeVelocity1DOutput", "Torque1DOutput"]
DISSIPATION = ["DefaultDissipation", "DefaultFriction", "AsymmetricLimitFriction", "ConstantLimitFriction",
               "DefaultDryFriction", "DefaultViscous", "DryBoxFriction", "DryConeFriction", "DryScaleBoxFriction",
               "DryConstantNormalForceFriction", "DryDepthScaledConstantNormalForceFriction",
               "ConstraintRelaxationTimeDamping", "MechanicalDamping"]

# Python name -> fully qualified class, for every model class of the bundle.
CLASSES = {name.replace("::", "_"): "Kelvo::Physics::" + name for name in
           ["Bodies::Inertia", "Bodies::Kinematics", "Bodies::Body", "Charges::Charge", "Charges::ContactGeometry",
            "Charges::Material", "Charges::LinearElasticMaterial", "Interactions::Interaction",
            "Interactions::Interaction1DOF", "KinematicLock", "System",
            "Interactions::Adhesion::DefaultAdhesion", "Interactions::Adhesion::ConstantForceAdhesion",
            "Interactions::Clearance::DefaultClearance", "Interactions::Clearance::ConstantAngleClearance",
            "Interactions::Clearance::ConstantDistanceClearance",
            "Interactions::Flexibility::DefaultFlexibility", "Interactions::Flexibility::LinearElastic",
            "Interactions::Flexibility::Rigid", "Interactions::SurfaceContact::PatchElasticity",
            "Interactions::SurfaceContact::PointwiseElasticity", "Interactions::SurfaceContact::Model",
            "Interactions::Toughness::DefaultToughness", "Interactions::Toughness::ThresholdFracture",
            "Interactions::Toughness::ThresholdPlastic", "Interactions::Toughness::ThresholdPlasticFracture",
            "Interactions::Toughness::Unbreakable"]
           + ["Interactions::Dissipation::" + n for n in DISSIPATION]
           + ["Signals::" + n for n in ["Value", "RealValue", "Vec3Value", "BoolValue", "IntValue", "InputOutputType",
                                        "Input", "Output", "InputSignal", "BoolInputSignal", "IntInputSignal",
                                        "RealInputSignal", "Vec3InputSignal", "OutputSignal", "ValueOutputSignal"]
              + REAL_KINDS + VECTOR_KINDS + TYPED_INPUTS + TYPED_OUTPUTS]}

TRAITS = [port + "Trait" for port in TYPED_INPUTS + TYPED_OUTPUTS]
CODES = ["Position1D", "Position3D", "RPY", "Angle", "Velocity1D", "Velocity3D", "AngularVelocity1D",
         "AngularVelocity3D", "Torque1D", "Torque3D", "Force1D", "Force3D", "Acceleration3D",
         "AngularAcceleration3D", "Boolean", "Percentage", "Composite", "Integer"]


def model_classes():
    return [value for value in vars(physics_native).values()
            if isinstance(value, type) and issubclass(value, core_native.Object) and value is not core_native.Object]


def field_names(obj):
    keys = list(json.loads(obj.toJson(False)).keys())
    assert keys[:3] == ["__name", "__uuid", "__type_list"]
    return keys[3:]


def test_every_class_has_its_proxy_and_list_class_and_no_trait_has_one():
    assert len(CLASSES) == 81
    assert sorted(cls.__name__ for cls in model_classes()) == sorted(CLASSES)
    for name in CLASSES:
        assert getattr(physics_native, "Physics_%s_Vector" % name).__name__ == "Physics_%s_Vector" % name
    for trait in TRAITS:
        assert not hasattr(physics_native, trait)
        assert not hasattr(physics_native, "Signals_" + trait)


@pytest.mark.parametrize("name", [
    "Bodies_Body_inertia", "Charges_Material_density", "Interactions_Interaction_charges",
    "Interactions_Interaction1DOF_max_effort", "KinematicLock_bodies",
    "Interactions_Dissipation_DefaultDryFriction_coefficient", "Interactions_SurfaceContact_Model_material_1",
    "Signals_InputOutputType_Position1D", "Signals_InputOutputType_Integer", "Signals_Input_reference_id",
    "Signals_Output_enabled", "Signals_Torque1DOutput_source", "Signals_RealValue_value", "Signals_RPYvalue_create",
    "Signals_BoolInputSignal_create", "Signals_ValueOutputSignal_from_rpy", "Signals_ValueOutputSignal_is_real",
    "Signals_ValueOutputSignal_as_fraction", "Signals_Input_type", "Signals_Output_type", "new_Signals_AngleValue",
    "Signals_AngleValue_setDynamic", "Signals_AngleValue_getDynamic", "Signals_AngleValue_callDynamic",
    "Signals_AngleValue_extractObjectFieldsTo", "Signals_AngleValue_extractEntriesTo",
    "Signals_AngleValue_triggerOnInit", "System_setDynamic", "KinematicLock_extractEntriesTo",
])
def test_function_table_names(name):
    assert callable(getattr(_physics_native, name))


@pytest.mark.parametrize("cls", model_classes(), ids=lambda c: c.__name__)
def test_reflection_of_every_class(cls):
    obj = cls()
    types = obj.getTypeList()
    assert types[0] == "Kelvo::Core::Object" and types[-1] == CLASSES[cls.__name__]
    fields = field_names(obj)
    assert fields == sorted(fields)
    for field in fields:
        value = getattr(obj, field)()
        dynamic = obj.getDynamic(field)
        if value is None:
            assert dynamic.isUndefined()
        elif isinstance(value, (bool, int, float, str)):
            expected = CODES.index(field) + 1 if cls.__name__ == "Signals_InputOutputType" else type(value)()
            assert value == expected
        else:
            assert len(value) == 0 and len(dynamic.asArray()) == 0
    obj.setDynamic("~extra", core_native.Any(True))
    assert field_names(obj) == fields + ["~extra"]
    assert obj.callDynamic("value", core_native.AnyVector()).isUndefined()
    holder = core_native.Object()
    holder.setDynamic("held", core_native.Any(obj))
    back = holder.getDynamic("held").asObject()
    assert type(back) is cls and back.getTypeList() == types
    items = getattr(physics_native, "Physics_%s_Vector" % cls.__name__)([obj, obj])
    assert [type(item) for item in items] == [cls, cls]


def test_array_fields_come_as_list_classes_and_are_replaced_whole():
    interaction = physics_native.Interactions_Interaction1DOF()
    charge, body = physics_native.Charges_Charge(), physics_native.Bodies_Body()
    geometry = physics_native.Charges_ContactGeometry()
    interaction.setDynamic("charges", core_native.Any(core_native.AnyVector(
        [core_native.Any(charge), core_native.Any(body), core_native.Any(geometry)])))
    charges = interaction.charges()
    assert isinstance(charges, physics_native.Physics_Charges_Charge_Vector)
    assert [type(c) for c in charges] == [physics_native.Charges_Charge, type(None),
                                          physics_native.Charges_ContactGeometry]
    with pytest.raises(RuntimeError, match="^Any does not represent an Array$"):
        interaction.setDynamic("charges", core_native.Any(1.0))
    assert len(interaction.charges()) == 0
    lock = physics_native.KinematicLock()
    with pytest.raises(RuntimeError, match="^Any does not represent an Object$"):
        lock.setDynamic("bodies", core_native.Any(core_native.AnyVector([core_native.Any(body),
                                                                          core_native.Any(2.0)])))
    assert isinstance(lock.bodies(), physics_native.Physics_Bodies_Body_Vector)
    assert [type(b) for b in lock.bodies()] == [physics_native.Bodies_Body]


def test_value_factories_hold_their_argument():
    for name in REAL_KINDS:
        value = getattr(physics_native, "Signals_" + name).create(0.5)
        assert type(value) is getattr(physics_native, "Signals_" + name) and value.value() == 0.5
    assert physics_native.Signals_BoolValue.create(True).value() is True
    assert physics_native.Signals_IntValue.create(-(2 ** 62)).value() == -(2 ** 62)
    v = math_native.Vec3.from_xyz(1, 2, 3)
    for name in VECTOR_KINDS:
        value = getattr(physics_native, "Signals_" + name).create(v)
        assert type(value.value()) is math_native.Vec3 and value.value().z() == 3.0
        # No vector is accepted as the empty pointer, and comes back as None.
        assert getattr(physics_native, "Signals_" + name).create(None).value() is None


FROM = {"angle": 0.5, "angular_velocity_1d": 1.5, "distance": 2.5, "force_1d": 3.5, "velocity_1d": 4.5,
        "torque_1d": 5.5, "fraction": 0.25, "int": 3, "bool": True}
AS_VECTORS = ["acceleration_3d", "angular_acceleration_3d", "angular_velocity_3d", "force_3d", "torque_3d",
              "velocity_3d", "position_3d", "rpy"]
VALUE_CLASS = {"angle": "AngleValue", "angular_velocity_1d": "AngularVelocity1DValue", "distance": "DistanceValue",
               "force_1d": "Force1DValue", "velocity_1d": "Velocity1DValue", "torque_1d": "Torque1DValue",
               "fraction": "FractionValue", "int": "IntValue", "bool": "BoolValue",
               "acceleration_3d": "Acceleration3DValue", "angular_acceleration_3d": "AngularAcceleration3DValue",
               "angular_velocity_3d": "AngularVelocity3DValue", "force_3d": "Force3DValue",
               "torque_3d": "Torque3DValue", "velocity_3d": "Velocity3DValue", "position_3d": "Position3DValue",
               "rpy": "RPYvalue", "real": "RealValue", "vec3": "Vec3Value"}


@pytest.mark.parametrize("kind", list(FROM) + AS_VECTORS)
def test_output_signal_factories_and_conversions(kind):
    Signal = physics_native.Signals_ValueOutputSignal
    port = physics_native.Signals_Torque1DOutput()
    v = math_native.Vec3.from_xyz(1, 2, 3)
    quantity = v if kind in AS_VECTORS else FROM[kind]
    signal = getattr(Signal, "from_" + ("rpy" if kind == "rpy" else kind))(quantity, port)
    assert type(signal) is Signal
    assert type(signal.source()) is physics_native.Signals_Torque1DOutput
    assert type(signal.value()) is getattr(physics_native, "Signals_" + VALUE_CLASS[kind])
    real = kind in FROM and kind not in ("int", "bool")
    assert signal.is_real() is real
    for conversion in VALUE_CLASS:
        passes = conversion == kind or (conversion == "real" and real) or (conversion == "vec3" and kind in AS_VECTORS)
        if passes:
            result = getattr(signal, "as_" + conversion)()
            if kind in AS_VECTORS:
                assert type(result) is math_native.Vec3 and result.z() == 3.0
            else:
                assert result == quantity and type(result) is type(quantity)
        else:
            with pytest.raises(RuntimeError) as raised:
                getattr(signal, "as_" + conversion)()
            assert str(raised.value) == "Value is not a Physics::Signals::%s!" % VALUE_CLASS[conversion]


def test_shared_vectors_and_empty_arguments():
    Signal = physics_native.Signals_ValueOutputSignal
    v = math_native.Vec3.from_xyz(1, 2, 3)
    signal = Signal.from_position_3d(v, None)
    assert signal.source() is None
    v.setDynamic("x", core_native.Any(9.0))
    assert signal.as_vec3().x() == 9.0
    assert Signal.from_velocity_3d(None, None).as_velocity_3d() is None
    empty = Signal.create(None, None)
    assert empty.value() is None and empty.is_real() is False
    with pytest.raises(RuntimeError, match="^Value is not a Physics::Signals::BoolValue!$"):
        empty.as_bool()
    plain = physics_native.Signals_RealValue()
    plain.setDynamic("value", core_native.Any(2))
    assert Signal.create(plain, None).as_real() == 2.0


def test_input_signal_factories_share_their_target():
    port = physics_native.Signals_Torque1DInput()
    real = physics_native.Signals_RealInputSignal.create(1.5, port)
    assert real.value() == 1.5
    assert type(real.target()) is physics_native.Signals_Torque1DInput
    port.setDynamic("reference_id", core_native.Any("motor"))
    assert real.target().reference_id() == "motor"
    assert real.getDynamic("target").asObject().reference_id() == "motor"
    assert physics_native.Signals_BoolInputSignal.create(True, None).target() is None
    assert physics_native.Signals_IntInputSignal.create(-4, port).value() == -4
    vector = physics_native.Signals_Vec3InputSignal.create(math_native.Vec3.from_xyz(0, 0, 1), port)
    assert type(vector.value()) is math_native.Vec3


def test_math_and_physics_objects_cross_modules_both_ways():
    v = math_native.Vec3.from_xyz(1, 2, 3)
    value = physics_native.Signals_Vec3Value()
    value.setDynamic("value", core_native.Any(v))
    assert type(value.value()) is math_native.Vec3 and value.value().y() == 2.0
    assert type(value.getDynamic("value").asObject()) is math_native.Vec3
    # A Physics value held by a Math-made object's dynamic field comes back as itself.
    v.setDynamic("tag", core_native.Any(physics_native.Signals_AngleValue.create(0.5)))
    back = v.getDynamic("tag").asObject()
    assert type(back) is physics_native.Signals_AngleValue and back.value() == 0.5
    children = core_native.ObjectVector()
    value.extractObjectFieldsTo(children)
    assert [type(c) for c in children] == [math_native.Vec3]


def test_port_source_is_none_when_empty_and_rejects_strangers():
    port = physics_native.Signals_Torque1DOutput()
    assert port.source() is None
    port.setDynamic("source", core_native.Any(physics_native.Signals_Output()))
    assert port.source() is None and port.getDynamic("source").isUndefined()
    children = core_native.ObjectVector()
    port.extractObjectFieldsTo(children)
    assert list(children) == [None]


def test_input_output_type_codes():
    codes = physics_native.Signals_InputOutputType()
    assert [getattr(codes, name)() for name in CODES] == list(range(1, 19))
    codes.setDynamic("RPY", core_native.Any(7))
    assert codes.RPY() == 7
    with pytest.raises(RuntimeError, match="^Any does not represent an Int$"):
        codes.setDynamic("RPY", core_native.Any(7.0))


@pytest.mark.parametrize("call", [
    lambda: physics_native.Signals_ValueOutputSignal.as_angle(None),
    lambda: physics_native.Signals_ValueOutputSignal.is_real(None),
    lambda: physics_native.Bodies_Body.inertia(None),
    lambda: physics_native.Signals_Torque1DInput.source(None),
    lambda: physics_native.Interactions_Interaction.charges(None),
    lambda: physics_native.Signals_AngleValue.setDynamic(None, "value", core_native.Any(1.0)),
    lambda: _physics_native.Signals_Torque1DOutput_extractEntriesTo(None, core_native.EntryVector()),
], ids=["as_angle", "is_real", "inertia", "source", "charges", "setDynamic", "extractEntriesTo"])
def test_methods_called_on_none_raise_runtime_error(call):
    with pytest.raises(RuntimeError, match="needs an object, got None"):
        call()
