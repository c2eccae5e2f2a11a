#include "host/host_interface.h"

#include <algorithm>

#include "host/command_panel.h"
#include "host/custom_controls.h"
#include "host/host_instance.h"
#include "host/param_map.h"

namespace {

constexpr const char* kPanelClass = "OrlaCommandPanel";

void RegisterPanelClass() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CommandPanelProc;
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
  panel = CreateWindowExA(0, kPanelClass, "Command Panel", WS_OVERLAPPEDWINDOW | WS_VSCROLL, 0, 0,
                          240, 800, nullptr, nullptr, HostLibraryInstance(), nullptr);
}

Interface::~Interface() {
  DestroyWindow(panel);
}

void Interface::AddRollout(IParamMap2* map, const char* title) {
  const char* text = title != nullptr ? title : "";
  rollouts.push_back({map, text, CreateRolloutHeader(panel, map->GetHWnd(), text)});
  StackRollouts();
}

void Interface::RemoveRollout(IParamMap2* map) {
  std::erase_if(rollouts, [map](const Rollout& rollout) {
    if (rollout.map != map) return false;
    if (rollout.header != nullptr) DestroyWindow(rollout.header);
    return true;
  });
  StackRollouts();
}

void Interface::StackRollouts() {
  std::vector<PanelRollout> stack;
  for (const Rollout& rollout : rollouts) {
    stack.push_back({rollout.header, rollout.map->GetHWnd()});
  }
  ::StackRollouts(panel, stack);
}
