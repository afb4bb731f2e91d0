// The BMX reader on byte fixtures: header checks, both coordinate sizes and
// byte orders, framing, tagged fields, the play loop's rules and the entry
// points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmx/bmxinput.h"
#include "bmx/bmxparse.h"
#include "bmx/bmxwrite.h"
#include "bmx/bmxreader.h"
#include "tests/bmx/reader/bmxbuild.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxcontain.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {

// Records the calls that reach it as short texts.
class Recorder : public UdxDevice {
 public:
  // The overrides that log append one text per call in the order of arrival, so a test can compare
  // a whole play with a literal list. The derived recorders further down replace single overrides
  // and go on logging into this same vector. Visibility queries leave no text.
  std::vector<std::string> calls;
  RECT invisible{1, 1, 1, 1};  // bounds equal to this are not visible
  // What DrawPath of this class returns to the reader; the other drawing calls here return 0
  // whatever it holds. Setting it lets a test see how the play treats a device that refuses paths.
  int32_t answer = 0;

  void Log(const std::string& s) { calls.push_back(s); }
  // All four edges must match for the answer to be "not visible". The default box of 1,1,1,1
  // therefore hides just a degenerate box that a test writes on purpose, and ordinary fixtures
  // play in full.
  int32_t IsVisible(const RECT* b) override {
    return !(b->left == invisible.left && b->top == invisible.top && b->right == invisible.right &&
             b->bottom == invisible.bottom);
  }
  int32_t BeginPage() override { Log("BeginPage"); return 0; }
  int32_t EndPage() override { Log("EndPage"); return 0; }
  int32_t BeginLayer(const UdxLayerRecord* l) override { Log(std::string("BeginLayer ") + l->name); return 0; }
  int32_t EndLayer() override { Log("EndLayer"); return 0; }
  int32_t BeginGroup() override { Log("BeginGroup"); return 0; }
  int32_t EndGroup() override { Log("EndGroup"); return 0; }
  // The text is "Path", then " fill" with the fill's type if the style has one, then each point as
  // " x,y". The node types and the bounds are left out, so a test cannot see them. A curve filled
  // from colour entry 1 at 7,8 gives "Path fill1 7,8".
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* p, const BYTE* t, const RECT*, RECT*) override {
    std::string s = "Path";
    if (style->fill) s += " fill" + std::to_string(FillType(style->fill));
    for (int i = 0; i < count; ++i) s += " " + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
    Log(s);
    return answer;
  }
  // Logs centre, size, the two arc angles and the rotation, in that order. The pie flag sits
  // between the angles and the rotation in the parameters but is not part of the text.
  int32_t DrawEllipse(const UdxStyle*, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a0, int32_t a1, int32_t pie,
                      int32_t rot, const RECT*, RECT*) override {
    Log("Ellipse " + std::to_string(cx) + "," + std::to_string(cy) + " " + std::to_string(w) + "x" +
        std::to_string(h) + " " + std::to_string(a0) + " " + std::to_string(a1) + " " + std::to_string(rot));
    return 0;
  }
  // Elements 2 and 5 are the translations in x and y, the part of a matrix that depends on the
  // file's units. They are floating-point values, so the text carries six decimals, as in
  // "-508.000000".
  int32_t AddGlobalTransform(const XfMatrix* m) override {
    Log("AddXf " + std::to_string(m->m[2]) + " " + std::to_string(m->m[5]));
    return 0;
  }
  int32_t PushTint(const ColourEffect*) override { Log("PushTint"); return 0; }
  int32_t PopTint() override { Log("PopTint"); return 0; }
  int32_t PopMappingMode() override { Log("PopMapping"); return 0; }
  // The last code stands for the whole run: if the reader lost its place anywhere before it, this
  // value would differ. A count of 0 logs code 0 instead of indexing before the array.
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT*) override {
    Log("Chars " + std::to_string(count) + " " + std::to_string(count ? codes[count - 1] : 0));
    return 0;
  }
  // The string is built from the pointer and the length together, because the data is a counted
  // run of bytes and need not end in a zero.
  int32_t Comment(const void* data, int32_t n) override {
    Log("Comment " + std::string(static_cast<const char*>(data), static_cast<size_t>(n)));
    return 0;
  }
};

// One page holding the instructions the callback adds.
template <class F>
std::vector<uint8_t> OnePage(int coord, bool be, F&& body, const std::vector<uint32_t>& colours = {}) {
  // The order matters. Header leaves the form chunk open and Finish closes it, so the page chunk
  // has to be ended in between; Finish also needs the page's offset, taken before the body is
  // added, to write the page index. The page box, -1000,1000,1000,-1000, is one that tests can
  // name to hide the page.
  BmxBuild b(coord, be);
  b.Header();
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, -1000, 1000, 1000, -1000);
  body(b);
  b.Simple(BMX_END_PAGE);
  b.End();
  b.Finish({page}, colours);
  return b.bytes;
}

// Opens, plays and closes in one step and returns a copy of the recorder's calls. Pass a recorder
// to set its answers first or to use a derived one; its list is not cleared, so reusing one adds
// to the earlier calls. The result is written only if the file opens, which is why callers preset
// it to a value such as -1.
std::vector<std::string> PlayAll(const std::vector<uint8_t>& bytes, Recorder* rec = nullptr, int32_t* result = nullptr) {
  Recorder local;
  Recorder* r = rec ? rec : &local;
  // Declared before the reader is opened so that the stream outlives it: the reader is closed by
  // hand below, and the stream closes itself at the end of the function.
  MemoryStream s(bytes);
  BmxReader* reader = BmxReaderOpen(s.Get());
  EXPECT_NE(reader, nullptr);
  if (!reader) return {};
  int32_t played = BmxReaderPlay(reader, r);
  if (result) *result = played;
  BmxReaderClose(reader);
  return r->calls;
}

// One 16-bit unit is 254 design units and one 32-bit unit is 1, so the two drawings are the same
// picture: 1000 * 254 = 254000, -20 * 254 = -5080 and 3 * 254 = 762. The colour argument 1 makes a
// uniform fill, logged as "fill1", which needs the colour table passed to OnePage.
TEST(BmxReader, SixteenAndThirtyTwoBitFilesGiveTheSameCoordinates) {
  auto draw16 = [](BmxBuild& b) { b.PolyCurve({{1000, -1000}, {-20, 3}}, 1); };
  auto draw32 = [](BmxBuild& b) { b.PolyCurve({{254000, -254000}, {-5080, 762}}, 1); };
  std::vector<std::string> expected = {"BeginPage", "Path fill1 254000,-254000 -5080,762", "EndPage"};
  EXPECT_EQ(PlayAll(OnePage(2, false, draw16, {0xFF0000})), expected);
  EXPECT_EQ(PlayAll(OnePage(4, false, draw32, {0xFF0000})), expected);
  // RIFX copies play the same.
  EXPECT_EQ(PlayAll(OnePage(2, true, draw16, {0xFF0000})), expected);
  EXPECT_EQ(PlayAll(OnePage(4, true, draw32, {0xFF0000})), expected);
}

