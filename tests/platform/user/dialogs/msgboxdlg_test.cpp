// The message box shown as a dialog: its buttons, the default, the keys
// that end it, and its text in the box.
#include <string>
#include <vector>

#include "platform/user/msgboxdlg.h"
#include "platform/user/userhooks.h"
#include "platform/user/wincalls.h"
#include "tests/platform/user/dialogs/dlgfixture.h"

namespace {

// What the box looked like when it was first idle, and the keys to press
// then.
struct Seen {
  // The texts are in child window order and keep their '&'.
  std::vector<std::string> buttons;
  std::string text;
  std::string caption;
  int focusId = 0;
  RECT rect{};
  bool ownerEnabled = true;
};

// The idle hook is a plain function, so what it sees and what it should press pass through these
// globals. SetUp resets them for each test.
Seen g_seen;
std::vector<UINT> g_keys;
UINT g_modifier = 0;
bool g_looked = false;

// Runs while the box waits for input, inside the call that shows it. It records the box first and
// presses the keys afterwards, because the keys may end the box. The g_looked flag limits this to
// one time per box.
BOOL LookAndPress(void*) {
  if (g_looked) return FALSE;
  g_looked = true;
  HWND box = GetActiveWindow();
  char buffer[256];
  GetWindowTextA(box, buffer, sizeof buffer);
  g_seen.caption = buffer;
  for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    GetWindowTextA(h, buffer, sizeof buffer);
    // The message text is the child with the id 0xFFFF, which is -1 in a word; other children are
    // taken for buttons.
    if (GetDlgCtrlID(h) == 0xFFFF)
      g_seen.text = buffer;
    else
      g_seen.buttons.push_back(buffer);
  }
  g_seen.focusId = GetDlgCtrlID(GetFocus());
  GetWindowRect(box, &g_seen.rect);
  HWND owner = GetWindow(box, GW_OWNER);
  g_seen.ownerEnabled = owner ? IsWindowEnabled(owner) : true;
  // The modifier stays down around all the keys, as Alt does for a mnemonic.
  if (g_modifier) HeadlessKeyDown(g_modifier);
  for (UINT k : g_keys) HeadlessKeyPress(k);
  if (g_modifier) HeadlessKeyUp(g_modifier);
  return TRUE;
}

class MessageBoxDialog : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    g_seen = Seen{};
    g_keys.clear();
    g_modifier = 0;
    g_looked = false;
    HeadlessSetIdleHook(LookAndPress, nullptr);
  }
  void TearDown() override {
    // The hook goes before the base class takes its windows down, so it cannot run during that.
    HeadlessSetIdleHook(nullptr, nullptr);
    DialogTest::TearDown();
  }
  // The keys are stored before the call because UserShowMessageBox returns only once the box is
  // answered; by then the hook has already used them.
  int Run(HWND owner, UINT type, std::vector<UINT> keys, UINT modifier = 0) {
    g_keys = std::move(keys);
    g_modifier = modifier;
    return UserShowMessageBox(owner, "Save the changes to the scene?", "Kinra", type);
  }
};

struct KeyCase {
  const char* name;
  UINT type;
  std::vector<UINT> keys;
  UINT modifier;
  int answer;
};

// Each case shows a box, lets the hook press the keys and compares the answer. The last case
// presses Esc and then Enter: only if Esc leaves the box open can Enter still answer IDYES.
TEST_F(MessageBoxDialog, KeysEndTheBoxWithTheRightAnswer) {
  const KeyCase cases[] = {
      {"Enter takes the default", MB_YESNOCANCEL, {VK_RETURN}, 0, IDYES},
      {"Enter takes the second default", MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_RETURN}, 0, IDNO},
      {"Esc cancels", MB_YESNOCANCEL, {VK_ESCAPE}, 0, IDCANCEL},
      {"Esc in OK alone answers OK", MB_OK, {VK_ESCAPE}, 0, IDOK},
      {"Tab moves to the next button", MB_OKCANCEL, {VK_TAB, VK_SPACE}, 0, IDCANCEL},
      {"Alt and a mnemonic choose", MB_ABORTRETRYIGNORE, {'I'}, VK_MENU, IDIGNORE},
      {"Esc without Cancel does nothing", MB_YESNO, {VK_ESCAPE, VK_RETURN}, 0, IDYES},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp cleared this only for the first box. Left true, the hook would press nothing and the
    // next box would get no answer.
    g_looked = false;
    EXPECT_EQ(Run(nullptr, c.type, c.keys, c.modifier), c.answer);
  }
}

