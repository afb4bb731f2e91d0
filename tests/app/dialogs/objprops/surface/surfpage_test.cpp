// The surface page on an extruded outline (a one-character text): its
// items, the preview timer while the page is shown, the environment
// switch, a double click and the parent's surface applied, library files
// that cannot be read and read-only ones.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/dialogs/objpropdlg.h"
#include "app/dialogs/srflibhooks.h"
#include "app/dialogs/surfpage.h"
#include "engine/surface.h"
#include "tests/app/dialogs/objprops/objpropsfixture.h"

namespace {

using objpropstest::BoxTexts;
using objpropstest::ObjPropsTest;
using objpropstest::Probe;

// Path of the temporary library file, empty when there is none. It is global so that the
// captureless combo hook can read it and TearDown can remove the file even after a failed
// assertion.
std::string gLibrary;

class SurfacePageTest : public ObjPropsTest {
 protected:
  void SetUp() override {
    ObjPropsTest::SetUp();
    // The library hooks are global, so they are reset here and again in TearDown; a hook set by
    // one test does not reach the next.
    gSrfLibHooks = SrfLibHooks{};
    red_ = NewSurface("Red");
    blue_ = NewSurface("Blue");
    EngAddSurface(red_);
    EngAddSurface(blue_);
    object_ = NewText("X");
    ASSERT_NE(object_, nullptr);
    ASSERT_EQ(object_->type, kObjExtrude);
    // Each test starts with the red surface on the object, which gives the checks a known value to
    // keep or return to.
    object_->surface = red_;
  }
  void TearDown() override {
    gSrfLibHooks = SrfLibHooks{};
    if (!gLibrary.empty()) {
      chmod(gLibrary.c_str(), 0644);
      unlink(gLibrary.c_str());
      gLibrary.clear();
    }
    ObjPropsTest::TearDown();
  }
  // Builds a surface with a length-prefixed name, which has no terminator. The surface is not yet
  // part of the scene; SetUp adds it with EngAddSurface.
  static Surface NewSurface(const char* name) {
    Surface s = EngNewSurface();
    EngInitSurface(s, 0);
    Str255 n;
    n[0] = (unsigned char)std::strlen(name);
    std::memcpy(n + 1, name, n[0]);
    EngSetSurfaceName(s, n);
    return s;
  }
  // Runs the dialog on the test object and hands the probe its surface page, after checking that
  // the page and its window exist. The probe must end the dialog with IDOK or IDCANCEL, which
  // gives the result 1 or 0.
  int32_t Run(const std::function<void(HWND dialog, CSurfacePage* page)>& probe) {
    Probe() = [&](HWND dialog) {
      CSurfacePage* page = Dialog(dialog)->SurfacePage();
      ASSERT_NE(page, nullptr);
      ASSERT_NE(page->m_hWnd, nullptr);
      probe(dialog, page);
    };
    return ObjPropsDlgRun(object_, 0, nullptr);
  }
  static HWND List(CSurfacePage* page) { return GetDlgItem(page->m_hWnd, IDC_SURFPAGE_LIST); }
  // LB_SETCURSEL does not notify the parent, so the notification a user's click would cause is
  // sent as well; the page learns of the choice through it.
  static void Select(CSurfacePage* page, int item) {
    SendMessageA(List(page), LB_SETCURSEL, item, 0);
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SURFPAGE_LIST, LBN_SELCHANGE), (LPARAM)List(page));
  }
  // The index is the position in the tab strip, not a page slot. Setting the selection from code
  // sends no notification either, so the page switch is asked for explicitly.
  static void ShowTab(HWND dialog, int index) {
    HWND tabs = GetDlgItem(dialog, IDC_PROPS_TABS);
    TabCtrl_SetCurSel(tabs, index);
    TabDlgShowSelectedPage(dialog);
  }
  static std::vector<std::string> Items(CSurfacePage* page) {
    std::vector<std::string> out;
    for (int i = 0; i < (int)SendMessageA(List(page), LB_GETCOUNT, 0, 0); ++i) {
      char e[64] = "";
      SendMessageA(List(page), LB_GETTEXT, i, (LPARAM)e);
      out.push_back(e);
    }
    return out;
  }
  Surface red_ = nullptr, blue_ = nullptr;
  SceneObject* object_ = nullptr;
};

