// The views host and its page run modally on the four views of a new
// document: the controls of each view kind, the shown and applied values,
// live update, the bookmark buttons and combo, the choice of another view,
// and the bookmark store and apply through the page's combo box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/viewsdlghost.h"
#include "app/edit/bookmarks.h"
#include "app/edit/viewsdlg.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "scene/undo.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/reslib.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/edit/camera/camfixture.h"

namespace {

using dlgtest::Checked;
using dlgtest::Click;
using dlgtest::Command;
using dlgtest::Enabled;
using dlgtest::Probed;
using dlgtest::Shown;
using dlgtest::Type;
using dlgtest::Visible;

// Counts calls of the repaintTitle hook that SetUp installs. SetUp zeroes it, so a test can
// compare it with an absolute number.
int gTitleRepaints = 0;

// Reads a Pascal string: byte 0 holds the length and the characters follow without a terminator.
// The bytes 4, 'M', 'a', 'r', 'k' give "Mark".
std::string Name(const unsigned char* p) { return std::string((const char*)p + 1, p[0]); }

// The length goes into one byte, so the text may have at most 255 characters, and the field needs
// room for one byte more than the text. Bytes behind the new text keep their old contents, which
// is harmless to readers that go by the length byte.
void SetPName(unsigned char* field, const std::string& s) {
  field[0] = (unsigned char)s.size();
  std::memcpy(field + 1, s.data(), s.size());
}

// Puts the state shared between dialogs (live update, page values, bookmark hooks, the dialog
// combo) into a known condition around each test, and runs the host modally through Run.
class ViewsDialogTest : public camtest::CameraTest {
 protected:
  void SetUp() override {
    camtest::CameraTest::SetUp();
    KernelClockSetManual(true);
    // MFC and the runtime each keep a resource handle of their own, so both are pointed at the
    // module here and both are cleared in TearDown.
    AfxSetResourceHandle(module_);
    RtSetResourceInstance(module_);
    InitCommonControls();
    // A result of 0 means the class was not registered. The fatal check then leaves SetUp, since
    // the page's number fields are windows of this control.
    ASSERT_NE(NumboxRegister(), 0);
    HeadlessClearBeeps();
    ViewsLiveUpdate = 0;
    gViewsDlgPage = ViewsDlgPageValues{};
    gVwCameraHooks.applySelectedBookmark = [](View3D* v, DisplaySettings* out) { return BkmApplySelected(v, 0, out); };
    // Turns the store's result round: nonzero, something stored, becomes 0, and zero, nothing
    // stored, becomes -1.
    gVwCameraHooks.storeBookmarkFromDialog = [](View3D* v) { return BkmStoreFromDialog(v) ? 0 : -1; };
    gTitleRepaints = 0;
    gBkmHooks.repaintTitle = [](View3D*) { ++gTitleRepaints; };
  }
  void TearDown() override {
    gBkmHooks = BkmHooks{};
    // A test that stops at a fatal check can leave its combo's handle here, so it is dropped
    // before the next test starts.
    BkmSetDialogCombo(nullptr);
    BkmEndViewEdit();
    ViewsLiveUpdate = 0;
    NumboxUnregister();
    RtSetResourceInstance(nullptr);
    AfxSetResourceHandle(nullptr);
    KernelClockSetManual(false);
    camtest::CameraTest::TearDown();
  }
  // Opens the host on the view, calls act with the host and the page's window while the modal loop
  // runs, then closes it with the command in end. IDCANCEL is the default, so a test that expects
  // pending values to be committed must pass IDOK. A fatal check inside act leaves act alone, and
  // the closing command still goes out.
  int Run(View3D* view, const std::function<void(CViewsHostDlg&, HWND page)>& act, int end = IDCANCEL) {
    Probed<CViewsHostDlg> dialog(view, nullptr);
    dialog.probe = [&](Probed<CViewsHostDlg>& d) {
      if (act) act(d, d.Page()->m_hWnd);
      // Posted, not sent, so that the probe has returned before the loop handles the command and
      // ends the dialog.
      d.PostMessage(WM_COMMAND, (WPARAM)end, 0);
    };
    return (int)dialog.DoModal();
  }
  // The Apply button belongs to the host, not to the page. Its enabled state tells the tests
  // whether changes are pending.
  static bool ApplyOn(CViewsHostDlg& d) { return Enabled(d.m_hWnd, IDC_VIEWS_APPLY); }
  static HWND Bookmarks(HWND page) { return ::GetDlgItem(page, IDC_VIEWS_BOOKMARKS); }
  // A start of -1 searches the whole list from its first entry. The match covers the full text but
  // ignores case, and a missing text gives CB_ERR, which is -1; callers therefore test the sign.
  static int EntryOf(HWND combo, const std::string& text) {
    return (int)::SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text.c_str());
  }
};

