"""Hostile-argument part of the surface sweep (run in the child process of
surface_sweep.py): every constructor, static method, method and function of
one module is called once per overload with well-typed arguments, then once
per parameter position and hostile value, the other positions well-typed.
A parameter typed by a class that Python code may implement (a director
class: a visitor) is given, in turn, Python visitors that keep what they are
handed (read again after the call), that keep nothing and are dropped with
the call, and that raise (the call must raise that very exception).

Well-typed arguments come from the parameter types in the signature
docstrings; objects for them come from a pool of default-constructed
objects, of what static create functions make, and of the nodes and errors
of a parsed model. Every list a call returns is checked for elements that
are not proxies of their most derived class, and every list field of a model
class is filled with an object of a derived class and read back, so that
lists of another module's classes are checked too.
"""
import importlib
import inspect
import math
import pkgutil
import re

import kelvo
from surface_sweep import MACHINERY, MODEL_WITH_ERROR, SURFACE_DUNDERS, call_all, is_proxy, proxy_classes, report

core = importlib.import_module("kelvo.core_native")

SIGNATURE = re.compile(r"^\s*(\w+)\((.*)\)(?: -> (.*))?$", re.M)
# Splits a parameter list at commas outside brackets.
PARAMETER_SEPARATOR = re.compile(r",\s*(?![^\[]*\])")
# Past the end of every list the sweep meets, and cheap as a list size.
OUT_OF_RANGE = 1000
# Elements of a returned list checked, at most: the class of an element does
# not depend on its place.
ELEMENTS_CHECKED = 16


class RaisingItems:
    """A sequence whose items cannot be read."""

    def __len__(self):
        return 2

    def __getitem__(self, index):
        raise ZeroDivisionError("item %r" % (index,))


class RaisingLength:
    """A sequence whose length cannot be read."""

    def __len__(self):
        raise ZeroDivisionError("length")

    def __getitem__(self, index):
        return 1


class TemporaryThis:
    """An object whose `this` (through which SWIG finds a C++ object) is a
    temporary's, freed as soon as it is handed over."""

    __slots__ = ("cls",)

    def __init__(self, cls):
        self.cls = cls

    @property
    def this(self):
        try:
            return self.cls().this
        except Exception:  # noqa: B902 (a class that cannot be made without arguments)
            return core.DoubleVector([1.0]).this


# A Python class bearing the name of SWIG's pointer object.
NamedPointerObject = type("SwigPyObject", (), {"__slots__": ()})


def native_modules():
    return [importlib.import_module("kelvo." + info.name) for info in sorted(pkgutil.iter_modules(kelvo.__path__),
                                                                          key=lambda info: info.name)
            if info.name.endswith("_native") and not info.name.startswith("_")]


def class_tables(modules):
    """Proxy classes by Python name and by C++ name, over every module."""
    by_name, by_cpp = {}, {}
    for module in modules:
        for cls in proxy_classes(module):
            by_name.setdefault(cls.__name__, cls)
            if "_cpp_name" in vars(cls):
                by_cpp.setdefault(cls._cpp_name.replace(" ", ""), cls)
    return by_name, by_cpp


