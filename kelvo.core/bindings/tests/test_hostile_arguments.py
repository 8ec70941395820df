"""Arguments that once crashed the interpreter raise a Python exception now;
lists come back as their real classes and go in as plain Python sequences;
errors print as a compiler's diagnostics."""
import os
import subprocess
import sys

import pytest

from kelvo import core_native as k

RAISING = "type('S', (), {'__len__': lambda s: 2, '__getitem__': lambda s, i: 1/0})()"
PARSED = "ctx=kc.KelvoContext(); d=kc.parseFromString('A:\\n    x is Real: 1.0\\n', ctx)[0]; "

# Each runs in a child process: (what it does, the exception it ends with).
CRASHED_BEFORE = [
    ("import kelvo.math_native as km; km.Functions.min(%s)" % RAISING, "ZeroDivisionError"),
    ("import kelvo.math_native as km; km.Matrix3x3.from_rows(kc.DoubleVector.__new__(kc.DoubleVector))", "TypeError"),
    ("kc.DoubleVector(kc.DoubleVector.__new__(kc.DoubleVector))", "TypeError"),
    ("kc.StringVector(%s)" % RAISING, "ZeroDivisionError"),
    ("kc.KelvoContext(%s)" % RAISING, "ZeroDivisionError"),
    ("o=kc.EntryVector(); o.append(kc.Entry.__new__(kc.Entry))", "TypeError"),
    ("kc.Entry(kc.Entry.__new__(kc.Entry))", "TypeError"),
    # A slice assignment reads the value as Python's list does: its error comes through.
    ("o=kc.IntVector([1]); o[0:1] = %s" % RAISING, "ZeroDivisionError"),
    ("o=kc.Entry(); o.second = None", "TypeError"),
    # A list field given a plain sequence: an element of another type raises
    # TypeError, an error of the sequence's own code reaches the caller.
    ("o=kc.BundleConfig(); o.kelvo_files = ['a', 5]", "TypeError"),
    ("o=kc.BundleConfig(); o.kelvo_files = %s" % RAISING, "ZeroDivisionError"),
    ("o=kc.BundleConfig(); o.dependencies = %s" % RAISING, "ZeroDivisionError"),
    ("o=kc.BundleConfig(); o.resolved_dependencies = [kc.BundleConfig(), None]", "TypeError"),
    ("o=kc.DocDocListPair(); o.second = None", "TypeError"),
    ("o=kc.BundleConfig(); o.dependencies = None", "TypeError"),
    ("o=kc.BundleConfig(); o.resolved_dependencies = None", "TypeError"),
    ("o=kc.Entry(); o[-1] = None", "TypeError"),
    ("o=kc.Entry(); o[float('nan')] = kc.Any(1)", "TypeError"),
    ("o=kc.DocDocListPair(); o[float('inf')] = None", "TypeError"),
    ("kc.Entry()[2]", "IndexError"),
    ("kc.DocDocListPair()[-3]", "IndexError"),
    (PARSED + "d.appendToMembers(d); ctx.release()", "RuntimeError"),
    (PARSED + "m=d.getMembers()[0]; m.appendToMembers(m)", "RuntimeError"),
    (PARSED + "m=d.getMembers()[0]; m.extendMembers([d])", "RuntimeError"),
]


@pytest.mark.parametrize("code, exception", CRASHED_BEFORE, ids=[code for code, _ in CRASHED_BEFORE])
def test_hostile_argument_raises(code, exception):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    child = subprocess.run([sys.executable, "-c", "import kelvo.core_native as kc; " + code],
                           capture_output=True, text=True, env=env, timeout=120)
    raised = [line for line in child.stderr.splitlines() if line.startswith(exception + ":")]
    assert child.returncode == 1 and raised, \
        "exit status %d: %s" % (child.returncode, child.stderr[-2000:])


def model(name, members=()):
    return k.ModelDeclaration.create(k.Token(), k.Token.Identifier(name), k.Token(), [], [], [], [], list(members))


def test_a_node_among_its_own_descendants_is_refused_and_the_tree_stays_as_it_was():
    inner = model("Inner")
    outer = model("Outer", [inner])
    document = k.Document.create("doc", [outer])
    for owner, member in ((inner, outer), (inner, document), (outer, outer)):
        with pytest.raises(RuntimeError, match="member of itself"):
            owner.appendToMembers(member)
    assert [len(m.getMembers()) for m in (document, outer, inner)] == [1, 1, 0]
    inner.appendToMembers(model("Fresh"))  # not a cycle
    assert len(inner.getMembers()) == 1


def test_pairs_index_like_tuples():
    entry = k.Entry("a", k.Any(1))
    assert (entry[0], entry[-2], entry[1].asInt(), entry[-1].asInt()) == ("a", "a", 1, 1)
    entry[-1] = k.Any(2)
    entry[0] = "b"
    assert (entry.first, entry.second.asInt()) == ("b", 2)
    assert [key for key, _ in k.EntryVector([("c", k.Any(3)), entry])] == ["c", "b"]


