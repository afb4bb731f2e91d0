// The program's 8-bit code page and the UTF-8 coder.
#include "platform/base/codepage.h"

#include <iconv.h>
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// The Western page's 0x80-0x9F; the bytes it leaves undefined stand for the
// control characters of their own numbers.
const uint16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                          0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// U+FFFD doubles as the mark for "no character" in the tables, so it is never given a code of its
// own, and UTF-8 text that spells it cannot be written in any page.
constexpr uint32_t kNone = 0xFFFD;

// The tables of one page: the character of each single byte (kNone for a
// lead byte or a byte that is no character), the lead bytes, the character
// of each two-byte code, and the code of each character of the basic plane
// (0 for none; U+0000 is byte 0).
struct Page {
  int number = 1252;
  uint32_t single[256] = {};
  bool lead[256] = {};
  bool doubleByte = false;
  std::vector<uint16_t> pair;    // 65536 entries when doubleByte; 0 = none
  std::vector<uint16_t> encode;  // 65536 entries
};

// Builds page 1252 from k80 alone, so it needs no iconv converter and cannot fail for want of one.
// Byte 0x80, for example, gives single[0x80] = 0x20AC and encode[0x20AC] = 0x80. The second loop
// stops before byte 0, because an encode entry of 0 means "none".
Page MakeWestern() {
  Page p;
  for (int b = 0; b < 256; ++b) p.single[b] = b >= 0x80 && b < 0xA0 ? k80[b - 0x80] : uint32_t(b);
  p.encode.assign(65536, 0);
  for (int b = 255; b > 0; --b) p.encode[p.single[b]] = uint16_t(b);
  return p;
}

// The one table set that the lookups below share. It is built at the first call, so they work
// before any page is chosen. CodePageSelect assigns over the same object, so a reference held
// across a selection sees the new tables.
Page& Current() {
  static Page page = MakeWestern();
  return page;
}

struct Known {
  int number;
  const char* iconvName;
  const char* script;
};
const Known kPages[] = {
    {1250, "CP1250", "Central European"}, {1251, "CP1251", "Cyrillic"},           {1252, "CP1252", "Western"},
    {1253, "CP1253", "Greek"},            {1254, "CP1254", "Turkish"},            {1257, "CP1257", "Baltic"},
    {932, "CP932", "Japanese"},           {936, "CP936", "Simplified Chinese"},   {949, "CP949", "Korean"},
    {950, "CP950", "Traditional Chinese"},
};

const Known* KnownPage(int number) {
  for (const Known& k : kPages)
    if (k.number == number) return &k;
  return nullptr;
}

// One conversion through iconv: the characters (UTF-32) of `in`; -1 when
// the bytes are no character, -2 when they are the start of one.
int Decode(iconv_t cd, const uint8_t* in, size_t n, uint32_t* out, size_t room) {
  // A call with null buffers puts the converter back in its initial state, so that one probe
  // cannot colour the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(reinterpret_cast<const char*>(in));
  size_t left = n;
  char* dst = reinterpret_cast<char*>(out);
  size_t space = room * 4;
  // EINVAL is iconv's report of input that ends inside a character, which is how a lead byte on
  // its own shows itself. Other errors count as no character.
  if (iconv(cd, &src, &left, &dst, &space) == size_t(-1)) return errno == EINVAL ? -2 : -1;
  // With room for 4 characters and 12 of the 16 bytes left over, (16 - 12) / 4 = 1 character was
  // written.
  return int((room * 4 - space) / 4);
}

