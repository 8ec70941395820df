"""Docstrings tell the truth: every documented overload of every module is
called with arguments of exactly the documented types. What a docstring says
is accepted is accepted (a Python list where it writes `list[...]`), what it
says comes back comes back, every type name it uses is importable from the
kelvo package (a bundle's classes named with their module, as bundles may
name classes alike), keyword names it shows are accepted, and `| None`
stands only where None is.

A call may still refuse its values (an index out of range, a name not
found): only TypeError counts as refusing the documented types."""
import functools
import importlib
import re

import pytest

import kelvo
from hostile_sweep import SIGNATURE, Sweep, module_functions, native_modules, operation_names
from surface_sweep import MODEL_WITH_ERROR, native_address, proxy_classes

# Calls whose `object` parameter is a native function: only one that native
# code registered (as lookup hands it out) is taken, which Python cannot make.
NATIVE_FUNCTION_TAKERS = {"EvaluatorContext.%s" % name for name in (
    "registerFactory", "registerStaticMethod", "registerBinaryOperatorMethod", "registerUnaryOperatorMethod")}
SCALARS = {"str": str, "int": int, "float": (int, float), "bool": bool, "slice": slice, "object": object}
TYPE_NAME = re.compile(r"[A-Za-z_][\w.]*")
# Calls that leave the interpreter or wait for input, never made.
NOT_CALLED = ("exit", "abort", "wait")


class ITERATOR:
    """The binding's iterator class, SwigPyIterator: each module has one, and
    an iterator may come from any of them."""


def refuses_none(error):
    """Whether an exception raised for a None argument refuses None itself
    (rather than the value the call would then work on)."""
    return isinstance(error, TypeError) or bool(re.search(r"\bNone\b|null|empty", str(error)))


def split_top(text):
    """The comma-separated parts of text outside square brackets."""
    parts, depth, start = [], 0, 0
    for index, char in enumerate(text):
        depth += {"[": 1, "]": -1}.get(char, 0)
        if char == "," and depth == 0:
            parts.append(text[start:index].strip())
            start = index + 1
    parts.append(text[start:].strip())
    return [part for part in parts if part]


def signatures(function):
    """(parameters as (name, type, has default), result, positional only) per
    documented overload."""
    found = []
    for line in (getattr(function, "__doc__", None) or "").splitlines():
        match = SIGNATURE.match(line)
        if not match:
            continue
        parameters, positional = [], False
        for part in split_top(match.group(2)):
            if part == "/":
                positional = True
            elif ": " in part:
                name, rest = part.split(": ", 1)
                text, _, default = rest.partition(" = ")
                parameters.append((name, text, bool(default)))
        found.append((parameters, (match.group(3) or "").strip(), positional))
    return found


