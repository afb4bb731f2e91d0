// The trackball in a dialog, driven by scripted input: geometry, drags
// with and without Ctrl, arcs and circles on the backing surface, the
// notifications, the owner's message, the numeric fields and Tab.
#include <cmath>

#include "suite/controls/ctlhooks.h"
#include "suite/controls/unitnbx.h"
#include "suite/runtime/wlib.h"
#include "tests/suite/controls/arcball/arcfix.h"

namespace arctest {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr COLORREF kArc = RGB(255, 255, 0);
constexpr COLORREF kCircle = RGB(127, 127, 0);

void ExpectVector(const ArcVector& v, double x, double y, double z, double tolerance = 1e-12) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

TEST_F(ArcballTest, EveryWindowOfTheClassGetsTheFullObject) {
  CArcballRTN* full = Ball(kFull);
  CArcballRTN* bare = Ball(kBare);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(full->m_bNumericFields);
  EXPECT_FALSE(bare->m_bNumericFields);
  EXPECT_NE(GetDlgItem(Item(kFull), ARC_ID_TOGGLE), nullptr);
  EXPECT_EQ(GetDlgItem(Item(kBare), ARC_ID_TOGGLE), nullptr);
  EXPECT_NE(GetDlgItem(Item(kBare), ARC_ID_RESET), nullptr);
  // Created enabled by the template, but no WM_ENABLE came yet.
  EXPECT_FALSE(full->m_bEnabled);
  EXPECT_EQ(CArcball::SharedUsers(), 2);
  // A second registration finds the class with its procedure.
  EXPECT_EQ(ArcballRegister(), 1);
  ExpectQuat(Rotation(), 0, 0, 0, 1, 0);
}

TEST_F(ArcballTest, RegistrationRefusesAForeignClassOfTheName) {
  // A class cannot go while windows of it exist.
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  ArcballUnregister();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = RtResourceInstance();
  wc.lpszClassName = ARCBALL_CLASS;
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(ArcballRegister(), 0);
  ArcballUnregister();
  EXPECT_GT(ArcballRegister(), 1);
}

TEST_F(ArcballTest, TheUiLibraryStartRegistersTheClass) {
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  ArcballUnregister();
  CtlConnectLibraryHooks();
  ASSERT_TRUE(WLibInit());
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(RtResourceInstance(), ARCBALL_CLASS, &wc));
  EXPECT_EQ(wc.lpfnWndProc, &ArcballWndProc);
  EXPECT_EQ(wc.style, 0x83u);
  WLibExit();
  EXPECT_FALSE(GetClassInfoA(RtResourceInstance(), ARCBALL_CLASS, &wc));
  WLibSetClassHooks(nullptr);
  ASSERT_GT(ArcballRegister(), 0);
}

TEST_F(ArcballTest, BallRadiusAndViewportFollowTheSize) {
  struct Case {
    int cx, cy, r;
  } cases[] = {{19, 40, 1}, {20, 20, 2}, {21, 50, 2}, {10, 10, 1}, {100, 100, 42}, {120, 80, 32}};
  for (const Case& c : cases) {
    Size(kBare, c.cx, c.cy);
    const ArcballViewport& v = Ball(kBare)->m_viewport;
    EXPECT_EQ(v.m_scaleX, c.r) << c.cx << "x" << c.cy;
    EXPECT_EQ(v.m_scaleY, -c.r);
    EXPECT_EQ(v.m_centreX, c.cx / 2);
    EXPECT_EQ(v.m_centreY, c.cy / 2);
  }
}

