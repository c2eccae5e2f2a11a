// The custom controls worked as a person works them, with the mouse and the keyboard at the
// controls' places on the screen, and the values the blocks then hold.
#include <colordlg.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "host/custom_controls.h"
#include "shadowgen/resource_ids.h"
#include "tests/windows/open_rollouts.h"
#include "tests/windows/real_input.h"

namespace {

using namespace real_input;

class ControlInputTest : public OpenRollouts {
 protected:
  void SetUp() override {
    OpenRollouts::SetUp();
    SetForegroundWindow(ip.GetCommandPanel());
    Settle();
  }

  HWND Main(int id) const { return GetDlgItem(MainRollout(), id); }
  HWND Optimization(int id) const { return GetDlgItem(OptimizationRollout(), id); }
  float MainFloat(ParamID id) const {
    float value = 0.0f;
    Interval valid = FOREVER;
    MainBlock()->GetValue(id, 0, value, valid);
    return value;
  }
  Color Threshold() const {
    Color colour(0, 0, 0);
    Interval valid = FOREVER;
    OptimizationBlock()->GetValue(kAAThresholdParam, 0, colour, valid);
    return colour;
  }
  static std::string Text(HWND window) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }

  // Clicks into the field and replaces its text by typing.
  static void TypeInto(HWND field, const char* text) {
    Click(CentreOf(field));
    Key(VK_END);
    for (int i = 0; i < 16; ++i)
      Key(VK_BACK);
    Type(text);
  }

  // A point on a spinner's upper (or lower) arrow, on the screen.
  static POINT Arrow(HWND spinner, bool up) {
    RECT bounds;
    GetWindowRect(spinner, &bounds);
    const int quarter = (bounds.bottom - bounds.top) / 4;
    return {(bounds.left + bounds.right) / 2, up ? bounds.top + quarter : bounds.bottom - quarter};
  }
};

// Each row types into a field and commits with Enter, or by clicking into another field.
TEST_F(ControlInputTest, TypedTextIsCommittedOnEnterOrOnLeavingTheField) {
  struct Case {
    int editId;
    ParamID param;
    const char* typed;
    bool enter;
    float stored;
    const char* shown;
  } cases[] = {
      {IDC_INTEGRITY_EDIT, kPass1Param, "7", true, 7, "7"},
      {IDC_QUALITY_EDIT, kPass2Param, "9", false, 9, "9"},
      {IDC_BIAS_EDIT, kRayBiasParam, "2.25", true, 2.25f, "2.25"},
      {IDC_LENGTH_EDIT, kShadowLengthParam, "12.5", false, 12.5f, "12.5"},
      // Refused: not a number, beyond the limits; the field shows the stored value again.
      {IDC_INTEGRITY_EDIT, kPass1Param, "abc", true, 7, "7"},
      {IDC_INTEGRITY_EDIT, kPass1Param, "40", false, 7, "7"},
      // The height is off for a rectangle light: the field takes no keys.
      {IDC_HEIGHT_EDIT, kShadowHeightParam, "3", true, 10, "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed ") + c.typed);
    TypeInto(Main(c.editId), c.typed);
    if (c.enter) {
      Key(VK_RETURN);
    } else {
      Click(CentreOf(Main(IDC_JITTER_EDIT)));
    }
    const bool integer = c.param == kPass1Param || c.param == kPass2Param;
    EXPECT_EQ(integer ? static_cast<float>(MainBlock()->GetInt(c.param)) : MainFloat(c.param),
              c.stored);
    EXPECT_EQ(Text(Main(c.editId)), c.shown);
  }
}

