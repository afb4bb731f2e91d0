// Pictures in the rendered frames of the sample scene, on the program as its
// own start-up connects it: a backdrop, a picture surface on the text and a
// reflection map, each from a BMP, a JPEG and a TGA file read through the
// import filters the program ships; a movie as a backdrop shows the frame of
// the scene time; a picture moved away from where it was chosen is found
// again in the textures folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "filters/fltapi.h"
#include "filters/fltmanager.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "platform/kernel/globalmem.h"
#include "platform/vfw/vfw.h"
#include "render/env.h"
#include "render/picmap.h"
#include "render/surfeval.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/objsurf.h"
#include "scene/picsurf.h"
#include "scene/moviehooks.h"
#include "scene/rendercmd.h"
#include "scene/stream.h"
#include "suite/runtime/config.h"
#include "tests/app/shell/app/appfixture.h"
#include "tests/support/moviewriter.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewframe.h"
#include "tools/sample/sample.h"

namespace {

constexpr int kW = kSampleWidth, kH = kSampleHeight;

struct Rgb {
  int r = 0, g = 0, b = 0;
};
bool IsRed(const Rgb& p) { return p.r > 180 && p.g < 70 && p.b < 70; }
bool IsBlue(const Rgb& p) { return p.b > 180 && p.r < 70 && p.g < 70; }
// Red as lit: dark on the shaded sides, never near grey.
bool Reddish(const Rgb& p) { return p.r >= 20 && p.r > 2 * p.g + 10 && p.r > 2 * p.b + 10; }

std::string Le(uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back((char)(v >> (8 * i)));
  return s;
}

// Bottom-up rows of 24-bit pixels (blue, green, red) of one colour.
std::vector<uint8_t> SolidRows(int w, int h, Rgb c) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> rows((size_t)stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = rows.data() + (size_t)y * stride + (size_t)x * 3;
      p[0] = (uint8_t)c.b;
      p[1] = (uint8_t)c.g;
      p[2] = (uint8_t)c.r;
    }
  return rows;
}

