// kinra_mffixtures: writes the metafile fixtures of the player tests with
// two outside metafile writers.
//   kinra_mffixtures <folder>              every fixture into the folder
//   kinra_mffixtures --bench <file> <n>    an EMF of n small records
// Fixture names: wmf_<scene>.wmf (plain), pwmf_<scene>.wmf (placeable),
// emf_<scene>.emf (record builders), gdi_<scene>.emf (GDI-like calls).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "gdiout.h"
#include "uemfout.h"

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--bench") {
      mff::WriteBenchEmf(argv[2], std::atol(argv[3]));
      return 0;
    }
    if (argc != 2) {
      std::fprintf(stderr, "usage: %s <folder> | --bench <file> <records>\n", argv[0]);
      return 2;
    }
    const std::string folder = argv[1];
    for (const mff::Scene& scene : mff::Scenes()) {
      const std::string name = scene.name;
      mff::WriteWmf(folder + "/wmf_" + name + ".wmf", scene, false);
      mff::WriteWmf(folder + "/pwmf_" + name + ".wmf", scene, true);
      mff::WriteEmf(folder + "/emf_" + name + ".emf", scene);
      if (scene.gdi) mff::WriteGdiEmf(folder + "/gdi_" + name + ".emf", scene);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kinra_mffixtures: %s\n", e.what());
    return 1;
  }
}
