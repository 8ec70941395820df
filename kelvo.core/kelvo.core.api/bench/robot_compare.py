#!/usr/bin/env python3
"""Loads one serial robot chain with urdfdom's check_urdf and with Kelvo, side by side.

For each size N the chain has a base link and N links, each with inertial,
visual and collision data, joined by N revolute joints with limits. It is
written twice with the same links, joints and numbers: as a URDF file, and as
a Kelvo bundle of plain models whose positions, axes and sizes are Math
vectors. Each side runs three times in a fresh process; the best time and the
lowest peak memory are kept:

- urdfdom: the whole check_urdf process (wall time, peak resident memory);
- Kelvo: the loadModelFromFile call in a running Python host (wall time, and
  the peak resident memory it adds on top of the host with its modules loaded).

The script reports and never fails on the figures: it exits non-zero only when
a side could not load the chain. Usage:

    KELVO_PYTHON_DIR=<build>/python python3 robot_compare.py [--sizes 100 1000 10000]

check_urdf comes from the Debian package liburdfdom-tools; it is installed on
first use when missing (as root or through sudo).
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SIZES = (100, 1000, 10000)
RUNS = 3
PEER_PACKAGE = "liburdfdom-tools"
PEER = "check_urdf"


# The numbers of link i and joint i, shared by both writers so that the two
# descriptions hold the same data.
def link_numbers(i):
    return {
        "mass": 1.0 + 0.001 * i,
        "inertia": (0.01, 0.0, 0.0, 0.01, 0.0, 0.005),  # ixx ixy ixz iyy iyz izz
        "com": (0.0, 0.0, 0.05),
        "size": (0.1, 0.1, 0.1 + 0.0001 * (i % 100)),
    }


def joint_numbers(i):
    return {
        "xyz": (0.0, 0.0, 0.1),
        "rpy": (0.0, 0.0, 0.001 * (i % 1000)),
        "axis": (0.0, 0.0, 1.0) if i % 2 == 0 else (0.0, 1.0, 0.0),
        "limit": (-1.57, 1.57, 10.0 + i % 7, 1.5),  # lower upper effort velocity
    }


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def write_urdf(path, n):
    out = ['<?xml version="1.0"?>', '<robot name="chain">']
    for i in range(n + 1):
        ln = link_numbers(i)
        ixx, ixy, ixz, iyy, iyz, izz = ln["inertia"]
        geometry = '<geometry><box size="%s"/></geometry>' % fmt(ln["size"])
        origin = '<origin xyz="%s" rpy="0.0 0.0 0.0"/>' % fmt(ln["com"])
        out.append('  <link name="link%d">' % i)
        out.append('    <inertial>%s<mass value="%r"/>'
                   '<inertia ixx="%r" ixy="%r" ixz="%r" iyy="%r" iyz="%r" izz="%r"/></inertial>'
                   % (origin, ln["mass"], ixx, ixy, ixz, iyy, iyz, izz))
        out.append("    <visual>%s%s</visual>" % (origin, geometry))
        out.append("    <collision>%s%s</collision>" % (origin, geometry))
        out.append("  </link>")
    for i in range(1, n + 1):
        jn = joint_numbers(i)
        lower, upper, effort, velocity = jn["limit"]
        out.append('  <joint name="joint%d" type="revolute">' % i)
        out.append('    <parent link="link%d"/><child link="link%d"/>' % (i - 1, i))
        out.append('    <origin xyz="%s" rpy="%s"/><axis xyz="%s"/>' % (fmt(jn["xyz"]), fmt(jn["rpy"]), fmt(jn["axis"])))
        out.append('    <limit lower="%r" upper="%r" effort="%r" velocity="%r"/>' % (lower, upper, effort, velocity))
        out.append("  </joint>")
    out.append("</robot>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


KELVO_TYPES = """\
# The parts of a serial chain: plain models whose vectors come from Math.
Origin:
    xyz is Math.Vec3
    rpy is Math.Vec3

Inertial:
    origin is Origin
    mass is Real: 0.0
    ixx is Real: 0.0
    ixy is Real: 0.0
    ixz is Real: 0.0
    iyy is Real: 0.0
    iyz is Real: 0.0
    izz is Real: 0.0

Shape:
    origin is Origin
    box is Math.Vec3

