// The ini files the program leaves in its configuration folder: kinra3d
// started headless on an empty configuration with --screenshot (its start,
// then its end as the user closes it), twice.  After each end no ini file
// but Debug.ini (whose section without a name holds the command line) has a
// section or a key without a name: a setting written when the text of its
// name could not be loaded any more (the end frees the resource library
// before the colour system stops and writes its gamut alarm colour) lands
// there, where no read ever finds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/desktop/session.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::Program;
using testsupport::ScratchDir;

// The lines of the folder's ini files that open a section without a name
// or give a key without one, each with its file's name.
std::vector<std::string> NamelessLines(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || entry.path().extension() != ".ini" || name == "Debug.ini") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == ';') continue;
      const std::string text = line.substr(first);
      if (text.rfind("[]", 0) == 0 || text[0] == '=') found.push_back(name + ": " + line);
    }
  }
  return found;
}

TEST(ProgramIniFiles, NoSectionOrKeyWithoutANameAfterAnEnd) {
  ScratchDir dir;
  const std::string config = dir.file("config");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("start " + std::to_string(run));
    Program program;
    const std::string log = dir.file("run" + std::to_string(run) + ".log");
    ASSERT_TRUE(program.Start({"--screen", "800x600", "--screenshot", dir.file("shot.png")}, {"DISPLAY"},
                              {{"HOME", dir.file("home")},
                               {"XDG_CONFIG_HOME", dir.file("xdg")},
                               {"KINRA3D_CONFIG", config}},
                              log));
    int status = -2;
    // A generous bound, reached only when the program hangs.
    ASSERT_TRUE(program.Wait(4 * desktop::kStartWait, &status)) << program.Output();
    ASSERT_EQ(status, 0) << program.Output();
    ASSERT_TRUE(std::filesystem::exists(config + "/ridozira.ini"));
    const std::vector<std::string> nameless = NamelessLines(config);
    EXPECT_TRUE(nameless.empty()) << nameless.front();
  }
}

}  // namespace
