// The sample tool's main job: the movie it renders (frame count, rate, size,
// frames equal to what the renderer draws for those times, a moving camera,
// visible text), and the scene document (the same movie carrying the scene
// stream as its "SCNE" chunk, which reads back into the scene).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "platform/mfc/memfile.h"
#include "platform/vfw/vfw.h"
#include "render/view.h"
#include "scene/chunkstore.h"
#include "scene/document.h"
#include "scene/rendercmd.h"
#include "scene/stream.h"
#include "app/shell/scenedoc.h"
#include "tests/support/moviereader.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewframe.h"
#include "tools/sample/sample.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

constexpr int kW = kSampleWidth, kH = kSampleHeight;
constexpr int kStride = (kW * 3 + 3) / 4 * 4;
constexpr FOURCC kScne = mmioFOURCC('S', 'C', 'N', 'E');

// Bottom-up rows of 3-byte pixels (blue, green, red), as an uncompressed
// 24-bit movie frame holds them.
using Frame = std::vector<uint8_t>;

// The renderer's own output for the view at time t, through the same
// preparation and redraw as the render command's frame step.
Frame DrawAt(View3D* view, float t, int32_t* status) {
  *status = testsupport::DrawViewAt(view, t);
  return testsupport::OffscreenMovieRows(view, kW, kH);
}

using MovieInfo = testsupport::MovieRead;
using testsupport::ReadMovieFile;

// Runs a program (found on the path) with its output dropped; its exit
// code, or -1 when it could not be started.  posix_spawn rather than
// system(): forking a process under the address sanitizer is slow.
int RunQuiet(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool HavePython() { return RunQuiet({"python3", "-c", "pass"}) == 0; }

int AviCheck(std::vector<std::string> args) {
  args.insert(args.begin(), {"python3", KINRA_SOURCE_DIR "/tests/tools/avicheck.py"});
  return RunQuiet(std::move(args));
}

// Pixels that differ from the top-left one (the background: the camera
// keeps the text away from the corners).
int CountNotBackground(const Frame& f) {
  int n = 0;
  const uint8_t* bg = f.data() + (size_t)(kH - 1) * kStride;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (std::memcmp(f.data() + (size_t)y * kStride + x * 3, bg, 3) != 0) ++n;
  return n;
}

using testsupport::PName;

// One run of the sample per test process: the files, the stream written,
// and the renderer's own frames 0 and 15, drawn after the movie and before
// the document is closed.
struct SampleRun {
  ScratchDir dir;
  ScratchDir config;
  SampleScene scene;
  int32_t status = -1;
  std::string step;
  Frame own[2];
  int32_t ownStatus[2] = {-1, -1};

  SampleRun() {
    setenv("KINRA3D_CONFIG", config.path().c_str(), 1);
    status = SampleStart(&scene);
    if (status == 0) status = SampleBuildScene(&scene);
    if (status == 0) status = SampleRenderMovie(&scene, dir.file("sample.avi"));
    if (status == 0) status = SampleWriteDocument(&scene, dir.file("sample.k3d"));
    if (status == 0) {
      own[0] = DrawAt(scene.view, 0.0f, &ownStatus[0]);
      own[1] = DrawAt(scene.view, 15.0f / (float)kSampleFramesPerSecond, &ownStatus[1]);
    }
    step = SampleStepName(scene.failedStep);
    SampleCloseScene(&scene);
  }
  ~SampleRun() { SampleStop(&scene); }
};

std::unique_ptr<SampleRun> gRun;

const SampleRun& TheRun() {
  if (!gRun) gRun = std::make_unique<SampleRun>();
  return *gRun;
}

// Frees the run before the process ends, so the leak check sees a clean
// shut-down.
class RunCleanup : public ::testing::Environment {
 public:
  void TearDown() override { gRun.reset(); }
};
const auto* gCleanup = ::testing::AddGlobalTestEnvironment(new RunCleanup);

TEST(SampleTool, MovieHasSixteenFramesAtFifteenPerSecond) {
  const SampleRun& run = TheRun();
  ASSERT_EQ(run.status, 0) << run.step;
  MovieInfo m = ReadMovieFile(run.scene.moviePath);
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.scale, 100u);
  EXPECT_EQ(m.rate, 1500u);
  EXPECT_EQ(m.length, 16u);
  EXPECT_EQ(m.frames.size(), 16u);
  EXPECT_EQ(m.format.biWidth, kW);
  EXPECT_EQ(m.format.biHeight, kH);
  EXPECT_EQ(m.format.biBitCount, 24);
  EXPECT_EQ(m.format.biCompression, 0u);
  // The paths are absolute and the movie itself has no scene chunk.
  EXPECT_EQ(run.scene.moviePath[0], '/');
  EXPECT_EQ(run.scene.documentPath[0], '/');
  EXPECT_EQ(AviHasChunk(run.scene.moviePath.c_str(), kScne), 0);
}

