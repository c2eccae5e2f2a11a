// The "Area Shadows" shadow type: what the host attaches to a light. It owns the two parameter
// blocks and one ray-trace engine as references 0 to 2, and makes the light's generators.
#pragma once

#include "host/shadow_bases.h"
#include "shadowgen/vantor_shadow_gen.h"
#include "shadowgen/vantor_shadow_type_state.h"

inline constexpr Class_ID AREA_SHADOW_CLASS_ID(0x1721305e, 0x689452a1);

class VantorShadowType : public VantorShadowTypeState, public IAreaShadowType {
 public:
  // Both bases live on the host heap; the shadow type uses the first one's operators.
  using VantorShadowTypeState::operator new;
  using VantorShadowTypeState::operator delete;

  // A new shadow type with default blocks and an engine of its own; null when the host heap
  // cannot supply the object, its blocks or its engine.
  static VantorShadowType* Create();

  // InterfaceServer: the IAreaShadowType sub-object for its id, from either sub-object.
  BaseInterface* GetInterface(Interface_ID id) override;

  // Animatable.
  Class_ID ClassID() override { return AREA_SHADOW_CLASS_ID; }
  void DeleteThis() override;
  int SubAnimCount() override { return 2; }
  Animatable* SubAnimAt(int i) override { return ParamBlockAt(i); }
  CStr SubAnimName(int i) override;
  int ParamBlockCount() override { return 2; }
  IParamBlock2* ParamBlockAt(int i) override;
  IParamBlock2* ParamBlockById(short id) override;

  // ReferenceTarget.
  // A new shadow type with clones of this one's blocks (a cleared block reference stays cleared)
  // and an engine of its own; null, with nothing changed, when it cannot be made.
  ReferenceTarget* Clone(RemapDir& remap) override;

  // Only message REFMSG_REFRESH_UI has an effect: the open rollouts show the current values.
  RefResult OnReferenceMessage(Interval changeInterval, ReferenceTarget* target, PartID& part,
                               RefMessage message) override;

  // ShadowType and IAreaShadowType.
  // A dialog of its own for every call: the shadow type keeps each open one in its list, from
  // which the dialog's release takes it again.
  ShadowParamDlg* CreateParamDialog(Interface* ip) override;
  void ForgetDialog(VantorShadParam* dialog);
  ShadowGenerator* CreateGenerator(LightObject* light, LightRenderDesc* desc,
                                   std::uint32_t flags) override;
  AreaShadowGenerator* CreateAreaGenerator(LightObject* light, LightRenderDesc* desc,
                                           std::uint32_t flags) override;
  // Answers yes, where the host's default is no.
  int HostYesNoQuery() override { return 1; }
  // Stores the flag and re-applies the enable rules at once in every open main rollout.
  void SetDimensionsEnabled(bool enabled) override;
  // The host's value queries of IAreaShadowType answer 0.0, and its operations do nothing.
  float HostValue1() override { return 0.0f; }
  void HostOperation1() override {}
  float HostValue2() override { return 0.0f; }
  void HostOperation2() override {}

 private:
  VantorShadowType() = default;
  // Leaves every open dialog without a shadow type rather than pointing to freed memory.
  ~VantorShadowType() override;
};
