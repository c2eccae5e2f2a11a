#include "plugin/module_objects.h"

#include "plugin/library_entry.h"
#include "shadowgen/area_shadow_params.h"

VantorShadowClassDesc vantorShadowClassDesc;
ParamBlockDesc2 areaShadowParamsDesc(areaShadowParamsBlock, &vantorShadowClassDesc,
                                     areaShadowParamDefs);
ParamBlockDesc2 optimizationParamsDesc(optimizationParamsBlock, &vantorShadowClassDesc,
                                       optimizationParamDefs);

#if !defined(_WIN32)
#include "VantorAreaShadowResources.h"
#include "win32/win32_module_registry.h"

namespace {

// Linux has no loader that hands a module its resources and calls its entry point. The module
// does both itself, right after its other static objects are built, and detaches before they
// are destroyed, as the system's loader would.
class ProcessAttachment {
 public:
  ProcessAttachment()
      : instance(Win32RegisterModule(VantorAreaShadowResourceData, VantorAreaShadowResourceSize)) {
    DllMain(instance, DLL_PROCESS_ATTACH, nullptr);
  }
  ~ProcessAttachment() {
    DllMain(instance, DLL_PROCESS_DETACH, nullptr);
    Win32UnregisterModule(instance);
  }

 private:
  HINSTANCE instance;
};

ProcessAttachment processAttachment;

}  // namespace
#endif
