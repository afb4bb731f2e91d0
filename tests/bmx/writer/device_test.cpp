/*
 * Drives the BMX writer through its device interface and checks the bytes it records in memory. A
 * test makes a Recording, opens the device, draws, closes it and then walks the chunks or reads
 * fields at offsets counted from a chunk's start. Chunks are read after Close, since indexes are
 * written and the header is patched there. Failures are checked where they surface: some calls
 * refuse at once, while a table that cannot be written fails in Close. Offsets differ between
 * 16-bit and 32-bit files, so several tests run both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bmx/bmxdevice.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "tests/bmx/bmxtestutil.h"
#include "udxutils/udxhandle.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxrecords.h"

namespace {

// Holds what one recording needs, from the memory file to the device. The params point at other
// members of the same object, so a copied Recording would still refer to the original's stream,
// player and options; keep it where it was made.
struct Recording {
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  BmxWriterOptions options{};
  UdxProcedurePlayer player{};
  UdxBmxParams params{&stream, &player, &options};
  UdxDeviceHandle* device = nullptr;

  // The defaults give a 16-bit little-endian file. The options must be set before Open, which
  // hands them to the device.
  explicit Recording(bool is32 = false, int32_t os = 0) {
    BmxRegisterDevice();
    options.is32 = is32;
    options.osTag = os;
  }
  UdxDeviceHandle* Open() {
    device = UdxCreateDevice(UDX_DEVICE_BMX, &params);
    return device;
  }
  // The handle is gone after this, so it is cleared. Errors met while the tables are written
  // appear in the result.
  int32_t Close() {
    int32_t r = UdxCloseDevice(device);
    device = nullptr;
    return r;
  }
  // OS tag 4 makes the writer store numbers high byte first. U16 and U32 follow it, so the tests
  // can use the same offsets for both byte orders.
  bool Big() const { return options.osTag == 4; }
  uint16_t U16(size_t at) const { return BmxTestU16(file.bytes, at, Big()); }
  uint32_t U32(size_t at) const { return BmxTestU32(file.bytes, at, Big()); }
  // A chunk's offset is that of its tag, so its data starts 8 bytes later. The pointers that
  // BmxTestFind gives lead into this vector, so keep it in a variable while they are used.
  std::vector<BmxTestChunk> Chunks() const { return BmxTestChunks(file.bytes); }
  // The master index as slot -> offset.
  std::map<int, int32_t> Master() const {
    std::map<int, int32_t> m;
    auto chunks = Chunks();
    const BmxTestChunk* ix = BmxTestFind(chunks, "ixmr");
    if (!ix) return m;
    // In the data, the count lies at byte 4 and the pairs start at byte 6, each a 2-byte slot and
    // a 4-byte offset. Pair 0 thus has its slot at d + 6 and its offset at d + 8. Without an index
    // the map stays empty.
    size_t d = ix->offset + 8;
    int n = U16(d + 4);
    for (int i = 0; i < n; ++i) m[U16(d + 6 + 6 * i)] = (int32_t)U32(d + 8 + 6 * i);
    return m;
  }
};

// The y axis points up: top is 2540 and bottom 0.
const RECT kBounds{0, 2540, 2540, 0};
const POINT kLine[2] = {{0, 0}, {2540, 2540}};
const BYTE kLineTypes[2] = {0x00, 0x40};

}  // namespace

TEST(BmxDevice, EmptyDeviceWritesTheFrame) {
  Recording r;
  ASSERT_NE(r.Open(), nullptr);
  EXPECT_EQ(r.Close(), 0);
  const auto& b = r.file.bytes;
  auto chunks = r.Chunks();
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].tag, "RIFF");
  EXPECT_EQ(chunks[0].type, "BMX1");
  // The size field leaves out its own chunk's 8-byte head, so size and head together must give the
  // file's length.
  EXPECT_EQ(chunks[0].size + 8, b.size());
  EXPECT_EQ(chunks[1].tag, "cont");
  // The form's tag, size and type take 12 bytes and the head of "cont" 8, so the header fields
  // start at byte 20. Tests below write them as 20 plus the field's offset.
  EXPECT_EQ(chunks[1].offset + 8, 20u);
  EXPECT_EQ(chunks[1].size, 180u);
  EXPECT_EQ(chunks[2].tag, "ccmm");
  EXPECT_EQ(chunks[2].size, 72u);
  EXPECT_EQ(BmxTestFind(chunks, "xtnt"), nullptr);
  EXPECT_EQ(BmxTestFind(chunks, "ixpg"), nullptr);
  EXPECT_EQ(BmxTestFind(chunks, "page"), nullptr);
  // Table lists of tables 5, 6, 7 only: no list of layer indexes.
  EXPECT_EQ(BmxTestCount(chunks, "ixtl"), 3);
  std::map<int, int32_t> m = r.Master();
  // Slot 1 names the master index itself. Slots of tables that were not written hold -1.
  EXPECT_EQ(m[1], (int32_t)BmxTestFind(chunks, "ixmr")->offset);
  EXPECT_EQ(m[2], -1);
  EXPECT_EQ(m[3], -1);
  EXPECT_EQ(m[22], (int32_t)chunks[2].offset);
  for (int t : {15, 16, 17, 19, 20}) EXPECT_EQ(m[t], -1) << t;
  EXPECT_EQ(m[18], (int32_t)BmxTestFind(chunks, "rscr")->offset);
  EXPECT_EQ(m[21], (int32_t)BmxTestFind(chunks, "rclr")->offset);
  // Slot 23 is absent altogether, not -1. It is tested with count because reading m[23] would add
  // it with the value 0.
  EXPECT_EQ(m.count(23), 0u);
  // The colour and screen tables are written even when empty, with a count of 0.
  EXPECT_EQ(r.U16(BmxTestFind(chunks, "rclr")->offset + 8), 0);
  EXPECT_EQ(r.U16(BmxTestFind(chunks, "rscr")->offset + 8), 0);
  const BmxTestChunk* info = BmxTestFind(chunks, "LIST", 1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->type, "INFO");
  for (const char* t : {"IKEY", "ICMT"}) {
    const BmxTestChunk* c = BmxTestFind(chunks, t);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->size, 32u);
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(b[c->offset + 8 + i], 0);
  }
  // The patched header fields.
  EXPECT_EQ(r.U32(20 + 84), (uint32_t)m[1]);
  EXPECT_EQ(r.U32(20 + 88), info->offset);
  EXPECT_EQ(r.U32(20 + 92), 0xFFFFFFFFu);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.U32(20 + 96 + 4 * i), 0u);
}

TEST(BmxDevice, HeaderOfEachVariant) {
  // The first row uses tag 0, which must come out as the Windows header. The digit strings give
  // the byte order, the coordinate size in bytes and the major version; unit and factor follow the
  // coordinate size.
  struct { bool is32; int32_t os; const char* form; const char* osText; const char* order; const char* size;
           const char* major; uint16_t unit; double factor; } cases[] = {
      {false, 0, "RIFF", "Windows 3.1", "2", "2", "1", 64, 0.001},
      {true, 2, "RIFF", "Windows 3.1", "2", "4", "2", 35, 1e-7},
      {false, 4, "RIFX", "Macintosh", "4", "2", "1", 64, 0.001},
      {true, 4, "RIFX", "Macintosh", "4", "4", "2", 35, 1e-7}};
  for (const auto& c : cases) {
    Recording r(c.is32, c.os);
    ASSERT_NE(r.Open(), nullptr);
    ASSERT_EQ(r.Close(), 0);
    const auto& b = r.file.bytes;
    const char* h = reinterpret_cast<const char*>(b.data() + 20);
    EXPECT_EQ(BmxTestTag(b, 0), c.form);
    EXPECT_STREQ(h, "{Halvo Binary Meta File}");
    EXPECT_STREQ(h + 32, c.osText);
    EXPECT_STREQ(h + 48, c.order);
    // One character is compared, so the check does not rely on a terminator after it.
    EXPECT_EQ(std::string(h + 52, 1), c.size);
    EXPECT_STREQ(h + 54, c.major);
    EXPECT_STREQ(h + 58, "0");
    EXPECT_EQ(r.U16(20 + 62), c.unit);
    uint64_t bits = 0;
    // Builds the double's bits from the lowest byte up. In a big-endian file i = 0 reads the last
    // of the eight bytes, in a little-endian file the first.
    for (int i = 0; i < 8; ++i) bits |= (uint64_t)b[20 + 64 + (r.Big() ? 7 - i : i)] << (8 * i);
    double factor;
    std::memcpy(&factor, &bits, 8);
    // An exact comparison works because the writer stores the same double, not a rounded text.
    EXPECT_EQ(factor, c.factor);
  }
}

TEST(BmxDevice, UnknownOsTagMakesNoDevice) {
  Recording r(false, 3);
  EXPECT_EQ(r.Open(), nullptr);
  // The tag is refused before a byte is written. There is no device, so there is nothing to close.
  EXPECT_TRUE(r.file.bytes.empty());
}

TEST(BmxDevice, DrawingWithoutPageOpensAnImplicitPage) {
  Recording r(true);
  ASSERT_NE(r.Open(), nullptr);
  RECT extent{};
  ASSERT_EQ(r.device->DrawPath(nullptr, 2, kLine, kLineTypes, &kBounds, &extent), 0);
  ASSERT_EQ(r.Close(), 0);
  auto chunks = r.Chunks();
  ASSERT_EQ(BmxTestCount(chunks, "page"), 1);
  const BmxTestChunk* page = BmxTestFind(chunks, "page");
  // An instruction starts with its size in 2 bytes and its code in 2 more. In 32-bit files fields
  // follow, each with a 1-byte tag and a 2-byte size, so the first value lies at 4 + 3 = 7.
  size_t at = page->offset + 8;
  EXPECT_EQ((int16_t)r.U16(at + 2), BMX_BEGIN_PAGE);
  // Tag 1: page number, then the flags word 1 (opened by the writer).
  EXPECT_EQ(r.file.bytes[at + 4], 1);
  EXPECT_EQ(r.U16(at + 7), 1);
  EXPECT_EQ(r.U32(at + 9), 1u);
  // The page ends with EndPage, and the header's box holds the path.
  size_t end = page->offset + 8 + page->size - 4;
  EXPECT_EQ((int16_t)r.U16(end + 2), BMX_END_PAGE);
  EXPECT_EQ((int32_t)r.U32(20 + 96), 0);
  EXPECT_EQ((int32_t)r.U32(20 + 100), 2540);
  EXPECT_EQ(BmxTestFind(chunks, "ixpg") != nullptr, true);
  EXPECT_NE(r.Master()[2], -1);
}

TEST(BmxDevice, NestedPagesNeedASource) {
  Recording r;
  ASSERT_NE(r.Open(), nullptr);
  ASSERT_EQ(r.device->BeginPage(), 0);
  EXPECT_EQ(r.device->BeginPage(), 260);
  int32_t index = 0;
  // The caller's id 77 gets the index 1. Inside a source a nested BeginPage is accepted.
  ASSERT_EQ(r.device->BeginSource(77, &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(r.device->BeginPage(), 0);
  EXPECT_EQ(r.device->EndPage(), 0);  // unwinds the nesting only
  // Index 2 was not begun, so the call fails and source 1 stays open. The outer EndPage and Close
  // still succeed.
  EXPECT_EQ(r.device->EndSource(2), 100);
  ASSERT_EQ(r.device->EndPage(), 0);
  ASSERT_EQ(r.Close(), 0);
  EXPECT_EQ(BmxTestCount(r.Chunks(), "page"), 1);
}

TEST(BmxDevice, ThumbnailRules) {
  Recording r;
  ASSERT_NE(r.Open(), nullptr);
  const uint8_t dib[44] = {40};
  // An empty thumbnail is refused and does not use up the one that may be set.
  EXPECT_EQ(r.device->SetThumbnail(dib, 0), 356);
  ASSERT_EQ(r.device->SetThumbnail(dib, sizeof dib), 0);
  EXPECT_EQ(r.device->SetThumbnail(dib, sizeof dib), 356);
  ASSERT_EQ(r.device->BeginPage(), 0);
  // Once a page is begun the call reports success but writes nothing: a single "DISP" chunk is
  // found below.
  EXPECT_EQ(r.device->SetThumbnail(dib, sizeof dib), 0);
  ASSERT_EQ(r.Close(), 0);
  auto chunks = r.Chunks();
  ASSERT_EQ(BmxTestCount(chunks, "DISP"), 1);
  const BmxTestChunk* disp = BmxTestFind(chunks, "DISP");
  // A 4-byte word comes before the DIB's bytes.
  EXPECT_EQ(disp->size, 4u + sizeof dib);
  EXPECT_EQ(r.U32(disp->offset + 8), 8u);
  EXPECT_EQ(r.U32(20 + 92), disp->offset);
  EXPECT_LT(disp->offset, BmxTestFind(chunks, "page")->offset);
}

TEST(BmxDevice, ClearClippingInsideAGroupKeepsTheGroup) {
  Recording r;
  ASSERT_NE(r.Open(), nullptr);
  ASSERT_EQ(r.device->BeginGroup(), 0);
  UdxClipRegion clip{};
  clip.kind = UDX_CLIP_RECT;
  clip.left = 0;
  clip.top = 254;
  clip.right = 254;
  clip.bottom = 0;
  ASSERT_EQ(r.device->AddClipRegion(&clip, 0, 1), 0);
  // The clip region was added inside the group, so clearing it has to leave the group open for the
  // path and for EndGroup.
  ASSERT_EQ(r.device->ClearClipping(), 0);
  ASSERT_EQ(r.device->DrawPath(nullptr, 2, kLine, kLineTypes, &kBounds, nullptr), 0);
  EXPECT_EQ(r.device->EndGroup(), 0);
  EXPECT_EQ(r.device->EndGroup(), 0);  // none open: nothing to do
  ASSERT_EQ(r.Close(), 0);
  // BeginGroup is completed: its end offset is the byte after EndGroup.
  auto chunks = r.Chunks();
  const BmxTestChunk* page = BmxTestFind(chunks, "page");
  size_t at = page->offset + 8;
  // The first word of an instruction is its size, so adding it leads to the next instruction.
  at += r.U16(at);  // past BeginPage
  // In 16-bit files the codes are stored negated; read without sign, -13 is 0xFFF3.
  ASSERT_EQ(r.U16(at + 2), 0xFFF3);
  // The offset follows 14 bytes of other fields, the first 8 of them the group's box as four
  // 16-bit coordinates.
  int32_t after = (int32_t)r.U32(at + 4 + 8 + 2 + 4);
  // EndGroup is 4 bytes long with its code in the last two, so its start is found by going back 4
  // from the offset after it.
  EXPECT_EQ(r.U16(after - 4 + 2), (uint16_t)-BMX_END_GROUP);
}

TEST(BmxDevice, BeginLayerWhileASourceIsCurrentWritesNothing) {
  Recording r;
  ASSERT_NE(r.Open(), nullptr);
  ASSERT_EQ(r.device->BeginPage(), 0);
  int32_t index = 0;
  // A new source keeps the current id (0); met again it becomes current.
  ASSERT_EQ(r.device->BeginSource(5, &index), 0);
  ASSERT_EQ(r.device->EndSource(index), 0);
  ASSERT_EQ(r.device->BeginSource(5, &index), 0);
  // The stream writes straight into the vector, so an unchanged size shows that the layer call
  // left no trace while the source was current.
  size_t before = r.file.bytes.size();
  UdxLayerRecord layer{0, 0, "Layer 1"};
  EXPECT_EQ(r.device->BeginLayer(&layer), 0);
  EXPECT_EQ(r.file.bytes.size(), before);
  ASSERT_EQ(r.device->EndSource(index), 0);
  ASSERT_EQ(r.device->BeginLayer(&layer), 0);
  EXPECT_GT(r.file.bytes.size(), before);
  ASSERT_EQ(r.Close(), 0);
  auto chunks = r.Chunks();
  const BmxTestChunk* ixlr = BmxTestFind(chunks, "ixlr");
  ASSERT_NE(ixlr, nullptr);
  EXPECT_EQ(r.U16(ixlr->offset + 8), 1);  // one layer
  // The page's reference list names its layer.
  const BmxTestChunk* rlst = BmxTestFind(chunks, "rlst");
  ASSERT_NE(rlst, nullptr);
  // The list holds a count, then a kind, a table number and an entry number for each reference:
  // one reference, to layer 1.
  EXPECT_EQ(r.U16(rlst->offset + 8), 1);
  EXPECT_EQ(r.U16(rlst->offset + 10), 2);
  EXPECT_EQ(r.U16(rlst->offset + 12), 9);
  EXPECT_EQ(r.U16(rlst->offset + 14), 1);
}

namespace {
// A 1-bit packed DIB (2 x 2) in a handle block.
HmHandle MonoDib() {
  HmHandle h = HmAlloc(1, 0, 40 + 8 + 8);
  uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
  BmxPutU32(p, 40, false);
  BmxPutU32(p + 4, 2, false);
  BmxPutU32(p + 8, 2, false);
  BmxPutU16(p + 12, 1, false);
  BmxPutU16(p + 14, 1, false);
  BmxPutU32(p + 20, 8, false);
  p[44] = p[45] = p[46] = 0xFF;
  p[48] = 0x80;
  p[52] = 0x40;
  return h;
}
}  // namespace

TEST(BmxDevice, NewBitmapIsWrittenAtOnceBehindAJump) {
  for (bool is32 : {false, true}) {
    Recording r(is32);
    ASSERT_NE(r.Open(), nullptr);
    HmHandle dib = MonoDib();
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_MONOBITMAP1);
    // The fill carries the bitmap's handle as its contents, so the block must be alive while the
    // path is drawn. The test frees it after Close.
    FillSetI32(&fill, FILL_OFF_CONTENTS, (int32_t)dib);
    FillSetI32(&fill, FILL_OFF_CELL_WIDTH, 25400);
    FillSetI32(&fill, FILL_OFF_CELL_HEIGHT, 25400);
    ColourRecord black{}, white{};
    black.model = white.model = 5;
    white.c[0] = white.c[1] = white.c[2] = 255;
    ClrRecordStore(&black, fill.bytes + FILL_OFF_MONO_FOREGROUND);
    ClrRecordStore(&white, fill.bytes + FILL_OFF_MONO_BACKGROUND);
    UdxStyle style{&fill, nullptr, nullptr, 0, 0};
    ASSERT_EQ(r.device->DrawPath(&style, 2, kLine, kLineTypes, &kBounds, nullptr), 0);
    ASSERT_EQ(r.Close(), 0);
    HmFree(dib);
    auto chunks = r.Chunks();
    // Table 5's list names the entry; the list lies inside the page.
    const BmxTestChunk* list5 = nullptr;
    // The table number lies 2 bytes into a 16-bit list and 4 bytes into a 32-bit one, and the
    // first entry's offset follows it. Hence the pairs 2 and 4, and 4 and 6.
    for (const auto& c : chunks)
      if (c.tag == "ixtl" && r.U16(c.offset + 8 + (is32 ? 4 : 2)) == 5) list5 = &c;
    ASSERT_NE(list5, nullptr);
    ASSERT_EQ(r.U16(list5->offset + 8), 1);
    size_t at = r.U32(list5->offset + 8 + (is32 ? 6 : 4));
    std::vector<BmxTestChunk> inner;
    // The walk over the file does not enter a page's data, so a second walk starts at the offset
    // from the list.
    BmxTestWalk(r.file.bytes, at, r.file.bytes.size(), false, 0, &inner);
    ASSERT_FALSE(inner.empty());
    const BmxTestChunk* imag = &inner[0];
    EXPECT_EQ(imag->tag, "LIST");
    EXPECT_EQ(imag->type, "imag");
    const BmxTestChunk* page = BmxTestFind(chunks, "page");
    // Inside the page, right after the jump.
    EXPECT_GT(imag->offset, page->offset);
    EXPECT_LT(imag->offset, page->offset + 8 + page->size);
    // The jump stands right before the bitmap. It takes 4 + 4 = 8 bytes in 16-bit files; in 32-bit
    // files the field's 3-byte head and the end tag make it 12.
    size_t jump = imag->offset - (is32 ? 12 : 8);
    EXPECT_EQ((int16_t)r.U16(jump + 2), is32 ? BMX_JUMP_ABSOLUTE : -BMX_JUMP_ABSOLUTE);
    uint32_t target = r.U32(jump + (is32 ? 7 : 4));
    // The jump leads past the whole list, including the padding byte after an odd size. A reader
    // of the page's instructions would otherwise take the bitmap's bytes for instructions.
    EXPECT_EQ(target, imag->offset + 8 + imag->size + (imag->size & 1));
    // The list holds "info" then "data" with the "BM" file.
    const BmxTestChunk* data = BmxTestFind(inner, "data");
    ASSERT_NE(data, nullptr);
    // In 32-bit files 5 bytes of field head come before the bitmap file.
    size_t file = data->offset + 8 + (is32 ? 5 : 0);
    EXPECT_EQ(r.file.bytes[file], 'B');
    EXPECT_EQ(r.file.bytes[file + 1], 'M');
    // The size counts the 14-byte file header and the 56-byte DIB, 70 in all.
    EXPECT_EQ(r.U32(file + 2), 14u + 56);
  }
}

TEST(BmxDevice, ColourModel10FailsTheColourTableAndDestroyReportsIt) {
  Recording r;
  ASSERT_NE(r.Open(), nullptr);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord c{};
  c.model = 10;
  ClrRecordStore(&c, fill.bytes + FILL_OFF_UNIFORM_COLOUR);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  // Drawing only puts the colour into the table, so the call succeeds. The bad model is met when
  // Close writes the colour table.
  ASSERT_EQ(r.device->DrawPath(&style, 2, kLine, kLineTypes, &kBounds, nullptr), 0);
  EXPECT_EQ(r.Close(), 301);
  // The file was not finished: its master index offset is still 0.
  EXPECT_EQ(r.U32(20 + 84), 0u);
}

TEST(BmxDevice, MissingProcedureCallbackFailsTheFile) {
  Recording r(true);
  ASSERT_NE(r.Open(), nullptr);
  // The last member is the key of a contents procedure, and the player has no callback for it.
  UdxStyle style{nullptr, nullptr, nullptr, 0, 1234};
  ASSERT_EQ(r.device->BeginPage(), 0);
  // The procedure cannot be drawn: that drawing call fails, the file is
  // still finished.
  EXPECT_EQ(r.device->DrawPath(&style, 2, kLine, kLineTypes, &kBounds, nullptr), 301);
  EXPECT_EQ(r.Close(), 0);
}

namespace {
int32_t g_calls = 0;
// Stands in for the caller's drawing procedure and draws one path on the same device, passed as
// owner. It returns nonzero for success, the reverse of the device calls.
int32_t DrawContents(void* owner, uintptr_t key, void*) {
  ++g_calls;
  EXPECT_EQ(key, 1234u);
  auto* h = static_cast<UdxDeviceHandle*>(owner);
  return h->DrawPath(nullptr, 2, kLine, kLineTypes, &kBounds, nullptr) == 0;
}
}  // namespace

TEST(BmxDevice, ContentsProcedureIsRecordedOnceInItsOwnChunk) {
  Recording r(true);
  // The params hold the player's address, so a callback set here, before Open, reaches the device.
  r.player.contents = &DrawContents;
  ASSERT_NE(r.Open(), nullptr);
  g_calls = 0;
  UdxStyle style{nullptr, nullptr, nullptr, 0, 1234};
  ASSERT_EQ(r.device->DrawPath(&style, 2, kLine, kLineTypes, &kBounds, nullptr), 0);
  ASSERT_EQ(r.device->DrawPath(&style, 2, kLine, kLineTypes, &kBounds, nullptr), 0);
  ASSERT_EQ(r.Close(), 0);
  // Both paths use the key 1234. The second finds the procedure's entry, so the callback does not
  // run again.
  EXPECT_EQ(g_calls, 1);
  auto chunks = r.Chunks();
  EXPECT_EQ(BmxTestCount(chunks, "page"), 1);
  // The procedure index holds one procedure, in a "proc" chunk of its own
  // (inside the page, behind a jump).
  const BmxTestChunk* ixpc = BmxTestFind(chunks, "ixpc");
  ASSERT_NE(ixpc, nullptr);
  EXPECT_EQ(r.U16(ixpc->offset + 8), 1);
  // The first entry's offset lies 8 bytes into the index data. The procedure is inside the page,
  // where the chunk walk does not go, so its tag is read directly.
  size_t proc = r.U32(ixpc->offset + 8 + 2 + 2 + 4);
  EXPECT_EQ(BmxTestTag(r.file.bytes, proc), "proc");
  EXPECT_EQ((int16_t)r.U16(proc + 8 + 2), BMX_BEGIN_PROCEDURE);
  const BmxTestChunk* page = BmxTestFind(chunks, "page");
  EXPECT_GT(proc, page->offset);
  EXPECT_LT(proc, page->offset + page->size);
}

TEST(BmxDevice, MappingModeWithZeroWidthSourceScalesByOne) {
  Recording r(true);
  ASSERT_NE(r.Open(), nullptr);
  ASSERT_EQ(r.device->BeginPage(), 0);
  // Left and right are both 100, so the width is zero and cannot be divided by. The heights of
  // source and target are both 1000.
  RECT source{100, 1000, 100, 0};
  POINT corners[2] = {{1000, 2000}, {2000, 1000}};
  ASSERT_EQ(r.device->PushMappingMode(&source, corners), 0);
  ASSERT_EQ(r.device->DrawPath(nullptr, 2, kLine, kLineTypes, &kBounds, nullptr), 0);
  ASSERT_EQ(r.device->PopMappingMode(), 0);
  // The stack is empty again, so another pop is an error.
  EXPECT_EQ(r.device->PopMappingMode(), 301);
  ASSERT_EQ(r.Close(), 0);
  // x moved by 900 unscaled; y moved by 1000 and scaled by 1.
  EXPECT_EQ((int32_t)r.U32(20 + 96), 900);
  EXPECT_EQ((int32_t)r.U32(20 + 104), 900 + 2540);
  EXPECT_EQ((int32_t)r.U32(20 + 100), 1000 + 2540);
}

TEST(BmxDevice, TwoFontsShareOneFontChunk) {
  Recording r(true);
  ASSERT_NE(r.Open(), nullptr);
  ASSERT_EQ(r.device->SetCharStyle(nullptr, 0, 0, 2540, 0), 0);
  ASSERT_EQ(r.device->SetCharStyle(nullptr, 1, 0, 2540, 0), 0);
  ASSERT_EQ(r.Close(), 0);
  auto chunks = r.Chunks();
  ASSERT_EQ(BmxTestCount(chunks, "rfnt"), 1);
  const BmxTestChunk* rfnt = BmxTestFind(chunks, "rfnt");
  const BmxTestChunk* list7 = nullptr;
  for (const auto& c : chunks)
    if (c.tag == "ixtl" && r.U16(c.offset + 8 + 4) == 7) list7 = &c;
  ASSERT_NE(list7, nullptr);
  EXPECT_EQ(r.U16(list7->offset + 8), 2);
  uint32_t first = r.U32(list7->offset + 8 + 6), second = r.U32(list7->offset + 8 + 10);
  // List offsets lead to the entries themselves, not to a chunk: the first is where the data of
  // "rfnt" starts.
  EXPECT_EQ(first, rfnt->offset + 8);
  // Right after the first entry: its tag-1 and tag-2 fields and the end tag.
  size_t e = first;
  // The size word after a field's tag counts the whole field, so adding it leads to the next tag.
  e += r.U16(e + 1);
  e += r.U16(e + 1);
  EXPECT_EQ(r.file.bytes[e], 255);
  EXPECT_EQ(second, e + 1);
}

TEST(BmxDevice, TextStreamIsCompletedAtItsEnd) {
  Recording r;
  ASSERT_NE(r.Open(), nullptr);
  EXPECT_EQ(r.device->EndTextStream(), 0);  // none open
  ASSERT_EQ(r.device->BeginTextStream(2), 0);
  // Text streams do not nest. The refused call leaves the open stream as it was, and the path
  // below still goes into it.
  EXPECT_EQ(r.device->BeginTextStream(2), 301);
  ASSERT_EQ(r.device->DrawPath(nullptr, 2, kLine, kLineTypes, &kBounds, nullptr), 0);
  ASSERT_EQ(r.device->EndTextStream(), 0);
  ASSERT_EQ(r.Close(), 0);
  auto chunks = r.Chunks();
  const BmxTestChunk* page = BmxTestFind(chunks, "page");
  size_t at = page->offset + 8;
  at += r.U16(at);  // past BeginPage
  ASSERT_EQ((int16_t)r.U16(at + 2), -BMX_BEGIN_TEXT_STREAM);
  EXPECT_EQ(r.file.bytes[at + 4], 2);
  // The stream's box is the path's box in file units, and one object.
  EXPECT_EQ((int16_t)r.U16(at + 6 + 2), 10);  // top 2540 / 254
  EXPECT_EQ((int16_t)r.U16(at + 6 + 4), 10);  // right
  EXPECT_EQ(r.U32(at + 6 + 8 + 4), 2u);       // the path and the end
}

namespace {
// Builds a path buffer by hand: three types from byte 10 and three points from byte 15, the layout
// for a count of 3. Another count would move the points. The caller frees the handle.
HmHandle Arrow() {
  HmHandle h = BmxPathBufferCreate(3);
  uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
  BmxPutU32(p, 1270, false);  // the arrowhead's length
  p[10] = 0x00;
  p[11] = 0x40;
  p[12] = 0x48;
  const int32_t pts[6] = {0, 0, 254, 254, 0, 508};
  for (int i = 0; i < 6; ++i) BmxPutU32(p + 15 + 4 * i, (uint32_t)pts[i], false);
  return h;
}
}  // namespace

TEST(BmxDevice, OutlineArrowheadsGoIntoOneArrowChunkAndTheOutlineTables) {
  Recording r(true);
  ASSERT_NE(r.Open(), nullptr);
  HmHandle arrow = Arrow();
  OutlineRecord o{};
  o.flags = OUTLINE_SOLID | OUTLINE_DASHED;
  o.width = 254;
  o.dashCount = 2;
  o.dashes[0] = 3;
  o.dashes[1] = 1;
  o.colour.model = 5;
  XfSetIdentity(&o.penMatrix);
  // Both ends share one handle, which the test frees after the file is closed.
  o.startArrow = arrow;
  o.endArrow = arrow;
  UdxStyle style{nullptr, &o, nullptr, 0, 0};
  ASSERT_EQ(r.device->DrawPath(&style, 2, kLine, kLineTypes, &kBounds, nullptr), 0);
  ASSERT_EQ(r.Close(), 0);
  HmFree(arrow);
  auto chunks = r.Chunks();
  for (const char* t : {"rarw", "rotl", "rott", "rpen", "rdot", "rota"})
    EXPECT_EQ(BmxTestCount(chunks, t), 1) << t;
  std::map<int, int32_t> m = r.Master();
  EXPECT_EQ(m[15], (int32_t)BmxTestFind(chunks, "rotl")->offset);
  EXPECT_EQ(m[20], (int32_t)BmxTestFind(chunks, "rdot")->offset);
  // One arrowhead entry (the table copies the block once per add, and the
  // pair's second add passes the same caller block: two entries).
  const BmxTestChunk* rarw = BmxTestFind(chunks, "rarw");
  size_t e = rarw->offset + 8;
  EXPECT_EQ(r.file.bytes[e], 1);
  EXPECT_EQ(r.U16(e + 3), 3);  // count
  // The points start at byte 5 of the entry and take 8 bytes each, so this is the x of the second
  // point.
  EXPECT_EQ(r.U32(e + 5 + 8), 254u);
  // The dash entry: count 2, lengths 3 and 1.
  const BmxTestChunk* rdot = BmxTestFind(chunks, "rdot");
  EXPECT_EQ(r.U16(rdot->offset + 8), 1);
  // The dash records start after the count word. Each has 3 bytes of field head, then its count at
  // 3 and its lengths from 5.
  EXPECT_EQ(r.U16(rdot->offset + 10 + 3), 2);
  EXPECT_EQ(r.U16(rdot->offset + 10 + 5), 3);
}

TEST(BmxDevice, LensObjectGetsALensEntryAndALensReference) {
  Recording r(true);
  ASSERT_NE(r.Open(), nullptr);
  UdxLens lens{};
  lens.kind = UDX_LENS_MAGNIFY;
  lens.factor = 20;
  UdxStyle style{nullptr, nullptr, &lens, 0, 0};
  UdxLayerRecord layer{0, 0, "L"};
  // No page was begun, so the layer also opens one.
  ASSERT_EQ(r.device->BeginLayer(&layer), 0);
  ASSERT_EQ(r.device->DrawPath(&style, 2, kLine, kLineTypes, &kBounds, nullptr), 0);
  ASSERT_EQ(r.Close(), 0);
  auto chunks = r.Chunks();
  ASSERT_EQ(BmxTestCount(chunks, "plns"), 1);
  const BmxTestChunk* plns = BmxTestFind(chunks, "plns");
  size_t d = plns->offset + 8;
  EXPECT_EQ(r.U16(d), 9);  // inside a layer
  EXPECT_EQ(r.U16(d + 2), 1);
  EXPECT_EQ(r.U16(d + 4), 1);
  // The lens record is followed by an EndSection.
  size_t end = d + 6 + 4 + 4 + 16;
  EXPECT_EQ((int16_t)r.U16(end + 2), BMX_END_SECTION);
  // The layer's reference list holds the lens object's instruction (kind 1).
  const BmxTestChunk* ixlr = BmxTestFind(chunks, "ixlr");
  // The link follows the layer's name, so its place depends on the name's length: the last 1
  // stands for the single letter of "L". An offset of -1 would mean that the layer has no list.
  uint32_t link = r.U32(ixlr->offset + 8 + 4 + 2 + 4 + 2 + 1);
  ASSERT_NE(link, 0xFFFFFFFFu);
  EXPECT_EQ(BmxTestTag(r.file.bytes, link), "rlst");
  EXPECT_EQ(r.U16(link + 10), BMX_REF_RUN);
  // The procedure index lists the lens entry at the chunk.
  const BmxTestChunk* ixpc = BmxTestFind(chunks, "ixpc");
  EXPECT_EQ(r.U32(ixpc->offset + 8 + 2 + 2 + 4), plns->offset);
}

TEST(BmxDevice, ImageObjectIsEmbeddedAsARasterStream) {
  for (int32_t os : {2, 4}) {
    Recording r(true, os);
    ASSERT_NE(r.Open(), nullptr);
    ImageObject* image = ImgCreate(RASTER_RGB, nullptr, 4, 3, 0, 0);
    ASSERT_NE(image, nullptr);
    RECT place{0, 2540, 2540, 0};
    XfMatrix m;
    XfSetIdentity(&m);
    ASSERT_EQ(r.device->DrawBitmap(nullptr, image, 0, &place, &m, &place, 0, 0), 0);
    // Without a crop rectangle the call fails. The index below still holds one image.
    EXPECT_EQ(r.device->DrawBitmap(nullptr, image, 0, &place, &m, nullptr, 0, 0), 301);
    ASSERT_EQ(r.Close(), 0);
    ImgRelease(image);
    auto chunks = r.Chunks();
    const BmxTestChunk* ixef = BmxTestFind(chunks, "ixef");
    ASSERT_NE(ixef, nullptr);
    ASSERT_EQ(r.U16(ixef->offset + 8), 1);  // the same image once
    EXPECT_EQ(r.U16(ixef->offset + 8 + 2 + 2 + 4), BMX_KIND_RI);
    size_t list = r.U32(ixef->offset + 8 + 4);
    std::vector<BmxTestChunk> inner;
    // The list is inside the page and is walked on its own, in the file's byte order.
    BmxTestWalk(r.file.bytes, list, r.file.bytes.size(), os == 4, 0, &inner);
    ASSERT_GE(inner.size(), 3u);
    EXPECT_EQ(inner[0].type, "imag");
    EXPECT_EQ(inner[1].tag, "info");
    // The index gives the same kind for both systems, but the stored form follows the OS tag: the
    // file's data starts with 'P' for tag 4 and with 'R' for tag 2.
    EXPECT_EQ(r.U16(inner[1].offset + 8 + 3), os == 4 ? BMX_IMG_PM : BMX_IMG_RI);
    EXPECT_EQ(inner[2].tag, "data");
    size_t file = inner[2].offset + 8 + 5;
    EXPECT_EQ(r.file.bytes[file], os == 4 ? 'P' : 'R');
  }
}

#include "udxutils/udxtextrec.h"

// Frames need an open text stream, paragraphs an open stream and no open
// paragraph, character records and characters an open paragraph.
TEST(BmxDevice, TextStreamRecordsKeepTheirOrder) {
  for (bool is32 : {false, true}) {
    Recording r(is32);
    UdxDeviceHandle* d = r.Open();
    ASSERT_NE(d, nullptr);
    UdxTextFrameRecord frame{};
    UdxParagraph paragraph{};
    UdxCharInfoRecord info{};
    info.flags = UDX_CHARINFO_SIZE;
    uint16_t number = 0;
    uint32_t code = 'a';
    // No stream is open, so all five calls are refused. They must leave the device usable, as the
    // rest of the test goes on with it.
    EXPECT_EQ(d->TextFrame(&frame, 0, 0, nullptr), UDX_E_WRITE);
    EXPECT_EQ(d->BeginParagraph(&paragraph), UDX_E_WRITE);
    EXPECT_EQ(d->CharInfo(&info), UDX_E_WRITE);
    EXPECT_EQ(d->Characters(1, &number, &code), UDX_E_WRITE);
    EXPECT_EQ(d->EndParagraph(), UDX_E_WRITE);
    ASSERT_EQ(d->BeginTextStream(1), 0);
    EXPECT_EQ(d->TextFrame(&frame, 0, 0, nullptr), 0);
    // An open stream is not enough for a character record; it needs a paragraph too.
    EXPECT_EQ(d->CharInfo(&info), UDX_E_WRITE);
    // A paragraph's font must be one the font table can hold.
    paragraph.font.face[0] = 0;
    EXPECT_EQ(d->BeginParagraph(&paragraph), 0);
    EXPECT_EQ(d->BeginParagraph(&paragraph), UDX_E_WRITE);
    EXPECT_EQ(d->CharInfo(&info), 0);
    EXPECT_EQ(d->Characters(1, &number, &code), 0);
    EXPECT_EQ(d->EndParagraph(), 0);
    EXPECT_EQ(d->EndParagraph(), UDX_E_WRITE);
    // This paragraph is left open on purpose to see what ending the stream does to it.
    EXPECT_EQ(d->BeginParagraph(&paragraph), 0);
    // Ending the stream ends its paragraph.
    EXPECT_EQ(d->EndTextStream(), 0);
    EXPECT_EQ(d->Characters(1, &number, &code), UDX_E_WRITE);
    EXPECT_EQ(r.Close(), 0);
  }
}

// Many paths in many colours, outlines and dash patterns, each met again
// out of order: the tables' lookups must give the entry numbers, and so the
// bytes, pinned here.
TEST(BmxDevice, ManyColouredPathsRecordTheirPinnedBytes) {
  Recording r(true, 2);
  ASSERT_NE(r.Open(), nullptr);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  OutlineRecord o{};
  o.flags = OUTLINE_SOLID | OUTLINE_DASHED;
  o.colour.model = CLR_MODEL_RGB;
  XfSetIdentity(&o.penMatrix);
  UdxStyle style{&fill, &o, nullptr, 0, 0};
  // Up to 1,100 fill colours spread over many 32-entry pages, and 3,000 paths bring repeats, so
  // lookups in full and growing pages both count.
  constexpr int kPaths = 3000, kColours = 1100;
  uint32_t seed = 7;
  r.device->BeginPage();
  for (int p = 0; p < kPaths; ++p) {
    // A fixed start and unsigned wrap-around give the same sequence on each run. The pinned bytes
    // depend on these constants.
    seed = seed * 1664525u + 1013904223u;
    // For the first path the seed is 1025555898 and c is 1038. That gives a width of 254 * 39 =
    // 9906 and 3 dashes with the lengths 1, 2 and 3.
    const int c = (int)((seed >> 9) % kColours);
    ColourRecord fc{CLR_MODEL_RGB, 5, 0, {uint8_t(c), uint8_t(c >> 8), uint8_t(c * 7), 0}};
    ClrRecordStore(&fc, fill.bytes + 4);
    o.colour.c[0] = uint8_t(c / 3);
    o.colour.c[1] = uint8_t(p % 5);
    o.width = 254 * (1 + c % 40);
    o.dashCount = (uint16_t)(1 + c % 4);
    // Lengths past the count are cleared, because the record is reused and would keep those of an
    // earlier path.
    for (int i = 0; i < 10; ++i) o.dashes[i] = (int16_t)(i < o.dashCount ? 1 + (c + i) % 6 : 0);
    POINT pts[3] = {{p * 10, 0}, {p * 10 + 2540, 2540}, {p * 10, 2540}};
    const BYTE types[3] = {0x00, 0x40, 0x48};
    ASSERT_EQ(r.device->DrawPath(&style, 3, pts, types, &kBounds, nullptr), 0);
  }
  r.device->EndPage();
  ASSERT_EQ(r.Close(), 0);
  uint64_t h = 1469598103934665603ull;
  // Each byte is mixed in before the product wraps at 64 bits, so the order of the bytes matters
  // as well as their values. A deliberate change of the output needs both the size and the hash
  // taken anew.
  for (uint8_t b : r.file.bytes) h = (h ^ b) * 1099511628211ull;
  EXPECT_EQ(r.file.bytes.size(), 291884u);
  EXPECT_EQ(h, 6870968530251006264ull) << std::hex << h;
}
