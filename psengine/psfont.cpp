// Fonts of the PostScript job.
#include "psengine/psfont.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "gdiutils/gdupath.h"
#include "printman/psemit.h"
#include "psengine/psbitmap.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/rtstring.h"

namespace {

// Puts fonts into a PostScript job and makes the names they go by. PsBuildType1Font turns glyph
// outlines into a PFB in memory: Charstring encodes a glyph, T1EncryptBuffer encrypts it, and
// Segment wraps the clear text, the encrypted part and the trailer. PsCopyFontBytes writes such a
// PFB, or a font file's bytes, to the job, while PsWriteType3Glyph writes bitmaps straight to it.
// The cipher keys are shared by the file, so an encryption run starts with restart and must end
// before another run of the same mode begins.
const char* const kNames[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle", "parenleft",
    "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two", "three", "four",
    "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at", "A",
    "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
    "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d",
    "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "braceleft", "bar", "braceright", "asciitilde", "",
    // 128
    "", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl", "circumflex",
    "perthousand", "Scaron", "guilsinglleft", "OE", "", "", "",
    // 144
    "", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash", "tilde",
    "trademark", "scaron", "guilsinglright", "oe", "", "", "Ydieresis",
    // 160
    "", "exclamdown", "cent", "sterling", "currency", "yen", "bar", "section", "dieresis", "copyright",
    "ordfeminine", "guillemotleft", "logicalnot", "sfthyphen", "registered", "macron", "degree", "plusminus",
    "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered", "cedilla", "onesuperior",
    "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    // 192
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute",
    "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute",
    "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis",
    "Yacute", "Thorn", "germandbls", "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae",
    "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave",
    "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
};

struct Suffix {
  uint32_t style;
  const char* text;
};
// The masked style is compared for equality, so a style with two of these bits set matches
// nothing. 0x40 has no entry and leaves the name without a suffix.
const Suffix kSuffixes[] = {
    {0x1, "-Thin"},         {0x2, "-ThinItalic"},      {0x4, "-ExtraLight"},      {0x8, "-ExtraLightItalic"},
    {0x10, "-Light"},       {0x20, "-LightItalic"},    {0x80, "-NormalItalic"},   {0x100, "-Medium"},
    {0x200, "-MediumItalic"}, {0x400, "-SemiBold"},    {0x800, "-SemiBoldItalic"}, {0x1000, "-Bold"},
    {0x2000, "-BoldItalic"}, {0x4000, "-ExtraBold"},   {0x8000, "-ExtraBoldItalic"}, {0x10000, "-Black"},
    {0x20000, "-BlackItalic"},
};

// Running keys by mode: index 0 for eexec, 1 for charstrings. T1EncryptByte advances the one it
// uses and leaves the other alone.
uint16_t g_keys[2] = {55665, 4330};

void Append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string* out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *out += line;
}

void PutLe32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A PFB segment: the header, then the body.
void Segment(std::string* pfb, int type, const std::string& body) {
  size_t at = pfb->size();
  *pfb += std::string("\x80", 1);
  *pfb += static_cast<char>(type);
  *pfb += std::string(4, '\0');
  PutLe32(pfb, at + 2, static_cast<uint32_t>(body.size()));
  *pfb += body;
}

void Number(std::string* cs, int32_t v) {
  uint8_t b[5];
  int n = T1EncodeNumber(b, v);
  cs->append(reinterpret_cast<char*>(b), n);
}

