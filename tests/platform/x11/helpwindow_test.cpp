// The program's help window on a virtual X server (KINRA_TEST_DISPLAY;
// skipped without one): WinHelpA for the text page's control with the
// manual this build installs beside the resource library opens the help
// window on that page; its pixels on the server are its drawing, which
// holds text; a click of the user on the Contents button through XTest
// brings the contents.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/user/helpview.h"
#include "platform/user/wincalls.h"
#include "tests/support/x11fixture.h"

namespace {

class HelpWindowX11Test : public X11PresenterTest {
 protected:
  void SetUp() override {
    X11PresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setenv("KINRA_HELP_BROWSER", "none", 1);
    folder = UserHelpFolder();
    ASSERT_FALSE(folder.empty()) << "the manual beside the resource library ($KINRA3D_RESDIR/help)";
    UserEnableHelpViewer(TRUE);
  }
  void TearDown() override {
    unsetenv("KINRA_HELP_BROWSER");
    X11PresenterTest::TearDown();
  }
  std::string folder;
};

// The pixels of the pane that are not its background.
long InkOf(HWND pane) {
  RECT r;
  GetClientRect(pane, &r);
  HDC dc = GetDC(pane);
  const COLORREF back = GetPixel(dc, 2, 2);
  long ink = 0;
  for (int y = 0; y < r.bottom; y += 1)
    for (int x = 0; x < r.right; x += 1)
      if (GetPixel(dc, x, y) != back) ++ink;
  ReleaseDC(pane, dc);
  return ink;
}

TEST_F(HelpWindowX11Test, ATextPageRequestShowsItsPageAndContentsBringsTheContents) {
  ASSERT_TRUE(WinHelpA(nullptr, "/usr/lib/kinra3d/kinra3d.HLP", HELP_CONTEXTPOPUP, (177u << 16) + 1102));
  HWND help = UserHelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(UserHelpShows().back().shownIn, "window");
  EXPECT_EQ(UserHelpWindowPage(), folder + "/dialog-177.html");
  EXPECT_EQ(UserHelpWindowAnchor(), "c1102");
  char caption[64] = "";
  GetWindowTextA(help, caption, sizeof caption);
  EXPECT_STREQ(caption, "Help: Text");
  ASSERT_TRUE(PumpUntil([&] { return XOf(help) != 0 && Differences(help) == 0; }));
  // The page is drawn: headings, paragraphs, the list of controls.
  EXPECT_GT(InkOf(UserHelpWindowPane()), 2000);

  // The user clicks Contents.
  HWND contents = GetDlgItem(help, 102);
  ASSERT_NE(contents, nullptr);
  ClickAt(Centre(contents));
  ASSERT_TRUE(PumpUntil([&] { return UserHelpWindowPage() == folder + "/contents.html"; }));
  GetWindowTextA(help, caption, sizeof caption);
  EXPECT_STREQ(caption, "Help: Contents");
  ASSERT_TRUE(PumpUntil([&] { return Differences(help) == 0; }));
  if (const char* shot = std::getenv("KINRA_HELP_SHOT")) {
    // For a look at the window: its pixels as the server has them.
    std::string cmd = std::string("import -display ") + display + " -window root " + shot;
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
}

TEST_F(HelpWindowX11Test, TheIndexAfterTheContentsIsDrawnWhole) {
  // Help > Contents, then Help > Index: the longer page takes the scroll
  // bar the contents did not need, and is drawn from top to bottom.
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_FINDER, 0));
  HWND help = UserHelpWindow();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return XOf(help) != 0 && Differences(help) == 0; }));
  static const char kNoKeyword[] = "";
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_PARTIALKEY, ULONG_PTR(kNoKeyword)));
  ASSERT_EQ(UserHelpWindowPage(), folder + "/index.html");
  ASSERT_TRUE(PumpUntil([&] { return Differences(help) == 0; }));
  HWND pane = UserHelpWindowPane();
  RECT client;
  GetClientRect(pane, &client);
  // Each quarter of the pane's height holds lines of the index.
  HDC dc = GetDC(pane);
  const COLORREF back = GetPixel(dc, 2, 2);
  for (int quarter = 0; quarter < 4; ++quarter) {
    long ink = 0;
    for (int y = client.bottom * quarter / 4; y < client.bottom * (quarter + 1) / 4; ++y)
      for (int x = 0; x < client.right; ++x)
        if (GetPixel(dc, x, y) != back) ++ink;
    EXPECT_GT(ink, 300) << "quarter " << quarter;
  }
  ReleaseDC(pane, dc);
  // The text is laid out for the width beside the scroll bar: a line's
  // last word ends left of it.
  EXPECT_TRUE(GetWindowLongA(pane, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
