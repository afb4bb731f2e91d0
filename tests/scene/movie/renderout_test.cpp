// The render output: names, frame numbers, routing frames into a movie,
// the alpha pass, and the movie file dialog with scripted hooks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mac/appstate.h"
#include "mac/files.h"
#include "mac/offscreen.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "platform/kernel/profile.h"
#include "scene/moviehooks.h"
#include "scene/document.h"
#include "scene/renderout.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ScratchDir;

// Empty hooks, movies allowed, and the program's texts loaded.
struct Reset {
  // Kept only so that the destructor can free it; null when the library could not be loaded.
  HMODULE module = nullptr;
  Reset() {
    // The hooks are global, so both ends of a test clear them: a script left by one test would
    // otherwise answer the next one's calls.
    gMovieHooks = MovieHooks{};
    TbSetEnvFlags(ENV_MOVIES, 1);
    module = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module);
  }
  ~Reset() {
    gMovieHooks = MovieHooks{};
    // The resource module is unset before the library is freed, so no text lookup can reach an
    // unloaded library.
    TbSetResourceModule(nullptr);
    if (module) FreeLibrary(module);
  }
};

// A numbered movie output covering seconds 0 to 1. The path goes in unchanged, so a name without
// an extension is still bare when MovOpenOutput gets it.
RenderOutput Output(const std::string& path, int fps) {
  RenderOutput o{};
  TbFileSpecSetPath(&o.file, path.c_str());
  o.kind = kOutputMovie;
  o.framesPerSecond = (int16_t)fps;
  o.numberedNames = 1;
  o.firstFrame = MovFirstFrameNumber(fps, 0);
  o.movie.rangeStartSec = 0;
  o.movie.rangeEndSec = 1;
  return o;
}