class Sweep:
    def __init__(self):
        self.modules = native_modules()
        self.by_name, self.by_cpp = class_tables(self.modules)
        self.pool = {}
        self.fill_pool()
        self.node_classes = {getattr(core, "NodeType_" + cls.__name__): cls for cls in proxy_classes(core)
                             if issubclass(cls, core.Node) and hasattr(core, "NodeType_" + cls.__name__)}
        self.callback_bases = {cls for module in self.modules for cls in proxy_classes(module)
                               if hasattr(cls, "__disown__")}

    # ---- objects for well-typed arguments ----------------------------------

    def add_to_pool(self, value):
        if is_proxy(value) and value is not None:
            self.pool.setdefault(type(value), value)

    def fill_pool(self):
        for cls in sorted(set(self.by_name.values()), key=lambda c: (c.__module__, c.__name__)):
            try:
                self.add_to_pool(cls())
            except Exception:
                pass
        context = core.KelvoContext()
        pending = [core.parseFromString(MODEL_WITH_ERROR, context)[0]]
        seen = set()
        while pending:
            node = pending.pop()
            if node is None or type(node) in seen:
                continue
            seen.add(type(node))
            self.add_to_pool(node)
            for name in ("getMembers", "getTraits", "getAnnotations", "getDeletions", "getImports", "getValue",
                         "getType", "getParameters", "getReturnType", "getArguments", "getLhs", "getRhs",
                         "getElements", "getOperand", "getReceiver", "getDeclarations"):
                value = getattr(node, name, None)
                try:
                    found = value() if callable(value) else None
                except Exception:
                    continue
                pending.extend(found if isinstance(found, (tuple, list)) or hasattr(found, "__len__") else [found])
        self.context = context
        for error in context.getErrors():
            self.add_to_pool(error)
        # Classes made only by their static create (errors): one of each.
        for cls in sorted(set(self.by_name.values()), key=lambda c: (c.__module__, c.__name__)):
            create = vars(cls).get("create")
            if cls in self.pool or not isinstance(create, staticmethod):
                continue
            for types, _ in self.overloads(getattr(cls, "create")):
                try:
                    self.add_to_pool(getattr(cls, "create")(*[self.sample(text) for text in types]))
                except Exception:
                    continue
                break

    def instance_of(self, cls):
        if cls in self.pool:
            return self.pool[cls]
        return next((value for kind, value in sorted(self.pool.items(), key=lambda item: item[0].__name__)
                     if issubclass(kind, cls)), None)

    def class_of_type(self, text):
        """The proxy class a parameter or result type names (a bundle class
        with its module: `physics_native.Signals_Output`), or None."""
        text = text.replace(" | None", "")
        if re.fullmatch(r"\w+_native\.\w+", text):
            module, name = text.split(".", 1)
            found = getattr(importlib.import_module("kelvo." + module), name, None)
            return found if isinstance(found, type) else None
        return self.by_name.get(text)

    def sample(self, text):
        """A well-typed value for a parameter of type `text`."""
        cls = self.class_of_type(text)
        if cls in self.callback_bases:
            return self.callback(cls, "keep")
        if cls is not None:
            return self.instance_of(cls)
        # Names of no class are enumerations, whose values are ints.
        return {"str": "x", "bool": True, "float": 0.5, "int": 0, "slice": slice(0, 1)}.get(
            text, [] if text.startswith("list[") else 0)

    # ---- hostile values ----------------------------------------------------

    def hostile_values(self, text, owner):
        """One value of each hostile kind for a parameter of type `text`."""
        cls = self.class_of_type(text) or core.Object
        values = [None, core.Any(1), core.StringVector(["x"]), cls.__new__(cls),
                  core.DoubleVector.__new__(core.DoubleVector), RaisingItems(), RaisingLength(),
                  math.nan, math.inf, -math.inf, 2 ** 70, -1, OUT_OF_RANGE, "x", [None], ["x", 1.5],
                  TemporaryThis(cls), NamedPointerObject()]
        if owner is not None:
            values.append(owner)  # an object handed to itself: cycles
        return values

    # ---- calls -------------------------------------------------------------

    def overloads(self, function):
        """(parameter types, result type) of each overload in the docstring;
        a function written in Python takes ints (its parameters are indices
        and values)."""
        if inspect.isfunction(function) or inspect.ismethod(function):
            if not SIGNATURE.search(function.__doc__ or ""):
                parameters = list(inspect.signature(function).parameters.values())
                if all(p.kind == p.POSITIONAL_OR_KEYWORD for p in parameters):
                    return [(["int"] * len(parameters), "")]
        found = []
        for line in (getattr(function, "__doc__", None) or "").splitlines():
            match = SIGNATURE.match(line)
            if match:
                parameters = [p.strip() for p in PARAMETER_SEPARATOR.split(match.group(2)) if p.strip()]
                found.append(([p.split(": ", 1)[1] for p in parameters if ": " in p], match.group(3) or ""))
        return found

    def call(self, label, function, args):
        report("call " + label)
        try:
            result = function(*args)
        except Exception:
            return
        self.check_elements(label, result)

    def sweep_callable(self, label, function, owner=None, documented=None):
        """Calls function per overload (read from the docstring of
        `documented`, else its own) as the module docstring says."""
        for types, _ in self.overloads(documented or function):
            typed = [self.sample(text) for text in types]
            self.call("%s%r" % (label, tuple(map(kind_name, typed))), function, typed)
            self.read_kept(label, typed)
            for position, text in enumerate(types):
                if self.class_of_type(text) in self.callback_bases:
                    self.call_back(label, function, typed, position, self.class_of_type(text))
            for position, text in enumerate(types):
                for value in self.hostile_values(text, owner):
                    args = list(typed)
                    args[position] = value
                    self.call("%s arg %d = %s" % (label, position, kind_name(value)), function, args)

    # ---- callbacks: visitors written in Python ------------------------------

    def callback(self, base, behaviour):
        """A Python implementation of `base` whose every method keeps its
        arguments, keeps nothing, or raises, and otherwise answers with a
        well-typed value."""
        methods = {}
        for name in operation_names(base):
            if name.startswith("_"):
                continue
            results = [result for _, result in self.overloads(getattr(base, name))]
            methods[name] = callback_method(self, behaviour, results[0] if results else "")
        visitor = type("%s_%s" % (behaviour.capitalize(), base.__name__), (base,), methods)()
        visitor.kept, visitor.calls, visitor.exception = [], 0, CallbackRaised(behaviour)
        return visitor

    def read_kept(self, label, args):
        """Reads again every proxy a keeping visitor among args was handed."""
        for visitor in args:
            for index, kept in enumerate(getattr(visitor, "kept", [])):
                call_all(kept, "%s kept %d -> %s" % (label, index, type(kept).__name__))
            if hasattr(visitor, "kept"):
                visitor.kept.clear()

    def call_back(self, label, function, typed, position, base):
        for behaviour in ("drop", "raise"):
            args = list(typed)
            args[position] = visitor = self.callback(base, behaviour)
            report("call %s arg %d = %s" % (label, position, type(visitor).__name__))
            try:
                function(*args)
                raised = None
            except BaseException as exception:  # noqa: B036 (what the callback raised must come back)
                raised = exception
            if behaviour == "raise" and visitor.calls and raised is not visitor.exception:
                report("callback %s: %r in place of the exception raised in the callback" % (label, raised))
            del args, visitor

    # ---- most derived elements ---------------------------------------------

    def most_derived_class(self, obj):
        """The proxy class of obj's most derived class: by its type list for an
        object, by its node kind for a syntax-tree node."""
        try:
            if isinstance(obj, core.Node):
                return self.node_classes.get(obj.getNodeType())
            names = list(obj.getTypeList())
        except Exception:
            return None
        return next((self.by_cpp[name] for name in reversed(names) if name in self.by_cpp), None)

    def check_elements(self, label, result):
        if isinstance(result, (tuple, list)):
            elements = result[:ELEMENTS_CHECKED]
        elif is_proxy(result) and hasattr(result, "__len__") and hasattr(result, "__getitem__") \
                and not isinstance(result, core.Object):
            try:
                elements = list(result[:ELEMENTS_CHECKED])
            except Exception:
                return
        else:
            return
        for element in elements:
            if isinstance(element, (core.Object, core.Node)):
                expected = self.most_derived_class(element)
                if expected is not None and type(element) is not expected:
                    report("base %s: %s in place of %s" % (label, type(element).__name__, expected.__name__))

    def fill_list_fields(self, cls, obj):
        """Fills each list field of obj with an object of a class derived from
        the element class, then reads the field through its accessor."""
        for name in operation_names(cls):
            for _, result in self.overloads(getattr(cls, name)):
                element_class = self.list_element_class(result.strip())
                derived = self.derived_instance(element_class) if element_class else None
                if derived is None:
                    continue
                label = "%s.%s filled with %s" % (cls.__name__, name, type(derived).__name__)
                report("call " + label)
                try:
                    obj.setDynamic(name, core.Any(core.AnyVector([core.Any(derived)])))
                    self.check_elements(label, getattr(obj, name)())
                except Exception:
                    pass

    def list_element_class(self, result):
        """The element class of a result typed list[Class] or as a list class
        of Class (`Physics_Charges_Charge_Vector`), else None."""
        element = re.fullmatch(r"list\[([\w.]+)\]", result)
        if element:
            return self.class_of_type(element.group(1))
        cls = self.class_of_type(result)
        found = re.fullmatch(r"std::vector<std::shared_ptr<(\S+)>>", vars(cls).get("_cpp_name", "").replace(" ", "")
                             if cls is not None else "")
        return self.by_cpp.get(found.group(1)) if found else None

    def derived_instance(self, cls):
        """An object of the class most derived from cls that the pool holds."""
        candidates = [value for kind, value in self.pool.items() if issubclass(kind, cls)]
        candidates.sort(key=lambda value: (-len(type(value).__mro__), type(value).__name__))
        return candidates[0] if candidates else None


