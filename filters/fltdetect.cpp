// The format tests.  Every test reads only inside the length it is given:
// the helpers below answer "absent" for any byte beyond it, and every
// offset taken from the source is checked in 64 bits before use.
#include "filters/fltdetect.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "suite/runtime/rtstring.h"

namespace {

// Recognises the format of a block of bytes by signatures, header fields and, for formats without
// a firm signature, by walking records or counting telltale bytes. Src wraps the caller's bytes
// without owning them. Its number readers return -1 for an absent value, which fails an equality
// check but passes a "<=" check, so tests using "<=" need a length check first. The tables pair
// format ids with tests. FltDetectFormat runs the caller's own id first, then kTable in order,
// then kAdded, and stops at the first nonzero answer. The tests keep no state between calls, so
// row order alone settles overlaps.
struct Src {
  const uint8_t* p;
  int64_t n;
  // The byte at i, or -1 beyond the length (or before the start).
  int b(int64_t i) const { return (i >= 0 && i < n) ? p[i] : -1; }
  bool has(int64_t i, int64_t count) const { return i >= 0 && count >= 0 && i + count <= n; }
  bool eq(int64_t i, const char* text, int64_t count) const {
    return has(i, count) && std::memcmp(p + i, text, (size_t)count) == 0;
  }
  bool eq(int64_t i, const char* text) const { return eq(i, text, (int64_t)std::strlen(text)); }
  int64_t u16(int64_t i) const { return has(i, 2) ? (int64_t)(p[i] | p[i + 1] << 8) : -1; }
  int64_t u16be(int64_t i) const { return has(i, 2) ? (int64_t)(p[i] << 8 | p[i + 1]) : -1; }
  // The bytes are joined as uint32_t and widened afterwards, so FF FF FF FF gives 4294967295 and
  // stays distinct from the -1 that means absent.
  int64_t u32(int64_t i) const {
    return has(i, 4) ? (int64_t)((uint32_t)p[i] | (uint32_t)p[i + 1] << 8 | (uint32_t)p[i + 2] << 16 |
                                 (uint32_t)p[i + 3] << 24)
                     : -1;
  }
};

// Gives each test the one signature that the table rows store. The parameter names matter, because
// S refers to bytes and length by name.
#define TEST(name) int32_t name(const uint8_t* bytes, int32_t length)
// Opens a test with a Src named s. A negative length becomes 0, so such a source simply looks
// empty.
#define S Src s{bytes, length < 0 ? 0 : length}

bool TiffHeader(const Src& s) {
  return s.eq(0, "\x49\x49\x2A\x00", 4) || s.eq(0, "\x4D\x4D\x00\x2A", 4);
}
// Shared by Tiff, which turns these sources down, and Chart, which accepts them. The text sits at
// offset 8, just after the eight bytes of a TIFF header, so one source can satisfy both checks.
bool ChartSignature(const Src& s) { return s.eq(8, "HalvoGRAPH") || (s.eq(8, "3DF") && s.b(11) == '.'); }

// Stands in rows whose id should count as known but is not to be found by looking at the bytes.
TEST(Never) { return 0; }

TEST(PixelDraftTiff) {
  S;
  if (!(s.eq(0, "II") || s.eq(0, "MM")) || !s.eq(2, "\x2A\x00", 2)) return 0;
  int64_t d = s.u32(4);
  if (d < 0) return 0;
  // Looks only at the first entry of the first directory. The entry follows a two-byte count, so
  // with a directory at 8 the tag is read at 10 and the text offset at 18. Tag 305 is TIFF's
  // Software tag, whose text must begin with the program name below.
  if (s.u16(d + 2) != 305) return 0;
  int64_t at = s.u32(d + 10);
  if (at < 0) return 0;
  return s.eq(at, "Halvo PIXEL-DRAFT") ? 1 : 0;
}

TEST(Dib) {
  S;
  // The header size read below follows the 14-byte file header, so it ends at byte 18. In a
  // shorter source u32 gives -1, which matches none of the sizes.
  if (s.n < 16 || !s.eq(0, "BM")) return 0;
  // The core and info headers, the other system's 64-byte header, and the
  // longer info headers today's writers use (52 and 56 bytes with colour
  // masks, 108 and 124 with colour space and profile).
  int64_t h = s.u32(14);
  return (h == 12 || h == 40 || h == 52 || h == 56 || h == 64 || h == 108 || h == 124) ? 1 : 0;
}

TEST(Targa) {
  S;
  if (s.n < 4) return 0;
  int b2 = s.b(2);
  // Targa has no signature at its start, so only the colour map flag and the image type are
  // checked: 1 to 3 are the plain types and 9 to 11 their run-length forms. This is a weak test
  // that other data can pass by chance.
  return ((s.b(1) == 0 || s.b(1) == 1) && (b2 == 1 || b2 == 2 || b2 == 3 || b2 == 9 || b2 == 10 || b2 == 11)) ? 1 : 0;
}

TEST(Pcx) {
  S;
  if (s.n < 3 || s.b(0) != 0x0A) return 0;
  int b1 = s.b(1);
  return ((b1 == 0 || b1 == 2 || b1 == 3 || b1 == 5) && s.b(2) == 1) ? 1 : 0;
}

TEST(Gif) {
  S;
  return (s.n >= 8 && (s.eq(0, "GIF87a") || s.eq(0, "GIF89a"))) ? 1 : 0;
}

TEST(ScitexCt) {
  S;
  // The length check has to come first: an absent byte reads as -1 and would pass the "<="
  // comparisons. With 1081 bytes, offset 1080 is the last one that exists.
  return (s.n >= 1081 && s.eq(80, "CT") && s.b(1024) <= 1 && s.b(1027) <= 15 && s.b(1080) <= 7) ? 1 : 0;
}

TEST(Tiff) {
  S;
  if (!TiffHeader(s)) return 0;
  return ChartSignature(s) ? 0 : 1;
}

TEST(Entry9) {
  S;
  return (s.n >= 5 && (s.eq(0, "\x4D\x4D\x01\x02", 4) || s.eq(0, "\x49\x49\x02\x01", 4))) ? 1 : 0;
}

// Steps from marker to marker until a frame header settles the answer. Each branch that continues
// moves at least two bytes forward, so the walk ends. Running out of data, or meeting a byte other
// than FF where a marker is due, gives 0.
int32_t JpegWalk(const Src& s) {
  int64_t at = 0;
  bool start = false;
  for (;;) {
    if (at >= s.n) return 0;
    if (s.b(at) != 0xFF) return 0;
    int m = s.b(at + 1);
    if (m < 0) return 0;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      at += 2;
    } else if (m == 0xD8) {
      // Remembers that a start-of-image marker was seen. A frame header counts only while this is
      // set, and an end-of-image marker clears it again.
      start = true;
      at += 2;
    } else if (m == 0xD9) {
      start = false;
      at += 2;
    } else if (m >= 0xC0 && m <= 0xC2) {
      // Baseline, extended and progressive frames of grey, colour and
      // four-channel (CMYK) pictures.
      int c = s.b(at + 9);
      return ((c == 1 || c == 3 || c == 4) && start) ? 1 : 0;
    } else if (m == 0xC4 || m == 0xCC || m == 0xDA || m == 0xDB || m == 0xDE || (m >= 0xE0 && m <= 0xEE) ||
               m == 0xFE) {
      int64_t l = s.u16be(at + 2);
      if (l < 0) return 0;
      // The stored length counts its own two bytes but not the marker, so a segment with length 16
      // advances the walk by 18.
      at += 2 + l;
    } else if (m == 0xDC) {
      at += 4;
    } else if (m == 0xDD) {
      at += 6;
    } else if (m == 0xDF) {
      at += 3;
    } else {
      return 0;
    }
  }
}

