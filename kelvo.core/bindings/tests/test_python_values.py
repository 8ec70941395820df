"""What the core module hands to Python is a Python value, None or a proxy of
its class: bundle configurations, error reporters, the analysis context's
bundles and symbol counts, the reachable objects of an object, the texts of a
number that cannot be read."""
import pytest

from kelvo import core_native as k

CONFIG = 'config is BundleConfig:\n    name: "{name}"\n    version: "1.0"\n    dependencies: []\n'


@pytest.fixture
def bundle(tmp_path):
    """Bundle Shop: two documents of one namespace, both declaring Wheel."""
    (tmp_path / "Shop").mkdir()
    (tmp_path / "Shop" / "config.kelvo").write_text(CONFIG.format(name="Shop"))
    (tmp_path / "Shop" / "a.kelvo").write_text("Wheel:\n    r is Real: 1.0\n\nCar:\n    w is Wheel\n")
    (tmp_path / "Shop" / "b.kelvo").write_text("Wheel:\n    r is Real: 2.0\n")
    return tmp_path


def test_read_bundle_config_gives_the_config_or_none(bundle):
    config = k.readBundleConfigIfReadable(str(bundle / "Shop" / "config.kelvo"))
    assert type(config) is k.BundleConfig
    assert config.name == "Shop" and config.version == "1.0"
    assert [str(p).rsplit("/", 1)[-1] for p in config.kelvo_files] == ["a.kelvo", "b.kelvo"]
    assert k.readBundleConfigIfReadable(str(bundle / "Shop" / "missing.kelvo")) is None
    assert "-> BundleConfig | None" in k.readBundleConfigIfReadable.__doc__


def test_error_reporters_come_as_their_proxy_and_iterate_in_reporting_order(bundle):
    context = k.KelvoContext([str(bundle)])
    document, _ = k.parseFromString("M:\n    x is Nowhere\n    y is Gone\n", context)
    analysis = k.analyze(context, document.findLastMemberOfType(k.NodeType_ModelDeclaration))
    reporter = analysis.getErrorReporter()
    assert type(reporter) is k.ErrorReporter
    assert type(analysis.getSymbolTree().get_reporter()) is k.ErrorReporter
    codes = [error.getStringParameter() for error in reporter.getErrors()]
    assert len(codes) == reporter.getErrorCount() >= 2
    assert [error.getStringParameter() for error in reporter.begin()] == codes
    begin, end = reporter.begin(), reporter.end()
    assert end - begin == len(codes) and begin != end
    with pytest.raises(StopIteration):
        end.value()
    # The iterator reads the reporter as it is: an error reported later is met.
    reporter.reportError(k.Error.create(99999, 1, 2, "late"))
    assert end.value().getErrorCode() == 99999
    assert "begin(self) -> SwigPyIterator" in k.ErrorReporter.begin.__doc__


def test_casts_and_paths_hand_out_no_opaque_pointer():
    context = k.KelvoContext([])
    document, _ = k.parseFromString("M:\n    x is Real: 1.0\n", context)
    model = document.findLastMemberOfType(k.NodeType_ModelDeclaration)
    # No node is a VarDeclaration: the cast is None, documented as that class.
    for node in (document, model, model.getMembers()[0]):
        assert node.asVarDeclaration() is None
    assert "-> VarDeclaration | None" in k.Node.asVarDeclaration.__doc__
    analysis = k.analyze(context, model)
    path = analysis.getSymbolTree().collect_all_max_paths()[0]
    assert type(path) is k.TopologicalPath
    # A path has no Python operations of its own that would hand out C++ sets or records.
    assert not hasattr(path, "getDependents") and not hasattr(path, "getElements")
    assert not hasattr(k, "TopologicalPath_getDependents") and not hasattr(k, "TopologicalPath_getElements")


@pytest.mark.parametrize("value, message", [
    ("1e999", "stod argument out of range"),
    ("-1e999", "stod argument out of range"),
])
def test_a_number_annotation_out_of_range_raises_the_conversion_text(value, message):
    context = k.KelvoContext([])
    model = k.loadModelFromString("A:\n    .big: %s\n    .small: 2\n" % value, "A", context)
    assert model.getNumber(".small") == 2.0
    with pytest.raises(RuntimeError) as raised:
        model.getNumber(".big")
    assert str(raised.value) == message


def test_analysis_context_bundles_symbol_counts_and_constructor(bundle):
    context = k.KelvoContext([str(bundle)])
    document, _ = k.parseFromString("Lone:\n    x is Real: 1.0\n", context)
    analysis = k.analyze(context, None)
    bundles = analysis.getBundles()
    assert all(type(lookup) is k.BundleLookup for lookup in bundles)
    names = [lookup.bundle_name for lookup in bundles]
    assert "Shop" in names
    shop = bundles[names.index("Shop")]
    assert type(shop.documents) is k.DocumentContextVector
    assert sorted(str(d.document.getSourceId()).rsplit("/", 1)[-1] for d in shop.documents) == ["a.kelvo", "b.kelvo"]

    counts = analysis.countSymbols()
    assert type(counts) is dict
    assert counts["Shop.Wheel"] == 2 and counts["Shop.Car"] == 1
    assert list(counts) == sorted(counts)  # a defined order, never hash order
    assert "-> dict[str, int]" in k.AnalysisContext.countSymbols.__doc__

    # A caller's own analysis context over the Shop bundle alone.
    reporter = k.ErrorReporter()
    own = k.AnalysisContext([shop], reporter)
    assert own.getErrorReporter().getErrorCount() == 0
    assert [lookup.bundle_name for lookup in own.getBundles()] == ["Shop"]
    assert len(own.findAllDocuments()) == 2
    assert own.countSymbols() == {"Shop.Car": 1, "Shop.Wheel": 2}
    own.release()
    assert len(own.findAllDocuments()) == 0
    with pytest.raises(TypeError):
        k.AnalysisContext([shop], "not a reporter")


def test_nested_object_fields_in_the_order_the_walk_reaches_them():
    a, b, c, d = (k.Object(name) for name in "abcd")
    a.setDynamic("x", k.Any(b))
    b.setDynamic("y", k.Any(c))
    c.setDynamic("z", k.Any(a))  # a cycle back to the start
    a.setDynamic("w", k.Any(d))
    reached = k.ObjectVector()
    a.extractNestedObjectFieldsTo(reached)
    assert [o.getName() for o in reached] == ["b", "c", "a", "d"]
    # Objects already listed are neither added again nor entered.
    listed = k.ObjectVector([b])
    a.extractNestedObjectFieldsTo(listed)
    assert [o.getName() for o in listed] == ["b", "d"]


def test_a_long_chain_of_objects_is_walked_without_deep_native_recursion():
    first = previous = k.Object("0")
    for i in range(1, 20000):
        current = k.Object(str(i))
        previous.setDynamic("next", k.Any(current))
        previous = current
    reached = k.ObjectVector()
    first.extractNestedObjectFieldsTo(reached)
    assert len(reached) == 19999 and reached[-1].getName() == "19999"
