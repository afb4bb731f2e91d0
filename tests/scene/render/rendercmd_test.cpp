// The render command and its frame loop: size clamps, frame stepping by
// index, the movie it writes, Esc, failed frames, refused frame rates and
// the movie settings the command leaves behind.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel/fileapi.h"
#include "platform/user/headless.h"
#include "platform/vfw/vfw.h"
#include "scene/playback.h"
#include "tests/scene/render/fixture.h"
#include "tests/support/moviereader.h"

namespace {

using rendertest::Scene;
using testsupport::ScratchDir;

// The settings the next render is to see. Tests fill this before calling MovRender, because Fetch,
// installed as the fetchRenderSettings hook, copies whatever it holds at the time of the call.
MovRenderSettings gSettings;
int32_t Fetch(MovRenderSettings* out) {
  *out = gSettings;
  return 1;
}

// Builds settings in which only size, rate and range vary. The range goes into start2 and end2,
// which the rendered frames follow; start1 and end1 stay at 0 to 5 s, so a render that took the
// wrong pair would show in the frame count: at 15 fps, 76 frames instead of the 16 for 0 to 1 s.
MovRenderSettings Settings(int32_t w, int32_t h, int16_t fps, float start, float end) {
  MovRenderSettings s{};
  s.width = w;
  s.height = h;
  s.framesPerSecond = fps;
  s.start1 = 0.0f;
  s.end1 = 5.0f;
  s.start2 = start;
  s.end2 = end;
  s.qualityCode = 5;
  s.flagB = 1;
  s.outputKind = 4;
  s.outputScale = 1.0f;
  s.antialias = 2;
  s.mode = 3;
  s.depth = 24;
  return s;
}

// What a movie read back from disk holds, with its frames in the layout in which the tests compare
// them with the drawn ones. The frame rate is rate divided by scale.
struct MovieInfo {
  bool opened = false;
  DWORD scale = 0, rate = 0, length = 0;
  std::vector<std::vector<uint8_t>> frames;  // rows top first, 3 bytes a pixel
};

// Reads a movie and turns each frame from bottom-up, padded rows into top-first rows without
// padding. The caller gives the size it expects, and frames.size() is also a check on that size,
// since a frame too small for it is left out.
MovieInfo ReadMovie(const std::string& path, int32_t w, int32_t h) {
  const testsupport::MovieRead read = testsupport::ReadMovieFile(path);
  MovieInfo info;
  info.opened = read.opened;
  info.scale = read.scale;
  info.rate = read.rate;
  info.length = read.length;
  // Rows are padded to a multiple of four bytes: a width of 10 gives 30 bytes of pixels in a
  // stride of 32. Widths divisible by four need no padding.
  const int32_t stride = (w * 3 + 3) & ~3;
  for (const std::vector<uint8_t>& d : read.frames) {
    // Reading stops at the first frame that is too short, so that the row copy below stays inside
    // the data; a larger frame passes.
    if (d.size() < (size_t)stride * h) break;
    std::vector<uint8_t> rows;
    // The last stored row is the top of the picture, so the rows are taken from h - 1 down to 0,
    // and only w * 3 bytes of each.
    for (int32_t y = h - 1; y >= 0; --y) rows.insert(rows.end(), d.data() + y * stride, d.data() + y * stride + w * 3);
    info.frames.push_back(rows);
  }
  return info;
}

// Each side is limited to 4 to 2000 and rounded down to a multiple of four, independently of the
// other. So 1999 becomes 1996, 2003 becomes 2000, and zero or negative sizes become 4.
TEST(RenderCommand, OutputSizesClampAndRoundDownToFour) {
  struct Case {
    int32_t w, h, ew, eh;
  } cases[] = {{2, 3000, 4, 2000}, {1999, 7, 1996, 4}, {320, 240, 320, 240}, {-5, 0, 4, 4}, {2003, 6, 2000, 4}};
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    MovClampOutputSize(&w, &h);
    EXPECT_EQ(w, c.ew) << c.w;
    EXPECT_EQ(h, c.eh) << c.h;
  }
}

