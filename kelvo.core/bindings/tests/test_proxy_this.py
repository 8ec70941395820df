"""A proxy's C++ object is read only from the `this` that SWIG stored in it,
and stays alive while a native call, an iterator or a view uses it: `this`
computed by Python code is refused, and rebinding or dropping `this` (also
while a list operation or a visitor runs) frees nothing that is still read;
on every class of every module, and clean under valgrind."""
import gc
import importlib
import os
import shutil

import pytest

import list_mutation_cases
import proxy_this_cases
from proxy_this_cases import native_module_of
from hostile_sweep import Sweep, native_modules
from surface_sweep import proxy_classes
from valgrind_run import assert_clean_under_valgrind

CASES_SCRIPT = os.path.join(os.path.dirname(__file__), "proxy_this_cases.py")


@pytest.fixture(scope="module")
def sweep():
    return Sweep()


@pytest.mark.parametrize("module", [module.__name__ for module in native_modules()])
def test_stand_ins_rebinding_and_dropping_on_every_class(module, sweep):
    failures = []
    for cls in proxy_classes(importlib.import_module(module)):
        failures += proxy_this_cases.run_class(sweep, cls)
    elements = list_mutation_cases.Elements()
    for cls in list_mutation_cases.list_classes():
        element = elements.element(cls) if cls.__module__ == module else None
        if element is not None:
            failures += proxy_this_cases.run_list_class(cls, element)
    assert not failures, "\n".join(failures[:40])


def test_views_and_visitors_keep_what_they_read():
    assert proxy_this_cases.view_cases() + proxy_this_cases.visitor_cases() == []


def test_views_keep_their_owners_whatever_python_does():
    assert proxy_this_cases.owner_chain_cases() == []


@pytest.mark.parametrize("module", [module.__name__ for module in native_modules()])
def test_every_attribute_view_keeps_its_owner_and_refuses_misuse(module):
    failures = []
    for cls in proxy_classes(importlib.import_module(module)):
        failures += proxy_this_cases.attribute_view_cases(cls) + proxy_this_cases.misuse_cases(cls)
    assert not failures, "\n".join(failures[:40])


@pytest.mark.parametrize("module", [module.__name__ for module in native_modules()])
def test_nothing_still_read_is_deleted_from_python(module):
    failures = []
    for cls in proxy_classes(importlib.import_module(module)):
        failures += proxy_this_cases.deleting_while_read_cases(cls)
    elements = list_mutation_cases.Elements()
    for cls in list_mutation_cases.list_classes():
        element = elements.element(cls) if cls.__module__ == module else None
        if element is not None:
            failures += proxy_this_cases.deleting_while_read_cases(cls, lambda: cls([element] * 3))
    assert not failures, "\n".join(failures[:40])


def test_nothing_a_call_reads_is_deleted_meanwhile():
    assert proxy_this_cases.deleting_while_called_cases() == []


def test_deleting_an_owner_read_by_its_view_or_iterator():
    from kelvo import core_native as k
    entry = k.Entry("a", k.Any(1))
    second = entry.second
    with pytest.raises(TypeError, match="delete_Entry"):
        entry.__swig_destroy__(entry)
    proxy_this_cases.churn()
    assert second.asInt() == 1
    doubles = k.DoubleVector([1.0, 2.0, 3.0])
    iterator, first = iter(doubles), doubles.begin()
    with pytest.raises(TypeError):
        doubles.__swig_destroy__(doubles)
    proxy_this_cases.churn()
    assert list(iterator) == [1.0, 2.0, 3.0] and first.value() == 1.0
    del second, iterator, first
    gc.collect()
    entry.__swig_destroy__(entry)
    doubles.__swig_destroy__(doubles)
    with pytest.raises(TypeError):
        doubles.size()


def test_registration_refuses_look_alikes_and_survives_python_code_run_while_checking():
    assert proxy_this_cases.registration_cases() == []

