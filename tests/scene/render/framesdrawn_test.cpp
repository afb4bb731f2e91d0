// The render command through the view layer's real drawing: a cube that
// turns and moves between two keys, drawn shaded by the renderer into the
// view's offscreen.  Every frame of a movie equals the frame a render of
// that one time alone writes, whatever the frames before it left in the
// buffers, the band offscreens or the view; and a render after another
// writes the same movie again.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/edit/vwframe.h"
#include "app/edit/vwredraw.h"
#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/bounds.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/eventloop.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/rendercmd.h"
#include "tests/scene/render/keyedcube.h"
#include "tests/support/moviereader.h"
#include "tests/support/viewfixture.h"

namespace {

using testsupport::ScratchDir;

MovRenderSettings gSettings;
int32_t Fetch(MovRenderSettings* out) {
  *out = gSettings;
  return 1;
}

struct DrawnScene : scenetest::KeyedCubeScene {
  explicit DrawnScene(const FloatColor& background)
      : KeyedCubeScene(background, "FramesDrawnTest", Fetch) {}

  // The movie of start..end seconds (range mode 3) with its frames read back.
  testsupport::MovieRead Render(const std::string& path, float start, float end) {
    gSettings.start2 = start;
    gSettings.end2 = end;
    EngSetCurrentTime(0.0f);
    MovSetRangeMode(3);
    EXPECT_EQ(MovRender(path.c_str(), nullptr, 0), 0) << path;
    return testsupport::ReadMovieFile(path);
  }
};

constexpr int32_t kW = 64, kH = 48;
constexpr int16_t kFps = 15;

MovRenderSettings Settings(int16_t mode, int16_t antialias) {
  MovRenderSettings s{};
  s.width = kW;
  s.height = kH;
  s.mode = mode;
  s.antialias = antialias;
  s.depth = 24;
  s.framesPerSecond = kFps;
  s.end1 = 1.0f;
  s.qualityCode = 4;
  s.outputKind = 4;
  s.outputScale = 1.0f;
  s.options.antialias = antialias;
  return s;
}

// Pixels of a frame unlike its first one: the picture is not all background.
size_t Drawn(const std::vector<uint8_t>& frame) {
  size_t n = 0;
  for (size_t i = 0; i + 3 <= frame.size(); i += 3)
    if (std::memcmp(&frame[i], frame.data(), 3) != 0) ++n;
  return n;
}

TEST(FramesDrawn, EveryMovieFrameEqualsThatTimeRenderedAlone) {
  struct Case {
    const char* name;
    int16_t mode, antialias;
    FloatColor background;
  } cases[] = {
      {"shaded, antialiased", 3, 1, {0, 0, 0}},
      {"smooth, aliased", 4, 0, {0, 0, 0}},
      // A coloured background: the bands are laid over a backdrop layer.
      {"shaded over a coloured background", 3, 0, {0.2f, 0.3f, 0.6f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawnScene scene(c.background);
    ASSERT_NE(scene.view, nullptr);
    ScratchDir dir;
    gSettings = Settings(c.mode, c.antialias);
    // Frames 0, 1/15, 2/15 and 3/15 s.
    const testsupport::MovieRead movie = scene.Render(dir.file("movie.avi"), 0.0f, 0.2f);
    ASSERT_TRUE(movie.opened);
    ASSERT_EQ(movie.frames.size(), 4u);
    EXPECT_GT(Drawn(movie.frames[0]), (size_t)(kW * kH / 20));
    EXPECT_TRUE(movie.frames[0] != movie.frames[3]) << "the cube moves";
    for (size_t i = 0; i < movie.frames.size(); ++i) {
      const float t = (float)((double)i / kFps);
      const testsupport::MovieRead alone = scene.Render(dir.file("alone" + std::to_string(i) + ".avi"), t, t);
      ASSERT_EQ(alone.frames.size(), 1u) << "frame " << i;
      EXPECT_TRUE(alone.frames[0] == movie.frames[i]) << "frame " << i;
    }
    // The same movie once more, after the renders before it.
    const testsupport::MovieRead again = scene.Render(dir.file("again.avi"), 0.0f, 0.2f);
    ASSERT_EQ(again.frames.size(), movie.frames.size());
    for (size_t i = 0; i < movie.frames.size(); ++i) EXPECT_TRUE(again.frames[i] == movie.frames[i]) << "frame " << i;
  }
}

}  // namespace

namespace {

uint64_t Fnv(const std::vector<std::vector<uint8_t>>& frames) {
  uint64_t h = 1469598103934665603ull;
  for (const auto& f : frames)
    for (uint8_t b : f) h = (h ^ b) * 1099511628211ull;
  return h;
}

// The movie bytes of each drawing route (the band through the 32-bit band
// offscreen into the 24-bit view offscreen, over a backdrop layer or not,
// antialiased or not) against the bytes they had when every conversion
// between them went pixel by pixel.
TEST(FramesDrawn, MovieFramesKeepTheirBytes) {
  struct Case {
    const char* name;
    int16_t mode, antialias;
    FloatColor background;
    uint64_t want;
  } cases[] = {
      {"shaded, antialiased", 3, 1, {0, 0, 0}, 11549565727980393720ull},
      {"smooth, aliased", 4, 0, {0, 0, 0}, 5106827162073738522ull},
      {"shaded over a coloured background", 3, 0, {0.2f, 0.3f, 0.6f}, 6758910132708454957ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawnScene scene(c.background);
    ASSERT_NE(scene.view, nullptr);
    ScratchDir dir;
    gSettings = Settings(c.mode, c.antialias);
    const testsupport::MovieRead movie = scene.Render(dir.file("movie.avi"), 0.0f, 0.2f);
    ASSERT_EQ(movie.frames.size(), 4u);
    EXPECT_EQ(Fnv(movie.frames), c.want);
  }
}

}  // namespace

namespace {

// The command parks the renderer's buffers for the command after it: that
// one draws on the same buffers (and writes the same movie); they go back
// when the parked hold ends.
TEST(FramesDrawn, TheNextCommandDrawsOnTheBuffersTheLastOneParked) {
  DrawnScene scene(FloatColor{0, 0, 0});
  ASSERT_NE(scene.view, nullptr);
  ScratchDir dir;
  gSettings = Settings(3, 1);
  RndFreeParkedBuffers(0);
  const testsupport::MovieRead first = scene.Render(dir.file("first.avi"), 0.0f, 0.0f);
  const void* kept = RndKeptDepthSamples();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(RndBuffersHeld(), 1);
  const testsupport::MovieRead second = scene.Render(dir.file("second.avi"), 0.0f, 0.0f);
  EXPECT_EQ(RndKeptDepthSamples(), kept);
  ASSERT_EQ(first.frames.size(), 1u);
  EXPECT_TRUE(second.frames == first.frames);
  EXPECT_EQ(RndFreeParkedBuffers(0), 1);
  EXPECT_EQ(RndKeptDepthSamples(), nullptr);
  EXPECT_EQ(RndBuffersHeld(), 0);
}

}  // namespace

namespace {

// The antialiasing filter writes its zeros into a kept band only where the
// drawing before left it non-zero.  Commands at 0 s and 1 s (the cube far
// apart) one after the other, each on the band the one before parked, and
// a movie of both on one band, give the frames each time draws on fresh
// buffers and a fresh band.
TEST(FramesDrawn, AKeptBandAfterAnotherPictureGivesTheFrameOfAFreshOne) {
  DrawnScene scene(FloatColor{0, 0, 0});
  ASSERT_NE(scene.view, nullptr);
  ScratchDir dir;
  gSettings = Settings(3, 1);
  std::vector<uint8_t> fresh[2];
  for (int t = 0; t < 2; ++t) {
    RndFreeParkedBuffers(0);
    const testsupport::MovieRead m = scene.Render(dir.file("fresh.avi"), (float)t, (float)t);
    ASSERT_EQ(m.frames.size(), 1u);
    fresh[t] = m.frames[0];
  }
  ASSERT_TRUE(fresh[0] != fresh[1]);
  for (int t : {1, 0, 1, 0}) {
    const testsupport::MovieRead m = scene.Render(dir.file("kept.avi"), (float)t, (float)t);
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_TRUE(m.frames[0] == fresh[t]) << "time " << t;
  }
  const testsupport::MovieRead movie = scene.Render(dir.file("movie.avi"), 0.0f, 1.0f);
  ASSERT_EQ(movie.frames.size(), (size_t)kFps + 1);
  EXPECT_TRUE(movie.frames.front() == fresh[0]);
  EXPECT_TRUE(movie.frames.back() == fresh[1]);
  RndFreeParkedBuffers(0);
}

}  // namespace

namespace {

// A port's pixels (a window's: what it shows), read back through a 32-bit
// offscreen of its size, hashed with that size.
uint64_t PortHash(GrafPort* port) {
  if (!port) return 0;
  const RECT r = port->portRect;
  GWorldPtr copy = nullptr;
  if (NewGWorld(&copy, 32, &r, nullptr, nullptr, 0) != 0 || !copy) return 0;
  CopyBits(port, copy, &r, &r, kCopyModeCopy, nullptr);
  std::vector<std::vector<uint8_t>> rows;
  rows.push_back({(uint8_t)(r.right - r.left), (uint8_t)(r.bottom - r.top)});
  const uint8_t* px = reinterpret_cast<const uint8_t*>(TbGetPortPixels(copy));
  const size_t rowBytes = (size_t)TbGetPortRowLongs(copy) * 4;
  for (int32_t y = 0; y < r.bottom - r.top; ++y)
    rows.emplace_back(px + y * rowBytes, px + y * rowBytes + (size_t)(r.right - r.left) * 4);
  DisposeGWorld(copy);
  return Fnv(rows);
}

// The window at the start of the loop and after each frame reached the
// movie (the preview the user watches), hashed in turn.
std::vector<uint64_t> gShown;
void NoteShown(float, float) {
  if (View3D* v = MovGetRenderView()) gShown.push_back(PortHash(v->port));
}

// What the window shows during the command (each frame as it is done) and
// after it (the views redrawn at the time the loop leaves, the view given
// back its own size and depth), for one frame and for four, against what
// it showed before the command's drawing was trimmed.
TEST(FramesDrawn, TheWindowShowsEachFrameAndThenTheLast) {
  struct Case {
    const char* name;
    int16_t mode, antialias;
    FloatColor background;
    float end;
    uint64_t shown, after;
  } cases[] = {
      {"one frame, shaded, antialiased", 3, 1, {0, 0, 0}, 0.0f, 11008807638992430595ull, 16865513982490693883ull},
      {"four frames, shaded, antialiased", 3, 1, {0, 0, 0}, 0.2f, 16454472803115303813ull, 7763531442877643396ull},
      {"one frame, smooth, aliased", 4, 0, {0, 0, 0}, 0.0f, 8670322482388062499ull, 7348571997776092189ull},
      {"four frames over a coloured background", 3, 0, {0.2f, 0.3f, 0.6f}, 0.2f, 10530326147633905408ull, 2040943659949213363ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawnScene scene(c.background);
    ASSERT_NE(scene.view, nullptr);
    ScratchDir dir;
    gSettings = Settings(c.mode, c.antialias);
    const int16_t ownDepth = TbGetPortDepth(scene.view->offscreen[0]);
    gShown.clear();
    gRenderHooks.showProgress = NoteShown;
    const testsupport::MovieRead movie = scene.Render(dir.file("movie.avi"), 0.0f, c.end);
    gRenderHooks.showProgress = nullptr;
    ASSERT_EQ(movie.frames.size(), c.end > 0 ? 4u : 1u);
    ASSERT_EQ(gShown.size(), movie.frames.size() + 1);
    uint64_t shown = 1469598103934665603ull;
    for (uint64_t h : gShown) shown = (shown ^ h) * 1099511628211ull;
    EXPECT_EQ(shown, c.shown);
    View3D* v = scene.view;
    const GrafPort* off = v->offscreen[0];
    ASSERT_NE(off, nullptr);
    // The offscreen after the command: the window's size, the depth it had before.
    EXPECT_EQ(off->portRect.right - off->portRect.left, v->port->portRect.right - v->port->portRect.left);
    EXPECT_EQ(off->portRect.bottom - off->portRect.top, v->port->portRect.bottom - v->port->portRect.top);
    EXPECT_EQ(TbGetPortDepth(const_cast<GrafPort*>(off)), ownDepth);
    // The window as the redraw after the loop left it, and the offscreen.
    EXPECT_EQ((PortHash(v->port) ^ 1469598103934665603ull) * 1099511628211ull ^ PortHash(v->offscreen[0]), c.after);
  }
}

}  // namespace

namespace {

// What the window and the offscreen hold right after the redraw of every
// view that ends the frame loop (the view still at the output size), and
// whether that redraw was told the render view's picture is current.  The
// general redraw draws every view again whatever it is told.
struct AfterLoop {
  uint64_t hash = 0;
  bool keptView = false;
};
AfterLoop gAfterLoop;
bool gGeneralRedraw = false;
int32_t RedrawAndNote(View3D* current) {
  const int32_t r = VwRedrawAllViews(gGeneralRedraw ? nullptr : current);
  gAfterLoop.keptView = current != nullptr;
  if (View3D* v = MovGetRenderView())
    gAfterLoop.hash = (PortHash(v->port) ^ 1469598103934665603ull) * 1099511628211ull ^ PortHash(v->offscreen[0]);
  return r;
}

// An edit made by a listener of the time while the render runs: at the
// time's last notice (the loop's end time, after its last frame).
enum class Edit { kNone, kKeyMoved, kSurfaceRecoloured, kViewAliased, kViewInvalidated };
Edit gEdit = Edit::kNone;
int32_t gTimeNotices = 0, gEditAtNotice = 0;
View3D* gEditedView = nullptr;
int32_t EditOnTimeNotice(int32_t event, void*) {
  if (event != kNtfTimeChanged || ++gTimeNotices != gEditAtNotice) return 0;
  SceneObject* cube = EngGetSceneRoot();
  switch (gEdit) {
    case Edit::kNone: break;
    case Edit::kKeyMoved:
      // Keyed where it now stands: the edit reaches the scene through its key.
      cube->transform.position.x += 0.4f;
      EngSetKeyNow(cube);
      break;
    case Edit::kSurfaceRecoloured:
      // Not keyed: the edit reaches the views through the document's mark.
      EngSetSurfaceColor(cube->surface, 0.2f, 0.7f, 0.9f);
      DocMarkModified();
      break;
    case Edit::kViewAliased:
      // The view's own setting, which nothing announces.
      gEditedView->flags &= ~(0xFu << kViewAntialiasShift);
      break;
    case Edit::kViewInvalidated: EngInvalidateView(gEditedView); break;
  }
  return 0;
}

// The render view keeps its last frame through the redraw after the loop
// only while nothing changed what it shows: an edit while the render runs
// (a key, a surface and the document's mark, the view's own setting, an
// invalidation) has it drawn again.  Either way the window and the
// offscreen hold what the general redraw (every view drawn again) leaves.
TEST(FramesDrawn, TheRedrawAfterTheLoopKeepsTheLastFrameOnlyWhileNothingChanged) {
  struct Case {
    const char* name;
    Edit edit;
    float end;
    int32_t editAtNotice;  // the loop's last notice: after its last frame
    bool kept, changesPicture;
  } cases[] = {
      {"nothing changed, one frame", Edit::kNone, 0.0f, 3, true, false},
      {"nothing changed, four frames", Edit::kNone, 0.2f, 6, true, false},
      {"a key moved", Edit::kKeyMoved, 0.0f, 3, false, true},
      {"a key moved, four frames", Edit::kKeyMoved, 0.2f, 6, false, true},
      {"the surface recoloured", Edit::kSurfaceRecoloured, 0.0f, 3, false, true},
      {"the view's antialiasing turned off", Edit::kViewAliased, 0.0f, 3, false, true},
      {"the view invalidated", Edit::kViewInvalidated, 0.0f, 3, false, false},
  };
  uint64_t unchanged[2] = {0, 0};  // by the case's frame count
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t hashes[2] = {0, 0};
    for (int general = 0; general < 2; ++general) {
      DrawnScene scene(FloatColor{0, 0, 0});
      ASSERT_NE(scene.view, nullptr);
      ScratchDir dir;
      gSettings = Settings(3, 1);
      const EngSceneHooks savedHooks = gEngSceneHooks;
      gEngSceneHooks.broadcast = EditOnTimeNotice;
      gRenderHooks.redrawAllViews = RedrawAndNote;
      gEdit = c.edit;
      gEditedView = scene.view;
      gTimeNotices = 0;
      gEditAtNotice = c.editAtNotice;
      gGeneralRedraw = general != 0;
      gAfterLoop = AfterLoop{};
      const testsupport::MovieRead movie = scene.Render(dir.file("movie.avi"), 0.0f, c.end);
      gEngSceneHooks = savedHooks;
      EXPECT_EQ(gTimeNotices, c.editAtNotice) << "the edit came at the last notice";
      ASSERT_EQ(movie.frames.size(), c.end > 0 ? 4u : 1u);
      EXPECT_EQ(gAfterLoop.keptView, c.kept);
      hashes[general] = gAfterLoop.hash;
    }
    EXPECT_NE(hashes[0], 0u);
    EXPECT_EQ(hashes[0], hashes[1]) << "the window and offscreen the general redraw leaves";
    uint64_t& plain = unchanged[c.end > 0 ? 1 : 0];
    if (c.edit == Edit::kNone) plain = hashes[0];
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(hashes[0] != plain, c.changesPicture);
  }
}

}  // namespace

namespace {

uint32_t gPrefs = 0;

// Pixels of a port unlike its first one.
size_t DrawnPixels(GrafPort* port) {
  const RECT r = port->portRect;
  GWorldPtr copy = nullptr;
  if (NewGWorld(&copy, 32, &r, nullptr, nullptr, 0) != 0 || !copy) return 0;
  CopyBits(port, copy, &r, &r, kCopyModeCopy, nullptr);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(TbGetPortPixels(copy));
  const size_t rowLongs = (size_t)TbGetPortRowLongs(copy);
  size_t n = 0;
  for (int32_t y = 0; y < r.bottom - r.top; ++y)
    for (int32_t x = 0; x < r.right - r.left; ++x) n += (px[y * rowLongs + x] & 0xFFFFFF) != (px[0] & 0xFFFFFF);
  DisposeGWorld(copy);
  return n;
}
uint32_t Prefs() { return gPrefs; }

// A shaded view drawn twice by the view layer's redraw outside a render
// (the second on what the first left: the kept band under a caller's hold),
// with every route the drawing takes onto the window: a 24-bit offscreen
// through a band, a 32-bit one drawn directly, a backdrop layer, the title
// strips and icons clipped out of the last copy, the blending pen: the
// window and the offscreen after each, against what they held before the
// window got each pixel once.
TEST(ShadedWindow, TheWindowAfterARedrawKeepsItsBytes) {
  struct Case {
    const char* name;
    int16_t depth, antialias;
    FloatColor background;
    uint32_t prefs, switches;
    bool held;
    bool lShaped;  // the second drawing of an L-shaped part only
    uint64_t want;
  } cases[] = {
      {"24 bits, antialiased, held", 24, 1, {0, 0, 0}, 0, 0, true, false, 2991703100880938555ull},
      {"24 bits, antialiased", 24, 1, {0, 0, 0}, 0, 0, false, false, 2991703100880938555ull},
      {"24 bits, aliased, held", 24, 0, {0, 0, 0}, 0, 0, true, false, 11691152284882069859ull},
      {"32 bits, direct, held", 32, 0, {0, 0, 0}, 0, 0, true, false, 10510873337825633443ull},
      {"32 bits, antialiased, held", 32, 1, {0, 0, 0}, 0, 0, true, false, 16190906715882751435ull},
      {"24 bits over a backdrop layer, held", 24, 0, {0.2f, 0.3f, 0.6f}, 0, 0, true, false, 795643056412349987ull},
      // The title strip as tall as its title font's line, the title drawn
      // in that font in the caption text colour on the strip (it was drawn
      // in the window's font, black on a white box reaching below a strip
      // of half the caption height).
      {"strips and icons, held", 24, 1, {0, 0, 0}, kVwPrefStrips | kVwPrefIcons, 0, true, false, 16466672469322851899ull},
      {"the blending pen, held", 24, 1, {0, 0, 0}, 0, kViewSwitchA, true, false, 2991703100880938555ull},
      {"an L-shaped part, held", 24, 1, {0, 0, 0}, 0, 0, true, true, 17881237235271574585ull},
      {"an L-shaped part, 32 bits, held", 32, 0, {0, 0, 0}, 0, 0, true, true, 10540464898105046883ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawnScene scene(c.background);
    View3D* v = scene.view;
    ASSERT_NE(v, nullptr);
    // A window large enough for the cube to cover some tiles' worth of it.
    MoveWindow(scene.window, 0, 0, 160, 120, TRUE);
    VwSyncViewRect(v, nullptr);
    gPrefs = c.prefs;
    gRndViewHooks.preferenceBits = Prefs;
    v->flags = (v->flags & ~(kViewDepthMask | kViewSwitchA | (0xFu << kViewAntialiasShift))) |
               ((uint32_t)c.depth << kViewDepthShift) | ((uint32_t)c.antialias << kViewAntialiasShift) | c.switches;
    ASSERT_EQ(TbUpdateOffscreenForPort(v->port, &v->offscreen[0], c.depth, 0), noErr);
    // The scene as a frame of the render draws it.
    VwMakeViewCurrent(v);
    EngApplyDisplaySettings();
    ASSERT_EQ(EngPrepareScene(), kEngOK);
    // The cube's boxes and its rectangles in the view, as the program's
    // objects have them.
    EngUpdateTreeBounds(EngGetSceneRoot(), 1);
    EngRedrawObjectInView(v, EngGetSceneRoot());
    if (c.held) RndHoldBuffers();
    uint64_t h = 1469598103934665603ull;
    for (int pass = 0; pass < 2; ++pass) {
      EngInvalidateView(v);
      if (pass == 1 && c.lShaped) {
        // Its bounds hold pixels outside it.
        Region foot = NewRgn();
        SetRectRgn(v->invalid, 10, 10, 150, 60);
        SetRectRgn(foot, 10, 60, 60, 110);
        UnionRgn(v->invalid, foot, v->invalid);
        DisposeRgn(foot);
        // The cube recoloured meanwhile: the part shows the new colour.
        EngSetSurfaceColor(scene.surface, 0.2f, 0.7f, 0.9f);
      }
      ASSERT_EQ(VwRedrawView(v), 0);
      EXPECT_GT(DrawnPixels(v->port), 1000u) << "the cube shows";
      h = ((h ^ PortHash(v->port)) * 1099511628211ull) ^ PortHash(v->offscreen[0]);
    }
    if (c.held) RndReleaseBuffers();
    EXPECT_EQ(h, c.want);
  }
}

}  // namespace
