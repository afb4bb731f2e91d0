// What a user meets in the first minutes after the program's own start-up:
// the tool bar's group buttons open their flyouts, the status line says
// the idle text, the time line opens inside the frame and comes back where
// it was left, Return closes the About box, the preferences dialog is a
// dialog (no minimize or maximize box), and the movie of a saved scene is
// proposed beside the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "app/edit/vwmarks.h"
#include "app/shell/scenedoc.h"
#include "app/shell/sceneview.h"
#include "engine/selection.h"
#include "platform/registry/registry.h"
#include "scene/bridge.h"
#include "appfixture.h"
#include "mac/appstate.h"
#include "mac/toolpal.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/hostfacts.h"
#include "platform/kernel/profile.h"
#include "platform/gdi/surface.h"
#include "platform/mfc/statusbar.h"
#include "platform/user/headless.h"
#include "platform/user/menu.h"
#include "platform/user/msgboxdlg.h"
#include "platform/user/userhooks.h"
#include "platform/user/vkeys.h"
#include "scene/document.h"
#include "suite/ui/flyout.h"
#include "suite/ui/toolbar.h"
#include "suite/ui/toolitem.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

constexpr UINT kCmdTimeLine = 32901;
constexpr UINT kCmdAbout = 57664;
constexpr UINT kCmdPreferences = 32798;
constexpr UINT kCmdRenderMovie = 32792;
constexpr UINT kCmdExportPicture = 32774;
constexpr UINT kCmdFileClose = 57602;
constexpr UINT kCmdFileSaveAs = 57604;

class FirstLookTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::remove((ConfigFolder() + "/kinra3d/bars.cfg").c_str());
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    AppTest::TearDown();
  }
  static void Command(UINT id) { ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, id, 0); }
  static HWND Frame() { return AppMainFrame->GetSafeHwnd(); }
  // Starts the program and opens Animation > Time Line: its window's
  // rectangle on the screen.
  void OpenTimeLine(CVexaApp& app, RECT* place) {
    ASSERT_TRUE(Start(app));
    Pump();
    app.OnIdle(0);
    Command(kCmdTimeLine);
    Pump();
    HWND line = TlGetDialogWindow();
    ASSERT_TRUE(::IsWindow(line));
    ASSERT_TRUE(::IsWindowVisible(line));
    ::GetWindowRect(line, place);
  }
  DialogScript script_;
};

WBareToolItem* ItemOf(WHalvoToolBar* bar, UINT id) {
  if (!bar) return nullptr;
  for (WBareToolItem* item : bar->m_items)
    if (item && !item->IsSeparator() && item->GetCommandId() == id) return item;
  return nullptr;
}

POINT OnScreen(HWND window, int x, int y) {
  POINT p{x, y};
  ::ClientToScreen(window, &p);
  return p;
}