TEST(Jpeg) {
  S;
  // A TIFF header is accepted here without a marker walk. In a table search the Tiff row stands
  // earlier, so this matters mostly when the caller names the JPEG id itself.
  if (TiffHeader(s)) return 1;
  return JpegWalk(s);
}

// Shared by Cursor, Icon and Exe, since an executable can hold all of these as resources. Offset
// 60 of the MZ header points to the newer header, which must start inside the source.
int32_t Executable(const Src& s) {
  if (!s.eq(0, "MZ")) return 0;
  int64_t e = s.u32(60);
  if (e < 0 || e >= s.n) return 0;
  if (s.b(e) == 'N' && s.b(e + 1) == 'E') {
    // An NE file passes only if its target system byte is 2, meaning Windows, and the Windows
    // version it expects is at least 3.0. If the version field is cut off, v is -1 and the test
    // fails.
    int64_t v = s.u16(e + 62);
    return (s.b(e + 54) == 2 && v >= 0x300) ? 1 : 0;
  }
  return s.eq(e, "PE\0\0", 4) ? 1 : 0;
}

TEST(Cursor) {
  S;
  if (s.eq(0, "\0\0\x02\0", 4)) return 1;
  return Executable(s);
}
TEST(Icon) {
  S;
  if (s.eq(0, "\0\0\x01\0", 4)) return 1;
  return Executable(s);
}
TEST(Exe) {
  S;
  return Executable(s);
}

TEST(Entry13) {
  S;
  return (s.n >= 53 && s.eq(0, "\xFF\xFF\xFF\xFF", 4) && s.eq(48, "\x05\x05\x05\x05", 4)) ? 1 : 0;
}

TEST(Entry15) {
  S;
  if (s.n < 18) return 0;
  // The 18-byte minimum above guarantees offsets 16 and 17, so the "<= 3" comparison further down
  // never sees an absent byte.
  if (!(s.b(0) == 0 || s.b(1) == 1) || s.b(2) != 0) return 0;
  if (s.b(3) == 8) return 1;
  return (s.b(3) == 9 && (s.b(16) == 0 || s.b(16) >= 0x80) && s.b(17) <= 3) ? 1 : 0;
}

TEST(Psd) {
  S;
  return (s.n >= 5 && s.eq(0, "8BPS")) ? 1 : 0;
}

// There is no signature to rely on, so the test unpacks the first picture row in its head:
// PackBits runs must add up to exactly 72 bytes.
TEST(MacPaint) {
  S;
  if (s.n < 4 || s.b(0) != 0) return 0;
  if (s.n < 70) return 0;
  // "PNTG" at 65 is the file type in a 128-byte MacBinary header, which moves the picture data
  // from 512 to 640.
  int64_t at = s.eq(65, "PNTG") ? 640 : 512;
  int64_t count = 0;
  while (count < 72) {
    int h = s.b(at);
    if (h < 0) break;
    // Below 0x80 the byte announces h + 1 literal bytes: for 4 the count grows by 5 and the
    // position by 6, the announcing byte included.
    if (h < 0x80) {
      count += h + 1;
      at += h + 2;
    } else {
      // Otherwise one byte is repeated. For 0xFE, (1 - 254) & 0xFF is 3, so three bytes of the row
      // come from two bytes of input.
      count += (1 - h) & 0xFF;
      at += 2;
    }
  }
  // A run that crosses the row end leaves the count above 72, and one cut off by the end of the
  // source leaves it below. Both are refused.
  return count == 72 ? 1 : 0;
}

TEST(SrcDoc) {
  S;
  return (s.n >= 9 && s.eq(0, "srcdocid")) ? 1 : 0;
}

// Searches the whole source, so its cost grows with the length. Eps calls it only once "%!" has
// matched.
bool Contains(const Src& s, const char* text) {
  int64_t k = (int64_t)std::strlen(text);
  for (int64_t i = 0; i + k <= s.n; ++i)
    if (std::memcmp(s.p + i, text, (size_t)k) == 0) return true;
  return false;
}

TEST(Eps) {
  S;
  if (s.n < 4) return 0;
  if (s.eq(0, "\xC5\xD0\xD3\xC6", 4)) return 1;
  return (s.eq(0, "%!") && Contains(s, "%%BoundingBox:")) ? 1 : 0;
}

TEST(HlvWav) {
  S;
  return (s.n >= 7 && s.eq(0, "HLVWAV\0", 7)) ? 1 : 0;
}