// Both ends of the range count when they fall on a frame: 0 to 1 s at 10 fps is 11 frames, and an
// empty range still draws one. From 0 to 0.7 s at 3 fps the frames are at 0, 0.333 and 0.667 s;
// the next would be at 1 s, past the end, yet the time is left at 0.7.
TEST(RenderCommand, FrameLoopStepsByWholeFrames) {
  struct Case {
    float start, end;
    int16_t fps;
    size_t frames;
  } cases[] = {{0.0f, 1.0f, 10, 11}, {0.0f, 1.0f, 15, 16}, {0.5f, 1.0f, 10, 6}, {0.3f, 0.3f, 10, 1}, {0.0f, 0.7f, 3, 3}};
  for (const Case& c : cases) {
    Scene scene;
    EngSetFrameRate(c.fps);
    MovSetRangeMode(4);
    MovSetCustomStart(c.start);
    MovSetCustomEnd(c.end);
    EXPECT_EQ(MovRenderFrames(), 0);
    ASSERT_EQ(scene.drawn.size(), c.frames) << c.start << "-" << c.end << " at " << c.fps;
    for (size_t i = 0; i < c.frames; ++i)
      EXPECT_NEAR(scene.drawn[i], c.start + (double)i / c.fps, 1e-5) << i;
    // The time is left at the end, not a step past it.
    EXPECT_FLOAT_EQ(EngGetCurrentTime(), c.end);
    EXPECT_FALSE(TbTestModeFlags(MODE_RENDERING));
  }
}

// An empty scene is not an error for the frame loop: it answers 0 without drawing.
TEST(RenderCommand, SceneWithoutObjectsRendersNothing) {
  Scene scene;
  EngDeleteScene();
  EngSetFrameRate(10);
  EXPECT_EQ(MovRenderFrames(), 0);
  EXPECT_TRUE(scene.drawn.empty());
}

// Renders one second to a file and compares every frame byte for byte with what was drawn, then
// checks which settings the command leaves behind. Range mode 3 is set before the call and must be
// read back after it.
TEST(RenderCommand, MovieHoldsEveryFrameAsDrawn) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("sample.avi");
  gSettings = Settings(320, 240, 15, 0.0f, 1.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  ASSERT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
  EXPECT_EQ(MovErrorClass, -1);
  ASSERT_EQ(scene.drawn.size(), 16u);
  MovieInfo m = ReadMovie(path, 320, 240);
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.scale, 100u);
  // 1500 over a scale of 100 is the 15 fps asked for.
  EXPECT_EQ(m.rate, 1500u);
  EXPECT_EQ(m.length, 16u);
  ASSERT_EQ(m.frames.size(), 16u);
  for (size_t k = 0; k < 16; ++k) EXPECT_TRUE(m.frames[k] == scene.frames[k]) << "frame " << k;

  // The settings the loop read, and what the command put back.
  EXPECT_EQ(MovGetRangeMode(), 3);
  EXPECT_EQ(MovGetQualityCode(), 5);
  EXPECT_EQ(MovGetOutputKind(), 4);
  EXPECT_EQ(MovGetFlagB(), 1);
  EXPECT_FLOAT_EQ(MovGetCustomStart(), 0.0f);
  EXPECT_FLOAT_EQ(MovGetCustomEnd(), 1.0f);
  EXPECT_EQ(EngGetFrameRate(), 15);
  EXPECT_FALSE(TbTestModeFlags(MODE_RENDER_JOB));
  // The view drew at the output size, in the settings' mode and antialiasing.
  EXPECT_EQ(scene.width, 320);
  EXPECT_EQ(scene.height, 240);
  EXPECT_EQ(EngViewDrawMode(scene.view), 3);
  // The antialiasing mode is a two-bit field in the view's flags, hence the mask of 3 after the
  // shift.
  EXPECT_EQ((scene.view->flags >> kViewAntialiasModeShift) & 3u, 2u);
  EXPECT_EQ(MovGetDepth(), 24);
  EXPECT_EQ(MovGetCodecType(), 0x726C6520u);
}

