"""The context API as a Python host uses it: bundles on disk, loads, errors."""
import gc
import json
import pathlib

import pytest

from kelvo import core_native as k

CONFIG = 'config is BundleConfig:\n    name: "{name}"\n    version: "{version}"\n    dependencies: [{deps}]\n'


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    return path


@pytest.fixture
def bundles(tmp_path):
    """Two bundles: App (depends on Core==1.0) and Core, with a nested namespace directory."""
    write(tmp_path / "Core" / "config.kelvo", CONFIG.format(name="Core", version="1.0", deps=""))
    write(tmp_path / "Core" / "Parts" / "engine.kelvo", "Engine:\n    power is Real: 110.5\n")
    write(tmp_path / "App" / "config.kelvo", CONFIG.format(name="App", version="2.0", deps='"Core==1.0"'))
    write(tmp_path / "App" / "car.kelvo", "Car:\n    wheels is Int: 4\n\nBike:\n    wheels is Int: 2\n")
    write(tmp_path / "App" / "notes.txt", "not a model")
    (tmp_path / "App" / "sub").mkdir()
    return tmp_path


def codes(context):
    return [(e.getErrorCode(), e.getLine(), e.getColumn(), e.getSourceId()) for e in context.getErrors()]


def test_load_from_file_in_a_bundle(bundles):
    context = k.KelvoContext([str(bundles)])
    car = k.loadModelFromFile(kelvo_file=str(bundles / "App" / "car.kelvo"), modelname="Car",
                              kelvo_context=context)
    assert car is not None
    assert car.getName() == "Car"
    assert car.getDynamic("wheels").asInt() == 4
    assert car.getUuid() != ""
    assert not context.hasErrors()
    assert "Car" in [o.getName() for o in context.getRegisteredObjects()]
    # Paths may also be pathlib paths; no name picks the last model.
    bike = k.loadModelFromFile(str(bundles / "App" / "car.kelvo"), None, context)
    assert bike.getName() == "Bike"
    assert len(context.getRegisteredObjects()) == 2


def test_parse_from_string_lists_every_bundle_with_namespaces(bundles):
    context = k.KelvoContext([str(bundles)])
    document, documents = k.parseFromString(kelvo_string="S:\n    s is Int: 1\n", kelvo_context=context)
    assert document.getSourceId() == "<no file>"
    assert [d.getSourceId() for d in documents] == [
        "<no file>", str(bundles / "App" / "car.kelvo"), str(bundles / "Core" / "Parts" / "engine.kelvo")]
    assert list(documents[2].getNamespace()) == ["Core", "Parts"]


def test_environment_search_paths(bundles, monkeypatch):
    monkeypatch.setenv("KELVO_BUNDLE_PATH", f"{bundles};;{bundles}")
    assert list(k.KelvoContext.deriveBundlePaths()) == [str(bundles), "", str(bundles)]
    context = k.KelvoContext()
    engine = k.loadModelFromString("M:\n    n is Int: 1\n", "M", context)
    assert engine.getDynamic("n").asInt() == 1
    monkeypatch.delenv("KELVO_BUNDLE_PATH")
    assert list(k.KelvoContext.deriveBundlePaths()) == []


def test_errors_are_read_not_raised(bundles):
    context = k.KelvoContext([str(bundles)])
    missing = pathlib.Path("no_such_model.kelvo").absolute()
    assert k.loadModelFromFile(kelvo_file=str(missing), modelname=None, kelvo_context=context) is None
    assert k.loadModelFromString(kelvo_string="x is Int: 1\n", modelname="Nope", kelvo_context=context) is None
    assert codes(context) == [(30009, 0, 0, str(missing)), (30008, 1, 1, "<no file>")]
    assert context.getErrors()[1].getModelName() == "Nope"
    # Earlier errors block initialisation of later, error-free loads.
    later = k.loadModelFromString("Fine:\n    f is Int: 1\n", None, context)
    assert later is not None and later.getUuid() == ""


