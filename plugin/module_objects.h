// The module's static objects: the class descriptor, then the two block descriptors that
// register with it. They are defined together so that they are built in this order and
// destroyed in the reverse one.
#pragma once

#include "host/param_block.h"
#include "plugin/vantor_shadow_class_desc.h"

extern VantorShadowClassDesc vantorShadowClassDesc;
extern ParamBlockDesc2 areaShadowParamsDesc;
extern ParamBlockDesc2 optimizationParamsDesc;
