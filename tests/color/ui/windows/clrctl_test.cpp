// The colour control: its layout, modes with their initial colours and
// fitted widths, the entry points' component orders, what an unattached
// or state-less control does, the mouse rules of the buttons, and the
// model views drawn and edited (pixels of the backing surface).
#include <gtest/gtest.h>

#include <vector>

#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

// Drives one colour control at a time through its entry points and raw mouse messages, then checks
// the colour record, the drag state, the owner's recorded notices and the pixels. A typical test
// makes the control, sets a mode (which also resets the colour and may narrow the window), sets a
// colour, and calls Show before it reads pixels of a fresh view. Entry points find the control by
// owner_ and kId, so two live controls with this id would be ambiguous. Notices pile up in the
// shared Notes() list until a test clears it or calls Take.
constexpr int kId = 50;

class ClrCtlTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(Ui(), nullptr);
  }
  // Attaching hands the control the UI context and the display; with attach false it only exists
  // as a window. The position in the owner is fixed at (10, 10), which the centring check relies
  // on.
  HWND Make(int width = 200, int height = 150, bool attach = true) {
    HWND w = CreateWindowExA(0, CLRUI_COLORCTRL_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, width, height, owner_,
                             reinterpret_cast<HMENU>(INT_PTR(kId)), nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    if (attach) EXPECT_EQ(ClrCtlAttach(Ui(), owner_, FALSE, kId, 0, Display()), 1);
    return w;
  }
  RasterDisplay* Display() { return static_cast<RasterDisplay*>(Ui()->displayRecord); }
  void Show(HWND w) {
    UpdateWindow(w);
    Pump();
  }
  // The client pixels of a rectangle, row by row.
  std::vector<COLORREF> Area(HWND w, int left, int top, int right, int bottom) {
    std::vector<COLORREF> out;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) out.push_back(Pixel(w, x, y));
    return out;
  }
  void Press(HWND w, int x, int y, WPARAM keys = MK_LBUTTON) {
    SendMessageA(w, WM_LBUTTONDOWN, keys, MAKELPARAM(x, y));
  }
  // MAKELPARAM keeps the low 16 bits of a coordinate, so -40 arrives as 65496 and is negative
  // again only when read as a signed short.
  void Drag(HWND w, int x, int y) { SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  void Release(HWND w, int x, int y) { SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  ColourRecord Current() {
    ColourRecord c{};
    ClrCtlGetColour(owner_, kId, &c);
    return c;
  }
};

TEST_F(ClrCtlTest, TheLayoutOfA200By150Control) {
  ClrCtlLayout L;
  RECT r = {0, 0, 199, 149};
  ClrCtlComputeLayout(&L, &r);
  EXPECT_EQ(L.r, 70);
  // The cube's origin and axis ends: A1 lies 63 above O, A2 and A3 lie 65 to either side and 31
  // below. C is the corner opposite, O plus both lower offsets: x 74 - 65 + 65 = 74, y 75 + 31 +
  // 31 = 137.
  EXPECT_EQ(L.O.x, 74);
  EXPECT_EQ(L.O.y, 75);
  EXPECT_EQ(L.A1.x, 74);
  EXPECT_EQ(L.A1.y, 12);
  EXPECT_EQ(L.A2.x, 9);
  EXPECT_EQ(L.A2.y, 106);
  EXPECT_EQ(L.A3.x, 139);
  EXPECT_EQ(L.A3.y, 106);
  EXPECT_EQ(L.C.x, 74);
  EXPECT_EQ(L.C.y, 137);
  EXPECT_EQ(L.valueBar.left, 152);
  EXPECT_EQ(L.valueBar.right, 172);
  EXPECT_EQ(L.valueBar.top, 6);
  EXPECT_EQ(L.valueBar.bottom, 144);
  // The control made at that size lays itself out the same way.
  HWND w = Make();
  const ClrCtlLayout* made = ClrCtlGetLayout(w);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->width, 200);
  EXPECT_EQ(made->height, 150);
  EXPECT_EQ(made->O.y, 75);
}

