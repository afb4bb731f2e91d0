// Animation > Key Properties in the running program on the key of a text's
// row in the time line: a new text, the time line opened from its menu,
// the text's key selected as a click on it selects it (with the keys of
// its other characters, which have no rows of their own), Key Properties
// from the menu (greyed until a key is chosen).  The sheet shows the one
// key the user chose: the text's name, its kind ("Text") and the key's
// time, not "Several keys".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/edit/tlkeys.h"
#include "app/edit/tlkeysheet.h"
#include "app/edit/tlrows.h"
#include "app/shell/sceneframe.h"
#include "appfixture.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "platform/mfc/cmdui.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "scene/document.h"
#include "scene/playback.h"
#include "suite/controls/slider.h"
#include "tests/platform/user/dlgscript.h"

namespace apptest {
namespace {

constexpr UINT kCmdTimeLine = 32901;
constexpr UINT kCmdKeyProperties = 32899;

EngStatus FindText(SceneObject* o, int32_t* control, void* user) {
  auto** found = static_cast<SceneObject**>(user);
  *control = kWalkGoOn;
  if (o->type == kObjText && (o->flagsB & kObjChainHead)) {
    *found = o;
    *control = kWalkStop;
  }
  return 0;
}

struct Found {
  int id;
  HWND window;
};

BOOL CALLBACK FindControl(HWND window, LPARAM data) {
  auto* f = reinterpret_cast<Found*>(data);
  if (GetDlgCtrlID(window) != f->id) return TRUE;
  f->window = window;
  return FALSE;
}

// The control `id` anywhere in the sheet (it sits on its page).
HWND SheetControl(HWND sheet, int id) {
  Found f{id, nullptr};
  EnumChildWindows(sheet, FindControl, reinterpret_cast<LPARAM>(&f));
  return f.window;
}

std::string ControlText(HWND sheet, int id) {
  HWND control = SheetControl(sheet, id);
  if (!control) return "(no control)";
  char text[256] = "";
  GetWindowTextA(control, text, sizeof text);
  return text;
}

// The time line's row of the object, -1 when it has none.
int32_t RowOf(const SceneObject* object) {
  int32_t rows = 0;
  TlRowCount(&rows);
  for (int32_t r = 0; r < rows; ++r)
    if (TlRowObject(r) == object) return r;
  return -1;
}

// Whether the frame shows the command's item usable.
class StateUI : public CCmdUI {
 public:
  void Enable(BOOL on) override {
    enabled = on;
    m_bEnableChanged = TRUE;
  }
  BOOL enabled = -1;
};
BOOL ItemEnabled(UINT id) {
  StateUI ui;
  ui.m_nID = id;
  ui.DoUpdate(AppMainFrame, AppMainFrame->m_bAutoMenuEnable);
  return ui.enabled;
}

class KeyPropsTest : public AppTest {
 protected:
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    AppTest::TearDown();
  }
  void Command(UINT id) {
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
  }
  DialogScript script_;
};

TEST_F(KeyPropsTest, TheKeyOfATextsRowIsOneKeyInTheSheet) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  NewTextByDialog("KINRA");
  SceneObject* text = nullptr;
  EngWalkTree(EngGetSceneRoot(), FindText, &text);
  ASSERT_NE(text, nullptr) << "no text was made";
  ASSERT_NE(text->keys, nullptr);

  Command(kCmdTimeLine);
  const int32_t row = RowOf(text);
  ASSERT_GE(row, 0) << "the text has no row in the time line";
  TlClearSelection();
  // No key chosen: nothing for the sheet to show, the item is greyed.
  EXPECT_FALSE(ItemEnabled(kCmdKeyProperties));
  ASSERT_EQ(TlSelectKey(text, text->keys, row), 0);
  EXPECT_TRUE(ItemEnabled(kCmdKeyProperties));

  std::string name, kind, time;
  script_.Start({
      [&](HWND sheet) {
        name = ControlText(sheet, kTlKeyNameText);
        kind = ControlText(sheet, kTlKeyKindText);
        time = ControlText(sheet, kTlKeyTimeText);
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
      },
  });
  Command(kCmdKeyProperties);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(name, "'KINRA'");
  EXPECT_EQ(kind, "Text");  // not the plane's kind, whose default name it shares
  EXPECT_EQ(time, "0.00 s");

  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

// F1 in the sheet, with the focus on its tab or on a slider of its page:
// the sheet answers no help itself, so the request goes up to the frame,
// which asks for the sheet's own topic at that control (it asked for the
// main window's page).
TEST_F(KeyPropsTest, F1InTheSheetAsksForTheSheetsTopic) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  NewTextByDialog("KINRA");
  SceneObject* text = nullptr;
  EngWalkTree(EngGetSceneRoot(), FindText, &text);
  ASSERT_NE(text, nullptr) << "no text was made";
  Command(kCmdTimeLine);
  int32_t rows = 0;
  TlRowCount(&rows);
  int32_t row = -1;
  for (int32_t r = 0; r < rows && row < 0; ++r)
    if (TlRowObject(r) == text) row = r;
  ASSERT_GE(row, 0) << "the text has no row in the time line";
  TlClearSelection();
  ASSERT_EQ(TlSelectKey(text, text->keys, row), 0);

