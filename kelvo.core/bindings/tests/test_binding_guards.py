"""Guards over the whole binding, so that no opaque pointer, tuple in place of
a list class or leak message slips in again:
- the generated wrappers return no C++ type that has no proxy class, and no
  capsule (results typed by a trait included);
- every argument that native code hands to Python code (a director method)
  is a proxy that owns (shares) its object;
- every list accessor of every bundle class returns the list class its
  signature names;
- no value of any module, held until the interpreter exits, makes SWIG print
  "swig/python detected a memory leak" (on standard output).
"""
import os
import pathlib
import re
import subprocess
import sys
import textwrap

import pytest

from surface_sweep import is_proxy, proxy_classes

from hostile_sweep import class_tables, native_modules

LEAK = "swig/python detected a memory leak"


def wrapper_sources():
    python_dir = pathlib.Path(os.environ.get("KELVO_PYTHON_DIR") or
                              pathlib.Path(__file__).resolve().parents[3] / "build" / "python")
    return sorted(python_dir.resolve().parent.glob("**/*_native_wrap/*PYTHON_wrap.cxx"))


# A wrapper function, up to the next one.
FUNCTION = re.compile(r"^SWIGINTERN PyObject \*_wrap_(\w+)\(.*?(?=^SWIGINTERN |\Z)", re.M | re.S)
# The types a wrapper hands to Python as proxies: the type argument of each
# pointer object it makes (also through the most-derived conversions, whose
# type is the fallback when no more derived class is known).
RETURNED_TYPE = re.compile(r"(?:SWIG_(?:Internal)?NewPointerObj|from(?:Object|Polymorphic)Ptr<[^>]*>)\([^;]*?"
                           r"\b(SWIGTYPE_p_\w+)")
# A proxy class registers its type (and the shared pointer type it is held by).
REGISTERED_TYPE = re.compile(r"SWIG_TypeNewClientData\((SWIGTYPE_p_\w+),")
# A handle without a class, named after what it holds (a trait pointer, say).
CAPSULE = re.compile(r"PyCapsule_New\([^;]*?\"([^\"]+)\"")


def opaque_results(sources):
    """(module, function, type) for each wrapper function that returns a type
    no module gives a proxy class."""
    texts = {path: path.read_text() for path in sources}
    registered = {name for text in texts.values() for name in REGISTERED_TYPE.findall(text)}
    found = []
    for path, text in texts.items():
        for function in FUNCTION.finditer(text):
            returned = set(RETURNED_TYPE.findall(function.group(0))) - registered
            returned |= {"capsule " + name for name in CAPSULE.findall(function.group(0))}
            for name in sorted(returned):
                found.append((path.name.replace("PYTHON_wrap.cxx", ""), function.group(1), name))
    return found


def test_no_wrapper_returns_a_type_without_a_proxy_class():
    sources = wrapper_sources()
    if not sources:
        pytest.skip("no generated wrappers beside the package tree (an installed package)")
    assert len(sources) >= 10
    found = opaque_results(sources)
    assert not found, "functions returning a type without a proxy class:\n" + "\n".join(
        "%s: %s returns %s" % entry for entry in found)