TEST_F(ClrCtlTest, SmallHelpersFollowTheirFormulas) {
  EXPECT_EQ(ClrCtlDiscRadius(70, 0), 1);
  EXPECT_EQ(ClrCtlDiscRadius(70, 255), 1);
  EXPECT_EQ(ClrCtlDiscRadius(70, 127), 70);
  EXPECT_EQ(ClrCtlDiscRadius(70, 128), 70);
  RECT bar = {152, 6, 172, 144};
  // Value 0 sits on the bottom edge and 255 one pixel above the top: 144 - 255 * 139 / 255 = 5.
  // Value 128 gives 144 - 69 = 75, because the division drops the fraction of 69.77.
  for (int v : {0, 1, 128, 254, 255}) EXPECT_EQ(ClrCtlBarMarkerY(&bar, v), 144 + v * (6 - 144 - 1) / 255) << v;
  ClrCtlPoint a{10, 20}, b{265, -235};
  ClrCtlPoint p = ClrCtlLerpPoint(a, b, 51);
  EXPECT_EQ(p.x, 10 + 255 * 51 / 255);
  EXPECT_EQ(p.y, 20 - 255 * 51 / 255);
}

TEST_F(ClrCtlTest, EachModeStartsFromItsColourAndFitsTheWidth) {
  HWND w = Make();
  struct Case {
    int mode;
    int model;
    int c[4];
    int width;  // 0: unchanged
  } cases[] = {
      {1, CLR_MODEL_RGB, {0, 0, 0, 0}, 177},     {2, CLR_MODEL_CMY, {0, 0, 0, 0}, 177},
      {3, CLR_MODEL_HSB, {0, 0, 0, 0}, 177},     {5, CLR_MODEL_CMYK255, {0, 0, 0, 0}, 177},
      {6, CLR_MODEL_GREY, {0, 0, 0, 0}, 177},    {7, CLR_MODEL_PROFILE, {0, 0, 0, 0}, 177},
      {9, CLR_MODEL_YIQ, {0, 0, 0, 0}, 177},     {10, CLR_MODEL_HLS, {0, 0, 0, 0}, 177},
      {14, CLR_MODEL_REGISTRATION, {100, 100, 100, 100}, 177},
      {15, CLR_MODEL_GREY, {0, 0, 0, 0}, 177},   {8, CLR_MODEL_GREY, {0, 0, 0, 0}, 0},
      {12, CLR_MODEL_RGB, {0, 0, 0, 0}, 0},      {13, CLR_MODEL_RGB, {0, 0, 0, 0}, 0},
  };
  // The cases run on one control in this order, so the mode before leaves its width and colour
  // behind. Mode 8 after 15 must go back from 177 to the stored 200, and mode 15 after 14 must
  // drop the 100s.
  for (const Case& k : cases) {
    RECT before;
    GetWindowRect(w, &before);
    ASSERT_EQ(ClrCtlSetMode(owner_, kId, k.mode, nullptr), 1) << k.mode;
    EXPECT_EQ(ClrCtlGetMode(owner_, kId), k.mode);
    ColourRecord c = Current();
    EXPECT_EQ(c.model, k.model) << k.mode;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.c[i], k.c[i]) << k.mode << " byte " << i;
    RECT after;
    GetWindowRect(w, &after);
    EXPECT_EQ(after.right - after.left, k.width ? k.width : 200) << k.mode;
    // Centred in the stored rectangle: 200 wide from x 10 in the owner.
    POINT origin = {after.left, after.top};
    ScreenToClient(owner_, &origin);
    // At 177 wide the window moves right by (200 - 177) / 2 = 11, to x 21; at 200 it stays at 10.
    EXPECT_EQ(origin.x, 10 + (200 - (after.right - after.left)) / 2) << k.mode;
  }
  // Mode 11 answers 0 and still is the mode.
  EXPECT_EQ(ClrCtlSetMode(owner_, kId, 11, nullptr), 0);
  EXPECT_EQ(ClrCtlGetMode(owner_, kId), 11);
  EXPECT_EQ(ClrCtlSetMode(owner_, kId, 16, nullptr), 0);
  // Mode 8 takes its bar ends from the strip setup.
  ClrCtlStripSetup setup{};
  setup.colourA = RgbRec(255, 0, 0);
  setup.colourB = RgbRec(0, 0, 255);
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 8, &setup), 1);
  Show(w);
  const ClrCtlLayout* L = ClrCtlGetLayout(w);
  int x = (L->greyBar.left + L->greyBar.right) / 2;
  EXPECT_EQ(Pixel(w, x, L->greyBar.bottom), RGB(255, 0, 0));
  // The top row holds 255 (n - 1) / n of the way.
  int n = L->greyBar.bottom - L->greyBar.top + 1, v = 255 * (n - 1) / n;
  EXPECT_EQ(Pixel(w, x, L->greyBar.top), RGB(255 - 255 * v / 255, 0, 255 * v / 255));
}

