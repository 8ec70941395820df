"""Runs the Python tests against the package tree of the development build."""
import os
import sys

_build = os.environ.get("KELVO_PYTHON_DIR", os.path.join(os.path.dirname(__file__), "build", "python"))
if os.path.isdir(_build):
    sys.path.insert(0, _build)
