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

// Keeps window classes and windows in one registry and imitates the screen as an array of pixels.
// Calls look the handle up in the registry; text and size changes reach the class's procedure
// through SendMessageA, and DefWindowProcA is where text is stored. Drawing is deferred: showing
// or scrolling, for example, marks windows invalid, and UpdateWindow later fills in the pixels,
// which GetPixel reads back. The registry and the screen are shared without a lock, so calls must
// not overlap in different threads.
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
  // The system colour that the class's windows are filled with, or -1 for none.
  int background;
  // Add and Remove keep this equal to the number of windows of the class. RemoveClass refuses
  // while it is above 0, which keeps the raw class pointers in the windows valid.
  int windowCount = 0;
};

struct Window {
  WindowClass* windowClass;
  std::string text;
  DWORD style;
  int id;
  // The parent of a child window, the owner of a top-level one.
  HWND parent;
  // Fixed at creation from WS_CHILD. A later change of the style through SetWindowLongPtrA does
  // not alter it, so the tree stays consistent.
  bool isChild;
  // In order of creation, which is the order GetWindow steps through, GetDlgItem searches and
  // DrawTree draws.
  std::vector<HWND> children;
  LONG_PTR userData = 0;
  // Relative to the parent's origin; screen coordinates for a top-level window.
  RECT rect;
  std::vector<unsigned char> extra;
  // Set at the start of DestroyWindow, so that a procedure which calls DestroyWindow again from
  // WM_DESTROY gets FALSE instead of recursing.
  bool destroying = false;
  // Whether the window is to be drawn at the next UpdateWindow of its tree.
  bool invalid = true;
  SCROLLINFO scroll{};
};

