/*
 * Turns resource sources into one binary image, written raw or as a C++ array that registers
 * itself at program start. Main() reads the switches, passes the sources in command-line order to
 * the Compiler's Add functions, builds the image and writes it. Items and errors gather in the
 * Compiler over all the inputs, so duplicates are found across files and faults of several sources
 * can be reported together. The image is built when no source has failed.
 */
#include "tools/rescomp/compiler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/rescomp/lexer.h"

namespace rescomp {
namespace {

// The number becomes the 16-bit id of the item, so a larger one would wrap onto another text's
// number.
constexpr unsigned long kMaxTextNumber = 0xFFFF;
constexpr size_t kMaxTextLength = 0xFFFF;

std::string TypeName(uint16_t type) {
  switch (type) {
    case kTypeString: return "text";
    case kTypeDialog: return "dialog";
    case kTypeMenu: return "menu";
    case kTypeAccelerator: return "accelerator table";
    case kTypeBitmap: return "bitmap";
    case kTypeGroupIcon: return "icon";
    case kTypeGroupCursor: return "cursor";
    case kTypeIcon: return "icon image";
    case kTypeCursor: return "cursor image";
    case kTypeRawData: return "raw data";
    case kTypeHelpTable: return "help table";
    // The colon sets the type apart from the number that callers append, as in "resource 300: 5
    // already defined at ...".
    default: return "resource " + std::to_string(type) + ":";
  }
}

}  // namespace

void Compiler::Error(const std::string& path, int line, const std::string& message) {
  errors_.push_back(path + ":" + std::to_string(line) + ": " + message);
}

// The first definition of a type and number wins; a second is reported with the place of the
// first, and its bytes are dropped. The same number under another type is no conflict.
void Compiler::Add(uint16_t type, uint16_t id, std::vector<uint8_t> bytes, const std::string& path, int line) {
  std::string where = path + ":" + std::to_string(line);
  auto key = std::make_pair(type, id);
  auto it = defined_.find(key);
  if (it != defined_.end()) {
    Error(path, line, TypeName(type) + " " + std::to_string(id) + " already defined at " + it->second);
    return;
  }
  defined_.emplace(key, where);
  items_.push_back(resfile::Item{type, id, 0, std::move(bytes)});
}

void Compiler::AddNamed(uint16_t type, const std::string& name, std::vector<uint8_t> bytes, const std::string& path,
                        int line) {
  std::string where = path + ":" + std::to_string(line);
  // A leading '#' is refused because Windows reads a name such as "#12" as the number 12. An
  // embedded zero would end the name early for code that takes it as a C string.
  if (name.empty() || name.size() > resfile::kMaxNameLength || name[0] == '#' ||
      name.find('\0') != std::string::npos) {
    Error(path, line, "resource name \"" + name + "\" is not a name (1 to 255 characters, no leading '#')");
    return;
  }
  // Names are the same in any case.
  auto key = std::make_pair(type, resfile::NameKey(name));
  auto it = definedNames_.find(key);
  if (it != definedNames_.end()) {
    Error(path, line, TypeName(type) + " " + name + " already defined at " + it->second);
    return;
  }
  definedNames_.emplace(key, where);
  // The item keeps the name as it was written; the folded form serves just for finding duplicates.
  // Its id is 0, a number that block sources cannot give to a resource.
  items_.push_back(resfile::Item{type, 0, 0, std::move(bytes), name});
}

// Hands out 1, 2, 3 and so on, separately for each type. The counter is wider than the result so
// that it can reach 65536 and stay there: after 65535 the function returns 0, meaning that no
// number is left, instead of starting over.
uint16_t Compiler::NextImageId(uint16_t type) {
  uint32_t& next = nextImage_[type];
  if (next == 0) next = 1;
  if (next > 0xFFFF) return 0;
  return (uint16_t)next++;
}

bool Compiler::ReadFile(const std::string& path, std::string* bytes) const {
  // When a reader is set it replaces the disk completely; a failure of the reader does not fall
  // back to the file.
  if (reader_) return reader_(path, bytes);
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A string source holds one text a line:
//   <number> "text" ["more text"...]   # comment
// Numbers are decimal or 0x hexadecimal, 0 to 65535.  Adjacent quoted parts
// are joined.  Blank lines and lines starting with '#' are ignored.
void Compiler::AddStrings(const std::string& path, const std::string& content) {
  std::istringstream in(content);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t i = 0;
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i == line.size() || line[i] == '#') continue;

    // The text number.
    unsigned long value = 0;
    size_t start = i;
    // A bare "0x" passes this test but leaves no digits after it, so it is reported as a missing
    // number.
    bool hex = line.compare(i, 2, "0x") == 0 || line.compare(i, 2, "0X") == 0;
    if (hex) i += 2;
    size_t digitsStart = i;
    bool overflow = false;
    while (i < line.size() && (hex ? HexValue(line[i]) >= 0 : (line[i] >= '0' && line[i] <= '9'))) {
      // The flag stays set once the limit is passed, because a long run of digits could wrap
      // `value` back into range. Reading goes on to the last digit so that the message can quote
      // the whole number.
      value = value * (hex ? 16 : 10) + (unsigned long)HexValue(line[i]);
      if (value > kMaxTextNumber) overflow = true;
      ++i;
    }
    // The number may be followed directly by a quote, as in `12"text"`, but `12abc` is refused
    // instead of being read as 12.
    if (i == digitsStart || (i < line.size() && !IsSpace(line[i]) && line[i] != '"')) {
      Error(path, number, "expected a text number at the start of the line");
      continue;
    }
    if (overflow) {
      Error(path, number, "text number " + line.substr(start, i - start) + " is out of range (0 to 65535)");
      continue;
    }

    // One or more quoted parts.
    std::vector<uint8_t> bytes;
    std::string fault;
    int parts = 0;
    while (true) {
      while (i < line.size() && IsSpace(line[i])) ++i;
      if (i >= line.size() || line[i] != '"') break;
      fault = ReadLiteral(line, &i, &bytes);
      if (!fault.empty()) break;
      // Counts the quoted parts, not their bytes, so `5 ""` is a valid empty text while a number
      // alone is a fault.
      ++parts;
    }
    if (fault.empty() && parts == 0) fault = "expected a quoted text after the number";
    if (fault.empty() && i < line.size() && line[i] != '#')
      fault = std::string("unexpected '") + line[i] + "' after the text";
    // Checked on the joined parts, since several short ones can exceed the limit together.
    if (fault.empty() && bytes.size() > kMaxTextLength) fault = "text longer than 65535 characters";
    if (!fault.empty()) {
      Error(path, number, fault);
      continue;
    }
    Add(kTypeString, (uint16_t)value, std::move(bytes), path, number);
  }
}

