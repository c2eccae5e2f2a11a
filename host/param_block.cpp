#include "host/param_block.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

namespace {

// Two values are the same when their bits are: a float track from -0 to +0 is not still.
bool Same(int a, int b) {
  return a == b;
}
bool Same(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool Same(const Color& a, const Color& b) {
  return Same(a.r, b.r) && Same(a.g, b.g) && Same(a.b, b.b);
}

// a + (b - a) * u, each step rounded to single precision.
float Lerp(float a, float b, float u) {
  return a + (b - a) * u;
}
Color Lerp(const Color& a, const Color& b, float u) {
  return Color(Lerp(a.r, b.r, u), Lerp(a.g, b.g, u), Lerp(a.b, b.b, u));
}
int Lerp(int a, int b, float u) {
  return static_cast<int>(std::lround(Lerp(static_cast<float>(a), static_cast<float>(b), u)));
}

enum class Between { Linear, Step };

// The value of keys at time t; valid is narrowed to the stretch around t over which the value
// read stays the same. Keys of one value in a row make one stretch, which runs on forever past
// the first or the last key. A step value holds up to the tick before the next key; a linear one
// that changes between two keys is the same only at t itself.
template <typename T>
T ValueAt(const std::vector<ParamKey<T>>& keys, TimeValue t, Between between, Interval& valid) {
  const auto next = std::ranges::upper_bound(keys, t, {}, &ParamKey<T>::time);
  std::size_t anchor = 0;  // the key whose value is read: the last at or before t, else the first
  if (next != keys.begin()) {
    anchor = static_cast<std::size_t>(next - keys.begin()) - 1;
    const ParamKey<T>& before = keys[anchor];
    if (between == Between::Linear && next != keys.end() && before.time != t &&
        !Same(before.value, next->value)) {
      // The span is taken in 64 bits, as keys may lie further apart than a TimeValue reaches.
      const std::int64_t span = std::int64_t{next->time} - before.time;
      const float u = static_cast<float>(std::int64_t{t} - before.time) / static_cast<float>(span);
      valid &= Interval(t, t);
      return Lerp(before.value, next->value, u);
    }
  }
  const T& value = keys[anchor].value;
  std::size_t first = anchor, last = anchor;
  while (first > 0 && Same(keys[first - 1].value, value)) {
    --first;
  }
  while (last + 1 < keys.size() && Same(keys[last + 1].value, value)) {
    ++last;
  }
  const TimeValue start = first == 0 ? TIME_NegInfinity : keys[first].time;
  TimeValue end = TIME_PosInfinity;
  if (last + 1 < keys.size()) {
    end = between == Between::Step ? keys[last + 1].time - 1 : keys[last].time;
  }
  valid &= Interval(start, end);
  return value;
}

// The value of a parameter at time t: its keys if it has keys of type T, else its still value.
template <typename T>
T Read(const T& still, const auto& keyList, TimeValue t, Between between, Interval& valid) {
  const auto* keys = std::get_if<std::vector<ParamKey<T>>>(&keyList);
  return keys != nullptr ? ValueAt(*keys, t, between, valid) : still;
}

template <typename T>
KeysResult CheckKeys(const ParamDef* def, bool typeMatches, std::span<const ParamKey<T>> keys) {
  if (def == nullptr) return {.status = KeysResult::UnknownParameter};
  if (!typeMatches) return {.status = KeysResult::WrongType};
  if ((def->flags & P_ANIMATABLE) == 0) return {.status = KeysResult::NotAnimatable};
  if (keys.empty()) return {.status = KeysResult::NoKeys};
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].time < keys[i - 1].time) return {.status = KeysResult::OutOfOrder, .index = i};
    if (keys[i].time == keys[i - 1].time) return {.status = KeysResult::SameTime, .index = i};
  }
  return {};
}

}  // namespace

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
  slots.reserve(desc->Params().size());
  for (const ParamDef& def : desc->Params()) {
    const ParamDefault& d = def.defaultValue;
    slots.push_back({.value = {d.i, static_cast<float>(d.f), d.c}, .keys = {}});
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

IParamBlock2::Slot* IParamBlock2::Find(ParamID id, std::initializer_list<ParamType> types) {
  const auto params = desc->Params();
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].id != id) continue;
    for (ParamType type : types) {
      if (params[i].type == type) return &slots[i];
    }
    return nullptr;
  }
  return nullptr;
}