bool EqualsIgnoringCase(const std::string& a, LPCSTR b) {
  // With both end iterators given, std::equal also compares the lengths. The casts matter because
  // tolower is undefined for negative char values.
  return std::equal(a.begin(), a.end(), b, b + std::strlen(b), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

class WindowRegistry {
 public:
  // A local class of `instance` first, then a global one; by name or by atom.
  WindowClass* FindClass(LPCSTR name, HINSTANCE instance) {
    // A global match is only remembered, since a local class later in the list takes precedence.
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
      // A global class clashes only with a global one of the same name, a local class only with a
      // local one of the same instance; so a local class may hide a global one from its instance.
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
    const auto brush = reinterpret_cast<std::uintptr_t>(desc.hbrBackground);
    // A small value is a system colour plus one rather than a brush handle: 16 gives colour 15.
    // Null and anything above 31 give -1, and Draw then leaves the background unfilled.
    windowClass->background = brush >= 1 && brush <= 31 ? static_cast<int>(brush) - 1 : -1;
    classes.push_back(std::move(windowClass));
    return atom;
  }

  BOOL RemoveClass(LPCSTR name, HINSTANCE instance) {
    // A global class, too, is removed only by the instance that registered it.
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
    // This step and the next read the window, so they come before the move. A child's parent must
    // exist, which CreateWindowExA has checked.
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

  // Scans all windows, as an owner keeps no list. The copy lets the caller destroy windows while
  // walking it; its order is that of the hash map, hence unspecified.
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
  // The sign is tested first, as a negative index would turn into a huge size. With 16 extra bytes
  // and a width of 8, index 8 is accepted and 9 is not.
  if (index < 0 || static_cast<std::size_t>(index) + width > window.extra.size()) return nullptr;
  return window.extra.data() + index;
}

// The window's value at a GetWindowLong index, read `width` bytes wide; 0 for an unknown index.
LONG_PTR ReadLong(Window& window, int index, std::size_t width) {
  // The named indexes are negative, so they cannot collide with offsets into the extra bytes.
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

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr COLORREF kButtonFace = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kButtonText = RGB(0, 0, 0);
// A character of a static control's text: a block this wide and high, then a gap.
constexpr int kGlyphWidth = 4;
constexpr int kGlyphAdvance = 5;
constexpr int kGlyphHeight = 7;
constexpr COLORREF kDesktop = RGB(0x3A, 0x6E, 0xA5);
// The bits of a static control's style that say what it is, and how its text is aligned.
constexpr DWORD kStaticType = 0x1F;

// The screen's pixels, rows from the top, the desktop's colour where no window was ever drawn.
std::vector<COLORREF>& Screen() {
  // The vector's address doubles as the HDC that GetDC hands out. Pixel (10, 2) is at 2 * 1920 +
  // 10 = 3850.
  static std::vector<COLORREF>& screen =
      *new std::vector<COLORREF>(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, kDesktop);
  return screen;
}

RECT ScreenRect(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
}

RECT Intersection(const RECT& a, const RECT& b) {
  // Rectangles that do not meet give left >= right or top >= bottom, which later intersections
  // keep and the loops in Fill treat as empty.
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool Contains(const RECT& rect, int x, int y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Needs WS_VISIBLE on the window and on each ancestor up to the top-level one. The walk stops
// there, so an owner's visibility does not count.
bool Shown(HWND hwnd) {
  for (Window* window = Find(hwnd); window != nullptr;) {
    if (!(window->style & WS_VISIBLE)) return false;
    if (!window->isChild) return true;
    window = Find(window->parent);
  }
  return false;
}

void InvalidateTree(HWND hwnd) {
  Window* window = Find(hwnd);
  if (window == nullptr) return;
  window->invalid = true;
  for (HWND child : window->children)
    InvalidateTree(child);
}

// Where a window may draw on the screen: its rectangle within its ancestors', less its visible
// children's rectangles.
class DrawArea {
 public:
  explicit DrawArea(HWND hwnd) : bounds(ScreenRect(hwnd)) {
    for (const Window* window = Find(hwnd); window->isChild; window = Find(window->parent))
      bounds = Intersection(bounds, ScreenRect(window->parent));
    // Fill computes pixel indexes from these bounds without another check, so they must lie within
    // the screen.
    bounds = Intersection(bounds, {0, 0, kScreenWidth, kScreenHeight});
    for (HWND child : Find(hwnd)->children) {
      // Leaving out visible children lets a window be redrawn alone without painting over them.
      if (Find(child)->style & WS_VISIBLE) covered.push_back(ScreenRect(child));
    }
  }

  void Fill(const RECT& rect, COLORREF colour) const {
    const RECT area = Intersection(rect, bounds);
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (std::none_of(covered.begin(), covered.end(),
                         [&](const RECT& child) { return Contains(child, x, y); }))
          Screen()[static_cast<std::size_t>(y) * kScreenWidth + x] = colour;
      }
    }
  }

 private:
  RECT bounds;
  std::vector<RECT> covered;
};

bool IsClass(const Window& window, LPCSTR name) {
  return EqualsIgnoringCase(window.windowClass->name, name);
}

// A static control's text in blocks, placed as its alignment styles say.
void DrawStaticText(const Window& window, const RECT& rect, const DrawArea& area) {
  int glyphs = 0;
  for (char c : window.text)
    glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // The gap after the last glyph is not counted: 3 glyphs are 3 * 5 - 1 = 14 wide. UTF-8
  // continuation bytes were left out above, so a glyph stands for a code point, not a byte.
  const int width = glyphs * kGlyphAdvance - (glyphs > 0 ? kGlyphAdvance - kGlyphWidth : 0);
  int x = rect.left;
  // In a control from 0 to 100, a text 14 wide starts at (100 - 14) / 2 = 43. Types other than
  // these two start at the left edge.
  if ((window.style & kStaticType) == SS_CENTER) x = (rect.left + rect.right - width) / 2;
  if ((window.style & kStaticType) == SS_RIGHT) x = rect.right - width;
  const int y =
      window.style & SS_CENTERIMAGE ? (rect.top + rect.bottom - kGlyphHeight) / 2 : rect.top + 1;
  for (char c : window.text) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    if (c != ' ') area.Fill({x, y, x + kGlyphWidth, y + kGlyphHeight}, kButtonText);
    x += kGlyphAdvance;
  }
}

// Paints straight from the window's own state; the class's procedure gets no message. The handle
// must exist, as the lookup is not checked.
void Draw(HWND hwnd) {
  Window& window = *Find(hwnd);
  window.invalid = false;
  const DrawArea area(hwnd);
  const RECT rect = ScreenRect(hwnd);
  if (window.windowClass->background >= 0)
    area.Fill(rect, GetSysColor(window.windowClass->background));
  if (IsClass(window, "Static")) DrawStaticText(window, rect, area);
}

// Draws the invalid windows of a shown tree, each before its children.
void DrawTree(HWND hwnd) {
  Window* window = Find(hwnd);
  // A hidden window cuts off its whole subtree, whose invalid marks stay set for a later call.
  if (window == nullptr || !(window->style & WS_VISIBLE)) return;
  if (window->invalid) Draw(hwnd);
  for (HWND child : std::vector<HWND>(Find(hwnd)->children))
    DrawTree(child);
}

void InvalidateParent(const Window& window) {
  // The parent has to be drawn again because its DrawArea left out the child's rectangle while the
  // child was visible.
  if (window.isChild) {
    if (Window* parent = Find(window.parent)) parent->invalid = true;
  }
}

}  // namespace

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  // The name has to be real text, since AddClass copies it, and the procedure must not be null,
  // since SendMessageA calls it unchecked.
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
  // A child must have a living parent; a top-level window may go without an owner, but one that is
  // given must exist.
  if ((child || hWndParent) && !Find(hWndParent)) return nullptr;
  auto window = std::make_unique<Window>();
  window->windowClass = windowClass;
  window->text = lpWindowName ? lpWindowName : "";
  window->style = dwStyle;
  window->id = child ? static_cast<int>(reinterpret_cast<std::intptr_t>(hMenu)) : 0;
  window->parent = hWndParent;
  window->isChild = child;
  window->rect = RECT{X, Y, X + nWidth, Y + nHeight};
  // The new bytes are zeros, so extra data reads as 0 until it is set.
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
  // Walks a copy, because each child's removal erases it from its parent's vector.
  for (HWND child : std::vector<HWND>(Find(hWnd)->children))
    DestroyWindow(child);
  for (HWND owned : Registry().OwnedBy(hWnd))
    DestroyWindow(owned);
  // Must come before Remove, which frees the window being read.
  if (Find(hWnd)->style & WS_VISIBLE) InvalidateParent(*Find(hWnd));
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
  // Calls the procedure directly and returns its result. The pointer is not used afterwards, since
  // the procedure may destroy the window.
  return window ? window->windowClass->proc(hWnd, Msg, wParam, lParam) : 0;
}

BOOL WINAPI IsWindow(HWND hWnd) {
  return Find(hWnd) ? TRUE : FALSE;
}

HWND WINAPI GetParent(HWND hWnd) {
  Window* window = Find(hWnd);
  // An owner is reported only for a popup: an overlapped window with an owner gives null.
  return window && (window->style & (WS_CHILD | kWsPopup)) ? window->parent : nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  Window* window = Find(hWnd);
  if (!window) return nullptr;
  if (uCmd == GW_CHILD) return window->children.empty() ? nullptr : window->children.front();
  Window* parent = (uCmd == GW_HWNDNEXT && window->isChild) ? Find(window->parent) : nullptr;
  if (!parent) return nullptr;
  // Add put the child into its parent's list, so the find succeeds and the + 1 goes no further
  // than the end.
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
  // Goes through the procedure, so a class that handles WM_SETTEXT itself decides what is stored
  // and returned.
  return IsWindow(hWnd) ? static_cast<BOOL>(
                              SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)))
                        : FALSE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  // Leaves an empty string if the window is gone or its procedure does not write the text.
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
  // Adds each ancestor's origin: a child at {10, 20, 60, 40} in a top-level window at (100, 200)
  // gives {110, 220, 160, 240}. Each parent must still be registered, as the lookup is not
  // checked.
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
  // Searches direct children only; of several with the same id, the one created first wins.
  for (HWND child : dialog->children)
    if (Find(child)->id == nIDDlgItem) return child;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  Window* window = Find(hWnd);
  return window && window->isChild ? window->id : 0;
}

