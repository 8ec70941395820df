"""Every list class, of the core and of every bundle module, has the whole
sequence adaptor; its iterators read the list as it is when they are used, and
erase and insert take only an iterator of their own list."""
import copy
import gc
import re

import pytest

from kelvo import core_native as k
from kelvo import physics_native as physics

from hostile_sweep import native_modules
from list_mutation_cases import ChangesOnRead
from surface_sweep import proxy_classes

OPERATIONS = ["__bool__", "__nonzero__", "__len__", "__getitem__", "__setitem__", "__delitem__", "__getslice__",
              "__setslice__", "__delslice__", "__iter__", "append", "assign", "back", "begin", "capacity", "clear",
              "empty", "end", "erase", "front", "get_allocator", "insert", "iterator", "pop", "pop_back",
              "push_back", "rbegin", "rend", "reserve", "resize", "size", "swap"]


def list_classes():
    return [cls for module in native_modules() for cls in proxy_classes(module)
            if getattr(cls, "_cpp_name", "").startswith("std::vector<")]


def test_every_list_class_has_the_whole_adaptor_in_its_function_table():
    classes = list_classes()
    assert len(classes) > 250
    missing = []
    for cls in classes:
        module = __import__(cls.__module__.rsplit(".", 1)[0] + "._" + cls.__module__.rsplit(".", 1)[1],
                            fromlist=["_"])
        missing += ["%s.%s" % (cls.__name__, name) for name in OPERATIONS if not hasattr(cls, name)]
        missing += ["%s_%s" % (cls.__name__, name) for name in OPERATIONS
                    if not name.startswith("__") and not hasattr(module, "%s_%s" % (cls.__name__, name))]
    assert not missing, "\n".join(missing)


def charge(i):
    made = physics.Charges_Charge()
    made.setDynamic("tag", k.Any(i))
    return made


def key(value):
    """What tells elements apart: a value, or an object's tag (each read of a
    list element makes a new proxy)."""
    return value.getDynamic("tag").asInt() if isinstance(value, k.Object) else value


# One list class of the core, one of a bundle: (class, a function making an element).
LISTS = [
    (k.DoubleVector, float),
    (k.StringVector, str),
    (physics.Physics_Charges_Charge_Vector, charge),
]


@pytest.mark.parametrize("cls, element", LISTS, ids=[cls.__name__ for cls, _ in LISTS])
def test_constructors_iteration_insert_and_erase(cls, element):
    items = [element(i) for i in range(4)]
    assert len(cls()) == 0 and len(cls(3)) == 3
    # What a list made with a size holds (None in a list of objects) is an
    # element of the list on every road that stores one.
    sized = cls(3)
    sized[0] = sized[1]
    sized.append(sized[2])
    sized[1:2] = list(sized[0:1])
    sized.insert(sized.begin(), sized[0])
    sized.resize(6, sized[1])
    assert len(cls(list(sized))) == 6 and len(copy.copy(sized)) == 6
    assert [key(item) for item in sized] == [key(item) for item in cls(6)]
    filled = cls(2, items[0])
    assert len(filled) == 2 and key(filled[1]) == key(items[0])
    lst = cls(items)
    assert len(cls(lst)) == 4
    keys = [key(item) for item in items]
    assert [key(item) for item in lst] == keys  # through __iter__
    reverse = lst.rbegin()
    assert [key(reverse.next()) for _ in items] == keys[::-1]
    assert lst.end() - lst.begin() == 4
    lst.erase(lst.begin())
    lst.insert(lst.end(), items[0])
    assert [key(item) for item in lst] == keys[1:] + keys[:1]
    lst.insert(lst.begin(), 2, items[3])
    assert [key(item) for item in lst][:2] == [keys[3], keys[3]]
    first = lst.begin()
    first += 1
    lst.erase(lst.begin(), first)
    assert len(lst) == 5
    assert lst.get_allocator() is None
    lst.reserve(10)
    assert lst.capacity() >= 10