def test_member_path_through_a_number_is_a_positioned_error():
    # Once an exception without file, line or column; now one error at the
    # member that holds the number, and the rest of the model is loaded.
    context = k.KelvoContext([])
    root = k.loadModelFromString("Calc:\n    a is Real: 1\n    a.b is Real: 0.0\n", None, context)
    assert root is not None and root.getDynamic("a").asInt() == 1
    assert codes(context) == [(30002, 3, 5, "<no file>")]


@pytest.mark.parametrize("files, loaded, rendered", [
    # The member that needs a value, in the file that holds it, not in the declaring model's file.
    ({"car.kelvo": "Car:\n    p is P\n", "parts.kelvo": "# a\n# b\n# c\nP:\n    x is Real\n"},
     "car.kelvo", "{car}:2:5: error 30003 MissingAssignment: Car.Car.p.x"),
    # Models that contain each other across files: at the loaded model's member.
    ({"car.kelvo": "Car:\n    x is B\n", "b.kelvo": "\n\nB:\n    a is A\n", "parts.kelvo": "A:\n    b is B\n"},
     "car.kelvo", "{car}:2:5: error 30004 CircularDependency: "),
])
def test_diagnostics_name_the_file_that_holds_their_place(tmp_path, files, loaded, rendered):
    write(tmp_path / "Car" / "config.kelvo", CONFIG.format(name="Car", version="1.0", deps=""))
    for name, text in files.items():
        write(tmp_path / "Car" / name, text)
    context = k.KelvoContext([str(tmp_path)])
    k.loadModelFromFile(str(tmp_path / "Car" / loaded), "Car", context)
    first = str(context.getErrors()[0])
    assert first.startswith(rendered.format(car=tmp_path / "Car" / loaded))


@pytest.mark.parametrize("text, rendered", [
    ("M:\n    a is Real: 1.0\n    a:\n        .unit: \"m\"\n",
     "<no file>:4:10: error 20020 AnnotationNotOnObject: annotations belong to objects, not to a is Real"),
    ("M:\n    xs is Real[]: [1.0]\n    xs:\n        .unit: \"m\"\n",
     "<no file>:4:10: error 20020 AnnotationNotOnObject: annotations belong to objects, not to xs is Real[]"),
    ("v is Real: nosuch()\nM:\n    x is Real: v\n", "<no file>:1:12: error 20002 VariableNotFound: nosuch"),
    ("P:\n    y is Real: 1.0\nM:\n    x is Real: P.y\n", "<no file>:4:16: error 20002 VariableNotFound: P.y"),
    ("M:\n    a is Real: 1.0\n    x is Real: a.nosuch()\n", "<no file>:3:18: error 20004 MemberNotFound: nosuch"),
    ("va is Real: vb + 1.0\nvb is Real: va * 2.0\nM:\n    y is Real: 1.0\n",
     "<no file>:1:1: error 20008 CycleFound: M: va, vb"),
    ("Car:\n    me is Car\n",
     "<no file>:2:11: error 20001 TypeNotFound: Car (a model cannot contain itself)"),
])
def test_diagnostics_say_what_is_wrong(text, rendered):
    context = k.KelvoContext([])
    k.loadModelFromString(text, None, context)
    assert [str(e) for e in context.getErrors()] == [rendered]


def test_unsatisfied_dependency_and_malformed_config(bundles):
    config = write(bundles / "Odd" / "config.kelvo", CONFIG.format(name="Odd", version="", deps='"Core==9"'))
    write(bundles / "Odd" / "odd.kelvo", "Odd:\n    o is Int: 1\n")
    context = k.KelvoContext([str(bundles)])
    assert k.loadModelFromFile(str(bundles / "Odd" / "odd.kelvo"), None, context) is not None
    assert codes(context) == [(30011, 4, 20, str(config))]

    write(bundles / "Odd" / "config.kelvo", 'config is BundleConfig:\n    name: 5 + 1\n')
    with pytest.raises(RuntimeError, match="BundleConfig name must be a string literal"):
        k.loadModelFromFile(str(bundles / "Odd" / "odd.kelvo"), None, k.KelvoContext([]))
    for not_a_model_file in (bundles / "App" / "notes.txt", bundles / "App" / "sub"):
        expected = f"^Unexpected error - could not find file {not_a_model_file} in parsed bundle$"
        with pytest.raises(RuntimeError, match=expected):
            k.parseFromFile(kelvo_file=str(not_a_model_file), kelvo_context=k.KelvoContext([]))
        with pytest.raises(RuntimeError, match=expected):
            k.loadModelFromFile(str(not_a_model_file), None, k.KelvoContext([]))