std::string SolidBmp(int w, int h, Rgb c) {
  const std::vector<uint8_t> rows = SolidRows(w, h, c);
  const uint32_t size = (uint32_t)rows.size();
  return "BM" + Le(54 + size, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le((uint32_t)w, 4) + Le((uint32_t)h, 4) +
         Le(1, 2) + Le(24, 2) + Le(0, 4) + Le(size, 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) + Le(0, 4) +
         std::string(rows.begin(), rows.end());
}

// An uncompressed true-colour TGA, rows bottom-up.
std::string SolidTga(int w, int h, Rgb c) {
  std::string s;
  s += std::string("\0\0\2", 3) + std::string(5, '\0') + Le(0, 2) + Le(0, 2) + Le((uint32_t)w, 2) +
       Le((uint32_t)h, 2) + std::string("\x18\0", 2);
  for (int i = 0; i < w * h; ++i) {
    s.push_back((char)c.b);
    s.push_back((char)c.g);
    s.push_back((char)c.r);
  }
  return s;
}

#ifdef KINRA_HAVE_JPEG_FILTER
// A JPEG: the one frame of a Motion JPEG movie made by the program's movie
// writer, whose samples are whole JPEG files.
std::string SolidJpeg(const std::string& scratch, int w, int h, Rgb c) {
  {
    std::vector<uint8_t> rows = SolidRows(w, h, c);
    PAVIFILE out = nullptr;
    PAVISTREAM raw = nullptr, packed = nullptr;
    AVISTREAMINFOA si{};
    si.fccType = streamtypeVIDEO;
    si.dwScale = 1;
    si.dwRate = 1;
    AVICOMPRESSOPTIONS opt{};
    opt.fccHandler = kVfwHandlerMJPG;
    opt.dwQuality = 9000;
    BITMAPINFOHEADER bi{40, w, h, 1, 24, 0, (DWORD)rows.size(), 0, 0, 0, 0};
    EXPECT_EQ(AVIFileOpen(&out, scratch.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIFileCreateStream(out, &raw, &si), AVIERR_OK);
    EXPECT_EQ(AVIMakeCompressedStream(&packed, raw, &opt, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIStreamSetFormat(packed, 0, &bi, 40), AVIERR_OK);
    EXPECT_EQ(AVIStreamWrite(packed, 0, 1, rows.data(), (LONG)rows.size(), 0, nullptr, nullptr), AVIERR_OK);
    AVIStreamRelease(packed);
    AVIStreamRelease(raw);
    AVIFileRelease(out);
  }
  PAVIFILE f = nullptr;
  PAVISTREAM s = nullptr;
  std::string bytes;
  if (AVIFileOpen(&f, scratch.c_str(), OF_READ, nullptr) == AVIERR_OK &&
      AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    LONG size = 0;
    if (AVIStreamRead(s, 0, 1, nullptr, 0, &size, nullptr) == AVIERR_OK && size > 0) {
      bytes.resize((size_t)size);
      if (AVIStreamRead(s, 0, 1, bytes.data(), size, nullptr, nullptr) != AVIERR_OK) bytes.clear();
    }
  }
  if (s) AVIStreamRelease(s);
  if (f) AVIFileRelease(f);
  return bytes;
}
#endif

struct Format {
  const char* extension;
  std::string (*make)(const std::string& scratch, int w, int h, Rgb c);
};
std::string MakeBmp(const std::string&, int w, int h, Rgb c) { return SolidBmp(w, h, c); }
std::string MakeTga(const std::string&, int w, int h, Rgb c) { return SolidTga(w, h, c); }

std::string TexturesFolder() {
  char folder[1024];
  const int n = CfgGetTextureDir(folder, (int)sizeof folder);
  std::string t(folder, n > 0 ? (size_t)n : 0);
  if (!t.empty() && t.back() != '/') t += '/';
  return t;
}

// The frame the render command's frame step draws for the view at time t,
// as top-down pixels.
std::vector<Rgb> DrawAt(View3D* view, float t) {
  EXPECT_EQ(testsupport::DrawViewAt(view, t), 0);
  std::vector<Rgb> frame((size_t)kW * kH);
  GWorldPtr port = view->offscreen[0];
  if (!port) return frame;
  PixMap* pm = *port->pixMap;
  const int32_t rowBytes = TbPixMapRowBytes(port->pixMap);
  const int bytes = TbGetPortDepth(port) / 8;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(pm->baseAddr) + (size_t)y * rowBytes + (size_t)x * bytes;
      frame[(size_t)y * kW + x] = Rgb{p[2], p[1], p[0]};
    }
  return frame;
}

// The pixels of the text: those that differ from the corner in a frame.
std::vector<size_t> TextPixels(const std::vector<Rgb>& frame) {
  std::vector<size_t> text;
  const Rgb bg = frame[0];
  for (size_t i = 0; i < frame.size(); ++i)
    if (frame[i].r != bg.r || frame[i].g != bg.g || frame[i].b != bg.b) text.push_back(i);
  return text;
}

size_t CountReddish(const std::vector<Rgb>& frame, const std::vector<size_t>& at) {
  size_t n = 0;
  for (size_t i : at) n += Reddish(frame[i]) ? 1 : 0;
  return n;
}

// The started program with the sample scene made in it by the user's
// commands.
class PictureRenderTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app_ = std::make_unique<CVexaApp>();
    ASSERT_TRUE(Start(*app_));
    Pump();
    ASSERT_EQ(SampleBuildScene(&scene_), 0) << SampleStepName(scene_.failedStep);
    ASSERT_NE(scene_.view, nullptr);
    sampleDoc_ = DocGetCurrent();
  }
  void TearDown() override {
    if (sampleDoc_ && DocGetCurrent() == sampleDoc_) DocCloseCurrent();
    if (scene_.window) ::DestroyWindow(scene_.window);
    scene_.window = nullptr;
    ScnSetBackdropPath(nullptr);
    ScnSetEnvironmentPath(nullptr);
    DocClearModified();
    if (app_) Stop(*app_);
    app_.reset();
    AppTest::TearDown();
  }

  // The backdrop or sky page's Apply: the chosen file remembered, then the
  // library insertion of its kind.
  void ChoosePicture(int32_t kind, const std::string& path) {
    if (kind == kLibInsertBackdrop) ScnSetBackdropPath(path.c_str());
    else ScnSetEnvironmentPath(path.c_str());
    LibSetPictureNameHint("No File Name");
    EXPECT_EQ(LibInsertItem(kind), 0);
    LibSetPictureNameHint(nullptr);
  }

  // The text's own surface for every key: the surfaces rollup's apply.
  void ApplyToText(Surface s) {
    SrfApplyRecord r{};
    r.object = scene_.text;
    r.newSurface = s;
    r.oldSurface = scene_.text->surface;
    r.add = 1;
    r.allKeys = 1;
    r.time = EngGetCurrentTime();
    ASSERT_EQ(SrfApplyToObject(&r, 0), 0);
  }

  std::string Write(const Format& f, const std::string& folder, Rgb c) {
    const std::string path = folder + "picture." + f.extension;
    testsupport::WriteFileBytes(path, f.make(dir_.file("jpeg-maker.avi"), kW, kH, c));
    return path;
  }

  testsupport::ScratchDir dir_;
  std::unique_ptr<CVexaApp> app_;
  SampleScene scene_;
  SceneDoc sampleDoc_ = nullptr;
};