TEST_F(ArcballTest, APressBeyondTheRimStartsOnItAndTheDragWorks) {
  Size(kBare, 100, 100);
  CArcballRTN* ball = Ball(kBare);
  Press(kBare, 2, 50);
  ASSERT_TRUE(ball->m_bDragging);
  EXPECT_EQ(GetCapture(), Item(kBare));
  ExpectVector(ball->m_start, -1, 0, 0);
  EXPECT_EQ(ball->m_nAxis, 0);
  EXPECT_EQ(GetCursor(), LoadCursorA(library_, MAKEINTRESOURCEA(IDC_ARCBALL_DRAG)));
  Move(kBare, 50, 50);
  // From the left rim to the centre: a half turn about y.
  ExpectQuat(ball->m_drag, 0, 1, 0, 0);
  Release(kBare, 50, 50);
  EXPECT_FALSE(ball->m_bDragging);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetCursor(), LoadCursorA(library_, MAKEINTRESOURCEA(IDC_ARCBALL_OVER)));
  ExpectQuat(Rotation(kBare), 0, 1, 0, 0);
  const std::vector<int> codes = CodesOf(kBare);
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes.front(), ARCN_BEGINDRAG);
  // The rotation changes before the drag's end is told.
  EXPECT_EQ(codes[codes.size() - 2], ARCN_CHANGED);
  EXPECT_EQ(codes.back(), ARCN_ENDDRAG);
  for (size_t i = 1; i + 2 < codes.size(); ++i) EXPECT_EQ(codes[i], ARCN_DRAG);
}

TEST_F(ArcballTest, CtrlAtTheCentreTurnsAboutYInFifteenDegreeSteps) {
  Size(kBare, 100, 100);
  CArcballRTN* ball = Ball(kBare);
  SetFocus(Item(kBare));
  Pump();
  Key(VK_CONTROL, true);
  Press(kBare, 50, 50);
  ASSERT_TRUE(ball->m_bDragging);
  EXPECT_TRUE(ball->m_bConstrainRow);
  EXPECT_EQ(ball->m_nStartRow, 0);
  EXPECT_EQ(ball->m_nAxis, 1);
  ExpectVector(ball->m_start, 0, 0, 1);
  // dx pixels right of the centre of a radius-42 ball: the arc asin(dx/42)
  // snapped to 7.5 degrees, the rotation twice that.
  struct Case {
    int dx, steps;
  } cases[] = {{1, 0}, {3, 1}, {10, 2}, {20, 4}, {41, 10}, {-20, -4}};
  for (const Case& c : cases) {
    Move(kBare, 50 + c.dx, 50);
    const double half = c.steps * kPi / 24;
    ExpectQuat(ball->m_drag, 0, std::sin(half), 0, std::cos(half), 1e-12);
    EXPECT_EQ(ball->m_nAxis, 1) << c.dx;
  }
  Move(kBare, 50 + 20, 50);
  // The horizontal diameter (axis 1's visible half) in the half colour,
  // left of the centre where the arc does not go; the arc to the right.
  EXPECT_EQ(Pixel(kBare, 20, 50), kCircle);
  EXPECT_GT(CountColour(kBare, kArc), 10);
  Release(kBare, 70, 50);
  Key(VK_CONTROL, false);
  ExpectQuat(Rotation(kBare), 0, 0.5, 0, std::cos(kPi / 6), 1e-12);
  // The ball face after the end shows no arc.
  EXPECT_EQ(CountColour(kBare, kArc), 0);
}

TEST_F(ArcballTest, CtrlReleasedDuringAConstrainedDragFreesTheStepsButKeepsTheCircle) {
  Size(kBare, 100, 100);
  CArcballRTN* ball = Ball(kBare);
  SetFocus(Item(kBare));
  Pump();
  Key(VK_CONTROL, true);
  Press(kBare, 50, 50);
  Move(kBare, 60, 50);
  Key(VK_CONTROL, false);
  Move(kBare, 63, 41);
  // Free: the end point is where the pointer is, off the horizontal circle.
  const ArcVector free = ball->MouseOnSphere({63, 41});
  ExpectVector(ball->m_end, free.x, free.y, free.z);
  EXPECT_GT(ball->m_end.y, 0.1);
  EXPECT_TRUE(ball->m_bConstrainRow);
  EXPECT_EQ(Pixel(kBare, 20, 50), kCircle) << "the last axis's circle stays until the end";
  Release(kBare, 63, 41);
}