TEST_F(MessageBoxDialog, ShowsTheTextTheButtonsAndTheDefault) {
  HWND owner = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400);
  // MB_DEFBUTTON3 counts along Yes, No, Cancel, Help, so Enter answers IDCANCEL.
  EXPECT_EQ(Run(owner, MB_YESNOCANCEL | MB_HELP | MB_DEFBUTTON3, {VK_RETURN}), IDCANCEL);
  EXPECT_EQ(g_seen.caption, "Kinra");
  EXPECT_EQ(g_seen.text, "Save the changes to the scene?");
  EXPECT_EQ(g_seen.buttons, (std::vector<std::string>{"&Yes", "&No", "Cancel", "Help"}));
  EXPECT_EQ(g_seen.focusId, IDCANCEL);
  EXPECT_FALSE(g_seen.ownerEnabled) << "the owner is disabled while the box runs";
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Centred over the owner.
  EXPECT_NEAR((g_seen.rect.left + g_seen.rect.right) / 2, 350, 1);
  // The owner's centre is 100 + 500 / 2 = 350 across and 100 + 400 / 2 = 300 down; one pixel is
  // allowed for halving an odd size.
  EXPECT_NEAR((g_seen.rect.top + g_seen.rect.bottom) / 2, 300, 1);
}

// A task-modal box without an owner disables the program's other
// top-level windows while it runs (a window that ends when disabled, such
// as the start-up's splash, then goes); a plain one leaves them alone.
TEST_F(MessageBoxDialog, ATaskModalBoxDisablesTheOtherWindowsWhileItRuns) {
  HWND frame = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400);
  HWND hidden = TopLevel(WS_OVERLAPPEDWINDOW, 100, 100, 200, 100);
  // Static, because the member function of the local struct below cannot use this function's
  // automatic variables.
  static HWND s_frame = nullptr;
  static bool s_frameEnabled = true;
  s_frame = frame;
  // Makes the frame active after the second window was created, so the last check in the loop
  // knows which window should get the activation back.
  SetActiveWindow(frame);
  struct Look {
    static BOOL Hook(void*) {
      if (g_looked) return FALSE;
      g_looked = true;
      s_frameEnabled = IsWindowEnabled(s_frame);
      HeadlessKeyPress(VK_RETURN);
      return TRUE;
    }
  };
  for (UINT type : {UINT(MB_OK | MB_TASKMODAL), UINT(MB_OK)}) {
    g_looked = false;
    s_frameEnabled = true;
    // Replaces the hook that SetUp installed; this one samples the frame while the box is still
    // up.
    HeadlessSetIdleHook(Look::Hook, nullptr);
    EXPECT_EQ(UserShowMessageBox(nullptr, "The configuration folder cannot be made.", "Kinra", type), IDOK);
    EXPECT_EQ(s_frameEnabled, !(type & MB_TASKMODAL)) << type;
    EXPECT_TRUE(IsWindowEnabled(frame)) << "enabled again after the box, " << type;
    EXPECT_TRUE(IsWindowEnabled(hidden)) << type;
    EXPECT_EQ(GetActiveWindow(), frame) << "the window active before the box is active again, " << type;
  }
}

// The default of this box is Yes, so the answer IDNO can only come from the click.
TEST_F(MessageBoxDialog, ClickingAButtonAnswersIt) {
  // The press lands on the second button of the row, found once the box
  // is up.
  struct Clicker {
    static BOOL Hook(void*) {
      if (g_looked) return FALSE;
      g_looked = true;
      HWND no = GetDlgItem(GetActiveWindow(), IDNO);
      RECT r;
      GetWindowRect(no, &r);
      HeadlessClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return TRUE;
    }
  };
  HeadlessSetIdleHook(Clicker::Hook, nullptr);
  EXPECT_EQ(UserShowMessageBox(nullptr, "Replace the file?", "Kinra", MB_YESNO), IDNO);
}

TEST_F(MessageBoxDialog, FillsTheMessageBoxHook) {
  UserHooks hooks{};
  hooks.messageBox = UserShowMessageBox;
  UserSetHooks(&hooks);
  // Set directly because the box is reached through MessageBoxA and not through Run.
  g_keys = {VK_ESCAPE};
  EXPECT_EQ(MessageBoxA(nullptr, "Stop the render?", "Kinra", MB_OKCANCEL), IDCANCEL);
  EXPECT_TRUE(HeadlessMessageBoxes().empty()) << "a shown box is not recorded";
  // Takes the hooks out before the local struct ends, so later message boxes do not go through it.
  UserSetHooks(nullptr);
}

}  // namespace
