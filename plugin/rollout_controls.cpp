/*
 * Enables or disables a rollout's controls: each update function packs its arguments into a
 * RuleSettings, and ApplyRules tests the rollout's table of rules against it.
 */
#include "plugin/rollout_controls.h"

#include "shadowgen/rollout_rules.h"

namespace {

// Enables each control of the rollout as the rollout's rules say for the settings.
void ApplyRules(const RolloutRules& rules, const RuleSettings& settings, IParamMap2* map,
                HWND window) {
  for (const ParamRule& rule : rules.paramRules)
    map->Enable(rule.param, RuleHolds(rule.rule, settings));
  // These rules name dialog items, so they act on the window and not through the map.
  for (const ItemRule& rule : rules.itemRules)
    EnableWindow(GetDlgItem(window, rule.item), RuleHolds(rule.rule, settings));
}

}  // namespace

void UpdateModeControls(int mode, int dimensions, IParamMap2* map, HWND window) {
  // Settings not named here keep the defaults of RuleSettings.
  ApplyRules(areaShadowsRules, {.mode = mode, .dimensionsEnabled = dimensions != 0}, map, window);
}

void UpdateOptimizationControls(int skipCoplanar, int transparent, IParamMap2* map, HWND window) {
  ApplyRules(optimizationsRules,
             {.transparent = transparent != 0, .skipCoplanar = skipCoplanar != 0}, map, window);
}
