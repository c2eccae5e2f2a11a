// The rollouts as they are drawn: in the font their templates name, with every label whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/windows/open_rollouts.h"

namespace {

using RolloutLookTest = OpenRollouts;

// The face that GDI realizes for font, after any substitution.
std::string RealizedFace(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof face, face);
  SelectObject(dc, old);
  return face;
}

std::string WindowText(HWND window) {
  char text[128] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

TEST_F(RolloutLookTest, TheRolloutsAreInTheirTemplatesFont) {
  HDC dc = GetDC(nullptr);
  for (HWND rollout : {MainRollout(), OptimizationRollout()}) {
    auto font = reinterpret_cast<HFONT>(SendMessageA(rollout, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTA named{};
    GetObjectA(font, sizeof named, &named);
    EXPECT_STREQ(named.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(RealizedFace(dc, font), "MS Sans Serif");
  }
  // The caption buttons are glyphs of Marlett.
  HFONT marlett =
      CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Marlett");
  EXPECT_EQ(RealizedFace(dc, marlett), "Marlett");
  DeleteObject(marlett);
  ReleaseDC(nullptr, dc);
}

// A static label shows its text on one line; a check box beside its box.
TEST_F(RolloutLookTest, EveryLabelFitsItsControl) {
  int labels = 0;
  for (HWND rollout : {MainRollout(), OptimizationRollout()}) {
    HDC dc = GetDC(rollout);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(rollout, WM_GETFONT, 0, 0)));
    for (HWND child = GetWindow(rollout, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      char className[32] = {};
      GetClassNameA(child, className, sizeof className);
      const LONG style = GetWindowLongA(child, GWL_STYLE);
      const bool checkBox =
          lstrcmpiA(className, "Button") == 0 && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
      if (lstrcmpiA(className, "Static") != 0 && !checkBox) continue;
      const std::string text = WindowText(child);
      SIZE extent{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      RECT client;
      GetClientRect(child, &client);
      const int room = client.right - (checkBox ? GetSystemMetrics(SM_CXMENUCHECK) : 0);
      EXPECT_LE(extent.cx, room) << '"' << text << '"';
      ++labels;
    }
    SelectObject(dc, old);
    ReleaseDC(rollout, dc);
  }
  EXPECT_EQ(labels, 15);
}

}  // namespace
