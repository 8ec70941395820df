"""Assembly at initialisation, from Python: generated serial chains and trees of
rigid bodies joined by every mate kind, with varied connector poses, given joint
values, ranges, fixed bodies and nested systems. One body is placed, the others
sit at their default placement. After triggerOnInit every mate holds, every
given joint value and every range is met, fixed bodies are unmoved, and the
result depends neither on the order in which the mates were declared nor on the
run."""
import math
import random

import pytest

from kelvo import core_native as core
from kelvo import math_native as m

p3 = pytest.importorskip("kelvo.physics3d_native")
# Owners and default-field flags, which evaluation sets, come from the test-support module.
testing = pytest.importorskip("kelvo.testing_native")

Any = core.Any
TOL = 1e-9
KINDS = ["Lock", "Ball", "Hinge", "Prismatic", "Cylindrical"]
TURNING = {"Hinge", "Cylindrical"}
SLIDING = {"Prismatic", "Cylindrical"}


# ---- Plain geometry, independent of the solver: quaternions as tuples.

def q_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def q_rotate(q, v):
    n = math.sqrt(sum(c * c for c in q))
    q = tuple(c / n for c in q)
    x, y, z, _ = q_mul(q_mul(q, (v[0], v[1], v[2], 0.0)), (-q[0], -q[1], -q[2], q[3]))
    return (x, y, z)


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(a):
    n = math.sqrt(dot(a, a))
    return tuple(x / n for x in a)


def placement_of(obj):
    """The local placement of a body or system as (rotation, position) tuples."""
    t = obj.kinematics().local_transform() if isinstance(obj, p3.Bodies_Body) else obj.local_transform()
    r, p = t.rotation(), t.position()
    return (r.x(), r.y(), r.z(), r.w()), (p.x(), p.y(), p.z())


def world(obj, point, vector=False):
    """A point or direction given in obj's frame, in the outermost system's frame."""
    while obj is not None:
        if isinstance(obj, p3.System) and obj.getOwner() is None:
            break
        if isinstance(obj, (p3.Bodies_Body, p3.System)):
            rotation, position = placement_of(obj)
            point = q_rotate(rotation, point)
            if not vector:
                point = add(point, position)
        obj = obj.getOwner()
    return point


def connector_pose(c):
    owner = c.getOwner()
    origin = world(owner, (c.position().x(), c.position().y(), c.position().z()))
    axis = unit(world(owner, (c.main_axis().x(), c.main_axis().y(), c.main_axis().z()), True))
    normal = unit(world(owner, (c.normal().x(), c.normal().y(), c.normal().z()), True))
    return origin, axis, normal


def joint_angle(first, second):
    """From the first connector's normal to the second's, about the first's axis."""
    c = max(-1.0, min(1.0, dot(first[2], second[2])))
    angle = math.acos(c)
    return -angle if dot(cross(first[2], second[2]), first[1]) < 0 else angle


def joint_position(first, second):
    return dot(sub(second[0], first[0]), first[1])


def angle_in_arc(angle, start, end):
    """Whether the angle, modulo a whole turn, lies on the arc from start to end."""
    past_start = (angle - start) % (2 * math.pi)
    return past_start <= end - start + 1e-8 or past_start >= 2 * math.pi - 1e-8


# ---- Building models as evaluation does: owners, fields and default flags.

def flag_default(obj, fields):
    for field in fields:
        testing.add_default_field(obj, field)


def own(owner, name, obj):
    owner.setDynamic(name, Any(obj))
    testing.set_owner(obj, owner)
    return obj


def transform(position=(0.0, 0.0, 0.0), rotation=(0.0, 0.0, 0.0, 1.0), default=False):
    p = m.Vec3.from_xyz(*position)
    r = m.Quat.from_xyzw(*rotation)
    if default:
        flag_default(p, "xyz")
        flag_default(r, "xyzw")
    return m.AffineTransform._from(p, r)


def make_system(name, owner=None):
    system = p3.System()
    if owner is not None:
        own(owner, name, system)
    t = transform(default=True)
    system.setDynamic("local_transform", Any(t))
    testing.set_owner(t, system)
    return system


