// Window classes and windows: the registry of classes, the tree of windows and the calls that
// read and change a window. A handle is a number that is never reused, so a call on a destroyed
// window finds nothing and fails harmlessly.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/win32.h"

namespace {

constexpr DWORD kWsPopup = 0x80000000;
constexpr DWORD kWsDisabled = 0x08000000;
constexpr ATOM kFirstAtom = 0xC000;

struct WindowClass {
  std::string name;
  ATOM atom;
  UINT style;
  WNDPROC proc;
  int windowExtra;
  HINSTANCE instance;
  int windowCount = 0;
};

struct Window {
  WindowClass* windowClass;
  std::string text;
  DWORD style;
  int id;
  // The parent of a child window, the owner of a top-level one.
  HWND parent;
  bool isChild;
  std::vector<HWND> children;
  LONG_PTR userData = 0;
  // Relative to the parent's origin; screen coordinates for a top-level window.
  RECT rect;
  std::vector<unsigned char> extra;
  bool destroying = false;
};

bool EqualsIgnoringCase(const std::string& a, LPCSTR b) {
  return std::equal(a.begin(), a.end(), b, b + std::strlen(b), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

class WindowRegistry {
 public:
  // A local class of `instance` first, then a global one; by name or by atom.
  WindowClass* FindClass(LPCSTR name, HINSTANCE instance) {
    WindowClass* global = nullptr;
    for (auto& windowClass : classes) {
      if (IS_INTRESOURCE(name) ? windowClass->atom != LOWORD(name)
                               : !EqualsIgnoringCase(windowClass->name, name))
        continue;
      if (!(windowClass->style & CS_GLOBALCLASS) && windowClass->instance == instance)
        return windowClass.get();
      if ((windowClass->style & CS_GLOBALCLASS) && !global) global = windowClass.get();
    }
    return global;
  }

  ATOM AddClass(const WNDCLASSA& desc) {
    bool global = desc.style & CS_GLOBALCLASS;
    for (auto& windowClass : classes) {
      bool otherGlobal = windowClass->style & CS_GLOBALCLASS;
      if (EqualsIgnoringCase(windowClass->name, desc.lpszClassName) &&
          (global ? otherGlobal : !otherGlobal && windowClass->instance == desc.hInstance))
        return 0;
    }
    auto atom = static_cast<ATOM>(kFirstAtom + nextAtom++);
    auto windowClass = std::make_unique<WindowClass>();
    windowClass->name = desc.lpszClassName;
    windowClass->atom = atom;
    windowClass->style = desc.style;
    windowClass->proc = desc.lpfnWndProc;
    windowClass->windowExtra = std::max(desc.cbWndExtra, 0);
    windowClass->instance = desc.hInstance;
    classes.push_back(std::move(windowClass));
    return atom;
  }

  BOOL RemoveClass(LPCSTR name, HINSTANCE instance) {
    auto found = std::find_if(classes.begin(), classes.end(), [&](auto& windowClass) {
      return windowClass->instance == instance &&
             (IS_INTRESOURCE(name) ? windowClass->atom == LOWORD(name)
                                   : EqualsIgnoringCase(windowClass->name, name));
    });
    if (found == classes.end() || (*found)->windowCount > 0) return FALSE;
    classes.erase(found);
    return TRUE;
  }

  Window* Find(HWND hwnd) {
    auto found = windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return found == windows.end() ? nullptr : found->second.get();
  }

  HWND Add(std::unique_ptr<Window> window) {
    auto hwnd = reinterpret_cast<HWND>(nextHandle++);
    ++window->windowClass->windowCount;
    if (window->isChild) Find(window->parent)->children.push_back(hwnd);
    windows[reinterpret_cast<std::uintptr_t>(hwnd)] = std::move(window);
    return hwnd;
  }

  void Remove(HWND hwnd) {
    Window* window = Find(hwnd);
    if (Window* parent = window->isChild ? Find(window->parent) : nullptr)
      std::erase(parent->children, hwnd);
    --window->windowClass->windowCount;
    windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
  }

  std::vector<HWND> OwnedBy(HWND owner) const {
    std::vector<HWND> owned;
    for (auto& [handle, window] : windows)
      if (!window->isChild && window->parent == owner)
        owned.push_back(reinterpret_cast<HWND>(handle));
    return owned;
  }

 private:
  std::vector<std::unique_ptr<WindowClass>> classes;
  std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
  std::uintptr_t nextHandle = 1;
  int nextAtom = 0;
};

// Never destroyed, so that windows may still be destroyed while static objects go.
WindowRegistry& Registry() {
  static WindowRegistry& registry = *new WindowRegistry;
  return registry;
}

Window* Find(HWND hwnd) {
  return Registry().Find(hwnd);
}

// Copies text into a caller's buffer of `max` characters with its terminating zero, as the
// Win32 text getters do; returns the number of characters copied.
int CopyText(const std::string& text, LPSTR buffer, std::size_t max) {
  if (!buffer || max == 0) return 0;
  std::size_t count = std::min(text.size(), max - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

// The window's extra bytes at a non-negative index, `width` bytes wide, or null when out of
// range.
unsigned char* ExtraBytes(Window& window, int index, std::size_t width) {
  if (index < 0 || static_cast<std::size_t>(index) + width > window.extra.size()) return nullptr;
  return window.extra.data() + index;
}

// The window's value at a GetWindowLong index, read `width` bytes wide; 0 for an unknown index.
LONG_PTR ReadLong(Window& window, int index, std::size_t width) {
  switch (index) {
    case GWL_STYLE:
      return static_cast<LONG>(window.style);
    case GWL_ID:
      return window.id;
    case GWLP_USERDATA:
      return width == sizeof(LONG) ? static_cast<LONG>(window.userData) : window.userData;
  }
  unsigned char* bytes = ExtraBytes(window, index, width);
  if (!bytes) return 0;
  if (width == sizeof(LONG)) {
    LONG value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  LONG_PTR value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpszClassName || IS_INTRESOURCE(lpWndClass->lpszClassName) ||
      !lpWndClass->lpfnWndProc)
    return 0;
  return Registry().AddClass(*lpWndClass);
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
  return lpClassName ? Registry().RemoveClass(lpClassName, hInstance) : FALSE;
}

HWND WINAPI CreateWindowExA(DWORD /*dwExStyle*/, LPCSTR lpClassName, LPCSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU hMenu, HINSTANCE hInstance, LPVOID /*lpParam*/) {
  WindowClass* windowClass = lpClassName ? Registry().FindClass(lpClassName, hInstance) : nullptr;
  if (!windowClass) return nullptr;
  bool child = dwStyle & WS_CHILD;
  if ((child || hWndParent) && !Find(hWndParent)) return nullptr;
  auto window = std::make_unique<Window>();
  window->windowClass = windowClass;
  window->text = lpWindowName ? lpWindowName : "";
  window->style = dwStyle;
  window->id = child ? static_cast<int>(reinterpret_cast<std::intptr_t>(hMenu)) : 0;
  window->parent = hWndParent;
  window->isChild = child;
  window->rect = RECT{X, Y, X + nWidth, Y + nHeight};
  window->extra.resize(windowClass->windowExtra);
  return Registry().Add(std::move(window));
}

// WM_DESTROY reaches the window while its children still exist; then its children and owned
// windows are destroyed, and last the window itself.
BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window* window = Find(hWnd);
  if (!window || window->destroying) return FALSE;
  window->destroying = true;
  SendMessageA(hWnd, WM_DESTROY, 0, 0);
  for (HWND child : std::vector<HWND>(Find(hWnd)->children))
    DestroyWindow(child);
  for (HWND owned : Registry().OwnedBy(hWnd))
    DestroyWindow(owned);
  Registry().Remove(hWnd);
  return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* window = Find(hWnd);
  if (!window) return 0;
  switch (Msg) {
    case WM_SETTEXT: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      window->text = text ? text : "";
      return TRUE;
    }
    case WM_GETTEXT:
      return CopyText(window->text, reinterpret_cast<LPSTR>(lParam), wParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->text.size());
  }
  return 0;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* window = Find(hWnd);
  return window ? window->windowClass->proc(hWnd, Msg, wParam, lParam) : 0;
}

BOOL WINAPI IsWindow(HWND hWnd) {
  return Find(hWnd) ? TRUE : FALSE;
}

HWND WINAPI GetParent(HWND hWnd) {
  Window* window = Find(hWnd);
  return window && (window->style & (WS_CHILD | kWsPopup)) ? window->parent : nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  Window* window = Find(hWnd);
  if (!window) return nullptr;
  if (uCmd == GW_CHILD) return window->children.empty() ? nullptr : window->children.front();
  Window* parent = (uCmd == GW_HWNDNEXT && window->isChild) ? Find(window->parent) : nullptr;
  if (!parent) return nullptr;
  auto next = std::find(parent->children.begin(), parent->children.end(), hWnd) + 1;
  return next == parent->children.end() ? nullptr : *next;
}

// Returns whether the window was disabled before.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  Window* window = Find(hWnd);
  if (!window) return FALSE;
  BOOL wasDisabled = (window->style & kWsDisabled) ? TRUE : FALSE;
  window->style = bEnable ? window->style & ~kWsDisabled : window->style | kWsDisabled;
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  Window* window = Find(hWnd);
  return window && !(window->style & kWsDisabled) ? TRUE : FALSE;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  return IsWindow(hWnd) ? static_cast<BOOL>(
                              SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)))
                        : FALSE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  lpString[0] = '\0';
  return static_cast<int>(
      SendMessageA(hWnd, WM_GETTEXT, nMaxCount, reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
  return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  Window* window = Find(hWnd);
  return window && nMaxCount > 0 ? CopyText(window->windowClass->name, lpClassName, nMaxCount) : 0;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  Window* window = Find(hWnd);
  return window ? static_cast<LONG>(ReadLong(*window, nIndex, sizeof(LONG))) : 0;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
  Window* window = Find(hWnd);
  return window ? ReadLong(*window, nIndex, sizeof(LONG_PTR)) : 0;
}

// Returns the previous value; 0 for an unknown index, which changes nothing.
LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Window* window = Find(hWnd);
  if (!window) return 0;
  LONG_PTR previous = ReadLong(*window, nIndex, sizeof(LONG_PTR));
  if (nIndex == GWL_STYLE) {
    window->style = static_cast<DWORD>(dwNewLong);
  } else if (nIndex == GWL_ID) {
    window->id = static_cast<int>(dwNewLong);
  } else if (nIndex == GWLP_USERDATA) {
    window->userData = dwNewLong;
  } else if (unsigned char* bytes = ExtraBytes(*window, nIndex, sizeof dwNewLong)) {
    std::memcpy(bytes, &dwNewLong, sizeof dwNewLong);
  }
  return previous;
}

BOOL WINAPI GetWindowRect(HWND hWnd, RECT* lpRect) {
  Window* window = Find(hWnd);
  if (!window || !lpRect) return FALSE;
  *lpRect = window->rect;
  for (Window* w = window; w->isChild;) {
    w = Find(w->parent);
    lpRect->left += w->rect.left;
    lpRect->right += w->rect.left;
    lpRect->top += w->rect.top;
    lpRect->bottom += w->rect.top;
  }
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Window* dialog = Find(hDlg);
  if (!dialog) return nullptr;
  for (HWND child : dialog->children)
    if (Find(child)->id == nIDDlgItem) return child;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  Window* window = Find(hWnd);
  return window && window->isChild ? window->id : 0;
}
