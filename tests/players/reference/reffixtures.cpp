/*
 * Makes the metafile fixtures once per process, converts them to PNG with external command-line
 * readers, and holds the table of what each scene must show. FixtureFolder has to come first: it
 * checks the tools, empties the folder and runs the writer. Its result joined with a FixtureName
 * is what ReferencePicture takes, which converts on first demand and afterwards loads the PNG
 * beside the fixture. The folder is a relative path, so the working directory must not change
 * between these calls.
 */
#include "reffixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace reffixtures {

using refpicture::Box;
using refpicture::Region;

const char* FamilyPrefix(Family family) {
  switch (family) {
    case kWmf: return "wmf_";
    case kPlaceable: return "pwmf_";
    case kEmf: return "emf_";
    case kGdiEmf: return "gdi_";
  }
  return "";
}

bool IsWmf(Family family) { return family == kWmf || family == kPlaceable; }

// The scene "text" as kPlaceable gives "pwmf_text.wmf". The prefix keeps families with the same
// extension apart in one folder, and the extension decides which converter RenderReference runs.
std::string FixtureName(Family family, const SceneInfo& scene) {
  return std::string(FamilyPrefix(family)) + scene.name + (IsWmf(family) ? ".wmf" : ".emf");
}

const std::vector<SceneInfo>& Scenes() {
  // Page pixels of the 400 x 300 pictures the fixture writer draws.
  static const std::vector<SceneInfo> scenes = {
      {"shapes", true, 0, refpicture::kCoveredThreshold,
       {{70, 90, 0xFF0000}, {190, 60, 0x00A000}, {100, 180, 0x00C8C8}, {200, 200, 0xFF8000}, {320, 65, 0xFFDC00},
        {320, 250, 0xFFFFFF}},
       {},
       // The WMF reader leaves ellipses unfilled and round rects square.
       {{Region::kBoxOnly, {252, 12, 388, 118}}, {Region::kBoxOnly, {142, 142, 268, 258}}},
       {{320, 65, 0xFFDC00}},
       {}},
      // Dash patterns and the caps of wide pens differ between renderers:
      // those rows compare by their boxes, the solid thin row and the boxes
      // in full.
      {"pens", true, 0, refpicture::kCoveredThreshold, {{310, 165, 0x0000FF}, {310, 250, 0xFFFFFF}},
       {{Region::kBoxOnly, {8, 32, 392, 48}}, {Region::kBoxOnly, {8, 52, 392, 68}},
        {Region::kBoxOnly, {8, 72, 392, 88}}, {Region::kBoxOnly, {8, 92, 392, 108}},
        {Region::kBoxOnly, {8, 155, 215, 165}}, {Region::kBoxOnly, {8, 180, 215, 200}},
        {Region::kBoxOnly, {8, 210, 215, 230}}},
       {}, {}, {}},
      {"brushes", true, 0, 8,
       {{60, 70, 0xFF0000}, {155, 70, 0x00A000}, {250, 70, 0x0000FF}, {345, 70, 0xFF8000}, {200, 140, 0xFFFFFF}},
       // Hatches: one reader draws lines (starting inside the box), another
       // fills, the players tint: each hatched box compares by its box.
       {{Region::kBoxOnly, {17, 157, 77, 283}}, {Region::kBoxOnly, {79, 157, 139, 283}},
        {Region::kBoxOnly, {141, 157, 201, 283}}, {Region::kBoxOnly, {203, 157, 263, 283}},
        {Region::kBoxOnly, {265, 157, 325, 283}}, {Region::kBoxOnly, {327, 157, 387, 283}}},
       {},
       {},
       {}},
      {"mapping", true, 0, refpicture::kCoveredThreshold,
       {{80, 70, 0xFF0000}, {280, 220, 0x0000FF}, {280, 70, 0xFF0000}, {200, 150, 0xFFFFFF}}, {}, {}, {}, {}},
      {"dib", false, 0, refpicture::kCoveredThreshold,
       {{130, 100, 0xFF0000}, {270, 100, 0x00A000}, {130, 200, 0x0000FF}, {270, 200, 0xFFDC00}, {40, 40, 0xFFFFFF}},
       // The readers smooth the stretched pixels.
       {{Region::kNoColour, {74, 54, 326, 246}}},
       {},
       {},
       // The EMF reader draws the stretched DIB narrower (x 110-290).
       {{Region::kBoxOnly, {74, 54, 326, 246}}}},
      {"text", true, 0, refpicture::kCoveredThreshold,
       {{200, 150, 0xFFFFFF}},
       // Text rows: the faces differ, only the boxes compare.
       {{Region::kBoxOnly, {8, 28, 396, 110}}, {Region::kBoxOnly, {48, 168, 396, 240}}},
       {},
       {},
       {}},
  };
  return scenes;
}

