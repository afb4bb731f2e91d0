/*
 * Turns the tree of keys and values into line-based text and back. WriteText walks down from the
 * roots, giving each non-volatile key a "[path]" line followed by its values; ReadText goes line
 * by line, remembers the key last named and hangs the value lines below it. Escaping keeps a name
 * or value on one line whatever bytes it holds. Both directions share the Key methods, which keep
 * children sorted by folded name and values in the order first set. There is no locking here, and
 * the tree is changed in place.
 */
#include "platform/registry/regtree.h"

#include <algorithm>
#include <cstdio>

namespace reg {

// Position is the index into Tree::roots, so HKEY_CURRENT_CONFIG is 4 here although its handle
// ends in 5. The names are also the first part of the paths in the file, so changing one makes
// ReadText refuse the lines written under it.
const char* const kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                            "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

namespace {

// Compared as a whole line; with any other text here, files already written no longer read as
// whole.
const char kHeader[] = "KINRA3D REGISTRY 1";

// Folds ASCII letters only, so the sort order does not depend on the locale.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The lead picks the escape style: a newline becomes \x0a after a backslash and %0a after a
// percent sign.
void AppendHex(std::string* out, char lead, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  *out += lead;
  if (lead == '\\') *out += 'x';
  *out += kHex[c >> 4];
  *out += kHex[c & 15];
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (Printable(c)) out += (char)c;
    else AppendHex(&out, '\\', c);
  }
  out += '"';
  return out;
}

// Brackets and backslashes give a path line its structure and '%' starts an escape, so a name such
// as "a%b" is written a%25b.
std::string EscapeKeyName(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '%' || c == '[' || c == ']' || c == '\\' || !Printable(c)) AppendHex(&out, '%', c);
    else out += (char)c;
  }
  return out;
}

// Reads a quoted text at *pos; false when it is not well formed.
bool Unquote(std::string_view line, size_t* pos, std::string* out) {
  size_t i = *pos;
  if (i >= line.size() || line[i] != '"') return false;
  out->clear();
  for (++i; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (++i >= line.size()) return false;
    c = line[i];
    if (c == '\\' || c == '"') {
      *out += c;
    } else if (c == 'x' && i + 2 < line.size() && HexDigit(line[i + 1]) >= 0 && HexDigit(line[i + 2]) >= 0) {
      *out += (char)(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
      i += 2;
    } else {
      return false;
    }
  }
  return false;
}

bool UnescapeKeyName(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      *out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    *out += (char)(hi * 16 + lo);
    i += 2;
  }
  // A decoded name must pass the limits too: "%5c" is refused, since a backslash separates names.
  return !out->empty() && out->size() <= kMaxKeyName && out->find('\\') == std::string::npos;
}

// The key a "[...]" line names, made as needed; null when the line is bad.
Key* KeyOfLine(std::string_view path, Tree* tree, FILETIME lastWrite) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('\\', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
    if (parts.size() > kMaxDepth + 1) return nullptr;
  }
  Key* key = nullptr;
  for (int r = 0; r < kRootCount; ++r)
    if (SameName(parts[0], kRootNames[r])) key = tree->roots[r].get();
  if (!key) return nullptr;
  // All names are decoded before any key is made, so a bad escape late in the path leaves no
  // half-built branch.
  std::vector<std::string> names;
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string name;
    if (!UnescapeKeyName(parts[i], &name)) return nullptr;
    names.push_back(std::move(name));
  }
  for (const std::string& name : names) {
    Key* child = key->Child(name);
    if (!child) {
      child = key->AddChild(name);
      child->lastWrite = lastWrite;
    }
    key = child;
  }
  return key;
}

bool ReadValueLine(std::string_view line, Key* key) {
  std::string name;
  size_t pos = 0;
  if (line.substr(0, 1) == "@") {
    // The default value has the empty name and is spelled only as @; a quoted empty name is
    // refused.
    pos = 1;
  } else if (!Unquote(line, &pos, &name) || name.empty() || name.size() > kMaxValueName) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  std::string_view rest = line.substr(pos);
  if (rest.substr(0, 6) == "dword:") {
    // Six characters of "dword:" and exactly eight hex digits.
    if (rest.size() != 14) return false;
    uint32_t v = 0;
    for (size_t i = 6; i < 14; ++i) {
      int d = HexDigit(rest[i]);
      if (d < 0) return false;
      v = v * 16 + (uint32_t)d;
    }
    std::string data(4, '\0');
    // Lowest byte first, whatever the machine's byte order: dword:00000102 is stored as 02 01 00
    // 00.
    for (int i = 0; i < 4; ++i) data[i] = (char)(v >> (8 * i));
    key->SetValue(name, 4, std::move(data));
    return true;
  }
  // At most ten digits are taken, which 64 bits hold without overflow; only then is the 32-bit
  // range checked.
  uint64_t type = 0;
  size_t i = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && i < 10) type = type * 10 + (uint64_t)(rest[i++] - '0');
  if (i == 0 || type > 0xFFFFFFFFull || i >= rest.size() || rest[i] != ':') return false;
  size_t dataPos = i + 1;
  std::string data;
  // Text after the closing quote makes the line bad.
  if (!Unquote(rest, &dataPos, &data) || dataPos != rest.size()) return false;
  key->SetValue(name, (DWORD)type, std::move(data));
  return true;
}

