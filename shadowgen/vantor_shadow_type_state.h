// The fields of the area shadow type, in their order, as its generators and its parameter
// accessor reach them, and its three references. The shadow type of the plug-in shell derives
// from this and adds the operations; nothing here knows the shell.
#pragma once

#include "engine/vantor_engine.h"
#include "host/param_block.h"
#include "host/shadow_bases.h"

class VantorShadParam;

class VantorShadowTypeState : public ShadowType {
 public:
  // References 0 to 2: the two parameter blocks and the engine.
  int NumRefs() override { return 3; }
  ReferenceTarget* GetReference(int i) override;

  IParamBlock2* mainParamBlock = nullptr;          // reference 0, "Area Shadow Params"
  IParamBlock2* optimizationParamBlock = nullptr;  // reference 1, "Optimization Params"
  VantorShadParam* paramDialog = nullptr;          // the last dialog opened of those on display
  VantorEngine* rayEngine = nullptr;               // reference 2
  int twoSided = 0;                                // copy of twoSidedShadows
  int dimensionsEnabled = 1;                       // the rollout may enable the dimensions

 protected:
  // Other indices are ignored.
  void SetReference(int i, ReferenceTarget* target) override;
};