// Returns a copy, so a caller may move the region boxes without changing the shared table. For
// "dib" as kEmf the list holds the kNoColour box followed by the kBoxOnly box; as kWmf only the
// first.
refpicture::CompareOptions OptionsFor(Family family, const SceneInfo& scene) {
  refpicture::CompareOptions options;
  options.closing = scene.closing;
  options.coveredThreshold = scene.coveredThreshold;
  options.regions = scene.regions;
  const auto& known = IsWmf(family) ? scene.wmfRegions : scene.emfRegions;
  options.regions.insert(options.regions.end(), known.begin(), known.end());
  return options;
}

// Runs a program to its end and returns its exit status, or -1 if it did not start or was ended by
// a signal. The first argument must be a path, since posix_spawn does not search PATH.
int Run(const std::vector<std::string>& argv, const std::string& log) {
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the spawn.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Appending lets the two steps of an EMF conversion share one log. Descriptor 1 must be opened
  // before it is duplicated to 2, or error output would go to the parent's stdout.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder must already exist, because the log is opened inside it.
int WriteFixtures(const std::string& writer, const std::string& folder) {
  return Run({writer, folder}, folder + "/writer.log");
}

bool RenderReference(const std::string& fixture, const std::string& png) {
  const std::string log = png + ".log", size = std::to_string(kWidth), height = std::to_string(kHeight);
  // The length test keeps size() - 4 from wrapping around for short names.
  if (fixture.size() > 4 && fixture.compare(fixture.size() - 4, 4, ".wmf") == 0)
    return Run({"/usr/bin/wmf2gd", "--maxsize", "--maxwidth=" + size, "--maxheight=" + height, "-o", png, fixture},
               log) == 0;
  const std::string svg = png + ".svg";
  // EMF takes two steps through an SVG, the second skipped when the first fails. The white ground
  // makes undrawn page count as uncovered.
  return Run({"/usr/bin/emf2svg-conv", "-i", fixture, "-o", svg, "-w", size, "-h", height}, log) == 0 &&
         Run({"/usr/bin/rsvg-convert", "-w", size, "-h", height, "-b", "white", "-o", png, svg}, log) == 0;
}

const char* WriterPath() { return KINRA_MFFIXTURES; }

const std::string& FixtureFolder(std::string* why) {
  static std::string folder, reason;
  static bool made = false;
  if (!made) {
    // Set before the work, so a failure is not retried and later calls report the same reason.
    made = true;
    std::string missing;
    if (!ToolsPresent(&missing)) {
      reason = "not installed: " + missing + " (scripts/setup)";
    } else {
      // PNGs left from an earlier run would otherwise be reused by ReferencePicture.
      Run({"/bin/rm", "-rf", "mffixtures"}, "/dev/null");
      mkdir("mffixtures", 0755);
      if (WriteFixtures(WriterPath(), "mffixtures") == 0)
        folder = "mffixtures";
      else
        reason = "the fixture writer failed, see mffixtures/writer.log";
    }
  }
  *why = reason;
  return folder;
}

// A failed conversion gives an empty picture, which callers detect by its empty rgb.
refpicture::Picture ReferencePicture(const std::string& fixture) {
  const std::string png = fixture + ".png";
  struct stat st{};
  if (stat(png.c_str(), &st) != 0 && !RenderReference(fixture, png)) return refpicture::Picture{};
  return refpicture::LoadPng(png);
}

bool ToolsPresent(std::string* missing) {
  for (const char* tool : {WriterPath(), "/usr/bin/wmf2gd", "/usr/bin/emf2svg-conv", "/usr/bin/rsvg-convert"})
    if (access(tool, X_OK) != 0) {
      *missing = tool;
      return false;
    }
  return true;
}

}  // namespace reffixtures
