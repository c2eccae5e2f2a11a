// Dialogs: CreateDialogParamA builds a dialog window and its controls from a module's template,
// and the dialog class's window procedure hands every message to the dialog's DLGPROC.
#include <cstdint>

#include "win32/win32.h"
#include "win32/win32_module_registry.h"

namespace {

// The dialog class's extra bytes, laid out as Win32's DWLP_* indices on x64.
constexpr int kDwlpMsgResult = 0;
constexpr int kDwlpDlgProc = 8;
constexpr int kDialogExtra = DWLP_USER + sizeof(LONG_PTR);
constexpr DWORD kWsDisabled = 0x08000000;

// As Win32's default dialog procedure: a message the DLGPROC leaves (answers FALSE) goes on to
// DefWindowProcA; for one it handles, the answer is the DWLP_MSGRESULT value, except for
// WM_INITDIALOG, whose answer is the DLGPROC's own.
LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto dlgProc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, kDwlpDlgProc));
  INT_PTR handled = dlgProc ? dlgProc(hwnd, message, wParam, lParam) : FALSE;
  if (!handled) return DefWindowProcA(hwnd, message, wParam, lParam);
  return message == WM_INITDIALOG ? handled : GetWindowLongPtrA(hwnd, kDwlpMsgResult);
}

// Win32 registers the dialog class when it loads; so does the stand-in.
struct DialogClass {
  DialogClass() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_GLOBALCLASS;
    windowClass.lpfnWndProc = DialogProc;
    windowClass.cbWndExtra = kDialogExtra;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "#32770";
    RegisterClassA(&windowClass);
  }
} dialogClass;

HWND CreateFromTemplate(DWORD exStyle, LPCSTR className, const std::string& text, DWORD style,
                        const RECT& rect, HWND parent, int id, HINSTANCE instance) {
  return CreateWindowExA(exStyle, className, text.c_str(), style, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, parent,
                         reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), instance,
                         nullptr);
}

// Makes the controls in template order and finds the one that takes the focus: the first
// visible, enabled tab stop, else the first control. False when a control cannot be made.
bool CreateControls(HWND dialog, const Win32DialogTemplate& dialogTemplate, HINSTANCE instance,
                    HWND* focus) {
  HWND first = nullptr;
  *focus = nullptr;
  for (const Win32DialogItem& item : dialogTemplate.items) {
    HWND control = CreateFromTemplate(item.exStyle, item.className.c_str(), item.text,
                                      item.style | WS_CHILD, item.rect, dialog, item.id, instance);
    if (!control) return false;
    if (!first) first = control;
    DWORD tabStop = WS_TABSTOP | WS_VISIBLE | kWsDisabled;
    if (!*focus && (item.style & tabStop) == (WS_TABSTOP | WS_VISIBLE)) *focus = control;
  }
  if (!*focus) *focus = first;
  return true;
}

}  // namespace

// As on Windows: a dialog whose control cannot be made is destroyed (its DLGPROC sees
// WM_DESTROY) and the call returns null. Templates that name a private dialog class are not
// supported.
HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  Win32DialogTemplate dialogTemplate;
  if (!Win32LoadDialogTemplate(hInstance, lpTemplateName, &dialogTemplate) ||
      !dialogTemplate.className.empty())
    return nullptr;
  HWND dialog =
      CreateFromTemplate(dialogTemplate.exStyle, "#32770", dialogTemplate.title,
                         dialogTemplate.style, dialogTemplate.rect, hWndParent, 0, hInstance);
  if (!dialog) return nullptr;
  SetWindowLongPtrA(dialog, kDwlpDlgProc, reinterpret_cast<LONG_PTR>(lpDialogFunc));
  HWND focus;
  if (!CreateControls(dialog, dialogTemplate, hInstance, &focus)) {
    DestroyWindow(dialog);
    return nullptr;
  }
  SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), dwInitParam);
  return dialog;
}

// One dialog unit is one pixel here.
BOOL WINAPI MapDialogRect(HWND hDlg, RECT* lpRect) {
  return IsWindow(hDlg) && lpRect ? TRUE : FALSE;
}
