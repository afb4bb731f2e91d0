// The resource compiler: reads the readable resource sources and turns them
// into the compiled resource file (platform/resource/resformat.h), or into
// a C++ source that holds the same image and makes it the program's own
// table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/resource/resformat.h"

namespace rescomp {

// Resource types by number, as the platform numbers them.
enum : uint16_t {
  kTypeCursor = 1,
  kTypeBitmap = 2,
  kTypeIcon = 3,
  kTypeMenu = 4,
  kTypeDialog = 5,
  kTypeString = 6,
  kTypeAccelerator = 9,
};

class Compiler {
 public:
  // Adds the texts of one string source (`content` is the file's text,
  // `path` names it in messages).  Faults are collected as
  // "path:line: message"; the rest of the file is still read.
  void AddStrings(const std::string& path, const std::string& content);

  bool Failed() const { return !errors_.empty(); }
  const std::vector<std::string>& Errors() const { return errors_; }

  // The compiled image of everything added; false (with a message added)
  // when the image cannot be built.
  bool Build(std::vector<uint8_t>* image);

 private:
  void Error(const std::string& path, int line, const std::string& message);
  // Records a resource; refuses a key already defined.
  void Add(uint16_t type, uint16_t id, std::vector<uint8_t> bytes, const std::string& path, int line);

  std::map<std::pair<uint16_t, uint16_t>, std::string> defined_;  // key -> "path:line"
  std::vector<resfile::Item> items_;
  std::vector<std::string> errors_;
};

// A C++ source holding `image` that registers it as the program's own
// resources when the program starts.  `from` names the sources in the
// generated comment.
std::string EmitCpp(const std::vector<uint8_t>& image, const std::string& from);

// The command line:
//   rescomp [--cpp] -o <output> --strings <file>...
// Returns the exit status; messages go to standard error.
int Main(int argc, char** argv);

}  // namespace rescomp
