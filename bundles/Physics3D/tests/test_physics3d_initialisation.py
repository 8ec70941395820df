"""Initialisation of host-built three-dimensional systems, with owners and
default-field flags set as evaluation sets them (kelvo.testing_native)."""
import math

from kelvo import core_native as core, math_native as m, physics3d_native as p3, testing_native as testing


def any_of(value):
    return core.Any(value)


def hold(holder, key, child):
    holder.setDynamic(key, any_of(child))
    testing.set_owner(child, holder)
    return child


def declared_default_transform():
    """A transform as evaluation leaves it when the model gives no placement."""
    transform = m.AffineTransform.create()
    for field in "xyz":
        testing.add_default_field(transform.position(), field)
    for field in "xyzw":
        testing.add_default_field(transform.rotation(), field)
    return transform


def placed_transform(x, y, z, angle):
    return m.AffineTransform._from(m.Vec3.from_xyz(x, y, z), m.Quat.angle_axis(angle, m.Vec3.from_xyz(0, 0, 1)))


def rigid_body(tag, transform):
    body = p3.Bodies_RigidBody()
    body.setDynamic("tag", any_of(tag))  # proxies are new each time: the tag tells bodies apart
    kinematics = p3.Bodies_RigidBodyKinematics()
    kinematics.setDynamic("local_transform", any_of(transform))
    hold(body, "kinematics", kinematics)
    return body


def connector(x):
    c = p3.Charges_MateConnector()
    for key, value in [("position", m.Vec3.from_xyz(x, 0, 0)), ("main_axis", m.Vec3.from_xyz(0, 0, 1)),
                       ("normal", m.Vec3.from_xyz(1, 0, 0))]:
        c.setDynamic(key, any_of(value))
    return c


def machine():
    """A top system holding a placed base and a nested arm system with a link at
    its default placement; a lock joins a connector of each body."""
    top = p3.System()
    top.setDynamic("local_transform", any_of(placed_transform(1, 2, 3, 0.5)))
    base = hold(top, "base", rigid_body("base", placed_transform(0, 1, 0, 0.25)))
    arm = hold(top, "arm", p3.StructuralComponent())
    arm.setDynamic("local_transform", any_of(placed_transform(4, 0, 0, -1.0)))
    link = hold(arm, "link", rigid_body("link", declared_default_transform()))
    c1 = hold(base, "c1", connector(1))
    c2 = hold(link, "c2", connector(-1))
    lock = hold(top, "lock", p3.Interactions_Lock())
    lock.setDynamic("charges", any_of(core.AnyVector([any_of(c1), any_of(c2)])))
    lock.setDynamic("enable_snap", any_of(True))
    return top, arm, base, link


def apply(transform, point):
    return transform.transform_vec3_point(point)


def test_two_bodies_on_a_lock_initialise_once_with_their_reference_bodies():
    top, arm, base, link = machine()
    top.triggerOnInit()
    assert top.isInitialized() and arm.isInitialized()
    assert top.reference_body().getDynamic("tag").asString() == "base"
    assert arm.reference_body().getDynamic("tag").asString() == "link"
    uuids = (top.getUuid(), arm.getUuid())
    top.triggerOnInit()
    arm.triggerOnInit()
    assert (top.getUuid(), arm.getUuid()) == uuids

    # The link's world placement: its own, then the arm's, then the top's.
    point = m.Vec3.from_xyz(0.5, -0.25, 2.0)
    expected = apply(top.local_transform(), apply(arm.local_transform(),
                                                  apply(link.kinematics().local_transform(), point)))
    for system in (top, arm, p3.System()):
        got = apply(system.reduce_body_to_world_system_transform(link), point)
        assert math.isclose(got.x(), expected.x(), abs_tol=1e-12)
        assert math.isclose(got.y(), expected.y(), abs_tol=1e-12)
        assert math.isclose(got.z(), expected.z(), abs_tol=1e-12)
    assert top.reduce_to_world_system_transform() is not None
    assert top.reduce_to_world_system_transform().position().x() == top.local_transform().position().x()


def test_the_reference_body_is_the_placed_one_whatever_the_names():
    top = p3.System()
    hold(top, "arm", rigid_body("arm", declared_default_transform()))
    hold(top, "base", rigid_body("base", placed_transform(0, 0, 0, 0)))  # given, although at the origin
    top.triggerOnInit()
    assert top.reference_body().getDynamic("tag").asString() == "base"


def test_systems_holding_each_other_initialise_each_once():
    a, b = p3.System(), p3.StructuralPlane()
    hold(a, "b", b)
    b.setDynamic("back", any_of(a))
    a.triggerOnInit()
    assert a.isInitialized() and b.isInitialized()
    b.setDynamic("back", any_of(p3.System()))  # let the pair go
