/*
 * Implements the three controls as window procedures and registers their classes. Program messages
 * change a control silently, while user messages are first checked against the enabled state, and
 * a spinner's limits, and then reported to the parent. An edit field keeps its value as window
 * text; spinners and swatches keep theirs in a heap object that StateOf finds and FreeState
 * deletes.
 */
#include "host/custom_controls.h"

#include <cfloat>

#include "host/host_instance.h"

// Windows draws the controls and gives them a person's input; the stand-in has neither.
#if defined(_WIN32)
#include "host/custom_controls_windows.h"
#else
template <WNDPROC proc>
constexpr WNDPROC OnScreen() {
  return proc;
}
#endif

namespace {

struct SpinnerState {
  float value = 0.0f;
  float low = -FLT_MAX;
  float high = FLT_MAX;
  float step = 1.0f;
};

// A control's window extra bytes point at its state, made by its first own message and freed
// with the window.
constexpr int kStateIndex = 0;

template <typename State>
State& StateOf(HWND hWnd) {
  auto* state = reinterpret_cast<State*>(GetWindowLongPtrA(hWnd, kStateIndex));
  if (state == nullptr) {
    // The parentheses matter for Color: its defaulted constructor alone would leave the channels
    // unset, but value-initialization zeroes them, so a new swatch is black.
    state = new State();
    SetWindowLongPtrA(hWnd, kStateIndex, reinterpret_cast<LONG_PTR>(state));
  }
  return *state;
}

template <typename State>
LRESULT FreeState(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Swapping in 0 returns the old pointer; a window that never needed state gives null, which
  // delete ignores.
  delete reinterpret_cast<State*>(SetWindowLongPtrA(hWnd, kStateIndex, 0));
  return DefWindowProcA(hWnd, msg, wParam, lParam);
}

// SendMessageA returns only after the parent has handled the notification, so callers store the
// new value first for the parent to read.
void NotifyParent(HWND control, int code) {
  SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

LRESULT CALLBACK CustEditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != CUSTEDIT_USERTYPE) return DefWindowProcA(hWnd, msg, wParam, lParam);
  // A disabled field takes no input.
  if (!IsWindowEnabled(hWnd)) return FALSE;
  SetWindowTextA(hWnd, reinterpret_cast<LPCSTR>(lParam));
  NotifyParent(hWnd, CUSTEDIT_CHANGE);
  return TRUE;
}

// The user's move of the spinner to value; refused outside the limits (NaN included).
LRESULT UserMoveSpinner(HWND hWnd, SpinnerState& spinner, float value) {
  // The range test is negated because comparisons with NaN are false; testing for value < low or
  // value > high would let NaN through.
  if (!IsWindowEnabled(hWnd) || !(value >= spinner.low && value <= spinner.high)) return FALSE;
  spinner.value = value;
  NotifyParent(hWnd, SPINNER_CHANGE);
  return TRUE;
}

LRESULT CALLBACK SpinnerProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case SPINNER_SETLIMITS:
      // New limits do not pull in the current value, even if it now lies outside them.
      StateOf<SpinnerState>(hWnd).low = ParamFloat(wParam);
      StateOf<SpinnerState>(hWnd).high = ParamFloat(lParam);
      return TRUE;
    case SPINNER_SETSTEP:
      StateOf<SpinnerState>(hWnd).step = ParamFloat(wParam);
      return TRUE;
    case SPINNER_SETVALUE:
      StateOf<SpinnerState>(hWnd).value = ParamFloat(wParam);
      return TRUE;
    case SPINNER_GETVALUE:
      return static_cast<LRESULT>(FloatParam(StateOf<SpinnerState>(hWnd).value));
    case SPINNER_GETLIMITS:
      *reinterpret_cast<float*>(wParam) = StateOf<SpinnerState>(hWnd).low;
      *reinterpret_cast<float*>(lParam) = StateOf<SpinnerState>(hWnd).high;
      return TRUE;
    case SPINNER_GETSTEP:
      return static_cast<LRESULT>(FloatParam(StateOf<SpinnerState>(hWnd).step));
    case SPINNER_USERDRAG:
      return UserMoveSpinner(hWnd, StateOf<SpinnerState>(hWnd), ParamFloat(wParam));
    case SPINNER_USERCLICK: {
      SpinnerState& spinner = StateOf<SpinnerState>(hWnd);
      // The cast through int restores the sign of downward clicks: from 5 with step 0.5, -3 clicks
      // ask for 3.5.
      const float clicks = static_cast<float>(static_cast<int>(wParam));
      // A move past a limit is refused whole, not shortened: at 9 with a high limit of 10 and step
      // 1, three clicks leave 9.
      return UserMoveSpinner(hWnd, spinner, spinner.value + clicks * spinner.step);
    }
    case WM_DESTROY:
      return FreeState<SpinnerState>(hWnd, msg, wParam, lParam);
    default:
      return DefWindowProcA(hWnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ColorSwatchProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case COLORSWATCH_SETCOLOR:
      StateOf<Color>(hWnd) = *reinterpret_cast<const Color*>(lParam);
      return TRUE;
    case COLORSWATCH_GETCOLOR:
      *reinterpret_cast<Color*>(lParam) = StateOf<Color>(hWnd);
      return TRUE;
    case COLORSWATCH_USERPICK:
      if (!IsWindowEnabled(hWnd)) return FALSE;
      StateOf<Color>(hWnd) = *reinterpret_cast<const Color*>(lParam);
      NotifyParent(hWnd, COLORSWATCH_CHANGE);
      return TRUE;
    case WM_DESTROY:
      return FreeState<Color>(hWnd, msg, wParam, lParam);
    default:
      return DefWindowProcA(hWnd, msg, wParam, lParam);
  }
}

void RegisterControlClass(const char* name, WNDPROC proc, int extraBytes) {
  WNDCLASSA windowClass{};
  // A global class can be named by dialog templates of other modules in the process, not just by
  // the host library.
  windowClass.style = CS_GLOBALCLASS;
  windowClass.lpfnWndProc = proc;
  // Extra bytes start as zero, which StateOf reads as no state yet.
  windowClass.cbWndExtra = extraBytes;
  windowClass.hInstance = HostLibraryInstance();
  windowClass.lpszClassName = name;
  RegisterClassA(&windowClass);
}

}  // namespace

void RegisterCustomControls() {
  static const bool registered = [] {
    RegisterControlClass(CUSTEDIT_CLASS, OnScreen<CustEditProc>(), 0);
    RegisterControlClass(SPINNER_CLASS, OnScreen<SpinnerProc>(), sizeof(LONG_PTR));
    RegisterControlClass(COLORSWATCH_CLASS, OnScreen<ColorSwatchProc>(), sizeof(LONG_PTR));
    return true;
  }();
  (void)registered;
}
