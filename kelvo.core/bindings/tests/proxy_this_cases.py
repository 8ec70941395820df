"""Arguments whose `this` (the attribute through which a proxy holds its C++
object) is not a proxy's own, and Python code that rebinds or drops `this`
while a native call, an iterator or a view still uses the object.

- Every proxy class of every module is called (one method that takes only
  the object) with objects whose `this` is computed by Python code (another
  object's, a temporary's, one that raises, is a proxy or an int, or comes
  from __getattr__), with a proxy whose stored `this` is no pointer object,
  and with a Python class named like SWIG's pointer object: each raises
  TypeError. A subclass defined in Python (whose own `this` property is
  ignored), a weak proxy and the pointer object itself give the object's
  result. Rebinding or deleting `this` (by an assignment, setattr,
  delattr, object.__setattr__ or object.__delattr__) raises AttributeError,
  and the object works as before.
- Every list class of every module runs its operations with an index, value
  or iterable whose reading drops the list's `this` (popped from its
  dictionary, or the dictionary replaced) or rebinds it (in its dictionary):
  each gives what
  it gives without the hook (or, where the hook runs before the list is
  read, what the list the hook left gives), and the proxy holds what the
  hook left it.
- Iterators, views and a visitor called back from native code keep the
  object they read alive when its proxy lets go of it.
- A view (of a view, ...) and its pointer object keep what owns the object
  alive, whatever Python code does to the view's proxy (its dictionary, its
  class) or to the owner's `this` while the view is made; so do iterators
  over a view, and a call reading a view that Python code drops meanwhile.
  On every attribute (and attribute of an attribute) of every class of
  every module that gives a view.
- A destructor called from Python refuses a view and deletes an object
  Python owns once, after which the object is refused as an argument. It
  refuses an object while anything reads it: a view of it (or of a view of
  it), the pointer object of such a view, an iterator over it or over its
  view, a native call under way in any thread; by every road (the proxy,
  its pointer object, a weak proxy, delete_<Class>). The
  `swiginit` of a class refuses a pointer object as the proxy and a pointer
  object already chained, which would make a loop; its `swigregister`
  refuses what is not its proxy class (which would lose the destructor of
  its objects), and takes a subclass, after which the class again. On every
  class of every module.
- Parameters that take a native function refuse the stand-ins above.

test_proxy_this.py runs every case in the test process, and runs this file
as a script under valgrind, where a read of a freed object shows up even
when it happens to give a plausible value.

    python proxy_this_cases.py        runs every case, then prints "done"
"""
import gc
import importlib
import re
import weakref

import list_mutation_cases as lists
from hostile_sweep import Sweep, native_modules
from surface_sweep import proxy_classes
from valgrind_run import print_failures

# Methods that read an object without changing it, by name.
READING = re.compile(r"^(size|empty|get\w*|is\w*|has\w*|to\w*|__len__|__str__)$")


def computed(label, get):
    """An object without a dictionary whose `this` is computed by `get`."""

    class Computed:
        __slots__ = ()

        @property
        def this(self):
            return get()

    Computed.__name__ = label.replace(" ", "_")
    return Computed()


class ByGetattr:
    """An object whose attributes (`this` among them) come from __getattr__."""

    __slots__ = ("get",)

    def __init__(self, get):
        self.get = get

    def __getattr__(self, name):
        return self.get()


def raising():
    raise ZeroDivisionError("this")


def with_stored_this(cls, this):
    """A proxy of cls without a C++ object, `this` stored as given."""
    proxy = cls.__new__(cls)
    vars(proxy)["this"] = this
    return proxy


def subclass_holding(obj):
    """A proxy of a Python subclass of obj's class holding obj's C++ object,
    with a `this` property of its own that hands over a temporary's."""

    class Derived(type(obj)):
        __slots__ = ()

        @property
        def this(self):
            return temporary(type(obj)).this

    derived = Derived.__new__(Derived)
    vars(derived)["this"] = obj.this
    return derived


def temporary(cls):
    """A new object of cls when one can be made without arguments, else a list."""
    from kelvo import core_native as k
    try:
        return cls()
    except Exception:  # noqa: B902 (no constructor without arguments)
        return k.DoubleVector([1.0])


def refused_selves(obj):
    """(label, stand-in for obj that must be refused)."""
    cls = type(obj)
    return [
        ("another object's this", computed("another", lambda: obj.this)),
        ("a temporary's this", computed("temporary", lambda: temporary(cls).this)),
        ("a this that raises", computed("raising", raising)),
        ("a this that is a proxy", computed("proxy", lambda: obj)),
        ("a this that is an int", computed("int", lambda: 7)),
        ("a this from __getattr__", ByGetattr(lambda: temporary(cls).this)),
        ("an object named SwigPyObject", type("SwigPyObject", (), {"__slots__": ()})()),
        ("a stored this that is an int", with_stored_this(cls, 7)),
        ("a stored this that is a proxy", with_stored_this(cls, temporary(cls))),
        ("a dead weak proxy", weakref.proxy(temporary(cls))),
    ]