// Fills the page in passes that depend on each other: single and lead bytes, then pairs, then
// undefined bytes, and last the reverse table, which checks itself against the first three. On
// failure it returns before it has touched *p.
bool BuildFromIconv(const Known& k, Page* p) {
  // Naming the byte order keeps iconv from writing a byte order mark, which would make one
  // character count as two.
  iconv_t toWide = iconv_open("UTF-32LE", k.iconvName);
  if (toWide == iconv_t(-1)) return false;
  iconv_t fromWide = iconv_open(k.iconvName, "UTF-32LE");
  if (fromWide == iconv_t(-1)) {
    iconv_close(toWide);
    return false;
  }
  p->number = k.number;
  // The double-byte pages are 932, 936, 949 and 950; the single-byte ones are numbered 1250 and
  // up.
  p->doubleByte = k.number < 1000;
  p->encode.assign(65536, 0);
  // Marks the characters that some byte or pair already gives. The undefined bytes and the reverse
  // table both rely on it, so it must be complete for all pairs before either is worked out.
  std::vector<bool> taken(65536, false);
  std::vector<uint8_t> undefined;
  for (int b = 0; b < 256; ++b) {
    p->single[b] = kNone;
    if (b < 0x80) {
      // The program's own syntax ('\', '/', digits) is ASCII in every page.
      p->single[b] = uint32_t(b);
      taken[b] = true;
      continue;
    }
    const uint8_t byte = uint8_t(b);
    uint32_t wide[4];
    const int got = Decode(toWide, &byte, 1, wide, 4);
    // Characters beyond the basic plane fit neither the 16-bit pair entries nor the encode index,
    // so such a byte is handled as undefined.
    if (got == 1 && wide[0] < 0x10000) {
      p->single[b] = wide[0];
      taken[wide[0]] = true;
    } else if (got == -2 && p->doubleByte) {
      p->lead[b] = true;
    } else {
      undefined.push_back(byte);
    }
  }
  if (p->doubleByte) {
    p->pair.assign(65536, 0);
    for (int lead = 0x80; lead < 256; ++lead) {
      if (!p->lead[lead]) continue;
      for (int trail = 0x40; trail < 256; ++trail) {
        const uint8_t two[2] = {uint8_t(lead), uint8_t(trail)};
        uint32_t wide[4];
        // Zero is refused because it marks an empty pair entry. In page 932 the bytes 0x82 0xA0
        // give U+3042, which lands in pair[0x82A0].
        if (Decode(toWide, two, 2, wide, 4) != 1 || wide[0] >= 0x10000 || wide[0] == 0) continue;
        p->pair[size_t(lead << 8 | trail)] = uint16_t(wide[0]);
        taken[wide[0]] = true;
      }
    }
  }
  // A byte the page leaves undefined stands for the character of its own
  // number when no other byte holds that, as the platform's pages keep their
  // control bytes; otherwise it is no character.
  for (uint8_t b : undefined)
    if (!taken[b]) {
      p->single[b] = b;
      taken[b] = true;
    }
  // The code of each character: the one iconv writes when it reads back to
  // the character (a character several codes give goes to the one the
  // converters agree on), else the first code that gives it.
  auto offer = [&](uint32_t ch, uint16_t code) {
    // The first code offered for a character stays, so the order of the three passes below is
    // their order of priority. The kNone test keeps lead bytes and undefined bytes out of the
    // table.
    if (ch < 0x10000 && ch != kNone && p->encode[ch] == 0) p->encode[ch] = code;
  };
  // ASCII is left to the single-byte pass below, which gives each ASCII character its own number
  // whatever iconv would write.
  for (uint32_t ch = 0x80; ch < 0x10000; ++ch) {
    if (!taken[ch]) continue;
    uint8_t bytes[8];
    char* src = reinterpret_cast<char*>(&ch);
    size_t left = 4;
    char* dst = reinterpret_cast<char*>(bytes);
    size_t space = sizeof bytes;
    iconv(fromWide, nullptr, nullptr, nullptr, nullptr);
    // A character iconv will not write back is not lost: the passes below still give it the first
    // code that reads as it.
    if (iconv(fromWide, &src, &left, &dst, &space) == size_t(-1)) continue;
    const size_t n = sizeof bytes - space;
    // The code counts only if the forward tables read it back as the same character, which rejects
    // substitutes and look-alikes.
    if (n == 1 && p->single[bytes[0]] == ch) offer(ch, bytes[0]);
    else if (n == 2 && p->doubleByte && p->pair[size_t(bytes[0] << 8 | bytes[1])] == ch)
      offer(ch, uint16_t(bytes[0] << 8 | bytes[1]));
  }
  // Starts at 1 so that encode[0] stays 0; the writers handle U+0000 themselves.
  for (int b = 1; b < 256; ++b) offer(p->single[b], uint16_t(b));
  // Codes are offered in ascending order, so the lowest pair wins among those that give one
  // character.
  if (p->doubleByte)
    for (size_t code = 0x8000; code < 65536; ++code)
      if (p->pair[code]) offer(p->pair[code], uint16_t(code));
  iconv_close(toWide);
  iconv_close(fromWide);
  return true;
}

// The language and territory of a locale name ("sr_RS.UTF-8@latin").
void SplitLocale(const char* name, std::string* language, std::string* territory, std::string* modifier) {
  const std::string s = name ? name : "";
  // With no separator, end is npos and the whole name is the language, as in "C".
  size_t end = s.find_first_of("_.@");
  *language = s.substr(0, end);
  territory->clear();
  modifier->clear();
  if (end != std::string::npos && s[end] == '_') {
    // In "sr_RS.UTF-8@latin" end is 2 and t is 5, so the territory is the 5 - 2 - 1 = 2 characters
    // "RS".
    size_t t = s.find_first_of(".@", end + 1);
    *territory = s.substr(end + 1, t == std::string::npos ? std::string::npos : t - end - 1);
  }
  size_t at = s.find('@');
  if (at != std::string::npos) *modifier = s.substr(at + 1);
  for (char& c : *language) c = char(std::tolower((unsigned char)c));
  for (char& c : *territory) c = char(std::toupper((unsigned char)c));
  for (char& c : *modifier) c = char(std::tolower((unsigned char)c));
}

