// The help viewer behind WinHelpA: the map file read and looked up, each
// request turned into its page, the pages read as the help window shows
// them, the hand-off to a browser (a stand-in script that writes down the
// arguments it was started with) and the help window's Back, Contents,
// links and Close, on a fresh headless window system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/user/dialog.h"
#include "platform/user/helpview.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

const char kMap[] =
    "# comment line\n"
    "kinra3d.hlp 0x00DC0000-0x00DCFFFF dialog-220.html\n"
    "kinra3d.hlp 0x00DC0005 special.html#five   # a single id wins\n"
    "kinra3d.hlp 0x00DC0100-0x00DC01FF narrow.html\n"
    "kinra3d.hlp 36500 filters.html#c170\n"
    "k3dsupp.hlp 36500 support.html\n"
    "kinra3d.hlp 12\n"
    "kinra3d.hlp 0x20-0x10 backwards.html\n"
    "kinra3d.hlp banana page.html\n";

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) had_ = true, old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

TEST(HelpMap, ReadsLinesRangesAndAnchorsAndDropsMalformedOnes) {
  const std::vector<HelpMapEntry> map = HelpMapParse(kMap);
  ASSERT_EQ(map.size(), 5u);
  EXPECT_EQ(map[0].first, 0x00DC0000u);
  EXPECT_EQ(map[0].last, 0x00DCFFFFu);
  EXPECT_EQ(map[1].page, "special.html#five");
  EXPECT_EQ(map[4].file, "k3dsupp.hlp");
}

TEST(HelpMap, LooksUpByFileAndIdTheNarrowestEntryFirst) {
  const std::vector<HelpMapEntry> map = HelpMapParse(kMap);
  const struct {
    const char* file;
    DWORD id;
    const char* page;
  } kCases[] = {
      {"kinra3d.hlp", 0x00DC0000, "dialog-220.html"},
      {"kinra3d.hlp", 0x00DC0005, "special.html#five"},
      {"kinra3d.hlp", 0x00DC0150, "narrow.html"},
      {"kinra3d.hlp", 0x00DCFFFF, "dialog-220.html"},
      {"kinra3d.hlp", 0x00DD0000, ""},
      // By base name, any case; a name the map does not know is the
      // program's own help file (the test binary's own path, for one).
      {"/opt/kinra/K3DSUPP.HLP", 36500, "support.html"},
      {"/tmp/build/app_dialogs_tests.HLP", 36500, "filters.html#c170"},
      {"", 36500, "filters.html#c170"},
      {"k3dsupp.hlp", 0x00DC0000, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(HelpMapLookup(map, c.file, c.id), c.page) << c.file << " " << c.id;
}

TEST(HelpMap, KeywordAnchorsAreLowerCaseWordsJoinedByDashes) {
  EXPECT_EQ(HelpKeywordAnchor("Object Library..."), "object-library");
  EXPECT_EQ(HelpKeywordAnchor("  Render & Movie  Settings "), "render-movie-settings");
  EXPECT_EQ(HelpKeywordAnchor("--"), "");
}

class HelpFolderTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    WriteFileBytes(dir.file("map.txt"), kMap);
    for (const char* page : {"contents.html", "index.html", "dialog-220.html", "special.html", "filters.html",
                             "using-help.html"})
      WriteFileBytes(dir.file(page), std::string("<title>") + page + "</title><h1>" + page + "</h1>");
    UserSetHelpFolder(dir.path().c_str());
  }
  std::string Page(const char* name) { return dir.file(name); }
  ScratchDir dir;
};

