/*
 * Replaces the process-wide printer list with made-up printers and checks what the spooler calls
 * and device contexts report about them. The list is shared state, so the fixture empties it
 * around each test and a test installs its own printers before asking. Enumeration and driver
 * queries follow the two-step pattern of asking for the size first and then passing a buffer that
 * large. The last test compares an information context with a printer context for a table of
 * device modes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"

namespace {

class Printers : public ::testing::Test {
 protected:
  // The list is cleared on both sides of a test: before it, so that printers set elsewhere don't
  // show up, and after it, so that its own don't leak.
  void SetUp() override { GdiSetPrinters({}); }
  void TearDown() override { GdiSetPrinters({}); }
};

}  // namespace

TEST_F(Printers, NoneByDefault) {
  // Both outputs start at 99 so that the zeros checked below must have been written by the call.
  DWORD needed = 99, count = 99;
  BYTE buffer[8];
  EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer, sizeof buffer, &needed, &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(Printers, EnumerationSizesThenFillsInOrder) {
  GdiSetPrinters({{"Laser", "lp0", "laserdrv", "/opt/laser.so", 0x0302, true}, {"Ink", "usb1", "ink", "/ink", 1, true}});
  // The starting count of 7 shows that even a failing call resets the count to 0.
  DWORD needed = 0, count = 7;
  SetLastError(0);
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 0u);
  // The texts are stored behind the two structures with their terminators: "Laser" takes 6 bytes,
  // "lp0" 4, "Ink" 4 and "usb1" 5.
  EXPECT_EQ(needed, 2 * sizeof(PRINTER_INFO_5A) + 6 + 4 + 4 + 5);
  // One byte too few must fail as a whole. That call also writes the needed size again, and the
  // next buffer is allocated from it.
  std::vector<BYTE> small(needed - 1);
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, small.data(), (DWORD)small.size(), &needed, &count));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), (DWORD)buffer.size(), &needed, &count));
  ASSERT_EQ(count, 2u);
  const auto* p = reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data());
  EXPECT_STREQ(p[0].pPrinterName, "Laser");
  EXPECT_STREQ(p[0].pPortName, "lp0");
  EXPECT_STREQ(p[1].pPrinterName, "Ink");
  EXPECT_STREQ(p[1].pPortName, "usb1");
  // Every text lies inside the buffer.
  for (DWORD i = 0; i < count; ++i)
    for (const char* t : {p[i].pPrinterName, p[i].pPortName})
      EXPECT_TRUE((const BYTE*)t >= buffer.data() && (const BYTE*)t < buffer.data() + buffer.size());
  // The buffer is large enough here, so the failure comes from the level alone.
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
}

TEST_F(Printers, OpeningAndDriverFacts) {
  // The two entries differ in their last field as well: with false there, Shy is listed but can't
  // be opened.
  GdiSetPrinters({{"Laser", "lp0", "laserdrv", "/opt/laser.so", 0x0302, true}, {"Shy", "lp1", "x", "/x", 0, false}});
  HANDLE h = nullptr;
  char laser[] = "Laser", shy[] = "Shy", other[] = "laser";
  EXPECT_FALSE(OpenPrinterA(shy, &h, nullptr));
  EXPECT_FALSE(OpenPrinterA(other, &h, nullptr)) << "names keep their case";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  ASSERT_TRUE(OpenPrinterA(laser, &h, nullptr));
  DWORD needed = 0;
  // This call is expected to fail. It is made for the size it leaves in needed.
  EXPECT_FALSE(GetPrinterDriverA(h, nullptr, 2, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverA(h, nullptr, 2, buffer.data(), needed, &needed));
  const auto* d = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
  EXPECT_EQ(d->cVersion, 0x0302u);
  EXPECT_STREQ(d->pName, "laserdrv");
  EXPECT_STREQ(d->pDriverPath, "/opt/laser.so");
  EXPECT_TRUE(ClosePrinter(h));
  // A closed handle is refused from then on, both by a second close and by a driver query.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_FALSE(GetPrinterDriverA(h, nullptr, 2, buffer.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// The information context and the printer context of a listed printer
// answer alike for a DEVMODE: its resolution, its paper size (keeping the
// printer's margins) and landscape.
TEST_F(Printers, ContextsFollowTheDevMode) {
  GdiPrinter p;
  p.name = "Laser";
  p.port = "lp0";  // 300 dpi Letter: 2550 x 3300, printable 2400 x 3150 at 75, 75
  GdiSetPrinters({p});
  // Paper sizes are in tenths of a millimetre, 254 to the inch, and the pixel results are cut
  // down, not rounded: A4 at 300 dpi is 2100 * 300 / 254 = 2480 by 2970 * 300 / 254 = 3507. Taking
  // 75 pixels of margin from each side leaves 2330 by 3357.
  struct Case {
    const char* what;
    DWORD fields;
    short orientation, quality, y, width, length;
    // These are the expected values after rotation. In the last case landscape swaps the
    // resolutions along with the paper, so 150 x 300 becomes 300 across and 150 down: the width is
    // 2970 * 300 / 254 = 3507 and the height 2100 * 150 / 254 = 1240. The quarter-inch margin is
    // 37.5 pixels down, which gives an offset of 37, while both margins together still take 75.
    int dpiX, dpiY, physW, physH, horz, vert, offX, offY;
  } cases[] = {
      {"no mode fields", 0, 0, 0, 0, 0, 0, 300, 300, 2550, 3300, 2400, 3150, 75, 75},
      {"landscape", DM_ORIENTATION, 2, 0, 0, 0, 0, 300, 300, 3300, 2550, 3150, 2400, 75, 75},
      {"600 dpi", DM_PRINTQUALITY, 1, 600, 0, 0, 0, 600, 600, 5100, 6600, 4800, 6300, 150, 150},
      {"A4, margins kept", DM_PAPERWIDTH | DM_PAPERLENGTH, 1, 0, 0, 2100, 2970, 300, 300, 2480, 3507, 2330, 3357, 75,
       75},
      {"A4 landscape at 150 x 300", DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION | DM_PRINTQUALITY | DM_YRESOLUTION,
       2, 150, 300, 2100, 2970, 300, 150, 3507, 1240, 3357, 1165, 75, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DEVMODEA mode{};
    // A value counts only if its bit is set in dmFields. The 600 dpi row fills in an orientation
    // without the bit, and leaves out DM_YRESOLUTION, so its one quality serves both axes.
    mode.dmFields = c.fields;
    mode.dmOrientation = c.orientation;
    mode.dmPrintQuality = c.quality;
    mode.dmYResolution = c.y;
    mode.dmPaperWidth = c.width;
    mode.dmPaperLength = c.length;
    HDC ic = CreateICA(nullptr, "Laser", nullptr, &mode);
    HDC dc = CreateDCA(nullptr, "Laser", nullptr, &mode);
    ASSERT_NE(ic, nullptr);
    ASSERT_NE(dc, nullptr);
    for (HDC h : {ic, dc}) {
      EXPECT_EQ(GetDeviceCaps(h, LOGPIXELSX), c.dpiX);
      EXPECT_EQ(GetDeviceCaps(h, LOGPIXELSY), c.dpiY);
      EXPECT_EQ(GetDeviceCaps(h, PHYSICALWIDTH), c.physW);
      EXPECT_EQ(GetDeviceCaps(h, PHYSICALHEIGHT), c.physH);
      EXPECT_EQ(GetDeviceCaps(h, HORZRES), c.horz);
      EXPECT_EQ(GetDeviceCaps(h, VERTRES), c.vert);
      EXPECT_EQ(GetDeviceCaps(h, PHYSICALOFFSETX), c.offX);
      EXPECT_EQ(GetDeviceCaps(h, PHYSICALOFFSETY), c.offY);
    }
    DeleteDC(ic);
    DeleteDC(dc);
  }
}
