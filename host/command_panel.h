// The command panel: each rollout under a titled header, which closes and opens it when clicked,
// the rollouts stacked top to bottom, and a scroll bar when they are taller than the panel. Off
// Windows the Win32 stand-in draws it in its own simpler way (win32/win32.h).
#pragma once

#include <vector>

#include "win32/win32.h"

// The panel's window procedure: it scrolls the rollouts with its scroll bar and the mouse wheel,
// and closes or opens a rollout whose header is clicked.
LRESULT CALLBACK CommandPanelProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A raised bar in panel, as wide as rollout, with the title in the rollout's font.
HWND CreateRolloutHeader(HWND panel, HWND rollout, const char* title);

struct PanelRollout {
  HWND header;
  HWND rollout;
};

// Places each header and its rollout below the one before (a closed rollout takes no room), as
// far up as the panel is scrolled, and sets the scroll range to the height of them all.
void StackRollouts(HWND panel, const std::vector<PanelRollout>& rollouts);
