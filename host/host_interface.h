// The host's interface to its user interface as plug-ins see it: the current time and the
// command panel, a top-level window in which the parameter maps' rollouts stack, each under a
// header with its title, in the order they are made.
#pragma once

#include <string>
#include <vector>

#include "host/host_api.h"
#include "host/host_heap.h"
#include "host/interval.h"
#include "win32/win32.h"

class IParamMap2;

class HOST_API Interface : public OrlaHeapOperators {
 public:
  // Registers the custom controls and makes the command panel. The rollouts' maps must be
  // destroyed before the interface is.
  Interface();
  ~Interface();
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  TimeValue GetTime() const { return time; }
  void SetTime(TimeValue t) { time = t; }

  HWND GetCommandPanel() const { return panel; }

  // The rollouts on the panel, top to bottom.
  int RolloutCount() const { return static_cast<int>(rollouts.size()); }
  IParamMap2* RolloutMap(int i) const { return rollouts[i].map; }
  const char* RolloutTitle(int i) const { return rollouts[i].title.c_str(); }

  // Puts the rollout of map below the others; takes it off the panel again.
  void AddRollout(IParamMap2* map, const char* title);
  void RemoveRollout(IParamMap2* map);

 private:
  struct Rollout {
    IParamMap2* map;
    std::string title;
    HWND header;  // null where nothing is shown
  };

  void StackRollouts();

  HWND panel;
  TimeValue time = 0;
  std::vector<Rollout> rollouts;
};
