// The render command's settings reaching the view and the preview: option
// bits by render mode, the named view, the preview placement and the main
// view's size, the depth swap, the render range options, the render
// output's background and the defaults taken from the current block.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/colour.h"
#include "render/env.h"
#include "scene/renderout.h"
#include "scene/rendersetup.h"
#include "tests/scene/render/fixture.h"

namespace {

using rendertest::Scene;
using testsupport::ScratchDir;

MovRenderSettings gSettings;
int32_t Fetch(MovRenderSettings* out) {
  *out = gSettings;
  return 1;
}

MovRenderSettings Settings(int16_t mode, float start, float end) {
  MovRenderSettings s{};
  s.width = 16;
  s.height = 8;
  s.framesPerSecond = 10;
  s.start1 = 0.0f;
  s.end1 = 5.0f;
  s.start2 = start;
  s.end2 = end;
  s.qualityCode = 4;
  s.outputKind = 4;
  s.outputScale = 1.0f;
  s.mode = mode;
  s.depth = 24;
  return s;
}

void SetName(unsigned char field[32], const char* text) {
  std::memset(field, 0, 32);
  field[0] = (unsigned char)std::strlen(text);
  std::memcpy(field + 1, text, field[0]);
}

uint32_t Field(uint32_t flags, int shift, uint32_t mask) { return (flags >> shift) & mask; }
uint32_t Bit(uint32_t flags, int bit) { return (flags >> bit) & 1u; }

// Renders 0..0 s (one frame) into a scratch movie with gSettings.
int32_t RenderOnce() {
  ScratchDir dir;
  std::string path = dir.file("opts.avi");
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  return MovRender(path.c_str(), nullptr, 0);
}

TEST(RenderOptions, CopiedIntoTheFlagWordByRenderMode) {
  // The view starts with bits the command must leave alone in one mode and
  // set in the other: 11 and 16 and 30 on, level 9 in 24-27, 5 in 20-23.
  const uint32_t before = (1u << 11) | (1u << 16) | (1u << 30) | (9u << 24) | (5u << 20) | (1u << 18);
  struct Case {
    int16_t mode;
    uint32_t b10, b11, b12, b14, b16, b17, b30, level2023, level2427;
    int16_t rayDepth, rayCount2;
  } cases[] = {
      // Ray traced: the three ray switches, the level in 24-27 (which the
      // traced drawing reads) and also in 20-23, the counts.
      {6, 1, 0, 1, 1, 1, 1, 1, 4, 4, 7, 11},
      // Shaded and wireframe: bit 16, bit 30 and the level in 24-27.
      {3, 0, 1, 0, 1, 0, 1, 0, 5, 4, 3, 6},
      {0, 0, 1, 0, 1, 0, 1, 0, 5, 4, 3, 6},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.view->flags = before;
    scene.view->rayDepth = 3;
    scene.view->rayCount2 = 6;
    gSettings = Settings(c.mode, 0.0f, 0.0f);
    gSettings.antialias = 3;
    RenderSettings& o = gSettings.options;
    o.viewSwitchA = 1;
    o.showAll = 1;
    o.viewSwitchB = 1;
    o.reflectionRays = 0;
    o.transparencyRays = 1;
    o.rayDepth = 7;
    o.spareCount = 11;
    o.antialias = 4;
    o.brightnessWire = 0;
    o.spare22 = 0;
    ASSERT_EQ(RenderOnce(), 0) << c.mode;
    ASSERT_EQ(scene.flagsDrawn.size(), 1u);
    // What the frame was drawn with, and what the view keeps afterwards
    // (the same, but for the depth, which comes back).
    const uint32_t during = scene.flagsDrawn[0];
    const uint32_t after = scene.view->flags;
    EXPECT_EQ(Field(during, kViewDepthShift, 0x3F), 24u) << c.mode;
    EXPECT_EQ(Field(after, kViewDepthShift, 0x3F), 0u) << c.mode;
    for (uint32_t f : {during, after}) {
      EXPECT_EQ(Field(f, 0, 0xF), (uint32_t)c.mode);
      EXPECT_EQ(Field(f, kViewAntialiasModeShift, 3), 3u) << c.mode;
      EXPECT_EQ(Bit(f, 10), c.b10) << c.mode;
      EXPECT_EQ(Bit(f, 11), c.b11) << c.mode;
      EXPECT_EQ(Bit(f, 12), c.b12) << c.mode;
      EXPECT_EQ(Bit(f, 14), c.b14) << c.mode;
      EXPECT_EQ(Bit(f, 16), c.b16) << c.mode;
      EXPECT_EQ(Bit(f, 17), c.b17) << c.mode;
      EXPECT_EQ(Bit(f, 18), 1u) << c.mode;
      EXPECT_EQ(Bit(f, 30), c.b30) << c.mode;
      EXPECT_EQ(Field(f, kViewAntialias2Shift, 0xF), c.level2023) << c.mode;
      EXPECT_EQ(Field(f, kViewAntialiasShift, 0xF), c.level2427) << c.mode;
    }
    EXPECT_EQ(scene.view->rayDepth, c.rayDepth) << c.mode;
    EXPECT_EQ(scene.view->rayCount2, c.rayCount2) << c.mode;
  }
}

TEST(RenderOptions, OptionBitsAreClearedWhenTheSettingsAreOff) {
  Scene scene;
  scene.view->flags = (1u << 14) | (1u << 17) | (1u << 16) | (1u << 30) | (3u << kViewAntialiasModeShift);
  gSettings = Settings(4, 0.0f, 0.0f);
  ASSERT_EQ(RenderOnce(), 0);
  for (int bit : {14, 16, 17, 30}) EXPECT_EQ(Bit(scene.view->flags, bit), 0u) << bit;
  EXPECT_EQ(Field(scene.view->flags, kViewAntialiasModeShift, 3), 0u);
  EXPECT_EQ(Field(scene.view->flags, 0, 0xF), 4u);
}

struct TwoViews {
  Scene scene;
  View3D* second = nullptr;
  TwoViews() {
    SetName(scene.view->name, "Front");
    second = EngAllocView();
    EngInitView(second, 2);
    SetName(second->name, "Top");
    View3D* head = scene.view;
    EngAppendView(&head, second);
  }
  ~TwoViews() {
    View3D* head = scene.view;
    EngUnlinkView(&head, second);
    EngSetViewList(scene.view);
    EngDisposeView(&second);
  }
};

TEST(RenderOptions, TheNamedViewTakesTheOptionsAndOnlyTheMainViewTheMode) {
  struct Case {
    const char* name;
    bool toSecond;
  } cases[] = {{"Top", true}, {"top", false}, {"Nowhere", false}, {"", false}};
  for (const Case& c : cases) {
    TwoViews views;
    views.scene.view->flags &= ~kViewSwitchA;
    views.second->flags &= ~kViewSwitchA;
    gSettings = Settings(3, 0.0f, 0.0f);
    gSettings.options.viewSwitchA = 1;
    gSettings.antialias = 2;
    SetName(gSettings.viewName, c.name);
    ASSERT_EQ(RenderOnce(), 0) << c.name;
    View3D* named = c.toSecond ? views.second : views.scene.view;
    View3D* other = c.toSecond ? views.scene.view : views.second;
    EXPECT_EQ(Bit(named->flags, 14), 1u) << c.name;
    EXPECT_EQ(Field(named->flags, kViewAntialiasModeShift, 3), 2u) << c.name;
    EXPECT_EQ(Bit(other->flags, 14), 0u) << c.name;
    EXPECT_EQ(Field(other->flags, kViewAntialiasModeShift, 3), 0u) << c.name;
    // The drawing mode changes in the main view only.
    EXPECT_EQ(EngViewDrawMode(views.scene.view), c.toSecond ? 0 : 3) << c.name;
    EXPECT_EQ(EngViewDrawMode(views.second), 0) << c.name;
  }
}

// The order of the preview and view calls, with their arguments.
std::vector<std::string> gLog;
int gFrameTag, gChildTag;
struct Placed {
  void *frame, *child;
  View3D* view;
  int32_t left, top, width, height;
} gPlaced;

int32_t CreatePreview(void** frame, void** child, int32_t) {
  gLog.push_back("create");
  *frame = &gFrameTag;
  *child = &gChildTag;
  return 0;
}
HWND AttachPreview(void* view, void*) {
  gLog.push_back(view ? "attach" : "detach");
  return nullptr;
}
int32_t DestroyPreview(void*, void*) {
  gLog.push_back("destroy");
  return 0;
}
void PlacePreview(void* frame, void* child, View3D* view, int32_t left, int32_t top, int32_t width, int32_t height) {
  gLog.push_back("place");
  gPlaced = {frame, child, view, left, top, width, height};
}
void SizeView(View3D* view, int32_t w, int32_t h) {
  gLog.push_back("size");
  rendertest::gScene->Resize(w, h);
  (void)view;
}
void RestoreMainView(View3D*) { gLog.push_back("restore"); }

TEST(RenderOptions, PreviewSitsAtTheOutputPositionWithTheClampedSize) {
  Scene scene;
  gLog.clear();
  gPlaced = {};
  gMovieHooks.createPreview = CreatePreview;
  gMovieHooks.attachPreview = AttachPreview;
  gMovieHooks.destroyPreview = DestroyPreview;
  gRenderHooks.placePreview = PlacePreview;
  gRenderHooks.sizeView = SizeView;
  gRenderHooks.restoreMainView = RestoreMainView;
  gSettings = Settings(3, 0.0f, 0.0f);
  gSettings.width = 22;
  gSettings.height = 13;
  gSettings.left = 30;
  gSettings.top = 40;
  ASSERT_EQ(RenderOnce(), 0);
  EXPECT_EQ(gPlaced.frame, &gFrameTag);
  EXPECT_EQ(gPlaced.child, &gChildTag);
  EXPECT_EQ(gPlaced.view, scene.view);
  EXPECT_EQ(gPlaced.left, 30);
  EXPECT_EQ(gPlaced.top, 40);
  EXPECT_EQ(gPlaced.width, 20);
  EXPECT_EQ(gPlaced.height, 12);
  EXPECT_EQ(scene.width, 20);
  EXPECT_EQ(scene.height, 12);
  const std::vector<std::string> order = {"create", "attach", "place", "size", "detach", "destroy", "restore"};
  EXPECT_EQ(gLog, order);
}

TEST(RenderOptions, WithoutAViewLayerTheMainViewGetsItsRectangleBack) {
  Scene scene;
  gRenderHooks.sizeView = nullptr;
  gSettings = Settings(3, 0.0f, 0.0f);
  MacRect before;
  EngGetViewRect(scene.view, &before);
  ASSERT_EQ(RenderOnce(), 0);
  MacRect after;
  EngGetViewRect(scene.view, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(after.right, before.right);
}

View3D* gMain = nullptr;
View3D* MainIsSecond() { return gMain; }

TEST(RenderOptions, DepthIsSwappedOnlyWhenTheMainViewIsTheFirstView) {
  for (bool mainFirst : {true, false}) {
    TwoViews views;
    const uint32_t own = 16u << kViewDepthShift;
    views.scene.view->flags = (views.scene.view->flags & ~kViewDepthMask) | own;
    views.second->flags = (views.second->flags & ~kViewDepthMask) | own;
    gMain = mainFirst ? views.scene.view : views.second;
    gRenderHooks.mainView = MainIsSecond;
    gRenderHooks.sizeView = nullptr;
    gSettings = Settings(3, 0.0f, 0.0f);
    ASSERT_EQ(RenderOnce(), 0) << mainFirst;
    ASSERT_EQ(views.scene.viewsDrawn.size(), 1u);
    // The frames are drawn in the engine's first view either way.
    EXPECT_EQ(views.scene.viewsDrawn[0], views.scene.view);
    EXPECT_EQ(Field(views.scene.flagsDrawn[0], kViewDepthShift, 0x3F), mainFirst ? 24u : 16u) << mainFirst;
    EXPECT_EQ(views.scene.view->flags & kViewDepthMask, own);
    EXPECT_EQ(views.second->flags & kViewDepthMask, own);
    // Not the main view: its drawing mode stays.
    EXPECT_EQ(EngViewDrawMode(views.scene.view), mainFirst ? 3 : 0) << mainFirst;
  }
}

TEST(RenderOptions, RangeOptionsPickTheRenderedRange) {
  struct Case {
    int32_t rangeMode;
    int16_t sceneRange;
    float ownStart, ownEnd;
    size_t frames;
    float first;
  } cases[] = {
      {2, 0, 0.0f, 0.0f, 51, 0.0f},   // the first pair: 0 to 5 s
      {3, 0, 0.0f, 0.0f, 3, 0.2f},    // the second pair
      {2, 1, 0.0f, 0.0f, 3, 0.2f},    // the scene-range option wins
      {4, 0, 1.0f, 1.2f, 3, 1.0f},    // the document's own range
      {4, 1, 1.0f, 1.2f, 3, 0.2f},
  };
  for (const Case& c : cases) {
    Scene scene;
    ScratchDir dir;
    std::string path = dir.file("range.avi");
    gSettings = Settings(3, 0.2f, 0.4f);
    gSettings.sceneRange = c.sceneRange;
    gSettings.rangeStart = c.ownStart;
    gSettings.rangeEnd = c.ownEnd;
    gRenderHooks.fetchRenderSettings = Fetch;
    MovSetRangeMode(c.rangeMode);
    ASSERT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
    ASSERT_EQ(scene.drawn.size(), c.frames) << c.rangeMode << "/" << c.sceneRange;
    EXPECT_NEAR(scene.drawn[0], c.first, 1e-6) << c.rangeMode << "/" << c.sceneRange;
    EXPECT_EQ(MovGetRangeMode(), c.rangeMode);
  }
}

TEST(RenderOptions, OutputBackgroundIsTheFogColour) {
  Scene scene;
  FloatColor saved;
  EnvGetFogColour(&saved);
  FloatColor fog{1.0f, 0.0f, 0.5f};
  EnvSetFogColour(&fog);
  gSettings = Settings(3, 0.0f, 0.0f);
  int32_t status = RenderOnce();
  EnvSetFogColour(&saved);
  ASSERT_EQ(status, 0);
  RenderOutput* output = nullptr;
  MovGetOutput(&output);
  EXPECT_EQ(output->background[0], 65535);
  EXPECT_EQ(output->background[1], 0);
  EXPECT_NEAR(output->background[2], 32768, 1);
}

TEST(RenderOptions, WithoutTheDocumentLayerTheCurrentBlockGivesTheOptions) {
  Scene scene;
  ViewRenderBlock saved;
  RsGetCurrentBlock(&saved);
  ViewRenderBlock b = saved;
  b.rect[0] = 0;
  b.rect[1] = 0;
  b.rect[2] = 8;
  b.rect[3] = 16;
  b.outputMode = 6;
  b.antialiasMode = 1;
  b.name[0] = 0;
  b.settings.viewSwitchB = 1;
  b.settings.reflectionRays = 1;
  b.settings.transparencyRays = 0;
  b.settings.rayDepth = 4;
  b.settings.spareCount = 9;
  b.settings.antialias = 2;
  b.word112 = 0;
  RsSetCurrentBlock(&b);
  ScratchDir dir;
  std::string path = dir.file("block.avi");
  EngSetFrameRate(10);
  MovSetRangeMode(4);
  MovSetCustomStart(0.0f);
  MovSetCustomEnd(0.1f);
  int32_t status = MovRender(path.c_str(), nullptr, 0);
  RsSetCurrentBlock(&saved);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(scene.drawn.size(), 2u);
  const uint32_t f = scene.view->flags;
  EXPECT_EQ(EngViewDrawMode(scene.view), 6);
  EXPECT_EQ(Field(f, kViewAntialiasModeShift, 3), 1u);
  EXPECT_EQ(Bit(f, 10), 1u);
  EXPECT_EQ(Bit(f, 11), 1u);
  EXPECT_EQ(Bit(f, 12), 0u);
  EXPECT_EQ(Field(f, kViewAntialias2Shift, 0xF), 2u);
  EXPECT_EQ(Field(f, kViewAntialiasShift, 0xF), 2u);
  EXPECT_EQ(scene.view->rayDepth, 4);
  EXPECT_EQ(scene.view->rayCount2, 9);
  EXPECT_EQ(scene.width, 16);
  EXPECT_EQ(scene.height, 8);
}

TEST(RenderOptions, AStoppedRenderDoesNotStopTheNextOne) {
  Scene scene;
  ScratchDir dir;
  gSettings = Settings(3, 0.0f, 1.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  scene.escAfter = 2;
  EXPECT_EQ(MovRender(dir.file("stopped.avi").c_str(), nullptr, 0), 0);
  EXPECT_EQ(scene.drawn.size(), 2u);
  scene.drawn.clear();
  scene.escAfter = -1;
  EXPECT_EQ(MovRender(dir.file("next.avi").c_str(), nullptr, 0), 0);
  EXPECT_EQ(scene.drawn.size(), 11u);
}

}  // namespace
