// The rollouts' rule table against what a user expects of the two rollouts: the sampling
// controls for the area modes, the dimensions while they can be set, the height for the volume
// modes, and each threshold with its option.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "shadowgen/rollout_rules.h"

namespace {

struct Case {
  RuleSettings settings;
  std::set<ParamID> disabled;  // every other parameter of the two blocks is enabled
};

TEST(RolloutRulesTest, EachSettingEnablesTheControlsThatApplyToIt) {
  const Case cases[] = {
      {{.mode = Simple},
       {kBlurParam, kJitterAmountParam, kPass1Param, kPass2Param, kShadowWidthParam,
        kShadowLengthParam, kShadowHeightParam, kAAThresholdParam}},
      {{.mode = RectangleLight}, {kShadowHeightParam, kAAThresholdParam}},
      {{.mode = DiscLight}, {kShadowHeightParam, kAAThresholdParam}},
      {{.mode = BoxLight}, {kAAThresholdParam}},
      {{.mode = SphereLight}, {kAAThresholdParam}},
      {{.mode = BoxLight, .dimensionsEnabled = false},
       {kShadowWidthParam, kShadowLengthParam, kShadowHeightParam, kAAThresholdParam}},
      {{.mode = BoxLight, .transparent = true}, {}},
      {{.mode = BoxLight, .skipCoplanar = false}, {kAAThresholdParam, kCoplanarThresholdParam}},
  };
  for (const Case& c : cases) {
    for (const ParamDef& def : areaShadowParamDefs) {
      EXPECT_EQ(RuleHolds(ParamEnableRule(areaShadowsRules, def.id), c.settings),
                !c.disabled.contains(def.id))
          << def.internalName << ", mode " << c.settings.mode;
    }
    for (const ParamDef& def : optimizationParamDefs) {
      EXPECT_EQ(RuleHolds(ParamEnableRule(optimizationsRules, def.id), c.settings),
                !c.disabled.contains(def.id))
          << def.internalName << ", transparent " << c.settings.transparent << ", skip "
          << c.settings.skipCoplanar;
    }
  }
}

// A label or group box follows the parameter whose controls it stands beside.
TEST(RolloutRulesTest, LabelsFollowTheirParameters) {
  const std::pair<int, int> labelled[] = {{IDC_INTEGRITY_LABEL, IDC_INTEGRITY_EDIT},
                                          {IDC_HEIGHT_LABEL, IDC_HEIGHT_EDIT},
                                          {IDC_WIDTH_LABEL, IDC_WIDTH_SPIN},
                                          {IDC_DIMENSIONS_GROUP, IDC_LENGTH_EDIT}};
  for (auto [label, control] : labelled) {
    EXPECT_EQ(ControlEnableRule(areaShadowsRules, areaShadowParamDefs, label),
              ControlEnableRule(areaShadowsRules, areaShadowParamDefs, control))
        << "control " << label;
  }
  EXPECT_EQ(ControlEnableRule(optimizationsRules, optimizationParamDefs, IDC_COPLANAR_LABEL),
            ControlEnableRule(optimizationsRules, optimizationParamDefs, IDC_COPLANAR_EDIT));
}

}  // namespace
