"""Checks that every heavy step of a Ninja build runs in the heavy-job pool.

The heavy steps are those that each take about a gigabyte or more: SWIG's
generation of a module's wrapper, the compiles of the wrapper's units and the
link of the module. Every one of them must name the pool kelvo_heavy, so that a
pool of depth N never runs more than N of them at once, whatever Ninja's -j.

Usage: check_heavy_jobs.py BUILD_DIR [--depth N] [--log]

  --depth N   the pool's depth must be N
  --log       also read the last build in BUILD_DIR/.ninja_log and fail when
              more of its heavy steps overlapped in time than the pool's
              depth; prints the most that ran at once

Exits 1 with a line per fault.
"""

import argparse
import re
import sys
from pathlib import Path

POOL = "kelvo_heavy"
# A command that runs SWIG (swig, swig4.0, ...), as a program path of its own.
SWIG = re.compile(r"(^|[\s/])swig[0-9.]*\s")
WRAPPER_UNIT = re.compile(r"_wrap_(main|part\d+)\.cxx\.o$")
MODULE = re.compile(r"(^|/)_\w+_native\.so$")


class Step:
    def __init__(self, outputs, rule):
        self.outputs = outputs
        self.rule = rule
        self.variables = {}

    @property
    def command(self):
        return self.variables.get("COMMAND", "")

    def kind(self):
        """What heavy step this is, or None."""
        if self.rule == "phony":
            return None
        if SWIG.search(self.command):
            return "SWIG"
        if any(WRAPPER_UNIT.search(output) for output in self.outputs):
            return "wrapper compile"
        if any(MODULE.search(output) for output in self.outputs):
            return "module link"
        return None


def unescape_outputs(text):
    """The explicit and implicit outputs of a build line, before the colon."""
    outputs = []
    for token in re.split(r"(?<!\$) ", text):
        token = token.replace("$ ", " ").replace("$:", ":").replace("$$", "$")
        if token and token != "|":
            outputs.append(token)
    return outputs


def read_manifest(path, steps, pools, build_dir):
    current = None
    pool_name = None
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        # Ninja continues a line that ends with an unescaped $.
        while line.endswith("$") and not line.endswith("$$") and i + 1 < len(lines):
            i += 1
            line = line[:-1] + lines[i].lstrip()
        i += 1
        if line.startswith("include ") or line.startswith("subninja "):
            # Ninja reads an included file's path from the build directory,
            # not from the file that includes it.
            read_manifest(build_dir / line.split(" ", 1)[1].strip(), steps, pools, build_dir)
            current = pool_name = None
        elif line.startswith("build "):
            head = line[len("build "):]
            colon = re.search(r"(?<!\$):", head)
            rule = head[colon.end():].strip().split(" ")[0]
            current = Step(unescape_outputs(head[: colon.start()]), rule)
            steps.append(current)
            pool_name = None
        elif line.startswith("pool "):
            pool_name = line.split(" ", 1)[1].strip()
            current = None
        elif line.startswith("  ") and "=" in line:
            key, value = (part.strip() for part in line.split("=", 1))
            if current is not None:
                current.variables[key] = value
            elif pool_name is not None and key == "depth":
                pools[pool_name] = int(value)
        elif line.strip() and not line.startswith("#"):
            current = pool_name = None


def most_at_once(build_dir, heavy_outputs):
    """The most heavy steps of the build that ran at once, and their number."""
    log = build_dir / ".ninja_log"
    entries = {}
    last_end = -1
    for line in log.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("#"):
            continue
        start, end, _, output, command_hash = line.split("\t")
        # A build appends its steps as they end, timed from its own start: an
        # end before the one above starts the record of a later build.
        if int(end) < last_end:
            entries.clear()
        last_end = int(end)
        entries[output] = (int(start), int(end), command_hash)
    spans = set()
    for output, (start, end, command_hash) in entries.items():
        if output in heavy_outputs:
            spans.add((start, end, command_hash))  # a step with several outputs once
    events = sorted([(start, 1) for start, _, _ in spans] + [(end, -1) for _, end, _ in spans])
    running = most = 0
    for _, change in events:
        running += change
        most = max(most, running)
    return most, len(spans)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir", type=Path)
    parser.add_argument("--depth", type=int)
    parser.add_argument("--log", action="store_true")
    args = parser.parse_args()

    steps, pools = [], {}
    read_manifest(args.build_dir / "build.ninja", steps, pools, args.build_dir)
    faults = []
    counts = {"SWIG": 0, "wrapper compile": 0, "module link": 0}
    heavy_outputs = set()
    for step in steps:
        kind = step.kind()
        if kind is None:
            continue
        counts[kind] += 1
        heavy_outputs.update(step.outputs)
        pool = step.variables.get("pool")
        if pool != POOL:
            faults.append(f"{kind} {step.outputs[0]} runs in {'pool ' + pool if pool else 'no pool'}, not {POOL}")
    if POOL not in pools:
        faults.append(f"build.ninja declares no pool {POOL}")
    elif args.depth is not None and pools[POOL] != args.depth:
        faults.append(f"pool {POOL} has depth {pools[POOL]}, not {args.depth}")
    # Each module is one SWIG run and one link; finding none means the
    # patterns above no longer match what CMake writes.
    if counts["module link"] == 0 or counts["SWIG"] != counts["module link"]:
        faults.append(f"{counts['SWIG']} SWIG steps for {counts['module link']} module links")
    if counts["wrapper compile"] < counts["module link"]:
        faults.append(f"{counts['wrapper compile']} wrapper compiles for {counts['module link']} modules")
    print(
        f"{counts['SWIG']} SWIG steps, {counts['wrapper compile']} wrapper compiles, {counts['module link']} module links;"
        f" pool {POOL} of depth {pools.get(POOL)}"
    )
    if args.log:
        most, recorded = most_at_once(args.build_dir, heavy_outputs)
        print(f"last build: at most {most} of {recorded} heavy steps at once")
        if POOL in pools and most > pools[POOL]:
            faults.append(f"{most} heavy steps ran at once in a pool of depth {pools[POOL]}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
