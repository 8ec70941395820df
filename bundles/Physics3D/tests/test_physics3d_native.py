"""The Python surface of kelvo.physics3d_native: every class with its Python and
list names, the bundle's operations, narrowed lists, objects crossing to the
Math, Physics and core modules, and errors."""
import json

import pytest

from kelvo import core_native, math_native, physics3d_native as p3, physics_native

JOINT_KINDS = ["Ball", "Cylindrical", "Hinge", "Lock", "Prismatic"]

# Python names by group, as the classes are named below the bundle.
CLASSES = (
    ["System", "StructuralComponent", "StructuralPlane"]
    + ["Bodies_" + n for n in ["Body", "RigidBody", "Inertia", "Kinematics", "RigidBodyKinematics"]]
    + ["Charges_" + n for n in ["MateConnector", "AdaptiveMateConnector", "RedirectedMateConnector",
                                "StructuralPlanarConnector", "World", "ContactGeometry", "Box", "Capsule",
                                "Cylinder", "Sphere", "TriMeshGeometry", "ConvexMesh", "TriMesh",
                                "ExternalTriMeshGeometry"]]
    + ["Interactions_" + n for n in ["Mate"] + JOINT_KINDS + [
        "RangeInteraction1DOF", "LinearRange", "RotationalRange", "SpringInteraction1DOF", "LinearSpring",
        "TorsionSpring", "VelocityMotor", "LinearVelocityMotor", "RotationalVelocityMotor", "TorqueMotor",
        "ForceMotor"]]
    + ["Interactions_SurfaceContact_" + n for n in ["PatchElasticityDryFrictionModel",
                                                    "PointwiseElasticityDryFrictionModel"]]
    + ["Signals_" + n for n in ["LinearVelocity3DInput", "AngularVelocity3DInput", "LinearVelocity3DOutput",
                                "AngularVelocity3DOutput", "ForceMotorForceInput",
                                "LinearVelocityMotorVelocityInput", "RotationalVelocityMotorVelocityInput",
                                "LinearSpringPositionInput", "TorsionSpringAngleInput", "HingeAngleOutput",
                                "HingeAngularVelocityOutput", "RigidBodyPositionOutput", "RigidBodyRPYOutput"]]
    + ["Signals_MateConnector_" + n for n in ["Output", "PositionOutput", "RPYOutput", "Acceleration3DOutput",
                                              "AngularAcceleration3DOutput", "LinearVelocity3DOutput",
                                              "AngularVelocity3DOutput"]]
    + ["Interactions_Clearance_DefaultMateClearance"]
    + ["Interactions_Clearance_Constant%sClearance" % k for k in JOINT_KINDS]
    + ["Interactions_%s_DefaultMate%s" % (f, f) for f in ["Dissipation", "Flexibility", "Toughness"]]
    + ["Interactions_%s_Default%s%s" % (f, k, f) for f in ["Dissipation", "Flexibility", "Toughness"]
       for k in JOINT_KINDS]
    + ["Interactions_Dissipation_%sMechanicalDamping" % k for k in JOINT_KINDS]
    + ["Interactions_Flexibility_LinearElastic%sFlexibility" % k for k in JOINT_KINDS]
    + ["Interactions_Toughness_%sThresholdFracture" % k for k in JOINT_KINDS]
)

TRAITS = ["LinearVelocity3DInputTrait", "AngularVelocity3DInputTrait", "LinearVelocity3DOutputTrait",
          "AngularVelocity3DOutputTrait", "MCLinearVelocity3DOutputTrait", "MCAngularVelocity3DOutputTrait",
          "MateConnectorOutputTrait"]


def model_classes():
    return [value for value in vars(p3).values()
            if isinstance(value, type) and issubclass(value, core_native.Object) and value is not core_native.Object]


def entry_names(obj):
    return list(json.loads(obj.toJson(False)).keys())[3:]


def test_every_class_list_class_and_trait_is_exposed_under_its_name():
    assert len(CLASSES) == 100
    assert sorted(cls.__name__ for cls in model_classes()) == sorted(CLASSES)
    for name in CLASSES:
        assert hasattr(p3, "Physics3D_%s_Vector" % name), name
    for name in TRAITS:
        assert isinstance(getattr(p3, name), type), name


@pytest.mark.parametrize("name", [
    "Bodies_Inertia_symmetric_tensor", "System_on_init", "System_reduce_to_world_system_transform",
    "System_reduce_body_to_world_system_transform", "System_kinematically_controlled", "System_reference_body",
    "MateConnectorOutputTrait_relative_to", "Interactions_Hinge_initial_angle",
    "Interactions_Mate_charges", "Signals_MateConnector_Output_relative_to", "Charges_TriMesh_indices",
    "Interactions_Toughness_LockThresholdFracture_default_limit", "Bodies_RigidBody_is_dynamic",
])
def test_function_table_names(name):
    from kelvo import _physics3d_native
    assert callable(getattr(_physics3d_native, name))


def test_type_lists_run_from_object_to_the_class():
    assert p3.StructuralPlane().getTypeList() == (
        "Kelvo::Core::Object", "Kelvo::Physics::System", "Kelvo::Physics3D::System",
        "Kelvo::Physics3D::StructuralComponent", "Kelvo::Physics3D::StructuralPlane")
    assert p3.Interactions_Dissipation_HingeMechanicalDamping().getTypeList()[1:] == (
        "Kelvo::Physics3D::Interactions::Dissipation::DefaultMateDissipation",
        "Kelvo::Physics3D::Interactions::Dissipation::DefaultHingeDissipation",
        "Kelvo::Physics3D::Interactions::Dissipation::HingeMechanicalDamping")


