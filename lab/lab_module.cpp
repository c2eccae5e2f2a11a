// The lab module's one export.
#include <type_traits>

#include "lab/lab_server.h"

extern "C" __attribute__((visibility("default"))) void AreashadowsRunLabServer(
    const PluginModule& module, ClassDesc2& classDesc, const LabServerOptions& options,
    Failure& outcome) {
  outcome = RunLabServer(module, classDesc, options);
}

// The export has the type that the program takes it for.
static_assert(std::is_same_v<decltype(&AreashadowsRunLabServer), LabEntry>);