std::vector<Format> Formats() {
  std::vector<Format> f = {{"bmp", MakeBmp}, {"tga", MakeTga}};
#ifdef KINRA_HAVE_JPEG_FILTER
  f.push_back({"jpg", SolidJpeg});
#endif
  return f;
}

class PictureFormatTest : public PictureRenderTest, public ::testing::WithParamInterface<Format> {};

TEST_P(PictureFormatTest, ABackdropFillsTheFrameBehindTheText) {
  const std::vector<Rgb> before = DrawAt(scene_.view, 0.0f);
  EXPECT_FALSE(IsRed(before[0]));
  ChoosePicture(kLibInsertBackdrop, Write(GetParam(), dir_.path() + "/", {255, 0, 0}));
  ASSERT_NE(EnvGetBackdrop(), nullptr);
  const std::vector<Rgb> after = DrawAt(scene_.view, 0.0f);
  EXPECT_TRUE(IsRed(after[0])) << after[0].r << "," << after[0].g << "," << after[0].b;
  EXPECT_TRUE(IsRed(after[(size_t)(kH - 1) * kW + kW - 1]));
  // The text still stands in front of it.
  const std::vector<size_t> text = TextPixels(before);
  ASSERT_GT(text.size(), 1000u);
  size_t red = 0;
  for (size_t i : text) red += IsRed(after[i]) ? 1 : 0;
  EXPECT_LT(red, text.size() / 2);
}

TEST_P(PictureFormatTest, APictureSurfaceColoursTheText) {
  const std::vector<Rgb> before = DrawAt(scene_.view, 0.0f);
  const std::vector<size_t> text = TextPixels(before);
  ASSERT_GT(text.size(), 1000u);
  EXPECT_LT(CountReddish(before, text), text.size() / 10);
  // A surface picture kept in the textures folder, found there by its name.
  const std::string path = Write(GetParam(), TexturesFolder(), {255, 0, 0});
  Surface s = nullptr;
  ASSERT_EQ(LibMakePictureSurface(nullptr, path.c_str(), &s), 0);
  EXPECT_EQ(EngChannelWord16(&(*s)->channel[0], kPictureMapDepth), 32);  // read from the file
  ApplyToText(s);
  const std::vector<Rgb> after = DrawAt(scene_.view, 0.0f);
  EXPECT_GT(CountReddish(after, text), text.size() / 2);
  EXPECT_EQ(RndLoadPictureMap(&(*s)->channel[0]), 1);
  std::remove(path.c_str());
}

