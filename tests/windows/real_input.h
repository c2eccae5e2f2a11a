// A person's mouse and keyboard, through SendInput: the input goes into the system's queue and
// reaches whichever window is under the pointer or has the focus, as a person's does. After
// each step the calling thread handles its messages until the input has been delivered.
#pragma once

#include <windows.h>

#include <string_view>

namespace real_input {

// Handles the thread's messages until none has come for a while.
inline void Settle() {
  for (int quiet = 0; quiet < 3;) {
    MSG message;
    bool any = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
      any = true;
    }
    quiet = any ? 0 : quiet + 1;
    if (!any) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

inline void Send(INPUT input) {
  SendInput(1, &input, sizeof input);
  Settle();
}

inline INPUT Mouse(DWORD flags, DWORD data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  return input;
}

inline void MoveTo(POINT screen) {
  INPUT input = Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
  input.mi.dx = MulDiv(screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
  input.mi.dy = MulDiv(screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
  Send(input);
}

// The centre of window on the screen.
inline POINT CentreOf(HWND window) {
  RECT bounds;
  GetWindowRect(window, &bounds);
  return {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
}

// Both halves of the click are queued before either is handled: a press may start a loop of
// its own that waits for the release (as a scroll bar's does).
inline void Click(POINT screen) {
  MoveTo(screen);
  INPUT input[2] = {Mouse(MOUSEEVENTF_LEFTDOWN), Mouse(MOUSEEVENTF_LEFTUP)};
  SendInput(2, input, sizeof input[0]);
  Settle();
}

// Presses the left button at from, moves the pointer to to in steps, and lets go there.
inline void Drag(POINT from, POINT to, int steps = 8) {
  MoveTo(from);
  Send(Mouse(MOUSEEVENTF_LEFTDOWN));
  for (int i = 1; i <= steps; ++i) {
    MoveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  }
  Send(Mouse(MOUSEEVENTF_LEFTUP));
}

inline void Wheel(POINT screen, int notches) {
  MoveTo(screen);
  Send(Mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(notches * WHEEL_DELTA)));
}

inline void Key(WORD virtualKey) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  Send(input);
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  Send(input);
}

// Types text of digits, letters, '.' and '-' on the keyboard.
inline void Type(std::string_view text) {
  for (char c : text) {
    const SHORT key = VkKeyScanA(c);
    if (HIBYTE(key) & 1) {
      INPUT shift{};
      shift.type = INPUT_KEYBOARD;
      shift.ki.wVk = VK_SHIFT;
      Send(shift);
      Key(LOBYTE(key));
      shift.ki.dwFlags = KEYEVENTF_KEYUP;
      Send(shift);
    } else {
      Key(LOBYTE(key));
    }
  }
}

}  // namespace real_input