@pytest.mark.parametrize("cls, element", LISTS, ids=[cls.__name__ for cls, _ in LISTS])
def test_iterators_never_read_or_write_outside_their_list(cls, element):
    lst = cls([element(i) for i in range(3)])
    other = cls([element(0)])
    stale = lst.begin()
    stale += 2
    lst.clear()
    with pytest.raises(StopIteration):
        stale.value()  # the list shrank under it: nothing to read, no crash
    for i in range(100):
        lst.append(element(i))  # the storage moves: the iterator reads the new one
    assert key(stale.value()) == key(lst[2])
    with pytest.raises(ValueError):
        lst.erase(other.begin())  # an iterator of another list
    with pytest.raises(ValueError):
        lst.insert(other.end(), element(0))
    with pytest.raises(ValueError):
        lst.erase(lst.rbegin())  # a reverse iterator
    with pytest.raises(IndexError):
        lst.erase(lst.end())  # nothing at the end to erase
    late = lst.begin()
    late += 1
    with pytest.raises(ValueError):
        lst.erase(late, lst.begin())  # a range that ends before it starts
    beyond = lst.end()
    beyond += 5
    with pytest.raises(ValueError):
        lst.insert(beyond, element(0))
    # Iterators of different lists are not equal and have no distance.
    assert lst.begin() != other.begin() and not lst.begin() == other.begin()
    with pytest.raises(ValueError):
        lst.begin().distance(other.begin())
    assert len(lst) == 100


def test_every_module_names_the_one_iterator_class():
    # Whichever module was imported last, an iterator is an instance of the
    # class that every module's docstrings name.
    for module in native_modules():
        assert module.SwigPyIterator is k.SwigPyIterator, module.__name__
    assert isinstance(k.DoubleVector([1.0]).begin(), physics.SwigPyIterator)
    assert isinstance(physics.Physics_Charges_Charge_Vector().end(), k.SwigPyIterator)


def test_an_iterator_keeps_its_list_alive():
    iterator = k.DoubleVector([1.5, 2.5]).iterator()
    gc.collect()
    assert list(iterator) == [1.5, 2.5]


# ---- Indexing and slicing as Python's list does them ----------------------
# Each case runs on a list class holding elements 0..5 and on a Python list of
# their keys, with the same statements: `x` is the list, `items(...)` makes a
# list of the same kind from element numbers, `r` (when set) is compared too.
# The right-hand side may be the list itself: it is read before the list is
# written.
SLICE_CASES = [
    "x[1:3] = x",
    "x[::-1] = x",
    "x[:0] = x",
    "x[6:] = x",
    "x[::2] = x[1::2]",
    "x[4:1] = x",
    "x[1:3] = items(7, 8, 9)",
    "x[-2**70:2**70] = items(7)",
    "x[2**70:] = items(7)",
    "x[:-2**70] = items(7)",
    "r = x[-2**70:2**70]",
    "r = x[2**70:-2**70:-1]",
    "r = x[::2**63]",
    "r = x[::-2**63]",
    "r = x[::-2]",
    "r = x[5:1:-2]",
    "r = x[10:20]",
    "r = [x[0], x[-1], x[-6], x[True]]",
    "del x[::2**63]",
    "del x[::-2**63]",
    "del x[-2**70:2**70]",
    "del x[::-2]",
    "del x[1::3]",
    "del x[-1]",
    "del x[0]; del x[:0]",
    "x[-1] = items(9)[0]",
    "x[::-2] = items(7, 8, 9)",
]

# Statements that fail on both: the same exception type, the list unchanged.
SLICE_ERROR_CASES = [
    "x[6]",
    "x[-7]",
    "x[2**64]",
    "x[-2**64]",
    "x[2**64] = items(1)[0]",
    "del x[6]",
    "x['a']",
    "x[1.0]",
    "x[::0]",
    "x[::0] = x",
    "del x[::0]",
    "x[::2] = items(1, 2)",
    "x[::-1] = items(1)",
]

# Element kinds: values, text, flags (a list of bool is special in C++), and
# objects of the core and of a bundle. Element i is told apart by key().
ELEMENT_LISTS = [
    (k.DoubleVector, float),
    (k.StringVector, str),
    (k.BoolVector, lambda i: i % 3 == 0),
    (k.ObjectVector, charge),
    (physics.Physics_Charges_Charge_Vector, charge),
]