bool IParamBlock2::HasKeys(ParamID id) const {
  const auto params = desc->Params();
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].id == id) return !std::holds_alternative<std::monostate>(slots[i].keys);
  }
  return false;
}

bool IParamBlock2::GetValue(ParamID id, TimeValue t, int& value, Interval& valid, int) {
  const Slot* slot = Find(id, {TYPE_INT, TYPE_BOOL});
  if (slot == nullptr) return false;
  const bool boolean = desc->GetParamDef(id)->type == TYPE_BOOL;
  value = Read(slot->value.i, slot->keys, t, boolean ? Between::Step : Between::Linear, valid);
  return true;
}

bool IParamBlock2::GetValue(ParamID id, TimeValue t, float& value, Interval& valid, int) {
  const Slot* slot = Find(id, {TYPE_FLOAT, TYPE_WORLD});
  if (slot == nullptr) return false;
  value = Read(slot->value.f, slot->keys, t, Between::Linear, valid);
  return true;
}

bool IParamBlock2::GetValue(ParamID id, TimeValue t, Color& value, Interval& valid, int) {
  const Slot* slot = Find(id, {TYPE_RGBA});
  if (slot == nullptr) return false;
  value = Read(slot->value.c, slot->keys, t, Between::Linear, valid);
  return true;
}

int IParamBlock2::GetInt(ParamID id, TimeValue t, int tabIndex) {
  int value = 0;
  Interval valid = FOREVER;
  GetValue(id, t, value, valid, tabIndex);
  return value;
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, int value, int tabIndex) {
  Slot* slot = Find(id, {TYPE_INT, TYPE_BOOL});
  if (slot == nullptr) return false;
  slot->value.i = value;
  slot->keys = std::monostate();
  RunSetHook(id, slot->value, tabIndex, t);
  return true;
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, float value, int tabIndex) {
  Slot* slot = Find(id, {TYPE_FLOAT, TYPE_WORLD});
  if (slot == nullptr) return false;
  slot->value.f = value;
  slot->keys = std::monostate();
  RunSetHook(id, slot->value, tabIndex, t);
  return true;
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, const Color& value, int tabIndex) {
  Slot* slot = Find(id, {TYPE_RGBA});
  if (slot == nullptr) return false;
  slot->value.c = value;
  slot->keys = std::monostate();
  RunSetHook(id, slot->value, tabIndex, t);
  return true;
}

KeysResult IParamBlock2::SetKeys(ParamID id, std::span<const ParamKey<int>> keys) {
  Slot* slot = Find(id, {TYPE_INT, TYPE_BOOL});
  const KeysResult result = CheckKeys(desc->GetParamDef(id), slot != nullptr, keys);
  if (result) slot->keys = std::vector(keys.begin(), keys.end());
  return result;
}

KeysResult IParamBlock2::SetKeys(ParamID id, std::span<const ParamKey<float>> keys) {
  Slot* slot = Find(id, {TYPE_FLOAT, TYPE_WORLD});
  const KeysResult result = CheckKeys(desc->GetParamDef(id), slot != nullptr, keys);
  if (result) slot->keys = std::vector(keys.begin(), keys.end());
  return result;
}

KeysResult IParamBlock2::SetKeys(ParamID id, std::span<const ParamKey<Color>> keys) {
  Slot* slot = Find(id, {TYPE_RGBA});
  const KeysResult result = CheckKeys(desc->GetParamDef(id), slot != nullptr, keys);
  if (result) slot->keys = std::vector(keys.begin(), keys.end());
  return result;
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
  clone->slots = slots;  // the keys with the values
  BaseClone(this, clone, remap);
  return clone;
}
