/*
 * Tests the runtime's text loading, error box, checked formatting, resource library handling and
 * wait cursor without a real screen. A test puts texts in place through a TextLibrary or the built
 * resource file, calls the runtime, then reads the recorded message boxes and beeps. The error box
 * works from strings fetched by RtLoadErrorStrings, so that call follows each change of library
 * and comes before the report. Hooks, instances and cursor levels are state shared across the
 * process, so the fixture or the test itself puts them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rthooks.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/waitcur.h"
#include "tests/suite/runtime/textlib.h"
#include "tests/support/testsupport.h"

namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

class TextsAndBoxes : public ::testing::Test {
 protected:
  // With no hooks set, reports reach the recorded message boxes. The records start empty because
  // the tests count entries and read them by index.
  void SetUp() override {
    RtSetHooks(nullptr);
    UserResetState();
    HeadlessClearMessageBoxes();
    HeadlessClearBeeps();
  }
  void TearDown() override {
    RtSetHooks(nullptr);
    UserResetState();
  }
};

TEST_F(TextsAndBoxes, RingKeepsATextForNineLoads) {
  // Each text is 255 characters and a terminator, 256 bytes in the ring. Id 1 is all 'B', id 10
  // all 'K' and id 11 all 'L', so the letter shows which load wrote a place.
  std::vector<std::pair<uint16_t, std::string>> texts;
  for (uint16_t id = 1; id <= 11; ++id) texts.push_back({id, Repeat((char)('A' + id), 255)});
  TextLibrary library(texts);
  RtResetTextRing();
  LPCSTR first = RtLoadString(1);
  // A copy is needed because first points into the ring, where a later load can overwrite it.
  const std::string kept = first;
  ASSERT_EQ(kept, Repeat('B', 255));
  LPCSTR last = nullptr;
  for (uint16_t id = 2; id <= 10; ++id) last = RtLoadString(id);
  // Nine further loads, ids 2 to 10, have left the first text alone. The last of them starts 9 *
  // 256 = 2304 bytes after it.
  EXPECT_EQ(std::string(first), kept);
  // The ninth of them sits at the last write position and is still whole.
  EXPECT_EQ(last, first + 2304);
  EXPECT_EQ(std::string(last), Repeat('K', 255));
  // The tenth goes back to the start, over the first text.
  LPCSTR tenth = RtLoadString(11);
  EXPECT_EQ(tenth, first);
  EXPECT_EQ(std::string(first), Repeat('L', 255));
}

TEST_F(TextsAndBoxes, MissingTextsAreEmptyAndAdvanceByOne) {
  TextLibrary library({{7, "seven"}});
  RtResetTextRing();
  LPCSTR missing = RtLoadString(8);
  EXPECT_STREQ(missing, "");
  LPCSTR next = RtLoadString(7);
  // An empty text still uses one byte for its terminator, so the next text starts one byte on.
  EXPECT_EQ(next, missing + 1);
  EXPECT_STREQ(next, "seven");
  // A text longer than 255 characters is cut to its room.
  TextLibrary longer({{9, Repeat('x', 400)}});
  EXPECT_EQ(std::strlen(RtLoadString(9)), 255u);
}

TEST_F(TextsAndBoxes, NoResourceLibraryGivesEmptyTexts) {
  RtSetResourceInstance(nullptr);
  EXPECT_STREQ(RtLoadString(0x5170), "");
  // The buffer starts with other text, so the check below shows that a failed load writes an empty
  // string and does more than return 0.
  char buffer[8] = "junk";
  EXPECT_EQ(RtLoadResourceText(0x5170, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(TextsAndBoxes, ErrorBoxCaptionBodyAndStyle) {
  // The caption format takes message, error, module and line in that order. Text 0x5171 is the
  // body when the flag is TRUE, 0x5172 when it is FALSE, and 0x5173 replaces a null message.
  TextLibrary library({{0x5170, "[%s|%d|%s|%d]"}, {0x5171, "flag set"}, {0x5172, "flag clear"}, {0x5173, "none"}});
  RtLoadErrorStrings();
  ASSERT_TRUE(RtErrorStringsLoaded());
  struct Case {
    int error;
    const char* module;
    int line;
    const char* message;
    BOOL flag;
    const char* caption;
    const char* body;
  };
  // The module name is upper-cased and cut at its first dot, so clrdlgs.cpp.bak gives CLRDLGS,
  // while directories stay. A null module gives an empty name. Only a null message becomes "none";
  // an empty one stays empty.
  const Case cases[] = {
      {1000, "listman.cpp", 80, nullptr, TRUE, "[none|1000|LISTMAN|80]", "flag set"},
      {5002, "printman\\ui\\sepdlg.cpp", 12, "Halvo Print Engine", FALSE,
       "[Halvo Print Engine|5002|PRINTMAN\\UI\\SEPDLG|12]", "flag clear"},
      {5003, "noext", 7, "", FALSE, "[|5003|NOEXT|7]", "flag clear"},
      {1001, "clrdlgs.cpp.bak", -1, "x", TRUE, "[x|1001|CLRDLGS|-1]", "flag set"},
      {1002, nullptr, 0, nullptr, TRUE, "[none|1002||0]", "flag set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // Cleared for each case, so that entry 0 and the counts of one belong to this report alone.
    HeadlessClearMessageBoxes();
    HeadlessClearBeeps();
    // The answer is queued before the call, which returns it as its own result.
    HeadlessQueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(RtErrorBox(c.error, c.module, c.line, c.message, c.flag), IDOK);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    const HeadlessMessageBox& box = HeadlessMessageBoxes()[0];
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, c.body);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type, (UINT)(MB_OK | MB_ICONHAND | MB_SYSTEMMODAL));
    ASSERT_EQ(HeadlessBeeps().size(), 1u);
    EXPECT_EQ(HeadlessBeeps()[0], (UINT)MB_ICONHAND);
  }
}

TEST_F(TextsAndBoxes, ErrorBoxCutsTheLineAndRefusesABadFormat) {
  {
    TextLibrary library({{0x5170, "%s #%d: %s, line %d"}, {0x5173, "none"}});
    RtLoadErrorStrings();
    RtErrorBox(1000, "listman.cpp", 80, Repeat('m', 100).c_str(), TRUE);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    // The message alone overfills the caption, which holds 79 characters, so the error number,
    // module and line are all cut away.
    EXPECT_EQ(HeadlessMessageBoxes()[0].caption, Repeat('m', 79));
  }
  // A format asking for other arguments than the report gives them would
  // read what is not there; the built-in line is used instead.
  TextLibrary library({{0x5170, "%s %s %s %s %n"}, {0x5173, "none"}});
  RtLoadErrorStrings();
  // The box from the block above is still recorded and would otherwise be entry 0.
  HeadlessClearMessageBoxes();
  RtErrorBox(1000, "listman.cpp", 80, nullptr, TRUE);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  // Only the format falls back to the built-in line; the "none" in it still comes from the loaded
  // text 0x5173.
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "none #1000: LISTMAN, line 80");
}

TEST_F(TextsAndBoxes, FormatCheckTable) {
  struct Case {
    const char* format;
    const char* expected;
  };
  // Conversions are matched from the left against the argument kinds "sd", a string and then a
  // number. Using fewer is accepted, as "%s" shows, but a wrong kind, an extra conversion or a
  // star width drops the whole format for the fallback.
  const Case cases[] = {
      {"%s=%d", "a=7"},
      {"%-3s|%05d", "a  |00007"},
      {"%s=%ld", "a=7"},                 // size letters are dropped
      {"%d", "fallback a 7"},            // a number where the string goes
      {"%s %d %x", "fallback a 7"},      // more conversions than arguments
      {"100%% %s", "100% a"},
      {"%s", "a"},
      {"%d %s", "fallback a 7"},
      {"%s %d %s", "fallback a 7"},
      {"%*d", "fallback a 7"},
      {"%f", "fallback a 7"},
      {"trailing %", "fallback a 7"},
      {"%999s=%d", nullptr},                 // widths up to 999 are kept
      {"%01829045363s %d", "fallback a 7"},  // a huge width would pad for ever
      {"%s %.12345d", "fallback a 7"},       // so would a huge precision
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char out[32];
    RtFormatChecked(out, sizeof out, c.format, "fallback %s %d", "sd", "a", 7);
    if (c.expected) EXPECT_STREQ(out, c.expected);
    else EXPECT_EQ(std::string(out), std::string(31, ' '));
  }
  char small[4];
  // The result is the number of characters stored, 3, and not the 6 the full text would need.
  EXPECT_EQ(RtFormatChecked(small, sizeof small, "%s", "", "s", "abcdef"), 3);
  EXPECT_STREQ(small, "abc");
}

TEST_F(TextsAndBoxes, TheBuiltLibraryHoldsTheBoxTexts) {
  HINSTANCE module = RtLoadResourceLibrary(testsupport::ResourceFile());
  ASSERT_NE(module, nullptr);
  RtSetResourceInstance(module);
  RtLoadErrorStrings();
  RtErrorBox(1000, "listman.cpp", 80, nullptr, TRUE);
  RtErrorBox(5001, "listman.cpp", 81, nullptr, FALSE);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 2u);
  const HeadlessMessageBox& set = HeadlessMessageBoxes()[0];
  const HeadlessMessageBox& clear = HeadlessMessageBoxes()[1];
  // The caption layout comes from the library's own format, so only the values that must appear
  // are looked for.
  EXPECT_NE(set.caption.find("1000"), std::string::npos);
  EXPECT_NE(set.caption.find("LISTMAN"), std::string::npos);
  EXPECT_NE(set.caption.find("80"), std::string::npos);
  EXPECT_FALSE(set.text.empty());
  EXPECT_FALSE(clear.text.empty());
  EXPECT_NE(set.text, clear.text);
  // Every paper name is there.
  for (UINT id = 0x5140; id <= 0x5167; ++id) EXPECT_STRNE(RtLoadString(id), "") << std::hex << id;
  // The freed module is also the current resource instance, so freeing it clears the instance as
  // well.
  EXPECT_TRUE(RtFreeResourceLibrary(module));
  EXPECT_EQ(RtResourceInstance(), nullptr);
}

// The handle memory reports through the real box unless a hook takes it.
TEST_F(TextsAndBoxes, CheckedAllocationShowsTheBox) {
  TextLibrary library({{0x5170, "%s|%d|%s|%d"}, {0x5171, "memory"}, {0x5173, "none"}});
  RtLoadErrorStrings();
  ASSERT_FALSE(HmIsInitialised());
  HmInit();
  // This hook refuses each allocation, which forces the checked call down its error path.
  HmSetAllocHook([](size_t) -> BOOL { return FALSE; });
  HmHandle handle = 1;
  void* data = nullptr;
  EXPECT_FALSE(HmAllocLockChecked(&handle, &data, 16, "colsep.cpp", 42));
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "none|1000|COLSEP|42");
  // Text 0x5171 as the body shows that the allocation failure is reported with the flag TRUE.
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "memory");

  // With the hook set the report goes there and no box is shown.
  static int hooked = 0;
  RtHooks hooks = {};
  // The lambda captures nothing and can still write hooked because that variable is static.
  hooks.errorBox = [](int error, LPCSTR, int, LPCSTR, BOOL) -> int { return hooked = error; };
  RtSetHooks(&hooks);
  EXPECT_FALSE(HmAllocLockChecked(&handle, &data, 16, "colsep.cpp", 43));
  EXPECT_EQ(hooked, 1000);
  // The count is still one, from the first failure.
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  // TearDown does not touch the handle memory, so the allocation hook and HmInit are undone here.
  HmSetAllocHook(nullptr);
  HmExit();
}

TEST_F(TextsAndBoxes, MissingResourceLibraryWarns) {
  testsupport::ScratchDir dir;
  // The path lies in a scratch directory where no such file was made, so the load has to fail.
  std::string missing = dir.file("K3DIntl.dll");
  EXPECT_EQ(RtLoadResourceLibrary(missing.c_str()), nullptr);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const HeadlessMessageBox& box = HeadlessMessageBoxes()[0];
  EXPECT_EQ(box.text, "Unable to load resource DLL \n" + missing + "!");
  EXPECT_EQ(box.caption, "Initialization Error");
  EXPECT_EQ(box.type, (UINT)(MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL));
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(RtFreeResourceLibrary(nullptr), FALSE);
}

TEST_F(TextsAndBoxes, ModuleHandlesAndInstances) {
  HINSTANCE module = RtLoadResourceLibrary(testsupport::ResourceFile());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(RtGetModuleHandle(testsupport::ResourceFile()), module);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // Freeing a module that is not the resource instance leaves the instance.
  HINSTANCE other = (HINSTANCE)(ULONG_PTR)0x1234;
  RtSetResourceInstance(other);
  EXPECT_TRUE(RtFreeResourceLibrary(module));
  EXPECT_EQ(RtResourceInstance(), other);
  // Once freed, the module can no longer be found by its path.
  EXPECT_EQ(RtGetModuleHandle(testsupport::ResourceFile()), nullptr);
  // The fixture does not reset either instance, so both are set back to null before the test ends.
  RtSetResourceInstance(nullptr);
  RtSetLibraryInstance(other);
  EXPECT_EQ(RtLibraryInstance(), other);
  RtSetLibraryInstance(nullptr);
}

TEST_F(TextsAndBoxes, WaitCursorNests) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), wait = LoadCursorA(nullptr, IDC_WAIT);
  HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
  ASSERT_NE(arrow, wait);
  RtWaitCursorInit();
  EXPECT_TRUE(RtWaitCursorIsInitialised());
  SetCursor(arrow);
  // The outermost begin remembers the arrow and returns it. The level then goes 1, 2, 1, 0, and
  // the arrow returns only at 0; the step in between leaves the level alone.
  EXPECT_EQ(RtWaitCursorBegin(), arrow);
  EXPECT_EQ(GetCursor(), wait);
  RtWaitCursorBegin();
  RtWaitCursorStep();
  RtWaitCursorEnd();
  EXPECT_EQ(GetCursor(), wait);
  RtWaitCursorEnd();
  EXPECT_EQ(GetCursor(), arrow);
  // A different cursor is shown so that an extra end putting the remembered arrow back a second
  // time would be noticed.
  SetCursor(cross);
  RtWaitCursorEnd();  // nothing left to end
  EXPECT_EQ(GetCursor(), cross);
  EXPECT_EQ(RtWaitCursorLevel(), 0);
  // The next outermost level keeps the cursor shown at its start.
  RtWaitCursorBegin();
  RtWaitCursorEnd();
  EXPECT_EQ(GetCursor(), cross);
  // A library start resets a level left open.
  RtWaitCursorBegin();
  RtWaitCursorInit();
  EXPECT_EQ(RtWaitCursorLevel(), 0);
  // Init ran twice in this test, so three exits cover both and one more; the state must end up
  // uninitialised.
  RtWaitCursorExit();
  RtWaitCursorExit();
  RtWaitCursorExit();
  EXPECT_FALSE(RtWaitCursorIsInitialised());
}

}  // namespace
