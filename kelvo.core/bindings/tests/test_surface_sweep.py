"""No call a host can make crashes or hangs the interpreter: without
arguments, every proxy class of every kelvo.*_native module in the package
tree (found at run time, so modules added later are swept too), what their
methods return, and the nodes of a parsed model with an error in it; with
hostile arguments (None, objects of the wrong class, proxies without a C++
object, sequences that raise, NaN, infinities, huge integers, out-of-range
indices, an object handed to itself, an object whose `this` is a temporary's,
a Python class named like SWIG's pointer object), every constructor, method and function
of every module; where a visitor is taken, Python visitors that keep what
they are handed, keep nothing, or raise (which the call raises unchanged);
and every list class with slice operations whose right-hand side is the list
itself, and with huge bounds and steps, as a Python list. Returned lists hand
out their objects as proxies of their most derived class, and no value is left
without a destructor (SWIG's leak
message), interpreter exit included.

The calls run in a child process (surface_sweep.py), one per module; a crash
or a hang ends the child, and the last call it announced names the class and
method. The sweep then goes on in a new child after that class, so one run
lists every class that fails.
"""
import os
import pkgutil
import subprocess
import sys

import pytest

import kelvo

SWEEP = os.path.join(os.path.dirname(__file__), "surface_sweep.py")
# Far beyond a sweep's time on a loaded machine: only a hang gets there.
CHILD_TIMEOUT_SECONDS = 600


def native_modules():
    return sorted("kelvo." + info.name for info in pkgutil.iter_modules(kelvo.__path__)
                  if info.name.endswith("_native") and not info.name.startswith("_"))


def run_child(*args):
    """(finished, last call announced, what went wrong) of one child run."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    try:
        child = subprocess.run([sys.executable, SWEEP, *args], capture_output=True, text=True, env=env,
                               timeout=CHILD_TIMEOUT_SECONDS)
        out, failure = child.stdout, "exit status %d: %s" % (child.returncode, child.stderr.strip()[-2000:])
        finished = child.returncode == 0 and out.endswith("done\n")
    except subprocess.TimeoutExpired as expired:
        out = expired.stdout.decode() if isinstance(expired.stdout, bytes) else (expired.stdout or "")
        failure, finished = "no answer after %d s" % CHILD_TIMEOUT_SECONDS, False
    lines = out.splitlines()
    last_call = next((line[len("call "):] for line in reversed(lines) if line.startswith("call ")), "(start)")
    last_class = next((int(line.split()[1]) for line in reversed(lines) if line.startswith("class ")), None)
    return finished, last_call, last_class, failure, out


def test_native_modules_are_found():
    assert {"kelvo.core_native", "kelvo.math_native"} <= set(native_modules())


def sweep_module(mode, module):
    """What failed in the sweep of one module: each crash or hang (the sweep
    goes on after the class it happened in) and each base-class element."""
    failures = []
    first = 0
    while True:
        finished, last_call, last_class, failure, output = run_child(mode, module, str(first))
        # SWIG prints a value it cannot destroy on standard output, also at exit.
        failures += [line for line in output.splitlines()
                     if line.startswith(("base ", "callback ", "slice ")) or "swig/python detected a memory leak" in line]
        if finished:
            break
        failures.append("%s: %s (%s)" % (module, last_call, failure))
        if last_class is None or last_class < first:
            break  # the module itself does not load
        first = last_class + 1
    return failures


@pytest.mark.parametrize("module", native_modules())
def test_no_argument_calls_of_every_class(module):
    failures = sweep_module("module", module)
    assert not failures, "\n".join(failures)


@pytest.mark.parametrize("module", native_modules())
def test_hostile_arguments_to_every_call_and_most_derived_list_elements(module):
    failures = sweep_module("hostile", module)
    assert not failures, "\n".join(failures)


def test_no_argument_calls_on_the_nodes_of_a_parsed_model_with_an_error():
    finished, last_call, _, failure, _ = run_child("parsed-model")
    assert finished, "%s (%s)" % (last_call, failure)
