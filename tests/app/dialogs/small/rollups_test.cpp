// The scene frame's rollups and the floating palette's surfaces: the scene
// rollup manager's groups, the nudge buttons' press loop, the copy
// surfaces dialog and the surfaces rollup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/dialogs/copysurf.h"
#include "app/dialogs/scenerollup.h"
#include "app/dialogs/srflibhooks.h"
#include "app/dialogs/surfrollup.h"
#include "engine/selection.h"
#include "mac/appstate.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/user/resload.h"
#include "platform/user/vkeys.h"
#include "scene/objsurf.h"
#include "suite/runtime/reslib.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/support/surfacepixel.h"
#include "tests/scene/objcmd/objcmdfixture.h"

namespace {

using dlgtest::Command;
using dlgtest::Probed;

// Base fixture for the rollup and copy dialog tests: it puts the global state they share into a
// known form before each test and clears it again afterwards. The derived fixtures add their
// dialog on top of host_, the popup window that acts as parent for the rollups and dialogs. Input
// comes from headless mouse and key calls or from messages sent to the controls, and results come
// back through hooks and callbacks that write to the globals of this namespace. A derived SetUp
// calls this one first and a derived TearDown calls it last, so the host outlives the windows made
// in it.
class RollupTest : public objcmdtest::ObjCmdTest {
 protected:
  void SetUp() override {
    objcmdtest::ObjCmdTest::SetUp();
    KernelClockSetManual(true);
    AfxSetResourceHandle(module_);
    RtSetResourceInstance(module_);
    InitCommonControls();
    HeadlessClearBeeps();
    HeadlessClearInput();
    gSrfLibHooks = SrfLibHooks{};
    gSurfacesRollupHooks = SurfacesRollupHooks{};
    // The remembered target is static and outlives a dialog, so without this reset the entry
    // offered first would depend on which test ran before.
    CCopySurfaceDlg::SetRememberedTarget(-1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "RollupHost";
    // The result is not checked: registering a name that is already there fails, yet the window
    // below only needs the class to exist.
    RegisterClassA(&wc);
    ASSERT_TRUE(host_.Attach(CreateWindowExA(0, "RollupHost", "Host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                             nullptr, nullptr, nullptr)));
  }
  void TearDown() override {
    // Takes back the flag set by the busy test, even when that test stops at a failed assertion,
    // so that the next test is not refused its actions.
    TbSetModeFlags(1, 0);
    gSrfLibHooks = SrfLibHooks{};
    gSurfacesRollupHooks = SurfacesRollupHooks{};
    HeadlessClearInput();
    host_.DestroyWindow();
    // The resource handles are dropped only after the host window is gone and before the base
    // fixture tears down the rest.
    RtSetResourceInstance(nullptr);
    AfxSetResourceHandle(nullptr);
    KernelClockSetManual(false);
    objcmdtest::ObjCmdTest::TearDown();
  }
  // Dispatches until the queue is empty, including messages that are posted while it runs, and
  // returns without waiting for new ones.
  static void Pump() {
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageA(&m);
    }
  }
  // Makes a surface with a length-prefixed name: "Red" becomes the byte 3 followed by R, e, d,
  // with no terminator. The length has to fit one byte, so names stay at 255 characters or fewer.
  // The surface is not yet in the scene's chain; the caller adds it or disposes of it.
  static Surface NewSurface(const char* name) {
    Surface s = EngNewSurface();
    EngInitSurface(s, 0);
    Str255 n;
    n[0] = (unsigned char)std::strlen(name);
    std::memcpy(n + 1, name, n[0]);
    EngSetSurfaceName(s, n);
    return s;
  }
  CWnd host_;
};

// --- Scene rollup manager ---------------------------------------------------------

TEST_F(RollupTest, TheManagerMakesOnlyTheMissingGroups) {
  CSceneRollupManager manager(&host_);
  ASSERT_TRUE(manager.MakeGroups());
  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    WGroup* g = manager.FindGroup(id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_nCaptionStringId, 0);
    EXPECT_TRUE(g->m_bCollapsed);
    EXPECT_TRUE(g->m_bDocked);
    EXPECT_EQ(g->m_nOption2, 0);
    EXPECT_EQ(g->m_nOption1, 1);
    EXPECT_EQ(g->m_nSide, 2);
  }
  WGroup* first = manager.FindGroup(1);
  // Both sides are counted together, so a duplicate would show whichever side it landed on.
  const INT_PTR groups = manager.m_leftGroups.GetSize() + manager.m_rightGroups.GetSize();
  EXPECT_EQ(groups, 2);
  // Setting the menu ids has to leave the groups as they are: the same number, and the same object
  // for group 1.
  manager.SetMenuIds(100, 0);
  EXPECT_EQ(manager.m_leftGroups.GetSize() + manager.m_rightGroups.GetSize(), groups);
  EXPECT_EQ(manager.FindGroup(1), first);
  // One missing group alone is made again.
  WGroup* second = manager.FindGroup(2);
  // Removing a group leaves the object alive, so the test deletes it. The new group 2 is only
  // checked for being there: comparing it with the old pointer would prove nothing, since the
  // allocator may reuse the address.
  manager.RemoveGroup(second);
  delete second;
  manager.MakeGroups();
  EXPECT_NE(manager.FindGroup(2), nullptr);
  EXPECT_EQ(manager.FindGroup(1), first);
}

// Declared early because the next test needs their addresses to compare; the bodies follow Record,
// which they call.
void First(int32_t dx, int32_t dy, int32_t phase);
void Second(int32_t dx, int32_t dy, int32_t phase);

TEST_F(RollupTest, TheToolRollupsOfTheSceneAndTheWorkshop) {
  CSceneRollupManager manager(&host_);
  manager.MakeGroups();
  // Both rollups are built from template 261, so what tells them apart here is their id, their
  // group and the callbacks they carry.
  CToolRollup* scene = SceneMakeToolRollup(&manager);
  ASSERT_NE(scene, nullptr);
  WGroup* group = nullptr;
  EXPECT_EQ(manager.FindRollup(kSceneToolRollupId, &group), scene);
  EXPECT_EQ(group, manager.FindGroup(kSceneRollupGroupTools));
  EXPECT_EQ(scene->m_nTemplateId, 261);
  EXPECT_EQ(scene->m_nCommandId, kSceneToolRollupCommand);
  CToolRollup* shop = ShopMakeToolRollup(&manager, First, Second);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(manager.FindRollup(kShopToolRollupId, &group), shop);
  ASSERT_EQ(group, manager.FindGroup(kShopRollupGroup));
  // The workshop's group sits on side 1, while groups 1 and 2 made by MakeGroups have side 2.
  EXPECT_EQ(group->m_nSide, 1);
  EXPECT_EQ(shop->m_nTemplateId, 261);
  EXPECT_EQ(shop->First(), &First);
  EXPECT_EQ(shop->Second(), &Second);
}

// --- Nudge buttons ------------------------------------------------------------------

struct Call {
  // Tells which callback ran: 1 for First, 2 for Second.
  int which;
  // Phase 0 opens a press, 2 is a step and 1 closes the press. The opening and closing calls carry
  // zero distances.
  int32_t dx, dy, phase;
  // Lets EXPECT_EQ compare whole calls, so a wrong callback, distance or phase fails the same
  // check.
  bool operator==(const Call& o) const {
    return which == o.which && dx == o.dx && dy == o.dy && phase == o.phase;
  }
};
// Global because the rollup takes plain function pointers, which cannot carry a pointer to the
// fixture.
std::vector<Call> gCalls;
// Screen position of the held button's centre, set by Hold and used by Record for the release.
POINT gReleaseAt{0, 0};
// Number of steps after which Record lets the button go. More steps may still arrive before the
// release is noticed, so the tests take this as a minimum.
constexpr int kSteps = 3;

// Logs the call and, on the third step, releases the mouse from inside the callback, since Hold is
// still in its Pump at that time. The test for phase 2 keeps the closing call from releasing
// again: after begin, step, step, step the count is 3 and the button goes up, and at the end call
// it is still 3 but the phase is 1. Comparing with == rather than >= keeps a fourth step from
// sending a second release.
void Record(int which, int32_t dx, int32_t dy, int32_t phase) {
  gCalls.push_back(Call{which, dx, dy, phase});
  int steps = 0;
  for (const Call& c : gCalls) steps += c.phase == 2;
  if (phase == 2 && steps == kSteps) HeadlessMouseUp(gReleaseAt.x, gReleaseAt.y);
}
void First(int32_t dx, int32_t dy, int32_t phase) { Record(1, dx, dy, phase); }
void Second(int32_t dx, int32_t dy, int32_t phase) { Record(2, dx, dy, phase); }

// Puts a scene tool rollup on the host with First and Second as its callbacks, so that each nudge
// ends up in gCalls.
class NudgeTest : public RollupTest {
 protected:
  void SetUp() override {
    RollupTest::SetUp();
    gCalls.clear();
    rollup_ = new CToolRollup(First, Second, nullptr, kSceneToolRollupId, kSceneToolRollupId,
                              kSceneToolRollupCommand, 0, 0, FALSE, FALSE);
    ASSERT_TRUE(rollup_->Create(IDD_TOOL_ROLLUP, &host_));
    rollup_->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // The window goes before the object that wraps it. The handle is null when Create failed, and
    // TearDown runs in that case too.
    if (rollup_->m_hWnd) rollup_->DestroyWindow();
    delete rollup_;
    RollupTest::TearDown();
  }
  // Holds the button down for three passes with the modifier keys.
  std::vector<Call> Hold(int id, std::vector<UINT> keys) {
    // Record counts the steps in gCalls, so a second Hold in the same test has to start from an
    // empty list. With the old calls left in, the count would already be past kSteps and the
    // release would never be sent.
    gCalls.clear();
    HWND button = ::GetDlgItem(rollup_->m_hWnd, id);
    RECT r{};
    ::GetWindowRect(button, &r);
    gReleaseAt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The modifiers go down before the mouse so that the first step already sees them.
    for (UINT k : keys) HeadlessKeyDown(k);
    HeadlessMouseDown(gReleaseAt.x, gReleaseAt.y);
    // The whole press plays out here: the callbacks fill gCalls and Record supplies the mouse
    // release.
    Pump();
    // Keys are let go only after the press is over, so all its steps see the same modifiers and
    // the next Hold starts with none.
    for (UINT k : keys) HeadlessKeyUp(k);
    Pump();
    return gCalls;
  }
  CToolRollup* rollup_ = nullptr;
};

TEST_F(NudgeTest, HoldingTheUpArrowStepsBetweenBeginAndEnd) {
  // Taken before the press so that the elapsed ticks can be held against the steps at the end:
  // five calls are three steps, which must have taken at least 30 ms.
  const DWORD start = GetTickCount();
  const std::vector<Call> calls = Hold(IDC_NUDGE_UP, {});
  // Steps until the release is seen, framed by one begin and one end.
  ASSERT_GE(calls.size(), (size_t)kSteps + 2);
  // With no modifier a step is 2 units, and up is negative y. The opening call moves nothing.
  EXPECT_EQ(calls.front(), (Call{1, 0, 0, 0}));
  for (size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i], (Call{1, 0, -2, 2})) << i;
  EXPECT_EQ(calls.back(), (Call{1, 0, 0, 1}));
  // Each pass waits on the clock instead of spinning.
  EXPECT_GE(GetTickCount() - start, (DWORD)(10 * (calls.size() - 2)));
  // The press must give the mouse capture back, or later clicks would still go to the button.
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(NudgeTest, ModifiersChangeTheStep) {
  struct Case {
    int id;
    std::vector<UINT> keys;
    Call step;
  };
  // Shift makes a step of 3, Control a step of 1 and no key a step of 2; with both held Shift
  // wins. The direction sets the sign and the axis, and the buttons whose id ends in _B report
  // through Second instead of First.
  const Case cases[] = {{IDC_NUDGE_RIGHT, {VK_SHIFT}, {1, 3, 0, 2}},
                        {IDC_NUDGE_RIGHT, {VK_CONTROL}, {1, 1, 0, 2}},
                        {IDC_NUDGE_RIGHT, {VK_SHIFT, VK_CONTROL}, {1, 3, 0, 2}},
                        {IDC_NUDGE_LEFT_B, {VK_SHIFT}, {2, -3, 0, 2}},
                        {IDC_NUDGE_DOWN, {VK_CONTROL}, {1, 0, 1, 2}},
                        {IDC_NUDGE_RIGHT_B, {}, {2, 2, 0, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<Call> calls = Hold(c.id, c.keys);
    ASSERT_GE(calls.size(), (size_t)kSteps + 2);
    EXPECT_EQ(calls[0], (Call{c.step.which, 0, 0, 0}));
    // Skips the first and last call, which are the begin and the end: of five calls, 1 to 3 are
    // compared.
    for (size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i], c.step) << i;
    EXPECT_EQ(calls.back(), (Call{c.step.which, 0, 0, 1}));
  }
}

// The pixels of a bitmap of the resource library, top row first, as
// COLORREFs; empty when it is missing.
std::vector<COLORREF> BitmapPixels(UINT id, int* width, int* height) {
  HBITMAP bitmap = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
  BITMAP bm{};
  // The caller's width and height are left alone on failure, so they start at 0 there and the
  // empty result is what has to be tested.
  if (!bitmap || !::GetObjectA(bitmap, sizeof bm, &bm)) return {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  // A negative height asks GetDIBits for rows from the top down, the order in which ShownPixels
  // reads the window.
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel the rows need no padding, so width times height values hold the whole
  // picture.
  info.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> raw(size_t(bm.bmWidth) * size_t(bm.bmHeight));
  HDC dc = ::CreateCompatibleDC(nullptr);
  const int lines = ::GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), raw.data(), &info, DIB_RGB_COLORS);
  ::DeleteDC(dc);
  ::DeleteObject(bitmap);
  // GetDIBits returns the number of rows it copied; a partial copy counts as no bitmap.
  if (lines != bm.bmHeight) return {};
  std::vector<COLORREF> out;
  // The DIB value has red in the high byte and COLORREF has it in the low one, so they are
  // swapped: 0x00FF8000 gives red FF, green 80, blue 00, which is the COLORREF 0x000080FF.
  for (uint32_t p : raw) out.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  return out;
}

// What a button window shows, in the same form.
std::vector<COLORREF> ShownPixels(HWND button, int width, int height) {
  // Reads row by row from the top left, so the result can be compared directly with that of
  // BitmapPixels.
  std::vector<COLORREF> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(testsupport::ClientPixel(button, x, y));
  return out;
}

// Every button of the tool rollup is a bitmap button sized to its bitmap
// and showing it; a nudge button held down shows its pushed bitmap, which
// differs from the raised one; no two buttons look alike.
// The scene's rollup offers its three view buttons; the outline
// workshop's, whose preview has no standard views, keeps them greyed.
TEST_F(NudgeTest, OnlyTheScenesRollupOffersTheViewButtons) {
  // Built with the same template, callbacks and options as rollup_. Only the ids and the command
  // differ, so the state of the view buttons has to follow from those.
  CToolRollup shop(First, Second, nullptr, kShopToolRollupId, kShopToolRollupId, kShopToolRollupCommand, 0, 0, FALSE,
                   FALSE);
  ASSERT_TRUE(shop.Create(IDD_TOOL_ROLLUP, &host_));
  for (int id : {IDC_TOOL_PLAIN_A, IDC_TOOL_PLAIN_B, IDC_TOOL_PLAIN_C}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(rollup_->m_hWnd, id)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(shop.m_hWnd, id)));
  }
  // Closes the window while the object on the stack still exists.
  shop.DestroyWindow();
}

TEST_F(NudgeTest, ButtonsShowTheirBitmaps) {
  struct Case {
    int id;
    UINT normal, pushed;  // pushed 0: a plain button
  };
  const Case cases[] = {{IDC_NUDGE_UP, 263, 268},     {IDC_NUDGE_RIGHT_B, 267, 269}, {IDC_NUDGE_RIGHT, 262, 271},
                        {IDC_NUDGE_LEFT_B, 266, 270}, {IDC_NUDGE_DOWN, 264, 273},    {IDC_NUDGE_LEFT, 265, 272},
                        {IDC_TOOL_PLAIN_A, 285, 0},   {IDC_TOOL_PLAIN_B, 283, 0},    {IDC_TOOL_PLAIN_C, 284, 0}};
  // Holds the raised pictures checked so far; each new one is compared with all of them.
  std::vector<std::vector<COLORREF>> seen;
  // The rollup where the host's surface holds its pixels.
  ::SetWindowPos(rollup_->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HWND button = ::GetDlgItem(rollup_->m_hWnd, c.id);
    ASSERT_NE(button, nullptr);
    // FromHandlePermanent returns only an object already attached to the window and never makes a
    // temporary one, so a result shows that the rollup really wrapped this control.
    CWnd* object = CWnd::FromHandlePermanent(button);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CBitmapButton)));
    int w = 0, h = 0;
    const std::vector<COLORREF> normal = BitmapPixels(c.normal, &w, &h);
    ASSERT_FALSE(normal.empty()) << "bitmap " << c.normal;
    RECT r{};
    ::GetClientRect(button, &r);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    EXPECT_EQ(r.right, w);
    EXPECT_EQ(r.bottom, h);
    ::InvalidateRect(button, nullptr, TRUE);
    ::UpdateWindow(button);
    EXPECT_EQ(ShownPixels(button, w, h), normal);
    for (const std::vector<COLORREF>& other : seen) EXPECT_NE(normal, other);
    seen.push_back(normal);
    // The plain buttons have no second bitmap to compare.
    if (!c.pushed) continue;
    int pw = 0, ph = 0;
    const std::vector<COLORREF> pushed = BitmapPixels(c.pushed, &pw, &ph);
    // Both pictures must have one size, because the window is read with the raised bitmap's width
    // and height below.
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    EXPECT_NE(pushed, normal);
    ::SendMessageA(button, BM_SETSTATE, TRUE, 0);
    ::UpdateWindow(button);
    // BM_SETSTATE sets the highlight alone, without a mouse press, so the pushed look can be read
    // with no release to arrange.
    EXPECT_EQ(ShownPixels(button, w, h), pushed);
    ::SendMessageA(button, BM_SETSTATE, FALSE, 0);
    ::UpdateWindow(button);
    EXPECT_EQ(ShownPixels(button, w, h), normal);
  }
}