TEST_F(ClrCtlTest, ComponentsGoInAndComeOutInTheTablesOrders) {
  Make();
  struct Case {
    int mode;
    int in[3];
    int out[3];
  } cases[] = {
      {1, {10, 20, 30}, {10, 20, 30}},
      {2, {40, 50, 60}, {40, 50, 60}},
      {3, {200, 100, 50}, {200, 100, 50}},
      {10, {120, 60, 200}, {120, 200, 60}},  // set: hue, lightness, saturation; get: hue, saturation, lightness
      {6, {77, 1, 2}, {77, 0, 0}},
      {7, {50, 20, 30}, {50, 20, 30}},
      {14, {1, 2, 3}, {100, 100, 100}},
  };
  // Modes with fewer components answer 0 for the rest, as grey does with 77, 0, 0, and mode 14
  // keeps its fixed 100s whatever is set, though the call still answers 1.
  for (const Case& k : cases) {
    ASSERT_EQ(ClrCtlSetMode(owner_, kId, k.mode, nullptr), 1);
    EXPECT_EQ(ClrCtlSetComponents(owner_, kId, k.in[0], k.in[1], k.in[2], TRUE), 1);
    int c1 = -1, c2 = -1, c3 = -1;
    EXPECT_EQ(ClrCtlGetComponents(owner_, kId, &c1, &c2, &c3), 1);
    EXPECT_EQ(c1, k.out[0]) << k.mode;
    EXPECT_EQ(c2, k.out[1]) << k.mode;
    EXPECT_EQ(c3, k.out[2]) << k.mode;
  }
  // The HLS record keeps lightness in byte 10 and saturation in byte 11.
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 10, nullptr), 1);
  ClrCtlSetComponents(owner_, kId, 120, 60, 200, TRUE);
  ColourRecord c = Current();
  EXPECT_EQ(c.c[2], 60);
  EXPECT_EQ(c.c[3], 200);
  // Mode 11 writes nothing.
  ClrCtlSetMode(owner_, kId, 11, nullptr);
  int c1 = -7, c2 = -7, c3 = -7;
  ClrCtlGetComponents(owner_, kId, &c1, &c2, &c3);
  EXPECT_EQ(c1, -7);
}

TEST_F(ClrCtlTest, AnUnattachedControlPaintsNothingAndOnlyStoresColours) {
  HWND w = Make(200, 150, false);
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 1, nullptr), 1);
  Show(w);
  std::vector<COLORREF> before = Area(w, 0, 0, 177, 150);
  for (COLORREF p : before) ASSERT_EQ(p, before[0]) << "no view is drawn";
  ColourRecord red = RgbRec(255, 0, 0);
  EXPECT_EQ(ClrCtlSetColour(owner_, kId, &red, TRUE, FALSE), 1);
  Show(w);
  EXPECT_EQ(Area(w, 0, 0, 177, 150), before);
  EXPECT_TRUE(SameBytes(Current(), red));
  // Clicks do nothing either.
  Press(w, 74, 75);
  EXPECT_TRUE(SameBytes(Current(), red));
}

