// The shadow type's two rollouts, driven as a user drives them: choosing modes, clicking check
// boxes, and the host's own calls (SetDimensionsEnabled, reference messages, deletion).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/custom_controls.h"
#include "host/host_heap.h"
#include "host/host_interface.h"
#include "host/param_map.h"
#include "plugin/library_entry.h"
#include "plugin/resource_text.h"
#include "plugin/vantor_shad_param.h"
#include "plugin/vantor_shadow_type.h"
#include "shadowgen/area_shadow_params.h"
#include "tests/fixtures/dialog_sequences.h"
#include "tests/fixtures/failing_heaps.h"
#include "tests/fixtures/rollout_rules.h"

namespace {

using namespace rollout_rules;

bool Enabled(HWND rollout, int id) {
  return IsWindowEnabled(GetDlgItem(rollout, id)) != 0;
}

class RolloutsTest : public testing::Test {
 protected:
  void SetUp() override {
    shadowType = static_cast<VantorShadowType*>(LibClassDesc(0)->CreateShadowType(0));
    ASSERT_NE(shadowType, nullptr);
  }
  void TearDown() override {
    CloseDialog();
    if (shadowType != nullptr) shadowType->DeleteThis();
  }

  void OpenDialog() {
    dialog = static_cast<VantorShadParam*>(shadowType->CreateParamDialog(&ip));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(ip.RolloutCount(), 2);
  }
  void CloseDialog() {
    if (dialog != nullptr) dialog->DeleteThis();
    dialog = nullptr;
  }
  HWND MainRollout() const { return ip.RolloutMap(0)->GetHWnd(); }
  HWND OptimizationRollout() const { return ip.RolloutMap(1)->GetHWnd(); }

