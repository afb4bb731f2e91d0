// The metafile fixtures of the player tests: writing them with the outside
// fixture writer, drawing their reference pictures with the outside
// readers, and what each picture is known to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refpicture.h"

namespace reffixtures {

// The size every fixture page is drawn at (pixels).
constexpr int kWidth = 400, kHeight = 300;

enum Family {
  kWmf,        // wmf_<scene>.wmf, plain
  kPlaceable,  // pwmf_<scene>.wmf
  kEmf,        // emf_<scene>.emf, from records
  kGdiEmf,     // gdi_<scene>.emf, from GDI-like calls
};
const char* FamilyPrefix(Family family);
bool IsWmf(Family family);

struct Sample {
  int x, y;
  uint32_t rgb;  // 0xRRGGBB
};

struct SceneInfo {
  const char* name;
  bool gdi;                  // has a gdi_ fixture
  int closing;               // closing radius of the comparison (hatches, dashes)
  int coveredThreshold;      // lower for the light hatch tints
  std::vector<Sample> samples;                // colours every reader shows
  std::vector<refpicture::Region> regions;    // looser parts, every family
  std::vector<refpicture::Region> wmfRegions; // and the WMF reader's known faults
  std::vector<Sample> notInWmf;               // samples the WMF reader gets wrong
  std::vector<refpicture::Region> emfRegions; // the EMF reader's known faults
};

const std::vector<SceneInfo>& Scenes();

std::string FixtureName(Family family, const SceneInfo& scene);  // file name

// Comparison options of a scene's picture in a family.
refpicture::CompareOptions OptionsFor(Family family, const SceneInfo& scene);

// Runs a program (arguments as given, no shell) with its output sent to a
// file; its exit status, or -1 when it could not start.
int Run(const std::vector<std::string>& argv, const std::string& log);

// Writes every fixture into the folder with the fixture writer; the
// writer's exit status.
int WriteFixtures(const std::string& writer, const std::string& folder);
// A PNG of the fixture drawn by the outside reader of its family, kWidth x
// kHeight; false when a reader failed (its messages in the log beside it).
bool RenderReference(const std::string& fixture, const std::string& png);

// The folder "mffixtures" of the working directory with every fixture
// written, made once per process; empty, with the reason, when the tools
// are missing or the writer failed.
const std::string& FixtureFolder(std::string* why);
// The reader's picture of a fixture of that folder, drawn on first use
// (kept beside it as <fixture>.png); empty when a reader failed.
refpicture::Picture ReferencePicture(const std::string& fixture);

// The fixture writer and the outside readers of this build, when present.
bool ToolsPresent(std::string* missing);
const char* WriterPath();

}  // namespace reffixtures
