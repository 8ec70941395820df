"""List operations whose arguments change the list while they are read: an
index or slice bound whose `__index__`, a value whose conversion (a pair's
`__len__`, the lookup of a proxy's `this`) and an iterable whose iteration
swaps the list's storage for a one-element list (freeing the old storage),
clears it or grows it. Run over every list class of every module.

An index, a bound or an iterable is read by Python's list too: there the
outcome (the exception, the length, the result's length) is Python's. A
value is read only by the list classes (Python's list stores the value as it
is): the outcome is then what the list as it is after the reading gives.

test_list_mutation.py runs every class in the test process, and runs this
file as a script under valgrind, where a read of the freed storage shows up
even when it happens to give a plausible value.

    python list_mutation_cases.py        runs every class, then prints "done"
"""
import re

from hostile_sweep import Sweep, native_modules
from surface_sweep import MODEL_WITH_ERROR, native_address, proxy_classes
from valgrind_run import print_failures

# Elements of each list before the change; the index read is past the one
# element left, the bounds run past the end.
SIZE = 20
AT = 15
END = 100
# Elements a growing change adds.
GROWN = 50


def list_classes():
    """Every list class of every module."""
    return [cls for module in native_modules() for cls in proxy_classes(module)
            if getattr(cls, "_cpp_name", "").startswith("std::vector<")]


def element_class_name(cls):
    found = re.fullmatch(r"std::vector<\s*std::shared_ptr<\s*(.*?)\s*>\s*>", cls._cpp_name)
    return found.group(1).replace(" ", "") if found else None


class Elements:
    """One element for each list class: a default one, or an object of the
    element class (or of a class derived from it) for lists of objects: from
    the hostile sweep's pool, or among the nodes of a parsed model."""

    def __init__(self):
        self.sweep = None
        self.nodes = []

    def element(self, cls):
        default = cls(1)[0]
        if default is not None:
            return default
        if self.sweep is None:
            self.sweep = Sweep()
            self.nodes = parsed_nodes()
        element_class = self.sweep.by_cpp.get(element_class_name(cls))
        if element_class is None:
            return None
        found = self.sweep.instance_of(element_class)
        if found is None:
            found = next((node for node in self.nodes if isinstance(node, element_class)), None)
        if found is None and not without_element(cls, self):
            found = element_class()
        return found


def parsed_nodes():
    """Every node of a parsed model (annotations, deletions and trait
    implementations included) and a path into it."""
    from kelvo import core_native as core
    document = core.parseFromString(MODEL_WITH_ERROR, core.KelvoContext([]))[0]
    found, pending, seen = [], [document], set()
    while pending:
        node = pending.pop()
        if node is None or native_address(node) in seen:
            continue
        seen.add(native_address(node))
        found.append(node)
        for name in dir(type(node)):
            if not name.startswith("get") or name in ("getDynamic",):
                continue
            try:
                value = getattr(node, name)()
            except Exception:  # noqa: B902 (a getter that needs arguments)
                continue
            values = list(value) if hasattr(value, "__len__") and not isinstance(value, str) else [value]
            pending += [item for item in values if isinstance(item, core.Node)]
    found.append(core.TopologicalPath.create(next(node for node in found if isinstance(node, core.ModelDeclaration))))
    return found


def without_element(cls, elements):
    """Whether no element can be made for the list class: its element class
    is abstract (a trait or an interface) and nothing here implements it."""
    element_class = elements.sweep.by_cpp.get(element_class_name(cls)) if elements.sweep else None
    try:
        element_class()
    except Exception as error:  # noqa: B902 (only the abstract class's error counts)
        return "No constructor defined" in str(error)
    return False


# ---- what changes the list ----------------------------------------------------


def swap_storage(target, element):
    """Frees the list's storage for a list of one element."""
    if isinstance(target, list):
        target[:] = [element]
    else:
        target.swap(type(target)([element]))