def accepted_selves(obj):
    """(label, stand-in for obj that must give obj's result)."""
    return [
        ("a Python subclass with a this property", subclass_holding(obj)),
        ("a weak proxy", weakref.proxy(obj)),
        ("the pointer object", obj.this),
    ]


def summary(value):
    """What a result is, comparable between calls (a new proxy is not ==)."""
    if value is None or isinstance(value, (bool, int, float, str)):
        return value
    if hasattr(value, "__len__"):
        return type(value).__name__, len(value)
    return type(value).__name__


def reading_method(sweep, cls, obj):
    """(name, function, result for obj) of a method that takes only the
    object and reads it; None when the class has none."""
    for name in sorted(vars(cls)):
        function = vars(cls)[name]
        if not READING.match(name) or not callable(function):
            continue
        # Only the native ones (their docstring gives their signature): those
        # written in Python may not read the object at all.
        if not function.__doc__ or not any(not types for types, _ in sweep.overloads(function)):
            continue
        try:
            return name, function, summary(function(obj))
        except Exception:  # noqa: B902 (the method needs more than the object)
            continue
    return None


def outcome(call):
    try:
        return "ok", summary(call())
    except Exception as error:  # noqa: B902 (the exception is the outcome)
        return type(error).__name__, None


def run_class(sweep, cls):
    """The failures of one class, as text."""
    obj = sweep.instance_of(cls)
    found = reading_method(sweep, cls, obj) if obj is not None else None
    if found is None:
        return []
    label = "%s.%s.%s" % (cls.__module__.rpartition(".")[2], cls.__name__, found[0])
    name, function, expected = found
    failures = []
    for what, stand_in in refused_selves(obj):
        raised, _ = outcome(lambda: function(stand_in))
        if raised != "TypeError":
            failures.append("%s with %s: %s in place of TypeError" % (label, what, raised))
        del stand_in
    for what, stand_in in accepted_selves(obj):
        got = outcome(lambda: function(stand_in))
        if got != ("ok", expected):
            failures.append("%s with %s: %s in place of %s" % (label, what, got, ("ok", expected)))
    attempts = [
        ("rebinding this", lambda: setattr(obj, "this", temporary(cls).this),
         "cannot rebind 'this' of a %s object: it holds the C++ object" % type(obj).__name__),
        ("deleting this", lambda: delattr(obj, "this"),
         "cannot delete 'this' of a %s object: it holds the C++ object" % type(obj).__name__),
        ("rebinding this by object.__setattr__", lambda: object.__setattr__(obj, "this", temporary(cls).this),
         "cannot rebind 'this' of a %s object: it holds the C++ object" % type(obj).__name__),
        ("deleting this by object.__delattr__", lambda: object.__delattr__(obj, "this"),
         "cannot delete 'this' of a %s object: it holds the C++ object" % type(obj).__name__),
        ("chaining a pointer object", lambda: obj.this.append(temporary(cls).this), "has no attribute 'append'"),
    ]
    for what, attempt, message in attempts:
        try:
            attempt()
            failures.append("%s: %s was let through" % (label, what))
        except AttributeError as error:
            if message not in str(error):
                failures.append("%s: %s raised %r" % (label, what, str(error)))
    got = outcome(lambda: function(obj))
    if got != ("ok", expected):
        failures.append("%s after the attempts: %s in place of %s" % (label, got, ("ok", expected)))
    return failures


# ---- Python code that lets go of a list while an operation reads it -------------


def drop_by_dictionary(target, element):
    vars(target).pop("this")


def drop_by_new_dictionary(target, element):
    target.__dict__ = {}


def rebind_by_dictionary(target, element):
    vars(target)["this"] = type(target)([element]).this


# What the hook leaves the proxy: None (no object) or its length.
HOOKS = {"drop by dictionary": (drop_by_dictionary, None), "drop by a new dictionary": (drop_by_new_dictionary, None),
         "rebind by dictionary": (rebind_by_dictionary, 1)}


def list_cases(cls, element):
    """(label, statement, scope with the hook in it given a run, scope without)."""
    cases = []
    for label, statement in lists.INDEX_OPERATIONS:
        cases.append((label + ", index", statement,
                      lambda run: {"i": lists.Index(lists.AT, run), "n": lists.Index(lists.AT - lists.SIZE, run)},
                      {"i": lists.AT, "n": lists.AT - lists.SIZE}))
    for label, statement, _ in lists.VALUE_OPERATIONS:
        if lists.changing_value(element, lambda: None) is not None:
            cases.append((label + ", value", statement,
                          lambda run: {"value": lists.changing_value(element, run)}, {"value": element}))
    for label, statement, _, _ in lists.ITERABLE_OPERATIONS:
        cases.append((label + ", iterable", statement,
                      lambda run: {"iterable": lists.changing_iterable([element, element], run)},
                      {"iterable": [element, element]}))
    return cases


def run_statement(statement, target, element, extra):
    return lists.executed(statement, dict(extra, x=target, e=element, AT=lists.AT, END=lists.END))


def left_with(target):
    """The length of what the proxy holds now, None when it holds nothing."""
    try:
        return len(lists.read_whole(target))
    except TypeError:
        return None


