// The render and movie settings on a started program: the context help of
// the dialog base, the settings dialog and its three pages, the compressor
// choice, the movie options, the render progress and the save options.
// Dialogs are made modeless where the test drives them directly; the modal
// ones (the compressor choice, the movie options) are scripted from the
// loop's idle hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/codecpage.h"
#include "app/dialogs/dlghlp.h"
#include "app/dialogs/framepage.h"
#include "app/dialogs/movieopts.h"
#include "app/dialogs/moviesettings.h"
#include "app/dialogs/renderpage.h"
#include "app/dialogs/renderprogress.h"
#include "app/dialogs/saveopts.h"
#include "app/edit/objrebuild.h"
#include "app/edit/vwmouse.h"
#include "app/shell/connect.h"
#include "platform/comctl/commctrl.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "mac/regions.h"
#include "engine/keys.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "render/env.h"
#include "render/view.h"
#include "scene/moviefile.h"
#include "scene/objedithooks.h"
#include "scene/movsettings.h"
#include "scene/objedithooks.h"
#include "scene/prefs.h"
#include "scene/rendercmd.h"
#include "scene/rendersetup.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/slider.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/dialogs/settings/settingsfixture.h"
#include "tests/app/shell/commands/moviefix.h"
#include "tests/support/moviereader.h"
#include "tests/support/testsupport.h"

