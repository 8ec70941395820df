#!/usr/bin/env python3
"""What one call through the Python modules costs, per kind of call.

Each row times a short statement (an item read, a length, a method without
arguments, a method taking a proxy, an attribute that makes a view, an
iteration over a view list, an attribute stored on a Python subclass, ...)
with timeit, best of several repeats, and prints seconds per repeat. Run it
against two builds (PYTHONPATH=<build>/python) to compare their cost; pin it
to one core (`taskset -c N nice`) on a busy machine.

The script reports and never fails on the figures. Usage:
    call_cost.py [--repeat N] [--scale F] [--only SUBSTRING]
"""

import argparse
import timeit

from kelvo import core_native as k


def setup():
    """The names every row's statement may use."""
    doubles = k.DoubleVector([float(i) for i in range(1000)])
    entry = k.Entry("a", k.Any(1))
    config = k.BundleConfig()
    config.resolved_dependencies = k.BundleConfigVector([k.BundleConfig() for _ in range(3)])

    class Doubles(k.DoubleVector):
        pass

    return {
        "k": k,
        "v": doubles,
        "a": k.Any(3),
        "e": entry,
        "bc": config,
        "s": Doubles([1.0]),
    }


# (name, statement, calls per repeat)
ROWS = [
    ("v[5]", "v[5]", 300_000),
    ("len(v)", "len(v)", 300_000),
    ("a.asInt()", "a.asInt()", 300_000),
    ("a.equal(a)", "a.equal(a)", 300_000),
    ("e.second (view made and dropped)", "e.second", 100_000),
    ("view kept then dropped", "x = e.second\ndel x", 100_000),
    ("sum(v) over 1000 doubles", "sum(v)", 300),
    ("for x in bc.resolved_dependencies", "for x in bc.resolved_dependencies: pass", 50_000),
    ("s.x = 1 on a Python subclass", "s.x = 1", 300_000),
    ("k.Any(3)", "k.Any(3)", 100_000),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=5, help="repeats per row (the best is shown)")
    parser.add_argument("--scale", type=float, default=1.0, help="factor on every row's call count")
    parser.add_argument("--only", default="", help="only rows whose name holds this text")
    arguments = parser.parse_args()
    names = setup()
    for name, statement, count in ROWS:
        if arguments.only not in name:
            continue
        number = max(1, int(count * arguments.scale))
        best = min(timeit.repeat(statement, globals=names, number=number, repeat=arguments.repeat))
        print(f"{name:40s} x{number:<8d} {best:.4f} s")


if __name__ == "__main__":
    main()