TEST(BmxReader, ContentHeaderChecks) {
  // The unchanged file has to open first. Otherwise the refusals below could come from a fault in
  // the fixture and not from the byte under test.
  auto good = OnePage(4, false, [](BmxBuild&) {});
  {
    MemoryStream s(good);
    BmxReader* r = BmxReaderOpen(s.Get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(BmxReaderIsValid(r), 1);
    EXPECT_EQ(BmxReaderGetPageCount(r), 1);
    BmxReaderClose(r);
  }
  struct Case {
    const char* what;
    int at;
    const char* text;
  } cases[] = {
      {"id byte 1", kBmxContentOffset + 1, "X"},
      {"id byte 22", kBmxContentOffset + 22, "X"},
      {"os Unknown", kBmxContentOffset + BMX_HDR_OS_TAG, "Unknown\0\0\0\0\0"},
      {"os other", kBmxContentOffset + BMX_HDR_OS_TAG, "Amiga\0"},
      {"coord size 3", kBmxContentOffset + BMX_HDR_COORD_SIZE, "3"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so one refusal cannot be caused by an earlier change.
    auto bad = good;
    // A text shorter than six characters is copied with its terminating zero, a longer one without
    // it. "X" thus changes two bytes, the named one and the one after it, and "Amiga" becomes a
    // complete zero-ended tag.
    memcpy(bad.data() + c.at, c.text, strlen(c.text) + (strlen(c.text) < 6 ? 1 : 0));
    MemoryStream s(bad);
    EXPECT_EQ(BmxReaderOpen(s.Get()), nullptr) << c.what;
  }
  // Byte 0 and bytes past 22 of the id are not compared.
  auto loose = good;
  // These two positions bracket the compared range: byte 0 lies just before it and byte 23 just
  // after it, while the cases above show that bytes 1 and 22 do count.
  loose[kBmxContentOffset] = '[';
  loose[kBmxContentOffset + 23] = ')';
  MemoryStream s(loose);
  BmxReader* r = BmxReaderOpen(s.Get());
  EXPECT_NE(r, nullptr);
  BmxReaderClose(r);
  // An unfinished file (master index offset 0) cannot be read.
  auto open = good;
  memset(open.data() + kBmxContentOffset + BMX_HDR_MASTER_INDEX, 0, 4);
  MemoryStream s2(open);
  EXPECT_EQ(BmxReaderOpen(s2.Get()), nullptr);
}

TEST(BmxReader, SixteenBitAnglesAndTranslationsScale) {
  // A 16-bit file has plain fields without tags, so the order of these writes is the format:
  // centre, size, start angle, end angle, rotation, pie flag and bounding box.
  auto bytes = OnePage(2, false, [](BmxBuild& b) {
    b.Ins(BMX_ELLIPSE);
    b.StyleNone();
    b.C(10);
    b.C(-10);
    b.C(1000);
    b.C(500);
    // Angles in 16-bit files are in tenths of a degree and the device gets millionths, a factor of
    // 100000: 900 becomes 90000000 and -450 becomes -45000000. Lengths take the other factor, 254,
    // so a centre of 10 becomes 2540.
    b.Angle(900);
    b.Angle(0);
    b.Angle(-450);
    b.U8(0);
    b.Rect(-1, 1, 1, -1);
    b.InsEnd();
    b.Ins(BMX_ADD_GLOBAL_TRANSFO);
    b.U16(BMX_XF_FULL);
    // Six doubles, row by row. The third and sixth are translations and are scaled like
    // coordinates: 1000 * 254 = 254000 and -2 * 254 = -508. The log shows just these two.
    for (double v : {1.0, 0.0, 1000.0, 0.0, 1.0, -2.0}) b.F64(v);
    b.InsEnd();
  });
  auto calls = PlayAll(bytes);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], "Ellipse 2540,-2540 254000x127000 90000000 0 -45000000");
  EXPECT_EQ(calls[2], "AddXf 254000.000000 -508.000000");
}

TEST(BmxReader, TaggedFieldsInAnyOrderAndUnknownTags) {
  // Builds the same curve twice from the same three groups, once in tag order and once as box,
  // unknown group, path, style. The plain play is checked against a literal and then serves as the
  // expected value for the shuffled one.
  auto make = [](bool shuffled) {
    return OnePage(4, false, [&](BmxBuild& b) {
      b.Ins(BMX_POLY_CURVE);
      auto style = [&] { b.Tag(1); b.StyleNone(); b.TagEnd(); };
      auto path = [&] { b.Tag(2); b.U16(1); b.C(7); b.C(8); b.U8(0); b.TagEnd(); };
      auto box = [&] { b.Tag(3); b.Rect(0, 10, 10, 0); b.TagEnd(); };
      if (shuffled) {
        box();
        // The group's size field counts its own tag and size bytes: 1 + 2 + 4 = 7 here. A reader
        // that took it for the payload alone would land inside the next group and lose the path.
        b.Tag(77);  // unknown: skipped by its size
        b.U32(0xDEADBEEF);
        b.TagEnd();
        path();
        style();
      } else {
        style();
        path();
        box();
      }
      b.ListEnd();
      b.InsEnd();
    });
  };
  auto plain = PlayAll(make(false));
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[1], "Path 7,8");
  EXPECT_EQ(PlayAll(make(true)), plain);
}

TEST(BmxReader, LongInstructionFormAndOddPadding) {
  auto bytes = OnePage(4, false, [](BmxBuild& b) {
    // DrawChars of 20,000 characters: beyond the short form.
    int32_t at = b.Here();
    // The size 0xFFFF announces the long form: a 32-bit size follows and the code comes after it.
    // The builder's Ins and InsEnd write a 16-bit size, so this instruction is framed by hand. Its
    // length is 8 + 3 + 2 + 40000 + 160000 + 1 = 200014 bytes, far above what 16 bits hold.
    b.U16(0xFFFF);
    b.U32(0);
    b.U16(BMX_DRAW_CHARS);
    b.Tag(1);
    b.U16(20000);
    for (int i = 0; i < 20000; ++i) b.U16(static_cast<uint32_t>('a' + i % 26));
    for (int i = 0; i < 20000; ++i) {
      b.C(i);
      b.C(0);
    }
    // The tag's size does not fit 16 bits; readers of known tags do not use it.
    b.TagEnd();
    b.ListEnd();
    // Repeats by hand the padding that InsEnd does, and it has to come before the size is patched,
    // because the pad byte counts in the size. The patch goes to at + 2, just after the 0xFFFF
    // mark.
    if ((b.Here() - at) & 1) b.U8(0);
    b.PutAt(at + 2, static_cast<uint32_t>(b.Here() - at), 4);
    // A comment of odd length: one pad byte, counted in the size.
    b.Ins(BMX_COMMENT);
    // The instruction is 4 bytes of framing, 3 of tag, 2 of length, 3 of text and 1 of list end,
    // 13 in all, so InsEnd adds one byte and stores 14. EndPage is read correctly only if that
    // byte is skipped.
    b.Tag(1);
    b.U16(3);
    b.Raw("abc", 3);
    b.TagEnd();
    b.ListEnd();
    b.InsEnd();
  });
  auto calls = PlayAll(bytes);
  ASSERT_EQ(calls.size(), 4u);
  // 19999 % 26 is 5, so the last character is 'f', code 102. It comes out right only if the full
  // run was read at two bytes a code.
  EXPECT_EQ(calls[1], "Chars 20000 " + std::to_string('a' + 19999 % 26));
  EXPECT_EQ(calls[2], "Comment abc");
}

TEST(BmxReader, InvisibleGroupIsSkippedWithItsNestedGroups) {
  int32_t endAt = 0;
  BmxBuild* builder = nullptr;
  auto bytes = OnePage(4, false, [&](BmxBuild& b) {
    builder = &b;
    // Writes a group's start with the left edge given and returns the offset of its 32-bit field
    // for the group's end. That end is not known until the contents are written, so the caller
    // patches it afterwards.
    auto group = [&](int32_t l) -> int32_t {
      b.Ins(BMX_BEGIN_GROUP);
      b.Tag(1);
      b.Rect(l, 1, 1, 1);
      b.U16(0);
      b.U32(0);
      int32_t at = b.Here();
      b.U32(0);
      b.TagEnd();
      b.ListEnd();
      b.InsEnd();
      return at;
    };
    // With left edge 1 the box is 1,1,1,1, the one the recorder calls invisible. The inner group
    // has left edge 5 and would be visible by itself, so its absence from the log shows that the
    // outer group decides.
    int32_t outer = group(1);  // invisible
    int32_t inner = group(5);
    b.PolyCurve({{1, 1}});
    b.Simple(BMX_END_GROUP);
    // The end field holds a file offset just past the group's own end instruction. Taking Here()
    // before that instruction would make the reader meet an end without a begin after the skip.
    b.PutAt(inner, static_cast<uint32_t>(b.Here()), 4);
    b.PolyCurve({{2, 2}});
    b.Simple(BMX_END_GROUP);
    endAt = b.Here();
    b.PutAt(outer, static_cast<uint32_t>(endAt), 4);
    b.PolyCurve({{3, 3}});
  });
  (void)builder;
  auto calls = PlayAll(bytes);
  // Neither group is announced to the device: a skipped group leaves no BeginGroup and no
  // EndGroup. Play resumes at the curve after the outer end.
  std::vector<std::string> expected = {"BeginPage", "Path 3,3", "EndPage"};
  EXPECT_EQ(calls, expected);
}

