// Buffered file streams and the cursor calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mac/cursors.h"
#include "mac/streams.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

struct P {
  // The text must have at most 255 characters, as nothing is cut here. A temporary P lives to the
  // end of the full expression, long enough for the open call that is given its text.
  explicit P(const std::string& s) {
    text[0] = (unsigned char)s.size();
    memcpy(text + 1, s.data(), s.size());
  }
  Str255 text;
};

FileStream* Open(const std::string& path, const char* mode) {
  // Starts as null so that a failed open returns null, which callers stop on before they use the
  // stream.
  FileStream* s = nullptr;
  EXPECT_EQ(TbStreamOpen(P(path).text, mode, nullptr, &s), noErr) << path << " " << mode;
  return s;
}

// Every line of a stream read with a count, then the final status.
std::vector<std::string> Lines(FileStream* s, int32_t count, OSErr* last) {
  std::vector<std::string> out;
  // One byte more than count, for the terminator.
  std::vector<char> buf((size_t)count + 1);
  for (;;) {
    // A last line without a line end still comes back with noErr; eofErr follows on the next call,
    // so no text is lost when the loop stops.
    OSErr err = TbStreamReadLine(buf.data(), count, s);
    if (err != noErr) {
      *last = err;
      return out;
    }
    out.emplace_back(buf.data());
  }
}

std::string Numbers(size_t n) {
  std::string s(n, 0);
  // i * 13 alone repeats every 256 bytes. Adding i / 256 moves each block on by one, so byte 0 is
  // 0 but byte 256 is 1, and data read from the wrong block is noticed.
  for (size_t i = 0; i < n; ++i) s[i] = (char)(i * 13 + i / 256);
  return s;
}

}  // namespace