def run_on_both(cls, element, statements):
    """(keys of x, keys of r or None, exception type) on the list class and on
    the Python list."""
    outcomes = []
    for native in (True, False):
        def items(*numbers):
            made = [element(i) for i in numbers]
            return cls(made) if native else [key(value) for value in made]

        scope = {"x": items(*range(6)), "items": items}
        raised = None
        try:
            exec(statements, scope)
        except Exception as error:
            raised = type(error)
        result = scope.get("r")
        outcomes.append(([key(value) for value in scope["x"]],
                         None if result is None else [key(value) for value in result], raised))
        if native:
            # A slice of a list class is a list of the same class.
            assert result is None or isinstance(result, (list, cls)), type(result)
    return outcomes


@pytest.mark.parametrize("cls, element", ELEMENT_LISTS, ids=[cls.__name__ for cls, _ in ELEMENT_LISTS])
def test_indices_and_slices_behave_as_on_a_python_list(cls, element):
    for statements in SLICE_CASES:
        native, python = run_on_both(cls, element, statements)
        assert python[2] is None, statements
        assert native == python, statements
    for statements in SLICE_ERROR_CASES:
        native, python = run_on_both(cls, element, statements)
        assert python[2] is not None, statements
        assert native == python, statements


def test_the_two_index_slice_methods_are_those_slices():
    lst = k.DoubleVector(range(6))
    assert list(lst.__getslice__(2, 2 ** 70)) == [2.0, 3.0, 4.0, 5.0]
    lst.__setslice__(1, 4, lst)
    assert list(lst) == [0.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 4.0, 5.0]
    lst.__setslice__(0, 2)  # without a value: the slice is removed
    lst.__delslice__(-2 ** 70, 2)
    assert list(lst) == [3.0, 4.0, 5.0, 4.0, 5.0]


def test_a_slice_takes_any_iterable_read_before_the_list_is_written():
    lst = k.DoubleVector([0.0, 1.0, 2.0, 3.0])
    lst[0:1] = (float(i) for i in [7, 8])
    lst[::2] = iter([5.0, 6.0, 9.0])
    lst[1:2] = map(float, "4")
    assert list(lst) == [5.0, 4.0, 6.0, 2.0, 9.0]
    objects = physics.Physics_Charges_Charge_Vector()
    objects[:] = (charge(i) for i in range(2))
    assert [key(value) for value in objects] == [0, 1]

    def emptying():  # runs while the value is read: the slice is taken from the list as it is then
        lst.clear()
        yield 1.0

    lst[1:4] = emptying()
    assert list(lst) == [1.0]
    with pytest.raises(ValueError):
        lst[::2] = iter([1.0, 2.0])
    with pytest.raises(TypeError):
        lst[0:1] = iter("ab")  # one-letter strs are no numbers
    with pytest.raises(TypeError):
        lst[0:1] = "ab"
    assert list(lst) == [1.0]


def test_a_slice_is_a_list_of_the_same_class():
    lst = physics.Physics_Charges_Charge_Vector([charge(i) for i in range(3)])
    assert type(lst[1:]) is physics.Physics_Charges_Charge_Vector
    assert type(k.DoubleVector([1.0])[:]) is k.DoubleVector


def test_wrong_elements_are_refused_and_leave_the_list_as_it_was():
    lst = k.DoubleVector([1.0, 2.0])
    with pytest.raises(TypeError):
        lst[0] = "x"
    with pytest.raises(TypeError):
        lst[0:1] = ["x"]
    with pytest.raises(TypeError):
        lst[0:1] = 5
    with pytest.raises(TypeError):
        lst[0:1] = "ab"  # a str where a list belongs is always a mistake
    assert list(lst) == [1.0, 2.0]
    # A list of objects holds objects of its class, or None: never another class.
    objects = physics.Physics_Charges_Charge_Vector([charge(0)])
    for statement in ["x[0] = k.Object()", "x[0:1] = [k.Any(1)]", "x[0] = 0", "x[0:1] = [None, 0]"]:
        with pytest.raises(TypeError):
            exec(statement, {"x": objects, "k": k})
    assert key(objects[0]) == 0


# Element calls on a list of objects [e], each with None as the element, and
# the list they leave ("e" for the element, None for None).
NONE_ELEMENT_CALLS = [
    ("x.append(None)", ["e", None]),
    ("x.push_back(None)", ["e", None]),
    ("x.insert(x.begin(), None)", [None, "e"]),
    ("x.insert(x.end(), 2, None)", ["e", None, None]),
    ("x.assign(2, None)", [None, None]),
    ("x.resize(3, None)", ["e", None, None]),
    ("x.resize(3)", ["e", None, None]),
    ("x[:] = type(x)(2, None)", [None, None]),
]