TEST_P(PictureFormatTest, AReflectionMapShowsInTheReflectiveText) {
  Surface mirror = EngNewSurface();
  ASSERT_NE(mirror, nullptr);
  ASSERT_TRUE(EngInitSurface(mirror, kSurfaceSingle));
  Str255 name = {6, 'M', 'i', 'r', 'r', 'o', 'r'};
  EngSetSurfaceName(mirror, name);
  EngSetSurfaceColor(mirror, 0.1f, 0.1f, 0.1f);
  (*mirror)->params.reflection = 1.0f;
  ApplyToText(mirror);
  const std::vector<Rgb> before = DrawAt(scene_.view, 0.0f);
  const std::vector<size_t> text = TextPixels(before);
  ASSERT_GT(text.size(), 1000u);
  EXPECT_LT(CountReddish(before, text), text.size() / 10);
  ChoosePicture(kLibInsertEnvironment, Write(GetParam(), dir_.path() + "/", {255, 0, 0}));
  ASSERT_NE(EnvGetReflectionMap(), nullptr);
  const std::vector<Rgb> after = DrawAt(scene_.view, 0.0f);
  EXPECT_GT(CountReddish(after, text), text.size() / 2);
  EXPECT_FALSE(IsRed(after[0]));  // the backdrop is not the reflection map
}

INSTANTIATE_TEST_SUITE_P(Files, PictureFormatTest, ::testing::ValuesIn(Formats()),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.extension); });

// A movie as the backdrop: the frame of the scene time, at 2 frames a
// second two red frames, then two blue ones.
TEST_F(PictureRenderTest, AMovieBackdropShowsTheFrameOfTheSceneTime) {
  const std::string movie = dir_.file("clip.avi");
  const std::vector<uint8_t> red = SolidRows(kW, kH, {255, 0, 0}), blue = SolidRows(kW, kH, {0, 0, 255});
  testsupport::WriteTestMovie(movie, kW, kH, 2, {red, red, blue, blue});
  ChoosePicture(kLibInsertBackdrop, movie);
  Surface backdrop = EnvGetBackdrop();
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(EngChannelWord16(&(*backdrop)->channel[0], kPictureMapKind), kPictureKindMovie);
  EXPECT_TRUE(IsRed(DrawAt(scene_.view, 0.0f)[0]));
  EXPECT_TRUE(IsBlue(DrawAt(scene_.view, 1.5f)[0]));
  EXPECT_TRUE(IsBlue(DrawAt(scene_.view, 9.0f)[0]));  // past the end: the last frame
  EXPECT_TRUE(IsRed(DrawAt(scene_.view, 0.5f)[0]));
}

// A movie another program made with the system's codec: ffmpeg's H.264
// (B-frames, a key frame every 3 frames) of two red seconds then two blue
// ones at 2 frames a second, as the backdrop: each time shows its frame,
// forwards and back.
TEST_F(PictureRenderTest, AnH264MovieFfmpegMadeIsABackdrop) {
  if (!VfwCompressorAt(2, nullptr, nullptr, 0)) GTEST_SKIP() << "built without libavcodec";
  const std::string movie = dir_.file("h264.avi");
  const std::string command = "ffmpeg -v error -f lavfi -i color=c=red:s=" + std::to_string(kW) + "x" +
                              std::to_string(kH) + ":r=2:d=2 -f lavfi -i color=c=blue:s=" + std::to_string(kW) + "x" +
                              std::to_string(kH) +
                              ":r=2:d=2 -filter_complex '[0:v][1:v]concat=n=2:v=1[v]' -map '[v]' -c:v libx264 "
                              "-pix_fmt yuv420p -bf 2 -g 3 -y '" + movie + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ChoosePicture(kLibInsertBackdrop, movie);
  Surface backdrop = EnvGetBackdrop();
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(EngChannelWord16(&(*backdrop)->channel[0], kPictureMapKind), kPictureKindMovie);
  for (float t : {0.0f, 1.5f, 2.5f, 3.5f, 0.5f, 9.0f, 1.0f}) {
    const Rgb p = DrawAt(scene_.view, t)[0];
    if (t < 2.0f) EXPECT_TRUE(IsRed(p)) << t << ": " << p.r << "," << p.g << "," << p.b;
    else EXPECT_TRUE(IsBlue(p)) << t << ": " << p.r << "," << p.g << "," << p.b;
  }
}