Link:
    name is String: ""
    inertial is Inertial
    visual is Shape
    collision is Shape

Limit:
    lower is Real: 0.0
    upper is Real: 0.0
    effort is Real: 0.0
    velocity is Real: 0.0

Joint:
    name is String: ""
    kind is String: "revolute"
    parent is String: ""
    child is String: ""
    origin is Origin
    axis is Math.Vec3
    limit is Limit
"""


def kelvo_vec(lines, indent, name, values):
    pad = " " * indent
    lines.append("%s%s:" % (pad, name))
    for axis, value in zip("xyz", values):
        lines.append("%s    %s: %r" % (pad, axis, float(value)))


def write_kelvo_bundle(directory, n):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "config.kelvo"), "w") as f:
        f.write('config is BundleConfig:\n    name: "Chain"\n    version: "1.0"\n    dependencies: ["Math"]\n')
    with open(os.path.join(directory, "parts.kelvo"), "w") as f:
        f.write(KELVO_TYPES)
    lines = ["# A serial chain of %d links after its base." % n, "Robot:"]
    for i in range(n + 1):
        ln = link_numbers(i)
        ixx, ixy, ixz, iyy, iyz, izz = ln["inertia"]
        lines.append("    link%d is Link:" % i)
        lines.append('        name: "link%d"' % i)
        lines.append("        inertial:")
        lines.append("            origin:")
        kelvo_vec(lines, 16, "xyz", ln["com"])
        lines.append("            mass: %r" % ln["mass"])
        for key, value in zip(("ixx", "ixy", "ixz", "iyy", "iyz", "izz"), (ixx, ixy, ixz, iyy, iyz, izz)):
            lines.append("            %s: %r" % (key, value))
        for part in ("visual", "collision"):
            lines.append("        %s:" % part)
            lines.append("            origin:")
            kelvo_vec(lines, 16, "xyz", ln["com"])
            kelvo_vec(lines, 12, "box", ln["size"])
    for i in range(1, n + 1):
        jn = joint_numbers(i)
        lower, upper, effort, velocity = jn["limit"]
        lines.append("    joint%d is Joint:" % i)
        lines.append('        name: "joint%d"' % i)
        lines.append('        parent: "link%d"' % (i - 1))
        lines.append('        child: "link%d"' % i)
        lines.append("        origin:")
        kelvo_vec(lines, 12, "xyz", jn["xyz"])
        kelvo_vec(lines, 12, "rpy", jn["rpy"])
        kelvo_vec(lines, 8, "axis", jn["axis"])
        lines.append("        limit:")
        for key, value in zip(("lower", "upper", "effort", "velocity"), (lower, upper, effort, velocity)):
            lines.append("            %s: %r" % (key, value))
    robot_file = os.path.join(directory, "robot.kelvo")
    with open(robot_file, "w") as f:
        f.write("\n".join(lines) + "\n")
    return robot_file


def ensure_peer():
    if shutil.which(PEER):
        return shutil.which(PEER)
    prefix = [] if os.geteuid() == 0 else (["sudo"] if shutil.which("sudo") else None)
    if prefix is None:
        sys.exit("%s is missing and cannot be installed without root: apt-get install %s" % (PEER, PEER_PACKAGE))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    install = prefix + ["apt-get", "install", "-y", "--no-install-recommends", PEER_PACKAGE]
    if subprocess.call(install, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) != 0:
        subprocess.call(prefix + ["apt-get", "update"], env=env, stdout=subprocess.DEVNULL)
        subprocess.check_call(install, env=env, stdout=subprocess.DEVNULL)
    return shutil.which(PEER)


def run_measured(command, capture=False):
    """Runs a command to its end: (wall seconds, peak resident bytes, exit status, stdout).
    Uncaptured output (check_urdf prints the whole tree) is discarded."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    output = process.stdout.read() if capture else b""
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    return seconds, usage.ru_maxrss * 1024, process.returncode, output


