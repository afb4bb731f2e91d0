// The driver base: unit conversions, text decomposition, the colour-effect
// and saved-mapping stacks, embedded playback.
#include <gtest/gtest.h>

#include <cstring>

#include "gdiutils/gdufill.h"
#include "tests/udxutils/device/recdriver.h"

namespace {

// Tests what the driver base does on its own, with RecDriver recording the smaller steps it breaks
// each request into. Strings and wide text become text objects, groups, styles and character runs.
// Colour effects and view mappings are kept on stacks, and the resulting state is handed to the
// concrete driver after a change. Embedded drawings go through reader hooks that are global, so
// they must be reset after use. Most operations answer 0 for success, and the tests also cover
// what is still closed or undone after a failure.
TEST(UdxDriver, UnitConversions) {
  RecDriver d;
  struct Case {
    POINT in, out;
  } to[] = {
      {{2539, -2539}, {0, 0}}, {{2540, -5080}, {1, -2}}, {{-2540, 5079}, {-1, 1}}, {{0, 25400}, {0, 10}}};
  for (const Case& c : to) {
    POINT got{};
    d.ToDevice(1, &c.in, &got);
    EXPECT_EQ(c.out.x, got.x) << c.in.x;
    EXPECT_EQ(c.out.y, got.y) << c.in.y;
  }
  POINT dev{1, -2}, logical{};
  d.FromDevice(1, &dev, &logical);
  EXPECT_EQ(2540, logical.x);
  EXPECT_EQ(-5080, logical.y);
  // Far beyond the design range the result saturates instead of wrapping.
  POINT big{INT32_MAX / 100, INT32_MIN / 100};
  d.FromDevice(1, &big, &logical);
  EXPECT_EQ(INT32_MAX, logical.x);
  EXPECT_EQ(INT32_MIN, logical.y);
  EXPECT_EQ(1, d.GetThinLineLimit());
  EXPECT_EQ(30, d.GetFountainSteps());
}

TEST(UdxDriver, DrawStringOfZeroTerminatedText) {
  RecDriver d;
  POINT pos[2] = {{100, 0}, {200, 0}};
  EXPECT_EQ(0, d.DrawString(nullptr, 3, 0, 1000, 0, nullptr, pos, "AB", -1, nullptr));
  // The whole run goes to DrawChars first, whose base version then draws the characters one at a
  // time, each at its own position.
  EXPECT_EQ((std::vector<std::string>{"BeginTextObject", "BeginTextGroup", "SetCharStyle 3", "DrawChars 2 65 66",
                                      "DrawChar 65 100", "DrawChar 66 200", "EndTextGroup", "EndTextObject"}),
            d.log);
}

// Bytes are system code page text: DrawChars gets character codes, never
// sign-extended bytes.
TEST(UdxDriver, DrawStringWidensThroughCodePage) {
  RecDriver d;
  POINT pos[4] = {};
  const char text[] = "\x80\x9f\xe9\x7f";
  EXPECT_EQ(0, d.DrawString(nullptr, 0, 0, 1000, 0, nullptr, pos, text, 4, nullptr));
  // Entry 3 follows the three opening calls. Byte 0x80 becomes 8364 and 0x9f becomes 376, while
  // 0xe9 and 0x7f keep their values.
  EXPECT_EQ("DrawChars 4 8364 376 233 127", d.log[3]);
}

TEST(UdxDriver, DrawStringStopsAtFailureButCloses) {
  RecDriver d;
  // With the style refused no character is drawn, but the group and the object that were opened
  // are still closed, and the caller gets the 100.
  d.setCharStyleResult = 100;
  POINT pos[2] = {};
  EXPECT_EQ(100, d.DrawString(nullptr, 0, 0, 1000, 0, nullptr, pos, "AB", 2, nullptr));
  EXPECT_EQ((std::vector<std::string>{"BeginTextObject", "BeginTextGroup", "SetCharStyle 0", "EndTextGroup",
                                      "EndTextObject"}),
            d.log);

  RecDriver e;
  e.failCharAt = 1;
  EXPECT_EQ(100, e.DrawString(nullptr, 0, 0, 1000, 0, nullptr, pos, "ABC", 3, nullptr));
  EXPECT_EQ(2, e.charCalls);  // the third character is not drawn
}

// One row for the wide text test: a fill type and outline flags, with the passes they should
// cause, in order.
struct WideCase {
  int fillType;
  int outlineFlags;  // -1: no outline record
  std::vector<std::string> passes;  // "F" fill pass, "O" outline pass
};

TEST(UdxDriver, DrawWideTextPasses) {
  // Fill type 0 gives no fill pass, and outline flag 1 gives no outline pass while 2 and 4 do. Bit
  // 0x10 puts the outline first: flags 2 give F then O, but 2 | 0x10 gives O then F. With one pass
  // left, as for fill 0 and 4 | 0x10, the bit changes nothing.
  const WideCase cases[] = {
      {0, 1, {}},
      {0, -1, {}},
      {1, -1, {"F"}},
      {1, 1, {"F"}},
      {1, 2, {"F", "O"}},
      {1, 2 | 0x10, {"O", "F"}},
      {0, 4 | 0x10, {"O"}},
      {2, 4, {"F", "O"}},
  };
  for (const WideCase& c : cases) {
    FillRecord fill;
    FillRecordCopy(&fill, nullptr);
    FillSetI16(&fill, FILL_OFF_TYPE, c.fillType);
    OutlineRecord outline{};
    outline.flags = static_cast<uint16_t>(c.outlineFlags);
    // For -1 the style gets no outline at all, so the flags value cast above is never reached
    // through it.
    UdxStyle style{&fill, c.outlineFlags >= 0 ? &outline : nullptr, nullptr, 0, 0};
    // Kept for the byte comparison below: the passes must not blank out the fill or outline in the
    // caller's own style.
    UdxStyle before = style;
    RecDriver d;
    // With the length given as -1 the closing zero ends the text, so the run has two characters.
    const uint16_t codes[] = {72, 105, 0};
    POINT pos[2] = {};
    EXPECT_EQ(0, d.DrawWideText(&style, 2, 0, 1000, 0, nullptr, pos, codes, -1, nullptr));
    std::vector<std::string> got;
    // The recorder keeps copies of the group styles, so they can be read after the call whatever
    // became of the originals.
    for (const UdxStyle& s : d.groupStyleCopies) {
      EXPECT_TRUE(!s.fill || !s.outline) << "a pass carries both";
      got.push_back(s.fill ? "F" : "O");
    }
    EXPECT_EQ(c.passes, got) << "fill " << c.fillType << " outline " << c.outlineFlags;
    // Each pass has its own text object and draws both characters; the
    // character style is the caller's own record.
    int objects = 0, draws = 0;
    for (const std::string& line : d.log) {
      if (line == "BeginTextObject") ++objects;
      if (line == "DrawChars 2 72 105") ++draws;
    }
    EXPECT_EQ(static_cast<int>(c.passes.size()), objects);
    EXPECT_EQ(static_cast<int>(c.passes.size()), draws);
    for (const UdxStyle* s : d.charStyles) EXPECT_EQ(&style, s);
    EXPECT_EQ(0, std::memcmp(&before, &style, sizeof style));
  }
}

TEST(UdxDriver, DrawCharsStopsAtFirstFailure) {
  RecDriver d;
  d.failCharAt = 1;
  const uint16_t codes[] = {1, 2, 3};
  POINT pos[3] = {{1, 0}, {2, 0}, {3, 0}};
  EXPECT_EQ(100, d.DrawChars(3, codes, pos));
  // The failing call is counted, and the third character is never tried.
  EXPECT_EQ(2, d.charCalls);
  EXPECT_EQ(0, d.DrawChars(0, codes, pos));
}

TEST(UdxDriver, ColourEffectSuspension) {
  RecDriver d;
  ColourEffect* first = ClrFxCreate(nullptr, 100, CLR_FX_INVERT);
  ASSERT_EQ(0, d.PushColourEffect(first));
  // The effect can be freed at once because the driver holds its own copy.
  ClrFxFree(first);
  ASSERT_EQ(1, ClrFxListCount(d.ColourEffects()));
  const ColourEffect* kept = ClrFxListGet(d.ColourEffects(), 0);

  // A null push suspends the effects: the driver is handed no list, while the stored one is kept
  // for later.
  EXPECT_EQ(0, d.PushColourEffect(nullptr));
  EXPECT_EQ(0, d.PushColourEffect(nullptr));
  ColourEffectList* three = ClrFxListNew();
  for (int i = 0; i < 3; ++i) ClrFxListPush(three, ClrFxCreate(nullptr, 10 * i, CLR_FX_MIX));
  size_t handed = d.effectLists.size();
  EXPECT_EQ(0, d.PushColourEffects(three));
  EXPECT_EQ(handed, d.effectLists.size());  // suspended: nothing handed on
  // Pushes during a suspension are only counted: two nulls and a list of three make 5.
  EXPECT_EQ(5, d.SuspendedEffects());
  // Popping 4 of 5 leaves 1, so the effects stay suspended and nothing is handed on.
  EXPECT_EQ(0, d.PopColourEffects(4));
  EXPECT_EQ(handed, d.effectLists.size());
  // The count reaches 0 here, and the stored list is handed on again with the very effect pushed
  // at the start.
  EXPECT_EQ(0, d.PopColourEffects(1));
  ASSERT_EQ(handed + 1, d.effectLists.size());
  EXPECT_EQ((std::vector<ColourEffect*>{const_cast<ColourEffect*>(kept)}), d.effectLists.back());
  EXPECT_EQ(1, ClrFxListCount(d.ColourEffects()));
  // The two null pushes handed on no list at all.
  EXPECT_EQ((std::vector<bool>{false, true, true, false}), d.effectNull);

  // Not suspended: the list grows by copies, pops remove from the end and
  // an emptied list is freed and handed on as none.
  EXPECT_EQ(0, d.PushColourEffects(three));
  EXPECT_EQ(4, ClrFxListCount(d.ColourEffects()));
  // Index 0 is the effect kept from before, so the first of the new copies sits at index 1.
  EXPECT_NE(ClrFxListGet(three, 0), ClrFxListGet(d.ColourEffects(), 1));
  EXPECT_EQ(0, d.PopColourEffects(3));
  EXPECT_EQ(kept, ClrFxListGet(d.ColourEffects(), 0));
  EXPECT_EQ(0, d.PopColourEffects(1));
  EXPECT_EQ(nullptr, d.ColourEffects());
  EXPECT_TRUE(d.effectNull.back());
  ClrFxListFree(three);
}

TEST(UdxDriver, SavedMappings) {
  RecDriver d;
  EXPECT_EQ(100, d.PopMappingMode());
  RECT window{1000, 5000, 9000, 1000};
  POINT corners[2] = {{25400, 50800}, {76200, 2540}};
  EXPECT_EQ(100, d.PushMappingMode(&window, corners));  // the mapping cannot be read
  // A failed push leaves nothing behind, so the pops stay in step with the successful pushes.
  EXPECT_EQ(0, d.SavedMappingCount());

  d.viewMappingOk = 1;
  // Eight different values, so that a field restored to the wrong place would show.
  d.current = UdxViewMapping{1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(0, d.PushMappingMode(&window, corners));
  const UdxViewMapping& m = d.current;
  // The origin is the lower left corner and the extents are positive: 9000 - 1000 = 8000 and 5000
  // - 1000 = 4000.
  EXPECT_EQ(1000, m.windowOrgX);
  EXPECT_EQ(1000, m.windowOrgY);
  EXPECT_EQ(8000, m.windowExtX);
  EXPECT_EQ(4000, m.windowExtY);
  // Corners to device units: (10, 20) and (30, 1).
  EXPECT_EQ(10, m.viewportOrgX);
  EXPECT_EQ(1, m.viewportOrgY);
  // The corners may come in any vertical order: the smaller y is the origin, and the extents are
  // 30 - 10 = 20 and 20 - 1 = 19.
  EXPECT_EQ(20, m.viewportExtX);
  EXPECT_EQ(19, m.viewportExtY);
  ASSERT_EQ(0, d.PopMappingMode());
  EXPECT_EQ(1, d.current.windowOrgX);
  EXPECT_EQ(8, d.current.viewportExtY);
  EXPECT_EQ(100, d.PopMappingMode());
}

// The state is static because the hooks are plain function pointers, so their lambdas cannot
// capture anything.
struct FakeReader {
  static inline std::vector<std::string> calls;
  static inline int32_t playResult = 0;
  static inline UdxDevice* playedInto = nullptr;
  static inline bool openFails = false;
};

TEST(UdxDriver, DrawEmbeddedThroughReaderHooks) {
  RecDriver d;
  // The fake hooks ignore the stream, so it is never read as one.
  ByteStream* stream = reinterpret_cast<ByteStream*>(&d);  // any non-null stream
  UdxSetBmxReaderHooks(nullptr);
  EXPECT_EQ(350, d.DrawEmbedded(nullptr));
  EXPECT_EQ(350, d.DrawEmbedded(stream));  // no reader yet

  UdxBmxReaderHooks hooks{};
  static int reader = 0;
  hooks.open = [](ByteStream*) -> void* {
    FakeReader::calls.push_back("open");
    return FakeReader::openFails ? nullptr : &reader;
  };
  hooks.play = [](void* r, UdxDevice* device) -> int32_t {
    FakeReader::calls.push_back("play");
    FakeReader::playedInto = device;
    return FakeReader::playResult;
  };
  hooks.close = [](void*) { FakeReader::calls.push_back("close"); };
  UdxSetBmxReaderHooks(&hooks);

  UdxDeviceHandle handle;
  RecDriver* back = new RecDriver(&handle);
  handle.SetNext(back);
  EXPECT_EQ(0, back->DrawEmbedded(stream));
  EXPECT_EQ(&handle, FakeReader::playedInto);  // the drawing passes through the whole chain
  FakeReader::playResult = 258;
  // The reader's own error code is not passed on: a play result of 258 becomes 350, and the reader
  // is still closed.
  EXPECT_EQ(350, back->DrawEmbedded(stream));
  FakeReader::openFails = true;
  EXPECT_EQ(350, back->DrawEmbedded(stream));
  // The last open failed, so neither play nor close follows it.
  EXPECT_EQ((std::vector<std::string>{"open", "play", "close", "open", "play", "close", "open"}), FakeReader::calls);
  EXPECT_EQ(350, back->DrawEmbedded(nullptr));
  // Takes the fake reader out again, so later tests in the process do not reach it.
  UdxSetBmxReaderHooks(nullptr);
}

}  // namespace
