// The Win32 stand-in: module resources, window classes and windows, dialogs built from
// templates, and the standard controls. Expectations are Win32's, so that these cases say what
// the module and the host may rely on under either build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModuleScriptResources.h"
#include "TestModuleResources.h"
#include "shadowgen/resource_ids.h"
#include "win32/win32.h"
#include "win32/win32_module_registry.h"

namespace {

// Numbers of two dialog templates in the test module's resources. Dialog 100 can be created while
// TestPanel is registered for the calling module; dialog 101 names a class that is registered
// nowhere, so creating it must fail part of the way through.
constexpr int kStandardDialog = 100;
constexpr int kUnknownClassDialog = 101;
constexpr int kComboId = 10;
constexpr int kCheckId = 11;
constexpr int kGroupId = 12;
// Nonzero, so that a parameter lost on the way to WM_INITDIALOG, which would read as 0, cannot
// pass for the right one.
constexpr LPARAM kInitParam = 0x5eed;

// The raw arguments of one call. What a pointer in lParam refers to is not copied, so cases
// compare such values but must not follow them later.
struct Message {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the procedures below were sent, in order.
std::vector<Message> received;
// Whether the standard dialog's check box still existed when the dialog saw WM_DESTROY.
bool checkBoxAliveAtDestroy = false;

// Records the message before acting on it, so that even unhandled ones can be counted. FALSE
// leaves a message to the default dialog handling; TRUE for WM_INITDIALOG lets the focus go to the
// control named in wParam.
INT_PTR CALLBACK RecordingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back({dialog, message, wParam, lParam});
  // The test has to happen inside the handler, because the controls are gone once DestroyWindow
  // returns. GetDlgItem gives null for a missing control, and IsWindow(null) is false. Each dialog
  // destroyed overwrites the flag, so it describes the latest one.
  if (message == WM_DESTROY) checkBoxAliveAtDestroy = IsWindow(GetDlgItem(dialog, kCheckId));
  if (message != WM_INITDIALOG) return FALSE;
  // Keeps the creation parameter with the window, where a case can read it back through DWLP_USER
  // after creation.
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  return TRUE;
}

// Answers WM_USER with wParam + lParam; everything else as DefWindowProcA.
LRESULT CALLBACK RecordingWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Both procedures append to the same vector, so the order of messages between a dialog and its
  // TestPanel can be checked too.
  received.push_back({hwnd, message, wParam, lParam});
  if (message == WM_USER) return static_cast<LRESULT>(wParam) + lParam;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Returns copies in order of arrival, so a result stays usable after the case clears the record.
std::vector<Message> MessagesOf(UINT message) {
  std::vector<Message> found;
  for (const Message& m : received)
    if (m.message == message) found.push_back(m);
  return found;
}

// Returns 0 when registration is refused, for example for a name already taken, and callers test
// for that. With style 0 the class is local to the given instance; CS_GLOBALCLASS makes it usable
// from other modules as well. Windows of the class report to RecordingWndProc.
ATOM RegisterTestClass(LPCSTR name, HINSTANCE instance, UINT style = 0) {
  WNDCLASSA windowClass = {};
  windowClass.style = style;
  windowClass.lpfnWndProc = RecordingWndProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = name;
  return RegisterClassA(&windowClass);
}

// Text longer than 255 characters comes back cut to fit the buffer.
std::string TextOf(HWND hwnd) {
  char text[256];
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

// Gives the name as it was registered, not as the creating call spelled it: a window created as
// "sHaReD" answers "Shared".
std::string ClassOf(HWND hwnd) {
  char name[256];
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// Collects direct children only, not grandchildren, in sibling order. For a dialog this is the
// order of the controls in its template, which lets cases compare by index. GetWindow returns null
// after the last sibling and ends the loop.
std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

// A control's rectangle relative to its dialog, in dialog pixels.
RECT RectInDialog(HWND dialog, HWND control) {
  // GetWindowRect answers in screen coordinates, so subtracting the dialog's corner removes the
  // position of both host and dialog. The standard dialog has no frame, so its corner is also the
  // origin that MapDialogRect's results refer to.
  RECT dialogRect, rect;
  GetWindowRect(dialog, &dialogRect);
  GetWindowRect(control, &rect);
  return RECT{rect.left - dialogRect.left, rect.top - dialogRect.top, rect.right - dialogRect.left,
              rect.bottom - dialogRect.top};
}

// RECT has no comparison of its own. Cases must write EXPECT_TRUE(a == b): inside EXPECT_EQ the
// comparison happens in gtest's templates, which do not find an operator declared in this unnamed
// namespace.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The test module, a top-level window to hold its dialogs, and the class of the TestPanel
// control that dialog 100 uses.
class Win32StandinTest : public ::testing::Test {
 protected:
  // The order matters: the classes need the module's handle, and the host window needs its class.
  // A failed ASSERT leaves SetUp and skips the case, but TearDown still runs.
  void SetUp() override {
    // The record is shared by all cases in the process, so what an earlier one left must go before
    // anything is counted.
    received.clear();
    instance = Win32RegisterModule(TestModuleResourceData, TestModuleResourceSize);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(RegisterTestClass("TestHost", instance), 0);
    ASSERT_NE(RegisterTestClass("TestPanel", instance), 0);
    // Created without WS_VISIBLE, so the host and everything in it stay hidden until a case shows
    // it. Its size of 300 by 400 at (100, 50) gives the rectangle {100, 50, 400, 450} that cases
    // check.
    host = CreateWindowExA(0, "TestHost", "Host", WS_OVERLAPPEDWINDOW, 100, 50, 300, 400, nullptr,
                           nullptr, instance, nullptr);
    ASSERT_NE(host, nullptr);
  }

  // Undoes SetUp backwards. Destroying the host also destroys the dialogs a case left in it, and
  // this must come first, because a class cannot be unregistered while a window of it exists.
  void TearDown() override {
    DestroyWindow(host);
    UnregisterClassA("TestPanel", instance);
    UnregisterClassA("TestHost", instance);
    Win32UnregisterModule(instance);
  }

  // The dialog is a child of the host, so a case need not destroy it. May return null; callers
  // check the dialog or a control taken from it.
  HWND CreateStandardDialog() {
    return CreateDialogParamA(instance, MAKEINTRESOURCE(kStandardDialog), host, RecordingDlgProc,
                              kInitParam);
  }

  HINSTANCE instance = nullptr;
  HWND host = nullptr;
};

TEST_F(Win32StandinTest, LoadStringCopiesAtMostMaxMinusOneCharacters) {
  // The count leaves out the terminating zero: "Hello, world" has 12 characters and needs a max of
  // 13. String 4 is UTF-8, five letters in 7 bytes; with max 4 there is room for 3 bytes, but the
  // third would be half of a two-byte letter, so only "Gr" is copied. Its literal is split because
  // the hex escape would otherwise take the following e as another digit.
  struct Case {
    UINT id;
    int max;
    int count;
    const char* text;
  } cases[] = {
      {1, 256, 5, "First"},           // English before German
      {2, 13, 12, "Hello, world"},    // exactly fits
      {2, 12, 11, "Hello, worl"},     // truncated
      {2, 1, 0, ""},                  // room for the terminating zero only
      {17, 256, 12, "Second block"},  // the second block of 16
      {50, 256, 11, "Nur deutsch"},   // only in German: the first language found
      {4, 256, 7,
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {4, 4, 2, "Gr"},  // a character of two bytes is not cut
      {3, 256, 0, ""},  // empty
      {7, 256, 0, ""},  // undefined
  };
  for (const Case& c : cases) {
    char buffer[256];
    // Filled with a nonzero byte so that a missing terminator shows: the comparison would run on
    // into the x's.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadStringA(instance, c.id, buffer, c.max), c.count) << "string " << c.id;
    EXPECT_STREQ(buffer, c.text) << "string " << c.id << ", max " << c.max;
  }
  char untouched[4] = "abc";
  // With max 0 there is no room even for the terminator, so nothing is written, whereas max 1
  // stores an empty string.
  EXPECT_EQ(LoadStringA(instance, 1, untouched, 0), 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST_F(Win32StandinTest, ModulesAreKnownOnlyWhileRegistered) {
  char buffer[16];
  EXPECT_EQ(LoadStringA(nullptr, 1, buffer, sizeof buffer), 0);
  EXPECT_TRUE(DisableThreadLibraryCalls(instance));

  // Registering the same data again gives a different handle: a handle stands for one
  // registration, not for the data.
  HINSTANCE second = Win32RegisterModule(TestModuleResourceData, TestModuleResourceSize);
  ASSERT_NE(second, instance);
  EXPECT_EQ(LoadStringA(second, 1, buffer, sizeof buffer), 5);
  Win32UnregisterModule(second);
  EXPECT_EQ(LoadStringA(second, 1, buffer, sizeof buffer), 0);
  EXPECT_FALSE(DisableThreadLibraryCalls(second));
  EXPECT_EQ(CreateDialogParamA(second, MAKEINTRESOURCE(kStandardDialog), host, RecordingDlgProc, 0),
            nullptr);
  // Removing the second registration leaves the first one working, though both were made from the
  // same bytes.
  EXPECT_EQ(LoadStringA(instance, 1, buffer, sizeof buffer), 5);
}

// Needs neither module nor host, hence no fixture. Data cut short, even by a single byte, is
// refused as a whole with a null handle rather than registered in part.
TEST(Win32ModuleRegistryTest, RejectsDataThatIsNotResources) {
  for (std::size_t size : {std::size_t{TestModuleResourceSize - 1}, std::size_t{40}})
    EXPECT_EQ(Win32RegisterModule(TestModuleResourceData, size), nullptr) << "size " << size;
  const unsigned char oversized[32] = {0xff, 0xff, 0xff, 0x00, 0x20};
  EXPECT_EQ(Win32RegisterModule(oversized, sizeof oversized), nullptr);
  EXPECT_EQ(Win32RegisterModule(nullptr, 0), nullptr);
}

// The table follows the order of the template and is compared by index. Each rectangle holds
// edges, not a size: {5, 5, 65, 55} is 60 units wide and 50 high. Styles are compared whole, so a
// bit added or lost during creation fails the case.
TEST_F(Win32StandinTest, DialogHasTheTemplateControlsInOrder) {
  struct Control {
    int id;
    const char* className;
    const char* text;
    LONG style;
    RECT rect;  // dialog units
  } expected[] = {
      {kComboId, "ComboBox", "", 0x50210003, {5, 5, 65, 55}},
      {kCheckId, "Button", "Check", 0x50010003, {5, 20, 55, 30}},
      {kGroupId, "Button", "Group", 0x50000007, {2, 2, 118, 78}},
      {13,
       "Static",
       "Left:",
       WS_CHILD | WS_VISIBLE | 0x00020000 /* WS_GROUP */ | SS_LEFT,
       {5, 35, 35, 43}},
      {14, "Static", "Right:", WS_CHILD | WS_VISIBLE | SS_RIGHT, {40, 35, 70, 43}},
      {15, "TestPanel", "", WS_CHILD | WS_VISIBLE, {70, 5, 110, 25}},
      // EDITTEXT: a tab stop with a border
      {16, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x00800000, {5, 50, 45, 62}},
  };
  HWND dialog = CreateStandardDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetParent(dialog), host);
  EXPECT_EQ(GetWindowLongA(dialog, GWL_STYLE), 0x50000040);
  // The class name Windows gives to its dialog boxes.
  EXPECT_EQ(ClassOf(dialog), "#32770");

  std::vector<HWND> controls = ChildrenOf(dialog);
  // Must stop the case on a mismatch, because the loop indexes the table by the number of controls
  // found.
  ASSERT_EQ(controls.size(), std::size(expected));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& c = expected[i];
    HWND control = controls[i];
    SCOPED_TRACE("control " + std::to_string(c.id));
    EXPECT_EQ(GetDlgCtrlID(control), c.id);
    EXPECT_EQ(GetDlgItem(dialog, c.id), control);
    EXPECT_EQ(GetParent(control), dialog);
    EXPECT_EQ(ClassOf(control), c.className);
    EXPECT_EQ(TextOf(control), c.text);
    EXPECT_EQ(GetWindowLongA(control, GWL_STYLE), c.style);
    // MapDialogRect converts in place from dialog units to pixels, so it works on a copy.
    RECT rect = c.rect;
    MapDialogRect(dialog, &rect);
    EXPECT_TRUE(RectInDialog(dialog, control) == rect);
  }
  EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
}

TEST_F(Win32StandinTest, InitDialogCarriesTheParameterAndTheFocusControl) {
  HWND dialog = CreateStandardDialog();
  ASSERT_NE(dialog, nullptr);
  std::vector<Message> init = MessagesOf(WM_INITDIALOG);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].hwnd, dialog);
  EXPECT_EQ(init[0].lParam, kInitParam);
  // The first visible, enabled tab stop.
  EXPECT_EQ(reinterpret_cast<HWND>(init[0].wParam), GetDlgItem(dialog, kComboId));
  EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), kInitParam);
}

