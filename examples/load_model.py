"""Builds a small model object by hand and prints it with the errors collected.

The load road (contexts, bundles, model text) joins this example as the
system grows; for now it shows the runtime every module shares.
"""
from kelvo import core_native as kelvo


def main():
    errors = kelvo.ErrorReporter()
    engine = kelvo.Object("Car.engine")
    engine.setDynamic("power", kelvo.Any(110.5))
    car = kelvo.Object("Car")
    car.setDynamic("wheels", kelvo.Any(4))
    car.setDynamic("name", kelvo.Any("roadster"))
    car.setDynamic("engine", kelvo.Any(engine))
    car.triggerOnInit()
    print(car.toJson(True))
    print("errors:", [(e.getErrorCode(), e.getLine(), e.getColumn()) for e in errors.getErrors()])


if __name__ == "__main__":
    main()
