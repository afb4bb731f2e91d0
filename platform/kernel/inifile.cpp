/*
 * Splits ini text into lines that keep their exact bytes and line end beside a parsed kind, name
 * and value; lookups read the parsed half and Serialise joins the raw half. Lines are built
 * through Parse, which keeps the two in step. FindSection and SectionEnd give a half-open range of
 * indexes into lines_, and an insert or erase shifts these, so a range found before an edit is
 * stale after it. Nothing here locks.
 */
#include "platform/kernel/inifile.h"

#include <cstddef>

namespace kernel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result points into the caller's bytes and must not outlive them. An all-blank text gives an
// empty view.
std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

}  // namespace

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

IniText::IniText(std::string_view bytes) {
  size_t pos = 0;
  bool first = true;
  // A closing line end adds no empty line: "a\n" is one line, and "a" is one line with an empty
  // ending.
  while (pos < bytes.size()) {
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    std::string text(bytes.substr(pos, end - pos));
    std::string ending;
    if (end < bytes.size()) {
      if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
        ending = "\r\n";
      } else {
        ending = std::string(1, bytes[end]);
      }
    }
    lines_.push_back(Parse(std::move(text), std::move(ending), first));
    first = false;
    // The local ending was moved away, so its length is read from the stored line. It is empty
    // only at the end of the bytes, so the loop still finishes.
    pos = end + lines_.back().ending.size();
  }
}

IniText::Line IniText::Parse(std::string text, std::string ending, bool first) {
  Line line;
  line.text = std::move(text);
  line.ending = std::move(ending);
  std::string_view content(line.text);
  // Only the parsed view skips the mark; line.text keeps it for writing back. Without the skip, a
  // "[" behind the mark would not be seen as a section head.
  if (first && content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  size_t nul = content.find('\0');
  if (nul != std::string_view::npos) content = content.substr(0, nul);
  content = Trim(content);
  if (content.empty()) return line;
  if (content[0] == ';') {
    line.kind = Kind::Comment;
  } else if (content[0] == '[') {
    line.kind = Kind::Section;
    std::string_view name = content.substr(1);
    size_t close = name.find(']');
    if (close != std::string_view::npos) name = name.substr(0, close);
    line.name = std::string(Trim(name));
  } else {
    line.kind = Kind::Entry;
    // The first "=" splits, so "a = b=c" gives the name "a" and the value "b=c". Quotes and a
    // later ";" stay in the value.
    size_t eq = content.find('=');
    if (eq == std::string_view::npos) {
      line.name = std::string(content);
      line.bare = true;
    } else {
      line.name = std::string(Trim(content.substr(0, eq)));
      line.value = std::string(Trim(content.substr(eq + 1)));
    }
  }
  return line;
}

std::string IniText::Serialise() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.text;
    out += l.ending;
  }
  return out;
}

size_t IniText::FindSection(std::string_view section) const {
  std::string_view want = Trim(section);
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && SameNameNoCase(lines_[i].name, want)) return i;
  return std::string::npos;
}

// Returns one past the section's last line, which is lines_.size() when no other head follows.
// Comments and blank lines count as part of the section.
size_t IniText::SectionEnd(size_t head) const {
  size_t i = head + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return i;
}

