#!/usr/bin/env python3
"""Search for model shapes whose cost grows faster than their text.

Each shape is composed from two or three dimensions, drawn by a seeded
random generator: depth (containment, inheritance, traits, a chain of traits
extending each other that the last level takes, closed into a circle by the first
one with a circle, each writing below a member the first declares with dotted lines), width (members,
models, documents, folders, bundles) and what every level writes (reads,
dotted paths, dotted lines below a member declared further down the chain, overrides, `becomes`, whole values, arrays, document-level
values (each reading the one of the level before), const models, methods and operators, references, lines
written below a reference, annotations,
errors, models named as a shared one in every namespace, a first level that extends or holds the last one
(a circle), every level of a chain holding the last one, and a first level, or every level of no
chain, extending one of two models that extend each other, whose member the levels take on). The shape is written as a bundle at a size n and at 4n and run by
the native driver (kelvo_complexity_driver) under callgrind, which counts
the instructions of each stage alone: the whole load, the JSON text of the
root object, one analysis, and each refactoring operation on a name the
shape uses (renameModel, moveModel, moveAndRenameModel, renameNamespace,
renameAttribute, renameMethod).

A stage whose count grows by more than --limit (default 5) per x4 of the
input from n to 4n (the model text and the file paths; most shapes' input
grows x4; the JSON stage is judged per x4 of its output as well, since the
text names every object by its whole path) is a finding: it is printed with
the shape's dimensions and seed, and

    complexity_search.py --seed SEED [--keep DIR]

replays it (--keep leaves the generated bundles in DIR). The seeds of a run
are --first, --first + 1, ...; the same seed gives the same shape.
Every result is also written as one JSON line to --results.

Usage (from the repository root, after a build):

    python3 kelvo.core/kelvo.core.api/bench/complexity_search.py [--shapes 300]
        [--workers 2] [--size 32] [--driver build/.../kelvo_complexity_driver]

With --native the driver runs without callgrind and the figures are
processor microseconds: rough (a loaded machine disturbs them), but fast
enough for sizes callgrind would take hours over.

The script exits non-zero only on a usage error or when the driver is
missing: findings are reported, not failed on.
"""

import argparse
import glob
import json
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
DEFAULT_DRIVER = os.path.join(ROOT, "build", "kelvo.core", "kelvo.core.api", "bench", "kelvo_complexity_driver")
SIZE = 32
LIMIT = 5.0
# Below this many instructions at 4n a stage is all fixed cost.
FLOOR = 200000
# The same for processor microseconds, which also carry noise.
NATIVE_FLOOR = 20000
TIMEOUT = 900
# Deeper folders would pass the file system's limit on the length of a path.
MAX_FOLDER_DEPTH = 256

DEPTH = ("containment", "inheritance", "traits", "trait-chain")
WIDTH = ("members", "models", "documents", "folders", "bundles")
LEVEL = ("reads", "dotted", "dotted-lines", "overrides", "becomes", "whole", "arrays", "document-values", "const",
         "methods", "references", "reference-writes", "annotations", "errors", "shadows", "circle", "holds-top",
         "circle-tail")
OPERATIONS = ("renameModel", "moveModel", "moveAndRenameModel", "renameNamespace", "renameAttribute",
              "renameMethod")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


# ---- Shapes ----------------------------------------------------------------------


