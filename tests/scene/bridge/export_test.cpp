/*
 * Runs bitmaps, outline lists and frame sequences through the bridge's export calls against a
 * scripted filter manager, then checks what the filter was given, the bridge's last result and the
 * alerts shown. The scripted callbacks capture nothing, so they reach a test's own objects through
 * gLog, gRecorder and gFrames, which have to be set before the export that uses them. Hooks must
 * be installed after BridgeTest::SetUp, which resets them. Further tests draw the export source
 * into a recording device, or into a block of memory that is parsed record by record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/contour.h"
#include "platform/kernel/globalmem.h"
#include "raster/rbfixpal.h"
#include "scene/bridge.h"
#include "scene/brgexport.h"
#include "scene/brgraster.h"
#include "tests/scene/bridge/bridgefixture.h"

namespace {

using bridgetest::BridgeTest;

// What a scripted export filter saw.
struct ExportLog {
  // The values of -1 are ones no test expects, so a field the export never filled cannot pass for
  // a real 0 or 1.
  int dialogs = 0, options = 0, exports = 0, ends = 0;
  std::string path;
  int32_t width = 0, height = 0, colourCount = 0, frameExport = -1, callbackCount = -1, imageSize = 0;
  uint32_t flags = 0;
  std::vector<uint8_t> optionPixels, exportPixels;
  std::vector<RGBQUAD> table;
  int32_t answer = 1;
  std::string errorText;
  // An empty string stands for a cancelled dialog.
  std::string choose = "/out/picture.bmp";
  int32_t takes = 0xFF;  // format description byte 48
};
ExportLog* gLog = nullptr;

// Scripts a whole export: the dialog gives a path, its extension gives format 7, the description
// says which depths that format takes, and then come options, export and end. Pixels are copied
// inside the callbacks because the rows differ between the options step and the export.
void InstallExportFilter() {
  gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return 1; };
  gBrgFilterHooks.fileDialog = [](const BrgDialogRecord* d, char* path, size_t size) {
    ++gLog->dialogs;
    EXPECT_EQ(d->kind, 0x6000u);
    if (gLog->choose.empty()) return 0;
    std::snprintf(path, size, "%s", gLog->choose.c_str());
    return 1;
  };
  // The extension arrives without its dot and in capitals: picture.bmp asks for BMP.
  gBrgFilterHooks.formatOfExtension = [](const char* ext) { return std::string(ext) == "BMP" ? 7 : 0; };
  gBrgFilterHooks.formatDescription = [](int32_t format, uint8_t out[kFltFormatSize]) {
    if (format != 7) return 0;
    out[48] = (uint8_t)gLog->takes;
    return 1;
  };
  gBrgFilterHooks.exportOptions = [](BrgFilterRequest* r) {
    ++gLog->options;
    gLog->optionPixels.assign((const uint8_t*)r->pixels, (const uint8_t*)r->pixels + r->imageSize);
    return 1;
  };
  gBrgFilterHooks.doExport = [](BrgFilterRequest* r) {
    ExportLog& l = *gLog;
    ++l.exports;
    l.path = r->path ? r->path : "";
    l.width = r->width;
    l.height = r->height;
    l.flags = r->flags;
    l.frameExport = r->frameExport;
    l.callbackCount = r->callbackCount;
    l.imageSize = r->imageSize;
    l.colourCount = r->colourCount;
    l.table.assign(r->colourTable, r->colourTable + r->colourCount);
    l.exportPixels.assign((const uint8_t*)r->pixels, (const uint8_t*)r->pixels + r->imageSize);
    if (!l.answer) std::snprintf(r->errorText, sizeof r->errorText, "%s", l.errorText.c_str());
    return l.answer;
  };
  gBrgFilterHooks.endExport = [](BrgFilterRequest*) { return ++gLog->ends, 1; };
}

class ExportTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    gLog = &log_;
    // A 2 x 3 picture, bottom row first: rows of blue, red and white.
    header_ = {sizeof header_, 2, 3, 1, 24, 0, 24, 0, 0, 0, 0};
    // Read as 0xRRGGBB, with the lowest byte stored first: 0x0000FF becomes the bytes 255, 0, 0,
    // which is blue in a 24-bit DIB.
    const uint32_t rows[3] = {0x0000FF, 0xFF0000, 0xFFFFFF};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) {
        // Two pixels take 6 bytes and a row is padded to 8, so row y starts at 8 * y and three
        // rows make the 24 bytes.
        uint8_t* p = pixels_ + 8 * y + 3 * x;
        p[0] = rows[y] & 255, p[1] = rows[y] >> 8 & 255, p[2] = rows[y] >> 16 & 255;
      }
    std::memcpy(original_, pixels_, sizeof pixels_);
  }
  void TearDown() override {
    // The base class shuts the bridge down and drops the hooks first, so the log is still
    // reachable if a callback runs during that.
    BridgeTest::TearDown();
    gLog = nullptr;
  }
  ExportLog log_;
  BITMAPINFOHEADER header_;
  uint8_t pixels_[24] = {};
  uint8_t original_[24] = {};
};

TEST_F(ExportTest, BitmapReachesTheFilterTurnedAndTheCallersDibIsKept) {
  InstallExportFilter();
  BrgExportBitmap(&header_, pixels_);
  EXPECT_EQ(BrgLastResult(), kBrgDone);
  ASSERT_EQ(log_.exports, 1);
  EXPECT_EQ(log_.options, 1);
  EXPECT_EQ(log_.ends, 1);
  EXPECT_EQ(log_.path, "/out/picture.bmp");
  EXPECT_EQ(log_.width, 2);
  EXPECT_EQ(log_.height, 3);
  EXPECT_EQ(log_.imageSize, 24);
  EXPECT_EQ(log_.flags, 32u);
  EXPECT_EQ(log_.frameExport, 0);
  EXPECT_EQ(log_.callbackCount, 1);
  EXPECT_EQ(log_.colourCount, 0);
  // The options step sees the rows as they are, the export top row first.
  ASSERT_EQ(log_.optionPixels.size(), 24u);
  EXPECT_EQ(std::memcmp(log_.optionPixels.data(), original_, 24), 0);
  // Offset 16 is the caller's last row, the white top one, which must come first; the bottom row
  // must come last.
  EXPECT_EQ(std::memcmp(log_.exportPixels.data(), original_ + 16, 8), 0);
  EXPECT_EQ(std::memcmp(log_.exportPixels.data() + 16, original_, 8), 0);
  EXPECT_EQ(std::memcmp(pixels_, original_, 24), 0);
  EXPECT_EQ(BrgExportIsBitmap(), 0);  // the export source is released
}

TEST_F(ExportTest, LowOutputDepthExportsAConvertedCopy) {
  InstallExportFilter();
  gMovieHooks.exportDepth = [] { return (int16_t)8; };
  BrgExportBitmap(&header_, pixels_);
  ASSERT_EQ(log_.exports, 1);
  EXPECT_EQ(log_.colourCount, 256);
  EXPECT_EQ(log_.imageSize, 12);  // rows of 2 bytes padded to 4
  ASSERT_EQ(log_.table.size(), 256u);
  EXPECT_EQ(log_.table[215].rgbRed, 255);
  // Top row first: white, red, blue.
  const uint8_t white = RasterNearestFixedIndex(255, 255, 255), red = RasterNearestFixedIndex(255, 0, 0),
                blue = RasterNearestFixedIndex(0, 0, 255);
  // Rows are 4 bytes apart: 0 and 4 are the first pixels of the top and middle rows, 9 is the
  // second pixel of the bottom row.
  EXPECT_EQ(log_.exportPixels[0], white);
  EXPECT_EQ(log_.exportPixels[4], red);
  EXPECT_EQ(log_.exportPixels[9], blue);
  EXPECT_EQ(std::memcmp(pixels_, original_, 24), 0);
}

TEST_F(ExportTest, FormatThatRefusesTheDepthExportsNothing) {
  InstallExportFilter();
  log_.takes = 0x04;  // 8 bits only
  BrgExportBitmap(&header_, pixels_);
  EXPECT_EQ(log_.exports, 0);
  EXPECT_EQ(BrgLastResult(), kBrgNotWritten);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(kTxtBrgDepthRefused)}));
}

TEST_F(ExportTest, FailingFilterShowsItsErrorText) {
  InstallExportFilter();
  log_.answer = 0;
  log_.errorText = "The disk is full.";
  BrgExportBitmap(&header_, pixels_);
  EXPECT_EQ(BrgLastResult(), kBrgFilterFailed);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"The disk is full."}));
  // endExport is called even after a failed export.
  EXPECT_EQ(log_.ends, 1);
}

TEST_F(ExportTest, CancelledDialogAndMissingFilterManager) {
  InstallExportFilter();
  log_.choose.clear();
  BrgExportBitmap(&header_, pixels_);
  EXPECT_EQ(log_.dialogs, 1);
  EXPECT_EQ(log_.exports, 0);
  EXPECT_EQ(BrgLastResult(), kBrgNoFile);
  // The shutdown drops the manager started above, so the next export has to start one and fails
  // before the dialog; the dialog count stays at 1.
  BrgBridge().Shutdown();
  gBrgFilterHooks.startup = nullptr;  // the filter manager does not start
  BrgExportBitmap(&header_, pixels_);
  EXPECT_EQ(log_.dialogs, 1);
  EXPECT_EQ(BrgLastResult(), kBrgNoFilter);
  EXPECT_EQ(BrgExportOutlines(nullptr), 0);
  EXPECT_EQ(BrgLastResult(), kBrgNoFilter);
}

// --- Drawing the export source --------------------------------------------------------

// A device that logs the calls it is given.
class Recorder : public BridgeDevice {
 public:
  Recorder() : BridgeDevice(0) {}
  int32_t BeginDocument(const void*) override { return Log("doc"); }
  int32_t EndDocument() override { return Log("/doc"); }
  int32_t BeginPage(const void*) override { return Log("page"); }
  int32_t EndPage() override { return Log("/page"); }
  int32_t BeginLayer(const BrgLayerRecord* r) override {
    return Log("layer " + std::to_string(r->kind) + " " + std::to_string(r->layer));
  }
  int32_t EndLayer() override { return Log("/layer"); }
  int32_t DrawPath(const BrgPathRecord* r) override {
    std::string s = "path";
    for (int i = 0; i < r->count; ++i)
      s += " " + std::to_string(r->points[i].x) + "," + std::to_string(r->points[i].y) + ":" +
           std::to_string(r->types[i]);
    s += " [" + std::to_string(r->bounds.left) + " " + std::to_string(r->bounds.top) + " " +
         std::to_string(r->bounds.right) + " " + std::to_string(r->bounds.bottom) + "]";
    return Log(s);
  }
  int32_t DrawImage(const BrgPictureRecord* r) override {
    image = *r->bitmap;
    place = r->place;
    return Log("image " + std::to_string(r->drawMode));
  }
  int32_t Log(const std::string& s) {
    calls.push_back(s);
    return 0;
  }
  std::vector<std::string> calls;
  BrgBitmapRecord image = {};
  RECT place = {};
};
Recorder* gRecorder = nullptr;

// The head is a member and the second contour is linked behind it, so the destructor passes the
// whole list to be freed. A copy would share the second contour and free it twice.
struct Outlines {
  Contour head = {};
  Outlines() {
    EngClearContour(&head);
    EngAddPoint(&head, 1.5f, 2.9f);
    EngAddPoint(&head, 73.0f, 2.0f);
    EngAddPoint(&head, 73.0f, -1.2f);
    Contour* second = EngNewContour();
    EngAddPoint(second, 0, 0);
    EngAddPoint(second, 144, 0);
    head.next = second;
  }
  ~Outlines() { EngFreeContourList(&head); }
};

TEST_F(ExportTest, OutlineListIsDrawnAsOnePagePerOutlineButNotWritten) {
  InstallExportFilter();
  Recorder recorder;
  gRecorder = &recorder;
  // Outlines do not get as far as doExport, so the drawing is started from the file dialog, while
  // the export source is set.
  gBrgFilterHooks.fileDialog = [](const BrgDialogRecord*, char* path, size_t size) {
    std::snprintf(path, size, "/out/shape.ai");
    BrgDrawExportSource(gRecorder->EntryTable());
    return 1;
  };
  Outlines o;
  EXPECT_EQ(BrgExportOutlines(&o.head), 1);
  EXPECT_EQ(BrgLastResult(), kBrgNotWritten);
  EXPECT_EQ(log_.exports, 0);
  // (1.5, 2.9) -> (1, 2) points -> 3526, 7052 design units; -1.2 -> -2.
  std::vector<std::string> expect = {
      "doc",
      "doc", "page", "layer 1 0",
      "path 3526,7052:8 257426,7052:64 257426,-7052:72 [3526 -7052 257426 7052]",
      "/layer", "/page", "/doc",
      "doc", "page", "layer 1 0",
      "path 0,0:8 507800,0:72 [0 0 507800 0]",
      "/layer", "/page", "/doc",
      "/doc",
  };
  // Coordinates go down to whole points first, then are scaled and cut towards zero. The factor
  // keeps a fraction: 144 points give 507800, about 3526.39 a point, so 73 points give 257426 and
  // not 73 * 3526 = 257398, and -2 points give -7052. Type 72 on a last point is the line's 64
  // plus the endpoint bit 8.
  EXPECT_EQ(recorder.calls, expect);
  gRecorder = nullptr;
}

TEST_F(ExportTest, BitmapSourceIsDrawnAsOneImage) {
  InstallExportFilter();
  Recorder recorder;
  gRecorder = &recorder;
  gBrgFilterHooks.doExport = [](BrgFilterRequest*) {
    BrgDrawExportSource(gRecorder->EntryTable());
    return 1;
  };
  BrgExportBitmap(&header_, pixels_);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"doc", "image 5", "/doc"}));
  EXPECT_EQ(recorder.image.width, 2);
  EXPECT_EQ(recorder.image.height, 3);
  EXPECT_EQ(recorder.image.bitCount, 24);
  // The device gets the caller's own buffer; this compares addresses, not contents.
  EXPECT_EQ(recorder.image.pixels, pixels_);
  // Centred on 0, in proportion to the picture's size.
  EXPECT_EQ(recorder.place.left, -recorder.place.right);
  EXPECT_EQ(recorder.place.top, -recorder.place.bottom);
  // Rules out an empty rectangle, which would satisfy the two symmetry checks.
  EXPECT_GT(recorder.place.right, 0);
  gRecorder = nullptr;
}

// --- The recorded drawing -------------------------------------------------------------

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

TEST_F(ExportTest, OutlineRecordedAsAStreamOfRecords) {
  Outlines o;
  HGLOBAL block = BrgRenderToMemoryMetafile(nullptr, nullptr, nullptr, &o.head);
  ASSERT_NE(block, nullptr);
  size_t size = GlobalSize(block);
  // GlobalLock is called once for each end of the range, so two GlobalUnlock calls balance the
  // count.
  std::vector<uint8_t> bytes((const uint8_t*)GlobalLock(block), (const uint8_t*)GlobalLock(block) + size);
  GlobalUnlock(block);
  GlobalUnlock(block);
  ASSERT_GE(size, 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KDRW");
  EXPECT_EQ(Le32(&bytes[4]), 1u);
  std::vector<uint32_t> slots;
  size_t at = 8;
  const uint8_t* path = nullptr;
  // After the 8-byte header each record has a 16-bit slot, the body length at offset 4 and the
  // body from offset 8. The assertion keeps the body inside the block before the path pointer is
  // taken, and ending exactly at size shows that no stray bytes follow.
  while (at + 8 <= size) {
    uint32_t slot = bytes[at] | bytes[at + 1] << 8, length = Le32(&bytes[at + 4]);
    ASSERT_LE(at + 8 + length, size);
    slots.push_back(slot);
    if (slot == 26) path = &bytes[at + 8];
    at += 8 + length;
  }
  EXPECT_EQ(at, size);
  // There is one path record although the list has two outlines; its count of 3 is that of the
  // head.
  EXPECT_EQ(slots, (std::vector<uint32_t>{2, 4, 26, 5, 3}));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(Le32(path), 3u);                          // count
  EXPECT_EQ((int32_t)Le32(path + 4), 3526);           // bounds left
  EXPECT_EQ((int32_t)Le32(path + 8), -7052);          // top (smallest y)
  EXPECT_EQ((int32_t)Le32(path + 20), 3526);          // first x
  // The count takes 4 bytes and the bounds 16, so points start at 20 with 8 bytes each; the third
  // y is at 20 + 16 + 4 = 40, and the three type bytes follow at 44.
  EXPECT_EQ((int32_t)Le32(path + 20 + 8 * 2 + 4), -7052);
  EXPECT_EQ(path[20 + 24], 8);                        // move with the endpoint bit
  EXPECT_EQ(path[20 + 24 + 2], 72);                   // last line with the endpoint bit
  GlobalFree(block);

  // With a path the same bytes go to the file.
  std::string file = home_.path() + "/shape.kdw";
  HGLOBAL again = BrgRenderToMemoryMetafile(nullptr, nullptr, file.c_str(), &o.head);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(testsupport::ReadFileBytes(file), std::string(bytes.begin(), bytes.end()));
  GlobalFree(again);
  // A contour without points gives no block, and neither does a path whose folder does not exist.
  Contour empty = {};
  EXPECT_EQ(BrgRenderToMemoryMetafile(nullptr, nullptr, nullptr, &empty), nullptr);
  EXPECT_EQ(BrgRenderToMemoryMetafile(nullptr, nullptr, (home_.path() + "/no/such/dir/x").c_str(), &o.head),
            nullptr);
}

}  // namespace

namespace {

// --- Frame exports ---------------------------------------------------------------------

struct FrameLog {
  std::vector<std::string> calls;
};
FrameLog* gFrames = nullptr;

TEST_F(ExportTest, FrameExportHandsEachFrameItsPixels) {
  FrameLog frames;
  gFrames = &frames;
  gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return 1; };
  gBrgFilterHooks.formatOfExtension = [](const char* ext) { return std::string(ext) == "BMP" ? 9 : 0; };
  gBrgFilterHooks.doExport = [](BrgFilterRequest* r) {
    const uint8_t* p = (const uint8_t*)r->pixels;
    gFrames->calls.push_back("frame " + std::to_string(r->frameNumber) + " of " + std::to_string(r->frameCount) +
                             " delay " + std::to_string(r->frameDelay) + " format " + std::to_string(r->formatId) +
                             " export " + std::to_string(r->frameExport) + " px " +
                             (p ? std::to_string(p[0]) : std::string("none")));
    if (r->frameNumber == 3) {
      std::snprintf(r->errorText, sizeof r->errorText, "Frame 3 failed.");
      return 0;
    }
    return 1;
  };
  gBrgFilterHooks.endExport = [](BrgFilterRequest* r) {
    gFrames->calls.push_back(std::string("end ") + (r->path ? r->path : ""));
    return 1;
  };
  uint8_t second[24];
  std::memset(second, 77, sizeof second);
  // Starts the sequence and exports frame 1. The delay of 66.9 reaches the filter as 66, cut and
  // not rounded. Byte 0 is 255 in the blue bottom row and in the white top row, so the pixel check
  // holds in either row order.
  EXPECT_EQ(BrgExportFrame("/out/movie.bmp", &header_, pixels_, 3, 66.9), 1);
  EXPECT_EQ(BrgExportNextFrame(second, 2), 1);
  EXPECT_EQ(BrgExportNextFrame(second, 3), 0);
  // The sequence can still be ended after the failed frame, and the end request carries the first
  // file's name.
  EXPECT_EQ(BrgEndExport(), 1);
  std::vector<std::string> expect = {
      "frame 1 of 3 delay 66 format 9 export 1 px 255",  // the first frame's own pixels
      "frame 2 of 3 delay 66 format 9 export 1 px 77",
      "frame 3 of 3 delay 66 format 9 export 1 px 77",
      "end /out/movie0001.bmp",  // a sequence: a file per frame, numbered from 0001
  };
  EXPECT_EQ(frames.calls, expect);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Frame 3 failed."}));
  gFrames = nullptr;
}

}  // namespace
