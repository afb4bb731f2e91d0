// The suite's open and save dialog, run headless in both styles with the
// input scripted before the call, and its stand-alone pieces (patterns,
// default extension, keyword queries).
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/user/vkeys.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"
#include "suite/ui/opendlg.h"
#include "suite/ui/opendlgpriv.h"
#include "tests/platform/comdlg/cdfixture.h"

namespace {

const char kFilter[] = "Scenes\0*.k3d\0Scenes and texts\0*.k3d;*.txt\0All files\0*.*\0";

// ---------------------------------------------------------------------------
// Stand-alone pieces

TEST(OpenDlgPieces, PatternListsAreTidied) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" *.a ; *.b;*.a", "*.a;*.b"},
      {"*.A;*.a; ;;*.b ", "*.A;*.b"},
      {"", ""},
      {"  ", ""},
      {"*.k3d", "*.k3d"},
  };
  for (const auto& [in, out] : cases) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s", in.c_str());
    OpenDlgTidyPatterns(buffer);
    EXPECT_EQ(std::string(buffer), out) << in;
  }
  char ext[8];
  OpenDlgDefaultExtension("*.k3d;*.txt", ext, sizeof ext);
  EXPECT_STREQ(ext, "k3d");
  OpenDlgDefaultExtension("*.verylongext", ext, sizeof ext);
  EXPECT_STREQ(ext, "verylon");
  OpenDlgDefaultExtension("*", ext, sizeof ext);
  EXPECT_STREQ(ext, "");
}

TEST(OpenDlgPieces, DefaultExtensionIsAddedUnlessTheFilterNamesIt) {
  const char all[] = "Scenes\0*.k3d\0All\0*.*\0";
  struct Case {
    const char* name;
    const char* filter;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"report.", kFilter, "report.k3d"},
      {"a.txt", "Scenes\0*.k3d\0", "a.txt.k3d"},
      {"a.txt", kFilter, "a.txt"},   // the second type names txt
      {"Big.K3D", kFilter, "Big.K3D"},  // extensions compare without case, the name keeps it
      {"notes", kFilter, "notes.k3d"},
      {"dir.v2/file", kFilter, "dir.v2/file.k3d"},  // a dot in a folder is no extension
      {"a.odd", all, "a.odd"},       // ".*" takes every extension
      {"*.k3d", kFilter, ""},
      {"a?", kFilter, ""},
      {"", kFilter, ""},
  };
  for (const Case& c : cases) {
    char out[64];
    OpenDlgApplyDefaultExtension(c.name, c.filter, "k3d", out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.name;
  }
}

TEST(OpenDlgPieces, QueriesJoinTermsByPlusAndComma) {
  struct Case {
    const char* query;
    const char* keywords;
    bool match;
  };
  const std::vector<Case> cases = {
      // "a+b,c" keeps {a, b} and {c}.
      {"a+b,c", "b , a", true},
      {"a+b,c", "c", true},
      {"a+b,c", "a", false},
      {"a+b,c", "b,x", false},
      // "a,b+c" keeps {a} and {b, c}, not {c}.
      {"a,b+c", "a", true},
      {"a,b+c", "c,b", true},
      {"a,b+c", "c", false},
      {"a,b+c", "b", false},
      // Whole items only, without regard to case and blanks.
      {"a+b", "ab", false},
      {"a+b", "a b", false},
      {"red", "Tired,reddish", false},
      {" Red + Big ", "  big ,  RED ", true},
      {"two words", "x,Two Words", true},
      {"a+", "a", false},  // an empty term matches nothing
  };
  for (const Case& c : cases) {
    OpenDlgQuery q;
    OpenDlgParseQuery(c.query, &q);
    EXPECT_EQ(OpenDlgMatchKeywords(&q, c.keywords) != 0, c.match) << c.query << " / " << c.keywords;
  }
  OpenDlgQuery q;
  OpenDlgParseQuery("a+b,c", &q);
  ASSERT_EQ(q.count, 3);
  EXPECT_STREQ(q.text + q.offsets[1], "B");
  EXPECT_EQ(std::string(q.separators, 3), ",+,");
  for (const char* empty : {"", "   "}) {
    OpenDlgParseQuery(empty, &q);
    EXPECT_EQ(q.count, 0) << "'" << empty << "' asks for no keywords";
  }
}

// ---------------------------------------------------------------------------
// The dialog

