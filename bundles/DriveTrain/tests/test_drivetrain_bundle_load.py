"""A user's model with one member of every Physics1D and DriveTrain type loads
from the installed bundles."""
import os

import kelvo
from kelvo import core_native as k

from test_drivetrain_native import CLASSES as DRIVETRAIN_CLASSES

PHYSICS1D_CLASSES = [
    "Bodies.Body", "Bodies.Inertia", "Bodies.Kinematics", "Bodies.LinearBody", "Bodies.LinearKinematics",
    "Bodies.RotationalBody", "Bodies.RotationalKinematics", "Charges.MateConnector", "Charges.LinearConnector",
    "Charges.RotationalConnector", "Interactions.Mate", "Interactions.VelocityMotor",
    "Interactions.RotationalVelocityMotor", "Signals.RotationalBodyAngleOutput",
    "Signals.RotationalBodyAngularVelocityOutput", "Signals.RotationalVelocityMotor1DVelocityInput",
]


def test_every_physics1d_and_drivetrain_type_loads(tmp_path):
    bundle = tmp_path / "App"
    bundle.mkdir()
    (bundle / "config.kelvo").write_text(
        'config is BundleConfig:\n    name: "App"\n    dependencies: ["DriveTrain"]\n')
    types = ["Physics1D." + name for name in PHYSICS1D_CLASSES]
    types += ["DriveTrain." + name.replace("_", ".") for name in DRIVETRAIN_CLASSES]
    members = {"m%02d" % i: type_path for i, type_path in enumerate(types)}
    text = "Vehicle:\n" + "".join("    %s is %s\n" % item for item in members.items())
    (bundle / "vehicle.kelvo").write_text(text)
    context = k.KelvoContext([kelvo.BUNDLES_DIR, str(tmp_path)])
    root = k.loadModelFromFile(str(bundle / "vehicle.kelvo"), "Vehicle", context)
    assert [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in context.getErrors()] == []
    assert root is not None
    for member, type_path in members.items():
        assert root.getObject(member) is not None, type_path
    assert os.path.isfile(os.path.join(kelvo.BUNDLES_DIR, "DriveTrain", "config.kelvo"))