// CR, LF and CR LF each end one line and are not part of it. When a line has exactly count
// characters its line end is still consumed, so "abcd" CR LF read by 4 gives no empty line after
// it. The long cases put 32767 characters and the CR into one 32768-byte buffer, so the LF arrives
// with the next fill and must still count as the same line end.
TEST(Streams, LineEnds) {
  std::string cr = "\r", lf = "\n";
  struct Case {
    const char* name;
    std::string bytes;
    int32_t count;
    std::vector<std::string> lines;
  } cases[] = {
      {"mixed ends", "a\r\nb\nc\rd", 80, {"a", "b", "c", "d"}},
      {"empty lines", "\n\r\r\n\nx\n", 80, {"", "", "", "", "x"}},
      {"exactly count, then CR LF", "abcd\r\nef", 4, {"abcd", "ef"}},
      {"longer than count", "abcdefghij\nk", 4, {"abcd", "efgh", "ij", "k"}},
      {"CR ends the fill, LF starts the next", std::string(32767, 'x') + cr + lf + "next", 40000,
       {std::string(32767, 'x'), "next"}},
      {"CR LF across fills after a cut", std::string(32767, 'y') + cr + lf + "z", 32767,
       {std::string(32767, 'y'), "z"}},
      {"empty file", "", 80, {}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    std::string path = dir.file("lines.txt");
    WriteFileBytes(path, c.bytes);
    FileStream* s = Open(path, "r");
    ASSERT_NE(s, nullptr);
    OSErr last = noErr;
    EXPECT_EQ(Lines(s, c.count, &last), c.lines) << c.name;
    EXPECT_EQ(last, eofErr) << c.name;
    EXPECT_TRUE(TbStreamAtEnd(s)) << c.name;
    EXPECT_EQ(TbStreamClose(s), noErr);
  }
}

TEST(Streams, ReadsAcrossTheBuffer) {
  struct Case {
    // The first read leaves the buffer partly used. After 10 bytes 32758 remain, so a read of
    // 40000 needs 7242 more, which one refill covers, while 70000 needs 37242, more than the
    // buffer holds. Each file is longer than both reads together, for the check of the bytes that
    // follow.
    int32_t first, second;
    size_t fileSize;
  } cases[] = {
      {10, 40000, 50000},  // refills once
      {10, 70000, 80000},  // reads straight into the caller's memory
      {0, 32768, 40000},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    std::string path = dir.file("bytes.bin");
    std::string data = Numbers(c.fileSize);
    WriteFileBytes(path, data);
    FileStream* s = Open(path, "r");
    ASSERT_NE(s, nullptr);
    // Both reads start at the front, so the second overwrites what the first delivered.
    std::string got(c.second, 0);
    ASSERT_EQ(TbStreamRead(got.data(), c.first, s), noErr);
    ASSERT_EQ(TbStreamRead(got.data(), c.second, s), noErr) << c.second;
    // Compared inside EXPECT_TRUE, so a failure does not print tens of thousands of bytes.
    EXPECT_TRUE(got == data.substr(c.first, c.second)) << c.second;
    int32_t pos = 0;
    ASSERT_EQ(TbStreamTell(s, &pos), noErr);
    // The position counts the bytes handed out, not how far the file has been read ahead.
    EXPECT_EQ(pos, c.first + c.second);
    // And the bytes after the big read follow on.
    char next[4];
    ASSERT_EQ(TbStreamRead(next, 4, s), noErr);
    EXPECT_EQ(std::string(next, 4), data.substr(c.first + c.second, 4));
    EXPECT_EQ(TbStreamClose(s), noErr);
  }
}

TEST(Streams, ShortReadsAreNeverReportedAsComplete) {
  ScratchDir dir;
  std::string path = dir.file("short.bin");
  WriteFileBytes(path, Numbers(100));
  FileStream* s = Open(path, "r");
  ASSERT_NE(s, nullptr);
  std::string got(200, 0);
  // A short read answers with the number of bytes delivered, so a caller must test for noErr
  // exactly and not just for a known error.
  EXPECT_EQ(TbStreamRead(got.data(), 200, s), 100);
  EXPECT_EQ(got.substr(0, 100), Numbers(100));
  // Only a read that finds nothing left gives eofErr.
  EXPECT_EQ(TbStreamRead(got.data(), 10, s), eofErr);
  EXPECT_TRUE(TbStreamAtEnd(s));
  EXPECT_EQ(TbStreamError(s), eofErr);
  // A seek back leaves the end behind; then the same for a read large
  // enough to bypass the buffer.
  ASSERT_EQ(TbStreamSeek(s, 50, 0), noErr);
  EXPECT_FALSE(TbStreamAtEnd(s));
  std::string big(40000, 0);
  // From position 50 of 100 bytes, 50 are left.
  EXPECT_EQ(TbStreamRead(big.data(), 40000, s), 50);
  EXPECT_TRUE(TbStreamAtEnd(s));
  EXPECT_EQ(TbStreamClose(s), noErr);
}

TEST(Streams, WritingLinesAndText) {
  ScratchDir dir;
  std::string path = dir.file("out.txt");
  FileStream* s = Open(path, "w");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(TbStreamWriteLine("x", s), noErr);
  EXPECT_EQ(TbStreamClose(s), noErr);
  // A written line ends in a single CR.
  EXPECT_EQ(ReadFileBytes(path), "x\r");

  s = Open(path, "w");
  ASSERT_NE(s, nullptr);
  std::string big(50000, 'b');
  EXPECT_EQ(TbStreamWriteText("head ", s), noErr);
  // "head " is still buffered at this point and has to reach the file first, or the two would
  // change places.
  EXPECT_EQ(TbStreamWrite(big.data(), (int32_t)big.size(), s), noErr);  // straight to the file
  EXPECT_EQ(TbStreamWriteLine(big.c_str(), s), noErr);
  EXPECT_EQ(TbStreamWriteLine("", s), noErr);
  int32_t len = 0;
  EXPECT_EQ(TbStreamLength(s, &len), noErr);
  // Asked before the close, so bytes that are still in the buffer must be counted too.
  EXPECT_EQ(len, 5 + 50000 + 50001 + 1);
  EXPECT_EQ(TbStreamClose(s), noErr);
  EXPECT_EQ(ReadFileBytes(path), "head " + big + big + "\r\r");
}

TEST(Streams, SeekBackInsideTheWriteBufferKeepsThePosition) {
  ScratchDir dir;
  std::string path = dir.file("back.bin");
  FileStream* s = Open(path, "w+");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(TbStreamWrite("abcdefghij", 10, s), noErr);
  // The position is now 5 while the buffer holds 10 unwritten bytes. The flush in the next write
  // must leave the file at 5, not 10, so that "fghij" is overwritten.
  ASSERT_EQ(TbStreamSeek(s, -5, 1), noErr);
  std::string xs(32763, 'x');  // 5 + 32763 fills the buffer: flushed first, then buffered
  ASSERT_EQ(TbStreamWrite(xs.data(), (int32_t)xs.size(), s), noErr);
  int32_t pos = 0;
  TbStreamTell(s, &pos);
  EXPECT_EQ(pos, 5 + 32763);
  EXPECT_EQ(TbStreamClose(s), noErr);
  EXPECT_EQ(ReadFileBytes(path), "abcde" + xs);
}

TEST(Streams, SeekTellAndModes) {
  ScratchDir dir;
  std::string path = dir.file("rw.bin");
  WriteFileBytes(path, "0123456789");
  FileStream* s = Open(path, "r+");
  ASSERT_NE(s, nullptr);
  char buf[8] = {};
  ASSERT_EQ(TbStreamRead(buf, 3, s), noErr);
  // Inside the buffer, from the start and relative.
  ASSERT_EQ(TbStreamSeek(s, 7, 0), noErr);
  ASSERT_EQ(TbStreamRead(buf, 1, s), noErr);
  EXPECT_EQ(buf[0], '7');
  // The position is 8 after the read of '7', so this goes to 2.
  ASSERT_EQ(TbStreamSeek(s, -6, 1), noErr);
  ASSERT_EQ(TbStreamRead(buf, 1, s), noErr);
  EXPECT_EQ(buf[0], '2');
  // Writing after reading goes to the stream position.
  ASSERT_EQ(TbStreamWrite("XY", 2, s), noErr);
  ASSERT_EQ(TbStreamRead(buf, 2, s), noErr);
  EXPECT_EQ(std::string(buf, 2), "56");
  // From the end, and past it: a later write extends the file.
  ASSERT_EQ(TbStreamSeek(s, -1, 2), noErr);
  ASSERT_EQ(TbStreamRead(buf, 1, s), noErr);
  EXPECT_EQ(buf[0], '9');
  // 10 + 2 = 12, so bytes 10 and 11 become zeros and the file ends up 13 bytes long.
  ASSERT_EQ(TbStreamSeek(s, 2, 2), noErr);
  ASSERT_EQ(TbStreamWrite("E", 1, s), noErr);
  EXPECT_EQ(TbStreamSeek(s, 0, 9), noErr);  // unknown whence: nothing
  int32_t pos = 0, len = 0;
  TbStreamTell(s, &pos);
  EXPECT_EQ(pos, 13);
  TbStreamLength(s, &len);
  EXPECT_EQ(len, 13);
  // 13 - 100 would lie before the start of the file, which is refused.
  EXPECT_EQ(TbStreamSeek(s, -100, 1), kPlatformFileErr);
  EXPECT_EQ(TbStreamSetMode(s, 3), kStreamBadMode);
  EXPECT_EQ(TbStreamSetMode(s, kStreamIdle), noErr);
  EXPECT_EQ(TbStreamClose(s), noErr);
  // The length is given because the text contains zero bytes that would otherwise end it.
  EXPECT_EQ(ReadFileBytes(path), std::string("012XY56789\0\0E", 13));
}

TEST(Streams, OpenModes) {
  ScratchDir dir;
  std::string path = dir.file("m.txt");
  WriteFileBytes(path, "old");
  FileStream* s = Open(path, "w+");
  ASSERT_NE(s, nullptr);
  int32_t len = -1;
  EXPECT_EQ(TbStreamLength(s, &len), noErr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(TbStreamClose(s), noErr);
  EXPECT_EQ(ReadFileBytes(path), "");

  // A pointer that is not null, to show that a failed open sets it to null.
  FileStream* missing = reinterpret_cast<FileStream*>(0x10);
  EXPECT_EQ(TbStreamOpen(P(dir.file("none")).text, "r+", nullptr, &missing), kPlatformFileErr);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(TbStreamOpen(P(dir.file("none")).text, "r", nullptr, &missing), kPlatformFileErr);
  // Mode "w" creates a file but not the folders above it.
  EXPECT_EQ(TbStreamOpen(P(dir.file("no/dir/x")).text, "w", nullptr, &missing), kPlatformFileErr);

  // A stream opened for reading only cannot write its buffer out.
  WriteFileBytes(path, "abc");
  s = Open(path, "r");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(TbStreamWrite("z", 1, s), noErr);  // buffered
  // The failed write only shows up here and again at the close, so a writer must check those
  // results and not just that of the write.
  EXPECT_EQ(TbStreamFlush(s), kPlatformFileErr);
  EXPECT_EQ(TbStreamClose(s), kPlatformFileErr);  // everything is freed all the same
  EXPECT_EQ(ReadFileBytes(path), "abc");
}

TEST(Streams, NullStream) {
  char buf[4];
  // Any value but -1, to show that the failed call writes the position.
  int32_t v = 5;
  EXPECT_EQ(TbStreamClose(nullptr), kStreamNoStream);
  EXPECT_EQ(TbStreamRead(buf, 1, nullptr), kStreamNoStream);
  EXPECT_EQ(TbStreamWrite(buf, 1, nullptr), kStreamNoStream);
  EXPECT_EQ(TbStreamReadLine(buf, 3, nullptr), kStreamNoStream);
  EXPECT_EQ(TbStreamWriteText("a", nullptr), kStreamNoStream);
  EXPECT_EQ(TbStreamWriteLine("a", nullptr), kStreamNoStream);
  EXPECT_EQ(TbStreamSeek(nullptr, 0, 0), kStreamNoStream);
  EXPECT_EQ(TbStreamTell(nullptr, &v), kStreamNoStream);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(TbStreamLength(nullptr, &v), kStreamNoStream);
  EXPECT_EQ(TbStreamError(nullptr), kStreamNoStream);
  EXPECT_EQ(TbStreamSetMode(nullptr, 1), kStreamNoStream);
  EXPECT_EQ(TbStreamFlush(nullptr), kStreamNoStream);
  // A null stream counts as ended, so a loop that reads until the end stops.
  EXPECT_TRUE(TbStreamAtEnd(nullptr));
}

namespace {
int g_standard = 0, g_resource = 0;
bool SetStandard(int16_t which) {
  g_standard = which;
  return true;
}
bool SetResource(int16_t id) {
  g_resource = id;
  return true;
}
}  // namespace

TEST(Cursors, NumbersPickStandardOrResourceCursors) {
  // The hooks are global, so they are saved here and restored before the results are checked.
  TbCursorHooks saved = g_tbCursorHooks;
  TbSetCursorById(2);  // unset hooks: nothing happens
  g_tbCursorHooks.setStandardCursor = SetStandard;
  g_tbCursorHooks.setResourceCursor = SetResource;
  TbSetCursorById(kCursorCross);
  TbSetCursorById(128);
  g_tbCursorHooks = saved;
  EXPECT_EQ(g_standard, 4);
  EXPECT_EQ(g_resource, 128);

  // No cursor resources exist, so no busy set becomes current.
  for (int16_t set : {2010, 2020, 2050, 3000}) {
    TbBeginBusyCursor(set);
    EXPECT_EQ(TbGetBusyCursorId(), 0) << set;
  }
  // Ending is allowed although no busy set was started, and the current id stays 0.
  TbEndBusyCursor();
  EXPECT_EQ(TbGetBusyCursorId(), 0);
}