TEST_F(ViewsDialogTest, EachKindShowsItsControls) {
  struct Case {
    int16_t kind;
    int disabledEye;  // -1 none
    bool camera;
  };
  // Kinds 1, 2 and 3 each lose one eye field, Z, Y and X in that order. Kinds 4 and 7 keep all
  // three and add the angle and bookmark controls.
  const Case cases[] = {{1, IDC_VIEWS_EYE_Z, false}, {2, IDC_VIEWS_EYE_Y, false}, {3, IDC_VIEWS_EYE_X, false},
                        {4, -1, true},               {7, -1, true}};
  View3D* v = AxisView();
  const int16_t kept = v->kind;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    v->kind = c.kind;
    Run(v, [&](CViewsHostDlg&, HWND page) {
      // With disabledEye at -1 no control id matches, so all three fields are expected to be
      // enabled.
      for (int id : {IDC_VIEWS_EYE_X, IDC_VIEWS_EYE_Y, IDC_VIEWS_EYE_Z})
        EXPECT_EQ(Enabled(page, id), id != c.disabledEye) << id;
      for (int id : {IDC_VIEWS_ANGLE_1, IDC_VIEWS_ANGLE_2, IDC_VIEWS_ANGLE_3, IDC_VIEWS_BOOKMARKS, IDC_VIEWS_ADD,
                     IDC_VIEWS_DELETE, IDC_VIEWS_CAMERA_LABEL})
        EXPECT_EQ(Visible(page, id), c.camera) << id;
    });
  }
  v->kind = kept;
}

// The field shows 12 for a stored 12.25. Clicking an option and then OK must write the option
// alone; writing the shown eye back as well would turn 12.25 into 12.
TEST_F(ViewsDialogTest, ShownEyeIsRoundedAndAnOptionApplyKeepsItExact) {
  View3D* v = AxisView();
  v->display.origin = {12.25f, -3.5f, 0.4f};
  const uint32_t flags = v->flags;
  Run(
      v,
      [&](CViewsHostDlg& d, HWND page) {
        EXPECT_EQ(Shown(page, IDC_VIEWS_EYE_X), 12);
        EXPECT_EQ(NbxGetDecimals(page, IDC_VIEWS_EYE_X), 3);
        EXPECT_FALSE(ApplyOn(d));
        const bool wasChecked = Checked(page, IDC_VIEWS_OPTION_A);
        Command(page, IDC_VIEWS_OPTION_A);
        EXPECT_TRUE(ApplyOn(d));
        EXPECT_NE(Checked(page, IDC_VIEWS_OPTION_A), wasChecked);
      },
      IDOK);
  EXPECT_EQ(v->display.origin.x, 12.25f);
  EXPECT_EQ(v->display.origin.y, -3.5f);
  // The exclusive or leaves just the bits that differ between old and new flags, so this proves
  // both that the option was toggled and that no other flag moved.
  EXPECT_EQ(v->flags ^ flags, kViewBrightnessWire);
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(UndoLastKind(), kUndoViewsDialog);
}