// What the caller's hook saw and answers.
struct HookState {
  std::vector<std::string> fileOk;  // the chosen paths, in order
  int refuseFileOk = 0;             // answers 1 to this many ODN_FILEOK
  std::vector<std::string> keywordAsks;
  std::map<std::string, std::string> keywords;  // by file name
  std::string typeFolder;                       // answered to ODN_GETTYPEFOLDER
  std::vector<std::string> typeTexts;
  LPARAM initCustData = 0;
  int cancels = 0;
  int selChanges = 0;
  std::vector<std::string> saved;  // ODN_SAVEINFO paths
  UINT_PTR saveAnswer = 1;
  UINT_PTR previewOn = 0;               // answered to ODN_GETPREVIEWSTATE
  std::vector<LPARAM> previewStates;    // ODN_PREVIEWSTATE
  std::vector<std::string> previews;    // ODN_DRAWPREVIEW paths
  HWND previewBox = nullptr;
};
HookState gState;

UINT_PTR CALLBACK CallerHook(HWND, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      gState.initCustData = reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData;
      return 1;
    case ODN_FILEOK:
      gState.fileOk.push_back(*reinterpret_cast<LPCSTR*>(lParam));
      if (gState.refuseFileOk > 0) {
        --gState.refuseFileOk;
        return 1;
      }
      return 0;
    case ODN_CANCEL:
      ++gState.cancels;
      return 0;
    case ODN_SELCHANGE:
      ++gState.selChanges;
      return 0;
    case ODN_SAVEINFO:
      gState.saved.push_back(reinterpret_cast<OpenDlgSaveInfoRec*>(lParam)->path);
      return gState.saveAnswer;
    case ODN_GETPREVIEWSTATE:
      return gState.previewOn;
    case ODN_PREVIEWSTATE:
      gState.previewStates.push_back(lParam);
      return 0;
    case ODN_DRAWPREVIEW: {
      auto* rec = reinterpret_cast<OpenDlgPreviewRec*>(lParam);
      gState.previews.push_back(rec->path);
      gState.previewBox = rec->preview;
      return 0;
    }
    case ODN_GETKEYWORDS: {
      auto* rec = reinterpret_cast<OpenDlgKeywordsRec*>(lParam);
      gState.keywordAsks.push_back(rec->path);
      const char* slash = std::strrchr(rec->path, '/');
      auto it = gState.keywords.find(slash ? slash + 1 : rec->path);
      if (it == gState.keywords.end()) return 0;
      std::snprintf(rec->keywords, 260, "%s", it->second.c_str());
      return 1;
    }
    case ODN_GETTYPEFOLDER: {
      auto* rec = reinterpret_cast<OpenDlgTypeFolderRec*>(lParam);
      gState.typeTexts.push_back(rec->typeText);
      std::snprintf(rec->folder, 260, "%s", gState.typeFolder.c_str());
      return 0;
    }
  }
  return 0;
}

class OpenDlgTest : public ComDlgTest {
 protected:
  void SetUp() override {
    ComDlgTest::SetUp();
    // A configuration of the test's own, made as the program's start makes
    // it: the dialog asks it whether the media browser is installed, and a
    // missing one would warn (the user's own registry is never read).
    setenv("KINRA3D_CONFIG", config_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(CfgEnsureDefaults());
    RtSetResourceInstance(module_);
    OpenDlgSetClassicForTests(FALSE);
    OpenDlgResetViewMemoryForTests();
    gState = HookState{};
  }
  void TearDown() override {
    OpenDlgSetClassicForTests(FALSE);
    RtSetResourceInstance(nullptr);
    CfgResetForTests();
    unsetenv("KINRA3D_CONFIG");
    RegistryReloadForTests();
    ComDlgTest::TearDown();
  }
  testsupport::ScratchDir config_;

  // A record for the folder; the caller's template of the style when asked.
  OPENFILENAMEA Ofn(bool classic, bool withTemplate) {
    OpenDlgSetClassicForTests(classic);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file_;
    ofn.nMaxFile = sizeof file_;
    ofn.lpstrInitialDir = dir_.path().c_str();
    ofn.lpstrDefExt = "k3d";
    ofn.lpstrTitle = "Scene";
    ofn.lCustData = 0x1234;
    ofn.Flags = OFN_NOCHANGEDIR | OFN_ENABLEHOOK;
    ofn.lpfnHook = CallerHook;
    if (withTemplate) {
      ofn.Flags |= OFN_ENABLETEMPLATE;
      ofn.hInstance = module_;
      ofn.lpTemplateName = MAKEINTRESOURCEA(classic ? 0x55A0 : 0x55A1);
    }
    return ofn;
  }

  // The names the list view shows, in its order.
  static std::vector<std::string> ListViewNames(HWND dialog) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(dialog, IDC_OPENDLG_LIST);
    const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char name[MAX_PATH] = "";
      LVITEMA item{};
      item.iSubItem = 0;
      item.pszText = name;
      item.cchTextMax = sizeof name;
      SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(&item));
      out.push_back(name);
    }
    return out;
  }

  static void ClickItem(HWND dialog, int index) {
    HWND list = GetDlgItem(dialog, IDC_OPENDLG_LIST);
    RECT r{};
    r.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, WPARAM(index), LPARAM(&r)));
    POINT p = {r.left + 4, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    HeadlessClick(p.x, p.y);
  }

  static std::string Text(HWND dialog, int id) {
    char text[512] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }

  char file_[512] = "";
};