TEST_F(HelpFolderTest, EachCommandOpensItsPage) {
  static const char kKeyword[] = "Object Library";
  static const char kNoKeyword[] = "";
  const DWORD list[] = {1001, 0x00DC0005, 1002, 36500, 0, 0};
  HWND dialog = TopLevel();
  HWND control = Child(dialog, 1002, 0, 0, 10, 10);
  HWND other = Child(dialog, 1003, 20, 0, 10, 10);
  const struct {
    UINT command;
    ULONG_PTR data;
    HWND hwnd;
    const char* page;
    const char* anchor;
  } kCases[] = {
      {HELP_CONTEXT, 0x00DC0000, dialog, "dialog-220.html", ""},
      // A control of a dialog without a line of its own: the dialog's page
      // at the control's paragraph; a static text (0xFFFF) at the top.
      {HELP_CONTEXTPOPUP, 0x00DC0466, dialog, "dialog-220.html", "c1126"},
      {HELP_CONTEXTPOPUP, 0x00DCFFFF, dialog, "dialog-220.html", ""},
      {HELP_CONTEXTPOPUP, 0x00DC0005, dialog, "special.html", "five"},
      // A page the folder does not hold, and an id the map does not hold.
      {HELP_CONTEXT, 0x00DC0150, dialog, "contents.html", ""},
      {HELP_CONTEXT, 0x12345678, dialog, "contents.html", ""},
      // The control list: the pair of the window's control, else the first.
      {HELP_WM_HELP, ULONG_PTR(list), control, "filters.html", "c170"},
      {HELP_CONTEXTMENU, ULONG_PTR(list), other, "special.html", "five"},
      {HELP_FINDER, 0, dialog, "contents.html", ""},
      {HELP_CONTENTS, 0, dialog, "contents.html", ""},
      {HELP_HELPONHELP, 0, dialog, "using-help.html", ""},
      {HELP_PARTIALKEY, ULONG_PTR(kKeyword), dialog, "index.html", "object-library"},
      {HELP_KEY, ULONG_PTR(kNoKeyword), dialog, "index.html", ""},
  };
  for (const auto& c : kCases) {
    HelpTopic t = HelpResolve(dir.path(), "kinra3d.hlp", c.command, c.data, c.hwnd);
    EXPECT_FALSE(t.quit || t.none) << c.command;
    EXPECT_EQ(t.page, Page(c.page)) << c.command << " " << std::hex << c.data;
    EXPECT_EQ(t.anchor, c.anchor) << c.command << " " << std::hex << c.data;
  }
  EXPECT_TRUE(HelpResolve(dir.path(), "kinra3d.hlp", HELP_QUIT, 0, dialog).quit);
  EXPECT_TRUE(HelpResolve(dir.path(), "kinra3d.hlp", HELP_SETINDEX, 0, dialog).none);
}

TEST_F(HelpFolderTest, WinHelpRecordsThePageAndShowsNothingWhileTheViewerIsOff) {
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_CONTEXT, 0x00DC0000));
  ASSERT_EQ(UserHelpShows().size(), 1u);
  EXPECT_EQ(UserHelpShows()[0].topic, Page("dialog-220.html"));
  EXPECT_EQ(UserHelpShows()[0].shownIn, "");
  EXPECT_EQ(UserHelpWindow(), nullptr);
}

TEST_F(HelpFolderTest, WithoutADesktopThePageOpensInTheHelpWindow) {
  ScopedEnv browser("KINRA_HELP_BROWSER", nullptr);
  ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  EXPECT_EQ(HelpBrowserProgram(), "");
  UserEnableHelpViewer(TRUE);
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_CONTEXT, 0x00DC0005));
  EXPECT_EQ(UserHelpShows().back().shownIn, "window");
  ASSERT_NE(UserHelpWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(UserHelpWindow()));
  EXPECT_EQ(UserHelpWindowPage(), Page("special.html"));
  EXPECT_EQ(UserHelpWindowAnchor(), "five");
  char caption[64] = "";
  GetWindowTextA(UserHelpWindow(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Help: special.html");
  // HELP_QUIT closes it.
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_QUIT, 0));
  EXPECT_EQ(UserHelpWindow(), nullptr);
  EXPECT_EQ(UserHelpShows().back().shownIn, "closed");
}

TEST_F(HelpFolderTest, KinraHelpBrowserNoneKeepsPagesOutOfTheBrowserOnADesktop) {
  ScopedEnv browser("KINRA_HELP_BROWSER", "none");
  ScopedEnv desktop("XDG_CURRENT_DESKTOP", "TEST");
  EXPECT_EQ(HelpBrowserProgram(), "");
  UserEnableHelpViewer(TRUE);
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_FINDER, 0));
  EXPECT_EQ(UserHelpShows().back().shownIn, "window");
  EXPECT_EQ(UserHelpWindowPage(), Page("contents.html"));
}