// The same typed value is first cancelled, then applied. Apply commits Y and OK commits the Z
// typed after it, so there are two commits and two undo records.
TEST_F(ViewsDialogTest, ATypedEyeIsAppliedWithOneUndoAndCancelKeepsTheView) {
  View3D* v = AxisView();
  v->display.origin = {1, 2, 3};
  Run(v, [&](CViewsHostDlg&, HWND page) { Type(page, IDC_VIEWS_EYE_Y, 8.5); }, IDCANCEL);
  EXPECT_EQ(v->display.origin.y, 2.0f);
  EXPECT_EQ(UndoCount(), 0);
  Run(
      v,
      [&](CViewsHostDlg& d, HWND page) {
        Type(page, IDC_VIEWS_EYE_Y, 8.5);
        Command(d.m_hWnd, IDC_VIEWS_APPLY);
        EXPECT_FALSE(ApplyOn(d));
        Type(page, IDC_VIEWS_EYE_Z, -4);
      },
      IDOK);
  EXPECT_EQ(v->display.origin.y, 8.5f);
  EXPECT_EQ(v->display.origin.z, -4.0f);
  EXPECT_EQ(UndoCount(), 2);
  // One step takes back the commit made by OK: Z returns from -4 to 3, while Y keeps the 8.5 that
  // Apply recorded separately.
  UndoUndo();
  EXPECT_EQ(v->display.origin.z, 3.0f);
  EXPECT_EQ(v->display.origin.y, 8.5f);
}

TEST_F(ViewsDialogTest, ABookmarksAnglesFillTruncatedDegrees) {
  struct Case {
    float radians;
    int shown;
  };
  // The cases tell truncation from rounding. 1.5708 is 90.0002 degrees and shows 90; 89.9999
  // degrees shows 89 where rounding would give 90; -0.5 is -28.65 degrees and shows -28, so the
  // cut goes towards zero, not down to -29.
  const Case cases[] = {{1.5708f, 90}, {(float)(89.9999 / 57.29577951), 89}, {-0.5f, -28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radians);
    View3D* v = camView_;
    const DisplaySettings kept = v->display;
    v->display.angles = {c.radians, 0, 0};
    v->display.origin = {5, 6, 7};
    Str255 name;
    SetPName(name, "Mark");
    ASSERT_EQ(BkmStoreView(name, v), 0);
    // The view gets its old camera back before the dialog opens, so the values checked below can
    // come from the bookmark and not from the view.
    v->display = kept;
    Run(v, [&](CViewsHostDlg& d, HWND page) {
      const int entry = EntryOf(Bookmarks(page), "Mark");
      ASSERT_GE(entry, 0);
      dlgtest::ChooseComboEntry(page, IDC_VIEWS_BOOKMARKS, entry);
      EXPECT_EQ(Shown(page, IDC_VIEWS_ANGLE_1), c.shown);
      EXPECT_EQ(Shown(page, IDC_VIEWS_EYE_Y), 6);
      EXPECT_TRUE(ApplyOn(d));
    });
  }
}

TEST_F(ViewsDialogTest, AChosenBookmarkIsAppliedToTheCameraExactly) {
  View3D* v = camView_;
  const DisplaySettings kept = v->display;
  v->display.angles = {0.3f, 0.2f, 0.1f};
  v->display.origin = {5.5f, 6.25f, 7};
  Str255 name;
  SetPName(name, "Mark");
  ASSERT_EQ(BkmStoreView(name, v), 0);
  // Copied while the view still holds the stored camera; the next line puts the earlier one back.
  const DisplaySettings marked = v->display;
  v->display = kept;
  Run(
      v,
      [&](CViewsHostDlg&, HWND page) {
        dlgtest::ChooseComboEntry(page, IDC_VIEWS_BOOKMARKS, EntryOf(Bookmarks(page), "Mark"));
      },
      IDOK);
  // Compares with the stored record, not with the fields' text: 0.3 radians is 17.19 degrees,
  // which the page shows as 17.
  EXPECT_TRUE(NearCamera(v->display, marked));
  EXPECT_EQ(Name(v->bookmarkName), "Mark");
  // An Apply of a typed value alone leaves the rest of the camera as it is.
  v->display.angles = {0.7f, 0, 0};
  Run(v, [&](CViewsHostDlg&, HWND page) { Type(page, IDC_VIEWS_EYE_X, 2); }, IDOK);
  // 0.7 radians is 40.1 degrees and shows as 40, which would read back as 0.6981. The tolerance of
  // 0.0001 catches an Apply that writes the untouched angle field.
  EXPECT_NEAR(v->display.angles.x, 0.7f, 1e-4f);
  EXPECT_NEAR(v->display.origin.x, 2.0f, 1e-4f);
}

