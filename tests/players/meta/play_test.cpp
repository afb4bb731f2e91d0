// The metafile front ends: files told apart by their content, the placeable
// form through a temporary copy that goes away, short and broken files,
// progress and cancel, the memory forms against the file forms, malformed
// record sizes in blocks, the callbacks, and the filter host's slot.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

#include "filters/fltapi.h"
#include "filters/fltinternal.h"
#include "filters/fltmanager.h"
#include "metarecorder.h"
#include "players/metaplay.h"
#include "tests/suite/runtime/tempenv.h"

using namespace metatest;

namespace {

// Top 1000 above bottom 0: the target's y axis points up, so logical y = 20 is drawn at 980.
const RECT kTarget{0, 1000, 1000, 0};

std::string Join(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Names in a folder (without "." and "..").
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    // The order is readdir's and is not sorted; callers compare two listings of a folder that is
    // meant to be unchanged in between.
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// Linux lists the process's descriptors here. The count includes the one opendir holds while
// listing, the same in each call, so two counts can be compared.
int OpenDescriptors() { return static_cast<int>(Listing("/proc/self/fd").size()); }

// A placeable header before a Windows metafile image: key, handle, box
// (0, 0, 1000, 500) at 1000 units per inch, reserved, checksum.
Bytes Placeable(const Bytes& wmf) {
  // Handle, left, top, reserved words and checksum stay 0. The checksum is not computed, so the
  // tests that expect such a file to play rely on the player accepting it.
  Bytes b(22, 0);
  Put32(b, 0, 0x9AC6CDD7u);
  Put16(b, 10, 1000);
  Put16(b, 12, 500);
  Put16(b, 14, 1000);
  b.insert(b.end(), wmf.begin(), wmf.end());
  return b;
}

// Parameters are stored last to first, so the rectangle reads bottom, right, top, left. Each
// record draws one path, hence the 4 lines the tests expect. Their sizes are 7, 10, 7 and 8 words,
// which with the 9-word header and the 3-word end record make 44.
const std::vector<Wmr> kWmfRecords = {
    {0x041B, {40, 30, 20, 10}},                      // rectangle
    {0x0324, {3, 10, 20, 30, 20, 30, 40}},           // polygon
    {0x0418, {100, 100, 0, 0}},                      // ellipse
    {0x0325, {2, 0, 0, 10, 10}},                     // polyline
};
// The same four shapes in 32-bit fields. Polygon and polyline begin with a bounds box of four
// zeros, then the point count, then x, y pairs.
const std::vector<Emr> kEmfRecords = {
    {43, {10, 20, 30, 40}},
    {3, {0, 0, 0, 0, 3, 10, 20, 30, 20, 30, 40}},
    {42, {0, 0, 100, 100}},
    {4, {0, 0, 0, 0, 2, 0, 0, 10, 10}},
};

// Globals, because the progress hook is a plain function that gets nothing but the percentage;
// SetUp resets them for each test.
std::vector<LONG> gReports;
LONG gCancelAt = -1;
// Answering false cancels. gCancelAt counts reports from 1, and a negative value never cancels:
// with 2, the first report finds 1 < 2 and goes on, the second finds 2 < 2 and stops.
BOOL RecordProgress(LONG percent) {
  gReports.push_back(percent);
  return gCancelAt < 0 || static_cast<LONG>(gReports.size()) < gCancelAt;
}

class MetaPlay : public tempenv::TempEnv {
 protected:
  void SetUp() override {
    tempenv::TempEnv::SetUp();
    ASSERT_TRUE(TmpInit());
    gReports.clear();
    gCancelAt = -1;
    gMetaProgressHooks.setPos = RecordProgress;
  }
  void TearDown() override {
    gMetaProgressHooks = MetaProgressHooks{};
    // Reset here rather than in the test that connects the slot, so an ASSERT that ends that test
    // early cannot leave the hook set for the next one.
    gFltServiceHooks = FltServiceHooks{};
    TmpExit();
    tempenv::TempEnv::TearDown();
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = files_.file(name);
    testsupport::WriteFileBytes(path, AsString(bytes));
    return path;
  }
  // Plays on a device of its own that is gone when the function returns, so the recording is
  // copied out and replaces what the caller's list held. The tests expect 0 for a finished
  // playback, 1 for a cancelled one and 2 for a file that is missing, unknown or malformed.
  int32_t PlayFile(const std::string& path, Lines* lines, int32_t keepAspect = 0) {
    CallbackTarget t;
    const int32_t r = MetaPlayFile(t.h, path.c_str(), &kTarget, keepAspect);
    *lines = t.rec.lines;
    return r;
  }
  testsupport::ScratchDir files_;
};

TEST_F(MetaPlay, PlaceableFilePlaysAsThePlainOneThroughATemporaryCopy) {
  const Bytes wmf = WmfImage(kWmfRecords);
  Lines plain, placeable;
  ASSERT_EQ(PlayFile(Write("plain.wmf", wmf), &plain), 0);
  EXPECT_EQ(plain.size(), 4u);
  const auto before = Listing(private_);
  EXPECT_EQ(PlayFile(Write("placeable.wmf", Placeable(wmf)), &placeable), 0);
  // The placeable header's 1000 x 500 box must not change the mapping, so the calls equal the
  // plain file's.
  EXPECT_EQ(Join(placeable), Join(plain));
  EXPECT_EQ(Listing(private_), before);
  EXPECT_EQ(gWmfProgress.total, 0);
}

TEST_F(MetaPlay, ShortFilesGiveTwoWithoutDrawingAndAreClosed) {
  const Bytes wmf = WmfImage(kWmfRecords);
  const Bytes placeable = Placeable(wmf);
  // The cut lengths fall inside a header: 10 of the 18 bytes of a plain header, and 30 bytes that
  // hold the 22 of the placeable header and 8 of the plain one.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"three bytes", Bytes{1, 0, 9}},
      {"plain header cut short", Bytes(wmf.begin(), wmf.begin() + 10)},
      {"placeable header cut short", Bytes(placeable.begin(), placeable.begin() + 30)},
      {"not a metafile", Bytes(40, 'x')},
      {"a header of another type", [] {
         Bytes b = WmfImage({});
         Put16(b, 0, 7);
         return b;
       }()},
  };
  const int open = OpenDescriptors();
  const auto before = Listing(private_);
  for (const Case& c : cases) {
    Lines lines;
    EXPECT_EQ(PlayFile(Write("short.wmf", c.bytes), &lines), 2) << c.what;
    EXPECT_TRUE(lines.empty()) << c.what;
    EXPECT_EQ(OpenDescriptors(), open) << c.what;
  }
  Lines lines;
  EXPECT_EQ(PlayFile(files_.file("missing.wmf"), &lines), 2);
  EXPECT_EQ(Listing(private_), before);
}

TEST_F(MetaPlay, EnhancedMetafilesAreKnownWhateverTheirName) {
  const Bytes emf = EmfImage(kEmfRecords);
  Lines asEmf, asWmf, asText;
  ASSERT_EQ(PlayFile(Write("a.emf", emf), &asEmf), 0);
  // Makes sure there are calls to compare; three empty recordings would be equal too.
  EXPECT_EQ(asEmf.size(), 4u);
  EXPECT_EQ(PlayFile(Write("a.wmf", emf), &asWmf), 0);
  EXPECT_EQ(PlayFile(Write("a.txt", emf), &asText), 0);
  EXPECT_EQ(Join(asWmf), Join(asEmf));
  EXPECT_EQ(Join(asText), Join(asEmf));
  // EMF progress counts bytes: every record reports, the last at 100.
  EXPECT_FALSE(gReports.empty());
  EXPECT_EQ(gReports.back(), 100);
}

TEST_F(MetaPlay, ProgressReportsThePercentageAndACancelStops) {
  const Bytes wmf = WmfImage(kWmfRecords);
  const std::string path = Write("p.wmf", wmf);
  Lines lines;
  ASSERT_EQ(PlayFile(path, &lines), 0);
  // Header words do not count; the end record brings done to total - 9.
  ASSERT_EQ(gReports.size(), 5u);
  // Of the 44 words in the file, the records end at 7, 17, 24, 32 and 35 once the header is left
  // out, which gives 15, 38, 54, 72 and 79 percent.
  for (size_t i = 1; i < gReports.size(); ++i) EXPECT_GT(gReports[i], gReports[i - 1]);
  EXPECT_LE(gReports.back(), 100);

  // The second report answers "cancelled": two records drawn, result 1.
  gReports.clear();
  gCancelAt = 2;
  ASSERT_EQ(PlayFile(path, &lines), 1);
  // A report follows the drawing of its record, so the record whose report cancels is still among
  // the lines.
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(gReports.size(), 2u);
}

// The size in the header is the divisor of the percentage. When it is 0 there is no percentage to
// give, so the hook must not be called and cannot cancel.
TEST_F(MetaPlay, ATotalOfZeroNeverReportsAndRunsToTheEnd) {
  Bytes wmf = WmfImage(kWmfRecords);
  Put32(wmf, 6, 0);  // mtSize 0
  gCancelAt = 1;     // any report would cancel
  Lines lines;
  ASSERT_EQ(PlayFile(Write("z.wmf", wmf), &lines), 0);
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_TRUE(gReports.empty());
}

TEST_F(MetaPlay, PercentagesOfLargeMetafilesDoNotOverflow) {
  // One ignored record of 22,000,000 words: done x 100 is past 2^31.
  const uint32_t words = 22000000;
  Bytes wmf = WmfImage({});
  Bytes big(static_cast<size_t>(words) * 2, 0);
  Put32(big, 0, words);
  Put16(big, 4, 0x0626);  // META_ESCAPE
  // The big record goes between the 18-byte header and the end record. The header's size was
  // computed without it and has to be written again.
  wmf.insert(wmf.begin() + 18, big.begin(), big.end());
  Put32(wmf, 6, static_cast<uint32_t>(wmf.size() / 2));
  HGLOBAL block = Block(wmf);
  CallbackTarget t;
  EXPECT_EQ(WmfPlayMemory(t.h, block, &kTarget, 0), 0);
  GlobalFree(block);
  ASSERT_EQ(gReports.size(), 2u);
  // 22,000,000 x 100 / 22,000,012 is just under 100 and is cut to 99.
  EXPECT_EQ(gReports[0], 99);
  EXPECT_EQ(gReports[1], 99);  // the end record: total minus the 9 header words
}

TEST_F(MetaPlay, MemoryFormsWalkTheRecordsOfTheFileForms) {
  const Bytes wmf = WmfImage(kWmfRecords), emf = EmfImage(kEmfRecords);
  Lines fromWmfFile, fromEmfFile, fromPlaceableFile;
  ASSERT_EQ(PlayFile(Write("m.wmf", wmf), &fromWmfFile), 0);
  ASSERT_EQ(PlayFile(Write("m.emf", emf), &fromEmfFile), 0);
  ASSERT_EQ(PlayFile(Write("p.wmf", Placeable(wmf)), &fromPlaceableFile), 0);
  struct Case {
    Bytes bytes;
    bool enhanced;
    const Lines* expected;
  } cases[] = {{wmf, false, &fromWmfFile}, {Placeable(wmf), false, &fromPlaceableFile}, {emf, true, &fromEmfFile}};
  for (const Case& c : cases) {
    HGLOBAL block = Block(c.bytes);
    CallbackTarget t;
    EXPECT_EQ(c.enhanced ? EmfPlayMemory(t.h, block, &kTarget, 0) : WmfPlayMemory(t.h, block, &kTarget, 0), 0);
    EXPECT_EQ(Join(t.rec.lines), Join(*c.expected));
    EXPECT_EQ(c.enhanced ? gEmfProgress.total : gWmfProgress.total, 0);
    // The block wrappers: keep-aspect 0, always 1.
    CallbackTarget u;
    // The wrappers' answer tells nothing about success, so the comparison of the lines is the real
    // check here.
    EXPECT_EQ(c.enhanced ? EmfPlayMemoryBlock(u.h, block, 0, 1000, 1000, 0)
                         : WmfPlayMemoryBlock(u.h, block, 0, 1000, 1000, 0),
              1);
    EXPECT_EQ(Join(u.rec.lines), Join(*c.expected));
    GlobalFree(block);
  }
}

TEST_F(MetaPlay, MalformedSizesInBlocksStopWithTwo) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool enhanced;
    // Lines recorded before the stop. The rows with 0 are cut inside the header and are not tried
    // as files below.
    size_t drawn;
  };
  // In each damaged image the polygon, the second record, gets the bad size. The rectangle before
  // it is still drawn, so one line is expected. A walk that accepted a size of 0 would stay on the
  // same record for ever.
  Bytes wmfZero = WmfImage(kWmfRecords);
  Put32(wmfZero, 18 + 14, 0);  // the polygon's size (after the 7-word rectangle)
  Bytes wmfPast = WmfImage(kWmfRecords);
  Put32(wmfPast, 18 + 14, 100000);
  Bytes emfZero = EmfImage(kEmfRecords);
  Put32(emfZero, 108 + 24 + 4, 0);  // the polygon's size (after the 24-byte rectangle)
  Bytes emfPast = EmfImage(kEmfRecords);
  Put32(emfPast, 108 + 24 + 4, 4000);
  Bytes emfOdd = EmfImage(kEmfRecords);
  // EMF records consist of whole 32-bit words, so a size has to be a multiple of 4, and 10 is not.
  Put32(emfOdd, 108 + 24 + 4, 10);
  const Case cases[] = {
      {"WMF size 0", wmfZero, false, 1},     {"WMF size past the block", wmfPast, false, 1},
      {"EMF size 0", emfZero, true, 1},      {"EMF size past the block", emfPast, true, 1},
      {"EMF size not whole words", emfOdd, true, 1},
      {"WMF block shorter than its header", Bytes(wmfZero.begin(), wmfZero.begin() + 12), false, 0},
      {"EMF block shorter than its header", Bytes(emfZero.begin(), emfZero.begin() + 60), true, 0},
  };
  for (const Case& c : cases) {
    HGLOBAL block = Block(c.bytes);
    CallbackTarget t;
    EXPECT_EQ(c.enhanced ? EmfPlayMemory(t.h, block, &kTarget, 0) : WmfPlayMemory(t.h, block, &kTarget, 0), 2)
        << c.what;
    EXPECT_EQ(t.rec.lines.size(), c.drawn) << c.what;
    GlobalFree(block);
    // The handle form refuses the same record: 2 after the same drawing.
    if (c.drawn) {
      CallbackTarget u;
      Lines lines;
      EXPECT_EQ(PlayFile(Write(c.enhanced ? "bad.emf" : "bad.wmf", c.bytes), &lines), 2) << c.what;
      EXPECT_EQ(lines.size(), c.drawn) << c.what;
    }
  }
}