def run_list_class(cls, element):
    failures = []
    name = "%s.%s" % (cls.__module__.rpartition(".")[2], cls.__name__)
    for label, statement, hooked, plain in list_cases(cls, element):
        expected = run_statement(statement, cls([element] * lists.SIZE), element, plain)
        for hook_name, (hook, left) in HOOKS.items():
            # Where the hook runs while the call is chosen among overloads,
            # before the chosen one reads the list, the call reads what the
            # hook left: no list (TypeError), or the list rebound (where an
            # iterator of the list before is refused: ValueError).
            if left is None:
                after = ("TypeError", None)
            elif "x.begin()" in statement or "x.end()" in statement:
                after = ("ValueError", None)
            else:
                after = run_statement(statement, cls([element] * left), element, plain)
            target = cls([element] * lists.SIZE)
            got = run_statement(statement, target, element, hooked(lists.Once(hook, target, element)))
            if got not in (expected, after):
                failures.append("%s %s (%s): %s in place of %s" % (name, label, hook_name, got, expected))
            if got == expected != after and left_with(target) != left:
                failures.append("%s %s (%s): the proxy holds %s" % (name, label, hook_name, left_with(target)))
    for hook_name, (hook, _) in HOOKS.items():
        target = cls([element] * 3)
        forward, backward = target.begin(), target.rbegin()
        hook(target, element)
        del target
        gc.collect()
        if [summary(forward.value()), summary(backward.value()), summary(forward.incr().value())] \
                != [summary(element)] * 3:
            failures.append("%s iterators after %s: not reading their list" % (name, hook_name))
    return failures


# ---- views and visitors -----------------------------------------------------------


def view_cases():
    """A view into an object (a member read as an attribute) outlives its
    owner's proxy letting go, and cannot take ownership."""
    from kelvo import core_native as k
    failures = []
    entry = k.Entry("a", k.Any(1))
    second = entry.second
    for what, attempt in [("thisown = True", lambda: setattr(second, "thisown", True)),
                          ("this.acquire()", lambda: second.this.acquire()),
                          ("this.own(1)", lambda: second.this.own(1))]:
        try:
            attempt()
            failures.append("a view took ownership by %s" % what)
        except TypeError as error:
            if str(error) != "cannot take ownership of a C++ object that Python does not own":
                failures.append("%s: %r" % (what, str(error)))
    if entry.this.own() is not True or entry.this.own(True) is not True or second.thisown:
        failures.append("ownership read wrongly")
    vars(entry)["this"] = k.Entry("b", k.Any(2)).this
    del entry
    gc.collect()
    if second.asInt() != 1:
        failures.append("the view reads %r" % second.asInt())
    return failures


def churn():
    """Makes and drops objects, so that freed memory holds something else."""
    from kelvo import core_native as k
    gc.collect()
    for _ in range(5):
        k.Entry("zz", k.Any(12345))
        k.BundleConfigVector([k.BundleConfig()] * 7)
        k.DoubleVector([7.0] * 3)


def configs_with_dependencies(count=3):
    from kelvo import core_native as k
    config = k.BundleConfig()
    config.resolved_dependencies = k.BundleConfigVector([k.BundleConfig() for _ in range(count)])
    return config


class CollidingThis:
    """A dictionary key equal in hash to "this" whose comparison, during the
    n-th lookup of "this" made while it is armed, removes "this" from the
    dictionary. One lookup may compare with the key more than once (the probe
    sequence can revisit its slot, depending on the process's hash seed), so
    the comparisons of one lookup are counted before the key is armed."""

    def __init__(self, dictionary, n):
        self.dictionary, self.n, self.seen, self.armed = dictionary, n, 0, False
        self.counting, self.per_lookup = False, 1

    def __hash__(self):
        return hash("this")

    def __eq__(self, other):
        if self.counting:
            self.seen += 1
        elif self.armed:
            self.seen += 1
            if self.seen == (self.n - 1) * self.per_lookup + 1:
                self.armed = False
                self.dictionary.pop("this", None)
        return False

    def arm(self):
        self.counting, self.seen = True, 0
        self.dictionary["this"]
        self.counting, self.per_lookup, self.seen = False, self.seen, 0
        self.armed = True


def with_colliding_this(proxy, n):
    """proxy, its `this` probed after a CollidingThis key (armed)."""
    dictionary = vars(proxy)
    this = dictionary.pop("this")
    key = CollidingThis(dictionary, n)
    dictionary[key] = 1
    dictionary["this"] = this
    key.arm()
    return proxy


def view_dropping_owner(how):
    """entry.second, its owner dropped after `how` changed the view's proxy."""
    from kelvo import core_native as k
    entry = k.Entry("a", k.Any(1))
    second = entry.second
    how(second)
    del entry
    churn()
    return second


def swap_class_and_drop_owner(view):
    cls = type(view)
    view.__class__ = type("Plain", (), {})
    vars(view).pop("__kelvo_owner", None)
    view.__class__ = cls