TEST_F(ViewsDialogTest, LiveUpdateAppliesAtOnceAndCarriesToTheNextDialog) {
  View3D* v = AxisView();
  v->display.origin = {1, 1, 1};
  bool applyAfterType = true, applyAfterOption = false;
  float eyeWhileOpen = 0;
  Run(v, [&](CViewsHostDlg& d, HWND page) {
    Type(page, IDC_VIEWS_EYE_X, 4);  // pending, not live yet
    EXPECT_EQ(v->display.origin.x, 1.0f);
    Click(page, IDC_VIEWS_LIVE);     // switching on applies it
    EXPECT_EQ(v->display.origin.x, 4.0f);
    Type(page, IDC_VIEWS_EYE_Z, -6);
    // Taken while the dialog is open, because the run ends with IDCANCEL and the check is about
    // the moment of typing.
    eyeWhileOpen = v->display.origin.z;
    applyAfterType = ApplyOn(d);
    Command(page, IDC_VIEWS_OPTION_B);
    // An option stays pending even with live update on, so Apply lights up here, although it
    // stayed off after the typed eye value.
    applyAfterOption = ApplyOn(d);
  });
  EXPECT_EQ(eyeWhileOpen, -6.0f);
  EXPECT_FALSE(applyAfterType);
  EXPECT_TRUE(applyAfterOption);
  // The setting is a global that outlives the dialog, even a cancelled one, and the next dialog
  // takes its check box from it.
  EXPECT_EQ(ViewsLiveUpdate, 1);
  bool liveChecked = false;
  Run(v, [&](CViewsHostDlg&, HWND page) { liveChecked = Checked(page, IDC_VIEWS_LIVE); });
  EXPECT_TRUE(liveChecked);
}

TEST_F(ViewsDialogTest, DeleteIsOfferedOnlyForAnUnprotectedBookmark) {
  View3D* v = camView_;
  Str255 name;
  SetPName(name, "Mine");
  ASSERT_EQ(BkmStoreView(name, v), 0);
  Run(v, [&](CViewsHostDlg&, HWND page) {
    HWND combo = Bookmarks(page);
    // The standard bookmarks are protected.
    ASSERT_NE(BkmGetList(), nullptr);
    Bookmark standard = nullptr;
    // A bookmark is a handle, so the record and its next link are reached through a second
    // dereference. The loop runs to the end and keeps the last protected entry.
    for (Bookmark b = BkmGetList(); b; b = (Bookmark)(*b)->next)
      if ((*b)->flags & kBkmProtected) standard = b;
    ASSERT_NE(standard, nullptr);
    dlgtest::ChooseComboEntry(page, IDC_VIEWS_BOOKMARKS, EntryOf(combo, Name((*standard)->name)));
    EXPECT_FALSE(Enabled(page, IDC_VIEWS_DELETE));
    dlgtest::ChooseComboEntry(page, IDC_VIEWS_BOOKMARKS, EntryOf(combo, "Mine"));
    EXPECT_TRUE(Enabled(page, IDC_VIEWS_DELETE));
  });
  // The view named after a protected bookmark: delete beeps, nothing goes.
  Bookmark standard = nullptr;
  for (Bookmark b = BkmGetList(); b; b = (Bookmark)(*b)->next)
    if ((*b)->flags & kBkmProtected) standard = b;
  // Copies the length byte and up to 31 characters, the whole name, in one go.
  std::memcpy(v->bookmarkName, (*standard)->name, 32);
  const int32_t count = BkmCount(BkmGetList());
  Run(v, [&](CViewsHostDlg&, HWND page) { Command(page, IDC_VIEWS_DELETE); });
  EXPECT_EQ(BkmCount(BkmGetList()), count);
  EXPECT_FALSE(HeadlessBeeps().empty());
  // An unprotected one goes.
  SetPName(v->bookmarkName, "Mine");
  // No entry is chosen in the combo this time: the bookmark to delete comes from the name the view
  // itself carries.
  Run(v, [&](CViewsHostDlg&, HWND page) {
    Command(page, IDC_VIEWS_DELETE);
    EXPECT_LT(EntryOf(Bookmarks(page), "Mine"), 0);
  });
  EXPECT_EQ(BkmFindByName(v->bookmarkName), nullptr);
}

