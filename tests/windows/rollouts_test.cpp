// The shadow type's parameter dialog as real Win32 windows: the two rollouts built from the
// module's dialog templates in the host's command panel, a top-level window on the display,
// driven as a user drives them, with keys and clicks, and by the host's own calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/custom_controls.h"
#include "host/host_interface.h"
#include "host/param_map.h"
#include "shadowgen/area_shadow_params.h"
#include "shadowgen/vantor_shadow_type_state.h"
#include "tests/fixtures/dialog_sequences.h"
#include "tests/fixtures/rollout_rules.h"
#include "tests/windows/open_rollouts.h"

namespace {

using namespace rollout_rules;

constexpr int kNoId = 65535;
const char* const kModeNames[] = {"Simple", "Rectangle Light", "Disc Light", "Box Light",
                                  "Sphere Light"};

class RolloutsTest : public RolloutsOnDisplay {
 protected:
  HWND ModeList() const { return GetDlgItem(MainRollout(), IDC_SHADOW_MODE); }
  IAreaShadowType* AreaShadowType() const {
    return static_cast<IAreaShadowType*>(shadowType->GetInterface(AREA_SHADOW_TYPE_INTERFACE_ID));
  }

  // As the user does with the keyboard on the closed list: Home, then Down to item i. The list
  // tells the rollout of every change of its selection.
  void ChooseMode(int i) {
    SetFocus(ModeList());
    SendMessageA(ModeList(), WM_KEYDOWN, VK_HOME, 0);
    for (int step = 0; step < i; ++step)
      SendMessageA(ModeList(), WM_KEYDOWN, VK_DOWN, 0);
  }
  // A click of the mouse on the button.
  static void Click(HWND rollout, int id) { SendMessageA(GetDlgItem(rollout, id), BM_CLICK, 0, 0); }

  // Every child window of the rollout: those with an id follow the table, which must name them
  // all; group boxes without one are never disabled.
  static void ExpectRules(HWND rollout, const ControlRule* begin, const ControlRule* end,
                          const Settings& s) {
    int checked = 0;
    for (HWND child = GetWindow(rollout, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      const int id = GetDlgCtrlID(child);
      const ControlRule* rule = begin;
      while (rule != end && rule->id != id)
        ++rule;
      const bool enabled = IsWindowEnabled(child) != 0;
      if (id == kNoId) {
        EXPECT_TRUE(enabled) << "a group box without an id";
        continue;
      }
      ASSERT_NE(rule, end) << "control " << id << " is not in the table";
      EXPECT_EQ(enabled, Expected(rule->rule, s))
          << "control " << id << ", mode " << s.mode << ", dimensions " << s.dimensionsEnabled
          << ", transparent " << s.transparent << ", skip " << s.skipCoplanar;
      ++checked;
    }
    EXPECT_EQ(checked, end - begin) << "controls with an id";
  }
  void ExpectAllRules(const Settings& s) {
    ExpectRules(MainRollout(), std::begin(kMainRules), std::end(kMainRules), s);
    ExpectRules(OptimizationRollout(), std::begin(kOptimizationRules), std::end(kOptimizationRules),
                s);
  }
  void ExpectModeList(int selection) {
    ASSERT_EQ(SendMessageA(ModeList(), CB_GETCOUNT, 0, 0), 5);
    for (int i = 0; i < 5; ++i) {
      char text[64] = {};
      SendMessageA(ModeList(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      EXPECT_STREQ(text, kModeNames[i]);
    }
    EXPECT_EQ(SendMessageA(ModeList(), CB_GETCURSEL, 0, 0), selection);
  }
};

// The host's custom controls are global classes of the host library, found from the module's
// instance when its templates name them; the rollouts are children of the top-level panel.
TEST_F(RolloutsTest, TheHostsCustomControlsAreGlobalClassesInTheTemplates) {
  for (const char* name : {CUSTEDIT_CLASS, SPINNER_CLASS, COLORSWATCH_CLASS}) {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExA(module->Handle(), name, &info)) << name;
    EXPECT_TRUE(info.style & CS_GLOBALCLASS) << name;
  }
  OpenDialog();
  HMODULE hostLibrary = GetModuleHandleA("libhost.dll");
  ASSERT_NE(hostLibrary, nullptr);
  struct Control {
    HWND rollout;
    int id;
    const char* className;
    HMODULE classModule;  // null: a system class
  } controls[] = {
      {MainRollout(), IDC_INTEGRITY_EDIT, CUSTEDIT_CLASS, hostLibrary},
      {MainRollout(), IDC_INTEGRITY_SPIN, SPINNER_CLASS, hostLibrary},
      {OptimizationRollout(), IDC_AA_THRESHOLD_SWATCH, COLORSWATCH_CLASS, hostLibrary},
      {MainRollout(), IDC_SHADOW_MODE, "ComboBox", nullptr},
      {OptimizationRollout(), IDC_TRANSPARENT_ON, "Button", nullptr},
  };
  for (const Control& c : controls) {
    HWND control = GetDlgItem(c.rollout, c.id);
    char className[64] = {};
    GetClassNameA(control, className, sizeof className);
    EXPECT_STREQ(className, c.className) << c.id;
    if (c.classModule != nullptr) {
      EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrA(control, GCLP_HMODULE)), c.classModule)
          << c.id;
    }
  }
  HWND panel = ip.GetCommandPanel();
  EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrA(panel, GCLP_HMODULE)), hostLibrary);
  EXPECT_EQ(GetAncestor(panel, GA_PARENT), GetDesktopWindow()) << "a top-level window";
  EXPECT_TRUE(IsWindowVisible(panel));
  for (HWND rollout : {MainRollout(), OptimizationRollout()}) {
    EXPECT_EQ(GetParent(rollout), panel);
    EXPECT_TRUE(GetWindowLongA(rollout, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(rollout));
  }
}