// --- Copy surfaces -----------------------------------------------------------------

struct CopyCall {
  // Kept as strings, because the pointers handed to the hook need not outlive the call.
  std::string source, target;
  int calls = 0;
};
CopyCall gCopy;

class CopySurfacesTest : public RollupTest {
 protected:
  void SetUp() override {
    RollupTest::SetUp();
    gCopy = CopyCall{};
    // Stands in for the real copy and records what it was asked. The lambda captures nothing, so
    // it writes to the global gCopy.
    gSrfLibHooks.copySurfaces = [](HWND, HWND, Surface, const char* source, const char* target) -> int32_t {
      ++gCopy.calls;
      gCopy.source = source;
      gCopy.target = target;
      return 1;
    };
    // A child of host_, so it is destroyed along with it. Without CBS_SORT the entries keep the
    // order in which Fill adds them, and the scene stays at entry 0.
    combo_ = ::CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, host_.m_hWnd, nullptr,
                               nullptr, nullptr);
    scene_ = scenetest::LoadedText(IDS_COPY_SCENE);
  }
  // Replaces the combo's content; the selected entry is the source from which the dialog will
  // copy.
  void Fill(const std::vector<std::string>& entries, int selected) {
    ::SendMessageA(combo_, CB_RESETCONTENT, 0, 0);
    for (const std::string& e : entries) ::SendMessageA(combo_, CB_ADDSTRING, 0, (LPARAM)e.c_str());
    ::SendMessageA(combo_, CB_SETCURSEL, (WPARAM)selected, 0);
  }
  // Runs the dialog: the targets listed and the one selected at the start;
  // `pick` chosen (-1: the one offered), then OK.
  int Run(std::vector<std::string>* listed, int* offered, int pick = -1) {
    Probed<CCopySurfaceDlg> dialog(combo_, nullptr, nullptr, &host_);
    dialog.probe = [&](Probed<CCopySurfaceDlg>& d) {
      HWND list = ::GetDlgItem(d.m_hWnd, IDC_COPY_TARGETS);
      for (int i = 0; i < (int)::SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        char text[260] = "";
        ::SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        // Appends to the caller's list, which therefore has to be cleared before a second run.
        listed->push_back(text);
      }
      *offered = (int)::SendMessageA(list, LB_GETCURSEL, 0, 0);
      // LB_SETCURSEL sends no LBN_SELCHANGE, so the dialog can learn of the pick only from the
      // list's selection when OK comes.
      if (pick >= 0) ::SendMessageA(list, LB_SETCURSEL, pick, 0);
      Command(d.m_hWnd, IDOK);
    };
    return (int)dialog.DoModal();
  }
  HWND combo_ = nullptr;
  std::string scene_;
};

