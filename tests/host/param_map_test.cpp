#include "host/param_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestRolloutResources.h"
#include "host/custom_controls.h"
#include "host/host_interface.h"
#include "tests/fixtures/test_rollout_ids.h"
#include "win32/win32_module_registry.h"

namespace {

enum : ParamID { kMode = 0, kCount = 4, kSpread = 3, kReach = 5, kTwoSided = 18, kTint = 26 };

class CountingAccessor : public PBAccessor {
 public:
  void Set(PB2Value&, ReferenceMaker*, ParamID, int, TimeValue) override { ++sets; }
  int sets = 0;
};
CountingAccessor twoSidedAccessor;

// A parameter of the test block; it has a range when low <= high.
ParamDef Def(ParamID id, ParamType type, ParamDefault value, ParamControl control, double low = 0,
             double high = -1, PBAccessor* accessor = nullptr) {
  return {id, "", type, 0, 0, value, low <= high, low, high, control, accessor};
}

ParamControl Spinner(EditKind edit, int editId, int spinnerId, double scale) {
  return {
      .kind = TYPE_SPINNER, .edit = edit, .editId = editId, .spinnerId = spinnerId, .scale = scale};
}

const ParamDef kParams[] = {
    Def(kMode, TYPE_INT, {.i = 1}, {.kind = TYPE_INT_COMBOBOX, .controlId = IDC_MODE}),
    Def(kCount, TYPE_INT, {.i = 2}, Spinner(EDITTYPE_INT, IDC_COUNT_EDIT, IDC_COUNT_SPIN, 1.0), 1,
        15),
    Def(kSpread, TYPE_FLOAT, {.f = 0.5},
        Spinner(EDITTYPE_FLOAT, IDC_SPREAD_EDIT, IDC_SPREAD_SPIN, 0.25), 0, 100),
    // Scale -1: the host chooses the step.
    Def(kReach, TYPE_WORLD, {.f = 10.0},
        Spinner(EDITTYPE_UNIVERSE, IDC_REACH_EDIT, IDC_REACH_SPIN, -1), 0, 9999999),
    Def(kTwoSided, TYPE_BOOL, {.i = 0}, {.kind = TYPE_SINGLECHEKBOX, .controlId = IDC_TWO_SIDED}, 0,
        -1, &twoSidedAccessor),
    Def(kTint, TYPE_RGBA, {.c = Color(0.1f, 0.2f, 0.3f)},
        {.kind = TYPE_COLORSWATCH, .controlId = IDC_TINT}),
};
ParamBlockDesc2 testDesc({0, "Test Params", 0, 0, 0, IDD_TEST_ROLLOUT, 0, 0, 0}, nullptr, kParams);
ParamBlockDesc2 otherDesc({1, "Other Params", 0, 0, 0, IDD_TEST_ROLLOUT, 0, 0, 0}, nullptr,
                          kParams);

// What a block holds, as a user procedure reads it.
struct Values {
  int mode = -1;
  int count = -1;
  float spread = -1;
  int twoSided = -1;
  Color tint{-1, -1, -1};
  int setHookCalls = -1;
  bool operator==(const Values&) const = default;
};

Values Read(IParamBlock2* block) {
  Values values;
  Interval valid = FOREVER;
  block->GetValue(kMode, 0, values.mode, valid);
  block->GetValue(kCount, 0, values.count, valid);
  block->GetValue(kSpread, 0, values.spread, valid);
  block->GetValue(kTwoSided, 0, values.twoSided, valid);
  block->GetValue(kTint, 0, values.tint, valid);
  values.setHookCalls = twoSidedAccessor.sets;
  return values;
}

// A message as the user procedure heard it, with the block's values at that moment.
struct Heard {
  UINT msg;
  int controlId;
  int code;
  TimeValue t;
  HWND window;
  Values seen;
};

struct ProcLog {
  std::vector<Heard> heard;
  int updates = 0;
  TimeValue updateTime = -1;
  Interval updateValid;
  std::vector<IParamBlock2*> blocksSet;
  int deletions = 0;

