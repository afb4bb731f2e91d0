// The preview's page images: rendered once per page, mode and plate through
// the client's page callback, placed in the cells of an N-up sheet; grey or
// colour; DIB images under "BadPreview"; placeholders while images are off.
#include "platform/kernel/profile.h"
#include "suite/runtime/config.h"
#include "tests/printman/ui/preview/pvfix.h"

namespace {

class ImagesTest : public PreviewTest {
 protected:
  // A 2 x 2 N-up sheet of four pages, each drawn into its whole cell.
  HWND NupSheet(bool images) {
    Pages(4);
    job_->rows = job_->columns = 2;
    for (int i = 0; i < 4; ++i) job_->pageEntries[i].placementFlags = 0x2;  // fit
    job_->layoutOptions = (job_->layoutOptions & ~(PVC_LAY_IMAGES | PJ_LAY_COLOURIMAGES)) |
                          (images ? PVC_LAY_IMAGES | PJ_LAY_COLOURIMAGES : 0);
    HWND preview = Open();
    Repaint(preview);
    return preview;
  }
  // The cells of the current sheet's page items, in drawing order.
  std::vector<std::pair<int, PsRect>> Cells() {
    std::vector<std::pair<int, PsRect>> cells;
    LayoutItem item{};
    auto* layout = static_cast<PrintLayout*>(job_->layout);
    while (PrintLayoutNextItem(layout, &item))
      if (item.pageIndex >= 0) cells.push_back({job_->pageList[item.pageIndex], item.cell});
    return cells;
  }
};

TEST_F(ImagesTest, TwoByTwoSheetShowsFourPageImagesAtTheirCells) {
  HWND preview = NupSheet(true);
  EXPECT_EQ(PvcRenderCount(), 4);
  EXPECT_EQ(drawn_, (std::vector<int>{1, 2, 3, 4}));
  Mapping map(preview, job_);
  auto cells = Cells();
  ASSERT_EQ(cells.size(), 4u);
  PreviewState* s = State(job_);
  ASSERT_EQ(s->frameCount, 4);
  for (size_t i = 0; i < cells.size(); ++i) {
    RECT d = map.Device(cells[i].second);
    SCOPED_TRACE(testing::Message() << "page " << cells[i].first);
    EXPECT_EQ(s->frames[i].device.left, d.left);
    EXPECT_EQ(s->frames[i].device.top, d.top);
    EXPECT_EQ(s->frames[i].device.right, d.right);
    EXPECT_EQ(s->frames[i].device.bottom, d.bottom);
    EXPECT_TRUE(Near(PixelAt(preview, (d.left + d.right) / 2, (d.top + d.bottom) / 2), PageColour(cells[i].first)));
    // Near the cell's corner towards the sheet's centre (inside the
    // printable area, which clips the content, and clear of the corner
    // marker of the selected frame).
    POINT middle{0, 0};
    SurfLPtoDP(map.surface, &middle, &middle, 1);
    int x = d.left < middle.x - 5 ? d.right - 6 : d.left + 5, y = d.top < middle.y - 5 ? d.bottom - 6 : d.top + 5;
    EXPECT_TRUE(Near(PixelAt(preview, x, y), PageColour(cells[i].first)))
        << x << "," << y << " in " << d.left << "," << d.top << "," << d.right << "," << d.bottom << ": " << std::hex
        << PixelAt(preview, x, y);
  }
  // Between two cells of a row: the gap shows the paper.
  RECT a = map.Device(cells[0].second), b = map.Device(cells[1].second);
  if (b.left - a.right > 2) EXPECT_EQ(PixelAt(preview, (a.right + b.left) / 2, (a.top + a.bottom) / 2), RGB(255, 255, 255));
}

// The print's output options reach the page images: each page is one
// filled rectangle (a vector) in its own colour.
TEST_F(ImagesTest, PageImagesTakeTheOutputOptions) {
  struct Case {
    uint32_t options;
    const char* what;
    bool blank, black;
  } cases[] = {
      {0, "as they are", false, false},
      {0x10000, "all colours black", false, true},
      {0x200000, "no vectors", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    job_->outputOptions = (job_->outputOptions & ~0x2F8000u) | c.options;
    HWND preview = NupSheet(true);
    Mapping map(preview, job_);
    auto cells = Cells();
    ASSERT_FALSE(cells.empty());
    RECT d = map.Device(cells[0].second);
    COLORREF shown = PixelAt(preview, (d.left + d.right) / 2, (d.top + d.bottom) / 2);
    if (c.blank)
      EXPECT_EQ(shown, RGB(255, 255, 255));
    else if (c.black)
      EXPECT_TRUE(Near(shown, RGB(0, 0, 0))) << std::hex << shown;
    else
      EXPECT_TRUE(Near(shown, PageColour(cells[0].first))) << std::hex << shown;
    // The next case's images are rendered afresh.
    PmFreePreviewImages(job_);
    DestroyWindow(host_);
    host_ = nullptr;
  }
}

TEST_F(ImagesTest, PlaceholdersWithDiagonalsWhileImagesAreOff) {
  HWND preview = NupSheet(false);
  EXPECT_EQ(PvcRenderCount(), 0);
  Mapping map(preview, job_);
  for (const auto& cell : Cells()) {
    RECT d = map.Device(cell.second);
    int w = d.right - d.left, h = d.bottom - d.top;
    // On the diagonal from the top-left corner: black; beside it: light grey.
    int x = d.left + w / 4, y = d.top + static_cast<int>(static_cast<int64_t>(h - 1) * (x - d.left) / (w - 1));
    bool onLine = false;
    for (int dy = -1; dy <= 1; ++dy) onLine |= PixelAt(preview, x, y + dy) == RGB(0, 0, 0);
    EXPECT_TRUE(onLine);
    EXPECT_EQ(PixelAt(preview, d.left + w / 2, d.top + h / 4), RGB(192, 192, 192));
  }
}

TEST_F(ImagesTest, ColourOffAndOnShowsTheCachedImagesWithoutRendering) {
  HWND preview = NupSheet(true);
  EXPECT_EQ(PvcRenderCount(), 4);
  Repaint(preview);
  EXPECT_EQ(PvcRenderCount(), 4);  // a repaint renders nothing
  PvcContextCommand(preview, job_, PVC_CMD_COLOUR);
  Repaint(preview);
  EXPECT_EQ(PvcRenderCount(), 8);  // the grey images are new
  Mapping map(preview, job_);
  RECT d = map.Device(Cells()[0].second);
  COLORREF grey = PixelAt(preview, (d.left + d.right) / 2, (d.top + d.bottom) / 2);
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetGValue(grey), GetBValue(grey));
  PvcContextCommand(preview, job_, PVC_CMD_COLOUR);
  Repaint(preview);
  EXPECT_EQ(PvcRenderCount(), 8);  // colour again: from the cache
  PvcContextCommand(preview, job_, PVC_CMD_COLOUR);
  Repaint(preview);
  EXPECT_EQ(PvcRenderCount(), 8);  // grey again: from the cache
}

TEST_F(ImagesTest, AnotherPlateRendersAgainButAllPlatesImagesStay) {
  HWND preview = NupSheet(true);
  ASSERT_EQ(PvcRenderCount(), 4);
  job_->jobOptions |= PJ_JOB_SEPARATIONS;
  job_->previewMode = 0;  // the cyan plate alone
  job_->previewPlate = 0;
  Repaint(preview);
  EXPECT_EQ(PvcRenderCount(), 8);
  Repaint(preview);
  EXPECT_EQ(PvcRenderCount(), 8);
  job_->previewMode = 1;
  job_->previewPlate = 1;
  Repaint(preview);
  EXPECT_EQ(PvcRenderCount(), 12);  // another owner marker
  job_->previewMode = 5;
  job_->previewPlate = 100;
  Repaint(preview);
  EXPECT_EQ(PvcRenderCount(), 12);  // the all-plates images were kept
}

TEST_F(ImagesTest, BadPreviewMakesEveryNewImageADib) {
  char path[260] = "";
  ASSERT_TRUE(CfgGetPrnIniPath(path, sizeof path));
  for (bool bad : {false, true}) {
    WritePrivateProfileStringA("Config", "BadPreview", bad ? "1" : "0", path);
    PmFreePreviewImages(job_);
    HWND preview = NupSheet(true);
    SCOPED_TRACE(bad);
    EXPECT_EQ(PvcDibMode(), bad);
    HANDLE image = job_->pageEntries[0].compositeImages[0];
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(GetObjectType(image) == OBJ_BITMAP, !bad);
    Mapping map(preview, job_);
    RECT d = map.Device(Cells()[3].second);
    EXPECT_TRUE(Near(PixelAt(preview, (d.left + d.right) / 2, (d.top + d.bottom) / 2), PageColour(4)));
    DestroyWindow(host_);
    host_ = nullptr;
  }
}

TEST_F(ImagesTest, CellUnderTwoUnitsIsNotDrawnAndHasNoFrame) {
  HWND preview = NupSheet(true);
  ASSERT_EQ(State(job_)->frameCount, 4);
  auto* layout = static_cast<PrintLayout*>(job_->layout);
  ASSERT_GT(layout->frontRectCount, 0);
  PvcResetRenderCount();
  PmFreePreviewImages(job_);
  // The first page cell one unit wide.
  LayoutItem item{};
  int first = -1;
  while (PrintLayoutNextItem(layout, &item))
    if (item.pageIndex >= 0 && first < 0) first = item.sequence;
  ASSERT_GE(first, 0);
  ASSERT_LT(first, layout->frontRectCount);
  PsRect& cell = layout->frontRects[first];
  cell.right = cell.left + 1;
  Repaint(preview);
  EXPECT_EQ(State(job_)->frameCount, 3);
  EXPECT_EQ(PvcRenderCount(), 3);
}

TEST_F(ImagesTest, NegativeJobIsColourExactlyWhenNoSinglePlateIsPreviewed) {
  struct Case {
    bool colourOn, negative;
    int plate;
    bool grey;
  } cases[] = {
      {true, false, 100, false}, {false, false, 100, true}, {true, false, 0, false}, {false, false, 0, true},
      {true, true, 100, false},  {false, true, 100, false}, {true, true, 0, true},   {false, true, 2, true},
  };
  for (const Case& c : cases) {
    job_->layoutOptions = (job_->layoutOptions & ~(PJ_LAY_COLOURIMAGES | PJ_LAY_NEGATIVE)) |
                          (c.colourOn ? PJ_LAY_COLOURIMAGES : 0) | (c.negative ? PJ_LAY_NEGATIVE : 0);
    job_->previewPlate = c.plate;
    EXPECT_EQ(PvcGreyPages(job_), c.grey) << c.colourOn << c.negative << c.plate;
  }
}

TEST_F(ImagesTest, NegativeJobInvertsThePaper) {
  HWND preview = NupSheet(false);
  Mapping map(preview, job_);
  PsRect paper{-job_->physicalWidth / 2, job_->physicalHeight / 2, job_->physicalWidth / 2, -job_->physicalHeight / 2};
  RECT d = map.Device(paper);
  EXPECT_EQ(PixelAt(preview, d.left + 2, (d.top + d.bottom) / 2), RGB(255, 255, 255));
  job_->layoutOptions |= PJ_LAY_NEGATIVE;
  Repaint(preview);
  EXPECT_EQ(PixelAt(preview, d.left + 2, (d.top + d.bottom) / 2), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(preview, d.left - 3, (d.top + d.bottom) / 2), RGB(128, 128, 128));
}

}  // namespace

