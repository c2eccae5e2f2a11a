// The host's parameter blocks. A block descriptor is the one table of a block's parameters:
// ids, internal names, types, flags, display-name string ids, defaults, ranges, control bindings
// and accessor. The host builds blocks from descriptors; a block stores one value or a list of
// keys per parameter and reads it at a time, narrowing a validity interval.
#pragma once

#include <cstddef>
#include <span>
#include <variant>
#include <vector>

#include "host/color.h"
#include "host/host_api.h"
#include "host/interval.h"
#include "host/references.h"

class ClassDesc2;
class IParamBlock2;
class IParamMap2;

using ParamID = short;
using BlockID = short;
using MapID = int;

// Host type codes of parameters.
enum ParamType : int { TYPE_FLOAT = 0, TYPE_INT = 1, TYPE_RGBA = 2, TYPE_BOOL = 4, TYPE_WORLD = 7 };

// Parameter flags.
inline constexpr int P_ANIMATABLE = 1;

// Block flags.
inline constexpr int P_AUTO_CONSTRUCT = 2;  // the class descriptor makes the block with its owner
inline constexpr int P_AUTO_UI = 4;         // the host makes the block's rollout

// Host control kind codes.
enum ControlKind : int {
  TYPE_NO_CONTROL = -1,
  TYPE_SPINNER = 0,
  TYPE_SINGLECHEKBOX = 2,
  TYPE_COLORSWATCH = 4,
  TYPE_INT_COMBOBOX = 13,
};

// Edit kinds of a spinner's edit field.
enum EditKind : int { EDITTYPE_INT = 0, EDITTYPE_FLOAT = 1, EDITTYPE_UNIVERSE = 2 };

// A parameter value as it passes through an accessor: the field of the parameter's type is used.
struct PB2Value {
  int i;
  float f;
  Color c;
};

// A key of an animated parameter: the value the parameter takes at a time.
template <typename T>
struct ParamKey {
  TimeValue time;
  T value;
};

// What a block made of a list of keys. A refused list leaves the parameter as it was.
struct KeysResult {
  enum Status { Set, UnknownParameter, WrongType, NotAnimatable, NoKeys, OutOfOrder, SameTime };
  Status status = Set;
  std::size_t index = 0;  // OutOfOrder, SameTime: the first key not later than the one before it

  explicit operator bool() const { return status == Set; }
  // What is wrong, worded to follow the name of the parameter or of the field that holds it.
  const char* Message() const {
    switch (status) {
      case Set:
        return "";
      case UnknownParameter:
        return "is not a parameter of the block";
      case WrongType:
        return "takes keys of another type";
      case NotAnimatable:
        return "cannot be animated";
      case NoKeys:
        return "has an empty list of keys";
      case OutOfOrder:
        return "has keys out of time order";
      case SameTime:
        return "has two keys at one time";
    }
    return "";
  }
};

class ReferenceMaker;

// Hooks that a parameter definition may carry; the host calls them when the value is read or set.
class HOST_API PBAccessor {
 public:
  virtual ~PBAccessor() = default;
  virtual BaseInterface* GetInterface(Interface_ID) { return nullptr; }
  virtual void Get(PB2Value&, ReferenceMaker*, ParamID, int, TimeValue, Interval&) {}
  virtual void Set(PB2Value&, ReferenceMaker*, ParamID, int, TimeValue) {}
  virtual bool KeyFrameAtTime(ReferenceMaker*, ParamID, int, TimeValue) { return false; }
  virtual CStr GetLocalName(ReferenceMaker*, ParamID, int) { return CStr(); }
  virtual void TabChanged(ReferenceMaker*, ParamID, int, int) {}
  virtual void DeleteThis() {}
};

// The default value; the field of the parameter's type is used.
struct ParamDefault {
  int i = 0;
  double f = 0.0;
  Color c{0, 0, 0};
};

// A control binding: which control of the block's rollout shows the parameter.
struct ParamControl {
  ControlKind kind = TYPE_NO_CONTROL;
  EditKind edit = EDITTYPE_INT;  // spinner: the kind of its edit field
  int editId = 0;                // spinner: edit field control id
  int spinnerId = 0;             // spinner: spinner control id
  double scale = 0.0;            // spinner: step per click; -1 lets the host choose
  int controlId = 0;             // check box, colour swatch, combo box
  int itemCount = 0;             // combo box: listed items (0: the rollout fills the list)
};

struct ParamDef {
  ParamID id;
  const char* internalName;
  ParamType type;
  int flags;
  int displayNameId;  // string id of the display name
  ParamDefault defaultValue;
  bool hasRange = false;
  double rangeLow = 0.0;   // inclusive
  double rangeHigh = 0.0;  // inclusive
  ParamControl control = {};
  PBAccessor* accessor = nullptr;
};

// The block-level values of a descriptor.
struct BlockDef {
  BlockID id;
  const char* internalName;
  int displayNameId;
  int flags;           // P_AUTO_CONSTRUCT, P_AUTO_UI
  int refNumber;       // the owner's reference that holds the block (automatic construction)
  int dialogTemplate;  // rollout dialog template (automatic rollout)
  int titleId;         // rollout title string id
  int editFlagsMask;
  int rolloutFlags;
};

class HOST_API ParamBlockDesc2 {
 public:
  // Registers the descriptor with its class descriptor, which lists it after those before it.
  ParamBlockDesc2(const BlockDef& block, ClassDesc2* classDesc, std::span<const ParamDef> params);
  ParamBlockDesc2(const ParamBlockDesc2&) = delete;
  ParamBlockDesc2& operator=(const ParamBlockDesc2&) = delete;

