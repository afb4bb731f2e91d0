// Windows metafile contexts write the file format: the header, the objects
// selected when something is drawn, the mapping and mode changes in front
// of the drawing that follows them, and the drawing records themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace {

// Draws into metafile contexts held in memory, closes them and checks what was written. BytesOf
// returns the raw file for the header checks, while Records enumerates the metafile and copies
// each record into a function number and its 16-bit parameters. CloseMetaFile has to come first,
// since it turns the context into the metafile that both helpers read. Many records store the
// arguments of their call in reverse, so y comes before x and bottom before left.
struct Rec {
  uint16_t function;
  std::vector<uint16_t> params;
};

// The first call, with no buffer, returns the size. A size of 0 gives an empty vector.
std::vector<uint8_t> BytesOf(HMETAFILE mf) {
  UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  std::vector<uint8_t> b(size);
  if (size) EXPECT_EQ(GetMetaFileBitsEx(mf, size, b.data()), size);
  return b;
}

// Values are stored low byte first: bytes 0x34, 0x12 read as 0x1234. The whole value must lie
// inside the vector.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | uint32_t(U16(b, at + 2)) << 16; }

// rdSize counts 16-bit words, including three for the size and function, so a record of 5 words
// has 2 parameters. Writing the test as i + 3 < rdSize avoids an unsigned subtraction that would
// wrap for a size below 3. Returning 1 goes on to the next record.
int EnumRecord(HDC, HANDLETABLE*, METARECORD* r, int, LPARAM data) {
  auto* out = reinterpret_cast<std::vector<Rec>*>(data);
  Rec rec{r->rdFunction, {}};
  for (DWORD i = 0; i + 3 < r->rdSize; ++i) rec.params.push_back(r->rdParm[i]);
  out->push_back(rec);
  return 1;
}

std::vector<Rec> Records(HMETAFILE mf) {
  std::vector<Rec> out;
  // No target context is needed, because the callback only copies the records and plays none.
  EXPECT_TRUE(EnumMetaFile(nullptr, mf, &EnumRecord, reinterpret_cast<LPARAM>(&out)));
  return out;
}

std::vector<uint16_t> Functions(const std::vector<Rec>& r) {
  std::vector<uint16_t> f;
  for (const Rec& x : r) f.push_back(x.function);
  return f;
}

TEST(WmfWrite, HeaderSizesAndTheEndRecord) {
  HDC dc = CreateMetaFileA(nullptr);
  ASSERT_NE(dc, nullptr);
  MoveToEx(dc, 1, 2, nullptr);
  LineTo(dc, 30, 40);
  HMETAFILE mf = CloseMetaFile(dc);
  ASSERT_NE(mf, nullptr);
  std::vector<uint8_t> b = BytesOf(mf);
  ASSERT_GE(b.size(), 18u);
  EXPECT_EQ(U16(b, 0), 1);       // in memory
  EXPECT_EQ(U16(b, 2), 9);       // header words
  EXPECT_EQ(U16(b, 4), 0x0300);  // version
  // The header gives the file size in 16-bit words, hence the factor of 2.
  EXPECT_EQ(U32(b, 6) * 2, b.size());
  // The pen and brush selected before the line: two objects at most.
  EXPECT_EQ(U16(b, 10), 2);
  // The last record is the 3-word end record.
  EXPECT_EQ(U32(b, b.size() - 6), 3u);
  EXPECT_EQ(U16(b, b.size() - 2), 0);
  std::vector<Rec> r = Records(mf);
  // The move is written at once. The line then brings its objects with it: create pen, select,
  // create brush, select, and only then the line itself and the end record.
  std::vector<uint16_t> expected = {0x0214, 0x02FA, 0x012D, 0x02FC, 0x012D, 0x0213, 0x0000};
  EXPECT_EQ(Functions(r), expected);
  EXPECT_EQ(r[0].params, (std::vector<uint16_t>{2, 1}));    // y, x
  EXPECT_EQ(r[5].params, (std::vector<uint16_t>{40, 30}));
  // The end record is counted too.
  EXPECT_EQ(GdiMetaFileRecordCount(mf), 7u);
  EXPECT_TRUE(DeleteMetaFile(mf));
}

