#include "plugin/vantor_shadow_type.h"

#include "plugin/module_objects.h"
#include "plugin/rollout_controls.h"
#include "plugin/vantor_shad_param.h"
#include "shadowgen/area_shadow_params.h"

VantorShadowType* VantorShadowType::Create() {
  auto* shadowType = new VantorShadowType;
  if (shadowType == nullptr) return nullptr;
  vantorShadowClassDesc.MakeAutoParamBlocks(shadowType);
  shadowType->ReplaceReference(2, NewRayEngine(), 1);
  shadowType->twoSided = 0;
  shadowType->dimensionsEnabled = 1;
  if (shadowType->mainParamBlock == nullptr || shadowType->optimizationParamBlock == nullptr ||
      shadowType->rayEngine == nullptr) {
    shadowType->DeleteThis();
    return nullptr;
  }
  return shadowType;
}

VantorShadowType::~VantorShadowType() {
  if (paramDialog != nullptr) paramDialog->shadowType = nullptr;
}

BaseInterface* VantorShadowType::GetInterface(Interface_ID id) {
  if (id == AREA_SHADOW_TYPE_INTERFACE_ID) return static_cast<IAreaShadowType*>(this);
  return VantorShadowTypeState::GetInterface(id);
}

void VantorShadowType::DeleteThis() {
  DeleteAllRefs();
  delete this;
}

CStr VantorShadowType::SubAnimName(int i) {
  switch (i) {
    case 0:
      return "Area Shadow";
    case 1:
      return "Optimizations";
    default:
      return CStr();
  }
}

IParamBlock2* VantorShadowType::ParamBlockAt(int i) {
  switch (i) {
    case 0:
      return mainParamBlock;
    case 1:
      return optimizationParamBlock;
    default:
      return nullptr;
  }
}

IParamBlock2* VantorShadowType::ParamBlockById(short id) {
  switch (id) {
    case kAreaShadowParamsBlock:
      return mainParamBlock;
    case kOptimizationParamsBlock:
      return optimizationParamBlock;
    default:
      return nullptr;
  }
}

ReferenceTarget* VantorShadowType::Clone(RemapDir& remap) {
  VantorShadowType* clone = Create();
  if (clone == nullptr) return nullptr;
  ReferenceTarget* mainClone = remap.CloneRef(mainParamBlock);
  ReferenceTarget* optimizationClone = remap.CloneRef(optimizationParamBlock);
  if (mainClone == nullptr || optimizationClone == nullptr) {
    if (mainClone != nullptr) mainClone->DeleteThis();
    if (optimizationClone != nullptr) optimizationClone->DeleteThis();
    clone->DeleteThis();
    return nullptr;
  }
  clone->ReplaceReference(0, mainClone, 1);
  clone->ReplaceReference(1, optimizationClone, 1);
  clone->twoSided = twoSided;
  BaseClone(this, clone, remap);
  return clone;
}

RefResult VantorShadowType::OnReferenceMessage(Interval, ReferenceTarget*, PartID&,
                                               RefMessage message) {
  if (message != REFMSG_REFRESH_UI) return REF_SUCCEED;
  areaShadowParamsDesc.InvalidateUI();
  optimizationParamsDesc.InvalidateUI();
  for (IParamBlock2* block : {mainParamBlock, optimizationParamBlock}) {
    if (block == nullptr) continue;
    if (IParamMap2* map = block->GetMap(0)) map->Invalidate();
  }
  return REF_SUCCEED;
}

ShadowParamDlg* VantorShadowType::CreateParamDialog(Interface* ip) {
  paramDialog = new VantorShadParam(this, ip);
  return paramDialog;
}

ShadowGenerator* VantorShadowType::CreateGenerator(LightObject* light, LightRenderDesc* desc,
                                                   std::uint32_t flags) {
  return new VantorShadowGen(this, light, desc, flags);
}

AreaShadowGenerator* VantorShadowType::CreateAreaGenerator(LightObject* light,
                                                           LightRenderDesc* desc,
                                                           std::uint32_t flags) {
  return new VantorShadowGen(this, light, desc, flags);
}

void VantorShadowType::SetDimensionsEnabled(bool enabled) {
  dimensionsEnabled = enabled ? 1 : 0;
  VantorShadParam* dialog = paramDialog;
  if (dialog == nullptr || dialog->shadowType == nullptr || dialog->mainMap == nullptr) return;
  IParamBlock2* block = dialog->mainMap->GetParamBlock();
  if (block == nullptr) return;
  const int mode = block->GetInt(kShadowModeParam, 0, 0);
  UpdateModeControls(mode, dimensionsEnabled, dialog->mainMap, dialog->mainMap->GetHWnd());
}