def test_the_scan_names_a_function_that_returns_an_opaque_pointer(tmp_path):
    wrapper = tmp_path / "demo_native_wrap" / "demo_nativePYTHON_wrap.cxx"
    wrapper.parent.mkdir()
    wrapper.write_text(textwrap.dedent("""\
        SWIGINTERN PyObject *_wrap_Node_asThing(PyObject *self, PyObject *args) {
          resultobj = SWIG_NewPointerObj((new std::shared_ptr< Thing >(result)), SWIGTYPE_p_std__shared_ptrT_Thing_t, SWIG_POINTER_OWN);
        }
        SWIGINTERN PyObject *_wrap_Port_source(PyObject *self, PyObject *args) {
          auto* held = new std::shared_ptr<Trait>(trait);
          resultobj = PyCapsule_New(held, "Demo::Trait", [](PyObject* capsule) { delete held; });
        }
        SWIGINTERN PyObject *_wrap_Node_asNode(PyObject *self, PyObject *args) {
          resultobj = kelvo_swig::fromPolymorphicPtr<Node>(result, SWIGTYPE_p_std__shared_ptrT_Node_t);
        }
        SWIGINTERN PyObject *Node_swigregister(PyObject *self, PyObject *args) {
          SWIG_TypeNewClientData(SWIGTYPE_p_std__shared_ptrT_Node_t, SwigPyClientData_New(obj));
        }
        """))
    assert opaque_results([wrapper]) == [("demo_native", "Node_asThing", "SWIGTYPE_p_std__shared_ptrT_Thing_t"),
                                         ("demo_native", "Port_source", "capsule Demo::Trait")]


# A method of a director class (native code calling Python code), up to the
# next top-level closing brace, and each argument it converts for Python.
DIRECTOR_METHOD = re.compile(r"^[^\n]*\bSwigDirector_(\w+)::(\w+)\([^)]*\) (?:const )?\{\n(.*?)^\}", re.M | re.S)
DIRECTOR_ARGUMENT = re.compile(r"^\s*obj\d+ = (.*);$", re.M)
# A shared pointer that does not own what it points at (SWIG's director
# argument of a shared class by reference).
NON_OWNING = re.compile(r"^\s*(.*(?:NULL_DELETER_0|null_deleter\(\)).*);$", re.M)


def borrowed_director_arguments(sources):
    """(module, class.method, conversion) for each argument a director method
    hands to Python as a proxy that does not own (share) its object."""
    found = []
    for path in sources:
        for method in DIRECTOR_METHOD.finditer(path.read_text()):
            body = method.group(3)
            borrowed = NON_OWNING.findall(body) + [
                conversion for conversion in DIRECTOR_ARGUMENT.findall(body)
                if "NewPointerObj" in conversion and "SWIG_POINTER_OWN" not in conversion]
            for conversion in borrowed:
                found.append((path.name.replace("PYTHON_wrap.cxx", ""),
                              "%s.%s" % (method.group(1), method.group(2)), conversion))
    return found


def test_every_director_method_hands_python_owning_proxies():
    sources = wrapper_sources()
    if not sources:
        pytest.skip("no generated wrappers beside the package tree (an installed package)")
    found = borrowed_director_arguments(sources)
    assert not found, "director arguments that do not own their object:\n" + "\n".join(
        "%s: %s: %s" % entry for entry in found)


def test_the_director_scan_names_a_borrowed_argument(tmp_path):
    wrapper = tmp_path / "demo_native_wrap" / "demo_nativePYTHON_wrap.cxx"
    wrapper.parent.mkdir()
    wrapper.write_text(textwrap.dedent("""\
        std::string SwigDirector_Visitor::visit(Node const &node) {
          swig::SwigVar_PyObject obj0;
          obj0 = SWIG_NewPointerObj(SWIG_as_voidptr(&node), SWIGTYPE_p_Node, 0 );
        }
        void SwigDirector_Visitor::seen(Error const &error, int count) const {
          smartarg = new std::shared_ptr< const Error >(&error SWIG_NO_NULL_DELETER_0);
          obj0 = SWIG_NewPointerObj(%as_voidptr(smartarg), d, SWIG_POINTER_OWN);
          obj1 = SWIG_From_int(static_cast< int >(count));
        }
        std::string SwigDirector_Visitor::kept(Error const &error) {
          obj0 = kelvo_swig::fromPolymorphicPtr<Error>(kelvo_swig::sharedArgument(error), d);
        }
        """))
    assert [entry[1] for entry in borrowed_director_arguments([wrapper])] == ["Visitor.visit", "Visitor.seen"]


