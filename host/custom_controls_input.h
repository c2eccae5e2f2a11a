// A person's input to the custom controls on Windows, turned into the controls' user messages
// (host/custom_controls.h), so that the parameter maps hear it as any other change:
// - CustEdit holds a Win32 edit field, which takes the keys; the text is committed when the
//   person presses Enter or the field loses the focus.
// - SpinnerControl steps once per click of its upper or lower arrow, and follows a vertical
//   drag, one step per pixel, within its limits.
// - ColorSwatch opens the colour chooser on a click and takes the colour chosen.
#pragma once

#if !defined(_WIN32)
#error "Only Windows gives the custom controls a person's input."
#endif

#include "win32/win32.h"

// Handles msg when it is input, or comes from the edit field a CustEdit holds, and puts the
// answer in answer; false when the control's own procedure is to handle msg.
bool TakeUserInput(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& answer);
