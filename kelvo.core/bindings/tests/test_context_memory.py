"""Loads on fresh contexts (the standard bundles and a small one of models that
refer to themselves), each dropped with everything it made, leave the
process's memory flat, whatever the host kept for a while (the analysis, the
document, the object) before it let go. So does each sequence of host
operations (load, analyse, errors, symbol tree, evaluation, refactoring,
parsing, lists refused part-way, objects linked into cycles through their
fields) repeated on fresh contexts, with and without release()."""
import json
import os
import subprocess
import sys

import kelvo
import pytest

# Runs in a child process, so that nothing else of the test run moves its
# memory. Prints the resident set size after each batch of loads.
CHILD = r'''
import gc, json, os, sys
from kelvo import core_native as k

search_paths = [sys.argv[1], sys.argv[2]]
model, batches, per_batch = sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
page = os.sysconf("SC_PAGE_SIZE")

def rss():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * page

def load(i):
    context = k.KelvoContext(search_paths)
    way = i % 4
    if way == 0:
        kept = k.loadModelFromFile(model, None, context)
        assert kept.getNumber("gear.teeth") == 12 and kept.getNumber("at.y") == 2
    elif way == 1:
        kept = k.loadModelFromString("Car is Car:\n    gear is Lib.Gear\n    a is Real: a + 1\n", None, context)
    elif way == 2:
        document, _ = k.parseFromString('import "gone.step"\nM:\n    next is M\n', context)
        kept = (document, k.analyze(context, document.getMembers()[-1]))
    else:
        kept = k.parseFromString('import "gone.step"\nN:\n    n is Int: 1\n', context)
    del context  # the host keeps what it got a little longer
    return kept

samples = []
for batch in range(batches):
    for i in range(per_batch):
        load(i)
    gc.collect()
    samples.append(rss())
print(json.dumps(samples))
'''

BATCHES = 6
PER_BATCH = 500


def test_three_thousand_loads_on_fresh_contexts_keep_memory_flat(tmp_path):
    lib = tmp_path / "bundles" / "Lib"
    lib.mkdir(parents=True)
    (lib / "config.kelvo").write_text('config is BundleConfig:\n    name: "Lib"\n')
    (lib / "gear.kelvo").write_text("Gear is Gear:\n    teeth is Int: 12\n    next is Gear\n")
    (lib / "sub").mkdir()
    (lib / "sub" / "axle.kelvo").write_text('import "gone.step"\nAxle:\n    gear is Lib.Gear\n')
    model = tmp_path / "car.kelvo"
    model.write_text("Car:\n    gear is Lib.Gear\n    axle is Lib.sub.Axle\n    at is Math.Vec3: {1, 2, 3}\n")

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run(
        [sys.executable, "-c", CHILD, kelvo.BUNDLES_DIR, str(tmp_path / "bundles"), str(model), str(BATCHES),
         str(PER_BATCH)],
        env=env, capture_output=True, text=True, check=True)
    samples = json.loads(result.stdout.strip().splitlines()[-1])
    assert len(samples) == BATCHES
    # The first batch warms the allocator and the module's caches. A leak of
    # the documents of one load (a few kilobytes each) would add megabytes
    # over the 2,500 loads that follow; allow far less than that.
    growth = samples[-1] - samples[0]
    per_load = growth / ((BATCHES - 1) * PER_BATCH)
    assert per_load < 256, f"memory grew {growth} bytes over the batches: {samples}"