def list_accessors(cls):
    """(name, result type) of each operation of cls without parameters whose
    result is a list."""
    found = []
    for name, function in sorted(vars(cls).items()):
        signature = re.search(r"^\s*%s\(self\) -> (\S+)$" % re.escape(name), getattr(function, "__doc__", "") or "",
                              re.M)
        if callable(function) and signature and (signature.group(1).startswith("list[")
                                                 or signature.group(1).endswith("Vector")):
            found.append((name, signature.group(1)))
    return found


def test_every_list_accessor_of_every_bundle_class_returns_its_list_class():
    modules = native_modules()
    by_name, _ = class_tables(modules)
    core = next(module for module in modules if module.__name__ == "kelvo.core_native")
    short_names = {module.__name__.rpartition(".")[2]: module for module in modules}
    walked, wrong = 0, []
    for module in modules:
        if module.__name__ in ("kelvo.core_native", "kelvo.testing_native"):
            continue
        for cls in proxy_classes(module):
            if not issubclass(cls, core.Object):
                continue
            try:
                obj = cls()
            except Exception:
                continue  # a trait: its implementing classes are walked
            for name, result in list_accessors(cls):
                walked += 1
                # A class of another module is named with its module.
                home, _, bare = result.rpartition(".")
                expected = getattr(short_names.get(home), bare, None) if home else by_name.get(result)
                value = getattr(obj, name)()
                if expected is None or not hasattr(expected, "append") or type(value) is not expected:
                    wrong.append("%s.%s: returns %s, its signature says %s" % (cls.__name__, name,
                                                                              type(value).__name__, result))
    # The standard bundles hold list fields of their own classes, of imported
    # classes and of scalars: all of them are walked.
    assert walked > 20
    assert not wrong, "\n".join(wrong)


# Values of every module, kept in globals until the interpreter exits: an
# object of each class, each of its list fields, an element, an Any its
# getDynamic gives and an iterator over each list.
KEEP_VALUES = """
import importlib, pkgutil, re
import kelvo
{first}
names = sorted(info.name for info in pkgutil.iter_modules(kelvo.__path__)
               if info.name.endswith("_native") and not info.name.startswith("_"))
modules = [importlib.import_module("kelvo." + name) for name in names]
core = importlib.import_module("kelvo.core_native")
kept = []
for module in modules:
    for cls in [v for v in vars(module).values() if isinstance(v, type) and hasattr(v, "thisown")]:
        try:
            obj = cls()
        except Exception:
            continue
        kept.append(obj)
        for name, function in sorted(vars(cls).items()):
            if callable(function) and re.search(r"^\\s*%s\\(self\\) -> " % re.escape(name), function.__doc__ or "", re.M):
                try:
                    value = getattr(obj, name)()
                except Exception:
                    continue
                kept.append(value)
                if hasattr(value, "iterator"):
                    kept.extend([value.begin(), value.rbegin(), value.iterator()])
        if isinstance(obj, core.Object):
            entries = core.EntryVector()
            obj.extractEntriesTo(entries)
            kept.extend(obj.getDynamic(key) for key, _ in entries)
import kelvo.physics_native as physics
value = physics.Signals_AngleValue.create(1.5).getDynamic("value")
reporter = core.ErrorReporter()
reporter.reportError(core.Error.create(1, 1, 1, "x"))
errors = reporter.begin()
print("kept", len(kept))
"""


@pytest.mark.parametrize("first", ["import kelvo.physics_native", "import kelvo.core_native"],
                         ids=["a bundle module first", "the core module first"])
def test_no_leak_message_for_values_held_until_exit(first):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    child = subprocess.run([sys.executable, "-c", KEEP_VALUES.format(first=first)], capture_output=True, text=True,
                           env=env, timeout=300)
    assert child.returncode == 0, child.stderr[-2000:]
    assert re.search(r"^kept \d{3,}$", child.stdout, re.M), child.stdout[-2000:]
    leaks = [line for line in (child.stdout + child.stderr).splitlines() if LEAK in line]
    assert not leaks, "\n".join(sorted(set(leaks)))