// Builds one unencrypted charstring. Coordinates are written as steps from the previous point,
// with cur tracking where the interpreter would be. With n 0 it holds just the side bearing, the
// width and endchar, which serves for blank glyphs.
std::string Charstring(int32_t sb, int32_t width, const POINT* p, const BYTE* t, int n) {
  std::string cs(4, '\0');  // lenIV bytes
  Number(&cs, sb);
  Number(&cs, width);
  cs += static_cast<char>(13);  // hsbw
  // hsbw puts the current point at (sb, 0), so the first move is measured from there: with sb 50
  // and a first node at (70, 10) it is 20 10 rmoveto.
  POINT cur{sb, 0};
  int i = 0;
  while (i < n) {
    // One contour: a move-to and the nodes up to the next move-to.
    int start = i, end = i + 1;
    while (end < n && !PathIsMove(t[end])) ++end;
    POINT first = p[start];
    Number(&cs, first.x - cur.x);
    Number(&cs, first.y - cur.y);
    cs += static_cast<char>(21);  // rmoveto
    cur = first;
    int j = start + 1;
    bool closed = false;
    while (j < end) {
      if (PathIsLine(t[j])) {
        bool last = j == end - 1;
        // A final line back to the first node is left to closepath, which draws it. cur keeps the
        // node before it, since closepath in a Type 1 charstring does not move the current point
        // and the next rmoveto counts from there.
        if (last && p[j].x == first.x && p[j].y == first.y) {
          cs += static_cast<char>(9);  // closepath
          closed = true;
          ++j;
          continue;
        }
        Number(&cs, p[j].x - cur.x);
        Number(&cs, p[j].y - cur.y);
        cs += static_cast<char>(5);  // rlineto
        cur = p[j];
        if (last) {
          cs += static_cast<char>(9);
          closed = true;
        }
        ++j;
      } else {
        // Two control points and the curve's end.
        if (j + 2 >= end) break;
        // rrcurveto takes each pair relative to the point before it, control points included, so
        // cur moves along: from (0, 0) the nodes (0, 55), (45, 100), (100, 100) give 0 55 45 45 55
        // 0.
        for (int k = 0; k < 3; ++k) {
          Number(&cs, p[j + k].x - cur.x);
          Number(&cs, p[j + k].y - cur.y);
          cur = p[j + k];
        }
        cs += static_cast<char>(8);  // rrcurveto
        j += 3;
        if (j == end) {
          cs += static_cast<char>(9);
          closed = true;
        }
      }
    }
    (void)closed;
    i = end;
  }
  cs += static_cast<char>(14);  // endchar
  return cs;
}

}  // namespace

// Gives an empty string, not null, for a code without a name, so callers can test the first
// character.
const char* PsGlyphName(int code) { return code >= 32 && code <= 255 ? kNames[code - 32] : ""; }

// Works in place, as out cannot get ahead of p. "Arial (Bold)" becomes "ArialBold", and a name
// made up of dropped characters becomes empty.
void PsCleanFontName(char* name) {
  if (!name) return;
  char* out = name;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 32 || c > 126 || std::strchr("()<>[]{}/%", c)) continue;
    *out++ = static_cast<char>(c);
  }
  *out = 0;
}

void PsAppendWeightSuffix(char* name, int size, const FontEntry* entry) {
  uint32_t style = entry->style & 0x3FFFF;
  for (const auto& s : kSuffixes)
    if (s.style == style) {
      size_t n = std::strlen(name);
      // size is the whole buffer, so the room left is size less the name: 82 bytes after 8
      // characters in a buffer of 90. A full buffer gives 0, and snprintf then writes nothing.
      std::snprintf(name + n, size > static_cast<int>(n) ? size - n : 0, "%s", s.text);
      return;
    }
}

// Face 3 at height 240 with base "Arial-Bold" gives "B3-240Arial-Bold". The height keeps two sizes
// of a face apart, as their bitmaps differ. out must not overlap base.
void PsType3FontName(const FontEntry* entry, const char* base, char* out, int size) {
  std::snprintf(out, size, "B%d-%d%s", entry->faceIndex, entry->height, base);
  PsCleanFontName(out);
}

void PsResidentFontName(const FontEntry* entry, const char* name, char* out, int size) {
  std::snprintf(out, size, "R%d-%s", entry->faceIndex, name);
  PsCleanFontName(out);
}

// first must not point at the entry's names[0], and second at neither of its names: snprintf does
// not allow overlapping buffers, and names[0] is already rewritten when second is read.
void FontListSetNames(FontEntry* entry, const char* first, const char* second, int kind) {
  std::snprintf(entry->names[0], sizeof entry->names[0], "%s", first ? first : "");
  std::snprintf(entry->names[1], sizeof entry->names[1], "%s", second ? second : "");
  PsCleanFontName(entry->names[0]);
  PsCleanFontName(entry->names[1]);
  entry->nameKind = kind ? kind : 3;
  // The trailer lists the font by this class.
  entry->resourceClass = entry->nameKind;
}

