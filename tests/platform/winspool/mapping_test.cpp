// The parts of the server mapping that need no server: status bits, driver
// names, PPD reading and the page encoder.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "platform/winspool/wspcups.h"

// The expected bits join two sources: the state number (4 gives printing, 5 gives paused, 3 adds
// nothing) and the comma-separated reasons. The endings -error, -warning and -report make no
// difference to the bit, as media-empty-error and toner-low-report show. A space after a comma,
// empty entries and a reason without a bit of its own must do no harm:
// "cups-missing-filter-warning,," gives 0.
TEST(WspMapping, StatusBitsOfQueueStates) {
  struct Case {
    int state;
    const char* reasons;
    DWORD bits;
  } cases[] = {
      {3, "none", 0},
      {4, "none", PRINTER_STATUS_PRINTING},
      {5, "paused", PRINTER_STATUS_PAUSED},
      {5, "", PRINTER_STATUS_PAUSED},
      {3, "media-empty-error,toner-low-report", PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_TONER_LOW},
      {4, "offline-report", PRINTER_STATUS_PRINTING | PRINTER_STATUS_OFFLINE},
      {3, "media-jam-warning, door-open", PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_DOOR_OPEN},
      {3, "cups-missing-filter-warning,,", 0},
      {9, "other-error", PRINTER_STATUS_ERROR},
  };
  for (const Case& c : cases) EXPECT_EQ(WspStatusBits(c.state, c.reasons), c.bits) << c.state << " " << c.reasons;
}

// A run of spaces or punctuation becomes one underscore, and none stays at either end: "4, v1.2 ("
// turns into "4_v1_2_". The bytes of the accented letter are dropped, not replaced.
TEST(WspMapping, DriverNamesHaveNoSeparatorsOrDots) {
  EXPECT_EQ(WspDriverName("Generic PostScript Printer"), "Generic_PostScript_Printer");
  EXPECT_EQ(WspDriverName("HP LaserJet 4, v1.2 (recommended)"), "HP_LaserJet_4_v1_2_recommended");
  EXPECT_EQ(WspDriverName("  Épson 9-Pin  "), "pson_9_Pin");
  // When no usable character is left the name must still not be empty, so "Raw" stands in.
  EXPECT_EQ(WspDriverName(""), "Raw");
  EXPECT_EQ(WspDriverName("..."), "Raw");
}

namespace {

// Several lines are there to mislead a careless reader: the commented LanguageLevel of 9, the line
// ends with a carriage return, and the imageable areas in the opposite order to the page sizes, so
// that they have to be matched by name.
const char kPpd[] =
    "*PPD-Adobe: \"4.3\"\r\n"
    "*%comment: *LanguageLevel: \"9\"\r\n"
    "*LanguageLevel: \"2\"\r\n"
    "*ColorDevice: True\r\n"
    "*DefaultPageSize: A4\r\n"
    "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\r\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\r\n"
    "*PaperDimension Letter/US Letter: \"612 792\"\r\n"
    "*PaperDimension A4/A4: \"595 842\"\r\n"
    "*ImageableArea A4/A4: \"18 36 577 806\"\r\n"
    "*ImageableArea Letter/US Letter: \"-5 36 577 806\"\r\n"
    "*DefaultResolution: 600dpi\r\n"
    "*Resolution 300dpi/300 DPI: \"\"\r\n"
    "*Resolution 600x1200dpi/600 by 1200: \"\"\r\n"
    "*Resolution 99999dpi/Too fine: \"\"\r\n"
    "*cupsFilter: \"application/vnd.cups-raw 0 gziptoany\"\r\n";

}  // namespace