struct Style {
  bool classic;
  bool withTemplate;
};
const Style kStyles[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// The platform's shell is new, so the list-view style is what users get;
// the switch reaches the classic style.
TEST_F(OpenDlgTest, StyleFollowsTheShellAndTheTestSwitch) {
  EXPECT_TRUE(SysIsNewShell());
  for (bool classic : {false, true}) {
    SCOPED_TRACE(classic);
    char cls[32] = "";
    bool explorerPage = false;
    Steps({[&](HWND dialog) {
      GetClassNameA(GetDlgItem(dialog, lst1), cls, sizeof cls);
      explorerPage = GetDlgItem(dialog, ctl1) != nullptr;
      HeadlessKeyPress(VK_ESCAPE);
    }});
    OPENFILENAMEA ofn = Ofn(classic, false);
    EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 1);
    EXPECT_STREQ(cls, classic ? "ListBox" : "SysListView32");
    EXPECT_EQ(explorerPage, !classic);
    // The caller's hook saw its own value and its Cancel.
    EXPECT_EQ(gState.initCustData, 0x1234);
    EXPECT_EQ(gState.cancels, 1);
    EXPECT_EQ(ofn.lpfnHook, CallerHook);
    EXPECT_EQ(ofn.lCustData, 0x1234);
    gState = HookState{};
  }
}

// "report." gives "report.k3d" and "a.txt" (a type the first filter does
// not name) "a.txt.k3d", in both forms and all four layouts.
TEST_F(OpenDlgTest, ChosenNameGetsTheDefaultExtension) {
  for (const Style& s : kStyles) {
    for (bool save : {true, false}) {
      for (const auto& [typed, expected] : std::vector<std::pair<std::string, std::string>>{
               {"report.", "report.k3d"}, {"a.txt", "a.txt.k3d"}, {"Mixed.K3D", "Mixed.K3D"}}) {
        SCOPED_TRACE(std::string(s.classic ? "classic" : "list view") + (s.withTemplate ? " template " : " plain ") +
                     (save ? "save " : "open ") + typed);
        gState = HookState{};
        std::memset(file_, 0, sizeof file_);
        OPENFILENAMEA ofn = Ofn(s.classic, s.withTemplate);
        ofn.lpstrFilter = "Scenes\0*.k3d\0";
        Type(typed + "\n");
        const int result = save ? OpenDlgRun(&ofn, TRUE) : OpenDlgRunOpen(&ofn, TRUE);
        HeadlessClearInput();
        EXPECT_EQ(result, save ? 1 : 2);
        const std::string path = dir_.path() + "/" + expected;
        ASSERT_EQ(gState.fileOk.size(), 1u);
        EXPECT_EQ(gState.fileOk[0], path);
        EXPECT_EQ(std::string(file_), path);
        EXPECT_STREQ(file_ + ofn.nFileOffset, expected.c_str());
      }
    }
  }
}

TEST_F(OpenDlgTest, FileOkAnsweredOneKeepsTheDialogOpen) {
  for (const Style& s : kStyles) {
    SCOPED_TRACE(std::string(s.classic ? "classic" : "list view") + (s.withTemplate ? " template" : " plain"));
    gState = HookState{};
    gState.refuseFileOk = 1;
    OPENFILENAMEA ofn = Ofn(s.classic, s.withTemplate);
    Type("first\n");
    Steps({[&](HWND dialog) {
      // Still open after the refusal: a second name is taken.
      SetDlgItemTextA(dialog, edt1, "second");
      HeadlessKeyPress(VK_RETURN);
    }});
    EXPECT_EQ(OpenDlgRunOpen(&ofn, FALSE), 2);
    HeadlessClearInput();
    EXPECT_EQ(gState.fileOk,
              (std::vector<std::string>{dir_.path() + "/first.k3d", dir_.path() + "/second.k3d"}));
    EXPECT_EQ(std::string(file_), dir_.path() + "/second.k3d");
  }
}

