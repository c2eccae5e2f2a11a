// The command panel as a person sees it: the rollouts one below the other, each under a header
// with its title that opens and closes it, and a scroll bar that the mouse works when they are
// taller than the panel.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/windows/open_rollouts.h"
#include "tests/windows/real_input.h"

namespace {

using namespace real_input;

class CommandPanelTest : public OpenRollouts {
 protected:
  HWND Panel() const { return ip.GetCommandPanel(); }

  // A window's rectangle in the panel's client coordinates.
  RECT InPanel(HWND window) const {
    RECT bounds;
    GetWindowRect(window, &bounds);
    MapWindowPoints(HWND_DESKTOP, Panel(), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
  }

  // The panel's child, other than a rollout, whose text is title.
  HWND Header(const char* title) const {
    for (HWND child = GetWindow(Panel(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      char text[64] = {};
      GetWindowTextA(child, text, sizeof text);
      if (child != MainRollout() && child != OptimizationRollout() && title == std::string(text))
        return child;
    }
    return nullptr;
  }

  // Makes the panel's client area height pixels tall.
  void SetPanelHeight(int height) {
    RECT client, frame;
    GetClientRect(Panel(), &client);
    GetWindowRect(Panel(), &frame);
    SetWindowPos(Panel(), nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top - client.bottom + height, SWP_NOMOVE | SWP_NOZORDER);
    Settle();
  }

  // What the screen shows of window, row by row, as 0x00RRGGBB values.
  static std::vector<DWORD> OnScreen(HWND window) {
    RECT bounds;
    GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, bounds.left, bounds.top, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    std::vector<DWORD> shown(pixels, pixels + static_cast<std::size_t>(width) * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shown;
  }

  int MainTop() const { return InPanel(MainRollout()).top; }
  bool ScrollBarShown() const { return (GetWindowLongA(Panel(), GWL_STYLE) & WS_VSCROLL) != 0; }
};

TEST_F(CommandPanelTest, RolloutsStackUnderTheirTitledHeaders) {
  RECT client;
  GetClientRect(Panel(), &client);
  int bottom = 0;
  for (int i = 0; i < ip.RolloutCount(); ++i) {
    SCOPED_TRACE(ip.RolloutTitle(i));
    HWND header = Header(ip.RolloutTitle(i));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(IsWindowVisible(header));
    const RECT top = InPanel(header);
    const RECT rollout = InPanel(ip.RolloutMap(i)->GetHWnd());
    EXPECT_GE(top.top, bottom) << "below the rollout before";
    EXPECT_EQ(rollout.top, top.bottom) << "the rollout right under its header";
    EXPECT_EQ(top.left, rollout.left);
    EXPECT_EQ(top.right, rollout.right);
    EXPECT_GE(rollout.left, 0);
    EXPECT_LE(rollout.right, client.right);
    bottom = rollout.bottom;
  }
  EXPECT_LE(bottom, client.bottom);
  EXPECT_FALSE(ScrollBarShown()) << "everything fits";

  // Closing the dialog takes the headers away with the rollouts.
  dialog->DeleteThis();
  dialog = nullptr;
  EXPECT_EQ(Header("Area Shadows"), nullptr);
  EXPECT_EQ(Header("Optimizations"), nullptr);
}

// A click of a header closes its rollout, the ones below moving up, and a second opens it.
TEST_F(CommandPanelTest, ClickingAHeaderClosesAndOpensItsRollout) {
  HWND header = Header("Area Shadows");
  const RECT below = InPanel(Header("Optimizations"));
  Click(CentreOf(header));
  EXPECT_FALSE(IsWindowVisible(MainRollout()));
  const int moved = below.top - InPanel(Header("Optimizations")).top;
  EXPECT_EQ(moved, InPanel(MainRollout()).bottom - InPanel(MainRollout()).top);
  Click(CentreOf(header));
  EXPECT_TRUE(IsWindowVisible(MainRollout()));
  EXPECT_EQ(InPanel(Header("Optimizations")).top, below.top);
  EXPECT_EQ(InPanel(MainRollout()).top, InPanel(header).bottom);
}

// What moves is drawn again where it lands: the header and the rollout below a closed or opened
// one look on the screen as they did before they moved, title and all.
TEST_F(CommandPanelTest, RolloutsThatMoveArePaintedWhereTheyLand) {
  HWND header = Header("Area Shadows");
  HWND below = Header("Optimizations");
  Settle();
  const std::vector<DWORD> belowHeader = OnScreen(below);
  const std::vector<DWORD> belowRollout = OnScreen(OptimizationRollout());
  // The title is drawn: the header holds pixels of the text's colour and of its face.
  const DWORD text = GetSysColor(COLOR_BTNTEXT), face = GetSysColor(COLOR_BTNFACE);
  auto rgb = [](COLORREF c) {
    return static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
  };
  ASSERT_NE(std::count(belowHeader.begin(), belowHeader.end(), rgb(text)), 0);
  ASSERT_NE(std::count(belowHeader.begin(), belowHeader.end(), rgb(face)), 0);

  for (const char* step : {"closed", "opened again"}) {
    SCOPED_TRACE(std::string("Area Shadows ") + step);
    const int before = InPanel(below).top;
    Click(CentreOf(header));
    ASSERT_NE(InPanel(below).top, before) << "the rollout below moved";
    EXPECT_TRUE(OnScreen(below) == belowHeader) << "the header below shows its title";
    EXPECT_TRUE(OnScreen(OptimizationRollout()) == belowRollout);
  }
}

// The scroll bar's down arrow and the wheel move the rollouts up, never past the end of the
// stack; a panel made tall enough again shows them from the top without a scroll bar.
TEST_F(CommandPanelTest, APanelShorterThanItsRolloutsScrollsWithTheMouse) {
  const int top = MainTop();
  const int stackBottom = InPanel(OptimizationRollout()).bottom;
  SetPanelHeight(200);
  ASSERT_TRUE(ScrollBarShown());

  // The scroll bar's down arrow: right of the client area, at its bottom.
  RECT client;
  GetClientRect(Panel(), &client);
  POINT downArrow = {client.right + GetSystemMetrics(SM_CXVSCROLL) / 2,
                     client.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2};
  ClientToScreen(Panel(), &downArrow);
  Click(downArrow);
  const int line = top - MainTop();
  EXPECT_GT(line, 0);
  Wheel(CentreOf(Panel()), -1);
  EXPECT_EQ(top - MainTop(), 4 * line) << "three lines per notch";

  Wheel(CentreOf(Panel()), -50);
  const int end = InPanel(OptimizationRollout()).bottom;
  EXPECT_LE(end, client.bottom) << "the end of the stack at the bottom of the panel";
  EXPECT_GT(end, client.bottom - 10);

  SetPanelHeight(stackBottom + 20);
  EXPECT_FALSE(ScrollBarShown());
  EXPECT_EQ(MainTop(), top);
}

}  // namespace