TEST_F(Win32StandinTest, DialogCreationFails) {
  // A control of an unregistered class: the half-made dialog is destroyed again.
  EXPECT_EQ(
      CreateDialogParamA(instance, MAKEINTRESOURCE(kUnknownClassDialog), host, RecordingDlgProc, 0),
      nullptr);
  // A dialog left behind would be found here as the host's child.
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
  EXPECT_TRUE(MessagesOf(WM_INITDIALOG).empty());
  // The dialog already had its procedure when a control failed, so it was told of its destruction;
  // WM_INITDIALOG is sent only after all controls exist, so it never came.
  EXPECT_EQ(MessagesOf(WM_DESTROY).size(), 1u);

  // A child dialog without a parent, a template that does not exist, and a class that is local
  // to another module.
  EXPECT_EQ(
      CreateDialogParamA(instance, MAKEINTRESOURCE(kStandardDialog), nullptr, RecordingDlgProc, 0),
      nullptr);
  EXPECT_EQ(CreateDialogParamA(instance, MAKEINTRESOURCE(999), host, RecordingDlgProc, 0), nullptr);
  HINSTANCE other = Win32RegisterModule(TestModuleResourceData, TestModuleResourceSize);
  // The template itself is found in the second module, but SetUp registered TestPanel for the
  // first one without CS_GLOBALCLASS, so creating that control fails.
  EXPECT_EQ(CreateDialogParamA(other, MAKEINTRESOURCE(kStandardDialog), host, RecordingDlgProc, 0),
            nullptr);
  Win32UnregisterModule(other);
  EXPECT_TRUE(MessagesOf(WM_INITDIALOG).empty());
}

