"""What every module's surface guarantees, checked over every module found:
empty pointers as None, checked list ends, the reflection operations in the
function table, signature docstrings; and the test support module."""
import importlib
import math
import os
import pathlib
import pkgutil
import re
import shutil
import subprocess

import pytest

import kelvo
from kelvo import core_native as k

REFLECTION = ("setDynamic", "getDynamic", "callDynamic", "extractObjectFieldsTo", "extractEntriesTo",
              "triggerOnInit")
# The base class lists its initialisation hook as well.
OBJECT_REFLECTION = REFLECTION + ("on_init",)


def native_modules():
    return [importlib.import_module("kelvo." + info.name) for info in sorted(pkgutil.iter_modules(kelvo.__path__))
            if info.name.endswith("_native") and not info.name.startswith("_")]


def proxy_classes():
    return [cls for module in native_modules() for cls in vars(module).values()
            if isinstance(cls, type) and cls.__module__ == module.__name__ and hasattr(cls, "thisown")]


def list_classes():
    return [cls for cls in proxy_classes() if hasattr(cls, "append") and hasattr(cls, "__getitem__")]


def test_empty_pointers_are_none_wherever_they_travel(tmp_path):
    context = k.KelvoContext()
    document, documents = k.parseFromFile(str(tmp_path / "missing.kelvo"), context)
    assert document is None and len(documents) == 0
    assert context.hasErrors()
    cases = [
        k.Object("a").getType(),
        k.Object("a").getOwner(),
        k.Object().getObject("nothing"),
        # Lists of one empty pointer, read by index, at the ends and by pop.
        k.ObjectVector(1)[0],
        k.DocumentVector(1)[-1],
        k.AnnotationVector(1).front(),
        k.NodeVector(1).back(),
        k.ErrorVector(1).pop(),
        k.DocDocListPair(k.DocumentVector(1)[0], k.DocumentVector(1))[1][0],
    ]
    assert cases == [None] * len(cases)


@pytest.mark.parametrize("cls", list_classes(), ids=lambda c: "%s.%s" % (c.__module__, c.__name__))
def test_empty_lists_refuse_reads_past_their_ends(cls):
    empty = cls()
    for name in ("front", "back", "pop_back", "pop"):
        if hasattr(empty, name):
            with pytest.raises(IndexError):
                getattr(empty, name)()
    for index in (0, -1):
        with pytest.raises(IndexError):
            empty[index]
    assert list(empty) == [] and empty[0:5] is not None and len(empty) == 0


def test_list_ends_when_not_empty():
    values = k.IntVector([1, 2, 3])
    assert (values.front(), values.back()) == (1, 3)
    values.pop_back()
    assert list(values) == [1, 2]
    errors = k.ErrorVector([k.FileNotFound.create(1, 2, "f", "a")])
    assert isinstance(errors.back(), k.FileNotFound) and errors.pop_back() is None and len(errors) == 0


def test_results_read_from_an_object_outlive_it():
    # A member of a temporary pair, a node list of a temporary document.
    assert len(k.DocDocListPair(None, k.DocumentVector(2)).second) == 2
    context = k.KelvoContext()
    members = k.parseFromString("A:\n  x: 1\nB:\n  y: 2\n", context)[0].getMembers()
    assert [m.getName() for m in members] == ["A", "B"]


def test_elements_of_value_lists_are_copies():
    values = k.AnyVector([k.Any("first")])
    element, front, back = values[0], values.front(), values.back()
    values.clear()
    values.append(k.Any("second"))  # into the storage the first element had
    assert [element.asString(), front.asString(), back.asString()] == ["first"] * 3


@pytest.mark.parametrize("value, kind", [(1, "asInt"), (2.5, "asReal"), (True, "asBool"), ("text", "asString")])
def test_any_copy_has_the_same_kind_and_value(value, kind):
    original = k.Any(value)
    copy = k.Any(original)
    assert copy.getType() == original.getType() and getattr(copy, kind)() == value and copy == original