@pytest.mark.parametrize("cls", [k.ObjectVector, k.ErrorVector, physics.Physics_Charges_Charge_Vector],
                         ids=lambda cls: cls.__name__)
def test_element_calls_take_none_in_a_list_of_objects(cls):
    element = charge(0) if cls is not k.ErrorVector else k.Error.create(99001, 1, 1, "f")
    for statement, left in NONE_ELEMENT_CALLS:
        objects = cls([element])
        exec(statement, {"x": objects})
        assert ["e" if item is not None else None for item in objects] == left, statement
    # The list made with a size and what the list gives back are taken again.
    made = cls(2, None)
    made.append(made.pop())
    made[0] = made.back()
    assert list(cls(made)) == [None, None] and list(made[:]) == [None, None]
    assert copy.copy(made)[1] is None and made.front() is None


@pytest.mark.parametrize("copier", [copy.copy, copy.deepcopy])
def test_copies_are_new_lists_of_the_same_class(copier):
    values = k.DoubleVector([1.0, 2.0])
    copied = copier(values)
    assert type(copied) is k.DoubleVector and list(copied) == [1.0, 2.0]
    copied.append(3.0)
    copied[0] = 9.0
    assert list(values) == [1.0, 2.0]
    # Object elements are shared, as copying a shared object's proxy shares it.
    objects = physics.Physics_Charges_Charge_Vector([charge(0)])
    copied = copier(objects)
    assert type(copied) is physics.Physics_Charges_Charge_Vector
    copied.append(charge(1))
    assert len(objects) == 1
    copied[0].setDynamic("tag", k.Any(7))
    assert key(objects[0]) == 7
    # Elements that are values are copied with their list.
    anys = k.AnyVector([k.Any(1.5)])
    copied = copier(anys)
    copied[0] = k.Any(2.5)
    assert anys[0].asReal() == 1.5


@pytest.mark.parametrize("module", native_modules(), ids=lambda module: module.__name__)
def test_iterator_subtraction_takes_an_iterator_or_an_int_in_every_module(module):
    iterator_class = module.SwigPyIterator
    lst = k.DoubleVector([1.0, 2.0, 3.0])
    end = lst.end()
    assert iterator_class.__sub__(end, lst.begin()) == 3
    assert iterator_class.__sub__(end, 1).value() == 3.0
    assert iterator_class.__sub__(lst.begin(), -2).value() == 3.0
    for args in [(), (1, 2), ("x",), (None,), (2 ** 70,), (1.5,)]:
        try:
            result = iterator_class.__sub__(end, *args)
        except (TypeError, OverflowError):
            continue
        assert result is NotImplemented, args
    with pytest.raises(TypeError):
        end - "x"
    with pytest.raises(ValueError):
        end - k.DoubleVector([1.0]).begin()  # iterators of different lists


def test_lists_written_by_a_call_take_python_lists():
    made = physics.Charges_Charge()
    made.setDynamic("tag", k.Any(3))
    entries = [("old", k.Any(1))]
    made.extractEntriesTo(entries)  # appends to what the list holds
    assert entries[0][0] == "old" and ("tag", 3) in [(name, value.asInt()) for name, value in entries
                                                      if name == "tag"]
    assert all(isinstance(entry, tuple) and isinstance(entry[1], k.Any) for entry in entries)
    holder = physics.Physics_Charges_Charge_Vector([made])
    fields = []
    k.Object.extractObjectFieldsTo(made, fields)
    assert isinstance(fields, list)
    ours = k.StringVector(["a"])
    theirs = ["b", "c"]
    ours.swap(theirs)
    assert list(ours) == ["b", "c"] and theirs == ["a"]
    holder.swap([])
    assert len(holder) == 0
    for wrong in [("a",), [1.5], None]:  # not a list, a wrong element, nothing
        with pytest.raises((TypeError, ValueError)):
            ours.swap(wrong)
    assert list(ours) == ["b", "c"]