def test_documents_analysis_and_release(bundles):
    context = k.KelvoContext([])
    document, _ = k.parseFromString("D:\n    d is Int: 3\n", context)
    assert k.analyze(kelvo_context=context, model=None) is not None
    context.release()
    other = k.KelvoContext([])
    other.release()  # nothing analysed yet: does nothing
    obj = k.analyzeAndEvaluate(kelvo_context=context, document=document, modelname="D")
    assert obj.getDynamic("d").asInt() == 3
    # Loading an already parsed document.
    fresh = k.KelvoContext([])
    doc2, _ = k.parseFromString("E:\n    e is Int: 4\n", k.KelvoContext([]))
    assert k.loadModelFromDocument(document=doc2, modelname=None, kelvo_context=fresh).getName() == "E"


def test_none_where_a_native_object_is_required():
    context = k.KelvoContext([])
    evaluator = k.EvaluatorContext()
    for call in (lambda: k.registerPlugin(plugin=None, kelvo_context=context),
                 lambda: k.loadModelFromDocument(document=None, modelname=None, kelvo_context=context),
                 lambda: k.analyzeAndEvaluate(kelvo_context=context, document=None, modelname=None),
                 lambda: k.EvaluatorContext().registerFactory("X", None),
                 lambda: evaluator.registerObject(None),
                 lambda: evaluator.registerObject(object=None)):
        with pytest.raises(RuntimeError):
            call()
    assert list(k.getRegisteredPlugins(kelvo_context=context)) == []
    assert not context.hasErrors()
    assert len(context.getRegisteredObjects()) == 0
    assert len(evaluator.getRegisteredObjects()) == 0


def test_nested_declarations_setting():
    context = k.KelvoContext([])
    assert context.isNestedDeclarationsAllowed()
    context.setNestedDeclarationsAllowed(allow_nested=False)
    assert not context.isNestedDeclarationsAllowed()


def test_records_of_bundles_and_documents():
    bundle = k.BundleConfig()
    assert bundle.name == "" and list(bundle.kelvo_files) == [] and list(bundle.resolved_dependencies) == []
    bundle.name = "Lib"
    bundle.version = "1.0"
    bundle.kelvo_files = ["a.kelvo", "b/c.kelvo"]
    bundle.config_file_path = "lib/config.kelvo"
    assert list(bundle.kelvo_files) == ["a.kelvo", "b/c.kelvo"]
    assert bundle.config_file_path == "lib/config.kelvo"
    entry = k.DocumentContext("text", "p.kelvo", bundle)
    assert (entry.source, entry.path, entry.bundle.name, entry.document) == ("text", "p.kelvo", "Lib", None)


def test_evaluator_context_on_its_own():
    evaluator = k.EvaluatorContext()
    assert evaluator.lookup("Anything") is None
    assert evaluator.callStaticMethod("M::f", k.AnyVector()).isUndefined()
    assert list(evaluator.getRegisteredObjects()) == []
    obj = k.Object("o")
    evaluator.registerObject(obj)
    evaluator.registerObject(obj)
    assert len(evaluator.getRegisteredObjects()) == 1


REGISTERED = ("Leaf:\n    v is Int: 1\n\nPair:\n    z is Leaf\n    a is Leaf\n\n"
              "M:\n    q is Pair\n    b is Leaf\n    c is Pair\n")


