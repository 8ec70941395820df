#include "MathFields.h"

namespace Kelvo::Math {

// The line shares the given points: later changes to them are seen through it.
// Empty points stay empty.
std::shared_ptr<Line> Line::from_points(const std::shared_ptr<Vec3>& start, const std::shared_ptr<Vec3>& end) {
    return Detail::makeLine(start, end);
}

}  // namespace Kelvo::Math
