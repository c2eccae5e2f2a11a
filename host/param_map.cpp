#include "host/param_map.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/custom_controls.h"
#include "host/host_interface.h"

namespace {

bool IsInteger(ParamType type) {
  return type == TYPE_INT || type == TYPE_BOOL;
}

// The controls of a rollout that a binding names.
std::vector<int> BoundControls(const ParamControl& control) {
  switch (control.kind) {
    case TYPE_NO_CONTROL:
      return {};
    case TYPE_SPINNER:
      return {control.editId, control.spinnerId};
    default:
      return {control.controlId};
  }
}

// A spinner's limits: the parameter's range, else all that a float holds (exactly, for
// integers).
std::pair<float, float> SpinnerLimits(const ParamDef& def) {
  if (def.hasRange) return {static_cast<float>(def.rangeLow), static_cast<float>(def.rangeHigh)};
  const float reach = IsInteger(def.type) ? 16777216.0f : FLT_MAX;
  return {-reach, reach};
}

bool WithinLimits(const ParamDef& def, float value) {
  const auto [low, high] = SpinnerLimits(def);
  return value >= low && value <= high;
}

// The change of a spinner per arrow click; the host's choice where the binding leaves it open.
float SpinnerStep(const ParamControl& control) {
  if (control.scale > 0.0) return static_cast<float>(control.scale);
  return control.edit == EDITTYPE_INT ? 1.0f : 0.1f;
}

// Integers as such; other values in the fewest digits that read back as the same float.
std::string FormatNumber(EditKind edit, float value) {
  char text[32];
  const std::to_chars_result written =
      edit == EDITTYPE_INT
          ? std::to_chars(text, text + sizeof text, static_cast<int>(std::lround(value)))
          : std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

// The number in text, or nothing when text is not one number of the field's kind.
std::optional<float> ParseNumber(EditKind edit, std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  const char* end = text.data() + text.size();
  std::from_chars_result read{};
  float value = 0.0f;
  if (edit == EDITTYPE_INT) {
    int integer = 0;
    read = std::from_chars(text.data(), end, integer);
    value = static_cast<float>(integer);
  } else {
    read = std::from_chars(text.data(), end, value);
  }
  if (read.ec != std::errc() || read.ptr != end) return std::nullopt;
  return value;
}

std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

class ParamMap2 : public IParamMap2 {
 public:
  ParamMap2(MapID mapId, IParamBlock2* block, Interface* ip, ParamMap2UserDlgProc* proc)
      : mapId(mapId),
        block(block),
        desc(block != nullptr ? block->GetDesc() : nullptr),
        ip(ip),
        proc(proc) {}
  // Takes the rollout off the panel and destroys its window and the user procedure.
  ~ParamMap2() override;

  // Builds the rollout's dialog in the command panel; false when it cannot be made, in which
  // case the user procedure stays the caller's.
  bool Build(HINSTANCE instance, int dialogTemplate, const char* title);

  void SetUserDlgProc(ParamMap2UserDlgProc* newProc) override;
  ParamMap2UserDlgProc* GetUserDlgProc() override { return proc; }
  IParamBlock2* GetParamBlock() override { return block; }
  HWND GetHWnd() override { return hWnd; }
  void Enable(ParamID id, BOOL onOff, int tabIndex) override;
  void Invalidate() override;
  void SetParamBlock(IParamBlock2* pb) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  HWND Control(int id) const { return GetDlgItem(hWnd, id); }
  const ParamDef* BoundTo(int controlId) const;
  void SetUpSpinners();
  void ShowValues();
  void ShowValue(const ParamDef& def);
  float ReadNumber(const ParamDef& def) const;
  void StoreChange(int controlId, int code);
  void StoreNumber(const ParamDef& def, float value);
  void StoreTyped(const ParamDef& def);

  MapID mapId;
  IParamBlock2* block;    // null once the block is gone
  ParamBlockDesc2* desc;  // the bindings; kept when the block goes
  Interface* ip;
  ParamMap2UserDlgProc* proc;
  HWND hWnd = nullptr;
};

ParamMap2::~ParamMap2() {
  ip->RemoveRollout(this);
  // The user procedure hears the dialog's WM_DESTROY while the map is still whole.
  if (hWnd != nullptr) DestroyWindow(hWnd);
  if (block != nullptr) block->RemoveMap(this);
  if (proc != nullptr) proc->DeleteThis();
}

bool ParamMap2::Build(HINSTANCE instance, int dialogTemplate, const char* title) {
  if (block != nullptr) block->AddMap(this, mapId);
  HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCE(dialogTemplate), ip->GetCommandPanel(),
                                   DialogProc, reinterpret_cast<LPARAM>(this));
  if (dialog == nullptr) {
    // There is no rollout to own the procedure or show the block.
    hWnd = nullptr;
    proc = nullptr;
    if (block != nullptr) block->RemoveMap(this);
    return false;
  }
  hWnd = dialog;
  ip->AddRollout(this, title);
  return true;
}

INT_PTR CALLBACK ParamMap2::DialogProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* map = reinterpret_cast<ParamMap2*>(lParam);
    SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
    map->hWnd = hWnd;
    map->SetUpSpinners();
    map->ShowValues();
  }
  // Messages that come before WM_INITDIALOG find no map yet.
  auto* map = reinterpret_cast<ParamMap2*>(GetWindowLongPtrA(hWnd, DWLP_USER));
  return map != nullptr ? map->HandleMessage(msg, wParam, lParam) : FALSE;
}

