// The shadow type's parameter dialog: the "Area Shadows" and "Optimizations" rollouts in the
// light's command panel, each a host parameter map on one of the shadow type's blocks.
#pragma once

#include "host/param_map.h"
#include "host/shadow_bases.h"

class VantorShadowType;

class VantorShadParam final : public ShadowParamDlg {
 public:
  // Builds both rollouts for shadowType in hostInterface's command panel and applies the main
  // rollout's enable rules.
  VantorShadParam(VantorShadowType* shadowType, Interface* hostInterface);

  // Detaches from the shadow type, removes both rollouts and frees the dialog.
  void DeleteThis() override;

  VantorShadowType* shadowType;  // null once the shadow type is gone
  Interface* hostInterface;
  IParamMap2* mainMap;          // "Area Shadows", block 0
  IParamMap2* optimizationMap;  // "Optimizations", block 1
  // The shadow type's next open dialog: a shadow type may be shown in several command panels
  // at once, and it keeps them all in a list that starts at its paramDialog.
  VantorShadParam* nextDialog = nullptr;

 private:
  ~VantorShadParam() = default;
};