class Index:
    """Not an int, but an integer to Python: it has __index__."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


# Indices of a pair: the field each reads and writes (0 first, 1 second), or
# the exception it raises.
PAIR_INDICES = [
    (0, 0), (-2, 0), (1, 1), (-1, 1), (False, 0), (True, 1), (Index(1), 1), (Index(-2), 0),
    (2, IndexError), (-3, IndexError), (2**70, IndexError), (-2**70, IndexError), (Index(5), IndexError),
    (slice(0, 1), TypeError), (slice(5, None), TypeError), (slice(None), TypeError), (slice(-1, None), TypeError),
    ("0", TypeError), (0.0, TypeError), (1.5, TypeError), (None, TypeError), ((0,), TypeError),
]


def pair_values(cls):
    """Two values of each field of the pair class, by its class name."""
    documents = [k.Document.create(name, []) for name in ("a", "b")]
    return {"Entry": (("a", "b"), (k.Any(1.0), k.Any(2.0))),
            "DocDocListPair": (documents, (k.DocumentVector(), k.DocumentVector(documents)))}[cls.__name__]


def field_key(value):
    """A field's value in a form that compares: an object by its address."""
    from surface_sweep import native_address
    if isinstance(value, k.Any):
        return value.asReal()
    if isinstance(value, (tuple, list)) or type(value).__name__.endswith("Vector"):
        return tuple(field_key(item) for item in value)
    return native_address(value) if hasattr(value, "this") else value


def test_pairs_of_every_module_index_as_their_docstrings_say():
    from hostile_sweep import native_modules
    from surface_sweep import proxy_classes
    pairs = [cls for module in native_modules() for cls in proxy_classes(module)
             if getattr(cls, "_cpp_name", "").startswith("std::pair<")]
    assert {cls.__name__ for cls in pairs} == {"Entry", "DocDocListPair"}
    failures = []
    for cls in pairs:
        (first, other_first), (second, other_second) = pair_values(cls)
        for index, outcome in PAIR_INDICES:
            pair = cls(first, second)
            before = (field_key(pair.first), field_key(pair.second))
            label = "%s.%s[%r]" % (cls.__module__, cls.__name__, index)
            if isinstance(outcome, int):
                # It reads and writes the field it names, and only that one.
                fields = [field_key(pair.first), field_key(pair.second)]
                if field_key(pair[index]) != fields[outcome]:
                    failures.append("%s reads %r" % (label, pair[index]))
                pair[index] = (other_first, other_second)[outcome]
                fields[outcome] = field_key((other_first, other_second)[outcome])
                if [field_key(pair.first), field_key(pair.second)] != fields:
                    failures.append("%s = ... wrote the other field" % label)
                continue
            for road in (lambda: pair[index], lambda: pair.__setitem__(index, other_first),
                         lambda: pair.__setitem__(index, other_second)):
                try:
                    road()
                    failures.append("%s taken" % label)
                except outcome:
                    pass
                except Exception as error:
                    failures.append("%s raised %r" % (label, error))
            if (field_key(pair.first), field_key(pair.second)) != before:
                failures.append("%s changed the pair" % label)
    assert not failures, "\n".join(failures)


def test_plain_lists_go_in_wherever_a_list_does():
    from kelvo import robotics_native as kr
    document = k.Document.create("doc", [])
    assert len(document.getMembers()) == 0
    outer = model("Outer")
    outer.extendMembers((model("Inner"),))
    assert len(outer.getMembers()) == 1
    assert [v.asInt() for v in k.Any([k.Any(1), k.Any(2)]).asArray()] == [1, 2]
    assert k.Any.fromArray((k.Any("x"),)).asArray()[0].asString() == "x"
    signal = kr.Signals_RobotOutputSignal.create(*create_arguments(kr, [kr.Signals_SensorValues()]))
    assert signal is not None


def create_arguments(kr, sensor_values):
    """Well-typed arguments of Signals_RobotOutputSignal.create, the fifth given."""
    from hostile_sweep import Sweep
    sweep = Sweep()
    types, _ = sweep.overloads(kr.Signals_RobotOutputSignal.create)[0]
    args = [sweep.sample(text) for text in types]
    args[4] = sensor_values
    return args


def test_robotics_lists_hand_out_their_elements_as_most_derived_proxies():
    from kelvo import physics_native as kp, robotics_native as kr
    robot_input = kr.Signals_RobotInput()
    robot_input.setDynamic("targets", k.Any(k.AnyVector([k.Any(kp.Signals_IntInput())])))
    assert type(robot_input.targets()[0]) is kp.Signals_IntInput


@pytest.mark.parametrize("error, text", [
    (lambda: k.TypeNotFound.create(k.TokenVector(), "car.kelvo"), "car.kelvo:0:0: error 20001 TypeNotFound"),
    (lambda: k.FileNotFound.create(1, 2, "f.kelvo", "a/b.kelvo"), "f.kelvo:1:2: error 30009 FileNotFound: a/b.kelvo"),
    (lambda: k.Error.create(20001, 4, 9, "car.kelvo"), "car.kelvo:4:9: error 20001 TypeNotFound"),
    (lambda: k.CycleFoundError.create(3, 1, "m.kelvo", "M", "a -> b -> a"),
     "m.kelvo:3:1: error 20008 CycleFound: M: a -> b -> a"),
    (lambda: k.Error.create(99999, 1, 1, "x"), "x:1:1: error 99999"),
])
def test_errors_print_as_diagnostics(error, text):
    made = error()
    assert str(made) == repr(made) == text


def test_errors_of_a_load_print_as_diagnostics(tmp_path):
    context = k.KelvoContext()
    k.parseFromString("A:\n  bad: 1 +\n", context)
    errors = list(context.getErrors())
    assert errors
    for error in errors:
        assert str(error).startswith("%s:%d:%d: error %d " % (error.getSourceId(), error.getLine(), error.getColumn(),
                                                               error.getErrorCode()))


def test_objects_keep_printing_json():
    assert str(k.Object("a")).startswith("{")