// The first pixel of each frame of a movie (blue, green, red).
std::vector<std::vector<int>> FirstPixels(const std::string& path) {
  // Each decoded frame is a packed bitmap: a 40-byte header and then the pixels, so bytes 40 to 42
  // are the first pixel of the first stored row. This holds for 24-bit frames, which have no
  // colour table in between. A file that cannot be opened gives an empty list, so callers check
  // the size before they index.
  std::vector<std::vector<int>> out;
  PAVIFILE f = nullptr;
  if (AVIFileOpen(&f, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return out;
  PAVISTREAM s = nullptr;
  if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    for (LONG k = 0; g && k < AVIStreamLength(s); ++k) {
      const uint8_t* d = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
      if (d) out.push_back({d[40], d[41], d[42]});
    }
    // Released from the inside out: the frame reader uses the stream, and the stream belongs to
    // the file.
    if (g) AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
  }
  AVIFileRelease(f);
  return out;
}

TEST(RenderOutput, NamesAreCompleted) {
  struct {
    const char* in;
    int32_t frame;
    uint8_t numbered;
    const char* want;
  } cases[] = {{"", 1, 1, " f00001.AVI"},         {"", 123, 1, " f00123.AVI"},
               {"movie", 1, 1, "movie.AVI"},      {"clip.tga", 1, 1, "clip.tga"},
               {"dir.x/take", 1, 1, "dir.x/take.AVI"}, {"plain", 1, 0, "plain"}};
  // An empty name becomes " f" with the frame number in five digits, so frame 123 gives "
  // f00123.AVI". A given name only lacks its extension, which is looked for in the last path part:
  // the dot in "dir.x/take" does not count. With numbering off, "plain" stays as it is.
  for (auto& c : cases) {
    RenderOutput o{};
    o.numberedNames = c.numbered;
    o.currentFrame = c.frame;
    FileSpec location{};
    TbFileSpecSetPath(&location, c.in);
    EXPECT_EQ(MovMakeOutputName(&o, &location), 0);
    const char* got = TbFileSpecPath(&location);
    EXPECT_STREQ(got ? got : "", c.want) << c.in;
  }
  EXPECT_EQ(MovMakeOutputName(nullptr, nullptr), kMovStatusBadArg);
}

TEST(RenderOutput, FirstFrameNumbersCountFromOneAndDoNotWrap) {
  // The number is the start second times the rate, plus one: 10 * 0.5 + 1 = 6 and 30 * 0.1 + 1 =
  // 4. The last case, 3000 * 20 + 1 = 60001, lies above 32767, where a signed 16-bit count would
  // turn negative.
  EXPECT_EQ(MovFirstFrameNumber(15, 0), 1);
  EXPECT_EQ(MovFirstFrameNumber(15, 1), 16);
  EXPECT_EQ(MovFirstFrameNumber(10, 0.5f), 6);
  EXPECT_EQ(MovFirstFrameNumber(30, 0.1f), 4);
  EXPECT_EQ(MovFirstFrameNumber(3000, 20), 60001);  // past 16 bits
}

TEST(RenderOutput, MovieKindWritesEveryFrame) {
  Reset reset;
  ScratchDir dir;
  std::string path = dir.file("take");
  RenderOutput o = Output(path, 15);
  RECT r = {0, 0, 8, 4};
  GWorldPtr port = nullptr;
  ASSERT_EQ(NewGWorld(&port, 24, &r, nullptr, nullptr, 0), 0);
  ASSERT_EQ(MovOpenOutput(&o), 0);
  // Opening alone does not make the movie running. The state moves on with the frames, and the
  // number counts the next frame to write, so three frames take it from 1 to 4.
  EXPECT_EQ(o.movieState, kMovieStateFirst);
  EXPECT_EQ(o.currentFrame, 1);
  for (int k = 0; k < 3; ++k) {
    reinterpret_cast<uint8_t*>((*port->pixMap)->baseAddr)[0] = (uint8_t)(10 * k);
    ASSERT_EQ(MovOutputFrame(port, &o, &r, &r), 0);
  }
  EXPECT_EQ(o.movieState, kMovieStateRunning);
  EXPECT_EQ(o.currentFrame, 4);
  // The movie is closed before FirstPixels opens it, since an AVI file is complete only once its
  // writer has released it.
  EXPECT_EQ(MovCloseOutput(&o), 0);
  DisposeGWorld(port);
  // The name got its extension; the first pixel is the last row's in a bottom-up frame.
  auto px = FirstPixels(path + ".AVI");
  EXPECT_EQ(px.size(), 3u);
}

TEST(RenderOutput, MoviesOffRefusesTheMovieKind) {
  Reset reset;
  RenderOutput o = Output("x.avi", 15);
  TbSetEnvFlags(ENV_MOVIES, 0);
  EXPECT_EQ(MovOpenOutput(&o), kMovStatusNoMovies);
  // Movies go back on so that the refusals below come from the null output and not from the
  // switch.
  TbSetEnvFlags(ENV_MOVIES, 1);
  EXPECT_EQ(MovOpenOutput(nullptr), kMovStatusBadArg);
  EXPECT_EQ(MovCloseOutput(nullptr), kMovStatusBadArg);
  o.kind = 3;  // a kind with no output of its own
  EXPECT_EQ(MovOpenOutput(&o), 0);
  // For this kind the null port and rectangles are accepted, nothing is drawn, and the frame still
  // counts: 1 becomes 2.
  EXPECT_EQ(MovOutputFrameDirect(&o, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(o.currentFrame, 2);
}

TEST(RenderOutput, AntialiasedFramesReachTheMovieUnpremultiplied) {
  Reset reset;
  for (int mode : {1, 2}) {
    // A fresh folder for each mode, so the second round cannot read the first round's movie.
    ScratchDir dir;
    std::string path = dir.file("a.avi");
    RenderOutput o = Output(path, 15);
    o.antialias = (int16_t)mode;
    RECT r = {0, 0, 4, 2};
    GWorldPtr port = nullptr;
    ASSERT_EQ(NewGWorld(&port, 32, &r, nullptr, nullptr, 0), 0);
    PixMap* pm = *port->pixMap;
    int rb = TbPixMapRowBytes(port->pixMap);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        // Rows are stepped by the port's row bytes, not by width times four, because a row may
        // carry padding.
        uint8_t* p = reinterpret_cast<uint8_t*>(pm->baseAddr) + (size_t)y * rb + x * 4;
        // Bytes are blue, green, red, cover. Every pixel is the same, so the bottom-up row order
        // of the movie does not matter to the check.
        p[0] = 32, p[1] = 64, p[2] = 96, p[3] = 128;  // premultiplied at half cover
      }
    ASSERT_EQ(MovOpenOutput(&o), 0);
    ASSERT_EQ(MovOutputFrame(port, &o, &r, &r), 0);
    EXPECT_EQ(pm->cmpCount, 3);
    EXPECT_EQ(MovCloseOutput(&o), 0);
    // The view's own picture keeps its premultiplied pixels.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(pm->baseAddr)[1], 64);
    DisposeGWorld(port);
    auto px = FirstPixels(path);
    // An assertion, because px[0] is indexed below.
    ASSERT_EQ(px.size(), 1u);
    if (mode == 1) {
      // Mode 1 divides the cover out again: 32 * 255 / 128 = 63.75, 64 gives 127.5 and 96 gives
      // 191.25. The tolerance of 1 leaves the rounding open.
      EXPECT_NEAR(px[0][0], 63, 1);
      EXPECT_NEAR(px[0][1], 127, 1);
      EXPECT_NEAR(px[0][2], 191, 1);
    } else {
      // Mode 2 writes the colours as they stand in the port, without dividing by the cover.
      EXPECT_EQ(px[0], (std::vector<int>{32, 64, 96}));
    }
  }
}

// The whole file as bytes. A file that cannot be opened and an empty one both give an empty
// vector, so a caller comparing two files must also check that there is something in them.
std::vector<uint8_t> FileOf(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<uint8_t> out;
  if (!f) return out;
  // The character is held in an int so that a 0xFF byte is not taken for EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back((uint8_t)c);
  std::fclose(f);
  return out;
}

// A frame packed apart from its port (as a worker process packs it) and
// written afterwards makes the movie the port's own frames make, for every
// depth and antialiasing (the alpha pass included); the port keeps its
// pixels.
TEST(RenderOutput, PackedFramesMakeTheMovieOfTheFramesThemselves) {
  Reset reset;
  const struct {
    int16_t depth, antialias;
  } cases[] = {{24, 0}, {32, 0}, {32, 1}, {32, 2}, {16, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " bits, antialias " << c.antialias);
    ScratchDir dir;
    // At 24 bits a row has 13 * 3 = 39 bytes, one short of a four-byte boundary, so each movie row
    // needs a padding byte.
    RECT r = {0, 0, 13, 5};  // rows of pixels that are not whole words at 24 bits
    GWorldPtr port = nullptr;
    ASSERT_EQ(NewGWorld(&port, c.depth, &r, nullptr, nullptr, 0), 0);
    PixMap* pm = *port->pixMap;
    const int rb = TbPixMapRowBytes(port->pixMap), rows = r.bottom - r.top;
    // Fills whole rows, port padding included, with a pattern that depends on frame, row and byte.
    // At 32 bits each fourth byte is the cover and gets at least 0x80, the colours at most 0x7F:
    // for k = 1, y = 0, byte 3 has 37 + 15 = 52 (0x34) and becomes 0xB4.
    auto paint = [&](int k) {
      uint8_t* base = reinterpret_cast<uint8_t*>(pm->baseAddr);
      for (int y = 0; y < rows; ++y)
        for (int b = 0; b < rb; ++b) {
          uint8_t v = (uint8_t)(k * 37 + y * 11 + b * 5);
          // Premultiplied pixels at 32 bits: no colour past its cover.
          if (c.depth == 32) v = b % 4 == 3 ? (uint8_t)(v | 0x80) : (uint8_t)(v & 0x7F);
          base[(size_t)y * rb + b] = v;
        }
    };
    std::vector<uint8_t> movies[2];
    // Round 0 writes all three frames from the port. Round 1 does so only for frame 0, which has
    // to start the movie, and packs the other two.
    for (int packed = 0; packed < 2; ++packed) {
      const std::string path = dir.file(packed ? "packed.avi" : "plain.avi");
      RenderOutput o = Output(path, 15);
      o.antialias = c.antialias;
      ASSERT_EQ(MovOpenOutput(&o), 0);
      EXPECT_FALSE(MovOutputTakesPackedFrames(&o)) << "the first frame begins the movie";
      for (int k = 0; k < 3; ++k) {
        paint(k);
        if (packed && k > 0) {
          ASSERT_TRUE(MovOutputTakesPackedFrames(&o));
          std::vector<uint8_t> before((uint8_t*)pm->baseAddr, (uint8_t*)pm->baseAddr + (size_t)rb * rows);
          // Memory that held something else (a worker's slot holds the
          // frame before): the rows' padding is written, not assumed zero.
          std::vector<uint8_t> rowsOut((size_t)rb * rows + 64, 0xA5);
          // The result is the number of bytes used, and 0 means that the rows did not fit. The
          // buffer's 64 spare bytes leave room for row padding.
          const size_t n = MovPackOutputFrame(port, &o, &r, rowsOut.data(), rowsOut.size());
          ASSERT_GT(n, 0u);
          // One byte too few must be refused. The same buffer is written to the movie below, so
          // the refused call must not spoil the rows already in it.
          EXPECT_EQ(MovPackOutputFrame(port, &o, &r, rowsOut.data(), n - 1), 0u) << "no room";
          EXPECT_TRUE(std::memcmp(before.data(), pm->baseAddr, before.size()) == 0);
          EXPECT_EQ(pm->cmpCount, 3);
          // If the packed write still read the port, pattern 99 would end up in the movie and the
          // byte comparison would fail. The next round paints its own pattern again.
          paint(99);  // the port may change before the rows are written
          ASSERT_EQ(MovOutputPackedFrame(&o, rowsOut.data(), n), 0);
        } else {
          ASSERT_EQ(MovOutputFrame(port, &o, &r, nullptr), 0);
        }
      }
      EXPECT_EQ(o.currentFrame, 4);
      EXPECT_EQ(MovCloseOutput(&o), 0);
      movies[packed] = FileOf(path);
    }
    // Two unreadable files would compare equal, so the first must hold something.
    ASSERT_FALSE(movies[0].empty());
    EXPECT_TRUE(movies[0] == movies[1]) << "movie bytes differ";
    DisposeGWorld(port);
  }
}

// Packed rows go only to a running movie; rows that cannot be written end
// the movie as a frame that cannot be written does.
TEST(RenderOutput, PackedFramesOnlyReachARunningMovie) {
  Reset reset;
  ScratchDir dir;
  const std::string path = dir.file("p.avi");
  RenderOutput o = Output(path, 15);
  RECT r = {0, 0, 4, 2};
  GWorldPtr port = nullptr;
  ASSERT_EQ(NewGWorld(&port, 24, &r, nullptr, nullptr, 0), 0);
  uint8_t rows[64] = {};
  // 24 bytes is the right size for this frame, 4 pixels * 3 bytes * 2 rows, so the refusal is due
  // to the unopened output alone.
  EXPECT_EQ(MovOutputPackedFrame(&o, rows, 24), kMovStatusBadArg) << "not opened";
  ASSERT_EQ(MovOpenOutput(&o), 0);
  ASSERT_EQ(MovOutputFrame(port, &o, &r, nullptr), 0);
  // The export mode and the movie switch are global and only block packed frames while they are
  // set. Both are put back, and the running movie then takes packed frames again.
  MovExportMode = 1;
  EXPECT_FALSE(MovOutputTakesPackedFrames(&o)) << "an export packs at its own depth";
  MovExportMode = 0;
  TbSetEnvFlags(ENV_MOVIES, 0);
  EXPECT_FALSE(MovOutputTakesPackedFrames(&o));
  TbSetEnvFlags(ENV_MOVIES, 1);
  ASSERT_TRUE(MovOutputTakesPackedFrames(&o));
  // Cleared first, so that the class read below must come from this call.
  MovErrorClass = kMovErrNone;
  // On a running movie, null rows count as a failed write and not as a bad argument. The file is
  // closed within the call and the frame number stays at 2.
  EXPECT_EQ(MovOutputPackedFrame(&o, nullptr, 24), kMovStatusFailed);
  EXPECT_EQ(MovErrorClass, kMovErrFrame);
  EXPECT_EQ(o.movie.aviFile, nullptr) << "closed at once";
  EXPECT_EQ(o.currentFrame, 2);
  MovErrorClass = kMovErrNone;
  // The movie is already closed, so the state is set back by hand instead of through
  // MovCloseOutput.
  o.movieState = 0;
  DisposeGWorld(port);
  // The frame written before the failure is still readable.
  EXPECT_EQ(FirstPixels(path).size(), 1u);
}

// Pairs of description and pattern, each string ended by a zero. The literal's own terminator
// supplies the second zero that ends the list.
const char kList[] = "GIF picture (*.gif)\0*.gif\0AVI other\0*.avi\0Targa (*.tga)\0*.tga\0";

TEST(RenderOutput, FilterDropsTheListsAviEntryAndKeepsTheMapping) {
  Reset reset;
  int32_t avi = -1;
  char* f = MovBuildMovieFilter(kList, &avi);
  ASSERT_NE(f, nullptr);
  // The position of the AVI pair in the caller's list, counted from 1. A null list has no such
  // pair and gives 0.
  EXPECT_EQ(avi, 2);
  std::vector<std::string> parts;
  for (const char* p = f; *p; p += std::strlen(p) + 1) parts.push_back(p);
  // The filter is the caller's to free, with free and not delete.
  std::free(f);
  EXPECT_EQ(parts, (std::vector<std::string>{"AVI movie (*.avi)", "*.avi", "GIF picture (*.gif)", "*.gif",
                                             "Targa (*.tga)", "*.tga"}));
  // Entry 1 is the movie entry put in front and maps to 0. The entries after it map back to the
  // caller's numbering: entry 2 is GIF, pair 1, while entry 3 is Targa, pair 3, because the
  // dropped AVI pair was number 2.
  EXPECT_EQ(MovFilterEntryToPair(1, avi, kList), 0);
  EXPECT_EQ(MovFilterEntryToPair(2, avi, kList), 1);
  EXPECT_EQ(MovFilterEntryToPair(3, avi, kList), 3);
  f = MovBuildMovieFilter(nullptr, &avi);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(avi, 0);
  std::free(f);
}

// The scripted hooks are lambdas without captures, so their answers and what they saw pass through
// globals.
std::string gChosen;
int32_t gEntry = 0, gMessage = 0, gTakes = 1;
std::string gDocName, gFolderSeen;

// The dialog proposes the current scene's name as a movie: its extension
// becomes ".avi", a path gives its last part; without a scene nothing.
std::string gProposed;

TEST(RenderOutput, MovieFileDialogProposesTheScenesName) {
  Reset reset;
  // The proposal is already in the output buffer when the dialog starts, so the script reads it
  // there. Returning 0 cancels, which is why each call below gives 0.
  gMovieHooks.runMovieFileDialog = [](const char*, const char*, const char*, const char*, char* out, size_t,
                                      int32_t*) -> int32_t {
    gProposed = out;
    return 0;
  };
  char path[512];
  FileSpec location{};
  struct Case {
    const char* scene;  // nullptr: no scene
    const char* proposed;
  };
  const Case cases[] = {
      {nullptr, ""},
      {"Untitled", "Untitled.avi"},
      {"/home/me/titles/opening.k3d", "opening.avi"},
      {"two.dots.k3d", "two.dots.avi"},
  };
  for (const Case& c : cases) {
    SceneDoc doc = nullptr;
    if (c.scene) {
      Str255 name;
      // A Str255 holds its length in the first byte and has no terminating zero.
      name[0] = (unsigned char)std::strlen(c.scene);
      std::memcpy(name + 1, c.scene, name[0]);
      doc = DocNewRecord(name);
      ASSERT_NE(doc, nullptr);
      DocListAdd(doc);
      DocSetCurrent(doc);
    }
    // A marker, so that the case with an empty proposal also proves that the dialog was run.
    gProposed = "?";
    EXPECT_EQ(MovAskMovieFile(path, sizeof path, &location), 0);
    EXPECT_EQ(gProposed, c.proposed) << (c.scene ? c.scene : "no scene");
    if (doc) {
      // Taken off the list and no longer current before it is disposed, so neither can point to a
      // freed document.
      DocListRemove(doc);
      DocSetCurrent(nullptr);
      DocDispose(doc);
    }
  }
}

TEST(RenderOutput, MovieFileDialogAcceptsOrRefusesTheChoice) {
  Reset reset;
  ScratchDir dir;
  const char* oldConfig = std::getenv("KINRA3D_CONFIG");
  // The value is copied because setenv may invalidate the string getenv returned. The old pointer
  // is later only tested for null.
  std::string saved = oldConfig ? oldConfig : "";
  setenv("KINRA3D_CONFIG", dir.path().c_str(), 1);
  gMovieHooks.exportFilterList = [] { return kList; };
  gMovieHooks.runMovieFileDialog = [](const char* filter, const char* title, const char* ext, const char* folder,
                                      char* out, size_t size, int32_t* entry) -> int32_t {
    gFolderSeen = folder;
    std::snprintf(out, size, "%s", gChosen.c_str());
    *entry = gEntry;
    return 1;
  };
  gMovieHooks.formatTakesDepth = [](int32_t pair, int16_t) { return pair == 3 ? gTakes : 1; };
  gMovieHooks.showMessage = [](int32_t n) { gMessage = n; };
  gMovieHooks.setDocumentMovieName = [](const char* p) { gDocName = p; };

  char path[512];
  FileSpec location{};
  // Entry 3 maps to pair 3 of kList, the pair for which the depth hook answers with gTakes. With 0
  // the choice is refused: a message is shown, the result is 0 and the document's movie name is
  // not set.
  gChosen = dir.file("clip.tga");
  gEntry = 3;
  gTakes = 0;
  EXPECT_EQ(MovAskMovieFile(path, sizeof path, &location), 0);
  EXPECT_EQ(gMessage, 61653);
  EXPECT_EQ(gDocName, "");

  gTakes = 1;
  gChosen = dir.file("movie.avi");
  // Entry 1 is the movie entry and does not map to pair 3, so the depth hook accepts it whatever
  // gTakes holds.
  gEntry = 1;
  ASSERT_EQ(MovAskMovieFile(path, sizeof path, &location), 1);
  EXPECT_EQ(std::string(path), gChosen);
  EXPECT_STREQ(TbFileSpecPath(&location), gChosen.c_str());
  EXPECT_EQ(gDocName, gChosen);
  // The folder is offered the next time.
  ASSERT_EQ(MovAskMovieFile(path, sizeof path, &location), 1);
  // The script notes the folder before it answers, so only the second call can show the folder of
  // the first choice, here with a closing slash.
  EXPECT_EQ(gFolderSeen, dir.path() + "/");

  gMovieHooks.runMovieFileDialog = nullptr;  // headless: cancelled
  EXPECT_EQ(MovAskMovieFile(path, sizeof path, &location), 0);
  // A variable that was not set before is removed again, not left empty.
  if (oldConfig) setenv("KINRA3D_CONFIG", saved.c_str(), 1);
  else unsetenv("KINRA3D_CONFIG");
}

}  // namespace
