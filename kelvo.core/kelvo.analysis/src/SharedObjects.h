#pragma once

// Members that hold an object held elsewhere as well: lines written below
// such a member would change that other holder's object, so analysis refuses
// them.

#include <kelvo/Expression.h>
#include <kelvo/Type.h>

namespace Kelvo::detail {

// Whether a value of a member of a model type names an object rather than
// building one: a name, a dotted path, an element of an array, or any chain
// of these (`all[0]`, `c.xs[0]`, `xs[0].p`, `[a, b][1]`). A call, an
// operation or an initializer builds its own object.
bool namesSharedObject(Expression& value);

// Whether a member of type `type` whose value is `value` (none when it has
// none) holds an object held elsewhere as well: every value of a const model
// is the model's one instance, and a value of another model may name an
// object. A member of any other type holds no object.
bool holdsSharedObject(Type const* type, Expression* value);

}  // namespace Kelvo::detail
