/*
 * Follows an error report from its status code to its output: the number text, the list item that
 * explains the code, the context put in front of it, and the line written to standard output, to a
 * log stream, to both or to neither. The reporting mode and the log stream are shared state that
 * decides where a report goes. Texts come from the resource library, which the fixture must
 * install before anything is looked up. Output is checked by capturing standard output and by
 * reading the log file back.
 */
#include "mac/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mac/resources.h"
#include "mac/streams.h"
#include "platform/resource/libloader.h"
#include "tests/support/testsupport.h"

namespace {

// Turns a Pascal string, whose first byte is its length, into a std::string.
std::string P(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

// The length goes into a single byte, so s may hold at most 255 characters.
void SetP(StringPtr out, const std::string& s) {
  out[0] = (unsigned char)s.size();
  std::memcpy(out + 1, s.data(), s.size());
}

// Fetches the expected text from the library itself, so the tests pin down which item is used and
// not how it is worded.
std::string Item(int16_t list, int16_t index) {
  Str255 s;
  GetIndString(s, list, index);
  return P(s);
}

// The resource library as the text module, the reporting mode and log
// stream put back afterwards.
class ErrorReports : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    TbSetResourceModule(library_);
  }
  void TearDown() override {
    TbSetErrorReportMode(kErrorReportPrint);
    TbSetErrorLogStream(nullptr);
    TbSetResourceModule(nullptr);
    FreeLibrary(library_);
  }

  // Opens a log stream on a scratch file.
  FileStream* OpenLog() {
    Str255 name;
    SetP(name, dir_.file("errors.log"));
    FileStream* stream = nullptr;
    // Mode "w" starts the file afresh, so each log holds only what was written since it was
    // opened.
    EXPECT_EQ(TbStreamOpen(name, "w", nullptr, &stream), 0);
    return stream;
  }
  // Reads the file by its path, so the tests close the stream first.
  std::string Log() { return testsupport::ReadFileBytes(dir_.file("errors.log")); }

  HMODULE library_ = nullptr;
  testsupport::ScratchDir dir_;
};

TEST(ErrorNumbers, NumberTextOfStatusCodes) {
  struct Case {
    OSErr code;
    const char* text;
  };
  // The low 16 bits are printed as a signed number with an "i", unless they are 0 or -1; then the
  // whole code is printed in decimal. 0x4B5FF94 ends in 0xFF94, which is -108, so it gives
  // "-108i", while 0x60000 ends in 0 and gives "393216".
  const Case cases[] = {
      {-108, "-108i"},          {-43, "-43i"},       {0x10001, "1i"},      {0x4B5FF94, "-108i"},
      {0x60000, "393216"},      {0x1910000, "26279936"}, {0x50000, "327680"}, {-1, "-1"},
      {0, "0"},                 {0x3FFFF, "262143"}, {(OSErr)0xFFFF0000, "-65536"},
      {(OSErr)0x80000000, "-2147483648"},          {0x7FFF, "32767i"},   {0x8000, "-32768i"},
  };
  for (const Case& c : cases) EXPECT_STREQ(TbErrorNumberText(c.code), c.text) << c.code;
}

TEST(ErrorNumbers, StartsPrintingOnlyWithoutLog) {
  EXPECT_EQ(TbGetErrorReportMode(), kErrorReportPrint);
  EXPECT_EQ(TbGetErrorLogStream(), nullptr);
}

TEST(ErrorNumbers, PrintWritesOneLineToStandardOutput) {
  Str255 message;
  SetP(message, "Something failed.");
  testing::internal::CaptureStdout();
  EXPECT_EQ(TbPrintError(message, 0x60000), 0);
  const unsigned char empty[1] = {0};
  EXPECT_EQ(TbPrintError(empty, -108), 0);
  // An empty message still leaves the colon and the space after it.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error #393216: Something failed.\nError #-108i: \n");
}

// The error text of each status code comes from the list item of the table.
TEST_F(ErrorReports, ErrorTextByStatusCode) {
  struct Case {
    OSErr code;
    int16_t list, item;
  };
  // For the large codes the high word picks the item: 0x4B5FFFF has 0x4B5 there and gets item 5 of
  // list 8200, and 0x4B6 gets item 6. Item 12 of list 8100 is the fallback for codes without an
  // entry, such as 0, 1 and 0x60001, and also the text of -43.
  const Case cases[] = {
      {0x10000, 8000, 1},   {0x10001, 8000, 1},   {0x30000, 8000, 3},  {0x50000, 8000, 5},
      {0x60000, 8000, 6},   {0x60001, 8100, 12},  {0xFFFF, 8100, 12},  {0x4B10000, 8200, 1},
      {0x4B5FFFF, 8200, 5}, {0x4B60000, 8200, 6}, {0x4B70000, 8100, 12}, {0x4B00000, 8100, 12},
      {0x1910000, 8100, 12}, {0xC90000, 8100, 12}, {-46, 8100, 1},     {-54, 8100, 2},
      {-45, 8100, 2},       {-61, 8100, 3},       {-49, 8100, 3},      {-47, 8100, 3},
      {-34, 8100, 4},       {-35, 8100, 5},       {-39, 8100, 6},      {-108, 8100, 7},
      {-33, 8100, 8},       {-42, 8100, 9},       {-192, 8100, 10},    {-122, 8100, 11},
      {-120, 8100, 11},     {-58, 8100, 11},      {-56, 8100, 11},     {-51, 8100, 11},
      {-50, 8100, 11},      {-48, 8100, 11},      {-40, 8100, 11},     {-38, 8100, 11},
      {-37, 8100, 11},      {-36, 8100, 11},      {-43, 8100, 12},     {-1, 8100, 12},
      {1, 8100, 12},        {0, 8100, 12},        {-128, 8100, 12},    {-44, 8100, 13},
      {-2000, 8100, 14},    {-8961, 8100, 15},
  };
  for (const Case& c : cases) {
    Str255 s;
    EXPECT_EQ(EngErrorString(c.code, s), 0);
    std::string want = Item(c.list, c.item);
    EXPECT_EQ(P(s), want) << c.code;
    // A missing item reads as "Bogus" on both sides, so the comparison above would pass without
    // this check.
    EXPECT_NE(want, "Bogus") << c.code;
    EXPECT_NE(want, "") << c.code;
  }
  // Only 0xC90000 itself has a text of its own.
  Str255 s;
  EXPECT_EQ(EngErrorStringEx(0xC90000, s), 0);
  EXPECT_EQ(P(s), Item(7025, 1));
  EXPECT_EQ(EngErrorStringEx(0xC90001, s), 0);
  EXPECT_EQ(P(s), Item(8100, 12));
  EXPECT_EQ(EngErrorStringEx(-108, s), 0);
  EXPECT_EQ(P(s), Item(8100, 7));
}