TEST_F(HelpFolderTest, ADesktopGetsThePageAddressFromTheBrowserProgram) {
  // The stand-in browser writes its arguments, one a line, and ends.
  const std::string out = dir.file("argv.txt");
  const std::string script = dir.file("browser");
  WriteFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + out + ".part'\nmv '" + out +
                             ".part' '" + out + "'\n");
  chmod(script.c_str(), 0755);
  ScopedEnv browser("KINRA_HELP_BROWSER", script.c_str());
  UserEnableHelpViewer(TRUE);
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_CONTEXT, 0x00DC0005));
  EXPECT_EQ(UserHelpShows().back().shownIn, "browser");
  EXPECT_EQ(UserHelpWindow(), nullptr);
  // The program does not wait for the browser: the file comes when the
  // child has run (bounded, in case it never does).
  std::string args;
  for (int i = 0; i < 2000 && (args = ReadFileBytes(out)).empty(); ++i) usleep(5000);
  // One argument: the file address, with the path's reserved characters
  // escaped, and the anchor.
  EXPECT_EQ(args, "file://" + Page("special.html") + "#five\n");
}

// xdg-open as a desktop without a desktop environment of its own runs it
// (its generic mode), in a home of the test's own: the desktop entries and
// the default applications of the scratch folder only.
class XdgOpenTest : public HelpFolderTest {
 protected:
  void SetUp() override {
    HelpFolderTest::SetUp();
    if (FindXdgOpen().empty()) GTEST_SKIP() << "xdg-open is not here (scripts/setup installs xdg-utils)";
    mkdir(dir.file("data").c_str(), 0755);
    mkdir(dir.file("data/applications").c_str(), 0755);
    mkdir(dir.file("config").c_str(), 0755);
    env_.emplace_back("KINRA_HELP_BROWSER", nullptr);
    env_.emplace_back("XDG_CURRENT_DESKTOP", "X-Generic");
    env_.emplace_back("XDG_SESSION_DESKTOP", nullptr);
    env_.emplace_back("DESKTOP_SESSION", nullptr);
    env_.emplace_back("KDE_FULL_SESSION", nullptr);
    env_.emplace_back("GNOME_DESKTOP_SESSION_ID", nullptr);
    env_.emplace_back("DISPLAY", ":999");  // a display is there (nothing is drawn on it)
    env_.emplace_back("XDG_DATA_HOME", dir.file("data").c_str());
    env_.emplace_back("XDG_DATA_DIRS", dir.file("data").c_str());
    env_.emplace_back("XDG_CONFIG_HOME", dir.file("config").c_str());
    env_.emplace_back("XDG_CONFIG_DIRS", dir.file("config").c_str());
    env_.emplace_back("XDG_RUNTIME_DIR", dir.path().c_str());
    env_.emplace_back("BROWSER", nullptr);
  }
  static std::string FindXdgOpen() { return access("/usr/bin/xdg-open", X_OK) == 0 ? "/usr/bin/xdg-open" : ""; }
  // A program in the scratch folder that writes its arguments down and
  // ends with `status`.
  std::string Recorder(const char* name, int status) {
    const std::string out = dir.file(std::string(name) + ".args");
    const std::string script = dir.file(name);
    WriteFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + out + "'\nexit " +
                               std::to_string(status) + "\n");
    chmod(script.c_str(), 0755);
    return script;
  }
  // The recorder as the desktop's default application for web pages.
  void DefaultHtmlViewer(const std::string& program) {
    WriteFileBytes(dir.file("data/applications/viewer.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + program +
                       " %u\nMimeType=text/html;\n");
    WriteFileBytes(dir.file("config/mimeapps.list"), "[Default Applications]\ntext/html=viewer.desktop\n");
  }
  std::list<ScopedEnv> env_;
};

TEST_F(XdgOpenTest, WithoutABrowserThePageOpensInTheHelpWindow) {
  // Nothing takes web pages, and the browser named in $BROWSER fails.
  const std::string broken = Recorder("broken-browser", 1);
  env_.emplace_back("BROWSER", broken.c_str());
  EXPECT_EQ(HelpBrowserProgram(), "/usr/bin/xdg-open");
  UserEnableHelpViewer(TRUE);
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_CONTEXT, 0x00DC0005));
  EXPECT_EQ(UserHelpShows().back().shownIn, "window");
  ASSERT_NE(UserHelpWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(UserHelpWindow()));
  EXPECT_EQ(UserHelpWindowPage(), Page("special.html"));
  EXPECT_EQ(UserHelpWindowAnchor(), "five");
  // xdg-open did try the browser.
  EXPECT_NE(ReadFileBytes(broken + ".args"), "");
}

