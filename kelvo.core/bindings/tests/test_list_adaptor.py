"""Every list class, of the core and of every bundle module, has the whole
sequence adaptor; its iterators read the list as it is when they are used, and
erase and insert take only an iterator of their own list."""
import gc

import pytest

from kelvo import core_native as k
from kelvo import physics_native as physics

from hostile_sweep import native_modules
from surface_sweep import proxy_classes

OPERATIONS = ["__bool__", "__nonzero__", "__len__", "__getitem__", "__setitem__", "__delitem__", "__getslice__",
              "__setslice__", "__delslice__", "__iter__", "append", "assign", "back", "begin", "capacity", "clear",
              "empty", "end", "erase", "front", "get_allocator", "insert", "iterator", "pop", "pop_back",
              "push_back", "rbegin", "rend", "reserve", "resize", "size", "swap"]


def list_classes():
    return [cls for module in native_modules() for cls in proxy_classes(module)
            if "Proxy of C++ std::vector<" in (cls.__doc__ or "")]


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


def test_an_iterator_keeps_its_list_alive():
    iterator = k.DoubleVector([1.5, 2.5]).iterator()
    gc.collect()
    assert list(iterator) == [1.5, 2.5]