namespace {

using settingstest::gIdleStep;
using settingstest::SettingsTest;

// ---- the settings dialog ------------------------------------------------------------

TEST_F(SettingsTest, OpensOnTheRememberedTab) {
  struct Case {
    int stored, startTab, shown;
  } cases[] = {{2, -1, 2}, {7, -1, 0}, {-3, -1, 0}, {2, 1, 1}, {0, 5, 0}};
  for (const Case& c : cases) {
    CMovieSettingsDlg::SetRememberedTab(c.stored);
    CMovieSettingsDlg* d = Open(c.startTab);
    EXPECT_EQ(TabCtrl_GetCurSel(::GetDlgItem(d->m_hWnd, IDC_MS_TABS)), c.shown) << c.stored << " " << c.startTab;
    EXPECT_EQ(CMovieSettingsDlg::RememberedTab(), c.shown);
    Close(d);
  }
}

TEST_F(SettingsTest, OkCopiesViewBitsToPreferencesAndSetsTheRangeMode) {
  // The range chosen on the page: the whole animation from 0 gives mode 2,
  // the scene range and a custom range mode 3.
  struct Case {
    int radio;
    int16_t fromZero, sceneRange;
    int32_t mode;
  } cases[] = {{IDC_FR_WHOLE, 1, 0, 2}, {IDC_FR_SCENE, 0, 1, 3}, {IDC_FR_CUSTOM, 0, 0, 3}};
  for (const Case& c : cases) {
    view_->flags |= (1u << 11) | (1u << 24);
    view_->flags &= ~(1u << 12);
    PrefsSetOptions((PrefsGetOptions() & ~((1u << 11) | (1u << 14))) | (1u << 12));
    MovSetRangeMode(1);
    CMovieSettingsDlg* d = Open();
    HWND range = d->RangePage()->m_hWnd;
    for (int id : {IDC_FR_WHOLE, IDC_FR_SCENE, IDC_FR_CUSTOM})
      ::CheckDlgButton(range, id, id == c.radio ? BST_CHECKED : BST_UNCHECKED);
    ::SendMessageA(range, WM_COMMAND, MAKEWPARAM(c.radio, BN_CLICKED), (LPARAM)::GetDlgItem(range, c.radio));
    d->OnOK();
    EXPECT_EQ((PrefsGetOptions() >> 11) & 1, 1u);
    EXPECT_EQ((PrefsGetOptions() >> 12) & 1, 0u);
    EXPECT_EQ((PrefsGetOptions() >> 14) & 1, 1u);
    EXPECT_EQ(MovGetRangeMode(), c.mode) << c.radio;
    // The preferences keep the working block.
    ViewRenderBlock kept{};
    RsReadRenderBlock(PrefsGetRenderSettings(), &kept);
    EXPECT_EQ(kept.word14, c.fromZero);
    EXPECT_EQ(kept.word112, c.sceneRange);
    EXPECT_EQ(Work().word14, c.fromZero);
    EXPECT_EQ(kept.word12, 1);
    Close(d);
  }
}

TEST_F(SettingsTest, CancelWritesNothing) {
  SetWork([](ViewRenderBlock& b) {
    b.rect[2] = 300;
    b.rect[3] = 400;
  });
  const uint32_t flags = view_->flags;
  uint8_t prefsBefore[kPrefsRenderBlockSize];
  std::memcpy(prefsBefore, PrefsGetRenderSettings(), sizeof prefsBefore);
  uint8_t workBefore[kRenderBlockStoredSize];
  ViewRenderBlock w = Work();
  RsWriteRenderBlock(&w, workBefore);
  CMovieSettingsDlg* d = Open();
  CRenderQualityPage* q = d->QualityPage();
  ::CheckDlgButton(q->m_hWnd, IDC_RQ_ANTIALIAS, BST_CHECKED);
  Type(q, IDC_RQ_WIDTH, 800);
  d->OnCancel();
  Close(d);
  ViewRenderBlock after = Work();
  uint8_t workAfter[kRenderBlockStoredSize];
  RsWriteRenderBlock(&after, workAfter);
  EXPECT_EQ(std::memcmp(workBefore, workAfter, sizeof workAfter), 0);
  EXPECT_EQ(std::memcmp(prefsBefore, PrefsGetRenderSettings(), sizeof prefsBefore), 0);
  EXPECT_EQ(view_->flags, flags);
}

// The Render menu's command: OK redraws the views with the settings kept,
// Cancel leaves them as they are drawn (nothing was changed).
TEST_F(SettingsTest, FrameCommandInvalidatesViewsAfterOkOnly) {
  ASSERT_NE(view_->invalid, nullptr);
  for (UINT end : {IDOK, IDCANCEL}) {
    SetEmptyRgn(view_->invalid);
    bool ran = false;
    gIdleStep = [end, &ran] {
      HWND active = ::GetActiveWindow();
      ran = active && ::GetDlgItem(active, IDC_MS_TABS) != nullptr;
      if (active) ::PostMessageA(active, WM_COMMAND, end, 0);
    };
    Command(32998);
    EXPECT_TRUE(ran) << end;
    EXPECT_EQ(EmptyRgn(view_->invalid) != 0, end == IDCANCEL) << end;
  }
}

// The output size sets the camera view's frame, and so where the view draws
// every object.  OK with another size redraws the view as a drawing made
// afresh would, also in a shaded view, which renders only inside the
// objects' screen boxes: those boxes were once left from the former frame,
// and the ball the bigger frame draws bigger was cut to its former box.
TEST_F(SettingsTest, OkWithAnotherOutputSizeRedrawsTheShadedCameraViewAsDrawnAfresh) {
  View3D* view = view_;
  ASSERT_EQ(view->kind, kViewKindCamera);
  ASSERT_EQ(EngGetViewList(), view);
  const int paneW = view->rect.right - view->rect.left, paneH = view->rect.bottom - view->rect.top;
  const int side = std::min(paneW, paneH) / 3;
  ASSERT_GT(side, 20);
  SetWork([side](ViewRenderBlock& b) {
    b.rect[2] = (int16_t)side;
    b.rect[3] = (int16_t)side;
  });
  Command(32786);  // View > Smooth: the top-left view drawn shaded
  ASSERT_GT(EngViewDrawMode(view), 2);
  auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = a.size() == b.size() ? 0 : a.size() + b.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  };
  const std::vector<uint32_t> empty = DrawnWhole(view);

  DisplaySettings saved;
  EngGetDisplaySettings(&saved);
  EngSetDisplaySettings(&view->display);
  SceneObject* ball = ObjCreateAtPoint(kObjSphere, 0.4f, 0.5f);
  EngRestoreDisplaySettings(&saved);
  ASSERT_NE(ball, nullptr);
  ObjSetUniformScale(ball, 0.5f);
  ASSERT_EQ(ObjRebuildMesh(ball) & 0xFFFF, 1);
  ASSERT_TRUE(EngSetKeyNow(ball));
  ASSERT_TRUE(gObjEditHooks.insertObject);
  ASSERT_EQ(gObjEditHooks.insertObject(ball, nullptr, 0, 0), 0);
  Pump();
  EngClearSelection();
  ASSERT_GT(differing(empty, DrawnWhole(view)), 0u);  // the ball is in the frame