// The caller's nMaxFile bounds what is written: a longer name leaves the
// buffer empty and gives 0, and nothing past nMaxFile is touched.
TEST_F(OpenDlgTest, NameLongerThanTheBufferIsNotCopied) {
  for (bool classic : {false, true}) {
    SCOPED_TRACE(classic);
    char buffer[400];
    std::memset(buffer, 'Z', sizeof buffer);
    buffer[0] = 0;
    const DWORD max = DWORD(dir_.path().size() + 8);
    OPENFILENAMEA ofn = Ofn(classic, classic);
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = max;
    Type("abcdefgh\n");  // the path with ".k3d" is longer than max - 1
    HeadlessKeyPress(VK_ESCAPE);
    EXPECT_EQ(OpenDlgRun(&ofn, TRUE), 0);
    HeadlessClearInput();
    EXPECT_EQ(buffer[0], 0);
    for (size_t i = max; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z') << "byte " << i << " was written";

    // A name that fits is copied whole.
    std::memset(buffer, 'Z', sizeof buffer);
    buffer[0] = 0;
    ofn = Ofn(classic, classic);
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = max;
    Type("ab\n");
    EXPECT_EQ(OpenDlgRun(&ofn, TRUE), 1);
    HeadlessClearInput();
    EXPECT_EQ(std::string(buffer), dir_.path() + "/ab.k3d");
  }
}

TEST_F(OpenDlgTest, MediaBrowserButtonEndsTheOpenFormWithZero) {
  OPENFILENAMEA ofn = Ofn(true, true);
  bool disabled = false;
  Steps({[&](HWND dialog) {
    // Without the media browser installed the button is disabled; the
    // command itself still ends the dialog as the button would.
    disabled = !IsWindowEnabled(GetDlgItem(dialog, IDC_OPENDLG_BROWSER));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPENDLG_BROWSER, BN_CLICKED),
                 LPARAM(GetDlgItem(dialog, IDC_OPENDLG_BROWSER)));
  }});
  EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 0);
  EXPECT_TRUE(disabled);
  EXPECT_EQ(gState.cancels, 1);
}

// The classic template's list view: the current folder's files of every
// pattern of the type, folders (by attribute) first, then names without
// regard to case; names keep their case.  A click names the file; a typed
// wildcard lists by that pattern.
TEST_F(OpenDlgTest, ClassicListViewListsTheFolderSorted) {
  for (const char* name : {"b.k3d", "A.k3d", "Zed.k3d", ".hidden.k3d"}) testsupport::WriteFileBytes(dir_.file(name), "x");
  // A read-only folder carries a listable attribute besides the folder one.
  ASSERT_EQ(mkdir(dir_.file("sub.k3d").c_str(), 0500), 0);
  std::vector<std::string> first, both, typed;
  std::string named, afterWildcard;
  bool placeholderHidden = false, oldListHidden = false;
  Steps({
      [&](HWND dialog) {
        placeholderHidden = !IsWindowVisible(GetDlgItem(dialog, IDC_OPENDLG_OLDLIST));
        oldListHidden = !IsWindowVisible(GetDlgItem(dialog, lst1));
        first = ListViewNames(dialog);
        SetFocus(GetDlgItem(dialog, cmb1));
        HeadlessKeyPress(VK_DOWN);  // "*.k3d;*.txt"
      },
      [&](HWND dialog) {
        both = ListViewNames(dialog);
        ClickItem(dialog, 2);
      },
      [&](HWND dialog) {
        named = Text(dialog, edt1);
        SetFocus(GetDlgItem(dialog, edt1));
        SetDlgItemTextA(dialog, edt1, "*.doc");
        HeadlessKeyPress(VK_RETURN);
      },
      [&](HWND dialog) {
        typed = ListViewNames(dialog);
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  OPENFILENAMEA ofn = Ofn(true, true);
  EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 1);
  chmod(dir_.file("sub.k3d").c_str(), 0700);
  EXPECT_TRUE(placeholderHidden);
  EXPECT_TRUE(oldListHidden);
  EXPECT_EQ(first, (std::vector<std::string>{"sub.k3d", "A.k3d", "b.k3d", "Zed.k3d"}));
  EXPECT_EQ(both, (std::vector<std::string>{"sub.k3d", "A.k3d", "b.k3d", "b.txt", "c.TXT", "Zed.k3d"}));
  EXPECT_EQ(named, "b.k3d");
  EXPECT_EQ(typed, (std::vector<std::string>{"d.doc"}));
}

// A file type whose folder the caller names moves the dialog there, the
// folder's case kept; the list follows.
TEST_F(OpenDlgTest, TypeFolderAnsweredByTheCallerIsEntered) {
  ASSERT_EQ(mkdir(dir_.file("Mixed").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir_.file("Mixed/Case").c_str(), 0700), 0);
  testsupport::WriteFileBytes(dir_.file("Mixed/Case/In.k3d"), "x");
  for (const Style& s : {Style{true, true}, Style{false, true}}) {
    SCOPED_TRACE(s.classic ? "classic" : "list view");
    gState = HookState{};
    gState.typeFolder = dir_.path() + "/Mixed/Case/";
    std::string folder;
    std::vector<std::string> listed;
    Steps({
        [&](HWND dialog) {
          SetFocus(GetDlgItem(dialog, cmb1));
          HeadlessKeyPress(VK_DOWN);
        },
        [&](HWND dialog) {
          char path[512] = "";
          if (s.classic) {
            folder = Text(dialog, stc1);
            listed = ListViewNames(dialog);
          } else {
            SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof path, LPARAM(path));
            folder = path;
          }
          HeadlessKeyPress(VK_ESCAPE);
        },
    });
    OPENFILENAMEA ofn = Ofn(s.classic, s.withTemplate);
    EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 1);
    EXPECT_EQ(folder, dir_.path() + "/Mixed/Case");
    if (s.classic) EXPECT_EQ(listed, (std::vector<std::string>{"In.k3d"}));
    ASSERT_FALSE(gState.typeTexts.empty());
    EXPECT_EQ(gState.typeTexts.back(), "Scenes and texts");
  }
}