TEST(BmxReader, PopsWithoutPushDoNothingAndJumpsOnlyForward) {
  auto bytes = OnePage(4, false, [](BmxBuild& b) {
    // The recorder would log "PopTint" and "PopMapping" if these reached it. The expected list has
    // neither, so the reader holds back a pop that has no matching push.
    b.Simple(BMX_POP_TINT);
    b.Simple(BMX_POP_MAPPING_MODE);
    // A backward jump is refused (counted as a failure); play goes on.
    b.Ins(BMX_JUMP_ABSOLUTE);
    b.Tag(1);
    // Offset 40 lies in the file's header, before the page. Following it would mean reading header
    // bytes as instructions, and backward jumps in general could loop without end.
    b.U32(40);
    b.TagEnd();
    b.ListEnd();
    b.InsEnd();
    // A forward jump skips what lies between.
    b.Ins(BMX_JUMP_ABSOLUTE);
    b.Tag(1);
    // The target is a file offset that depends on the length of the curve to be skipped, so a zero
    // is written first and replaced once that curve is in place.
    int32_t target = b.Here();
    b.U32(0);
    b.TagEnd();
    b.ListEnd();
    b.InsEnd();
    b.PolyCurve({{9, 9}});
    b.PutAt(target, static_cast<uint32_t>(b.Here()), 4);
    b.PolyCurve({{4, 4}});
  });
  std::vector<std::string> expected = {"BeginPage", "Path 4,4", "EndPage"};
  EXPECT_EQ(PlayAll(bytes), expected);
}

TEST(BmxReader, FailuresStopThePlayAt512) {
  auto bytes = OnePage(4, false, [](BmxBuild& b) {
    // 600 is chosen to lie above the limit of 512, so the play has to stop before the page is
    // through; it then answers 258.
    for (int i = 0; i < 600; ++i) b.Simple(200);  // unknown code
  });
  int32_t result = -1;
  PlayAll(bytes, nullptr, &result);
  EXPECT_EQ(result, 258);
  // Answers 202 (not supported) do not count.
  auto paths = OnePage(4, false, [](BmxBuild& b) {
    for (int i = 0; i < 600; ++i) b.PolyCurve({{1, 1}});
  });
  Recorder rec;
  // The recorder refuses each path with this answer, 600 times in one page. The play still runs to
  // its end with result 0, and the log holds 600 paths plus BeginPage and EndPage, 602 texts.
  rec.answer = UDX_E_NO_DEVICE;
  PlayAll(paths, &rec, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rec.calls.size(), 602u);
}

// The poll function takes no arguments, so its count has to live outside it. A test that uses it
// must set the count to 0 first, or the stop would come too early.
int32_t g_polls = 0;
// Answers 0, 0 and then 1; a nonzero answer asks the reader to stop.
int32_t StopOnThird() { return ++g_polls >= 3; }

TEST(BmxReader, PollStopsThePlay) {
  auto bytes = OnePage(4, false, [](BmxBuild& b) {
    for (int i = 0; i < 10; ++i) b.PolyCurve({{i, i}});
  });
  MemoryStream s(bytes);
  BmxReader* r = BmxReaderOpen(s.Get());
  ASSERT_NE(r, nullptr);
  g_polls = 0;
  EXPECT_EQ(BmxReaderSetPoll(r, StopOnThird), 0);
  Recorder rec;
  // A stopped play has its own result, 50, distinct from success and from the failure limit. The
  // device has had three calls by then, where a full play of this page would make twelve.
  EXPECT_EQ(BmxReaderPlay(r, &rec), 50);
  EXPECT_EQ(rec.calls.size(), 3u);
  BmxReaderClose(r);
}

TEST(BmxReader, InvisiblePageIsLeftBeforeBeginPage) {
  auto bytes = OnePage(4, false, [](BmxBuild& b) { b.PolyCurve({{1, 1}}); });
  Recorder rec;
  // The same box that OnePage gives the page. The reader asks about it before it announces the
  // page, so the log stays empty, and the result of 0 shows that leaving out an invisible page is
  // not an error.
  rec.invisible = RECT{-1000, 1000, 1000, -1000};
  int32_t result = -1;
  EXPECT_TRUE(PlayAll(bytes, &rec, &result).empty());
  EXPECT_EQ(result, 0);
}

TEST(BmxReader, BoundsExtentLayersAndBadHandles) {
  BmxBuild b(2, false);
  b.Header();
  // The header box differs from the page box on every edge, so the checks below can tell which of
  // the two an answer came from. It patches bytes that Header has already written and must follow
  // it.
  b.SetHeaderBounds(-10, 20, 30, -40);
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, -1, 2, 3, -4);
  // The layer index needs the offset of the BeginLayer instruction itself, so it is taken before
  // Ins writes the framing.
  int32_t layer = b.Here();
  b.Ins(BMX_BEGIN_LAYER);
  b.U16(1);
  b.U16(1);
  b.U32(0);
  b.U32(0);
  b.Text("Ink");
  b.U16(BMX_XF_IDENTITY);
  b.U8(0);
  b.InsEnd();
  b.PolyCurve({{5, 5}});
  b.Simple(BMX_END_LAYER);
  b.PolyCurve({{6, 6}});
  b.Simple(BMX_END_PAGE);
  b.End();
  b.Finish({page}, {}, {{layer, "Ink"}});
  MemoryStream s(b.bytes);
  BmxReader* r = BmxReaderOpen(s.Get());
  ASSERT_NE(r, nullptr);
  RECT box;
  // Page number 0 asks for the box in the file header and 1 for the box of the first page; page 2
  // does not exist and gives 350. The values are scaled by 254: -10 gives -2540, -40 gives -10160,
  // and the page's top of 2 gives 508.
  ASSERT_EQ(BmxReaderGetPageBounds(r, 0, &box), 0);
  EXPECT_EQ(box.left, -2540);
  EXPECT_EQ(box.bottom, -10160);
  ASSERT_EQ(BmxReaderGetPageBounds(r, 1, &box), 0);
  EXPECT_EQ(box.top, 508);
  EXPECT_EQ(BmxReaderGetPageBounds(r, 2, &box), 350);
  // This file has no extent chunk, and the answer is then the header box: its right edge of 30
  // becomes 7620, while the page's right edge of 3 would give 762.
  ASSERT_EQ(BmxReaderGetExtent(r, &box), 0);
  EXPECT_EQ(box.right, 7620);
  EXPECT_EQ(BmxReaderGetLayerCount(r, 1), 1);
  // Three bytes hold two characters and the terminator, so "Ink" is cut to "In". With a null
  // buffer the function returns the full name in new storage that the caller releases with
  // delete[]. For a layer that does not exist it returns the caller's buffer.
  char name[3];
  EXPECT_STREQ(BmxReaderGetLayerName(r, 1, 1, name, sizeof(name)), "In");
  char* copy = BmxReaderGetLayerName(r, 1, 1, nullptr, 0);
  EXPECT_STREQ(copy, "Ink");
  delete[] copy;
  EXPECT_EQ(BmxReaderGetLayerName(r, 1, 2, name, sizeof(name)), name);
  Recorder rec;
  // Playing a layer by name sends the layer's own instructions and nothing of the page around it:
  // no BeginPage, and not the curve at 6,6 that follows the layer. The point 5,5 arrives as
  // 1270,1270.
  EXPECT_EQ(BmxReaderPlayLayer(r, 1, "Ink", &rec), 0);
  std::vector<std::string> expected = {"BeginLayer Ink", "Path 1270,1270", "EndLayer"};
  EXPECT_EQ(rec.calls, expected);
  EXPECT_EQ(BmxReaderPlayLayer(r, 1, "None", &rec), 350);
  BmxReaderClose(r);

  BmxReader* bad = reinterpret_cast<BmxReader*>(name);
  memset(name, 0, sizeof(name));
  // The entry points answer a null reader in the terms of their own result: 100 where an error
  // code is returned, -1 for a count and 0 for the validity question.
  EXPECT_EQ(BmxReaderPlay(nullptr, &rec), 100);
  EXPECT_EQ(BmxReaderGetPageCount(nullptr), -1);
  EXPECT_EQ(BmxReaderIsValid(nullptr), 0);
  EXPECT_EQ(BmxReaderGetPageBounds(nullptr, 0, &box), 100);
  (void)bad;
}

