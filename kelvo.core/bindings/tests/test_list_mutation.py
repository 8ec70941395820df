"""List operations whose index, slice bound, value or iterable changes the
list while it is read (swaps its storage for a one-element list, or clears
it) read the list only afterwards: they raise or give what Python's list
does, on every list class of every module, and run clean under valgrind."""
import os
import shutil

import pytest

import list_mutation_cases
from valgrind_run import assert_clean_under_valgrind

CASES_SCRIPT = os.path.join(os.path.dirname(__file__), "list_mutation_cases.py")


@pytest.fixture(scope="module")
def elements():
    return list_mutation_cases.Elements()


@pytest.mark.parametrize("module", sorted({cls.__module__ for cls in list_mutation_cases.list_classes()}))
def test_arguments_that_change_the_list_while_read(module, elements):
    classes = [cls for cls in list_mutation_cases.list_classes() if cls.__module__ == module]
    failures = []
    for cls in classes:
        element = elements.element(cls)
        if element is not None:
            failures += list_mutation_cases.run_class(cls, element)
        elif not list_mutation_cases.without_element(cls, elements):
            failures.append("%s: no element to fill it with" % cls.__name__)
    assert not failures, "\n".join(failures[:40])


def test_the_named_cases_read_the_list_as_it_is_after_the_index():
    from kelvo import core_native as k
    doubles = k.DoubleVector([float(n) for n in range(1000)])
    swap = list_mutation_cases.Index(900, lambda: doubles.swap(k.DoubleVector([1.0])))
    with pytest.raises(IndexError, match="^list index out of range$"):
        doubles[swap]
    cleared = k.DoubleVector([13.0] * 5)
    with pytest.raises(IndexError):
        cleared[list_mutation_cases.Index(3, cleared.clear)]
    entries = k.EntryVector([("a", k.Any(1))] * 1000)
    shrink = list_mutation_cases.Once(lambda target, element: target.resize(1), entries, None)
    with pytest.raises(IndexError, match="^list assignment index out of range$"):
        entries[900] = list_mutation_cases.PairValue(("b", k.Any(2)), shrink)
    assert len(entries) == 1 and entries[0][0] == "a"


@pytest.mark.parametrize("bounds", [slice(0, -5), slice(1, None), slice(-2, 2), slice(None, None, -1),
                                    slice(0, None, 2)])
@pytest.mark.parametrize("class_name,values", [("DoubleVector", [5.0, 6.0, 7.0]), ("StringVector", ["a", "b", "c"]),
                                               ("IntVector", [5, 6, 7])])
def test_a_slice_assigned_from_an_iterable_that_grows_the_list_ends_as_in_pythons_list(class_name, values, bounds):
    """The bounds are placed in the list as it was before the iterable ran,
    then clamped to the list it left (an extended slice keeps its places)."""
    from kelvo import core_native as k

    def grows(target):
        yield values[0]
        target[len(target):len(target)] = [values[1]] * 50
        yield values[1]
        yield values[2]

    results = []
    for target in (getattr(k, class_name)(values), list(values)):
        try:
            target[bounds] = grows(target)
            results.append(list(target))
        except ValueError as error:
            results.append(str(error))
    assert results[0] == results[1]


@pytest.mark.skipif(shutil.which("valgrind") is None, reason="valgrind is not installed")
def test_list_mutation_cases_run_clean_under_valgrind(tmp_path):
    output = assert_clean_under_valgrind(CASES_SCRIPT, tmp_path)
    assert "failures: 0\n" in output, output[-3000:]