def drop_view_while_indexing(dictionary, key, clear):
    class Index:
        def __index__(self):
            if clear:
                vars(dictionary[key]).clear()
            del dictionary[key]
            churn()
            return 1
    return Index()


def iterate_temporary_view():
    from kelvo import core_native as k
    return [type(dependency).__name__ for dependency in configs_with_dependencies().resolved_dependencies
            if k.BundleConfigVector([k.BundleConfig()] * 4)]


def iterator_of_dropped_view():
    config = configs_with_dependencies()
    view = config.resolved_dependencies
    first, iterator = view.begin(), iter(view)
    del config, view
    churn()
    return [type(first.value()).__name__, len(list(iterator))]


def view_of_dropped_view():
    from kelvo import core_native as k
    context = k.DocumentContext()
    context.bundle.resolved_dependencies = k.BundleConfigVector([k.BundleConfig()] * 3)
    dependencies = context.bundle.resolved_dependencies
    del context
    churn()
    return len(dependencies), len(list(iter(dependencies)))


def pointer_object_of_dropped_view():
    from kelvo import core_native as k
    entry = k.Entry("a", k.Any(1))
    this = entry.second.this
    del entry
    churn()
    return k.Any.asInt(this)


def indexing_view_dropped_meanwhile(clear):
    from kelvo import core_native as k
    config = configs_with_dependencies()
    held = {"view": config.resolved_dependencies}
    del config
    target = held["view"] if clear else weakref.proxy(held["view"])
    return type(k.BundleConfigVector.__getitem__(target, drop_view_while_indexing(held, "view", clear))).__name__


def view_of_owner_losing_this():
    from kelvo import core_native as k
    entry = with_colliding_this(k.Entry("a", k.Any(1)), 2)
    second = entry.second
    del entry
    churn()
    return second.asInt()


def iterator_of_owner_losing_this():
    from kelvo import core_native as k
    doubles = with_colliding_this(k.DoubleVector([1.0, 2.0, 3.0]), 2)
    iterator = doubles.begin()
    del doubles
    churn()
    return [iterator.value(), iterator.incr().value(), iterator.incr().value()]


def slot_this():
    from kelvo import core_native as k

    class Slotted(k.DoubleVector):
        __slots__ = ("this",)

    slotted = Slotted([1.0, 2.0])
    failures = []
    try:
        slotted.this = k.DoubleVector([3.0]).this
        failures.append("a slot this rebound")
    except AttributeError:
        pass
    iterator = slotted.begin()
    del slotted
    churn()
    return list(k.DoubleVector(Slotted([1.0]))), iterator.value(), failures


# (what, case, what it gives): reading what a view points into once its
# owner's proxy is gone (memory reused meanwhile by churn()).
OWNER_CHAIN_CASES = [
    ("iterating a view of a temporary", iterate_temporary_view, ["BundleConfig"] * 3),
    ("an iterator of a dropped view", iterator_of_dropped_view, ["BundleConfig", 3]),
    ("a view of a dropped view", view_of_dropped_view, (3, 3)),
    ("the pointer object of a view", pointer_object_of_dropped_view, 1),
    ("a view whose owner was popped from its dictionary",
     lambda: view_dropping_owner(lambda view: vars(view).pop("__kelvo_owner", None)).asInt(), 1),
    ("a view whose dictionary was replaced",
     lambda: view_dropping_owner(lambda view: setattr(view, "__dict__", {"this": view.this})).asInt(), 1),
    ("a view whose class was swapped to drop its owner",
     lambda: view_dropping_owner(swap_class_and_drop_owner).asInt(), 1),
    ("a view cleared and dropped while indexed", lambda: indexing_view_dropped_meanwhile(True), "BundleConfig"),
    ("a view dropped behind a weak proxy while indexed",
     lambda: indexing_view_dropped_meanwhile(False), "BundleConfig"),
    ("a view of an owner losing this while the view is made", view_of_owner_losing_this, 1),
    ("an iterator of a list losing this while it is made", iterator_of_owner_losing_this, [1.0, 2.0, 3.0]),
    ("a subclass holding this in a slot", slot_this, ([1.0], 1.0, [])),
]


def owner_chain_cases():
    failures = []
    for what, case, expected in OWNER_CHAIN_CASES:
        got = outcome(case)
        if got != ("ok", summary(expected)):
            failures.append("%s: %r in place of %r" % (what, got, expected))
    return failures


def readable(value):
    """A comparable reading of a view: its length and elements' kinds, else its kind."""
    if hasattr(value, "__len__"):
        return len(value), [type(item).__name__ for item in value]
    return type(value).__name__


def views_of(obj):
    """(name, view) of every attribute of obj whose value points into obj."""
    found = []
    for name in sorted(dir(type(obj))):
        if not isinstance(getattr(type(obj), name, None), property) or name in ("this", "thisown"):
            continue
        try:
            value = getattr(obj, name)
        except Exception:  # noqa: B902 (an attribute that cannot be read here)
            continue
        if hasattr(value, "thisown") and not value.thisown:
            found.append((name, value))
    return found


