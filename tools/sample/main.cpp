// kinra-sample: renders the sample scene into a movie and writes it as a
// scene document, then says where both are.
//
//     kinra-sample [folder]      (default: out under the current folder)
#include <cstdio>
#include <string>

#include "tools/sample/sample.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [output folder]\n", argv[0]);
    return 2;
  }
  const std::string folder = argc == 2 ? argv[1] : "out";
  SampleScene scene;
  const int32_t status = SampleMake(folder, &scene);
  if (status != 0) {
    std::fprintf(stderr, "kinra-sample: %s failed, status %d (0x%X)\n", SampleStepName(scene.failedStep), status,
                 (unsigned)status);
    return 1;
  }
  std::printf("movie:    %s\n", scene.moviePath.c_str());
  std::printf("document: %s\n", scene.documentPath.c_str());
  return 0;
}
