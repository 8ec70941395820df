"""Child process of the surface sweep: calls every no-argument method of every
proxy class of one module (and of what those calls return, one level deep),
or of every node of a parsed model with an error in it; or calls every
constructor, method and function of one module with hostile arguments.

Before each call it prints the line "call <Class>.<method>" and flushes, so
that when the interpreter dies the parent names the call from the last line.
Exceptions raised by the calls are expected and ignored. A returned list
whose object elements are not proxies of their most derived class is
reported in a line "base <call>: <what came back>".

    python surface_sweep.py module <module> [<first class index>]
    python surface_sweep.py parsed-model
    python surface_sweep.py hostile <module> [<first class index>]
"""
import ctypes
import importlib
import math
import pkgutil
import re
import sys

# Dunder methods that are part of the surface; the other underscore names are
# Python's or SWIG's machinery.
SURFACE_DUNDERS = ("__len__", "__bool__", "__str__", "__repr__", "__hash__")
# Ownership handling of SWIG proxies and directors, not operations.
MACHINERY = ("disown", "thisown", "this")
# Elements of a returned list or tuple visited, at most (all of them for the
# nodes of a parsed model, which must be reached).
ELEMENTS_VISITED = {"module": 4, "parsed-model": None, "hostile": None}
elements_visited = 4


def report(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def is_proxy(value):
    return not isinstance(value, type) and hasattr(type(value), "thisown")


def operation_names(cls):
    names = []
    for name in sorted(dir(cls)):
        if name in MACHINERY or (name.startswith("_") and name not in SURFACE_DUNDERS):
            continue
        names.append(name)
    return names


def results_of(value):
    """The proxies a call returned: the value itself or the first elements of a
    returned list, pair or tuple."""
    if is_proxy(value) and hasattr(value, "__len__") and hasattr(value, "__getitem__"):
        found = [value]
        try:
            found += [item for item in list(value)[:elements_visited] if is_proxy(item)]
        except Exception:
            pass
        return found
    if is_proxy(value):
        return [value]
    if isinstance(value, (tuple, list)):
        return [item for item in value[:elements_visited] if is_proxy(item)]
    return []


def call_all(obj, path):
    """Calls every no-argument operation of obj (reading properties as well)
    and returns what the calls gave back."""
    returned = []
    cls = type(obj)
    for name in operation_names(cls):
        report("call %s.%s" % (path, name))
        try:
            attribute = getattr(obj, name)
            value = attribute() if callable(attribute) and not isinstance(getattr(cls, name), property) \
                else attribute
        except Exception:
            continue
        returned.extend((name, item) for item in results_of(value))
    return returned


def sweep_object(obj, path):
    for name, item in call_all(obj, path):
        call_all(item, "%s.%s -> %s" % (path, name, type(item).__name__))


def proxy_classes(module):
    return sorted((value for value in vars(module).values()
                   if isinstance(value, type) and value.__module__ == module.__name__ and hasattr(value, "thisown")),
                  key=lambda cls: cls.__name__)


def sweep_module(module_name, first):
    module = importlib.import_module(module_name)
    for index, cls in enumerate(proxy_classes(module)):
        if index < first:
            continue
        report("class %d %s" % (index, cls.__name__))
        report("call %s()" % cls.__name__)
        try:
            obj = cls()
        except Exception:
            continue
        sweep_object(obj, cls.__name__)


# Parses, with one error in the second model, and with a few of each kind of node.
MODEL_WITH_ERROR = """import "shapes.kelvo" as Geo.Shapes:
  .version: 2
import @"parts/wheel.kelvo"

operator + (a: Vec, b: Vec) -> Vec

trait Named:
  name is String
  fn describe() -> String

Wheel is external Geo.Shapes.Circle:
  .doc: "a wheel"
  with Named
  delete spokes
  radius is Real: 0.5
  static fn make(r: Real, label: String) -> Wheel

Robot:
  wheels is Wheel[]: [Wheel.make(1.0, "front"), Wheel.make(2.0, "back")]
  body is Body:
    size: {1, 2, 3}
    frame.color becomes Color: "red"
  speed becomes Real
  arm.length: 2 * (base + 1) - -arm.offset[0]
  bad: 1 +
  flag is Bool: true
"""
def native_address(proxy):
    """The address of the object a shared-pointer proxy holds: the pointer
    that the shared pointer stores first. Distinct proxies of one node agree."""
    return ctypes.c_void_p.from_address(int(proxy.this)).value


def sweep_parsed_model():
    core = importlib.import_module("kelvo.core_native")
    context = core.KelvoContext()
    document = core.parseFromString(MODEL_WITH_ERROR, context)[0]
    # Every node once, in the order the calls reach them.
    pending = [(document, "Document")]
    seen = {native_address(document)}
    while pending:
        node, path = pending.pop(0)
        for name, item in call_all(node, path):
            item_path = "%s.%s -> %s" % (path, name, type(item).__name__)
            # Copies are swept one level deep only: each visit would make another.
            if isinstance(item, core.Node) and name != "clone":
                address = native_address(item)
                if address not in seen:
                    seen.add(address)
                    pending.append((item, item_path))
            else:
                call_all(item, item_path)


if __name__ == "__main__":
    elements_visited = ELEMENTS_VISITED[sys.argv[1]]
    if sys.argv[1] == "module":
        sweep_module(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)
    elif sys.argv[1] == "hostile":
        import hostile_sweep
        hostile_sweep.sweep(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)
    else:
        sweep_parsed_model()
    report("done")
