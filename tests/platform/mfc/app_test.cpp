// The application object: the profile, the recent files, opening by name
// through the best template, the commands that end at the application, the
// shell's file types, the command line, AfxWinMain and the message loop
// with its idle steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/kernel/profile.h"
#include "platform/mfc/cmdui.h"
#include "platform/registry/registry.h"
#include "platform/user/menu.h"
#include "platform/user/winmsg.h"
#include "tests/platform/mfc/docfixture.h"

namespace {

using AppTest = DocTest;

// --- Profile -------------------------------------------------------------------------

TEST_F(AppTest, TheProfileDefaultsToTheAppsNameInTheConfigurationFolder) {
  EXPECT_EQ(app_->m_pszProfileName, nullptr);
  EXPECT_STREQ(app_->GetProfileName(), dir_.file("config/DocTest.ini").c_str());
  EXPECT_EQ(app_->GetProfileInt("S", "n", -3), UINT(-3));
  EXPECT_TRUE(app_->WriteProfileInt("S", "n", -12));
  EXPECT_EQ(int(app_->GetProfileInt("S", "n", 0)), -12);
  const std::string longText(3000, 'v');  // longer than any first buffer
  EXPECT_TRUE(app_->WriteProfileString("S", "text", longText.c_str()));
  EXPECT_EQ(std::string((LPCSTR)app_->GetProfileString("S", "text")), longText);
  EXPECT_STREQ(app_->GetProfileString("S", "missing", "dflt"), "dflt");
  EXPECT_STREQ(app_->GetProfileString("S", "missing"), "");
  // A null value deletes the key.
  EXPECT_TRUE(app_->WriteProfileString("S", "n", nullptr));
  EXPECT_EQ(app_->GetProfileInt("S", "n", 77), 77u);
  // The file is the profile calls' own file.
  EXPECT_EQ(GetPrivateProfileIntA("S", "missing", 5, app_->GetProfileName()), 5u);

  const std::string other = dir_.file("other.ini");
  app_->SetProfileName(other.c_str());
  EXPECT_STREQ(app_->m_pszProfileName, other.c_str());
  EXPECT_TRUE(app_->WriteProfileString("T", "k", "v"));
  char buf[8];
  GetPrivateProfileStringA("T", "k", "", buf, sizeof buf, other.c_str());
  EXPECT_STREQ(buf, "v");
  EXPECT_STREQ(app_->GetProfileString("S", "text", "none"), "none");  // not in this file
}

// --- Recent files --------------------------------------------------------------------

TEST_F(AppTest, RecentFilesComeFirstStayUniqueAndKeepTheirNumber) {
  app_->AddToRecentFileList(dir_.file("early.tdc").c_str());
  EXPECT_EQ(app_->GetRecentFileCount(), 0);  // no list loaded: none kept
  app_->LoadStdProfileSettings(3);
  const std::string a = dir_.file("a.tdc"), b = dir_.file("b.tdc"), c = dir_.file("c.tdc"), d = dir_.file("d.tdc");
  for (const std::string& p : {a, b, c}) app_->AddToRecentFileList(p.c_str());
  app_->AddToRecentFileList(dir_.file("A.TDC").c_str());  // the same file again: moves up, keeps the new case
  app_->AddToRecentFileList(d.c_str());
  std::vector<std::string> got;
  for (int i = 0; i < app_->GetRecentFileCount(); ++i) got.emplace_back((LPCSTR)app_->GetRecentFile(i));
  EXPECT_EQ(got, (std::vector<std::string>{d, dir_.file("A.TDC"), c}));
  EXPECT_STREQ(app_->GetRecentFile(3), "");
  EXPECT_STREQ(app_->GetRecentFile(-1), "");
}

TEST_F(AppTest, RecentFilesGoToTheProfileAtExitAndComeBack) {
  const std::string ini = app_->GetProfileName();
  WritePrivateProfileStringA("Recent File List", "File1", "/x/one.tdc", ini.c_str());
  WritePrivateProfileStringA("Recent File List", "File2", "", ini.c_str());  // a gap
  WritePrivateProfileStringA("Recent File List", "File3", "/x/three.tdc", ini.c_str());
  WritePrivateProfileStringA("Recent File List", "File4", "/x/four.tdc", ini.c_str());
  app_->LoadStdProfileSettings(3);
  ASSERT_EQ(app_->GetRecentFileCount(), 2);  // File4 lies beyond the list
  EXPECT_STREQ(app_->GetRecentFile(1), "/x/three.tdc");
  app_->AddToRecentFileList("/x/new.tdc");
  EXPECT_EQ(app_->ExitInstance(), 0);
  char buf[64];
  GetPrivateProfileStringA("Recent File List", "File1", "", buf, sizeof buf, ini.c_str());
  EXPECT_STREQ(buf, "/x/new.tdc");
  GetPrivateProfileStringA("Recent File List", "File3", "", buf, sizeof buf, ini.c_str());
  EXPECT_STREQ(buf, "/x/three.tdc");

  CWinApp* raw = app_.release();
  delete raw;
  app_ = std::make_unique<CWinApp>("DocTest");
  app_->LoadStdProfileSettings(3);
  ASSERT_EQ(app_->GetRecentFileCount(), 3);
  EXPECT_STREQ(app_->GetRecentFile(0), "/x/new.tdc");
  EXPECT_STREQ(app_->GetRecentFile(1), "/x/one.tdc");
}

TEST_F(AppTest, RecentFileCommandsUpdateAndOpen) {
  app_->AddDocTemplate(MakeTemplate());
  app_->LoadStdProfileSettings(4);
  const std::string path = WriteDoc("r.tdc", 8);
  const std::string gone = dir_.file("gone.tdc");
  app_->AddToRecentFileList(gone.c_str());
  app_->AddToRecentFileList(path.c_str());

  // A record of a window: Enable and SetText reach it.
  HWND button = CreateWindowExA(0, "Button", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWnd wnd;
  ASSERT_TRUE(wnd.Attach(button));
  struct Case {
    UINT id;
    BOOL enabled;
    std::string text;
  } cases[] = {
      {ID_FILE_MRU_FILE1, TRUE, "&1 " + path},
      {ID_FILE_MRU_FILE1 + 1, TRUE, "&2 " + gone},
      {ID_FILE_MRU_FILE1 + 2, FALSE, "unchanged"},
  };
  for (const Case& c : cases) {
    SetWindowTextA(button, "unchanged");
    CCmdUI ui;
    ui.m_nID = c.id;
    ui.m_pOther = &wnd;
    EXPECT_TRUE(app_->OnCmdMsg(c.id, int(CN_UPDATE_COMMAND_UI), &ui, nullptr)) << c.id;
    EXPECT_EQ(IsWindowEnabled(button), c.enabled) << c.id;
    char text[512];
    GetWindowTextA(button, text, sizeof text);
    EXPECT_EQ(std::string(text), c.text) << c.id;
  }
  wnd.Detach();
  DestroyWindow(button);

  // The first entry opens its file.
  EXPECT_TRUE(app_->OnCmdMsg(ID_FILE_MRU_FILE1, CN_COMMAND, nullptr, nullptr));
  ASSERT_NE(TDoc::s_last, nullptr);
  EXPECT_EQ(TDoc::s_last->number, 8);
  // A file that no longer opens leaves the list.
  EXPECT_TRUE(app_->OnCmdMsg(ID_FILE_MRU_FILE1 + 1, CN_COMMAND, nullptr, nullptr));
  ASSERT_EQ(app_->GetRecentFileCount(), 1);
  EXPECT_STREQ(app_->GetRecentFile(0), path.c_str());
}

// The File menu's recent-file items follow the list: one item per file
// where the first stands (numbered, the home folder as "~", a long path
// cut in the middle), one disabled item of its own text when the list is
// empty, and the items around them untouched.
TEST_F(AppTest, TheRecentFileItemsOfAMenuFollowTheList) {
  app_->LoadStdProfileSettings(4);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, ID_FILE_NEW, "&New");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, ID_FILE_MRU_FILE1, "Recent File");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, ID_APP_EXIT, "E&xit");
  auto update = [&] {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const UINT id = GetMenuItemID(menu, i);
      if (id < ID_FILE_MRU_FILE1 || id > ID_FILE_MRU_FILE16) continue;
      CCmdUI ui;
      ui.m_nID = id;
      ui.m_hMenu = menu;
      ui.m_nIndex = UINT(i);
      ui.m_nIndexMax = UINT(GetMenuItemCount(menu));
      EXPECT_TRUE(app_->OnCmdMsg(id, int(CN_UPDATE_COMMAND_UI), &ui, nullptr)) << id;
    }
  };
  auto items = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[512] = {};
      GetMenuStringA(menu, UINT(i), text, int(sizeof text), MF_BYPOSITION);
      const bool grey = GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED;
      out.push_back(std::string(grey ? "(grey) " : "") + text);
    }
    return out;
  };
  update();
  EXPECT_EQ(items(), (std::vector<std::string>{"&New", "", "(grey) Recent File", "", "E&xit"}));

  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  setenv("HOME", dir_.file("home").c_str(), 1);
  const std::string mine = dir_.file("home/Titles & logos/intro.tdc");
  const std::string deep = "/" + std::string(70, 'd') + "/last.tdc";
  app_->AddToRecentFileList(deep.c_str());
  app_->AddToRecentFileList(mine.c_str());
  update();
  const std::vector<std::string> two = items();
  ASSERT_EQ(two.size(), 6u);
  EXPECT_EQ(two[2], "&1 ~/Titles && logos/intro.tdc");
  EXPECT_EQ(two[3].rfind("&2 /ddd", 0), 0u) << two[3];
  EXPECT_NE(two[3].find(".../last.tdc"), std::string::npos) << two[3];
  EXPECT_LE(two[3].size(), 3u + 60u) << two[3];
  EXPECT_EQ(two[4], "");
  EXPECT_EQ(two[5], "E&xit");
  // Updated again (every time the menu opens) it stays as it is.
  update();
  EXPECT_EQ(items(), two);
  DestroyMenu(menu);
  if (home) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

