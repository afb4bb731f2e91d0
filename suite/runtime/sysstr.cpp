// String routines of the system utilities.  The character-set-aware ones
// step through text a character at a time, so a double-byte character is
// never split and its trail byte is never taken for a character of its own.
#include <cstring>
#include <string>
#include <vector>

#include "suite/runtime/sysutil.h"

namespace {

// Each step by character and each locale separator is looked up here at the time of the call, so a
// change of hooks changes how later calls split the same bytes. The zeroed start means no lead
// bytes and the fallback separators.
SysTextHooks g_textHooks = {};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The length of the character at p: 2 for a lead byte followed by a trail
// byte, else 1 (0 at the terminator).
size_t CharLength(const char* p) {
  if (!*p) return 0;
  // A lead byte right before the terminator counts as one byte; with length 2 a loop would step
  // over the terminator and run on past the text.
  return SysIsLeadByte((BYTE)*p) && p[1] ? 2 : 1;
}

std::string Separator(int (*hook)(LPSTR, int), const char* fallback) {
  char text[4] = {};
  if (hook && hook(text, sizeof text) > 0) {
    // Ends the text inside the buffer even when a hook has filled all four bytes.
    text[3] = '\0';
    return text;
  }
  return fallback;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the separator begins in text (by whole characters), or npos.
size_t FindText(const char* text, const std::string& what) {
  // strncmp over zero bytes reports a match, so an empty separator would be found at the first
  // character of the text.
  if (what.empty()) return std::string::npos;
  for (const char* p = text; *p; p += CharLength(p))
    if (std::strncmp(p, what.c_str(), what.size()) == 0) return (size_t)(p - text);
  return std::string::npos;
}

// One place serves all callers: starting on a second text drops the place in the first, so two
// texts cannot be split in turns.
LPSTR g_tokenPlace = nullptr;

}  // namespace

void SysSetTextHooks(const SysTextHooks* hooks) { g_textHooks = hooks ? *hooks : SysTextHooks{}; }
const SysTextHooks& SysGetTextHooks() { return g_textHooks; }

BOOL SysIsLeadByte(BYTE byte) { return g_textHooks.isLeadByte ? g_textHooks.isLeadByte(byte) : FALSE; }

LPCSTR SysCharNext(LPCSTR text) { return text ? text + CharLength(text) : nullptr; }

LPCSTR SysCharPrev(LPCSTR start, LPCSTR text) {
  if (!start || !text || text <= start) return start;
  const char* previous = start;
  // Walks forward from start because a byte's role as lead or trail cannot be told from behind. A
  // text that points at a trail byte gives the start of its own pair.
  for (const char* p = start; p < text && *p; p += CharLength(p)) previous = p;
  return previous;
}

LPSTR StrRemoveBlanks(LPSTR text) {
  if (!text) return text;
  char* out = text;
  for (char* p = text; *p; ++p)
    if (!IsBlank(*p)) *out++ = *p;
  *out = '\0';
  return text;
}

LPSTR StrTrimLeft(LPSTR text) {
  if (!text) return text;
  char* p = text;
  while (IsBlank(*p)) ++p;
  // The ranges overlap, which memcpy does not allow; the + 1 takes the terminator along.
  if (p != text) std::memmove(text, p, std::strlen(p) + 1);
  return text;
}

LPSTR StrTrimRight(LPSTR text) {
  if (!text) return text;
  size_t n = std::strlen(text);
  while (n > 0 && IsBlank(text[n - 1])) --n;
  text[n] = '\0';
  return text;
}

int StrCharCount(LPCSTR text) {
  int count = 0;
  if (text)
    for (const char* p = text; *p; p += CharLength(p)) ++count;
  return count;
}

LPSTR StrFindChar(LPCSTR text, int ch) {
  if (!text) return nullptr;
  const char* p = text;
  for (; *p; p += CharLength(p))
    if (CharLength(p) == 1 && (unsigned char)*p == (unsigned char)ch) return const_cast<LPSTR>(p);
  // The loop has left p on the terminator, which is the answer when ch is 0 after the cut to char.
  return (char)ch == '\0' ? const_cast<LPSTR>(p) : nullptr;
}

LPSTR StrFindLastChar(LPCSTR text, int ch) {
  if (!text) return nullptr;
  const char* found = nullptr;
  const char* p = text;
  for (; *p; p += CharLength(p))
    if (CharLength(p) == 1 && (unsigned char)*p == (unsigned char)ch) found = p;
  if ((char)ch == '\0') found = p;
  return const_cast<LPSTR>(found);
}

// Whether the character at p (of length n) is one of the characters of set.
static bool InSet(const char* p, size_t n, const char* set) {
  // Equal lengths are required first, so a single byte never matches half of a pair.
  for (const char* s = set; *s; s += CharLength(s))
    if (CharLength(s) == n && std::memcmp(s, p, n) == 0) return true;
  return false;
}

LPSTR StrFindAnyChar(LPCSTR text, LPCSTR set) {
  if (!text || !set) return nullptr;
  for (const char* p = text; *p; p += CharLength(p))
    if (InSet(p, CharLength(p), set)) return const_cast<LPSTR>(p);
  return nullptr;
}

LPSTR StrTokenize(LPSTR text, LPCSTR delimiters) {
  char* start = text ? text : g_tokenPlace;
  // Cleared before the scan, so only a delimiter found below leaves a place for the next call.
  g_tokenPlace = nullptr;
  if (!start) return nullptr;
  const char* set = delimiters ? delimiters : "";
  for (char* p = start; *p;) {
    size_t n = CharLength(p);
    // Because a delimiter at start is kept, "a,,b" split at "," gives "a" and then ",b".
    if (p != start && InSet(p, n, set)) {
      std::memset(p, 0, n);
      // When the delimiter is the last character this points at the terminator: "a," gives "a",
      // then an empty token, then null.
      g_tokenPlace = p + n;
      return start;
    }
    p += n;
  }
  return start;
}

int WideStrLen(const WORD* text) {
  int n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

LPSTR WideToDbcs(const WORD* units, LPSTR out, int count, int outSize) {
  if (!units || !out || outSize <= 0) return nullptr;
  if (count <= 0) count = WideStrLen(units);
  int at = 0;
  for (int i = 0; i < count; ++i) {
    WORD u = units[i];
    BYTE high = (BYTE)(u >> 8);
    if (u >= 256 && SysIsLeadByte(high)) {
      // One byte stays reserved for the terminator. With outSize 4 and two bytes written, a pair
      // would not fit in the one byte left, so the output ends there.
      if (at + 2 > outSize - 1) break;
      out[at++] = (char)high;
      out[at++] = (char)(u & 0xFF);
    } else {
      if (at + 1 > outSize - 1) break;
      out[at++] = (char)(u & 0xFF);
    }
  }
  out[at] = '\0';
  return out;
}

LPSTR StrTrimDecimals(LPSTR text) {
  if (!text) return text;
  std::string separator = Separator(g_textHooks.decimalSeparator, ".");
  size_t sep = FindText(text, separator);
  if (sep == std::string::npos) return text;
  size_t after = sep + separator.size();
  // The start of every character after the separator, to walk back over.
  std::vector<size_t> starts;
  for (const char* p = text + after; *p; p += CharLength(p)) starts.push_back((size_t)(p - text));
  size_t i = starts.size();
  while (i > 0 && !(CharLength(text + starts[i - 1]) == 1 && IsDigit(text[starts[i - 1]]))) --i;
  // i - 1 is the last digit (none after the separator: i == 0).
  while (i > 0 && text[starts[i - 1]] == '0') --i;
  // "1.500 kg" is kept up to the 5 and becomes "1.5". In "2.00" nothing is left after the
  // separator (i is 0), so the cut falls on the separator itself and gives "2".
  text[i == 0 ? sep : starts[i - 1] + 1] = '\0';
  return text;
}

LPSTR StrInsertThousands(LPSTR text, int room) {
  if (!text) return text;
  std::string thousands = Separator(g_textHooks.thousandsSeparator, ",");
  std::string decimal = Separator(g_textHooks.decimalSeparator, ".");
  size_t length = std::strlen(text);
  // The working copy holds 243 characters; a longer text stays as it is.
  if (length > 242 || thousands.empty()) return text;
  size_t first = std::string::npos;
  for (const char* p = text; *p; p += CharLength(p))
    if (CharLength(p) == 1 && IsDigit(*p)) {
      first = (size_t)(p - text);
      break;
    }
  if (first == std::string::npos) return text;
  size_t end = FindText(text + first, decimal);
  end = end == std::string::npos ? length : first + end;
  size_t digits = 0;
  while (first + digits < end && IsDigit(text[first + digits])) ++digits;
  // Text that is already grouped also ends here: the digit run of "1,234,567" stops at the first
  // comma, after one digit.
  if (digits < 4) return text;
  // The number of separators to insert: 7 digits give 2, but 6 give 1, since none may stand before
  // the first digit. "-1234567.89" has lead 1 and becomes "-1,234,567.89".
  size_t groups = digits / 3 - (digits % 3 == 0 ? 1 : 0);
  if ((size_t)room < length + 1 + (digits / 3) * thousands.size()) return text;
  std::string out(text, first);
  size_t lead = digits - groups * 3;
  out.append(text + first, lead);
  for (size_t g = 0; g < groups; ++g) {
    out += thousands;
    out.append(text + first + lead + g * 3, 3);
  }
  out += text + first + digits;
  std::memcpy(text, out.c_str(), out.size() + 1);
  return text;
}