TEST_F(ClrCtlTest, TheSameColourAgainMovesNoMarkerButIsStillAnnounced) {
  HWND w = Make();
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 1, nullptr), 1);
  ColourRecord colour = RgbRec(120, 60, 200);
  ClrCtlSetColour(owner_, kId, &colour, TRUE, TRUE);
  Show(w);
  Notes().clear();
  std::vector<COLORREF> before = Area(w, 0, 0, 177, 150);
  // The last argument FALSE lets the control announce the colour even though nothing moves, so
  // code that waits for the notice sees repeated sets too. The first call passed TRUE to stay
  // silent while the markers were placed.
  ClrCtlSetColour(owner_, kId, &colour, TRUE, FALSE);
  Pump();
  EXPECT_EQ(Area(w, 0, 0, 177, 150), before);
  std::vector<Note> notes = Take(CCN_COLOURCHANGED);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].wParam, WPARAM(kId));
  EXPECT_EQ(notes[0].lParam, 0);
  // Suppressed: no notice.
  ClrCtlSetColour(owner_, kId, &colour, TRUE, TRUE);
  Pump();
  EXPECT_TRUE(Take(CCN_COLOURCHANGED).empty());
}

TEST_F(ClrCtlTest, MarkersAreXorSoMovingAwayAndBackRestoresThePixels) {
  for (int mode : {1, 2, 5, 3, 6, 7, 9}) {
    HWND w = Make();
    ASSERT_EQ(ClrCtlSetMode(owner_, kId, mode, nullptr), 1);
    ColourRecord start = RgbRec(100, 150, 50);
    ClrCtlSetColour(owner_, kId, &start, TRUE, TRUE);
    Show(w);
    std::vector<COLORREF> before = Area(w, 0, 0, 177, 150);
    // The way back uses the record the control itself reports, so a conversion of start into the
    // mode's model cannot be what makes the pixels differ.
    ColourRecord now = Current();
    ColourRecord other = RgbRec(30, 220, 90);
    ClrCtlSetColour(owner_, kId, &other, TRUE, TRUE);
    std::vector<COLORREF> moved = Area(w, 0, 0, 177, 150);
    EXPECT_NE(moved, before) << "mode " << mode;
    ClrCtlSetColour(owner_, kId, &now, TRUE, TRUE);
    // Modes 3 and 9 are only required to change when the colour moves, not to return to the same
    // pixels.
    if (mode != 3 && mode != 9) EXPECT_EQ(Area(w, 0, 0, 177, 150), before) << "mode " << mode;
    DestroyWindow(w);
    Pump();
  }
}

TEST_F(ClrCtlTest, ColourZeroPutsEveryCubeMarkerOnTheOrigin) {
  HWND w = Make();
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 1, nullptr), 1);
  Show(w);
  // One square around O (74, 75) and no box: the pixels just outside the
  // square's corners along the axes are the faces' own.
  COLORREF corner = Pixel(w, 74 - 4, 75 - 4);
  COLORREF inside = Pixel(w, 74 - 2, 75 - 8);
  ColourRecord black = RgbRec(0, 0, 0);
  ClrCtlSetColour(owner_, kId, &black, TRUE, TRUE);
  // Grey moves the markers away from O and black brings them back, so a stray XOR left by either
  // step would change the two sampled pixels.
  ColourRecord grey = RgbRec(128, 128, 128);
  ClrCtlSetColour(owner_, kId, &grey, TRUE, TRUE);
  ClrCtlSetColour(owner_, kId, &black, TRUE, TRUE);
  EXPECT_EQ(Pixel(w, 74 - 4, 75 - 4), corner);
  EXPECT_EQ(Pixel(w, 74 - 2, 75 - 8), inside);
  // A press on O picks the axis-1 handle.
  Press(w, 74, 75);
  EXPECT_EQ(ClrCtlGetDragState(w), 1);
  Release(w, 74, 75);
}