TEST_F(CopySurfacesTest, TheTargetsAreEveryOtherSourceAndTheSceneHasNoName) {
  // Entry 1, a.srf, is the source and is left out of the targets. That leaves the scene at 0 and
  // b.srf at 1, so picking 0 copies to the scene, which is passed as the empty name.
  Fill({scene_, "a.srf", "b.srf"}, 1);
  std::vector<std::string> listed;
  int offered = -1;
  EXPECT_EQ(Run(&listed, &offered, 0), IDOK);
  EXPECT_EQ(listed, (std::vector<std::string>{scene_, "b.srf"}));
  EXPECT_EQ(offered, 0);
  EXPECT_EQ(gCopy.source, "a.srf");
  EXPECT_EQ(gCopy.target, "");
  // From the scene (entry 0) the source is the empty name.
  Fill({scene_, "a.srf", "b.srf"}, 0);
  listed.clear();
  // With the scene as source the targets are a.srf and b.srf, so pick 1 is b.srf.
  EXPECT_EQ(Run(&listed, &offered, 1), IDOK);
  EXPECT_EQ(gCopy.source, "");
  EXPECT_EQ(gCopy.target, "b.srf");
}

TEST_F(CopySurfacesTest, TheSceneAloneHasNowhereToCopyTo) {
  Fill({scene_}, 0);
  HeadlessClearMessageBoxes();
  // No probe is given, so nothing presses a button: the dialog has to show its message and cancel
  // by itself.
  Probed<CCopySurfaceDlg> dialog(combo_, nullptr, nullptr, &host_);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, scenetest::LoadedText(IDS_COPY_NOWHERE));
  EXPECT_EQ(gCopy.calls, 0);
}

