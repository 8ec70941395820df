"""The split of a generated wrapper into translation units (split_wrapper.py),
on a small wrapper laid out as SWIG writes them."""
import importlib.util
import os
import re
from pathlib import Path

import pytest

_script = Path(__file__).resolve().parents[1] / "common" / "split_wrapper.py"
_spec = importlib.util.spec_from_file_location("split_wrapper", _script)
split_wrapper = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(split_wrapper)

WRAPPER = """\
#define SWIGINTERN static
static PyObject *Swig_This_global = NULL;
static int interpreter_counter = 0; // how many interpreters use the table
static PyObject* const swig_obj[1] = {nullptr};
static swig_type_info *swig_types[3];
static swig_module_info swig_module = {swig_types, 2, 0, 0, 0, 0};
SWIGINTERN int helper(int x) {
  static int calls = 0;
  return x + calls++;
}
#include "mod_wrap.h"
SwigDirector_Visitor::SwigDirector_Visitor(PyObject *self): Visitor(), Swig::Director(self) {
  director_constructor();
}
std::string SwigDirector_Visitor::visit(Node const &node) {
  return "director body";
}
SwigDirector_Visitor::~SwigDirector_Visitor() {
  director_destructor();
}
#ifdef __cplusplus
extern "C" {
#endif
SWIGINTERN PyObject *_wrap_first(PyObject *self, PyObject *args) {
  return first_body;
}

SWIGINTERN PyObject *_wrap_second__SWIG_0(PyObject *self, Py_ssize_t nobjs, PyObject **swig_obj) {
  return second_body_0;
}

SWIGINTERN PyObject *_wrap_second(PyObject *self, PyObject *args) {
  return _wrap_second__SWIG_0(self, 0, 0);
}

SWIGINTERN PyObject *Thing_swigregister(PyObject *SWIGUNUSEDPARM(self), PyObject *args) {
  return register_body;
}

static PyMethodDef SwigMethods[] = {
  { "first", _wrap_first, METH_O, "first"},
  { NULL, NULL, 0, NULL }
};
SWIG_init body
#ifdef __cplusplus
}
#endif
"""

FUNCTIONS = ["_wrap_first", "_wrap_second__SWIG_0", "_wrap_second", "Thing_swigregister"]


def split(tmp_path, text, parts, part_bytes):
    wrapper = tmp_path / "modPYTHON_wrap.cxx"
    wrapper.write_text(text)
    outputs = [tmp_path / "main.cxx"] + [tmp_path / f"part{i}.cxx" for i in range(1, parts + 1)]
    assert split_wrapper.main(["--part-bytes", str(part_bytes), str(wrapper)] + [str(o) for o in outputs]) == 0
    return [o.read_text() for o in outputs]


def definitions(text):
    return re.findall(r"^(?:SWIGINTERN )?PyObject \*(\w+)\(.*\) \{$", text, re.M)


def test_each_function_is_defined_once_and_declared_everywhere(tmp_path):
    main, *parts = split(tmp_path, WRAPPER, parts=3, part_bytes=1)
    defined = [name for text in parts for name in definitions(text)]
    assert defined == FUNCTIONS
    assert definitions(main) == []
    for text in [main] + [p for p in parts if p]:
        for name in FUNCTIONS:
            assert re.search(rf"^PyObject \*{name}\(.*\);$", text, re.M), name
        # Defined in one unit and called from another: none may stay static.
        assert not re.search(r"^SWIGINTERN PyObject \*", text, re.M)
    assert "static PyMethodDef SwigMethods[]" in main and "SWIG_init body" in main
    assert all("SwigMethods" not in p for p in parts)
    # Every part closes the extern "C" block that the shared beginning opens.
    for text in filter(None, parts):
        assert text.count('extern "C" {') == 1 and text.rstrip().endswith("#endif")