TEST_F(ArcballTest, APressWithoutAPictureStartsNoDrag) {
  // A window of no size: the off-screen bitmap cannot be made.
  Size(kBare, 0, 0);
  SendMessageA(Item(kBare), WM_LBUTTONDOWN, 0, MAKELPARAM(0, 0));
  EXPECT_FALSE(Ball(kBare)->m_bDragging);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(Notes().empty());
  SendMessageA(Item(kBare), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  SendMessageA(Item(kBare), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_TRUE(Notes().empty());
}

TEST_F(ArcballTest, ButtonFacesComeFromTheBitmapAndShowTheEnabledState) {
  Size(kBare, 100, 100);
  HWND reset = GetDlgItem(Item(kBare), ARC_ID_RESET);
  RECT r{};
  GetClientRect(reset, &r);
  ASSERT_GT(r.right, 4);
  auto blackPixels = [&] {
    int n = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) {
        POINT p{x, y};
        MapWindowPoints(reset, Item(kBare), &p, 1);
        if (Pixel(kBare, p.x, p.y) == RGB(0, 0, 0)) ++n;
      }
    return n;
  };
  InvalidateRect(reset, nullptr, TRUE);
  UpdateWindow(reset);
  // Disabled face (embossed) before the first WM_ENABLE: no black ring.
  const int before = blackPixels();
  ArcballEnable(Item(kBare), TRUE);
  InvalidateRect(reset, nullptr, TRUE);
  UpdateWindow(reset);
  const int after = blackPixels();
  EXPECT_GT(after, before + 5) << "the reset face's ring in black once enabled";
}

TEST_F(ArcballTest, StaticLabelsGetTheFaceColour) {
  HDC dc = GetDC(Item(kFull));
  const LRESULT brush = SendMessageA(Item(kFull), WM_CTLCOLORSTATIC, WPARAM(dc), 0);
  EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), CArcball::FaceBrush());
  EXPECT_EQ(GetBkColor(dc), CArcball::FaceColour());
  ReleaseDC(Item(kFull), dc);
}

TEST_F(ArcballTest, CtrlPressedLaterConstrainsTheStartOnlyAndDrawsNoCircle) {
  Size(kBare, 100, 100);
  CArcballRTN* ball = Ball(kBare);
  SetFocus(Item(kBare));
  Pump();
  Press(kBare, 65, 40);
  Move(kBare, 70, 45);
  const ArcVector free = ball->m_start;
  EXPECT_GT(std::fabs(ArcDot(free, CArcball::kAxes[4])), 0.05) << "the press lies on no circle";
  Notes().clear();
  Key(VK_CONTROL, true);
  EXPECT_EQ(CodesOf(kBare), std::vector<int>{ARCN_DRAG});
  EXPECT_FALSE(ball->m_bConstrainRow);
  // The nearest circle is that of axis 4; the start lies on it, snapped.
  EXPECT_EQ(ball->m_nAxis, 4);
  EXPECT_NEAR(ArcDot(ball->m_start, CArcball::kAxes[4]), 0, 1e-9);
  const ArcVector snapped = ArcSnapDirection(ball->m_start);
  ExpectVector(ball->m_start, snapped.x, snapped.y, snapped.z, 1e-12);
  // The end point is snapped, not put on a circle.
  const ArcVector end = ArcSnapDirection(ball->MouseOnSphere({70, 45}));
  ExpectVector(ball->m_end, end.x, end.y, end.z, 1e-12);
  EXPECT_EQ(CountColour(kBare, kCircle), 0);
  EXPECT_GT(CountColour(kBare, kArc), 0);

  // Auto-repeat of the held key repeats no step; the release is one.
  Key(VK_CONTROL, true);
  Key(VK_CONTROL, true);
  EXPECT_EQ(CodesOf(kBare), std::vector<int>{ARCN_DRAG});
  Key(VK_CONTROL, false);
  EXPECT_EQ(CodesOf(kBare), (std::vector<int>{ARCN_DRAG, ARCN_DRAG}));
  Release(kBare, 70, 45);
}