  // As the user does: picks item i of the mode list, which notifies the rollout.
  void ChooseMode(int i) {
    HWND modeList = GetDlgItem(MainRollout(), IDC_SHADOW_MODE);
    SendMessageA(modeList, CB_SETCURSEL, i, 0);
    SendMessageA(MainRollout(), WM_COMMAND, MAKEWPARAM(IDC_SHADOW_MODE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(modeList));
  }
  void Click(HWND rollout, int id) { SendMessageA(GetDlgItem(rollout, id), BM_CLICK, 0, 0); }

  void ExpectMainRules(int mode, bool dimensionsEnabled) {
    const Settings settings{.mode = mode, .dimensionsEnabled = dimensionsEnabled};
    for (const ControlRule& control : kMainRules) {
      EXPECT_EQ(Enabled(MainRollout(), control.id), Expected(control.rule, settings))
          << "control " << control.id << ", mode " << mode << ", dimensions " << dimensionsEnabled;
    }
  }
  void ExpectOptimizationRules(bool transparent, bool skip) {
    const Settings settings{.transparent = transparent, .skipCoplanar = skip};
    for (const ControlRule& control : kOptimizationRules) {
      EXPECT_EQ(Enabled(OptimizationRollout(), control.id), Expected(control.rule, settings))
          << "control " << control.id << ", transparent " << transparent << ", skip " << skip;
    }
  }
  int StoredMode() const { return shadowType->mainParamBlock->GetInt(kShadowModeParam); }

  Interface ip;
  VantorShadowType* shadowType = nullptr;
  VantorShadParam* dialog = nullptr;
};

TEST(ResourceTextTest, LoadsTheModulesStringsIntoOneBuffer) {
  EXPECT_EQ(LoadResourceText(7), nullptr);
  EXPECT_EQ(LoadResourceText(27), nullptr);
  const char* className = LoadResourceText(IDS_CLASS_NAME);
  ASSERT_NE(className, nullptr);
  EXPECT_STREQ(className, "Area Shadows");
  const char* optimizations = LoadResourceText(IDS_OPTIMIZATIONS);
  EXPECT_EQ(optimizations, className);
  EXPECT_STREQ(className, "Optimizations");
  EXPECT_STREQ(LibDescription(), "Vantor Library (Quillon)");
}

TEST_F(RolloutsTest, DialogShowsTwoTitledRolloutsAndTheModeList) {
  shadowType->mainParamBlock->SetValue(kShadowModeParam, 0, BoxLight);
  OpenDialog();
  EXPECT_EQ(shadowType->paramDialog, dialog);
  EXPECT_STREQ(ip.RolloutTitle(0), "Area Shadows");
  EXPECT_STREQ(ip.RolloutTitle(1), "Optimizations");
  EXPECT_EQ(ip.RolloutMap(0)->GetParamBlock(), shadowType->mainParamBlock);
  EXPECT_EQ(ip.RolloutMap(1)->GetParamBlock(), shadowType->optimizationParamBlock);

  HWND modeList = GetDlgItem(MainRollout(), IDC_SHADOW_MODE);
  const std::vector<std::string> expected = {"Simple", "Rectangle Light", "Disc Light", "Box Light",
                                             "Sphere Light"};
  ASSERT_EQ(SendMessageA(modeList, CB_GETCOUNT, 0, 0), 5);
  for (int i = 0; i < 5; ++i) {
    char text[64] = {};
    SendMessageA(modeList, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(text, expected[i]);
  }
  EXPECT_EQ(SendMessageA(modeList, CB_GETCURSEL, 0, 0), BoxLight);
}

// Every mode with the dimensions allowed and forbidden, set before the dialog opens and by the
// user's choice in the list.
TEST_F(RolloutsTest, MainRolloutFollowsTheModeAndTheDimensionSwitch) {
  for (bool dimensionsEnabled : {true, false}) {
    shadowType->SetDimensionsEnabled(dimensionsEnabled);
    for (int mode = Simple; mode <= SphereLight; ++mode) {
      shadowType->mainParamBlock->SetValue(kShadowModeParam, 0, mode);
      OpenDialog();
      ExpectMainRules(mode, dimensionsEnabled);
      CloseDialog();
    }
    OpenDialog();
    for (int mode : {SphereLight, Simple, DiscLight, BoxLight, RectangleLight}) {
      ChooseMode(mode);
      EXPECT_EQ(StoredMode(), mode);
      ExpectMainRules(mode, dimensionsEnabled);
    }
    CloseDialog();
  }
}

// A change made elsewhere shows only at the next list notification, dialog build or
// SetDimensionsEnabled.
TEST_F(RolloutsTest, ModeChangedElsewhereShowsAtTheNextRefreshOfTheRules) {
  OpenDialog();
  ExpectMainRules(RectangleLight, true);
  shadowType->mainParamBlock->SetValue(kShadowModeParam, 0, BoxLight);
  ExpectMainRules(RectangleLight, true);
  shadowType->SetDimensionsEnabled(true);
  ExpectMainRules(BoxLight, true);

  shadowType->mainParamBlock->SetValue(kShadowModeParam, 0, Simple);
  ExpectMainRules(BoxLight, true);
  // Any notification of the list re-applies the rules; this one (the list dropping down,
  // CBN_DROPDOWN) changes no selection.
  constexpr int kListDropsDown = 7;
  HWND modeList = GetDlgItem(MainRollout(), IDC_SHADOW_MODE);
  SendMessageA(MainRollout(), WM_COMMAND, MAKEWPARAM(IDC_SHADOW_MODE, kListDropsDown),
               reinterpret_cast<LPARAM>(modeList));
  ExpectMainRules(Simple, true);
}

TEST_F(RolloutsTest, SetDimensionsEnabledWithoutADialogOnlyStoresTheFlag) {
  shadowType->SetDimensionsEnabled(false);
  EXPECT_EQ(shadowType->dimensionsEnabled, 0);
  shadowType->SetDimensionsEnabled(true);
  EXPECT_EQ(shadowType->dimensionsEnabled, 1);
  OpenDialog();
  shadowType->SetDimensionsEnabled(false);
  EXPECT_EQ(shadowType->dimensionsEnabled, 0);
  ExpectMainRules(RectangleLight, false);
}

TEST_F(RolloutsTest, OptimizationSwitchesActIndependently) {
  OpenDialog();
  ExpectOptimizationRules(false, true);
  Click(OptimizationRollout(), IDC_TRANSPARENT_ON);
  EXPECT_EQ(shadowType->optimizationParamBlock->GetInt(kShadowTransparentParam), 1);
  ExpectOptimizationRules(true, true);
  Click(OptimizationRollout(), IDC_SKIP_COPLANAR);
  EXPECT_EQ(shadowType->optimizationParamBlock->GetInt(kSkipCoplanarParam), 0);
  ExpectOptimizationRules(true, false);
  Click(OptimizationRollout(), IDC_TRANSPARENT_ON);
  ExpectOptimizationRules(false, false);
  Click(OptimizationRollout(), IDC_SKIP_COPLANAR);
  ExpectOptimizationRules(false, true);
}

TEST_F(RolloutsTest, TwoSidedCheckBoxReachesTheShadowTypeThroughTheAccessor) {
  OpenDialog();
  Click(MainRollout(), IDC_TWO_SIDED);
  EXPECT_EQ(shadowType->mainParamBlock->GetInt(kTwoSidedShadowsParam), 1);
  EXPECT_EQ(shadowType->twoSided, 1);
  Click(MainRollout(), IDC_TWO_SIDED);
  EXPECT_EQ(shadowType->twoSided, 0);
}

// Message 80 shows values set elsewhere, and both rollouts' rules follow them; every message is
// answered with success and no other message has an effect.
TEST_F(RolloutsTest, RefreshMessageShowsValuesSetElsewhere) {
  OpenDialog();
  shadowType->optimizationParamBlock->SetValue(kShadowTransparentParam, 0, 1);
  shadowType->mainParamBlock->SetValue(kPass1Param, 0, 7);
  shadowType->mainParamBlock->SetValue(kShadowModeParam, 0, Simple);
  PartID part = 0;
  for (RefMessage message : {0u, 1u, 79u, 81u, 0xFFFFFFFFu}) {
    EXPECT_EQ(shadowType->OnReferenceMessage(FOREVER, nullptr, part, message), REF_SUCCEED);
  }
  ExpectOptimizationRules(false, true);
  ExpectMainRules(RectangleLight, true);
  HWND integritySpinner = GetDlgItem(MainRollout(), IDC_INTEGRITY_SPIN);
  EXPECT_NE(ParamFloat(SendMessageA(integritySpinner, SPINNER_GETVALUE, 0, 0)), 7.0f);

  EXPECT_EQ(shadowType->OnReferenceMessage(FOREVER, nullptr, part, REFMSG_REFRESH_UI), REF_SUCCEED);
  ExpectOptimizationRules(true, true);
  ExpectMainRules(Simple, true);
  EXPECT_EQ(SendMessageA(GetDlgItem(MainRollout(), IDC_SHADOW_MODE), CB_GETCURSEL, 0, 0), Simple);
  EXPECT_EQ(ParamFloat(SendMessageA(integritySpinner, SPINNER_GETVALUE, 0, 0)), 7.0f);
}

TEST(DialogSequencesTest, NoOrderOfTheHostsCallsLeavesADanglingPointer) {
  Interface ip;
  dialog_sequences::Runner runner(LibClassDesc(0), ip);
  for (const dialog_sequences::Sequence& sequence : dialog_sequences::kSequences)
    runner.Run(sequence);
}

// Without the main rollout's procedure (its allocation failed) the dialog fills the mode list
// and applies the rules itself.
TEST_F(RolloutsTest, ModeListIsFilledWhenTheProcedureCannotBeMade) {
  shadowType->mainParamBlock->SetValue(kShadowModeParam, 0, DiscLight);
  // The dialog's allocations: the dialog, its two maps, then their procedures.
  HostHeapFailAllocation(3);
  OpenDialog();
  HostHeapFailAllocation(-1);
  EXPECT_EQ(ip.RolloutMap(0)->GetUserDlgProc(), nullptr);
  HWND modeList = GetDlgItem(MainRollout(), IDC_SHADOW_MODE);
  EXPECT_EQ(SendMessageA(modeList, CB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessageA(modeList, CB_GETCURSEL, 0, 0), DiscLight);
  ExpectMainRules(DiscLight, true);
}

// Names that cannot be loaded (no module instance known yet) still take their places, so that
// list positions stay the modes' values.
TEST_F(RolloutsTest, ModeListKeepsItsPositionsWhenNamesCannotBeLoaded) {
  shadowType->mainParamBlock->SetValue(kShadowModeParam, 0, SphereLight);
  OpenDialog();
  IParamMap2* map = ip.RolloutMap(0);
  const HINSTANCE instance = ModuleInstance();
  SetModuleInstance(nullptr);
  map->GetUserDlgProc()->DlgProc(ip.GetTime(), map, MainRollout(), WM_INITDIALOG, 0, 0);
  SetModuleInstance(instance);
  HWND modeList = GetDlgItem(MainRollout(), IDC_SHADOW_MODE);
  EXPECT_EQ(SendMessageA(modeList, CB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessageA(modeList, CB_GETCURSEL, 0, 0), SphereLight);
  ExpectMainRules(SphereLight, true);
}

TEST_F(RolloutsTest, ReleasingTheDialogDetachesItFromTheShadowType) {
  OpenDialog();
  CloseDialog();
  EXPECT_EQ(shadowType->paramDialog, nullptr);
  EXPECT_EQ(ip.RolloutCount(), 0);
}

// The shadow type goes while both rollouts are open: the dialog and both procedures are left
// without it, every message is still answered, and releasing the dialog touches nothing freed.
TEST_F(RolloutsTest, DeletingTheShadowTypeWithItsDialogOpenLeavesTheDialogAlone) {
  OpenDialog();
  shadowType->DeleteThis();
  shadowType = nullptr;
  EXPECT_EQ(dialog->shadowType, nullptr);
  for (int i = 0; i < 2; ++i) {
    IParamMap2* map = ip.RolloutMap(i);
    EXPECT_EQ(map->GetParamBlock(), nullptr);
    HWND rollout = map->GetHWnd();
    map->GetUserDlgProc()->DlgProc(ip.GetTime(), map, rollout, WM_INITDIALOG, 0, 0);
    for (int id : {IDC_SHADOW_MODE, IDC_TRANSPARENT_ON, IDC_SKIP_COPLANAR, IDC_TWO_SIDED}) {
      SendMessageA(rollout, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    map->Invalidate();
  }
  ExpectMainRules(Simple, true);
  ExpectOptimizationRules(false, false);
  CloseDialog();
  EXPECT_EQ(ip.RolloutCount(), 0);
}

// Every allocation of opening the dialog fails in turn: the dialog is then null or shows what it
// could make, answers the user's clicks, and releases all it took when it closes.
TEST_F(RolloutsTest, EveryFailedAllocationOfTheDialogLeavesNothingBehind) {
  const int allocations = AllocationsDuring([&] { OpenDialog(); })[0];
  CloseDialog();
  ASSERT_GT(allocations, 0);
  for (int skip = 0; skip < allocations; ++skip) {
    SCOPED_TRACE(testing::Message() << "allocation " << skip);
    const HeldMemory held = HeldNow();
    HostHeapFailAllocation(skip);
    dialog = static_cast<VantorShadParam*>(shadowType->CreateParamDialog(&ip));
    HostHeapFailAllocation(-1);
    EXPECT_EQ(shadowType->paramDialog, dialog);
    for (int i = 0; i < ip.RolloutCount(); ++i) {
      HWND rollout = ip.RolloutMap(i)->GetHWnd();
      for (int id : {IDC_SHADOW_MODE, IDC_TRANSPARENT_ON, IDC_SKIP_COPLANAR, IDC_TWO_SIDED})
        SendMessageA(GetDlgItem(rollout, id), BM_CLICK, 0, 0);
    }
    CloseDialog();
    EXPECT_EQ(shadowType->paramDialog, nullptr);
    EXPECT_EQ(ip.RolloutCount(), 0);
    EXPECT_EQ(HeldNow(), held);
  }
}

// The screen's pixels over window, row by row.
std::vector<COLORREF> OnScreen(HWND window) {
  RECT bounds;
  GetWindowRect(window, &bounds);
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> pixels;
  for (int y = bounds.top; y < bounds.bottom; ++y) {
    for (int x = bounds.left; x < bounds.right; ++x)
      pixels.push_back(GetPixel(screen, x, y));
  }
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The command panel's header, not a rollout, whose text is title.
HWND Header(HWND panel, const std::string& title) {
  for (HWND child = GetWindow(panel, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char text[64] = {};
    GetWindowTextA(child, text, sizeof text);
    if (GetDlgItem(child, IDC_SHADOW_MODE) == nullptr && title == text) return child;
  }
  return nullptr;
}

// What moves is drawn again where it lands: closing the first rollout and opening it again, the
// header and the rollout below look on the screen as they did before, title and all.
TEST_F(RolloutsTest, RolloutsThatMoveArePaintedWhereTheyLand) {
  OpenDialog();
  HWND panel = ip.GetCommandPanel();
  ShowWindow(panel, SW_SHOW);
  UpdateWindow(panel);
  HWND header = Header(panel, "Area Shadows");
  HWND below = Header(panel, "Optimizations");
  ASSERT_NE(header, nullptr);
  ASSERT_NE(below, nullptr);
  const std::vector<COLORREF> belowHeader = OnScreen(below);
  const std::vector<COLORREF> belowRollout = OnScreen(OptimizationRollout());
  ASSERT_NE(std::count(belowHeader.begin(), belowHeader.end(), GetSysColor(COLOR_BTNTEXT)), 0)
      << "the title is drawn";

  for (const char* step : {"closed", "opened again"}) {
    SCOPED_TRACE(std::string("Area Shadows ") + step);
    RECT before;
    GetWindowRect(below, &before);
    // A click of the header, as the static control reports it to the panel.
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(0, STN_CLICKED), reinterpret_cast<LPARAM>(header));
    UpdateWindow(panel);
    RECT after;
    GetWindowRect(below, &after);
    ASSERT_NE(after.top, before.top) << "the rollout below moved";
    EXPECT_TRUE(OnScreen(below) == belowHeader) << "the header below shows its title";
    EXPECT_TRUE(OnScreen(OptimizationRollout()) == belowRollout);
  }
}

}  // namespace