def clear(target, element):
    target.clear()


def grow(target, element):
    """Adds elements at the end (moving the list's storage)."""
    for _ in range(GROWN):
        target.append(element)


CHANGES = {"swap": swap_storage, "clear": clear, "grow": grow}
# The changes after which the list holds fewer elements: one, or none.
LEFT = {"swap": 1, "clear": 0}


class Once:
    """Runs the change on its first use only."""

    def __init__(self, change, target, element):
        self.change, self.target, self.element = change, target, element

    def __call__(self):
        if self.change is not None:
            change, self.change = self.change, None
            change(self.target, self.element)


class Index:
    """An index whose reading changes the list."""

    def __init__(self, value, run):
        self.value, self.run = value, run

    def __index__(self):
        self.run()
        return self.value


class PairValue:
    """A sequence of two (a pair element) whose reading changes the list."""

    def __init__(self, items, run):
        self.items, self.run = list(items), run

    def __len__(self):
        self.run()
        return len(self.items)

    def __getitem__(self, index):
        self.run()
        return self.items[index]

    def __iter__(self):
        self.run()
        return iter(self.items)


class CollidingKey:
    """A dictionary key that looks like "this" to the dictionary's lookup
    (the same hash), so that finding "this" compares it, running `run` once
    armed."""

    def __init__(self, run):
        self.run, self.armed = run, False

    def __hash__(self):
        return hash("this")

    def __eq__(self, other):
        if self.armed:
            self.run()
        return False


def proxy_value(proxy, run):
    """A proxy of `proxy`'s class holding its C++ object, whose reading (the
    lookup of `this` in its dictionary) changes the list."""
    standing = type(proxy).__new__(type(proxy))
    key = CollidingKey(run)
    vars(standing)[key] = None  # first: the lookup of "this" meets it before "this"
    vars(standing)["this"] = proxy.this
    key.armed = True
    return standing


def changing_value(element, run):
    """The element as a value whose conversion changes the list; None where
    converting such an element runs no Python code (numbers, text)."""
    if isinstance(element, tuple):
        return PairValue(element, run)
    if hasattr(type(element), "thisown"):
        return proxy_value(element, run)
    return None


def changing_iterable(elements, run):
    run()
    yield from elements


# ---- what raises while it is read -------------------------------------------------


class Raised(Exception):
    """What an argument's own Python code raises."""


class RaisingSequence:
    """A sequence of two elements whose `__len__` or `__getitem__` raises."""

    def __init__(self, element, raising):
        self.element, self.raising = element, raising

    def __len__(self):
        if self.raising == "__len__":
            raise Raised()
        return 2

    def __getitem__(self, index):
        if self.raising == "__getitem__" or index not in (0, 1):
            raise Raised()
        return self.element


class RaisingIndex:
    def __index__(self):
        raise Raised()


def raising_generator(element):
    yield element
    raise Raised()


# ---- the operations -------------------------------------------------------------

