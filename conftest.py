"""Runs the Python tests against the package tree of the development build."""
import os
import sys

_build = os.environ.get("KELVO_PYTHON_DIR", os.path.join(os.path.dirname(__file__), "build", "python"))
if os.path.isdir(_build):
    sys.path.insert(0, _build)

# SWIG reports a native value that no destructor can free with a line on
# standard output ("swig/python detected a memory leak ..."), from C, where
# pytest's capture may keep it from view. Each test flushes that output while
# its capture is on and fails on such a line; ./dev test also fails on one
# printed while the interpreter exits.
import ctypes  # noqa: E402
import gc  # noqa: E402

import pytest  # noqa: E402

LEAK_MESSAGE = "swig/python detected a memory leak"
_libc = ctypes.CDLL(None)


@pytest.fixture(autouse=True)
def _native_output_flushed():
    yield
    gc.collect()
    _libc.fflush(None)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "teardown" and LEAK_MESSAGE in (report.capstdout or ""):
        leaks = sorted({line for line in report.capstdout.splitlines() if LEAK_MESSAGE in line})
        report.outcome = "failed"
        report.longrepr = "native values without a destructor:\n" + "\n".join(leaks)