def documented(method):
    """(parameter types, result type) of each signature line of a docstring."""
    found = []
    for line in (method.__doc__ or "").splitlines():
        match = re.match(r"^\s*\w+\(self(.*?)(?:, /)?\)(?: -> (.*))?$", line)
        if match:
            parameters = [p.split(": ", 1)[1].split(" = ")[0] for p in match.group(1).split(", ") if ": " in p]
            found.append((parameters, match.group(2)))
    return found


@pytest.mark.parametrize("module", native_modules(), ids=lambda module: module.__name__)
def test_item_methods_of_list_classes_do_what_their_docstrings_say(module):
    """Each documented form of the item methods of every list class, called
    with arguments of exactly the documented types, returns the documented type."""
    wrong = []
    for cls in [cls for cls in list_classes() if cls.__module__ == module.__name__]:
        lst = cls(2)
        for name in ("__getitem__", "__setitem__", "__delitem__", "swap"):
            for parameters, result in documented(getattr(cls, name)):
                args = [{"int": 0, "slice": slice(0, 1), "int | slice": 0}.get(p, None) for p in parameters]
                if name == "__setitem__":
                    args[1] = list(lst[0:1]) if parameters[0] == "slice" else lst[0]
                if name == "swap":
                    args = [[]] if parameters[0].startswith("list[") else [cls()]
                try:
                    value = getattr(cls(lst), name)(*args)
                except Exception as error:
                    wrong.append("%s.%s%r: %r" % (cls.__name__, name, tuple(args), error))
                    continue
                if result == cls.__name__ and type(value) is not cls or result == "None" and value is not None:
                    wrong.append("%s.%s%r -> %r, documented %s" % (cls.__name__, name, tuple(args), value, result))
    assert not wrong, "\n".join(wrong)


@pytest.mark.parametrize("module", native_modules(), ids=lambda module: module.__name__)
def test_a_list_a_call_fills_takes_back_the_none_it_put_in(module):
    """extractObjectFieldsTo appends to a Python list holding None, and again
    to the same list, None for each object field not set included, on every
    object class of the module."""
    wrong = []
    for cls in proxy_classes(module):
        if not issubclass(cls, k.Object):
            continue
        try:
            obj = cls()
        except Exception:  # abstract: no constructor
            continue
        out = [None]
        try:
            obj.extractObjectFieldsTo(out)
            added = [item is None for item in out[1:]]
            obj.extractObjectFieldsTo(out)
        except Exception as error:
            wrong.append("%s: %r" % (cls.__name__, error))
            continue
        if [item is None for item in out] != [True] + added * 2:
            wrong.append("%s: %r" % (cls.__name__, out))
    assert not wrong, "\n".join(wrong[:20])


def test_lists_a_call_fills_hold_none_and_other_items_as_given():
    made = k.Object("made")
    made.setDynamic("a", k.Any(k.Object("a")))
    out = [None, made]
    made.extractNestedObjectFieldsTo(out)  # what the list holds is neither added nor entered
    assert out[0] is None and len(out) == 3 and out[2].getName() == "a"
    held = [None]
    k.VarAssignment.create([k.Token.Identifier("x")], k.Token(), [], [], [], None).collectFullLhsDeclarations(held)
    assert held[0] is None


class Mine(k.Object):
    """A host's own object class, with attributes of its own."""


def test_a_list_a_call_fills_keeps_the_very_items_it_held():
    """What the list held stays there, the same Python objects, whatever they
    are: the call only appends what it adds."""
    made = k.Object("made")
    made.setDynamic("a", k.Any(k.Object("a")))
    made.setDynamic("b", k.Any(k.Object("b")))
    mine = Mine("mine")
    mine.note = "kept"
    other = k.Object("other")
    for given in [[mine], [1.0, "text", None, mine], [other, other], []]:
        for fill in ("extractObjectFieldsTo", "extractNestedObjectFieldsTo"):
            out = list(given)
            getattr(made, fill)(out)
            assert len(out) == len(given) + 2, (fill, given, out)
            assert all(item is before for item, before in zip(out, given)), (fill, given, out)
            assert sorted(item.getName() for item in out[len(given):]) == ["a", "b"], (fill, given)
    assert mine.note == "kept" and type(mine) is Mine
    with pytest.raises(TypeError):
        k.DoubleVector().swap([None])


TWO_MODELS = "Other:\n    w is Real: 2\nM:\n    x is Real: 1\n    o is Other\n    y is Real: x + o.w\n"