TEST_F(ClrCtlTest, DraggingAnAxisPastItsEndsKeepsTheLimits) {
  HWND w = Make();
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 1, nullptr), 1);
  ColourRecord start = RgbRec(128, 128, 128);
  ClrCtlSetColour(owner_, kId, &start, TRUE, TRUE);
  Show(w);
  const ClrCtlLayout* L = ClrCtlGetLayout(w);
  // Axis 1 carries red, whose handle at 128 sits 128/255 of the way from O to A1; a press
  // elsewhere on a face would set colours instead of starting a drag.
  ClrCtlPoint p1 = ClrCtlLerpPoint(L->O, L->A1, 128);
  Press(w, p1.x, p1.y);
  ASSERT_EQ(ClrCtlGetDragState(w), 1);
  EXPECT_EQ(GetCapture(), w);
  // y -40 is far above A1, and the value has to stop at 255 rather than wrap in its byte; likewise
  // 149, below O, gives 0.
  Drag(w, p1.x, -40);
  EXPECT_EQ(Current().c[2], 255) << "red at the axis end";
  Drag(w, p1.x, 149);
  EXPECT_EQ(Current().c[2], 0) << "red past O";
  EXPECT_EQ(Current().c[1], 128);
  Release(w, p1.x, 149);
  EXPECT_EQ(ClrCtlGetDragState(w), 0);
  EXPECT_NE(GetCapture(), w);

  ClrCtlPoint p3 = ClrCtlLerpPoint(L->O, L->A3, 128);
  Press(w, p3.x, p3.y);
  ASSERT_EQ(ClrCtlGetDragState(w), 3);
  Drag(w, 400, p3.y);
  EXPECT_EQ(Current().c[0], 255) << "blue at the axis end";
  Drag(w, 0, p3.y);
  EXPECT_EQ(Current().c[0], 0);
  Release(w, 0, p3.y);
}

TEST_F(ClrCtlTest, APressOnAFaceSetsItsTwoComponentsAndClearsTheThird) {
  HWND w = Make();
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 1, nullptr), 1);
  ColourRecord start = RgbRec(0, 0, 200);
  ClrCtlSetColour(owner_, kId, &start, TRUE, TRUE);
  Show(w);
  // A point on face 12 halfway along both axes.
  const ClrCtlLayout* L = ClrCtlGetLayout(w);
  // With the points of the layout test this is x 74 - 32 = 42 and y 75 - 31 + 15 = 59. Half of
  // each axis gives about 127 for red and green, and blue falls from 200 to 0.
  int x = L->O.x + (L->A2.x - L->O.x) / 2, y = L->O.y + (L->A1.y - L->O.y) / 2 + (L->A2.y - L->O.y) / 2;
  Press(w, x, y);
  EXPECT_EQ(ClrCtlGetDragState(w), 0) << "a face press starts no drag";
  ColourRecord c = Current();
  EXPECT_NEAR(c.c[2], 127, 3);
  EXPECT_NEAR(c.c[1], 127, 3);
  EXPECT_EQ(c.c[0], 0);
  // The face shows that colour under the pointer.
  COLORREF p = Pixel(w, x + 3, y + 3);
  EXPECT_NEAR(GetRValue(p), 127, 25);
  EXPECT_NEAR(GetGValue(p), 127, 25);
  EXPECT_EQ(GetBValue(p), 0);
}

