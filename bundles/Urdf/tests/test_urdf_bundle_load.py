"""A robot model with a package path: loading it resolves the package's mesh paths."""
import kelvo
from kelvo import core_native as k

MODEL = """\
Robot is Physics3D.System:
    package is Urdf.PackagePath:
        name: "arm"
        path: "/data/arm"
    link is Physics3D.Bodies.RigidBody:
        visual is Physics3D.Charges.ExternalTriMeshGeometry:
            path: "package://arm/meshes/link1.stl"
"""


def test_loading_resolves_package_paths(tmp_path):
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text(
        'config is BundleConfig:\n    name: "App"\n    dependencies: ["Physics3D", "Urdf"]\n')
    (bundle / "robot.kelvo").write_text(MODEL)
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "robot.kelvo"), "Robot", context)
    assert [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()] == []
    assert root.getObject("package").getTypeList()[-1] == "Kelvo::Urdf::PackagePath"
    assert root.getString("link.visual.path") == "/data/arm/meshes/link1.stl"
