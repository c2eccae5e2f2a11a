/*
 * Creates, clones and destroys the shadow type and keeps its open dialogs in step with it. Create
 * supplies the blocks and the engine, and Clone starts from Create and then swaps in cloned
 * blocks. The open dialogs form a singly linked list from paramDialog through nextDialog:
 * CreateParamDialog adds to it, ForgetDialog removes from it and SetDimensionsEnabled walks it.
 * Either side may be destroyed first, so a released dialog takes itself off the list, and the
 * destructor clears the shadowType of those still on it.
 */
#include "plugin/vantor_shadow_type.h"

#include "plugin/module_objects.h"
#include "plugin/rollout_controls.h"
#include "plugin/vantor_shad_param.h"
#include "shadowgen/area_shadow_params.h"

namespace {

// The remap's clone of a block, and whether the clone operation in progress made it. A block
// reference that the host has cleared clones to a cleared reference.
struct BlockClone {
  ReferenceTarget* target;
  bool madeNow;
  bool failed;
};

BlockClone CloneBlock(RemapDir& remap, IParamBlock2* block) {
  // Looked up before CloneRef, which may add the mapping itself; asked afterwards, a fresh clone
  // could not be told from one shared with an earlier clone.
  const bool madeNow = remap.FindMapping(block) == nullptr;
  ReferenceTarget* target = remap.CloneRef(block);
  return {target, madeNow, block != nullptr && target == nullptr};
}

// A clone that failed leaves the remap as it found it: what it added is taken out and deleted,
// and what was there before (a block shared with an earlier clone) stays.
void UndoBlockClone(RemapDir& remap, IParamBlock2* block, const BlockClone& blockClone) {
  if (blockClone.target == nullptr || !blockClone.madeNow) return;
  // The mapping goes before the clone is deleted, so the remap is not left pointing to freed
  // memory.
  remap.RemoveMapping(block);
  blockClone.target->DeleteThis();
}

}  // namespace

VantorShadowType* VantorShadowType::Create() {
  auto* shadowType = new VantorShadowType;
  if (shadowType == nullptr) return nullptr;
  vantorShadowClassDesc.MakeAutoParamBlocks(shadowType);
  shadowType->ReplaceReference(2, NewRayEngine(), 1);
  shadowType->twoSided = 0;
  shadowType->dimensionsEnabled = 1;
  // Checked once after all three have been attempted; DeleteThis then releases whichever
  // references were made.
  if (shadowType->mainParamBlock == nullptr || shadowType->optimizationParamBlock == nullptr ||
      shadowType->rayEngine == nullptr) {
    shadowType->DeleteThis();
    return nullptr;
  }
  return shadowType;
}

VantorShadowType::~VantorShadowType() {
  while (paramDialog != nullptr) {
    VantorShadParam* dialog = paramDialog;
    // The list head moves on before the dialog's own link is cleared; the other way round the loop
    // would stop after one dialog. A null shadowType also makes the dialog's later DeleteThis skip
    // ForgetDialog.
    paramDialog = dialog->nextDialog;
    dialog->shadowType = nullptr;
    dialog->nextDialog = nullptr;
  }
}

BaseInterface* VantorShadowType::GetInterface(Interface_ID id) {
  // The cast selects the IAreaShadowType sub-object, whose address differs from that of the first
  // base.
  if (id == AREA_SHADOW_TYPE_INTERFACE_ID) return static_cast<IAreaShadowType*>(this);
  return VantorShadowTypeState::GetInterface(id);
}

void VantorShadowType::DeleteThis() {
  // The references are released while the object is still complete, before its destructor runs.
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

// Takes a block's own id, where ParamBlockAt takes its position; an unknown value gives null in
// both.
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
  const BlockClone mainClone = CloneBlock(remap, mainParamBlock);
  const BlockClone optimizationClone = CloneBlock(remap, optimizationParamBlock);
  // Both blocks are cloned before the new shadow type is touched. If the main block succeeds and
  // the optimization block fails, the main clone is taken back only if this call made it, and the
  // default-built shadow type is deleted.
  if (mainClone.failed || optimizationClone.failed) {
    UndoBlockClone(remap, mainParamBlock, mainClone);
    UndoBlockClone(remap, optimizationParamBlock, optimizationClone);
    clone->DeleteThis();
    return nullptr;
  }
  // Replaces the default blocks that Create made; a cleared reference here clears the clone's too.
  // The engine from Create stays, so the two shadow types do not share one.
  clone->ReplaceReference(0, mainClone.target, 1);
  clone->ReplaceReference(1, optimizationClone.target, 1);
  clone->twoSided = twoSided;
  BaseClone(this, clone, remap);
  return clone;
}

RefResult VantorShadowType::OnReferenceMessage(Interval, ReferenceTarget*, PartID&,
                                               RefMessage message) {
  if (message != REFMSG_REFRESH_UI) return REF_SUCCEED;
  areaShadowParamsDesc.InvalidateUI();
  optimizationParamsDesc.InvalidateUI();
  // A cleared block, or one that has no map at present, is passed over.
  for (IParamBlock2* block : {mainParamBlock, optimizationParamBlock}) {
    if (block == nullptr) continue;
    if (IParamMap2* map = block->GetMap(0)) map->Invalidate();
  }
  return REF_SUCCEED;
}

ShadowParamDlg* VantorShadowType::CreateParamDialog(Interface* ip) {
  auto* dialog = new VantorShadParam(this, ip);
  if (dialog == nullptr) return nullptr;
  // The new dialog becomes the head of the list. Its constructor has already applied
  // dimensionsEnabled, as SetDimensionsEnabled could not reach it before this point.
  dialog->nextDialog = paramDialog;
  paramDialog = dialog;
  return dialog;
}

void VantorShadowType::ForgetDialog(VantorShadParam* dialog) {
  // link addresses the pointer that leads to the current dialog, first paramDialog and then each
  // nextDialog, so removing the head needs no special case. With A, B and C listed, forgetting B
  // makes A's nextDialog C. A dialog that is not listed changes nothing.
  for (VantorShadParam** link = &paramDialog; *link != nullptr; link = &(*link)->nextDialog) {
    if (*link != dialog) continue;
    *link = dialog->nextDialog;
    dialog->nextDialog = nullptr;
    return;
  }
}

ShadowGenerator* VantorShadowType::CreateGenerator(LightObject* light, LightRenderDesc* desc,
                                                   std::uint32_t flags) {
  return new VantorShadowGen(this, light, desc, flags);
}

// Makes the same generator as CreateGenerator, returned through the other interface.
AreaShadowGenerator* VantorShadowType::CreateAreaGenerator(LightObject* light,
                                                           LightRenderDesc* desc,
                                                           std::uint32_t flags) {
  return new VantorShadowGen(this, light, desc, flags);
}

void VantorShadowType::SetDimensionsEnabled(bool enabled) {
  // Stored before the walk, so the dialog procedures, which read the flag through their dialog,
  // also see the new value from here on.
  dimensionsEnabled = enabled ? 1 : 0;
  for (VantorShadParam* dialog = paramDialog; dialog != nullptr; dialog = dialog->nextDialog) {
    if (dialog->mainMap == nullptr) continue;
    IParamBlock2* block = dialog->mainMap->GetParamBlock();
    if (block == nullptr) continue;
    const int mode = block->GetInt(kShadowModeParam, 0, 0);
    UpdateModeControls(mode, dimensionsEnabled, dialog->mainMap, dialog->mainMap->GetHWnd());
  }
}
