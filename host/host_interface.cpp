#include "host/host_interface.h"

#include <algorithm>

#include "host/custom_controls.h"
#include "host/host_instance.h"

namespace {

constexpr const char* kPanelClass = "OrlaCommandPanel";

LRESULT CALLBACK PanelProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hWnd, msg, wParam, lParam);
}

void RegisterPanelClass() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PanelProc;
    windowClass.hInstance = HostLibraryInstance();
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kPanelClass;
    return RegisterClassA(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

Interface::Interface() {
  RegisterCustomControls();
  RegisterPanelClass();
  panel = CreateWindowExA(0, kPanelClass, "Command Panel", WS_OVERLAPPEDWINDOW, 0, 0, 240, 800,
                          nullptr, nullptr, HostLibraryInstance(), nullptr);
}

Interface::~Interface() {
  DestroyWindow(panel);
}

void Interface::AddRollout(IParamMap2* map, const char* title) {
  rollouts.push_back({map, title != nullptr ? title : ""});
}

void Interface::RemoveRollout(IParamMap2* map) {
  std::erase_if(rollouts, [map](const Rollout& rollout) { return rollout.map == map; });
}
