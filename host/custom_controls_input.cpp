/*
 * Turns keyboard and mouse input into the user messages of the three controls. TakeUserInput picks
 * a handler by window class; true means the message is dealt with and its result is in answer,
 * false that it still needs its usual processing. The handlers keep only what the gesture needs,
 * such as the spinner's press, and send the outcome to the control, which stores the value and
 * notifies its parent.
 */
#include "host/custom_controls_input.h"

#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/custom_controls.h"
#include "host/custom_controls_paint.h"

namespace {

bool IsClass(HWND hWnd, const char* name) {
  char className[32] = {};
  GetClassNameA(hWnd, className, sizeof className);
  return std::strcmp(className, name) == 0;
}

std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  // The buffer has one extra character for the terminator; resizing to the count actually copied
  // drops it, and any excess if the reported length was too large.
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// CustEdit: the edit field inside the sunken edge that the control draws.
constexpr int kFieldId = 1;
constexpr int kFieldInset = 2;

HWND FieldOf(HWND custEdit) {
  return GetDlgItem(custEdit, kFieldId);
}

// A field that is no longer shown (its dialog is going) commits nothing.
void Commit(HWND field) {
  HWND custEdit = GetParent(field);
  if (!IsWindowVisible(field)) return;
  const std::string typed = WindowText(field);
  // Unchanged text is not sent, so Enter followed by a loss of focus does not report the same edit
  // twice.
  if (typed == WindowText(custEdit)) return;
  SendMessageA(custEdit, CUSTEDIT_USERTYPE, 0, reinterpret_cast<LPARAM>(typed.c_str()));
}

LRESULT CALLBACK FieldProc(HWND field, UINT msg, WPARAM wParam, LPARAM lParam) {
  // CreateField leaves the Edit class's own procedure in the user data; whatever is not handled
  // here must go on to it.
  auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(field, GWLP_USERDATA));
  switch (msg) {
    case WM_GETDLGCODE: {
      // Enter is the field's, not the dialog's default button's.
      const LRESULT code = CallWindowProcA(original, field, msg, wParam, lParam);
      // lParam is null when the dialog asks about the field in general and not about one
      // particular message.
      const auto* message = reinterpret_cast<const MSG*>(lParam);
      const bool enter =
          message != nullptr && message->message == WM_KEYDOWN && message->wParam == VK_RETURN;
      return enter ? code | DLGC_WANTMESSAGE : code;
    }
    case WM_KEYDOWN:
      if (wParam != VK_RETURN) break;
      Commit(field);
      // Selecting the whole text lets the next typing replace the committed value.
      SendMessageA(field, EM_SETSEL, 0, -1);
      return 0;
    case WM_CHAR:
      // Enter also arrives as a character, at which a single-line edit field would beep.
      if (wParam == '\r') return 0;
      break;
    case WM_KILLFOCUS:
      Commit(field);
      break;
  }
  return CallWindowProcA(original, field, msg, wParam, lParam);
}

void CreateField(HWND custEdit) {
  RECT client;
  GetClientRect(custEdit, &client);
  HWND field = CreateWindowExA(
      0, "Edit", WindowText(custEdit).c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, kFieldInset,
      kFieldInset, client.right - 2 * kFieldInset, client.bottom - 2 * kFieldInset, custEdit,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldId)), nullptr, nullptr);
  // The inner call runs first: it installs FieldProc and returns the previous procedure, which the
  // outer call stores for FieldProc to find.
  SetWindowLongPtrA(field, GWLP_USERDATA,
                    SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProc)));
}

// The field shows the control's text, in its font, enabled as the control is.
bool CustEditInput(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
  switch (msg) {
    case WM_CREATE:
      CreateField(hWnd);
      return false;
    case WM_SETTEXT:
      // A commit comes back through here, as the control sets its own window text on
      // CUSTEDIT_USERTYPE; field and control then agree again.
      SetWindowTextA(FieldOf(hWnd), reinterpret_cast<LPCSTR>(lParam));
      return false;
    case WM_SETFONT:
      SendMessageA(FieldOf(hWnd), WM_SETFONT, wParam, lParam);
      return false;
    case WM_ENABLE:
      EnableWindow(FieldOf(hWnd), static_cast<BOOL>(wParam));
      return false;
    case WM_SETFOCUS:
      SetFocus(FieldOf(hWnd));
      answer = 0;
      return true;
    default:
      return false;
  }
}

// SpinnerControl: the press that started a drag, if any.
struct SpinnerPress {
  HWND spinner = nullptr;
  int y = 0;
  float value = 0.0f;  // before the press's step
  bool dragging = false;
};
// One record per thread is enough, since a thread has a single mouse capture; a null spinner means
// no press is under way.
thread_local SpinnerPress press;

// A pointer that moves this far from the press drags.
constexpr int kDragStart = 3;

float Value(HWND spinner) {
  return ParamFloat(SendMessageA(spinner, SPINNER_GETVALUE, 0, 0));
}

float Step(HWND spinner) {
  return ParamFloat(SendMessageA(spinner, SPINNER_GETSTEP, 0, 0));
}

