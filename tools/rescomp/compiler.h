// The resource compiler: reads the readable resource sources and turns them
// into the compiled resource file (platform/resource/resformat.h), or into
// a C++ source that holds the same image and makes it the program's own
// table.
#pragma once

#include <cstdint>
#include <functional>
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
  kTypeRawData = 10,
  kTypeGroupCursor = 12,
  kTypeGroupIcon = 14,
  // The help-id tables of dialogs: (control id, help context) pairs.
  kTypeHelpTable = 0x1000,
};

// The kinds of readable sources besides texts (docs/resources.md).
enum class BlockKind { Dialogs, Menus, Accelerators, Data };
// The kinds of binary files listed in a manifest of `<id> "<file>"` lines;
// bitmaps and raw data may be named instead: `<name> "<file>"`, the name a
// word (letters, digits and '_').
enum class FileKind { Bitmaps, Icons, Cursors, RawData };

class Compiler {
 public:
  // Adds the texts of one string source (`content` is the file's text,
  // `path` names it in messages).  Faults are collected as
  // "path:line: message"; the rest of the file is still read.
  void AddStrings(const std::string& path, const std::string& content);

  // Adds the blocks of a dialog, menu, accelerator or data source; each
  // kind takes only its own blocks.  Faults as for texts; a block with a
  // fault is left out, the blocks around it are still read.
  void AddBlocks(BlockKind kind, const std::string& path, const std::string& content);
  // Adds the files a manifest lists; a file is named relative to the
  // manifest's folder and read through the file reader.
  void AddManifest(FileKind kind, const std::string& path, const std::string& content);
  // How the files of manifests are read (the default reads the file
  // system); false when a file cannot be read.
  using FileReader = std::function<bool(const std::string& path, std::string* bytes)>;
  void SetFileReader(FileReader reader) { reader_ = std::move(reader); }

  bool Failed() const { return !errors_.empty(); }
  const std::vector<std::string>& Errors() const { return errors_; }

  // The compiled image of everything added; false (with a message added)
  // when the image cannot be built.
  bool Build(std::vector<uint8_t>* image);

  // For the readers of each kind: records a fault, and records a resource
  // (refusing a key already defined).
  void Error(const std::string& path, int line, const std::string& message);
  void Add(uint16_t type, uint16_t id, std::vector<uint8_t> bytes, const std::string& path, int line);
  // A resource found by its name instead of a number (refusing a name
  // already defined for the type in any case, or one the file format
  // cannot hold).
  void AddNamed(uint16_t type, const std::string& name, std::vector<uint8_t> bytes, const std::string& path,
                int line);
  // The next free id of the images of icons or cursors (their groups carry
  // the manifests' numbers; the images are numbered from 1 in the order
  // added).
  uint16_t NextImageId(uint16_t type);
  bool ReadFile(const std::string& path, std::string* bytes) const;

 private:
  FileReader reader_;
  std::map<uint16_t, uint32_t> nextImage_;

  std::map<std::pair<uint16_t, uint16_t>, std::string> defined_;  // key -> "path:line"
  std::map<std::pair<uint16_t, std::string>, std::string> definedNames_;  // (type, upper-case name) -> "path:line"
  std::vector<resfile::Item> items_;
  std::vector<std::string> errors_;
};

// A C++ source holding `image` that registers it as the program's own
// resources when the program starts.  `from` names the sources in the
// generated comment.
std::string EmitCpp(const std::vector<uint8_t>& image, const std::string& from);

// The command line:
//   rescomp [--cpp] -o <output> [--<kind> <file>...]...
// with the kinds strings, dialogs, menus, accelerators, data (sources) and
// bitmaps, icons, cursors, rawdata (manifests).
// Returns the exit status; messages go to standard error.
int Main(int argc, char** argv);

}  // namespace rescomp
