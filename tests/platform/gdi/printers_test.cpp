#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/winspool.h"

namespace {

class Printers : public ::testing::Test {
 protected:
  void SetUp() override { GdiSetPrinters({}); }
  void TearDown() override { GdiSetPrinters({}); }
};

}  // namespace

TEST_F(Printers, NoneByDefault) {
  DWORD needed = 99, count = 99;
  BYTE buffer[8];
  EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer, sizeof buffer, &needed, &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(Printers, EnumerationSizesThenFillsInOrder) {
  GdiSetPrinters({{"Laser", "lp0", "laserdrv", "/opt/laser.so", 0x0302, true}, {"Ink", "usb1", "ink", "/ink", 1, true}});
  DWORD needed = 0, count = 7;
  SetLastError(0);
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(needed, 2 * sizeof(PRINTER_INFO_5A) + 6 + 4 + 4 + 5);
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
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
}

TEST_F(Printers, OpeningAndDriverFacts) {
  GdiSetPrinters({{"Laser", "lp0", "laserdrv", "/opt/laser.so", 0x0302, true}, {"Shy", "lp1", "x", "/x", 0, false}});
  HANDLE h = nullptr;
  char laser[] = "Laser", shy[] = "Shy", other[] = "laser";
  EXPECT_FALSE(OpenPrinterA(shy, &h, nullptr));
  EXPECT_FALSE(OpenPrinterA(other, &h, nullptr)) << "names keep their case";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  ASSERT_TRUE(OpenPrinterA(laser, &h, nullptr));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverA(h, nullptr, 2, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverA(h, nullptr, 2, buffer.data(), needed, &needed));
  const auto* d = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
  EXPECT_EQ(d->cVersion, 0x0302u);
  EXPECT_STREQ(d->pName, "laserdrv");
  EXPECT_STREQ(d->pDriverPath, "/opt/laser.so");
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_FALSE(GetPrinterDriverA(h, nullptr, 2, buffer.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}