TEST_F(XdgOpenTest, TheAnchorReachesTheDesktopsDefaultBrowser) {
  const std::string viewer = Recorder("viewer", 0);
  DefaultHtmlViewer(viewer);
  UserEnableHelpViewer(TRUE);
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_CONTEXT, 0x00DC0005));
  EXPECT_EQ(UserHelpShows().back().shownIn, "browser");
  EXPECT_EQ(UserHelpWindow(), nullptr);
  // xdg-open hands a file address on as its path, so the viewer gets a
  // page of its own that goes on to the page's anchor.
  std::string arg = ReadFileBytes(viewer + ".args");
  ASSERT_FALSE(arg.empty());
  arg.pop_back();
  if (arg.rfind("file://", 0) == 0) arg.erase(0, 7);
  EXPECT_EQ(arg.rfind(dir.path() + "/kinra3d-help-", 0), 0u) << arg;
  const std::string redirect = ReadFileBytes(arg);
  const std::string target = "file://" + Page("special.html") + "#five";
  EXPECT_NE(redirect.find("<meta http-equiv=\"refresh\" content=\"0; url=" + target + "\">"), std::string::npos)
      << redirect;
  // A page without an anchor goes as it is.
  ASSERT_TRUE(WinHelpA(nullptr, "kinra3d.hlp", HELP_FINDER, 0));
  EXPECT_EQ(UserHelpShows().back().shownIn, "browser");
  EXPECT_EQ(ReadFileBytes(viewer + ".args"), Page("contents.html") + "\n");
}

TEST(HelpManual, ATabbedDialogsPageLinksThePagesOfItsTabs) {
  // The manual this build installs: F1 in Render and Movie Settings asks
  // for its dialog's topic.
  UserSetHelpFolder(nullptr);
  const std::string folder = UserHelpFolder();
  ASSERT_FALSE(folder.empty()) << "the manual beside the resource library ($KINRA3D_RESDIR/help)";
  const HelpTopic topic = HelpResolve(folder, "kinra3d.hlp", HELP_CONTEXT, 262, nullptr);
  EXPECT_EQ(topic.page, folder + "/dialog-262.html");
  const HelpPage page = HelpParsePage(ReadFileBytes(topic.page));
  std::vector<std::string> links;
  for (const HelpBlock& b : page.blocks)
    for (const HelpRun& r : b.runs)
      if (r.href.rfind("dialog-", 0) == 0) links.push_back(r.href);
  EXPECT_EQ(links, (std::vector<std::string>{"dialog-217.html", "dialog-239.html", "dialog-264.html"}));
}

TEST_F(HelpFolderTest, WithoutTheManualTheRequestFailsOnceTheViewerIsOn) {
  UserSetHelpFolder(nullptr);
  ScopedEnv helpDir("KINRA_HELP_DIR", nullptr);
  ScopedEnv resDir("KINRA3D_RESDIR", "/nonexistent");
  UserEnableHelpViewer(TRUE);
  EXPECT_FALSE(WinHelpA(nullptr, "kinra3d.hlp", HELP_CONTEXT, 1));
  EXPECT_EQ(UserHelpRequests().size(), 1u);
}

TEST(HelpPage, ReadsHeadingsParagraphsListsLinksAndAnchors) {
  const HelpPage page = HelpParsePage(
      "<!DOCTYPE html><html><head><title> The  Text\n page </title><style>p{}</style></head><body>"
      "<h1 id=\"top\">Text</h1>\n<p>The <b>Text</b> page holds &amp; shows\n   the letters.</p>"
      "<ul><li id=\"c1102\"><b>Text</b> (text box)</li><li>See <a href=\"index.html#text\">the index</a> "
      "now.</li></ul><p>Caf\xC3\xA9 &#233; \xE2\x80\x9Cquoted\xE2\x80\x9D &hellip;</p><!-- gone -->"
      "<script>no()</script></body></html>");
  EXPECT_EQ(page.title, "The Text page");
  ASSERT_EQ(page.blocks.size(), 5u);
  EXPECT_EQ(page.blocks[0].kind, 1);
  EXPECT_EQ(page.blocks[0].anchor, "top");
  EXPECT_EQ(page.blocks[1].kind, 0);
  ASSERT_EQ(page.blocks[1].runs.size(), 1u);
  EXPECT_EQ(page.blocks[1].runs[0].text, "The Text page holds & shows the letters.");
  EXPECT_EQ(page.blocks[2].kind, 4);
  EXPECT_EQ(page.blocks[2].anchor, "c1102");
  ASSERT_EQ(page.blocks[3].runs.size(), 3u);
  EXPECT_EQ(page.blocks[3].runs[0].text, "See ");
  EXPECT_EQ(page.blocks[3].runs[1].text, "the index");
  EXPECT_EQ(page.blocks[3].runs[1].href, "index.html#text");
  EXPECT_EQ(page.blocks[3].runs[2].text, " now.");
  EXPECT_EQ(page.blocks[4].runs[0].text, "Caf\xE9 \xE9 \"quoted\" ...");
}