void WriteKey(const Key& key, const std::string& path, std::string* out) {
  // Returning before the children leaves out the whole branch below a volatile key.
  if (key.isVolatile) return;
  *out += "\n[" + path + "]\n";
  for (const Value& v : key.values) {
    *out += v.name.empty() ? std::string("@") : Quote(v.name);
    // A type 4 value of another size takes the quoted form below, which keeps its exact bytes.
    if (v.type == 4 && v.data.size() == 4) {
      uint32_t d = 0;
      for (int i = 3; i >= 0; --i) d = d << 8 | (unsigned char)v.data[(size_t)i];
      char buf[16];
      std::snprintf(buf, sizeof buf, "dword:%08x", d);
      *out += "=" + std::string(buf) + "\n";
    } else {
      *out += "=" + std::to_string(v.type) + ":" + Quote(v.data) + "\n";
    }
  }
  for (const auto& child : key.children) WriteKey(*child, path + "\\" + EscapeKeyName(child->name), out);
}

void MarkTree(Key* key) {
  key->deleted = true;
  for (const auto& child : key->children) MarkTree(child.get());
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Gives 0 exactly when SameName is true, and a prefix sorts first: "ab" before "ABC". Child and
// AddChild search by this order, so both must use it.
int CompareNames(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = (unsigned char)Fold(a[i]), y = (unsigned char)Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

Key* Key::Child(std::string_view n) const {
  auto it = std::lower_bound(children.begin(), children.end(), n,
                             [](const std::shared_ptr<Key>& k, std::string_view v) { return CompareNames(k->name, v) < 0; });
  return it != children.end() && SameName((*it)->name, n) ? it->get() : nullptr;
}

// Does not look for an existing key of that name; call Child first, as KeyOfLine does. Inserting
// at the lower bound keeps the order that the binary search needs.
Key* Key::AddChild(std::string_view n) {
  auto it = std::lower_bound(children.begin(), children.end(), n,
                             [](const std::shared_ptr<Key>& k, std::string_view v) { return CompareNames(k->name, v) < 0; });
  auto child = std::make_shared<Key>();
  child->name = std::string(n);
  child->parent = this;
  return children.insert(it, child)->get();
}

// Matches by address, not name, and drops only this list's reference; the deleted mark is not set
// here.
void Key::RemoveChild(Key* child) {
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (it->get() == child) {
      children.erase(it);
      return;
    }
  }
}

// The pointer leads into the list itself, so don't keep it across SetValue or DeleteValue.
Value* Key::FindValue(std::string_view n) {
  for (Value& v : values)
    if (SameName(v.name, n)) return &v;
  return nullptr;
}

// An existing value keeps its place and the spelling of its name; only type and data change. In a
// file with duplicates the last line therefore wins.
void Key::SetValue(std::string_view n, DWORD type, std::string data) {
  if (Value* v = FindValue(n)) {
    v->type = type;
    v->data = std::move(data);
    return;
  }
  values.push_back(Value{std::string(n), type, std::move(data)});
}

bool Key::DeleteValue(std::string_view n) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (SameName(it->name, n)) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

Tree::Tree() {
  for (int r = 0; r < kRootCount; ++r) {
    roots[r] = std::make_shared<Key>();
    roots[r]->name = kRootNames[r];
  }
}

void Tree::MarkDeleted() {
  for (auto& root : roots) MarkTree(root.get());
}

// Adds to the tree without emptying it first. Bad lines are skipped and the rest is still read, so
// false means something was refused or the header was late or absent, not that the tree is empty.
// Empty text counts as whole.
bool ReadText(std::string_view text, Tree* tree, FILETIME lastWrite) {
  for (auto& root : tree->roots) root->lastWrite = lastWrite;
  Key* current = nullptr;
  size_t pos = 0;
  bool whole = true, headed = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line == kHeader) {
      headed = true;
      continue;
    }
    // Every file this program writes starts with its header.
    if (!headed) whole = false;
    if (line.front() == '[') {
      // A bad key line clears current, so the values below it are dropped instead of landing in
      // the previous key.
      current = line.size() >= 2 && line.back() == ']' ? KeyOfLine(line.substr(1, line.size() - 2), tree, lastWrite)
                                                        : nullptr;
      if (!current) whole = false;
    } else if (!current || !ReadValueLine(line, current)) {
      whole = false;
    }
  }
  return whole && (headed || text.empty());
}

std::string WriteText(const Tree& tree) {
  std::string out = std::string(kHeader) + "\n";
  for (int r = 0; r < kRootCount; ++r) WriteKey(*tree.roots[r], kRootNames[r], &out);
  return out;
}

}  // namespace reg
