"""A user's model with a terrain and a shovel loads from the installed bundles."""
import kelvo
from kelvo import core_native as k


def test_terrain_and_shovel_load_without_errors(tmp_path):
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text('config is BundleConfig:\n    name: "App"\n    dependencies: ["Terrain"]\n')
    (bundle / "site.kelvo").write_text(
        "Site:\n    ground is Terrain.Terrain:\n        num_elements_x: 4\n    digger is Terrain.Shovel\n")
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "site.kelvo"), "Site", context)
    assert [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()] == []
    assert root.getNumber("ground.num_elements_x") == 4
    assert root.getNumber("ground.max_depth") == 0.0
    assert root.getObject("digger") is not None