// The view must be sized with the clamped values, or its picture would not match the movie's
// frames: 2 by 30 becomes 4 by 28. Start and end are equal, so a single frame is written.
TEST(RenderCommand, OddOutputSizesAreClampedBeforeTheViewIsSized) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("odd.avi");
  gSettings = Settings(2, 30, 10, 0.0f, 0.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  ASSERT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
  EXPECT_EQ(scene.width, 4);
  EXPECT_EQ(scene.height, 28);
  EXPECT_EQ(ReadMovie(path, 4, 28).frames.size(), 1u);
}

// A depth of 32 is kept when antialiasing is on and drops to 24 when it is off; 8 is raised to 16,
// and 24 stays as it is.
TEST(RenderCommand, MovieDepthFollowsTheOutputDepthAndAntialiasing) {
  struct Case {
    int16_t depth, antialias, expect;
  } cases[] = {{32, 1, 32}, {32, 0, 24}, {8, 0, 16}, {24, 3, 24}};
  for (const Case& c : cases) {
    Scene scene;
    ScratchDir dir;
    std::string path = dir.file("depth.avi");
    gSettings = Settings(8, 4, 10, 0.0f, 0.0f);
    gSettings.depth = c.depth;
    gSettings.antialias = c.antialias;
    gRenderHooks.fetchRenderSettings = Fetch;
    MovSetRangeMode(3);
    // The view keeps its own depth in a six-bit field of its flags. It is noted before the render
    // and compared after it, since the movie's depth must not stay behind in the view.
    uint32_t ownDepth = scene.view->flags & (0x3Fu << kViewDepthShift);
    EXPECT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(MovGetDepth(), c.expect) << c.depth << "/" << c.antialias;
    EXPECT_EQ(scene.view->flags & (0x3Fu << kViewDepthShift), ownDepth);
  }
}

// Mode 1 runs from the current time to the end of the animation, 2 from zero to that end, 3
// between the start and end times, and 4 between the custom ones. An unknown mode such as 7 leaves
// both outputs untouched, which the -9 put in beforehand makes visible.
TEST(RenderCommand, FrameRangeFollowsTheRangeMode) {
  Scene scene;
  MovSetStartTime(1.0f);
  MovSetEndTime(3.0f);
  MovSetCustomStart(0.25f);
  MovSetCustomEnd(0.75f);
  EngSetCurrentTime(0.5f);
  // Asked of the engine instead of written as a number, because it depends on the scene's
  // animation.
  float end0 = EngGetAnimationEnd();
  struct Case {
    int32_t mode;
    float start, end;
  } cases[] = {{1, 0.5f, end0}, {2, 0.0f, end0}, {3, 1.0f, 3.0f}, {4, 0.25f, 0.75f}, {7, -9.0f, -9.0f}};
  for (const Case& c : cases) {
    MovSetRangeMode(c.mode);
    float s = -9.0f, e = -9.0f;
    MovGetFrameRange(&s, &e);
    EXPECT_FLOAT_EQ(s, c.start) << c.mode;
    EXPECT_FLOAT_EQ(e, c.end) << c.mode;
  }
}

// Guards the frame at the very end of the range. Adding 0.1f ten times in single precision gives
// slightly more than 1, so a loop that summed its steps would pass the end and write 10 frames;
// stepping by index gives 11.
TEST(RenderCommand, TenFramesPerSecondKeepsTheLastFrame) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("ten.avi");
  gSettings = Settings(16, 8, 10, 0.0f, 1.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  ASSERT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
  MovieInfo m = ReadMovie(path, 16, 8);
  EXPECT_EQ(m.length, 11u);
  EXPECT_EQ(m.frames.size(), 11u);
}

// With a content override of 1 just the frame at 0.4 s is drawn and written, although the range
// runs to 1 s. The custom end must still read 1 afterwards, so the shortening may not leak into
// the settings.
TEST(RenderCommand, ContentChoiceOneRendersTheStartFrameOnly) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("one.avi");
  gSettings = Settings(16, 8, 10, 0.4f, 1.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  MovSetContentOverride(1);
  ASSERT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
  ASSERT_EQ(scene.drawn.size(), 1u);
  EXPECT_NEAR(scene.drawn[0], 0.4f, 1e-6);
  EXPECT_EQ(ReadMovie(path, 16, 8).frames.size(), 1u);
  EXPECT_FLOAT_EQ(MovGetCustomEnd(), 1.0f);
}

