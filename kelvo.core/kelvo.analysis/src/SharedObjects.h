#pragma once

// Members that hold an object held elsewhere as well: lines written below
// such a member would change that other holder's object, so analysis refuses
// them.

#include <kelvo/Expression.h>
#include <kelvo/Type.h>

namespace Kelvo::detail {

// Whether a value names an object rather than building one: a name, a dotted
// path, an element of an array, or any chain of these (`all[0]`, `c.xs[0]`,
// `xs[0][1].p`), whose type is a model. A call, an operation or an
// initializer builds its own object.
bool namesSharedObject(Expression& value);

// Whether a member of type `type` whose value is `value` (none when it has
// none) holds an object held elsewhere as well: every value of a const model
// is the model's one instance, and any other value may name an object.
bool holdsSharedObject(Type const* type, Expression* value);

}  // namespace Kelvo::detail