TEST_F(ErrorReports, MessageIsContextThenErrorText) {
  Str255 s;
  EXPECT_EQ(EngErrorContextString(1, s), 0);
  // Contexts count from 0 and list items from 1, so context 1 is item 2.
  EXPECT_EQ(P(s), Item(7020, 2));
  EXPECT_EQ(EngFormatError(1, -108, s), 0);
  // The two texts are joined with nothing between them.
  EXPECT_EQ(P(s), Item(7020, 2) + Item(8100, 7));
  // A context outside the list reads as "Bogus", as every unknown item does.
  EXPECT_EQ(EngErrorContextString(-1, s), 0);
  EXPECT_EQ(P(s), "Bogus");
  EXPECT_EQ(EngErrorContextString(1000000, s), 0);
  EXPECT_EQ(P(s), "Bogus");
}

TEST_F(ErrorReports, EngineReportIsPrintedWithItsTexts) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(EngReportError(1, -108), 0);
  EXPECT_EQ(EngReportError(0, 0x50000), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Error #-108i: " + Item(7020, 2) + Item(8100, 7) + "\n" +  //
                     "Error #327680: " + Item(7020, 1) + Item(8000, 5) + "\n");
  EXPECT_EQ(out.find("Bogus"), std::string::npos);
}

TEST_F(ErrorReports, DebugReportsCarryTheNumberAlone) {
  testing::internal::CaptureStdout();
  // The context, 3 here, is dropped and no text is looked up, so the line ends after the colon.
  EXPECT_EQ(TbReportErrorDebug1(3, -43), 0);
  EXPECT_EQ(TbReportErrorDebug2(0, 0x30000), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error #-43i: \nError #196608: \n");
}

TEST_F(ErrorReports, LogLinesEndWithCarriageReturn) {
  FileStream* log = OpenLog();
  ASSERT_NE(log, nullptr);
  Str255 message;
  SetP(message, "Logged.");
  // Writes to the stream it is handed; the shared log stream is not set in this test.
  EXPECT_EQ(TbLogError(message, 0x1910000, log), 0);
  EXPECT_EQ(TbLogError(message, -39, log), 0);
  EXPECT_EQ(TbStreamClose(log), 0);
  EXPECT_EQ(Log(), "Error #26279936: Logged.\rError #-39i: Logged.\r");
  // A null stream is answered with a status, not treated as success.
  EXPECT_EQ(TbLogError(message, -39, nullptr), kStreamNoStream);
}

// Where each reporting mode sends the report, and what it answers.
TEST_F(ErrorReports, ReportingModes) {
  struct Case {
    int32_t mode;
    bool printed, logged;
  };
  const Case cases[] = {
      {kErrorReportPrint, true, false},
      {kErrorReportLogAndPrint, true, true},
      {kErrorReportLog, false, true},
      {kErrorReportSilent, false, false},
      {7, false, false},
  };
  Str255 message;
  SetP(message, "Report.");
  for (const Case& c : cases) {
    FileStream* log = OpenLog();
    ASSERT_NE(log, nullptr);
    TbSetErrorLogStream(log);
    TbSetErrorReportMode(c.mode);
    testing::internal::CaptureStdout();
    EXPECT_EQ(TbReportError(message, -108), 0) << c.mode;
    std::string out = testing::internal::GetCapturedStdout();
    TbSetErrorLogStream(nullptr);
    EXPECT_EQ(TbStreamClose(log), 0);
    EXPECT_EQ(out, c.printed ? "Error #-108i: Report.\n" : "") << c.mode;
    EXPECT_EQ(Log(), c.logged ? "Error #-108i: Report.\r" : "") << c.mode;
  }

  // A failing log write is the result in log-only mode, not when printing too.
  TbSetErrorLogStream(nullptr);
  TbSetErrorReportMode(kErrorReportLog);
  EXPECT_EQ(TbReportError(message, -108), kStreamNoStream);
  TbSetErrorReportMode(kErrorReportLogAndPrint);
  testing::internal::CaptureStdout();
  EXPECT_EQ(TbReportError(message, -108), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error #-108i: Report.\n");
}

TEST_F(ErrorReports, SilentModeWritesNothingForEngineReports) {
  TbSetErrorReportMode(kErrorReportSilent);
  testing::internal::CaptureStdout();
  EXPECT_EQ(EngReportError(2, -34), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
