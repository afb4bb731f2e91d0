// The built-in text client: the exact text of every record form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bmfwriter.h"
#include "platform/kernel/globalmem.h"
#include "players/bmftext.h"

namespace {

// A text client on its own memory file. The stream is declared before the table because members
// are initialised in that order and the table is installed on the stream.
struct Client {
  // With no buffer of its own the file grows by 4096 bytes at a time, so writes here do not run
  // out of room.
  HMMIO h = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 4096);
  const BmfCallbackTable* t = BmfInstallTextClient(h);
  ~Client() { mmioClose(h, 0); }
  std::string Text() { return bmfw::FileText(h); }
};

}  // namespace

TEST(BmfTextClient, ColoursWithAndWithoutInk) {
  Client c;
  EXPECT_EQ(c.t->uniformFill(0, 0, 0, 255, nullptr, 0, nullptr), 0);
  EXPECT_EQ(c.Text(), "@uF 0 0 0 255\r\n");
  Client d;
  // An empty ink name counts as no ink, just like null: the tint 50 is dropped along with it.
  d.t->uniformFill(0, 0, 0, 255, "", 50, nullptr);
  d.t->outline(1, 2, 3, 4, "Warm Red", 40, nullptr);
  EXPECT_EQ(d.Text(), "@uF 0 0 0 255\r\n@uO 1 2 3 4 \"Warm Red\" 40\r\n");
}

TEST(BmfTextClient, StringsEscapeAndBreak) {
  struct Case {
    std::string text;
    // A line break in any of the four forms becomes a single CR LF. Lines hold at most 78
    // characters: 100 are split into 78, a backslash and break, and 22 more. Exactly 78 need no
    // backslash, and a real break starts the count again.
    std::string written;
  } cases[] = {
      {"say \"hi\"", " \"say \\\"hi\\\"\""},
      {"a\\b", " \"a\\\\b\""},
      {"one\rtwo\ntri\r\nfour\n\rfive", " \"one\r\ntwo\r\ntri\r\nfour\r\nfive\""},
      {std::string(100, 'x'), " \"" + std::string(78, 'x') + "\\\r\n" + std::string(22, 'x') + "\""},
      {std::string(78, 'y'), " \"" + std::string(78, 'y') + "\""},
      {std::string(78, 'z') + "\n" + "w", " \"" + std::string(78, 'z') + "\r\nw\""},
  };
  for (const auto& k : cases) {
    std::string buffer(1024, '\0');
    char* p = buffer.data();
    BmfAppendString(k.text.data(), static_cast<int32_t>(k.text.size()), &p, buffer.data() + buffer.size());
    // BmfAppendString moves p past what it wrote, so the result is the stretch from the buffer's
    // start to p and needs no terminator.
    EXPECT_EQ(std::string(buffer.data(), p), k.written) << k.text;
  }
  Client c;
  c.t->text(1, 2, 3, 4, 1, 0, 100, 100, "Hi", nullptr);
  c.t->font("Sans \"Bold\"", 0, 700, 1, nullptr);
  EXPECT_EQ(c.Text(), "@t 1 2 3 4 1 0 100 100 \"Hi\"\r\n@f \"Sans \\\"Bold\\\"\" 0 700 1\r\n");
}

TEST(BmfTextClient, PatternBlocks) {
  const uint8_t three[3] = {0xAB, 0x01, 0xFF};
  // Bytes are written in hex in groups of four, and the last group is filled with zeros: 3 bytes
  // become 4, and 6 become 8.
  EXPECT_EQ(BmfPatternBlockText(three, 3), " < ab01ff00 >");
  const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(BmfPatternBlockText(six, 6), " < 01020304 05060000 >");
  EXPECT_EQ(BmfPatternBlockText(nullptr, 0), " < >");

  // @mbF: the numbers, then the block of height rows of 4 bytes, then an
  // empty line.
  HGLOBAL bits = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
  uint8_t* b = static_cast<uint8_t*>(GlobalLock(bits));
  // One byte is set in each of the two 4-byte rows, so the output shows where the second row
  // begins.
  b[0] = 0x80;
  b[4] = 0x01;
  GlobalUnlock(bits);
  int32_t v[16] = {100, 200, 1, 2, 1, 0, 0, 0, 0, 255, 0, 0, 0, 0, 1, 2};
  Client c;
  EXPECT_EQ(c.t->monoFill(v, bits, nullptr), 0);
  EXPECT_EQ(c.Text(), "@mbF 100 200 1 2 1 0 0 0 0 255 0 0 0 0 1 2 < 80000000 01000000 >\r\n\r\n");
  // The block still belongs to the caller after monoFill, so the test frees it.
  GlobalFree(bits);
  Client d;
  EXPECT_EQ(d.t->monoFill(v, nullptr, nullptr), BMF_E_NO_MEMORY);
}