  bool typed = false;
  gIdleStep = [&typed, side] {
    HWND active = ::GetActiveWindow();
    auto* dialog = dynamic_cast<CMovieSettingsDlg*>(CWnd::FromHandlePermanent(active));
    CRenderQualityPage* q = dialog ? dialog->QualityPage() : nullptr;
    if (q && q->m_hWnd) {
      ::CheckDlgButton(q->m_hWnd, IDC_RQ_KEEP, BST_UNCHECKED);
      Type(q, IDC_RQ_WIDTH, 2 * side);
      Type(q, IDC_RQ_HEIGHT, 2 * side);
      typed = true;
    }
    if (active) ::PostMessageA(active, WM_COMMAND, IDOK, 0);
  };
  Command(32998);
  ASSERT_TRUE(typed);
  ASSERT_EQ(Work().rect[3], 2 * side);
  const std::vector<uint32_t> afterOk = DrawnWhole(view);

  EngRedrawObjectInView(view, EngGetSceneRoot());
  EXPECT_EQ(differing(afterOk, DrawnWhole(view)), 0u);
}

// Edges on the quality page reaches the render: a wireframe still of a cube
// on a white background has black edges with the box checked and the
// cube's own colour without it (the box once only set the view's flag, which
// the render then overwrote from the output settings).
TEST_F(SettingsTest, EdgesTurnAWireframeStillsLinesBlackOnALightBackground) {
  testsupport::ScratchDir dir;
  const std::string path = dir.file("edges.avi");
  cmdtest::MakeOneFrameMoviesAt(path);
  SetWork([](ViewRenderBlock& b) {
    b.rect[2] = 120;
    b.rect[3] = 160;
    b.depth = 32;
  });
  const FloatColor white{1.0f, 1.0f, 1.0f};
  EnvSetFogColour(&white);
  DisplaySettings saved;
  EngGetDisplaySettings(&saved);
  EngSetDisplaySettings(&view_->display);
  SceneObject* cube = ObjCreateAtPoint(kObjCube, 0.5f, 0.5f);
  EngRestoreDisplaySettings(&saved);
  ASSERT_NE(cube, nullptr);
  ObjSetUniformScale(cube, 1.0f);
  ASSERT_EQ(ObjRebuildMesh(cube) & 0xFFFF, 1);
  ASSERT_TRUE(EngSetKeyNow(cube));
  ASSERT_NE(gObjEditHooks.insertObject, nullptr);
  ASSERT_EQ(gObjEditHooks.insertObject(cube, nullptr, 0, 0), 0);
  Pump();

  for (bool edges : {true, false}) {
    SCOPED_TRACE(edges ? "edges" : "no edges");
    bool ran = false;
    gIdleStep = [edges, &ran] {
      HWND active = ::GetActiveWindow();
      auto* d = dynamic_cast<CMovieSettingsDlg*>(CWnd::FromHandlePermanent(active));
      CRenderQualityPage* q = d ? d->QualityPage() : nullptr;
      if (q && q->m_hWnd) {
        ran = true;
        ::SendDlgItemMessageA(q->m_hWnd, IDC_RQ_QUALITY, CB_SETCURSEL, 1, 0);  // Wireframe
        ::CheckDlgButton(q->m_hWnd, IDC_RQ_FLAG16, edges ? BST_CHECKED : BST_UNCHECKED);
      }
      if (active) ::PostMessageA(active, WM_COMMAND, IDOK, 0);
    };
    Command(32998);
    ASSERT_TRUE(ran);
    std::remove(path.c_str());
    Command(32792);
    const testsupport::MovieRead movie = testsupport::ReadMovieFile(path);
    ASSERT_TRUE(movie.opened);
    ASSERT_FALSE(movie.frames.empty());
    const BITMAPINFOHEADER& f = movie.format;
    ASSERT_GE(f.biBitCount, 24);
    const int w = f.biWidth, h = f.biHeight < 0 ? -f.biHeight : f.biHeight, bytes = f.biBitCount / 8;
    const size_t stride = ((size_t)w * bytes + 3) & ~(size_t)3;
    int dark = 0, drawn = 0;
    for (int row = 0; row < h; ++row) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &movie.frames[0][(size_t)row * stride + (size_t)x * bytes];
        const int top = std::max({p[0], p[1], p[2]});
        if (top < 40) ++dark;
        if (p[0] < 200 || p[1] < 200 || p[2] < 200) ++drawn;
      }
    }
    EXPECT_GT(drawn, 20);  // the wire is in the picture
    if (edges) {
      EXPECT_GT(dark, 20);
    } else {
      EXPECT_EQ(dark, 0);
    }
  }
}