// Lengths go from points to dots as points * 600 / 72, rounded to the nearest: 595 gives 4958.3,
// so 4958, and 842 gives 7016.7, so 7017.
TEST(WspMapping, PpdGivesPaperAreaAndResolutions) {
  WspPpd ppd;
  ASSERT_TRUE(WspParsePpd(kPpd, &ppd));
  EXPECT_EQ(ppd.languageLevel, 2);
  EXPECT_TRUE(ppd.color);
  ASSERT_EQ(ppd.media.size(), 2u);
  EXPECT_EQ(ppd.media[0].name, "Letter");
  EXPECT_EQ(ppd.media[0].text, "US Letter");
  EXPECT_FALSE(ppd.media[0].hasArea);  // a negative left edge is dropped
  // Three resolutions are listed; the one of 99999 dpi is left out.
  ASSERT_EQ(ppd.resolutions.size(), 2u);
  EXPECT_EQ(ppd.resolutions[1], std::make_pair(600, 1200));
  // The raw filter in the text does not count against PostScript; level 2 decides.
  EXPECT_TRUE(WspPpdIsPostScript(ppd));
  GdiPrinter p;
  WspApplyPpd(ppd, &p);
  // DefaultResolution sets this, although the list holds 300 by 300 and 600 by 1200 but no plain
  // 600.
  EXPECT_EQ(p.dpiX, 600);
  EXPECT_EQ(p.physicalWidth, 4958);   // 595 pt at 600 dpi
  EXPECT_EQ(p.physicalHeight, 7017);  // 842 pt
  EXPECT_EQ(p.offsetX, 150);          // 18 pt
  EXPECT_EQ(p.offsetY, 300);          // 842 - 806 = 36 pt from the top
  EXPECT_EQ(p.horzRes, 4658);         // 559 pt
  EXPECT_EQ(p.vertRes, 6417);         // 770 pt
  EXPECT_EQ(p.colors, 256);
  // Text without the PPD header is refused, even when it is PostScript.
  EXPECT_FALSE(WspParsePpd("%!PS-Adobe-3.0\n", &ppd));
}

// A raster input of either kind rules PostScript out whatever the level, while PostScript and raw
// inputs do not. An empty filter list leaves the decision to the level, and level 0 means no.
TEST(WspMapping, PostScriptOnlyWithALevelAndNoOtherInput) {
  struct Case {
    int level;
    std::vector<std::string> sources;
    bool postScript;
  } cases[] = {
      {2, {}, true},
      {3, {"application/vnd.cups-postscript", "application/vnd.cups-raw"}, true},
      {3, {"application/vnd.cups-raster"}, false},
      {3, {"application/vnd.cups-raw", "image/pwg-raster"}, false},
      {0, {}, false},
  };
  for (const Case& c : cases) {
    WspPpd ppd;
    ppd.languageLevel = c.level;
    ppd.filterSources = c.sources;
    EXPECT_EQ(WspPpdIsPostScript(ppd), c.postScript) << c.level << " " << c.sources.size();
  }
}

// A row is 7 * 3 = 21 bytes, not a multiple of four, so row padding added by mistake would shift
// the pixels read back.
TEST(WspMapping, PngKeepsEveryPixelAndTheResolution) {
  GdiPageImage page;
  page.width = 7;
  page.height = 5;
  page.dpiX = page.dpiY = 300;
  // The values wrap at 256 (i = 37 gives 259, stored as 3), and neighbouring bytes differ, so
  // swapped colours show up as well.
  for (int i = 0; i < 7 * 5 * 3; ++i) page.rgb.push_back(static_cast<unsigned char>(i * 7));
  std::string png;
  ASSERT_TRUE(WspEncodePng(page, &png));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  // Reading the header fills in the format, so RGB is set after it and before PNG_IMAGE_SIZE,
  // which depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> back(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(image.width, 7u);
  EXPECT_EQ(back, page.rgb);
  EXPECT_NE(png.find("pHYs"), std::string::npos);
  // With 104 bytes for a page that needs 105, the encoder must refuse and not read past the end.
  page.rgb.pop_back();
  EXPECT_FALSE(WspEncodePng(page, &png));
}