def make_body(name, owner, placed_at=None, dynamic=True):
    body = own(owner, name, p3.Bodies_RigidBody())
    kinematics = own(body, "kinematics", p3.Bodies_RigidBodyKinematics())
    t = transform(*placed_at) if placed_at else transform(default=True)
    kinematics.setDynamic("local_transform", Any(t))
    testing.set_owner(t, kinematics)
    body.setDynamic("is_dynamic", Any(dynamic))
    return body


def make_connector(name, body, position, axis, normal, flavour="MateConnector"):
    c = own(body, name, getattr(p3, "Charges_" + flavour)())
    for field, value in (("position", position), ("main_axis", axis), ("normal", normal)):
        c.setDynamic(field, Any(m.Vec3.from_xyz(*value)))
    return c


def charges(*connectors):
    return Any(core.AnyVector([Any(c) for c in connectors]))


def random_pose(rng):
    position = tuple(rng.uniform(-2, 2) for _ in range(3))
    axis = unit(tuple(rng.gauss(0, 1) for _ in range(3)))
    side = unit(cross(axis, unit(tuple(rng.gauss(0, 1) for _ in range(3)))))
    # Axes of any length: the solver reads directions.
    length = rng.uniform(0.5, 2)
    return position, tuple(length * a for a in axis), side


def random_rotation(rng):
    return unit(tuple(rng.gauss(0, 1) for _ in range(4)))


def describe(seed):
    """The plan of one generated model, independent of declaration order."""
    rng = random.Random(seed)
    n = rng.randint(2, 7)
    tree = rng.random() < 0.5
    parents = [None] + [rng.randrange(i) if tree else i - 1 for i in range(1, n)]
    joints = []
    for child in range(1, n):
        kind = rng.choice(KINDS)
        joint = {"kind": kind, "parent": parents[child], "child": child, "parent_pose": random_pose(rng),
                 "child_pose": random_pose(rng), "child_first": rng.random() < 0.5}
        if kind in TURNING:
            roll = rng.random()
            if roll < 0.35:
                joint["angle"] = rng.uniform(-3.0, 3.0)
            elif roll < 0.7:
                start = rng.choice([rng.uniform(0.2, 2.0), rng.uniform(-2.5, -1.0), 3.0, -1.0])
                joint["rotational_range"] = (start, start + rng.uniform(0.3, 1.2))
        if kind in SLIDING:
            roll = rng.random()
            if roll < 0.35:
                joint["position"] = rng.uniform(-2.0, 2.0)
            elif roll < 0.7:
                start = rng.choice([rng.uniform(0.2, 1.0), rng.uniform(-2.0, -1.0), -0.5])
                joint["linear_range"] = (start, start + rng.uniform(0.3, 1.0))
        joints.append(joint)
    # A subtree, other than the placed body, may live in a nested system.
    nested_root = rng.randrange(1, n) if rng.random() < 0.3 else None
    nested = set()
    if nested_root is not None:
        for i in range(n):
            j = i
            while j is not None and j != nested_root:
                j = parents[j]
            if j == nested_root:
                nested.add(i)
    return {"n": n, "joints": joints, "nested": nested,
            "placed": (tuple(rng.uniform(-3, 3) for _ in range(3)), random_rotation(rng)),
            "placed_fixed": rng.random() < 0.3, "seed": seed}