TEST(Avi) {
  S;
  return (s.eq(0, "RIFF") && s.eq(8, "AVI ")) ? 1 : 0;
}
TEST(Mdat) {
  S;
  return s.eq(4, "mdat") ? 1 : 0;
}
TEST(Flic) {
  S;
  int64_t v = s.u16(4);
  return (v == 0xAF11 || v == 0xAF12) ? 1 : 0;
}
TEST(Mpeg) {
  S;
  return (s.n >= 12 && s.eq(0, "\0\0\x01\xB3", 4) && s.eq(8, "\xFF\xFF", 2)) ? 1 : 0;
}
TEST(Entry26) {
  S;
  if (s.n < 4) return 0;
  // Takes any source starting with "%!", with no bounding box needed. Eps is stricter and its row
  // comes earlier, so it gets the first chance in a search.
  return (s.eq(0, "\xC5\xD0\xD3\xC6", 4) || s.b(0) == 0x04 || s.eq(0, "%!")) ? 1 : 0;
}
TEST(Entry27) {
  S;
  return (s.n >= 8 && s.eq(0, "\xFF\xFF", 2) && (s.b(6) == 0 || s.b(6) == 2)) ? 1 : 0;
}
TEST(SuiteDrawing) {
  S;
  if (s.n < 12) return 0;
  if (s.eq(0, "RIFF") &&
      (s.eq(8, "SKT ") || s.eq(8, "SKT4") || s.eq(8, "SKT5") || s.eq(8, "SKT6") || s.eq(8, "skt6")))
    return 1;
  return s.eq(0, "WL") ? 1 : 0;
}
TEST(Bmx) {
  S;
  return (s.n >= 12 && s.eq(0, "RIFF") && s.eq(8, "BMX1")) ? 1 : 0;
}

// A CGM element header at `at`: class, id, parameter length, header size.
bool CgmHeader(const Src& s, int64_t at, int* cls, int* id, int64_t* plen, int64_t* hsize) {
  // The word holds 4 bits of class, 7 of id and 5 of length. For 0x0021 that is class 0, id 1,
  // length 1. A length of 31 means that the real one follows in the next word.
  int64_t w = s.u16be(at);
  if (w < 0) return false;
  *cls = (int)(w >> 12);
  *id = (int)((w >> 5) & 0x7F);
  *plen = w & 0x1F;
  *hsize = 2;
  if (*plen == 31) {
    int64_t l = s.u16be(at + 2);
    if (l < 0) return false;
    *plen = l;
    *hsize = 4;
  }
  return true;
}

TEST(Cgm) {
  S;
  if (s.n < 4) return 0;
  int cls, id;
  int64_t plen, hsize;
  // A binary metafile must open with class 0, id 1. If it does not, control drops to the text and
  // character forms below.
  if (CgmHeader(s, 0, &cls, &id, &plen, &hsize) && cls == 0 && id == 1) {
    // Parameters are padded to an even size. A two-byte header with one parameter byte puts the
    // next element at 2 + 1 + 1 = 4.
    int64_t at = hsize + plen + (plen & 1);
    while (at < s.n - 4) {
      if (!CgmHeader(s, at, &cls, &id, &plen, &hsize)) return 0;
      // Either of these elements confirms the format. Until one turns up only classes 0, 1, 6 and
      // 7 may pass, and reaching the end without a contradiction also counts as a yes.
      if ((cls == 0 && id == 3) || (cls == 1 && id == 1)) return 1;
      if (cls != 0 && cls != 1 && cls != 6 && cls != 7) return 0;
      at += hsize + plen + (plen & 1);
    }
    return 1;
  }
  int64_t at = 0;
  while (s.b(at) == ' ') ++at;
  // Text form: after leading spaces, the opening keyword is compared in upper case, so its letter
  // case does not matter.
  if (s.has(at, 5)) {
    char t[6] = {};
    for (int i = 0; i < 5; ++i) t[i] = (char)std::toupper(s.p[at + i]);
    if (std::strcmp(t, "BEGMF") == 0) return 1;
  }
  int b2 = s.b(2);
  return (s.b(0) == 0x30 && s.b(1) == 0x20 && (b2 == 0x1B || b2 == 0x7E || b2 == 0x9C)) ? 1 : 0;
}

TEST(Entry32) {
  S;
  return (s.n >= 8 && s.b(0) == 1 && s.b(1) == 0xFF && s.b(3) == 4 && s.b(4) == 3 && (s.b(7) == 1 || s.b(7) == 2))
             ? 1
             : 0;
}

// Reads one line at `at`: up to CR, LF or CR LF, at most 133 characters.
// False when it does not end within the length or is too long.
bool ReadLine(const Src& s, int64_t* at, char line[134]) {
  int64_t i = *at;
  int k = 0;
  for (;;) {
    int c = s.b(i);
    if (c < 0) return false;
    if (c == '\r' || c == '\n') {
      ++i;
      if (c == '\r' && s.b(i) == '\n') ++i;
      break;
    }
    // 133 characters plus the closing zero fill the 134-byte buffer. On failure the position is
    // not moved and the line is left without its zero, so callers must not use it.
    if (k >= 133) return false;
    line[k++] = (char)c;
    ++i;
  }
  line[k] = 0;
  *at = i;
  return true;
}

TEST(Dxf) {
  S;
  if (s.n < 4) return 0;
  if (s.n >= 18) {
    const char* sentinel = RtLoadString(24975);
    // The sentinel comes from the string resources, so it may be missing or short. Its length is
    // checked first because memcmp reads 18 bytes from both sides.
    if (sentinel && std::strlen(sentinel) >= 18 && std::memcmp(s.p, sentinel, 18) == 0) return 1;
  }
  int64_t at = 0;
  char line[134];
  if (!ReadLine(s, &at, line)) return 0;
  // The first line is a group code. A nonzero one such as "999" is accepted at once. Zero must be
  // followed by a SECTION line, and since atoi gives 0 for text without a leading number, plain
  // text has to pass that check too.
  if (std::atoi(line) != 0) return 1;
  if (!ReadLine(s, &at, line)) return 0;
  return std::strncmp(line, "SECTION", 7) == 0 ? 1 : 0;
}

TEST(Chart) {
  S;
  return ChartSignature(s) ? 1 : 0;
}