def new_line(name):
    return k.VarAssignment.create([k.Token.Identifier(name)], k.Token(), [], [], [], None)


# Every road that reads a Python sequence as a list of objects or values:
# (road, a call taking the sequence, elements it takes, whether it checks the
# sequence before it reads it, picking an overload).
def sequence_roads(md, document):
    token = k.Token.Identifier("x")
    return [
        ("NodeVector(...)", k.NodeVector, [md, document], True),
        ("ObjectVector(...)", k.ObjectVector, [k.Object("a"), k.Object("b")], True),
        ("a bundle's list class", physics.Physics_Charges_Charge_Vector, [charge(0), charge(1)], True),
        ("TokenVector(...)", k.TokenVector, [token, token], True),
        ("AnyVector(...)", k.AnyVector, [k.Any(1), k.Any(2)], True),
        ("BundleConfigVector(...)", k.BundleConfigVector, [k.BundleConfig(), k.BundleConfig()], True),
        ("a list parameter of nodes", lambda items: k.Document.create("s", items), [md, document], False),
        ("a list parameter of tokens", k.Node.segmentsAsString, [token, token], False),
        ("a list parameter of values", lambda items: k.EvaluatorContext().callStaticMethod("f", items),
         [k.Any(1), k.Any(2)], False),
        ("a method's list of nodes", md.extendMembers, [new_line("p"), new_line("q")], False),
        ("a slice assigned", lambda items: k.NodeVector([document]).__setitem__(slice(0, 1), items), [md, md],
         False),
    ]


# The roads above that are list classes of objects.
LIST_CLASSES_OF_OBJECTS = ("NodeVector(...)", "ObjectVector(...)", "a bundle's list class", "a slice assigned")


def failing_forms(good, checked):
    """The elements `good` with a failing one: None, an element that turns
    into a str or raises when read, and where the road checks the sequence
    first, one that does so between the check and the read."""
    forms = [("None last", good + [None]), ("None first", [None] + good), ("a tuple", tuple(good + [None])),
             ("a str", ChangesOnRead(good, "x", 1)), ("a raise", ChangesOnRead(good, KeyError("late"), 1))]
    if checked:
        forms += [("a str on the read", ChangesOnRead(good, "x", 2)),
                  ("a raise on the read", ChangesOnRead(good, KeyError("late"), 2))]
    return forms


def test_a_sequence_failing_part_way_is_refused_on_every_road():
    context = k.KelvoContext([])
    document, _ = k.parseFromString(TWO_MODELS, context)
    md = document.getMembers()[0]
    members_before = len(md.getMembers())
    wrong = []
    for road, call, good, checked in sequence_roads(md, document):
        for form, given in failing_forms(good, checked):
            # A list class of objects takes None as an element; a parameter does not.
            takes = road in LIST_CLASSES_OF_OBJECTS and form in ("None last", "None first", "a tuple")
            try:
                call(given)
                if not takes:
                    wrong.append("%s with %s: no error" % (road, form))
            except (TypeError, KeyError) as error:
                if takes:
                    wrong.append("%s with %s: %r" % (road, form, error))
            except Exception as error:  # noqa: B902 (any other outcome is the fault)
                wrong.append("%s with %s: %r" % (road, form, error))
    assert not wrong, "\n".join(wrong)
    assert len(md.getMembers()) == members_before
    target = k.ObjectVector([k.Object("kept")])
    with pytest.raises(TypeError):
        target[0:1] = [k.Object("a"), 1.0]
    assert [item.getName() for item in target] == ["kept"]


def lexemes(tokens):
    return [token.lexeme for token in tokens]


def test_a_call_filling_the_very_list_it_reads_reads_it_once():
    """As Python's l.extend(l): the list a node hands out as a view of its own
    segments, given back to be filled from them, gets them once."""
    context = k.KelvoContext([])
    document, _ = k.parseFromString("Other:\n    w is Real: 2\nM:\n    a is Real: 1\n    o is Other:\n        w: 3\n",
                                    context)
    analysis = k.analyze(context, None)  # links the nested line to its outer one
    lines = [member for member in document.getMembers()[1].getMembers() if isinstance(member, k.VarAssignment)]
    outer, inner = lines[1], lines[1].getNestedAssignments()[0]
    for line, full in [(lines[0], ["a"]), (inner, ["o", "w"])]:
        own = line.getSegments()
        before = lexemes(own)
        line.collectFullSegments(own)
        assert lexemes(own) == before + full
        assert lexemes(line.getSegments()) == before + full
    assert lexemes(outer.getSegments()) == ["o"] and analysis is not None