// The options part folds away at start (its controls disabled, the dialog
// as high as three frame widths below button 110) and comes back whole.
TEST_F(OpenDlgTest, OptionsPartFoldsAndShows) {
  RECT full{}, folded{}, shown{}, button{};
  std::string foldedText, shownText;
  bool foldedDisabled = false, shownEnabled = false, browserStaysOff = false;
  int selChanges = -1;
  Steps({
      [&](HWND dialog) {
        GetWindowRect(dialog, &folded);
        GetWindowRect(GetDlgItem(dialog, IDC_OPENDLG_OPTIONS), &button);
        foldedText = Text(dialog, IDC_OPENDLG_OPTIONS);
        foldedDisabled = true;
        for (int id : {IDC_OPENDLG_VIEW, IDC_OPENDLG_SEARCH, IDC_OPENDLG_BROWSER, IDC_OPENDLG_INFO1, IDC_OPENDLG_INFO2})
          foldedDisabled = foldedDisabled && !IsWindowEnabled(GetDlgItem(dialog, id));
        selChanges = gState.selChanges;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPENDLG_OPTIONS, BN_CLICKED), 0);
      },
      [&](HWND dialog) {
        GetWindowRect(dialog, &shown);
        shownText = Text(dialog, IDC_OPENDLG_OPTIONS);
        shownEnabled = true;
        for (int id : {IDC_OPENDLG_VIEW, IDC_OPENDLG_SEARCH, IDC_OPENDLG_INFO1, IDC_OPENDLG_INFO2})
          shownEnabled = shownEnabled && IsWindowEnabled(GetDlgItem(dialog, id));
        browserStaysOff = !IsWindowEnabled(GetDlgItem(dialog, IDC_OPENDLG_BROWSER));
        selChanges = gState.selChanges - selChanges;
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  OPENFILENAMEA ofn = Ofn(true, true);
  EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 1);
  EXPECT_EQ(folded.bottom, button.bottom + 3 * GetSystemMetrics(SM_CYDLGFRAME));
  EXPECT_GT(shown.bottom, folded.bottom);
  EXPECT_EQ(shown.right - shown.left, folded.right - folded.left);
  EXPECT_EQ(foldedText, RtLoadString(21811));
  EXPECT_EQ(shownText, RtLoadString(21810));
  EXPECT_TRUE(foldedDisabled);
  EXPECT_TRUE(shownEnabled);
  EXPECT_TRUE(browserStaysOff);
  EXPECT_EQ(selChanges, 1);
  (void)full;
}

// Edited file information is offered for saving before OK goes on: Yes
// hands the caller the file's path, a failed save is told; the preview
// switch starts from the caller's answer and is reported on OK, and the
// preview is drawn for the chosen name.
TEST_F(OpenDlgTest, InformationSaveAndPreviewTalkToTheCaller) {
  struct Case {
    UINT_PTR saveAnswer;
    std::vector<std::string> boxes;
  };
  for (const Case& c : {Case{1, {RtLoadString(21813)}}, Case{0, {RtLoadString(21813), RtLoadString(21814)}}}) {
    SCOPED_TRACE(c.saveAnswer);
    gState = HookState{};
    gState.saveAnswer = c.saveAnswer;
    gState.previewOn = 1;
    HeadlessClearMessageBoxes();
    HeadlessQueueMessageBoxAnswer(IDYES);
    if (c.boxes.size() > 1) HeadlessQueueMessageBoxAnswer(IDOK);
    bool checked = false;
    HWND box = nullptr;
    Steps({
        [&](HWND dialog) {
          checked = IsDlgButtonChecked(dialog, IDC_OPENDLG_PREVCHK) == BST_CHECKED;
          box = GetDlgItem(dialog, IDC_OPENDLG_PREVIEW);
          PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPENDLG_OPTIONS, BN_CLICKED), 0);
        },
        [&](HWND dialog) {
          SetFocus(GetDlgItem(dialog, IDC_OPENDLG_INFO1));
          Type("A title");
        },
        [&](HWND dialog) {
          SetFocus(GetDlgItem(dialog, edt1));
          Type("shot\n");
        },
    });
    OPENFILENAMEA ofn = Ofn(true, true);
    EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 2);
    HeadlessClearInput();
    EXPECT_TRUE(checked);
    std::vector<std::string> texts;
    for (const HeadlessMessageBox& m : HeadlessMessageBoxes()) texts.push_back(m.text);
    EXPECT_EQ(texts, c.boxes);
    ASSERT_EQ(gState.saved.size(), 1u);
    EXPECT_EQ(gState.previewStates, (std::vector<LPARAM>{BST_CHECKED}));
    ASSERT_FALSE(gState.previews.empty());
    EXPECT_EQ(gState.previews.back(), dir_.path() + "/shot.k3d");
    EXPECT_EQ(gState.previewBox, box);
  }
}