TEST(WmfWrite, StateIsWrittenBeforeTheDrawingThatFollowsIt) {
  HDC dc = CreateMetaFileA(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, -15, 115, nullptr);
  SetWindowExtEx(dc, 230, -130, nullptr);
  SetPolyFillMode(dc, WINDING);
  SetPolyFillMode(dc, ALTERNATE);  // back again: nothing to write
  SetTextColor(dc, RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_DASH, 1, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  POINT tri[3] = {{0, 0}, {100, 0}, {0, 100}};
  Polygon(dc, tri, 3);
  // The same objects again: no new objects for the second polygon.
  Polygon(dc, tri, 3);
  HMETAFILE mf = CloseMetaFile(dc);
  std::vector<Rec> r = Records(mf);
  // Mapping, window origin, window extent and text colour come first, then the pen and brush, then
  // both polygons in a row. The fill mode has no record.
  std::vector<uint16_t> expected = {0x0103, 0x020B, 0x020C, 0x0209, 0x02FA, 0x012D,
                                    0x02FC, 0x012D, 0x0324, 0x0324, 0x0000};
  ASSERT_EQ(Functions(r), expected);
  EXPECT_EQ(r[0].params, (std::vector<uint16_t>{MM_ANISOTROPIC}));
  EXPECT_EQ(r[1].params, (std::vector<uint16_t>{115, uint16_t(-15)}));
  EXPECT_EQ(r[2].params, (std::vector<uint16_t>{uint16_t(-130), 230}));
  // A colour takes two words, low one first: RGB(1, 2, 3) is 0x00030201, stored as 0x0201, 0x0003.
  EXPECT_EQ(r[3].params, (std::vector<uint16_t>{0x0201, 0x0003}));
  EXPECT_EQ(r[4].params, (std::vector<uint16_t>{PS_DASH, 1, 0, 0x00FF, 0}));
  // Style, colour, hatch. Blue is 0x00FF0000, so its low word is 0 and its high word 0x00FF.
  EXPECT_EQ(r[6].params, (std::vector<uint16_t>{BS_SOLID, 0, 0x00FF, 0}));
  // The number of points, then x and y of each in the usual order.
  EXPECT_EQ(r[8].params, (std::vector<uint16_t>{3, 0, 0, 100, 0, 0, 100}));
  DeleteMetaFile(mf);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(WmfWrite, ChangedObjectsReplaceTheOldOnes) {
  HDC dc = CreateMetaFileA(nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), green = CreateSolidBrush(RGB(0, 255, 0));
  SelectObject(dc, red);
  Rectangle(dc, 0, 0, 10, 10);
  SelectObject(dc, green);
  Ellipse(dc, 0, 0, 20, 10);
  HMETAFILE mf = CloseMetaFile(dc);
  std::vector<Rec> r = Records(mf);
  // pen, brush, rectangle, then the new brush in a free slot, selected, the
  // old one deleted, the ellipse.
  std::vector<uint16_t> expected = {0x02FA, 0x012D, 0x02FC, 0x012D, 0x041B, 0x02FC, 0x012D, 0x01F0, 0x0418, 0x0000};
  ASSERT_EQ(Functions(r), expected);
  EXPECT_EQ(r[4].params, (std::vector<uint16_t>{10, 10, 0, 0}));
  // The pen has slot 0 and the red brush slot 1, so the green one gets slot 2. It is selected
  // before slot 1 is deleted, so the old brush is no longer in use when it goes.
  EXPECT_EQ(r[6].params, (std::vector<uint16_t>{2}));
  EXPECT_EQ(r[7].params, (std::vector<uint16_t>{1}));
  std::vector<uint8_t> b = BytesOf(mf);
  // Both brushes exist for a moment beside the pen, so the table needs room for three objects.
  EXPECT_EQ(U16(b, 10), 3);
  DeleteMetaFile(mf);
  DeleteObject(red);
  DeleteObject(green);
}

TEST(WmfWrite, PolyPolygonTextAndCoordinatesHeldTo16Bits) {
  HDC dc = CreateMetaFileA(nullptr);
  POINT pts[6] = {{0, 0}, {10, 0}, {0, 10}, {100000, -100000}, {20, 20}, {30, 20}};
  INT counts[2] = {3, 3};
  PolyPolygon(dc, pts, counts, 2);
  TextOutA(dc, 5, 6, "abc", 3);
  HMETAFILE mf = CloseMetaFile(dc);
  std::vector<Rec> r = Records(mf);
  const Rec* poly = nullptr;
  const Rec* text = nullptr;
  for (const Rec& x : r) {
    if (x.function == 0x0538) poly = &x;
    if (x.function == 0x0A32) text = &x;
  }
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->params[0], 2);
  EXPECT_EQ(poly->params[1], 3);
  EXPECT_EQ(poly->params[2], 3);
  // One word for the number of polygons and two for their counts precede the points, so the fourth
  // point starts at 3 + 6. Its values are held at the 16-bit limits. Cut to the low word instead,
  // 100000 would turn into -31072.
  EXPECT_EQ(int16_t(poly->params[3 + 6]), 32767);
  EXPECT_EQ(int16_t(poly->params[3 + 7]), -32768);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->params[0], 6);
  EXPECT_EQ(text->params[1], 5);
  EXPECT_EQ(text->params[2], 3);
  // Characters are packed two to a word, the first in the low byte. With an odd count the last
  // high byte is 0.
  EXPECT_EQ(text->params[4], uint16_t('a' | 'b' << 8));
  EXPECT_EQ(text->params[5], uint16_t('c'));
  DeleteMetaFile(mf);
}