TEST_F(ArcballTest, ADragBackToItsStartDrawsNoArc) {
  Size(kBare, 100, 100);
  CArcballRTN* ball = Ball(kBare);
  Press(kBare, 60, 45);
  Move(kBare, 80, 62);
  EXPECT_GT(CountColour(kBare, kArc), 0);
  Move(kBare, 60, 45);
  ExpectQuat(ball->m_drag, 0, 0, 0, 1, 1e-15);
  EXPECT_EQ(CountColour(kBare, kArc), 0);
  Release(kBare, 60, 45);
  ExpectQuat(Rotation(kBare), 0, 0, 0, 1, 1e-15);
}

TEST_F(ArcballTest, OppositePointsArcAboutTheCurrentAxis) {
  Size(kBare, 100, 100);
  CArcballRTN* ball = Ball(kBare);
  Press(kBare, 2, 50);   // (-1, 0, 0) on the rim
  Move(kBare, 98, 50);   // (1, 0, 0): opposite
  // No axis in the rotation: w = -1 and the arc of pi about axis 0 (the
  // view direction) runs along the rim.
  ExpectQuat(ball->m_drag, 0, 0, 0, -1);
  EXPECT_GT(CountColour(kBare, kArc), 20);
  Release(kBare, 98, 50);
}

TEST_F(ArcballTest, TheOwnersMessageResetsSetsAndReadsWithoutRepainting) {
  HWND ball = Item(kFull);
  UpdateWindow(ball);
  Pump();
  const double set[4] = {0, 0.6, 0, 0.8};
  EXPECT_EQ(SendMessageA(ball, ARCM_ROTATION, ARCR_SET, LPARAM(set)), 1);
  EXPECT_EQ(CodesOf(kFull), std::vector<int>{ARCN_CHANGED});
  ExpectQuat(Rotation(), 0, 0.6, 0, 0.8, 0);
  // Set again: from the identity, not on top of the first.
  EXPECT_EQ(SendMessageA(ball, ARCM_ROTATION, ARCR_SET, LPARAM(set)), 1);
  ExpectQuat(Rotation(), 0, 0.6, 0, 0.8, 0);
  EXPECT_FALSE(GetUpdateRect(ball, nullptr, FALSE));
  Notes().clear();
  EXPECT_EQ(SendMessageA(ball, ARCM_ROTATION, ARCR_RESET, 0), 1);
  EXPECT_TRUE(Notes().empty());
  ExpectQuat(Rotation(), 0, 0, 0, 1, 0);
  EXPECT_FALSE(GetUpdateRect(ball, nullptr, FALSE));
  // Anything else answers 0 and changes nothing; so does a missing record.
  EXPECT_EQ(SendMessageA(ball, ARCM_ROTATION, 13, LPARAM(set)), 0);
  EXPECT_EQ(SendMessageA(ball, ARCM_ROTATION, ARCR_SET, 0), 0);
  EXPECT_EQ(SendMessageA(ball, ARCM_ROTATION, ARCR_GET, 0), 0);
  ExpectQuat(Rotation(), 0, 0, 0, 1, 0);
  EXPECT_TRUE(Notes().empty());
}

