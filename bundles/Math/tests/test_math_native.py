"""The Python surface of kelvo.math_native: classes, function table, lists,
reflection of every class, objects crossing to the core module, errors."""
import json
import math
import os

import pytest

from kelvo import core_native, math_native
from kelvo import _math_native

CLASSES = ["Vec2", "Vec3", "Quat", "Matrix3x3", "Matrix4x4", "AffineTransform", "Line", "Functions"]


def model_classes():
    """Every proxy class of the module that wraps a model class."""
    found = []
    for name, value in vars(math_native).items():
        if isinstance(value, type) and issubclass(value, core_native.Object) and value is not core_native.Object:
            found.append(value)
    return found


def field_names(obj):
    """Declared fields as the JSON text lists them: after the three header keys."""
    keys = list(json.loads(obj.toJson(False)).keys())
    assert keys[:3] == ["__name", "__uuid", "__type_list"]
    return keys[3:]


def test_every_math_class_and_its_list_class_is_exposed():
    assert sorted(cls.__name__ for cls in model_classes()) == sorted(CLASSES)
    for name in CLASSES:
        assert getattr(math_native, "Math_%s_Vector" % name).__name__ == "Math_%s_Vector" % name


@pytest.mark.parametrize("name", [
    "Vec3_from_xyz", "Vec3_x", "Vec3_angle_between_vectors", "Vec2_X_AXIS", "Quat_from_to",
    "Quat_from_euler_angles_zyxr", "Matrix4x4_get_affine_rotation", "AffineTransform_position",
    "AffineTransform__from", "Line_from_points", "Functions_mean", "Functions_neg_inf",
])
def test_function_table_names(name):
    assert callable(getattr(_math_native, name))


def test_quat_operations_are_listed_in_declaration_order():
    names = [n[len("Quat_"):] for n in vars(_math_native) if n.startswith("Quat_") and not n.startswith("Quat_swig")]
    reflection = ("setDynamic", "getDynamic", "callDynamic", "extractObjectFieldsTo", "extractEntriesTo",
                  "triggerOnInit")
    operations = [n for n in names if n not in ("x", "y", "z", "w") + reflection]
    static_orders = ["xyzs", "xyxs", "xzys", "xzxs", "yzxs", "yzys", "yxzs", "yxys", "zxys", "zxzs", "zyxs", "zyzs"]
    rotating_orders = ["zyxr", "xyxr", "yzxr", "xzxr", "xzyr", "yzyr", "zxyr", "yxyr", "yxzr", "zxzr", "xyzr", "zyzr"]
    assert operations == (["rotate", "conj", "inverse", "angle_axis", "from_to", "normal", "from_xyzw"]
                          + ["from_euler_angles_" + o for o in static_orders + rotating_orders]
                          + ["from_euler_angles"])
    # The Hamilton product is native only.
    assert not any("mul" in n for n in names)


@pytest.mark.parametrize("cls", model_classes(), ids=lambda c: c.__name__)
def test_reflection_of_every_class(cls):
    obj = cls()
    types = obj.getTypeList()
    assert types == ("Kelvo::Core::Object", "Kelvo::Math::" + cls.__name__)
    fields = field_names(obj)
    assert fields == sorted(fields)
    for field in fields:
        # Every declared field has its accessor, which agrees with getDynamic.
        value = getattr(obj, field)()
        dynamic = obj.getDynamic(field)
        if value is None:
            assert dynamic.isUndefined()
        else:
            assert value == 0.0 and dynamic.asReal() == 0.0
    # An undeclared key becomes a dynamic field listed after the declared ones.
    obj.setDynamic("~extra", core_native.Any(True))
    assert field_names(obj) == fields + ["~extra"]
    assert obj.callDynamic("length", core_native.AnyVector()).isUndefined()
    # The object survives a round trip through a core object as its own class.
    holder = core_native.Object()
    holder.setDynamic("held", core_native.Any(obj))
    back = holder.getDynamic("held").asObject()
    assert type(back) is cls
    assert back.getTypeList() == types
    # And so does its list class.
    items = getattr(math_native, "Math_%s_Vector" % cls.__name__)([obj, obj])
    assert [type(item) for item in items] == [cls, cls]


def test_fields_arrive_through_set_dynamic_and_convert():
    v = math_native.Vec3()
    v.setDynamic("x", core_native.Any(2))
    v.setDynamic("y", core_native.Any(1.5))
    assert (v.x(), v.y(), v.z()) == (2.0, 1.5, 0.0)
    with pytest.raises(RuntimeError, match="Any does not represent a Real"):
        v.setDynamic("x", core_native.Any(True))
    assert v.x() == 2.0

    t = math_native.AffineTransform()
    assert t.position() is None and t.rotation() is None
    t.setDynamic("rotation", core_native.Any(v))  # a Vec3 is not a Quat
    assert t.rotation() is None and t.getDynamic("rotation").isUndefined()
    t.setDynamic("position", core_native.Any(v))
    assert isinstance(t.position(), math_native.Vec3) and t.position().x() == 2.0
    with pytest.raises(RuntimeError, match="Any does not represent an Object"):
        t.setDynamic("position", core_native.Any(1.0))
    assert t.position().x() == 2.0


