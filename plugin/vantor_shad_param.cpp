#include "plugin/vantor_shad_param.h"

#include "plugin/resource_text.h"
#include "plugin/rollout_controls.h"
#include "plugin/shadow_dlg_procs.h"
#include "plugin/vantor_shadow_type.h"
#include "shadowgen/area_shadow_params.h"

namespace {

// Rollout flags and category, as the host expects them of a shadow's rollouts.
constexpr DWORD kRolloutFlags = 1;
constexpr int kRolloutCategory = 4000;

IParamMap2* CreateRollout(IParamBlock2* block, Interface* ip, int dialogTemplate, int titleId) {
  return CreateCPParamMap2(0, block, ip, ModuleInstance(), dialogTemplate,
                           LoadResourceText(titleId), kRolloutFlags, nullptr, nullptr,
                           kRolloutCategory);
}

}  // namespace

VantorShadParam::VantorShadParam(VantorShadowType* shadowType, Interface* hostInterface)
    : shadowType(shadowType), hostInterface(hostInterface) {
  mainMap =
      CreateRollout(shadowType->mainParamBlock, hostInterface, IDD_AREA_SHADOWS, IDS_AREA_SHADOWS);
  optimizationMap = CreateRollout(shadowType->optimizationParamBlock, hostInterface,
                                  IDD_OPTIMIZATIONS, IDS_OPTIMIZATIONS);
  // A rollout the host could not make gets no procedure.
  if (mainMap != nullptr) mainMap->SetUserDlgProc(new ShadowDlgProc(this));
  if (optimizationMap != nullptr) optimizationMap->SetUserDlgProc(new ShadowDlgProc2);
  if (mainMap == nullptr) return;

  IParamBlock2* block = mainMap->GetParamBlock();
  const int mode = block != nullptr ? block->GetInt(kShadowModeParam, 0, 0) : Simple;
  // The procedure fills the mode list; without one the list would stay empty.
  if (mainMap->GetUserDlgProc() == nullptr) FillModeList(mainMap->GetHWnd(), mode);
  if (block != nullptr) {
    UpdateModeControls(mode, shadowType->dimensionsEnabled, mainMap, mainMap->GetHWnd());
  }
}

void VantorShadParam::DeleteThis() {
  if (shadowType != nullptr) shadowType->ForgetDialog(this);
  if (optimizationMap != nullptr) DestroyCPParamMap2(optimizationMap);
  if (mainMap != nullptr) DestroyCPParamMap2(mainMap);
  delete this;
}