TEST_F(SurfacePageTest, ItemsAreNoneParentThenTheScenesSurfacesWithTheObjectsSelected) {
  Run([&](HWND dialog, CSurfacePage* page) {
    std::vector<std::string> items = Items(page);
    // The two fixed items and the two surfaces added in SetUp make at least four.
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0], Text(IDS_SURFPAGE_NONE));
    EXPECT_EQ(items[1], Text(IDS_SURFPAGE_PARENT));
    char sel[64] = "";
    SendMessageA(List(page), LB_GETTEXT, SendMessageA(List(page), LB_GETCURSEL, 0, 0), (LPARAM)sel);
    EXPECT_STREQ(sel, "Red");
    EXPECT_EQ(page->Current(), red_);
    EXPECT_EQ(page->IsChanged(), 0);
    // Item 0 cannot be chosen for an ordinary surface.
    Select(page, 0);
    EXPECT_EQ(page->Current(), red_);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

TEST_F(SurfacePageTest, ThePreviewTimerRunsOnlyWhileThePageIsShown) {
  Run([&](HWND dialog, CSurfacePage* page) {
    EXPECT_FALSE(IsWindowVisible(page->m_hWnd));
    EXPECT_FALSE(page->TimerRunning());
    // An extruded outline has its surface page second, after the name page, so it is tab 1. The
    // dialog opens on tab 0 with this page hidden.
    ShowTab(dialog, 1);
    EXPECT_TRUE(IsWindowVisible(page->m_hWnd));
    EXPECT_TRUE(page->TimerRunning());
    ShowTab(dialog, 0);
    EXPECT_FALSE(page->TimerRunning());
    ShowTab(dialog, 1);
    EXPECT_TRUE(page->TimerRunning());
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

TEST_F(SurfacePageTest, TheEnvironmentSwitchOffTakesTheDefaultEnvironment) {
  Run([&](HWND dialog, CSurfacePage* page) {
    EXPECT_TRUE(page->UsesSceneEnvironment());
    int32_t runs = page->EnvironmentRuns();
    HWND env = GetDlgItem(page->m_hWnd, IDC_SURFPAGE_ENV);
    // CheckDlgButton changes the box without a click notification, so BN_CLICKED follows by hand.
    // The run count is compared with its earlier value, as opening the page may already have
    // raised it.
    CheckDlgButton(page->m_hWnd, IDC_SURFPAGE_ENV, BST_UNCHECKED);
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SURFPAGE_ENV, BN_CLICKED), (LPARAM)env);
    EXPECT_FALSE(page->UsesSceneEnvironment());
    EXPECT_EQ(page->EnvironmentRuns(), runs + 1);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

TEST_F(SurfacePageTest, ADoubleClickAppliesThroughTheHost) {
  Run([&](HWND dialog, CSurfacePage* page) {
    // The search starts after item 1, which skips the two fixed items, but it wraps round at the
    // end; the next check makes sure that the match is a real surface.
    int blue = (int)SendMessageA(List(page), LB_FINDSTRINGEXACT, 1, (LPARAM) "Blue");
    ASSERT_GE(blue, 2);
    Select(page, blue);
    EXPECT_EQ(page->IsChanged(), 1);
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SURFPAGE_LIST, LBN_DBLCLK), (LPARAM)List(page));
    EXPECT_EQ(object_->surface, blue_);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(page->IsChanged(), 0);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  // The double click applied the surface while the dialog was open, so the cancel that followed
  // must not take it back.
  EXPECT_EQ(object_->surface, blue_);
}

TEST_F(SurfacePageTest, TheParentItemAppliedGivesTheParentsSurface) {
  EXPECT_EQ(Run([&](HWND dialog, CSurfacePage* page) {
              Select(page, 1);
              EXPECT_EQ(page->Current(), kEngInheritSurface);
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_EQ(object_->surface, kEngInheritSurface);
  // One undo has to bring back the red surface, so OK stored the former surface along with the
  // change.
  UndoUndo();
  EXPECT_EQ(object_->surface, red_);
}

TEST_F(SurfacePageTest, AnUnreadableLibraryShowsItsTextAndAReadOnlyOneBecomesWritable) {
  // mkstemp writes the final name over the X characters, so this must be a writable array. The
  // file it creates stays empty and so holds no library to read.
  char path[] = "/tmp/kinra-srflib-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  gLibrary = path;
  ASSERT_EQ(chmod(path, 0444), 0);
  gSrfLibHooks.fillFileCombo = [](HWND combo) { SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)gLibrary.c_str()); };
  Run([&](HWND dialog, CSurfacePage* page) {
    HeadlessClearMessageBoxes();
    HWND combo = GetDlgItem(page->m_hWnd, IDC_SURFPAGE_FILES);
    // The hook adds the path behind an entry that is already in the combo box, so the file is item
    // 1.
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SURFPAGE_FILES, CBN_SELCHANGE), (LPARAM)combo);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_SURFPAGE_UNREADABLE)});
    EXPECT_EQ(SendMessageA(List(page), LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(page->Current(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page->m_hWnd, IDC_SURFPAGE_LIBWINDOW)));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  struct stat st;
  ASSERT_EQ(stat(path, &st), 0);
  // The mode bit is tested instead of trying to write, because a superuser could write to the file
  // even with the bit clear.
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(object_->surface, red_);
}

}  // namespace
