// Vector-fill groups written by nested devices, two-colour bitmap fills and
// spot colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bmfwriter.h"
#include "color/clrinks.h"
#include "players/bmfout.h"
#include "suite/runtime/hmem.h"
#include "tests/color/colourtest.h"

using bmfw::Count;
using bmfw::Keywords;
using bmfw::Writer;

namespace {

// Hands hand-laid fill and colour records to the text device and checks the records it writes. In
// the vector tests the device calls DrawPattern through the renderNested parameter, and the
// callback draws into the nested handle it is given. The two file globals link callback and test:
// one sets the callback's answer, the other keeps the contents id it last received. The answer
// outlives a test, so whoever changes it must put it back to 1. Body closes the device, so drawing
// has to come first.
int g_contentsAnswer = 1;
uintptr_t g_contentsId = 0;

// Draws the pattern's contents, a rectangle, into the nested device.
int32_t DrawPattern(void* first, uintptr_t id, void*) {
  g_contentsId = id;
  UdxDeviceHandle* nested = static_cast<UdxDeviceHandle*>(first);
  if (!nested) return 0;
  const FillRecord fill = bmfw::Uniform(bmfw::Cmyk(0, 0, 100, 0));
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  nested->DrawRectangle(&style, 0, 0, 2540, 2540, 0, 0, nullptr, nullptr);
  // The rectangle is drawn before the answer is returned, so even an answer of 0 leaves the
  // contents in the text.
  return g_contentsAnswer;
}

// Every field has a different value, so a swapped pair shows in the @vF record. The loop stores
// 100, 200, 300 and 400 at offsets 24, 28, 32 and 36.
FillRecord VectorFill() {
  FillRecord f = bmfw::OfType(FILL_VECTOR);
  FillSetI32(&f, 4, 77);        // contents id
  FillSetI32(&f, 8, 25400);     // cell
  FillSetI32(&f, 12, 12700);
  FillSetI16(&f, 16, 10);
  FillSetI16(&f, 18, 20);
  FillSetI16(&f, 20, 30);
  FillSetI16(&f, 22, 1);
  for (int i = 0; i < 4; ++i) FillSetI32(&f, 24 + 4 * i, 100 * (i + 1));
  return f;
}

}  // namespace