// A stop by Esc counts as a normal end for MovRender: it answers 0, sets no error class and leaves
// a readable movie with the three frames drawn so far. The escape flag stays set for the callers
// above.
TEST(RenderCommand, EscStopsTheRenderAndKeepsTheFramesDone) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("esc.avi");
  gSettings = Settings(16, 8, 10, 0.0f, 2.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  scene.escAfter = 3;
  EXPECT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
  EXPECT_EQ(MovErrorClass, -1);
  EXPECT_EQ(scene.drawn.size(), 3u);
  MovieInfo m = ReadMovie(path, 16, 8);
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.frames.size(), 3u);
  EXPECT_TRUE(TbTestModeFlags(MODE_ESCAPE));
  // The latch holds: the next check stops without reading the queue.
  PostMessageA(nullptr, WM_USER + 5, 0, 0);
  EXPECT_EQ(AppCheckCancel(), 0x60000);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
}

// The loop itself answers 0x60000 when stopped, where MovRender answers 0 for the same Esc. Code
// that calls the loop directly has to tell this status from a failure.
TEST(RenderCommand, EscInTheFrameLoopAnswersTheStop) {
  Scene scene;
  EngSetFrameRate(10);
  MovSetRangeMode(4);
  MovSetCustomStart(0.0f);
  MovSetCustomEnd(1.0f);
  scene.escAfter = 2;
  EXPECT_EQ(MovRenderFrames(), 0x60000);
  EXPECT_EQ(scene.drawn.size(), 2u);
}

// failAt counts from zero: frames 0 and 1 succeed and frame 2 fails. The failed attempt is still
// noted in drawn, which gives 3, while the movie holds the 2 good frames. The job flag must be
// cleared on this path too, or later commands would be refused.
TEST(RenderCommand, FailedRedrawIsReportedAndNeverEntersTheMovie) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("fail.avi");
  gSettings = Settings(16, 8, 10, 0.0f, 1.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  scene.failAt = 2;
  EXPECT_EQ(MovRender(path.c_str(), nullptr, 0), kVwRedrawFailed);
  EXPECT_EQ(scene.drawn.size(), 3u);
  EXPECT_EQ(ReadMovie(path, 16, 8).frames.size(), 2u);
  EXPECT_FALSE(TbTestModeFlags(MODE_RENDER_JOB));
  // Without a view layer a redraw fails rather than passing a stale frame.
  gRenderHooks.redrawView = nullptr;
  EXPECT_EQ(MovDrawFrame(scene.view), kVwRedrawFailed);
}

// A rate that cannot be divided by is refused with 0x30000 before anything changes: settings,
// frame rate, views and disk are as they were.
TEST(RenderCommand, RateOfZeroOrLessIsRefusedAndChangesNothing) {
  for (int16_t fps : {0, -5}) {
    Scene scene;
    ScratchDir dir;
    std::string path = dir.file("rate.avi");
    gSettings = Settings(16, 8, fps, 0.0f, 1.0f);
    gRenderHooks.fetchRenderSettings = Fetch;
    MovSetRangeMode(3);
    EngSetFrameRate(12);
    MovieSettings before, after;
    MovGetSettings(&before);
    EXPECT_EQ(MovRender(path.c_str(), nullptr, 0), 0x30000) << fps;
    MovGetSettings(&after);
    // The settings are compared in their stored form, so padding bytes in the structure cannot
    // make equal settings look different.
    uint8_t a[kMovieSettingsStoredSize], b[kMovieSettingsStoredSize];
    MovWriteSettings(&before, a);
    MovWriteSettings(&after, b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_EQ(EngGetFrameRate(), 12);
    EXPECT_TRUE(scene.drawn.empty());
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);

    // The play commands take their rate from the scene, not from the fetched settings, so the bad
    // rate is set there and they must refuse it in the same way.
    EngSetFrameRate(fps);
    for (int32_t command : {1, 2, 3, 5, 6}) EXPECT_EQ(PlayDoCommand(command, 0), 0x30000) << command;
    EXPECT_TRUE(scene.drawn.empty());
  }
}

// The scripted reply to the question whether the running render should stop: 0 for no, 1 for yes.
int32_t gConfirm = 0;
int32_t Confirm() { return gConfirm; }