TEST_F(RolloutsTest, TheDialogShowsTwoTitledRolloutsWithTheStoredValues) {
  MainBlock()->SetValue(kShadowModeParam, 0, BoxLight);
  MainBlock()->SetValue(kPass1Param, 0, 6);
  OpenDialog();
  EXPECT_STREQ(ip.RolloutTitle(0), "Area Shadows");
  EXPECT_STREQ(ip.RolloutTitle(1), "Optimizations");
  ExpectModeList(BoxLight);
  char text[16] = {};
  GetWindowTextA(GetDlgItem(MainRollout(), IDC_INTEGRITY_EDIT), text, sizeof text);
  EXPECT_STREQ(text, "6");
  EXPECT_EQ(SendMessageA(GetDlgItem(OptimizationRollout(), IDC_SKIP_COPLANAR), BM_GETCHECK, 0, 0),
            BST_CHECKED);
  ExpectAllRules({.mode = BoxLight});
}

// Each mode chosen in the list, with the dimensions allowed and forbidden by the host.
TEST_F(RolloutsTest, ChoosingEachModeInTheListAppliesItsRules) {
  OpenDialog();
  ExpectAllRules({});
  for (bool dimensionsEnabled : {true, false}) {
    AreaShadowType()->SetDimensionsEnabled(dimensionsEnabled);
    ExpectAllRules({.dimensionsEnabled = dimensionsEnabled});
    for (int mode : {SphereLight, Simple, DiscLight, BoxLight, RectangleLight, Simple}) {
      ChooseMode(mode);
      ExpectModeList(mode);
      EXPECT_EQ(MainBlock()->GetInt(kShadowModeParam), mode);
      ExpectAllRules({.mode = mode, .dimensionsEnabled = dimensionsEnabled});
    }
    ChooseMode(BoxLight);
  }
  AreaShadowType()->SetDimensionsEnabled(true);
  ExpectAllRules({.mode = BoxLight});
}

