#include "reffixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string FixtureName(Family family, const SceneInfo& scene) {
  return std::string(FamilyPrefix(family)) + scene.name + (IsWmf(family) ? ".wmf" : ".emf");
}

const std::vector<SceneInfo>& Scenes() {
  // Page pixels of the 400 x 300 pictures the fixture writer draws.
  static const std::vector<SceneInfo> scenes = {
      {"shapes", true, 0,
       {{70, 90, 0xFF0000}, {190, 60, 0x00A000}, {100, 180, 0x00C8C8}, {200, 200, 0xFF8000}, {320, 65, 0xFFDC00},
        {320, 250, 0xFFFFFF}},
       {},
       // The WMF reader leaves ellipses unfilled and round rects square.
       {{Region::kBoxOnly, {252, 12, 388, 118}}, {Region::kBoxOnly, {142, 142, 268, 258}}},
       {{320, 65, 0xFFDC00}}},
      {"pens", true, 4, {{310, 165, 0x0000FF}, {310, 250, 0xFFFFFF}}, {}, {}, {}},
      {"brushes", true, 4,
       {{60, 70, 0xFF0000}, {155, 70, 0x00A000}, {250, 70, 0x0000FF}, {345, 70, 0xFF8000}, {200, 140, 0xFFFFFF}},
       // Hatches: one reader draws lines, another fills, the players tint.
       {{Region::kNoColour, {14, 154, 386, 286}}},
       {},
       {}},
      {"mapping", true, 0,
       {{80, 70, 0xFF0000}, {280, 220, 0x0000FF}, {280, 70, 0xFF0000}, {200, 150, 0xFFFFFF}}, {}, {}, {}},
      {"dib", false, 0,
       {{130, 100, 0xFF0000}, {270, 100, 0x00A000}, {130, 200, 0x0000FF}, {270, 200, 0xFFDC00}, {40, 40, 0xFFFFFF}},
       // The readers smooth the stretched pixels.
       {{Region::kNoColour, {74, 54, 326, 246}}},
       {},
       {}},
      {"text", true, 0,
       {{200, 150, 0xFFFFFF}},
       // Text rows: the faces differ, only the boxes compare.
       {{Region::kBoxOnly, {8, 28, 396, 110}}, {Region::kBoxOnly, {48, 168, 396, 240}}},
       {},
       {}},
  };
  return scenes;
}

refpicture::CompareOptions OptionsFor(Family family, const SceneInfo& scene) {
  refpicture::CompareOptions options;
  options.closing = scene.closing;
  options.regions = scene.regions;
  if (IsWmf(family)) options.regions.insert(options.regions.end(), scene.wmfRegions.begin(), scene.wmfRegions.end());
  return options;
}

int Run(const std::vector<std::string>& argv, const std::string& log) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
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

int WriteFixtures(const std::string& writer, const std::string& folder) {
  return Run({writer, folder}, folder + "/writer.log");
}

bool RenderReference(const std::string& fixture, const std::string& png) {
  const std::string log = png + ".log", size = std::to_string(kWidth), height = std::to_string(kHeight);
  if (fixture.size() > 4 && fixture.compare(fixture.size() - 4, 4, ".wmf") == 0)
    return Run({"/usr/bin/wmf2gd", "--maxsize", "--maxwidth=" + size, "--maxheight=" + height, "-o", png, fixture},
               log) == 0;
  const std::string svg = png + ".svg";
  return Run({"/usr/bin/emf2svg-conv", "-i", fixture, "-o", svg, "-w", size, "-h", height}, log) == 0 &&
         Run({"/usr/bin/rsvg-convert", "-w", size, "-h", height, "-b", "white", "-o", png, svg}, log) == 0;
}

const char* WriterPath() { return KINRA_MFFIXTURES; }

bool ToolsPresent(std::string* missing) {
  for (const char* tool : {WriterPath(), "/usr/bin/wmf2gd", "/usr/bin/emf2svg-conv", "/usr/bin/rsvg-convert"})
    if (access(tool, X_OK) != 0) {
      *missing = tool;
      return false;
    }
  return true;
}

}  // namespace reffixtures