def build(plan, order_seed=None):
    """Builds the planned model; the mates are declared in a shuffled order when
    order_seed is given."""
    root = make_system("root")
    inner = make_system("inner", root) if plan["nested"] else None
    bodies = []
    for i in range(plan["n"]):
        owner = inner if i in plan["nested"] else root
        bodies.append(make_body("body%d" % i, owner, plan["placed"] if i == 0 else None,
                                dynamic=not (i == 0 and plan["placed_fixed"])))
    # A fixed body at its default placement, mated to nothing that snaps.
    anchor = make_body("anchor", root, dynamic=False)
    anchor_end = make_connector("anchor_end", anchor, (0, 0, 0), (0, 0, 1), (1, 0, 0))
    joints = list(enumerate(plan["joints"]))
    if order_seed is not None:
        random.Random(order_seed).shuffle(joints)
    mates = {}
    for index, joint in joints:
        parent_end = make_connector("out%d" % index, bodies[joint["parent"]], *joint["parent_pose"])
        child_end = make_connector("in%d" % index, bodies[joint["child"]], *joint["child_pose"])
        first, second = (child_end, parent_end) if joint["child_first"] else (parent_end, child_end)
        mate = own(root, "joint%d" % index, getattr(p3, "Interactions_" + joint["kind"])())
        mate.setDynamic("charges", charges(first, second))
        mate.setDynamic("enable_snap", Any(True))
        for field, key in (("initial_angle", "angle"), ("initial_position", "position")):
            if key in joint:
                mate.setDynamic(field, Any(joint[key]))
            else:
                testing.add_default_field(mate, field)
        for key, cls in (("rotational_range", p3.Interactions_RotationalRange),
                         ("linear_range", p3.Interactions_LinearRange)):
            if key in joint:
                limit = own(root, "limit%d_%s" % (index, key), cls())
                limit.setDynamic("charges", charges(first, second))
                limit.setDynamic("start", Any(joint[key][0]))
                limit.setDynamic("end", Any(joint[key][1]))
        mates[index] = (mate, first, second)
    # Not snapped: the anchor stays where it is.
    idle = own(root, "idle", p3.Interactions_Lock())
    idle.setDynamic("charges", charges(anchor_end, make_connector("idle_end", bodies[-1], (0, 1, 0), (0, 0, 1),
                                                                   (1, 0, 0))))
    idle.setDynamic("enable_snap", Any(False))
    return {"root": root, "bodies": bodies, "anchor": anchor, "mates": mates}


SEEDS = range(60)


@pytest.mark.parametrize("seed", SEEDS)
def test_every_mate_holds_with_its_joint_values_and_ranges(seed):
    plan = describe(seed)
    model = build(plan)
    placed_before = placement_of(model["bodies"][0])
    anchor_before = placement_of(model["anchor"])
    model["root"].triggerOnInit()
    assert model["root"].isInitialized()

    for index, joint in enumerate(plan["joints"]):
        _, first, second = model["mates"][index]
        a, b = connector_pose(first), connector_pose(second)
        kind = joint["kind"]
        offset = sub(b[0], a[0])
        if kind in SLIDING:
            across = sub(offset, tuple(dot(offset, a[1]) * x for x in a[1]))
            assert math.sqrt(dot(across, across)) < TOL, (kind, offset)
        else:
            assert math.sqrt(dot(offset, offset)) < TOL, (kind, offset)
        if kind != "Ball":
            assert dot(a[1], b[1]) > 1 - TOL, (kind, a[1], b[1])
        if kind in ("Lock", "Prismatic"):
            assert dot(a[2], b[2]) > 1 - TOL, (kind, a[2], b[2])
        if "angle" in joint:
            difference = joint_angle(a, b) - joint["angle"]
            assert abs(math.remainder(difference, 2 * math.pi)) < 1e-8
        if "position" in joint:
            assert abs(joint_position(a, b) - joint["position"]) < 1e-8
        if "rotational_range" in joint:
            assert angle_in_arc(joint_angle(a, b), *joint["rotational_range"]), joint["rotational_range"]
        if "linear_range" in joint:
            start, end = joint["linear_range"]
            assert start - 1e-8 <= joint_position(a, b) <= end + 1e-8

    # The placed body and the fixed anchor keep their placements exactly.
    assert placement_of(model["bodies"][0]) == placed_before
    assert placement_of(model["anchor"]) == anchor_before