TEST_F(Win32StandinTest, ClassicTemplateFoundByName) {
  // The name is matched without regard to case. This dialog is not a child window, so it may be
  // created without a parent, unlike dialog 100.
  HWND dialog = CreateDialogParamA(instance, "namedDIALOG", nullptr, RecordingDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetParent(dialog), nullptr);
  EXPECT_EQ(TextOf(dialog), "Named");
  RECT rect;
  GetWindowRect(dialog, &rect);
  EXPECT_TRUE(rect == (RECT{10, 20, 70, 50}));
  std::vector<HWND> controls = ChildrenOf(dialog);
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(GetDlgCtrlID(controls[0]), 30);
  EXPECT_EQ(ClassOf(controls[0]), "Static");
  EXPECT_EQ(TextOf(controls[0]), "Label");
  EXPECT_EQ(GetDlgCtrlID(controls[1]), 31);
  EXPECT_EQ(ClassOf(controls[1]), "Button");
  // The kind of button sits in the low bits of the style; the mask keeps the other bits out of the
  // comparison.
  EXPECT_EQ(GetWindowLongA(controls[1], GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  // It has no parent, so TearDown's destruction of the host would not take it along.
  EXPECT_TRUE(DestroyWindow(dialog));
}

// The result describes the state before the call, and the four calls run through both states with
// both requests: disabling an enabled label answers FALSE, disabling it again TRUE, enabling it
// TRUE, enabling it again FALSE. Each step relies on the state left by the one before.
TEST_F(Win32StandinTest, EnableWindowAnswersWhetherTheWindowWasDisabled) {
  HWND dialog = CreateStandardDialog();
  HWND label = GetDlgItem(dialog, 13);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(IsWindowEnabled(label));
  EXPECT_FALSE(EnableWindow(label, FALSE));
  EXPECT_FALSE(IsWindowEnabled(label));
  EXPECT_TRUE(EnableWindow(label, FALSE));
  EXPECT_TRUE(EnableWindow(label, TRUE));
  EXPECT_TRUE(IsWindowEnabled(label));
  EXPECT_FALSE(EnableWindow(label, TRUE));
  EXPECT_TRUE(IsWindowEnabled(dialog));
}

TEST_F(Win32StandinTest, CheckBoxClickTogglesAndNotifiesTheDialog) {
  HWND dialog = CreateStandardDialog();
  HWND check = GetDlgItem(dialog, kCheckId);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // Drops the messages of creation, so that what is counted below comes from the clicks.
  received.clear();
  SendMessageA(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  std::vector<Message> commands = MessagesOf(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].hwnd, dialog);
  // WM_COMMAND packs the control's id into the low word of wParam and the notification code into
  // the high word; lParam carries the control's handle.
  EXPECT_EQ(LOWORD(commands[0].wParam), kCheckId);
  EXPECT_EQ(HIWORD(commands[0].wParam), BN_CLICKED);
  EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(check));
  SendMessageA(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // The record was not cleared between the clicks, so both notifications are counted: unchecking
  // notifies just as checking does.
  EXPECT_EQ(MessagesOf(WM_COMMAND).size(), 2u);

  // Setting the state says nothing; a disabled check box ignores clicks.
  received.clear();
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Disabled while checked, so a click that got through would show twice: as an unchecked box and
  // as a WM_COMMAND.
  EnableWindow(check, FALSE);
  SendMessageA(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(MessagesOf(WM_COMMAND).empty());

  // A group box keeps no check state.
  HWND group = GetDlgItem(dialog, kGroupId);
  SendMessageA(group, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageA(group, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Win32StandinTest, ComboBoxKeepsItsListAndSelection) {
  HWND dialog = CreateStandardDialog();
  HWND combo = GetDlgItem(dialog, kComboId);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  // Not in alphabetical order, so the indices 0, 1 and 2 returned below show that strings are
  // appended. A sorted list would put "Simple" last.
  const char* items[] = {"Simple", "Rectangle Light", "Disc Light"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i])), i);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);

  received.clear();
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  // Selecting by message does not notify the dialog, so code that sets the selection need not
  // expect its own handler to run.
  EXPECT_TRUE(MessagesOf(WM_COMMAND).empty());

  char text[32];
  // The length leaves out the terminating zero, so a buffer for these 15 characters needs 16
  // bytes.
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0), 15);
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 15);
  EXPECT_STREQ(text, "Rectangle Light");
  // With three items the valid indices are 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 3, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), CB_ERR);

  // An index out of range clears the selection.
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 3, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  // Selects an item again, so that the reset has a selection to clear as well as a list.
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(Win32StandinTest, DestroyWindowTakesTheChildrenAndInvalidatesHandles) {
  HWND dialog = CreateStandardDialog();
  HWND combo = GetDlgItem(dialog, kComboId);
  ASSERT_NE(combo, nullptr);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
  // Cleared so that the count below holds only what DestroyWindow sends. The other controls are of
  // standard classes, whose messages are not recorded.
  received.clear();
  EXPECT_TRUE(DestroyWindow(dialog));
  std::vector<Message> destroyed = MessagesOf(WM_DESTROY);
  ASSERT_EQ(destroyed.size(), 2u);  // the dialog's procedure and the TestPanel's
  // The parent hears of its destruction before its children do, which is why its handler can still
  // reach the controls.
  EXPECT_EQ(destroyed[0].hwnd, dialog);
  EXPECT_TRUE(checkBoxAliveAtDestroy);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(combo));
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);

  // Later calls on the handles fail harmlessly.
  char text[8] = "keep";
  EXPECT_FALSE(DestroyWindow(dialog));
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(GetDlgItem(dialog, kComboId), nullptr);
  // A dead handle still gets the buffer terminated: "keep" becomes the empty string, so a caller
  // that ignores the result of 0 does not read stale text.
  EXPECT_EQ(GetWindowTextA(dialog, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(SetWindowTextA(dialog, "x"));
  EXPECT_FALSE(EnableWindow(combo, FALSE));
  EXPECT_FALSE(IsWindowEnabled(combo));
  EXPECT_EQ(SetWindowLongPtrA(dialog, DWLP_USER, 1), 0);
  EXPECT_EQ(GetParent(combo), nullptr);
}

TEST_F(Win32StandinTest, WindowClassesAreFoundByNameWithoutCaseAndPerInstance) {
  // Differs from the class made in SetUp only in case, which is enough to count as the same name
  // for the same instance.
  EXPECT_EQ(RegisterTestClass("testpanel", instance), 0);  // already there
  HINSTANCE other = Win32RegisterModule(TestModuleResourceData, TestModuleResourceSize);
  // The class exists, but is local to the first module, so it is not found through the second
  // one's handle.
  EXPECT_EQ(CreateWindowExA(0, "TestPanel", "", 0, 0, 0, 1, 1, nullptr, nullptr, other, nullptr),
            nullptr);
  ATOM global = RegisterTestClass("Shared", other, CS_GLOBALCLASS);
  ASSERT_NE(global, 0);
  // A global name is taken for other modules too, even when spelled in another case.
  EXPECT_EQ(RegisterTestClass("SHARED", instance, CS_GLOBALCLASS), 0);

  HWND window =
      CreateWindowExA(0, "sHaReD", "", WS_CHILD, 0, 0, 1, 1, host, nullptr, instance, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ClassOf(window), "Shared");
  // 40 + 2 comes back as 42: the message reached the class's procedure with both arguments, and
  // SendMessageA passed on its result.
  EXPECT_EQ(SendMessageA(window, WM_USER, 40, 2), 42);
  EXPECT_EQ(received.back().hwnd, window);
  // The refusal leaves the class registered. Once the window is destroyed, the same call succeeds,
  // and only then does the name stop being found.
  EXPECT_FALSE(UnregisterClassA("Shared", other));  // a window of the class remains
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_EQ(received.back().message, static_cast<UINT>(WM_DESTROY));
  EXPECT_TRUE(UnregisterClassA("Shared", other));
  EXPECT_EQ(CreateWindowExA(0, "Shared", "", 0, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr),
            nullptr);
  Win32UnregisterModule(other);

  // A child needs a parent.
  EXPECT_EQ(CreateWindowExA(0, "TestPanel", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, instance,
                            nullptr),
            nullptr);
}

TEST_F(Win32StandinTest, WindowTextAndData) {
  EXPECT_EQ(GetWindowTextLengthA(host), 4);
  EXPECT_TRUE(SetWindowTextA(host, "Rollouts"));
  // Room for four characters and the terminating zero, so "Rollouts" is cut to "Roll" and, below,
  // "TestHost" to "Test".
  char text[5];
  EXPECT_EQ(GetWindowTextA(host, text, sizeof text), 4);
  EXPECT_STREQ(text, "Roll");
  char name[5];
  EXPECT_EQ(GetClassNameA(host, name, sizeof name), 4);
  EXPECT_STREQ(name, "Test");

  // Returns the value it replaces: 0 for a fresh window, then 7 when 8 is stored.
  EXPECT_EQ(SetWindowLongPtrA(host, GWLP_USERDATA, 7), 0);
  EXPECT_EQ(SetWindowLongPtrA(host, GWLP_USERDATA, 8), 7);
  EXPECT_EQ(GetWindowLongPtrA(host, GWLP_USERDATA), 8);
  EXPECT_EQ(GetWindowLongA(host, GWL_STYLE), WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(GetWindowLongPtrA(host, DWLP_USER), 0);  // not a dialog: no such data
  RECT rect;
  ASSERT_TRUE(GetWindowRect(host, &rect));
  EXPECT_TRUE(rect == (RECT{100, 50, 400, 450}));
}

// Windows are drawn when UpdateWindow finds them invalidated: a static control's text as blocks on
// the face colour, a window never over its visible children; one that moves is not drawn where
// it lands until it is invalidated. The test's windows are the only ones drawn on the screen.
TEST_F(Win32StandinTest, UpdateWindowDrawsWhatWasInvalidated) {
  // The box sits at the host's origin, so the label's position within the box is also its position
  // within the host, and the case can use one set of coordinates for all three.
  HWND box = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, host, nullptr,
                             instance, nullptr);
  HWND label = CreateWindowExA(0, "Static", "a b", WS_CHILD | WS_VISIBLE, 10, 10, 20, 9, box,
                               nullptr, instance, nullptr);
  HDC screen = GetDC(nullptr);
  // host is at (100, 50) on the screen; a glyph is 4 by 7, one below the top, 5 apart.
  auto at = [&](int x, int y) { return GetPixel(screen, 100 + x, 50 + y); };
  // Taken from the system colours instead of being written out, so the checks hold whatever those
  // are.
  const COLORREF text = GetSysColor(COLOR_BTNTEXT), face = GetSysColor(COLOR_BTNFACE);
  UpdateWindow(host);
  // The box and label are marked visible, but their host is not. What the screen held before is
  // unknown, so the case can only say that no text colour is there.
  EXPECT_NE(at(10, 11), text) << "a hidden tree is not drawn";

  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);
  // The label starts at (10, 10), so its glyphs cover rows 11 to 17, and "a b" takes columns 10 to
  // 13, 15 to 18 and 20 to 23. Hence (10, 11) is in the a, column 14 is a gap, column 16 lies in
  // the space, and (20, 17) is the lower left corner of the b.
  EXPECT_EQ(at(10, 11), text);
  EXPECT_EQ(at(14, 11), face) << "between two glyphs";
  EXPECT_EQ(at(16, 11), face) << "a space";
  EXPECT_EQ(at(20, 17), text) << "the last glyph";
  EXPECT_EQ(at(5, 5), face) << "the box around the label";

  // SWP_NOSIZE makes the call ignore the two zeros given as size. Moving down by 30 puts the top
  // row of the glyphs at 41.
  SetWindowPos(label, nullptr, 10, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  UpdateWindow(host);
  EXPECT_EQ(at(10, 41), face) << "not drawn where it landed";
  EXPECT_EQ(at(10, 11), text) << "nor where it was";
  // Only the box is invalidated. That clears the old text, which now lies on the box's own area,
  // while the label's new place is left alone.
  InvalidateRect(box, nullptr, TRUE);
  UpdateWindow(host);
  EXPECT_EQ(at(10, 11), face);
  EXPECT_EQ(at(10, 41), face) << "the box does not draw over its child";
  // Invalidating the label itself is what finally brings its text to the new place.
  RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE);
  UpdateWindow(host);
  EXPECT_EQ(at(10, 41), text);

  ShowWindow(label, SW_HIDE);
  // No invalidation is asked for here: hiding the label has already marked the area it uncovered.
  UpdateWindow(host);
  EXPECT_EQ(at(10, 41), face) << "hiding a window draws its parent again";
  ReleaseDC(nullptr, screen);
}

