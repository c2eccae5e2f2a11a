// Windows draws the custom controls (host/custom_controls.h); the Win32 stand-in draws nothing.
// A control paints on WM_PAINT and is painted again after every message that may change its
// look: its text, its enabled state, its own messages.
#pragma once

#if !defined(_WIN32)
#error "Only Windows draws the custom controls."
#endif

#include "host/color.h"
#include "win32/win32.h"

// Paints a CustEdit, SpinnerControl or ColorSwatch by its class and state.
LRESULT PaintCustomControl(HWND hWnd);

// Asks for the control to be painted again after msg, unless msg came from its painting, which
// reads the control's state through its own messages.
void RepaintAfter(HWND hWnd, UINT msg);

// A swatch's colour as the screen shows it, each channel clamped to 0..1.
COLORREF SwatchRgb(const Color& colour);
