#include "tools/rescomp/compiler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace rescomp {
namespace {

constexpr unsigned long kMaxTextNumber = 0xFFFF;
constexpr size_t kMaxTextLength = 0xFFFF;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

// Reads one quoted literal starting at line[*pos] == '"', appending its
// bytes.  Returns an empty string on success, else the fault.
std::string ReadLiteral(const std::string& line, size_t* pos, std::vector<uint8_t>* out) {
  size_t i = *pos + 1;
  while (true) {
    if (i >= line.size()) return "unterminated text";
    unsigned char c = (unsigned char)line[i];
    if (c == '"') break;
    if (c >= 0x80) return "character 0x" + Hex2(c) + " outside ASCII: write it as \\x" + Hex2(c);
    if (c < 0x20 || c == 0x7F) return "control character in a text: write it as an escape";
    if (c != '\\') {
      out->push_back(c);
      ++i;
      continue;
    }
    if (++i >= line.size()) return "unterminated text";
    char e = line[i++];
    unsigned value = 0;
    switch (e) {
      case 'n': value = '\n'; break;
      case 'r': value = '\r'; break;
      case 't': value = '\t'; break;
      case 'a': value = '\a'; break;
      case 'b': value = '\b'; break;
      case 'f': value = '\f'; break;
      case 'v': value = '\v'; break;
      case '\\': value = '\\'; break;
      case '"': value = '"'; break;
      case '\'': value = '\''; break;
      case '?': value = '?'; break;
      case 'x': {
        int digits = 0;
        while (digits < 2 && i < line.size() && HexValue(line[i]) >= 0) {
          value = value * 16 + (unsigned)HexValue(line[i++]);
          ++digits;
        }
        if (digits == 0) return "\\x needs one or two hex digits";
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          value = (unsigned)(e - '0');
          for (int digits = 1; digits < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++digits)
            value = value * 8 + (unsigned)(line[i++] - '0');
          if (value > 0xFF) return "octal escape above \\377";
          break;
        }
        return std::string("unknown escape \\") + e;
    }
    if (value == 0) return "a text cannot hold a NUL character";
    out->push_back((uint8_t)value);
  }
  *pos = i + 1;
  return std::string();
}

}  // namespace

void Compiler::Error(const std::string& path, int line, const std::string& message) {
  errors_.push_back(path + ":" + std::to_string(line) + ": " + message);
}

void Compiler::Add(uint16_t type, uint16_t id, std::vector<uint8_t> bytes, const std::string& path, int line) {
  std::string where = path + ":" + std::to_string(line);
  auto key = std::make_pair(type, id);
  auto it = defined_.find(key);
  if (it != defined_.end()) {
    Error(path, line,
          (type == kTypeString ? "text " : "resource ") + std::to_string(id) + " already defined at " + it->second);
    return;
  }
  defined_.emplace(key, where);
  items_.push_back(resfile::Item{type, id, 0, std::move(bytes)});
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
    bool hex = line.compare(i, 2, "0x") == 0 || line.compare(i, 2, "0X") == 0;
    if (hex) i += 2;
    size_t digitsStart = i;
    bool overflow = false;
    while (i < line.size() && (hex ? HexValue(line[i]) >= 0 : (line[i] >= '0' && line[i] <= '9'))) {
      value = value * (hex ? 16 : 10) + (unsigned long)HexValue(line[i]);
      if (value > kMaxTextNumber) overflow = true;
      ++i;
    }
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
      ++parts;
    }
    if (fault.empty() && parts == 0) fault = "expected a quoted text after the number";
    if (fault.empty() && i < line.size() && line[i] != '#')
      fault = std::string("unexpected '") + line[i] + "' after the text";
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
  out += "alignas(4) const uint8_t kImage[" + std::to_string(image.size()) + "] = {";
  for (size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) out += "\n   ";
    out += " 0x" + Hex2(image[i]) + ",";
  }
  out += "\n};\n\n";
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
  std::string tmp = path + ".tmp";
  {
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
  std::fprintf(stderr, "usage: rescomp [--cpp] -o <output> --strings <file>...\n");
  return 2;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int Main(int argc, char** argv) {
  std::string output;
  bool cpp = false;
  enum class Kind { None, Strings } kind = Kind::None;
  std::vector<std::pair<Kind, std::string>> inputs;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "-o") {
      if (++a >= argc) return Usage();
      output = argv[a];
    } else if (arg == "--cpp") {
      cpp = true;
    } else if (arg == "--strings") {
      kind = Kind::Strings;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "rescomp: unknown option %s\n", arg.c_str());
      return Usage();
    } else {
      if (kind == Kind::None) {
        std::fprintf(stderr, "rescomp: %s: no kind given for this source (use --strings)\n", arg.c_str());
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
      return 1;
    }
    if (k == Kind::Strings) compiler.AddStrings(path, content);
    from += (from.empty() ? "" : ", ") + BaseName(path);
  }
  std::vector<uint8_t> image;
  if (!compiler.Failed()) compiler.Build(&image);
  if (compiler.Failed()) {
    for (const std::string& e : compiler.Errors()) std::fprintf(stderr, "%s\n", e.c_str());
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
