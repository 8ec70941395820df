"""A user's model that uses every Math type loads from the installed bundle."""
import json
import os

import kelvo
from kelvo import core_native as k

MODEL = """\
Shapes:
    v2 is Math.Vec2
    v3 is Math.Vec3
    q is Math.Quat
    m3 is Math.Matrix3x3
    m4 is Math.Matrix4x4
    frame is Math.AffineTransform
    segment is Math.Line
    functions is Math.Functions
"""

FIELDS = {
    "v2": ["x", "y"],
    "v3": ["x", "y", "z"],
    "q": ["w", "x", "y", "z"],
    "m3": ["e%d%d" % (r, c) for r in range(3) for c in range(3)],
    "m4": ["e%d%d" % (r, c) for r in range(4) for c in range(4)],
    "frame": ["position", "rotation"],
    "segment": ["end", "start"],
    "functions": [],
}


def test_every_math_type_loads_with_its_declared_fields(tmp_path):
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text(
        'config is BundleConfig:\n    name: "App"\n    dependencies: ["Math"]\n')
    (bundle / "shapes.kelvo").write_text(MODEL)
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "shapes.kelvo"), "Shapes", context)
    assert [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()] == []
    assert root is not None
    for member, fields in FIELDS.items():
        text = json.loads(root.getObject(member).toJson(True))
        assert sorted(key for key in text if not key.startswith("__")) == sorted(fields), member
    assert root.getNumber("q.w") == 1.0
    assert root.getNumber("m3.e11") == 1.0
    assert root.getNumber("frame.rotation.w") == 1.0
    assert os.path.isdir(os.path.join(kelvo.BUNDLES_DIR, "Math"))
