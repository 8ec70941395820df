"""The Python surface of kelvo.vehicles_native: names, narrowing getters, the
track system's wheel list, and errors."""
import pytest

from kelvo import core_native, physics3d_native, vehicles_native

CLASSES = [
    "Belt", "FixedLinkCountBelt", "DefaultLinkDescription", "ContactGeometryLinkDescription", "BoxLinkDescription",
    "DefaultLinkVariation", "BoxLinkVariation", "CyclicVariation", "DiscretePulseVariation", "SinusoidalVariation",
    "RoadWheel", "IntertialRoadWheel", "CylindricalRoadWheel", "CylindricalIdler", "CylindricalRoller",
    "CylindricalSprocket", "RigidCylindricalIdler", "RigidCylindricalRoller", "RigidCylindricalSprocket",
    "RigidCylindricalRoadWheelBody", "System",
]


def test_every_class_and_its_list_class_is_exposed_under_its_group():
    proxies = {name for name, value in vars(vehicles_native).items()
               if isinstance(value, type) and issubclass(value, core_native.Object)}
    assert proxies == {"Tracks_" + name for name in CLASSES}
    for name in CLASSES:
        cls = getattr(vehicles_native, "Tracks_" + name)
        assert cls().getTypeList()[-1] == "Kelvo::Vehicles::Tracks::" + name
        assert hasattr(vehicles_native, "Vehicles_Tracks_%s_Vector" % name)


def test_narrowing_getters_return_the_held_object_as_its_own_class_or_none():
    belt = vehicles_native.Tracks_FixedLinkCountBelt()
    belt.setDynamic("link_description", core_native.Any(vehicles_native.Tracks_DefaultLinkDescription()))
    assert belt.link_description() is None
    belt.setDynamic("link_description", core_native.Any(vehicles_native.Tracks_BoxLinkDescription()))
    assert type(belt.link_description()) is vehicles_native.Tracks_BoxLinkDescription

    link = vehicles_native.Tracks_BoxLinkDescription()
    link.setDynamic("contact_geometry", core_native.Any(physics3d_native.Charges_Cylinder()))
    assert link.contact_geometry() is None
    link.setDynamic("contact_geometry", core_native.Any(physics3d_native.Charges_Box()))
    assert type(link.contact_geometry()) is physics3d_native.Charges_Box

    for name in ["RigidCylindricalIdler", "RigidCylindricalRoller", "RigidCylindricalSprocket"]:
        wheel = getattr(vehicles_native, "Tracks_" + name)()
        wheel.setDynamic("body", core_native.Any(physics3d_native.Bodies_RigidBody()))
        assert wheel.body() is None, name
        wheel.setDynamic("body", core_native.Any(vehicles_native.Tracks_RigidCylindricalRoadWheelBody()))
        assert type(wheel.body()) is vehicles_native.Tracks_RigidCylindricalRoadWheelBody, name


def test_track_system_lists_its_road_wheels():
    system = vehicles_native.Tracks_System()
    assert system.belt() is None and len(system.road_wheels()) == 0
    idler = vehicles_native.Tracks_CylindricalIdler()
    roller = vehicles_native.Tracks_RigidCylindricalRoller()
    system.setDynamic("road_wheels", core_native.Any(
        core_native.AnyVector([core_native.Any(idler), core_native.Any(vehicles_native.Tracks_Belt()),
                               core_native.Any(roller)])))
    wheels = system.road_wheels()
    assert isinstance(wheels, vehicles_native.Vehicles_Tracks_RoadWheel_Vector)
    assert [type(w) for w in wheels] == [vehicles_native.Tracks_CylindricalIdler, type(None),
                                         vehicles_native.Tracks_RigidCylindricalRoller]


def test_scalars_convert_and_wrong_kinds_raise():
    wheel = vehicles_native.Tracks_CylindricalSprocket()
    assert wheel.radius() == 0.0
    wheel.setDynamic("radius", core_native.Any(1))
    assert wheel.radius() == 1.0
    pulse = vehicles_native.Tracks_DiscretePulseVariation()
    with pytest.raises(RuntimeError, match="Any does not represent an Int"):
        pulse.setDynamic("discrete_period", core_native.Any(2.0))
    assert pulse.discrete_period() == 0
    with pytest.raises(RuntimeError, match="Any does not represent an Object"):
        wheel.setDynamic("body", core_native.Any())
    assert wheel.callDynamic("spin", core_native.AnyVector()).isUndefined()


def test_initialising_a_belt_gives_it_one_uuid():
    belt = vehicles_native.Tracks_Belt()
    belt.triggerOnInit()
    uuid = belt.getUuid()
    belt.triggerOnInit()
    assert uuid and belt.getUuid() == uuid
