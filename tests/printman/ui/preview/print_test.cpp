// Printing from the preview (context command 20483) after the picture's
// right handle was dragged on the options sheet: the job's copy goes into a
// PostScript file, which Ghostscript renders with the picture at its new
// size.
#include "tests/printman/ui/preview/pvprint.h"

namespace {

TEST_F(PrintFromPreviewTest, DraggedPictureIsPrintedAtItsNewSize) {
  PsRect picture{};
  Steps({[&](HWND sheet) {
    HWND preview = GetDlgItem(sheet, PVC_ID);
    Repaint(preview);
    PreviewState* s = State(job_);
    ASSERT_EQ(s->frameCount, 1);
    const RECT f = s->frames[0].device;
    int y = (f.top + f.bottom - 7) / 2 + 3, x = f.right + 2;
    int before = s->picture.right - s->picture.left;
    Press(preview, x, y);
    Move(preview, x + 20, y);
    Release(preview, x + 20, y);
    picture = s->picture;
    EXPECT_GT(picture.right - picture.left, before);
    PvcContextCommand(preview, job_, PVC_CMD_PRINT);
    Command(sheet, IDCANCEL);
  }});
  RunSheet();
  ExpectPrintedPicture(picture);
}

}  // namespace
