// The module's one class descriptor, through which the host learns of the "Area Shadows"
// shadow type and creates it.
#pragma once

#include "host/class_desc.h"
#include "plugin/vantor_shadow_type.h"

class VantorShadowClassDesc : public ClassDesc2 {
 public:
  ShadowType* CreateShadowType(int) override { return VantorShadowType::Create(); }
  SClass_ID SuperClassID() override { return SHADOW_TYPE_CLASS_ID; }
  Class_ID ClassID() override { return AREA_SHADOW_CLASS_ID; }
};