def test_entries_are_listed_by_name_and_scalars_read_zero_before_a_value():
    cylindrical = p3.Interactions_Cylindrical()
    assert entry_names(cylindrical) == [
        "charges", "clearance", "dissipation", "enable_snap", "enabled", "flexibility", "friction_rotational",
        "friction_translational", "initial_angle", "initial_position", "toughness"]
    assert (cylindrical.initial_angle(), cylindrical.enable_snap()) == (0.0, False)
    assert entry_names(p3.Charges_StructuralPlanarConnector()) == [
        "angle", "main_axis", "normal", "position", "redirected_parent", "x", "y"]


def test_mate_charges_come_back_narrowed_in_the_connector_list_class():
    connector, box = p3.Charges_MateConnector(), p3.Charges_Box()
    lock = p3.Interactions_Lock()
    lock.setDynamic("charges", core_native.Any(core_native.AnyVector(
        [core_native.Any(connector), core_native.Any(box), core_native.Any(connector)])))
    charges = lock.charges()
    assert isinstance(charges, p3.Physics3D_Charges_MateConnector_Vector)
    assert [type(c) for c in charges] == [p3.Charges_MateConnector, type(None), p3.Charges_MateConnector]
    spring = p3.Interactions_LinearSpring()
    spring.setDynamic("charges", core_native.Any(core_native.AnyVector([core_native.Any(box)])))
    assert [type(c) for c in spring.getDynamic("charges").asArray()] == [core_native.Any]
    assert isinstance(spring.getDynamic("charges").asArray()[0].asObject(), p3.Charges_Box)


@pytest.mark.xfail(reason="an empty element of a list from another module arrives as a proxy of nothing "
                   "until the Python surface turns it into None")
def test_mesh_lists_keep_empty_slots():
    mesh = p3.Charges_TriMesh()
    mesh.setDynamic("vertices", core_native.Any(core_native.AnyVector(
        [core_native.Any(math_native.Vec3.from_xyz(1, 2, 3)), core_native.Any(math_native.Quat())])))
    vertices = mesh.vertices()
    assert len(vertices) == 2
    assert vertices[0].z() == 3.0 and vertices[1] is None
    mesh.setDynamic("indices", core_native.Any(core_native.AnyVector([core_native.Any(2), core_native.Any(0)])))
    assert list(mesh.indices()) == [2, 0]


def test_objects_cross_to_the_math_and_physics_modules():
    body = p3.Bodies_RigidBody()
    kinematics = p3.Bodies_RigidBodyKinematics()
    transform = math_native.AffineTransform.create()
    kinematics.setDynamic("local_transform", core_native.Any(transform))
    body.setDynamic("kinematics", core_native.Any(kinematics))
    assert isinstance(body.kinematics().local_transform(), math_native.AffineTransform)

    lock = physics_native.KinematicLock()
    lock.setDynamic("bodies", core_native.Any(core_native.AnyVector(
        [core_native.Any(body), core_native.Any(p3.Charges_Box())])))
    held = lock.getDynamic("bodies").asArray()
    assert type(held[0].asObject()) is p3.Bodies_RigidBody
    assert held[1].isUndefined()

    # A Physics torque output takes the Physics3D motors that implement its trait.
    output = physics_native.Signals_Torque1DOutput()
    for source, kept in [(p3.Interactions_TorqueMotor(), True), (p3.Interactions_LinearVelocityMotor(), False)]:
        output.setDynamic("source", core_native.Any(source))
        assert output.getDynamic("source").isUndefined() != kept


def test_mate_connectors_are_velocity_output_sources_but_not_input_sources():
    connector = p3.Charges_World()
    for signal, kept in [(p3.Signals_LinearVelocity3DOutput(), True), (p3.Signals_AngularVelocity3DOutput(), True),
                         (p3.Signals_MateConnector_LinearVelocity3DOutput(), True),
                         (p3.Signals_LinearVelocity3DInput(), False), (p3.Signals_AngularVelocity3DInput(), False)]:
        signal.setDynamic("source", core_native.Any(connector))
        assert (signal.source() is not None) == kept, type(signal).__name__
        if kept:
            assert type(signal.source()) is p3.Charges_World


def test_symmetric_tensor_and_missing_arguments():
    m = p3.Bodies_Inertia.symmetric_tensor(math_native.Vec3.from_xyz(1, 2, 3), 4, 5, 6)
    assert [m.e00(), m.e01(), m.e02(), m.e10(), m.e11(), m.e12(), m.e20(), m.e21(), m.e22()] == [
        1, 4, 5, 4, 2, 6, 5, 6, 3]
    with pytest.raises(RuntimeError, match="'diag' is empty"):
        p3.Bodies_Inertia.symmetric_tensor(None, 0, 0, 0)
    assert p3.System().reduce_body_to_world_system_transform(None) is None
    assert p3.System().reduce_to_world_system_transform().position().x() == 0.0


def test_system_initialises_from_python():
    system = p3.System()
    body = p3.Bodies_RigidBody()
    kinematics = p3.Bodies_RigidBodyKinematics()
    kinematics.setDynamic("local_transform", core_native.Any(math_native.AffineTransform.create()))
    body.setDynamic("kinematics", core_native.Any(kinematics))
    system.setDynamic("arm", core_native.Any(body))
    system.triggerOnInit()
    assert type(system.reference_body()) is p3.Bodies_RigidBody
    uuid = system.getUuid()
    system.triggerOnInit()
    system.on_init()
    assert system.getUuid() == uuid


def test_traits_without_operations_can_be_made_on_their_own():
    for name in TRAITS[:-1]:
        assert isinstance(getattr(p3, name)(), getattr(p3, name))
    with pytest.raises((TypeError, AttributeError)):
        p3.MateConnectorOutputTrait()