TEST_F(CopySurfacesTest, TheLastTargetIsOfferedAgainWhileItIsInTheList) {
  Fill({scene_, "a.srf", "b.srf", "c.srf"}, 0);
  std::vector<std::string> listed;
  int offered = -1;
  ASSERT_EQ(Run(&listed, &offered, 2), IDOK);
  EXPECT_EQ(gCopy.target, "c.srf");
  // What is remembered is the position in the target list, not the name: c.srf is 2 there,
  // although it is entry 3 of the combo.
  EXPECT_EQ(CCopySurfaceDlg::RememberedTarget(), 2);
  listed.clear();
  Run(&listed, &offered);
  EXPECT_EQ(offered, 2);
  EXPECT_EQ(gCopy.target, "c.srf");
  // With two targets the remembered entry equals the count: entry 0 is
  // offered, and OK still copies.
  Fill({scene_, "a.srf", "b.srf"}, 1);
  listed.clear();
  gCopy.calls = 0;
  EXPECT_EQ(Run(&listed, &offered), IDOK);
  EXPECT_EQ(offered, 0);
  EXPECT_EQ(gCopy.calls, 1);
  EXPECT_EQ(gCopy.target, "");
}

// --- Surfaces rollup -----------------------------------------------------------------

std::vector<SrfApplyRecord> gApplied;

