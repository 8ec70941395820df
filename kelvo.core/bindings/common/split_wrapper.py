"""Splits a SWIG Python wrapper (<module>PYTHON_wrap.cxx) into translation units.

The wrapper of a large module is one source of tens of megabytes: a single
compile of several minutes and gigabytes. Its wrapper functions do not depend
on each other beyond their declarations, so they are spread over the parts,
which compile in parallel, each with a fraction of the memory:

- every output starts with SWIG's runtime and the interface's own code (the
  text before the first wrapper function); the state of that text (the type
  table, the module's capsule and cached objects) is defined once, in the
  first output, and declared extern in the others; the director classes'
  methods are defined in the first output only;
- every output declares all wrapper functions, which become non-static (the
  module hides all its symbols but its init function);
- the wrapper functions go to the parts, in their order, in chunks of about
  the same size; the first output keeps the method table, the type tables and
  the module's init function.

Every wrapper function (and the `swiginit` of every class) opens a call frame
first (kelvo_swig::CallFrame, in kelvo_common.i): the objects its arguments
are read from stay alive until it returns, and the frame of a destructor
(named by the function) knows that the object it reads first is deleted.
This holds also for a wrapper compiled whole.

Usage: split_wrapper.py WRAPPER MAIN PART... [--part-bytes N]

Each output is written only when its text changes. A wrapper this script does
not recognise (another SWIG version) goes to MAIN whole, with empty parts, and
a message says so.
"""

import hashlib
import re
import sys
from pathlib import Path

FUNCTION = re.compile(r"^SWIGINTERN (PyObject \*|int |void )(\w+)\((.*)\) \{$")
# A variable of the runtime or the interface's code, at file scope: its state
# must be one across the parts. Constants may stay per part.
STATE = re.compile(r"^static (?!.*\bconst\b)([\w:<>, ]+?[ *]+)(\w+)(\[\d*\])?( = .*)?;( *//.*)?$")
DIRECTOR_METHOD = re.compile(r"^(?![ \t#/]).*?\bSwigDirector_\w+::~?\w+\(")
METHOD_TABLE = "static PyMethodDef SwigMethods[] = {"
CALL_FRAME = "  kelvo_swig::CallFrame kelvo_call_frame(__func__);"


class Unrecognised(Exception):
    pass


def write_text_if_changed(path, text):
    path = Path(path)
    if path.exists() and path.read_text() == text:
        return
    path.write_text(text)


def open_call_frames(text):
    """The wrapper text with a call frame opened at the start of every wrapper function."""
    lines = []
    for line in text.split("\n"):
        lines.append(line)
        match = FUNCTION.match(line)
        if match and (match.group(2).startswith("_wrap_") or match.group(2).endswith("_swiginit")):
            lines.append(CALL_FRAME)
    return "\n".join(lines)


def parse(lines):
    """(prefix, functions, suffix): functions as (declaration, text) in order."""
    first = next((i for i, line in enumerate(lines) if FUNCTION.match(line) and "_wrap_" in line), None)
    table = next((i for i, line in enumerate(lines) if line == METHOD_TABLE), None)
    if first is None or table is None or table < first:
        raise Unrecognised("no wrapper functions followed by the method table")
    functions = []
    i = first
    while i < table:
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        match = FUNCTION.match(line)
        if not match:
            raise Unrecognised(f"line {i + 1} is not a wrapper function: {line[:80]}")
        end = lines.index("}", i, table)
        declaration = f"{match.group(1)}{match.group(2)}({match.group(3)});"
        # Defined in one part, called from the method table of the first output.
        head = line[len("SWIGINTERN "):]
        functions.append((declaration, "\n".join([head] + lines[i + 1:end + 1]) + "\n"))
        i = end + 1
    return lines[:first], functions, lines[table:]


def prefixes(prefix):
    """(first, part): the leading text of the first output and of each part."""
    first, part = [], []
    i = 0
    while i < len(prefix):
        line = prefix[i]
        state = STATE.match(line)
        if state:
            kind, name, dims = state.group(1, 2, 3)
            first.append(line[len("static "):])
            part.append(f"extern {kind}{name}{dims or ''};")
        elif DIRECTOR_METHOD.match(line):
            if not line.endswith("{"):
                raise Unrecognised(f"line {i + 1}: a director method's head on several lines")
            end = prefix.index("}", i)
            first.extend(prefix[i:end + 1])
            i = end
        else:
            first.append(line)
            part.append(line)
        i += 1
    return first, part


def chunks(functions, count):
    """The functions in at most `count` runs of about the same size, in order."""
    total = sum(len(text) for _, text in functions)
    runs, run, size = [], [], 0
    for function in functions:
        run.append(function)
        size += len(function[1])
        if size * count >= total * (len(runs) + 1) and len(runs) < count - 1:
            runs.append(run)
            run = []
    if run:
        runs.append(run)
    return runs


def main(argv):
    part_bytes = 2_000_000
    if "--part-bytes" in argv:
        at = argv.index("--part-bytes")
        part_bytes = int(argv[at + 1])
        del argv[at:at + 2]
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    wrapper, main_out, parts_out = argv[0], argv[1], argv[2:]
    text = open_call_frames(Path(wrapper).read_text())
    # SWIG writes the header of a module with directors beside the wrapper, and
    # every unit includes it; the build does not know it changes with the
    # wrapper. A unit that holds code names the header's content, so that it
    # changes, and compiles again, whenever the header does.
    header = Path(wrapper).with_suffix(".h")
    stamp = ""
    if header.exists():
        digest = hashlib.sha256(header.read_bytes()).hexdigest()
        stamp = f"// {header.name} {digest}\n"

    def write_if_changed(path, text):
        write_text_if_changed(path, stamp + text if text else text)

    try:
        prefix, functions, suffix = parse(text.split("\n"))
        first, part = prefixes(prefix)
    except Unrecognised as error:
        print(f"{wrapper}: compiled as one unit, not split ({error})")
        write_if_changed(main_out, text)
        for out in parts_out:
            write_if_changed(out, "")
        return 0
    declarations = [declaration for declaration, _ in functions]
    size = sum(len(text) for _, text in functions)
    count = max(1, min(len(parts_out), -(-size // part_bytes)))
    runs = chunks(functions, count)
    # Every output stays inside the extern "C" block that the prefix opens.
    write_if_changed(main_out, "\n".join(first + declarations + suffix))
    for index, out in enumerate(parts_out):
        if index < len(runs):
            body = [text for _, text in runs[index]]
            write_if_changed(out, "\n".join(part + declarations + body + ["#ifdef __cplusplus", "}", "#endif", ""]))
        else:
            write_if_changed(out, "")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