def resident_bytes(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    return 0


def kelvo_child(bundles_dir, robot_file):
    """The Kelvo side, run in its own interpreter: prints one JSON record."""
    if os.environ.get("KELVO_PYTHON_DIR"):
        sys.path.insert(0, os.environ["KELVO_PYTHON_DIR"])
    import kelvo
    from kelvo import core_native as k

    # An installed package ships the standard bundles; a development build
    # takes them from the source tree.
    standard = kelvo.BUNDLES_DIR
    if not os.path.isdir(os.path.join(standard, "Math")):
        standard = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bundles")
    context = k.KelvoContext([os.path.normpath(standard), bundles_dir])
    before = resident_bytes("VmRSS")
    start = time.perf_counter()
    root = k.loadModelFromFile(robot_file, "Robot", context)
    seconds = time.perf_counter() - start
    peak = resident_bytes("VmHWM")
    # The last link and joint carry the numbers they were written with.
    n = int(os.path.basename(os.path.dirname(os.path.dirname(robot_file)))[len("bundles"):])
    loaded = root is not None and (
        root.getNumber("link%d.inertial.mass" % n) == link_numbers(n)["mass"]
        and root.getNumber("joint%d.limit.effort" % n) == joint_numbers(n)["limit"][2]
        and root.getNumber("joint%d.axis.y" % n) == joint_numbers(n)["axis"][1])
    print(json.dumps({
        "seconds": seconds,
        "added_bytes": max(0, peak - before),
        "errors": len(context.getErrors()),
        "loaded": bool(loaded),
    }))


def measure(n, workdir, peer):
    urdf = os.path.join(workdir, "chain%d.urdf" % n)
    write_urdf(urdf, n)
    bundles = os.path.join(workdir, "bundles%d" % n)
    robot_file = write_kelvo_bundle(os.path.join(bundles, "Chain"), n)
    peer_runs, kelvo_runs = [], []
    for _ in range(RUNS):
        seconds, peak, status, _ = run_measured([peer, urdf])
        if status != 0:
            sys.exit("%s failed on the %d-link chain (exit %d)" % (PEER, n, status))
        peer_runs.append((seconds, peak))
        _, _, status, output = run_measured(
            [sys.executable, os.path.abspath(__file__), "--kelvo-child", bundles, robot_file], capture=True)
        # The record is the last line: the library may log to the same stream.
        lines = output.decode(errors="replace").strip().splitlines()
        record = json.loads(lines[-1]) if status == 0 and lines else None
        if not record or not record["loaded"] or record["errors"]:
            sys.exit("Kelvo failed on the %d-link chain: %r" % (n, record))
        kelvo_runs.append((record["seconds"], record["added_bytes"]))
    best = lambda runs: (min(r[0] for r in runs), min(r[1] for r in runs))
    return best(peer_runs), best(kelvo_runs), os.path.getsize(urdf), os.path.getsize(robot_file)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="+", default=list(SIZES))
    parser.add_argument("--kelvo-child", nargs=2, metavar=("BUNDLES", "FILE"), help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    if args.kelvo_child:
        kelvo_child(*args.kelvo_child)
        return 0
    peer = ensure_peer()
    rows = []
    with tempfile.TemporaryDirectory(prefix="kelvo_robot_") as workdir:
        for n in args.sizes:
            rows.append((n,) + measure(n, workdir, peer))
    mb = 1024.0 * 1024.0
    print("%7s | %10s %10s | %10s %10s | %10s %10s | %s" % (
        "links", "urdfdom s", "urdfdom MB", "kelvo s", "kelvo MB", "time x", "memory x", "source kB urdf/kelvo"))
    for n, (ps, pm), (ks, km), urdf_bytes, kelvo_bytes in rows:
        print("%7d | %10.4f %10.1f | %10.4f %10.1f | %10.2f %10.2f | %d/%d" % (
            n, ps, pm / mb, ks, km / mb, ks / ps, km / pm, urdf_bytes // 1024, kelvo_bytes // 1024))
    if len(rows) > 1:
        small, large = rows[0], rows[-1]
        per_link = lambda row, side, field: row[side][field] / row[0]
        print("per-link cost, %d links against %d links: urdfdom time %.2fx, Kelvo time %.2fx, "
              "Kelvo memory %.2fx" % (
                  large[0], small[0],
                  per_link(large, 1, 0) / per_link(small, 1, 0),
                  per_link(large, 2, 0) / per_link(small, 2, 0),
                  per_link(large, 2, 1) / max(per_link(small, 2, 1), 1e-12)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