// Opens the surfaces rollup on a scene with the surfaces Red and Blue and a selected box wearing
// Red. The apply hook only records the request, so the box keeps its surface unless a test changes
// it or removes the hook.
class SurfacesRollupTest : public RollupTest {
 protected:
  void SetUp() override {
    RollupTest::SetUp();
    gApplied.clear();
    gSurfacesRollupHooks.apply = [](SrfApplyRecord* r) -> int32_t {
      // Stores a copy, so the checks do not depend on how long the caller's record lives.
      gApplied.push_back(*r);
      return 0;
    };
    red_ = NewSurface("Red");
    blue_ = NewSurface("Blue");
    EngAddSurface(red_);
    EngAddSurface(blue_);
    box_ = Add(kObjCube, "Box");
    // Dressed and selected before the rollup is created, so the rollup finds a selected object
    // from the start.
    box_->surface = red_;
    EngClearSelection();
    EngSelectObject(box_);
    rollup_ = new CSurfacesRollup(nullptr);
    ASSERT_TRUE(rollup_->Create(IDD_SURFACES_ROLLUP, &host_));
    rollup_->ShowWindow(SW_SHOW);
    HWND combo = Combo();
    ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)"Surface libraries");
    ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)"lib.srf");
    // The combo is filled by hand: entry 0 is the scene and entry 1 the library lib.srf. Choosing
    // entry 0 fills the list with the scene's surfaces.
    ChooseLibrary(0);
  }
  void TearDown() override {
    if (rollup_->m_hWnd) rollup_->DestroyWindow();
    delete rollup_;
    RollupTest::TearDown();
  }
  HWND Combo() const { return ::GetDlgItem(rollup_->m_hWnd, IDC_SURF_LIBRARY); }
  HWND List() const { return ::GetDlgItem(rollup_->m_hWnd, IDC_SURF_LIST); }
  // Setting the selection by message sends no notification, so CBN_SELCHANGE is sent explicitly,
  // as a user's choice would do.
  void ChooseLibrary(int entry) {
    ::SendMessageA(Combo(), CB_SETCURSEL, entry, 0);
    Command(rollup_->m_hWnd, IDC_SURF_LIBRARY, CBN_SELCHANGE);
  }
  // Sends LBN_SELCHANGE for the same reason as ChooseLibrary. The rollup may answer by moving the
  // selection back, which several tests rely on.
  void Select(int item) {
    ::SendMessageA(List(), LB_SETCURSEL, item, 0);
    Command(rollup_->m_hWnd, IDC_SURF_LIST, LBN_SELCHANGE);
  }
  // The search starts after item 1, so it looks at the surfaces before the two fixed entries. It
  // gives LB_ERR, which is negative, when the name is missing.
  int ItemOf(const char* name) { return (int)::SendMessageA(List(), LB_FINDSTRINGEXACT, 1, (LPARAM)name); }
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    for (int i = 0; i < (int)::SendMessageA(List(), LB_GETCOUNT, 0, 0); ++i) {
      char text[256] = "";
      ::SendMessageA(List(), LB_GETTEXT, i, (LPARAM)text);
      out.push_back(text);
    }
    return out;
  }
  Surface red_ = nullptr, blue_ = nullptr;
  SceneObject* box_ = nullptr;
  CSurfacesRollup* rollup_ = nullptr;
};

