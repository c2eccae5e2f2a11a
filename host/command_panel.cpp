#include "host/command_panel.h"

#include <algorithm>

namespace {

constexpr int kMargin = 4;
constexpr int kHeaderHeight = 16;
constexpr int kLineHeight = 16;

SCROLLINFO ScrollInfo(HWND panel) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(panel, SB_VERT, &info);
  return info;
}

int ClientHeight(HWND panel) {
  RECT client;
  GetClientRect(panel, &client);
  return client.bottom - client.top;
}

// Sets what info names and moves the rollouts by as much as the scroll bar's position changed
// (the scroll bar keeps its position within the range).
void SetScroll(HWND panel, SCROLLINFO info) {
  const int old = ScrollInfo(panel).nPos;
  info.cbSize = sizeof info;
  SetScrollInfo(panel, SB_VERT, &info, TRUE);
  const int now = ScrollInfo(panel).nPos;
  if (now != old) {
    ScrollWindowEx(panel, 0, old - now, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  }
}

void ScrollTo(HWND panel, int position) {
  SCROLLINFO info{};
  info.fMask = SIF_POS;
  info.nPos = position;
  SetScroll(panel, info);
}

// The page is the panel's height; a panel made taller scrolls back as far as it must. The range
// goes with the page, as a page alone does not show the scroll bar again.
void SetPage(HWND panel) {
  SCROLLINFO info = ScrollInfo(panel);
  const auto page = static_cast<UINT>(std::max(ClientHeight(panel), 0));
  // Showing or hiding the scroll bar sizes the panel again.
  if (info.nPage == page) return;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nPage = page;
  SetScroll(panel, info);
}

int Height(HWND window) {
  RECT bounds;
  GetWindowRect(window, &bounds);
  return bounds.bottom - bounds.top;
}

// A window's rectangle in the panel's client coordinates.
RECT InPanel(HWND panel, HWND window) {
  RECT bounds;
  GetWindowRect(window, &bounds);
  MapWindowPoints(HWND_DESKTOP, panel, reinterpret_cast<POINT*>(&bounds), 2);
  return bounds;
}

// Places window at top. Moving a child need not draw it again where it lands (under Wine the
// header below a rollout that closes was left unpainted), so the panel is invalidated where the
// window was and the window, with its frame and controls, where it is now.
void MoveTo(HWND panel, HWND window, int top) {
  const RECT before = InPanel(panel, window);
  if (before.left == kMargin && before.top == top) return;
  SetWindowPos(window, nullptr, kMargin, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(panel, &before, TRUE);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

int ScrollTarget(HWND panel, WORD request) {
  const SCROLLINFO info = ScrollInfo(panel);
  const int page = static_cast<int>(info.nPage);
  switch (request) {
    case SB_LINEUP:
      return info.nPos - kLineHeight;
    case SB_LINEDOWN:
      return info.nPos + kLineHeight;
    case SB_PAGEUP:
      return info.nPos - page;
    case SB_PAGEDOWN:
      return info.nPos + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      return info.nTrackPos;
    case SB_TOP:
      return info.nMin;
    case SB_BOTTOM:
      return info.nMax;
    default:
      return info.nPos;
  }
}

// A closed rollout is hidden under its header and takes no room.
bool IsOpen(HWND rollout) {
  return (GetWindowLongA(rollout, GWL_STYLE) & WS_VISIBLE) != 0;
}

int RoomOf(HWND rollout) {
  return IsOpen(rollout) ? Height(rollout) : 0;
}

// The rollout under header, or null when window is no header.
HWND RolloutUnder(HWND window) {
  return reinterpret_cast<HWND>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// A click of a header opens or closes its rollout; the panel stacks its rollouts again, in the
// order they are shown.
void OpenOrClose(HWND panel, HWND header) {
  HWND rollout = RolloutUnder(header);
  ShowWindow(rollout, IsOpen(rollout) ? SW_HIDE : SW_SHOW);
  std::vector<PanelRollout> rollouts;
  for (HWND child = GetWindow(panel, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (RolloutUnder(child) != nullptr) rollouts.push_back({child, RolloutUnder(child)});
  }
  auto top = [](HWND window) {
    RECT bounds;
    GetWindowRect(window, &bounds);
    return bounds.top;
  };
  std::sort(rollouts.begin(), rollouts.end(), [&](const PanelRollout& a, const PanelRollout& b) {
    return top(a.header) < top(b.header);
  });
  StackRollouts(panel, rollouts);
}

}  // namespace

LRESULT CALLBACK CommandPanelProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VSCROLL:
      ScrollTo(hWnd, ScrollTarget(hWnd, LOWORD(wParam)));
      return 0;
    case WM_MOUSEWHEEL: {
      // Three lines per notch of the wheel, down when the wheel turns towards the user.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      ScrollTo(hWnd, ScrollInfo(hWnd).nPos - notches * 3 * kLineHeight);
      return 0;
    }
    case WM_SIZE:
      SetPage(hWnd);
      return DefWindowProcA(hWnd, msg, wParam, lParam);
    case WM_COMMAND: {
      auto header = reinterpret_cast<HWND>(lParam);
      // The second click of two in quick succession comes as a double click.
      const bool click = HIWORD(wParam) == STN_CLICKED || HIWORD(wParam) == STN_DBLCLK;
      if (click && RolloutUnder(header) != nullptr) {
        OpenOrClose(hWnd, header);
        return 0;
      }
      return DefWindowProcA(hWnd, msg, wParam, lParam);
    }
    default:
      return DefWindowProcA(hWnd, msg, wParam, lParam);
  }
}

HWND CreateRolloutHeader(HWND panel, HWND rollout, const char* title) {
  RECT bounds;
  GetWindowRect(rollout, &bounds);
  HWND header = CreateWindowExA(
      WS_EX_DLGMODALFRAME, "Static", title,
      WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY, 0, 0,
      bounds.right - bounds.left, kHeaderHeight, panel, nullptr, nullptr, nullptr);
  SendMessageA(header, WM_SETFONT, SendMessageA(rollout, WM_GETFONT, 0, 0), FALSE);
  SetWindowLongPtrA(header, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(rollout));
  return header;
}

void StackRollouts(HWND panel, const std::vector<PanelRollout>& rollouts) {
  int height = kMargin;
  for (const PanelRollout& r : rollouts) {
    height += (r.header != nullptr ? kHeaderHeight : 0) + RoomOf(r.rollout) + kMargin;
  }
  // The range first, so that the position is one within it.
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMax = height - 1;
  info.nPage = static_cast<UINT>(std::max(ClientHeight(panel), 0));
  SetScrollInfo(panel, SB_VERT, &info, TRUE);
  int top = kMargin - ScrollInfo(panel).nPos;
  for (const PanelRollout& r : rollouts) {
    if (r.header != nullptr) {
      MoveTo(panel, r.header, top);
      top += kHeaderHeight;
    }
    MoveTo(panel, r.rollout, top);
    top += RoomOf(r.rollout) + kMargin;
  }
}
