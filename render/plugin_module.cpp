#include "render/plugin_module.h"

#include "plugin/library_entry.h"

ClassDesc2* AreaShadowClassDesc() {
  if (LibNumberClasses() < 1) return nullptr;
  return dynamic_cast<ClassDesc2*>(LibClassDesc(0));
}
