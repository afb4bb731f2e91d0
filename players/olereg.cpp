// The class registrations the presentation exchange reads and writes under
// HKEY_CLASSES_ROOT.  Lookups never change the registry; only OleRegServer,
// OleRegSetExtension write.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/registry/registry.h"
#include "platform/user/clipboard.h"
#include "players/olepres.h"

namespace {

// A missing text comes back as an empty string, and the callers rely on that to detect it. Texts
// are limited by the 512-byte buffer.
std::string Text(UINT id) {
  char buf[512];
  OleLoadText(id, buf, sizeof buf);
  return buf;
}

// A text with "%s" (and "%d") filled in.
std::string Fill(UINT id, const char* s, int d = 0) {
  // A missing text gives an empty string. WriteDefault refuses an empty key, so a key built from a
  // missing text fails there and is not written at the root. A null s counts as empty.
  std::string t = Text(id);
  if (t.empty()) return t;
  char buf[1024];
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    // The character after a percent sign decides: with s "x" and d 1, "a%sb%d" becomes "axb1", and
    // "%%" becomes a single "%". A percent sign at the very end has no follower and is copied as
    // it stands.
    if (t[i] == '%' && i + 1 < t.size()) {
      char c = t[++i];
      if (c == 's') out += s ? s : "";
      else if (c == 'd') {
        std::snprintf(buf, sizeof buf, "%d", d);
        out += buf;
      } else out += c;
    } else {
      out += t[i];
    }
  }
  return out;
}

// Answers false and leaves out untouched when the value can't be read. The empty key is refused
// because RegQueryValueA would take it as the root itself. The last byte is forced to zero, so the
// string ends even if the value filled the buffer.
bool ReadDefault(const std::string& key, std::string* out) {
  char buf[257];
  LONG size = sizeof buf;
  if (key.empty() || RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS) return false;
  buf[sizeof buf - 1] = 0;
  *out = buf;
  return true;
}

// An empty key would address the default value of HKEY_CLASSES_ROOT itself, so it counts as a
// failed write.
bool WriteDefault(const std::string& key, const std::string& value) {
  if (key.empty()) return false;
  return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), DWORD(value.size())) == ERROR_SUCCESS;
}

// Ignores case. An empty prefix matches nothing; otherwise a missing resource text would match
// whatever value is tested.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return !prefix.empty() && s.size() >= prefix.size() && strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Cuts to size - 1 characters, ends with a zero and returns the length without it. With no buffer
// or no room the answer is 0, so callers can't tell that from an empty text.
int CopyOut(const std::string& s, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = int(std::min(s.size(), size_t(size - 1)));
  std::memcpy(buffer, s.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

}  // namespace

// Parsing stops at the first character that is no digit, so "12abc" gives 12 and a text without
// leading digits gives 0. A plus sign is not accepted.
LONG OleParseInt(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (negative) ++text;
  unsigned long v = 0;
  // The sign is already consumed here, so "-0x1F" works too: 1 * 16 + 15 = 31, negated to -31.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    for (text += 2; std::isxdigit(static_cast<unsigned char>(*text)); ++text)
      v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(*text)) ? *text - '0' : (std::tolower(*text) - 'a' + 10));
  } else {
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) v = v * 10 + unsigned(*text - '0');
  }
  // Keeps the low 32 bits, so eight hexadecimal digits with the top bit set, as flag words may
  // have, keep their bit pattern.
  LONG r = LONG(uint32_t(v));
  return negative ? -r : r;
}

