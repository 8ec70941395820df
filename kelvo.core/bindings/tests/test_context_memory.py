"""Loads on fresh contexts (the standard bundles and a small one of models that
refer to themselves), each dropped with everything it made, leave the
process's memory flat, whatever the host kept for a while (the analysis, the
document, the object) before it let go."""
import json
import os
import subprocess
import sys

import kelvo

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