@pytest.mark.parametrize("seed", SEEDS[:20])
def test_the_order_of_declaration_and_the_run_do_not_change_the_result(seed):
    plan = describe(seed)
    reference = build(plan)
    reference["root"].triggerOnInit()
    expected = [connector_pose(c) for _, c, _ in reference["mates"].values()]

    again = build(plan)
    again["root"].triggerOnInit()
    assert [placement_of(b) for b in again["bodies"]] == [placement_of(b) for b in reference["bodies"]]

    for order_seed in range(3):
        shuffled = build(plan, order_seed)
        shuffled["root"].triggerOnInit()
        poses = [connector_pose(shuffled["mates"][i][1]) for i in reference["mates"]]
        for got, want in zip(poses, expected):
            for u, v in zip(got, want):
                assert max(abs(x - y) for x, y in zip(u, v)) < 1e-9


@pytest.mark.parametrize("seed", SEEDS[:10])
def test_initialising_an_assembled_system_again_changes_nothing(seed):
    model = build(describe(seed))
    model["root"].triggerOnInit()
    first = [placement_of(b) for b in model["bodies"]]
    model["root"].on_init()
    assert [placement_of(b) for b in model["bodies"]] == first


# ---- Inputs a host may hand over: numbers that are not finite, and a chain whose
# order of declaration puts the far joint first.

@pytest.mark.parametrize("kind,field,value", [
    ("Hinge", "initial_angle", math.inf),
    ("Cylindrical", "initial_angle", math.nan),
    ("Prismatic", "initial_position", math.inf),
    ("Ball", "position", (math.nan, 0.0, 0.0)),
])
def test_a_mate_with_a_number_that_is_not_finite_is_warned_and_moves_nothing(kind, field, value, capfd):
    root = make_system("root")
    a = make_body("a", root, ((1.0, 2.0, 3.0),))
    b = make_body("b", root)
    on_a = make_connector("on_a", a, (0.5, 0, 0), (0, 0, 1), (1, 0, 0))
    on_b = make_connector("on_b", b, (0, -0.5, 0), (0, 1, 0), (0, 0, 1))
    mate = own(root, "m", getattr(p3, "Interactions_" + kind)())
    mate.setDynamic("charges", charges(on_a, on_b))
    mate.setDynamic("enable_snap", Any(True))
    if field == "position":
        on_b.setDynamic("position", Any(m.Vec3.from_xyz(*value)))
    else:
        mate.setDynamic(field, Any(value))
    root.triggerOnInit()
    assert placement_of(b) == ((0.0, 0.0, 0.0, 1.0), (0.0, 0.0, 0.0))
    captured = capfd.readouterr()
    # The objects a host makes have no names: the mate is named by what it joins.
    assert "SNAP could not satisfy mate: (unnamed, unnamed)" in captured.out + captured.err


@pytest.mark.parametrize("hinge_first", [False, True])
@pytest.mark.parametrize("tip_first", [False, True])
def test_a_serial_chain_through_a_subsystem_assembles_in_any_order(hinge_first, tip_first):
    root = make_system("root")
    base = make_body("base", root, ((1.0, 2.0, 0.0),))
    sub_system = make_system("sub", root)
    link = make_body("link", sub_system)
    tip = make_body("tip", root)
    c_base = make_connector("c_base", base, (0, 0, 1), (0, 0, 1), (1, 0, 0))
    c_link0 = make_connector("c_link0", link, (0, 0, -1), (0, 0, 1), (1, 0, 0))
    c_link1 = make_connector("c_link1", link, (2, 0, 0), (0, 1, 0), (1, 0, 0))
    c_tip = make_connector("c_tip", tip, (0, 0, 0), (0, 1, 0), (0, 0, 1))
    joints = [("Lock", c_base, c_link0), ("Hinge", c_tip, c_link1) if tip_first else ("Hinge", c_link1, c_tip)]
    if hinge_first:
        joints.reverse()
    for kind, first, second in joints:
        mate = own(root, kind.lower(), getattr(p3, "Interactions_" + kind)())
        mate.setDynamic("charges", charges(first, second))
        mate.setDynamic("enable_snap", Any(True))
        testing.add_default_field(mate, "initial_angle")
    root.triggerOnInit()
    for kind, first, second in joints:
        (o1, a1, n1), (o2, a2, n2) = connector_pose(first), connector_pose(second)
        assert o1 == pytest.approx(o2, abs=TOL) and a1 == pytest.approx(a2, abs=TOL)
        if kind == "Lock":
            assert n1 == pytest.approx(n2, abs=TOL)


