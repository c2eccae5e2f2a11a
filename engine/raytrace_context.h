// The engine's context of one traced ray: how much the ray still contributes to the picture.
#pragma once

#include "engine/engine_api.h"

class RaytraceContext {
 public:
  ENGINE_EXPORTED_INLINE float GetRayContribution() const { return rayContribution; }
  ENGINE_EXPORTED_INLINE void SetRayContribution(float contribution) {
    rayContribution = contribution;
  }
  // Rays whose contribution falls below the cutoff are not traced further.
  ENGINE_EXPORTED_INLINE void SetRayContributionCutoff(float cutoff) {
    rayContributionCutoff = cutoff;
  }
  // The node that the last ray hit.
  ENGINE_EXPORTED_INLINE int LastNodeID() const { return lastNodeId; }

 private:
  float rayContribution = 1.0f;
  float rayContributionCutoff = 0.0f;
  int lastNodeId = -1;
};
