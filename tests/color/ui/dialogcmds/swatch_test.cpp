// The colour dialog's swatches and owner-drawn buttons: no in-gamut swatch
// for CMYK colours or without colour management, the new colour's swatch
// spanning down to the in-gamut one, its pixels, and the paint tools that
// switch the brush slider.
#include <gtest/gtest.h>

#include "color/ui/paintarea.h"
#include "platform/user/dialog.h"
#include "suite/runtime/dlgutil.h"
#include "tests/color/ui/dialog/dlgfix.h"

namespace clruitest {
namespace {

// The tests hand Edit a record and a list of steps that run while the colour dialog is open. The
// steps copy what they see into locals, and the checks follow once the closing Cancel step has
// ended Edit.
class SwatchTest : public DialogTest {
 protected:
  static bool Visible(int id) { return IsWindowVisible(GetDlgItem(Dialog(), id)) != 0; }
  // A click on an owner-drawn button as the button manager reports it.
  static void Press(int id) {
    HWND button = GetDlgItem(Dialog(), id);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = UINT(id);
    // The action and the state go together: ODA_SELECT says the selection changed, and
    // ODS_SELECTED says it changed to pressed. Without the state flag the same message would
    // report a release.
    item.itemAction = ODA_SELECT;
    item.itemState = ODS_SELECTED;
    item.hwndItem = button;
    item.hDC = GetDC(button);
    GetClientRect(button, &item.rcItem);
    // Sent to the dialog, as the parent of an owner-drawn button gets this message. SendMessageA
    // returns after the handler, so the structure on the stack and the DC outlive their use, and
    // the DC can be released next.
    SendMessageA(Dialog(), WM_DRAWITEM, WPARAM(id), reinterpret_cast<LPARAM>(&item));
    ReleaseDC(button, item.hDC);
  }
};

TEST_F(SwatchTest, WithoutColourManagementNoColourIsOutOfGamut) {
  ColourRecord colours[] = {RgbRec(0, 255, 0), Rec(CLR_MODEL_CMYK, 100, 0, 0, 0), Rec(CLR_MODEL_CMYK255, 0, 255, 0, 0)};
  for (ColourRecord& colour : colours) {
    // The flags start at the value the test rejects, so a step that never ran fails. The zero
    // rectangles do too: a top of 0 is not 0 - 2.
    bool gamut = true, button = true;
    RECT old{}, fresh{}, below{};
    Edit(&colour, {[&] {
                     // Draws before measuring, because the visibility and the rectangles read
                     // below are those the draw leaves behind.
                     CDGDrawSwatch(Dialog(), Ui(), Ui()->displayRecord, State()->working, CDG_NEW);
                     gamut = Visible(CDG_GAMUT);
                     button = Visible(CDG_TOGAMUT);
                     RtGetDlgItemRect(Dialog(), CDG_OLD, &old);
                     RtGetDlgItemRect(Dialog(), CDG_NEW, &fresh);
                     RtGetDlgItemRect(Dialog(), CDG_GAMUT, &below);
                   },
                   [] { Command(IDCANCEL); }});
    EXPECT_FALSE(gamut) << colour.model;
    EXPECT_FALSE(button) << colour.model;
    // The two swatches overlap by two rows: if the old one ended at 40, the new one would start at
    // 38.
    EXPECT_EQ(fresh.top, old.bottom - 2);
    // The in-gamut control is hidden here, yet its rectangle still gives the lower edge that the
    // new swatch must reach.
    EXPECT_EQ(fresh.bottom, below.bottom);
    EXPECT_EQ(fresh.left, old.left);
  }
}

TEST_F(SwatchTest, TheNewColourIsPaintedIntoItsSwatch) {
  ColourRecord colour = RgbRec(200, 40, 90);
  COLORREF seen = 0;
  Edit(&colour, {[&] {
                   HWND d = Dialog();
                   CDGDrawSwatch(d, Ui(), Ui()->displayRecord, State()->working, CDG_NEW);
                   RECT r;
                   RtGetDlgItemRect(d, CDG_NEW, &r);
                   // Samples the middle of the swatch, away from its edges. The three components
                   // differ, so swapped channels would show.
                   seen = Pixel(d, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_EQ(GetRValue(seen), 200);
  EXPECT_EQ(GetGValue(seen), 40);
  EXPECT_EQ(GetBValue(seen), 90);
}

TEST_F(SwatchTest, TheBrushButtonEnablesTheSliderAndThePickButtonDisablesIt) {
  ColourRecord colour = RgbRec(1, 2, 3);
  bool atStart = true, afterBrush = false, afterPick = true;
  int toolBrush = 0, toolPick = 0;
  Edit(&colour, {[&] {
                   atStart = IsWindowEnabled(GetDlgItem(Dialog(), CDG_SLIDER)) != 0;
                   Press(CDG_BRUSH);
                   afterBrush = IsWindowEnabled(GetDlgItem(Dialog(), CDG_SLIDER)) != 0;
                   toolBrush = PaintAreaGetTool(Dialog(), CDG_PAINT);
                   // Pressed after the brush in the same step, so the slider goes from enabled to
                   // disabled. From the start state, where it is already disabled, a pick button
                   // without effect would pass.
                   Press(CDG_PICK);
                   afterPick = IsWindowEnabled(GetDlgItem(Dialog(), CDG_SLIDER)) != 0;
                   toolPick = PaintAreaGetTool(Dialog(), CDG_PAINT);
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_FALSE(atStart);
  EXPECT_TRUE(afterBrush);
  EXPECT_EQ(toolBrush, kPaintAreaBrush);
  EXPECT_FALSE(afterPick);
  EXPECT_EQ(toolPick, kPaintAreaPick);
}

TEST_F(SwatchTest, TheReferenceButtonTakesTheWorkingColour) {
  ColourRecord colour = RgbRec(5, 6, 7);
  ColourRecord reference{};
  Edit(&colour, {[&] {
                   // 99 is in neither the colour passed in nor the zeroed reference, so finding it
                   // in c[2] shows that the button took the edited colour.
                   Type(20, 99);
                   Command(CDG_TAKEOLD, BN_CLICKED);
                   // Copied before the Cancel step, while State() still belongs to the open
                   // dialog.
                   reference = State()->reference;
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_EQ(reference.c[2], 99);
}

}  // namespace
}  // namespace clruitest