TEST(BmfVectorFill, ContentsGoIntoTheSameDocument) {
  Writer w;
  w.options.vectorFills = 1;
  w.Prepare(nullptr);
  w.params.player.renderNested = DrawPattern;
  // Built by hand because OpenBare would call Prepare again, which resets params and would lose
  // the callback set above. Writer still deletes the device in Close.
  w.bare = new UdxBmfDevice(nullptr, &w.params);
  const FillRecord fill = VectorFill();
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  g_contentsAnswer = 1;
  EXPECT_EQ(w.bare->DrawRectangle(&style, 2540, 2540, 5080, 5080, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(g_contentsId, 77u);
  // The nested handle's chain draws the contents' rectangle as a path.
  const std::string body = w.Body();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(body.rfind("@vF 25400 12700 10 20 30 1 100 200 300 400\r\n{\r\n\r\n@xO\r\n@uF 0 0 255 0\r\n@m", 0), 0u)
      << body;
  // The outline state is written again after the group. Coordinates are divided by 254, so 2540
  // and 5080 become 10 and 20.
  const std::string tail = "@p\r\n}\r\n\r\n@xO\r\n@r 10 10 20 20 0 0\r\n";
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
}

TEST(BmfVectorFill, FailedContentsStillCloseTheGroup) {
  Writer w;
  w.options.vectorFills = 1;
  w.Prepare(nullptr);
  w.params.player.renderNested = DrawPattern;
  w.bare = new UdxBmfDevice(nullptr, &w.params);
  const FillRecord fill = VectorFill();
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  g_contentsAnswer = 0;
  EXPECT_EQ(w.bare->DrawRectangle(&style, 2540, 2540, 5080, 5080, 0, 0, nullptr, nullptr), UDX_E_BMF);
  // The call fails, yet result stays 0, unlike the unsupported fill in the next test.
  EXPECT_EQ(w.params.result, 0);
  g_contentsAnswer = 1;
  const std::string body = w.Body();
  const auto words = Keywords(body);
  EXPECT_EQ(Count(words, "@vF"), 1);
  // Body cuts off the document's own closing brace, so the one counted here belongs to the group.
  EXPECT_EQ(Count(words, "}"), 1) << body;
  EXPECT_EQ(Count(words, "@p"), 1);  // the contents only
  EXPECT_EQ(Count(words, "@r"), 0);
}

TEST(BmfVectorFill, WithoutTheOptionTheObjectFails) {
  Writer w;
  w.OpenBare();
  // Without a record the query answers 1 for fills in general; the vector record itself gets 0.
  EXPECT_EQ(w.bare->QueryCapability(UDX_CAP_FILL, nullptr), 1);
  const FillRecord fill = VectorFill();
  EXPECT_EQ(w.bare->QueryCapability(UDX_CAP_FILL, &fill), 0);
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  EXPECT_EQ(w.bare->DrawRectangle(&style, 0, 0, 10, 10, 0, 0, nullptr, nullptr), UDX_E_BMF);
  EXPECT_EQ(w.params.result, BMF_E_UNSUPPORTED);
  EXPECT_EQ(w.Body(), "");
}

TEST(BmfMonoFill, PatternBitsFromTheFillsBitmap) {
  // A packed 1-bit DIB of 3 x 2 pixels in handle memory.
  const DWORD size = 40 + 8 + 8;
  // 40 bytes of header, two palette entries of 4 bytes, and two rows padded to 4 bytes each.
  HmHandle dib = HmAlloc(1, 0, size);
  ASSERT_NE(dib, 0u);
  uint8_t* d = static_cast<uint8_t*>(HmLock(dib, 0));
  std::memset(d, 0, size);
  GduPutI32(d, 40);
  GduPutI32(d + 4, 3);
  GduPutI32(d + 8, 2);
  GduPutI16(d + 12, 1);
  GduPutI16(d + 14, 1);
  // Rows start at 40 + 8 = 48. The bits are 101 here and 010 in the row at 52.
  d[48] = 0xA0;
  d[52] = 0x40;
  HmUnlock(dib);
  FillRecord fill = bmfw::OfType(FILL_MONOBITMAP1);
  // The record holds only the handle, so the bitmap is freed after the drawing is done.
  FillSetI32(&fill, 4, static_cast<int32_t>(dib));
  FillSetI32(&fill, 8, 2540);
  FillSetI32(&fill, 12, 5080);
  FillSetI16(&fill, 16, 5);
  FillSetI16(&fill, 18, 6);
  FillSetI16(&fill, 20, 50);
  FillSetI16(&fill, 22, 2);
  const ColourRecord fg = bmfw::Cmyk(0, 0, 0, 100), bg = bmfw::Cmyk(100, 0, 0, 0);
  ClrRecordStore(&fg, fill.bytes + 24);
  ClrRecordStore(&bg, fill.bytes + 36);
  Writer w;
  w.options.monoBitmapFills = 1;
  w.OpenBare();
  EXPECT_EQ(w.bare->QueryCapability(UDX_CAP_FILL, &fill), 1);
  bmfw::Square sq(0, 0, 2540);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
  const std::string body = w.Body();
  // Full ink of 100 is written as 255; 3 2 is the pixel size, followed by the rows in stored
  // order.
  EXPECT_NE(body.find("@mbF 2540 5080 5 6 1 50 0 0 0 255 255 0 0 0 3 2 < a0000000 40000000 >\r\n\r\n"),
            std::string::npos)
      << body;
  HmFree(dib);
}

class BmfSpotColour : public ColourTest {};

TEST_F(BmfSpotColour, InkNameAndTint) {
  const ColourRecord spot = ClrMakeSpot(5, 40);
  int32_t v[4];
  char ink[33];
  int32_t tint = 0;
  BmfColourToRecord(&spot, v, ink, &tint);
  char name[64];
  ASSERT_TRUE(ClrInkGetName(5, name, 33));
  EXPECT_STREQ(ink, name);
  EXPECT_NE(std::string(ink).find("Warm Red"), std::string::npos);
  EXPECT_EQ(tint, 40);
  Writer w;
  w.OpenBare();
  const FillRecord fill = bmfw::Uniform(spot);
  bmfw::Square sq(0, 0, 2540);
  UdxStyle style{const_cast<FillRecord*>(&fill), nullptr, nullptr, 0, 0};
  EXPECT_EQ(w.bare->DrawPath(&style, 5, sq.p, sq.t, nullptr, nullptr), 0);
  const std::string body = w.Body();
  // The line end after 40 proves that the tint closes the record and is not scaled to 255.
  EXPECT_NE(body.find("\"" + std::string(name) + "\" 40\r\n"), std::string::npos) << body;
}