# Read by both: (label, statement); `i` changes the list when read.
INDEX_OPERATIONS = [
    ("get", "r = x[i]"),
    ("get negative", "r = x[n]"),
    ("set", "x[i] = e"),
    ("delete", "del x[i]"),
    ("get slice", "r = x[i:END]"),
    ("get extended slice", "r = x[i:END:2]"),
    ("get reversed slice", "r = x[END:i:-1]"),
    ("set slice", "x[i:END] = [e, e]"),
    ("set extended slice", "x[i:END:3] = [e, e]"),
    ("delete slice", "del x[i:END]"),
    ("delete extended slice", "del x[i:END:2]"),
]
# Read by the list classes only: (label, statement, what it gives once the
# change has left `left` elements: (exception or None, length afterwards)).
VALUE_OPERATIONS = [
    ("set", "x[AT] = value", lambda left: (IndexError, left)),
    ("set first", "x[0] = value", lambda left: (None if left else IndexError, left)),
    ("append", "x.append(value)", lambda left: (None, left + 1)),
    ("insert at an iterator", "x.insert(x.begin() + AT, value)", lambda left: (ValueError, left)),
    ("insert at the end", "x.insert(x.end(), value)", lambda left: (ValueError, left)),
    ("resize", "x.resize(AT, value)", lambda left: (None, AT)),
]
# Read by both, Python's list materialising the iterable after it placed
# the slice in the list as it was: (label, statement, Python's statement,
# what it gives once a change has left `left` elements where Python's list
# cannot be asked: it writes to the places it found, which a shrinking
# change freed).
ITERABLE_OPERATIONS = [
    ("set slice", "x[AT:END] = iterable", None, None),
    ("set slice to a bound from the end", "x[AT:-5] = iterable", None, None),
    ("set slice from a bound from the end", "x[-5:END] = iterable", None, None),
    ("insert as a slice", "x[AT:AT] = iterable", None, None),
    ("set all", "x[:] = iterable", None, None),
    ("set extended slice of another size", "x[AT:END:2] = iterable", None, None),
    ("set extended slice", "x[AT - 10:END:10] = iterable", None, lambda left: (IndexError, left)),
    ("set reversed slice", "x[::-10] = iterable", None, lambda left: (IndexError, left)),
    ("set slice by bounds", "x.__setslice__(AT, END, iterable)", "x[AT:END] = iterable", None),
    ("set slice by bounds from the end", "x.__setslice__(-5, END, iterable)", "x[-5:END] = iterable", None),
]


# Arguments whose own Python code raises: (label, statement). Each raises
# that exception, as Python's list does, and leaves the list as it was; none
# is swallowed or said as a TypeError of the conversion. `pair` is a pair
# element whose reading raises (for lists of pairs only).
RAISING_OPERATIONS = [
    ("made from a sequence whose __len__ raises", "r = type(x)(RaisingSequence(e, '__len__'))"),
    ("made from a sequence whose item raises", "r = type(x)(RaisingSequence(e, '__getitem__'))"),
    ("a slice set from a generator that raises", "x[1:2] = raising_generator(e)"),
    ("a slice set from a sequence whose __len__ raises", "x[0:1] = RaisingSequence(e, '__len__')"),
    ("a slice set from a sequence whose item raises", "x[0:1] = RaisingSequence(e, '__getitem__')"),
    ("an index whose __index__ raises", "r = x[RaisingIndex()]"),
    ("set at an index whose __index__ raises", "x[RaisingIndex()] = e"),
    ("delete at an index whose __index__ raises", "del x[RaisingIndex()]"),
    ("a slice bound whose __index__ raises", "r = x[RaisingIndex():]"),
    ("a pair appended whose __len__ raises", "x.append(pair('__len__'))"),
    ("a pair appended whose item raises", "x.append(pair('__getitem__'))"),
    ("made from pairs one of which raises", "r = type(x)([e, pair('__getitem__')])"),
]


def raising_cases(cls, element, name):
    failures = []
    for label, statement in RAISING_OPERATIONS:
        if "pair(" in statement and not isinstance(element, tuple):
            continue
        scope = {"x": cls([element] * 3), "e": element, "RaisingSequence": RaisingSequence,
                 "RaisingIndex": RaisingIndex, "raising_generator": raising_generator,
                 "pair": lambda raising: RaisingSequence(element[0], raising)}
        got = outcome(statement, scope)[:2]
        read_whole(scope["x"])
        if got != ("Raised", 3):
            failures.append("%s %s: %s in place of %s" % (name, label, got, ("Raised", 3)))
    return failures


def executed(statement, scope):
    """(exception name or "ok", length of the result `r` if any)."""
    try:
        exec(statement, scope)
        raised = "ok"
    except Exception as error:  # noqa: B902 (the exception is the outcome)
        raised = type(error).__name__
    result = scope.get("r")
    return raised, None if result is None or not hasattr(result, "__len__") else len(result)