// ---- the new document's settings ------------------------------------------------------

TEST_F(SettingsTest, SyncTakesDefaultsOverlaidByThePreferences) {
  ViewRenderBlock kept{};
  RsReadRenderBlock(PrefsGetRenderSettings(), &kept);
  kept.rect[2] = 240;
  kept.rect[3] = 320;
  kept.settings.rayDepth = 5;
  kept.settings.spareCount = 9;
  kept.settings.antialias = 1;
  kept.outputMode = 4;
  kept.movieChoice = 2;
  kept.aviHandler = kVfwHandlerMJPG;
  kept.word12 = 0;
  RsWriteRenderBlock(&kept, PrefsGetRenderSettings());
  EXPECT_EQ(MovSyncRenderSettings(), 1);
  ViewRenderBlock b = Work();
  EXPECT_EQ(b.resolution, 72);
  EXPECT_EQ(b.word16, 15);
  EXPECT_EQ(b.word12, 1);
  EXPECT_EQ(b.rect[2], 240);
  EXPECT_EQ(b.rect[3], 320);
  EXPECT_EQ(b.aviHandler, kVfwHandlerMJPG);
  EXPECT_EQ(b.aviInterleave, kept.aviInterleave);
  EXPECT_EQ(view_->rayDepth, 5);
  EXPECT_EQ(view_->rayCount2, 9);
  EXPECT_EQ((view_->flags >> 24) & 0xF, 1u);
  EXPECT_EQ(view_->flags & 0xF, 4u);
  EXPECT_EQ(view_->outputWord, 2);
  EXPECT_EQ(AviCompressOptions()->fccHandler, kVfwHandlerMJPG);
}

TEST_F(SettingsTest, NewDocumentDefaultsOfTheBlock) {
  RenderSetupRecord* setup = RenderSettingsNew();
  ASSERT_NE(setup, nullptr);
  ViewRenderBlock b{};
  RenderSettingsFromView(setup, &b);
  RenderSettingsFree(setup);
  EXPECT_EQ(b.aviHandler, kVfwHandlerDIB);
  EXPECT_EQ(b.aviQuality, -1);
  EXPECT_EQ(b.aviKeyFrames, -1);
  EXPECT_EQ(b.aviInterleave, 1);
}

// ---- the quality page -------------------------------------------------------------------

TEST_F(SettingsTest, QualityPageOkStoresSizeQualityAndDepth) {
  SetWork([](ViewRenderBlock& b) {
    b.rect[2] = 100;
    b.rect[3] = 100;
  });
  CMovieSettingsDlg* d = Open();
  CRenderQualityPage* q = d->QualityPage();
  ::CheckDlgButton(q->m_hWnd, IDC_RQ_KEEP, BST_UNCHECKED);
  Type(q, IDC_RQ_WIDTH, 640);
  Type(q, IDC_RQ_HEIGHT, 480);
  ::SendDlgItemMessageA(q->m_hWnd, IDC_RQ_QUALITY, CB_SETCURSEL, 3, 0);
  ::SendDlgItemMessageA(q->m_hWnd, IDC_RQ_DEPTH, CB_SETCURSEL, 3, 0);
  ::CheckDlgButton(q->m_hWnd, IDC_RQ_ANTIALIAS, BST_CHECKED);
  q->OnPageOK();
  ViewRenderBlock b = Work();
  uint8_t bytes[kRenderBlockStoredSize];
  RsWriteRenderBlock(&b, bytes);
  auto i16 = [&](int at) { return (int16_t)(bytes[at] | (bytes[at + 1] << 8)); };
  EXPECT_EQ(i16(4), 480);
  EXPECT_EQ(i16(6), 640);
  EXPECT_EQ(i16(10), 4);
  EXPECT_EQ(i16(18), 32);
  EXPECT_EQ(i16(64), 2);
  EXPECT_EQ(i16(84), 1);
  EXPECT_EQ(i16(66), 1);
  EXPECT_FLOAT_EQ(b.settings.spareFactor, 0.2f);
  EXPECT_EQ((view_->flags >> 24) & 0xF, 1u);
  EXPECT_EQ(view_->flags & 0xF, 4u);
  Close(d);
}

