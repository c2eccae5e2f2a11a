#include "shadowgen/shadow_pb_accessor.h"

#include "shadowgen/area_shadow_params.h"
#include "shadowgen/vantor_shadow_type_state.h"

ShadowPBAccessor shadowPBAccessor;

void ShadowPBAccessor::Set(PB2Value&, ReferenceMaker* owner, ParamID id, int, TimeValue t) {
  if (id != kTwoSidedShadowsParam || owner == nullptr) return;
  auto* shadowType = static_cast<VantorShadowTypeState*>(owner);
  int twoSided = 0;
  Interval valid;  // starts empty; not consulted
  shadowType->mainParamBlock->GetValue(kTwoSidedShadowsParam, t, twoSided, valid, 0);
  shadowType->twoSided = twoSided;
}