// Each group button of the bars opens, from a press on its corner mark,
// the flyout of its group's tools; a click on one there chooses that tool.
TEST_F(FirstLookTest, EachGroupButtonOpensItsFlyoutAndAToolChosenThereIsCurrent) {
  const struct {
    UINT bar, button;
    std::vector<UINT> tools;
    UINT chosen;
    int16_t tool;  // -1: not a tool of the scene views
  } cases[] = {
      {7, 32992, {32833, 32904}, 32904, 1},
      {7, 32990, {32835, 32905, 32906}, 32905, 3},
      {7, 32991, {32995, 32996, 32993, 32994}, 32996, 11},
  };
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  app.OnIdle(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    WHalvoToolBar* bar = ToolbarFindBarById(c.bar, AppMainFrame);
    ASSERT_NE(bar, nullptr);
    WBareToolItem* button = ItemOf(bar, c.button);
    ASSERT_NE(button, nullptr);
    button->Enable(TRUE);
    RECT r{};
    button->GetRect(&r);
    const POINT corner = OnScreen(bar->GetSafeHwnd(), r.right - 2, r.bottom - 2);
    HeadlessClick(corner.x, corner.y);
    Pump();
    WHalvoToolBar* flyout = ToolbarOpenFlyout();
    ASSERT_NE(flyout, nullptr);
    std::vector<UINT> ids;
    for (WBareToolItem* item : flyout->m_items) ids.push_back(item->GetCommandId());
    EXPECT_EQ(ids, c.tools);
    if (!c.chosen) {
      CloseFlyout();
      continue;
    }
    WBareToolItem* pick = ItemOf(flyout, c.chosen);
    ASSERT_NE(pick, nullptr);
    pick->Enable(TRUE);
    pick->GetRect(&r);
    const POINT centre = OnScreen(flyout->GetSafeHwnd(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The flyout is on the screen at its tools' size: the tool is under
    // the pointer.
    EXPECT_EQ(::WindowFromPoint(centre), flyout->GetSafeHwnd());
    HeadlessClick(centre.x, centre.y);
    Pump();
    EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
    EXPECT_EQ(TbGetCurrentTool(), c.tool);
  }
  Stop(app);
}

// The status line says "Ready" from the start, before any command ran.
TEST_F(FirstLookTest, TheStatusLineSaysReadyAtTheStart) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  app.OnIdle(0);
  CStatusBar* bar = AppMainFrame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(std::string((LPCSTR)bar->GetPaneText(0)), "Ready");
  Stop(app);
}

// The time line's format box shows each of its formats whole, in the box
// and in its dropped list (as wide as the box): "Minutes:Seconds:Frames"
// and "Seconds.Hundredths" were cut off.
TEST_F(FirstLookTest, TheTimeLineFormatBoxShowsEveryFormatWhole) {
  CVexaApp app;
  RECT place{};
  OpenTimeLine(app, &place);
  if (HasFatalFailure()) return;
  HWND combo = ::GetDlgItem(TlGetDialogWindow(), kTlFormatCombo);
  ASSERT_TRUE(::IsWindowVisible(combo));
  const std::vector<std::string> formats = dlgtest::Entries(combo);
  ASSERT_EQ(formats.size(), 5u);
  RECT box{};
  ::GetClientRect(combo, &box);
  // The field left of the drop button, less the margins of its text.
  const int room = box.right - ::GetSystemMetrics(SM_CXVSCROLL) - 6;
  HDC dc = ::GetDC(combo);
  HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)::SendMessageA(combo, WM_GETFONT, 0, 0));
  for (const std::string& format : formats) {
    SIZE size{};
    ::GetTextExtentPoint32A(dc, format.data(), int(format.size()), &size);
    EXPECT_LE(size.cx, room) << format;
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(combo, dc);
  Stop(app);
}

