// The preview control: extent and mapping, the printable area's edges, the
// context menu's states, the rulers' tab pairs, the status line and the
// preview state a copy of the job takes along.
#include "platform/user/menu.h"
#include "suite/controls/ruler.h"
#include "tests/printman/ui/preview/pvfix.h"

namespace {

using ControlTest = PreviewTest;

// The mean applies only when full screen is on and the sheet is not taller than wide: (3000000 +
// 2000000) / 2 = 2500000. For a square the mean and the larger side are the same.
TEST_F(ControlTest, ExtentIsTheLargerSideAndTheMeanOnlyInFullScreenForAWideSheet) {
  struct Case {
    int width, height;
    bool fullScreen;
    int extent;
  } cases[] = {
      {3000000, 2000000, false, 3000000},  // wide, in the dialog: the larger side
      {3000000, 2000000, true, 2500000},   // wide, full screen: the mean
      {2000000, 2000000, true, 2000000},   // square counts as not taller than wide
      {2000000, 3000000, true, 3000000},   // tall, full screen: the larger side
      {2000000, 3000000, false, 3000000},
  };
  for (const Case& c : cases) {
    job_->physicalWidth = c.width;
    job_->physicalHeight = c.height;
    EXPECT_EQ(PvcSheetExtent(job_, c.fullScreen), c.extent) << c.width << " x " << c.height << " " << c.fullScreen;
  }
}

// The horizontal viewport is min(w, h) while the vertical one is the full height, so 200 x 300
// gives 200 and -300, but 300 x 200 gives 200 and -200. The negative height makes y grow upwards,
// and mirroring negates the horizontal extent alone.
TEST_F(ControlTest, HorizontalViewportIsTheSmallerClientSideSoATallControlStretchesVertically) {
  HDC dc = CreateCompatibleDC(nullptr);
  DrawSurface* s = SurfWrapDC(dc);
  struct Case {
    int w, h;
    bool mirrored;
    int vx, vy;
  } cases[] = {{200, 300, false, 200, -300}, {300, 200, false, 200, -200}, {200, 300, true, -200, -300}};
  for (const Case& c : cases) {
    job_->layoutOptions = c.mirrored ? (job_->layoutOptions | PJ_LAY_MIRROR) : (job_->layoutOptions & ~PJ_LAY_MIRROR);
    PvcSetMapping(s, job_, c.w, c.h, 16, false);
    SIZE viewport, window;
    SurfGetViewportExt(s, &viewport);
    SurfGetWindowExt(s, &window);
    EXPECT_EQ(viewport.cx, c.vx);
    EXPECT_EQ(viewport.cy, c.vy);
    int e = job_->physicalHeight;  // letter: taller than wide
    // The window is the sheet's extent plus a border of 37 pixels' worth at the client height. For
    // letter, 2794000 * 37 / 300 is 344593 after truncation, which makes 3138593. The product is
    // taken in 64 bits because a 32-bit int would overflow for extents above about 58 million.
    EXPECT_EQ(window.cx, e + static_cast<int>(static_cast<int64_t>(e) * 37 / c.h));
    EXPECT_EQ(window.cx, window.cy);
    POINT origin;
    SurfGetViewportOrg(s, &origin);
    // The origin is the middle of the client area moved by half of the 16 passed in: a width of
    // 200 gives 108, a height of 300 gives 158.
    EXPECT_EQ(origin.x, (16 + c.w) / 2);
    EXPECT_EQ(origin.y, (16 + c.h) / 2);
  }
  // The surface wraps the DC, so it is released before the DC is deleted.
  SurfUnwrapDC(s);
  DeleteDC(dc);
}

// The two low bits stand for the left and right lines, the two high bits for the top and bottom
// ones. A printable width equal to the paper's 2159000 clears the low pair and leaves 0xC; a full
// height of 2794000 clears the high pair and leaves 0x3.
TEST_F(ControlTest, PrintableAreaReachingThePaperEdgeHasNoDottedLineOnThatSide) {
  struct Case {
    int printableWidth, printableHeight;
    uint32_t edges;
  } cases[] = {
      {2032000, 2667000, 0xF},  // inside on every side
      {2159000, 2667000, 0xC},  // full width: no left or right line
      {2032000, 2794000, 0x3},  // full height: no top or bottom line
      {2159000, 2794000, 0x0},
  };
  for (const Case& c : cases) {
    job_->printableWidth = c.printableWidth;
    job_->printableHeight = c.printableHeight;
    EXPECT_EQ(PvcPrintableEdges(job_, job_->physicalWidth, job_->physicalHeight), c.edges);
  }
}

TEST_F(ControlTest, SheetShowsWhitePaperWithAGreyFoldAndTheDottedPrintableArea) {
  HWND preview = Open();
  // With page images off, the samples below hit bare paper and not page content. The bit changes
  // after the window is open, so a repaint is needed before pixels are read.
  job_->layoutOptions &= ~PVC_LAY_IMAGES;
  Repaint(preview);
  Mapping map(preview, job_);
  // Sheet coordinates have their origin at the middle of the paper and y pointing up, so the top
  // is the positive half height. The mapping turns this into device pixels, where top is the
  // smaller value again.
  PsRect paper{-job_->physicalWidth / 2, job_->physicalHeight / 2, job_->physicalWidth / 2, -job_->physicalHeight / 2};
  RECT d = map.Device(paper);
  // Inside the paper near its left edge (outside the printable area): white.
  EXPECT_EQ(PixelAt(preview, d.left + 2, (d.top + d.bottom) / 2), RGB(255, 255, 255));
  // Just outside the paper: the grey background.
  EXPECT_EQ(PixelAt(preview, d.left - 3, (d.top + d.bottom) / 2), RGB(128, 128, 128));
  // The folded top-right corner is not paper.
  EXPECT_EQ(PixelAt(preview, d.right - 2, d.top + 2), RGB(128, 128, 128));
  // The printable area's left edge is dotted: black and white alternate.
  PsRect printable{-job_->printableWidth / 2, job_->printableHeight / 2, job_->printableWidth / 2,
                   -job_->printableHeight / 2};
  RECT p = map.Device(printable);
  int black = 0;
  // Twenty rows are sampled, starting ten pixels below the corner. A solid line would count 20 and
  // a missing one 0; the bounds of 4 to 16 accept a dotted line wherever its pattern happens to
  // start.
  for (int y = p.top + 10; y < p.top + 30; ++y) black += PixelAt(preview, p.left, y) == RGB(0, 0, 0);
  EXPECT_GT(black, 3);
  EXPECT_LT(black, 17);
}

// Colour depends on images: while images are off its item is greyed and also loses its tick,
// although the colour bit is still set in the job. Drag contents behaves the same way in full
// screen. No row sets the job's drag option, so the ticks expected in the first two rows rest on
// the job starting with it on.
TEST_F(ControlTest, MenuGreysColourWhileImagesAreOffAndDragContentsInFullScreen) {
  HWND preview = Open();
  HMENU menu = LoadMenuA(RtResourceInstance(), MAKEINTRESOURCEA(PVC_MENU));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  struct Case {
    bool images, colour, fullScreen;
    bool imagesChecked, colourGrey, colourChecked, dragGrey, dragChecked;
  } cases[] = {
      {false, true, false, false, true, false, false, true},
      {true, true, false, true, false, true, false, true},
      {true, false, true, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    job_->layoutOptions = (job_->layoutOptions & ~(PVC_LAY_IMAGES | PJ_LAY_COLOURIMAGES)) |
                          (c.images ? PVC_LAY_IMAGES : 0) | (c.colour ? PJ_LAY_COLOURIMAGES : 0);
    PrnFields(job_)->fullScreen = c.fullScreen;
    // The same popup is prepared again for each row, so the preparation must clear states as well
    // as set them. Colour, greyed by the first row, has to be enabled again by the second.
    PvcPrepareMenu(popup, preview, job_);
    auto state = [&](int id) { return GetMenuState(popup, id, MF_BYCOMMAND); };
    EXPECT_EQ((state(PVC_CMD_IMAGES) & MF_CHECKED) != 0, c.imagesChecked);
    EXPECT_EQ((state(PVC_CMD_COLOUR) & MF_GRAYED) != 0, c.colourGrey);
    EXPECT_EQ((state(PVC_CMD_COLOUR) & MF_CHECKED) != 0, c.colourChecked);
    EXPECT_EQ((state(PVC_CMD_DRAGCONTENTS) & MF_GRAYED) != 0, c.dragGrey);
    EXPECT_EQ((state(PVC_CMD_DRAGCONTENTS) & MF_CHECKED) != 0, c.dragChecked);
  }
  // Destroying the menu destroys the popup with it.
  DestroyMenu(menu);
}

TEST_F(ControlTest, ImagesCommandTogglesTheBitAndTheSheetsBox) {
  HWND preview = Open();
  // The command has to keep this check box in step with the layout bit. The box is a child of the
  // host window and is recognised by its control id, 5054.
  HWND box = CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, host_,
                             reinterpret_cast<HMENU>(5054), library_, nullptr);
  job_->layoutOptions |= PVC_LAY_IMAGES;
  PvcContextCommand(preview, job_, PVC_CMD_IMAGES);
  EXPECT_FALSE(job_->layoutOptions & PVC_LAY_IMAGES);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  PvcContextCommand(preview, job_, PVC_CMD_IMAGES);
  EXPECT_TRUE(job_->layoutOptions & PVC_LAY_IMAGES);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Set explicitly, so that the toggle must end at 0 whatever the job started with.
  PrnFields(job_)->showContentsWhileDragging = 1;
  PvcContextCommand(preview, job_, PVC_CMD_DRAGCONTENTS);
  EXPECT_EQ(PrnFields(job_)->showContentsWhileDragging, 0);
  EXPECT_EQ(PrnFields(job_)->markOptions[15], 0);  // the marks page's row follows
}

// The rulers follow the layout in two stages: the job's grid is laid out anew, then rulersDirty
// makes the next paint load the rulers from it and clear the flag. A single cell gives ruler kind
// 1 with no pairs, while two by two gives kind 16 with a size and gap pair for each column and
// row.
TEST_F(ControlTest, OneCellLayoutHasNoTabPairsAndTwoByTwoHasTwoOnEachRuler) {
  Pages(4);
  HWND preview = Open();
  RulerSet* set = State(job_)->rulerSet;
  ASSERT_NE(set, nullptr);
  Repaint(preview);
  RulerColumnList across{}, down{};
  RulerGetHorzColumns(set, &across);
  RulerGetVertColumns(set, &down);
  EXPECT_EQ(across.count, 0);
  EXPECT_EQ(down.count, 0);
  EXPECT_EQ(RulerGetKind(set), 1);
  job_->rows = job_->columns = 2;
  PmRebuildLayout(job_);
  // The test changes the grid directly in the job, so it has to raise the flag itself; the repaint
  // then reloads the rulers and leaves the flag at 0.
  State(job_)->rulersDirty = 1;
  Repaint(preview);
  RulerGetHorzColumns(set, &across);
  RulerGetVertColumns(set, &down);
  EXPECT_EQ(RulerGetKind(set), 16);
  ASSERT_EQ(across.count, 2);
  ASSERT_EQ(down.count, 2);
  EXPECT_EQ(across.columns[0].gap, job_->gapX);
  EXPECT_EQ(down.columns[0].gap, job_->gapY);
  EXPECT_GT(across.columns[0].size, 0);
  EXPECT_EQ(State(job_)->rulersDirty, 0);
  // A gap dragged on the horizontal ruler comes back into the job.
  RulerColumn pairs[2] = {{across.columns[0].size, 127000}, {across.columns[1].size, 127000}};
  RulerSetHorzColumnsPacked(set, 2, 0, pairs);
  // The notification makes the preview read the gap back from the ruler into gapX. It also marks
  // the rulers dirty, so the next paint loads them again from the changed job.
  SendMessageA(preview, RULER_NOTIFY, MAKEWPARAM(PVC_RULER_NOTIFY_ID, RLN_COLUMNSDONE), 0);
  EXPECT_EQ(job_->gapX, 127000);
  EXPECT_EQ(State(job_)->rulersDirty, 1);
}

// The limit applies to the file name after the folder has been removed, and the page text is added
// behind the cut name. Lengths 104 and 150 therefore both show 103 letters followed by the whole
// ", page 1".
TEST_F(ControlTest, StatusNameIsCutTo103Characters) {
  HWND preview = Open();
  request_->nounIndex = 0;
  for (int length : {103, 104, 150}) {
    std::string name(static_cast<size_t>(length), 'n');
    std::snprintf(job_->documentName, sizeof job_->documentName, "C:\\DOCS\\%s", name.c_str());
    Repaint(preview);
    std::string text = Text(status_);
    std::string shown(std::min(length, 103), 'n');
    EXPECT_EQ(text, shown + ", page 1") << length;
  }
}

// The noun index picks the word, here "slide" where index 0 gives "page", and a forward slash ends
// the folder part just as a backslash does.
TEST_F(ControlTest, StatusOfANupSheetCountsTheSelectedFrames) {
  Pages(4);
  job_->rows = job_->columns = 2;
  request_->nounIndex = 1;
  std::strcpy(job_->documentName, "/home/a/poster.drw");
  HWND preview = Open();
  Repaint(preview);
  PreviewState* s = State(job_);
  ASSERT_EQ(s->frameCount, 4);
  char text[256];
  PvcStatusText(job_, text, sizeof text);
  EXPECT_STREQ(text, "poster.drw, slide 1");
  // One frame is already selected after the repaint, which is why the text named a single slide.
  // Selecting a second one switches it to a count.
  s->frames[2].selected = 1;
  PvcStatusText(job_, text, sizeof text);
  EXPECT_STREQ(text, "poster.drw, 2 items selected");
}

// The copy owns a frame array of its own with the same contents, selection included. The ruler set
// and the composite images stay with the original, and the copy holds null for them, so destroying
// it cannot release them.
TEST_F(ControlTest, CopyOfTheJobTakesTheFramesButNotTheRulersOrImages) {
  Pages(4);
  job_->rows = job_->columns = 2;
  job_->layoutOptions |= PVC_LAY_IMAGES | PJ_LAY_COLOURIMAGES;
  HWND preview = Open();
  Repaint(preview);
  PreviewState* s = State(job_);
  ASSERT_EQ(s->frameCount, 4);
  ASSERT_NE(job_->pageEntries[0].compositeImages[0], nullptr);
  s->frames[3].selected = 1;
  PrintJob* copy = PrintJobDuplicate(job_);
  ASSERT_NE(copy, nullptr);
  auto* c = static_cast<PreviewState*>(copy->previewState);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, s);
  EXPECT_NE(c->frames, s->frames);
  EXPECT_EQ(c->frameCount, 4);
  EXPECT_EQ(c->frames[3].selected, 1);
  // The comparison covers the raw bytes of the frame, so a field left out of the copy would show
  // up here too.
  EXPECT_EQ(std::memcmp(&c->frames[1], &s->frames[1], sizeof(PreviewFrame)), 0);
  EXPECT_EQ(c->rulerSet, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copy->pageEntries[i].compositeImages[0], nullptr);
  // Destroying the copy leaves the job's images and frames alone.
  PrintJobDestroy(copy);
  // GetObjectType returns 0 for a handle that has been deleted, so this proves the bitmap outlived
  // the copy.
  EXPECT_EQ(GetObjectType(job_->pageEntries[0].compositeImages[0]), static_cast<DWORD>(OBJ_BITMAP));
  EXPECT_EQ(s->frames[3].selected, 1);
}

