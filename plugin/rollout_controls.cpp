#include "plugin/rollout_controls.h"

#include "shadowgen/area_shadow_params.h"

namespace {

void EnableItem(HWND window, int id, bool on) {
  EnableWindow(GetDlgItem(window, id), on);
}

}  // namespace

void UpdateModeControls(int mode, int dimensions, IParamMap2* map, HWND window) {
  const bool on = mode != Simple;
  const bool dimensionsOn = on && dimensions;
  const bool heightOn = mode > DiscLight && dimensions;

  EnableItem(window, IDC_ANTIALIASING_GROUP, on);
  map->Enable(kBlurParam, on);
  EnableItem(window, IDC_SPREAD_LABEL, on);
  map->Enable(kJitterAmountParam, on);
  EnableItem(window, IDC_JITTER_LABEL, on);
  map->Enable(kPass1Param, on);
  EnableItem(window, IDC_INTEGRITY_LABEL, on);
  map->Enable(kPass2Param, on);
  EnableItem(window, IDC_QUALITY_LABEL, on);

  EnableItem(window, IDC_DIMENSIONS_GROUP, dimensionsOn);
  EnableItem(window, IDC_LENGTH_LABEL, dimensionsOn);
  EnableItem(window, IDC_WIDTH_LABEL, dimensionsOn);
  map->Enable(kShadowWidthParam, dimensionsOn);
  map->Enable(kShadowLengthParam, dimensionsOn);

  EnableItem(window, IDC_HEIGHT_LABEL, heightOn);
  map->Enable(kShadowHeightParam, heightOn);
}

void UpdateOptimizationControls(int skipCoplanar, int transparent, IParamMap2* map, HWND window) {
  map->Enable(kAAThresholdParam, transparent != 0);
  EnableItem(window, IDC_AA_THRESHOLD_LABEL, transparent != 0);
  EnableItem(window, IDC_COPLANAR_LABEL, skipCoplanar != 0);
  map->Enable(kCoplanarThresholdParam, skipCoplanar != 0);
}