class CallbackRaised(Exception):
    """What a raising visitor raises: the call must raise this very object."""


def callback_method(sweep, behaviour, result):
    def method(self, *args):
        self.calls += 1
        if behaviour == "keep":
            self.kept.extend(arg for arg in args if is_proxy(arg))
        elif behaviour == "raise":
            raise self.exception
        return sweep.sample(result)
    return method


def operation_names(cls):
    return [name for name in sorted(vars(cls)) if callable(getattr(cls, name, None)) and name not in MACHINERY
            and (not name.startswith("_") or name in SURFACE_DUNDERS + ("__getitem__", "__setitem__",
                                                                        "__delitem__", "__init__"))]


def kind_name(value):
    return type(value).__name__ if not isinstance(value, float) else repr(value)


def module_functions(module):
    return sorted((name, value) for name, value in vars(module).items()
                  if callable(value) and not isinstance(value, type) and not name.startswith("_")
                  and getattr(value, "__module__", None) == module.__name__)


def sweep_class(sweep, cls):
    sweep.sweep_callable(cls.__name__, cls, documented=cls.__init__)
    obj = sweep.instance_of(cls)
    for name in operation_names(cls):
        if name == "__init__":
            continue
        attribute = vars(cls)[name]
        if isinstance(attribute, staticmethod):
            sweep.sweep_callable("%s.%s" % (cls.__name__, name), getattr(cls, name))
        elif obj is not None:
            sweep.sweep_callable("%s.%s" % (cls.__name__, name), getattr(obj, name), owner=obj)
    if obj is not None:
        sweep_data_members(sweep, cls, obj)
    if obj is not None and isinstance(obj, core.Object):
        sweep.fill_list_fields(cls, obj)
    if vars(cls).get("_cpp_name", "").startswith("std::vector<"):
        sweep_list_slices(cls)