// The preview fills in its own id and window handle in the caller's HELPINFO and then passes the
// message to its parent. The log is emptied first, so that only a message caused by this request
// can count.
TEST_F(ControlTest, HelpGoesToTheParentAsControl5055) {
  HWND preview = Open();
  Log().clear();
  HELPINFO info{};
  info.cbSize = sizeof info;
  SendMessageA(preview, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.iCtrlId, PVC_ID);
  EXPECT_EQ(info.hItemHandle, preview);
  bool seen = false;
  for (const Seen& m : Log()) seen |= m.hwnd == host_ && m.message == WM_HELP;
  EXPECT_TRUE(seen);
}

}  // namespace

namespace {

using ControlTest = PreviewTest;

TEST_F(ControlTest, SpaceInFullScreenAndTheCornerButtonAskTheSheetToLeaveFullScreen) {
  HWND preview = Open();
  // Counts over the whole log since it was cleared, so the expected numbers add up: 0 outside full
  // screen, 1 after the space key, still 1 after another key and 2 after the corner click.
  auto commands = [&] {
    int n = 0;
    for (const Seen& m : Log()) n += m.hwnd == host_ && m.message == WM_COMMAND && LOWORD(m.wParam) == 5071;
    return n;
  };
  Log().clear();
  SendMessageA(preview, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(commands(), 0);  // not in full screen
  // The preview only asks its parent to leave full screen and the flag is not reset here, so the
  // letter key below is also tested in full screen.
  PrnFields(job_)->fullScreen = 1;
  SendMessageA(preview, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(commands(), 1);
  SendMessageA(preview, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(commands(), 1);
  // A click on the rulers' corner box.
  RulerSet* set = State(job_)->rulerSet;
  HWND corner = RulerGetWindow(set, 2);
  ASSERT_NE(corner, nullptr);
  SendMessageA(corner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(corner, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(commands(), 2);
}

// The first tile counts with its full paper size and each further one adds a step. Without overlap
// the step is the printable size: 2159000 + 2032000 = 4191000 wide. With overlap it is the paper
// less the overlap: 2159000 + 2 * 1905000 = 5969000. Rows come from the tile count divided by the
// tiles across, so 4 tiles by 2 make two rows and 3 by 3 make one.
TEST_F(ControlTest, TiledSheetIsTheWholeTiledArea) {
  job_->layoutOptions |= PJ_LAY_TILING;
  struct Case {
    int across, count, overlap;
    int width, height;
  } cases[] = {
      {1, 1, 0, 2159000, 2794000},
      {2, 4, 0, 2159000 + 2032000, 2794000 + 2667000},            // printable steps without overlap
      {3, 3, 254000, 2159000 + 2 * (2159000 - 254000), 2794000},  // one row, paper minus overlap
  };
  for (const Case& c : cases) {
    job_->tilesAcross = c.across;
    job_->tileCount = c.count;
    job_->tileOverlap = c.overlap;
    int32_t w = 0, h = 0;
    PvcSheetSize(job_, &w, &h);
    EXPECT_EQ(w, c.width) << c.across << " x " << c.count;
    EXPECT_EQ(h, c.height) << c.across << " x " << c.count;
  }
}

}  // namespace

namespace {

using PrintDialogPreviewTest = PreviewTest;

TEST_F(PrintDialogPreviewTest, OptionsSheetOfThePrintDialogHasThePreviewOnTheClone) {
  // Only the print dialog registers the class now.
  PvcUnregisterClass(library_);
  Pages(4);
  job_->rows = job_->columns = 2;
  // The dialog's fields and the preview state hang on the same pointer in the job, previewState,
  // which is why this address can be compared with it further down.
  PrintDlgFields* own = PrnFields(job_);
  // The steps follow the nesting of the modal loops: the first opens the options sheet from the
  // print dialog, the second runs inside the sheet and closes it with OK, and the third is back in
  // the print dialog and cancels it, which gives RunPrint its result.
  Steps({[&](HWND d) { Command(d, 5021); },
         [&](HWND sheet) {
           HWND preview = GetDlgItem(sheet, PVC_ID);
           ASSERT_NE(preview, nullptr);
           char name[64] = "";
           GetClassNameA(preview, name, sizeof name);
           EXPECT_STREQ(name, PVC_CLASS);
           PrintJob* clone = PrnJobOf(sheet);
           // The preview must be bound to the sheet's clone, so that what is done in it does not
           // reach the job directly.
           EXPECT_EQ(PvcJob(preview), clone);
           Repaint(preview);
           auto* s = static_cast<PreviewState*>(clone->previewState);
           ASSERT_NE(s, nullptr);
           EXPECT_NE(s, own);  // the clone's copy of the job's fields
           EXPECT_EQ(s->frameCount, 4);
           EXPECT_NE(s->rulerSet, nullptr);
           Command(sheet, IDOK);
         },
         [&](HWND d) {
           // The job keeps its own fields; the clone's went with the clone.
           EXPECT_EQ(job_->previewState, own);
           Command(d, IDCANCEL);
         }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
  // The class went with the sheet: registering again counts from zero.
  EXPECT_NE(PvcRegisterClass(library_), 0);
}

}  // namespace

namespace {

using ContextMenuTest = PreviewTest;

TEST_F(ContextMenuTest, RightClickOpensTheMenuAndItsFirstItemTogglesPageImages) {
  HWND preview = Open();
  job_->layoutOptions &= ~PVC_LAY_IMAGES;
  // The step has to be queued before the click, because the menu runs its own loop inside
  // SendMessageA and returns only when it closes. Down moves to the first item and Return chooses
  // it.
  Steps({[&](HWND) {
    HeadlessKeyPress(VK_DOWN);
    HeadlessKeyPress(VK_RETURN);
  }});
  SendMessageA(preview, WM_RBUTTONUP, 0, MAKELPARAM(50, 50));
  EXPECT_TRUE(job_->layoutOptions & PVC_LAY_IMAGES);
  // While a window has the mouse captured the right button does nothing.
  SetCapture(preview);
  // The bit is already on, so choosing the item a second time would turn it off. Finding it still
  // set shows that nothing was toggled.
  SendMessageA(preview, WM_RBUTTONUP, 0, MAKELPARAM(50, 50));
  ReleaseCapture();
  EXPECT_TRUE(job_->layoutOptions & PVC_LAY_IMAGES);
}

}  // namespace

namespace {

using StatusTest = PreviewTest;

// Eight pages at four to a sheet make two sheets, and the status line then starts with the sheet
// number and total.
TEST_F(StatusTest, SheetsOfALongNupJobAreCounted) {
  Pages(8);
  job_->rows = job_->columns = 2;
  request_->nounIndex = 0;
  HWND preview = Open();
  Repaint(preview);
  ASSERT_EQ(static_cast<PrintLayout*>(job_->layout)->sheetCount, 2);
  EXPECT_EQ(Text(status_), "Sheet 1 of 2, page 1");
  State(job_)->frames[1].selected = 1;
  // The status window gets its text during painting, so the new selection shows only after a
  // repaint. Together with the frame selected from the start it makes two items.
  Repaint(preview);
  EXPECT_EQ(Text(status_), "Sheet 1 of 2, 2 items selected");
}

}  // namespace
