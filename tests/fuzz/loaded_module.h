// The module beside a fuzz target and one shadow type of it, loaded once for the target's run;
// each input sets the shadow type's parameters anew.
#pragma once

#include "render/host_objects.h"
#include "render/plugin_module.h"

struct LoadedModule {
  PluginModule module{DefaultModulePath()};
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  ShadowTypePtr shadowType{classDesc.CreateShadowType(0)};
};

inline LoadedModule& Module() {
  static LoadedModule loaded;
  return loaded;
}