// Animation > Time Line opens the time line inside the frame, along the
// bottom of its client area above the status line, not over the menu bar;
// moved elsewhere, it opens there at the next start.
TEST_F(FirstLookTest, TheTimeLineOpensBelowTheViewsAndComesBackWhereItWasLeft) {
  RECT moved{};
  {
    CVexaApp app;
    RECT place{};
    OpenTimeLine(app, &place);
    if (HasFatalFailure()) return;
    RECT client{}, status{};
    ::GetClientRect(Frame(), &client);
    ::MapWindowPoints(Frame(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    ::GetWindowRect(AppMainFrame->GetStatusBar()->GetSafeHwnd(), &status);
    RECT views{};
    HWND pane = ::GetDlgItem(Frame(), int(AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(::IsWindow(pane));
    ::GetWindowRect(pane, &views);
    EXPECT_GT(views.left, client.left);
    EXPECT_GE(place.top, client.top);
    EXPECT_EQ(place.left, views.left);  // beside the docked tool bars
    EXPECT_LE(place.right, client.right);
    EXPECT_EQ(place.bottom, status.top);
    EXPECT_GT(place.bottom - place.top, 50);
    moved = {place.left + 40, place.top - 100, place.right + 40, place.bottom - 100};
    ::MoveWindow(TlGetDialogWindow(), moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top, TRUE);
    Stop(app);
  }
  CVexaApp app;
  RECT place{};
  OpenTimeLine(app, &place);
  if (HasFatalFailure()) return;
  EXPECT_EQ(place.left, moved.left);
  EXPECT_EQ(place.top, moved.top);
  EXPECT_EQ(place.right, moved.right);
  EXPECT_EQ(place.bottom, moved.bottom);
  Stop(app);
}

// Help > About, then Return: the box closes (OK is its default button);
// System Information does not open.
TEST_F(FirstLookTest, ReturnClosesTheAboutBox) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  std::string title, focused, after;
  script_.Start({
      [&](HWND d) {
        char text[128] = "";
        ::GetWindowTextA(d, text, sizeof text);
        title = text;
        ::GetWindowTextA(::GetFocus(), text, sizeof text);
        focused = text;
        HeadlessKeyPress(VK_RETURN);
      },
      [&](HWND d) {
        char text[128] = "";
        if (d != Frame()) ::GetWindowTextA(d, text, sizeof text);
        after = text;
        if (d != Frame()) ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      },
  });
  Command(kCmdAbout);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(title.rfind("About ", 0), 0u) << title;
  EXPECT_EQ(focused, "OK");
  EXPECT_EQ(after, "");
  Stop(app);
}

// Help > About: below the product's lines the system it runs on (the
// kernel, the memory) and then the free disk space, with no empty band
// where a line was left out.
TEST_F(FirstLookTest, TheAboutBoxTellsTheSystemWithoutAGap) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  std::string system;
  bool shown108 = false, shown107 = true;
  int gapAbove = -1, gapBelow = -1;
  script_.Start({[&](HWND d) {
    char text[256] = "";
    ::GetDlgItemTextA(d, 108, text, sizeof text);
    system = text;
    shown108 = ::IsWindowVisible(::GetDlgItem(d, 108)) != FALSE;
    shown107 = ::IsWindowVisible(::GetDlgItem(d, 107)) != FALSE;
    RECT line{}, facts{}, space{};
    ::GetWindowRect(::GetDlgItem(d, 106), &line);
    ::GetWindowRect(::GetDlgItem(d, 108), &facts);
    ::GetWindowRect(::GetDlgItem(d, 109), &space);
    gapAbove = int(facts.top - line.bottom);
    gapBelow = int(space.top - facts.bottom);
    ::PostMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  Command(kCmdAbout);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(system.rfind("Linux ", 0), 0u) << system;
  // The same host facts as the system report's.
  const HostFacts host = PlatReadHostFacts();
  EXPECT_EQ(system.rfind(host.kernel + " (" + host.machine + ")\r\n", 0), 0u) << system;
  EXPECT_NE(system.find("\nMemory: "), std::string::npos) << system;
  EXPECT_TRUE(shown108);
  EXPECT_FALSE(shown107);  // the program has no centred line of its own
  // Each gap is the template's spacing between lines (4 dialog units), not
  // the height of a missing line.
  EXPECT_GE(gapAbove, 0);
  EXPECT_LT(gapAbove, 12);
  EXPECT_GE(gapBelow, 0);
  EXPECT_LT(gapBelow, 12);
  Stop(app);
}

// Help > About: the version line is the project's version, the one
// `kinra3d --version` prints.
TEST_F(FirstLookTest, TheAboutBoxShowsTheProjectsVersion) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  std::string version;
  script_.Start({[&](HWND d) {
    char text[256] = "";
    ::GetDlgItemTextA(d, 103, text, sizeof text);
    version = text;
    ::PostMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  Command(kCmdAbout);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(version, "Version " KINRA_VERSION);
  Stop(app);
}

// File > Import DXF...: the "Files of type" list drops as high as its
// types, not the height its template gave the box (rows of empty space
// below two types).
TEST_F(FirstLookTest, TheImportDialogsFileTypesDropAsHighAsTheTypes) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  int types = -1, item = -1;
  LONG shown = -1;
  script_.Start({[&](HWND d) {
    HWND box = ::GetDlgItem(d, 0x470);
    if (box) {
      types = int(::SendMessageA(box, CB_GETCOUNT, 0, 0));
      item = int(::SendMessageA(box, CB_GETITEMHEIGHT, 0, 0));
      ::SendMessageA(box, CB_SHOWDROPDOWN, TRUE, 0);
      for (HWND w : HeadlessShownWindows()) {
        char name[32] = "";
        ::GetClassNameA(w, name, sizeof name);
        RECT r{};
        ::GetWindowRect(w, &r);
        if (std::string(name) == "ComboLBox") shown = r.bottom - r.top;
      }
      ::SendMessageA(box, CB_SHOWDROPDOWN, FALSE, 0);
    }
    ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  Command(32773);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_GE(types, 2);  // the drawing files and all files
  ASSERT_GT(item, 0);
  EXPECT_EQ(shown, LONG(types * item + 2));
  Stop(app);
}

// Edit > Preferences... opens a dialog with its help and close boxes only:
// a maximize box filled the screen with the dialog's grey, its controls
// left in the corner.
TEST_F(FirstLookTest, ThePreferencesDialogHasNoMinimizeOrMaximizeBox) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  std::string title;
  DWORD style = 0, exStyle = 0;
  script_.Start({
      [&](HWND d) {
        char text[128] = "";
        ::GetWindowTextA(d, text, sizeof text);
        title = text;
        style = (DWORD)::GetWindowLongA(d, GWL_STYLE);
        exStyle = (DWORD)::GetWindowLongA(d, GWL_EXSTYLE);
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  Command(kCmdPreferences);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(title, "Options");
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
  EXPECT_NE(style & WS_SYSMENU, 0u);
  EXPECT_NE(exStyle & WS_EX_CONTEXTHELP, 0u);
  Stop(app);
}

// The pixels of a window as the screen shows it (its place in its
// top-level window's surface).
std::vector<uint32_t> ShownPixels(HWND window) {
  std::vector<uint32_t> out;
  GdiSurface surface{};
  POINT origin{0, 0};
  if (!::UserGetWindowSurface(window, &surface, &origin) || !surface.pixels) return out;
  RECT r{};
  ::GetWindowRect(window, &r);
  for (int y = 0; y < r.bottom - r.top; ++y)
    for (int x = 0; x < r.right - r.left; ++x)
      out.push_back(surface.pixels[size_t(origin.y + y) * size_t(surface.stride / 4) + size_t(origin.x + x)]);
  return out;
}

// A pane painted again while the dialog `over` is up, against its pixels
// `before`: how many pixels outside the dialog were compared, and how many
// of them differ.
struct Repainted {
  size_t compared = 0, differ = 0;
};
Repainted RepaintUnder(HWND pane, HWND over, const std::vector<uint32_t>& before) {
  ::InvalidateRect(pane, nullptr, TRUE);
  ::UpdateWindow(pane);
  RECT paneRect{}, dialog{};
  ::GetWindowRect(pane, &paneRect);
  ::GetWindowRect(over, &dialog);
  const size_t width = size_t(paneRect.right - paneRect.left);
  const std::vector<uint32_t> now = ShownPixels(pane);
  Repainted r;
  for (size_t i = 0; i < now.size() && i < before.size(); ++i) {
    const POINT at{paneRect.left + int(i % width), paneRect.top + int(i / width)};
    if (::PtInRect(&dialog, at)) continue;
    ++r.compared;
    r.differ += now[i] != before[i];
  }
  return r;
}

// Edit > Preferences, "Show view title bars" switched off, OK: the frame
// is drawn again with its tool bars (they were left white, the frame's
// background painted over them), and switched on again.
TEST_F(FirstLookTest, ChangedPreferencesLeaveTheToolBarsDrawn) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  app.OnIdle(0);
  Pump();
  // The tools bar along the views' left edge.
  WHalvoToolBar* tools = ToolbarFindBarById(7, AppMainFrame);
  ASSERT_NE(tools, nullptr);
  HWND bar = tools->GetSafeHwnd();
  ASSERT_TRUE(::IsWindowVisible(bar));
  const std::vector<uint32_t> before = ShownPixels(bar);
  ASSERT_FALSE(before.empty());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bool clicked = false;
    script_.Start({
        [&](HWND d) {
          HWND box = dlgtest::Descendant(d, 1009);
          clicked = box != nullptr;
          if (box) ::SendMessageA(box, BM_CLICK, 0, 0);
          ::PostMessageA(d, WM_COMMAND, IDOK, 0);
        },
    });
    Command(kCmdPreferences);
    HeadlessSetIdleHook(nullptr, nullptr);
    ASSERT_TRUE(clicked);
    Pump();
    app.OnIdle(0);
    Pump();
    EXPECT_TRUE(ShownPixels(bar) == before);
  }
  Stop(app);
}

// Render > Movie File on a saved scene proposes "<scene>.avi" in the
// scene's folder; a scene never saved keeps the movie folder.
TEST_F(FirstLookTest, TheMovieOfASavedSceneIsProposedBesideTheScene) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(CreateDirectoryA(dir.file("scenes").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(dir.file("movies").c_str(), nullptr));
  const std::string path = dir.file("scenes/walk.k3d");
  ASSERT_NO_FATAL_FAILURE(WriteStartScene(path));
  struct Case {
    const char* line;
    std::string folder;
    const char* name;
  } cases[] = {{"", dir.file("movies"), nullptr}, {path.c_str(), dir.file("scenes"), "walk.avi"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteProfileStringA("MakeMovie", "DefDir", dir.file("movies").c_str());
    CVexaApp app;
    ASSERT_TRUE(Start(app, c.line));
    Pump();
    AppMainFrame->SetActiveView(AppMainFrame->GetViewPane1());
    std::string folder, name;
    script_.Start({[&](HWND d) {
      char text[1024] = "";
      ::SendMessageA(d, CDM_GETFOLDERPATH, sizeof text, LPARAM(text));
      folder = text;
      ::GetDlgItemTextA(d, edt1, text, sizeof text);
      name = text;
      ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }});
    Command(kCmdRenderMovie);
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(folder, c.folder);
    if (c.name) EXPECT_EQ(name, c.name);
    DocClearModified();
    Stop(app);
  }
  WriteProfileStringA("MakeMovie", "DefDir", nullptr);
}

// File > Export Picture on a saved scene starts its file dialog in the
// scene's folder, with the scene's name proposed, as the movie does.
TEST_F(FirstLookTest, TheExportOfASavedSceneStartsInTheScenesFolder) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(CreateDirectoryA(dir.file("scenes").c_str(), nullptr));
  const std::string path = dir.file("scenes/walk.k3d");
  ASSERT_NO_FATAL_FAILURE(WriteStartScene(path));
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app, path.c_str()));
    Pump();
    AppMainFrame->SetActiveView(AppMainFrame->GetViewPane1());
    // The filter manager answers as an installed one does.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    const BrgFilterHooks saved = gBrgFilterHooks;
    gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return int32_t(1); };
    std::string folder, name;
    bool shown = false;
    script_.Start({[&](HWND d) {
      shown = true;
      char text[1024] = "";
      ::SendMessageA(d, CDM_GETFOLDERPATH, sizeof text, LPARAM(text));
      folder = text;
      ::GetDlgItemTextA(d, edt1, text, sizeof text);
      name = text;
      ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }});
    Command(kCmdExportPicture);
    HeadlessSetIdleHook(nullptr, nullptr);
    gBrgFilterHooks = saved;
    BrgBridge().Shutdown();
    ASSERT_TRUE(shown);
    EXPECT_EQ(folder, dir.file("scenes"));
    EXPECT_EQ(name.substr(0, 4), "walk");
    DocClearModified();
    Stop(app);
  }
}

// Save As of a saved scene starts in the scene's folder; a scene never
// saved keeps the folder of the last file dialog.
TEST_F(FirstLookTest, SaveAsOfASavedSceneStartsInTheScenesFolder) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(CreateDirectoryA(dir.file("scenes").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(dir.file("last").c_str(), nullptr));
  const std::string path = dir.file("scenes/walk.k3d");
  ASSERT_NO_FATAL_FAILURE(WriteStartScene(path));
  const struct {
    const char* line;
    std::string folder;
  } cases[] = {{"", dir.file("last")}, {path.c_str(), dir.file("scenes")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CVexaApp app;
    ASSERT_TRUE(Start(app, c.line));
    app.WriteProfileString("SaveAs", "DefDir", dir.file("last").c_str());
    Pump();
    std::string folder;
    script_.Start({[&](HWND d) {
      char text[1024] = "";
      ::SendMessageA(d, CDM_GETFOLDERPATH, sizeof text, LPARAM(text));
      folder = text;
      ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }});
    Command(kCmdFileSaveAs);
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(folder, c.folder);
    DocClearModified();
    app.WriteProfileString("SaveAs", "DefDir", nullptr);
    Stop(app);
  }
}

bool MenuItemGreyed(HMENU menu, UINT id) { return (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// The popup of the frame's menu bar that holds `id`, updated as when the
// user opens it.
HMENU OpenedPopupWith(UINT id) {
  HMENU bar = ::GetMenu(AppMainFrame->GetSafeHwnd());
  for (int i = 0; bar && i < ::GetMenuItemCount(bar); ++i) {
    HMENU popup = ::GetSubMenu(bar, i);
    if (!popup || ::GetMenuState(popup, id, MF_BYCOMMAND) == UINT(-1)) continue;
    ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_INITMENUPOPUP, WPARAM(popup), MAKELPARAM(i, FALSE));
    return popup;
  }
  return nullptr;
}

// After File > Close the scene commands of the tool bars and the menus are
// greyed (they had nothing to work on); File > New brings them back.  The
// file commands and the help stay live.
TEST_F(FirstLookTest, WithoutASceneTheSceneCommandsAreGreyed) {
  const UINT sceneCommands[] = {32791, 32792, 32795, 32783, 32870, 32784, 32786,
                                32940, 32787, 32872, 32785, 32801, 32800};
  const UINT sceneMenuItems[] = {32791, 32795, 32792, 32793, 32998, 32987, 32774, 32788, 32790, 32803,
                                 32802, 32801, 32800, 32886, 32909, 32899, 32889, 57607, 57608};
  const UINT liveCommands[] = {57600, 57601, 57666};
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  app.OnIdle(0);
  WHalvoToolBar* bar = ToolbarFindBarById(11, AppMainFrame);
  ASSERT_NE(bar, nullptr);
  auto barEnabled = [&](UINT id) {
    WBareToolItem* item = ItemOf(bar, id);
    EXPECT_NE(item, nullptr) << id;
    return item && item->IsEnabled();
  };
  for (UINT id : sceneCommands) EXPECT_TRUE(barEnabled(id)) << "with a scene: " << id;
  DocClearModified();
  Command(kCmdFileClose);
  Pump();
  ASSERT_TRUE(TbTestModeFlags(MODE_NO_DOCUMENT));
  app.OnIdle(0);
  for (UINT id : sceneCommands) EXPECT_FALSE(barEnabled(id)) << "bar button " << id;
  for (UINT id : liveCommands) EXPECT_TRUE(barEnabled(id)) << "bar button " << id;
  for (UINT id : sceneMenuItems) {
    HMENU popup = OpenedPopupWith(id);
    ASSERT_NE(popup, nullptr) << id;
    EXPECT_TRUE(MenuItemGreyed(popup, id)) << "menu item " << id;
  }
  app.OnFileNew();
  Pump();
  app.OnIdle(0);
  for (UINT id : sceneCommands) EXPECT_TRUE(barEnabled(id)) << "after File > New: " << id;
  HMENU render = OpenedPopupWith(32791);
  ASSERT_NE(render, nullptr);
  EXPECT_FALSE(MenuItemGreyed(render, 32791));
  DocClearModified();
  Stop(app);
}

// Every waiting message through the application's own step of its
// message loop (its PreTranslateMessage, then the dispatch).
void PumpThrough(CVexaApp& app) {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT || app.PreTranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// With the focus in the floating time line the frame's menu keys still
// reach the frame: Alt+T then M picks Tools > Move, and Ctrl+W (File >
// Close) closes the scene.
TEST_F(FirstLookTest, TheFramesMenuKeysWorkFromTheTimeLine) {
  CVexaApp app;
  RECT place{};
  OpenTimeLine(app, &place);
  if (HasFatalFailure()) return;
  Command(32905);  // Tools > Rotate about the Vertical Axis
  ASSERT_EQ(TbGetCurrentTool(), 3);
  HWND line = TlGetDialogWindow();
  ::SetActiveWindow(line);
  ::SetFocus(line);
  Pump();
  ASSERT_TRUE(::GetFocus() == line || ::IsChild(line, ::GetFocus()));
  HeadlessKeyDown(VK_MENU);
  HeadlessKeyPress('T');
  HeadlessKeyUp(VK_MENU);
  HeadlessKeyPress('M');
  PumpThrough(app);
  EXPECT_EQ(TbGetCurrentTool(), 0);
  DocClearModified();
  ::SetFocus(line);
  Pump();
  HeadlessKeyDown(VK_CONTROL);
  HeadlessKeyPress('W');
  HeadlessKeyUp(VK_CONTROL);
  PumpThrough(app);
  EXPECT_TRUE(TbTestModeFlags(MODE_NO_DOCUMENT));
  Stop(app);
}

// A modal dialog opened over the views leaves them showing the scene: a
// view painted again while the dialog is up (uncovered, moved over) shows
// what it showed before outside the dialog, its title strip included, not
// the black of a view that drew nothing.
TEST_F(FirstLookTest, TheViewsKeepTheScenePaintedUnderAModalDialog) {
  const struct {
    const char* name;
    UINT command;
  } cases[] = {{"Render Movie", kCmdRenderMovie}, {"Render and Movie Settings", 32998}, {"Open", 57601},
               {"Save As", kCmdFileSaveAs},       {"Export Picture", kCmdExportPicture}, {"Print", 57607},
               {"Surfaces", 32872},               {"Import", 32773}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    NewTextByDialog("KINRA");
    Pump();
    // Every view drawn with the text before the picture is taken (a view
    // still out of date would be drawn while the dialog waits).
    for (int i = 0; i < 8 && app.RunViewIdleTasks(); ++i) {
    }
    AppMainFrame->SetActiveView(AppMainFrame->GetViewPane1());
    Pump();
    for (int i = 0; i < 8 && app.RunViewIdleTasks(); ++i) {
    }
    // The filter manager answers as an installed one does (Export Picture).
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    const BrgFilterHooks saved = gBrgFilterHooks;
    gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return int32_t(1); };
    HWND pane = AppMainFrame->PaneWindow(1);
    RECT paneRect{};
    ::GetWindowRect(pane, &paneRect);
    const int width = paneRect.right - paneRect.left;
    // The text's selection marks blink in the current view, and a repaint
    // takes them off until their next blink: the picture is the scene's.
    VwHideSelectionMarks();
    const std::vector<uint32_t> before = ShownPixels(pane);
    ASSERT_FALSE(before.empty());
    bool shown = false;
    Repainted seen;
    script_.Start({[&](HWND d) {
      shown = true;
      seen = RepaintUnder(pane, d, before);
      ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }});
    Command(c.command);
    HeadlessSetIdleHook(nullptr, nullptr);
    gBrgFilterHooks = saved;
    BrgBridge().Shutdown();
    EXPECT_TRUE(shown);
    EXPECT_GT(seen.compared, size_t(width) * 20);
    EXPECT_EQ(seen.differ, 0u) << "of " << seen.compared;
    DocClearModified();
    Stop(app);
  }
}

// File > Close of a changed scene: while "Save before Closing ?" is up, a
// view painted again under the box shows the scene, not the black of a
// view drawn under the loading mode the close runs in; Cancel keeps it.
TEST_F(FirstLookTest, TheViewsKeepTheScenePaintedUnderTheSaveBeforeClosingQuestion) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  NewTextByDialog("KINRA");
  Pump();
  AppMainFrame->SetActiveView(AppMainFrame->GetViewPane1());
  Pump();
  for (int i = 0; i < 8 && app.RunViewIdleTasks(); ++i) {
  }
  const SceneDoc scene = DocGetCurrent();
  ASSERT_NE(scene, nullptr);
  HWND pane = AppMainFrame->PaneWindow(1);
  RECT paneRect{};
  ::GetWindowRect(pane, &paneRect);
  const int width = paneRect.right - paneRect.left;
  VwHideSelectionMarks();  // as in the test above
  const std::vector<uint32_t> before = ShownPixels(pane);
  ASSERT_FALSE(before.empty());
  // The box as a display shows it: a modal dialog of its own.
  const UserHooks saved = UserGetHooks();
  UserHooks hooks = saved;
  hooks.messageBox = UserShowMessageBox;
  UserSetHooks(&hooks);
  std::string caption;
  Repainted seen;
  script_.Start({[&](HWND d) {
    char text[64] = "";
    ::GetWindowTextA(d, text, sizeof text);
    caption = text;
    seen = RepaintUnder(pane, d, before);
    ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  Command(kCmdFileClose);
  HeadlessSetIdleHook(nullptr, nullptr);
  UserSetHooks(&saved);
  EXPECT_EQ(caption, "Halvo KINRA 3D");
  EXPECT_GT(seen.compared, size_t(width) * 20);
  EXPECT_EQ(seen.differ, 0u) << "of " << seen.compared;
  EXPECT_EQ(DocGetCurrent(), scene);
  EXPECT_FALSE(TbTestModeFlags(MODE_LOADING));
  DocClearModified();
  Stop(app);
}

// Every dialog the menu bar's "..." items open, with a text selected, as a
// keyboard user meets it: Escape closes it, and no two of its shown
// controls answer the same Alt+letter (the letters as the controls show
// them at run time, texts the program sets among them).
TEST_F(FirstLookTest, EveryDialogOfTheMenusClosesWithEscapeAndNoTwoControlsShareALetter) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  NewTextByDialog("Keys");
  Pump();
  SceneObject* text = EngGetSelected(1);
  ASSERT_NE(text, nullptr) << "the new text is not selected";
  HMENU bar = ::GetMenu(Frame());
  ASSERT_NE(bar, nullptr);
  int opened = 0;
  for (int top = 0; top < ::GetMenuItemCount(bar); ++top) {
    HMENU popup = ::GetSubMenu(bar, top);
    if (!popup) continue;
    ::SendMessageA(Frame(), WM_INITMENUPOPUP, WPARAM(popup), MAKELPARAM(top, FALSE));
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
      char item[128] = "";
      ::GetMenuStringA(popup, UINT(i), item, sizeof item, MF_BYPOSITION);
      const UINT id = ::GetMenuItemID(popup, i);
      if (!std::strstr(item, "...") || id == UINT(-1) || (::GetMenuState(popup, UINT(i), MF_BYPOSITION) & MF_GRAYED))
        continue;
      SCOPED_TRACE(item);
      // The selection as it was: a dialog cancelled changes nothing, but
      // one may have dropped it.
      EngClearSelection();
      EngSelectObject(text);
      std::string title;
      std::vector<std::string> clashes;
      bool stayed = false;
      script_.Start({
          [&](HWND d) {
            if (d == Frame()) return;
            char caption[128] = "";
            ::GetWindowTextA(d, caption, sizeof caption);
            title = caption;
            clashes = dlgtest::AccessKeyClashes(d);
            HeadlessKeyPress(VK_ESCAPE);
          },
          [&](HWND d) {
            stayed = d != Frame() && ::IsWindowVisible(d) && title.size();
            if (stayed) ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
          },
      });
      Command(id);
      Pump();
      HeadlessSetIdleHook(nullptr, nullptr);
      if (title.empty()) continue;  // no modal loop (a tool window or a command)
      ++opened;
      EXPECT_FALSE(stayed) << "\"" << title << "\" stayed open after Escape";
      EXPECT_EQ(clashes, std::vector<std::string>{}) << title;
    }
  }
  EXPECT_GT(opened, 10);
  DocClearModified();
  Stop(app);
}

// Shift+F10 in a view opens its context menu at the view (the pointer left
// elsewhere on the screen): the keyboard's way to the view's menu.
TEST_F(FirstLookTest, ShiftF10OpensTheViewsMenuAtTheView) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  app.OnIdle(0);
  CView* view = AppMainFrame->GetActiveView();
  ASSERT_NE(view, nullptr);
  RECT area{};
  ::GetWindowRect(view->m_hWnd, &area);
  // The pointer over the frame's menu bar, outside every view.
  RECT frame{};
  ::GetWindowRect(Frame(), &frame);
  ::SetCursorPos(frame.left + 2, frame.top + 2);
  ::SetFocus(view->m_hWnd);
  Pump();
  RECT menu{};
  bool shown = false;
  script_.Start({
      [&](HWND) {
        HWND popup = MenuPopupWindow(0);
        shown = popup != nullptr;
        if (popup) ::GetWindowRect(popup, &menu);
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  HeadlessKeyDown(VK_SHIFT);
  HeadlessKeyPress(VK_F10);
  HeadlessKeyUp(VK_SHIFT);
  PumpThrough(app);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_TRUE(shown) << "no menu came up";
  const POINT corner{menu.left, menu.top};
  EXPECT_TRUE(::PtInRect(&area, corner)) << corner.x << "," << corner.y;
  Stop(app);
}

// F6 makes the next view the current one and Shift+F6 the previous one,
// in reading order of the screen and round from the last to the first: the
// keyboard's way between the panes, with the keys (and the focus) going to
// the view made current.
TEST_F(FirstLookTest, F6AndShiftF6MoveTheCurrentViewAcrossThePanes) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  app.OnIdle(0);
  auto* frame = dynamic_cast<CSceneFrame*>(AppMainFrame);
  ASSERT_NE(frame, nullptr);
  std::vector<CView*> order;
  for (int32_t position = 1; position <= 4; ++position)
    if (CSceneView* view = frame->Layouts().GetViewPane(position)) order.push_back(view);
  ASSERT_EQ(order.size(), 4u);
  auto place = [](CView* v) {
    RECT r{};
    ::GetWindowRect(v->m_hWnd, &r);
    return std::pair<LONG, LONG>{r.top, r.left};
  };
  std::sort(order.begin(), order.end(), [&](CView* a, CView* b) { return place(a) < place(b); });
  ASSERT_EQ(frame->GetActiveView(), order[0]);
  ::SetFocus(order[0]->m_hWnd);
  Pump();
  auto press = [&](bool shift) {
    if (shift) HeadlessKeyDown(VK_SHIFT);
    HeadlessKeyPress(VK_F6);
    if (shift) HeadlessKeyUp(VK_SHIFT);
    PumpThrough(app);
  };
  for (size_t step : {1u, 2u, 3u, 0u}) {
    SCOPED_TRACE(step);
    press(false);
    EXPECT_EQ(frame->GetActiveView(), order[step]);
    EXPECT_EQ(::GetFocus(), order[step]->m_hWnd);
  }
  press(true);
  EXPECT_EQ(frame->GetActiveView(), order[3]);
  press(true);
  EXPECT_EQ(frame->GetActiveView(), order[2]);
  Stop(app);
}

}  // namespace
}  // namespace apptest