// The map stores a control's change before the user procedure hears of it, so that the
// procedure reads the new value from the block.
INT_PTR ParamMap2::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) StoreChange(LOWORD(wParam), HIWORD(wParam));
  if (proc == nullptr) return msg == WM_INITDIALOG ? TRUE : FALSE;
  return proc->DlgProc(ip->GetTime(), this, hWnd, msg, wParam, lParam);
}

void ParamMap2::SetUserDlgProc(ParamMap2UserDlgProc* newProc) {
  if (proc != nullptr && proc != newProc) proc->DeleteThis();
  proc = newProc;
  if (proc != nullptr) {
    proc->DlgProc(ip->GetTime(), this, hWnd, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(this));
  }
}

void ParamMap2::Enable(ParamID id, BOOL onOff, int) {
  const ParamDef* def = desc != nullptr ? desc->GetParamDef(id) : nullptr;
  if (def == nullptr) return;
  for (int controlId : BoundControls(def->control)) {
    EnableWindow(Control(controlId), onOff);
  }
}

void ParamMap2::Invalidate() {
  ShowValues();
  if (proc == nullptr) return;
  Interval valid = FOREVER;
  proc->Update(ip->GetTime(), valid, this);
}

void ParamMap2::SetParamBlock(IParamBlock2* pb) {
  if (block != nullptr && block != pb) block->RemoveMap(this);
  block = pb;
  if (block != nullptr) {
    block->AddMap(this, mapId);
    desc = block->GetDesc();
    SetUpSpinners();
    ShowValues();
  }
  if (proc != nullptr) proc->SetParamBlock(pb);
}

const ParamDef* ParamMap2::BoundTo(int controlId) const {
  if (desc == nullptr) return nullptr;
  for (const ParamDef& def : desc->Params()) {
    for (int id : BoundControls(def.control)) {
      if (id == controlId) return &def;
    }
  }
  return nullptr;
}

void ParamMap2::SetUpSpinners() {
  if (desc == nullptr) return;
  for (const ParamDef& def : desc->Params()) {
    if (def.control.kind != TYPE_SPINNER) continue;
    HWND spinner = Control(def.control.spinnerId);
    const auto [low, high] = SpinnerLimits(def);
    SendMessageA(spinner, SPINNER_SETLIMITS, FloatParam(low),
                 static_cast<LPARAM>(FloatParam(high)));
    SendMessageA(spinner, SPINNER_SETSTEP, FloatParam(SpinnerStep(def.control)), 0);
  }
}

void ParamMap2::ShowValues() {
  if (block == nullptr) return;
  for (const ParamDef& def : desc->Params()) {
    ShowValue(def);
  }
}