def test_any_copy_of_array_and_object():
    array = k.Any(k.AnyVector([k.Any(1), k.Any("x")]))
    assert [v.asString() if v.isString() else v.asInt() for v in k.Any(array).asArray()] == [1, "x"]
    holder = k.Object("held")
    copy = k.Any(k.Any(holder))
    holder.setDynamic("seen", k.Any(True))
    # The object is shared, not copied.
    assert copy.asObject().getDynamic("seen").asBool()


def test_a_nan_any_differs_from_its_copy():
    nan = k.Any(math.nan)
    assert k.Any(nan) != nan and not (k.Any(nan) == nan)


@pytest.mark.parametrize("call", [
    lambda: k.Object.setDynamic(None, "x", k.Any(1)),
    lambda: k.Object.getDynamic(None, "x"),
    lambda: k.Object.extractEntriesTo(None, k.EntryVector()),
    lambda: k.Any.asInt(None),
    lambda: k.AnyVector.append(None, k.Any(1)),
], ids=["setDynamic", "getDynamic", "extractEntriesTo", "Any.asInt", "AnyVector.append"])
def test_core_methods_called_on_none_raise_runtime_error(call):
    with pytest.raises(RuntimeError, match="needs an object, got None"):
        call()


def test_model_classes_list_their_reflection_operations_in_the_function_table():
    missing = []
    for module in native_modules():
        table = importlib.import_module("kelvo._" + module.__name__.split(".")[-1])
        for cls in vars(module).values():
            if isinstance(cls, type) and cls.__module__ == module.__name__ and issubclass(cls, k.Object):
                missing += ["%s_%s" % (cls.__name__, op) for op in REFLECTION
                            if not hasattr(table, "%s_%s" % (cls.__name__, op))]
    from kelvo import _core_native
    missing += ["Object_" + op for op in OBJECT_REFLECTION if not hasattr(_core_native, "Object_" + op)]
    assert missing == []
    from kelvo import _math_native
    assert callable(_math_native.Vec3_setDynamic)


def test_entries_reach_python_through_extract_entries_to():
    from kelvo import math_native
    vec = math_native.Vec3.from_xyz(1, 2, 3)
    vec.setDynamic("~extra", k.Any("e"))
    entries = k.EntryVector()
    vec.extractEntriesTo(entries)
    assert [(key, value.getType()) for key, value in entries] == \
        [("x", k.AnyType_Real), ("y", k.AnyType_Real), ("z", k.AnyType_Real), ("~extra", k.AnyType_String)]
    assert entries[1][1].asReal() == 2.0


def test_every_function_and_method_documents_its_signature():
    undocumented = []
    for module in native_modules():
        for name, value in vars(module).items():
            if name.startswith("_"):
                continue
            if isinstance(value, type) and value.__module__ == module.__name__ and hasattr(value, "thisown"):
                for method_name, method in vars(value).items():
                    if callable(method) and not method_name.startswith("_") and method_name != "disown" \
                            and not (getattr(method, "__doc__", None) or "").strip():
                        undocumented.append("%s.%s.%s" % (module.__name__, name, method_name))
            elif callable(value) and getattr(value, "__module__", None) in (module.__name__, None) \
                    and not isinstance(value, type) and not (value.__doc__ or "").strip():
                undocumented.append("%s.%s" % (module.__name__, name))
    assert undocumented == []
    doc = k.loadModelFromString.__doc__
    assert all(parameter in doc for parameter in ("kelvo_string", "modelname", "kelvo_context"))