// The person's move to value, held within the limits.
void MoveSpinner(HWND spinner, float value) {
  float low = 0.0f, high = 0.0f;
  SendMessageA(spinner, SPINNER_GETLIMITS, reinterpret_cast<WPARAM>(&low),
               reinterpret_cast<LPARAM>(&high));
  // The spinner refuses values outside its limits, so clamping lets a move end exactly on one:
  // from 9.5 with step 1 and a high limit of 10, a click gives 10. std::clamp requires low to be
  // no greater than high.
  value = std::clamp(value, low, high);
  // Skipping an equal value avoids repeated notifications while the pointer is dragged on beyond a
  // limit.
  if (value != Value(spinner)) SendMessageA(spinner, SPINNER_USERDRAG, FloatParam(value), 0);
}

bool SpinnerInput(HWND hWnd, UINT msg, LPARAM lParam, LRESULT& answer) {
  switch (msg) {
    case WM_LBUTTONDOWN: {
      RECT client;
      GetClientRect(hWnd, &client);
      const int y = GET_Y_LPARAM(lParam);
      // The value is recorded before the step below is applied, because a drag is measured from
      // it.
      press = {hWnd, y, Value(hWnd), false};
      SetCapture(hWnd);
      MoveSpinner(hWnd, press.value + (y < client.bottom / 2 ? Step(hWnd) : -Step(hWnd)));
      break;
    }
    case WM_MOUSEMOVE: {
      if (press.spinner != hWnd) return false;
      // Client y grows downwards, so moving up gives a positive rise.
      const int rise = press.y - GET_Y_LPARAM(lParam);
      press.dragging = press.dragging || std::abs(rise) >= kDragStart;
      // Each move is computed afresh from the press. At value 5 with step 0.5, a press on the
      // upper half gives 5.5, and dragging up 4 pixels gives 5 + 4 * 0.5 = 7. Once begun, a drag
      // goes on within the threshold, so returning to the start gives 5.
      if (press.dragging) MoveSpinner(hWnd, press.value + static_cast<float>(rise) * Step(hWnd));
      break;
    }
    case WM_LBUTTONUP:
      // ReleaseCapture sends WM_CAPTURECHANGED, whose case clears the record; losing the capture
      // to another window ends the press the same way.
      if (press.spinner == hWnd) ReleaseCapture();
      break;
    case WM_CAPTURECHANGED:
      if (press.spinner == hWnd) press = {};
      break;
    default:
      return false;
  }
  answer = 0;
  return true;
}

// ColorSwatch: the chooser starts at the swatch's colour; a colour chosen unchanged keeps the
// swatch's own, which the chooser's bytes may not hold exactly.
void ChooseSwatchColour(HWND swatch) {
  // Static, so the custom colours a person mixes are still there the next time the chooser opens.
  static COLORREF customColours[16] = {};
  Color current(0, 0, 0);
  SendMessageA(swatch, COLORSWATCH_GETCOLOR, 0, reinterpret_cast<LPARAM>(&current));
  CHOOSECOLORA choice{};
  choice.lStructSize = sizeof choice;
  // The chooser is modal to its owner, so the top-level window is given rather than the swatch.
  choice.hwndOwner = GetAncestor(swatch, GA_ROOT);
  choice.rgbResult = SwatchRgb(current);
  choice.lpCustColors = customColours;
  choice.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorA(&choice) || choice.rgbResult == SwatchRgb(current)) return;
  const Color chosen(GetRValue(choice.rgbResult) / 255.0f, GetGValue(choice.rgbResult) / 255.0f,
                     GetBValue(choice.rgbResult) / 255.0f);
  SendMessageA(swatch, COLORSWATCH_USERPICK, 0, reinterpret_cast<LPARAM>(&chosen));
}

// A click is a press and a release over the swatch.
bool SwatchInput(HWND hWnd, UINT msg, LPARAM lParam, LRESULT& answer) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      SetCapture(hWnd);
      break;
    case WM_LBUTTONUP: {
      // Without the capture the press began elsewhere, and this release is no click.
      if (GetCapture() != hWnd) break;
      // The capture must be gone before the chooser opens and needs the mouse itself.
      ReleaseCapture();
      RECT client;
      GetClientRect(hWnd, &client);
      // A captured release may lie left of or above the swatch; these macros keep such coordinates
      // negative, so PtInRect rejects them.
      const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PtInRect(&client, at)) ChooseSwatchColour(hWnd);
      break;
    }
    default:
      return false;
  }
  answer = 0;
  return true;
}

}  // namespace

bool TakeUserInput(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
  if (IsClass(hWnd, CUSTEDIT_CLASS)) return CustEditInput(hWnd, msg, wParam, lParam, answer);
  if (IsClass(hWnd, SPINNER_CLASS)) return SpinnerInput(hWnd, msg, lParam, answer);
  if (IsClass(hWnd, COLORSWATCH_CLASS)) return SwatchInput(hWnd, msg, lParam, answer);
  return false;
}