void ParamMap2::ShowValue(const ParamDef& def) {
  const ParamControl& control = def.control;
  switch (control.kind) {
    case TYPE_NO_CONTROL:
      return;
    case TYPE_SPINNER: {
      const float value = ReadNumber(def);
      SendMessageA(Control(control.spinnerId), SPINNER_SETVALUE, FloatParam(value), 0);
      SetWindowTextA(Control(control.editId), FormatNumber(control.edit, value).c_str());
      return;
    }
    case TYPE_SINGLECHEKBOX: {
      const WPARAM check = block->GetInt(def.id, ip->GetTime()) != 0 ? BST_CHECKED : BST_UNCHECKED;
      SendMessageA(Control(control.controlId), BM_SETCHECK, check, 0);
      return;
    }
    case TYPE_INT_COMBOBOX:
      SendMessageA(Control(control.controlId), CB_SETCURSEL,
                   static_cast<WPARAM>(block->GetInt(def.id, ip->GetTime())), 0);
      return;
    case TYPE_COLORSWATCH: {
      Color colour(0, 0, 0);
      Interval valid = FOREVER;
      block->GetValue(def.id, ip->GetTime(), colour, valid);
      SendMessageA(Control(control.controlId), COLORSWATCH_SETCOLOR, 0,
                   reinterpret_cast<LPARAM>(&colour));
      return;
    }
  }
}

float ParamMap2::ReadNumber(const ParamDef& def) const {
  if (IsInteger(def.type)) return static_cast<float>(block->GetInt(def.id, ip->GetTime()));
  float value = 0.0f;
  Interval valid = FOREVER;
  block->GetValue(def.id, ip->GetTime(), value, valid);
  return value;
}

void ParamMap2::StoreChange(int controlId, int code) {
  const ParamDef* def = block != nullptr ? BoundTo(controlId) : nullptr;
  if (def == nullptr) return;
  const ParamControl& control = def->control;
  HWND window = Control(controlId);
  switch (control.kind) {
    case TYPE_NO_CONTROL:
      return;
    case TYPE_SPINNER:
      if (controlId == control.spinnerId && code == SPINNER_CHANGE) {
        StoreNumber(*def, ParamFloat(SendMessageA(window, SPINNER_GETVALUE, 0, 0)));
      } else if (controlId == control.editId && code == CUSTEDIT_CHANGE) {
        StoreTyped(*def);
      }
      return;
    case TYPE_SINGLECHEKBOX:
      if (code != BN_CLICKED) return;
      block->SetValue(def->id, ip->GetTime(),
                      SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
      return;
    case TYPE_INT_COMBOBOX: {
      if (code != CBN_SELCHANGE) return;
      const LRESULT selection = SendMessageA(window, CB_GETCURSEL, 0, 0);
      if (selection == CB_ERR) return;
      block->SetValue(def->id, ip->GetTime(), static_cast<int>(selection));
      return;
    }
    case TYPE_COLORSWATCH: {
      if (code != COLORSWATCH_CHANGE) return;
      Color colour(0, 0, 0);
      SendMessageA(window, COLORSWATCH_GETCOLOR, 0, reinterpret_cast<LPARAM>(&colour));
      block->SetValue(def->id, ip->GetTime(), colour);
      return;
    }
  }
}

// Stores value and shows the parameter again, so that the edit field and the spinner agree.
void ParamMap2::StoreNumber(const ParamDef& def, float value) {
  if (IsInteger(def.type)) {
    block->SetValue(def.id, ip->GetTime(), static_cast<int>(std::lround(value)));
  } else {
    block->SetValue(def.id, ip->GetTime(), value);
  }
  ShowValue(def);
}

// Text that is not a number of the field's kind, or is beyond the spinner's limits, is
// refused: the field shows the stored value again.
void ParamMap2::StoreTyped(const ParamDef& def) {
  const std::optional<float> value =
      ParseNumber(def.control.edit, WindowText(Control(def.control.editId)));
  if (value && WithinLimits(def, *value)) {
    StoreNumber(def, *value);
  } else {
    ShowValue(def);
  }
}

}  // namespace

IParamMap2* CreateCPParamMap2(MapID mapId, IParamBlock2* pb, Interface* ip, HINSTANCE instance,
                              int dialogTemplate, const char* title, DWORD,
                              ParamMap2UserDlgProc* proc, HWND, int) {
  if (ip == nullptr) return nullptr;
  auto* map = new ParamMap2(mapId, pb, ip, proc);
  if (map == nullptr) return nullptr;
  if (!map->Build(instance, dialogTemplate, title)) {
    delete map;
    return nullptr;
  }
  return map;
}

void DestroyCPParamMap2(IParamMap2* map) {
  delete map;
}