TEST(BmxInputStream, TextsSeeksAndLists) {
  BmxBuild b(4, false);
  b.Begin("LIST", "indx");
  b.Text("abcdefgh");
  b.U16(0x8000);  // a negative length
  b.End();
  MemoryStream s(b.bytes);
  // The input stream is created on top of the byte stream and deleted by the test at the end,
  // while the memory behind it is still open.
  BmxInputStream* in = BmxInputStream::Create(s.Get(), 0);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(in->DescendList(BMX_CK_INDX, 0), 0);
  // The list's data start is its type field.
  EXPECT_EQ(in->Top()->start, 8);
  char small[5];
  char* whole = nullptr;
  // One read serves two outputs. The fixed buffer gets the first five bytes with no terminator,
  // hence memcmp, and the optional pointer gets the complete text as a zero-ended copy that the
  // caller releases.
  ASSERT_EQ(in->ReadText(small, 5, &whole), 0);
  EXPECT_EQ(memcmp(small, "abcde", 5), 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_STREQ(whole, "abcdefgh");
  delete[] whole;
  // The length 0x8000 is negative as a signed 16-bit value and is refused. Taken as unsigned it
  // would ask for 32768 bytes from a list that has none left.
  EXPECT_EQ(in->ReadText(small, 5, nullptr), 350);
  // Leaving the chunk moves to its end wherever reading stopped inside it. The list is all the
  // file holds, so that is also the file's size: 8 + 4 + 2 + 8 + 2 = 24 bytes.
  EXPECT_EQ(in->AscendChunk(BMX_CK_INDX), 0);
  EXPECT_EQ(in->Tell(), in->Size());
  // A seek past the end does not land there.
  EXPECT_NE(in->Seek(in->Size() + 10), in->Size() + 10);
  EXPECT_EQ(in->SeekTo(in->Size() + 10), 350);
  uint32_t type = 0, size = 0;
  // For a list the type given back is the list's own type, "indx", and not the tag "LIST". The
  // stream is left at the chunk's start, so the caller can descend into it afterwards.
  ASSERT_EQ(in->ReadTriple(0, 1, &type, &size), 0);
  EXPECT_EQ(type, BmxFourCC("indx"));
  EXPECT_EQ(in->Tell(), 0);
  delete in;
}

// The device layer's DrawEmbedded plays BMX data through this reader.
int32_t g_paths = 0;
// Counts a path only if it has one point with x at 254000, which is the fixture's 1000 after
// scaling. A play that reached the device with unscaled coordinates would leave the count at 0.
int32_t CountPath(UdxUserData, const UdxStyle*, int32_t count, const POINT* p, const BYTE*, const RECT*, RECT*) {
  if (count == 1 && p[0].x == 254000) ++g_paths;
  return 0;
}

TEST(BmxReader, DrawEmbeddedPlaysThroughTheHook) {
  auto bytes = OnePage(2, false, [](BmxBuild& b) { b.PolyCurve({{1000, 0}}); });
  UdxCallbackTable table{};
  table.drawPath = CountPath;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table);
  ASSERT_NE(h, nullptr);
  {
    MemoryStream s(bytes);
    // The hooks are process-wide, so they are cleared first to make the outcome independent of
    // earlier tests: without them embedded data is answered with 350. BmxReaderStartup then
    // installs them, and the last line clears them again for the tests that follow.
    UdxSetBmxReaderHooks(nullptr);
    EXPECT_EQ(UdxDrawEmbedded(h, s.Get()), 350);
  }
  BmxReaderStartup();
  g_paths = 0;
  {
    // A second stream over the same bytes, so that the second attempt starts at the beginning
    // whatever the first one did to its stream.
    MemoryStream s(bytes);
    EXPECT_EQ(UdxDrawEmbedded(h, s.Get()), 0);
  }
  EXPECT_EQ(g_paths, 1);
  UdxDestroyDevice(h);
  UdxSetBmxReaderHooks(nullptr);
}

}  // namespace

