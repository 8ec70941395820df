"""A user's model with one member of every Physics3D type loads from the installed
bundles without errors, and each member carries the fields of its native class."""
import json

import pytest

import kelvo
from kelvo import core_native as k, physics3d_native as p3

from test_physics3d_native import CLASSES


def dotted(python_name):
    return "Physics3D." + python_name.replace("_", ".")


@pytest.mark.xfail(reason="needs the Physics interaction's charges to declare an empty default")
def test_every_physics3d_type_loads_with_the_fields_of_its_native_class(tmp_path):
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text(
        'config is BundleConfig:\n    name: "App"\n    dependencies: ["Physics3D"]\n')
    lines = ["Machine:"] + ["    m%d is %s" % (i, dotted(name)) for i, name in enumerate(CLASSES)]
    (bundle / "machine.kelvo").write_text("\n".join(lines) + "\n")
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "machine.kelvo"), "Machine", context)
    assert [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()] == []
    assert root is not None
    for i, name in enumerate(CLASSES):
        loaded = json.loads(root.getObject("m%d" % i).toJson(False))
        native = json.loads(getattr(p3, name)().toJson(False))
        declared = sorted(key for key in native if not key.startswith("__"))
        assert sorted(key for key in loaded if not key.startswith("__")) == declared, name
    assert root.getBool("m4.is_dynamic") is True
    assert root.getNumber("m4.kinematics.local_transform.rotation.w") == 1.0