def test_a_subclass_registered_for_a_class_can_be_undone():
    from kelvo import core_native as k
    from kelvo import _core_native as native

    class Doubles(k.DoubleVector):
        pass

    native.DoubleVector_swigregister(Doubles)
    try:
        assert type(k.DoubleVector([1.0, 2.0])[0:1]) is Doubles
    finally:
        native.DoubleVector_swigregister(k.DoubleVector)
    assert type(k.DoubleVector([1.0, 2.0])[0:1]) is k.DoubleVector


@pytest.mark.parametrize("module", [module.__name__ for module in native_modules()])
def test_every_module_registers_the_iterator_class_alike(module):
    """Every module takes the core's iterator class or a real subclass of it
    in its place, and refuses a class of another name or destructor, or one
    only named like it; the lists of every module then iterate with the
    class registered."""
    from kelvo import core_native as k
    from kelvo import math_native as m
    native = importlib.import_module(module.rpartition(".")[0] + "._" + module.rpartition(".")[2])
    register = native.SwigPyIterator_swigregister
    destroy = vars(k.SwigPyIterator)["__swig_destroy__"]

    class Sub(k.SwigPyIterator):
        pass

    look_alikes = [
        type("SwigPyIterator", (k.SwigPyIterator,), {"__swig_destroy__": len}),
        type("Other", (), {"__swig_destroy__": destroy}),
        type("SwigPyIterator", (), {"__swig_destroy__": destroy}),
        type("SwigPyIterator", (), {"__swig_destroy__": destroy, "__module__": k.SwigPyIterator.__module__}),
        k.DoubleVector,
    ]
    try:
        for look_alike in look_alikes:
            with pytest.raises(TypeError, match="expected the proxy class"):
                register(look_alike)
        register(Sub)
        assert type(iter(k.DoubleVector([1.0]))) is Sub
        assert type(iter(m.Math_Vec3_Vector([m.Vec3()]))) is Sub
    finally:
        register(k.SwigPyIterator)
    for values in (k.DoubleVector([1.0, 2.0]), m.Math_Vec3_Vector([m.Vec3()])):
        assert type(iter(values)) is k.SwigPyIterator and len(list(values)) == len(values)


# Registers a subclass of the iterator class through one module, then imports
# every other module for the first time: after each import, the lists of the
# core and of every module imported so far iterate with the subclass.
REGISTRATION_CHILD = r'''
import importlib, pkgutil, sys
import kelvo
from kelvo import core_native as k
first = importlib.import_module("kelvo." + sys.argv[1])
names = sorted(info.name for info in pkgutil.iter_modules(kelvo.__path__)
               if info.name.endswith("_native") and not info.name.startswith("_"))

class Sub(k.SwigPyIterator):
    pass

importlib.import_module("kelvo._" + sys.argv[1]).SwigPyIterator_swigregister(Sub)
for name in names:
    if "kelvo." + name in sys.modules:
        continue
    importlib.import_module("kelvo." + name)
    imported = [sys.modules["kelvo." + other] for other in names if "kelvo." + other in sys.modules]
    for module in imported:
        lists = [cls for cls in vars(module).values()
                 if isinstance(cls, type) and getattr(cls, "_cpp_name", "").startswith("std::vector<")]
        for cls in lists[:3]:
            found = type(iter(cls()))
            assert found is Sub, "%s.%s after importing %s: %s" % (module.__name__, cls.__name__, name, found)
print(len([name for name in names if "kelvo." + name in sys.modules]))
'''


@pytest.mark.parametrize("module", [module.__name__.rpartition(".")[2] for module in native_modules()])
def test_importing_a_module_keeps_the_iterator_class_a_host_registered(module):
    import subprocess
    import sys
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", REGISTRATION_CHILD, module], env=env, capture_output=True,
                            text=True)
    assert result.returncode == 0, result.stderr[-3000:]
    assert int(result.stdout.split()[-1]) == len(native_modules())


