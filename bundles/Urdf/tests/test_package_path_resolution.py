"""Package paths resolved from Python, with owners set as evaluation sets them."""
from kelvo import core_native, physics3d_native, testing_native, urdf_native


def mesh(path):
    geometry = physics3d_native.Charges_ExternalTriMeshGeometry()
    geometry.setDynamic("path", core_native.Any(path))
    return geometry


def package_in(system, name, path):
    package = urdf_native.PackagePath()
    package.setDynamic("name", core_native.Any(name))
    package.setDynamic("path", core_native.Any(path))
    system.setDynamic("package_" + name, core_native.Any(package))
    testing_native.set_owner(package, system)
    return package


def test_meshes_of_nested_rigid_bodies_are_rewritten_once():
    outer = physics3d_native.System()
    nested = physics3d_native.StructuralPlane()
    outer.setDynamic("nested", core_native.Any(nested))
    body = physics3d_native.Bodies_RigidBody()
    visual = mesh("package://arm/meshes/link1.stl")
    other = mesh("meshes/package://arm/link1.stl")
    body.setDynamic("visual", core_native.Any(visual))
    body.setDynamic("other", core_native.Any(other))
    nested.setDynamic("link", core_native.Any(body))
    package = package_in(outer, "arm", "/data/arm")

    package.on_init()
    assert visual.path() == "/data/arm/meshes/link1.stl"
    assert other.path() == "meshes/package://arm/link1.stl"
    package.on_init()
    assert visual.path() == "/data/arm/meshes/link1.stl"
    testing_native.set_owner(package, None)


def test_a_system_that_reaches_itself_is_walked_once_per_route():
    system = physics3d_native.System()
    system.setDynamic("itself", core_native.Any(system))
    body = physics3d_native.Bodies_RigidBody()
    visual = mesh("package://arm/x.stl")
    body.setDynamic("visual", core_native.Any(visual))
    system.setDynamic("link", core_native.Any(body))
    package = package_in(system, "arm", "/data/arm")
    package.triggerOnInit()
    assert visual.path() == "/data/arm/x.stl"
    system.setDynamic("itself", core_native.Any(0.0))
    testing_native.set_owner(package, None)


def test_an_owner_that_is_not_a_system_changes_nothing():
    owner = core_native.Object()
    body = physics3d_native.Bodies_RigidBody()
    visual = mesh("package://arm/x.stl")
    body.setDynamic("visual", core_native.Any(visual))
    owner.setDynamic("link", core_native.Any(body))
    package = package_in(owner, "arm", "/data/arm")
    package.on_init()
    assert visual.path() == "package://arm/x.stl"
    testing_native.set_owner(package, None)
