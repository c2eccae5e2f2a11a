// The Win32 subset that the host stand-in and the module use. The Windows build takes the real
// <windows.h>; elsewhere this header declares the same names, types, constants and signatures,
// and the stand-in in win32/win32_*.cpp gives them Win32's behaviour, so that the same code
// runs on both.
//
// Where the stand-in is simpler than Windows:
// - Text is narrow: resource texts (UTF-16) come out as UTF-8, the code page of Linux.
// - One dialog unit is one pixel (MapDialogRect leaves a rectangle as it is), and a combo box
//   keeps the full height of its template rectangle.
// - There is no message queue: SendMessageA calls the window procedure.
// - The stand-in draws the windows itself, onto one screen that GetDC(nullptr) reads, and only
//   when UpdateWindow asks for the windows of a tree that were invalidated (made, shown, or
//   named by InvalidateRect, RedrawWindow or ScrollWindowEx); WM_PAINT is never sent. A window
//   is filled with its class's background colour (dialogs and controls: the button face), a
//   static control's text is drawn as a block of the text colour per character, and a window
//   never draws over its visible children. A window is invalidated whole, whatever rectangle is
//   named; it has no frame, so its client area is its window rectangle.
// - SetWindowPos moves and sizes a window and draws nothing: neither the window where it lands
//   nor what it uncovers is drawn again until it is invalidated. Hiding a window invalidates its
//   parent.
// - The scroll bar is a record of SCROLLINFO: it is neither drawn nor takes room, and showing or
//   hiding it sends nothing.
// - CreateWindowExA sends no creation messages (WM_NCCREATE, WM_CREATE).
// - Module handles come from Win32RegisterModule (win32/win32_module_registry.h), which hands
// the
//   stand-in a module's compiled resources.
// - No code lies in a Windows module, so GetModuleHandleExA finds none for an address.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdint>

#include "win32/win32_api.h"

#define WINAPI
#define CALLBACK

typedef int BOOL;
typedef unsigned int UINT;
typedef int LONG;
typedef unsigned int DWORD;
typedef unsigned short WORD;
typedef unsigned short ATOM;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef std::intptr_t INT_PTR;
typedef std::intptr_t LONG_PTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

struct HWND__;
struct HINSTANCE__;
struct HMENU__;
struct HICON__;
struct HBRUSH__;
struct HDC__;
typedef HWND__* HWND;
typedef HDC__* HDC;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef HMENU__* HMENU;
typedef HICON__* HICON;
typedef HICON HCURSOR;
typedef HBRUSH__* HBRUSH;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct POINT {
  LONG x;
  LONG y;
};

typedef DWORD COLORREF;
#define RGB(r, g, b)                                                     \
  ((COLORREF)(((unsigned char)(r)) | ((WORD)((unsigned char)(g)) << 8) | \
              (((DWORD)(unsigned char)(b)) << 16)))
#define GetRValue(c) ((unsigned char)((c)&0xff))
#define GetGValue(c) ((unsigned char)(((c) >> 8) & 0xff))
#define GetBValue(c) ((unsigned char)(((c) >> 16) & 0xff))
#define CLR_INVALID 0xFFFFFFFF

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};

#define TRUE 1
#define FALSE 0

#define MAKEINTRESOURCEA(i) ((LPSTR)((std::uintptr_t)((unsigned short)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(r) ((((std::uintptr_t)(r)) >> 16) == 0)
#define LOWORD(l) ((unsigned short)(((std::uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((unsigned short)((((std::uintptr_t)(l)) >> 16) & 0xffff))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)(LOWORD(l) | ((DWORD)LOWORD(h) << 16)))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)(LOWORD(l) | ((DWORD)LOWORD(h) << 16)))

// Messages.
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_VSCROLL 0x0115
#define WM_MOUSEWHEEL 0x020A
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define WM_USER 0x0400

// Buttons.
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BN_CLICKED 0

// Combo boxes.
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CBN_SELCHANGE 1
#define CB_ERR (-1)

// Static controls.
#define STN_CLICKED 0
#define STN_DBLCLK 1

// Scroll bars.
#define SB_VERT 1
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

// SetWindowPos, ShowWindow and RedrawWindow.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SW_HIDE 0
#define SW_SHOW 5
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_ALLCHILDREN 0x0080
#define RDW_FRAME 0x0400
#define HWND_DESKTOP ((HWND) nullptr)

// Class styles. A class without CS_GLOBALCLASS serves only windows made with the instance
// that registered it; the host's custom controls, which modules place in their dialogs, are
// global.
#define CS_GLOBALCLASS 0x4000

// A class's background brush may be a system colour index plus one.
#define COLOR_BTNFACE 15
#define COLOR_BTNTEXT 18

// Window styles.
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define WS_TABSTOP 0x00010000L
#define WS_VSCROLL 0x00200000L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_GROUPBOX 0x00000007L
#define BS_TYPEMASK 0x0000000FL
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define CBS_DROPDOWNLIST 0x0003L

// Window data indices; DWLP_USER as on x64.
#define GWL_STYLE (-16)
#define GWL_ID (-12)
#define GWLP_USERDATA (-21)
#define DWLP_USER 16

// GetWindow relations: a window's first child, and the next window of the same parent, in the
// order the windows were made (for a dialog, the order of its template).
#define GW_HWNDNEXT 2
#define GW_CHILD 5

// GetModuleHandleExA flags.
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// Entry-point reasons.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

extern "C" {

// Modules and resources.
WIN32_API BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);
WIN32_API BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
WIN32_API int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// Window classes and windows.
WIN32_API ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
WIN32_API BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
WIN32_API HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName,
                                      DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                      HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                      LPVOID lpParam);
WIN32_API BOOL WINAPI DestroyWindow(HWND hWnd);
WIN32_API LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WIN32_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WIN32_API BOOL WINAPI IsWindow(HWND hWnd);
WIN32_API HWND WINAPI GetParent(HWND hWnd);
WIN32_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
WIN32_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
WIN32_API BOOL WINAPI IsWindowEnabled(HWND hWnd);
WIN32_API BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
WIN32_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
WIN32_API int WINAPI GetWindowTextLengthA(HWND hWnd);
WIN32_API int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
WIN32_API LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
WIN32_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
WIN32_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
WIN32_API BOOL WINAPI GetWindowRect(HWND hWnd, RECT* lpRect);
WIN32_API BOOL WINAPI GetClientRect(HWND hWnd, RECT* lpRect);
WIN32_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints);
WIN32_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                   UINT uFlags);
WIN32_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
WIN32_API BOOL WINAPI IsWindowVisible(HWND hWnd);

// Scroll bars.
WIN32_API BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, SCROLLINFO* lpsi);
WIN32_API int WINAPI SetScrollInfo(HWND hwnd, int nBar, const SCROLLINFO* lpsi, BOOL redraw);
WIN32_API int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll,
                                    const RECT* prcClip, void* hrgnUpdate, RECT* prcUpdate,
                                    UINT flags);

// Drawing.
WIN32_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
WIN32_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, void* hrgnUpdate, UINT flags);
WIN32_API BOOL WINAPI UpdateWindow(HWND hWnd);
WIN32_API DWORD WINAPI GetSysColor(int nIndex);
// Only the screen's (null window) device context is offered.
WIN32_API HDC WINAPI GetDC(HWND hWnd);
WIN32_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
WIN32_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

// Dialogs.
WIN32_API HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName,
                                         HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
WIN32_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
WIN32_API int WINAPI GetDlgCtrlID(HWND hWnd);
WIN32_API BOOL WINAPI MapDialogRect(HWND hDlg, RECT* lpRect);
}

#endif