# Through a bundle's native module, before the core is imported and after:
# a class that is not the iterator class nor a subclass of it is refused as
# the iterator class by registration and by the module's own taking of it;
# the bundle's module then imports, naming the core's iterator class.
FIRST_CLASS_CHILD = r'''
import importlib, sys
native = importlib.import_module("kelvo._" + sys.argv[1])
assert "kelvo.core_native" not in sys.modules
plain = [int, type("X", (), {}), type("SwigPyIterator", (), {}), 1]
def refused():
    for klass in plain:
        for road in (native.SwigPyIterator_swigregister, native._kelvo_iterator_class):
            try:
                road(klass)
            except TypeError:
                continue
            raise AssertionError("%s took %r" % (road.__name__, klass))
refused()
from kelvo import core_native as k
module = importlib.import_module("kelvo." + sys.argv[1])
refused()
assert module.SwigPyIterator is k.SwigPyIterator
assert native._kelvo_iterator_class(None) is k.SwigPyIterator
print("ok")
'''


@pytest.mark.parametrize("module", ["urdf_native", "math_native"])
def test_only_the_iterator_class_or_a_subclass_stands_for_the_iterators(module):
    import subprocess
    import sys
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", FIRST_CLASS_CHILD, module], env=env, capture_output=True,
                            text=True)
    assert result.returncode == 0, result.stderr[-3000:]
    assert result.stdout.split()[-1] == "ok"


# Registers a subclass of the iterator class, keeps an iterator, then reloads
# one module (the core included) twice: every module still names the one
# iterator class, the lists of every module iterate with the subclass, the
# iterator kept still walks its list, and a subclass of any module's
# SwigPyIterator registers through the core's entry and through the module's.
RELOAD_CHILD = r'''
import importlib, pkgutil, sys
import kelvo
from kelvo import core_native as k
names = sorted(info.name for info in pkgutil.iter_modules(kelvo.__path__)
               if info.name.endswith("_native") and not info.name.startswith("_"))
for name in names:
    importlib.import_module("kelvo." + name)
core = importlib.import_module("kelvo._core_native")
base = k.SwigPyIterator

class Sub(base):
    pass

core.SwigPyIterator_swigregister(Sub)
kept = iter(k.DoubleVector([1.0, 2.0]))
reloaded = sys.modules["kelvo." + sys.argv[1]]
for _ in range(2):
    importlib.reload(reloaded)

def lists(module):
    return [cls for cls in vars(module).values()
            if isinstance(cls, type) and getattr(cls, "_cpp_name", "").startswith("std::vector<")][:3]

def iterators():
    return [(module, iter(cls())) for name in names for module in [sys.modules["kelvo." + name]]
            for cls in lists(module)]

assert next(kept) == 1.0 and type(kept) is Sub
for module, found in iterators():
    assert module.SwigPyIterator is base, module.__name__
    assert type(found) is Sub and isinstance(found, module.SwigPyIterator), (module.__name__, type(found))
for name in names:
    module = sys.modules["kelvo." + name]
    for entry in (core, importlib.import_module("kelvo._" + name)):
        other = type("S2", (module.SwigPyIterator,), {})
        entry.SwigPyIterator_swigregister(other)
        assert all(type(found) is other for _, found in iterators()), name
        entry.SwigPyIterator_swigregister(base)
        assert all(type(found) is base for _, found in iterators()), name
assert list(kept) == [2.0]
print("ok")
'''


@pytest.mark.parametrize("module", [module.__name__.rpartition(".")[2] for module in native_modules()])
def test_reloading_a_module_keeps_the_iterator_class_and_the_registration(module):
    import subprocess
    import sys
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", RELOAD_CHILD, module], env=env, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr[-3000:]
    assert result.stdout.split()[-1] == "ok"


