#include "host/custom_controls_paint.h"

#include <cstring>
#include <string>

#include "host/custom_controls.h"

namespace {

// The control whose painting runs on this thread.
thread_local HWND painting = nullptr;

// A field: a sunken white box with the text in the dialog's font, grey when disabled.
void PaintField(HWND hWnd, HDC dc, RECT area, bool enabled) {
  DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &area, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(hWnd)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(hWnd, text.data(), static_cast<int>(text.size()))));
  auto font = reinterpret_cast<HFONT>(SendMessageA(GetParent(hWnd), WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  area.left += 2;
  DrawTextA(dc, text.c_str(), -1, &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
}

// A spinner: an up and a down arrow button, one above the other.
void PaintSpinner(HDC dc, RECT area, bool enabled) {
  const UINT state = enabled ? 0 : DFCS_INACTIVE;
  RECT up = area, down = area;
  up.bottom = down.top = (area.top + area.bottom) / 2;
  DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | state);
  DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | state);
}

// A swatch: a sunken box filled with its colour, or empty when disabled.
void PaintSwatch(HWND hWnd, HDC dc, RECT area, bool enabled) {
  DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  Color colour(0, 0, 0);
  SendMessageA(hWnd, COLORSWATCH_GETCOLOR, 0, reinterpret_cast<LPARAM>(&colour));
  HBRUSH brush = enabled ? CreateSolidBrush(SwatchRgb(colour)) : GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &area, brush);
  if (enabled) DeleteObject(brush);
}

}  // namespace

COLORREF SwatchRgb(const Color& colour) {
  auto channel = [](float c) {
    return static_cast<BYTE>(c <= 0 ? 0 : c >= 1 ? 255 : c * 255 + 0.5f);
  };
  return RGB(channel(colour.r), channel(colour.g), channel(colour.b));
}

void RepaintAfter(HWND hWnd, UINT msg) {
  if (hWnd == painting) return;
  if (msg == WM_SETTEXT || msg == WM_ENABLE || msg >= WM_USER) InvalidateRect(hWnd, nullptr, TRUE);
}

LRESULT PaintCustomControl(HWND hWnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hWnd, &paint);
  painting = hWnd;
  RECT area;
  GetClientRect(hWnd, &area);
  const bool enabled = IsWindowEnabled(hWnd) != 0;
  char className[32] = {};
  GetClassNameA(hWnd, className, sizeof className);
  if (std::strcmp(className, SPINNER_CLASS) == 0) {
    PaintSpinner(dc, area, enabled);
  } else if (std::strcmp(className, COLORSWATCH_CLASS) == 0) {
    PaintSwatch(hWnd, dc, area, enabled);
  } else {
    PaintField(hWnd, dc, area, enabled);
  }
  painting = nullptr;
  EndPaint(hWnd, &paint);
  return 0;
}