bool Compiler::Build(std::vector<uint8_t>* image) {
  std::string why;
  if (!resfile::Build(items_, image, &why)) {
    // A failure here concerns the item set as a whole, so the message has no source line. It joins
    // the other errors, which is how Main() reports it.
    errors_.push_back("rescomp: " + why);
    return false;
  }
  return true;
}

std::string EmitCpp(const std::vector<uint8_t>& image, const std::string& from) {
  std::string out;
  out += "// The program's own resources, generated by rescomp from " + from + ".\n";
  out += "// Edit the sources, not this file.\n";
  out += "#include <cstdint>\n\n#include \"platform/resource/libloader.h\"\n\nnamespace {\n\n";
  // A byte array has no alignment beyond 1 by itself; alignas(4) puts the words and dwords inside
  // the image on suitable addresses.
  out += "alignas(4) const uint8_t kImage[" + std::to_string(image.size()) + "] = {";
  for (size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) out += "\n   ";
    out += " 0x" + Hex2(image[i]) + ",";
  }
  out += "\n};\n\n";
  // The variable exists for its initializer, which registers the image before main() uses it.
  // Nothing reads the value, hence the attribute against a warning.
  out += "[[maybe_unused]] const bool kRegistered = ResRegisterProgramResources(kImage, sizeof kImage);\n\n";
  out += "}  // namespace\n";
  return out;
}