# Each sequence of host operations on a fresh context with no bundles, then,
# in the second form of each, release(); the context then goes. Run in a
# child process per sequence, which prints the bytes in use (malloc's count,
# Python's objects included) after a warm-up and after each further batch.
SEQUENCE_CHILD = r'''
import ctypes, gc, json, sys
from kelvo import core_native as k
from list_mutation_cases import ChangesOnRead

sequence, release, warm_up, batch, batches = sys.argv[1], sys.argv[2] == "release", *map(int, sys.argv[3:6])
bundle_paths = sys.argv[6:]
TWO_MODELS = "Other:\n    w is Real: 2\nM:\n    x is Real: 1\n    o is Other\n    y is Real: x + o.w\n"
WITH_ERRORS = "M:\n    a is Real: b\n    b is Real: a\n    t is NoSuchType\n    bad: 1 +\n"


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


libc = ctypes.CDLL(None)
libc.mallinfo2.restype = MallInfo2


def in_use():
    gc.collect()
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd


def walk(node, depth=0):
    if node is None or depth > 3:
        return
    for member in node.getMembers() if hasattr(node, "getMembers") else ():
        walk(member, depth + 1)


def load(context):
    result = k.loadModelFromString(TWO_MODELS, "M", context)
    assert result.getNumber("y") == 3


def analyse(context):
    document, _ = k.parseFromString(TWO_MODELS, context)
    assert k.analyze(context, document.getMembers()[1]) is not None


def errors(context):
    k.loadModelFromString(WITH_ERRORS, "M", context)
    assert [str(error) for error in context.getErrors()]


def symbol_tree(context):
    document, _ = k.parseFromString(TWO_MODELS, context)
    tree = k.analyze(context, document.getMembers()[1]).getSymbolTree()
    for root in tree.get_root_nodes():
        walk(root)
    assert tree.collect_all_max_paths()


def evaluation(context):
    document, _ = k.parseFromString(TWO_MODELS, context)
    result = k.analyzeAndEvaluate(context, document, "M")
    assert result.getNumber("y") == 3 and context.getRegisteredObjects()
    out = []
    result.extractObjectFieldsTo(out)


def refactor(context):
    k.parseFromString(TWO_MODELS, context)
    documents = k.analyze(context, None).findAllDocuments()
    assert len(k.RefactorToolkit.renameModel(documents, "Other", "Renamed")) > 0


# A world holding traits, one taking on another, whose bodies the check of a
# refactoring types in their own scope.
WITH_TRAITS = ("trait T:\n    w is Real: 1\n    v is Real: w + 1\ntrait U is T:\n    u is Real: v * 2\n"
               "Other:\n    x is Real: 2\n    with U\nM:\n    o is Other\n    y is Real: o.x + o.u\n")


def refactor_with_traits(context):
    k.parseFromString(WITH_TRAITS, context)
    documents = k.analyze(context, None).findAllDocuments()
    toolkit = k.RefactorToolkit
    for edits in (toolkit.renameModel(documents, "Other", "Renamed"), toolkit.renameAttribute(documents, "T.w", "z"),
                  toolkit.renameModel(documents, "T", "S")):
        assert len(edits) > 0


def parse(context):
    document, _ = k.parseFromString(TWO_MODELS, context)
    walk(document)


def failing_lists(context):
    """Lists of the document's nodes (and of values) that fail part-way, on
    every road that reads a Python sequence: each is refused, none keeps what
    it read before the failure."""
    document, _ = k.parseFromString(TWO_MODELS, context)
    md = document.getMembers()[0]
    token = k.Token.Identifier("x")
    # (A list class of objects takes None as an element: a number fails there.)
    calls = [lambda: k.NodeVector([document, md, 1.0]),
             lambda: k.NodeVector(ChangesOnRead([document, md], "late", 2)),
             lambda: k.Document.create("s", (md, document, None)), lambda: md.extendMembers([document, None]),
             lambda: k.analyze(context, None).initSymbolTree([document, None]),
             lambda: k.NodeVector(1).__setitem__(slice(0, 1), [document, 1.0]),
             lambda: k.Node.segmentsAsString([token, token, None]), lambda: k.AnyVector([k.Any(1), None])]
    for call in calls:
        try:
            call()
        except TypeError:
            continue
        raise AssertionError("a list failing part-way was taken")


# Model text and host calls that link evaluated objects into a cycle through
# their fields: a member's field set to the model holding it (directly, in a
# nested block, two levels down), a field the host sets to the root.
FIELD_CYCLES = ["Other:\n    w is Real: 2\n    back is M\nM:\n    o is Other\n    o.back: this\n",
                "Other:\n    w is Real: 2\n    back is M\nM:\n    o is Other:\n        back: this\n",
                "Leaf:\n    up is M\nMid:\n    l is Leaf\nM:\n    m is Mid\n    m.l.up: this\n"]


def field_cycles(context):
    kept = [k.loadModelFromString(text, "M", context) for text in FIELD_CYCLES]
    result = k.loadModelFromString(TWO_MODELS, "M", context)
    result.setDynamic("me", k.Any(result))
    result.getObject("o").setDynamic("up", k.Any(result))
    return kept + [result]


# The same through lists: a list field holding its model (declared on it or
# inherited), a member's list holding its holder (directly, in a nested block,
# two levels down), and lists (nested too) the host sets holding the root.
LIST_CYCLES = ["M:\n    w is Real: 1\n    me is M[]: [this, this]\n",
               "Base:\n    me is Base[]: [this]\nM is Base:\n    x is Real: 1\n",
               "Other:\n    backs is M[]: []\nM:\n    o is Other\n    o.backs: [this]\n",
               "Other:\n    xs is M[]: []\nM:\n    o is Other:\n        xs: [this, this]\n",
               "Leaf:\n    ups is M[]: []\nMid:\n    l is Leaf\nM:\n    m is Mid\n    m.l.ups: [this]\n",
               "B:\n    ms is M[]: []\nM:\n    b is B\n    b.ms: [this]\n    bs is B[]: [b]\n"]


def list_cycles(context):
    kept = [k.loadModelFromString(text, "M", context) for text in LIST_CYCLES]
    result = k.loadModelFromString(TWO_MODELS, "M", context)
    result.getObject("o").setDynamic("ups", k.Any([k.Any(result)]))
    result.setDynamic("mes", k.Any([k.Any(result), k.Any(result.getObject("o"))]))
    result.getObject("o").setDynamic("deep", k.Any([k.Any([k.Any([k.Any(result)])])]))
    return kept + [result]


# A native list of the standard bundles holding a member whose field points
# back at the list's holder, and a host list on a native object.
NATIVE_LIST_CYCLE = ("B is Physics3D.Bodies.RigidBody:\n    owner is Physics3D.System\n"
                     "M is Physics3D.System:\n    b is B\n    b.owner: this\n    kinematically_controlled: [b]\n")


def native_list_cycles(context):
    kept = k.loadModelFromString(NATIVE_LIST_CYCLE, "M", context)
    assert not list(context.getErrors())
    kept.getObject("b").setDynamic("ups", k.Any([k.Any(kept)]))
    return kept


# The host keeps what these return across release() and lets go of it only
# after the context went.
def analysis_kept(context):
    document, _ = k.parseFromString(TWO_MODELS, context)
    analysis = k.analyze(context, document.getMembers()[1])
    assert analysis.getSymbolTree().collect_all_max_paths()
    return document, analysis


def documents_kept(context):
    k.parseFromString(TWO_MODELS, context)
    documents = k.analyze(context, None).findAllDocuments()
    assert documents
    return documents


run = globals()[sequence]


def once():
    context = k.KelvoContext(bundle_paths)
    kept = run(context)
    if release:
        context.release()
    del context
    del kept


for _ in range(warm_up):
    once()
samples = [in_use()]
for _ in range(batches):
    for _ in range(batch):
        once()
    samples.append(in_use())
print(json.dumps(samples))
'''