TEST(BmfTextClient, BitmapRowsInEveryForm) {
  const uint8_t row[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  {
    // Form 2: the coded bytes, then a run packet of the two missing bytes.
    Client c;
    // A row of 80 pixels at 1 bit is 10 bytes, two short of a multiple of 4. The closing packet
    // "ff00" fills that gap.
    EXPECT_EQ(c.t->bitmap(1, 0, 10, 80, 0, 80, 1, 1, nullptr, nullptr), 0);
    c.t->rowsBegin(BMF_ROWS_RLE, nullptr);
    const uint8_t coded[3] = {0x01, 0xAA, 0xBB};
    c.t->row(BMF_ROWS_RLE, coded, 3, nullptr);
    c.t->rowsEnd(BMF_ROWS_RLE, nullptr);
    EXPECT_EQ(c.Text(), "@b1 0 10 80 0 80 1 1\r\n <01aabbff00 >\r\n");
  }
  {
    // Form 1: every byte, then "00" up to a multiple of 4.
    Client c;
    c.t->bitmap(8, 0, 1, 10, 0, 10, 1, 0, nullptr, nullptr);
    c.t->rowsBegin(BMF_ROWS_PLAIN, nullptr);
    c.t->row(BMF_ROWS_PLAIN, row, 10, nullptr);
    c.t->rowsEnd(BMF_ROWS_PLAIN, nullptr);
    const std::string text = c.Text();
    EXPECT_EQ(text.substr(0, 27), "@b8 0 1 10 0 10 1 0\r\n <0000");
    // The last 31 characters are the end of the block before, the row with its two padding bytes,
    // and the closing mark with its line break.
    EXPECT_EQ(text.substr(text.size() - 31), "> <0102030405060708090a0000 >\r\n");
  }
  {
    // Form 0: " [", the byte count of all rows (high, low), one blank, the
    // raw rows padded to 4, " ]".
    Client c;
    c.t->bitmap(24, 0, 1, 10, 0, 2, 3, 0, nullptr, nullptr);
    c.t->rowsBegin(BMF_ROWS_RAW, nullptr);
    const uint8_t px[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    for (int y = 0; y < 3; ++y) c.t->row(BMF_ROWS_RAW, px, 6, nullptr);
    c.t->rowsEnd(BMF_ROWS_RAW, nullptr);
    // Each row of 6 bytes is padded to 8, so three rows make 24 bytes. The length 57 is passed
    // because the text contains zero bytes that would otherwise end the string early.
    EXPECT_EQ(c.Text(), std::string("@b24 0 1 10 0 2 3 0\r\n [ 0 24 abcdef\0\0abcdef\0\0abcdef\0\0 ]\r\n", 57));
  }
  {
    // 24-bit run-length rows end with a run of a whole zero pixel.
    Client c;
    c.t->bitmap(24, 0, 1, 10, 0, 1, 1, 1, nullptr, nullptr);
    c.t->rowsBegin(BMF_ROWS_RLE, nullptr);
    const uint8_t coded[4] = {0x00, 1, 2, 3};
    c.t->row(BMF_ROWS_RLE, coded, 4, nullptr);
    c.t->rowsEnd(BMF_ROWS_RLE, nullptr);
    EXPECT_EQ(c.Text(), "@b24 0 1 10 0 1 1 1\r\n <00010203ff000000 >\r\n");
  }
  Client bad;
  // A depth of 4 is refused before anything is written, so the file stays empty.
  EXPECT_EQ(bad.t->bitmap(4, 0, 1, 10, 0, 1, 1, 1, nullptr, nullptr), BMF_E_BITMAP_DEPTH);
  EXPECT_EQ(bad.Text(), "");
}

TEST(BmfTextClient, FountainStopsNumbersFirstThenNames) {
  BmfFountainStop stops[3] = {};
  stops[0] = {0, 0, 0, 255, 0, {}, 0};
  stops[1] = {1, 2, 3, 4, 50, {}, 0};
  std::strcpy(stops[1].ink, "Warm Red");
  stops[1].tint = 40;
  stops[2] = {0, 0, 0, 0, 100, {}, 0};
  Client c;
  // After seven numbers and the count 3, each stop gives its four colour values and its position.
  // Names and tints follow only when all the numbers are out.
  EXPECT_EQ(c.t->fountain(900, 10, -20, 5, 1, 0, 0, 3, stops, nullptr), 0);
  // The unnamed first stop takes an empty name so that the reader gives the
  // name to the second; nothing after the last named stop.
  EXPECT_EQ(c.Text(), "@fF 900 10 -20 5 1 0 0 3 0 0 0 255 0 1 2 3 4 50 0 0 0 0 100 \"\" 0 \"Warm Red\" 40\r\n");
  Client d;
  // Clearing the first character is enough to make the stop unnamed. Its tint is still 40, but
  // with no name left the whole name part disappears.
  stops[1].ink[0] = 0;
  d.t->fountain(0, 0, 0, 0, 0, 0, 0, 3, stops, nullptr);
  EXPECT_EQ(d.Text(), "@fF 0 0 0 0 0 0 0 3 0 0 0 255 0 1 2 3 4 50 0 0 0 0 100\r\n");
}

TEST(BmfTextClient, OtherRecords) {
  Client c;
  // The client writes the numbers exactly as it gets them; scaling to file units is done before
  // the client is called.
  const int32_t extent[4] = {1, 2, 3, 4};
  c.t->header(0, extent, nullptr);
  c.t->open(nullptr);
  const int32_t dashes[2] = {4, 2};
  c.t->dashes(2, dashes, nullptr);
  // The code is written as a signed byte: 0xE9 is 233, and 233 - 256 gives -23.
  c.t->character(1, 2, 3, 4, 0xE9, nullptr);
  const int32_t vf[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  c.t->vectorFill(vf, nullptr);
  c.t->vectorFillEnd(nullptr);
  const int32_t angles[2] = {0, 900};
  const POINT at[2] = {{1, 2}, {3, 4}};
  // Text, angles and positions each get their own line, with one angle and one point for each of
  // the two characters.
  c.t->textChars(2540, 0, 0, 0, 0, "ab", angles, at, nullptr);
  c.t->textBegin(1, 4, 3, 2, nullptr);
  c.t->textEnd(nullptr);
  c.t->endOfClip(nullptr);
  c.t->closeBrace(nullptr);
  EXPECT_EQ(c.Text(),
            "@HalvoMF 401 1 2 3 4\r\n{\r\n@dt 2 4 2\r\n@ch 1 2 3 4 -23\r\n@vF 1 2 3 4 5 6 7 8 9 10\r\n{\r\n\r\n}\r\n\r\n"
            "@tx 2540\r\n \"ab\"\r\n 0 900\r\n 1 2 3 4\r\n@Ts 1 4 3 2\r\n@Te\r\n@eoc\r\n}\r\n");
  // These entries stay null because the client has no function for them, so a caller must check an
  // entry before using it.
  EXPECT_EQ(c.t->layer, nullptr);
  EXPECT_EQ(c.t->path, nullptr);
  EXPECT_EQ(c.t->clipReserved, nullptr);
}

TEST(BmfTextClient, ShortWriteIs24852) {
  char buffer[8];
  HMMIO h = MmioOpenMemory(MMIO_READWRITE, buffer, sizeof buffer, 0);
  const BmfCallbackTable* t = BmfInstallTextClient(h);
  // This record takes 5 of the 8 bytes. The move needs 18, far more than the 3 left, so its write
  // comes up short.
  EXPECT_EQ(t->noFill(nullptr), 0);
  EXPECT_EQ(t->move(123456, 654321, nullptr), BMF_E_WRITE);
  mmioClose(h, 0);
}