void PsWriteType3Glyph(PrintJob* job, int code, double advance, const int box[4], const uint8_t* rows,
                       const char* fontName) {
  PsEmit(job, "[%.5f 0 %d %d %d %d] {\r\n", advance, box[0], box[1], box[2], box[3]);
  int w = box[2] - box[0], h = box[3] - box[1];
  // A box without area, or no rows, leaves the procedure empty, so a blank glyph still gets its
  // advance.
  if (w > 0 && h > 0 && rows) {
    // The matrix takes the box's top left corner to the bitmap's origin and turns y over, as the
    // rows run downwards. For a box 2, -3, 10, 9 it is [1 0 0 -1 -2 9], and (2, 9) lands on (0,
    // 0).
    PsEmit(job, "%d %d true [1 0 0 -1 %d %d] {", w, h, -box[0], box[3]);
    // imagemask reads rows padded to whole bytes, so the 16-bit padding has to go: at a width of
    // 17 a row arrives as 4 bytes and leaves as 3. The caller must see that rows holds padded * h
    // bytes.
    size_t padded = static_cast<size_t>((w + 15) / 16) * 2, packed = static_cast<size_t>(w + 7) / 8;
    std::vector<uint8_t> bytes(packed * h);
    for (int r = 0; r < h; ++r) std::memcpy(bytes.data() + packed * r, rows + padded * r, packed);
    PsEmit(job, "<\r\n");
    PsEmitHex(job, bytes.data(), static_cast<int>(bytes.size()));
    PsEmit(job, ">} imagemask\r\n");
  }
  char safe[100];
  std::snprintf(safe, sizeof safe, "%s", fontName ? fontName : "");
  PsCleanFontName(safe);
  PsEmit(job, "} %d /B%x /%s ZBAddChar\r\n", code, code, safe);
}

int T1EncodeNumber(uint8_t* b, int32_t v) {
  if (v >= -107 && v <= 107) {
    b[0] = static_cast<uint8_t>(v + 139);
    return 1;
  }
  if (v >= 108 && v <= 1131) {
    // 1000 less 108 is 892, so the bytes are 250 and 124; -1000 gives 254 and 124 in the branch
    // below.
    b[0] = static_cast<uint8_t>(247 + (v - 108) / 256);
    b[1] = static_cast<uint8_t>((v - 108) % 256);
    return 2;
  }
  if (v >= -1131 && v <= -108) {
    b[0] = static_cast<uint8_t>(251 + (-v - 108) / 256);
    b[1] = static_cast<uint8_t>((-v - 108) % 256);
    return 2;
  }
  uint32_t u = static_cast<uint32_t>(v);
  b[0] = 255;
  b[1] = static_cast<uint8_t>(u >> 24);
  b[2] = static_cast<uint8_t>(u >> 16);
  b[3] = static_cast<uint8_t>(u >> 8);
  b[4] = static_cast<uint8_t>(u);
  return 5;
}

uint8_t T1EncryptByte(uint8_t plain, int mode, bool restart) {
  int m = mode ? 1 : 0;
  if (restart) g_keys[m] = m ? 4330 : 55665;
  // A fresh eexec key is 55665, D971 in hexadecimal, so the first byte is combined with D9: plain
  // 11 becomes C8.
  uint8_t cipher = static_cast<uint8_t>(plain ^ (g_keys[m] >> 8));
  // The next key depends on the cipher byte just made, so bytes must be passed in output order.
  // The cast keeps the low 16 bits, the cipher's modulo 65536.
  g_keys[m] = static_cast<uint16_t>((cipher + g_keys[m]) * 52845u + 22719u);
  return cipher;
}

void T1EncryptBuffer(uint8_t* buffer, int length, int mode, bool restart) {
  for (int i = 0; i < length; ++i) buffer[i] = T1EncryptByte(buffer[i], mode, restart && i == 0);
}