class HelpWindowTest : public HelpFolderTest {
 protected:
  void SetUp() override {
    HelpFolderTest::SetUp();
    WriteFileBytes(dir.file("contents.html"),
                   "<title>Contents</title><h1>Contents</h1><p><a href=\"special.html#five\">Special</a></p>");
    WriteFileBytes(dir.file("special.html"), "<title>Special</title><h1>Special</h1><p id=\"five\">Five.</p>"
                                             "<p><a href=\"../outside.html\">out</a> <a href=\"http://x/\">web</a></p>");
  }
  // The centre of the first link of the pane that goes to `href`.
  bool LinkPoint(const std::string& href, POINT* at) {
    HWND pane = UserHelpWindowPane();
    RECT r;
    GetClientRect(pane, &r);
    for (int y = 0; y < r.bottom; y += 2)
      for (int x = 0; x < r.right; x += 2)
        if (UserHelpWindowLinkAt(POINT{x, y}) == href) {
          *at = POINT{x + 2, y + 2};
          return true;
        }
    return false;
  }
  void Click(POINT p) {
    HWND pane = UserHelpWindowPane();
    SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  void Press(int id) {
    HWND button = GetDlgItem(UserHelpWindow(), id);
    ASSERT_NE(button, nullptr);
    SendMessageA(UserHelpWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button));
  }
};

TEST_F(HelpWindowTest, LinksBackContentsAndClose) {
  ASSERT_NE(UserHelpWindowOpen(Page("contents.html"), "", nullptr), nullptr);
  Pump();
  HWND back = GetDlgItem(UserHelpWindow(), 101);
  EXPECT_FALSE(IsWindowEnabled(back));
  POINT at{};
  ASSERT_TRUE(LinkPoint("special.html#five", &at));
  Click(at);
  EXPECT_EQ(UserHelpWindowPage(), Page("special.html"));
  EXPECT_EQ(UserHelpWindowAnchor(), "five");
  EXPECT_TRUE(IsWindowEnabled(back));
  // Links that leave the manual's folder or go to the web stay unfollowed.
  Pump();
  ASSERT_TRUE(LinkPoint("../outside.html", &at));
  Click(at);
  ASSERT_TRUE(LinkPoint("http://x/", &at));
  Click(at);
  EXPECT_EQ(UserHelpWindowPage(), Page("special.html"));
  Press(101);  // Back
  EXPECT_EQ(UserHelpWindowPage(), Page("contents.html"));
  EXPECT_FALSE(IsWindowEnabled(back));
  WinHelpA(nullptr, "kinra3d.hlp", HELP_CONTEXT, 0x00DC0000);
  EXPECT_EQ(UserHelpWindowPage(), Page("contents.html")) << "the viewer is off: the window keeps its page";
  UserEnableHelpViewer(TRUE);
  {
    ScopedEnv browser("KINRA_HELP_BROWSER", "none");
    WinHelpA(nullptr, "kinra3d.hlp", HELP_CONTEXT, 0x00DC0000);
  }
  EXPECT_EQ(UserHelpWindowPage(), Page("dialog-220.html"));
  Press(102);  // Contents
  EXPECT_EQ(UserHelpWindowPage(), Page("contents.html"));
  Press(101);
  EXPECT_EQ(UserHelpWindowPage(), Page("dialog-220.html"));
  Press(103);  // Close
  EXPECT_EQ(UserHelpWindow(), nullptr);
}

}  // namespace
