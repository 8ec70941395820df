"""A user's model with one member of every Physics1D type loads from the
installed bundles."""
import kelvo
from kelvo import core_native as k

from test_physics1d_native import CLASSES


def test_every_physics1d_type_loads(tmp_path):
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text(
        'config is BundleConfig:\n    name: "App"\n    dependencies: ["Physics1D"]\n')
    members = {name.lower(): "Physics1D." + name.replace("_", ".") for name in CLASSES}
    text = "Machine:\n" + "".join("    %s is %s\n" % item for item in members.items())
    (bundle / "machine.kelvo").write_text(text)
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "machine.kelvo"), "Machine", context)
    assert [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()] == []
    assert root is not None
    for member in members:
        assert root.getObject(member) is not None, member