def test_a_list_proxy_given_to_be_filled_gets_what_a_python_list_gets():
    made = k.Object("made")
    made.setDynamic("a", k.Any(k.Object("a")))
    made.setDynamic("n", k.Any(2))
    line = new_line("x")
    context = k.KelvoContext([])
    document, _ = k.parseFromString("M:\n    a is Real: 1\n    b is Real: this.a\n", context)
    path = [member for member in document.getMembers()[0].getMembers() if isinstance(member, k.VarAssignment)][1]
    path = path.getValue()
    old = k.Object("old")
    calls = [
        (made.extractObjectFieldsTo, k.ObjectVector, [old], lambda item: item.getName()),
        (lambda out: made.extractNestedObjectFieldsTo(out), k.ObjectVector, [old], lambda item: item.getName()),
        (made.extractEntriesTo, k.EntryVector, [("old", k.Any(1))], lambda item: item[0]),
        (line.collectFullSegments, k.TokenVector, [k.Token.Identifier("old")], lambda item: item.lexeme),
        (line.collectFullLhsDeclarations, k.VarAssignmentVector, [line], lambda item: item.getSegmentsAsString()),
        (path.getSegmentNames, k.StringVector, ["old"], str),
        (lambda out: path.getSegments(out, False), k.TokenVector, [k.Token.Identifier("old")],
         lambda item: item.lexeme),
    ]
    for call, cls, held, seen in calls:
        given = list(held)
        call(given)
        proxy = cls(held)
        call(proxy)
        assert [seen(item) for item in proxy] == [seen(item) for item in given], call
        assert len(given) >= len(held)


# Every road by which a None may be given as an element of a list of objects;
# x is a list of one element, e that element. Each stores None where Python's
# list would store it, and the list then holds ("e" for e, None for None):
NONE_ROADS = [
    ("x[0] = None", [None]),
    ("x[-1] = None", [None]),
    ("x[0:1] = [None]", [None]),
    ("x[0:1] = [e, None]", ["e", None]),
    ("x[::1] = (e, None)", ["e", None]),
    ("x[::-1] = [None]", [None]),
    ("x[0:0] = [None]", [None, "e"]),
    ("x[1:] = iter([None, e])", ["e", None, "e"]),
    ("x[0:0] = type(x)(2)", [None, None, "e"]),
    ("x = type(x)([None])", [None]),
    ("x = type(x)([e, None])", ["e", None]),
    ("x = type(x)((e, e, None))", ["e", "e", None]),
    ("x = type(x)(type(x)(2))", [None, None]),
    ("x = type(x)(list(type(x)(2)))", [None, None]),
    ("x.append(None)", ["e", None]),
    ("x.push_back(None)", ["e", None]),
    ("x.insert(x.begin(), None)", [None, "e"]),
    ("x.insert(x.end(), 2, None)", ["e", None, None]),
    ("x.assign(1, None)", [None]),
    ("x.resize(2, None)", ["e", None]),
    ("x.resize(2); x[0] = x[1]", [None, None]),
    ("x.resize(2); x.append(x[1])", ["e", None, None]),
    ("x.resize(2); x[:] = list(x)", ["e", None]),
    ("x.resize(2); x[:] = x[::-1]", [None, "e"]),
    ("x = type(x)(1, None)", [None]),
    ("x = type(x)(2); x.insert(x.begin(), x.front())", [None, None, None]),
]


def object_list_classes():
    from list_mutation_cases import element_class_name
    return [cls for cls in list_classes() if element_class_name(cls)]


def test_none_is_taken_by_every_road_of_every_list_of_objects():
    from list_mutation_cases import Elements
    elements = Elements()
    classes = object_list_classes()
    assert len(classes) > 100
    failures = []
    for cls in classes:
        element = elements.element(cls)
        if element is None:
            continue
        for statement, left in NONE_ROADS:
            names = {"x": cls([element]), "e": element}
            try:
                exec(statement, names)
            except Exception as error:  # noqa: B902 (each road must take None)
                failures.append("%s: %s raised %r" % (cls.__name__, statement, error))
                continue
            x = names["x"]
            held = ["e" if item is not None else None for item in x]
            if type(x) is not cls or held != left:
                failures.append("%s: %s left %r" % (cls.__name__, statement, held))
    assert not failures, "\n".join(failures[:60])


