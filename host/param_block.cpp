#include "host/param_block.h"

#include <algorithm>
#include <cstring>

#include "host/class_desc.h"
#include "host/param_map.h"

ParamBlockDesc2::ParamBlockDesc2(const BlockDef& block, ClassDesc2* classDesc,
                                 std::span<const ParamDef> params)
    : block(block), classDesc(classDesc), params(params.begin(), params.end()) {
  if (classDesc != nullptr) classDesc->AddParamBlockDesc(this);
}

const ParamDef* ParamBlockDesc2::GetParamDef(ParamID id) const {
  for (const ParamDef& def : params) {
    if (def.id == id) return &def;
  }
  return nullptr;
}

const ParamDef* ParamBlockDesc2::FindParamDef(const char* name) const {
  for (const ParamDef& def : params) {
    if (std::strcmp(def.internalName, name) == 0) return &def;
  }
  return nullptr;
}

void ParamBlockDesc2::InvalidateUI() {
  // A refresh runs user procedures, so the list is copied before any of them runs.
  std::vector<IParamMap2*> shown;
  for (IParamBlock2* block : displayedBlocks) {
    for (const auto& [id, map] : block->maps) {
      shown.push_back(map);
    }
  }
  for (IParamMap2* map : shown) {
    map->Invalidate();
  }
}

IParamBlock2* IParamBlock2::Create(ParamBlockDesc2* desc) {
  return new IParamBlock2(desc);
}

IParamBlock2::IParamBlock2(ParamBlockDesc2* desc) : desc(desc) {
  values.reserve(desc->Params().size());
  for (const ParamDef& def : desc->Params()) {
    const ParamDefault& d = def.defaultValue;
    values.push_back({d.i, static_cast<float>(d.f), d.c});
  }
}

IParamBlock2::~IParamBlock2() {
  std::vector<ShownBy> shown;
  shown.swap(maps);
  std::erase(desc->displayedBlocks, this);
  for (const auto& [id, map] : shown) {
    map->SetParamBlock(nullptr);
  }
}

IParamMap2* IParamBlock2::GetMap(MapID mapId) const {
  for (const auto& [id, map] : maps) {
    if (id == mapId) return map;
  }
  return nullptr;
}

void IParamBlock2::AddMap(IParamMap2* map, MapID mapId) {
  if (std::ranges::find(maps, map, &ShownBy::map) != maps.end()) return;
  if (maps.empty()) desc->displayedBlocks.push_back(this);
  maps.push_back({mapId, map});
}

void IParamBlock2::RemoveMap(IParamMap2* map) {
  if (std::erase_if(maps, [map](const ShownBy& shown) { return shown.map == map; }) == 0) return;
  if (maps.empty()) std::erase(desc->displayedBlocks, this);
}

PB2Value* IParamBlock2::Find(ParamID id, std::initializer_list<ParamType> types) {
  const auto params = desc->Params();
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].id != id) continue;
    for (ParamType type : types) {
      if (params[i].type == type) return &values[i];
    }
    return nullptr;
  }
  return nullptr;
}

bool IParamBlock2::GetValue(ParamID id, TimeValue, int& value, Interval& valid, int) {
  const PB2Value* stored = Find(id, {TYPE_INT, TYPE_BOOL});
  if (stored == nullptr) return false;
  value = stored->i;
  valid &= FOREVER;
  return true;
}

bool IParamBlock2::GetValue(ParamID id, TimeValue, float& value, Interval& valid, int) {
  const PB2Value* stored = Find(id, {TYPE_FLOAT, TYPE_WORLD});
  if (stored == nullptr) return false;
  value = stored->f;
  valid &= FOREVER;
  return true;
}

bool IParamBlock2::GetValue(ParamID id, TimeValue, Color& value, Interval& valid, int) {
  const PB2Value* stored = Find(id, {TYPE_RGBA});
  if (stored == nullptr) return false;
  value = stored->c;
  valid &= FOREVER;
  return true;
}

int IParamBlock2::GetInt(ParamID id, TimeValue t, int tabIndex) {
  int value = 0;
  Interval valid = FOREVER;
  GetValue(id, t, value, valid, tabIndex);
  return value;
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, int value, int tabIndex) {
  PB2Value* stored = Find(id, {TYPE_INT, TYPE_BOOL});
  if (stored == nullptr) return false;
  stored->i = value;
  RunSetHook(id, *stored, tabIndex, t);
  return true;
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, float value, int tabIndex) {
  PB2Value* stored = Find(id, {TYPE_FLOAT, TYPE_WORLD});
  if (stored == nullptr) return false;
  stored->f = value;
  RunSetHook(id, *stored, tabIndex, t);
  return true;
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, const Color& value, int tabIndex) {
  PB2Value* stored = Find(id, {TYPE_RGBA});
  if (stored == nullptr) return false;
  stored->c = value;
  RunSetHook(id, *stored, tabIndex, t);
  return true;
}

// The host stores the new value first, so a hook that reads the block sees it.
void IParamBlock2::RunSetHook(ParamID id, PB2Value value, int tabIndex, TimeValue t) {
  PBAccessor* accessor = desc->GetParamDef(id)->accessor;
  if (accessor == nullptr) return;
  ReferenceMaker* owner = DependentCount() > 0 ? Dependent(0) : nullptr;
  accessor->Set(value, owner, id, tabIndex, t);
}

ReferenceTarget* IParamBlock2::Clone(RemapDir& remap) {
  IParamBlock2* clone = Create(desc);
  if (clone == nullptr) return nullptr;
  clone->values = values;
  BaseClone(this, clone, remap);
  return clone;
}