int PsCopyFontBytes(PrintJob* job, const uint8_t* bytes, size_t size, const char* fontName) {
  char safe[100];
  std::snprintf(safe, sizeof safe, "%s", fontName ? fontName : "");
  PsCleanFontName(safe);
  PsEmit(job, "%s %s %s\r\n", RtLoadString(13077), RtLoadString(13079), safe);
  // Looks past a 6-byte PFB segment header, ignoring case. A PFA begins with its text at byte 0,
  // so it fails here and is copied as text.
  auto startsWith = [&](const char* what) {
    size_t n = std::strlen(what);
    if (size < 6 + n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(bytes[6 + i]) != std::tolower(static_cast<unsigned char>(what[i]))) return false;
    return true;
  };
  int result = 1;
  if (!(startsWith("%!PS-Adobe-3.0 Resource-Font") || startsWith("%!PS-AdobeFont") || startsWith("%!FontType1-"))) {
    for (size_t at = 0; at < size; at += 256)
      PsEmitRaw(job, reinterpret_cast<const char*>(bytes) + at, static_cast<int>(size - at < 256 ? size - at : 256));
  } else {
    static const char digits[] = "0123456789ABCDEF";
    size_t at = 0;
    // The two-byte end mark 80 03 that closes a PFB is too short for a header and ends the loop
    // here; with more bytes behind it, the type test ends the loop.
    while (at + 6 <= size && bytes[at] == 0x80) {
      int type = bytes[at + 1];
      uint32_t length = bytes[at + 2] | (bytes[at + 3] << 8) | (bytes[at + 4] << 16) |
                        (static_cast<uint32_t>(bytes[at + 5]) << 24);
      if (type >= 3) break;
      at += 6;
      if (length > size - at) {
        result = 0;  // the file ends inside the segment
        break;
      }
      const uint8_t* body = bytes + at;
      if (type == 1) {
        for (uint32_t i = 0; i < length; i += 16)
          PsEmitRaw(job, reinterpret_cast<const char*>(body) + i, static_cast<int>(length - i < 16 ? length - i : 16));
      } else {
        uint32_t pieces = length / 8, rest = length % 8;
        char hex[17];
        for (uint32_t piece = 0; piece < pieces; ++piece) {
          for (int i = 0; i < 8; ++i) {
            hex[2 * i] = digits[body[8 * piece + i] >> 4];
            hex[2 * i + 1] = digits[body[8 * piece + i] & 15];
          }
          PsEmitRaw(job, hex, 16);
          if ((piece + 1) % 8 == 0) PsEmit(job, "\r\n");
        }
        // 67 bytes make 8 pieces, a line end, and then 6 digits for the 3 bytes left over.
        if (rest) {
          for (uint32_t i = 0; i < rest; ++i) {
            hex[2 * i] = digits[body[8 * pieces + i] >> 4];
            hex[2 * i + 1] = digits[body[8 * pieces + i] & 15];
          }
          PsEmitRaw(job, hex, static_cast<int>(2 * rest));
          PsEmit(job, "\r\n");
        }
      }
      at += length;
    }
  }
  // Written after a short segment too, so the resource opened above is closed even when the result
  // is 0.
  PsEmit(job, "%s\r\n", RtLoadString(13078));
  return result;
}