# ---- What the solver writes is always finite, and a mate that does not hold is
# always warned, at any scale.

def make_mate(kind, root, first, second):
    mate = own(root, "mate", getattr(p3, "Interactions_" + kind)())
    mate.setDynamic("charges", charges(first, second))
    mate.setDynamic("enable_snap", Any(True))
    for field in ("initial_angle", "initial_position"):
        testing.add_default_field(mate, field)
    return mate


def numbers(v):
    return (v.x(), v.y(), v.z())


def warned(capfd):
    captured = capfd.readouterr()
    return (captured.out + captured.err).count("SNAP could not satisfy mate: (unnamed, unnamed)")


@pytest.mark.parametrize("kind", KINDS)
def test_an_adaptive_connector_keeps_its_pose_when_the_new_one_overflows(kind, capfd):
    root = make_system("root")
    a = make_body("a", root, ((1.5e308, 0.0, 0.0),))
    b = make_body("b", root, ((0.0, 0.0, 0.0),))
    on_a = make_connector("on_a", a, (1e308, 0, 0), (0, 0, 1), (1, 0, 0))
    adaptive = make_connector("adaptive", b, (0, 0, 0), (0, 1, 0), (0, 0, 1), "AdaptiveMateConnector")
    make_mate(kind, root, on_a, adaptive)
    root.triggerOnInit()
    assert (numbers(adaptive.position()), numbers(adaptive.main_axis()), numbers(adaptive.normal())) == (
        (0, 0, 0), (0, 1, 0), (0, 0, 1))
    assert warned(capfd) == 1


@pytest.mark.parametrize("kind", KINDS)
def test_a_redirect_through_a_system_placed_at_nan_is_not_carried(kind, capfd):
    # The subsystem lies above the mate's common ancestor, on the redirect's way only.
    root = make_system("root")
    a = make_body("a", root, ((1.0, 0.0, 0.0),))
    sub = make_system("sub", root)
    sub.local_transform().setDynamic("position", Any(m.Vec3.from_xyz(math.nan, 0.0, 0.0)))
    parent = make_body("parent", sub, ((0.0, 1.0, 0.0),))
    free = make_body("free", sub)
    redirected = make_connector("redirected", a, (0, 0, 1), (0, 0, 1), (1, 0, 0), "RedirectedMateConnector")
    redirected.setDynamic("redirected_parent", Any(parent))
    make_mate(kind, root, redirected, make_connector("on_free", free, (0, 0, 0), (0, 0, 1), (1, 0, 0)))
    root.triggerOnInit()
    assert numbers(redirected.position()) == (0, 0, 1)
    assert placement_of(free) == ((0.0, 0.0, 0.0, 1.0), (0.0, 0.0, 0.0))
    assert warned(capfd) == 1


@pytest.mark.parametrize("scale", [1e-3, 1.0, 1e6, 1e12])
@pytest.mark.parametrize("gap,tilt,holds", [
    (0.0, 0.0, True),
    (1e-13, 1e-13, True),
    (0.5e-6, 0.0, False),  # at 1e6: the named 0.5 apart
    (0.0, 1e-3, False),    # main axes a milliradian apart
    (1e-8, 0.0, False),
    (0.0, 1e-8, False),
])
def test_a_lock_between_placed_bodies_is_warned_exactly_when_it_does_not_hold(scale, gap, tilt, holds, capfd):
    root = make_system("root")
    a = make_body("a", root, ((scale, 0.0, 0.0),))
    b = make_body("b", root, ((scale * (1 + gap), 0.0, 0.0),))
    on_a = make_connector("on_a", a, (0, 0, 0), (0, 0, 1), (1, 0, 0))
    on_b = make_connector("on_b", b, (0, 0, 0), (-math.sin(tilt), 0, math.cos(tilt)),
                          (math.cos(tilt), 0, math.sin(tilt)))
    make_mate("Lock", root, on_a, on_b)
    root.triggerOnInit()
    assert warned(capfd) == (0 if holds else 1)