TEST_F(ClrCtlTest, TheHsbTriangleAndRingShowTheirColours) {
  HWND w = Make();
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 3, nullptr), 1);
  ColourRecord red = RgbRec(255, 0, 0);
  ClrCtlSetColour(owner_, kId, &red, TRUE, TRUE);
  Show(w);
  const ClrCtlLayout* L = ClrCtlGetLayout(w);
  int left = L->tx - L->t, bottom = L->ty + L->t - 1, d = 2 * L->t;
  // Pure hue at the lower left, white at the upper left, black at the
  // lower right (one pixel in, away from the marker).
  ClrCtlSetComponents(owner_, kId, 0, 128, 128, TRUE);
  Show(w);
  EXPECT_EQ(Pixel(w, left, bottom), RGB(255, 0, 0));
  COLORREF top = Pixel(w, left, bottom - d + 1);
  EXPECT_GE(GetRValue(top), 250);
  EXPECT_GE(GetGValue(top), 240);
  EXPECT_GE(GetBValue(top), 240);
  COLORREF right = Pixel(w, left + d - 1, bottom);
  EXPECT_LE(GetRValue(right), 10);
  EXPECT_LE(GetGValue(right), 10);
  // Hue 0 lies right of the ring's centre, 90 above it.
  COLORREF east = Pixel(w, L->hx + L->ringR - 1, L->hy);
  EXPECT_EQ(east, RGB(255, 0, 0));
  COLORREF north = Pixel(w, L->hx, L->hy - L->ringR + 1);
  EXPECT_GT(GetGValue(north), 200);  // hue 90: yellow-green
  EXPECT_LT(GetBValue(north), 30);

  // A press in the ring's inner part changes nothing; one just inside the
  // ring changes only the hue.
  ColourRecord before = Current();
  Press(w, L->hx + 1, L->hy);
  EXPECT_TRUE(SameBytes(Current(), before));
  EXPECT_EQ(ClrCtlGetDragState(w), 0);
  // Straight above the centre is hue 90, and two pixels inside the outer radius the press lands on
  // the ring.
  Press(w, L->hx, L->hy - (L->ringR - 2));
  ColourRecord after = Current();
  EXPECT_EQ(ClrGetShort(&after, 0), 90);
  EXPECT_EQ(after.c[2], before.c[2]);
  EXPECT_EQ(after.c[3], before.c[3]);
  // Drag state numbers depend on the mode: 3 is the hue ring here but axis 3 in mode 1.
  EXPECT_EQ(ClrCtlGetDragState(w), 3);
  Release(w, L->hx, L->hy - (L->ringR - 2));
}

TEST_F(ClrCtlTest, TheProfilePlaneRunsFromMinus128To127) {
  HWND w = Make();
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 7, nullptr), 1);
  Show(w);
  const ClrCtlLayout* L = ClrCtlGetLayout(w);
  // c[1] and c[2] hold signed bytes: the left edge stores 0x80, which reads as -128, and the right
  // edge 0x7F, which is 127.
  Press(w, L->cx - L->r, L->cy);
  EXPECT_EQ(int8_t(Current().c[1]), -128);
  Release(w, L->cx - L->r, L->cy);
  Press(w, L->cx + L->r, L->cy);
  EXPECT_EQ(int8_t(Current().c[1]), 127);
  // Past the right and top edges both values stay at 127; without the limit, 128 would flip to
  // -128 in the byte.
  Drag(w, L->cx + L->r + 50, -30);
  EXPECT_EQ(int8_t(Current().c[1]), 127);
  EXPECT_EQ(int8_t(Current().c[2]), 127);
  Release(w, L->cx + L->r, L->cy);
  EXPECT_FALSE(Take(CCN_PLANEMARKER).empty()) << "the plane marker is announced";
}