class Shape:
    """The dimensions of one seed and what the generator chose with them.

    A shape is a row of levels, models C0, C1, ... spread over documents,
    folders and bundles; what each level writes comes from the dimensions.
    The models every level uses (P, K, B, PS, the trait T and the const
    model G) stand in a bundle of their own, L, in the folder L.lib; the
    root model R, in bundle S, holds the levels."""

    def __init__(self, seed):
        rng = random.Random(seed)
        self.seed = seed
        count = rng.choice((2, 3))
        pool = DEPTH + WIDTH + LEVEL
        self.dimensions = sorted(rng.sample(pool, count), key=pool.index)
        has = set(self.dimensions)
        # One dimension carries the size: a depth or width one when chosen,
        # else the number of levels (models) itself.
        scaled = [d for d in self.dimensions if d in DEPTH or d in WIDTH]
        self.scaled = rng.choice(scaled) if scaled else "models"
        self.fixed = rng.choice((2, 3, 4))  # every other count
        self.dotted_depth = rng.choice((2, 3, 5))
        self.chain_inheritance = "containment" not in has and rng.random() < 0.7
        self.round_robin = rng.random() < 0.5
        self.nested_folders = rng.random() < 0.5
        # The names the operations work on, among those the shape uses.
        models = ["L.lib.P", "L.lib.K"]
        attributes = ["L.lib.P.v"]
        if "inheritance" in has or "overrides" in has or "becomes" in has:
            models.append("L.lib.B")
            attributes.append("L.lib.B.v")
        if "traits" in has:
            models.append("L.lib.T")
            attributes.append("L.lib.T.t")
        if "const" in has:
            models.append("L.lib.G")
            attributes.append("L.lib.G.g")
        if "becomes" in has:
            models.append("L.lib.PS")
        if "trait-chain" in has:
            # The chain's bottom trait, in the first level's namespace.
            models.append("TC0")
            attributes.append("TC0.tc0")
        if "circle-tail" in has:
            # The models of the circle, in the first level's namespace.
            models.append("CY0")
            attributes.append("CY0.v")
        self.on_level = rng.random() < 0.35  # the operations name the first level instead
        self.model = rng.choice(models)
        self.attribute = rng.choice(attributes)
        self.method = rng.choice(["L.lib.P.m", "L.lib.P.make"])
        self.level_namespace = rng.random() < 0.5

    @property
    def name(self):
        return "+".join(self.dimensions) + "/" + self.scaled

    def counts(self, n):
        """The number of levels, and of members, documents, folders and
        bundles over which they spread, at size n."""
        values = {"levels": n, "members": 0, "documents": 1, "folders": 0, "bundles": 1}
        for width in ("members", "documents", "folders", "bundles"):
            if width in self.dimensions:
                values[width] = n if self.scaled == width else self.fixed
        if self.scaled == "members":
            values["levels"] = max(2 * self.fixed, 4)
        return values

    def generate(self, n, directory):
        """Writes the shape at size n below `directory`: returns the root
        model's file, its name and the operations to run."""
        has = set(self.dimensions)
        counts = self.counts(n)
        levels = counts["levels"]
        contain = "containment" in has
        chain = "inheritance" in has and self.chain_inheritance
        base = ("inheritance" in has and not chain) or "becomes" in has or ("overrides" in has and not contain)
        # The circle's first model stands for the shared base where that has
        # only the member the levels override.
        circle_base = "circle-tail" in has and not ("inheritance" in has and not chain) and "becomes" not in has
        units = max(counts["documents"], counts["folders"], 1)

        def place(i):
            """(bundle, folder segments, file name) of level i."""
            unit = i % units if self.round_robin else i * units // levels
            # Bundles in blocks: a level's bundle depends on the one before.
            bundle = "S%d" % (i * counts["bundles"] // levels) if counts["bundles"] > 1 else "S"
            folder = []
            if counts["folders"]:
                folder = ["f0"] + ["d"] * min(unit, MAX_FOLDER_DEPTH) if self.nested_folders else ["f%d" % unit]
            return bundle, folder, "doc%d.kelvo" % (unit % counts["documents"] if counts["documents"] > 1 else 0)

        def namespace(i):
            bundle, folder, _ = place(i)
            return ".".join([bundle] + folder)

        def ref(here, j):
            """The name written in namespace `here` for the model of level j."""
            return "C%d" % j if here == namespace(j) else "%s.C%d" % (namespace(j), j)

        lib = "L.lib"
        texts = {os.path.join("L", "lib", "prelude.kelvo"): (
            "P:\n    v is Real: 1\n    w is Real: v + 1\n    fn m(x: Real) -> Real\n"
            "    static fn make(a: Real) -> P\n"
            "K:\n    a is Real\n    b is Real\n"
            "B:\n    v is Real: 0\n    h is P\n"
            "PS is P:\n    s is Real: 2\n"
            "trait T:\n    t is Real: 1\n"
            "const G:\n    g is Real: 9.81\n")}
        dependencies = {"L": set(), "S": {"L"}}
        shadowed = set()  # the namespaces that declare a P of their own
        for i in range(levels):
            bundle, folder, file = place(i)
            here = namespace(i)
            path = os.path.join(bundle, *folder, file)
            previous = i - 1 if i > 0 else None
            dependencies.setdefault(bundle, {"L"})
            dependencies["S"].add(bundle)
            if previous is not None and place(previous)[0] != bundle:
                dependencies[bundle].add(place(previous)[0])
            s = str(i)  # every level declares names of its own: a chain inherits them all
            header = "C" + s
            if chain and previous is not None:
                header += " is " + ref(here, previous)
            elif chain and "circle" in has and levels > 1:
                header += " is " + ref(here, levels - 1)
            elif circle_base:
                header += " is " + ref(here, 0).replace("C0", "CY0")
                if place(0)[0] != bundle:
                    dependencies[bundle].add(place(0)[0])
            elif base:
                header += " is %s.B" % lib
            lines = [header + ":"]
            if "traits" in has:
                lines += ["    with %s.T" % lib, "    tr%s is Real: t + %s" % (s, s)]
            if "trait-chain" in has and i == levels - 1:
                # The last level takes the chain of traits the levels extend.
                lines += ["    with TC%s" % s, "    tcr is Real: tc0 + tc%s" % s]
            if "annotations" in has:
                lines.append("    .note: " + s)
            if contain and previous is not None:
                lines.append("    c is " + ref(here, previous))
            if "circle" in has and not chain and previous is None and levels > 1:
                # The first level holds the last: a circle through every level
                # with containment.
                lines.append("    cz is " + ref(here, levels - 1))
            if "holds-top" in has and levels > 1 and (chain or contain):
                # Through the chain the last level holds itself: one fault
                # however many levels close it. (Levels of no chain holding
                # the last would hold as many values as it has, each.)
                lines.append("    tp%s is %s" % (s, ref(here, levels - 1)))
            own_v = not base and not (chain and previous is not None) and not circle_base
            if own_v:
                lines.append("    v is Real: " + s)
            if circle_base:
                lines.append("    ct%s is Real: v + %s" % (s, s))
            if "overrides" in has:
                if not own_v:
                    lines.append("    v: c.v + 1" if contain and previous is not None else "    v: " + s)
                elif contain and previous is not None:
                    lines.append("    c.v: " + s)
            if has & {"reads", "references", "methods"}:
                lines.append("    p%s is %s.P" % (s, lib))
            if "reads" in has:
                lines.append("    q%s is Real: p%s.v" % (s, s))
            if "dotted-lines" in has:
                # A line below a member that a level far down declares.
                lines.append("    hl%s is %s.P" % (s, lib))
                lines.append("    hl%d.v: %s" % (i // 2 if chain else i, s))
            if "dotted" in has:
                if contain and i >= self.dotted_depth:
                    lines.append("    dv%s is Real: %sv" % (s, "c." * self.dotted_depth))
                else:
                    lines += ["    dp%s is %s.P" % (s, lib), "    dv%s is Real: dp%s.v + dp%s.w" % (s, s, s)]
            if "becomes" in has:
                lines += ["    h becomes %s.PS" % lib, "    hs%s is Real: h.s" % s]
            if "whole" in has:
                lines.append("    k%s is %s.K: {%s, 2}" % (s, lib, s))
            if "arrays" in has:
                lines += ["    ar%s is Real[]: [v, %s, 3]" % (s, s), "    pa%s is %s.P[]" % (s, lib)]
            if "document-values" in has:
                lines.append("    kx%s is %s.K: X%s" % (s, lib, s))
            if "const" in has:
                lines += ["    gv%s is Real: %s.G.g * %s" % (s, lib, s), "    gg%s is %s.G" % (s, lib)]
            if "methods" in has:
                lines += ["    fn f%s(a: %s.P) -> %s.P" % (s, lib, lib),
                          "    mk%s is %s.P: %s.P.make(%s)" % (s, lib, lib, s),
                          "    mc%s is Real: p%s.m(%s)" % (s, s, s)]
                if chain and previous is None:
                    lines.append("    static fn st(a: Real) -> Real")
                elif chain:
                    # The first level's methods, called at every level: the
                    # static one by the level's own name, the other bare.
                    lines += ["    sc%s is Real: C%s.st(%s)" % (s, s, s), "    fc%s is %s.P: f0(p%s)" % (s, lib, s)]
            if "references" in has:
                lines.append("    pr%s is %s.P: p%s" % (s, lib, s))
            if "reference-writes" in has:
                # A line below a member holding a reference, the member
                # declared by the first level of a chain: one error a level.
                if not chain or previous is None:
                    lines += ["    rc is %s.P" % lib, "    rr is %s.P: rc" % lib]
                lines.append("    rr.v: " + s)
            if "errors" in has:
                lines += ["    e%s is Missing%s" % (s, s), "    bad%s is Real: nothere%s + 1" % (s, s)]
            lines += ["    x%s_%d is Real: v + %d" % (s, j, j) for j in range(counts["members"])]
            if "shadows" in has:
                lines.append("    sp%s is P" % s)
            text = "\n".join(lines) + "\n"
            if "document-values" in has:
                # Each value reads the one of the level before twice.
                if previous is None:
                    value = "{%s, 3}" % s
                else:
                    above = "X%d" % previous if here == namespace(previous) else "%s.X%d" % (namespace(previous), previous)
                    value = "{%s.a + %s, %s.b}" % (above, s, above)
                text = "X%s is %s.K: %s\n" % (s, lib, value) + text
            if "trait-chain" in has:
                below = "" if previous is None else " is " + ref(here, previous).replace("C%d" % previous,
                                                                                        "TC%d" % previous)
                if previous is None and "circle" in has and levels > 1:
                    # The first trait extends the last: a circle of traits.
                    below = " is " + ref(here, levels - 1).replace("C%d" % (levels - 1), "TC%d" % (levels - 1))
                body = "    tc%s is Real: %s\n" % (s, "0" if previous is None else "tc%d + 1" % previous)
                if "dotted-lines" in has:
                    # Every trait writes below a member the first one declares.
                    body += ("    tp is %s.P\n" % lib if previous is None else "") + "    tp.v: %s\n" % s
                text = "trait TC%s%s:\n" % (s, below) + body + text
            if "methods" in has:
                text += "operator + (a: C%s, b: %s.P) -> C%s\n" % (s, lib, s)
            if "circle-tail" in has and previous is None:
                text = "CY0 is CY1:\n    v is Real: 0\nCY1 is CY0:\n    w is Real: 1\n" + text
            if "shadows" in has and here not in shadowed:
                # A model named as the shared P in the level's namespace, read
                # by its short name there.
                shadowed.add(here)
                text = "P:\n    v is Real: %s\n" % s + text
            texts[path] = texts.get(path, "") + text
        # The root holds the top of a chain, else every level: a level of an
        # inheritance chain holds the members of all below it.
        held = [levels - 1] if contain or chain else range(levels)
        texts[os.path.join("S", "main.kelvo")] = "R:\n" + "".join(
            "    l%d is %s\n" % (i, ref("S", i)) for i in held)
        for bundle, needs in dependencies.items():
            config = 'config is BundleConfig:\n    name: "%s"\n    version: "1.0"\n' % bundle
            needs = sorted(needs - {bundle})
            if needs:
                config += "    dependencies: [%s]\n" % ", ".join('"%s"' % d for d in needs)
            texts[os.path.join(bundle, "config.kelvo")] = config
        for path, text in texts.items():
            write(os.path.join(directory, path), text)
        # The input: every file's text and its path (a deep folder's path is long).
        self.text_bytes = sum(len(path) + len(text) for path, text in texts.items())

        first = namespace(0)
        model = "%s.C0" % first if self.on_level else self.model
        own_v = not base and not chain and not circle_base
        attribute = "%s.C0.v" % first if self.on_level and own_v else self.attribute
        model = "%s.%s" % (first, model) if model in ("TC0", "CY0") else model
        attribute = "%s.%s" % (first, attribute) if attribute.startswith(("TC0.", "CY0.")) else attribute
        space = first if self.level_namespace and first != "S" and "." in first else lib
        operations = [
            "renameModel=%s,Renamed" % model,
            "moveModel=%s,%s" % (model, model.split(".")[0] + ".moved"),
            "moveAndRenameModel=%s,%s,Moved" % (model, model.split(".")[0] + ".moved"),
            "renameNamespace=%s,%s" % (space, space.split(".")[0] + ".other"),
            "renameAttribute=%s,renamed" % attribute,
            "renameMethod=%s,renamed" % self.method,
        ]
        return os.path.join(directory, "S", "main.kelvo"), "R", operations


# ---- Measuring ---------------------------------------------------------------------


def run_driver(driver, file, model, search_path, operations, scratch, native=False):
    """Instructions (processor microseconds when native) and result line of
    every stage: {stage: (count, result)}."""
    out = os.path.join(scratch, "callgrind.out")
    command = [driver, file, model, search_path] + list(operations)
    if not native:
        command = ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--callgrind-out-file=" + out] + command
    done = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT)
    results = {}
    order = []
    counts = {}
    for line in done.stdout.splitlines():
        if line.startswith("["):
            continue  # a line the logger wrote, not a stage's
        stage, _, rest = line.partition(" ")
        micros, _, result = rest.partition(" ")
        order.append(stage)
        results[stage] = result
        if native and micros.isdigit():
            counts[stage] = int(micros)
    for dump in [] if native else glob.glob(out + "*"):
        stage = None
        total = None
        with open(dump, encoding="utf-8", errors="replace") as handle:
            for line in handle:
                if line.startswith("desc: Trigger: Client Request: "):
                    stage = line[len("desc: Trigger: Client Request: "):].strip()
                elif line.startswith("totals:"):
                    total = int(line.split()[1])
        if stage is not None and total is not None:
            counts[stage] = total
    if done.returncode != 0:
        results["exit"] = "exit %d: %s" % (done.returncode, (done.stderr.strip().splitlines() or [""])[-1][:200])
    return {stage: (counts.get(stage), results.get(stage)) for stage in order + (["exit"] if "exit" in results
                                                                                else [])}


def measure(task):
    seed, size, driver, keep, native = task
    # Copying and removing a deep folder tree recurses once per level.
    sys.setrecursionlimit(max(sys.getrecursionlimit(), 10 * MAX_FOLDER_DEPTH))
    shape = Shape(seed)
    figures = {}
    scratch = tempfile.mkdtemp(prefix="kelvo-complexity-")
    try:
        for n in (size, 4 * size):
            directory = os.path.join(scratch, "n%d" % n)
            file, model, operations = shape.generate(n, directory)
            figures[n] = run_driver(driver, file, model, directory, operations, directory, native)
            figures[n]["text"] = (shape.text_bytes, "bytes of model text and file paths")
    except subprocess.TimeoutExpired:
        figures["timeout"] = True
    except (OSError, RecursionError) as error:
        figures["failed"] = str(error)[:200]
    finally:
        if keep:
            target = os.path.join(keep, "seed%d" % seed)
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(scratch, target, ignore=shutil.ignore_patterns("callgrind.out*"))
        shutil.rmtree(scratch, ignore_errors=True)
    return seed, shape.name, size, figures


def output_bytes(result):
    """The length a stage reports of the text it wrote ("N bytes"), else None."""
    words = (result or "").split()
    return int(words[0]) if len(words) == 2 and words[1] == "bytes" and words[0].isdigit() else None


def findings_of(size, figures, limit, floor):
    """(stage, count at n, count at 4n, growth) of every stage past the limit.
    The growth is per x4 of the text: a shape whose text grows faster than
    its size (a name written longer at every level) is judged by its text.
    A stage that writes a text (the JSON of the root) is judged by the larger
    of its input and its output: the JSON names every object by its path
    from the root, so a deep object's name is as long as its depth and the
    text itself grows faster than the model's."""
    small, large = figures.get(size, {}), figures.get(4 * size, {})
    text = large.get("text", (0,))[0] / max(small.get("text", (1,))[0], 1)
    found = []
    for stage, (count, result) in large.items():
        before = small.get(stage, (None, None))[0]
        if stage == "text" or count is None or not before or count < floor:
            continue
        grown = text
        written, written_before = output_bytes(result), output_bytes(small.get(stage, (None, None))[1])
        if written and written_before:
            grown = max(grown, written / written_before)
        growth = count / before * 4 / max(grown, 1)
        if growth > limit:
            found.append((stage, before, count, growth))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shapes", type=int, default=300, help="number of shapes (seeds) to try")
    parser.add_argument("--first", type=int, default=1, help="the first seed")
    parser.add_argument("--seed", type=int, nargs="+", help="replay these seeds only")
    parser.add_argument("--size", type=int, default=SIZE, help="the smaller size n (the larger is 4n)")
    parser.add_argument("--workers", type=int, default=2, help="shapes measured at once")
    parser.add_argument("--limit", type=float, default=LIMIT, help="growth from n to 4n that counts as a finding")
    parser.add_argument("--driver", default=DEFAULT_DRIVER, help="the built kelvo_complexity_driver")
    parser.add_argument("--results", default="complexity-results.jsonl", help="where every result goes, a line each")
    parser.add_argument("--keep", help="copy every generated bundle into this directory")
    parser.add_argument("--show", action="store_true", help="print every stage of every shape")
    parser.add_argument("--native", action="store_true",
                        help="processor time without callgrind: fast, rough, for larger sizes (say --size 256)")
    args = parser.parse_args()
    if not os.path.exists(args.driver):
        parser.error("no driver at %s (build first, or give --driver)" % args.driver)
    if not args.native and shutil.which("valgrind") is None:
        parser.error("valgrind is not installed")
    seeds = args.seed or list(range(args.first, args.first + args.shapes))
    tasks = [(seed, args.size, os.path.abspath(args.driver), args.keep, args.native) for seed in seeds]
    found_total = 0
    with open(args.results, "a", encoding="utf-8") as results, multiprocessing.Pool(args.workers) as pool:
        for done, (seed, name, size, figures) in enumerate(pool.imap_unordered(measure, tasks), 1):
            record = {"seed": seed, "shape": name, "n": size,
                      "stages": {str(n): stages for n, stages in figures.items() if isinstance(n, int)},
                      "timeout": bool(figures.get("timeout")), "failed": figures.get("failed")}
            results.write(json.dumps(record) + "\n")
            results.flush()
            found = findings_of(size, figures, args.limit, NATIVE_FLOOR if args.native else FLOOR)
            if figures.get("timeout"):
                print("TIMEOUT seed %d %s" % (seed, name))
            if figures.get("failed"):
                print("FAILED seed %d %s: %s" % (seed, name, figures["failed"]))
            for stage, before, after, ratio in found:
                print("FOUND seed %d %s stage %s: %d -> %d %s (x%.1f per x4 of the text or output)"
                      % (seed, name, stage, before, after, "microseconds" if args.native else "instructions", ratio))
            for n in (size, 4 * size):
                for stage, (count, result) in figures.get(n, {}).items():
                    if args.show or stage == "exit":
                        print("  seed %d n=%d %-20s %12s  %s" % (seed, n, stage, count, result))
            found_total += len(found)
            if done % 10 == 0 or done == len(tasks):
                print("-- %d/%d shapes, %d findings" % (done, len(tasks), found_total))
            sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