TEST_F(MetaPlay, AZeroPointPathNeverReachesTheDevice) {
  CallbackTarget t;
  FillRecord fill{};
  OutlineRecord outline{};
  const RECT bounds{0, 0, 0, 0};
  // If either call reached the device, OnPath would add a line even without points.
  EXPECT_EQ(WmfPathCallback(t.h, 0, nullptr, nullptr, &fill, &outline, 0, &bounds), 0);
  EXPECT_EQ(EmfPathCallback(t.h, 0, nullptr, nullptr, &fill, &outline, 0, &bounds), 0);
  EXPECT_TRUE(t.rec.lines.empty());
}

TEST_F(MetaPlay, ARefusedBitmapStopsWithFour) {
  const Bytes dib = Dib24(2, 2);
  // The raster operation 0x00CC0020 as two words, source height and width 2, source y and x 0,
  // then a 100 x 100 box at (0, 0). The rectangle after it must not be drawn.
  const Bytes wmf = WmfImage({{0x0B41, {0x0020, 0x00CC, 2, 2, 0, 0, 100, 100, 0, 0}, dib}, {0x041B, {40, 30, 20, 10}}});
  HMETAFILE h = SetMetaFileBitsEx(static_cast<UINT>(wmf.size()), wmf.data());
  CallbackTarget t;
  t.rec.bitmapAnswer = 5;
  EXPECT_EQ(WmfPlayHandle(t.h, h, &kTarget, 0), 1);  // the handle player reports the stop
  // This is the bitmap's own line, which OnBitmap stores before it gives the refusing answer.
  EXPECT_EQ(t.rec.lines.size(), 1u);
  DeleteMetaFile(h);
}