TEST(PostScriptHeader) {
  S;
  int64_t at = 0;
  // A leading zero byte is taken as the sign of a 128-byte block before the real data. The
  // 129-byte minimum ensures there is a byte to look at behind it.
  if (s.b(0) == 0) {
    if (s.n < 129) return 0;
    at = 128;
  }
  if (s.b(at) == '%') {
    if (!s.has(at, 10)) return 0;
    char t[11] = {};
    for (int i = 0; i < 10; ++i) t[i] = (char)std::toupper(s.p[at + i]);
    return std::strcmp(t, "%!PS-ADOBE") == 0 ? 1 : 0;
  }
  if (s.b(at) == 0xC5) return s.eq(at, "\xC5\xD0\xD3\xC6", 4) ? 1 : 0;
  return 0;
}

const char kHpglMnemonics[] =
    "PAPUPDPMPRPTPBAAARBLBPCACCCICMIRRPATPERTACLARFWUADCFSDTDMCMGMTQLSTCRNPPCSVTRFIFNSBPWCPCSCTCVDCDFDIDL"
    "DPDRDSDTDVEAECEPERESEWFPFTGCGPINIPIVIWKYLBLOLTRARORRSASCSGSISLSMSPSRSSUCUFWDWGAFAHAPASFRFSGMIMNROAOC"
    "ODOEOFOGOHOIOKOLOOOPOSOTOWPGPSTLVSXTYTUL";

bool HpglKnown(char a, char b) {
  // Moves in steps of two so that only whole mnemonics match, never the second letter of one with
  // the first of the next. The closing zero is not paired.
  for (size_t i = 0; i + 1 < sizeof kHpglMnemonics; i += 2)
    if (kHpglMnemonics[i] == a && kHpglMnemonics[i + 1] == b) return true;
  return false;
}

// Length of the escape sequence at `at` (at least 1, so the walk moves).
int64_t EscapeLength(const Src& s, int64_t at) {
  int64_t r = s.n - at;
  int c2 = s.b(at + 2);
  // The "c > 0" guard is needed because strchr also finds the terminating zero, so a zero byte
  // would otherwise belong to every set.
  auto in = [](int c, const char* set) { return c > 0 && std::strchr(set, c) != nullptr; };
  int64_t len;
  if (in(c2, "(ABEJKLORUYZ")) {
    len = s.b(at + 4) == ';' ? 4 : 3;
  } else if (c2 == ')') {
    int64_t k = 3;
    while (at + k < s.n && s.b(at + k) != 0x1B) ++k;
    len = k;
  } else if (in(c2, "@HIMNT")) {
    int64_t k = 3;
    while (at + k < s.n && s.b(at + k) != ':') ++k;
    len = k + 1;
  } else if (in(c2, "PQS")) {
    // For ESC . P 1 2 ; the loop raises k to 4 and the semicolon makes it 5. The walk then resumes
    // on that semicolon, which Hpgl skips as a separator.
    int64_t k = 2;
    while (k < r && std::isdigit(s.b(at + k + 1) < 0 ? 0 : s.b(at + k + 1))) ++k;
    if (s.b(at + k + 1) == ';') ++k;
    len = k;
  } else {
    int c1 = s.b(at + 1);
    if (c1 == '%') {
      len = c2 == '-' ? 5 : 4;
    } else if (c1 == '&') {
      len = 5;
    } else if (c1 == '*') {
      int64_t k = 2;
      while (at + k < s.n && s.b(at + k) != 'T' && s.b(at + k) != 'Y') ++k;
      len = k + 1;
    } else {
      len = 2;
    }
  }
  return len < 1 ? 1 : len;
}

// Walks the source as a plotter program and refuses it at the first unknown two-letter
// instruction. Running out of input without meeting one is a yes, so an empty source answers 1.
TEST(Hpgl) {
  S;
  // The byte that ends a label, 0x03 by default. DT can change it, and IN and DF restore it, so it
  // must be tracked for LB to find where its text stops.
  int t = 0x03;
  int64_t at = s.b(0) == 0x11 ? 2 : 0;
  auto separator = [](int c) {
    return c == 0x03 || c == '\n' || c == '\r' || c == 0x1A || c == ' ' || c == ',' || c == ';';
  };
  for (;;) {
    if (at >= s.n) return 1;
    while (at < s.n - 2 && separator(s.b(at))) ++at;
    if (at > s.n - 3) return 1;
    if (s.b(at) == 0x1B) {
      at += EscapeLength(s, at);
      continue;
    }
    char a = (char)std::toupper(s.b(at)), b = (char)std::toupper(s.b(at + 1));
    at += 2;
    if (!HpglKnown(a, b)) return (a == '@' && b == '@') ? 1 : 0;
    // Label text can contain anything, including letters that look like instructions, so it is
    // skipped up to and including the terminator.
    if (a == 'L' && b == 'B') {
      while (at < s.n && s.b(at) != t) ++at;
      if (at < s.n) ++at;
      continue;
    }
    // SM takes one symbol character, which may be a letter and would otherwise be read as the
    // start of an instruction.
    if (a == 'S' && b == 'M') {
      ++at;
      continue;
    }
    // PE carries encoded coordinates that may contain letters. The position stops on the
    // semicolon, and the separator loop passes it.
    if (a == 'P' && b == 'E') {
      while (at < s.n && s.b(at) != ';') ++at;
      continue;
    }
    if (a == 'D' && b == 'T') {
      int c = s.b(at);
      if (c == ';') {
        t = 0x03;
      } else if (c >= 0) {
        t = c;
        ++at;
        // These bytes are not allowed as a label terminator and bring back the default.
        if (c == 0 || c == 0x1B || c == '\r' || c == 0x05 || c == '\n' || c == 0x10) t = 0x03;
      }
    } else if ((a == 'I' && b == 'N') || (a == 'D' && b == 'F')) {
      t = 0x03;
    }
    // Skips parameters. A letter or ESC is left in place because it begins the next instruction,
    // while a semicolon is consumed.
    for (;;) {
      if (at >= s.n) return 1;
      int c = s.b(at);
      if (std::isalpha(c) || c == 0x1B) break;
      ++at;
      if (c == ';') break;
    }
  }
}