// A file named as a movie that holds none is refused: no backdrop is set
// and the user is told.
TEST_F(PictureRenderTest, AMovieThatCannotBeReadLeavesTheBackdropAlone) {
  const std::string fake = dir_.file("broken.avi");
  testsupport::WriteFileBytes(fake, "RIFF....AVI not really");
  ScnSetBackdropPath(fake.c_str());
  LibSetPictureNameHint("No File Name");
  EXPECT_NE(LibInsertItem(kLibInsertBackdrop), 0);
  LibSetPictureNameHint(nullptr);
  EXPECT_EQ(EnvGetBackdrop(), nullptr);
}

// The backdrop's file moved from where it was chosen into the textures
// folder is found there again when its picture is opened next.
TEST_F(PictureRenderTest, AMovedBackdropPictureIsFoundAgain) {
  const std::string chosen = dir_.file("moved.bmp");
  testsupport::WriteFileBytes(chosen, SolidBmp(kW, kH, {255, 0, 0}));
  ChoosePicture(kLibInsertBackdrop, chosen);
  ASSERT_TRUE(IsRed(DrawAt(scene_.view, 0.0f)[0]));
  const std::string moved = TexturesFolder() + "moved.bmp";
  ASSERT_EQ(std::rename(chosen.c_str(), moved.c_str()), 0);
  EnvSetBackdrop(EnvGetBackdrop());  // the picture opened again
  EXPECT_TRUE(IsRed(DrawAt(scene_.view, 0.0f)[0]));
  std::remove(moved.c_str());
  EnvSetBackdrop(EnvGetBackdrop());
  EXPECT_FALSE(IsRed(DrawAt(scene_.view, 0.0f)[0]));  // gone from everywhere: no picture
}

}  // namespace