bool In(const std::string& word, std::initializer_list<const char*> list) {
  for (const char* w : list)
    if (word == w) return true;
  return false;
}

}  // namespace

int CodePageCurrent() { return Current().number; }

std::string CodePageDescription(int page) {
  const Known* k = KnownPage(page);
  return std::to_string(page) + (k ? std::string(" (") + k->script + ")" : std::string());
}

bool CodePageSelect(int page) {
  const Known* k = KnownPage(page);
  if (!k) return false;
  // Choosing the page already in use costs nothing; the tables are not built again.
  if (Current().number == page) return true;
  // This branch cannot fail for lack of a converter, which is what lets CodePageChoose fall back
  // on 1252.
  if (page == 1252) {
    Current() = MakeWestern();
    return true;
  }
  // The new tables are built aside and moved in only when complete, so a failed build leaves the
  // current page whole.
  Page p;
  if (!BuildFromIconv(*k, &p)) return false;
  Current() = std::move(p);
  return true;
}

int CodePageOfLocale(const char* locale) {
  std::string language, territory, modifier;
  SplitLocale(locale, &language, &territory, &modifier);
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  // A bare "zh" and "zh_CN" both give 936; only the three listed territories give 950.
  if (language == "zh") return In(territory, {"TW", "HK", "MO"}) ? 950 : 936;
  if (language == "el") return 1253;
  if (In(language, {"tr", "az"})) return 1254;
  // Uzbek counts as Latin script unless the modifier says otherwise, while Serbian below counts as
  // Cyrillic unless it says "latin".
  if (language == "uz") return modifier == "cyrillic" ? 1251 : 1254;
  if (In(language, {"et", "lv", "lt"})) return 1257;
  if (language == "sr") return modifier == "latin" ? 1250 : 1251;
  if (In(language, {"ru", "uk", "be", "bg", "mk", "kk", "ky", "tt", "mn", "tg", "ba", "cv"})) return 1251;
  if (In(language, {"pl", "cs", "sk", "hu", "sl", "hr", "bs", "ro", "sq", "hsb", "dsb"})) return 1250;
  return 1252;
}

int CodePageOfSetting(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  if (!strncasecmp(text, "windows-", 8)) text += 8;
  else if (!strncasecmp(text, "cp", 2)) text += 2;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // No digits were read, as with "cp" alone or an empty setting.
  if (end == text) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything but blanks after the number refuses the whole setting, so "1251x" does not pass as
  // 1251.
  if (*end) return 0;
  return KnownPage(int(n)) ? int(n) : 0;
}

int CodePageChoose(const char* setting) {
  int page = CodePageOfSetting(std::getenv("KINRA3D_CODEPAGE"));
  if (!page) page = CodePageOfSetting(setting);
  if (!page) {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* v = std::getenv(name);
      // A variable set to nothing counts as unset, and the search goes on to the next name.
      if (v && *v) {
        locale = v;
        break;
      }
    }
    // The locale is still null when none of the three variables is set, which gives 1252.
    page = CodePageOfLocale(locale);
  }
  if (!CodePageSelect(page)) {
    std::fprintf(stderr, "kinra3d: the code page %d has no tables in the C library; the Western page 1252 is used\n",
                 page);
    CodePageSelect(1252);
  }
  return CodePageCurrent();
}

bool CodePageIsLeadByte(uint8_t byte) { return Current().lead[byte]; }

uint32_t CodePageToUnicode(uint8_t byte) { return Current().single[byte]; }

bool CodePageFromUnicode(uint32_t ch, uint8_t* byte) {
  // U+0000 is answered before the lookup, since its table entry of 0 would read as "none".
  if (ch == 0) return *byte = 0, true;
  const uint16_t code = ch < 0x10000 ? Current().encode[ch] : 0;
  if (code == 0 || code > 0xFF) return false;
  *byte = uint8_t(code);
  return true;
}

size_t CodePageRead(const uint8_t* p, size_t n, uint32_t* ch) {
  const Page& page = Current();
  // The caller must supply at least one byte, as p[0] is read without looking at n.
  if (!page.lead[p[0]]) {
    if (page.single[p[0]] == kNone) return 0;
    *ch = page.single[p[0]];
    return 1;
  }
  if (n < 2) return 0;
  // A byte is marked as lead only in a double-byte page, so pair has its 65536 entries here. The
  // second byte may be any value; those that complete nothing find 0.
  const uint16_t c = page.pair[size_t(p[0] << 8 | p[1])];
  if (!c) return 0;
  *ch = c;
  return 2;
}