namespace {

bool ReadText(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes through a temporary file and a rename, so that a failed run never
// leaves a half-written output behind.
bool WriteAtomically(const std::string& path, const void* data, size_t size) {
  // Placed next to the output, so that the rename stays within one file system.
  std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream before the rename; Windows refuses to rename a file that
    // is still open in this way.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write((const char*)data, (std::streamsize)size);
    if (!out) return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: rescomp [--cpp] -o <output> [--<kind> <file>...]...\n"
               "kinds: strings dialogs menus accelerators data (sources),\n"
               "       bitmaps icons cursors rawdata (manifests)\n");
  // 2 stands for a mistake on the command line; Main() returns 1 when a source or the output
  // fails.
  return 2;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// The sources' kinds by their switch.
struct KindSwitch {
  const char* option;
  // Decides which Compiler function gets the file and which of the two fields below counts:
  // `block` for Blocks, `file` for Manifest, neither for Strings. The unused ones in the table are
  // fillers.
  enum { Strings, Blocks, Manifest } how;
  BlockKind block;
  FileKind file;
};
const KindSwitch kKinds[] = {
    {"--strings", KindSwitch::Strings, BlockKind::Data, FileKind::RawData},
    {"--dialogs", KindSwitch::Blocks, BlockKind::Dialogs, FileKind::RawData},
    {"--menus", KindSwitch::Blocks, BlockKind::Menus, FileKind::RawData},
    {"--accelerators", KindSwitch::Blocks, BlockKind::Accelerators, FileKind::RawData},
    {"--data", KindSwitch::Blocks, BlockKind::Data, FileKind::RawData},
    {"--bitmaps", KindSwitch::Manifest, BlockKind::Data, FileKind::Bitmaps},
    {"--icons", KindSwitch::Manifest, BlockKind::Data, FileKind::Icons},
    {"--cursors", KindSwitch::Manifest, BlockKind::Data, FileKind::Cursors},
    {"--rawdata", KindSwitch::Manifest, BlockKind::Data, FileKind::RawData},
};

}  // namespace

int Main(int argc, char** argv) {
  std::string output;
  bool cpp = false;
  const KindSwitch* kind = nullptr;
  std::vector<std::pair<const KindSwitch*, std::string>> inputs;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    const KindSwitch* named = nullptr;
    for (const KindSwitch& k : kKinds)
      if (arg == k.option) named = &k;
    if (arg == "-o") {
      if (++a >= argc) return Usage();
      output = argv[a];
    } else if (arg == "--cpp") {
      cpp = true;
    } else if (named) {
      // A kind applies to the files after it until the next kind switch, so `--menus a b --data c`
      // reads a and b as menus. Files named before the first kind are refused.
      kind = named;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "rescomp: unknown option %s\n", arg.c_str());
      return Usage();
    } else {
      if (!kind) {
        std::fprintf(stderr, "rescomp: %s: no kind given for this source (use --strings, --dialogs, ...)\n",
                     arg.c_str());
        return 2;
      }
      inputs.emplace_back(kind, arg);
    }
  }
  if (output.empty()) return Usage();

  Compiler compiler;
  std::string from;
  for (const auto& [k, path] : inputs) {
    std::string content;
    if (!ReadText(path, &content)) {
      std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
      // An unreadable source ends the run at once, before the output is touched and without
      // printing the faults found in earlier sources.
      return 1;
    }
    if (k->how == KindSwitch::Strings) compiler.AddStrings(path, content);
    else if (k->how == KindSwitch::Blocks) compiler.AddBlocks(k->block, path, content);
    else compiler.AddManifest(k->file, path, content);
    from += (from.empty() ? "" : ", ") + BaseName(path);
  }
  std::vector<uint8_t> image;
  if (!compiler.Failed()) compiler.Build(&image);
  // Tested again because Build() may have added an error of its own.
  if (compiler.Failed()) {
    for (const std::string& e : compiler.Errors()) std::fprintf(stderr, "%s\n", e.c_str());
    // Removes the result of an earlier run, so that a failed compile does not leave an outdated
    // output that looks current.
    std::remove(output.c_str());
    return 1;
  }
  bool ok;
  if (cpp) {
    std::string text = EmitCpp(image, from.empty() ? "no sources" : from);
    ok = WriteAtomically(output, text.data(), text.size());
  } else {
    ok = WriteAtomically(output, image.data(), image.size());
  }
  if (!ok) {
    std::fprintf(stderr, "rescomp: %s: cannot be written\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace rescomp