// --- Opening by name -----------------------------------------------------------------

TEST_F(AppTest, OpeningTakesTheBestTemplateAndActivatesAnOpenDocument) {
  CSingleDocTemplate* docs = MakeTemplate(kDocRes);
  CSingleDocTemplate* others = MakeTemplate(kOtherRes, RUNTIME_CLASS(TOtherDoc));
  app_->AddDocTemplate(docs);
  app_->AddDocTemplate(others);
  const std::string oth = WriteDoc("x.oth", 1);
  const std::string zzz = WriteDoc("y.zzz", 2);
  const std::string tdc = WriteDoc("z.tdc", 3);

  // Native beats foreign whatever the order; among foreign ones the first.
  CDocument* a = app_->OpenDocumentFile(oth.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsKindOf(RUNTIME_CLASS(TOtherDoc)));
  EXPECT_EQ(a->GetDocTemplate(), others);
  CDocument* b = app_->OpenDocumentFile(zzz.c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetDocTemplate(), docs);
  EXPECT_EQ(static_cast<TDoc*>(b)->number, 2);

  // The name of an open document: its frame comes up, nothing is read.
  // That frame is the main window (the first frame made).
  Events().clear();
  EXPECT_EQ(app_->OpenDocumentFile(oth.c_str()), a);
  EXPECT_EQ(Events(), (std::vector<std::string>{"activate 22017"}));

  // A quoted name is the text between its quotes; a relative one is taken
  // in the current folder.
  Events().clear();
  CDocument* c = app_->OpenDocumentFile(("\"" + tdc + "\"").c_str());
  ASSERT_EQ(c, b);  // the single template's document, reused
  EXPECT_STREQ(c->GetPathName(), tdc.c_str());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  Events().clear();
  EXPECT_EQ(app_->OpenDocumentFile("./sub/../z.tdc"), c);
  // Already open in a frame that is not the main window: both come up.
  EXPECT_EQ(Events(), (std::vector<std::string>{"activate 22016", "activate 22017"}));
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(AppTest, OpeningWithoutATemplateShowsTheFailureMessage) {
  EXPECT_EQ(app_->OpenDocumentFile(WriteDoc("a.tdc", 1).c_str()), nullptr);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "The document could not be opened.");
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "DocTest");
}