// The depth texts follow their sliders as the user moves them: by the
// arrow keys (the slider reports each move with WM_COMMAND, as it does its
// drags; the texts once waited for a WM_HSCROLL it never sends).
TEST_F(SettingsTest, TheDepthTextsFollowTheirSlidersMovedByKeys) {
  CMovieSettingsDlg* d = Open();
  CRenderQualityPage* q = d->QualityPage();
  for (const auto& [slider, text] : {std::pair<int, int>{IDC_RQ_COUNT1, IDC_RQ_COUNT1_TEXT},
                                     std::pair<int, int>{IDC_RQ_COUNT2, IDC_RQ_COUNT2_TEXT}}) {
    SCOPED_TRACE(slider);
    HWND control = ::GetDlgItem(q->m_hWnd, slider);
    ASSERT_NE(control, nullptr);
    ::EnableWindow(control, TRUE);
    const int before = SliderGetValue(q->m_hWnd, slider);
    ::SetFocus(control);
    ::SendMessageA(control, WM_KEYDOWN, before < 15 ? VK_RIGHT : VK_LEFT, 0);
    ::SendMessageA(control, WM_KEYUP, before < 15 ? VK_RIGHT : VK_LEFT, 0);
    const int after = SliderGetValue(q->m_hWnd, slider);
    EXPECT_NE(after, before);
    char shown[16] = "";
    ::GetDlgItemTextA(q->m_hWnd, text, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), std::to_string(after));
  }
  Close(d);
}

TEST_F(SettingsTest, KeptProportionsFollowTheOtherField) {
  SetWork([](ViewRenderBlock& b) {
    b.rect[2] = 300;
    b.rect[3] = 400;
  });
  CMovieSettingsDlg* d = Open();
  CRenderQualityPage* q = d->QualityPage();
  EXPECT_DOUBLE_EQ(MsAspectRatio(), 0.75);
  ::CheckDlgButton(q->m_hWnd, IDC_RQ_KEEP, BST_CHECKED);
  Type(q, IDC_RQ_WIDTH, 640);
  EXPECT_EQ(Box(q, IDC_RQ_HEIGHT), 480);
  Type(q, IDC_RQ_HEIGHT, 481);
  EXPECT_EQ(Box(q, IDC_RQ_WIDTH), 641);
  EXPECT_EQ(q->m_width, 641);
  EXPECT_EQ(q->m_height, 481);
  Close(d);
}