# One thread imports every module and then reloads each (the core included)
# a few times; meanwhile another registers subclasses of the iterator class in
# turn through the entries of every module, and after each registration reads
# the class of a new iterator, and a third only reads it. The class is always
# the one registered last: an import or reload never puts another in place,
# not even for a moment, nor undoes a registration made meanwhile.
THREADS_CHILD = r'''
import importlib, pkgutil, sys, threading
import kelvo
from kelvo import core_native as k
sys.setswitchinterval(1e-6)
names = sorted(info.name for info in pkgutil.iter_modules(kelvo.__path__)
               if info.name.endswith("_native") and not info.name.startswith("_"))
entries = [importlib.import_module("kelvo._" + name) for name in names]
if sys.argv[1] == "core":
    entries = entries[:1]
subs = [type("Sub%d" % i, (k.SwigPyIterator,), {}) for i in range(4)]
entries[0].SwigPyIterator_swigregister(subs[0])
done = threading.Event()
wrong = []
counts = [0, 0]

def importer():
    try:
        for name in names:
            importlib.import_module("kelvo." + name)
        for _ in range(2):
            for name in names:
                importlib.reload(sys.modules["kelvo." + name])
    except Exception as error:
        wrong.append("import or reload: %r" % error)
    finally:
        done.set()

def registrar():
    while not done.is_set() or counts[0] < 50:
        sub = subs[counts[0] % len(subs)]
        entries[counts[0] % len(entries)].SwigPyIterator_swigregister(sub)
        found = type(iter(k.DoubleVector([1.0])))
        if found is not sub:
            wrong.append("registered %s, found %s" % (sub.__name__, found.__name__))
        counts[0] += 1

def reader():
    while not done.is_set() or counts[1] < 50:
        found = type(iter(k.DoubleVector([1.0])))
        if found not in subs:
            wrong.append("read %s" % found.__name__)
        counts[1] += 1

threads = [threading.Thread(target=target) for target in (importer, registrar, reader)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
assert not wrong, wrong[:10]
last = subs[(counts[0] - 1) % len(subs)]
assert type(iter(k.DoubleVector([1.0]))) is last
for name in names:
    module = sys.modules["kelvo." + name]
    assert module.SwigPyIterator is k.SwigPyIterator, name
print("ok", counts)
'''


@pytest.mark.parametrize("entries", ["core", "every module"])
def test_imports_and_reloads_on_one_thread_never_change_the_iterator_class_another_sees(entries):
    """Registering through the core's entry alone, or through the entry of
    every module (of one not imported yet too)."""
    import subprocess
    import sys
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", THREADS_CHILD, entries.split()[0]], env=env, capture_output=True,
                            text=True)
    assert result.returncode == 0, result.stderr[-3000:]
    assert result.stdout.split()[0] == "ok"


@pytest.mark.parametrize("module", sorted({cls.__module__ for cls in list_mutation_cases.list_classes()}))
def test_a_registered_class_whose_new_gives_another_class_makes_no_proxy_of_it(module):
    """A subclass registered for a class, whose __new__ gives an instance of
    another proxy class, makes every object handed to Python refused rather
    than a proxy of that class holding the wrong C++ object: for the lists of
    every module (through a slice and an iterator)."""
    from kelvo import core_native as k
    from kelvo import _core_native as core
    classes = [cls for cls in list_mutation_cases.list_classes() if cls.__module__ == module]
    elements = list_mutation_cases.Elements()
    checked = 0
    other = k.StringVector
    for cls in classes:
        element = elements.element(cls)
        if element is None:
            continue
        register = getattr(native_module_of(cls), cls.__name__ + "_swigregister")
        values = cls([element, element])
        wrong = other if cls is not other else k.DoubleVector
        stray = type(cls.__name__, (cls,), {"__new__": lambda klass, wrong=wrong: object.__new__(wrong)})
        register(stray)
        try:
            with pytest.raises(TypeError, match=r"__new__ returned an object of another class"):
                values[0:1]
        finally:
            register(cls)
        assert type(values[0:1]) is cls and len(values[0:1]) == 1
        checked += 1
    stray_iterator = type("SwigPyIterator", (k.SwigPyIterator,), {"__new__": lambda klass: object.__new__(other)})
    core.SwigPyIterator_swigregister(stray_iterator)
    try:
        for cls in classes:
            with pytest.raises(TypeError, match=r"__new__ returned an object of another class"):
                iter(cls())
    finally:
        core.SwigPyIterator_swigregister(k.SwigPyIterator)
    assert checked and all(type(iter(cls())) is k.SwigPyIterator for cls in classes)


def test_native_function_parameters_refuse_stand_ins():
    assert proxy_this_cases.function_pointer_cases() == []


