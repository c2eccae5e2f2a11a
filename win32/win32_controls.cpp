// The standard controls that dialogs use: Button (check boxes and group boxes), Static, Edit
// and ComboBox. Each keeps its state in its window's extra bytes, as Win32's own controls do.
#include <cstring>
#include <string>
#include <vector>

#include "win32/win32.h"

namespace {

bool HasCheckState(LONG style) {
  switch (style & BS_TYPEMASK) {
    case 0x2:  // BS_CHECKBOX
    case BS_AUTOCHECKBOX:
    case 0x4:  // BS_RADIOBUTTON
    case 0x5:  // BS_3STATE
    case 0x6:  // BS_AUTO3STATE
    case 0x9:  // BS_AUTORADIOBUTTON
      return true;
  }
  return false;
}

// A click toggles an automatic check box and notifies the parent; a disabled button ignores it.
void Click(HWND button) {
  if (!IsWindowEnabled(button)) return;
  if ((GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX)
    SetWindowLongPtrA(button, 0,
                      GetWindowLongPtrA(button, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// Extra byte 0 holds the check state.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_GETCHECK:
      return GetWindowLongPtrA(hwnd, 0);
    case BM_SETCHECK:
      if (HasCheckState(GetWindowLongA(hwnd, GWL_STYLE)))
        SetWindowLongPtrA(hwnd, 0, static_cast<LONG_PTR>(wParam));
      return 0;
    case BM_CLICK:
      Click(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

struct ComboList {
  std::vector<std::string> items;
  int selection = CB_ERR;
};

// Extra byte 0 holds the list, made by the first list message and freed with the window.
ComboList& ListOf(HWND hwnd) {
  auto* list = reinterpret_cast<ComboList*>(GetWindowLongPtrA(hwnd, 0));
  if (!list) {
    list = new ComboList;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(list));
  }
  return *list;
}

LRESULT ComboListMessage(ComboList& list, UINT message, WPARAM wParam, LPARAM lParam) {
  int count = static_cast<int>(list.items.size());
  int index = static_cast<int>(wParam);
  bool inRange = index >= 0 && index < count;
  switch (message) {
    case CB_ADDSTRING: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      list.items.emplace_back(text ? text : "");
      return count;
    }
    case CB_RESETCONTENT:
      list = ComboList();
      return 0;
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return list.selection;
    case CB_SETCURSEL:
      list.selection = inRange ? index : CB_ERR;
      return list.selection;
    case CB_GETLBTEXTLEN:
      return inRange ? static_cast<LRESULT>(list.items[index].size()) : CB_ERR;
    case CB_GETLBTEXT: {
      if (!inRange) return CB_ERR;
      const std::string& text = list.items[index];
      std::memcpy(reinterpret_cast<LPSTR>(lParam), text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
  }
  return 0;
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_ADDSTRING:
    case CB_RESETCONTENT:
    case CB_GETCOUNT:
    case CB_GETCURSEL:
    case CB_SETCURSEL:
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT:
      return ComboListMessage(ListOf(hwnd), message, wParam, lParam);
    case WM_DESTROY:
      delete reinterpret_cast<ComboList*>(SetWindowLongPtrA(hwnd, 0, 0));
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void RegisterControlClass(LPCSTR name, WNDPROC proc, int extra) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_GLOBALCLASS;
  windowClass.lpfnWndProc = proc;
  windowClass.cbWndExtra = extra;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = name;
  RegisterClassA(&windowClass);
}

// Win32 registers its controls' classes when it loads; so does the stand-in.
struct ControlClasses {
  ControlClasses() {
    RegisterControlClass("Button", ButtonProc, sizeof(LONG_PTR));
    RegisterControlClass("Static", DefWindowProcA, 0);
    RegisterControlClass("Edit", DefWindowProcA, 0);
    RegisterControlClass("ComboBox", ComboBoxProc, sizeof(LONG_PTR));
  }
} controlClasses;

}  // namespace