namespace {

// With BMX_SEED_DIR set, writes the fixture files of these tests and their
// cuts at every chunk boundary: the fuzz targets' seed corpus.
TEST(BmxReader, WritesSeedCorpusWhenAsked) {
  const char* dir = getenv("BMX_SEED_DIR");
  if (!dir) GTEST_SKIP() << "BMX_SEED_DIR not set";
  std::vector<std::vector<uint8_t>> files = {
      OnePage(2, false, [](BmxBuild& b) { b.PolyCurve({{1000, -1000}, {-20, 3}}, 1); }, {0xFF0000}),
      OnePage(4, true, [](BmxBuild& b) {
        b.PolyCurve({{254000, -254000}}, 1);
        b.Simple(BMX_POP_TINT);
        b.Ins(BMX_COMMENT);
        b.Tag(1);
        b.U16(3);
        b.Raw("abc", 3);
        b.TagEnd();
        b.ListEnd();
        b.InsEnd();
      }, {0x00FF00, 0x0000FF}),
  };
  int n = 0;
  // For each file the full length and the start of each top-level chunk become cut lengths, giving
  // one complete file and several that end exactly where a chunk would begin.
  for (const auto& f : files) {
    // Chunk boundaries: walk the top-level chunks of the form and the lists.
    std::vector<size_t> cuts = {f.size()};
    // Offset 12 is the first chunk after the form's tag, size and type. The condition keeps the 8
    // bytes of a chunk header within the file, and each step moves on by at least 8, so the walk
    // ends.
    for (size_t at = 12; at + 8 <= f.size();) {
      cuts.push_back(at);
      // The size is put together byte by byte, which makes it independent of the byte order of the
      // machine. It is read as little-endian first and read again the other way round if the file
      // begins as RIFX.
      uint32_t size = f[at + 4] | (f[at + 5] << 8) | (f[at + 6] << 16) | (static_cast<uint32_t>(f[at + 7]) << 24);
      if (f[0] == 'R' && f[3] == 'X')
        size = f[at + 7] | (f[at + 6] << 8) | (f[at + 5] << 16) | (static_cast<uint32_t>(f[at + 4]) << 24);
      // The size leaves out the 8 header bytes and the pad byte, so both are added: a chunk of
      // size 13 takes 8 + 13 + 1 = 22 bytes. A LIST is stepped over as one chunk.
      at += 8 + size + (size & 1);
    }
    for (size_t cut : cuts) {
      // The number runs on across files and cuts, so no seed overwrites another one of the same
      // run.
      std::string path = std::string(dir) + "/seed" + std::to_string(n++);
      FILE* out = fopen(path.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      fwrite(f.data(), 1, cut, out);
      fclose(out);
    }
  }
}

}  // namespace

namespace {

// A device that expands procedures and plays contents procedure 1 when it
// draws a path with contents: with the style's contents reference as its
// key (as a writer keeps it), or, as the container filter and the lens
// recorder do, with the identifier of the contents record it points at.
class Expander : public Recorder {
 public:
  // Filled by the reader through SetProcedurePlayer. Until then its contents function is null, and
  // DrawPath checks for that before it calls back.
  UdxProcedurePlayer player{};
  bool viaRecord = false;
  int32_t ExpandsProcedures() override { return 1; }
  // Hands the former player out before it stores the new one, so that whoever installs a player
  // can put the old one back. The answer 1 says that the player was taken.
  int32_t SetProcedurePlayer(const UdxProcedurePlayer* p, UdxProcedurePlayer* old) override {
    if (old) *old = player;
    player = *p;
    return 1;
  }
  // The path is logged before its contents are played. The player draws the procedure on this same
  // device, so this method is entered again from inside the call, and "contents" is logged after
  // the procedure's own paths: "Path 1,1", "Path 7,7", "contents 1".
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* p, const BYTE* t, const RECT* b,
                   RECT* e) override {
    Recorder::DrawPath(style, count, p, t, b, e);
    if (style->contents && player.contents) {
      // The style's contents field is an integer that can hold two things: the reference itself or
      // the address of a contents record. The flag tells which, and it must agree with what the
      // test wants, because the second reading follows the value as a pointer.
      const uintptr_t key =
          viaRecord ? reinterpret_cast<const UdxContentsRecord*>(style->contents)->identifier : style->contents;
      Log("contents " + std::to_string(player.contents(this, key, player.context)));
    }
    return 0;
  }
};

// page 1: a PolyCurve with contents 1; procedure 1 draws a PolyCurve and,
// through its own contents, itself again (refused: no endless recursion).
// The page's reference list names a run (the first PolyCurve) and procedure
// 1, whose reference list names itself.
std::vector<uint8_t> WithProcedures() {
  BmxBuild b(4, false);
  b.Header();
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, -1000, 1000, 1000, -1000);
  // Offset of the curve's instruction, kept for the page's reference list, which names it as a run
  // to be played.
  int32_t run = b.Here();
  b.Ins(BMX_POLY_CURVE);
  b.Tag(1);
  // The style is a tagged list inside the curve's group 1, so tag numbers start again at 1 within
  // it. It has its own list end, and the outer group is closed after that; swapping the two would
  // leave the outer size one byte short.
  b.U8(BMX_STYLE_CONTENTS);
  b.Tag(1);
  b.U16(1);
  b.U8(0);
  b.TagEnd();
  b.ListEnd();
  b.TagEnd();
  b.Tag(2);
  b.U16(1);
  b.C(1);
  b.C(1);
  b.U8(0);
  b.TagEnd();
  b.Tag(3);
  b.Rect(0, 1, 1, 0);
  b.TagEnd();
  b.ListEnd();
  b.InsEnd();
  b.Simple(BMX_END_PAGE);
  b.End();
  int32_t proc = b.Begin("proc");
  b.Ins(BMX_BEGIN_PROCEDURE);
  b.Tag(1);
  b.U32(0);
  b.Rect(0, 1, 1, 0);
  b.U32(0);
  b.U16(0);
  b.U32(0);
  b.TagEnd();
  b.ListEnd();
  b.InsEnd();
  // A curve at 7,7, so that the log tells the procedure's drawing from the page's curve at 1,1. It
  // has no style contents; the procedure names itself through the reference list that follows.
  b.PolyCurve({{7, 7}});
  b.Simple(BMX_END_SECTION);
  b.End();
  int32_t procList = b.Begin("rlst");
  // A count and then the entries. A procedure entry is three 16-bit values, the kind, the table
  // and the index in it, and the index 1 here is the very procedure this list belongs to.
  b.U16(1);
  b.U16(BMX_REF_PROCEDURE);
  b.U16(BMX_TBL_PROCS);
  b.U16(1);
  b.End();
  int32_t ixpc = b.Begin("ixpc");
  // The procedure index: one entry with its size, the offset of the procedure's reference list and
  // the offset of the procedure itself. Both chunks have to be written before it for their offsets
  // to be known.
  b.U16(1);
  b.U16(kBmxIxpcEntrySize);
  b.U32(static_cast<uint32_t>(procList));
  b.U32(static_cast<uint32_t>(proc));
  b.End();
  // Finish writes this offset into the index entry of page 1, so it must be set before Finish is
  // called, as must the extra slot below.
  b.page1Link = b.Begin("rlst");
  b.U16(2);
  // A run entry is laid out differently from a procedure entry: after the kind and a 16-bit value
  // it holds a 32-bit file offset. The reader has to go by the kind to find where the next entry
  // begins.
  b.U16(BMX_REF_RUN);
  b.U16(0);
  b.U32(static_cast<uint32_t>(run));
  b.U16(BMX_REF_PROCEDURE);
  b.U16(BMX_TBL_PROCS);
  b.U16(1);
  b.End();
  b.extraSlots.push_back({BMX_SLOT_PROCS, ixpc});
  b.Finish({page});
  return b.bytes;
}

TEST(BmxReader, ReferencesAndProceduresPlayOnceWithoutCycles) {
  for (bool viaRecord : {false, true}) {
    SCOPED_TRACE(viaRecord ? "identifier of the contents record" : "contents reference");
    Expander device;
    device.viaRecord = viaRecord;
    int32_t result = -1;
    MemoryStream s(WithProcedures());
    BmxReader* r = BmxReaderOpen(s.Get());
    ASSERT_NE(r, nullptr);
    result = BmxReaderPlay(r, &device);
    BmxReaderClose(r);
    auto calls = device.calls;
    EXPECT_EQ(result, 0);
    // The run of the page's references, its contents procedure, then the
    // page's own PolyCurve with its procedure again.  The procedure's
    // reference list names itself: refused, not followed forever.
    std::vector<std::string> expected = {"BeginPage", "Path 1,1", "Path 7,7", "contents 1",
                                         "Path 1,1", "Path 7,7", "contents 1", "EndPage"};
    EXPECT_EQ(calls, expected);
  }
}

}  // namespace

#include "fontman/fmnames.h"

namespace {

// Logs a text call with all that the reader had to look up or scale: face, style word, size,
// angle, characters and the first x position. Codes are narrowed to single bytes, which suits the
// ASCII text used here, and at least one position must be given.
class TextRecorder : public Recorder {
 public:
  int32_t DrawWideText(const UdxStyle*, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix*, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT*) override {
    Log("Text " + std::to_string(face) + " " + std::to_string(styleWord) + " " + std::to_string(size) + " " +
        std::to_string(angle) + " " + std::string(codes, codes + count) + " " + std::to_string(positions[0].x));
    return 0;
  }
};

TEST(BmxReader, WideTextResolvesItsFontThroughTable7) {
  // One sequence of writes serves both formats, because the builder's tag and list-end calls write
  // nothing in 16-bit files. The values stay the same in file units except for the angle: 450
  // tenths of a degree equal 45000000 millionths.
  for (int coord : {2, 4}) {
    BmxBuild b(coord, false);
    b.Header();
    int32_t page = b.Begin("page");
    b.BeginPage(1, 0, -1000, 1000, 1000, -1000);
    b.Ins(BMX_SIMPLE_WIDE_TEXT);
    b.Tag(1);
    b.StyleNone();
    b.TagEnd();
    b.Tag(2);
    // The font is named by index 1 of the font table, not by name. The reader has to go from this
    // index through the table at the end of the file to the font's record.
    b.U16(1);
    b.C(12);
    b.Angle(coord == 2 ? 450 : 45000000);
    b.U16(BMX_XF_IDENTITY);
    b.TagEnd();
    b.Tag(3);
    b.U16(2);
    b.U16('h');
    b.U16('i');
    b.C(3);
    b.C(0);
    b.C(4);
    b.C(0);
    b.TagEnd();
    b.Tag(4);
    b.Rect(0, 1, 1, 0);
    b.TagEnd();
    b.ListEnd();
    b.InsEnd();
    b.Simple(BMX_END_PAGE);
    b.End();
    int32_t rfnt = b.Begin("rfnt");
    // The table entry points at the font record inside the chunk, so the offset is taken after
    // Begin has written the chunk's header.
    int32_t font = b.Here();
    b.Tag(1);
    // The length 12 is the 11 letters and the terminating zero, which the file stores as part of
    // the name. Without the explicit length the string would end before the zero.
    b.Text(std::string("DejaVu Sans\0", 12));
    b.U32(FM_STYLE_BOLD << 14);  // the style bits lie from bit 14 upward in files
    b.TagEnd();
    b.Tag(2);
    for (int i = 0; i < 10; ++i) b.U8(1);
    b.TagEnd();
    b.ListEnd();
    b.End();
    (void)rfnt;
    int32_t ixtl = b.Begin("ixtl");
    b.U16(1);
    if (b.Wide()) b.U16(kBmxIxtlEntrySize);
    b.U16(BMX_TBL_FONTS);
    b.U32(static_cast<uint32_t>(font));
    b.End();
    b.extraSlots.push_back({BMX_SLOT_FONTS, ixtl});
    b.Finish({page});

    // The expected face and style come from the font name list itself, fed with the same name,
    // style and PANOSE digits. The face number depends on the fonts of the machine, so a fixed
    // number could not be expected here. Both values are fetched before the list is freed.
    FmNameList* names = FmNameListCreate();
    FM_STYLE style = FM_STYLE_BOLD;
    PanoseNumber panose;
    memset(panose.digit, 1, sizeof panose.digit);
    int index = FmNameListAdd(names, "DejaVu Sans", &style, &panose);
    FmNameListResolve(names, 1, nullptr);
    int face = 0;
    FmNameListGet(names, index, &face, &style);
    FmNameListFree(names);

    TextRecorder rec;
    auto calls = PlayAll(b.bytes, &rec);
    ASSERT_EQ(calls.size(), 3u) << coord;
    // The size and positions grow by 254 in a 16-bit file, so 12 becomes 3048 and 3 becomes 762;
    // in a 32-bit file they stay as they are.
    int scale = coord == 2 ? 254 : 1;
    EXPECT_EQ(calls[1], "Text " + std::to_string(face) + " " + std::to_string(style) + " " +
                            std::to_string(12 * scale) + " 45000000 hi " + std::to_string(3 * scale));
  }
}

}  // namespace