// With multiple selection only the first typed name counts.
TEST_F(OpenDlgTest, MultipleSelectionTakesTheFirstName) {
  OPENFILENAMEA ofn = Ofn(true, true);
  ofn.Flags |= OFN_ALLOWMULTISELECT;
  gState.refuseFileOk = 1;
  Type("one two\n");
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 1);
  EXPECT_EQ(gState.fileOk, (std::vector<std::string>{dir_.path() + "/one.k3d"}));
}

// Typing in the name field scrolls the list to the first name that begins
// with the text, without regard to case.
TEST_F(OpenDlgTest, TypingScrollsTheListToTheFirstMatch) {
  for (int i = 0; i < 60; ++i) testsupport::WriteFileBytes(dir_.file("a" + std::to_string(100 + i) + ".k3d"), "x");
  for (const char* name : {"Mango.k3d", "melon.k3d"}) testsupport::WriteFileBytes(dir_.file(name), "x");
  for (int i = 0; i < 60; ++i) testsupport::WriteFileBytes(dir_.file("z" + std::to_string(100 + i) + ".k3d"), "x");
  int top = -1, match = -1;
  LONG left = -1;
  Steps({
      [&](HWND dialog) {
        SetFocus(GetDlgItem(dialog, edt1));
        Type("me");
      },
      [&](HWND dialog) {
        std::vector<std::string> names = ListViewNames(dialog);
        for (size_t i = 0; i < names.size(); ++i)
          if (names[i] == "melon.k3d") match = int(i);
        HWND list = GetDlgItem(dialog, IDC_OPENDLG_LIST);
        top = int(SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
        RECT r{};
        r.left = LVIR_BOUNDS;
        SendMessageA(list, LVM_GETITEMRECT, WPARAM(match), LPARAM(&r));
        left = r.left;
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  OPENFILENAMEA ofn = Ofn(true, true);
  EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 1);
  ASSERT_EQ(match, 61);
  EXPECT_GT(top, 0);
  EXPECT_EQ(left, 0) << "the match stands in the first column shown";
}

// The keyword search over the whole file system: results of every folder
// of the tree, the caller asked for keywords of each candidate only,
// symbolic links never followed; a result names its folder, so that
// choosing it opens that very file.  The search layout hides the folder
// controls.
TEST_F(OpenDlgTest, WholeDriveSearchKeepsEachResultsFolder) {
  ASSERT_EQ(mkdir(dir_.file("deep").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir_.file("deep/er").c_str(), 0700), 0);
  for (const char* name : {"top.k3d", "deep/both.k3d", "deep/er/blue.k3d", "deep/run.k3d", "deep/er/none.k3d"})
    testsupport::WriteFileBytes(dir_.file(name), "x");
  // A link back to the top: followed, the walk would never end.
  ASSERT_EQ(symlink(dir_.path().c_str(), dir_.file("deep/er/loop").c_str()), 0);
  gState.keywords = {{"top.k3d", "red, big"},
                     {"both.k3d", "Big,RED"},
                     {"blue.k3d", "blue"},
                     {"run.k3d", "redbig"},
                     {"none.k3d", "red"}};
  std::vector<std::string> results;
  bool foldersHidden = false, widened = false;
  std::string named, wholeBox;
  RECT listBefore{}, listAfter{};
  Steps({
      [&](HWND dialog) {
        // The drive box names the drive the search starts from: here the
        // scratch folder stands in for the mount point.
        HWND drives = GetDlgItem(dialog, cmb2);
        LRESULT at = SendMessageA(drives, CB_ADDSTRING, 0, LPARAM(dir_.path().c_str()));
        SendMessageA(drives, CB_SETCURSEL, WPARAM(at), 0);
        GetWindowRect(GetDlgItem(dialog, IDC_OPENDLG_LIST), &listBefore);
        HeadlessClick(Centre(GetDlgItem(dialog, IDC_OPENDLG_OPTIONS)).x, Centre(GetDlgItem(dialog, IDC_OPENDLG_OPTIONS)).y);
      },
      [&](HWND dialog) {
        POINT p = Centre(GetDlgItem(dialog, IDC_OPENDLG_SEARCH));
        HeadlessClick(p.x, p.y);
      },
      [&](HWND search) {
        // The search dialog.
        ASSERT_NE(GetDlgItem(search, IDC_OPENDLG_SEARCHTEXT), nullptr);
        wholeBox = Text(search, IDC_OPENDLG_WHOLEDRIVE);
        CheckDlgButton(search, IDC_OPENDLG_WHOLEDRIVE, BST_CHECKED);
        SetFocus(GetDlgItem(search, IDC_OPENDLG_SEARCHTEXT));
        Type("red+big , blue\n");
      },
      [&](HWND dialog) {
        results = ListViewNames(dialog);
        foldersHidden = !IsWindowVisible(GetDlgItem(dialog, lst2)) && !IsWindowVisible(GetDlgItem(dialog, stc1)) &&
                        !IsWindowVisible(GetDlgItem(dialog, IDC_OPENDLG_STATIC));
        GetWindowRect(GetDlgItem(dialog, IDC_OPENDLG_LIST), &listAfter);
        RECT folders;
        GetWindowRect(GetDlgItem(dialog, lst2), &folders);
        widened = listAfter.right == folders.right && listAfter.left == listBefore.left;
        ClickItem(dialog, 1);  // "both.k3d"
      },
      [&](HWND dialog) {
        named = Text(dialog, edt1);
        SetFocus(GetDlgItem(dialog, IDOK));
        HeadlessKeyPress(VK_RETURN);
      },
  });
  OPENFILENAMEA ofn = Ofn(true, true);
  EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 2);
  EXPECT_EQ(results, (std::vector<std::string>{"blue.k3d", "both.k3d", "top.k3d"}));
  // The box names what is searched here: a file system, not a drive.
  EXPECT_EQ(wholeBox, "&Whole file system");
  // Each candidate was asked once: the link was not walked.
  EXPECT_EQ(gState.keywordAsks.size(), 5u);
  EXPECT_TRUE(foldersHidden);
  EXPECT_TRUE(widened);
  EXPECT_EQ(named, dir_.path() + "/deep/both.k3d");
  EXPECT_EQ(std::string(file_), dir_.path() + "/deep/both.k3d");
  ASSERT_FALSE(gState.fileOk.empty());
  EXPECT_EQ(gState.fileOk.back(), dir_.path() + "/deep/both.k3d");
}

// An empty search text lists every file of the type in the folder without
// asking for keywords; a change of type afterwards lists the folder again
// in the folder layout.
TEST_F(OpenDlgTest, EmptySearchListsTheFolderWithoutKeywords) {
  for (const char* name : {"one.k3d", "two.k3d"}) testsupport::WriteFileBytes(dir_.file(name), "x");
  testsupport::WriteFileBytes(dir_.file("sub/three.k3d"), "x");
  std::vector<std::string> results, after;
  bool foldersBack = false;
  Steps({
      [&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPENDLG_SEARCH, BN_CLICKED), 0); },
      [&](HWND) { HeadlessKeyPress(VK_RETURN); },
      [&](HWND dialog) {
        results = ListViewNames(dialog);
        SetFocus(GetDlgItem(dialog, cmb1));
        HeadlessKeyPress(VK_DOWN);
      },
      [&](HWND dialog) {
        after = ListViewNames(dialog);
        foldersBack = IsWindowVisible(GetDlgItem(dialog, lst2)) != FALSE;
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  OPENFILENAMEA ofn = Ofn(true, true);
  EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 1);
  EXPECT_EQ(results, (std::vector<std::string>{"one.k3d", "two.k3d"}));
  EXPECT_TRUE(gState.keywordAsks.empty());
  EXPECT_EQ(after, (std::vector<std::string>{"b.txt", "c.TXT", "one.k3d", "two.k3d"}));
  EXPECT_TRUE(foldersBack);
}

// The tree walk alone: a link to a folder is never descended, even one that
// leads outside; every result of a subfolder carries that folder.
TEST_F(OpenDlgTest, TreeWalkSkipsSymbolicLinks) {
  testsupport::ScratchDir outside;
  testsupport::WriteFileBytes(outside.file("far.k3d"), "x");
  testsupport::WriteFileBytes(dir_.file("sub/near.k3d"), "x");
  ASSERT_EQ(symlink(outside.path().c_str(), dir_.file("sub/away").c_str()), 0);
  ASSERT_EQ(symlink(dir_.path().c_str(), dir_.file("sub/up").c_str()), 0);
  OpenDlgContext c{};
  std::snprintf(c.defExt, sizeof c.defExt, "k3d");
  ASSERT_TRUE(OpenDlgNewLists(&c));
  EXPECT_TRUE(OpenDlgSearchTreeAt(&c, dir_.path().c_str(), TRUE, nullptr));
  ASSERT_EQ(LmGetCount(c.entries), 1);
  OpenDlgFileEntry e;
  ASSERT_EQ(LmGetItem(c.entries, 0, &e, sizeof e), LONG(sizeof e));
  char path[512];
  ASSERT_TRUE(OpenDlgEntryPath(&c, &e, path, sizeof path));
  EXPECT_EQ(std::string(path), dir_.path() + "/sub/near.k3d");
  OpenDlgFreeLists(&c);
}

// The list-view style's page: the platform's OK and Cancel move to the right
// of the platform's controls, one above the other, and the dialog widens to
// show them; the preview box gets a 100 x 100 client area and the buttons
// its width.
TEST_F(OpenDlgTest, ExplorerPageMovesTheButtonsAndLaysOutThePreview) {
  RECT ok{}, cancel{}, client{}, previewClient{}, preview{};
  Steps({[&](HWND dialog) {
    HWND page = GetDlgItem(dialog, 0);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (GetDlgItem(child, IDC_OPENDLG_WIDTHREF)) page = child;
    ASSERT_NE(page, nullptr);
    GetClientRect(dialog, &client);
    auto in = [&](HWND w) {
      RECT r;
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    ok = in(GetDlgItem(dialog, IDOK));
    cancel = in(GetDlgItem(dialog, IDCANCEL));
    GetClientRect(GetDlgItem(page, IDC_OPENDLG_PREVIEW), &previewClient);
    GetWindowRect(GetDlgItem(page, IDC_OPENDLG_PREVIEW), &preview);
    HeadlessKeyPress(VK_ESCAPE);
  }});
  OPENFILENAMEA ofn = Ofn(false, true);
  EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 1);
  const LONG units = GetDialogBaseUnits();
  const int unitX = LOWORD(units) / 4, unitY = HIWORD(units) / 8;
  // The positions are those taken at the page's start, against the client
  // area the dialog had then; the dialog grows for the page afterwards.
  // The preview layout made both as wide as the preview box.
  EXPECT_EQ(ok.right - ok.left, preview.right - preview.left);
  EXPECT_EQ(cancel.left, ok.left);
  EXPECT_EQ(cancel.right - cancel.left, preview.right - preview.left);
  EXPECT_EQ(cancel.top, ok.bottom + 4 * unitY);
  EXPECT_EQ(ok.top, 3 * unitY);
  EXPECT_GT(ok.left, 3 * unitX);
  // The dialog was widened to show them.
  EXPECT_LE(ok.right, client.right);
  EXPECT_EQ(previewClient.right, 100);
  EXPECT_EQ(previewClient.bottom, 100);
}

// The details view chosen in one dialog is shown again by the next.
TEST_F(OpenDlgTest, DetailsViewIsRememberedBetweenDialogs) {
  LONG_PTR firstView = -1, secondView = -1;
  for (LONG_PTR* view : {&firstView, &secondView}) {
    Steps({
        [&](HWND dialog) {
          *view = GetWindowLongPtrA(GetDlgItem(dialog, lst1), GWL_STYLE) & LVS_TYPEMASK;
          if (view != &firstView) return;
          HWND toolbar = GetDlgItem(dialog, ctl1);
          const int count = int(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
          for (int i = 0; i < count; ++i) {
            TBBUTTON b{};
            SendMessageA(toolbar, TB_GETBUTTON, WPARAM(i), LPARAM(&b));
            if (b.iBitmap != VIEW_DETAILS) continue;
            RECT r{};
            SendMessageA(toolbar, TB_GETITEMRECT, WPARAM(i), LPARAM(&r));
            POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ClientToScreen(toolbar, &p);
            HeadlessClick(p.x, p.y);
          }
        },
        [&](HWND dialog) {
          if (view == &secondView)
            *view = GetWindowLongPtrA(GetDlgItem(dialog, lst1), GWL_STYLE) & LVS_TYPEMASK;
          HeadlessKeyPress(VK_ESCAPE);
        },
    });
    OPENFILENAMEA ofn = Ofn(false, false);
    EXPECT_EQ(OpenDlgRunOpen(&ofn, TRUE), 1);
  }
  EXPECT_EQ(firstView, LVS_LIST);
  EXPECT_EQ(secondView, LVS_REPORT);
}

}  // namespace
