// kinra-starters: writes the object libraries' starter items (camera
// moves, light set-ups and props, each with its preview movie) into
// FOLDER/Cameras, FOLDER/Lights and FOLDER/Props.
//
//     kinra-starters FOLDER
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/sample/starters.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: %s FOLDER\nWrites the object libraries' starter items into FOLDER/Cameras, "
                "FOLDER/Lights and FOLDER/Props.\n", argv[0]);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  SampleScene scene;
  std::vector<std::string> written;
  const int32_t status = SampleMakeStarters(argv[1], &scene, &written);
  if (status != 0) {
    std::fprintf(stderr, "kinra-starters: %s failed, status %d (0x%X)\n", SampleStepName(scene.failedStep), status,
                 (unsigned)status);
    return 1;
  }
  for (const std::string& path : written) std::printf("%s\n", path.c_str());
  return 0;
}
