// The enable rules of the shadow type's two rollouts, as data: which controls apply to the
// current settings. The Win32 rollouts and the renderer's page in the browser both read these
// tables, so that a control is greyed out in one exactly when it is in the other.
#pragma once

#include <span>

#include "shadowgen/area_shadow_params.h"

enum class EnableRule {
  Always,
  AreaModes,     // the mode is not Simple
  Dimensions,    // an area mode, while the light lets its dimensions be set
  Height,        // a volume mode (above Disc Light), while the dimensions can be set
  Transparent,   // transparent shadows are on
  SkipCoplanar,  // coplanar faces are skipped
};

// The settings that the rules read.
struct RuleSettings {
  int mode = RectangleLight;
  bool dimensionsEnabled = true;
  bool transparent = false;
  bool skipCoplanar = true;
};

constexpr bool RuleHolds(EnableRule rule, const RuleSettings& s) {
  switch (rule) {
    case EnableRule::Always:
      return true;
    case EnableRule::AreaModes:
      return s.mode != Simple;
    case EnableRule::Dimensions:
      return s.mode != Simple && s.dimensionsEnabled;
    case EnableRule::Height:
      return s.mode > DiscLight && s.dimensionsEnabled;
    case EnableRule::Transparent:
      return s.transparent;
    case EnableRule::SkipCoplanar:
      return s.skipCoplanar;
  }
  return false;
}

// Every control bound to the parameter follows the rule.
struct ParamRule {
  ParamID param;
  EnableRule rule;
};

// A control of the dialog that no parameter is bound to: a label or a group box.
struct ItemRule {
  int item;
  EnableRule rule;
};

// One rollout's rules; its other controls are always enabled.
struct RolloutRules {
  std::span<const ParamRule> paramRules;
  std::span<const ItemRule> itemRules;
};

namespace rollout_tables {

inline constexpr ParamRule areaShadowsParams[] = {
    {kBlurParam, EnableRule::AreaModes},         {kJitterAmountParam, EnableRule::AreaModes},
    {kPass1Param, EnableRule::AreaModes},        {kPass2Param, EnableRule::AreaModes},
    {kShadowWidthParam, EnableRule::Dimensions}, {kShadowLengthParam, EnableRule::Dimensions},
    {kShadowHeightParam, EnableRule::Height},
};
inline constexpr ItemRule areaShadowsItems[] = {
    {IDC_ANTIALIASING_GROUP, EnableRule::AreaModes}, {IDC_SPREAD_LABEL, EnableRule::AreaModes},
    {IDC_JITTER_LABEL, EnableRule::AreaModes},       {IDC_INTEGRITY_LABEL, EnableRule::AreaModes},
    {IDC_QUALITY_LABEL, EnableRule::AreaModes},      {IDC_DIMENSIONS_GROUP, EnableRule::Dimensions},
    {IDC_LENGTH_LABEL, EnableRule::Dimensions},      {IDC_WIDTH_LABEL, EnableRule::Dimensions},
    {IDC_HEIGHT_LABEL, EnableRule::Height},
};
inline constexpr ParamRule optimizationsParams[] = {
    {kAAThresholdParam, EnableRule::Transparent},
    {kCoplanarThresholdParam, EnableRule::SkipCoplanar},
};
inline constexpr ItemRule optimizationsItems[] = {
    {IDC_AA_THRESHOLD_LABEL, EnableRule::Transparent},
    {IDC_COPLANAR_LABEL, EnableRule::SkipCoplanar},
};

}  // namespace rollout_tables

// "Area Shadows" (block 0, template 1015) and "Optimizations" (block 1, template 1016).
inline constexpr RolloutRules areaShadowsRules = {rollout_tables::areaShadowsParams,
                                                  rollout_tables::areaShadowsItems};
inline constexpr RolloutRules optimizationsRules = {rollout_tables::optimizationsParams,
                                                    rollout_tables::optimizationsItems};

// The rule of the parameter, Always when the rollout names none.
constexpr EnableRule ParamEnableRule(const RolloutRules& rules, ParamID param) {
  for (const ParamRule& r : rules.paramRules) {
    if (r.param == param) return r.rule;
  }
  return EnableRule::Always;
}

// The rule of a control of the rollout's dialog by id: its own, or that of the parameter of the
// rollout's block (params) bound to it.
constexpr EnableRule ControlEnableRule(const RolloutRules& rules, std::span<const ParamDef> params,
                                       int control) {
  for (const ItemRule& r : rules.itemRules) {
    if (r.item == control) return r.rule;
  }
  for (const ParamDef& def : params) {
    const ParamControl& c = def.control;
    if (c.editId == control || c.spinnerId == control || c.controlId == control)
      return ParamEnableRule(rules, def.id);
  }
  return EnableRule::Always;
}