SEQUENCES = ["load", "analyse", "errors", "symbol_tree", "evaluation", "refactor", "refactor_with_traits", "parse",
             "failing_lists", "field_cycles", "list_cycles"]
WARM_UP = 300
SEQUENCE_BATCH = 1000
SEQUENCE_BATCHES = 3


def sequence_growth(sequence, release, warm_up, batch, bundle_paths=()):
    """Fails when the bytes in use grow with every batch of runs."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path), PYTHONMALLOC="malloc")
    result = subprocess.run(
        [sys.executable, "-c", SEQUENCE_CHILD, sequence, release, str(warm_up), str(batch), str(SEQUENCE_BATCHES),
         *bundle_paths], env=env, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr[-3000:]
    samples = json.loads(result.stdout.strip().splitlines()[-1])
    # What one run leaves behind adds up over the batches: the smallest
    # analysed world left bound is kilobytes. Growth that does not follow the
    # count (a cache filled once, a list that doubled once) stays far below
    # this in every batch after the warm-up.
    per_run = [(later - earlier) / batch for earlier, later in zip(samples, samples[1:])]
    assert min(per_run) < 64, f"bytes in use grew with every batch of {batch}: {samples}"


@pytest.mark.parametrize("release", ["release", "no-release"])
@pytest.mark.parametrize("sequence", SEQUENCES)
def test_host_operation_sequences_free_what_the_context_made(sequence, release):
    sequence_growth(sequence, release, WARM_UP, SEQUENCE_BATCH)


# What the host holds across release() (the analysis with its document, or the
# documents it found) outlives the context, with no bundles and with the
# standard ones (a world of megabytes per run, so fewer runs tell).
@pytest.mark.parametrize("release", ["release", "no-release"])
@pytest.mark.parametrize("bundles,warm_up,batch", [("none", WARM_UP, SEQUENCE_BATCH), ("standard", 10, 40)])
@pytest.mark.parametrize("sequence", ["analysis_kept", "documents_kept"])
def test_what_the_host_holds_across_release_is_freed_after_the_context(sequence, bundles, warm_up, batch, release):
    sequence_growth(sequence, release, warm_up, batch, [kelvo.BUNDLES_DIR] if bundles == "standard" else [])


# Objects of the standard bundles linked into a cycle through a native list
# and a host list: the whole analysed world is freed with the context.
@pytest.mark.parametrize("release", ["release", "no-release"])
def test_cycles_through_native_lists_are_freed_with_the_context(release):
    sequence_growth("native_list_cycles", release, 10, 40, [kelvo.BUNDLES_DIR])