// The job flag is set by hand to stand for a running render. A yes clears it and latches
// MODE_CANCELLED, a no leaves both as they were. Either way the second call answers 0 without
// starting a render; the path lies in a folder that should not exist, so going on to create the
// movie would fail.
TEST(RenderCommand, SecondRenderWhileOneRunsOnlyStopsIt) {
  for (int32_t answer : {0, 1}) {
    Scene scene;
    gConfirm = answer;
    gRenderHooks.confirmStopRender = Confirm;
    TbSetModeFlags(MODE_RENDER_JOB, 1);
    EXPECT_EQ(MovRender("/nonexistent/x.avi", nullptr, 0), 0);
    EXPECT_TRUE(scene.drawn.empty());
    EXPECT_EQ(TbTestModeFlags(MODE_RENDER_JOB), answer ? 0 : 1);
    EXPECT_EQ(TbTestModeFlags(MODE_CANCELLED), answer);
  }
}

}  // namespace

namespace {

int32_t NoFrames() { return 0; }

// With a content choice of 0 no frame is drawn, but the movie still gets one frame, of its own
// size. Read as 64 by 48 it needs at least 9216 bytes; a frame of the 16 by 8 output has 384 and
// would not be counted.
TEST(RenderCommand, ContentChoiceZeroWritesOnlyThePlaceholder) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("still.avi");
  gSettings = Settings(16, 8, 10, 0.0f, 1.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  gMovieHooks.movieContentChoice = NoFrames;
  MovSetRangeMode(3);
  EXPECT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
  EXPECT_TRUE(scene.drawn.empty());
  MovieInfo m = ReadMovie(path, 64, 48);
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.frames.size(), 1u);
}

// The menu command returns the status in all three cases but prints an error only for the failed
// redraw, since a stop is the user's own wish. The range gives 6 frames, so both the Esc after 2
// and the failure at index 1 fall inside it.
TEST(RenderCommand, RenderMenuReportsFailuresButNotAStop) {
  struct Case {
    int32_t escAfter, failAt;
    int32_t status;
    bool reported;
  } cases[] = {{2, -1, 0x60000, false}, {-1, 1, kVwRedrawFailed, true}, {-1, -1, 0, false}};
  for (const Case& c : cases) {
    Scene scene;
    EngSetFrameRate(10);
    MovSetRangeMode(4);
    MovSetCustomStart(0.0f);
    MovSetCustomEnd(0.5f);
    scene.escAfter = c.escAfter;
    scene.failAt = c.failAt;
    testing::internal::CaptureStdout();
    int32_t status = MovRenderMenu(7);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(printed.find("Error #") != std::string::npos, c.reported) << printed;
  }
}

}  // namespace

#include "platform/mfc/file.h"