// The format is set to 0 first and stays 0 for the answers 0 and 2; just the answer 1 comes with a
// number.
int OleClassPresentationFormat(const char* clsidString, UINT* format) {
  if (format) *format = 0;
  if (!clsidString) return 0;
  if (OleIsOwnClass(clsidString)) return 2;
  std::string templ = Text(26221);
  // The class identifier is inserted after the first six characters, so a shorter or missing text
  // can't form a key.
  if (templ.size() < 6) return 0;
  std::string key = templ.substr(0, 6) + clsidString + templ.substr(6);
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, key.c_str(), &k) != ERROR_SUCCESS) return 0;
  std::string prefix32 = Text(26112);
  int found = 0;
  char name[256];
  // Walks the subkeys by index and stops at the first whose default value names an interchange
  // format. A subkey without a readable value is passed over and doesn't end the search.
  for (DWORD i = 0; !found && RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    char value[257];
    LONG size = sizeof value;
    if (RegQueryValueA(k, name, value, &size) != ERROR_SUCCESS) continue;
    value[sizeof value - 1] = 0;
    UINT cf = 0;
    // The comparison is by prefix because the entries carry more after the name, as in the
    // "name,1,1,1" values OleRegServer writes. Registering a name again answers the number it
    // already has.
    if (StartsWith(value, prefix32)) cf = RegisterClipboardFormatA("Halvo 32-bit Presentation Exchange Data");
    else if (StartsWith(value, "Halvo Presentation Exchange Data"))
      cf = RegisterClipboardFormatA("Halvo Presentation Exchange Data");
    if (cf) {
      if (format) *format = cf;
      found = 1;
    }
  }
  RegCloseKey(k);
  return found;
}

// Tries the value of the class key, then that of its ProgID, then the generic text. An empty value
// counts as missing, and a null class goes straight to the generic text.
int OleRegGetUserType(const char* clsidString, char* buffer, int size) {
  std::string value;
  if (clsidString && ReadDefault(std::string("CLSID\\") + clsidString, &value) && !value.empty())
    return CopyOut(value, buffer, size);
  // A class known only by its ProgID (an older registration).
  std::string progId;
  if (clsidString && ReadDefault(std::string("CLSID\\") + clsidString + "\\ProgID", &progId) &&
      ReadDefault(progId, &value) && !value.empty())
    return CopyOut(value, buffer, size);
  return CopyOut(Text(26182), buffer, size);
}

// Unlike OleRegGetUserType there is no generic text: a missing entry gives an empty string and
// length 0.
int OleRegGetAuxUserType(const char* clsidString, int which, char* buffer, int size) {
  std::string value;
  if (!clsidString) return CopyOut("", buffer, size);
  char tail[32];
  std::snprintf(tail, sizeof tail, "\\AuxUserType\\%d", which);
  if (!ReadDefault(std::string("CLSID\\") + clsidString + tail, &value)) value.clear();
  return CopyOut(value, buffer, size);
}

DWORD OleRegGetMiscStatus(const char* clsidString) {
  std::string value;
  if (!clsidString || !ReadDefault(std::string("CLSID\\") + clsidString + "\\MiscStatus", &value)) return 0;
  return DWORD(OleParseInt(value.c_str()));
}

UINT OleRegGetDefaultFileFormat(const char* clsidString) {
  std::string value;
  if (!clsidString || !ReadDefault(std::string("CLSID\\") + clsidString + "\\DataFormats\\DefaultFile", &value) ||
      value.empty())
    return 0;
  // The first character alone decides. "14" is taken as the number 14, while a value that starts
  // with another character is registered as a format name.
  if (std::isdigit(static_cast<unsigned char>(value[0]))) return UINT(OleParseInt(value.c_str()));
  return RegisterClipboardFormatA(value.c_str());
}

HRESULT OleRegTreatAs(REFCLSID oldClass, REFCLSID newClass, const char* userType) {
  HRESULT hr = CoTreatAsClass(oldClass, newClass);
  if (SUCCEEDED(hr)) return hr;
  // An old class without a registration gets its key, named by the user
  // type, and the emulation is asked for again.
  char clsidText[40];
  StringFromGUID2(oldClass, clsidText, sizeof clsidText);
  // This replaces a value the old class's key may already have. If the write fails, the first
  // CoTreatAsClass error is returned, since a second attempt would have nothing new to work with.
  if (!WriteDefault(std::string("CLSID\\") + clsidText, userType ? userType : "")) return hr;
  return CoTreatAsClass(oldClass, newClass);
}

