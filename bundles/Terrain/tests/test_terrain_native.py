"""The Python surface of kelvo.terrain_native."""
import pytest

from kelvo import core_native, math_native, physics3d_native, terrain_native


def test_classes_are_exposed_under_their_bare_names():
    proxies = {name for name, value in vars(terrain_native).items()
               if isinstance(value, type) and issubclass(value, core_native.Object)}
    assert proxies == {"Terrain", "Shovel"}
    assert hasattr(terrain_native, "Terrain_Terrain_Vector")
    assert hasattr(terrain_native, "Terrain_Shovel_Vector")


def test_terrain_fields():
    terrain = terrain_native.Terrain()
    assert (terrain.num_elements_x(), terrain.element_size()) == (0, 0.0)
    terrain.setDynamic("element_size", core_native.Any(2))
    terrain.setDynamic("num_elements_y", core_native.Any(12))
    assert (terrain.element_size(), terrain.num_elements_y()) == (2.0, 12)
    with pytest.raises(RuntimeError, match="Any does not represent an Int"):
        terrain.setDynamic("num_elements_x", core_native.Any(1.5))
    kinematics = physics3d_native.Bodies_Kinematics()
    terrain.setDynamic("kinematics", core_native.Any(kinematics))
    assert type(terrain.getDynamic("kinematics").asObject()) is physics3d_native.Bodies_Kinematics


def test_shovel_getters_return_objects_or_none():
    shovel = terrain_native.Shovel()
    assert shovel.top_edge() is None
    shovel.setDynamic("top_edge", core_native.Any(math_native.Line()))
    shovel.setDynamic("cutting_edge", core_native.Any(math_native.Vec3()))
    assert type(shovel.top_edge()) is math_native.Line
    assert shovel.cutting_edge() is None
    with pytest.raises(RuntimeError, match="Any does not represent an Object"):
        shovel.setDynamic("body", core_native.Any(1.0))