def attribute_view_cases(cls):
    """Every attribute (and attribute of an attribute) of a new cls that is a
    view reads the same, also through an iterator and its pointer object, once
    the proxy of the object it points into is gone."""
    failures = []
    try:
        cls()
    except Exception:  # noqa: B902 (no constructor without arguments)
        return failures
    paths = [(name,) for name, _ in views_of(cls())]
    paths += [(name, inner) for name, view in views_of(cls()) for inner, _ in views_of(view)]
    for path in paths:
        owner = cls()
        view = owner
        for name in path:
            view = getattr(view, name)
        expected = readable(view)
        this = view.this
        iterator = iter(view) if hasattr(view, "__iter__") and hasattr(view, "__len__") else None
        del owner
        churn()
        got = readable(view)
        if got != expected:
            failures.append("%s.%s reads %r after its owner went, in place of %r"
                            % (cls.__name__, ".".join(path), got, expected))
        if iterator is not None and len(list(iterator)) != expected[0]:
            failures.append("an iterator of %s.%s lost its list" % (cls.__name__, ".".join(path)))
        destroyed = outcome(lambda: type(view).__swig_destroy__(view))
        if destroyed[0] != "TypeError" or readable(view) != expected:
            failures.append("%s.%s: deleting the view gave %r" % (cls.__name__, ".".join(path), destroyed))
        del view
        gc.collect()
        if type(this).__name__ != "SwigPyObject" or this.own():
            failures.append("%s.%s: the view's pointer object is no view" % (cls.__name__, ".".join(path)))
    return failures


class Unrelated:
    pass


def native_module_of(cls):
    """The native module (`_<module>`) that defines the functions of cls."""
    return importlib.import_module(cls.__module__.rpartition(".")[0] + "._" + cls.__module__.rpartition(".")[2])


def misuse_cases(cls):
    """Deleting a new cls from Python through a base class's destructor and
    twice through its own, calling it after, chaining
    pointer objects into a loop through its swiginit, and registering
    another class in place of cls (also one of its name and destructor that
    is no subclass of it); a subclass (with cls's destructor) may stand for
    cls, and cls again after it."""
    try:
        obj = cls()
    except Exception:  # noqa: B902 (no constructor without arguments)
        return []
    native = native_module_of(cls)
    swiginit = getattr(native, cls.__name__ + "_swiginit", None)
    register = getattr(native, cls.__name__ + "_swigregister")
    failures = []
    other_destroy = next((function for name, function in sorted(vars(native).items())
                          if name.startswith("delete_") and name != "delete_" + cls.__name__), None)
    # Classes that only look like cls: its name (and module) and destructor,
    # but not cls nor a subclass of it.
    own = {name: vars(cls)[name] for name in ["__swig_destroy__"] if name in vars(cls)}
    look_alikes = [type(cls.__name__, (), own),
                   type(cls.__name__, (), dict(own, __module__=cls.__module__, __qualname__=cls.__qualname__))]
    stand_ins = [5, Unrelated, type(cls.__name__, (), {}),
                 type(cls.__name__, (cls,), {"__swig_destroy__": other_destroy})] + look_alikes
    got = [outcome(lambda: register(stand_in)) for stand_in in stand_ins]
    got += [outcome(lambda: register(type("Derived", (cls,), {}))), outcome(lambda: register(cls))]
    if got != [("TypeError", None)] * len(stand_ins) + [("ok", None)] * 2:
        failures.append("%s_swigregister gave %r" % (cls.__name__, got))
    got = [outcome(lambda: swiginit(obj, obj.this)), outcome(lambda: swiginit(obj.this, cls().this))]
    if swiginit and got != [("TypeError", None)] * 2:
        failures.append("%s_swiginit chained a loop or into a pointer object: %r" % (cls.__name__, got))
    destroy = getattr(cls, "__swig_destroy__", None)
    if destroy is None:
        return failures
    # A base class's destructor (of any module) is no destructor of cls: it
    # is refused and leaves obj as it was, which its own then deletes.
    base_destroys = [vars(base)["__swig_destroy__"] for base in cls.__mro__[1:]
                     if vars(base).get("__swig_destroy__") not in (None, destroy)]
    got = [outcome(lambda: base_destroy(obj)) for base_destroy in base_destroys]
    if got != [("TypeError", None)] * len(base_destroys):
        failures.append("a base's destructor given a %s gave %r" % (cls.__name__, got))
    got = [outcome(lambda: destroy(obj)), outcome(lambda: destroy(obj)), outcome(lambda: destroy(obj.this))]
    if got != [("ok", None)] + [("TypeError", None)] * 2:
        failures.append("deleting a %s twice gave %r" % (cls.__name__, got))
    return failures


# ---- deleting from Python what is still read ------------------------------------


def deleting(obj):
    """(road, call) deleting obj's C++ object from Python by every road: its
    class's destructor given the proxy, its pointer object or a weak proxy of
    it, and the module function delete_<Class>."""
    cls = type(obj)
    roads = [("__swig_destroy__", lambda: cls.__swig_destroy__(obj)),
             ("__swig_destroy__ of its pointer object", lambda: cls.__swig_destroy__(obj.this)),
             ("__swig_destroy__ of a weak proxy", lambda: cls.__swig_destroy__(weakref.proxy(obj)))]
    delete = getattr(native_module_of(cls), "delete_" + cls.__name__, None)
    if delete is not None:
        roads.append(("delete_" + cls.__name__, lambda: delete(obj)))
    return roads