// An arrow click steps once; a drag moves a step per pixel from the value at the press and
// stops at the limits (1 and 15 for the shadow integrity).
TEST_F(ControlInputTest, SpinnersStepOnClicksAndFollowDragsWithinTheirLimits) {
  HWND spinner = Main(IDC_INTEGRITY_SPIN);
  auto integrity = [&] { return MainBlock()->GetInt(kPass1Param); };
  ASSERT_EQ(integrity(), 2);
  Click(Arrow(spinner, true));
  EXPECT_EQ(integrity(), 3);
  Click(Arrow(spinner, true));
  Click(Arrow(spinner, false));
  EXPECT_EQ(integrity(), 3);

  const POINT up = Arrow(spinner, true);
  Drag(up, {up.x, up.y - 6});
  EXPECT_EQ(integrity(), 9);
  EXPECT_EQ(Text(Main(IDC_INTEGRITY_EDIT)), "9");
  Drag(up, {up.x, up.y - 60});
  EXPECT_EQ(integrity(), 15);
  Click(Arrow(spinner, true));
  EXPECT_EQ(integrity(), 15);
  Drag(up, {up.x, up.y + 80});
  EXPECT_EQ(integrity(), 1);
  EXPECT_EQ(ParamFloat(SendMessageA(spinner, SPINNER_GETVALUE, 0, 0)), 1.0f);

  // A float spinner by its step.
  const float bias = MainFloat(kRayBiasParam);
  Click(Arrow(Main(IDC_BIAS_SPIN), true));
  EXPECT_GT(MainFloat(kRayBiasParam), bias);
}

// The chooser, a window of the system, is worked from a second thread while the click that
// opened it waits: it is given a colour and closed with OK, or closed with Cancel.
class ColourChooser {
 public:
  ColourChooser(int red, int green, int blue, int button)
      : owner(GetCurrentThreadId()), worker([=, this] { Work(red, green, blue, button); }) {}
  ~ColourChooser() { worker.join(); }
  bool Seen() const { return seen; }

 private:
  void Work(int red, int green, int blue, int button) {
    HWND dialog = nullptr;
    for (int tries = 0; dialog == nullptr && tries < 200; ++tries) {
      Sleep(20);
      EnumThreadWindows(
          owner,
          [](HWND window, LPARAM found) {
            char className[16] = {};
            GetClassNameA(window, className, sizeof className);
            if (std::string(className) != "#32770" || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&dialog));
    }
    if (dialog == nullptr) return;
    seen = true;
    SetDlgItemInt(dialog, COLOR_RED, red, FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN, green, FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE, blue, FALSE);
    Click(CentreOf(GetDlgItem(dialog, button)));
  }

  DWORD owner;
  std::atomic<bool> seen = false;
  std::thread worker;
};

TEST_F(ControlInputTest, ASwatchClickOpensTheColourChooserAndStoresTheChosenColour) {
  HWND swatch = Optimization(IDC_AA_THRESHOLD_SWATCH);
  // Off until transparent shadows are on: a click opens nothing.
  {
    ColourChooser chooser(255, 0, 0, IDOK);
    Click(CentreOf(swatch));
    EXPECT_FALSE(chooser.Seen());
  }
  EXPECT_EQ(Threshold(), Color(0.1f, 0.1f, 0.1f));

  Click(CentreOf(Optimization(IDC_TRANSPARENT_ON)));
  ASSERT_EQ(OptimizationBlock()->GetInt(kShadowTransparentParam), 1);
  {
    ColourChooser chooser(0, 0, 0, IDCANCEL);
    Click(CentreOf(swatch));
    EXPECT_TRUE(chooser.Seen());
  }
  EXPECT_EQ(Threshold(), Color(0.1f, 0.1f, 0.1f));
  {
    ColourChooser chooser(255, 51, 0, IDOK);
    Click(CentreOf(swatch));
    EXPECT_TRUE(chooser.Seen());
  }
  EXPECT_EQ(Threshold(), Color(1.0f, 0.2f, 0.0f));
  Color shown(0, 0, 0);
  SendMessageA(swatch, COLORSWATCH_GETCOLOR, 0, reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(shown, Color(1.0f, 0.2f, 0.0f));
}

}  // namespace
