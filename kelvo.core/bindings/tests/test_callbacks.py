"""Python code that native code calls back (visitors): what it is handed
stays alive as long as Python keeps it, and what it raises reaches the caller
unchanged; the same cases run clean under valgrind. Also: a reporter stores
no None."""
import os
import shutil

import pytest

import callback_cases
from valgrind_run import assert_clean_under_valgrind, kelvo_reports
from kelvo import core_native as k

CASES_SCRIPT = os.path.join(os.path.dirname(__file__), "callback_cases.py")


@pytest.mark.parametrize("case", callback_cases.CASES, ids=lambda case: case.__name__[len("case_"):])
def test_callback_case(case):
    case()


def test_a_visitor_that_returns_no_text_raises_type_error():
    class Wrong(k.ErrorVisitor):
        def visit(self, error):
            return 3

    with pytest.raises(TypeError):
        k.Error.create(1, 1, 1, "f").accept(Wrong())


def test_report_error_refuses_none():
    reporter = k.ErrorReporter()
    reporter.reportError(k.Error.create(99001, 1, 1, "f"))
    with pytest.raises(RuntimeError, match="^reportError: the error must not be None$"):
        reporter.reportError(None)
    assert reporter.getErrorCount() == 1
    assert [error.getErrorCode() for error in reporter.getErrors()] == [99001]


def test_kelvo_reports_are_found_in_a_valgrind_log():
    log = ("==7== Memcheck, a memory error detector\n==7== Command: python3 /src/kelvo/cases.py\n==7== \n"
           "==7== Invalid read of size 8\n==7==    at 0x1: _wrap_Error_getLine (core_nativePYTHON_wrap.cxx:1)\n"
           "==7==  Address 0x2 is 8 bytes inside a block of size 80 free'd\n==7== \n"
           "==7== Conditional jump depends on uninitialised value(s)\n==7==    at 0x3: PyObject_Malloc (obmalloc.c:1)\n"
           "==7== \n")
    assert [text.splitlines()[0] for text in kelvo_reports(log)] == ["Invalid read of size 8"]


@pytest.mark.skipif(shutil.which("valgrind") is None, reason="valgrind is not installed")
def test_callback_cases_run_clean_under_valgrind(tmp_path):
    assert_clean_under_valgrind(CASES_SCRIPT, tmp_path)
