#pragma once

namespace Swig {

// Marks the engine-side classes whose operations forward to host functions (the directors); it
// has no members and no virtual operations.
class Director {};

}  // namespace Swig
