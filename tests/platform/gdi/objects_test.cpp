// Object handles, selection rules, device capabilities and palettes.
#include <gtest/gtest.h>

#include "canvas.h"

using gditest::Canvas;

namespace {

// Checks the rules by which handles, device contexts and the screen format depend on one another.
// Most tests follow one path: create an object, select it into a context, look at the effect
// through a query or a pixel, then select the earlier or a stock object back before deleting. That
// order matters, since an object still selected cannot be deleted. The screen format set by
// GdiSetScreenFormat is shared state that outlives a test, so the tests that change it set 1024 x
// 768 at 32 bits again at their end.
TEST(Objects, StockObjectsHaveTheirKindsAndSurviveDeletion) {
  struct Case {
    int index;
    DWORD type;
  } cases[] = {{WHITE_BRUSH, OBJ_BRUSH}, {BLACK_BRUSH, OBJ_BRUSH}, {GRAY_BRUSH, OBJ_BRUSH},  {LTGRAY_BRUSH, OBJ_BRUSH},
               {DKGRAY_BRUSH, OBJ_BRUSH}, {NULL_BRUSH, OBJ_BRUSH}, {WHITE_PEN, OBJ_PEN},     {BLACK_PEN, OBJ_PEN},
               {NULL_PEN, OBJ_PEN},       {SYSTEM_FONT, OBJ_FONT}, {ANSI_VAR_FONT, OBJ_FONT}, {DEFAULT_GUI_FONT, OBJ_FONT},
               {DEFAULT_PALETTE, OBJ_PAL}};
  for (const Case& c : cases) {
    HGDIOBJ h = GetStockObject(c.index);
    EXPECT_EQ(c.type, GetObjectType(h)) << c.index;
    // Deleting a stock object reports success but has no effect: the same index gives the same
    // handle, still with its type.
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_EQ(h, GetStockObject(c.index));
    EXPECT_EQ(c.type, GetObjectType(h));
  }
  EXPECT_EQ(HOLLOW_BRUSH, NULL_BRUSH);
  LOGBRUSH lb;
  ASSERT_EQ(static_cast<int>(sizeof lb), GetObject(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb));
  EXPECT_EQ(RGB(192, 192, 192), lb.lbColor);
  // Index 9 is a hole in the stock numbering, between NULL_PEN at 8 and the fonts that start at
  // 10.
  EXPECT_EQ(nullptr, GetStockObject(9));
}

TEST(Objects, SelectedObjectsCannotBeDeleted) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
  // SelectObject returns what it replaces, which shows that a new context starts with the black
  // pen and the white brush.
  EXPECT_EQ(GetStockObject(BLACK_PEN), SelectObject(dc, pen));
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), SelectObject(dc, brush));
  EXPECT_EQ(pen, GetCurrentObject(dc, OBJ_PEN));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(brush));
  // A saved state holds its objects too.
  SaveDC(dc);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // The pen is no longer current here, but the state pushed by SaveDC still refers to it, so
  // deletion must fail or RestoreDC would bring back a dead handle.
  EXPECT_FALSE(DeleteObject(pen));
  RestoreDC(dc, -1);
  EXPECT_EQ(pen, GetCurrentObject(dc, OBJ_PEN));
  // Both objects have to leave the context before the deletes below can succeed.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  LOGPEN lp;
  GetObject(pen, sizeof lp, &lp);
  EXPECT_EQ(static_cast<UINT>(PS_DASH), lp.lopnStyle);
  EXPECT_EQ(RGB(1, 2, 3), lp.lopnColor);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  // Stale and unknown handles are refused with null, and the type query gives 0 for a deleted one.
  EXPECT_EQ(nullptr, SelectObject(dc, pen));  // a deleted handle
  EXPECT_EQ(0u, GetObjectType(pen));
  EXPECT_EQ(nullptr, SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x7FFFFFFF0001)));
  DeleteDC(dc);
}