TEST_F(SurfacesRollupTest, ItemsAreNoneInheritThenTheChain) {
  const std::vector<std::string> items = Items();
  // Two fixed entries plus Red and Blue. The check is a minimum, and the order of the two surfaces
  // is left open.
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[0], scenetest::LoadedText(IDS_SURF_NONE));
  EXPECT_EQ(items[1], scenetest::LoadedText(IDS_SURF_INHERIT));
  EXPECT_GE(ItemOf("Red"), 2);
  EXPECT_GE(ItemOf("Blue"), 2);
  EXPECT_EQ(::SendMessageA(List(), LB_GETITEMHEIGHT, 0, 0), kSurfItemHeight);
}

TEST_F(SurfacesRollupTest, ApplyHandsTheRequestForTheSelectedObject) {
  // A distinct time, so that the record is seen to take the current time.
  EngSetCurrentTime(0.5f);
  Select(ItemOf("Blue"));
  Command(rollup_->m_hWnd, IDC_SURF_APPLY);
  ASSERT_EQ(gApplied.size(), 1u);
  const SrfApplyRecord& r = gApplied[0];
  EXPECT_EQ(r.object, box_);
  EXPECT_EQ(r.newSurface, blue_);
  // The recording hook changes nothing, so the box still wears Red when the request is made.
  EXPECT_EQ(r.oldSurface, red_);
  EXPECT_EQ(r.add, 0);
  EXPECT_EQ(r.remove, 0);
  EXPECT_EQ(r.allKeys, 1);
  EXPECT_EQ(r.keyState, 4096);
  EXPECT_FLOAT_EQ(r.time, 0.5f);
  // Item 1 stands for the parent's surface; a double click applies too.
  box_->surface = kEngInheritSurface;
  Select(1);
  Command(rollup_->m_hWnd, IDC_SURF_LIST, LBN_DBLCLK);
  ASSERT_EQ(gApplied.size(), 2u);
  EXPECT_EQ(gApplied[1].newSurface, kEngInheritSurface);
}