namespace {

std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The plug-ins the program ships are loaded from where they are installed
// (filters/ beside the program): a first start copies none into the user's
// filters folder.  A user of an earlier version, whose folder holds a copy
// an older start made (here an older TGA plug-in that is no plug-in any
// more) and a list without TGA: the next start lists TGA again, loaded from
// the installed folder, never from the stale copy.
class ShippedFiltersTest : public apptest::AppTest {};

// The library the filter manager loads for a file name's plug-in; empty
// when it lists none.
std::string LoadedLibrary(const char* name) {
  for (int32_t list = 0; list < 2; ++list)
    for (int32_t i = 0; i < FltRecordCount(list); ++i)
      if (const FltFilterRecord* r = FltRecordAt(list, i); r && r->library) {
        const std::string library = r->library;
        if (library.size() >= std::strlen(name) && library.compare(library.size() - std::strlen(name), std::string::npos, name) == 0)
          return library;
      }
  return std::string();
}

TEST_F(ShippedFiltersTest, TheShippedPluginsAreLoadedFromTheProgramsFolderNotFromOldCopies) {
  std::string folder, shipped;
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    Pump();
    char dir[1024];
    const int n = CfgGetFiltersDir(dir, sizeof dir);
    ASSERT_GT(n, 0);
    folder = std::string(dir, (size_t)n);
    shipped = FltShippedFolder();
    ASSERT_FALSE(shipped.empty()) << "filters/ beside the program";
    EXPECT_EQ(LoadedLibrary("/tga.flt"), shipped + "tga.flt");
    Stop(app);
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  EXPECT_EQ(::access((folder + "tga.flt").c_str(), F_OK), -1) << "a copy in the user's folder " << folder;
  const std::string list = apptest::ConfigFile("HALVOFLT.INI");
  ASSERT_NE(ReadAll(list).find("tga.flt"), std::string::npos) << "the first start lists the shipped TGA plug-in";
  // The earlier version: an old copy in the user's folder, and a list
  // without it.
  testsupport::WriteFileBytes(folder + "tga.flt", "an older plug-in");
  const std::string before = ReadAll(list);
  std::string earlier;
  for (size_t at = 0; at < before.size();) {
    size_t end = before.find('\n', at);
    if (end == std::string::npos) end = before.size();
    const std::string line = before.substr(at, end - at);
    if (line.find("tga.flt") == std::string::npos) earlier += line + "\n";
    at = end + 1;
  }
  testsupport::WriteFileBytes(list, earlier);
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    Pump();
    EXPECT_EQ(LoadedLibrary("/tga.flt"), shipped + "tga.flt");
    Stop(app);
  }
  EXPECT_NE(ReadAll(list).find("tga.flt"), std::string::npos) << "the list names it again";
}

// A movie exported as BMP pictures to a name outside ASCII, through the
// movie's export calls the start-up connects (what a movie render in a
// picture format calls): every frame's file gets the name in UTF-8, as the
// user's file manager shows it, frame 2 as well as frame 1 (the plug-in
// writes that one itself), each numbered; none is made under the code
// page's raw byte.
class PictureSequenceTest : public apptest::AppTest {};

TEST_F(PictureSequenceTest, EveryFrameOfAnExportKeepsTheNamesLetters) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  testsupport::ScratchDir dir;
  const int w = 4, h = 2;
  const std::vector<uint8_t> rows = SolidRows(w, h, Rgb{200, 40, 10});
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, 40 + rows.size());
  ASSERT_NE(dib, nullptr);
  {
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(dib));
    const std::string header = Le(40, 4) + Le((uint32_t)w, 4) + Le((uint32_t)h, 4) + Le(1, 2) + Le(24, 2) + Le(0, 4) +
                               Le((uint32_t)rows.size(), 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) + Le(0, 4);
    std::memcpy(p, header.data(), header.size());
    std::memcpy(p + 40, rows.data(), rows.size());
    GlobalUnlock(dib);
  }
  ASSERT_NE(gMovieHooks.exportFrame, nullptr);
  const std::string target = dir.file("\xDC" "ber.bmp");  // U+00DC in the code page
  EXPECT_EQ(gMovieHooks.exportFrame(target.c_str(), dib, 2, 40.0), 1);
  EXPECT_EQ(gMovieHooks.exportNextFrame(dib, 2), 1);
  EXPECT_EQ(gMovieHooks.endExport(), 1);
  GlobalFree(dib);
  Stop(app);

  // Every file of the sequence is numbered, the first one too.
  const std::string first = testsupport::ReadFileBytes(dir.file("\xC3\x9C" "ber0001.bmp"));
  ASSERT_GT(first.size(), 54u);
  EXPECT_EQ(first.substr(0, 2), "BM");
  EXPECT_EQ(testsupport::ReadFileBytes(dir.file("\xC3\x9C" "ber0002.bmp")), first);
  for (const char* name : {"\xC3\x9C" "ber.bmp", "\xDC" "ber.bmp", "\xDC" "ber0001.bmp", "\xDC" "ber0002.bmp"})
    EXPECT_EQ(::access(dir.file(name).c_str(), F_OK), -1) << name;
}

}  // namespace