TEST_F(ArcballTest, EnableColoursTheRing) {
  Size(kBare, 100, 100);
  UpdateWindow(Item(kBare));
  Pump();
  // The top box of the ring, facing the viewer: grey before any WM_ENABLE.
  EXPECT_EQ(Pixel(kBare, 50, 24), RGB(94, 94, 94));
  EXPECT_EQ(ArcballEnable(Item(kBare), TRUE), 0);
  EXPECT_TRUE(Ball(kBare)->m_bEnabled);
  EXPECT_EQ(Pixel(kBare, 50, 24), RGB(187, 0, 0));
  ArcballEnable(Item(kBare), FALSE);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Item(kBare), ARC_ID_RESET)));
  const COLORREF h = CArcball::HighlightColour();
  EXPECT_EQ(Pixel(kBare, 50, 24), RGB((188 * GetRValue(h)) >> 8, (188 * GetGValue(h)) >> 8, (188 * GetBValue(h)) >> 8));
  EXPECT_EQ(ArcballEnable(nullptr, TRUE), 0);
}

// --- The numeric fields

class ArcballFieldsTest : public ArcballTest {
 protected:
  HWND Field(int id) { return GetDlgItem(Item(kFull), id); }
  HWND Edit(int id) { return GetDlgItem(Field(id), NBX_EDIT_ID); }
  std::string Shown(int id) {
    char text[64] = "";
    GetWindowTextA(Edit(id), text, sizeof text);
    return text;
  }
  void Retype(int id, const char* text) {
    SetFocus(Edit(id));
    Pump();
    SendMessageA(Edit(id), EM_SETSEL, 0, -1);
    Press(VK_DELETE);
    Type(text);
  }
  void Toggle() {
    SendMessageA(GetDlgItem(Item(kFull), ARC_ID_TOGGLE), BM_CLICK, 0, 0);
    Pump();
  }
};

TEST_F(ArcballFieldsTest, TheToggleSwitchesBetweenBallAndFields) {
  EXPECT_FALSE(IsWindowVisible(Field(110)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(Item(kFull), ARC_ID_RESET)));
  Toggle();
  EXPECT_TRUE(Ball(kFull)->m_bNumericView);
  for (int id : {110, 111, 112}) EXPECT_TRUE(IsWindowVisible(Field(id)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(Item(kFull), ARC_ID_RESET)));
  // A press in the numeric view starts no drag.
  Press(kFull, 5, 5);
  EXPECT_FALSE(Ball(kFull)->m_bDragging);
  Release(kFull, 5, 5);
  Toggle();
  EXPECT_FALSE(IsWindowVisible(Field(110)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(Item(kFull), ARC_ID_RESET)));
}

TEST_F(ArcballFieldsTest, TypingAHundredIsAHalfTurn) {
  Toggle();
  EXPECT_EQ(Shown(110), "0");
  Retype(110, "100");
  ExpectQuat(Rotation(), 1, 0, 0, 0, 0);
  const std::vector<int> codes = CodesOf(kFull);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), ARCN_CHANGED);
}

TEST_F(ArcballFieldsTest, ALongerEntryIsRefusedAndTheFieldsRestored) {
  Toggle();
  Retype(110, "80");
  Retype(111, "70");  // 0.64 + 0.49 = 1.13
  EXPECT_EQ(Shown(110), "80");
  EXPECT_EQ(Shown(111), "7");
  // The rotation of the last accepted entry, 80 and 7.
  ExpectQuat(Rotation(), 0.8, 0.07, 0, std::sqrt(1 - 0.64 - 0.0049), 1e-12);
}

TEST_F(ArcballFieldsTest, ANegativeWShowsAllSignsFlipped) {
  const double q[4] = {0.6, -0.48, 0, -0.64};
  SendMessageA(Item(kFull), ARCM_ROTATION, ARCR_SET, LPARAM(q));
  EXPECT_EQ(Shown(110), "-60");
  EXPECT_EQ(Shown(111), "48");
  EXPECT_EQ(Shown(112), "0");
  ExpectQuat(Rotation(), 0.6, -0.48, 0, -0.64, 0);
  SendMessageA(Item(kFull), ARCM_ROTATION, ARCR_RESET, 0);
  for (int id : {110, 111, 112}) EXPECT_EQ(Shown(id), "0");
}