def test_signatures_name_python_types():
    assert k.loadModelFromFile.__doc__.strip() == \
        "loadModelFromFile(kelvo_file: str, modelname: str | None, kelvo_context: KelvoContext) -> Object | None"
    from kelvo import math_native, robotics_native
    # A bundle module's list results come as their list class, and say so, named
    # with the module that has it.
    assert "-> physics_native.Physics_Signals_Input_Vector" in robotics_native.Signals_RobotInput.targets.__doc__
    assert "-> physics_native.Physics_Signals_InputSignal_Vector" in robotics_native.Signals_RobotInput.process.__doc__
    assert "(self, index: int) -> float" in k.DoubleVector.__getitem__.__doc__
    assert "(self, index: slice) -> DoubleVector" in k.DoubleVector.__getitem__.__doc__
    assert "first: Document | None" in k.DocDocListPair.first.__doc__
    cpp_words = []
    for module in native_modules():
        for cls in [module] + [c for c in vars(module).values() if isinstance(c, type)]:
            for name, value in vars(cls).items():
                doc = "" if isinstance(value, type) else getattr(value, "__doc__", None) or ""
                if "::" in doc or " const &" in doc:
                    cpp_words.append("%s.%s.%s: %s" % (module.__name__, getattr(cls, "__name__", ""), name, doc))
    assert cpp_words == []
    assert math_native.Functions.min.__doc__.strip().startswith("min(values: list[float]) -> float")


def test_signatures_show_only_what_a_call_accepts():
    # Defaults in Python's words; overloaded calls take no keywords, and say so.
    assert 'prefix: str = "Kelvo", /) -> str' in k.Document.joinNamespaceWithPrefix.__doc__
    assert "__init__(self, paths: list[str], /)" in k.KelvoContext.__init__.__doc__
    with pytest.raises(TypeError):
        k.KelvoContext(paths=[])
    # Enumerations are ints; pointer aliases name their class.
    assert "type: int" in k.Token.type.__doc__
    assert "-> SymbolTreeNode | None" in k.SymbolTreeNode.get_child.__doc__
    words = re.compile(r"\b(AnyType|TokenType|NodeType|SymTree|SymTreeNode|KelvoList\w*|KelvoIteratorDifference)\b")
    found = []
    for module in native_modules():
        for cls in [module] + [c for c in vars(module).values() if isinstance(c, type)]:
            for name, value in vars(cls).items():
                doc = "" if isinstance(value, type) else getattr(value, "__doc__", None) or ""
                if words.search(doc):
                    found.append("%s.%s.%s: %s" % (module.__name__, getattr(cls, "__name__", ""), name, doc))
    assert found == []


# ---- kelvo.testing_native ----------------------------------------------------

def test_testing_module_sets_owner_and_default_fields_on_objects_of_any_module():
    from kelvo import math_native, testing_native
    # Beside the binding's iterator class, which every module has.
    assert sorted(n for n in vars(testing_native) if not n.startswith("_") and callable(vars(testing_native)[n])
                  and vars(testing_native)[n].__module__ in ("kelvo.testing_native", None)
                  and n != "SwigPyIterator") == ["add_default_field", "set_owner"]
    owner = k.Object("owner")
    for obj in (k.Object("child"), math_native.Vec3()):
        testing_native.set_owner(obj, owner)
        assert obj.getOwner().getName() == "owner"
        testing_native.set_owner(obj=obj, owner=None)
        assert obj.getOwner() is None
        assert not obj.isDefault("x")
        testing_native.add_default_field(obj, "x")
        assert obj.isDefault("x") and not obj.isDefault("y")
    for call in (lambda: testing_native.set_owner(None, owner), lambda: testing_native.add_default_field(None, "x")):
        with pytest.raises(RuntimeError):
            call()


def test_installed_package_leaves_out_the_testing_module(tmp_path):
    build = pathlib.Path(kelvo.__file__).resolve().parent.parent.parent
    cmake = shutil.which("cmake")
    if not cmake or not (build / "cmake_install.cmake").exists():
        pytest.skip("not run from a CMake build tree")
    subprocess.run([cmake, "--install", str(build), "--prefix", str(tmp_path)], check=True,
                   capture_output=True)
    installed = {path.name for path in tmp_path.rglob("*") if "kelvo" in path.parts}
    assert "core_native.py" in installed
    assert not {name for name in installed if "testing_native" in name}
