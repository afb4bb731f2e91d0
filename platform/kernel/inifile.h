// The text of an ini file held line by line, so that a change keeps every
// other line (comments, blank lines, odd lines) byte for byte, with its own
// line end.  Used by the profile calls; the parser accepts any bytes: lines
// end in LF, CR LF or a lone CR, a NUL ends what is read of its line, a UTF-8
// byte-order mark at the start is passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kernel {

class IniText {
 public:
  IniText() = default;
  explicit IniText(std::string_view bytes);

  // The whole text as it would be written back.
  std::string Serialise() const;

  // Section names in file order, each once (as first spelt), empty ones left
  // out since they could not stand in a zero-separated list.
  std::vector<std::string> SectionNames() const;
  bool HasSection(std::string_view section) const;
  // Key names of a section in file order, each once, empty ones left out.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The "key=value" lines of a section (key and value trimmed), or the bare
  // key of a line without '='.
  std::vector<std::string> SectionLines(std::string_view section) const;
  // The value of a key, trimmed; false when the key or section is missing.
  // Only the first section of a name and the first line of a key count.
  bool Find(std::string_view section, std::string_view key, std::string* value) const;

  // Sets a key, adding the section at the end and the key after the last
  // line of its section as needed.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every line of the key in its section; false when there was none.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes a section's head and lines; false when there was none.
  bool DeleteSection(std::string_view section);
  // Replaces the lines of a section (made when missing) with the given ones.
  void ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

 private:
  enum class Kind { Other, Comment, Section, Entry };
  struct Line {
    std::string text;    // the line without its end, as in the file
    std::string ending;  // "\n", "\r\n", "\r" or "" for a last line without one
    Kind kind = Kind::Other;
    std::string name;    // section or key name, trimmed
    std::string value;   // an entry's value, trimmed
    bool bare = false;   // an entry line without '='
  };
  static Line Parse(std::string text, std::string ending, bool first);
  // Index of the first section head of that name, or npos; end of its lines.
  size_t FindSection(std::string_view section) const;
  size_t SectionEnd(size_t head) const;
  std::string DefaultEnding() const;
  void AppendLine(const std::string& text);

  std::vector<Line> lines_;
};

// Compares ASCII letters without regard to case.
bool SameNameNoCase(std::string_view a, std::string_view b);

}  // namespace kernel