// No frame or title bar is taken off, so the client area is as large as the window.
BOOL WINAPI GetClientRect(HWND hWnd, RECT* lpRect) {
  Window* window = Find(hWnd);
  if (!window || !lpRect) return FALSE;
  *lpRect =
      RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
  return TRUE;
}

// Answers the offset of the move, the horizontal in the low and the vertical in the high word.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints) {
  // Null stands for the screen, whose origin is (0, 0). Going from a window at (110, 220) to one
  // at (100, 200) adds (10, 20), and the answer is 20 * 65536 + 10 = 1310730.
  const RECT from = hWndFrom != nullptr ? ScreenRect(hWndFrom) : RECT{};
  const RECT to = hWndTo != nullptr ? ScreenRect(hWndTo) : RECT{};
  const LONG dx = from.left - to.left, dy = from.top - to.top;
  for (UINT i = 0; i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  return static_cast<int>(MAKELPARAM(dx, dy));
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
  Window* window = Find(hWnd);
  if (!window) return FALSE;
  RECT& rect = window->rect;
  // The old size has to be taken before the move overwrites rect. With SWP_NOSIZE, moving {10, 10,
  // 60, 30} to (0, 5) gives {0, 5, 50, 25}.
  const int width = uFlags & SWP_NOSIZE ? rect.right - rect.left : cx;
  const int height = uFlags & SWP_NOSIZE ? rect.bottom - rect.top : cy;
  if (!(uFlags & SWP_NOMOVE)) rect = RECT{X, Y, X, Y};
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  // Sent last, when the new rectangle is in place: the procedure may destroy the window, and rect
  // refers into it. It is sent even if the size is unchanged.
  if (!(uFlags & SWP_NOSIZE)) SendMessageA(hWnd, WM_SIZE, 0, MAKELPARAM(width, height));
  return TRUE;
}