// The sizes the page keeps are the ones its fields show: a kept proportion
// that takes the other side beyond the fields' 120..4096 keeps the bound
// there (not 6000, nor a size cut to 16 bits), and a value entered out of
// range is set to the bound with the numbox's box saying so, once, without
// a blank where the unit's name of a plain number would be.  While the user
// is still typing nothing is said.
TEST_F(SettingsTest, KeptSizesStayInsideTheFieldsRangeAndTheUserIsTold) {
  SetWork([](ViewRenderBlock& b) {
    b.rect[2] = 400;
    b.rect[3] = 200;
  });
  CMovieSettingsDlg* d = Open();
  CRenderQualityPage* q = d->QualityPage();
  ASSERT_DOUBLE_EQ(MsAspectRatio(), 2.0);
  ::CheckDlgButton(q->m_hWnd, IDC_RQ_KEEP, BST_CHECKED);
  HeadlessClearMessageBoxes();
  struct Case {
    int typed, other;
    double value;
    UINT code;
    int16_t width, height;
    std::vector<std::string> told;
  } cases[] = {
      // Typing 3000 into the width (not yet entered): the height's 6000 is
      // kept at 4096 without a word.
      {IDC_RQ_WIDTH, IDC_RQ_HEIGHT, 3000, kNbxEdit, 3000, 4096, {}},
      // Entered: the same, and the user is told.
      {IDC_RQ_WIDTH, IDC_RQ_HEIGHT, 3000, kNbxCommit, 3000, 4096,
       {"The value must lie between 120 and 4096; it was set to 4096."}},
      // Proportions that take the width under the least size.
      {IDC_RQ_HEIGHT, IDC_RQ_WIDTH, 200, kNbxCommit, 120, 200,
       {"The value must lie between 120 and 4096; it was set to 120."}},
      // A value entered beyond the range is set to the bound, told once.
      {IDC_RQ_WIDTH, IDC_RQ_HEIGHT, 30000, kNbxCommit, 4096, 4096,
       {"The value must lie between 120 and 4096; it was set to 4096."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    HeadlessClearMessageBoxes();
    NbxSetValue(q->m_hWnd, c.typed, c.value, UNIT_NUMBER);
    Notify(q, c.typed, c.code);
    EXPECT_EQ(q->m_width, c.width);
    EXPECT_EQ(q->m_height, c.height);
    EXPECT_EQ(Box(q, IDC_RQ_WIDTH), c.width);
    EXPECT_EQ(Box(q, IDC_RQ_HEIGHT), c.height);
    std::vector<std::string> told;
    for (const HeadlessMessageBox& b : HeadlessMessageBoxes()) told.push_back(b.text);
    EXPECT_EQ(told, c.told);
  }
  q->OnPageOK();
  EXPECT_EQ(Work().rect[3], 4096);
  EXPECT_EQ(Work().rect[2], 4096);
  Close(d);
}

TEST_F(SettingsTest, DepthOutsideTheListShowsMillions) {
  for (int16_t depth : {1, 3, 32}) {
    SetWork([&](ViewRenderBlock& b) { b.depth = depth; });
    CMovieSettingsDlg* d = Open();
    EXPECT_EQ(::SendDlgItemMessageA(d->QualityPage()->m_hWnd, IDC_RQ_DEPTH, CB_GETCURSEL, 0, 0), 3) << depth;
    Close(d);
  }
  EXPECT_EQ(MsDepthToListIndex(16) - 2, 2);
}

TEST_F(SettingsTest, AspectRatioIsOnlyTakenFromPositiveSides) {
  MsTakeAspectRatio(50, 100);
  EXPECT_DOUBLE_EQ(MsAspectRatio(), 0.5);
  MsTakeAspectRatio(50, 0);
  EXPECT_DOUBLE_EQ(MsAspectRatio(), 0.5);
  MsTakeAspectRatio(0, 100);
  EXPECT_DOUBLE_EQ(MsAspectRatio(), 0.5);
  MsTakeAspectRatio(-3, -4);
  EXPECT_DOUBLE_EQ(MsAspectRatio(), 0.5);
}

// ---- the range page ----------------------------------------------------------------------

TEST_F(SettingsTest, FrameNumbersFromTimes) {
  struct Case {
    double fps, t;
    int frame;
  } cases[] = {{15, 2.0, 31}, {15, 4.0, 61}, {30, 2.0, 61}, {30, 4.0, 121}, {15, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(MsFrameFromTime(c.fps, c.t), c.frame) << c.fps << " " << c.t;
  EXPECT_DOUBLE_EQ(MsTimeFromFrame(15, 31), 2.0);
  EXPECT_DOUBLE_EQ(MsTimeFromFrame(15, 0), 0.0);
}

TEST_F(SettingsTest, RateChangeRenumbersTheCustomRange) {
  EngSetFrameRate(15);
  SetWork([](ViewRenderBlock& b) {
    b.word14 = 0;
    b.word112 = 0;
    b.word16 = 15;
    b.startTime = 2.0f;
    b.endTime = 4.0f;
  });
  CMovieSettingsDlg* d = Open();
  CFrameRangePage* r = d->RangePage();
  EXPECT_EQ(r->m_mode, 3);
  EXPECT_EQ(Box(r, IDC_FR_START), 31);
  EXPECT_EQ(Box(r, IDC_FR_END), 61);
  Type(r, IDC_FR_RATE, 30);
  EXPECT_EQ(Box(r, IDC_FR_START), 61);
  EXPECT_EQ(Box(r, IDC_FR_END), 121);
  EXPECT_FLOAT_EQ(r->m_start, 2.0f);
  EXPECT_FLOAT_EQ(r->m_end, 4.0f);
  r->OnPageOK();
  EXPECT_EQ(EngGetFrameRate(), 30);
  EXPECT_EQ(Work().word16, 30);
  EXPECT_FLOAT_EQ(Work().startTime, 2.0f);
  EXPECT_FLOAT_EQ(Work().endTime, 4.0f);
  Close(d);
}

TEST_F(SettingsTest, StoredSceneRangeOpensInModeTwoAndKeepsItsFields) {
  EngSetFrameRate(15);
  SetWork([](ViewRenderBlock& b) {
    b.word14 = 0;
    b.word112 = 1;
    b.word16 = 15;
    b.startTime = 2.0f;
    b.endTime = 4.0f;
  });
  CMovieSettingsDlg* d = Open();
  CFrameRangePage* r = d->RangePage();
  EXPECT_EQ(r->m_mode, 2);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(r->m_hWnd, IDC_FR_START)));
  Type(r, IDC_FR_RATE, 30);
  EXPECT_EQ(Box(r, IDC_FR_START), 31);
  EXPECT_EQ(Box(r, IDC_FR_END), 61);
  r->OnPageOK();
  EXPECT_FLOAT_EQ(Work().startTime, std::max(0.0f, MovGetStartTime()));
  EXPECT_FLOAT_EQ(Work().endTime, std::max(0.0f, MovGetEndTime()));
  EXPECT_EQ(Work().word112, 1);
  Close(d);
}

TEST_F(SettingsTest, EndBeforeStartIsOneFrameAtTheEnd) {
  EngSetFrameRate(10);
  SetWork([](ViewRenderBlock& b) {
    b.word14 = 0;
    b.word112 = 0;
    b.word16 = 10;
  });
  CMovieSettingsDlg* d = Open();
  CFrameRangePage* r = d->RangePage();
  Type(r, IDC_FR_START, 50);
  Type(r, IDC_FR_END, 21);
  r->OnPageOK();
  EXPECT_FLOAT_EQ(Work().startTime, 2.0f);
  EXPECT_FLOAT_EQ(Work().endTime, 2.0f);
  EXPECT_EQ(Work().word14, 0);
  Close(d);
}

// ---- the compressor page and the chooser ------------------------------------------------------

TEST_F(SettingsTest, OutputListHoldsTheThreeChoices) {
  view_->outputWord = 2;
  CMovieSettingsDlg* d = Open();
  HWND list = ::GetDlgItem(d->CompressorPage()->m_hWnd, IDC_CP_OUTPUT);
  const UINT texts[3] = {61494, 61498, 61496};
  for (int i = 0; i < 3; ++i) {
    char text[128] = "";
    ::SendMessageA(list, CB_GETLBTEXT, i, (LPARAM)text);
    EXPECT_EQ(std::string(text), Text(texts[i]));
  }
  EXPECT_EQ(::SendMessageA(list, CB_GETCURSEL, 0, 0), 2);
  ::SendMessageA(list, CB_SETCURSEL, (WPARAM)-1, 0);
  d->CompressorPage()->OnPageOK();
  EXPECT_EQ(view_->outputWord, -1);
  EXPECT_EQ(Work().movieChoice, -1);
  Close(d);
}

// Scripts the chooser: picks Motion JPEG at quality 60 and presses OK; a
// second Compressor click while it is open is tried first.
void ChooseMotionJpeg(HWND page, int* choosersSeen) {
  gIdleStep = [page, choosersSeen] {
    HWND chooser = ICCompressorChooseWindow();
    if (!chooser) return;
    ++*choosersSeen;
    ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_CP_CHOOSE, BN_CLICKED), 0);
    ::SendDlgItemMessageA(chooser, kVfwChooseList, CB_SETCURSEL, 1, 0);
    ::SetDlgItemTextA(chooser, kVfwChooseQuality, "60");
    ::SetDlgItemTextA(chooser, kVfwChooseKey, "5");
    ::SetDlgItemTextA(chooser, kVfwChooseDataRate, "250");
    ::PostMessageA(chooser, WM_COMMAND, IDOK, 0);
  };
}