class Checker:
    def __init__(self):
        self.sweep = Sweep()
        self.modules = {module.__name__.split(".")[-1]: module for module in native_modules()}
        self.owners = {}
        for name, module in self.modules.items():
            for cls in proxy_classes(module):
                self.owners.setdefault(cls.__name__, []).append(cls)
        self.fill_pool()

    def fill_pool(self):
        """Adds to the sweep's pool what its walk passes over: every node of
        the parsed model (the walk keeps one node per class), the errors of
        parsing it, and an iterator."""
        core = self.modules["core_native"]
        context = core.KelvoContext([])
        pending = [core.parseFromString(MODEL_WITH_ERROR, context)[0]]
        seen = set()
        while pending and len(seen) < 2000:
            node = pending.pop()
            if not isinstance(node, core.Node) or native_address(node) in seen:
                continue
            seen.add(native_address(node))
            self.sweep.add_to_pool(node)
            for name in dir(node):
                if name.startswith("get") and name not in ("getParent", "getDocument"):
                    try:
                        found = getattr(node, name)()
                    except Exception:
                        continue
                    pending.extend(found if isinstance(found, (tuple, list)) or
                                   (hasattr(found, "__len__") and not isinstance(found, str)) else [found])
        for error in context.getErrors():
            self.sweep.add_to_pool(error)
        self.context = context
        self.iterator = core.DoubleVector([1.0]).begin()

    def resolve(self, name, shown_in=None):
        """The class a type name names, or the reason it names none; a name
        shown in a module's docstrings must be found from that module: a class
        of its own, or one named with its module."""
        if shown_in is not None and "." not in name and name != "SwigPyIterator" and \
                not isinstance(getattr(shown_in, name, None), type):
            return "%s is not a class of %s" % (name, shown_in.__name__)
        if "." in name:
            module, _, rest = name.partition(".")
            cls = getattr(self.modules.get(module), rest, None)
            return cls if isinstance(cls, type) else "%s names no class" % name
        owners = self.owners.get(name, [])
        if name == "SwigPyIterator":
            return ITERATOR
        if len(owners) > 1:
            return "%s is in several modules and not qualified" % name
        return owners[0] if owners else "%s is in no module" % name

    def names_in(self, text):
        return [name for name in TYPE_NAME.findall(text)
                if name not in SCALARS and name not in ("list", "set", "dict", "tuple", "None")]

    def sample(self, text):
        """A value of exactly the type text, or LookupError when no object of
        the class is at hand."""
        text = text.strip()
        if text.endswith(" | None"):
            return self.sample(text[:-len(" | None")])
        if " | " in text and "[" not in text:  # a union: its first kind
            return self.sample(text.split(" | ")[0])
        found = re.fullmatch(r"(list|set|tuple|dict)\[(.*)\]", text)
        if found:
            kind, parts = found.group(1), split_top(found.group(2))
            if kind == "tuple":
                return tuple(self.sample(part) for part in parts if part != "...")
            if kind == "dict":
                return {self.sample(parts[0]): self.sample(parts[1])}
            item = self.sample(parts[0])
            return [item] if kind == "list" else {item}
        if text in ("str", "int", "float", "bool", "object"):
            return {"str": "x", "int": 0, "float": 0.5, "bool": True, "object": 0}[text]
        if text == "slice":
            return slice(0, 1)
        if text == "None":
            return None
        cls = self.resolve(text)
        if cls is ITERATOR:
            return self.iterator
        value = self.sweep.instance_of(cls) if isinstance(cls, type) else None
        if value is None:
            raise LookupError(text)
        return value

    def matches(self, value, text):
        text = text.strip()
        if text.endswith(" | None"):
            return value is None or self.matches(value, text[:-len(" | None")])
        if " | " in text and "[" not in text:
            return any(self.matches(value, part) for part in text.split(" | "))
        if text == "None":
            return value is None
        found = re.fullmatch(r"(list|set|tuple|dict)\[(.*)\]", text)
        if found:
            kind, parts = found.group(1), split_top(found.group(2))
            if type(value) is not {"list": list, "set": set, "tuple": tuple, "dict": dict}[kind]:
                return False
            if kind == "dict":
                return all(self.matches(k, parts[0]) and self.matches(v, parts[1]) for k, v in value.items())
            if kind == "tuple" and parts[-1:] != ["..."]:
                return len(value) == len(parts) and all(self.matches(v, p) for v, p in zip(value, parts))
            return all(self.matches(item, parts[0]) for item in list(value)[:4])
        if text in SCALARS:
            return isinstance(value, SCALARS[text])
        cls = self.resolve(text)
        if cls is ITERATOR:
            return type(value).__name__ == "SwigPyIterator"
        return isinstance(cls, type) and isinstance(value, cls)

    def check(self, label, function, documented, failures, shown_in=None):
        """Checks each documented overload of function."""
        for parameters, result, positional in signatures(documented):
            for text in [text for _, text, _ in parameters] + [result]:
                for name in self.names_in(text):
                    found = self.resolve(name, shown_in)
                    if not isinstance(found, type):
                        failures.append("%s: %s" % (label, found))
            if label in NATIVE_FUNCTION_TAKERS:
                continue
            try:
                args = [self.sample(text) for _, text, _ in parameters]
            except LookupError:
                continue
            shown = "%s(%s)" % (label, ", ".join(text for _, text, _ in parameters))
            try:
                value = function(*args)
            except TypeError as error:
                failures.append("%s refuses its documented types: %s" % (shown, error))
                continue
            except Exception:
                continue
            if result and label.split(".")[-1] != "__init__" and not self.matches(value, result):
                failures.append("%s gave %s, documented %s" % (shown, type(value).__name__, result))
            # Fresh arguments for each call: a call may fill a list it is given.
            if not positional and parameters:
                args = [self.sample(text) for _, text, _ in parameters]
                try:
                    function(**{name: arg for (name, _, _), arg in zip(parameters, args)})
                except TypeError as error:
                    failures.append("%s refuses its keyword names: %s" % (shown, error))
                except Exception:
                    pass
            for position, (_, text, _) in enumerate(parameters):
                if text.endswith(" | None"):
                    args = [self.sample(text) for _, text, _ in parameters]
                    try:
                        function(*(args[:position] + [None] + args[position + 1:]))
                    except Exception as error:
                        if refuses_none(error):
                            failures.append("%s refuses None at %d: %s" % (shown, position, error))


