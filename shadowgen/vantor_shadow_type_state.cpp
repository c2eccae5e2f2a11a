/*
 * Maps reference indices 0 to 2 onto the three pointers for reading and writing, so both switches
 * must keep the same numbering.
 */
#include "shadowgen/vantor_shadow_type_state.h"

ReferenceTarget* VantorShadowTypeState::GetReference(int i) {
  switch (i) {
    case 0:
      return mainParamBlock;
    case 1:
      return optimizationParamBlock;
    case 2:
      return rayEngine;
    default:
      return nullptr;
  }
}

void VantorShadowTypeState::SetReference(int i, ReferenceTarget* target) {
  switch (i) {
    case 0:
      // The cast is unchecked: index 0 needs a target that really is a parameter block.
      mainParamBlock = static_cast<IParamBlock2*>(target);
      break;
    case 1:
      optimizationParamBlock = static_cast<IParamBlock2*>(target);
      break;
    case 2:
      rayEngine = static_cast<VantorEngine*>(target);
      break;
    default:
      break;
  }
}
