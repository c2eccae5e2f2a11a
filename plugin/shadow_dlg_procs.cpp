/*
 * Keeps the enabled state of the rollouts' controls in line with the settings in their parameter
 * blocks. Each procedure applies its rules when its dialog is initialised, when a command arrives
 * from a control the rules depend on, and when the map updates. The values are read afresh from
 * the map's block each time, never from the controls, and handed to UpdateModeControls or
 * UpdateOptimizationControls.
 */
#include "plugin/shadow_dlg_procs.h"

#include "plugin/resource_text.h"
#include "plugin/rollout_controls.h"
#include "plugin/vantor_shad_param.h"
#include "plugin/vantor_shadow_type.h"
#include "shadowgen/area_shadow_params.h"

namespace {

// Yields 0 when the lookup writes nothing, since value starts there. The call demands a validity
// interval, which is dropped.
int ReadInt(IParamBlock2& block, ParamID id, TimeValue t) {
  int value = 0;
  Interval valid = FOREVER;
  block.GetValue(id, t, value, valid, 0);
  return value;
}

void ApplyOptimizationRules(IParamBlock2& block, TimeValue t, IParamMap2* map, HWND window) {
  const int skip = ReadInt(block, kSkipCoplanarParam, t);
  const int transparent = ReadInt(block, kShadowTransparentParam, t);
  UpdateOptimizationControls(skip, transparent, map, window);
}

}  // namespace

void FillModeList(HWND rollout, int mode) {
  HWND modeList = GetDlgItem(rollout, IDC_SHADOW_MODE);
  // Emptied first, so that filling the list twice does not leave each name in it twice and shift
  // positions away from modes.
  SendMessageA(modeList, CB_RESETCONTENT, 0, 0);
  for (int nameId : shadowModeNames) {
    // A name that cannot be loaded still takes its place, so that list positions stay modes.
    const char* name = LoadResourceText(nameId);
    SendMessageA(modeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name != nullptr ? name : ""));
  }
  // The mode is used directly as the zero-based position, so mode 2 selects the third name. This
  // relies on CB_ADDSTRING appending, which it does only in a list without the sort style.
  SendMessageA(modeList, CB_SETCURSEL, static_cast<WPARAM>(mode), 0);
}

int ShadowDlgProc::DimensionsEnabled() const {
  // A dialog that has lost its shadow type counts as enabled; otherwise any nonzero flag becomes
  // 1.
  const VantorShadowType* shadowType = dialog->shadowType;
  return shadowType == nullptr || shadowType->dimensionsEnabled != 0 ? 1 : 0;
}

INT_PTR ShadowDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                               LPARAM) {
  IParamBlock2* block = map->GetParamBlock();
  switch (msg) {
    case WM_INITDIALOG: {
      const int mode = block != nullptr ? ReadInt(*block, kShadowModeParam, t) : Simple;
      FillModeList(hWnd, mode);
      UpdateModeControls(mode, DimensionsEnabled(), map, hWnd);
      return TRUE;
    }
    case WM_COMMAND:
      // The map has stored the new selection in shadow_Mode by now.
      if (LOWORD(wParam) == IDC_SHADOW_MODE && block != nullptr) {
        UpdateModeControls(ReadInt(*block, kShadowModeParam, t), DimensionsEnabled(), map, hWnd);
      }
      // FALSE leaves the command to the default handling, even after the rules have been applied.
      return FALSE;
    default:
      return FALSE;
  }
}

// A mode changed elsewhere (a script, an undo) is selected in the list by the map's refresh;
// the rules follow it here.
void ShadowDlgProc::Update(TimeValue t, Interval&, IParamMap2* map) {
  if (map != nullptr && map->GetParamBlock() != nullptr) {
    UpdateModeControls(ReadInt(*map->GetParamBlock(), kShadowModeParam, t), DimensionsEnabled(),
                       map, map->GetHWnd());
  }
  // The overload taking only the time comes from the base class; the header's using declaration
  // keeps it visible beside this override.
  Update(t);
}

INT_PTR ShadowDlgProc2::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                                LPARAM) {
  IParamBlock2* block = map->GetParamBlock();
  switch (msg) {
    case WM_INITDIALOG:
      if (block != nullptr) {
        ApplyOptimizationRules(*block, t, map, hWnd);
      } else {
        // Without a block both settings count as off, so the controls still start in a defined
        // state.
        UpdateOptimizationControls(0, 0, map, hWnd);
      }
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if ((id == IDC_TRANSPARENT_ON || id == IDC_SKIP_COPLANAR) && block != nullptr) {
        ApplyOptimizationRules(*block, t, map, hWnd);
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void ShadowDlgProc2::Update(TimeValue t, Interval&, IParamMap2* map) {
  if (map != nullptr && map->GetParamBlock() != nullptr) {
    ApplyOptimizationRules(*map->GetParamBlock(), t, map, map->GetHWnd());
  }
  Update(t);
}