@pytest.fixture(scope="module")
def checker():
    return Checker()


def callables(module):
    """(label, function, documented) of every function, constructor and method."""
    found = [(name, function, function) for name, function in module_functions(module)]
    for cls in proxy_classes(module):
        found.append(("%s.__init__" % cls.__name__, cls, cls.__init__))
        for name in operation_names(cls):
            if name != "__init__" and isinstance(vars(cls)[name], staticmethod):
                found.append(("%s.%s" % (cls.__name__, name), getattr(cls, name), getattr(cls, name)))
    return found


def methods(checker, module):
    for cls in proxy_classes(module):
        obj = checker.sweep.instance_of(cls)
        if obj is None:
            continue
        for name in operation_names(cls):
            if name != "__init__" and not isinstance(vars(cls)[name], staticmethod):
                yield "%s.%s" % (cls.__name__, name), getattr(obj, name), getattr(cls, name)


def check_data_members(checker, module, failures):
    """Every data member takes a value of its documented type and gives back
    one."""
    for cls in proxy_classes(module):
        obj = checker.sweep.instance_of(cls)
        for name, member in sorted(vars(cls).items()):
            declared = re.fullmatch(r"(\w+): (.*)", (member.__doc__ or "") if isinstance(member, property) else "")
            if obj is None or not declared or name == "thisown":
                continue
            text = declared.group(2)
            for type_name in checker.names_in(text):
                if not isinstance(checker.resolve(type_name, module), type):
                    failures.append("%s.%s: %s" % (cls.__name__, name, checker.resolve(type_name, module)))
            if member.fset is not None:
                try:
                    setattr(obj, name, checker.sample(text))
                except LookupError:
                    continue
                except TypeError as error:
                    failures.append("%s.%s = %s refused: %s" % (cls.__name__, name, text, error))
                    continue
            if not checker.matches(getattr(obj, name), text):
                failures.append("%s.%s gave %s, documented %s" % (cls.__name__, name,
                                                                   type(getattr(obj, name)).__name__, text))