  const Heard* LastCommand() const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
      if (it->msg == WM_COMMAND) return &*it;
    }
    return nullptr;
  }
  int Count(UINT msg) const {
    int n = 0;
    for (const Heard& h : heard) {
      n += h.msg == msg;
    }
    return n;
  }
};

class RecordingProc : public ParamMap2UserDlgProc {
 public:
  explicit RecordingProc(ProcLog& log) : log(log) {}

  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                  LPARAM) override {
    IParamBlock2* block = map->GetParamBlock();
    log.heard.push_back(
        {msg, LOWORD(wParam), HIWORD(wParam), t, hWnd, block ? Read(block) : Values{}});
    return msg == WM_INITDIALOG;
  }
  void DeleteThis() override {
    ++log.deletions;
    delete this;
  }
  void Update(TimeValue t, Interval& valid, IParamMap2*) override {
    ++log.updates;
    log.updateTime = t;
    log.updateValid = valid;
  }
  void SetParamBlock(IParamBlock2* pb) override { log.blocksSet.push_back(pb); }

 private:
  ProcLog& log;
};

class ParamMapTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    instance = Win32RegisterModule(TestRolloutResourceData, TestRolloutResourceSize);
  }
  static void TearDownTestSuite() { Win32UnregisterModule(instance); }

  void SetUp() override {
    ASSERT_NE(instance, nullptr);
    twoSidedAccessor.sets = 0;
    ip.reset(new Interface);
    block = IParamBlock2::Create(&testDesc);
  }
  void TearDown() override {
    if (map != nullptr) DestroyCPParamMap2(map);
    if (block != nullptr) block->DeleteThis();
  }

  IParamMap2* Open(IParamBlock2* pb, ParamMap2UserDlgProc* proc = nullptr,
                   int dialogTemplate = IDD_TEST_ROLLOUT) {
    return CreateCPParamMap2(0, pb, ip.get(), instance, dialogTemplate, "Test Rollout", 1, proc,
                             nullptr, 4000);
  }
  // The usual case: a map on block whose procedure writes to log.
  void OpenWithLog() {
    map = Open(block);
    ASSERT_NE(map, nullptr);
    map->SetUserDlgProc(new RecordingProc(log));
  }

  HWND Item(int id) const { return GetDlgItem(map->GetHWnd(), id); }
  std::string Text(int id) const {
    char text[64];
    GetWindowTextA(Item(id), text, sizeof text);
    return text;
  }
  float SpinnerValue(int id) const {
    return ParamFloat(SendMessageA(Item(id), SPINNER_GETVALUE, 0, 0));
  }
  Color SwatchColor() const {
    Color colour(-1, -1, -1);
    SendMessageA(Item(IDC_TINT), COLORSWATCH_GETCOLOR, 0, reinterpret_cast<LPARAM>(&colour));
    return colour;
  }
  bool Checked() const {
    return SendMessageA(Item(IDC_TWO_SIDED), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  // The user's actions.
  bool Type(int editId, const char* text) {
    return SendMessageA(Item(editId), CUSTEDIT_USERTYPE, 0, reinterpret_cast<LPARAM>(text));
  }
  bool Drag(int spinnerId, float value) {
    return SendMessageA(Item(spinnerId), SPINNER_USERDRAG, FloatParam(value), 0);
  }
  bool ClickArrow(int spinnerId, int clicks) {
    return SendMessageA(Item(spinnerId), SPINNER_USERCLICK, static_cast<WPARAM>(clicks), 0);
  }
  void Click() { SendMessageA(Item(IDC_TWO_SIDED), BM_CLICK, 0, 0); }
  void FillModes() {
    for (const char* name : {"A", "B", "C", "D", "E"}) {
      SendMessageA(Item(IDC_MODE), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
  }
  void Select(int index) {
    SendMessageA(Item(IDC_MODE), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(map->GetHWnd(), WM_COMMAND, MAKEWPARAM(IDC_MODE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Item(IDC_MODE)));
  }
  void Pick(const Color& colour) {
    SendMessageA(Item(IDC_TINT), COLORSWATCH_USERPICK, 0, reinterpret_cast<LPARAM>(&colour));
  }

  inline static HINSTANCE instance = nullptr;
  std::unique_ptr<Interface> ip;
  IParamBlock2* block = nullptr;
  IParamMap2* map = nullptr;
  ProcLog log;
};

TEST_F(ParamMapTest, BuildsRolloutInPanelShowingBlockValues) {
  block->SetValue(kCount, 0, 7);
  block->SetValue(kSpread, 0, 2.5f);
  block->SetValue(kTwoSided, 0, 1);
  block->SetValue(kTint, 0, Color(0.5f, 0.25f, 1.0f));
  map = Open(block);
  ASSERT_NE(map, nullptr);

  EXPECT_EQ(GetParent(map->GetHWnd()), ip->GetCommandPanel());
  ASSERT_EQ(ip->RolloutCount(), 1);
  EXPECT_EQ(ip->RolloutMap(0), map);
  EXPECT_STREQ(ip->RolloutTitle(0), "Test Rollout");
  EXPECT_EQ(block->GetMap(0), map);
  EXPECT_EQ(block->GetMap(1), nullptr);

  EXPECT_EQ(Text(IDC_COUNT_EDIT), "7");
  EXPECT_EQ(SpinnerValue(IDC_COUNT_SPIN), 7.0f);
  EXPECT_EQ(Text(IDC_SPREAD_EDIT), "2.5");
  EXPECT_EQ(SpinnerValue(IDC_SPREAD_SPIN), 2.5f);
  EXPECT_EQ(Text(IDC_REACH_EDIT), "10");
  EXPECT_TRUE(Checked());
  EXPECT_EQ(SwatchColor(), Color(0.5f, 0.25f, 1.0f));
}

TEST_F(ParamMapTest, RolloutsStackInCreationOrder) {
  IParamBlock2* second = IParamBlock2::Create(&otherDesc);
  map = Open(block);
  IParamMap2* secondMap = CreateCPParamMap2(0, second, ip.get(), instance, IDD_TEST_ROLLOUT,
                                            "Second", 0, nullptr, nullptr, 0);
  ASSERT_EQ(ip->RolloutCount(), 2);
  EXPECT_EQ(ip->RolloutMap(0), map);
  EXPECT_EQ(ip->RolloutMap(1), secondMap);
  EXPECT_STREQ(ip->RolloutTitle(1), "Second");

  DestroyCPParamMap2(map);
  map = nullptr;
  ASSERT_EQ(ip->RolloutCount(), 1);
  EXPECT_EQ(ip->RolloutMap(0), secondMap);
  DestroyCPParamMap2(secondMap);
  second->DeleteThis();
}

TEST_F(ParamMapTest, UserChangesReachTheBlockBeforeTheProcedure) {
  OpenWithLog();
  FillModes();
  ip->SetTime(160);
  Values expected = Read(block);

  struct Case {
    const char* action;
    std::function<void()> act;
    int controlId;
    std::function<void(Values&)> change;
  };
  const Case cases[] = {
      {"click the check box", [this] { Click(); }, IDC_TWO_SIDED,
       [](Values& v) {
         v.twoSided = 1;
         v.setHookCalls = 1;
       }},
      {"click it again", [this] { Click(); }, IDC_TWO_SIDED,
       [](Values& v) {
         v.twoSided = 0;
         v.setHookCalls = 2;
       }},
      {"select a mode", [this] { Select(3); }, IDC_MODE, [](Values& v) { v.mode = 3; }},
      {"drag the spinner", [this] { EXPECT_TRUE(Drag(IDC_COUNT_SPIN, 15)); }, IDC_COUNT_SPIN,
       [](Values& v) { v.count = 15; }},
      {"type a count", [this] { EXPECT_TRUE(Type(IDC_COUNT_EDIT, " 1 ")); }, IDC_COUNT_EDIT,
       [](Values& v) { v.count = 1; }},
      {"type a spread", [this] { Type(IDC_SPREAD_EDIT, "1e1"); }, IDC_SPREAD_EDIT,
       [](Values& v) { v.spread = 10; }},
      {"pick a colour", [this] { Pick(Color(1, 0.5f, 0)); }, IDC_TINT,
       [](Values& v) { v.tint = Color(1, 0.5f, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    c.act();
    c.change(expected);
    EXPECT_EQ(Read(block), expected);
    const Heard* command = log.LastCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->controlId, c.controlId);
    EXPECT_EQ(command->seen, expected);
    EXPECT_EQ(command->t, 160);
    EXPECT_EQ(command->window, map->GetHWnd());
  }
  // The edit field and the spinner of a parameter agree after a change through either.
  EXPECT_EQ(Text(IDC_COUNT_EDIT), "1");
  EXPECT_EQ(SpinnerValue(IDC_COUNT_SPIN), 1.0f);
  EXPECT_EQ(Text(IDC_SPREAD_EDIT), "10");
  EXPECT_EQ(SpinnerValue(IDC_SPREAD_SPIN), 10.0f);
}

TEST_F(ParamMapTest, SpinnerRefusesValuesBeyondTheRange) {
  OpenWithLog();
  EXPECT_FALSE(Drag(IDC_COUNT_SPIN, 16));
  EXPECT_FALSE(Drag(IDC_COUNT_SPIN, 0));
  EXPECT_FALSE(Drag(IDC_SPREAD_SPIN, -0.25f));
  EXPECT_EQ(SpinnerValue(IDC_COUNT_SPIN), 2.0f);
  EXPECT_EQ(log.Count(WM_COMMAND), 0) << "a refused value notifies nobody";
  EXPECT_EQ(block->GetInt(kCount), 2);

  EXPECT_TRUE(Drag(IDC_COUNT_SPIN, 1));
  EXPECT_FALSE(ClickArrow(IDC_COUNT_SPIN, -1));
  EXPECT_EQ(block->GetInt(kCount), 1);
}

TEST_F(ParamMapTest, SpinnerArrowsStepByTheBindingsScale) {
  OpenWithLog();
  EXPECT_TRUE(ClickArrow(IDC_COUNT_SPIN, 3));
  EXPECT_EQ(block->GetInt(kCount), 5);
  EXPECT_TRUE(ClickArrow(IDC_SPREAD_SPIN, -2));
  EXPECT_EQ(Read(block).spread, 0.0f);
  EXPECT_TRUE(ClickArrow(IDC_REACH_SPIN, 1));
  float reach = 0;
  Interval valid = FOREVER;
  block->GetValue(kReach, 0, reach, valid);
  EXPECT_EQ(reach, 10.0f + 0.1f);
}

TEST_F(ParamMapTest, TypedTextThatIsNoValueInRangeIsRefused) {
  OpenWithLog();
  const struct {
    int editId;
    const char* text;
  } refused[] = {
      {IDC_COUNT_EDIT, "16"},   {IDC_COUNT_EDIT, "0"},     {IDC_COUNT_EDIT, "3.5"},
      {IDC_COUNT_EDIT, "abc"},  {IDC_COUNT_EDIT, "7x"},    {IDC_COUNT_EDIT, ""},
      {IDC_COUNT_EDIT, "+3"},   {IDC_SPREAD_EDIT, "-0.5"}, {IDC_SPREAD_EDIT, "nan"},
      {IDC_SPREAD_EDIT, "1e9"}, {IDC_SPREAD_EDIT, "0,5"},
  };
  const Values before = Read(block);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(Type(c.editId, c.text));
    EXPECT_EQ(Read(block), before);
    EXPECT_EQ(Text(IDC_COUNT_EDIT), "2");
    EXPECT_EQ(Text(IDC_SPREAD_EDIT), "0.5");
  }
  EXPECT_EQ(SpinnerValue(IDC_COUNT_SPIN), 2.0f);
}

TEST_F(ParamMapTest, EnableSwitchesExactlyTheBoundControls) {
  OpenWithLog();
  const struct {
    ParamID id;
    std::set<int> controls;
  } cases[] = {
      {kMode, {IDC_MODE}},
      {kCount, {IDC_COUNT_EDIT, IDC_COUNT_SPIN}},
      {kSpread, {IDC_SPREAD_EDIT, IDC_SPREAD_SPIN}},
      {kReach, {IDC_REACH_EDIT, IDC_REACH_SPIN}},
      {kTwoSided, {IDC_TWO_SIDED}},
      {kTint, {IDC_TINT}},
  };
  auto disabled = [this] {
    std::set<int> ids;
    for (HWND child = GetWindow(map->GetHWnd(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsWindowEnabled(child)) ids.insert(GetDlgCtrlID(child));
    }
    return ids;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    map->Enable(c.id, FALSE);
    EXPECT_EQ(disabled(), c.controls);
    map->Enable(c.id, TRUE);
    EXPECT_EQ(disabled(), std::set<int>());
  }
  map->Enable(99, FALSE);
  EXPECT_EQ(disabled(), std::set<int>());

  // A user cannot change a disabled control.
  map->Enable(kCount, FALSE);
  map->Enable(kTint, FALSE);
  EXPECT_FALSE(Type(IDC_COUNT_EDIT, "9"));
  EXPECT_FALSE(Drag(IDC_COUNT_SPIN, 9));
  Pick(Color(1, 1, 1));
  EXPECT_EQ(block->GetInt(kCount), 2);
  EXPECT_EQ(Read(block).tint, Color(0.1f, 0.2f, 0.3f));
}

TEST_F(ParamMapTest, InvalidateShowsValuesSetByCodeAndCallsUpdate) {
  OpenWithLog();
  FillModes();
  ip->SetTime(80);
  block->SetValue(kCount, 0, 11);
  block->SetValue(kMode, 0, 4);
  block->SetValue(kTwoSided, 0, 1);
  block->SetValue(kTint, 0, Color(0, 0, 1));
  EXPECT_EQ(Text(IDC_COUNT_EDIT), "2") << "setting a value does not refresh the map";
  EXPECT_EQ(log.updates, 0);

  map->Invalidate();
  EXPECT_EQ(Text(IDC_COUNT_EDIT), "11");
  EXPECT_EQ(SpinnerValue(IDC_COUNT_SPIN), 11.0f);
  EXPECT_EQ(SendMessageA(Item(IDC_MODE), CB_GETCURSEL, 0, 0), 4);
  EXPECT_TRUE(Checked());
  EXPECT_EQ(SwatchColor(), Color(0, 0, 1));
  EXPECT_EQ(log.updates, 1);
  EXPECT_EQ(log.updateTime, 80);
  EXPECT_EQ(log.updateValid, FOREVER);
}

TEST_F(ParamMapTest, AttachedProcedureHearsInitDialog) {
  // A procedure given at creation hears the dialog's own WM_INITDIALOG.
  ProcLog firstLog;
  map = Open(block, new RecordingProc(firstLog));
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(firstLog.Count(WM_INITDIALOG), 1);
  EXPECT_EQ(firstLog.heard[0].window, map->GetHWnd());
  EXPECT_EQ(firstLog.heard[0].seen, Read(block));

  // One attached later hears it on attachment; the one it replaces is deleted.
  ip->SetTime(320);
  auto* proc = new RecordingProc(log);
  map->SetUserDlgProc(proc);
  EXPECT_EQ(map->GetUserDlgProc(), proc);
  EXPECT_EQ(firstLog.deletions, 1);
  ASSERT_EQ(log.heard.size(), 1u);
  EXPECT_EQ(log.heard[0].msg, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(log.heard[0].t, 320);
  EXPECT_EQ(log.heard[0].window, map->GetHWnd());
}

TEST_F(ParamMapTest, DestroyingTheMapRemovesRolloutAndDeletesProcedure) {
  const HostHeapCounters before = HostHeapCount();
  OpenWithLog();
  HWND window = map->GetHWnd();
  DestroyCPParamMap2(map);
  map = nullptr;

  EXPECT_EQ(log.Count(WM_DESTROY), 1);
  EXPECT_EQ(log.deletions, 1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(ip->RolloutCount(), 0);
  EXPECT_EQ(block->GetMap(0), nullptr);
  const HostHeapCounters after = HostHeapCount();
  EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases)
      << "the map and its procedure go back to the host heap";
}

// The same rollout in two command panels: two maps of one id on one block. The block knows
// both, so a refresh reaches both, and each goes without the other losing the block.
TEST_F(ParamMapTest, BlockKnowsEveryMapThatShowsItUnderOneMapId) {
  OpenWithLog();
  ProcLog secondLog;
  IParamMap2* second = Open(block, new RecordingProc(secondLog));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(block->GetMap(0), map);
  testDesc.InvalidateUI();
  EXPECT_EQ(log.updates, 1);
  EXPECT_EQ(secondLog.updates, 1);

  DestroyCPParamMap2(map);
  map = nullptr;
  EXPECT_EQ(block->GetMap(0), second);
  block->DeleteThis();
  block = nullptr;
  EXPECT_EQ(second->GetParamBlock(), nullptr);
  EXPECT_EQ(secondLog.blocksSet, std::vector<IParamBlock2*>{nullptr});
  DestroyCPParamMap2(second);
}

TEST_F(ParamMapTest, BlockDeletedWhileOnDisplayLeavesTheMapWithoutBlock) {
  OpenWithLog();
  block->DeleteThis();
  block = nullptr;
  EXPECT_EQ(map->GetParamBlock(), nullptr);
  EXPECT_EQ(log.blocksSet, std::vector<IParamBlock2*>{nullptr});

  // Later messages and calls touch no block.
  Click();
  EXPECT_TRUE(Drag(IDC_COUNT_SPIN, 5));
  Type(IDC_SPREAD_EDIT, "3");
  Pick(Color(1, 1, 1));
  map->Invalidate();
  EXPECT_EQ(log.Count(WM_COMMAND), 4);
  EXPECT_EQ(log.updates, 1);
  map->Enable(kCount, FALSE);
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_COUNT_SPIN)));
  testDesc.InvalidateUI();
  EXPECT_EQ(log.updates, 1) << "a map without block is no longer on display for its descriptor";
}

TEST_F(ParamMapTest, InvalidateUIRefreshesTheOpenMapsOfTheDescriptor) {
  OpenWithLog();
  IParamBlock2* sibling = IParamBlock2::Create(&testDesc);
  IParamBlock2* stranger = IParamBlock2::Create(&otherDesc);
  ProcLog siblingLog, strangerLog;
  IParamMap2* siblingMap = Open(sibling, new RecordingProc(siblingLog));
  IParamMap2* strangerMap = Open(stranger, new RecordingProc(strangerLog));
  for (IParamBlock2* b : {block, sibling, stranger}) {
    b->SetValue(kCount, 0, 9);
  }

  testDesc.InvalidateUI();
  EXPECT_EQ(Text(IDC_COUNT_EDIT), "9");
  EXPECT_EQ(log.updates, 1);
  EXPECT_EQ(siblingLog.updates, 1);
  EXPECT_EQ(strangerLog.updates, 0);
  char text[8];
  GetWindowTextA(GetDlgItem(strangerMap->GetHWnd(), IDC_COUNT_EDIT), text, sizeof text);
  EXPECT_STREQ(text, "2");

  // A destroyed map is no longer refreshed.
  DestroyCPParamMap2(siblingMap);
  testDesc.InvalidateUI();
  EXPECT_EQ(log.updates, 2);
  EXPECT_EQ(siblingLog.updates, 1);

  DestroyCPParamMap2(strangerMap);
  sibling->DeleteThis();
  stranger->DeleteThis();
}

TEST_F(ParamMapTest, MapThatCannotBeMadeIsNull) {
  ProcLog unusedLog;
  auto* proc = new RecordingProc(unusedLog);
  EXPECT_EQ(Open(block, proc, 999), nullptr) << "no such dialog template";
  EXPECT_EQ(unusedLog.deletions, 0) << "the procedure stays the caller's";
  EXPECT_EQ(
      CreateCPParamMap2(0, block, nullptr, instance, IDD_TEST_ROLLOUT, "", 0, nullptr, nullptr, 0),
      nullptr)
      << "no interface";
  HostHeapFailAllocation();
  EXPECT_EQ(Open(block), nullptr) << "no memory";
  EXPECT_EQ(ip->RolloutCount(), 0);
  EXPECT_EQ(block->GetMap(0), nullptr);
  proc->DeleteThis();
}

}  // namespace