TEST_F(ViewsDialogTest, AddStoresTheViewUnderTheCombosText) {
  View3D* v = camView_;
  v->display.origin = {3, 4, 5};
  // 300 does not fit in a Pascal string's length byte, where it would wrap to 44. The text has to
  // be shortened before the length is stored, and the last check finds it under 31 letters.
  const std::string longName(300, 'L');
  Run(v, [&](CViewsHostDlg&, HWND page) {
    ::SetWindowTextA(Bookmarks(page), "Shot 1");
    Command(page, IDC_VIEWS_ADD);
    EXPECT_GE(EntryOf(Bookmarks(page), "Shot 1"), 0);
    ::SetWindowTextA(Bookmarks(page), longName.c_str());
    Command(page, IDC_VIEWS_ADD);
  });
  Str255 name;
  SetPName(name, "Shot 1");
  // Looked up after the dialog was cancelled: Add stores at once, and cancelling does not take the
  // bookmark back.
  const DisplaySettings* stored = BkmFindRecord(name);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->origin.y, 4.0f);
  // At most 31 characters are kept of a long text.
  SetPName(name, std::string(31, 'L'));
  EXPECT_NE(BkmFindRecord(name), nullptr);
}

TEST_F(ViewsDialogTest, ApplySelectedOfAnUnknownNameStillNamesTheView) {
  HWND combo = ::CreateWindowExA(0, "ComboBox", "", WS_POPUP | CBS_DROPDOWN, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)"Nowhere");
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
  DisplaySettings out{};
  // A marker value: it still reads 77 after the failed lookup, which shows that the output block
  // is left untouched when the answer is 0.
  out.lens = 77;
  EXPECT_EQ(BkmApplySelected(camView_, 0, &out), 0);  // no combo named yet
  BkmSetDialogCombo(combo);
  EXPECT_EQ(BkmApplySelected(camView_, 0, &out), 0);
  EXPECT_EQ(out.lens, 77.0f);
  EXPECT_EQ(Name(camView_->bookmarkName), "Nowhere");
  // One repaint after two calls: the call without a combo stopped before it named the view.
  EXPECT_EQ(gTitleRepaints, 1);
  // A known name answers 1 with its settings; a parallel camera block
  // comes out in perspective for the camera view.
  camView_->display.projection = 1;
  Str255 name;
  SetPName(name, "Known");
  ASSERT_EQ(BkmStoreView(name, camView_), 0);
  ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)"Known");
  ::SendMessageA(combo, CB_SETCURSEL, 1, 0);
  // The combo has no CBS_SORT, so "Known" was appended as entry 1 behind "Nowhere", and that is
  // the entry selected here.
  EXPECT_EQ(BkmApplySelected(camView_, 0, &out), 1);
  EXPECT_EQ(out.projection, 0);
  EXPECT_EQ(Name(camView_->bookmarkName), "Known");
  // The store reads the combo's text; an empty text stores nothing.
  ::SetWindowTextA(combo, "");
  EXPECT_EQ(BkmStoreFromDialog(camView_), 0);
  // Cleared before the window goes, so that the bookmark code does not hold the handle of a
  // destroyed combo.
  BkmSetDialogCombo(nullptr);
  ::DestroyWindow(combo);
}