namespace {

// Given an open file in place of a path, the command writes the movie into that file and leaves
// closing it to the caller. The last frame is compared byte for byte, so a lossy or cut-off ending
// would show.
TEST(RenderCommand, ArchiveGetsARawMovieOfTheWholeRange) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("raw.avi");
  gSettings = Settings(16, 8, 10, 0.0f, 1.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  {
    CFile archive;
    ASSERT_TRUE(archive.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_EQ(MovRender(nullptr, &archive, 0), 0);
    // Closed before the movie is read back through its path.
    archive.Close();
  }
  EXPECT_EQ(scene.drawn.size(), 11u);
  MovieInfo m = ReadMovie(path, 16, 8);
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.length, 11u);
  ASSERT_EQ(m.frames.size(), 11u);
  EXPECT_TRUE(m.frames[10] == scene.frames[10]);
}

// The movie file dialog answers a scripted path; the document's movie name
// is noted.
std::string gChosen;
std::string gMovieName;
// Stands in for the file dialog by handing out gChosen. The size check counts the terminating
// null, and a path that does not fit answers 0 with the outputs untouched.
int32_t AnswerDialog(const char*, const char*, const char*, const char*, char* out, size_t size, int32_t* entry) {
  if (gChosen.size() + 1 > size) return 0;
  std::memcpy(out, gChosen.c_str(), gChosen.size() + 1);
  *entry = 1;
  return 1;
}
void NoteMovieName(const char* path) { gMovieName = path; }
// Content choice 2 renders the full range, where 0 gives the placeholder and 1 the start frame.
int32_t WholeRange() { return 2; }

// A name chosen in the movie file dialog is completed with ".AVI" and the
// movie written there, under the name the document is given; a caller's
// path (a save or a library item, which then stores its chunk in it) and a
// name that has an extension are used exactly.
TEST(RenderCommand, DialogNamesAreCompletedAndCallerPathsKept) {
  struct Case {
    const char* name;
    bool dialog;
    const char* written;
  } cases[] = {{"take", true, "take.AVI"}, {"clip.avi", true, "clip.avi"}, {"scene", false, "scene"}};
  for (const Case& c : cases) {
    Scene scene;
    ScratchDir dir;
    gSettings = Settings(16, 8, 10, 0.0f, 0.2f);
    gRenderHooks.fetchRenderSettings = Fetch;
    gMovieHooks.runMovieFileDialog = AnswerDialog;
    gMovieHooks.setDocumentMovieName = NoteMovieName;
    gMovieHooks.movieContentChoice = WholeRange;
    MovSetRangeMode(3);
    gChosen = dir.file(c.name);
    // Cleared for each case so that a name noted in the previous one cannot satisfy the check.
    gMovieName.clear();
    ASSERT_EQ(MovRender(c.dialog ? nullptr : gChosen.c_str(), nullptr, 0), 0) << c.name;
    EXPECT_EQ(MovErrorClass, -1) << c.name;
    const std::string written = dir.file(c.written);
    // 0 to 0.2 s at 10 fps is three frames: 0, 0.1 and 0.2 s.
    EXPECT_EQ(ReadMovie(written, 16, 8).frames.size(), 3u) << c.name;
    EXPECT_EQ(gMovieName, written) << c.name;
    // When the name was completed, nothing may be left under the bare name.
    if (std::string(c.written) != c.name) {
      EXPECT_EQ(GetFileAttributesA(gChosen.c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
    }
  }
}

// An object without keys cannot be evaluated, so the scene the frame would
// show is not the scene at that time: the render ends with the failure and
// no frame of it is drawn or written.
TEST(RenderCommand, FailedPreparationEndsTheRender) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("unkeyed.avi");
  // Without its keys the root object fails at the first frame's preparation, ahead of any drawing.
  // So drawn stays empty here, whereas a failed redraw is still noted in it.
  EngFreeKeyList(&EngGetSceneRoot()->keys);
  gSettings = Settings(16, 8, 10, 0.0f, 1.0f);
  gRenderHooks.fetchRenderSettings = Fetch;
  MovSetRangeMode(3);
  EXPECT_EQ(MovRender(path.c_str(), nullptr, 0), 0x50000);
  EXPECT_TRUE(scene.drawn.empty());
  EXPECT_FALSE(TbTestModeFlags(MODE_RENDER_JOB));
  EXPECT_FALSE(TbTestModeFlags(MODE_RENDERING));
}

// The scene time at each redraw of all views, in order; the last entry tells where the render left
// them.
std::vector<float> gRedrawnAt;
int32_t NoteRedrawAll(View3D*) {
  gRedrawnAt.push_back(EngGetCurrentTime());
  return 0;
}

// A render ends with every view redrawn at the end of the range, quietly:
// the frame loop's last redraw is not refused as a play command would be
// while the render job runs.
TEST(RenderCommand, RenderEndsWithTheViewsRedrawnWithoutABeep) {
  Scene scene;
  ScratchDir dir;
  std::string path = dir.file("quiet.avi");
  gSettings = Settings(16, 8, 10, 0.0f, 0.5f);
  gRenderHooks.fetchRenderSettings = Fetch;
  gRenderHooks.redrawAllViews = NoteRedrawAll;
  MovSetRangeMode(3);
  gRedrawnAt.clear();
  HeadlessClearBeeps();
  ASSERT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
  EXPECT_TRUE(HeadlessBeeps().empty());
  // Must hold before back() is used, which is undefined on an empty vector.
  ASSERT_FALSE(gRedrawnAt.empty());
  EXPECT_FLOAT_EQ(gRedrawnAt.back(), 0.5f);
}

}  // namespace
