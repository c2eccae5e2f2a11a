#include "plugin/module_objects.h"

#include "shadowgen/area_shadow_params.h"

VantorShadowClassDesc vantorShadowClassDesc;
ParamBlockDesc2 areaShadowParamsDesc(areaShadowParamsBlock, &vantorShadowClassDesc,
                                     areaShadowParamDefs);
ParamBlockDesc2 optimizationParamsDesc(optimizationParamsBlock, &vantorShadowClassDesc,
                                       optimizationParamDefs);