def walked(obj):
    """The names of obj and of what it reaches, depth first in field order."""
    names = [obj.getName()]
    fields = k.ObjectVector()
    obj.extractObjectFieldsTo(fields)
    for field in fields:
        names += walked(field)
    return names


def test_registered_objects_are_listed_in_registration_order():
    # A load registers its root, then what the root reaches, depth first in
    # field order; a later load appends. Never where the objects happen to lie.
    context = k.KelvoContext([])
    first = k.loadModelFromString(REGISTERED, "M", context)
    second = k.loadModelFromString(REGISTERED, "Pair", context)
    names = walked(first) + walked(second)
    assert sorted(names) == ["M", "M.b", "M.c", "M.c.a", "M.c.z", "M.q", "M.q.a", "M.q.z", "Pair", "Pair.a", "Pair.z"]
    assert [o.getName() for o in context.getRegisteredObjects()] == names
    reached = k.ObjectVector()
    first.extractNestedObjectFieldsTo(reached)
    second.extractNestedObjectFieldsTo(reached)
    assert [o.getName() for o in reached] == names[1:8] + names[9:]
    evaluator = k.EvaluatorContext()
    objects = [k.Object("o%d" % i) for i in range(60)]
    for obj in objects[::-1] + objects:
        evaluator.registerObject(obj)
    assert [o.getName() for o in evaluator.getRegisteredObjects()] == ["o%d" % i for i in range(59, -1, -1)]


def test_path_arguments_must_be_strings():
    with pytest.raises(TypeError, match="^Expected a string$"):
        k.loadModelFromFile(pathlib.Path("x.kelvo"), None, k.KelvoContext([]))


@pytest.mark.parametrize("call", [
    lambda: k.KelvoContext("bundles"),
    lambda: k.KelvoContext("/"),
    lambda: k.StringVector("abc"),
    lambda: setattr(k.BundleConfig(), "kelvo_files", "a.kelvo"),
])
def test_a_str_where_a_list_of_paths_belongs_is_refused(call):
    with pytest.raises(TypeError):
        call()


CAR = "Base:\n    b is Real: 1\nEngine:\n    power is Real: 2\nCar is Base:\n    engine is Engine\n    speed is Real: b + 1\n"


def _analyse_in_a_context_of_its_own(release):
    """A linter's helper: the context is gone once it returns."""
    context = k.KelvoContext([])
    document, _ = k.parseFromString(CAR, context)
    analysis = k.analyze(context, document.getMembers()[2])
    if release:
        context.release()
    return document, analysis


def _car_bindings(document):
    car = document.getMembers()[2]
    return car.getExtends(), car.getMembers()[0].getType(), car.getOwningDocument()


def test_what_python_holds_keeps_its_bindings_after_the_context_goes():
    document, analysis = _analyse_in_a_context_of_its_own(release=False)
    gc.collect()
    base, engine, car = document.getMembers()
    assert [d.getSourceId() for d in analysis.findAllDocuments()] == ["<no file>"]
    found = analysis.findModelDeclaration(document, [car.getNameToken()])
    assert found is not None and found.getName() == "Car"
    extends, engine_type, owner = _car_bindings(document)
    assert (extends.getName(), engine_type.getName(), owner.getSourceId()) == ("Base", "Engine", "<no file>")
    assert analysis.getSymbolTree() is not None
    # The analysis context's own destruction unbinds.
    del analysis
    gc.collect()
    assert _car_bindings(document) == (None, None, None)


def test_a_released_analysis_held_past_its_context_unbinds_when_it_goes():
    document, analysis = _analyse_in_a_context_of_its_own(release=True)
    gc.collect()
    assert list(analysis.findAllDocuments()) == []
    assert [b.getName() for b in _car_bindings(document)[:2]] == ["Base", "Engine"]  # while it lives
    assert analysis.getSymbolTree() is not None
    # Its last holder letting go frees what the context made, released or not.
    del analysis
    gc.collect()
    assert _car_bindings(document) == (None, None, None)


