#include "shadowgen/shadow_pb_accessor.h"

#include "shadowgen/area_shadow_params.h"
#include "shadowgen/vantor_shadow_type_state.h"

ShadowPBAccessor shadowPBAccessor;

void ShadowPBAccessor::Set(PB2Value&, ReferenceMaker* owner, ParamID id, int, TimeValue t) {
  if (id != kTwoSidedShadowsParam) return;
  // The block's first maker is not always an area shadow type, nor one that still holds its
  // main block.
  auto* shadowType = dynamic_cast<VantorShadowTypeState*>(owner);
  if (shadowType == nullptr || shadowType->mainParamBlock == nullptr) return;
  int twoSided = 0;
  Interval valid;  // starts empty; not consulted
  shadowType->mainParamBlock->GetValue(kTwoSidedShadowsParam, t, twoSided, valid, 0);
  shadowType->twoSided = twoSided;
}
