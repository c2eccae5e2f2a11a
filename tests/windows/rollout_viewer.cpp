// Shows a new shadow type's two rollouts in the host's command panel, one below the other under
// its title, for a screenshot (scripts/screenshot):
//
//   rollout_viewer.exe [seconds]
//
// keeps the panel on the display for that many seconds (30 if not given), then ends.
#include <windows.h>

#include <cstdlib>

#include "host/host_interface.h"
#include "host/param_map.h"
#include "host/shadow_bases.h"
#include "tests/windows/windows_module.h"

namespace {

constexpr int kMargin = 8;
constexpr int kTitleHeight = 18;

// Stacks the rollouts in the panel below their titles and sizes the panel to hold them.
void LayOutRollouts(Interface& ip) {
  HWND panel = ip.GetCommandPanel();
  int top = kMargin;
  int width = 0;
  for (int i = 0; i < ip.RolloutCount(); ++i) {
    HWND rollout = ip.RolloutMap(i)->GetHWnd();
    RECT bounds;
    GetWindowRect(rollout, &bounds);
    const int rolloutWidth = bounds.right - bounds.left;
    const int rolloutHeight = bounds.bottom - bounds.top;
    HWND title =
        CreateWindowExA(0, "Static", ip.RolloutTitle(i), WS_CHILD | WS_VISIBLE | SS_CENTER, kMargin,
                        top, rolloutWidth, kTitleHeight, panel, nullptr, nullptr, nullptr);
    SendMessageA(title, WM_SETFONT, SendMessageA(rollout, WM_GETFONT, 0, 0), FALSE);
    top += kTitleHeight;
    SetWindowPos(rollout, nullptr, kMargin, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    top += rolloutHeight + kMargin;
    width = rolloutWidth > width ? rolloutWidth : width;
  }
  RECT frame = {0, 0, width + 2 * kMargin, top};
  AdjustWindowRect(&frame, GetWindowLongA(panel, GWL_STYLE), FALSE);
  SetWindowPos(panel, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOZORDER);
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
    LayOutRollouts(ip);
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