// Builds the clear header, the eexec part and the trailer apart and joins them at the end. pfb is
// cleared after the last check, so a FALSE return leaves it untouched. The font must be selected
// at height 1000, as FontMatrix scales by 0.001.
BOOL PsBuildType1Font(const char* fontName, FontHandle font, int count, const uint16_t* codes, BOOL symbol,
                      std::string* pfb) {
  const PsTextFonts* fm = PsGetTextFonts();
  std::set<int> used;
  for (int i = 0; i < count; ++i)
    if (codes[i] > 32 && codes[i] <= 255) used.insert(codes[i]);
  if (used.empty() || !pfb) return FALSE;
  char name[100];
  std::snprintf(name, sizeof name, "%s", fontName ? fontName : "");
  PsCleanFontName(name);
  std::string clear;
  Append(&clear, "%%!FontType1-1.0: %s 001.003\r", name);
  clear += "%%Creator: Halvo PostScript Engine\r";
  clear += "10 dict begin\r";
  Append(&clear, "/FontName /%s def\r", name);
  clear += "/PaintType 0 def\r/FontType 1 def\r";
  Append(&clear, "/FontMatrix [%s 0 0 %s 0 0] readonly def\r", "0.001", "0.001");
  clear += "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for\r";
  if (symbol) {
    for (int c = 32; c <= 255; ++c) Append(&clear, "dup %d /c%d put\r", c, c);
  } else {
    for (int c : used)
      if (*PsGlyphName(c)) Append(&clear, "dup %d /%s put\r", c, PsGlyphName(c));
  }
  clear += "readonly def\r";
  Append(&clear, "/FontBBox {%d %d %d %d} readonly def\r", 0, 0, 0, 0);
  clear += "currentdict end\rcurrentfile eexec\r";

  // eexec throws away the first four decrypted bytes, so these fillers must be in place before the
  // text is encrypted.
  std::string plain("\x11\x22\x33\x44", 4);
  plain += "dup /Private 9 dict dup begin\r";
  plain += "/RD {string currentfile exch readstring pop} executeonly def\r";
  plain += "/ND {noaccess def} executeonly def\r";
  plain += "/NP {noaccess put} executeonly def\r";
  plain += "/BlueValues [] def\r";
  plain += "/MinFeature {16 16} def\r";
  plain += "/password 5839 def\r";
  // Must agree with the four lead bytes Charstring puts before its data.
  plain += "/lenIV 4 def\r";
  plain += "/BlueFuzz 0 def\r";
  // Two more than the codes, for .notdef and the space. Skipped glyphs just leave room to spare.
  Append(&plain, "2 index /CharStrings %d dict dup begin\r", static_cast<int>(used.size()) + 2);
  // cs comes by value because it is encrypted in place. The key restarts for each glyph, since
  // charstrings are decrypted one by one, and RD reads the stated count of bytes after a single
  // blank.
  auto glyph = [&](const std::string& glyphName, std::string cs) {
    T1EncryptBuffer(reinterpret_cast<uint8_t*>(&cs[0]), static_cast<int>(cs.size()), 1, true);
    Append(&plain, "/%s %d RD ", glyphName.c_str(), static_cast<int>(cs.size()));
    plain += cs;
    plain += " ND\r\n";
  };
  WORD space = 32;
  LONG spaceWidth = 0;
  if (fm->advance) fm->advance(font, &space, 1, &spaceWidth);
  std::string blank = Charstring(0, spaceWidth, nullptr, nullptr, 0);
  glyph(".notdef", blank);
  glyph(symbol ? "c32" : "space", blank);
  for (int c : used) {
    if (!symbol && !*PsGlyphName(c)) continue;
    HmHandle block = 0;
    void* address = nullptr;
    if (!fm->copyOutline || !fm->copyOutline(font, static_cast<UINT>(c), &block, &address) || !address) {
      if (block) HmFree(block);
      continue;
    }
    const uint8_t* b = static_cast<const uint8_t*>(address);
    uint16_t n;
    std::memcpy(&n, b, 2);
    DWORD size = HmGetSize(block);
    // Points start at byte 4 and take 8 bytes a node, followed by one type byte each, so 10 nodes
    // need 94. A count that would read past the block is taken as 0; a size of 0 skips the test.
    if (size && 4ull + 9ull * n > size) n = 0;
    std::vector<POINT> pts(n);
    std::vector<BYTE> types(n);
    if (n) {
      std::memcpy(pts.data(), b + 4, sizeof(POINT) * n);
      std::memcpy(types.data(), b + 4 + sizeof(POINT) * n, n);
    }
    HmFree(block);
    if (n == 0) continue;  // no points: no charstring
    WORD code = static_cast<WORD>(c);
    LONG advance = 0;
    if (fm->advance) fm->advance(font, &code, 1, &advance);
    int32_t sb = pts[0].x;
    for (const POINT& p : pts) sb = std::min<int32_t>(sb, p.x);
    std::string cs = Charstring(sb, advance, pts.data(), types.data(), n);
    if (cs.size() > 2980) return FALSE;
    char gname[40];
    if (symbol)
      std::snprintf(gname, sizeof gname, "c%d", c);
    else
      std::snprintf(gname, sizeof gname, "%s", PsGlyphName(c));
    glyph(gname, cs);
  }
  plain += "end\rend\rreadonly put\rnoaccess put\rdup /FontName get exch definefont pop\rmark currentfile closefile\r";
  // Runs after the glyphs are in, so charstrings are encrypted twice: on their own in mode 1, then
  // with the text around them.
  T1EncryptBuffer(reinterpret_cast<uint8_t*>(&plain[0]), static_cast<int>(plain.size()), 0, true);

  std::string trailer;
  for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + "\r";
  trailer += "cleartomark\r";
  pfb->clear();
  Segment(pfb, 1, clear);
  Segment(pfb, 2, plain);
  Segment(pfb, 1, trailer);
  *pfb += std::string("\x80\x03", 2);
  return TRUE;
}

void PsWriteWidths(PrintJob* job, const LONG advances[256]) {
  PsEmit(job, "[ ");
  for (int c = 0; c < 256; ++c) {
    PsEmit(job, "%d ", static_cast<int>(advances[c]));
    // Code 0 also divides by 16, so the lower bound keeps it from ending a line after one value.
    if (c >= 16 && c <= 240 && c % 16 == 0) PsEmit(job, "\r\n");
  }
  PsEmit(job, "]\r\n");
}