  struct Asked {
    int control;
    std::vector<UserHelpRequest> requests;
  };
  std::vector<Asked> asked = {{kTlKeySheetTab, {}}, {kTlKeyEaseOutSlider, {}}};
  // The sheet, as the first step finds it active (the help window is
  // active after each F1).
  HWND sheet = nullptr;
  std::vector<DialogScript::Step> steps;
  steps.push_back([&sheet](HWND active) { sheet = active; });
  for (Asked& a : asked) {
    steps.push_back([&a, &sheet](HWND) {
      Found f{a.control, nullptr};
      EnumChildWindows(sheet, FindControl, reinterpret_cast<LPARAM>(&f));
      UserClearHelpRequests();
      if (f.window) SetFocus(f.window);
      HeadlessKeyPress(VK_F1);
    });
    steps.push_back([&a](HWND) { a.requests = UserHelpRequests(); });
  }
  steps.push_back([&sheet](HWND) { PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0); });
  script_.Start(steps);
  Command(kCmdKeyProperties);
  HeadlessSetIdleHook(nullptr, nullptr);
  for (const Asked& a : asked) {
    ASSERT_EQ(a.requests.size(), 1u) << a.control;
    EXPECT_EQ(a.requests[0].command, (UINT)HELP_CONTEXTPOPUP) << a.control;
    EXPECT_EQ(a.requests[0].data, (DWORD(kTlKeySheetTemplate) << 16) + DWORD(a.control)) << a.control;
  }

  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

// The ease chosen in the sheet takes effect at once: the text between its
// two keys stands where the new ease puts it at the current time, without
// the time being moved first.  An ease-out of 100 on the first key (and
// so an ease-in of 0) takes the blend at half-way from 0.5 to 0.375.
TEST_F(KeyPropsTest, AnEaseChosenInTheSheetMovesTheTextAtTheCurrentTime) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  // However the test ends, the changed scene is let go without a question.
  struct Ending {
    std::function<void()> end;
    ~Ending() { end(); }
  } ending{[&] {
    DocClearModified();
    Stop(app);
  }};
  app.OnFileNew();
  Pump();
  NewTextByDialog("HI");
  SceneObject* text = nullptr;
  EngWalkTree(EngGetSceneRoot(), FindText, &text);
  ASSERT_NE(text, nullptr) << "no text was made";
  const float x0 = text->transform.position.x;
  // A second key two seconds on, the text moved 4 units to the right.
  EngSetCurrentTime(2.0f);
  text->transform.position.x = x0 + 4.0f;
  ASSERT_TRUE(EngSetKeyNow(text));
  int keys = 0;
  for (AnimKey k = text->keys; k; k = (*k)->next) ++keys;
  ASSERT_EQ(keys, 2);
  EngSetCurrentTime(1.0f);
  PlayDoCommand(10, 0);
  ASSERT_NEAR(text->transform.position.x, x0 + 2.0f, 1e-3f);

  Command(kCmdTimeLine);
  const int32_t row = RowOf(text);
  ASSERT_GE(row, 0) << "the text has no row in the time line";
  TlClearSelection();
  ASSERT_EQ(TlSelectKey(text, text->keys, row), 0);
  bool moved = false;
  script_.Start({
      [&](HWND sheet) {
        if (HWND slider = SheetControl(sheet, kTlKeyEaseOutSlider)) {
          // As a drag of the slider sets it and tells its page.
          HWND page = GetParent(slider);
          SliderSetValue(page, kTlKeyEaseOutSlider, 100);
          SendMessageA(page, WM_COMMAND, MAKEWPARAM(kTlKeyEaseOutSlider, 0), (LPARAM)slider);
          moved = true;
        }
        PostMessageA(sheet, WM_COMMAND, IDOK, 0);
      },
  });
  Command(kCmdKeyProperties);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_TRUE(moved);
  ASSERT_EQ((*text->keys)->easeOut, 100);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 1.0f);
  EXPECT_NEAR(text->transform.position.x, x0 + 4.0f * 0.375f, 1e-3f);
}

}  // namespace
}  // namespace apptest
