"""What the file system refuses is never an exception out of a load: a path in
the model text is that import's positioned error, and a broken entry below a
search path is skipped while the standard bundles load as always."""
import os

import pytest

import kelvo
from kelvo import core_native as k

PROBE = "Probe:\n    p is Math.Vec3: {1, 2, 3}\n    q is Math.Quat\n"


def errors(context):
    return [(e.getErrorCode(), e.getLine(), e.getColumn(), e.getSourceId()) for e in context.getErrors()]


def test_import_path_too_long_for_the_file_system_is_the_imports_error():
    path = "a" * 300 + ".kelvo"
    context = k.KelvoContext([])
    root = k.loadModelFromString(f'import "{path}"\nM:\n    x is Real: 1.0\n', None, context)
    assert root is not None and root.getDynamic("x").asReal() == 1.0
    assert errors(context) == [(10023, 1, 8, "<no file>")]
    assert context.getErrors()[0].getStringParameter() == path + " (File name too long)"


def _broken_search_path(root):
    """A symlink loop, a dangling link, a config.kelvo that is a directory and,
    for a user other than root, a directory nobody may list."""
    os.symlink(root / "loop_b", root / "loop_a")
    os.symlink(root / "loop_a", root / "loop_b")
    os.symlink(root / "nowhere", root / "dangling")
    (root / "Odd" / "config.kelvo").mkdir(parents=True)
    (root / "Odd" / "odd.kelvo").write_text("Odd:\n    o is Int: 1\n")
    closed = root / "Closed"
    closed.mkdir()
    (closed / "config.kelvo").write_text('config is BundleConfig:\n    name: "Closed"\n')
    (closed / "shut.kelvo").write_text("Shut:\n    s is Int: 1\n")
    closed.chmod(0)
    return closed


@pytest.mark.parametrize("position", ["before", "after"])
def test_broken_entries_beside_the_standard_bundles(tmp_path, position):
    closed = _broken_search_path(tmp_path)
    try:
        paths = [str(tmp_path), kelvo.BUNDLES_DIR]
        context = k.KelvoContext(paths if position == "before" else paths[::-1])
        root = k.loadModelFromString(PROBE, None, context)
        assert errors(context) == []
        assert root is not None and root.getNumber("p.y") == 2.0 and root.getNumber("q.w") == 1.0
    finally:
        closed.chmod(0o700)


@pytest.mark.skipif(os.geteuid() == 0, reason="root lists any directory")
def test_unlistable_bundle_directory_is_skipped(tmp_path):
    closed = _broken_search_path(tmp_path)
    try:
        context = k.KelvoContext([str(tmp_path)])
        document, documents = k.parseFromString("M:\n    x is Int: 1\n", context)
        assert [d.getSourceId() for d in documents] == ["<no file>"]
        assert errors(context) == []
    finally:
        closed.chmod(0o700)


@pytest.mark.parametrize("broken", ["loop", "a" * 300, "plain.txt"])
def test_broken_search_path_is_skipped_at_every_entry_point(tmp_path, broken):
    """A search path that cannot be looked at or listed, given first: every
    entry point skips it and loads the bundle of the next one."""
    os.symlink(tmp_path / "loop", tmp_path / "loop")
    (tmp_path / "plain.txt").write_text("not a directory")
    good = tmp_path / "bundles" / "B"
    good.mkdir(parents=True)
    (good / "config.kelvo").write_text('config is BundleConfig:\n    name: "B"\n')
    (good / "gear.kelvo").write_text("Gear:\n    teeth is Int: 12\n")
    model = tmp_path / "m.kelvo"
    model.write_text("M:\n    gear is B.Gear\n")
    paths = [str(tmp_path / broken), str(tmp_path / "bundles")]

    for load in (lambda c: k.loadModelFromString(model.read_text(), None, c),
                 lambda c: k.loadModelFromFile(str(model), None, c)):
        context = k.KelvoContext(paths)
        root = load(context)
        assert errors(context) == [] and root.getNumber("gear.teeth") == 12
    document, documents = k.parseFromString("M:\n    x is Int: 1\n", k.KelvoContext(paths))
    assert [d.getSourceId() for d in documents] == ["<no file>", str(good / "gear.kelvo")]


@pytest.mark.parametrize("make, reason", [
    (lambda config: config.mkdir(), "Is a directory"),
    (lambda config: os.symlink(config.parent / "gone.kelvo", config), "No such file or directory"),
])
def test_model_whose_own_bundle_configuration_cannot_be_read_is_not_loaded(tmp_path, make, reason):
    """Not loaded outside its bundle either: the load returns None with the
    configuration file and the reason in the error list."""
    lib = tmp_path / "lib" / "Lib"
    lib.mkdir(parents=True)
    (lib / "T.kelvo").write_text("T:\n    x is Real: 1.0\n")
    config = lib / "config.kelvo"
    make(config)
    context = k.KelvoContext([str(tmp_path / "lib")])
    assert k.loadModelFromFile(str(lib / "T.kelvo"), None, context) is None
    assert errors(context) == [(30009, 0, 0, str(config))]
    assert str(context.getErrors()[0]).endswith(f"error 30009 FileNotFound: {config} ({reason})")


@pytest.mark.parametrize("in_bundle", [True, False])
@pytest.mark.parametrize("make", [lambda f: os.mkfifo(f), lambda f: os.symlink("/dev/null", f)], ids=["pipe", "device"])
def test_loaded_model_file_that_cannot_be_read_is_a_reported_error(tmp_path, make, in_bundle):
    """A pipe or a device as the loaded model file is FileNotFound naming the
    file and the reason, in a bundle or outside any, never an exception."""
    lib = tmp_path / "lib" / "Lib"
    lib.mkdir(parents=True)
    if in_bundle:
        (lib / "config.kelvo").write_text('config is BundleConfig:\n    name: "Lib"\n')
    model = lib / "Z.kelvo"
    make(str(model))
    context = k.KelvoContext([str(tmp_path / "lib")])
    assert k.loadModelFromFile(str(model), None, context) is None
    assert errors(context) == [(30009, 0, 0, str(model))]
    assert str(context.getErrors()[0]).endswith(f"error 30009 FileNotFound: {model} (not a regular file)")