TEST_F(AppTest, FullPaths) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a/b/c", "/a/b/c"},   {"/a//b/./c/", "/a/b/c"}, {"/a/b/../c", "/a/c"},
      {"/..", "/"},           {"/a b/x.k3d", "/a b/x.k3d"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(AfxFullPath(c.in), c.out) << c.in;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string((LPCSTR)AfxFullPath("rel/f")), std::string(cwd) + "/rel/f");
}

// --- Commands ------------------------------------------------------------------------

TEST_F(AppTest, TheApplicationsCommands) {
  app_->AddDocTemplate(MakeTemplate());
  // New, Open and Exit are handled (so enabled) and have no update handler.
  for (UINT id : {UINT(ID_FILE_NEW), UINT(ID_FILE_OPEN), UINT(ID_APP_EXIT)}) {
    AFX_CMDHANDLERINFO info{nullptr};
    CCmdUI ui;
    EXPECT_TRUE(app_->OnCmdMsg(id, CN_COMMAND, &ui, &info)) << id;
    EXPECT_FALSE(app_->OnCmdMsg(id, int(CN_UPDATE_COMMAND_UI), &ui, nullptr)) << id;
  }
  // An empty entry of the recent list has no handler; other ids are not ours.
  AFX_CMDHANDLERINFO info{nullptr};
  EXPECT_FALSE(app_->OnCmdMsg(ID_FILE_MRU_FILE1, CN_COMMAND, nullptr, &info));
  EXPECT_FALSE(app_->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(app_->OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(TDoc::s_alive, 0);  // asking ran nothing

  EXPECT_TRUE(app_->OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(TDoc::s_alive, 1);
  EXPECT_EQ(TFrame::s_alive, 1);
  // Exit closes the main window as its close box does.
  HWND main = app_->m_pMainWnd->GetSafeHwnd();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(app_->OnCmdMsg(ID_APP_EXIT, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(IsWindow(main));
}

// --- Shell ---------------------------------------------------------------------------

TEST_F(AppTest, ShellTypesAreWrittenUnderTheClassesRoot) {
  RegistryReloadForTests();
  app_->AddDocTemplate(MakeTemplate(kDocRes));
  app_->AddDocTemplate(MakeTemplate(kBareRes));  // no type id: skipped
  app_->EnableShellOpen();
  app_->RegisterShellFileTypes(TRUE);
  auto value = [](const char* key) {
    char data[1024] = "";
    LONG size = sizeof data;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key, data, &size) != ERROR_SUCCESS) return std::string("<none>");
    return std::string(data);
  };
  EXPECT_EQ(value(".tdc"), "Kinra.TestDoc");
  EXPECT_EQ(value("Kinra.TestDoc"), "Kinra Test Document");
  const std::string open = value("Kinra.TestDoc\\shell\\open\\command");
  ASSERT_GT(open.size(), 5u);
  EXPECT_EQ(open.substr(open.size() - 5), " \"%1\"");
  EXPECT_EQ(open[0], '/');  // the program's full path
  EXPECT_NE(value("Kinra.TestDoc\\shell\\print\\command").find(" -p \"%1\""), std::string::npos);
  EXPECT_NE(value("Kinra.TestDoc\\shell\\printto\\command"), "<none>");
  RegistryReloadForTests();
}

// --- The command line ----------------------------------------------------------------

TEST(CommandLine, SplittingKeepsQuotedBlanks) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"a b/x.k3d\"", {"a b/x.k3d"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"\" next", {"", "next"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"open", {"open"}},  // an unclosed quote runs to the end
  };
  for (const Case& c : cases) EXPECT_EQ(AfxSplitCommandLine(c.line), c.args) << c.line;
  EXPECT_TRUE(AfxSplitCommandLine(nullptr).empty());
}

TEST(CommandLine, SwitchesAndTheFileName) {
  struct Case {
    const char* line;
    int shell;
    BOOL embedded, automated, splash;
    const char* file;
  } cases[] = {
      {"", CCommandLineInfo::FileNew, FALSE, FALSE, TRUE, ""},
      {"/home/u/s.k3d", CCommandLineInfo::FileOpen, FALSE, FALSE, TRUE, "/home/u/s.k3d"},
      {"-Embedding", CCommandLineInfo::FileNew, TRUE, FALSE, FALSE, ""},
      {"/embedding", CCommandLineInfo::FileNew, TRUE, FALSE, FALSE, ""},
      {"-AUTOMATION", CCommandLineInfo::FileNew, FALSE, TRUE, FALSE, ""},
      {"/tmp", CCommandLineInfo::FileOpen, FALSE, FALSE, TRUE, "/tmp"},  // a folder, not a switch
      {"\"a b/x.k3d\" -dde", CCommandLineInfo::FileDDE, FALSE, FALSE, TRUE, "a b/x.k3d"},
      {"-p f.k3d", CCommandLineInfo::FilePrint, FALSE, FALSE, TRUE, "f.k3d"},
      {"-Unregserver", CCommandLineInfo::AppUnregister, FALSE, FALSE, TRUE, ""},
      {"-unknown f.k3d", CCommandLineInfo::FileOpen, FALSE, FALSE, TRUE, "f.k3d"},
      {"one two", CCommandLineInfo::FileOpen, FALSE, FALSE, TRUE, "one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CWinApp app;
    std::string line = c.line;
    app.m_lpCmdLine = line.data();
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(int(info.m_nShellCommand), c.shell);
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
    EXPECT_EQ(info.m_bRunAutomated, c.automated);
    EXPECT_EQ(info.m_bShowSplash, c.splash);
    EXPECT_STREQ(info.m_strFileName, c.file);
  }
  CWinApp app;
  std::string line = "-pt f.k3d printer driver port";
  app.m_lpCmdLine = line.data();
  CCommandLineInfo info;
  app.ParseCommandLine(info);
  EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrintTo);
  EXPECT_STREQ(info.m_strPrinterName, "printer");
  EXPECT_STREQ(info.m_strDriverName, "driver");
  EXPECT_STREQ(info.m_strPortName, "port");
}

TEST_F(AppTest, TheShellCommandOpensMakesOrLeavesDocuments) {
  app_->AddDocTemplate(MakeTemplate());
  const std::string path = WriteDoc("cmd.tdc", 6);
  struct Case {
    std::string line;
    BOOL result;
    int docs;
  } cases[] = {
      {"-Embedding", TRUE, 0},
      {"-Automation " + path, TRUE, 0},
      {"-p " + path, FALSE, 0},
      {"\"" + path + "\"", TRUE, 1},
      {dir_.file("missing.tdc"), FALSE, 0},
      {"", TRUE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    app_->m_lpCmdLine = line.data();
    CCommandLineInfo info;
    app_->ParseCommandLine(info);
    EXPECT_EQ(app_->ProcessShellCommand(info), c.result);
    EXPECT_EQ(app_->GetOpenDocumentCount(), c.docs);
    app_->CloseAllDocuments(FALSE);
  }
}

// --- AfxWinMain and the message loop --------------------------------------------------

// An application that records its steps: OnIdle answers what `idle` says
// (and may post), PreTranslateMessage notes each message.
class LoopApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    log.push_back(std::string("init ") + (m_lpCmdLine ? m_lpCmdLine : "<null>"));
    return init;
  }
  int ExitInstance() override {
    log.push_back("exit");
    return CWinApp::ExitInstance() + exitAdd;
  }
  BOOL OnIdle(LONG lCount) override {
    log.push_back("idle " + std::to_string(lCount));
    CWinApp::OnIdle(lCount);
    if (log.size() > 200) {  // a loop that never ends fails instead of hanging
      PostQuitMessage(99);
      return FALSE;
    }
    return idle ? idle(lCount) : FALSE;
  }
  int Run() override {
    log.push_back("run");
    return CWinApp::Run();
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message >= WM_USER) log.push_back("msg " + std::to_string(pMsg->message - WM_USER));
    return CWinApp::PreTranslateMessage(pMsg);
  }
  std::vector<std::string> log;
  std::function<BOOL(LONG)> idle;
  BOOL init = TRUE;
  int exitAdd = 0;
};

