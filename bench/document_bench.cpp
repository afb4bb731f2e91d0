// Opening and saving the sample document (kinra-sample's sample.k3d: the
// bevelled text "KINRA", two lights and a moving camera over one second,
// 16 frames of 320 x 240) through the scene document class:
//   open             OnOpenDocument: the "SCNE" chunk found, its header and
//                    the scene stream read into a record (freed again)
//   save             the save of the document: the 16 frames rendered into
//                    a temporary movie, the chunk added, renamed over the file
//   save keep movie  the same save with the movie kept (SetSkipRender, as the
//                    save options' box does): the old file copied, the chunk
//                    replaced, renamed over the file
// Milliseconds per operation.  There is no installable program that opens
// or writes this file format to compare with: no installable anchor (each
// result's label says so).
//
// The sample is made once into a scratch folder (with a configuration
// folder of its own) by the sample tool's steps; the save runs on the
// sample's scene built again as the current document, the state the
// program is in after opening the file.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/shell/scenedoc.h"
#include "scene/document.h"
#include "tools/sample/sample.h"

namespace {

constexpr const char* kNoAnchor = "no installable anchor";

struct Sample {
  std::string folder;
  std::string document;
  SampleScene scene;
  bool ready = false;
  std::string error;

  Sample() {
    char dir[] = "/tmp/kinra-bench-document-XXXXXX";
    if (!mkdtemp(dir)) {
      error = "no scratch folder";
      return;
    }
    folder = dir;
    setenv("KINRA3D_CONFIG", (folder + "/config").c_str(), 1);
    SampleScene made;
    if (SampleMake(folder + "/out", &made) != 0) {
      error = std::string("the sample failed at ") + SampleStepName(made.failedStep);
      return;
    }
    document = made.documentPath;
    // The scene again, current, for the saves.
    int32_t status = SampleStart(&scene);
    if (status == 0) status = SampleBuildScene(&scene);
    if (status != 0) {
      error = std::string("the sample scene failed at ") + SampleStepName(scene.failedStep);
      return;
    }
    ready = true;
  }
  ~Sample() {
    SampleCloseScene(&scene);
    SampleStop(&scene);
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

Sample& TheSample() {
  static Sample sample;
  return sample;
}

void BM_OpenSampleDocument(benchmark::State& state) {
  Sample& s = TheSample();
  if (!s.ready) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  for (auto _ : state) {
    CSceneDoc doc;
    if (!doc.OnOpenDocument(s.document.c_str())) {
      state.SkipWithError("the open failed");
      break;
    }
    SceneDoc read = doc.TakePendingRecord();
    benchmark::DoNotOptimize(read);
    state.PauseTiming();
    if (read) DocDispose(read);
    state.ResumeTiming();
  }
  state.SetLabel(kNoAnchor);
}

void SaveSample(benchmark::State& state, bool keepMovie) {
  Sample& s = TheSample();
  if (!s.ready) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  // A file of its own, with a movie in it for the kept-movie save.
  const std::string path = s.folder + (keepMovie ? "/keep.k3d" : "/save.k3d");
  std::error_code ec;
  std::filesystem::copy_file(s.document, path, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    state.SkipWithError("no copy of the sample");
    return;
  }
  CSceneDoc doc;
  for (auto _ : state) {
    doc.SetSkipRender(keepMovie ? TRUE : FALSE);
    if (!doc.OnSaveDocument(path.c_str())) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  state.SetLabel(kNoAnchor);
}

void BM_SaveSampleDocument(benchmark::State& state) { SaveSample(state, false); }
void BM_SaveSampleDocumentKeepMovie(benchmark::State& state) { SaveSample(state, true); }

BENCHMARK(BM_OpenSampleDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSampleDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSampleDocumentKeepMovie)->Unit(benchmark::kMillisecond);

}  // namespace
