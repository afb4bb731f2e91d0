// Display palettes through the raster engine's palette entries, chunks
// written into colour-profile files, and the colour manager's exit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "color/clrdevice.h"
#include "color/clrxstate.h"
#include "color/palctx.h"
#include "platform/mmio/mmio.h"
#include "platform/user/winuser.h"
#include "tests/color/cms/cmstest.h"

namespace {

// A stand-in for the raster engine's standard palettes: a few known colours,
// with the calls recorded.
struct RasterPaletteRecorder {
  static inline std::vector<int> kinds;
  static inline int freed = 0;
  static inline std::vector<HPALETTE> displayPalettes;
  static inline int stock = 0;

  static void* Create(int kind) {
    kinds.push_back(kind);
    return &stock;
  }
  static void Free(void* palette) {
    if (palette == &stock) ++freed;
  }
  static int Colours(void* palette, PALETTEENTRY* out, int max) {
    if (palette != &stock) return 0;
    const BYTE c[4][3] = {{0, 0, 0}, {255, 255, 255}, {200, 10, 20}, {30, 40, 250}};
    int n = max < 4 ? max : 4;
    for (int i = 0; i < n; ++i) out[i] = PALETTEENTRY{c[i][0], c[i][1], c[i][2], 0};
    return n;
  }
  static void SetDisplayPalette(void*, HPALETTE palette) { displayPalettes.push_back(palette); }
};

// A context for the length of a block, with a display record the raster
// hooks are told about.
struct ScopedContext {
  PaletteContext* c = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
  int display = 0;
  ScopedContext() {
    if (c) c->displayRecord = &display;
  }
  ~ScopedContext() {
    if (c) PalCloseContext(c);
  }
};

class PaletteTest : public CmsTest {
 protected:
  void SetUp() override {
    CmsTest::SetUp();
    RasterPaletteRecorder::kinds.clear();
    RasterPaletteRecorder::freed = 0;
    RasterPaletteRecorder::displayPalettes.clear();
    ClrRasterHooks hooks{};
    hooks.createPalette = RasterPaletteRecorder::Create;
    hooks.freePalette = RasterPaletteRecorder::Free;
    hooks.paletteColours = RasterPaletteRecorder::Colours;
    hooks.setDisplayPalette = RasterPaletteRecorder::SetDisplayPalette;
    ClrSetRasterHooks(&hooks);
  }
  void TearDown() override {
    ClrRasterHooks none{};
    ClrSetRasterHooks(&none);
    ClrDeleteDisplayPalettes();
    GdiSetScreenFormat(1024, 768, 32);
    CmsTest::TearDown();
  }
  static void Screen(int bits) {
    GdiSetScreenFormat(64, 64, bits);
    ClrDeleteDisplayPalettes();  // forgets the screen depth too
  }
};

TEST_F(PaletteTest, PaletteScreenRealisesTheRasterPalette) {
  struct Case {
    int bits;
    int kind;
  } cases[] = {{8, 5}, {4, 6}};
  for (const Case& k : cases) {
    Screen(k.bits);
    RasterPaletteRecorder::kinds.clear();
    RasterPaletteRecorder::displayPalettes.clear();
    ScopedContext sc;
    PaletteContext* c = sc.c;
    ASSERT_NE(c, nullptr);
    PalRealize(c, nullptr);
    HPALETTE p = PalGetLogicalPalette(c);
    ASSERT_NE(p, nullptr) << k.bits;
    ASSERT_EQ(RasterPaletteRecorder::kinds, std::vector<int>{k.kind});
    EXPECT_GE(RasterPaletteRecorder::freed, 1);  // the raster palette is not kept
    PALETTEENTRY e[8] = {};
    ASSERT_EQ(GetPaletteEntries(p, 0, 8, e), 4u);
    EXPECT_EQ(e[2].peRed, 200);
    EXPECT_EQ(e[3].peBlue, 250);
    ASSERT_FALSE(RasterPaletteRecorder::displayPalettes.empty());
    EXPECT_EQ(RasterPaletteRecorder::displayPalettes.back(), p);
    // Realised again: the same palette, nothing made anew.
    PalRealize(c, nullptr);
    EXPECT_EQ(PalGetLogicalPalette(c), p);
    EXPECT_EQ(RasterPaletteRecorder::kinds.size(), 1u);
    // Another context on the same screen shares the display palette.
    ScopedContext sd;
    PaletteContext* d = sd.c;
    ASSERT_NE(d, nullptr);
    PalRealize(d, nullptr);
    EXPECT_EQ(PalGetLogicalPalette(d), p);
    EXPECT_EQ(PalUnrealize(c), p);
    EXPECT_EQ(PalGetLogicalPalette(c), nullptr);
    EXPECT_EQ(RasterPaletteRecorder::displayPalettes.back(), nullptr);
  }
}

TEST_F(PaletteTest, TrueColourScreenOrNoRasterPaletteGivesNone) {
  Screen(32);
  ScopedContext sc;
  PaletteContext* c = sc.c;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PalRealize(c, nullptr), 0u);
  EXPECT_EQ(PalGetLogicalPalette(c), nullptr);
  EXPECT_TRUE(RasterPaletteRecorder::kinds.empty());
  PalUnrealize(c);
  // A palette screen without the raster engine's palettes: none either.
  ClrRasterHooks none{};
  ClrSetRasterHooks(&none);
  Screen(8);
  EXPECT_EQ(PalRealize(c, nullptr), 0u);
  EXPECT_EQ(PalGetLogicalPalette(c), nullptr);
}

