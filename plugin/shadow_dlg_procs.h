// The procedures of the two rollouts: they fill the mode list and re-apply the enable rules
// when the settings they depend on change.
#pragma once

#include "host/param_map.h"

class VantorShadParam;

// Fills the mode list of the "Area Shadows" rollout with the five mode names, in the order of
// their values, and selects mode.
void FillModeList(HWND rollout, int mode);

// "Area Shadows". It reaches the shadow type only through its dialog, whose pointer the shadow
// type clears when it is destroyed first, so a procedure outliving its shadow type never
// touches freed memory.
class ShadowDlgProc : public ParamMap2UserDlgProc {
 public:
  explicit ShadowDlgProc(VantorShadParam* dialog) : dialog(dialog) {}

  using ParamMap2UserDlgProc::Update;
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                  LPARAM lParam) override;
  void DeleteThis() override { delete this; }
  // The map has shown the block's values again: the enable rules follow the mode shown.
  void Update(TimeValue t, Interval& valid, IParamMap2* map) override;

 private:
  // 1 unless the shadow type forbids editing its light's dimensions.
  int DimensionsEnabled() const;

  VantorShadParam* dialog;
};

// "Optimizations".
class ShadowDlgProc2 : public ParamMap2UserDlgProc {
 public:
  using ParamMap2UserDlgProc::Update;
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                  LPARAM lParam) override;
  void DeleteThis() override { delete this; }
  void Update(TimeValue t, Interval& valid, IParamMap2* map) override;
};
