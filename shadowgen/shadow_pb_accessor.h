// The one parameter accessor of the area shadow: it keeps the shadow type's copy of the
// two-sided setting in step with parameter twoSidedShadows.
#pragma once

#include "host/param_block.h"

class ShadowPBAccessor : public PBAccessor {
 public:
  // For twoSidedShadows only: reads the owner's stored value (not the one handed in) into its
  // twoSided field.
  void Set(PB2Value& value, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) override;
};

// The static instance that serves every shadow type.
extern ShadowPBAccessor shadowPBAccessor;
