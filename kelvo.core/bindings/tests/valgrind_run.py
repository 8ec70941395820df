"""Runs a test script under valgrind: the script must end with "done" and
valgrind must report nothing that touches a kelvo module (an invalid read or
write, a use of freed memory, a block that nothing frees)."""
import os
import re
import subprocess
import sys

# One valgrind report: its first line up to the next blank report line.
REPORT = re.compile(r"^==\d+== (\S.*?)(?=^==\d+== $)", re.M | re.S)
# A stack frame of a report.
FRAME = re.compile(r"^==\d+==\s+(?:at|by) 0x.*$", re.M)


def kelvo_reports(log):
    """The valgrind reports with a stack frame in a kelvo module."""
    return [text for text in REPORT.findall(log)
            if any("kelvo" in frame or "_native" in frame for frame in FRAME.findall(text))]


def assert_clean_under_valgrind(script, tmp_path, *args):
    log_file = tmp_path / "valgrind.log"
    env = dict(os.environ, PYTHONMALLOC="malloc", PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    child = subprocess.run(
        ["valgrind", "--error-limit=no", "--leak-check=full", "--show-leak-kinds=definite",
         "--errors-for-leak-kinds=definite", "--log-file=%s" % log_file, sys.executable, script, *args],
        capture_output=True, text=True, env=env)
    log = log_file.read_text()
    assert child.returncode == 0 and child.stdout.endswith("done\n"), child.stdout[-3000:] + child.stderr[-3000:]
    found = kelvo_reports(log)
    assert not found, "valgrind reports touching a kelvo module:\n" + "\n".join(found[:5])
    return child.stdout


def print_failures(failures):
    """What a case script run by assert_clean_under_valgrind prints last: its
    failures, their count, and "done"."""
    for failure in failures:
        print(failure)
    print("failures: %d" % len(failures))
    print("done")
