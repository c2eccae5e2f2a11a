// Shows a new shadow type's two rollouts in the host's command panel, sized to hold them, for a
// screenshot (scripts/screenshot):
//
//   rollout_viewer.exe [seconds]
//
// keeps the panel on the display for that many seconds (30 if not given), then ends.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "host/host_interface.h"
#include "host/param_map.h"
#include "host/shadow_bases.h"
#include "tests/windows/windows_module.h"

namespace {

// Sizes the panel to show its rollouts whole: as wide as the widest with the margins beside it,
// as tall as the panel's scroll range.
void FitPanel(Interface& ip) {
  HWND panel = ip.GetCommandPanel();
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE;
  GetScrollInfo(panel, SB_VERT, &info);
  int width = 0;
  RECT bounds;
  for (int i = 0; i < ip.RolloutCount(); ++i) {
    GetWindowRect(ip.RolloutMap(i)->GetHWnd(), &bounds);
    width = std::max(width, static_cast<int>(bounds.right - bounds.left));
  }
  GetWindowRect(ip.RolloutMap(0)->GetHWnd(), &bounds);
  POINT corner = {bounds.left, bounds.top};
  ScreenToClient(panel, &corner);
  RECT frame = {0, 0, width + 2 * corner.x, info.nMax + 1};
  AdjustWindowRect(&frame, GetWindowLongA(panel, GWL_STYLE) & ~WS_VSCROLL, FALSE);
  SetWindowPos(panel, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOZORDER | SWP_NOMOVE);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  WindowsModule module;
  ClassDesc* desc = module.FirstClass();
  ShadowType* shadowType = desc != nullptr ? desc->CreateShadowType(0) : nullptr;
  if (shadowType == nullptr) return 1;
  {
    Interface ip;
    ShadowParamDlg* dialog = shadowType->CreateParamDialog(&ip);
    FitPanel(ip);
    ShowWindow(ip.GetCommandPanel(), SW_SHOW);
    UpdateWindow(ip.GetCommandPanel());
    SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != WM_TIMER) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (dialog != nullptr) dialog->DeleteThis();
  }
  shadowType->DeleteThis();
  return 0;
}