class LoopTest : public UserTest {};

TEST_F(LoopTest, AfxWinMainJoinsTheArgumentsAndRunsTheSteps) {
  testsupport::ScratchDir config;
  setenv("KINRA3D_CONFIG", config.path().c_str(), 1);
  {
    LoopApp app;
    app.init = FALSE;
    app.exitAdd = 3;
    char* argv[] = {const_cast<char*>("/usr/bin/kinra3d"), const_cast<char*>("a b/x.k3d"),
                    const_cast<char*>("-Embedding"), const_cast<char*>("")};
    EXPECT_EQ(AfxWinMain(&app, 4, argv), 3);  // ExitInstance's answer
    EXPECT_EQ(app.log, (std::vector<std::string>{"init \"a b/x.k3d\" -Embedding \"\"", "exit"}));
    EXPECT_STREQ(app.m_pszExeName, "kinra3d");
    EXPECT_STREQ(app.m_pszProfileName, config.file("kinra3d.ini").c_str());  // settled before InitInstance
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_STREQ(info.m_strFileName, "a b/x.k3d");
    EXPECT_TRUE(info.m_bRunEmbedded);
  }
  {
    LoopApp app;
    app.idle = [](LONG) {
      PostQuitMessage(5);
      return FALSE;
    };
    char* argv[] = {const_cast<char*>("prog")};
    EXPECT_EQ(AfxWinMain(&app, 1, argv), 5);  // WM_QUIT's code through ExitInstance
    EXPECT_EQ(app.log, (std::vector<std::string>{"init ", "run", "idle 0", "exit"}));
  }
  unsetenv("KINRA3D_CONFIG");
}