TEST_F(SettingsTest, ChosenCompressorReachesTheBlockThePreferencesAndTheWriter) {
  CMovieSettingsDlg* d = Open();
  CCompressorPage* c = d->CompressorPage();
  int seen = 0;
  ChooseMotionJpeg(c->m_hWnd, &seen);
  ::SendMessageA(c->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CP_CHOOSE, BN_CLICKED), 0);
  EXPECT_EQ(seen, 1);
  EXPECT_FALSE(CodecChooserOpen());
  d->OnOK();
  ViewRenderBlock b = Work();
  EXPECT_EQ(b.aviHandler, kVfwHandlerMJPG);
  EXPECT_EQ(b.aviQuality, 6000);
  EXPECT_EQ(b.aviKeyFrames, 5);
  EXPECT_EQ(b.aviBytesPerSecond, 250);
  EXPECT_EQ(b.aviFlags, 14);
  EXPECT_EQ(b.aviInterleave, 1);
  ViewRenderBlock kept{};
  RsReadRenderBlock(PrefsGetRenderSettings(), &kept);
  EXPECT_EQ(kept.aviHandler, kVfwHandlerMJPG);
  EXPECT_EQ(kept.aviFlags, 14);
  EXPECT_EQ(AviCompressOptions()->fccHandler, kVfwHandlerMJPG);
  EXPECT_EQ(AviCompressOptions()->fccType, streamtypeVIDEO);
  Close(d);
}