TEST(Objects, ABitmapIsSelectedIntoOneContextAtATime) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(4, 4, 1, 1, nullptr);
  HGDIOBJ defaultBitmap = SelectObject(a, bm);
  ASSERT_NE(nullptr, defaultBitmap);
  // The bitmap is still in the first context, so the second refuses it.
  EXPECT_EQ(nullptr, SelectObject(b, bm));
  EXPECT_FALSE(DeleteObject(bm));
  // The 1 x 1 default bitmap may sit in many contexts.
  BITMAP info;
  GetObject(defaultBitmap, sizeof info, &info);
  EXPECT_EQ(1, info.bmWidth);
  EXPECT_EQ(1, info.bmBitsPixel);
  // Putting the default back releases the bitmap. The next line then gets the same default handle
  // from the other context, so the two share it.
  SelectObject(a, defaultBitmap);
  EXPECT_EQ(defaultBitmap, SelectObject(b, bm));
  DeleteDC(b);  // deleting the context frees the bitmap for deletion
  EXPECT_TRUE(DeleteObject(bm));
  DeleteDC(a);
  // Bitmaps go into memory contexts only.
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP other = CreateBitmap(2, 2, 1, 1, nullptr);
  EXPECT_EQ(nullptr, SelectObject(screen, other));
  DeleteObject(other);
  DeleteDC(screen);
}

TEST(Objects, ScreenFormatDrivesCapabilitiesAndCompatibleBitmaps) {
  struct Case {
    int bpp, numColors, sizePalette;
    bool rasterPalette;
  } cases[] = {{8, 20, 256, true}, {16, -1, 0, false}, {24, -1, 0, false}, {32, -1, 0, false}};
  for (const Case& c : cases) {
    // Set before the contexts are created, so that all three, memory and information contexts
    // included, report this format.
    GdiSetScreenFormat(800, 600, c.bpp);
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HDC info = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    for (HDC dc : {screen, mem, info}) {
      EXPECT_EQ(800, GetDeviceCaps(dc, HORZRES));
      EXPECT_EQ(600, GetDeviceCaps(dc, VERTRES));
      EXPECT_EQ(c.bpp, GetDeviceCaps(dc, BITSPIXEL));
      EXPECT_EQ(1, GetDeviceCaps(dc, PLANES));
      EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSY));
      EXPECT_EQ(DT_RASDISPLAY, GetDeviceCaps(dc, TECHNOLOGY));
      EXPECT_EQ(c.numColors, GetDeviceCaps(dc, NUMCOLORS));
      EXPECT_EQ(c.sizePalette, GetDeviceCaps(dc, SIZEPALETTE));
      EXPECT_EQ(c.rasterPalette, (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0);
      EXPECT_NE(0, GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB);
    }
    HBITMAP bm = CreateCompatibleBitmap(screen, 5, 3);
    BITMAP b;
    GetObject(bm, sizeof b, &b);
    EXPECT_EQ(c.bpp, b.bmBitsPixel);
    // A compatible bitmap does not expose its pixel memory, so the bits pointer is null.
    EXPECT_EQ(nullptr, b.bmBits);
    // Colours come back as the display would show them.
    HGDIOBJ old = SelectObject(mem, bm);
    SetPixelV(mem, 0, 0, RGB(10, 200, 30));
    COLORREF got = GetPixel(mem, 0, 0);
    // At 8 and 16 bits the stored colour may differ from the one asked for, so the pixel is
    // compared with what GetNearestColor predicts. From 24 bits up it must match exactly.
    EXPECT_EQ(got, GetNearestColor(mem, RGB(10, 200, 30)));
    if (c.bpp >= 24) {
      EXPECT_EQ(RGB(10, 200, 30), got);
    }
    // Drawing on an information context does nothing.
    EXPECT_FALSE(LineTo(info, 5, 5));
    // The bitmap leaves the memory context first; while selected it could not be deleted.
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(info);
    DeleteDC(mem);
    DeleteDC(screen);
  }
  GdiSetScreenFormat(1024, 768, 32);
  HDC printer = CreateDCA("WINSPOOL", "Printer", nullptr, nullptr);
  EXPECT_EQ(DT_RASPRINTER, GetDeviceCaps(printer, TECHNOLOGY));
  EXPECT_GT(GetDeviceCaps(printer, PHYSICALWIDTH), 0);
  DeleteDC(printer);
}

TEST(Objects, PalettesAndPaletteIndexColours) {
  // LOGPALETTE declares a single entry, so a local struct with the same leading fields makes room
  // for three.
  struct {
    WORD version, count;
    PALETTEENTRY e[3];
  } lp = {0x300, 3, {{255, 0, 0, 0}, {0, 128, 0, 0}, {10, 20, 30, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  ASSERT_NE(nullptr, pal);
  // Entry 1, (0, 128, 0), differs by 8 in green and 5 in blue; the other two are more than 100
  // away in at least one channel or close to it.
  EXPECT_EQ(1u, GetNearestPaletteIndex(pal, RGB(0, 120, 5)));
  PALETTEENTRY got[3];
  EXPECT_EQ(3u, GetPaletteEntries(pal, 0, 3, got));
  EXPECT_EQ(10, got[2].peRed);
  PALETTEENTRY blue{0, 0, 255, 0};
  // Five entries are asked for from index 2, but the palette has three, so one is set. The count
  // is cut before reading, which is why a pointer to one entry is enough.
  EXPECT_EQ(1u, SetPaletteEntries(pal, 2, 5, &blue));
  WORD count = 0;
  GetObject(pal, sizeof count, &count);
  EXPECT_EQ(3, count);
  Canvas cv(4, 4);
  HPALETTE old = SelectPalette(cv.dc(), pal, FALSE);
  EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), old);
  // The index is looked up in the selected palette, where entry 2 was just changed to blue.
  SetPixelV(cv.dc(), 0, 0, PALETTEINDEX(2));
  EXPECT_EQ(RGB(0, 0, 255), cv.At(0, 0));
  EXPECT_FALSE(DeleteObject(pal));
  SelectPalette(cv.dc(), old, FALSE);
  EXPECT_TRUE(DeleteObject(pal));
}

TEST(Objects, PalettedDisplayRealizesItsPalette) {
  GdiSetScreenFormat(640, 480, 8);
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  struct {
    WORD version, count;
    PALETTEENTRY e[2];
  } lp = {0x300, 2, {{1, 2, 3, 0}, {250, 100, 7, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  SelectPalette(screen, pal, FALSE);
  // Both palette entries get mapped, and afterwards the exact colour (250, 100, 7) can be drawn on
  // an 8-bit screen.
  EXPECT_EQ(2u, RealizePalette(screen));
  SetPixelV(screen, 0, 0, RGB(250, 100, 7));
  EXPECT_EQ(RGB(250, 100, 7), GetPixel(screen, 0, 0));
  PALETTEENTRY first;
  GetSystemPaletteEntries(screen, 0, 1, &first);
  // Had the palette been copied in from slot 0, red would be 1 here, from its entry (1, 2, 3).
  EXPECT_EQ(0, first.peRed);  // the static colours keep their slots
  SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  DeleteObject(pal);
  DeleteDC(screen);
  // The checks above do not abort the test when they fail, so this reset is still reached.
  GdiSetScreenFormat(1024, 768, 32);
}

TEST(Objects, PensOfEveryKind) {
  LOGBRUSH lb{BS_SOLID, RGB(9, 8, 7), 0};
  HPEN geometric = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &lb, 0, nullptr);
  ASSERT_NE(nullptr, geometric);
  EXPECT_EQ(static_cast<DWORD>(OBJ_EXTPEN), GetObjectType(geometric));
  EXTLOGPEN ep;
  GetObject(geometric, sizeof ep, &ep);
  EXPECT_EQ(6u, ep.elpWidth);
  EXPECT_EQ(static_cast<DWORD>(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER), ep.elpPenStyle);
  EXPECT_EQ(nullptr, ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr));  // cosmetic pens are 1 wide
  DWORD dashes[2] = {2, 1};
  // The style is 2 pixels on and 1 off: x = 0 and 1 are painted, 2 is a gap, 3 starts again. This
  // is the x % 3 < 2 in the loop below.
  HPEN user = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 2, dashes);
  Canvas cv(12, 1);
  SelectObject(cv.dc(), user);
  SetBkMode(cv.dc(), TRANSPARENT);
  MoveToEx(cv.dc(), 0, 0, nullptr);
  LineTo(cv.dc(), 12, 0);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(x % 3 < 2, cv.At(x, 0) != RGB(255, 255, 255)) << x;
  SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
  // A flat-ended geometric dash pen leaves gaps along the line.
  Canvas wide(60, 12);
  SelectObject(wide.dc(), geometric);
  MoveToEx(wide.dc(), 0, 6, nullptr);
  LineTo(wide.dc(), 60, 6);
  EXPECT_NE(RGB(255, 255, 255), wide.At(2, 6));
  // At width 6 a dash covers 18 pixels and the gap 6, so x = 2 lies in the first dash and x = 20
  // in the gap from 18 to 23.
  EXPECT_EQ(RGB(255, 255, 255), wide.At(20, 6));  // 3 widths on, 1 off
  // Each pen has now left its canvas, so both can be deleted.
  SelectObject(wide.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(geometric);
  DeleteObject(user);
  HPEN wideDash = CreatePen(PS_DASH, 3, 0);  // wide pens of CreatePen draw solid
  LOGPEN lp;
  GetObject(wideDash, sizeof lp, &lp);
  EXPECT_EQ(static_cast<UINT>(PS_SOLID), lp.lopnStyle);
  DeleteObject(wideDash);
}

}  // namespace