TEST_F(ArcballFieldsTest, ADragWithTheFieldsHiddenUpdatesThem) {
  Size(kFull, 120, 120);
  SetFocus(Item(kFull));
  Pump();
  Key(VK_CONTROL, true);
  Press(kFull, 60, 60);
  Move(kFull, 60 + 24, 60);  // asin(24/52) = 27.5 degrees -> 30 -> 60 degrees about y
  Release(kFull, 60 + 24, 60);
  Key(VK_CONTROL, false);
  ExpectQuat(Rotation(), 0, 0.5, 0, std::cos(kPi / 6), 1e-12);
  EXPECT_EQ(Shown(110), "0");
  EXPECT_EQ(Shown(111), "50");
  EXPECT_EQ(Shown(112), "0");
}

TEST_F(ArcballFieldsTest, TheResetButtonResetsAndTells) {
  const double q[4] = {0, 0.6, 0, 0.8};
  SendMessageA(Item(kFull), ARCM_ROTATION, ARCR_SET, LPARAM(q));
  Notes().clear();
  SendMessageA(GetDlgItem(Item(kFull), ARC_ID_RESET), BM_CLICK, 0, 0);
  Pump();
  ExpectQuat(Rotation(), 0, 0, 0, 1, 0);
  EXPECT_EQ(CodesOf(kFull), std::vector<int>{ARCN_CHANGED});
  EXPECT_EQ(Shown(111), "0");
}

// --- Tab

TEST_F(ArcballFieldsTest, TabRunsResetToggleThenOut) {
  HWND reset = GetDlgItem(Item(kFull), ARC_ID_RESET), toggle = GetDlgItem(Item(kFull), ARC_ID_TOGGLE);
  HWND bareReset = GetDlgItem(Item(kBare), ARC_ID_RESET);
  SetFocus(Item(kEdit));
  Pump();
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), reset);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), toggle);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), bareReset);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(IDOK));
  // Backwards: each trackball is entered at its last tab stop.
  Key(VK_SHIFT, true);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), bareReset);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), toggle);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), reset);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kEdit));
  Key(VK_SHIFT, false);
}

TEST_F(ArcballFieldsTest, TabInTheNumericViewRunsTheFieldsThenToggleThenOut) {
  Toggle();
  SetFocus(Item(kEdit));
  Pump();
  for (int id : {110, 111, 112}) {
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), Edit(id)) << id;
  }
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(Item(kFull), ARC_ID_TOGGLE));
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(Item(kBare), ARC_ID_RESET));
}

TEST_F(ArcballTest, DestroyedMidDragLeavesNoCaptureOrPicture) {
  Size(kBare, 100, 100);
  Press(kBare, 60, 45);
  Move(kBare, 70, 50);
  ASSERT_EQ(GetCapture(), Item(kBare));
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(CArcball::SharedUsers(), 0);
  HeadlessMouseUp(0, 0);
  Pump();
}

}  // namespace
}  // namespace arctest

namespace arctest {
namespace {

TEST_F(ArcballTest, ATabUnitNumBoxHandsTabToItsParent) {
  ASSERT_NE(UnitNumBoxRegister(), 0);
  auto* box = new WTabUnitNumBox;
  const RECT r{10, 130, 70, 144};
  ASSERT_TRUE(box->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, CWnd::FromHandle(dialog_), 300));
  HWND edit = GetDlgItem(box->m_hWnd, UNB_EDIT_ID);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), &box->m_edit);
  EXPECT_TRUE(SendMessageA(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB);
  // The box is the dialog's last item: Tab wraps to the first, Shift+Tab
  // goes back to OK.
  SetFocus(edit);
  Pump();
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kEdit));
  SetFocus(edit);
  Pump();
  Key(VK_SHIFT, true);
  Press(VK_TAB);
  Key(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), Item(IDOK));
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  delete box;
  UnitNumBoxUnregister();
}

}  // namespace
}  // namespace arctest