namespace {

using MarksTest = PreviewTest;

TEST_F(MarksTest, CropMarksAreDrawnOutsideTheCellsOfANupSheet) {
  Pages(4);
  job_->rows = job_->columns = 2;
  job_->nupMargins = PsRect{254000, 254000, 254000, 254000};
  job_->layoutOptions &= ~PVC_LAY_IMAGES;
  HWND preview = Open();
  Mapping map(preview, job_);
  auto* layout = static_cast<PrintLayout*>(job_->layout);
  LayoutItem item{};
  PsRect cell{};
  while (PrintLayoutNextItem(layout, &item))
    if (item.pageIndex >= 0) {
      cell = item.cell;
      break;
    }
  while (PrintLayoutNextItem(layout, &item)) {
  }
  RECT d = map.Device(cell);
  // Dark pixels in a box beside the cell's top-left corner, outside it.
  auto dark = [&] {
    Repaint(preview);
    int n = 0;
    for (int y = d.top - 6; y < d.top; ++y)
      for (int x = d.left - 6; x <= d.left + 1; ++x) {
        COLORREF c = PixelAt(preview, x, y);
        n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
      }
    return n;
  };
  int without = dark();
  job_->layoutOptions |= 0x8000;  // crop marks
  int with = dark();
  EXPECT_EQ(without, 0);
  EXPECT_GT(with, 0);
}

}  // namespace