TEST_F(ClrCtlTest, TheHlsDiscShrinksToOnePixelAtTheEndsOfLightness) {
  HWND w = Make();
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 10, nullptr), 1);
  ClrCtlSetComponents(owner_, kId, 0, 0, 0, TRUE);
  Show(w);
  const ClrCtlLayout* L = ClrCtlGetLayout(w);
  ColourRecord before = Current();
  Press(w, L->cx + 20, L->cy);  // away from the one-pixel disc
  EXPECT_TRUE(SameBytes(Current(), before));
  EXPECT_EQ(ClrCtlGetDragState(w), 0);
  // At mid lightness a press right of the centre gives hue 0 and a
  // saturation by its distance.
  ClrCtlSetComponents(owner_, kId, 0, 128, 0, TRUE);
  Show(w);
  // Half the radius gives about half of 255 as saturation. One pixel above the centre line is a
  // small angle, atan(1/35) or 1.6 degrees at radius 70, so the hue may be up to 2.
  Press(w, L->cx + L->r / 2, L->cy - 1);
  ColourRecord c = Current();
  EXPECT_LE(ClrGetShort(&c, 0), 2);
  EXPECT_NEAR(c.c[3], 128, 6);
  EXPECT_EQ(c.c[2], 128);
  Release(w, L->cx + L->r / 2, L->cy - 1);
  // Dragging the bar changes the lightness at release.
  Pump();
  Notes().clear();
  int y = ClrCtlBarMarkerY(&L->valueBar, 128);
  Press(w, L->valueBar.left + 2, y);
  ASSERT_EQ(ClrCtlGetDragState(w), 2);
  Drag(w, L->valueBar.left + 2, L->valueBar.top);
  Pump();
  EXPECT_TRUE(Take(CCN_COLOURCHANGED).empty()) << "lightness drags are not announced";
  Release(w, L->valueBar.left + 2, L->valueBar.top);
  Pump();
  EXPECT_EQ(Current().c[2], 255);
  EXPECT_EQ(Take(CCN_COLOURCHANGED).size(), 1u);
}

TEST_F(ClrCtlTest, TheGreyBarRampsFromColourAToColourB) {
  HWND w = Make();
  ASSERT_EQ(ClrCtlSetMode(owner_, kId, 6, nullptr), 1);
  Show(w);
  const ClrCtlLayout* L = ClrCtlGetLayout(w);
  int x = L->greyBar.left + 10;
  EXPECT_EQ(Pixel(w, x, L->greyBar.bottom), RGB(0, 0, 0));
  COLORREF top = Pixel(w, x, L->greyBar.top);
  // The top row falls just short of 255 because the ramp reaches (n - 1) / n of the way, whereas a
  // press there does store the full 255.
  EXPECT_GE(GetRValue(top), 250);
  EXPECT_EQ(GetRValue(top), GetBValue(top));
  // A press in the bar sets the grey and starts the bar drag.
  Press(w, x, L->greyBar.top);
  EXPECT_EQ(Current().c[0], 255);
  EXPECT_EQ(ClrCtlGetDragState(w), 4);
  Drag(w, x, 1000);
  EXPECT_EQ(Current().c[0], 0);
  Release(w, x, 1000);
}

TEST_F(ClrCtlTest, RightButtonFlagsDecideWhichPressesAct) {
  HWND w = Make();
  ColourRecord zone = RgbRec(9, 8, 7);
  ClrCtlSetZone1(owner_, kId, &zone);  // the whole client
  // Press sends WM_LBUTTONDOWN in every case, and the keys in wParam say which button is meant. In
  // mode 13 a lone MK_RBUTTON acts, but with MK_LBUTTON added, or at x 500 outside the window,
  // nothing happens.
  struct Case {
    int mode;
    WPARAM keys;
    int x, y;
    bool acts;
  } cases[] = {
      {13, MK_RBUTTON, 20, 20, true},  {14, MK_RBUTTON, 20, 20, true},
      {12, MK_RBUTTON, 20, 20, true},  {4, MK_RBUTTON, 5, 5, true},
      {13, MK_RBUTTON | MK_LBUTTON, 20, 20, false},
      {13, MK_RBUTTON, 500, 20, false},
      {6, MK_RBUTTON, 0, 0, false},  // the bar handler wants the left button
  };
  ClrCtlStripSetup strip{};
  strip.source = Ui();
  strip.type = 5;
  strip.rows = strip.columns = 2;
  strip.initialSelection = strip.initialFirst = -1;
  for (const Case& k : cases) {
    ClrCtlSetMode(owner_, kId, k.mode, k.mode == 4 ? &strip : nullptr);
    Show(w);
    Notes().clear();
    if (k.mode == 6) {
      const ClrCtlLayout* L = ClrCtlGetLayout(w);
      Press(w, L->greyBar.left + 5, L->greyBar.top, k.keys);
      EXPECT_EQ(Current().c[0], 0);
    } else {
      Press(w, k.x, k.y, k.keys);
    }
    Pump();
    EXPECT_EQ(!Take(CCN_COLOURCHANGED).empty(), k.acts) << "mode " << k.mode << " keys " << k.keys;
    // The release and the second clear keep a capture or a late notice from leaking into the next
    // case.
    Release(w, k.x, k.y);
    Pump();
    Notes().clear();
  }
}