def test_the_docstrings_of_a_list_of_objects_say_it_takes_none():
    failures = []
    for cls in object_list_classes():
        words = {name: getattr(cls, name).__doc__ for name in
                 ("__setitem__", "__getitem__", "append", "push_back", "insert", "assign", "resize", "__init__")}
        words["class"] = cls.__doc__
        failures += ["%s.%s: %s" % (cls.__name__, name, text) for name, text in words.items() if "None" not in text]
    assert not failures, "\n".join(failures[:20])
    assert "None at a place without an object" in k.ObjectVector.__doc__
    assert "None" not in k.DoubleVector.__doc__ and "None" not in k.DoubleVector.append.__doc__


def test_list_parameters_refuse_none_elements_with_the_same_message():
    document, _ = k.parseFromString("M:\n    a is Real: 1\n", k.KelvoContext([]))
    model = document.getMembers()[0]
    calls = [
        lambda: k.Document.create("s", [model, None]),
        lambda: model.extendMembers([None]),
        lambda: k.analyze(k.KelvoContext([]), None).initSymbolTree([document, None]),
        lambda: k.DocDocListPair(document, [None]),
        lambda: k.DocDocListPair((document, [None, document])),
        lambda: k.DocDocListPair([document, (document, None)]),
    ] + [
        lambda name=name, arguments=arguments: getattr(k.RefactorToolkit, name)([None, document], *arguments)
        for name, arguments in [("renameModel", ("M", "N")), ("moveModel", ("M", "P")),
                                ("moveAndRenameModel", ("M", "P", "N")), ("renameNamespace", ("M", "N")),
                                ("renameAttribute", ("M.a", "b")), ("renameMethod", ("M.f", "g"))]
    ]
    for call in calls:
        with pytest.raises(TypeError) as error:
            call()
        assert str(error.value) == "a list of objects holds no None"
    assert len(model.getMembers()) == 1


# The calls that a sequence's own methods make while a list reads it: each
# gives a Python list holding None to a call that takes no None.
def _inner_calls():
    document, _ = k.parseFromString("M:\n    a is Real: 1\n", k.KelvoContext([]))
    model = document.getMembers()[0]
    return model, {
        "Document.create": lambda: k.Document.create("s", [model, None]),
        "extendMembers": lambda: model.extendMembers([None]),
        "initSymbolTree": lambda: k.analyze(k.KelvoContext([]), None).initSymbolTree([document, None]),
        "DocDocListPair": lambda: k.DocDocListPair(document, [None]),
    }


# Every road by which a list reads a Python sequence as its own elements
# (x a list of one element, s the sequence); the sequence's __len__ and
# __getitem__ each make every inner call.
SEQUENCE_ROADS = [
    "x[0:0] = s",
    "x[::-1] = s",
    "type(x)(s)",
    "x[0:1] = s",
    "k.DocDocListPair((k.Document.create('d', []), s))",
]


@pytest.mark.parametrize("road", SEQUENCE_ROADS)
def test_none_is_an_element_only_of_the_list_that_reads_it(road):
    model, calls = _inner_calls()
    seen = []

    def make_every_call():
        for name, call in calls.items():
            try:
                call()
                seen.append(name + " took None")
            except TypeError as error:
                assert str(error) == "a list of objects holds no None", name

    class Sequence:
        def __len__(self):
            make_every_call()
            return 1

        def __getitem__(self, index):
            if index > 0:
                raise IndexError(index)
            make_every_call()
            return element

    for cls in (k.NodeVector, k.DocumentVector, k.ObjectVector):
        element = {k.NodeVector: model, k.DocumentVector: k.Document.create("e", []),
                   k.ObjectVector: k.Object("o")}[cls]
        names = {"x": cls([element]), "s": Sequence(), "type": type, "k": k}
        try:
            exec(road, names)
        except TypeError:
            pass  # the road itself may not take this sequence; the inner calls still run
    assert seen == []
    assert len(model.getMembers()) == 1