BOOL OleRegSetExtension(const char* extension, const char* progId) {
  if (!extension || !*extension || !progId) return FALSE;
  // A name with its dot is kept whole; one without gets a dot and is cut to three characters, so
  // "jpeg" becomes ".jpe" but ".jpeg" stays.
  std::string key = extension[0] == '.' ? std::string(extension) : "." + std::string(extension).substr(0, 3);
  return WriteDefault(key, progId);
}

BOOL OleRegServer(const char* clsidString, const char* progId, const char* userType, const char* modulePath,
                  const char* extension, BOOL withOwnFormats) {
  if (!clsidString || !progId || !userType || !modulePath) return FALSE;
  // The writes don't stop at a failure: the call stands before "&& ok" in the lines below, so it
  // runs even when ok is already false. The result is TRUE only if they all succeeded, and after
  // FALSE the entries that were written remain.
  bool ok = WriteDefault(Fill(26192, progId), userType);
  ok = WriteDefault(Fill(26193, progId), clsidString) && ok;
  ok = WriteDefault(Fill(26200, progId), "") && ok;
  ok = WriteDefault(Fill(26194, clsidString), userType) && ok;
  ok = WriteDefault(Fill(26195, clsidString), progId) && ok;
  ok = WriteDefault(Fill(26196, clsidString), modulePath) && ok;
  ok = WriteDefault(Fill(26197, clsidString), Text(26198)) && ok;
  ok = WriteDefault(Fill(26199, clsidString), "") && ok;
  ok = WriteDefault(Fill(26201, clsidString), Fill(26202, modulePath)) && ok;
  ok = WriteDefault(Fill(26208, clsidString), Text(26226)) && ok;
  ok = WriteDefault(Fill(26207, clsidString), Text(26226)) && ok;
  ok = WriteDefault(Fill(26215, progId), Fill(26216, modulePath)) && ok;
  // Verbs: 0 the primary one, 1 the second.
  for (int verb = 0; verb < 2; ++verb) {
    std::string key = Fill(26203, clsidString, verb);
    std::string value = Text(verb == 0 ? 26224 : 26225);
    ok = WriteDefault(key, value + ",0,2") && ok;
  }
  ok = WriteDefault(Fill(26205, clsidString), "0") && ok;
  if (extension && *extension) {
    ok = OleRegSetExtension(extension, progId) && ok;
    ok = WriteDefault(Fill(26209, clsidString), std::string(extension) + ", " + userType) && ok;
  }
  // One data-format entry per offered format: with the suite's formats the
  // two interchange forms, the metafiles, the DIB and the text metafile.
  struct Offer {
    // Null for a standard clipboard format, which is then written by its number.
    const char* name;
    UINT number;
    int tymed;
    // Marks the suite's own formats, left out unless withOwnFormats is set.
    bool own;
  } offers[] = {{"Halvo 32-bit Presentation Exchange Data", 0, 1, true},
                {"Halvo Presentation Exchange Data", 0, 1, true},
                {nullptr, CF_ENHMETAFILE, 64, false},
                {nullptr, CF_METAFILEPICT, 32, false},
                {nullptr, CF_DIB, 1, false},
                {"HalvoMetafile", 0, 1, true}};
  // Counts the entries written, not the rows of the table, so the numbering has no gaps. Without
  // the suite's formats CF_ENHMETAFILE is entry 0, CF_METAFILEPICT 1 and CF_DIB 2; with them the
  // same three are 2, 3 and 4.
  int index = 0;
  for (const Offer& o : offers) {
    if (o.own && !withOwnFormats) continue;
    std::string key = Fill(26211, clsidString, index);
    char value[512];
    // CF_ENHMETAFILE is format 14, so its row becomes "14,1,64,1"; a named format starts with its
    // name instead.
    if (o.name) std::snprintf(value, sizeof value, "%s,%d,%d,%d", o.name, 1, o.tymed, 1);
    else std::snprintf(value, sizeof value, "%u,%d,%d,%d", o.number, 1, o.tymed, 1);
    ok = WriteDefault(key, value) && ok;
    ++index;
  }
  return ok ? TRUE : FALSE;
}