#include "udxutils/udxfill.h"

namespace {

// Logs the tile cell that the fill describes instead of the path, so the test sees what the reader
// made of the cell's size and flags. Paths without a fill leave no text.
class TileRecorder : public Recorder {
 public:
  int32_t DrawPath(const UdxStyle* style, int32_t, const POINT*, const BYTE*, const RECT*, RECT*) override {
    if (!style->fill) return 0;
    UdxTileCell cell = UdxTileCellFromFill(style->fill);
    Log("Tile " + std::to_string(FillType(style->fill)) + " " + std::to_string(cell.width) + "x" +
        std::to_string(cell.height) + " flags " + std::to_string(cell.flags));
    return 0;
  }
};

TEST(BmxReader, SixteenBitRelativeTilesBecomePercentagesOfTheBox) {
  auto tilePath = [](BmxBuild& b, int32_t right) {
    b.Ins(BMX_POLY_CURVE);
    b.U8(BMX_STYLE_FILL);
    b.U16(FILL_MONOBITMAP1);
    b.U16(0);     // no bitmap (the file has no table 5)
    b.C(500);     // absolute cell in file units
    b.C(250);
    b.U16(0);
    b.U16(0);
    b.U16(0);
    // Bit 4 says that the cell is relative to the object's box. The two bits of 0x30 are set too,
    // so that the expected "flags 4" shows they were dropped.
    b.U16(4 | 0x30);  // relative, and bits the reader clears
    b.U16(1);
    b.U16(1);
    b.U16(0);
    b.U16(0);     // no points
    b.Rect(0, 500, right, 0);
    b.InsEnd();
  };
  auto bytes = OnePage(2, false, [&](BmxBuild& b) {
    tilePath(b, 1000);
    tilePath(b, 0);  // no width: the cell stays absolute, no division
  }, {0x000000});
  TileRecorder rec;
  auto calls = PlayAll(bytes, &rec);
  ASSERT_EQ(calls.size(), 4u);
  // The first box is 1000 by 500 file units and the cell 500 by 250, so each side is 50 percent.
  // The second box has width 0, where a percentage would divide by zero: the cell is kept as a
  // length, 500 * 254 = 127000 by 250 * 254 = 63500, and the relative flag goes.
  EXPECT_EQ(calls[1], "Tile 7 50x50 flags 4");
  EXPECT_EQ(calls[2], "Tile 7 127000x63500 flags 0");
}

}  // namespace

namespace {

TEST(BmxReader, PlayReferenceByRowKind) {
  int32_t second = 0;
  auto bytes = OnePage(4, false, [&](BmxBuild& b) {
    b.PolyCurve({{1, 1}});
    second = b.Here();
    b.PolyCurve({{2, 2}});
    b.PolyCurve({{3, 3}});
  });
  MemoryStream s(bytes);
  BmxReader* r = BmxReaderOpen(s.Get());
  ASSERT_NE(r, nullptr);
  Recorder rec;
  // The fields are a file offset, a page number and a kind. Kind 99 plays the one instruction at
  // the offset, so the curves before and after it stay out of the log; kind 73 below plays the
  // page by number and gives five calls, the three curves between BeginPage and EndPage.
  BmxPlayReference curve{second, 0, 99};
  EXPECT_EQ(BmxReaderPlayReference(r, &curve, &rec), 0);
  EXPECT_EQ(rec.calls, std::vector<std::string>{"Path 2,2"});
  BmxPlayReference page{0, 1, 73};
  rec.calls.clear();
  EXPECT_EQ(BmxReaderPlayReference(r, &page, &rec), 0);
  EXPECT_EQ(rec.calls.size(), 5u);
  // The kind 5 selects nothing to play here, yet the answer is 0. A null reader is answered with
  // 100 whatever the reference holds.
  BmxPlayReference other{second, 0, 5};
  EXPECT_EQ(BmxReaderPlayReference(r, &other, &rec), 0);
  EXPECT_EQ(BmxReaderPlayReference(nullptr, &other, &rec), 100);
  BmxReaderClose(r);
  // A new stream, because the reader has moved the first one. The size is returned as if its four
  // bytes were in big-endian order, so for this little-endian file it appears swapped: a size of
  // 0x00000200 would come back as 0x00020000.
  MemoryStream again(bytes);
  EXPECT_EQ(BmxGetRiffSize(nullptr, again.Get()),
            static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(bytes.size() - 8))));
}

}  // namespace

namespace {

// Stands in for the procedure library: one known name with atom 42, and 0 for any other, which the
// reader takes as "no such procedure". The comparison needs a zero-ended name.
int32_t DotsAtom(const char* name) { return strcmp(name, "Dots") == 0 ? 42 : 0; }

// Logs the atom and the second parameter of a PostScript fill; the offset + 2 steps over one
// 16-bit value. A path that arrives without a fill is logged too, which shows that the object
// itself was not dropped.
class PsRecorder : public Recorder {
 public:
  int32_t DrawPath(const UdxStyle* style, int32_t, const POINT*, const BYTE*, const RECT*, RECT*) override {
    if (!style->fill) {
      Log("no fill");
      return 0;
    }
    Log("PS " + std::to_string(FillGetI16(style->fill, FILL_OFF_PS_PROCEDURE)) + " " +
        std::to_string(FillGetI16(style->fill, FILL_OFF_PS_PARAMS + 2)));
    return 0;
  }
};

// A PostScript texture is played by its name's atom in the procedure
// library; without the library (or for an unknown name) the object is
// drawn without that fill.
TEST(BmxReader, PostScriptFillsNeedTheLibrarysAtom) {
  for (int coord : {2, 4}) {
    auto bytes = OnePage(coord, false, [](BmxBuild& b) {
      for (const char* name : {"Dots", "Waves"}) {
        b.Ins(BMX_POLY_CURVE);
        b.Tag(1);
        b.U8(BMX_STYLE_FILL);
        b.Tag(1);
        b.U16(FILL_POSTSCRIPT);
        b.U32(7);
        b.U16(5);
        // Five parameters, 10 to 14, after their count. The second is 11, which the recorder logs,
        // so a reader that was off by one value would show 10 or 12.
        for (int i = 0; i < 5; ++i) b.U16(static_cast<uint32_t>(10 + i));
        b.TagEnd();
        b.Tag(2);
        // The stored name includes its terminating zero, so the length written for "Dots" is 5.
        b.Text(std::string(name) + std::string(1, '\0'));
        b.TagEnd();
        b.ListEnd();
        b.TagEnd();
        b.Tag(2);
        b.U16(0);
        b.TagEnd();
        b.Tag(3);
        b.Rect(0, 1, 1, 0);
        b.TagEnd();
        b.ListEnd();
        b.InsEnd();
      }
    });
    PsRecorder without;
    auto calls = PlayAll(bytes, &without);
    EXPECT_EQ(calls, (std::vector<std::string>{"BeginPage", "no fill", "no fill", "EndPage"})) << coord;
    // The hooks are global and are taken away right after the second play, before its check, so
    // later tests run without a library. The same bytes are played both times: only the hooks turn
    // "no fill" into "PS 42 11", and "Waves" stays without a fill because its atom is 0.
    BmxPsProcLibHooks hooks{nullptr, DotsAtom};
    BmxSetPsProcLibHooks(&hooks);
    PsRecorder with;
    calls = PlayAll(bytes, &with);
    BmxSetPsProcLibHooks(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"BeginPage", "PS 42 11", "no fill", "EndPage"})) << coord;
  }
}

}  // namespace