  const BlockDef& Block() const { return block; }
  ClassDesc2* GetClassDesc() const { return classDesc; }
  std::span<const ParamDef> Params() const { return params; }
  // The definition of parameter id, or null.
  const ParamDef* GetParamDef(ParamID id) const;
  // The definition whose internal name is name, or null.
  const ParamDef* FindParamDef(const char* name) const;

  // Shows the current values again in the maps of this descriptor's blocks that are on display.
  void InvalidateUI();

 private:
  friend class IParamBlock2;

  BlockDef block;
  ClassDesc2* classDesc;
  std::vector<ParamDef> params;
  std::vector<IParamBlock2*> displayedBlocks;  // blocks of this descriptor that a map shows
};

class HOST_API IParamBlock2 : public ReferenceTarget {
 public:
  // A block with the descriptor's defaults; null when the host heap cannot supply it.
  static IParamBlock2* Create(ParamBlockDesc2* desc);
  // The maps that still show the block let go of it.
  ~IParamBlock2() override;

  ParamBlockDesc2* GetDesc() const { return desc; }
  BlockID ID() const { return desc->Block().id; }

  // Getters by id and time: false for an unknown id or a parameter of another type. A still
  // value leaves the validity interval as it is; a keyed one narrows it to the stretch of time
  // around t over which the value read stays the same: t alone between two keys of different
  // values, from the first to the last of keys in a row of one value, on to forever past the
  // first or the last key, and for a boolean up to the tick before the next key of another value.
  bool GetValue(ParamID id, TimeValue t, int& value, Interval& valid, int tabIndex = 0);
  bool GetValue(ParamID id, TimeValue t, float& value, Interval& valid, int tabIndex = 0);
  bool GetValue(ParamID id, TimeValue t, Color& value, Interval& valid, int tabIndex = 0);
  // The integer or boolean parameter id; 0 for an unknown id.
  int GetInt(ParamID id, TimeValue t = 0, int tabIndex = 0);

  // Setters: store the value, then run the parameter's set hook with the block's owner. False
  // for an unknown id or a parameter of another type. Ranges are the controls' business. The
  // stand-in has no animate mode: a value set at any time holds for all time and replaces the
  // parameter's keys.
  bool SetValue(ParamID id, TimeValue t, int value, int tabIndex = 0);
  bool SetValue(ParamID id, TimeValue t, float value, int tabIndex = 0);
  bool SetValue(ParamID id, TimeValue t, const Color& value, int tabIndex = 0);

  // Animates an animatable parameter by keys in strictly increasing time, replacing its value or
  // earlier keys; integer and boolean parameters take int keys, float and world distance float
  // keys, colours colour keys. Before the first key the first value holds, after the last the
  // last. Between keys (t0, a0) and (t1, a1) a float is a0 + (a1 - a0) * u, u being
  // (t - t0) / (t1 - t0) with the differences taken in 64 bits, every other step in single
  // precision; a colour moves channel by channel the same way. An integer moves so too and is
  // rounded to the nearest (half away from zero), as a host keeps integer parameters on a float
  // track so that a spinner passes through every value between its keys; a boolean keeps a
  // key's value up to the next key, as a host's on/off track does. The set hook is not run: it
  // is told of a value set at a time, and keys are neither.
  KeysResult SetKeys(ParamID id, std::span<const ParamKey<int>> keys);
  KeysResult SetKeys(ParamID id, std::span<const ParamKey<float>> keys);
  KeysResult SetKeys(ParamID id, std::span<const ParamKey<Color>> keys);
  // Whether parameter id is animated by keys.
  bool HasKeys(ParamID id) const;

  // The first parameter map of id mapId that shows the block, or null. A value set by code does
  // not refresh the maps.
  IParamMap2* GetMap(MapID mapId = 0) const;
  // The maps tell the block when they start and stop showing it. Several maps may show one
  // block, also under one map id (the same rollout in two command panels); the block lets each
  // of them go when it is deleted.
  void AddMap(IParamMap2* map, MapID mapId = 0);
  void RemoveMap(IParamMap2* map);

  // ReferenceTarget and Animatable.
  ReferenceTarget* Clone(RemapDir& remap) override;
  Class_ID ClassID() override { return Class_ID(0x2d4c6a3b, 0x1e0f5c72); }
  SClass_ID SuperClassID() override { return 0x82; }
  void DeleteThis() override { delete this; }

 private:
  // A parameter's value, or its keys when it is animated.
  struct Slot {
    PB2Value value;
    std::variant<std::monostate, std::vector<ParamKey<int>>, std::vector<ParamKey<float>>,
                 std::vector<ParamKey<Color>>>
        keys;
  };

  explicit IParamBlock2(ParamBlockDesc2* desc);
  // The slot of parameter id if it is of one of the given types, else null.
  Slot* Find(ParamID id, std::initializer_list<ParamType> types);
  void RunSetHook(ParamID id, PB2Value value, int tabIndex, TimeValue t);

  friend class ParamBlockDesc2;

  struct ShownBy {
    MapID id;
    IParamMap2* map;
  };

  ParamBlockDesc2* desc;
  std::vector<Slot> slots;    // in the descriptor's order
  std::vector<ShownBy> maps;  // the maps on display, in the order they came
};