TEST_F(ViewsDialogTest, TheHostListsTheViewsAndSelectsTheEditedOne) {
  std::vector<std::string> names;
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v)) names.push_back(Name(v->name));
  ASSERT_EQ(names.size(), 4u);
  View3D* third = EngViewNext(EngViewNext(EngGetViewList()));
  Run(third, [&](CViewsHostDlg& d, HWND) {
    HWND combo = ::GetDlgItem(d.m_hWnd, IDC_VIEWS_COMBO);
    std::vector<std::string> listed;
    for (int i = 0; i < (int)::SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) listed.push_back(dlgtest::ComboEntry(combo, i));
    EXPECT_EQ(listed, names);
    EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  });
  // A view whose name matches none (one byte longer) selects entry 0.
  View3D loose = *third;
  // The added blank makes the stored name a mere prefix of this one. A comparison that ignored the
  // length would pick entry 2 instead of falling back to entry 0.
  SetPName(loose.name, Name(third->name) + " ");
  loose.next = nullptr;
  Run(&loose, [&](CViewsHostDlg& d, HWND) {
    EXPECT_EQ(::SendMessageA(::GetDlgItem(d.m_hWnd, IDC_VIEWS_COMBO), CB_GETCURSEL, 0, 0), 0);
  });
}

// The pixels of a window's client area, in its top-level window's
// surface, that are not its background (its most common colour): the
// text of a field; -1 when there is no surface.
int TextPixels(HWND window) {
  GdiSurface surface{};
  POINT origin{0, 0};
  if (!window || !UserGetWindowSurface(window, &surface, &origin) || !surface.pixels) return -1;
  RECT outer{}, client{};
  ::GetWindowRect(window, &outer);
  ::GetClientRect(window, &client);
  POINT at{0, 0};
  ::ClientToScreen(window, &at);
  // Moves from the window's corner to that of its client area. With a border of 2 pixels, at.x -
  // outer.left is 2.
  origin.x += at.x - outer.left;
  origin.y += at.y - outer.top;
  std::map<uint32_t, int> counts;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) {
      const int sx = origin.x + x, sy = origin.y + y;
      // Parts of the field that lie outside the surface are skipped and not counted.
      if (sx < 0 || sy < 0 || sx >= surface.width || sy >= surface.height) continue;
      // The stride is in bytes and a pixel takes four: a stride of 400 makes rows of 100 pixels.
      ++counts[surface.pixels[size_t(sy) * size_t(surface.stride / 4) + size_t(sx)]];
    }
  int total = 0, most = 0;
  for (const auto& [colour, n] : counts) {
    total += n;
    most = std::max(most, n);
  }
  // With 200 pixels, 170 of them in the background colour, the answer is 30. A field of one colour
  // gives 0, and so does an empty client area.
  return total - most;
}