// Answers whether the window was visible before.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  Window* window = Find(hWnd);
  if (!window) return FALSE;
  const bool wasVisible = window->style & WS_VISIBLE;
  if (nCmdShow == SW_HIDE) {
    window->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (wasVisible) InvalidateParent(*window);
  } else {
    window->style |= WS_VISIBLE;
    // The whole tree is marked, because the children's pixels have to be drawn along with the
    // window's own.
    if (!wasVisible) InvalidateTree(hWnd);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  return Shown(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, SCROLLINFO* lpsi) {
  Window* window = Find(hwnd);
  if (!window || nBar != SB_VERT || !lpsi) return FALSE;
  const UINT mask = lpsi->fMask;
  if (mask & SIF_RANGE) {
    lpsi->nMin = window->scroll.nMin;
    lpsi->nMax = window->scroll.nMax;
  }
  if (mask & SIF_PAGE) lpsi->nPage = window->scroll.nPage;
  if (mask & SIF_POS) lpsi->nPos = window->scroll.nPos;
  // No separate drag position is kept, so the track position is the current one.
  if (mask & SIF_TRACKPOS) lpsi->nTrackPos = window->scroll.nPos;
  return TRUE;
}

// The position stays within the range, less the page: from nMin to nMax - nPage + 1.
int WINAPI SetScrollInfo(HWND hwnd, int nBar, const SCROLLINFO* lpsi, BOOL) {
  Window* window = Find(hwnd);
  if (!window || nBar != SB_VERT || !lpsi) return 0;
  SCROLLINFO& scroll = window->scroll;
  if (lpsi->fMask & SIF_RANGE) {
    scroll.nMin = lpsi->nMin;
    scroll.nMax = lpsi->nMax;
  }
  if (lpsi->fMask & SIF_PAGE) scroll.nPage = lpsi->nPage;
  if (lpsi->fMask & SIF_POS) scroll.nPos = lpsi->nPos;
  // A page of 0 counts as 1. With a range of 0 to 99 and a page of 10, last is 90, so a position
  // of 95 becomes 90. The clamp also runs when only the range or the page was changed.
  const int last = scroll.nMax - std::max(static_cast<int>(scroll.nPage), 1) + 1;
  // nMin is applied last, so it wins when the page is larger than the range.
  scroll.nPos = std::max(scroll.nMin, std::min(scroll.nPos, last));
  return scroll.nPos;
}

int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT*, const RECT*, void*, RECT*,
                          UINT flags) {
  Window* window = Find(hWnd);
  if (!window) return 0;
  // Moves the children's rectangles, not pixels; the picture follows at a later UpdateWindow.
  // Grandchildren move along, since their rectangles are relative to their parent.
  if (flags & SW_SCROLLCHILDREN) {
    for (HWND child : window->children) {
      RECT& rect = Find(child)->rect;
      rect = RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    }
  }
  if (flags & SW_INVALIDATE) InvalidateTree(hWnd);
  return 1;
}

// The rectangle is ignored: the whole window is marked, but its children are not.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL) {
  Window* window = Find(hWnd);
  if (!window) return FALSE;
  window->invalid = true;
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT*, void*, UINT flags) {
  if (!Find(hWnd)) return FALSE;
  if (flags & RDW_INVALIDATE) {
    if (flags & RDW_ALLCHILDREN) {
      InvalidateTree(hWnd);
    } else {
      Find(hWnd)->invalid = true;
    }
  }
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  if (!Find(hWnd)) return FALSE;
  // DrawTree checks visibility only downwards, so the ancestors have to be checked here.
  if (Shown(hWnd)) DrawTree(hWnd);
  return TRUE;
}

DWORD WINAPI GetSysColor(int nIndex) {
  return nIndex == COLOR_BTNTEXT ? kButtonText : kButtonFace;
}

HDC WINAPI GetDC(HWND hWnd) {
  // Only the whole screen has a device context; a window's handle gives null.
  return hWnd == nullptr ? reinterpret_cast<HDC>(&Screen()) : nullptr;
}

int WINAPI ReleaseDC(HWND, HDC hDC) {
  return hDC == reinterpret_cast<HDC>(&Screen()) ? 1 : 0;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  // The bounds are checked before the index is formed; otherwise x = 1920 would read the first
  // pixel of the next row.
  if (hdc != reinterpret_cast<HDC>(&Screen()) || x < 0 || y < 0 || x >= kScreenWidth ||
      y >= kScreenHeight)
    return CLR_INVALID;
  return Screen()[static_cast<std::size_t>(y) * kScreenWidth + x];
}