TEST(Entry38) {
  S;
  return (s.n >= 2000 && s.eq(2, "\xD3\xA8\xA8", 3)) ? 1 : 0;
}

TEST(Pict) {
  S;
  if (s.n < 4) return 0;
  // The opcodes start at 522, or 128 bytes later at 650 when the first two bytes suggest a leading
  // block.
  int64_t base = (s.b(0) == 0 && s.b(1) != 0) ? 650 : 522;
  return (s.eq(base, "\x00\x11\x02\xFF", 4) || s.eq(base, "\x11\x01", 2)) ? 1 : 0;
}

TEST(WpGraphics) {
  S;
  // WpDocument checks the same first four bytes. Byte 9 tells them apart: 22 here, 10 there.
  return (s.n >= 16 && s.eq(0, "\xFF\x57\x50\x43", 4) && s.b(8) == 1 && s.b(9) == 22) ? 1 : 0;
}

TEST(Wmf) {
  S;
  if (s.n < 44) return 0;
  if (s.eq(0, "\xD7\xCD\xC6\x9A", 4)) return 1;
  return ((s.b(0) == 1 || s.b(0) == 2) && s.b(1) == 0 && s.eq(2, "\x09\x00", 2)) ? 1 : 0;
}

TEST(Emf) {
  S;
  return (s.n >= 44 && s.eq(40, " EMF")) ? 1 : 0;
}

TEST(TextMetafile) {
  S;
  return (s.n >= 8 && s.eq(0, "@HalvoMF")) ? 1 : 0;
}

// The record walk's "skip ones"; true when the answer is already yes.
bool SkipOnes(const Src& s, int64_t* at) {
  while (*at < s.n - 2 && s.b(*at) == 1) *at += s.b(*at + 1) + 2;
  return *at > s.n - 3;
}

TEST(RecordWalk) {
  S;
  if (s.n < 3) return 0;
  // Records are a type byte, a length byte and that many data bytes, so a whole record takes
  // length + 2. An opening record of type 2 whose third byte is 0 is stepped over.
  int64_t at = (s.b(0) == 2 && s.b(2) == 0) ? s.b(1) + 2 : 0;
  if (SkipOnes(s, &at)) return 1;
  // The first optional block: it opens with code 0x7E and runs through records of the same kind
  // until code 0x7F. Any other record inside it refuses the source.
  if (s.b(at) == 2 && s.b(at + 2) == 1 && s.b(at + 3) == 0x7E) {
    at += 4;
    while (at < s.n) {
      if (s.b(at) != 2 || s.b(at + 2) != 1) return 0;
      int code = s.b(at + 3);
      if (code < 0) return 0;
      at += s.b(at + 1) + 2;
      if (code == 0x7F) break;
    }
    // A record that claims more bytes than remain is taken as a source cut short, not as a
    // contradiction, so the answer is yes.
    if (at > s.n) return 1;
  }
  if (SkipOnes(s, &at)) return 1;
  // The second optional block has a fixed shape: an opening, exactly one record, and a closing
  // with 0x7F.
  if (s.b(at) == 2 && s.b(at + 2) == 4 && s.b(at + 3) == 0x7E) {
    at += 4;
    if (s.b(at) != 2 || s.b(at + 2) != 4 || s.b(at + 3) < 0) return 0;
    at += s.b(at + 1) + 2;
    if (at > s.n) return 1;
    if (s.b(at) != 2 || s.b(at + 2) != 4 || s.b(at + 3) != 0x7F) return 0;
    at += 4;
  }
  if (SkipOnes(s, &at)) return 1;
  return s.eq(at, "\x02\x02\x02\x7E", 4) ? 1 : 0;
}

TEST(RiffMovie) {
  S;
  return (s.eq(0, "RIFF") && (s.eq(8, "cmov") || s.eq(8, "RDIB") || s.eq(8, "actr") || s.eq(8, "WAVE"))) ? 1 : 0;
}
TEST(Hgb3) {
  S;
  return (s.n >= 4 && s.eq(0, "HGB3")) ? 1 : 0;
}
TEST(Entry51) {
  S;
  return (s.n >= 17 && s.eq(0, "\x01\x00\x00\x00\x01\x00\x08\x00\x44\x00\x00\x00\x00\x0C\x7F\x09\x06", 17)) ? 1 : 0;
}
TEST(Wave) {
  S;
  return (s.eq(0, "RIFF") && s.eq(8, "WAVE")) ? 1 : 0;
}
TEST(Voc) {
  S;
  return s.eq(0, "Creative Voice File") ? 1 : 0;
}
TEST(MacSound) {
  S;
  return (s.eq(65, "sfil") || s.eq(69, "snd ")) ? 1 : 0;
}
TEST(Aiff) {
  S;
  return (s.eq(0, "FORM") && (s.eq(8, "AIFF") || s.eq(8, "AIFC"))) ? 1 : 0;
}
TEST(Svx) {
  S;
  return (s.eq(0, "FORM") && s.eq(8, "8SVX")) ? 1 : 0;
}
TEST(Midi) {
  S;
  // The 4-byte name, 4-byte length and 6 data bytes of the MIDI header put the first track at 14.
  return ((s.eq(0, "RIFF") && s.eq(8, "RMID")) || (s.eq(0, "MThd") && s.eq(14, "MTrk"))) ? 1 : 0;
}