def outcome(statement, scope):
    """(exception name or "ok", length afterwards, length of the result)."""
    raised, result = executed(statement, scope)
    return raised, len(scope["x"]), result


def read_whole(target):
    """Reads every element, so that a list left broken shows up."""
    return [repr(element) for element in target]


def run_class(cls, element):
    """Every operation on the list class; the failures as text."""
    name = "%s.%s" % (cls.__module__.rpartition(".")[2], cls.__name__)
    failures = raising_cases(cls, element, name)
    for change_name, change in CHANGES.items():
        for label, statement in INDEX_OPERATIONS:
            outcomes = []
            for target in (cls([element] * SIZE), [element] * SIZE):
                run = Once(change, target, element)
                scope = {"x": target, "e": element, "i": Index(AT, run), "n": Index(AT - SIZE, run), "END": END,
                         "AT": AT}
                outcomes.append(outcome(statement, scope))
                read_whole(target)
            if outcomes[0] != outcomes[1]:
                failures.append("%s %s, index changing the list (%s): %s in place of %s"
                                % (name, label, change_name, outcomes[0], outcomes[1]))
        for label, statement, expected in VALUE_OPERATIONS if change_name in LEFT else ():
            target = cls([element] * SIZE)
            value = changing_value(element, Once(change, target, element))
            if value is not None:
                failures += check("%s %s, value changing the list (%s)" % (name, label, change_name), statement,
                                  dict(x=target, value=value), expected(LEFT[change_name]))
        for label, statement, python_statement, unsafe in ITERABLE_OPERATIONS:
            label = "%s %s, iterable changing the list (%s)" % (name, label, change_name)
            if unsafe and change_name in LEFT:
                target = cls([element] * SIZE)
                iterable = changing_iterable([element, element], Once(change, target, element))
                failures += check(label, statement, dict(x=target, iterable=iterable), unsafe(LEFT[change_name]))
                continue
            outcomes = []
            for target, text in ((cls([element] * SIZE), statement), ([element] * SIZE, python_statement or statement)):
                iterable = changing_iterable([element, element], Once(change, target, element))
                outcomes.append(outcome(text, {"x": target, "iterable": iterable, "AT": AT, "END": END}))
                read_whole(target)
            if outcomes[0] != outcomes[1]:
                failures.append("%s: %s in place of %s" % (label, outcomes[0], outcomes[1]))
    return failures


def check(label, statement, scope, expected):
    raised, size, _ = outcome(statement, dict(scope, AT=AT, END=END))
    read_whole(scope["x"])
    exception, length = expected
    expected = (exception.__name__ if exception else "ok", length)
    return [] if (raised, size) == expected else ["%s: %s in place of %s" % (label, (raised, size), expected)]


def run_all():
    elements = Elements()
    failures = []
    for cls in list_classes():
        element = elements.element(cls)
        if element is None:
            if not without_element(cls, elements):
                failures.append("%s: no element to fill it with" % cls.__name__)
            continue
        failures += run_class(cls, element)
    return failures


class ChangesOnRead:
    """A sequence whose last item becomes `late` (a str, or an exception
    raised) on its `read`-th read: on the first, it fails wherever it is read;
    on the second, the check that picks an overload sees the elements and the
    read that follows something else."""

    def __init__(self, items, late, read):
        self.items, self.late, self.read, self.reads = items, late, read, 0

    def __len__(self):
        return len(self.items)

    def __getitem__(self, index):
        if not 0 <= index < len(self.items):
            raise IndexError(index)
        if index == len(self.items) - 1:
            self.reads += 1
            if self.reads >= self.read:
                if isinstance(self.late, Exception):
                    raise self.late
                return self.late
        return self.items[index]


if __name__ == "__main__":
    print_failures(run_all())