TEST_F(SurfacesRollupTest, TheRealApplyKeepsTheOldSurfaceInTheScene) {
  // Without the hook the rollup's own apply runs, so the scene and the undo state really change.
  gSurfacesRollupHooks.apply = nullptr;
  // A second user of Red: the apply to the box must neither change this object nor drop Red from
  // the scene.
  SceneObject* other = Add(kObjCube, "Other");
  other->surface = red_;
  // Selects the box alone again after the other object is added, so that the apply cannot reach
  // that one.
  EngClearSelection();
  EngSelectObject(box_);
  Select(ItemOf("Blue"));
  Command(rollup_->m_hWnd, IDC_SURF_APPLY);
  EXPECT_EQ(box_->surface, blue_);
  EXPECT_EQ(other->surface, red_);
  bool redListed = false;
  // A Surface is a handle, a pointer to a pointer, hence the double step to reach next.
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) redListed |= s == red_;
  EXPECT_TRUE(redListed);
  EXPECT_EQ(UndoLastKind(), 36);
  UndoUndo();
  EXPECT_EQ(box_->surface, red_);
}

TEST_F(SurfacesRollupTest, LightsAndCamerasTakeNoSurface) {
  for (int16_t type : {kObjLight, kObjCamera}) {
    SCOPED_TRACE(type);
    SceneObject* o = Add(type, type == kObjLight ? "Lamp" : "Cam");
    EngClearSelection();
    EngSelectObject(o);
    Select(ItemOf("Blue"));
    Command(rollup_->m_hWnd, IDC_SURF_APPLY);
    // The list is not cleared between the two types, so it has to stay empty throughout.
    EXPECT_TRUE(gApplied.empty());
  }
}

TEST_F(SurfacesRollupTest, NoneSnapsBackWhileTheObjectHasAnOrdinarySurface) {
  Select(ItemOf("Red"));
  Select(0);
  EXPECT_EQ(::SendMessageA(List(), LB_GETCURSEL, 0, 0), ItemOf("Red"));
  // An inherited surface counts as a surface too: None still snaps back to Red. Only with a null
  // surface, below, does None stay selected.
  box_->surface = kEngInheritSurface;
  Select(0);
  EXPECT_EQ(::SendMessageA(List(), LB_GETCURSEL, 0, 0), ItemOf("Red"));
  box_->surface = nullptr;
  Select(0);
  EXPECT_EQ(::SendMessageA(List(), LB_GETCURSEL, 0, 0), 0);
}

// The surface last applied, freed since (a new scene, a library let go),
// with nothing selected: choosing an item does not read it (it did, a crash
// the random-input road found), and None is taken as for no surface.
TEST_F(SurfacesRollupTest, ASurfaceAppliedThenFreedIsNotReadAgain) {
  Select(ItemOf("Blue"));
  Command(rollup_->m_hWnd, IDC_SURF_APPLY);
  ASSERT_EQ(gApplied.size(), 1u);
  ASSERT_EQ(gApplied[0].newSurface, blue_);
  EngClearSelection();
  // Taken out of the scene's chain before it is disposed of, or the chain would keep a link to
  // freed memory.
  EngDetachSurface(blue_);
  EngDisposeSurface(blue_);
  blue_ = nullptr;
  Select(0);
  EXPECT_EQ(::SendMessageA(List(), LB_GETCURSEL, 0, 0), 0);
}