def proxy_of(cls, this):
    """A new proxy of cls holding the pointer object `this`."""
    proxy = cls.__new__(cls)
    proxy.this = this
    return proxy


def iterated(iterator):
    """What a copy of the iterator runs over, comparable."""
    return [summary(item) for item in iterator.copy()]


def readers(owner):
    """(what, make, read) for everything that reads owner's C++ object and
    that Python may hold while owner's proxy goes: each view (an attribute
    that points into owner, and such an attribute of it), its pointer
    object, iterators over a view that is a list, and owner's own iterators
    (begin, rbegin, iter, a copy, an iterator moved by +)."""
    found = []
    paths = [(name,) for name, _ in views_of(owner)]
    paths += [(name, inner) for name, view in views_of(owner) for inner, _ in views_of(view)]
    for path in paths:
        def view(obj, path=path):
            for name in path:
                obj = getattr(obj, name)
            return obj
        label = ".".join(path)
        found.append(("the view " + label, view, readable))
        found.append(("the pointer object of the view " + label, lambda obj, view=view: view(obj).this,
                      lambda this, cls=type(view(owner)): readable(proxy_of(cls, this))))
        if hasattr(view(owner), "begin"):
            found.append(("an iterator over the view " + label, lambda obj, view=view: view(obj).begin(), iterated))
    if hasattr(owner, "begin"):
        found += [("begin()", lambda obj: obj.begin(), iterated),
                  ("a copy of begin()", lambda obj: obj.begin().copy(), iterated),
                  ("begin() + 1", lambda obj: obj.begin() + 1, iterated)]
    if hasattr(owner, "rbegin"):
        found.append(("rbegin()", lambda obj: obj.rbegin(), iterated))
    if hasattr(owner, "__iter__") and hasattr(owner, "begin"):
        found.append(("iter()", iter, iterated))
    return found


def deleting_while_read_cases(cls, make=None):
    """Deleting a new object of cls (made by `make`, else without
    arguments) from Python while something still reads it (see readers) is
    refused with TypeError by every road, and the reader reads what it read
    before; once the reader is gone, the object is deleted."""
    make = make or cls
    try:
        sample = make()
    except Exception:  # noqa: B902 (no constructor without arguments)
        return []
    failures = []
    for what, make_reader, read in readers(sample):
        owner = make()
        reader = make_reader(owner)
        expected = read(reader)
        for road, attempt in deleting(owner):
            got = outcome(attempt)
            if got != ("TypeError", None):
                failures.append("%s: %s while %s is held gave %r" % (cls.__name__, road, what, got))
        if read(reader) != expected:
            failures.append("%s: %s reads %r after the refusals, in place of %r"
                            % (cls.__name__, what, read(reader), expected))
        del reader
        gc.collect()
        got = outcome(lambda: type(owner).__swig_destroy__(owner))
        if got != ("ok", None):
            failures.append("%s: deleting once %s went gave %r" % (cls.__name__, what, got))
    return failures


class DeletingIndex:
    """An index whose reading tries to delete `victim` (recording the
    outcome), then gives `index`."""

    def __init__(self, victim, index):
        self.victim, self.index, self.deleted = victim, index, None

    def __index__(self):
        self.deleted = outcome(lambda: type(self.victim).__swig_destroy__(self.victim))
        churn()
        return self.index


def list_deleted_by_its_index():
    from kelvo import core_native as k
    doubles = k.DoubleVector([1.0, 2.0, 3.0])
    index = DeletingIndex(doubles, 1)
    return doubles[index], index.deleted, list(doubles)


def owner_deleted_by_the_index_of_its_view():
    config = configs_with_dependencies()
    held = {"view": config.resolved_dependencies}
    index = DeletingIndex(config, 1)
    del config
    return type(held.pop("view")[index]).__name__, index.deleted


def deleting_in_another_thread():
    """A thread tries to delete a list while a call of this thread reads it
    (the call's index waits for the other thread)."""
    import threading
    from kelvo import core_native as k
    doubles = k.DoubleVector([1.0, 2.0, 3.0])
    done = []

    class Waiting:
        def __index__(self):
            worker = threading.Thread(
                target=lambda: done.append(outcome(lambda: k.DoubleVector.__swig_destroy__(doubles))))
            worker.start()
            worker.join()
            churn()
            return 2

    return doubles[Waiting()], done


