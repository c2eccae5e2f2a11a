// On Windows a custom control's procedure (host/custom_controls.cpp) is wrapped so that the
// control is drawn (host/custom_controls_paint.h) and takes a person's keyboard and mouse input
// (host/custom_controls_input.h).
#pragma once

#if !defined(_WIN32)
#error "The custom controls are on screen on Windows only."
#endif

#include "host/custom_controls_input.h"
#include "host/custom_controls_paint.h"
#include "win32/win32.h"

template <WNDPROC proc>
LRESULT CALLBACK OnScreenControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) return PaintCustomControl(hWnd);
  LRESULT answer = 0;
  if (TakeUserInput(hWnd, msg, wParam, lParam, answer)) return answer;
  answer = proc(hWnd, msg, wParam, lParam);
  RepaintAfter(hWnd, msg);
  return answer;
}

// The procedure to register for a control whose own messages proc handles.
template <WNDPROC proc>
constexpr WNDPROC OnScreen() {
  return OnScreenControlProc<proc>;
}