TEST_F(LoopTest, IdleCallsCountUpUntilFalseAndNewsStartsThemAgain) {
  HWND target = TopLevel();
  LoopApp app;
  int period = 0;
  app.idle = [&](LONG n) -> BOOL {
    if (period == 0 && n == 2) {
      ++period;
      PostMessageA(target, WM_USER + 1, 0, 0);
      return FALSE;  // no more idle work: the loop waits for the message
    }
    if (period == 1 && n == 0) {
      ++period;
      PostMessageA(target, WM_USER + 2, 0, 0);
      return TRUE;  // wants more, but a message waits: it comes first
    }
    if (period == 2 && n == 1) PostQuitMessage(7);
    return TRUE;
  };
  EXPECT_EQ(app.Run(), 7);
  EXPECT_EQ(app.log, (std::vector<std::string>{"run", "idle 0", "idle 1", "idle 2", "msg 1", "idle 0", "msg 2", "idle 0",
                                               "idle 1", "exit"}));
  // The messages were dispatched to their window.
  std::vector<UINT> got = Messages(target);
  EXPECT_NE(std::find(got.begin(), got.end(), UINT(WM_USER + 1)), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), UINT(WM_USER + 2)), got.end());
}

TEST_F(LoopTest, IdleMessages) {
  CWinApp app;
  struct Case {
    UINT message;
    int x, y;
    BOOL news;
  } cases[] = {
      {WM_USER, 0, 0, TRUE},       {WM_KEYDOWN, 0, 0, TRUE},      {WM_PAINT, 0, 0, FALSE},
      {0x0118, 0, 0, FALSE},       {WM_MOUSEMOVE, 5, 5, TRUE},    {WM_MOUSEMOVE, 5, 5, FALSE},
      {WM_MOUSEMOVE, 6, 5, TRUE},  {WM_NCMOUSEMOVE, 6, 5, TRUE},  {WM_NCMOUSEMOVE, 6, 5, FALSE},
      {WM_TIMER, 6, 5, TRUE},      {WM_NCMOUSEMOVE, 6, 5, FALSE},
  };
  for (const Case& c : cases) {
    MSG msg{};
    msg.message = c.message;
    msg.pt = {c.x, c.y};
    EXPECT_EQ(app.IsIdleMessage(&msg), c.news) << std::hex << c.message << " " << c.x;
  }
}