// --- Chunks written into colour-profile files ------------------------------------

std::string ReadAll(const std::string& path) { return testsupport::ReadFileBytes(path); }

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= (uint32_t)(uint8_t)s[at + i] << (8 * i);
  return v;
}

TEST_F(PaletteTest, WrittenChunkExtractsAsWrittenAndGrowsTheForm) {
  UseProfileFile({{14800, Description(0, 0, 0, 0)}});
  std::string path = folder() + "current.ccp";
  std::string source = dir().file("link.icc");
  // Odd length and more than one copy block.
  std::string bytes;
  for (int i = 0; i < 70001; ++i) bytes.push_back((char)(i * 7 + 3));
  testsupport::WriteFileBytes(source, bytes);
  void* file = nullptr;
  BOOL readOnly = TRUE;
  ASSERT_EQ(ClrProfOpenFile(path.c_str(), &file, &readOnly), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(readOnly);
  EXPECT_FALSE(ClrProfHasChunk(file, 14811));
  ASSERT_EQ(ClrProfWriteChunk(file, 14811, source.c_str()), 0);
  EXPECT_EQ(ClrProfWriteChunk(file, 14812, dir().file("missing").c_str()), -2);
  EXPECT_TRUE(ClrProfHasChunk(file, 14811));
  std::string out = dir().file("out.icc");
  ASSERT_EQ(ClrProfExtractChunk(file, 14811, out.c_str()), 0);
  EXPECT_EQ(ReadAll(out), bytes);
  // The description before it is untouched.
  BYTE d[kClrDescriptionBytes];
  EXPECT_EQ(ClrProfReadDescription(file, d), 0);
  ClrProfCloseFile(file);
  std::string whole = ReadAll(path);
  EXPECT_EQ(Le32(whole, 4), whole.size() - 8);  // the form's size takes the chunk and its pad byte in
  EXPECT_EQ(whole.size() % 2, 0u);
  // A second chunk after it, through a file opened anew.
  ASSERT_EQ(ClrProfOpenFile(path.c_str(), &file, &readOnly), 0);
  testsupport::WriteFileBytes(source, "abc");
  ASSERT_EQ(ClrProfWriteChunk(file, 14812, source.c_str()), 0);
  ASSERT_EQ(ClrProfExtractChunk(file, 14811, dir().file("again.icc").c_str()), 0);
  EXPECT_EQ(ReadAll(dir().file("again.icc")), bytes);
  ASSERT_EQ(ClrProfExtractChunk(file, 14812, dir().file("small.icc").c_str()), 0);
  EXPECT_EQ(ReadAll(dir().file("small.icc")), "abc");
  ClrProfCloseFile(file);
  EXPECT_EQ(ClrProfWriteChunk(nullptr, 14811, source.c_str()), -6);
}

TEST_F(PaletteTest, ReadOnlyProfileFileRefusesTheChunk) {
  UseProfileFile({{14800, Description(0, 0, 0, 0)}});
  std::string path = folder() + "current.ccp";
  std::string before = ReadAll(path);
  std::string source = dir().file("x.icc");
  testsupport::WriteFileBytes(source, "data");
  // A file the open could only have for reading.
  HMMIO file = mmioOpenA((LPSTR)path.c_str(), nullptr, MMIO_READ);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ClrProfWriteChunk(file, 14811, source.c_str()), -6);
  ClrProfCloseFile(file);
  EXPECT_EQ(ReadAll(path), before);
}

// --- The colour manager ------------------------------------------------------------

// A zombie keeps its /proc entry until someone waits for it.
bool Gone(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    struct stat st;
    if (stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(PaletteTest, TheManagersExitLeavesNoZombie) {
  std::string script = dir().file("manager.sh");
  std::string pidFile = dir().file("pid");
  testsupport::WriteFileBytes(script, "#!/bin/sh\necho $$ > '" + pidFile + "'\n");
  chmod(script.c_str(), 0700);
  SetIni(14622, 14656, script);
  HeadlessClearMessageBoxes();
  ASSERT_TRUE(ClrCmsStartManager(nullptr, TRUE));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  std::string text;
  for (int i = 0; i < 500 && text.empty(); ++i) {
    text = ReadAll(pidFile);
    if (text.empty() || text.back() != '\n') {
      text.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ASSERT_FALSE(text.empty());
  pid_t pid = (pid_t)std::stol(text);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(Gone(pid));
}

}  // namespace