TEST_F(MetaPlay, KeepAspectScalesBothAxesByTheSmallerFactor) {
  // A window of 100 x 100 into a target of 1000 x 500.
  const Bytes wmf = WmfImage({{0x020C, {100, 100}}, {0x041B, {100, 100, 0, 0}}});
  const RECT wide{0, 500, 1000, 0};
  Lines lines;
  for (int keep = 0; keep < 2; ++keep) {
    CallbackTarget t;
    HGLOBAL block = Block(wmf);
    WmfPlayMemory(t.h, block, &wide, keep);
    GlobalFree(block);
    lines.push_back(t.rec.lines.at(0));
  }
  // Without keep-aspect x is scaled by 10 and y by 5, so the corner (100, 100) lands on (1000, 0).
  EXPECT_NE(lines[0].find("1000,0/44"), std::string::npos) << lines[0];
  // With it both axes use the smaller factor 5, and the same corner lands on (500, 0).
  EXPECT_NE(lines[1].find("500,0/44"), std::string::npos) << lines[1];
}

// The filter host's slot 7 reaches the player once the hook is connected
// as the program's start-up does.
TEST_F(MetaPlay, TheFilterHostSlotPlaysFiles) {
  // The slot can be read only after the tables are built; FreeHostTables at the end of the test
  // pairs with this call.
  ASSERT_EQ(flt::BuildHostTables(), 1);
  typedef int32_t (*Slot)(void* device, const char* fileName, const void* options);
  Slot slot = reinterpret_cast<Slot>(FltGetHostTable()->slot[7]);
  ASSERT_NE(slot, nullptr);
  const std::string wmf = Write("f.wmf", Placeable(WmfImage(kWmfRecords)));
  const std::string emf = Write("f.emf", EmfImage(kEmfRecords));
  {
    CallbackTarget t;
    EXPECT_EQ(slot(t.h, wmf.c_str(), nullptr), 0);  // unconnected: nothing played
    EXPECT_TRUE(t.rec.lines.empty());
  }
  // From here the slot answers 1 for a file that played and 0 for one that did not, the reverse of
  // MetaPlayFile, where 0 is success.
  gFltServiceHooks.metaPlayFile = MetaPlayFileForFilter;
  for (const std::string& path : {wmf, emf}) {
    CallbackTarget t;
    EXPECT_EQ(slot(t.h, path.c_str(), nullptr), 1) << path;
    // Only the number of calls is checked, since without options the test names no target to
    // compare against.
    EXPECT_EQ(t.rec.lines.size(), 4u) << path;
  }
  // With options: the target and keep-aspect given.
  MetaPlayOptions options{kTarget, 0};
  Lines direct;
  ASSERT_EQ(PlayFile(emf, &direct), 0);
  {
    CallbackTarget t;
    EXPECT_EQ(slot(t.h, emf.c_str(), &options), 1);
    EXPECT_EQ(Join(t.rec.lines), Join(direct));
  }
  {
    CallbackTarget t;
    EXPECT_EQ(slot(t.h, files_.file("none.wmf").c_str(), nullptr), 0);
  }
  flt::FreeHostTables();
}

}  // namespace