# Slice operations whose right-hand side is the list itself, or huge bounds
# and steps; each runs on a new list of four elements and on a Python list.
SELF_SLICES = ["x[1:3] = x", "x[::-1] = x", "x[:0] = x", "x[4:] = x", "x[::2] = x[1::2]", "x[-2**70:2**70] = x",
               "del x[::2**63]", "del x[::-2**63]", "del x[-2**70:2**70]", "x[:] = x[::-2**63]", "x[2:] = x[:2**70]"]


def sweep_list_slices(cls):
    """Runs the self-referencing slice operations on a list class; reports a
    line "slice ..." for each whose length or exception differs from a
    Python list's."""
    for statement in SELF_SLICES:
        report("call %s: %s" % (cls.__name__, statement))
        outcomes = []
        for x in (cls(4), [0, 1, 2, 3]):
            scope = {"x": x}
            try:
                exec(statement, scope)
                outcomes.append(len(x))
            except Exception as error:
                outcomes.append(type(error).__name__)
        if outcomes[0] != outcomes[1]:
            report("slice %s: %s gave %s in place of %s" % (cls.__name__, statement, outcomes[0], outcomes[1]))


def sweep_data_members(sweep, cls, obj):
    """Sets every data member that can be set to a well-typed value, then to
    each hostile value."""
    for name, member in sorted(vars(cls).items()):
        if not isinstance(member, property) or member.fset is None or name in MACHINERY:
            continue
        declared = re.search(r": (.*)$", member.__doc__ or "")
        text = declared.group(1) if declared else "int"
        for value in [sweep.sample(text)] + sweep.hostile_values(text, obj):
            report("call %s.%s = %s" % (cls.__name__, name, kind_name(value)))
            try:
                setattr(obj, name, value)
            except Exception:
                pass


def sweep(module_name, first):
    module = importlib.import_module(module_name)
    hostile = Sweep()
    # Index 0 stands for the module's functions, the classes follow.
    if first == 0:
        report("class 0 (functions)")
        for name, function in module_functions(module):
            hostile.sweep_callable(name, function)
    for index, cls in enumerate(proxy_classes(module), start=1):
        if index >= first:
            report("class %d %s" % (index, cls.__name__))
            sweep_class(hostile, cls)
