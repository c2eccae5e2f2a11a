// The module's one class descriptor, through which the host learns of the "Area Shadows"
// shadow type and creates it. Everything else keeps the host's defaults.
#pragma once

#include "host/class_desc.h"
#include "plugin/resource_text.h"
#include "plugin/vantor_shadow_type.h"
#include "shadowgen/resource_ids.h"

class VantorShadowClassDesc : public ClassDesc2 {
 public:
  int IsPublic() override { return 1; }
  ShadowType* CreateShadowType(int) override { return VantorShadowType::Create(); }
  const char* ClassNameText() override { return LoadResourceText(IDS_CLASS_NAME); }
  SClass_ID SuperClassID() override { return SHADOW_TYPE_CLASS_ID; }
  Class_ID ClassID() override { return AREA_SHADOW_CLASS_ID; }
  const char* CategoryText() override { return "Shadow Plugins"; }
  int OkToCreate() override { return 1; }
  const char* InternalNameText() override { return "Area Shadows"; }
  HINSTANCE ModuleInstance() override { return ::ModuleInstance(); }
};
