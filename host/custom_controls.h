// The host's custom controls, window classes that modules place in their rollout templates:
// "CustEdit" (an edit field holding text), "SpinnerControl" (a float value with limits and a
// step) and "ColorSwatch" (a colour). The parameter maps drive them through the messages below.
// The "user" messages are the user's changes: on Windows the controls send them to themselves
// from the keyboard and the mouse (host/custom_controls_input.h); tests may send them too. A
// control tells its parent of a user's change with WM_COMMAND, the control id in the low and the
// notification code in the high word of wParam, and its window in lParam.
#pragma once

#include <bit>
#include <cstdint>

#include "host/color.h"
#include "host/host_api.h"
#include "win32/win32.h"

inline constexpr const char* CUSTEDIT_CLASS = "CustEdit";
inline constexpr const char* SPINNER_CLASS = "SpinnerControl";
inline constexpr const char* COLORSWATCH_CLASS = "ColorSwatch";

// Floats travel in message parameters as their bits.
inline WPARAM FloatParam(float value) {
  return std::bit_cast<std::uint32_t>(value);
}
inline float ParamFloat(std::uintptr_t param) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(param));
}

// CustEdit. Its text is the window text (WM_SETTEXT, WM_GETTEXT).
// The user types lParam (const char*) and confirms it: the field shows it and notifies.
inline constexpr UINT CUSTEDIT_USERTYPE = WM_USER + 1;
inline constexpr int CUSTEDIT_CHANGE = 0x0A01;

// SpinnerControl. Values outside the limits, both inclusive, are the program's to set; the
// user can never reach them.
inline constexpr UINT SPINNER_SETLIMITS = WM_USER + 1;  // wParam low, lParam high (FloatParam)
inline constexpr UINT SPINNER_SETSTEP = WM_USER + 2;    // wParam: change per arrow click
inline constexpr UINT SPINNER_SETVALUE = WM_USER + 3;   // wParam: the value; no notification
inline constexpr UINT SPINNER_GETVALUE = WM_USER + 4;   // answers the value (ParamFloat)
// The user drags to the value wParam, or clicks an arrow (int)wParam times (up when positive).
// A value outside the limits is refused: the spinner keeps its value, does not notify and
// answers FALSE; otherwise it takes the value, notifies and answers TRUE.
inline constexpr UINT SPINNER_USERDRAG = WM_USER + 5;
inline constexpr UINT SPINNER_USERCLICK = WM_USER + 6;
// Fill wParam (float*) with the low limit and lParam (float*) with the high one; answer the
// change per arrow click (FloatParam).
inline constexpr UINT SPINNER_GETLIMITS = WM_USER + 7;
inline constexpr UINT SPINNER_GETSTEP = WM_USER + 8;
inline constexpr int SPINNER_CHANGE = 0x0A02;

// ColorSwatch.
inline constexpr UINT COLORSWATCH_SETCOLOR = WM_USER + 1;  // lParam: const Color*
inline constexpr UINT COLORSWATCH_GETCOLOR = WM_USER + 2;  // lParam: Color* to fill
// The user picks the colour lParam (const Color*): the swatch takes it and notifies.
inline constexpr UINT COLORSWATCH_USERPICK = WM_USER + 3;
inline constexpr int COLORSWATCH_CHANGE = 0x0A03;

// Registers the three classes as global classes; later calls do nothing.
HOST_API void RegisterCustomControls();