TEST(SampleTool, FramesAreTheRenderersOwnOutput) {
  const SampleRun& run = TheRun();
  ASSERT_EQ(run.status, 0) << run.step;
  MovieInfo m = ReadMovieFile(run.scene.moviePath);
  ASSERT_EQ(m.frames.size(), 16u);
  const int index[2] = {0, 15};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(index[i]);
    ASSERT_EQ(run.ownStatus[i], 0);
    EXPECT_TRUE(m.frames[index[i]] == run.own[i]);
  }
  // The independent reader decodes the same pixels.
  if (!HavePython()) GTEST_SKIP() << "python3 not found";
  ScratchDir raw;
  for (int i = 0; i < 2; ++i) {
    std::string file = raw.file("frame" + std::to_string(index[i]) + ".raw");
    WriteFileBytes(file, std::string(run.own[i].begin(), run.own[i].end()));
    EXPECT_EQ(AviCheck({run.scene.moviePath, "--frame", std::to_string(index[i]), "--raw", file}), 0) << index[i];
  }
}

TEST(SampleTool, CameraMovesAndTheTextIsSeen) {
  const SampleRun& run = TheRun();
  ASSERT_EQ(run.status, 0) << run.step;
  MovieInfo m = ReadMovieFile(run.scene.moviePath);
  ASSERT_EQ(m.frames.size(), 16u);
  EXPECT_FALSE(m.frames[0] == m.frames[15]);
  EXPECT_FALSE(m.frames[7] == m.frames[8]);
  // The bevelled text covers a visible part of the picture at both ends.
  for (int k : {0, 15}) {
    const int n = CountNotBackground(m.frames[k]);
    EXPECT_GT(n, kW * kH / 50) << k;
    EXPECT_LT(n, kW * kH * 3 / 4) << k;
  }
}

TEST(SampleTool, DocumentIsTheMovieWithItsSceneChunk) {
  const SampleRun& run = TheRun();
  ASSERT_EQ(run.status, 0) << run.step;
  ASSERT_FALSE(run.scene.stream.empty());
  CMemFile chunk;
  ASSERT_EQ(AviReadChunk(&chunk, run.scene.documentPath.c_str(), kScne), 1);
  std::vector<uint8_t> stored(chunk.GetLength());
  ASSERT_EQ(chunk.Read(stored.data(), (UINT)stored.size()), stored.size());
  EXPECT_TRUE(stored == run.scene.native);
  // The program's native data: its header, then the stream.
  SceneNativeHeader header;
  ASSERT_EQ(SceneParseNative(stored.data(), stored.size(), &header), 0);
  ASSERT_LE(header.headerBytes, stored.size());
  EXPECT_TRUE(std::vector<uint8_t>(stored.begin() + (long)header.headerBytes, stored.end()) == run.scene.stream);
  // Still the same movie: the frames of both files are equal.
  MovieInfo movie = ReadMovieFile(run.scene.moviePath);
  MovieInfo doc = ReadMovieFile(run.scene.documentPath);
  ASSERT_EQ(doc.frames.size(), 16u);
  EXPECT_TRUE(doc.frames == movie.frames);
  // The independent checker's walk of both files (headers, index, frame
  // counts) runs as the tests kinra_sample_avicheck_* on the tool's own
  // output.
}

using testsupport::FindObject;

TEST(SampleTool, SceneChunkReadsBackIntoTheScene) {
  const SampleRun& run = TheRun();
  ASSERT_EQ(run.status, 0) << run.step;
  // The stream follows the native header.
  const unsigned char name[] = "\x06Sample";
  std::string error;
  SceneDoc doc = testsupport::ReadSceneChunk(run.scene.documentPath, name, &error);
  ASSERT_NE(doc, nullptr) << error;

  SceneObject* root = (*doc)->sceneRoot;
  SceneObject* text = FindObject(root, [](SceneObject* o) { return o->type == kObjText && o->name[0]; });
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(PName(text->name), "'KINRA'");
  EXPECT_NE(text->firstChild, nullptr);  // the further characters
  SceneObject* camera = FindObject(root, [](SceneObject* o) { return o->type == kObjCamera; });
  ASSERT_NE(camera, nullptr);
  AnimKey at0 = EngFindKeyAtTime(camera->keys, 0.0f);
  AnimKey at1 = EngFindKeyAtTime(camera->keys, 1.0f);
  ASSERT_TRUE(at0 && at1);
  EXPECT_NE((*at0)->transform.position.x, (*at1)->transform.position.x);
  int lights = 0;
  for (SceneObject* o = root; o; o = o->next) lights += o->type == kObjLight;
  EXPECT_EQ(lights, 2);
  DocDispose(doc);
}

// The program opens what the tool writes: the scene document's own reader
// takes the file (header and stream) and gives the text back.
TEST(SampleTool, SceneDocumentOpensTheSample) {
  const SampleRun& run = TheRun();
  ASSERT_EQ(run.status, 0) << run.step;
  CSceneDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(run.scene.documentPath.c_str()));
  SceneDoc read = doc.GetPendingRecord();
  ASSERT_NE(read, nullptr);
  SceneObject* text = FindObject((*read)->sceneRoot, [](SceneObject* o) { return o->type == kObjText && o->name[0]; });
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(PName(text->name), "'KINRA'");
}

TEST(SampleTool, UnusableFolderFailsBeforeAnythingIsMade) {
  ScratchDir dir;
  WriteFileBytes(dir.file("plain"), "a file, not a folder");
  SampleScene scene;
  EXPECT_NE(SampleMake(dir.file("plain/out"), &scene), 0);
  EXPECT_EQ(scene.failedStep, kSampleStepFolder);
  EXPECT_EQ(ReadFileBytes(dir.file("plain")), "a file, not a folder");
}

}  // namespace