#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbpalette.h"
#include "suite/runtime/tmpfile.h"
#include "tests/suite/runtime/tempenv.h"

namespace {

// Turns an image call into text, down to single pixels. A linked file is logged before the
// picture, as its own entry, so one call can leave two texts.
class ImageRecorder : public Recorder {
 public:
  int32_t DrawBitmap(const UdxStyle*, ImageObject* image, int32_t, const RECT*, const XfMatrix*, const RECT*, int32_t,
                     int32_t extra) override {
    if (extra) {
      // The linked file: its size and first two bytes.
      char head[2] = {};
      TmpReadHead(static_cast<TmpId>(extra), head, 2);
      Log("File " + std::to_string(TmpGetSize(static_cast<TmpId>(extra))) + " " + std::string(head, 2));
    }
    // Either the image or its bitmap can be absent, and both are logged as "Bitmap none". A bitmap
    // obtained here belongs to the recorder, which frees it after logging.
    RasterBitmap* b = image ? RasterImageGetBitmap(ImgGetImage(image)) : nullptr;
    if (!b) {
      Log("Bitmap none");
      return 0;
    }
    // The rows as the engine holds them (bottom row first), one digit a
    // pixel; the palette's entries as stored.
    std::string s = "Bitmap " + std::to_string(b->type) + " " + std::to_string(b->width) + "x" +
                    std::to_string(b->height) + " rows";
    for (int32_t y = 0; y < b->height; ++y) {
      s += " ";
      // Rows are found by the stride, not by the width, because a row can be longer than its
      // pixels need. At one bit a pixel the leftmost pixel is the highest bit: x = 1 is bit 6 of
      // byte 0. Other depths are read as one byte a pixel.
      const uint8_t* row = b->bits + uint32_t(y) * b->stride;
      for (int32_t x = 0; x < b->width; ++x)
        s += std::to_string(b->bitsPerPixel == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x]);
    }
    if (b->palette)
      for (int i = 0; i < b->palette->count; ++i) {
        const uint8_t* e = RasterPaletteEntries(b->palette) + 3 * i;
        s += " (" + std::to_string(e[0]) + "," + std::to_string(e[1]) + "," + std::to_string(e[2]) + ")";
      }
    RasterFreeBitmap(b);
    Log(s);
    return 0;
  }
};

// A 16-bit file whose image item holds a 1-bit bitmap file (4 x 2, top
// row 1010, bottom row 0110) with the given two palette entries (blue,
// green, red each).
std::vector<uint8_t> OneBitImageFile(const uint8_t first[3], const uint8_t second[3], uint16_t kind = BMX_KIND_RI,
                                     uint16_t imageIndex = 1, uint16_t fileIndex = 0) {
  // The two index parameters go into the image instruction as references to the single embedded
  // item: 1 names it and 0 names nothing. The kind is stored with the item and tells the reader
  // how it may be used.
  BmxBuild b(2, false);
  b.Header();
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, -1000, 1000, 1000, -1000);
  b.Ins(BMX_DRAW_IMAGE);
  b.StyleNone();
  b.Rect(0, 2, 4, 0);
  b.Rect(0, 2, 4, 0);
  b.U16(BMX_XF_IDENTITY);
  b.U16(0);
  b.U16(imageIndex);
  b.U16(fileIndex);
  b.InsEnd();
  b.Simple(BMX_END_PAGE);
  b.End();
  // The bitmap file is 70 bytes: a 14-byte file header, a 40-byte info header, two palette entries
  // of 4 bytes and two rows of 4 bytes. Four pixels need just half a byte, but bitmap rows are
  // padded to 4 bytes. The pixel data therefore starts at 62.
  std::vector<uint8_t> bm(14 + 40 + 8 + 8, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bm[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  bm[0] = 'B';
  bm[1] = 'M';
  put32(2, uint32_t(bm.size()));
  put32(10, 14 + 40 + 8);
  put32(14, 40);
  put32(18, 4);
  put32(22, 2);
  bm[26] = 1;
  bm[28] = 1;
  put32(34, 8);
  memcpy(&bm[54], first, 3);
  memcpy(&bm[58], second, 3);
  // 0x60 is 0110 in its upper four bits and 0xA0 is 1010; with a width of 4 the lower bits are not
  // part of the picture.
  bm[62] = 0x60;  // bottom row first
  bm[66] = 0xA0;
  // The item is a list with an "info" chunk, giving the format and the length of the data, and a
  // "data" chunk with the bitmap file unchanged. The index after it points at the list, not at the
  // data.
  int32_t list = b.Begin("LIST", "imag");
  b.Begin("info");
  b.U16(BMX_IMG_BM);
  b.U16(0);
  b.U32(uint32_t(bm.size()));
  b.U32(uint32_t(bm.size()));
  b.End();
  b.Begin("data");
  b.Raw(bm.data(), bm.size());
  b.End();
  b.End();
  // The item index has one entry, the list's offset and the kind. It is reached through the extra
  // slot in the master index, which has to be added before Finish.
  int32_t ixef = b.Begin("ixef");
  b.U16(1);
  b.U32(uint32_t(list));
  b.U16(kind);
  b.End();
  b.extraSlots.push_back({BMX_SLOT_EMBEDDED, ixef});
  b.Finish({page});
  return b.bytes;
}

// A 1-bit bitmap file with a black and a white entry is a one-bit image
// (white first: its pixels inverted so that 1 stays white); any other
// pair keeps its palette.
TEST(BmxReader, OneBitBitmapFileImagesByPalette) {
  // Palette bytes are in the order blue, green, red, so 0,0,255 is red. The pair of red and white
  // comes out as another bitmap type with its entries unchanged, while inverting for white first
  // turns row 0110 into 1001 and 1010 into 0101.
  const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255}, red[3] = {0, 0, 255};
  struct Case {
    const uint8_t* first;
    const uint8_t* second;
    std::string expected;
  } cases[] = {
      {black, white, "Bitmap 6 4x2 rows 0110 1010"},
      {white, black, "Bitmap 6 4x2 rows 1001 0101"},
      {red, white, "Bitmap 10 4x2 rows 0110 1010 (0,0,255) (255,255,255)"},
  };
  for (const Case& c : cases) {
    ImageRecorder rec;
    auto calls = PlayAll(OneBitImageFile(c.first, c.second), &rec);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], c.expected);
  }
}

// An item of table 8 holding a bitmap file (kind 9) plays as the picture
// and, named as the linked file, as a temporary file of its bytes.
class BmxReaderFiles : public tempenv::TempEnv {
 protected:
  // Temporary files need the test environment first and TmpInit second; TearDown undoes them in
  // reverse.
  void SetUp() override {
    tempenv::TempEnv::SetUp();
    ASSERT_TRUE(TmpInit());
  }
  void TearDown() override {
    TmpExit();
    tempenv::TempEnv::TearDown();
  }
};

