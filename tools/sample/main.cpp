// kinra-sample: renders the sample scene into a movie and writes it as a
// scene document, then says where both are.
//
//     kinra-sample [folder]      (default: out under the current folder)
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/sample/sample.h"

namespace {

void PrintUsage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s [FOLDER]\n"
               "Renders the sample title into FOLDER/sample.avi and saves its scene as\n"
               "FOLDER/sample.k3d (FOLDER defaults to \"out\" in the current folder).\n"
               "\n"
               "  -h, --help   show this text and exit\n",
               program);
}

}  // namespace

int main(int argc, char** argv) {
  // A switch is never taken for a folder: "--help" would otherwise become a
  // folder of that name holding a movie.  "--" ends the switches, so a folder
  // whose name starts with a dash can still be given.
  const char* folderArg = nullptr;
  bool switchesDone = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!switchesDone && arg[0] == '-' && arg[1] != '\0') {
      if (std::strcmp(arg, "--") == 0) {
        switchesDone = true;
        continue;
      }
      if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
        PrintUsage(stdout, argv[0]);
        return 0;
      }
      std::fprintf(stderr, "%s: unknown option '%s'\n", argv[0], arg);
      PrintUsage(stderr, argv[0]);
      return 2;
    }
    if (folderArg != nullptr) {
      PrintUsage(stderr, argv[0]);
      return 2;
    }
    folderArg = arg;
  }
  const std::string folder = folderArg != nullptr ? folderArg : "out";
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