def deleting_across_threads(rounds=6):
    """Threads that come and go: each reads a list of one module while the
    index of that call reads a list of another module and waits. A thread
    made for the round is refused every list meanwhile; another, once the
    readers have ended, deletes each once."""
    import threading
    from kelvo import core_native as k
    from kelvo import math_native
    element = math_native.Vec3()
    reads, refused, deleted = [], set(), set()
    for _ in range(rounds):
        pairs = [(k.DoubleVector([1.0, 2.0, 3.0]), math_native.Math_Vec3_Vector([element] * 3)) for _ in range(2)]
        waiting = threading.Barrier(len(pairs) + 1)
        release = threading.Event()

        class Waits:
            def __index__(self):
                waiting.wait(timeout=120)  # against a hang should a thread fail
                release.wait(timeout=120)
                return 1

        class Reads:
            def __init__(self, inner):
                self.inner = inner

            def __index__(self):
                self.inner[Waits()]
                return 2

        def attempt(outcomes):
            outcomes.update(outcome(lambda: type(each).__swig_destroy__(each)) for pair in pairs for each in pair)

        def refuse():
            waiting.wait(timeout=120)
            attempt(refused)
            release.set()

        threads = [threading.Thread(target=lambda outer=outer, inner=inner: reads.append(outer[Reads(inner)]))
                   for outer, inner in pairs] + [threading.Thread(target=refuse)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        deleter = threading.Thread(target=lambda: attempt(deleted))
        deleter.start()
        deleter.join()
        churn()
    return sorted(set(reads)), len(reads), refused, deleted


def visited_deleted_while_visited():
    """A visitor that tries to delete the error it visits, and itself."""
    from kelvo import core_native as k

    class Deleting(k.ErrorVisitor):
        def visit(self, error):
            tried = [outcome(lambda: type(visited).__swig_destroy__(visited)),
                     outcome(lambda: k.ErrorVisitor.__swig_destroy__(self))]
            churn()
            return " ".join(raised for raised, _ in tried)

    visited = k.Error.create(20001, 4, 9, "car.kelvo")
    return visited.accept(Deleting()), visited.getLine()


# (what, case, what it gives): Python code run while a native call reads an
# object tries to delete it (or what owns it), and is refused.
DELETING_WHILE_CALLED = [
    ("a list deleted by its index", list_deleted_by_its_index, (2.0, ("TypeError", None), [1.0, 2.0, 3.0])),
    ("an owner deleted by the index of its view", owner_deleted_by_the_index_of_its_view,
     ("BundleConfig", ("TypeError", None))),
    ("a list deleted by another thread", deleting_in_another_thread, (3.0, [("TypeError", None)])),
    ("lists of two modules deleted by threads that come and go", deleting_across_threads,
     ([3.0], 12, {("TypeError", None)}, {("ok", None)})),
    ("the error and the visitor deleted by the visit", visited_deleted_while_visited, ("TypeError TypeError", 4)),
]


def deleting_while_called_cases():
    failures = []
    for what, case, expected in DELETING_WHILE_CALLED:
        try:
            got = case()
        except Exception as error:  # noqa: B902 (the exception is the failure)
            got = error
        if got != expected:
            failures.append("%s: %r in place of %r" % (what, got, expected))
    return failures


def visitor_cases():
    """A visitor that drops the `this` of the error it visits and its own
    while native code runs them: the call ends with its result."""
    from kelvo import core_native as k

    class Dropping(k.ErrorVisitor):
        def visit(self, error):
            vars(visited).pop("this")
            vars(self).pop("this")
            return "visited"

    failures = []
    visited = k.Error.create(20001, 4, 9, "car.kelvo")
    result = visited.accept(Dropping())
    if result != "visited":
        failures.append("a dropping visitor gave %r" % (result,))
    try:
        visited.accept(Dropping())
        failures.append("an error without its object was visited")
    except TypeError:
        pass
    return failures


def function_pointer_cases():
    """Parameters that take a native function refuse the stand-ins too."""
    from kelvo import core_native as k
    failures = []
    context = k.EvaluatorContext()
    for name in ("registerFactory", "registerStaticMethod", "registerBinaryOperatorMethod",
                 "registerUnaryOperatorMethod"):
        for what, stand_in in refused_selves(k.DoubleVector([1.0])):
            raised, _ = outcome(lambda: getattr(context, name)("x", stand_in))
            if raised != "TypeError":
                failures.append("EvaluatorContext.%s with %s: %s in place of TypeError" % (name, what, raised))
    return failures



# ---- registering a class while Python code changes what registration reads ----


class Str(str):
    """A name that compares and hashes as the text it holds."""


class Meta(type):
    """Runs `hook` (once) when the class's `__module__` is read: the lookups
    that registration makes on a class then run Python code."""

    def __getattribute__(cls, name):
        hook = type.__getattribute__(cls, "__dict__").get("_hook")
        if name == "__module__" and hook and hook[0]:
            hook.pop()()
        return type.__getattribute__(cls, name)


def look_alike(cls, module_name=None, metaclass=type, hook=None, bases=()):
    """A class named like cls with its destructor, in `module_name`."""
    namespace = {"__swig_destroy__": vars(cls)["__swig_destroy__"],
                 "__module__": module_name or cls.__module__, "_hook": [hook] if hook else []}
    return metaclass(cls.__name__, bases, namespace)


def registration_cases():
    """Registering, in place of a class (a list class and the iterator class
    of every module), one that only looks like its proxy class is refused:
    one held by a module made in Python under a `*_native` name (also one
    holding the real extension module), by a plain object put in
    sys.modules, or named by a subclass of str, or whose destructor is no
    native function. A class whose lookups run
    Python code that registers the class again (freeing what registration
    had read) and makes it the module's class, or that gives a class other
    bases (freeing the order walked), registers without reading freed
    memory. Afterwards the class registers again and its lists work."""
    import sys
    import types
    from kelvo import core_native as k
    failures = []
    targets = [(cls, native_module_of(cls)) for cls in lists.list_classes()
               if "__swig_destroy__" in vars(cls)]
    targets = [next(found for found in targets if found[0].__module__ == module.__name__)
               for module in native_modules() if any(found[0].__module__ == module.__name__ for found in targets)]
    targets += [(k.SwigPyIterator, native) for _, native in targets]
    for cls, native in targets:
        module = sys.modules[cls.__module__]
        roads = [getattr(native, cls.__name__ + "_swigregister")]
        if cls is k.SwigPyIterator:
            roads.append(native._kelvo_iterator_class)
        forged = types.ModuleType("kelvo.forged_native")
        forged_native = "kelvo._forged_native"

        def in_forged(holder, extension=None):
            klass = look_alike(cls, "kelvo.forged_native")
            setattr(holder, cls.__name__, klass)
            sys.modules["kelvo.forged_native"] = holder
            if extension is not None:
                holder._forged_native = extension
                sys.modules[forged_native] = extension
            return klass

        def module_holding(klass):
            setattr(module, cls.__name__, klass)
            return klass

        def str_named():
            klass = module_holding(look_alike(cls, Str(cls.__module__)))
            return klass

        def str_class_name():
            klass = module_holding(look_alike(cls))
            klass.__name__ = Str(cls.__name__)
            return klass

        def destroying_with(destroy):
            klass = module_holding(look_alike(cls))
            klass.__swig_destroy__ = destroy
            return klass

        def registering_again():
            def hook():
                getattr(native, cls.__name__ + "_swigregister")(cls)
                module_holding(klass)
                churn()
            klass = look_alike(cls, metaclass=Meta, hook=hook)
            return klass

        def rebasing():
            def hook():
                for _ in range(3):
                    klass.__bases__ = (cls, type("Mixin", (), {}))
                churn()
            klass = look_alike(cls, metaclass=Meta, hook=hook, bases=(cls, type("Mixin", (), {})))
            return klass

        refused = [("a class of a module made in Python", lambda: in_forged(forged)),
                   ("a class of a module holding the real extension", lambda: in_forged(forged, native)),
                   ("a class of a plain object in sys.modules", lambda: in_forged(types.SimpleNamespace())),
                   ("a module name that is a subclass of str", str_named),
                   ("a class name that is a subclass of str", str_class_name),
                   ("a destructor that is None", lambda: destroying_with(None)),
                   ("a destructor that is a number", lambda: destroying_with(3)),
                   ("a destructor that is a text", lambda: destroying_with("delete_" + cls.__name__))]
        taken = [("a class registering the class again", registering_again),
                 ("a class given other bases while checked", rebasing)]
        for road in roads:
            label = "%s.%s" % (native.__name__, road.__name__)
            for (what, make), expected in [(case, "TypeError") for case in refused] + [(case, "ok") for case in taken]:
                if road is not roads[0] and what == "a class registering the class again":
                    continue
                if cls is k.SwigPyIterator and what.startswith("a destructor"):
                    # A module's own iterator class, as a reload makes it,
                    # changes nothing: the class standing stays.
                    expected = "ok"
                try:
                    got = outcome(lambda: road(make()))[0]
                finally:
                    setattr(module, cls.__name__, cls)
                    sys.modules.pop("kelvo.forged_native", None)
                    sys.modules.pop(forged_native, None)
                    roads[0](cls)
                if got != expected:
                    failures.append("%s with %s gave %s, not %s" % (label, what, got, expected))
                churn()
                standing = [type(iter(k.DoubleVector([1.0]))), type(cls()[0:0]) if cls is not k.SwigPyIterator else None]
                if standing != [k.SwigPyIterator, None if cls is k.SwigPyIterator else cls]:
                    failures.append("%s with %s left %s standing" % (label, what, standing))
    return failures

def run_all():
    sweep = Sweep()
    failures = []
    for module in native_modules():
        for cls in proxy_classes(module):
            failures += run_class(sweep, cls)
    elements = lists.Elements()
    for cls in lists.list_classes():
        element = elements.element(cls)
        if element is not None:
            failures += run_list_class(cls, element)
    for module in native_modules():
        for cls in proxy_classes(module):
            failures += attribute_view_cases(cls) + misuse_cases(cls) + deleting_while_read_cases(cls)
    for cls in lists.list_classes():
        element = elements.element(cls)
        if element is not None:
            failures += deleting_while_read_cases(cls, lambda: cls([element] * 3))
    return (failures + view_cases() + owner_chain_cases() + visitor_cases() + function_pointer_cases()
            + deleting_while_called_cases() + registration_cases())


if __name__ == "__main__":
    print_failures(run_all())