TEST_F(SettingsTest, CancelAfterAChoiceLeavesTheWorkingBlock) {
  const ViewRenderBlock before = Work();
  CMovieSettingsDlg* d = Open();
  int seen = 0;
  ChooseMotionJpeg(d->CompressorPage()->m_hWnd, &seen);
  ::SendMessageA(d->CompressorPage()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CP_CHOOSE, BN_CLICKED), 0);
  d->OnCancel();
  Close(d);
  EXPECT_EQ(Work().aviHandler, before.aviHandler);
  EXPECT_EQ(Work().aviFlags, before.aviFlags);
}

// Render and Movie Settings and the compressor chooser its Compressor...
// button opens, as a user sees them: on every page, and in the chooser, no
// control lies over another and no label is cut off.
TEST_F(SettingsTest, TheSettingsAndTheChooserShowEveryControlWholeAndApart) {
  CMovieSettingsDlg* d = Open();
  HWND tabs = ::GetDlgItem(d->m_hWnd, IDC_MS_TABS);
  for (CDialog* page : {(CDialog*)d->QualityPage(), (CDialog*)d->RangePage(), (CDialog*)d->CompressorPage()}) {
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(dlgtest::LayoutFaults(page->m_hWnd), std::vector<std::string>{});
  }
  EXPECT_EQ(dlgtest::LayoutFaults(d->m_hWnd), std::vector<std::string>{});
  std::vector<std::string> chooserFaults = {"not opened"};
  gIdleStep = [&] {
    HWND chooser = ICCompressorChooseWindow();
    if (!chooser) return;
    chooserFaults = dlgtest::LayoutFaults(chooser);
    ::PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
  };
  TabCtrl_SetCurSel(tabs, 2);
  ::SendMessageA(d->CompressorPage()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CP_CHOOSE, BN_CLICKED), 0);
  gIdleStep = nullptr;
  EXPECT_EQ(chooserFaults, std::vector<std::string>{});
  Close(d);
}

TEST_F(SettingsTest, ClosingTheSettingsWhileChoosingCancelsTheChooser) {
  const AVICOMPRESSOPTIONS before = *AviCompressOptions();
  CMovieSettingsDlg* d = Open();
  CCompressorPage* c = d->CompressorPage();
  AVICOMPRESSOPTIONS working = CodecWorkingOptions();
  gIdleStep = [d] {
    HWND chooser = ICCompressorChooseWindow();
    if (!chooser) return;
    ::SendDlgItemMessageA(chooser, kVfwChooseList, CB_SETCURSEL, 1, 0);
    d->DestroyWindow();
  };
  ::SendMessageA(c->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CP_CHOOSE, BN_CLICKED), 0);
  EXPECT_FALSE(CodecChooserOpen());
  EXPECT_EQ(ICCompressorChooseWindow(), nullptr);
  EXPECT_EQ(CodecWorkingOptions().fccHandler, working.fccHandler);
  EXPECT_EQ(AviCompressOptions()->fccHandler, before.fccHandler);
  delete d;
  CodecFreeDeferredPages();
}

TEST_F(SettingsTest, ChooserCancelReturnsFalseAndKeepsTheRecord) {
  COMPVARS vars{};
  vars.cbSize = sizeof vars;
  vars.dwFlags = ICMF_COMPVARS_VALID;
  vars.fccHandler = kVfwHandlerDIB;
  vars.lQ = 1234;
  gIdleStep = [] {
    if (HWND chooser = ICCompressorChooseWindow()) {
      ::SendDlgItemMessageA(chooser, kVfwChooseList, CB_SETCURSEL, 1, 0);
      ::PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    }
  };
  EXPECT_FALSE(ICCompressorChoose(nullptr, 3, nullptr, nullptr, &vars, nullptr));
  EXPECT_EQ(vars.fccHandler, kVfwHandlerDIB);
  EXPECT_EQ(vars.lQ, 1234);
  vars.cbSize = 12;
  EXPECT_FALSE(ICCompressorChoose(nullptr, 3, nullptr, nullptr, &vars, nullptr));
}

}  // namespace
