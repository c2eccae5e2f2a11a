// Windows draws the custom controls (host/custom_controls.h); the Win32 stand-in draws nothing.
// A control's procedure is wrapped so that it paints on WM_PAINT and is painted again after
// every message that may change its look: its text, its enabled state, its own messages.
#pragma once

#if !defined(_WIN32)
#error "Only Windows draws the custom controls."
#endif

#include "host/win32/win32.h"

// Paints a CustEdit, SpinnerControl or ColorSwatch by its class and state.
LRESULT PaintCustomControl(HWND hWnd);

// Asks for the control to be painted again after msg, unless msg came from its painting, which
// reads the control's state through its own messages.
void RepaintAfter(HWND hWnd, UINT msg);

template <WNDPROC proc>
LRESULT CALLBACK DrawnControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) return PaintCustomControl(hWnd);
  const LRESULT result = proc(hWnd, msg, wParam, lParam);
  RepaintAfter(hWnd, msg);
  return result;
}

// The procedure to register for a control whose messages proc handles.
template <WNDPROC proc>
constexpr WNDPROC Drawn() {
  return DrawnControlProc<proc>;
}