// Judges text by consistent line ends and a small share of high bytes. The last byte may go
// uncounted, because each step also needs the byte after it.
TEST(PlainText) {
  S;
  int64_t pairs = 0, cr = 0, lf = 0, spaces = 0, ats = 0, high = 0, low = 0;
  for (int64_t i = 0; i <= s.n - 2; ++i) {
    int c = s.p[i];
    if (c == '\r' && s.p[i + 1] == '\n') {
      ++pairs;
      ++low;  // the CR
      ++i;
      ++low;  // the LF of the pair
      continue;
    }
    if (c == '\r') ++cr;
    if (c == '\n') ++lf;
    if (c == ' ') ++spaces;
    if (c == '@') ++ats;
    if (c >= 0x80) ++high;
    else ++low;
  }
  // Expects about one line end per 302 bytes, at most 10, and tolerates a quarter of that in each
  // other style. At 3020 bytes one style needs 10 and the others may have 2 each. Below 302 bytes
  // both limits are 0, so text without line ends passes but mixed styles do not.
  int64_t n = s.n / 302;
  if (n > 10) n = 10;
  int64_t q = n / 4;
  bool lines = (pairs >= n && lf <= q && cr <= q) || (lf >= n && pairs <= q && cr <= q) ||
               (cr >= n && pairs <= q && lf <= q);
  // High bytes may amount to a quarter of the low ones, or only a sixth when "@" outnumbers
  // spaces.
  bool mix = ats > spaces ? low >= 6 * high : low >= 4 * high;
  return (lines && mix) ? 1 : 0;
}

TEST(WordDirectory) {
  S;
  if (s.n <= 128) return 0;
  static const char kName[24] = {'W', 0, 'o', 0, 'r', 0, 'd', 0, 'D', 0, 'o', 0,
                                 'c', 0, 'u', 0, 'm', 0, 'e', 0, 'n', 0, 't', 0};
  // Compound file directory entries are 128 bytes long, so only those boundaries are tried. The
  // name is matched in its two-byte characters, and the four FF bytes at 68 mean that the entry
  // has no left sibling.
  for (int64_t at = 0; at + 128 < s.n; at += 128)
    if (s.eq(at, kName, 24) && s.eq(at + 68, "\xFF\xFF\xFF\xFF", 4)) return 1;
  return 0;
}

TEST(Entry61) {
  S;
  return (s.n >= 30 && (s.b(0) == 0x9B || s.b(0) == 0xDB) && s.b(1) == 0xA5 && s.eq(24, "\x80\x01\x00\x00", 4))
             ? 1
             : 0;
}
TEST(Entry63) {
  S;
  return (s.n >= 128 && (s.b(0) == 0x31 || s.b(0) == 0x32) && s.eq(1, "\xBE\x00\x00\x00\xAB", 5)) ? 1 : 0;
}
TEST(Entry66) {
  S;
  if (s.n < 40 || s.b(0) != 0xFE) return 0;
  if (s.b(1) == 0x34 && s.b(9) == 0 && (s.b(10) == 0 || s.b(10) == 1)) return 1;
  return (s.b(1) == 0x37 && s.eq(20, "\0\0", 2) && (s.b(22) == 1 || s.b(22) == 2) && s.b(23) == 0) ? 1 : 0;
}
TEST(Rtf) {
  S;
  if (s.n < 10 || !s.eq(0, "{\\")) return 0;
  return (std::tolower(s.b(2)) == 'r' && std::tolower(s.b(3)) == 't' && std::tolower(s.b(4)) == 'f') ? 1 : 0;
}
TEST(WpDocument) {
  S;
  return (s.n >= 16 && s.eq(0, "\xFF\x57\x50\x43", 4) && s.b(8) == 1 && s.b(9) == 10 &&
          (s.b(11) == 0 || s.b(11) == 1))
             ? 1
             : 0;
}

// Describes a code that starts with lead and has closing exactly distance bytes later. With {0xC1,
// 0xC1, 3}, the bytes C1 41 42 C1 match. A match on a row with rejects set rules the format out.
struct CodeRow {
  uint8_t lead, closing;
  int distance;
  bool rejects;
};
const CodeRow kCodeRows[23] = {
    {0xD1, 0xFF, 4, false},   {0xC0, 0xC0, 5, false},  {0xC9, 0xC9, 41, false}, {0xF1, 0xF1, 105, false},
    {0xDD, 0xDD, 23, false},  {0xF3, 0xF3, 99, false}, {0xE5, 0xE5, 22, false}, {0xEE, 0xEE, 43, false},
    {0xE6, 0xE6, 10, false},  {0xEF, 0xEF, 17, false}, {0xF2, 0x00, 4, false},  {0xE3, 0xE3, 148, false},
    {0xC1, 0xC1, 3, false},   {0xC7, 0xC7, 5, false},  {0xC3, 0xC3, 4, false},  {0xCB, 0xCB, 5, false},
    {0xCC, 0xCC, 3, false},   {0xD0, 0xD0, 5, false},  {0xCE, 0xCE, 3, false},  {0xD2, 0xFF, 3, true},
    {0xD3, 0xD3, 3, true},    {0xCD, 0xCD, 2, true},   {0xCE, 0xCE, 3, true},
};

// Needs two well-formed codes to accept, and none of the rejecting ones seen before or after them.
TEST(FunctionCodes) {
  S;
  enum { kOpen, kRejected, kAccepted } state = kOpen;
  int codes = 0;
  int64_t p = 0;
  // 148 is the largest distance in the table, so the closing byte of any row is always inside the
  // source. Sources of 148 bytes or fewer are refused.
  int64_t end = s.n - 148;
  while (p < end && state == kOpen) {
    int64_t next = p + 1;
    for (const CodeRow& row : kCodeRows) {
      if (s.b(p) != row.lead) continue;
      if (s.b(p + row.distance) == row.closing && s.b(p + 1) != row.lead) {
        ++codes;
        if (row.rejects) {
          state = kRejected;
        } else if (codes == 2) {
          state = kAccepted;
        } else {
          // Resumes behind the closing byte, which often equals the lead and would otherwise be
          // taken for the start of another code.
          next = p + row.distance + 1;
        }
        break;
      }
      // Where lead and closing are the same byte, a missing partner refutes the format at once.
      // Rows whose closing differs just do not count.
      if (s.b(p + row.distance) != row.closing && row.closing == row.lead) return 0;
    }
    if (state == kRejected) return 0;
    p = next;
  }
  if (state != kAccepted) return 0;
  // Two codes are not enough alone: the rest of the source is scanned for rejecting codes, now
  // byte by byte and without requiring accepted ones to be well formed.
  for (++p; p < end; ++p) {
    for (const CodeRow& row : kCodeRows) {
      if (s.b(p) == row.lead && s.b(p + row.distance) == row.closing) {
        if (row.rejects) return 0;
        break;
      }
    }
  }
  // Binary headers that can contain such byte patterns by chance are turned away last: first one
  // like a PCX header, then the icon header.
  if (s.b(0) == 0x0A && s.b(1) <= 10 && s.b(2) <= 1 && s.b(3) <= 0x40) return 0;
  if (s.eq(0, "\0\0\x01\0", 4)) return 0;
  return 1;
}

