// The module exports the engine's inline accessors, as modules built against the engine do:
// compiling their headers here emits them into the module.
#include "engine/intersection.h"
#include "engine/raytrace_context.h"