// A window object that notes its PreTranslateMessage calls and may take
// key presses.
class PtWnd : public CWnd {
 public:
  PtWnd(std::string* log, const char* name) : log_(log), name_(name) {}
  BOOL PreTranslateMessage(MSG* pMsg) override {
    *log_ += name_ + " ";
    return eat && pMsg->message == WM_KEYDOWN;
  }
  bool eat = false;

 private:
  std::string* log_;
  std::string name_;
};

TEST_F(LoopTest, PreTranslateWalksUpToTheMainWindow) {
  std::string log;
  PtWnd main(&log, "main"), child(&log, "child"), grand(&log, "grand"), other(&log, "other");
  ASSERT_TRUE(main.CreateEx(0, "Rec", "main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
  ASSERT_TRUE(child.CreateEx(0, "Rec", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, main.m_hWnd, HMENU(1)));
  ASSERT_TRUE(grand.CreateEx(0, "Rec", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, child.m_hWnd, HMENU(2)));
  ASSERT_TRUE(other.CreateEx(0, "Rec", "", WS_POPUP | WS_VISIBLE, 300, 0, 50, 50, nullptr, nullptr));
  HWND plain = Child(main.m_hWnd, 3, 0, 120, 20, 20);  // no object

  CWinApp app;
  app.m_pMainWnd = &main;
  struct Case {
    HWND to;
    PtWnd* eater;
    const char* walk;
    BOOL taken;
  } cases[] = {
      {grand.m_hWnd, nullptr, "grand child main ", FALSE},
      {grand.m_hWnd, &main, "grand child main ", TRUE},
      {grand.m_hWnd, &child, "grand child ", TRUE},
      {plain, nullptr, "main ", FALSE},
      {other.m_hWnd, nullptr, "other main ", FALSE},  // another window: the main one still sees it
      {other.m_hWnd, &main, "other main ", TRUE},
      {nullptr, &main, "main ", TRUE},  // a thread message
  };
  for (const Case& c : cases) {
    log.clear();
    for (PtWnd* w : {&main, &child, &grand, &other}) w->eat = (w == c.eater);
    MSG msg{};
    msg.hwnd = c.to;
    msg.message = WM_KEYDOWN;
    EXPECT_EQ(app.PreTranslateMessage(&msg), c.taken) << c.walk;
    EXPECT_EQ(log, c.walk);
  }
  // Without a main window only the window's own chain is asked.
  app.m_pMainWnd = nullptr;
  log.clear();
  MSG msg{};
  msg.hwnd = other.m_hWnd;
  EXPECT_FALSE(app.PreTranslateMessage(&msg));
  EXPECT_EQ(log, "other ");
  for (PtWnd* w : {&grand, &child, &main, &other}) w->DestroyWindow();
}

TEST_F(LoopTest, TheFirstIdleCallUpdatesTheMainFrame) {
  CFrameWnd frame;
  RECT r{0, 0, 200, 150};
  ASSERT_TRUE(frame.Create(nullptr, "F", WS_POPUP | WS_VISIBLE, r));
  HWND child = Child(frame.m_hWnd, 5, 0, 0, 20, 20);
  CWinApp app;
  app.m_pMainWnd = &frame;
  auto updates = [&]() {
    std::vector<UINT> m = Messages(child);
    return std::count(m.begin(), m.end(), UINT(WM_IDLEUPDATECMDUI));
  };
  EXPECT_TRUE(app.OnIdle(0));
  EXPECT_EQ(updates(), 1);
  EXPECT_FALSE(app.OnIdle(1));
  EXPECT_FALSE(app.OnIdle(2));
  EXPECT_EQ(updates(), 1);  // only the first call of a period
  // A main window that is no frame gets nothing.
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, "Rec", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  app.m_pMainWnd = &plain;
  EXPECT_TRUE(app.OnIdle(0));
  EXPECT_EQ(updates(), 1);
  plain.DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace
