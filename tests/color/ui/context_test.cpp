// The colour UI context: class registration counted over opens and closes,
// the picture bitmaps' sizes, the display's halftone, swatches and swatch
// buttons (bitmap contents and pixels), and the pickers over the drop-down
// grid (descriptor, own colour, notifications).
#include <gtest/gtest.h>

#include "color/ui/paintarea.h"
#include "platform/gdi/surface.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "raster/rbbitmap.h"
#include "suite/controls/ddgapi.h"
#include "suite/controls/ddgrid.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

// Drives the colour UI through a context from Ui() or from direct opens, and judges it by what can
// be read back: registration counts, context fields, pixels and the grid's descriptor. Drawing
// tests paint into a Canvas, whose memory they inspect. The swatch bitmaps live in the context and
// carry over from one draw to the next, so the order of draws within a test matters. PickerTest
// adds a dialog whose control 101 becomes the picker.
class ContextTest : public UiTest {};

// The lookup uses the resource module's instance, since a class that is not global is found only
// under the module that registered it. Callers wanting a plain yes or no leave wc null, and the
// local structure takes the data.
bool Registered(LPCSTR name, WNDCLASSA* wc = nullptr) {
  WNDCLASSA local{};
  return GetClassInfoA(RtResourceInstance(), name, wc ? wc : &local) != 0;
}

TEST_F(ContextTest, TwoOpensRegisterTheClassesOnceAndTheLastCloseUnregistersThem) {
  // The contexts are opened directly, not through Ui(), so the count starts at zero and both
  // closes belong to the test.
  const std::string iniPath = dir().file("test.ini");
  const char* ini = iniPath.c_str();
  PaletteContext* first = ClrUiOpenContext(ini, nullptr, 7, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ClrUiRegistrationCount(), 1);
  WNDCLASSA wc{};
  ASSERT_TRUE(Registered(CLRUI_PALCLASS, &wc));
  // The style is compared whole, so an extra bit such as CS_HREDRAW fails here just as a missing
  // CS_DBLCLKS does.
  EXPECT_EQ(wc.style, UINT(CS_DBLCLKS));
  EXPECT_EQ(wc.cbWndExtra, 4);
  ASSERT_TRUE(Registered(CLRUI_COLORCTRL_CLASS, &wc));
  EXPECT_EQ(wc.style, UINT(CS_HREDRAW | CS_VREDRAW));
  // Window data at an offset past cbWndExtra cannot be stored, so the sizes are pinned exactly: 4
  // bytes for the palette class, 8 for the colour control.
  EXPECT_EQ(wc.cbWndExtra, 8);
  EXPECT_TRUE(Registered(CLRUI_PAINTAREA_CLASS));
  EXPECT_TRUE(Registered(CLRUI_ONSCREEN_CLASS));
  EXPECT_TRUE(Registered(CLRUI_FIXPALETTE_CLASS));
  EXPECT_NE(ClrUiButtonProc(), nullptr);
  EXPECT_NE(ClrUiDragCursor(), nullptr);

  PaletteContext* second = ClrUiOpenContext(ini, nullptr, 7, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ClrUiRegistrationCount(), 2);
  ClrUiCloseContext(second);
  EXPECT_EQ(ClrUiRegistrationCount(), 1);
  // One of two users is gone, yet the class must survive, because the first context still needs
  // it.
  EXPECT_TRUE(Registered(CLRUI_COLORCTRL_CLASS));
  ClrUiCloseContext(first);
  EXPECT_EQ(ClrUiRegistrationCount(), 0);
  for (LPCSTR name : {CLRUI_PALCLASS, CLRUI_COLORCTRL_CLASS, CLRUI_PAINTAREA_CLASS, CLRUI_ONSCREEN_CLASS,
                      CLRUI_FIXPALETTE_CLASS})
    EXPECT_FALSE(Registered(name)) << name;
  ClrUiCloseContext(nullptr);  // nothing for none
}

TEST_F(ContextTest, PicturesAreSizedInDialogUnitsAndTheDisplayGetsThePalette) {
  PaletteContext* c = Ui();
  ASSERT_NE(c, nullptr);
  // The low word holds the system font's average character width and the high word its height. A
  // horizontal dialog unit is a quarter of that width, a vertical one an eighth of that height.
  LONG units = GetDialogBaseUnits();
  ASSERT_NE(c->uiRollupPicture, nullptr);
  ASSERT_NE(c->uiDialogPicture, nullptr);
  // With base units of 8 by 16, for example, 74 by 72 dialog units give 74 * 8 / 4 = 148 by 72 *
  // 16 / 8 = 144 pixels. Multiplying first means the integer division rounds only once.
  EXPECT_EQ(c->uiRollupPicture->width, 74 * LOWORD(units) / 4);
  EXPECT_EQ(c->uiRollupPicture->height, 72 * HIWORD(units) / 8);
  EXPECT_EQ(c->uiDialogPicture->width, 90 * LOWORD(units) / 4);
  EXPECT_EQ(c->uiDialogPicture->height, 61 * HIWORD(units) / 8);
  EXPECT_EQ(c->uiRollupPicture->type, RASTER_RGB);
  ASSERT_NE(c->displayRecord, nullptr);
  EXPECT_EQ(static_cast<RasterDisplay*>(c->displayRecord)->logicalPalette, c->logicalPalette);
  EXPECT_NE(c->uiDrawing, nullptr);
  // Opening a context makes no swatch bitmap; the first ClrUiDrawSwatch does.
  EXPECT_EQ(c->uiRgbSwatch, nullptr);
  int w = 0, h = 0;
  PaintAreaRollupSize(&w, &h);
  // This size comes back in dialog units, the same 74 and 72 that were scaled to pixels above.
  EXPECT_EQ(w, 74);
  EXPECT_EQ(h, 72);
}

TEST_F(ContextTest, HalftoneFlagSetsTheDisplayKindAndAnswersTheOldFlag) {
  PaletteContext* c = Ui();
  ASSERT_NE(c, nullptr);
  RasterDisplay* display = static_cast<RasterDisplay*>(c->displayRecord);
  // What the display makes of kinds 6 and 3 on this screen.
  RasterDisplay* probe = RasterCreateDisplay();
  ASSERT_NE(probe, nullptr);
  // The expected values are measured on a second display instead of being written as constants,
  // because the kind read back may differ from the kind set.
  RasterSetDisplayHalftone(probe, 6);
  int six = RasterGetDisplayHalftone(probe);
  RasterSetDisplayHalftone(probe, 3);
  int three = RasterGetDisplayHalftone(probe);
  RasterFreeDisplay(probe);

  // Each call answers the flag it replaces, so the start value is fixed here: the first call gives
  // 0, the second gives 1.
  c->halftone = 0;
  EXPECT_EQ(ClrUiSetDisplayHalftone(c, 1), 0);
  EXPECT_EQ(c->halftone, 1);
  // Flag 1 must leave the display where kind 6 left the probe, and flag 0 where kind 3 did.
  EXPECT_EQ(RasterGetDisplayHalftone(display), six);
  EXPECT_EQ(ClrUiSetDisplayHalftone(c, 0), 1);
  EXPECT_EQ(RasterGetDisplayHalftone(display), three);
  EXPECT_EQ(ClrUiSetDisplayHalftone(nullptr, 1), 0);
  // This compares pointers: the caller gets the context's own buffer, so the text changes with the
  // context and must not be used after it closes.
  EXPECT_EQ(ClrUiGetPaletteFileName(c), c->custom.fileName);
}

// A memory DC over a white 64 x 64 DIB section whose pixels the test reads.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the DC was created with, kept so that it can go back in before ours is deleted.
  HGDIOBJ old = nullptr;
  // Points into memory owned by the DIB section, so it is valid only as long as the bitmap and is
  // not freed separately.
  uint32_t* bits = nullptr;
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 64;
    // A negative height makes the rows run from the top down, so At can use y as it stands.
    info.bmiHeader.biHeight = -64;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row is exactly 64 values with no padding, which the index in At depends on.
    info.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 64, 64};
    // White ground lets a test tell painted pixels from untouched ones.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    // The order matters: a bitmap still selected into a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The DIB keeps red in bits 16 to 23, a COLORREF keeps it in the lowest byte, so red and blue
  // change places. The value 0x00C86432 at (20, 13), index 13 * 64 + 20 = 852, reads as RGB(200,
  // 100, 50).
  COLORREF At(int x, int y) const {
    uint32_t p = bits[y * 64 + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

TEST_F(ContextTest, SwatchesFillTheBitmapOfTheColoursKind) {
  PaletteContext* c = Ui();
  ASSERT_NE(c, nullptr);
  Canvas canvas;
  RECT rect = {4, 4, 20, 14};
  struct Case {
    ColourRecord colour;
    bool cmyk;
  } cases[] = {
      {RgbRec(200, 100, 50), false},
      {Rec(CLR_MODEL_CMYK255, 10, 20, 30, 40), true},
      {Rec(CLR_MODEL_CMYK, 10, 20, 30, 40), true},
      {Rec(CLR_MODEL_SPOT, 105, 0, 100, 0, PAL_TYPE_SPOT), true},   // a process ink: CMYK
      {Rec(CLR_MODEL_SPOT, 5, 0, 100, 0, PAL_TYPE_SPOT), false},    // an RGB ink
      {Rec(CLR_MODEL_GREY, 77, 0, 0, 0), false},
  };
  for (const Case& k : cases) {
    // A marker in both bitmaps shows which one the fill went to.
    ClrUiDrawSwatch(canvas.dc, &rect, &k.colour, c);
    // The draw just made only creates both bitmaps at the rectangle's size, so that there is
    // memory to mark. The one after the marking is measured.
    ASSERT_NE(c->uiRgbSwatch, nullptr);
    ASSERT_NE(c->uiCmykSwatch, nullptr);
    memset(c->uiRgbSwatch->bits, 0x11, c->uiRgbSwatch->imageSize);
    memset(c->uiCmykSwatch->bits, 0x11, c->uiCmykSwatch->imageSize);
    ClrUiDrawSwatch(canvas.dc, &rect, &k.colour, c);
    // The first pixel is enough evidence, and a single byte off the marker counts as a fill.
    bool rgbTouched = c->uiRgbSwatch->bits[0] != 0x11 || c->uiRgbSwatch->bits[1] != 0x11 || c->uiRgbSwatch->bits[2] != 0x11;
    bool cmykTouched = c->uiCmykSwatch->bits[0] != 0x11 || c->uiCmykSwatch->bits[3] != 0x11;
    // The two checks together demand that exactly one bitmap was written: filling both, or
    // neither, fails one of them.
    EXPECT_EQ(cmykTouched, k.cmyk) << Show(k.colour);
    EXPECT_EQ(rgbTouched, !k.cmyk) << Show(k.colour);
  }
  // The RGB swatch reaches the DC, right and bottom exclusive.
  ColourRecord red = RgbRec(255, 0, 0);
  ClrUiDrawSwatch(canvas.dc, &rect, &red, c);
  EXPECT_EQ(canvas.At(4, 4), RGB(255, 0, 0));
  // The rectangle {4, 4, 20, 14} covers columns 4 to 19 and rows 4 to 13, so this is its last
  // pixel and one step right or down must be white.
  EXPECT_EQ(canvas.At(19, 13), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(20, 13), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(19, 14), RGB(255, 255, 255));
}

TEST_F(ContextTest, ASwatchOfANewSizeRemakesBothBitmapsAndModelZeroDrawsNothing) {
  PaletteContext* c = Ui();
  ASSERT_NE(c, nullptr);
  Canvas canvas;
  RECT small = {0, 0, 10, 10}, big = {0, 0, 30, 12}, moved = {5, 5, 15, 15};
  ColourRecord blue = RgbRec(0, 0, 255);
  ClrUiDrawSwatch(canvas.dc, &small, &blue, c);
  ASSERT_NE(c->uiRgbSwatch, nullptr);
  EXPECT_EQ(c->uiRgbSwatch->width, 10);
  ClrUiDrawSwatch(canvas.dc, &big, &blue, c);
  EXPECT_EQ(c->uiRgbSwatch->width, 30);
  EXPECT_EQ(c->uiRgbSwatch->height, 12);
  // The colour is RGB, yet the CMYK bitmap must take the new size too, so a later CMYK colour
  // finds one that fits.
  EXPECT_EQ(c->uiCmykSwatch->width, 30);
  EXPECT_EQ(c->uiCmykSwatch->height, 12);
  RasterBitmap* kept = c->uiRgbSwatch;
  ClrUiDrawSwatch(canvas.dc, &big, &blue, c);
  EXPECT_EQ(c->uiRgbSwatch, kept) << "the same size keeps the bitmaps";
  EXPECT_EQ(c->uiSwatchRect[2], 30);

  ColourRecord none{};
  ClrUiDrawSwatch(canvas.dc, &moved, &none, c);
  // The point lies inside both big, which left it blue, and moved, so any painting by the empty
  // record would show here.
  EXPECT_EQ(canvas.At(10, 10), RGB(0, 0, 255)) << "model 0 paints nothing";
  // The stored left edge is still that of big; storing moved would have made it 5.
  EXPECT_EQ(c->uiSwatchRect[0], 0) << "and stores no rectangle";
}

TEST_F(ContextTest, SwatchButtonsShowTheCrossForNoColourAndGreyWhenDisabled) {
  PaletteContext* c = Ui();
  ASSERT_NE(c, nullptr);
  RECT rect = {0, 0, 40, 40};
  ColourRecord green = RgbRec(0, 255, 0);
  {
    Canvas canvas;
    ClrUiDrawSwatchButton(c, canvas.dc, &rect, &green, FALSE, TRUE, FALSE, FALSE);
    EXPECT_EQ(canvas.At(20, 20), RGB(0, 255, 0));
  }
  {
    Canvas canvas;
    // Only the second flag differs from the block above: FALSE there means disabled and replaces
    // the colour with a fixed grey.
    ClrUiDrawSwatchButton(c, canvas.dc, &rect, &green, FALSE, FALSE, FALSE, FALSE);
    EXPECT_EQ(canvas.At(20, 20), RGB(192, 192, 192));
  }
  {
    Canvas canvas;
    ColourRecord none{};
    ClrUiDrawSwatchButton(c, canvas.dc, &rect, &none, FALSE, TRUE, FALSE, FALSE);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The cross runs corner to corner of the inner rectangle; its middle
    // is on the diagonal, the cells beside it show the face.
    EXPECT_EQ(canvas.At(20, 20), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(20, 12), face);
  }
  {
    Canvas canvas;
    ClrUiDrawPaletteCell(canvas.dc, &rect, -1, c);
    EXPECT_EQ(canvas.At(20, 20), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(30, 8), GetSysColor(COLOR_BTNFACE));
  }
}

// Gives the pickers a real dialog to work in. TearDown undoes SetUp from the inside out: picker,
// dialog, control class, resource handle, then the base fixture with its context.
class PickerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    AfxSetResourceHandle(RtResourceInstance());
    ASSERT_NE(Ui(), nullptr);
    // Control classes must be registered before the dialog is created, because CreateDialogParamA
    // fails when a template names an unknown class.
    ASSERT_NE(MruCtrlRegister(), 0);
    dialog_ = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(20484), owner_, Proc, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no dialog yet.
    if (dialog_ && IsWindow(dialog_)) {
      // The picker is found through the dialog and the control's number, so it is freed while the
      // window still exists.
      ClrUiFreePicker(dialog_, 101);
      DestroyWindow(dialog_);
    }
    Pump();
    MruCtrlUnregister();
    AfxSetResourceHandle(nullptr);
    AfxDeleteTempWindowMap();
    UiTest::TearDown();
  }
  static INT_PTR CALLBACK Proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
  // FromHandlePermanent makes no temporary wrapper, so the answer is null until a grid object is
  // attached to the control, and the cast gives null for any other window type.
  WDropDnGrid* Grid() { return dynamic_cast<WDropDnGrid*>(CWnd::FromHandlePermanent(GetDlgItem(dialog_, 101))); }
  HWND dialog_ = nullptr;
};

TEST_F(PickerTest, ThePickerIsAGridOfThePaletteWithItsOwnColour) {
  PaletteContext* c = Ui();
  ColourRecord own = RgbRec(10, 200, 30);
  ASSERT_NE(ClrUiCreatePicker(c, dialog_, 101, &own, 0, FALSE), 0);
  WDropDnGrid* grid = Grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Descriptor().cellSize, 16);
  EXPECT_EQ(UINT(grid->Descriptor().flags), 0x208u);
  EXPECT_EQ(grid->Descriptor().columns, 5);
  EXPECT_EQ(grid->m_nMostRows, 8);
  EXPECT_EQ(grid->Descriptor().count, PalGetCount(c, PalGetCurrentType(c)));
  // Cell -3 is the picker's own colour and -1 is "none"; a number such as 2 is the palette entry
  // with that number.
  EXPECT_EQ(DdgGetSelection(GetDlgItem(dialog_, 101)), -3);
  ColourRecord read{};
  ASSERT_TRUE(ClrUiGetPickerColour(dialog_, 101, &read));
  EXPECT_TRUE(SameBytes(read, own));

  // Cell -3 paints the picker's own colour.
  Canvas canvas;
  RECT cell = {2, 2, 18, 18};
  // The context travels as the LPARAM, and the cell is 16 pixels square like the grid's, with (10,
  // 10) at its middle.
  ClrUiPickerDrawCell(GetDlgItem(dialog_, 101), canvas.dc, -3, &cell, reinterpret_cast<LPARAM>(c));
  EXPECT_EQ(canvas.At(10, 10), RGB(10, 200, 30));
  // Setting a colour replaces it.
  ColourRecord other = RgbRec(1, 2, 3);
  EXPECT_NE(ClrUiSetPickerColour(dialog_, 101, &other), 0);
  ClrUiPickerDrawCell(GetDlgItem(dialog_, 101), canvas.dc, -3, &cell, reinterpret_cast<LPARAM>(c));
  EXPECT_EQ(canvas.At(10, 10), RGB(1, 2, 3));
}

TEST_F(PickerTest, TheExtraEntryAddsTheMoreButtonsStyle) {
  ASSERT_NE(ClrUiCreatePicker(Ui(), dialog_, 101, nullptr, 0, TRUE), 0);
  // The extra entry adds the single bit 0x400 to the 0x208 of a plain picker.
  EXPECT_EQ(UINT(Grid()->Descriptor().flags), 0x608u);
  EXPECT_EQ(ClrUiCreatePicker(Ui(), dialog_, 999, nullptr, 0, FALSE), 0) << "no control";
}

TEST_F(PickerTest, NotificationsTakeChosenCellsRenewTheCountAndIgnoreOtherCodes) {
  PaletteContext* c = Ui();
  ColourRecord own = RgbRec(9, 9, 9);
  ASSERT_NE(ClrUiCreatePicker(c, dialog_, 101, &own, 0, FALSE), 0);
  HWND control = GetDlgItem(dialog_, 101);
  int type = PalGetCurrentType(c);
  ASSERT_GT(PalGetCount(c, type), 3);
  ColourRecord entry{};
  ASSERT_TRUE(PalGetEntry(c, type, 2, &entry, nullptr, 0));

  // The code sits in the high word above control number 101, packed as WM_COMMAND packs a
  // notification.
  for (int code : {0, 12, 2, 4}) {
    // The colour 7, 7, 7 is a marker: an ignored code must leave the caller's record alone.
    ColourRecord out = RgbRec(7, 7, 7);
    EXPECT_EQ(ClrUiPickerNotify(c, dialog_, MAKELONG(101, code), 0, nullptr, &out, nullptr, 0), 0) << code;
    EXPECT_TRUE(SameBytes(out, RgbRec(7, 7, 7))) << code;
    ColourRecord kept{};
    ClrUiGetPickerColour(dialog_, 101, &kept);
    EXPECT_TRUE(SameBytes(kept, own)) << code;
  }
  for (int code : {1, 3}) {
    DdgSetSelection(control, 2);
    ColourRecord out{};
    EXPECT_EQ(ClrUiPickerNotify(c, dialog_, MAKELONG(101, code), 0, nullptr, &out, nullptr, 0), 1);
    EXPECT_TRUE(SameBytes(out, entry));
    ColourRecord kept{};
    // The chosen entry is also stored as the picker's own colour, not just handed to the caller.
    ClrUiGetPickerColour(dialog_, 101, &kept);
    EXPECT_TRUE(SameBytes(kept, entry));
  }
  // A chosen "none" still answers 1, leaving the colour.
  DdgSetSelection(control, -1);
  ColourRecord out = RgbRec(7, 7, 7);
  // An answer of 1 does not promise a written colour, so a caller needs a usable value in the
  // record beforehand.
  EXPECT_EQ(ClrUiPickerNotify(c, dialog_, MAKELONG(101, 1), 0, nullptr, &out, nullptr, 0), 1);
  EXPECT_TRUE(SameBytes(out, RgbRec(7, 7, 7)));

  // Code 5 renews the count from the palette.
  DdgSetCellCount(control, 1);
  EXPECT_EQ(ClrUiPickerNotify(c, dialog_, MAKELONG(101, 5), 0, nullptr, &out, nullptr, 0), 0);
  // The count had been forced to 1 and the palette has more than 3 entries, so equality proves it
  // was renewed.
  EXPECT_EQ(Grid()->Descriptor().count, PalGetCount(c, type));

  // Code 11 on the own colour reaches the colour dialog, which answers
  // cancel until it exists.
  DdgSetSelection(control, -3);
  EXPECT_EQ(ClrUiPickerNotify(c, dialog_, MAKELONG(101, 11), 0, nullptr, &out, nullptr, 0), 0);
  // The hook is a plain function pointer, to which a capturing lambda does not convert, so the
  // flags leave it through a static.
  static DWORD seenFlags;
  ClrUiDialogHooks hooks{};
  hooks.editColour = [](PaletteContext*, HWND, LPCSTR, ColourRecord* colour, void*, DWORD flags) {
    seenFlags = flags;
    *colour = RgbRec(50, 60, 70);
    return 1;
  };
  ClrUiSetDialogHooks(&hooks);
  EXPECT_EQ(ClrUiPickerNotify(c, dialog_, MAKELONG(101, 11), 0, nullptr, &out, nullptr, 0x80000005u), 1);
  EXPECT_EQ(seenFlags, 5u) << "bit 31 cleared";
  ColourRecord kept{};
  ClrUiGetPickerColour(dialog_, 101, &kept);
  EXPECT_TRUE(SameBytes(kept, RgbRec(50, 60, 70)));
  // With a palette cell selected, code 11 answers 0 although the hook would answer 1: only the own
  // colour is edited.
  DdgSetSelection(control, 1);
  EXPECT_EQ(ClrUiPickerNotify(c, dialog_, MAKELONG(101, 11), 0, nullptr, &out, nullptr, 0), 0);
  // The hook is removed so that later tests do not run into it.
  ClrUiSetDialogHooks(nullptr);
}

TEST_F(PickerTest, APickerWithoutItsBlockStillWorksAsAGrid) {
  ASSERT_NE(ClrUiCreatePicker(Ui(), dialog_, 101, nullptr, 0, FALSE), 0);
  ClrUiFreePicker(dialog_, 101);
  ColourRecord colour = RgbRec(1, 1, 1);
  // Without the block both accessors report failure, while the control itself stays in the dialog.
  EXPECT_EQ(ClrUiSetPickerColour(dialog_, 101, &colour), 0);
  EXPECT_FALSE(ClrUiGetPickerColour(dialog_, 101, &colour));
  ClrUiFreePicker(dialog_, 101);  // a second free does nothing
}

}  // namespace
}  // namespace clruitest
