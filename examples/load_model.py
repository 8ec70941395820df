"""Loads a model from a bundle directory and prints its object graph and errors.

The bundles are found through KELVO_BUNDLE_PATH (directories separated by ";").
Without it set, the example uses the standard bundles of the kelvo package and
the small bundle beside this file, so that

    python examples/load_model.py

loads the model Car from examples/bundles/Garage/car.kelvo. Give a model file
and a model name to load another one:

    KELVO_BUNDLE_PATH=path/to/bundles python examples/load_model.py path/to/model.kelvo Model
"""
import os
import sys

import kelvo as kelvo_package
from kelvo import core_native as kelvo

HERE = os.path.dirname(os.path.abspath(__file__))


def main(argv):
    os.environ.setdefault("KELVO_BUNDLE_PATH", ";".join([kelvo_package.BUNDLES_DIR, os.path.join(HERE, "bundles")]))
    model_file = argv[1] if len(argv) > 1 else os.path.join(HERE, "bundles", "Garage", "car.kelvo")
    model_name = argv[2] if len(argv) > 2 else "Car"

    context = kelvo.KelvoContext()  # search paths from KELVO_BUNDLE_PATH
    root = kelvo.loadModelFromFile(kelvo_file=model_file, modelname=model_name, kelvo_context=context)

    if root is not None:
        print(root.toJson(True))
    errors = [(e.getErrorCode(), e.getSourceId(), e.getLine(), e.getColumn()) for e in context.getErrors()]
    print("errors:", errors)
    return 1 if context.hasErrors() or root is None else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