def test_state_is_defined_in_the_first_unit_and_shared_by_the_parts(tmp_path):
    main, part, _ = split(tmp_path, WRAPPER, parts=2, part_bytes=1)
    shared = {
        "PyObject *Swig_This_global = NULL;": "extern PyObject *Swig_This_global;",
        "int interpreter_counter = 0; // how many interpreters use the table": "extern int interpreter_counter;",
        "swig_type_info *swig_types[3];": "extern swig_type_info *swig_types[3];",
        "swig_module_info swig_module = {swig_types, 2, 0, 0, 0, 0};": "extern swig_module_info swig_module;",
    }
    for definition, declaration in shared.items():
        assert definition in main.splitlines() and "static " + definition not in main
        assert declaration in part.splitlines() and definition not in part.splitlines()
    # Constants and the state inside functions stay as they are in every unit.
    for text in (main, part):
        assert "static PyObject* const swig_obj[1] = {nullptr};" in text
        assert "  static int calls = 0;" in text
    # A director method has one definition, in the first unit; its class is in the header.
    for body in ("director_constructor", "director body", "director_destructor"):
        assert main.count(body) == 1 and body not in part
    assert '#include "mod_wrap.h"' in part


@pytest.mark.parametrize(
    "parts, part_bytes, used",
    [
        (3, 1, 3),  # more functions than parts: all parts used, order kept
        (8, 1, 4),  # one function per part at most; the rest stay empty
        (3, 10**9, 1),  # a small wrapper fills one part
    ],
)
def test_functions_spread_over_the_parts_that_their_size_needs(tmp_path, parts, part_bytes, used):
    main, *outputs = split(tmp_path, WRAPPER, parts=parts, part_bytes=part_bytes)
    assert [bool(text) for text in outputs] == [True] * used + [False] * (parts - used)


def test_an_unrecognised_wrapper_compiles_whole(tmp_path, capsys):
    text = WRAPPER.replace("SWIGINTERN PyObject *Thing_swigregister", "PyObject *Thing_swigregister")
    main, *parts = split(tmp_path, text, parts=2, part_bytes=1)
    assert main == split_wrapper.open_call_frames(text) and parts == ["", ""]
    assert main.count(split_wrapper.CALL_FRAME) == 3  # the wrappers: Thing_swigregister converts nothing
    assert "compiled as one unit" in capsys.readouterr().out


def test_every_wrapper_function_opens_a_call_frame_first(tmp_path):
    text = WRAPPER.replace("SWIG_init body", "SWIGINTERN PyObject *Thing_swiginit(PyObject *self, PyObject *args) {\n"
                                              "  return init_body;\n}\nSWIG_init body")
    main, *parts = split(tmp_path, text, parts=2, part_bytes=1)
    opened = re.findall(r"^(?:SWIGINTERN )?PyObject \*(\w+)\(.*\) \{\n(.*)$", "\n".join([main] + parts), re.M)
    frames = sorted(name for name, first in opened if first == split_wrapper.CALL_FRAME)
    assert frames == ["Thing_swiginit", "_wrap_first", "_wrap_second", "_wrap_second__SWIG_0"]
    # Runtime helpers and the class registration open none.
    assert sorted(name for name, first in opened if first != split_wrapper.CALL_FRAME) == ["Thing_swigregister"]
    assert "SWIGINTERN int helper(int x) {\n  static int calls" in main


def test_unchanged_outputs_are_not_rewritten(tmp_path):
    # Only the units whose text changed compile again after SWIG reruns.
    split(tmp_path, WRAPPER, parts=2, part_bytes=1)
    outputs = [p for p in tmp_path.glob("*.cxx") if p.name != "modPYTHON_wrap.cxx"]
    for path in outputs:
        os.utime(path, ns=(10**9, 10**9))
    split(tmp_path, WRAPPER, parts=2, part_bytes=1)
    assert [p.stat().st_mtime_ns for p in outputs] == [10**9] * len(outputs)


def test_every_unit_with_code_changes_with_the_header_beside_the_wrapper(tmp_path):
    # The header SWIG writes for a module with directors is included by every
    # unit, and the build does not know that it changes with the wrapper.
    header = tmp_path / "modPYTHON_wrap.h"
    header.write_text("struct SwigDirector_Thing;\n")
    before = split(tmp_path, WRAPPER, parts=2, part_bytes=1)
    assert split(tmp_path, WRAPPER, parts=2, part_bytes=1) == before
    header.write_text("struct SwigDirector_Thing { int changed; };\n")
    after = split(tmp_path, WRAPPER, parts=2, part_bytes=1)
    assert all(new != old for new, old in zip(after, before) if old)
    assert [new for new in after if not new] == [old for old in before if not old]
