"""A robot model with a package path loads from the installed bundles."""
import kelvo
from kelvo import core_native as k

MODEL = """\
Robot is Physics3D.System:
    package is Urdf.PackagePath:
        name: "arm"
        path: "/data/arm"
"""


def test_a_package_path_member_loads_without_errors(tmp_path):
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text(
        'config is BundleConfig:\n    name: "App"\n    dependencies: ["Physics3D", "Urdf"]\n')
    (bundle / "robot.kelvo").write_text(MODEL)
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "robot.kelvo"), "Robot", context)
    assert [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()] == []
    assert root.getString("package.name") == "arm"
    assert root.getString("package.path") == "/data/arm"