TEST_F(RolloutsTest, ClickedCheckBoxesReachTheBlocksAndTheShadowType) {
  OpenDialog();
  Click(OptimizationRollout(), IDC_TRANSPARENT_ON);
  EXPECT_EQ(OptimizationBlock()->GetInt(kShadowTransparentParam), 1);
  ExpectAllRules({.transparent = true});
  Click(OptimizationRollout(), IDC_SKIP_COPLANAR);
  EXPECT_EQ(OptimizationBlock()->GetInt(kSkipCoplanarParam), 0);
  ExpectAllRules({.transparent = true, .skipCoplanar = false});
  Click(OptimizationRollout(), IDC_TRANSPARENT_ON);
  ExpectAllRules({.skipCoplanar = false});

  // The generators read twoSided from the shadow type's fields.
  const auto& state = *static_cast<VantorShadowTypeState*>(shadowType);
  Click(MainRollout(), IDC_TWO_SIDED);
  EXPECT_EQ(MainBlock()->GetInt(kTwoSidedShadowsParam), 1);
  EXPECT_EQ(state.twoSided, 1);
  Click(MainRollout(), IDC_TWO_SIDED);
  EXPECT_EQ(MainBlock()->GetInt(kTwoSidedShadowsParam), 0);
  EXPECT_EQ(state.twoSided, 0);
}

// Values set elsewhere show at message 80 only; every message is answered with success.
TEST_F(RolloutsTest, MessageEightyRefreshesTheRollouts) {
  OpenDialog();
  OptimizationBlock()->SetValue(kShadowTransparentParam, 0, 1);
  MainBlock()->SetValue(kPass1Param, 0, 7);
  HWND integrityEdit = GetDlgItem(MainRollout(), IDC_INTEGRITY_EDIT);
  HWND integritySpinner = GetDlgItem(MainRollout(), IDC_INTEGRITY_SPIN);
  HWND transparentOn = GetDlgItem(OptimizationRollout(), IDC_TRANSPARENT_ON);
  PartID part = 0;
  for (RefMessage message : {0u, 1u, 79u, 81u, 0xFFFFFFFFu}) {
    EXPECT_EQ(shadowType->OnReferenceMessage(FOREVER, nullptr, part, message), REF_SUCCEED);
  }
  char text[16] = {};
  GetWindowTextA(integrityEdit, text, sizeof text);
  EXPECT_STREQ(text, "2");
  EXPECT_EQ(SendMessageA(transparentOn, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ExpectAllRules({});

  EXPECT_EQ(shadowType->OnReferenceMessage(FOREVER, nullptr, part, REFMSG_REFRESH_UI), REF_SUCCEED);
  GetWindowTextA(integrityEdit, text, sizeof text);
  EXPECT_STREQ(text, "7");
  EXPECT_EQ(ParamFloat(SendMessageA(integritySpinner, SPINNER_GETVALUE, 0, 0)), 7.0f);
  EXPECT_EQ(SendMessageA(transparentOn, BM_GETCHECK, 0, 0), BST_CHECKED);
  ExpectAllRules({.transparent = true});
}

// The shadow type goes while its rollouts are on display: the user can still work the controls,
// which reach nothing, and the host then releases the dialog, which takes its windows away.
TEST_F(RolloutsTest, DeletingTheShadowTypeWithItsDialogOpenThenReleasingTheDialog) {
  OpenDialog();
  HWND main = MainRollout();
  HWND optimization = OptimizationRollout();
  shadowType->DeleteThis();
  shadowType = nullptr;
  EXPECT_EQ(ip.RolloutMap(0)->GetParamBlock(), nullptr);
  EXPECT_EQ(ip.RolloutMap(1)->GetParamBlock(), nullptr);

  ChooseMode(Simple);
  Click(optimization, IDC_TRANSPARENT_ON);
  Click(optimization, IDC_SKIP_COPLANAR);
  Click(main, IDC_TWO_SIDED);
  ip.RolloutMap(0)->Invalidate();
  ip.RolloutMap(1)->Invalidate();
  ExpectAllRules({});

  CloseDialog();
  EXPECT_EQ(ip.RolloutCount(), 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(IsWindow(optimization));
}

// Two command panels' dialogs on one shadow type, released and deleted in every order that
// once left a pointer to freed memory.
TEST_F(RolloutsTest, NoOrderOfTheHostsCallsLeavesADanglingPointer) {
  dialog_sequences::Runner runner(module->FirstClass(), ip);
  for (const dialog_sequences::Sequence& sequence : dialog_sequences::kSequences)
    runner.Run(sequence);
}

}  // namespace