// Handles messages until none is left. WM_PAINT comes after other posted messages, so the paints
// caused by a choice are done when this returns.
void PumpPaints() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// Choosing another view in the host's combo repaints the page's number
// fields with the new view's values, without a click on them.
TEST_F(ViewsDialogTest, TheFieldsArePaintedAfterAnotherViewIsChosen) {
  View3D* first = EngGetViewList();
  Run(first, [&](CViewsHostDlg& d, HWND page) {
    const int count = (int)::SendMessageA(::GetDlgItem(d.m_hWnd, IDC_VIEWS_COMBO), CB_GETCOUNT, 0, 0);
    ASSERT_GE(count, 2);
    // The second round also covers the step from the last view back to the first, so the fields
    // are checked after a change in that direction too.
    for (int round = 0; round < 2; ++round)
      for (int entry = 0; entry < count; ++entry) {
        dlgtest::ChooseComboEntry(d.m_hWnd, IDC_VIEWS_COMBO, entry);
        PumpPaints();
        const bool camera = d.View() && d.View()->kind == kViewKindCamera;
        for (int id : {IDC_VIEWS_EYE_X, IDC_VIEWS_EYE_Y, IDC_VIEWS_EYE_Z, IDC_VIEWS_ANGLE_1}) {
          if (id == IDC_VIEWS_ANGLE_1 && !camera) continue;
          // The number field is a control with an edit window inside it, and the text is drawn in
          // that inner window.
          HWND edit = ::GetDlgItem(::GetDlgItem(page, id), NBX_EDIT_ID);
          ASSERT_NE(edit, nullptr) << id;
          RECT pending{};
          // No pending area alone would also hold for a field that was validated but left blank,
          // so the next check looks for drawn pixels as well.
          EXPECT_FALSE(::GetUpdateRect(edit, &pending, FALSE)) << "entry " << entry << " field " << id;
          EXPECT_GT(TextPixels(edit), 0) << "entry " << entry << " field " << id;
        }
      }
  });
}

// The 5 typed for the first view is thrown away by the choice of the second. OK then finds nothing
// pending: both views keep their eyes and no undo is recorded.
TEST_F(ViewsDialogTest, AnotherViewReloadsThePageAndDropsPendingChanges) {
  View3D* first = EngGetViewList();
  View3D* second = EngViewNext(first);
  first->display.origin = {1, 1, 1};
  second->display.origin = {9, 9, 9};
  Run(
      first,
      [&](CViewsHostDlg& d, HWND page) {
        Type(page, IDC_VIEWS_EYE_X, 5);
        EXPECT_TRUE(ApplyOn(d));
        dlgtest::ChooseComboEntry(d.m_hWnd, IDC_VIEWS_COMBO, 1);
        EXPECT_EQ(d.View(), second);
        EXPECT_FALSE(ApplyOn(d));
        EXPECT_EQ(Shown(page, IDC_VIEWS_EYE_Y), 9);
      },
      IDOK);
  EXPECT_EQ(first->display.origin.x, 1.0f);
  EXPECT_EQ(second->display.origin.x, 9.0f);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ViewsDialogTest, AComboTextNamingNoViewKeepsThePreviousView) {
  View3D* first = EngGetViewList();
  View3D* second = EngViewNext(first);
  first->display.origin = {1, 1, 1};
  Run(
      first,
      [&](CViewsHostDlg& d, HWND page) {
        Type(page, IDC_VIEWS_EYE_X, 5);
        // The second view is renamed while the dialog is open.
        SetPName(second->name, "Renamed");
        // The combo was filled when the dialog opened and still holds the old name, so the lookup
        // by text finds no view.
        dlgtest::ChooseComboEntry(d.m_hWnd, IDC_VIEWS_COMBO, 1);
        EXPECT_EQ(d.View(), first);
        EXPECT_EQ(d.Page()->m_view, first);
        EXPECT_EQ(::SendMessageA(::GetDlgItem(d.m_hWnd, IDC_VIEWS_COMBO), CB_GETCURSEL, 0, 0), 0);
        // The refused choice must not reload the page: the 5 is still pending, and OK commits it
        // to the first view with one undo record.
        EXPECT_TRUE(ApplyOn(d));
        EXPECT_EQ(d.Page()->m_changed, 1);
        EXPECT_EQ(Shown(page, IDC_VIEWS_EYE_X), 5);
      },
      IDOK);
  EXPECT_EQ(first->display.origin.x, 5.0f);
  EXPECT_EQ(UndoCount(), 1);
}

}  // namespace
