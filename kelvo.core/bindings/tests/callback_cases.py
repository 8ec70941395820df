"""Python code called back from native code: visitors that keep what they are
handed, let it go, or raise; and list iterators whose first proxy is gone
while a moved one is still read. Each case checks its own outcome with assert.

test_callbacks.py runs every case in the test process, and runs this file as
a script under valgrind, where a freed block read by a kept proxy or a native
value that nothing frees shows up even when the read happens to give the
right numbers.

    python callback_cases.py        runs every case, then prints "done"
"""
import gc

from kelvo import core_native as k


class Keeper(k.ErrorVisitor):
    """Keeps every error it is handed and answers with its code."""

    def __init__(self):
        super().__init__()
        self.kept = []

    def visit(self, error):
        self.kept.append(error)
        return str(error.getErrorCode())


class Dropper(k.ErrorVisitor):
    """Reads the error it is handed and keeps nothing."""

    def visit(self, error):
        return "%s:%d" % (error.getSourceId(), error.getLine())


class Raiser(k.ErrorVisitor):
    """Raises the exception it was given from every visit."""

    def __init__(self, exception):
        super().__init__()
        self.exception = exception

    def visit(self, error):
        raise self.exception


class OwnError(Exception):
    pass


# A model with an error of each visitor kind: a plain code (a syntax error),
# a text parameter (an unknown type) and a cycle.
MODEL_WITH_ERRORS = """M:
    a is Real: b
    b is Real: a
    t is NoSuchType
    bad: 1 +
"""


def case_kept_error_outlives_its_last_other_holder():
    keeper = Keeper()
    error = k.Error.create(99001, 1, 2, "first.kelvo")
    assert error.accept(keeper) == "99001"
    del error
    gc.collect()
    # The freed block of the first error would be reused by the second.
    second = k.Error.create(99002, 3, 4, "second.kelvo")
    kept = keeper.kept[0]
    assert (kept.getErrorCode(), kept.getLine(), kept.getColumn(), kept.getSourceId()) == (99001, 1, 2, "first.kelvo")
    assert second.getErrorCode() == 99002


def case_kept_errors_outlive_their_context():
    context = k.KelvoContext([])
    k.loadModelFromString(MODEL_WITH_ERRORS, "M", context)
    errors = context.getErrors()
    expected = [(error.getErrorCode(), error.getLine(), error.getColumn(), str(error)) for error in errors]
    assert len(expected) >= 2
    keeper = Keeper()
    for error in errors:
        error.accept(keeper)
    del errors, error, context
    gc.collect()
    k.Error.create(99002, 3, 4, "second.kelvo")
    assert [(error.getErrorCode(), error.getLine(), error.getColumn(), str(error))
            for error in keeper.kept] == expected


def case_kept_error_is_the_proxy_of_its_own_class():
    keeper = Keeper()
    for error in (k.Error.create(99001, 1, 1, "f"),
                  k.TypeNotFound.create(k.TokenVector([k.Token(k.TokenType_Identifier, "Car", 2, 3)]), "f"),
                  k.CycleFoundError.create(3, 5, "f", "M", "a -> b -> a"),
                  k.StringParameterError.create(20005, 1, 1, "f", "x")):
        error.accept(keeper)
        assert type(keeper.kept[-1]) is type(error)
    assert keeper.kept[1].getTypeSegments() == "Car"
    assert keeper.kept[2].getCyclicNodesAsString() == "a -> b -> a"


def case_dropping_visitors_leave_nothing_behind():
    error = k.CycleFoundError.create(3, 5, "f", "M", "a -> b -> a")
    for _ in range(100):
        assert error.accept(Dropper()) == "f:3"


def case_exceptions_raised_in_visit_reach_the_caller_unchanged():
    errors = (k.Error.create(99001, 1, 1, "f"), k.StringParameterError.create(20005, 1, 1, "f", "x"),
              k.CycleFoundError.create(3, 5, "f", "M", "a -> b -> a"))
    for exception in (ValueError("my own message"), OwnError("mine"), KeyboardInterrupt(), SystemExit(3)):
        for error in errors:
            try:
                error.accept(Raiser(exception))
            except BaseException as raised:
                assert raised is exception, "%r in place of %r" % (raised, exception)
            else:
                raise AssertionError("%r was not raised" % exception)
            # The native call unwound: the error is whole and can be visited again.
            assert error.accept(Dropper()) == "f:%d" % error.getLine()


def case_kept_errors_of_a_visit_that_raised():
    keeper = Keeper()

    class KeepThenRaise(k.ErrorVisitor):
        def visit(self, error):
            keeper.kept.append(error)
            raise OwnError("after keeping")

    error = k.Error.create(99001, 7, 8, "f")
    try:
        error.accept(KeepThenRaise())
    except OwnError:
        pass
    del error
    gc.collect()
    assert keeper.kept[0].getLine() == 7


def case_an_iterator_moved_after_its_first_proxy_is_gone_still_reads_its_list():
    # Each step drops the proxy it started from: what it returns must own the iterator.
    steps = [
        (lambda it: it.incr(), 1.0),
        (lambda it: it.incr(2), 2.0),
        (lambda it: it.advance(2), 2.0),
        (lambda it: it.copy(), 0.0),
        (lambda it: it + 1, 1.0),
        (lambda it: it.incr(3).decr(), 2.0),
        (lambda it: it.incr(3) - 1, 2.0),
    ]
    for step, expected in steps:
        it = step(k.DoubleVector([0.0, 1.0, 2.0]).begin())
        gc.collect()
        assert it.value() == expected
    it = k.DoubleVector([0.0, 1.0, 2.0]).begin()
    it += 2
    it -= 1
    gc.collect()
    assert it.value() == 1.0 and it.thisown  # still the owner: nothing is lost when it goes
    assert it.incr() is it and it.decr(1) is it and it.advance(0) is it


CASES = [value for name, value in sorted(globals().items()) if name.startswith("case_")]


if __name__ == "__main__":
    for case in CASES:
        case()
    gc.collect()
    print("done")