def test_the_named_cases():
    from kelvo import core_native as k
    doubles = k.DoubleVector([1.0, 2.0, 3.0])

    class FreshIterator:
        __slots__ = ()

        @property
        def this(self):
            return k.DoubleVector([5.0]).begin().this

    with pytest.raises(TypeError, match="erase"):
        doubles.erase(FreshIterator())
    with pytest.raises(AttributeError, match="^cannot rebind 'this' of a DoubleVector object: it holds the C"):
        doubles.this = k.DoubleVector([4.0]).this
    with pytest.raises(AttributeError, match="^cannot delete 'this' of a DoubleVector object: it holds the C"):
        del doubles.this
    iterator = doubles.begin()
    vars(doubles).pop("this")
    del doubles
    gc.collect()
    assert [iterator.value(), iterator.incr().value(), iterator.incr().value()] == [1.0, 2.0, 3.0]

    # What SWIG needs stays: a proxy made without its object takes one, and a
    # subclass defined in Python passes as an argument.
    class Doubles(k.DoubleVector):
        pass

    empty = k.DoubleVector.__new__(k.DoubleVector)
    empty.this = Doubles([7.0]).this
    assert list(k.DoubleVector(empty)) == [7.0] and list(k.DoubleVector(Doubles([8.0]))) == [8.0]


def test_the_owner_kept_for_a_view_is_set_once_by_every_road():
    from kelvo import core_native as k
    owner, other = k.Any(1), k.Any(2)

    class Doubles(k.DoubleVector):
        pass

    for proxy in [k.Any(3), Doubles([1.0])]:
        setattr(proxy, "__kelvo_owner", owner)
        for change, word in [(lambda: setattr(proxy, "__kelvo_owner", other), "rebind"),
                             (lambda: object.__setattr__(proxy, "__kelvo_owner", other), "rebind"),
                             (lambda: delattr(proxy, "__kelvo_owner"), "delete"),
                             (lambda: object.__delattr__(proxy, "__kelvo_owner"), "delete")]:
            with pytest.raises(AttributeError, match="^cannot %s '__kelvo_owner' of a %s object: it keeps the owner"
                               % (word, type(proxy).__name__)):
                change()
        assert vars(proxy)["__kelvo_owner"] is owner
        # Any other attribute is stored and deleted plainly, by every road.
        proxy.x = 1
        object.__setattr__(proxy, "y", 2)
        assert (proxy.x, proxy.y) == (1, 2)
        del proxy.x
        object.__delattr__(proxy, "y")
        assert not hasattr(proxy, "x") and not hasattr(proxy, "y")


def test_a_subclass_holding_this_in_a_slot_is_guarded_and_runs_the_hooks_of_its_bases():
    from kelvo import core_native as k
    seen = []

    class Hook:
        def __init_subclass__(cls, **options):
            seen.append((cls.__name__, options))
            super().__init_subclass__()

    class Slotted(k.DoubleVector, Hook, tag=1):
        __slots__ = ("this",)

    class Plain(k.DoubleVector, Hook):
        pass

    assert seen == [("Slotted", {"tag": 1}), ("Plain", {})]
    with pytest.raises(TypeError):
        type("Unknown", (k.DoubleVector,), {}, tag=1)
    slotted = Slotted([1.0, 2.0])
    for change, word in [(lambda: setattr(slotted, "this", k.DoubleVector([3.0]).this), "rebind"),
                         (lambda: delattr(slotted, "this"), "delete")]:
        with pytest.raises(AttributeError, match="^cannot %s 'this' of a Slotted object" % word):
            change()
    slotted.x = 1
    assert slotted.x == 1 and list(k.DoubleVector(slotted)) == [1.0, 2.0]


@pytest.mark.skipif(shutil.which("valgrind") is None, reason="valgrind is not installed")
def test_proxy_this_cases_run_clean_under_valgrind(tmp_path):
    output = assert_clean_under_valgrind(CASES_SCRIPT, tmp_path)
    assert "failures: 0\n" in output, output[-3000:]