TEST(Entry74) {
  S;
  return (s.n >= 11 &&
          (s.eq(0, "# VE # 4.0") || s.eq(0, "# VV # 5.0") || s.eq(0, "\x55\xCE\x49\xD0\x4C\xC5\x58\x06\x63\x23", 10)))
             ? 1
             : 0;
}
TEST(Entry76) {
  S;
  int b4 = s.b(4);
  return (s.n >= 128 && s.eq(0, "\x1D\x7D\x00\x00", 4) && (b4 == 0x50 || b4 == 0x55 || b4 == 0x60 || b4 == 0x70) &&
          s.eq(125, "\x7D\x00\x1D", 3))
             ? 1
             : 0;
}

// Collects three separate kinds of evidence, and enough of any one suffices: dot commands at line
// starts, framed blocks, or words whose last letter has the high bit set.
TEST(DotCommands) {
  S;
  if (s.n < 13) return 0;
  if (s.n > 8 && s.eq(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return 0;
  if (s.eq(0, ".****")) return 0;
  if (s.eq(0, ".\x73\x65\x20\x74\x74\x6E\x61\x6D\x65\x20\x27", 12)) return 0;
  static const char* kDots[15] = {"PA", "HE", "H1", "FO", "F1", "OP", "HM", "MT",
                                  "RR", "RM", "LM", "MT", "PF", "CW", "TB"};
  bool lineStart = true;
  int dots = 0, framed = 0;
  for (int64_t p = 0; p < s.n - 5; ++p) {
    int c = s.p[p];
    if (c == '.' && lineStart) {
      char a = (char)std::toupper(s.b(p + 1)), b = (char)std::toupper(s.b(p + 2));
      for (const char* d : kDots)
        if (d[0] == a && d[1] == b) ++dots;
      if (dots > 3) return 1;
    }
    if (c == 0x1D && s.n - p > 20 && s.b(p + 2) == 0) {
      int n = s.b(p + 1);
      // A frame repeats its length byte and its 0x1D mark at the far end. With length 10, the
      // length stands at +1 and +10 and the mark at +0 and +12. Four such frames are accepted.
      if (n >= 0 && n <= 125 && p + n + 2 < s.n - 5 && s.b(p + n + 2) == 0x1D && s.b(p + n) == n) {
        if (++framed >= 4) return 1;
      }
    }
    // 0x8A is a line feed with the high bit set, so it starts a new line as well.
    lineStart = c == '\n' || c == 0x8A;
  }
  int count = 0;
  for (int64_t k = 2; k < s.n - 5; ++k) {
    int prev = s.p[k - 1], before = s.p[k - 2];
    // Looks for a printable ASCII character, a high byte and a space, such as 74 E5 20. Bytes from
    // B0 to DF are left out, and 100 hits are needed.
    if (s.p[k] == ' ' && prev >= 0x80 && !(prev >= 0xB0 && prev <= 0xDF) && before < 0x80 && before > 0x20)
      if (++count >= 100) return 1;
  }
  return 0;
}

TEST(Entry82) {
  S;
  return (s.n >= 10 && s.eq(2, "WS2000")) ? 1 : 0;
}

TEST(BracketCodes) {
  S;
  int closed = 0, lines = 0, zeros = 0;
  for (int64_t p = 0; p < s.n - 10; ++p) {
    int c = s.p[p];
    if (c == 0 && ++zeros > 10) return 0;
    if (c == 0xAE) {
      // An opening mark must be followed by two plain ASCII bytes. A single violation refuses the
      // whole source.
      if (s.b(p + 1) >= 0x80 || s.b(p + 2) >= 0x80) return 0;
      if (s.eq(p + 1, "MD+")) return 1;
      // The closing mark must come within eight bytes of the opening one. The loop limit of ten
      // bytes before the end keeps this window inside the source.
      for (int64_t k = p; k <= p + 8; ++k)
        if (s.b(k) == 0xAF) {
          ++closed;
          break;
        }
      if (closed > 7 || (closed >= 4 && lines >= 5)) return 1;
    } else if (c == '\r' && s.b(p + 1) == '\n') {
      ++lines;
      // The same condition is checked here as after a code, because either count may be the last
      // to reach its threshold.
      if (closed >= 4 && lines >= 5) return 1;
    }
  }
  return 0;
}

TEST(VersionLine) {
  S;
  if (s.n < 15) return 0;
  static const char kA[] = "[ver]\r\n\t4\r\n";
  static const char kB[] = "[ver]\r\r\n\t4\r\r\n";
  static const char kC[] = "[ver]\n\t4\n";
  // One two-line opening with three kinds of line end; the first kind may also start at offset 4.
  return (s.eq(0, kA) || s.eq(0, kB) || s.eq(4, kA) || s.eq(0, kC)) ? 1 : 0;
}

// Unlike the other tests it answers 2, 3 or 4, the version found, and FltDetectFormat hands that
// number on to its caller. Any other version gives 0.
TEST(DeadSignature) {
  S;
  int v = -1;
  if (s.eq(0, "\xED\xDE\xAD\x0B", 4)) {
    v = s.b(4);
  } else if (s.eq(0, "\x0B\xAD\xDE\xED", 4)) {
    // This is the signature in reverse byte order, so the low byte of the following four-byte
    // number is the last one, at 7 instead of 4.
    v = s.b(7);
  } else if (s.eq(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
    // Inside a compound file the signature is sought at 512-byte sector starts, skipping the
    // header. The first sector that has it decides, whatever its version.
    for (int64_t at = 512; at < s.n; at += 512)
      if (s.eq(at, "\xED\xDE\xAD\x0B", 4)) {
        v = s.b(at + 4);
        break;
      }
  }
  return (v == 2 || v == 3 || v == 4) ? v : 0;
}

TEST(Debr) {
  S;
  return s.eq(4, "DEBR@\0\x04\0", 8) ? 1 : 0;
}
TEST(Entry93) {
  S;
  return (s.n >= 4 && (s.eq(0, "\xDC\xFE\xD2\x01", 4) || s.eq(0, "\xDC\xFE\x18\x02", 4) ||
                       s.eq(0, "\xDC\xFE\x11\x02", 4)))
             ? 1
             : 0;
}
TEST(Hgb1) {
  S;
  return (s.n >= 4 && s.eq(0, "HGB1")) ? 1 : 0;
}

// PNG: the eight signature bytes and the header chunk's name.
TEST(Png) {
  S;
  return (s.eq(0, "\x89PNG\r\n\x1A\n", 8) && s.eq(12, "IHDR")) ? 1 : 0;
}

// Searched only after all of kTable has declined, so a row here cannot take a source away from an
// existing format.
const FltFormatTest kAdded[kFltAddedFormatCount] = {{kFltFormatPng, Png}};

// Row order is behaviour: the first row that accepts names the format. PixelDraftTiff must precede
// the general Tiff, for instance. Where ids share a test, as 0x802 and 0x803 share Entry61, a
// search reports the first, and the later one is confirmed only if the caller passes it in.
const FltFormatTest kTable[kFltFormatTestCount] = {
    {0x700, PixelDraftTiff}, {0x301, Dib},          {0x318, Dib},          {0x303, Targa},
    {0x302, Pcx},            {0x305, Gif},          {0x308, ScitexCt},     {0x304, Tiff},
    {0x315, Entry9},         {0x306, Jpeg},         {0x311, Cursor},       {0x310, Icon},
    {0x307, Entry13},        {0x312, Exe},          {0x313, Entry15},      {0x314, Psd},
    {0x317, MacPaint},       {0x320, SrcDoc},       {0x509, Eps},          {0x319, HlvWav},
    {0x600, Avi},            {0x606, Mdat},         {0x607, Flic},         {0x60F, Mpeg},
    {0x610, Never},          {0x50A, Entry26},      {0x504, Entry27},      {0x703, SuiteDrawing},
    {0x702, Bmx},            {0x701, Bmx},          {0x500, Cgm},          {0x502, Entry32},
    {0x510, Dxf},            {0x605, Chart},        {0x503, PostScriptHeader}, {0x515, Entry26},
    {0x501, Hpgl},           {0x50B, Entry38},      {0x50D, Pict},         {0x507, WpGraphics},
    {0x50E, Wmf},            {0x514, Emf},          {0x50F, TextMetafile}, {0x505, RecordWalk},
    {0x60E, Never},          {0x605, Chart},        {0x603, RiffMovie},    {0x513, Hgb3},
    {0x516, Never},          {0x512, Never},        {0x506, Entry51},      {0x517, Never},
    {0x601, Wave},           {0x602, Voc},          {0x608, MacSound},     {0x609, Aiff},
    {0x60A, Svx},            {0x611, Midi},         {0x800, PlainText},    {0x801, WordDirectory},
    {0x802, Entry61},        {0x803, Entry61},      {0x804, Entry63},      {0x805, Entry63},
    {0x806, Entry63},        {0x807, Entry66},      {0x808, Entry66},      {0x809, Entry66},
    {0x80A, Rtf},            {0x80B, WpDocument},   {0x80C, WpDocument},   {0x80D, WpDocument},
    {0x80E, FunctionCodes},  {0x80F, Entry74},      {0x810, Entry74},      {0x811, Entry76},
    {0x812, DotCommands},    {0x813, DotCommands},  {0x814, DotCommands},  {0x815, DotCommands},
    {0x816, DotCommands},    {0x817, Entry82},      {0x818, BracketCodes}, {0x819, BracketCodes},
    {0x81A, BracketCodes},   {0x81B, BracketCodes}, {0x81C, VersionLine},  {0x81D, VersionLine},
    {0x81E, Entry74},        {0x604, Never},        {0x60C, DeadSignature}, {0x60D, Debr},
    {0x612, Entry93},        {0x60B, Hgb1},
};

}  // namespace

// The array has no end marker, so callers must stop at kFltFormatTestCount. It is static data and
// must not be freed.
const FltFormatTest* FltFormatTable() { return kTable; }
const FltFormatTest* FltAddedFormatTable() { return kAdded; }

int32_t FltIsKnownFormat(int32_t formatId) {
  // This id has no row in either table, so it needs its own check, here and in FltDetectFormat.
  if (formatId == 0x50C) return 1;
  for (const FltFormatTest& t : kTable)
    if (t.formatId == formatId) return 1;
  for (const FltFormatTest& t : kAdded)
    if (t.formatId == formatId) return 1;
  return 0;
}

// formatId is both input and output: 0 asks for a search, anything else is a guess to try first. A
// confirmed guess stays as it is, a refuted one is replaced by whatever the search finds, and when
// nothing matches the value is left alone and the answer is 0.
int32_t FltDetectFormat(int32_t* formatId, const uint8_t* bytes, int32_t length) {
  if (!formatId) return 0;
  if (!bytes || length < 0) length = 0;
  // Gives the tests a valid pointer when the caller passes none. The length is 0 in that case, so
  // the byte itself is not examined.
  static const uint8_t kNothing[1] = {0};
  if (!bytes) bytes = kNothing;
  // Accepted on the caller's word, without looking at the bytes.
  if (*formatId == 0x50C) return 1;
  if (*formatId != 0) {
    const FltFormatTest* own = nullptr;
    for (const FltFormatTest& t : kTable)
      if (t.formatId == *formatId) {
        own = &t;
        break;
      }
    if (!own)
      for (const FltFormatTest& t : kAdded)
        if (t.formatId == *formatId) {
          own = &t;
          break;
        }
    if (own)
      if (int32_t r = own->test(bytes, length)) return r;
  }
  for (const FltFormatTest& t : kTable) {
    if (int32_t r = t.test(bytes, length)) {
      *formatId = t.formatId;
      return r;
    }
  }
  for (const FltFormatTest& t : kAdded) {
    if (int32_t r = t.test(bytes, length)) {
      *formatId = t.formatId;
      return r;
    }
  }
  return 0;
}