TEST_F(SurfacesRollupTest, WhileBusyEveryActionBeepsAndChangesNothing) {
  Select(ItemOf("Red"));
  TbSetModeFlags(1, 1);
  // Cleared after the first selection, so that exactly the four refused actions are counted:
  // selecting, applying, previewing and changing the library.
  HeadlessClearBeeps();
  Select(ItemOf("Blue"));
  // The refused choice is put back to the item selected before the flag was set.
  EXPECT_EQ(::SendMessageA(List(), LB_GETCURSEL, 0, 0), ItemOf("Red"));
  Command(rollup_->m_hWnd, IDC_SURF_APPLY);
  int previews = 0;
  static int* counter = &previews;
  gSrfLibHooks.openPreview = [](const char*, const char*) { ++*counter; };
  Command(rollup_->m_hWnd, IDC_SURF_PREVIEW);
  ChooseLibrary(1);
  EXPECT_EQ(::SendMessageA(Combo(), CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(gApplied.empty());
  EXPECT_EQ(previews, 0);
  ASSERT_EQ(HeadlessBeeps().size(), 4u);
  for (UINT b : HeadlessBeeps()) EXPECT_EQ(b, (UINT)MB_ICONERROR);
}

// The library's chain and the scene's copy are global because the hooks below capture nothing.
Surface gLibrary = nullptr;
Surface gCopyInScene = nullptr;

TEST_F(SurfacesRollupTest, ALibrarySurfaceIsCopiedIntoTheSceneFirst) {
  gLibrary = NewSurface("Gold");
  gSrfLibHooks.readFile = [](const char* path) -> Surface { return std::string(path) == "lib.srf" ? gLibrary : nullptr; };
  // The release hook disposes of the chain, so gLibrary dangles once it has run. The later checks
  // therefore use gCopyInScene.
  gSrfLibHooks.releaseFile = [](const char*, Surface chain) -> int32_t {
    EngDisposeSurface(chain);
    return 1;
  };
  gSrfLibHooks.copyToScene = [](const char*, Surface s) -> Surface {
    // A true copy, so that the scene's surface survives the release of the library it came from.
    gCopyInScene = EngCopySurface(s);
    EngAddSurface(gCopyInScene);
    return gCopyInScene;
  };
  ChooseLibrary(1);
  EXPECT_EQ(rollup_->LibraryName(), "lib.srf");
  EXPECT_EQ(rollup_->Flags() & 3, 3);
  // Gold is the first entry after the two fixed ones. Red is gone, because the library's surfaces
  // replace the scene's in the list.
  ASSERT_EQ(ItemOf("Gold"), 2);
  EXPECT_LT(ItemOf("Red"), 0);
  Select(2);
  Command(rollup_->m_hWnd, IDC_SURF_APPLY);
  // Applying from a library moves the rollup back to the scene: the combo returns to entry 0, the
  // list shows the scene's surfaces with the copy selected, and the request carries the copy
  // instead of the library's own surface.
  EXPECT_EQ(::SendMessageA(Combo(), CB_GETCURSEL, 0, 0), 0);
  EXPECT_GE(ItemOf("Red"), 2);
  EXPECT_EQ(::SendMessageA(List(), LB_GETCURSEL, 0, 0), ItemOf("Gold"));
  ASSERT_EQ(gApplied.size(), 1u);
  EXPECT_EQ(gApplied[0].newSurface, gCopyInScene);
  EXPECT_EQ(rollup_->LibraryName(), "");
}

TEST_F(SurfacesRollupTest, AnUnreadableLibraryEmptiesTheListAndDisablesTheButtons) {
  HeadlessClearMessageBoxes();
  // No readFile hook is set in this test, so lib.srf cannot be read and one message comes up.
  ChooseLibrary(1);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, scenetest::LoadedText(IDS_SURF_UNREADABLE));
  // Even the None and Inherit entries are gone.
  EXPECT_EQ(::SendMessageA(List(), LB_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(dlgtest::Enabled(rollup_->m_hWnd, IDC_SURF_APPLY));
  EXPECT_FALSE(dlgtest::Enabled(rollup_->m_hWnd, IDC_SURF_PREVIEW));
}

TEST_F(SurfacesRollupTest, ALongNameEndsInDotsWithinTheItem) {
  HDC dc = ::GetDC(List());
  ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  const std::string shortName = "Red";
  EXPECT_EQ(SrfFitName(dc, shortName), shortName);
  const std::string fitted = SrfFitName(dc, "An extremely long surface name");
  // Stops a shorter result here; size() - 3 would wrap round and substr would throw.
  ASSERT_GE(fitted.size(), 3u);
  EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
  SIZE size{};
  ::GetTextExtentPoint32A(dc, fitted.c_str(), (int)fitted.size(), &size);
  // The width is measured with the dots included, in the font the name was fitted with.
  EXPECT_LE(size.cx, 63);
  ::ReleaseDC(List(), dc);
}

TEST_F(SurfacesRollupTest, TheHighlightFollowsTheHighlightLessMetal) {
  struct Case {
    float highlight, metal;
    uint8_t shown;  // the highlight's grey; 0 for the surface's own colour
  };
  // Highlight less metal is -0.3, 0.9, 0.7 and 0.5 in turn. Only the last leaves the highlight in
  // the surface's own colour; the other three give a grey.
  const Case cases[] = {{0.2f, 0.5f, 255}, {0.9f, 0.0f, 255}, {0.7f, 0.0f, 242}, {0.5f, 0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highlight);
    Surface s = NewSurface("Swatch");
    // The colour's three floats lie 4 apart, in the order red, green, blue.
    EngSetChannelFloat(&(*s)->channel[0], kParamColour, 0.5f);
    EngSetChannelFloat(&(*s)->channel[0], kParamColour + 4, 0.25f);
    EngSetChannelFloat(&(*s)->channel[0], kParamColour + 8, 1.0f);
    (*s)->params.diffuse = 1.0f;
    (*s)->params.glow = 1.0f;
    (*s)->params.highlight = c.highlight;
    (*s)->params.metal = c.metal;
    uint8_t colours[6][3];
    SrfSwatchColours(s, colours);
    if (c.shown) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(colours[5][i], c.shown);
    } else {
      // With no grey expected, entry 5 has to match entry 3, the plain colour.
      EXPECT_EQ(colours[5][2], colours[3][2]);  // red of C
      EXPECT_EQ(colours[5][0], colours[3][0]);
    }
    // C itself: blue, green, red bytes of the colour times the factor.
    EXPECT_EQ(colours[3][0], 255);
    // The product is cut, not rounded: green is 0.25 * 255 = 63.75, stored as 63, and red is 0.5 *
    // 255 = 127.5, stored as 127.
    EXPECT_EQ(colours[3][1], 63);
    EXPECT_EQ(colours[3][2], 127);
    // The surface was never added to the scene's chain, so it can be disposed of directly.
    EngDisposeSurface(s);
  }
}

}  // namespace