def test_object_fields_come_back_as_most_derived_proxies():
    t = math_native.AffineTransform.create()
    children = core_native.ObjectVector()
    t.extractObjectFieldsTo(children)
    assert [type(c) for c in children] == [math_native.Vec3, math_native.Quat]
    line = math_native.Line.from_points(math_native.Vec3.from_xyz(1, 2, 3), None)
    assert line.end() is None
    assert field_names(line) == ["end", "start"]


def test_results_outlive_their_arguments():
    p = math_native.Vec3.from_xyz(1, 2, 3)
    t = math_native.AffineTransform._from(p, math_native.Quat.from_xyzw(0, 0, 0, 1))
    del p
    assert t.position().z() == 3.0
    # _from keeps the very object: a change through setDynamic is seen.
    t.position().setDynamic("z", core_native.Any(9.0))
    assert t.position().z() == 9.0


def test_lists_have_the_sequence_protocol():
    vecs = math_native.Math_Vec3_Vector()
    for i in range(4):
        vecs.append(math_native.Vec3.from_xyz(i, 0, 0))
    assert len(vecs) == 4 and bool(vecs)
    assert [v.x() for v in vecs] == [0.0, 1.0, 2.0, 3.0]
    assert vecs[-1].x() == 3.0
    part = vecs[1:3]
    assert isinstance(part, math_native.Math_Vec3_Vector) and [v.x() for v in part] == [1.0, 2.0]
    vecs[0] = math_native.Vec3.from_xyz(7, 0, 0)
    del vecs[1]
    assert [v.x() for v in vecs] == [7.0, 2.0, 3.0]
    assert vecs.pop().x() == 3.0
    with pytest.raises(IndexError):
        vecs[5]
    with pytest.raises(TypeError):
        vecs.append(math_native.Quat())
    vecs.clear()
    assert len(vecs) == 0 and not vecs


def test_real_lists_accept_python_sequences():
    assert math_native.Functions.mean([1.0, 2.0, 6.0]) == 3.0
    assert math_native.Functions.median((3, 1, 2)) == 1.0
    assert math_native.Functions.sum(core_native.DoubleVector([1.0, 2.0])) == 3.0
    m = math_native.Matrix3x3.from_columns([1, 2, 3], [4, 5, 6], [7, 8, 9])
    assert (m.e01(), m.e10()) == (4.0, 2.0)
    with pytest.raises(TypeError):
        math_native.Functions.mean(["a"])


@pytest.mark.parametrize("call", [
    lambda: math_native.Vec3.from_xyz(1, 0, 0).dot(None),
    lambda: math_native.Vec3.from_xyz(1, 0, 0).cross(None),
    lambda: math_native.Quat.from_xyzw(0, 0, 0, 1).rotate(None),
    lambda: math_native.Quat.from_to(None, math_native.Vec3.X_AXIS()),
    lambda: math_native.Matrix4x4.from_vec3_quat(None, math_native.Quat()),
    lambda: math_native.AffineTransform.create().transform_vec3_point(None),
    lambda: math_native.Matrix3x3.from_rows([1, 2], [1, 2, 3], [1, 2, 3]),
    lambda: math_native.Matrix4x4.from_columns([1, 2, 3, 4], [1, 2, 3, 4], [1, 2, 3, 4], [1]),
], ids=["dot", "cross", "rotate", "from_to", "from_vec3_quat", "transform_point", "short_row", "short_column"])
def test_missing_or_short_arguments_raise_runtime_error(call):
    with pytest.raises(RuntimeError):
        call()


def test_operations_that_accept_empty_arguments():
    t = math_native.AffineTransform._from(None, None)
    assert (t.position().x(), t.rotation().w()) == (0.0, 1.0)
    q = math_native.Quat.from_euler_angles(0.3, 0.2, 0.1)
    assert math.isclose(math_native.Quat.normal(q).w(), q.w(), rel_tol=1e-12)


def test_model_files_are_package_data():
    bundle = os.path.join(os.path.dirname(math_native.__file__), "bundles", "Math")
    files = sorted(os.listdir(bundle))
    assert "config.kelvo" in files
    assert {c + ".kelvo" for c in CLASSES} <= set(files)


@pytest.mark.parametrize("scale", [1e200, 1e-200])
def test_lengths_and_normals_of_very_long_and_very_short_vectors(scale):
    v = math_native.Vec3.from_xyz(3 * scale, 4 * scale, 0)
    assert math.isclose(v.length(), 5 * scale, rel_tol=1e-15)
    n = v.normal()
    assert (n.x(), n.y(), n.z()) == pytest.approx((0.6, 0.8, 0.0), abs=1e-15)


@pytest.mark.parametrize("scale", [1e200, 1e-170, 1e-200])
def test_normal_of_a_scaled_quarter_turn(scale):
    turn = math_native.Quat.angle_axis(math.pi / 2, math_native.Vec3.X_AXIS())
    scaled = math_native.Quat.from_xyzw(turn.x() * scale, turn.y() * scale, turn.z() * scale, turn.w() * scale)
    q = math_native.Quat.normal(scaled)
    assert (q.x(), q.y(), q.z(), q.w()) == pytest.approx((turn.x(), 0, 0, turn.w()), abs=1e-15)
