// The engine's context of one traced ray: how much the ray still contributes to the picture.
#pragma once

class RaytraceContext {
 public:
  float GetRayContribution() const { return rayContribution; }
  void SetRayContribution(float contribution) { rayContribution = contribution; }
  // Rays whose contribution falls below the cutoff are not traced further.
  void SetRayContributionCutoff(float cutoff) { rayContributionCutoff = cutoff; }
  // The node that the last ray hit.
  int LastNodeID() const { return lastNodeId; }

 private:
  float rayContribution = 1.0f;
  float rayContributionCutoff = 0.0f;
  int lastNodeId = -1;
};