// The module's own script, as windres compiles it: dialog 1015 has its 29 controls in order.
TEST_F(Win32StandinTest, ModuleAreaShadowsRollout) {
  HINSTANCE module = Win32RegisterModule(ModuleScriptResourceData, ModuleScriptResourceSize);
  ASSERT_NE(module, nullptr);
  // The host's custom controls; they may be registered already.
  bool ownCustEdit = RegisterTestClass("CustEdit", nullptr, CS_GLOBALCLASS) != 0;
  // Each flag says whether this case made the class. A 0 means that it was there already, and then
  // it must not be unregistered at the end. The classes are global because the dialog is created
  // for the module's handle, not for theirs.
  bool ownSpinner = RegisterTestClass("SpinnerControl", nullptr, CS_GLOBALCLASS) != 0;

  // Listed in the order of the script, which is not always label before spinner: Width and Height
  // have the spinner first. The id 65535 is -1 kept in 16 bits, as used for controls that are
  // never looked up. Texts are compared exactly as the script spells them.
  struct Control {
    int id;
    const char* className;
    const char* text;
  } expected[] = {
      {IDC_SHADOW_MODE, "ComboBox", ""},
      {IDC_INTEGRITY_EDIT, "CustEdit", ""},
      {IDC_QUALITY_EDIT, "CustEdit", ""},
      {IDC_SPREAD_EDIT, "CustEdit", ""},
      {IDC_BIAS_EDIT, "CustEdit", ""},
      {IDC_JITTER_EDIT, "CustEdit", ""},
      {IDC_LENGTH_EDIT, "CustEdit", ""},
      {IDC_WIDTH_EDIT, "CustEdit", ""},
      {IDC_HEIGHT_EDIT, "CustEdit", ""},
      {65535, "Button", "Basic Options"},
      {IDC_SPREAD_LABEL, "Static", "Sample Spread:"},
      {IDC_SPREAD_SPIN, "SpinnerControl", ""},
      {IDC_INTEGRITY_LABEL, "Static", "Shadow Integrity:"},
      {IDC_INTEGRITY_SPIN, "SpinnerControl", ""},
      {IDC_BIAS_LABEL, "Static", "Shadow Bias:"},
      {IDC_BIAS_SPIN, "SpinnerControl", ""},
      {IDC_ANTIALIASING_GROUP, "Button", "Anitaliasing Options"},
      {IDC_JITTER_LABEL, "Static", "Jitter Amount:"},
      {IDC_JITTER_SPIN, "SpinnerControl", ""},
      {IDC_DIMENSIONS_GROUP, "Button", "Area Light Dimensions"},
      {IDC_LENGTH_LABEL, "Static", "Length:"},
      {IDC_LENGTH_SPIN, "SpinnerControl", ""},
      {IDC_WIDTH_SPIN, "SpinnerControl", ""},
      {IDC_WIDTH_LABEL, "Static", "Width:"},
      {IDC_HEIGHT_SPIN, "SpinnerControl", ""},
      {IDC_HEIGHT_LABEL, "Static", "Height:"},
      {IDC_QUALITY_LABEL, "Static", "Shadow Quality:"},
      {IDC_QUALITY_SPIN, "SpinnerControl", ""},
      {IDC_TWO_SIDED, "Button", "2 Sided Shadows"},
  };
  HWND dialog =
      CreateDialogParamA(module, MAKEINTRESOURCE(IDD_AREA_SHADOWS), host, RecordingDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetWindowLongA(dialog, GWL_STYLE), 0x50000040);
  std::vector<HWND> controls = ChildrenOf(dialog);
  // Guards the indexing below, as the table has one entry for each of the 29 controls.
  ASSERT_EQ(controls.size(), 29u);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    EXPECT_EQ(GetDlgCtrlID(controls[i]), expected[i].id);
    EXPECT_EQ(ClassOf(controls[i]), expected[i].className);
    EXPECT_EQ(TextOf(controls[i]), expected[i].text);
  }
  char name[32];
  EXPECT_EQ(LoadStringA(module, IDS_CLASS_NAME, name, sizeof name), 12);
  EXPECT_STREQ(name, "Area Shadows");

  // The dialog must go before the classes, since its edit and spinner controls would keep them
  // from being unregistered.
  DestroyWindow(dialog);
  if (ownSpinner) UnregisterClassA("SpinnerControl", nullptr);
  if (ownCustEdit) UnregisterClassA("CustEdit", nullptr);
  Win32UnregisterModule(module);
}

}  // namespace