def test_a_second_analysis_empties_the_first():
    context = k.KelvoContext([])
    document, _ = k.parseFromString(CAR, context)
    first = k.analyze(context, None)
    second = k.analyze(context, None)
    assert len(first.findAllDocuments()) == 0 and len(second.findAllDocuments()) == 1
    del first, context
    gc.collect()
    assert _car_bindings(document)[0].getName() == "Base"


@pytest.mark.parametrize("method", ["registerFactory", "registerStaticMethod", "registerBinaryOperatorMethod",
                                    "registerUnaryOperatorMethod"])
def test_registering_a_native_function_says_python_cannot_supply_one(method):
    register = getattr(k.EvaluatorContext(), method)
    assert "Python cannot supply one" in register.__doc__
    for value in (lambda: k.Object("made"), k.Object, "f", 1, k.Any(1)):
        with pytest.raises(TypeError):
            register("Key", value)
    with pytest.raises(RuntimeError):
        register("Key", None)


# A world where a const model `App` of a sub-namespace shadows the bundle's
# own name: `App.B.B` names the const model B of namespace App.B (the longest
# name that is found), `App.size` the shadowing const model, `B.B` the same
# B by its partial name, `Lib.Lib` the const model of the bundle Lib.
SHADOWED_NAMES = {
    "Lib/d0.kelvo": "const Lib:\n    size is Real: 10\n",
    "App/{folder}/d0.kelvo": "const App:\n    size is Real: 10\n    B is Real: 3\n",
    "App/{folder}/d2.kelvo": "Q is Real: 52\n",
    "App/B/d3.kelvo": "const B:\n    size is Real: 13\n\nv is Real: 7\n",
    "App/d1.kelvo": "const App:\n    size is Real: 20\n",
    "App/{folder}/n3.kelvo": "N3:\n    c2 is App.B.B\n    c3 is B.B\n"
                             "    a is Real: App.B.B.size + App.size + c2.size + App.B.v + B.v + B.B.size + App.B\n"
                             "    b is Real: Lib.Lib.size + c3.size + Lib.Lib.size + Q\n",
}
# Files outside every bundle, parsed into the context before the load.
ROOT_FILES = ["", "Z:\n    k is Real: 1\n", "const App:\n    size is Real: 77\n", "const B:\n    size is Real: 5\n",
              "App is Real: 4\n", "const Lib:\n    size is Real: 1\n"]


def load_shadowed_names(root, folder, root_file):
    write(root / "Lib" / "config.kelvo", CONFIG.format(name="Lib", version="1.0", deps=""))
    write(root / "App" / "config.kelvo", CONFIG.format(name="App", version="1.0", deps='"Lib==1.0"'))
    for name, text in SHADOWED_NAMES.items():
        write(root / name.format(folder=folder), text)
    context = k.KelvoContext([str(root)])
    if root_file:
        k.parseFromFile(str(write(root / "z.kelvo", root_file)), context)
    loaded = k.loadModelFromFile(str(root / "App" / folder / "n3.kelvo"), "N3", context)
    # The JSON text without the UUIDs, which differ from load to load; the
    # order of the members follows the order of the documents and is not
    # compared.
    found = json.loads(loaded.toJson(True))
    for member in (found, found["c2"], found["c3"]):
        del member["__uuid"]
    return found, [(error.getErrorCode(), error.getLine(), error.getColumn()) for error in context.getErrors()]


@pytest.mark.parametrize("root_file", ROOT_FILES, ids=range(len(ROOT_FILES)))
def test_names_mean_the_same_whatever_the_folder_order_and_the_root_files(tmp_path, root_file):
    # Folder A sorts before B, C and Z after it: the documents load in
    # another order, and the root file adds a document of namespace "".
    b = {"__name": "App.B.B", "__type_list": ["Kelvo::Core::Object"], "size": 13}
    expected = ({"__name": "N3", "__type_list": ["Kelvo::Core::Object"], "c2": b, "c3": b, "a": 66, "b": 85}, [])
    for folder in ("A", "C", "Z"):
        assert load_shadowed_names(tmp_path / folder, folder, root_file) == expected, folder
