// The lab module's one export.
#include "lab/serve_command.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int AreashadowsRunServeCommand(
    ClassDesc2& classDesc, const ServeCommandOptions& options) {
  return RunServeCommand(classDesc, options);
}

// The export has the type that the program takes it for.
static_assert(std::is_same_v<decltype(&AreashadowsRunServeCommand), LabEntry>);