TEST_F(ClrCtlTest, MessagesOfOtherModesAnswerTheirNothingValues) {
  HWND w = Make();
  ClrCtlSetMode(owner_, kId, 1, nullptr);
  EXPECT_EQ(SendMessageA(w, CCM_GETSELECTION, 0, 0), -1);
  EXPECT_EQ(SendMessageA(w, CCM_GETTOPINDEX, 0, 0), -1);
  EXPECT_EQ(SendMessageA(w, 2057, 0, 0), 0);
  EXPECT_EQ(SendMessageA(w, CCM_QUERY2045, 0, 0), -1);
  EXPECT_EQ(SendMessageA(w, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  ClrCtlStripSetup setup{};
  setup.source = Ui();
  setup.type = 5;
  ClrCtlSetMode(owner_, kId, 4, &setup);
  ClrCtlStripSetup out{};
  out.source = Ui();
  SendMessageA(w, CCM_GETSTRIPSETUP, 0, reinterpret_cast<LPARAM>(&out));
  EXPECT_EQ(out.source, nullptr) << "the first word is 0";
  EXPECT_EQ(out.type, 5);
  ColourRecord got{};
  SendMessageA(w, CCM_GETCOLOUR, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_TRUE(SameBytes(got, Current()));
}

TEST_F(ClrCtlTest, WithoutMemoryForTheStateTheControlExistsAndIgnoresEverything) {
  // The failure has to be armed before the window is made, since it hits the next allocation, the
  // control's state; Make skips its attach because that expects 1.
  ClrCtlFailNextAllocationForTests();
  HWND w = Make(200, 150, false);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(ClrCtlAttach(Ui(), owner_, FALSE, kId, 0, Display()), 0);
  EXPECT_EQ(ClrCtlSetMode(owner_, kId, 1, nullptr), 0);
  EXPECT_EQ(ClrCtlGetMode(owner_, kId), 0);
  ColourRecord c = RgbRec(1, 2, 3);
  EXPECT_EQ(ClrCtlSetColour(owner_, kId, &c, TRUE, FALSE), 0);
  // c still holds 1, 2, 3, so the model 0 and palette type 5 come from the call, which writes an
  // empty record even without state.
  ClrCtlGetColour(owner_, kId, &c);
  EXPECT_EQ(c.model, 0);
  EXPECT_EQ(c.paletteType, 5);
  EXPECT_EQ(SendMessageA(w, CCM_GETSELECTION, 0, 0), 0);
  Press(w, 10, 10);
  Show(w);
  DestroyWindow(w);
}

TEST_F(ClrCtlTest, NoSizeDividesByZero) {
  // Sizes this small can shrink the layout's bars and radii to nothing, and values such as the
  // ramp's row count serve as divisors. No colour or pixel is compared; the point is that each
  // step returns.
  for (int width : {1, 2, 12, 30, 31}) {
    for (int height : {1, 2, 11, 26}) {
      HWND w = Make(width, height);
      for (int mode = 1; mode <= 15; ++mode) {
        // Modes 4 and 8 run without their strip setup here, so a null setup has to be accepted
        // too.
        ClrCtlSetMode(owner_, kId, mode, nullptr);
        Show(w);
        Press(w, width / 2, height / 2);
        Drag(w, width, height);
        Release(w, 0, 0);
        ClrCtlSetComponents(owner_, kId, 50, 60, 70, TRUE);
      }
      DestroyWindow(w);
      Pump();
    }
  }
}

}  // namespace
}  // namespace clruitest
