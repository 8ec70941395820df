"""A user's model with one member of every Vehicles type loads from the installed bundles."""
import os

import kelvo
from kelvo import core_native as k


def load(tmp_path, bundle_name, members):
    """Loads a model `Holder` with the given (member, type) pairs; returns it and the errors."""
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text(
        'config is BundleConfig:\n    name: "App"\n    dependencies: ["%s"]\n' % bundle_name)
    (bundle / "holder.kelvo").write_text("Holder:\n" + "".join("    %s is %s\n" % m for m in members))
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "holder.kelvo"), "Holder", context)
    return root, [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()]


def test_every_vehicles_type_loads_without_errors(tmp_path):
    root_dir = os.path.join(kelvo.BUNDLES_DIR, "Vehicles", "Tracks")
    names = sorted(f[:-len(".kelvo")] for f in os.listdir(root_dir) if f.endswith(".kelvo"))
    assert len(names) == 21
    root, errors = load(tmp_path, "Vehicles", [("m_" + n, "Vehicles.Tracks." + n) for n in names])
    assert errors == []
    for name in names:
        assert root.getObject("m_" + name) is not None, name