std::vector<std::string> IniText::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& l : lines_) {
    if (l.kind != Kind::Section || l.name.empty()) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameNameNoCase(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

bool IniText::HasSection(std::string_view section) const { return FindSection(section) != std::string::npos; }

std::vector<std::string> IniText::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  size_t head = FindSection(section);
  if (head == std::string::npos) return names;
  for (size_t i = head + 1, end = SectionEnd(head); i < end; ++i) {
    const Line& l = lines_[i];
    if (l.kind != Kind::Entry || l.name.empty()) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameNameNoCase(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

std::vector<std::string> IniText::SectionLines(std::string_view section) const {
  std::vector<std::string> out;
  size_t head = FindSection(section);
  if (head == std::string::npos) return out;
  for (size_t i = head + 1, end = SectionEnd(head); i < end; ++i) {
    const Line& l = lines_[i];
    if (l.kind != Kind::Entry) continue;
    out.push_back(l.bare ? l.name : l.name + "=" + l.value);
  }
  return out;
}

// A bare key is found with an empty value. The output is left alone on failure, and may be null to
// ask only whether the key exists.
bool IniText::Find(std::string_view section, std::string_view key, std::string* value) const {
  size_t head = FindSection(section);
  if (head == std::string::npos) return false;
  std::string_view want = Trim(key);
  for (size_t i = head + 1, end = SectionEnd(head); i < end; ++i) {
    const Line& l = lines_[i];
    if (l.kind == Kind::Entry && SameNameNoCase(l.name, want)) {
      if (value) *value = l.value;
      return true;
    }
  }
  return false;
}

std::string IniText::DefaultEnding() const {
  for (const Line& l : lines_)
    if (!l.ending.empty()) return l.ending;
  return "\n";
}

void IniText::AppendLine(const std::string& text) {
  std::string ending = DefaultEnding();
  // Only the last line can lack an end; without this the new text would run on into it.
  if (!lines_.empty() && lines_.back().ending.empty()) lines_.back().ending = ending;
  lines_.push_back(Parse(text, ending, lines_.empty()));
}

void IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string k(Trim(key));
  std::string text = k + "=" + std::string(value);
  size_t head = FindSection(section);
  if (head == std::string::npos) {
    AppendLine("[" + std::string(Trim(section)) + "]");
    AppendLine(text);
    return;
  }
  size_t end = SectionEnd(head);
  // Follows the final line that is not blank, so a new key goes before the blank lines that close
  // the section. In "[a]", "x=1", "", "[b]" the head is 0, end is 3 and last stops at 1, so the
  // key is inserted at index 2.
  size_t last = head;
  for (size_t i = head + 1; i < end; ++i) {
    Line& l = lines_[i];
    if (l.kind == Kind::Entry && SameNameNoCase(l.name, k)) {
      // Keep the key as the file spells it, and the line's own end.
      lines_[i] = Parse(l.name + "=" + std::string(value), l.ending, false);
      return;
    }
    if (l.kind != Kind::Other || !Trim(l.text).empty()) last = i;
  }
  std::string ending = DefaultEnding();
  if (lines_[last].ending.empty()) lines_[last].ending = ending;
  lines_.insert(lines_.begin() + (std::ptrdiff_t)last + 1, Parse(text, ending, false));
}

bool IniText::DeleteKey(std::string_view section, std::string_view key) {
  size_t head = FindSection(section);
  if (head == std::string::npos) return false;
  std::string_view want = Trim(key);
  bool any = false;
  size_t end = SectionEnd(head);
  for (size_t i = head + 1; i < end;) {
    if (lines_[i].kind == Kind::Entry && SameNameNoCase(lines_[i].name, want)) {
      lines_.erase(lines_.begin() + (std::ptrdiff_t)i);
      // The erase moved the next line to i, so i stays and the bound shrinks; duplicates of the
      // key further down are removed too.
      --end;
      any = true;
    } else {
      ++i;
    }
  }
  return any;
}

bool IniText::DeleteSection(std::string_view section) {
  size_t head = FindSection(section);
  if (head == std::string::npos) return false;
  // Comments and blank lines up to the next head go as well. A later section of the same name
  // stays and becomes the one found.
  lines_.erase(lines_.begin() + (std::ptrdiff_t)head, lines_.begin() + (std::ptrdiff_t)SectionEnd(head));
  return true;
}

void IniText::ReplaceSection(std::string_view section, const std::vector<std::string>& lines) {
  size_t head = FindSection(section);
  if (head == std::string::npos) {
    AppendLine("[" + std::string(Trim(section)) + "]");
    for (const std::string& l : lines) AppendLine(l);
    return;
  }
  size_t end = SectionEnd(head);
  // Blank lines that close the section stay, to keep it apart from the next.
  size_t bodyEnd = end;
  while (bodyEnd > head + 1 && lines_[bodyEnd - 1].kind == Kind::Other && Trim(lines_[bodyEnd - 1].text).empty())
    --bodyEnd;
  // With the head at 2, entries at 3 and 4 and a blank at 5, bodyEnd is 5, so 3 and 4 are erased;
  // comments among them would go too. A body of blanks only erases nothing.
  lines_.erase(lines_.begin() + (std::ptrdiff_t)head + 1, lines_.begin() + (std::ptrdiff_t)bodyEnd);
  std::string ending = DefaultEnding();
  if (lines_[head].ending.empty()) lines_[head].ending = ending;
  std::vector<Line> fresh;
  for (const std::string& l : lines) fresh.push_back(Parse(l, ending, false));
  lines_.insert(lines_.begin() + (std::ptrdiff_t)head + 1, fresh.begin(), fresh.end());
}

}  // namespace kernel