@pytest.mark.parametrize("name", [module.__name__ for module in native_modules()])
def test_every_documented_overload_takes_and_gives_its_documented_types(checker, name, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # calls that write files write them here
    module = importlib.import_module(name)
    failures = []
    for label, function, documented in list(callables(module)) + list(methods(checker, module)):
        if label.split(".")[-1] in NOT_CALLED:
            continue
        checker.check(label, function, documented, failures, module)
    check_data_members(checker, module, failures)
    assert not failures, "%d failures:\n%s" % (len(failures), "\n".join(sorted(set(failures))[:200]))


def test_class_names_of_the_native_side_are_attributes_not_help_texts():
    for module in native_modules():
        for cls in proxy_classes(module):
            assert "Proxy of C++" not in (cls.__doc__ or ""), cls
    core = importlib.import_module("kelvo.core_native")
    assert core.Object._cpp_name == "Kelvo::Core::Object"
    assert core.DoubleVector.__doc__ == "A list of float."
    assert kelvo.core_native.ErrorVector._cpp_name.startswith("std::vector<")


@pytest.mark.parametrize("module, owner, name, line", [
    # Lists converted by value are tuples; lists handed out as views are their list class.
    ("core_native", "KelvoContext", "getErrors", "getErrors(self) -> tuple[Error, ...]"),
    ("core_native", None, "parseFromString",
     "parseFromString(kelvo_string: str, kelvo_context: KelvoContext) -> tuple[Document | None, tuple[Document, ...]]"),
    ("core_native", "Document", "getMembers", "getMembers(self) -> NodeVector"),
    ("core_native", "EntryVector", "__getitem__", "__getitem__(self, index: int) -> tuple[str, Any]"),
    # An enumeration nested in a class is an int; a trait no module exposes is Object.
    ("core_native", "PrimitiveType", "__init__", "__init__(self, kind: int)"),
    ("physics_native", "Signals_BoolInput", "source", "source(self) -> core_native.Object | None"),
    # A bundle module names the core's classes with their module; a list a call
    # fills with the object fields holds None for each field not set.
    ("physics3d_native", "Bodies_RigidBody", "extractObjectFieldsTo",
     "extractObjectFieldsTo(self, output: list[core_native.Object | None])"),
    ("drivetrain_native", "GearBox", "forward_gears", "forward_gears(self) -> core_native.DoubleVector"),
    # Without a value the slice is removed; None is no value.
    ("core_native", "DoubleVector", "__setslice__", "__setslice__(self, i: int, j: int, /) -> None"),
    ("core_native", "DoubleVector", "__setslice__", "__setslice__(self, i: int, j: int, value: list[float], /) -> None"),
    # None only where it is taken.
    ("math_native", "Vec3", "dot", "dot(self, rhs: math_native.Vec3) -> float"),
    ("core_native", "Object", "appendToAnnotations", "appendToAnnotations(self, annotation: Annotation)"),
    ("core_native", "TopologicalPath", "commonPrefix", "commonPrefix(paths: set[TopologicalPath]) -> TopologicalPath | None"),
    # A class two bundles name alike, with its module.
    ("physics3d_native", "Charges_RedirectedMateConnector", "redirected_parent",
     "redirected_parent(self) -> physics3d_native.Bodies_Body | None"),
])
def test_signature_lines_of_the_cases_that_used_to_mislead(module, owner, name, line):
    found = importlib.import_module("kelvo." + module)
    function = getattr(getattr(found, owner), name) if owner else getattr(found, name)
    assert line in function.__doc__.splitlines()


def test_collections_are_taken_where_the_docstrings_name_them():
    core = importlib.import_module("kelvo.core_native")
    document, _ = core.parseFromString("M:\n  a is Real: 1\n  b is Real: 2\n", core.KelvoContext([]))
    model = document.getMembers()[0]
    root = core.TopologicalPath.create(model)
    a, b = (core.TopologicalPath.extend(root, member) for member in model.getMembers())
    for paths in ({a, b}, [a, b], (a, b)):
        assert core.TopologicalPath.commonPrefix(paths).toString() == root.toString()
    for paths in ({a, None}, [a, 1], None):
        with pytest.raises(TypeError):
            core.TopologicalPath.commonPrefix(paths)
    # A list the call fills may be a Python list: what it held stays.
    held = [model.getMembers()[1]]
    model.getMembers()[0].collectFullLhsDeclarations(held)
    assert held[0].getNameWithNamespace(".") == model.getMembers()[1].getNameWithNamespace(".")
    bundle = core.BundleConfig()
    bundle.dependencies = [core.Token()]
    assert len(bundle.dependencies) == 1 and isinstance(bundle.dependencies[0], core.Token)
    with pytest.raises(TypeError):
        bundle.dependencies = [None]


@pytest.mark.parametrize("name", ["core_native", "physics3d_native"])
def test_rewriting_the_signatures_again_leaves_them_as_they_are(name, tmp_path):
    """A relink without new wrappers rewrites the module a second time."""
    import pathlib
    import shutil
    import subprocess
    import sys
    script = pathlib.Path(__file__).resolve().parents[1] / "common" / "python_signatures.py"
    module = pathlib.Path(importlib.import_module("kelvo." + name).__file__)
    wrappers = sorted(module.parent.parent.parent.glob("**/%s_wrap/%sPYTHON_wrap.cxx" % (name, name)))
    copy = tmp_path / module.name
    shutil.copy(module, copy)
    subprocess.run([sys.executable, str(script), str(copy), str(module.parent)]
                   + (["--wrapper", str(wrappers[0])] if wrappers else []), check=True)
    assert copy.read_text() == module.read_text()


def opaque_gaps(function):
    """What a docstring leaves unsaid: each parameter and each result written
    `object` (which Python cannot tell apart by its type) with no words
    beside the signature lines naming the parameter, or saying what comes
    back ("Gives ...")."""
    text = getattr(function, "__doc__", None) or ""
    words = "\n".join(line for line in text.splitlines() if not SIGNATURE.match(line))
    gaps = []
    for parameters, result, _ in signatures(function):
        gaps += ["parameter %s" % name for name, kind, _ in parameters
                 if re.search(r"\bobject\b", kind) and not re.search(r"\b%s\b" % re.escape(name), words)]
        if re.search(r"\bobject\b", result) and not re.search(r"\bGives\b", words):
            gaps.append("result")
    return gaps


@pytest.mark.parametrize("name", [module.__name__ for module in native_modules()])
def test_every_value_typed_object_is_said_in_words(name):
    module = importlib.import_module(name)
    functions = [(label, documented) for label, _, documented in callables(module)]
    functions += [("%s.%s" % (cls.__name__, method), getattr(cls, method))
                  for cls in proxy_classes(module) for method in operation_names(cls)]
    functions += [("SwigPyIterator.%s" % method, getattr(module.SwigPyIterator, method))
                  for method in ("value", "next", "__next__", "previous")]
    failures = ["%s: %s" % (label, gap) for label, function in functions for gap in opaque_gaps(function)]
    # Every binding says something: each function, and each method and
    # Python protocol method of each class (an iterator's, a pair's, the
    # constructor of a class Python cannot make).
    # (A native class method has its words on the descriptor the class holds.)
    functions = [(name, [function]) for name, function in module_functions(module)]
    functions += [("%s.%s" % (cls.__name__, name), [getattr(cls, name), vars(cls)[name]])
                  for cls in proxy_classes(module) for name in public_bindings(cls)]
    failures += ["%s: no docstring" % label for label, found in functions
                 if not any((getattr(function, "__doc__", None) or "").strip() for function in found)]
    assert not failures, "\n".join(sorted(set(failures)))


# What SWIG's proxies hold that is no binding of the module: the hook of its
# ownership handling. (Its representation and a director's __disown__ are
# bindings a host calls, with words as every other.)
NOT_BINDINGS = {"__swig_destroy__", "__hash__", "__setattr__", "__weakref__",
                "__dict__", "__module__", "__doc__", "__new__", "this", "thisown", "disown", "acquire", "own",
                "_cpp_name"}


def public_bindings(cls):
    """The names of the class's own callables a host may call: its public
    methods and the protocol methods it defines."""
    return [name for name, value in sorted(vars(cls).items())
            if name not in NOT_BINDINGS and (not name.startswith("_") or re.fullmatch(r"__\w+__", name))
            and callable(value.__func__ if isinstance(value, (staticmethod, classmethod)) else value)]


def test_the_opaque_results_say_what_comes_back():
    core = importlib.import_module("kelvo.core_native")
    assert "None" in core.EvaluatorContext.lookup.__doc__
    assert "native function" in core.EvaluatorContext.lookup.__doc__
    assert core.EvaluatorContext().lookup("Anything") is None
    for method in ("value", "next", "__next__", "previous"):
        assert "element type of the list" in getattr(core.SwigPyIterator, method).__doc__
    # The check itself: a bare `object` is a gap, words naming it are none.
    bare = type("Bare", (), {"__doc__": "f(self, x: object) -> object"})
    worded = type("Worded", (), {"__doc__": "f(self, x: object) -> object\nGives what x was made from."})
    assert opaque_gaps(bare) == ["parameter x", "result"] and opaque_gaps(worded) == []


CANNOT_MAKE = re.compile(r"Python cannot make an object of class (\w+): calling the class raises AttributeError\. "
                         r"(.*)$", re.S)


def documented_results(modules):
    """For each documented call of the modules (`module.Class.method` and
    `Class.method` alike, or the function), the results its signatures give;
    and for each type name, the calls (`module:Class.method`) giving it."""
    results, giving = {}, {}
    for module in modules:
        calls = [(name, function) for name, function in module_functions(module)]
        calls += [("%s.%s" % (cls.__name__, name), getattr(cls, name)) for cls in proxy_classes(module)
                  for name in operation_names(cls) if name != "__init__"]
        for label, function in calls:
            found = [result for _, result, _ in signatures(function)]
            results[(module.__name__, label)] = found
            for name in set(TYPE_NAME.findall(" ".join(found))):
                giving.setdefault(name.split(".")[-1], []).append("%s:%s" % (module.__name__, label))
    return results, giving


def named_list(text):
    """The names of "A, B and C" (or "A or B"), with " and others" dropped."""
    return [name for name in re.split(r", | and | or ", text.replace(" and others", "")) if name]


def test_every_class_python_cannot_make_says_truly_where_one_comes_from():
    modules = native_modules()
    results, giving = documented_results(modules)
    classes = [(module, cls) for module in modules for cls in proxy_classes(module)]
    failures, texts = [], 0
    for module, cls in classes:
        found = CANNOT_MAKE.match((cls.__init__.__doc__ or "").strip())
        if not found:
            continue
        texts += 1
        label, rest = "%s.%s" % (module.__name__, cls.__name__), found.group(2)
        with pytest.raises(AttributeError):
            cls()
        derived = [other for _, other in classes if other is not cls and issubclass(other, cls)]
        calls = re.fullmatch(r"The module's calls give one(?: where they give a class derived from it)?: (.*)\.",
                             rest)
        made = re.fullmatch(r"An object of a class derived from it is one, and calling (.*) makes one\.", rest)
        if calls:
            # Each call named is documented to give the class, or one derived from it.
            wanted = {cls.__name__} | {other.__name__ for other in derived}
            for call in named_list(calls.group(1)):
                given = results.get((module.__name__, call))
                if given is None:
                    failures.append("%s names %s, which the module has not" % (label, call))
                elif not wanted & {name.split(".")[-1] for name in TYPE_NAME.findall(" ".join(given))}:
                    failures.append("%s names %s, which gives %s" % (label, call, given))
        elif made:
            for name in named_list(made.group(1)):
                other = getattr(module, name, None)
                if other not in derived or not isinstance(other(), cls):
                    failures.append("%s: calling %s makes none" % (label, name))
        elif rest == "No call of the module gives one either, so Python has none to pass where one is asked for.":
            # Then truly nothing does, in any module, nor through a derived class.
            if giving.get(cls.__name__) or derived:
                failures.append("%s says no call gives one, but %s do" % (
                    label, giving.get(cls.__name__) or [other.__name__ for other in derived]))
            # And every call taking one says in words that Python has none.
            for (home, call), _ in results.items():
                function = functools.reduce(getattr, call.split("."), importlib.import_module(home))
                takes = any(re.search(r"\b%s\b" % cls.__name__, kind)
                            for parameters, _, _ in signatures(function) for _, kind, _ in parameters)
                if takes and "Python cannot make" not in function.__doc__:
                    failures.append("%s:%s takes a %s without saying Python has none" % (home, call, cls.__name__))
        else:
            failures.append("%s: %r says no source this test knows" % (label, rest))
    assert texts > 30
    assert not failures, "\n".join(failures)