TEST(WmfWrite, StretchedDibCarriesItsRows) {
  HDC dc = CreateMetaFileA(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  // At 24 bits a row of two pixels takes 6 bytes and is padded to 8, so the two rows fill 16
  // bytes. Each pixel is stored blue, green, red.
  info.bmiHeader.biBitCount = 24;
  // Bottom-up rows: blue, green / red, white.
  uint8_t bits[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  StretchDIBits(dc, 10, 20, 40, 40, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  HMETAFILE mf = CloseMetaFile(dc);
  std::vector<Rec> r = Records(mf);
  const Rec* dib = nullptr;
  for (const Rec& x : r)
    if (x.function == 0x0F43) dib = &x;
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(uint32_t(dib->params[0] | dib->params[1] << 16), SRCCOPY);
  // After the raster operation and the usage word the arguments run backwards: source height,
  // width, y, x, then destination height, width, y, x.
  EXPECT_EQ(dib->params[3], 2);   // source height
  EXPECT_EQ(dib->params[4], 2);   // source width
  EXPECT_EQ(dib->params[7], 40);  // destination height
  EXPECT_EQ(dib->params[8], 40);
  EXPECT_EQ(dib->params[9], 20);
  EXPECT_EQ(dib->params[10], 10);
  // The header, then the bottom row first: blue.
  const uint8_t* d = reinterpret_cast<const uint8_t*>(&dib->params[11]);
  EXPECT_EQ(d[0], 40);
  EXPECT_EQ(d[14], 24);
  // The bitmap header is 40 bytes long and a 24-bit image has no colour table here, so the pixels
  // start at byte 40.
  EXPECT_EQ(d[40], 255);
  EXPECT_EQ(d[41], 0);
  EXPECT_EQ(d[42], 0);
  DeleteMetaFile(mf);
}

}  // namespace