TEST_F(BmxReaderFiles, BitmapFileItemIsAPictureAndALinkedFile) {
  const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
  ImageRecorder rec;
  // Image and file both name item 1, so a single call brings the picture and a temporary file. Its
  // 70 bytes beginning with "BM" show that the file is the embedded data as it was stored. The
  // second play names the file alone, and the image is then null.
  auto calls = PlayAll(OneBitImageFile(black, white, BMX_KIND_BM, 1, 1), &rec);
  EXPECT_EQ(calls, (std::vector<std::string>{"BeginPage", "File 70 BM", "Bitmap 6 4x2 rows 0110 1010", "EndPage"}));
  ImageRecorder linked;
  calls = PlayAll(OneBitImageFile(black, white, BMX_KIND_BM, 0, 1), &linked);
  EXPECT_EQ(calls, (std::vector<std::string>{"BeginPage", "File 70 BM", "Bitmap none", "EndPage"}));
}

// A drawing held by a temporary entry, drawn into a rectangle: the
// header box (or the extent) mapped onto it around the page, the entry as
// the source key.
class BlockRecorder : public Recorder {
 public:
  // Logs the source box and the two corner points of the target it is mapped to, so both ends of
  // the mapping show in one text.
  int32_t PushMappingMode(const RECT* w, const POINT* c) override {
    Log("Map " + std::to_string(w->left) + "," + std::to_string(w->top) + "," + std::to_string(w->right) + "," +
        std::to_string(w->bottom) + " to " + std::to_string(c[0].x) + "," + std::to_string(c[0].y) + " " +
        std::to_string(c[1].x) + "," + std::to_string(c[1].y));
    return 0;
  }
  // Hands out 5, an arbitrary index, so that the log can show whether EndSource receives the very
  // index that BeginSource gave.
  int32_t BeginSource(uintptr_t key, int32_t* index) override {
    Log("Source " + std::to_string(key));
    *index = 5;
    return 0;
  }
  int32_t EndSource(int32_t index) override {
    Log("EndSource " + std::to_string(index));
    return 0;
  }
};

TEST_F(BmxReaderFiles, DrawBlockMapsTheFileOntoTheRectangle) {
  BmxBuild b(4, false);
  b.Header();
  b.SetHeaderBounds(0, 100, 200, 0);
  int32_t page = b.Begin("page");
  b.BeginPage(1, 0, 0, 100, 200, 0);
  b.PolyCurve({{1, 2}});
  b.Simple(BMX_END_PAGE);
  b.End();
  int32_t xtnt = b.Begin("xtnt");
  // The extent is smaller than the header box by 10 on each side, which lets the two draw
  // functions below be told apart by the box they map.
  for (uint32_t v : {10u, 90u, 190u, 10u}) b.U32(v);
  b.End();
  b.extraSlots.push_back({BMX_SLOT_EXTENT, xtnt});
  b.Finish({page});
  TmpId file = TmpCreateFromBuffer(b.bytes.data(), static_cast<LONG>(b.bytes.size()));
  ASSERT_NE(file, 0u);
  RECT target{1000, 2000, 3000, 1500};
  BlockRecorder rec;
  EXPECT_EQ(BmxDrawBlockOnDevice(file, 1, &target, &rec), 0);
  std::string key = std::to_string(file);
  // The calls nest: the mapping is pushed first and popped last, the source opens and closes
  // inside it, and the page plays inside the source. The key of the source is the number of the
  // temporary file.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"Map 0,100,200,0 to 1000,2000 3000,1500", "Source " + key,
                                                 "BeginPage", "Path 1,2", "EndPage", "EndSource 5", "PopMapping"}));
  BlockRecorder byExtent;
  EXPECT_EQ(BmxDrawBlockExtentOnDevice(file, 1, &target, &byExtent), 0);
  ASSERT_FALSE(byExtent.calls.empty());
  EXPECT_EQ(byExtent.calls[0], "Map 10,90,190,10 to 1000,2000 3000,1500");
  // A file of 0, a null rectangle and a null device are each refused with 100, the same answer a
  // null reader gets from the play functions.
  EXPECT_EQ(BmxDrawBlockOnDevice(0, 1, &target, &rec), 100);
  EXPECT_EQ(BmxDrawBlockOnDevice(file, 1, nullptr, &rec), 100);
  EXPECT_EQ(BmxDrawBlockOnDevice(file, 1, &target, nullptr), 100);
  TmpFree(file);
}

}  // namespace

#include "udxutils/udxtextrec.h"

namespace {

// Logs the text-stream calls in a short form. For a paragraph this includes fields that the
// fixture does not write, so the expected text also fixes their defaults: spacing kind and values
// of 0 and a first drop-cap value of 6.
class StreamRecorder : public Recorder {
 public:
  int32_t TextFrame(const UdxTextFrameRecord* f, int32_t x, int32_t y, const XfMatrix*) override {
    Log("Frame " + std::to_string(f->columnCount) + " at " + std::to_string(x) + "," + std::to_string(y));
    return 0;
  }
  int32_t BeginParagraph(const UdxParagraph* p) override {
    Log("Paragraph tabs" + std::to_string(p->tabCount) + " kind" + std::to_string(p->spacingKind) + " " +
        std::to_string(p->spacing[0]) + " " + std::to_string(p->spacing[2]) + " " + std::to_string(p->spacing[6]) +
        " drop" + std::to_string(p->dropCapValues[0]));
    return 0;
  }
  int32_t Characters(int32_t count, const uint16_t*, const uint32_t* codes) override {
    Log("Characters " + std::to_string(count) + " " + std::to_string(count ? codes[count - 1] : 0));
    return 0;
  }
};

// A frame of more than eight columns, a paragraph of more than 64 tabs and
// characters that the instruction cannot hold are refused; the play goes
// on after them.
TEST(BmxReader, TextStreamRecordsBeyondTheirLimitsAreRefused) {
  auto bytes = OnePage(4, false, [](BmxBuild& b) {
    // Each limit is tried at its last accepted value and at the next one: 8 and 9 columns here, 64
    // and 65 tabs below. Only the first of each pair may be logged, which also shows that a
    // refusal does not stop what follows.
    for (int columns : {8, 9}) {
      b.Ins(BMX_TEXT_FRAME);
      b.Tag(1);
      b.U16(static_cast<uint32_t>(columns));
      for (int i = 0; i < columns; ++i) {
        b.C(i);
        b.C(-i);
      }
      b.TagEnd();
      b.Tag(2);
      b.C(5);
      b.C(6);
      b.U16(BMX_XF_IDENTITY);
      b.TagEnd();
      b.ListEnd();
      b.InsEnd();
    }
    for (int tabs : {64, 65}) {
      b.Ins(BMX_BEGIN_PARAGRAPH);
      b.Tag(6);
      b.U16(static_cast<uint32_t>(tabs));
      for (int i = 0; i < tabs; ++i) {
        b.C(i);
        b.U8(1);
      }
      b.TagEnd();
      b.ListEnd();
      b.InsEnd();
    }
    // The bytes after the count are the same both times. Two characters fit in them and the last
    // code is 'y', 121; a count of 3 asks for more than the instruction holds, so no call is made
    // for it.
    for (uint32_t count : {2u, 3u}) {
      b.Ins(BMX_CHARACTERS);
      b.Tag(1);
      b.U32(count);
      b.U16(0);
      b.U16(0);
      b.U16('x');
      b.U16('y');
      b.TagEnd();
      b.ListEnd();
      b.InsEnd();
    }
  });
  StreamRecorder rec;
  EXPECT_EQ(PlayAll(bytes, &rec),
            (std::vector<std::string>{"BeginPage", "Frame 8 at 5,6", "Paragraph tabs64 kind0 0 0 0 drop6",
                                      "Characters 2 121", "EndPage"}));
}

}  // namespace
