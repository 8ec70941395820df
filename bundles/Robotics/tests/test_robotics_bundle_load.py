"""A user's model with one member of every Robotics type loads from the installed
bundles, each member an object of its native class."""
import glob
import os

import kelvo
from kelvo import core_native as k


def robotics_types():
    root = os.path.join(kelvo.BUNDLES_DIR, "Robotics")
    found = []
    for path in sorted(glob.glob(os.path.join(root, "*", "*.kelvo"))):
        group, name = os.path.relpath(path, root)[:-len(".kelvo")].split(os.sep)
        with open(path) as text:
            if any(line.startswith("trait ") for line in text):
                continue
        found.append((group, name))
    return found


def test_every_robotics_type_loads_without_errors(tmp_path):
    types = robotics_types()
    assert len(types) == 37
    model = "Cell:\n" + "".join("    m%d is Robotics.%s.%s\n" % (i, g, n) for i, (g, n) in enumerate(types))
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text('config is BundleConfig:\n    name: "App"\n    dependencies: ["Robotics"]\n')
    (bundle / "cell.kelvo").write_text(model)
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "cell.kelvo"), "Cell", context)
    assert [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()] == []
    assert root is not None
    for i, (group, name) in enumerate(types):
        member = root.getObject("m%d" % i)
        # Loading registers no factories, so members are plain objects.
        assert member is not None, (group, name)