int CodePageWrite(uint32_t ch, uint8_t out[2]) {
  if (ch == 0) return out[0] = 0, 1;
  const uint16_t code = ch < 0x10000 ? Current().encode[ch] : 0;
  if (!code) return 0;
  if (code <= 0xFF) return out[0] = uint8_t(code), 1;
  // Pair codes start at 0x8000, so the upper half is the lead byte: 0x82A0 goes out as 0x82, then
  // 0xA0.
  out[0] = uint8_t(code >> 8);
  out[1] = uint8_t(code);
  return 2;
}

uint16_t CodePageCodeOf(uint32_t ch) { return ch < 0x10000 ? Current().encode[ch] : 0; }

uint32_t CodePageCharOfCode(uint16_t code) {
  const Page& page = Current();
  if (code <= 0xFF) return page.lead[code] ? kNone : page.single[code];
  // Both tests come before the lookup, because pair is empty in a single-byte page.
  if (!page.doubleByte || !page.lead[code >> 8]) return kNone;
  return page.pair[code] ? page.pair[code] : kNone;
}

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC takes this branch and comes out as E2 82 AC: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C.
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

size_t ReadUtf8(const uint8_t* p, size_t n, uint32_t* ch) {
  const uint8_t b = p[0];
  if (b < 0x80) {
    *ch = b;
    return 1;
  }
  size_t extra;
  // `least` is the smallest value that needs this length. C0 80 decodes to 0, below its least of
  // 0x80, and is refused as overlong.
  uint32_t c, least;
  if ((b & 0xE0) == 0xC0) extra = 1, c = b & 0x1F, least = 0x80;
  else if ((b & 0xF0) == 0xE0) extra = 2, c = b & 0x0F, least = 0x800;
  else if ((b & 0xF8) == 0xF0) extra = 3, c = b & 0x07, least = 0x10000;
  else return 0;
  // Tested before the loop, so no continuation byte is read beyond n.
  if (n <= extra) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[k] & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *ch = c;
  return extra + 1;
}

std::string CodePageToUtf8(const char* text, size_t size) {
  std::string out;
  out.reserve(size);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < size;) {
    uint32_t c = kNone;
    size_t used = CodePageRead(p + i, size - i, &c);
    // Only one byte is skipped after a failure, so the byte behind a broken lead byte is read
    // afresh as a character of its own.
    if (used == 0) c = kNone, used = 1;
    AppendUtf8(&out, c);
    i += used;
  }
  return out;
}

bool CodePageFromUtf8(const char* text, size_t size, std::string* out) {
  // `text` must not point into *out, which is emptied before the first byte is read.
  out->clear();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < size;) {
    uint32_t c = 0;
    uint8_t bytes[2];
    const size_t used = ReadUtf8(p + i, size - i, &c);
    const int n = used ? CodePageWrite(c, bytes) : 0;
    if (n == 0) return out->clear(), false;
    out->append(reinterpret_cast<const char*>(bytes), size_t(n));
    i += used;
  }
  return true;
}

uint32_t CodePageFirstMissing(const char* text, size_t size) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < size;) {
    uint32_t c = 0;
    uint8_t bytes[2];
    const size_t used = ReadUtf8(p + i, size - i, &c);
    if (used == 0) return kNone;
    if (CodePageWrite(c, bytes) == 0) return c;
    i += used;
  }
  return 0;
}

std::string CodePageShowable(const char* text, size_t size) {
  std::string out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < size;) {
    uint32_t c = 0;
    uint8_t bytes[2];
    size_t used = ReadUtf8(p + i, size - i, &c);
    // U+FFFD has no code in any page, so a broken byte always reaches the "<U+FFFD>" form below.
    if (used == 0) c = kNone, used = 1;
    const int n = CodePageWrite(c, bytes);
    if (n > 0) {
      out.append(reinterpret_cast<const char*>(bytes), size_t(n));
    } else {
      // The longest form, "<U+10FFFF>", takes 10 characters and the terminator, so 16 bytes
      // suffice.
      char u[16];
      std::snprintf(u, sizeof u, "<U+%04X>", unsigned(c));
      out += u;
    }
    i += used;
  }
  return out;
}

std::string CodePageRefusal(const char* text, size_t size) {
  // Call this only for text that was refused: when nothing is missing, c is 0 and the message
  // would name U+0000.
  const uint32_t c = CodePageFirstMissing(text, size);
  char u[16];
  std::snprintf(u, sizeof u, "U+%04X", unsigned(c));
  return "\"" + CodePageShowable(text, size) + "\" holds " + (c == kNone ? std::string("bytes that are no character") : std::string(u)) +
         ", which the program's code page " + CodePageDescription(CodePageCurrent()) +
         " has no place for: it is not used.";
}
