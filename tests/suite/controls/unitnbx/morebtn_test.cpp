// More button: registration through the UI library's start, the state and
// its toggle, the press with its capture (released inside, outside, back
// inside), the command at the press, the space key and the disabled button.
#include "suite/controls/morebtn.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/user/vkeys.h"
#include "suite/runtime/reslib.h"
#include "tests/suite/controls/unitnbx/nbxfix.h"

namespace {

class MoreBtnTest : public ControlDialogTest {
 protected:
  // The button's pixels, row by row.
  std::vector<COLORREF> Face() {
    RECT client;
    GetClientRect(Button(), &client);
    std::vector<COLORREF> face;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) face.push_back(PixelOf(x, y));
    return face;
  }
  HWND Button() { return Item(kMore); }
  POINT Inside() { return At(kMore, 5, 5); }
  POINT Outside() { return At(kMore, 5, 60); }
  const Cmds kClicked{{kMore, BN_CLICKED}};
};

TEST_F(MoreBtnTest, LibraryStartRegistersUnderTheResourceInstanceAndTheTemplateCreatesIt) {
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(RtResourceInstance(), MOREBTN_CLASS, &wc));
  EXPECT_EQ(wc.style, (UINT)(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(wc.cbWndExtra, 4);
  EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  char cls[32] = "";
  GetClassNameA(Button(), cls, sizeof cls);
  EXPECT_STREQ(cls, MOREBTN_CLASS);
  EXPECT_EQ(MoreBtnGetState(dialog_, kMore), (DWORD)MOREBTN_UP);  // a new button points up

  DestroyWindow(dialog_);
  dialog_ = nullptr;
  while (WLibIsInitialised()) WLibExit();
  EXPECT_FALSE(GetClassInfoA(RtResourceInstance(), MOREBTN_CLASS, &wc));
}

TEST_F(MoreBtnTest, ToggleTurnsTheArrowRoundAndKeepsTheOtherBits) {
  struct Case {
    DWORD before, after;
  } cases[] = {
      {0x21, 0x22}, {0, 1}, {0x22, 0x21}, {3, 4}, {4, 3}, {0x15, 0x11}, {7, 1}, {0x100, 0x101},
  };
  for (const Case& c : cases) {
    MoreBtnSetState(dialog_, kMore, c.before);
    EXPECT_EQ(MoreBtnToggle(dialog_, kMore), c.after) << std::hex << c.before;
    EXPECT_EQ(MoreBtnGetState(dialog_, kMore), c.after) << std::hex << c.before;
  }
  // No such control (or one of another class): nothing, 0.
  EXPECT_EQ(MoreBtnToggle(dialog_, 999), 0u);
  EXPECT_EQ(MoreBtnGetState(dialog_, kNumBox), 0u);
  MoreBtnSetState(dialog_, kNumBox, 0x22);
  EXPECT_EQ(MoreBtnGetState(dialog_, kNumBox), 0u);
}

// The state is drawn at once: each direction, the label and the focus
// rectangle give a face of their own.
TEST_F(MoreBtnTest, StateLabelAndFocusShowAtOnce) {
  std::vector<std::vector<COLORREF>> faces;
  for (DWORD state : {0u, 1u, 2u, 3u, 4u, 0x21u}) {
    MoreBtnSetState(dialog_, kMore, state);
    faces.push_back(Face());
  }
  SetFocus(Button());
  Pump();
  faces.push_back(Face());
  for (size_t i = 0; i < faces.size(); ++i)
    for (size_t j = i + 1; j < faces.size(); ++j) EXPECT_NE(faces[i], faces[j]) << i << " " << j;
  // A direction outside 1-4 draws no arrow, as 0 does.
  SetFocus(Item(kOther));
  MoreBtnSetState(dialog_, kMore, 6);
  Pump();
  EXPECT_EQ(Face(), faces[0]);
}

TEST_F(MoreBtnTest, ReleaseInsideSendsTheCommandOutsideNothing) {
  Down(Inside());
  EXPECT_EQ(GetCapture(), Button());
  EXPECT_EQ(GetFocus(), Button());
  EXPECT_EQ(Commands(), Cmds{});
  Up(Inside());
  EXPECT_EQ(Commands(), kClicked);
  EXPECT_EQ(GetCapture(), nullptr);

  Commands().clear();
  Down(Inside());
  Move(Outside());
  Up(Outside());
  EXPECT_EQ(Commands(), Cmds{});
  EXPECT_EQ(GetCapture(), nullptr);

  // Back inside before the release: drawn pushed again, and the command.
  Down(Inside());
  Move(Outside());
  COLORREF raised = PixelOf(1, 1);
  Move(Inside());
  COLORREF pushed = PixelOf(1, 1);
  EXPECT_NE(raised, pushed);
  Up(Inside());
  EXPECT_EQ(Commands(), kClicked);
}

TEST_F(MoreBtnTest, CommandAtThePressWithTheOption) {
  MoreBtnSetState(dialog_, kMore, MOREBTN_DOWN | MOREBTN_ON_PRESS);
  COLORREF raised = PixelOf(1, 1);
  Down(Inside());
  EXPECT_EQ(Commands(), kClicked);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(PixelOf(1, 1), raised);  // not left pushed
  Up(Inside());
  EXPECT_EQ(Commands(), kClicked);  // the release sends nothing more
}

TEST_F(MoreBtnTest, SpaceKeySendsTheCommand) {
  SetFocus(Button());
  Pump();
  Commands().clear();
  SendMessageA(Button(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(Commands(), kClicked);
  SendMessageA(Button(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Commands(), kClicked);
}

TEST_F(MoreBtnTest, DisabledButtonIsGreyedAtOnceAndNeverReports) {
  MoreBtnSetState(dialog_, kMore, MOREBTN_RIGHT);
  std::vector<COLORREF> enabled = Face();
  EnableWindow(Button(), FALSE);
  Pump();
  EXPECT_NE(Face(), enabled);
  Down(Inside());
  Up(Inside());
  EXPECT_EQ(Commands(), Cmds{});
}

}  // namespace
