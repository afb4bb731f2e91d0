/*
 * Drives the appserv calls without a display: locale numbers read from resource texts, an option
 * inverted by the Alt key, preview scales, the colour chooser, the choice of picture path and the
 * copying of a picture into an offscreen port. The fixture makes the test resource library the
 * current module before each test. Chooser, hooks and module are shared state outside the fixture,
 * so teardown clears them again. The colour tests talk to a scripted chooser through globals: a
 * test sets the answer and the choice, calls TbGetColor, then reads back the preset the chooser
 * was given.
 */
#include "mac/appserv.h"

#include <gtest/gtest.h>

#include "mac/files.h"
#include "mac/pictures.h"
#include "mac/resources.h"
#include "platform/mfc/colordlg.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "tests/support/testsupport.h"

namespace {

class AppServTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module_);
  }
  void TearDown() override {
    // Cleared here rather than in the tests, so that a test stopped early by an ASSERT leaves
    // nothing installed. The module is detached before FreeLibrary, so no text lookup can reach an
    // unloaded library.
    CColorDialog::SetRunner(nullptr);
    TbSetAppServHooks(nullptr);
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

TEST_F(AppServTest, LocaleNumbersFromTexts) {
  EXPECT_EQ(TbGetLocaleValue2(), 30);  // text 61446
  EXPECT_EQ(TbGetWordOrder(), 0);      // text 61451
  EXPECT_EQ(TbGetLocaleNumber(1), 0);  // no such text
}

TEST_F(AppServTest, AltInvertsTheOption) {
  EXPECT_EQ(TbOptionWithAlt(), 0);
  HeadlessKeyDown(VK_MENU);
  EXPECT_EQ(TbOptionWithAlt(), 1);
  HeadlessKeyUp(VK_MENU);
  EXPECT_EQ(TbOptionWithAlt(), 0);
}

TEST_F(AppServTest, PreviewScales) {
  struct Case {
    float value;
    // The match is exact: 20.0001 finds no index although 20 is index 1.
    int32_t index;
  } cases[] = {{100.0f, 0}, {20.0f, 1}, {10.0f, 2}, {50.0f, -1}, {20.0001f, -1}};
  for (const Case& c : cases) EXPECT_EQ(TbPreviewScaleIndex(c.value), c.index) << c.value;
  EXPECT_FLOAT_EQ(TbPreviewScaleValue(0), 100.0f);
  EXPECT_FLOAT_EQ(TbPreviewScaleValue(1), 20.0f);
  EXPECT_FLOAT_EQ(TbPreviewScaleValue(2), 10.0f);
  // An index past the three scales reads as the last one, 10.
  EXPECT_FLOAT_EQ(TbPreviewScaleValue(7), 10.0f);
}

COLORREF gPreset = 0;
COLORREF gChoice = 0;
INT_PTR gAnswer = 1;
// Writes the choice even when the answer is a cancel, so the cancel test proves that TbGetColor
// ignores the written colour and goes by the answer.
INT_PTR ScriptedChooser(COLORREF preset, COLORREF* chosen) {
  gPreset = preset;
  *chosen = gChoice;
  return gAnswer;
}

TEST_F(AppServTest, WhiteRoundTripsThroughTheColourChooser) {
  CColorDialog::SetRunner(ScriptedChooser);
  gChoice = RGB(255, 255, 255);
  gAnswer = 1;
  float rgb[3] = {1.0f, 1.0f, 1.0f};
  EXPECT_EQ(TbGetColor(rgb), 1);
  EXPECT_EQ(gPreset, RGB(255, 255, 255));
  for (float c : rgb) EXPECT_EQ(c, 1.0f);
}

TEST_F(AppServTest, ChosenChannelsComeBackAsTheyWerePreset) {
  CColorDialog::SetRunner(ScriptedChooser);
  // A colour that came out of the chooser, confirmed unchanged, stays as
  // it is: the preset is exactly the chosen 8-bit channel.
  const uint8_t channels[] = {0, 1, 127, 128, 254, 255};
  for (uint8_t v : channels) {
    gAnswer = 1;
    gChoice = RGB(v, 0, 255);
    // The first call replaces 0.3 with the chosen channels. The second call presets the chooser
    // from that result, so a gPreset equal to v shows that v went to float and back without loss.
    float rgb[3] = {0.3f, 0.3f, 0.3f};
    TbGetColor(rgb);
    const float first = rgb[0];
    TbGetColor(rgb);
    EXPECT_EQ(GetRValue(gPreset), v);
    EXPECT_EQ(GetBValue(gPreset), 255);
    // Compared exactly, since any rounding drift would add up each time the user confirms an
    // unchanged colour.
    EXPECT_EQ(rgb[0], first) << (int)v;
  }
}

TEST_F(AppServTest, CancelLeavesTheColour) {
  CColorDialog::SetRunner(ScriptedChooser);
  gChoice = RGB(1, 2, 3);
  gAnswer = 2;
  float rgb[3] = {0.5f, 0.25f, 0.75f};
  EXPECT_EQ(TbGetColor(rgb), 2);
  EXPECT_EQ(rgb[0], 0.5f);
  EXPECT_EQ(rgb[2], 0.75f);
  // Without a chooser the request is a cancel too.
  CColorDialog::SetRunner(nullptr);
  EXPECT_EQ(TbGetColor(rgb), 2);
}

struct Map {
  int kind;
};
std::string gOpenedPath;
TEST_F(AppServTest, PictureSourceModeChoosesThePath) {
  TbAppServHooks hooks = {};
  hooks.mapPath = [](void*, char* out, int32_t size) { snprintf(out, (size_t)size, "map.bmp"); };
  // Asked for modes 1 and 2 only; mode 0 takes its path from mapPath. Any mode but 1 gets the
  // environment name here.
  hooks.sourcePath = [](int32_t mode, char* out, int32_t size) {
    snprintf(out, (size_t)size, mode == 1 ? "backdrop.bmp" : "environment.bmp");
  };
  hooks.openMapPicture = [](void*, const char* path) -> Picture {
    gOpenedPath = path;
    return nullptr;
  };
  TbSetAppServHooks(&hooks);
  Map map = {1};
  const struct {
    int32_t mode;
    const char* path;
  } cases[] = {{0, "map.bmp"}, {1, "backdrop.bmp"}, {2, "environment.bmp"}};
  for (const auto& c : cases) {
    TbSetPictureSourceMode(c.mode);
    EXPECT_EQ(TbOpenPictureRelocating(&map, 1), nullptr);
    EXPECT_EQ(gOpenedPath, c.path);
  }
  // The mode outlives the test and the fixture does not reset it, so it is put back by hand.
  TbSetPictureSourceMode(0);
}

TEST_F(AppServTest, RawPictureFilesAreNotRead) {
  testsupport::ScratchDir dir;
  const std::string path = dir.file("a.pct");
  // The file exists and has content, so the null below is not the answer for a missing file.
  testsupport::WriteFileBytes(path, std::string(600, 'x'));
  FileSpec location = {};
  TbFileSpecSetPath(&location, path.c_str());
  EXPECT_EQ(TbReadPictFile(&location), nullptr);
  EXPECT_EQ(TbReadPictFile(nullptr), nullptr);
}

TEST_F(AppServTest, PictureToOffscreenNeedsAPicture) {
  EXPECT_EQ(TbPictureToOffscreen(nullptr, 32), nullptr);
  RECT frame = {0, 0, 8, 6};
  GWorldPtr recorder = nullptr;
  ASSERT_EQ(NewGWorld(&recorder, 32, &frame, nullptr, nullptr, 0), 0);
  GWorldPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  // Recording goes to the current port, so the recorder is made current first, and the saved port
  // is put back before the recorder is disposed. Nothing is drawn in between, which leaves the
  // picture empty.
  SetGWorld(recorder, nullptr);
  Picture picture = OpenPicture(&frame);
  ClosePicture();
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(recorder);
  ASSERT_NE(picture, nullptr);
  GWorldPtr port = TbPictureToOffscreen(picture, 32);
  ASSERT_NE(port, nullptr);
  // The frame is painted white.
  PixMapHandle pm = GetGWorldPixMap(port);
  ASSERT_TRUE(LockPixels(pm));
  const uint32_t* pixels = (const uint32_t*)GetPixBaseAddr(pm);
  // The top byte of a 32-bit pixel holds no colour and is masked off.
  EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0xFFFFFFu);
  UnlockPixels(pm);
  DisposeGWorld(port);
  KillPicture(picture);
}

}  // namespace
