// The enabled state of every parameter of the two rollouts, as the rollouts' rule table gives it
// for the settings on the command line, as one line of JSON for the browser tests:
//
//   rule_states MODE TRANSPARENT SKIP_COPLANAR    {"shadow_Mode":true,"pass1":false,...}
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "shadowgen/rollout_rules.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: rule_states MODE TRANSPARENT SKIP_COPLANAR\n";
    return 2;
  }
  const RuleSettings settings{.mode = std::atoi(argv[1]),
                              .transparent = std::atoi(argv[2]) != 0,
                              .skipCoplanar = std::atoi(argv[3]) != 0};
  nlohmann::ordered_json states;
  for (const ParamDef& def : areaShadowParamDefs)
    states[def.internalName] = RuleHolds(ParamEnableRule(areaShadowsRules, def.id), settings);
  for (const ParamDef& def : optimizationParamDefs)
    states[def.internalName] = RuleHolds(ParamEnableRule(optimizationsRules, def.id), settings);
  std::cout << states.dump() << '\n';
  return 0;
}
