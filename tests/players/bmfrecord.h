// Helpers of the text-metafile tests: an mmio memory file over a string,
// and a callback table that records every entry call as one line.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mmio/mmio.h"
#include "players/bmfformat.h"
#include "suite/runtime/memfile.h"

// A read-only mmio memory file holding the text.
class BmfText {
 public:
  // An empty text becomes a single space, so the memory file holds at least one byte. The handle
  // is opened on the member's buffer, not the parameter's, so that buffer lives as long as this
  // object.
  explicit BmfText(std::string text) : text_(std::move(text)) {
    if (text_.empty()) text_.push_back(' ');
    h = MmioOpenMemory(MMIO_READ, text_.data(), static_cast<LONG>(text_.size()), 0);
  }
  ~BmfText() {
    // This runs before text_ is destroyed, so the buffer is still valid while the file closes. A
    // failed open leaves h null and there is nothing to close.
    if (h) mmioClose(h, 0);
  }
  // A copy would hold the same handle and close it a second time. Declaring these also rules out
  // moving.
  BmfText(const BmfText&) = delete;
  BmfText& operator=(const BmfText&) = delete;
  HMMIO h = nullptr;

 private:
  std::string text_;
};

// Every entry appends a line to lines; stopAt makes the entry whose line
// starts with that text answer stopResult.
struct BmfCallLog {
  std::vector<std::string> lines;
  // This is a plain prefix, so "m" also stops at "mp", "ml" and "mbF" lines, while "m " stops at
  // moves alone. Empty means no entry stops.
  std::string stopAt;
  uint16_t stopResult = 0;
  bool withPath = true;   // entry 39 set: the reader collects paths
  bool withRows = true;   // entries 42 to 44 set
  bool withVector = true; // entries 37 and 38 set

  // Formats twice, first to measure and then to write, so a line has no length limit. The format
  // attribute counts from 2 because the implicit object is argument 1.
  uint16_t Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves ap for the
    // second pass.
    va_copy(copy, ap);
    const int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string line(static_cast<size_t>(n > 0 ? n : 0), '\0');
    // The extra byte is for the terminator, which lands on the string's own. For "FO 1" n is 4,
    // the string has 4 characters and vsnprintf may write 5.
    vsnprintf(line.data(), line.size() + 1, fmt, ap);
    va_end(ap);
    lines.push_back(std::move(line));
    // The line is already stored, so the log includes the call that stopped the reader. Each later
    // match answers stopResult again, not just the first.
    if (!stopAt.empty() && lines.back().compare(0, stopAt.size(), stopAt) == 0) return stopResult;
    return 0;
  }
  // Every line ends with a newline, the last one too; an empty log gives an empty string.
  std::string Joined() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  BmfCallbackTable Table() const;
};

namespace bmflog {
// The user value given to the reader must be the address of the BmfCallLog itself, because Table
// does not store it and the cast is unchecked.
inline BmfCallLog* L(BmfUser u) { return static_cast<BmfCallLog*>(u); }
// A missing ink reads null without quotes, so it differs from an empty name, which reads "".
inline std::string Ink(const char* ink) { return ink ? "\"" + std::string(ink) + "\"" : "null"; }
inline uint16_t Header(int32_t v, const int32_t* e, BmfUser u) {
  return L(u)->Add("header %d %d %d %d %d", v, e[0], e[1], e[2], e[3]);
}
inline uint16_t FO(int32_t v, BmfUser u) { return L(u)->Add("FO %d", v); }
inline uint16_t Mp(int32_t v, BmfUser u) { return L(u)->Add("mp %d", v); }
inline uint16_t XF(BmfUser u) { return L(u)->Add("xF"); }
inline uint16_t UF(int32_t c, int32_t m, int32_t y, int32_t k, const char* ink, int32_t t, BmfUser u) {
  return L(u)->Add("uF %d %d %d %d %s %d", c, m, y, k, Ink(ink).c_str(), t);
}
// Reads exactly 16 values from v. The bits are logged as present or absent, not by content.
inline uint16_t MbF(const int32_t* v, HGLOBAL bits, BmfUser u) {
  std::string s = "mbF";
  for (int i = 0; i < 16; ++i) s += " " + std::to_string(v[i]);
  return L(u)->Add("%s %s", s.c_str(), bits ? "bits" : "nobits");
}
inline uint16_t XO(BmfUser u) { return L(u)->Add("xO"); }
inline uint16_t UO(int32_t c, int32_t m, int32_t y, int32_t k, const char* ink, int32_t t, BmfUser u) {
  return L(u)->Add("uO %d %d %d %d %s %d", c, m, y, k, Ink(ink).c_str(), t);
}
inline uint16_t Dt(int32_t n, const int32_t* d, BmfUser u) {
  std::string s = "dt " + std::to_string(n);
  for (int i = 0; i < n; ++i) s += " " + std::to_string(d[i]);
  return L(u)->Add("%s", s.c_str());
}
inline uint16_t Ml(int32_t v, BmfUser u) { return L(u)->Add("ml %d", v); }
inline uint16_t Lj(int32_t v, BmfUser u) { return L(u)->Add("lj %d", v); }
inline uint16_t Lc(int32_t v, BmfUser u) { return L(u)->Add("lc %d", v); }
inline uint16_t Wd(int32_t v, BmfUser u) { return L(u)->Add("wd %d", v); }
inline uint16_t Clp(int32_t a, int32_t b, int32_t c, int32_t d, BmfUser u) {
  return L(u)->Add("clp %d %d %d %d", a, b, c, d);
}
inline uint16_t R(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, BmfUser u) {
  return L(u)->Add("r %d %d %d %d %d %d", a, b, c, d, e, f);
}
inline uint16_t E(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                  BmfUser u) {
  return L(u)->Add("e %d %d %d %d %d %d %d %d", a, b, c, d, e, f, g, h);
}
inline uint16_t C(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t cusp, BmfUser u) {
  return L(u)->Add("c %d %d %d %d %d %d %d", a, b, c, d, e, f, cusp);
}
inline uint16_t Ln(int32_t x, int32_t y, int32_t cusp, BmfUser u) { return L(u)->Add("l %d %d %d", x, y, cusp); }
inline uint16_t M(int32_t x, int32_t y, BmfUser u) { return L(u)->Add("m %d %d", x, y); }
inline uint16_t Cl(BmfUser u) { return L(u)->Add("cl"); }
inline uint16_t P(BmfUser u) { return L(u)->Add("p"); }
// Reads three palette bytes without a null check, so pal must hold at least one entry. The depth
// is joined to the letter: 8 bits gives a line starting "b8".
inline uint16_t B(int32_t bits, int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h, int32_t enc,
                  const uint8_t* pal, BmfUser u) {
  return L(u)->Add("b%d %d %d %d %d %d %d %d pal %02x%02x%02x", bits, l, t, r, b, w, h, enc, pal[0], pal[1],
                   pal[2]);
}
inline uint16_t F(const char* face, int32_t r, int32_t w, int32_t i, BmfUser u) {
  return L(u)->Add("f \"%s\" %d %d %d", face, r, w, i);
}
inline uint16_t T(int32_t x, int32_t y, int32_t s, int32_t a, int32_t al, int32_t v1, int32_t v2, int32_t v3,
                  const char* text, BmfUser u) {
  return L(u)->Add("t %d %d %d %d %d %d %d %d \"%s\"", x, y, s, a, al, v1, v2, v3, text);
}
inline uint16_t Tb(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                   const char* text, BmfUser u) {
  return L(u)->Add("tb %d %d %d %d %d %d %d %d \"%s\"", a, b, c, d, e, f, g, h, text);
}
inline uint16_t Ch(int32_t x, int32_t y, int32_t s, int32_t a, int32_t c, BmfUser u) {
  return L(u)->Add("ch %d %d %d %d %d", x, y, s, a, c);
}
// Case alone tells the group's start "u" from its end "U". A stopAt of "u" also matches "uF" and
// "uO".
inline uint16_t Gu(BmfUser u) { return L(u)->Add("u"); }
inline uint16_t GU(BmfUser u) { return L(u)->Add("U"); }
inline uint16_t Clpr(int32_t v, BmfUser u) { return L(u)->Add("clpr %d", v); }
inline uint16_t Eoc(BmfUser u) { return L(u)->Add("eoc"); }
inline uint16_t FF(int32_t a, int32_t dx, int32_t dy, int32_t pad, int32_t kind, int32_t b, int32_t c, int32_t n,
                   const BmfFountainStop* s, BmfUser u) {
  std::string line = "fF " + std::to_string(a) + " " + std::to_string(dx) + " " + std::to_string(dy) + " " +
                     std::to_string(pad) + " " + std::to_string(kind) + " " + std::to_string(b) + " " +
                     std::to_string(c) + " " + std::to_string(n);
  // Each stop is formatted in its own buffer of at most 127 characters, then joined to a line that
  // can grow freely.
  for (int i = 0; i < n; ++i) {
    char buf[128];
    snprintf(buf, sizeof buf, " [%d %d %d %d @%d \"%s\" %d]", s[i].c, s[i].m, s[i].y, s[i].k, s[i].position,
             s[i].ink, s[i].tint);
    line += buf;
  }
  return L(u)->Add("%s", line.c_str());
}
inline uint16_t Lyr(const char* n, BmfUser u) { return L(u)->Add("lyr \"%s\"", n); }
inline uint16_t Ps(int32_t s, int32_t a, BmfUser u) { return L(u)->Add("ps %d %d", s, a); }
inline uint16_t Tx(int32_t size, int32_t l, int32_t t, int32_t r, int32_t b, const char* text, const int32_t* a,
                   const POINT* p, BmfUser u) {
  std::string line = "tx " + std::to_string(size) + " " + std::to_string(l) + " " + std::to_string(t) + " " +
                     std::to_string(r) + " " + std::to_string(b) + " \"" + text + "\"";
  // The text's terminator sets the count, so a and p need one element for each byte: "AB" adds two
  // groups such as " 5@10,20".
  for (size_t i = 0; text[i]; ++i)
    line += " " + std::to_string(a[i]) + "@" + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
  return L(u)->Add("%s", line.c_str());
}
inline uint16_t VF(const int32_t* v, BmfUser u) {
  std::string s = "vF";
  for (int i = 0; i < 10; ++i) s += " " + std::to_string(v[i]);
  return L(u)->Add("%s", s.c_str());
}
// A stopAt of "vF" matches this line as well as the start; "vF " matches the start alone.
inline uint16_t VFEnd(BmfUser u) { return L(u)->Add("vF-end"); }
inline uint16_t Path(const POINT* p, const uint8_t* n, int32_t count, BmfUser u) {
  std::string s = "path " + std::to_string(count);
  for (int i = 0; i < count; ++i) {
    char buf[64];
    snprintf(buf, sizeof buf, " %ld,%ld/%02x", (long)p[i].x, (long)p[i].y, n[i]);
    s += buf;
  }
  return L(u)->Add("%s", s.c_str());
}
inline uint16_t Ts(int32_t a, int32_t b, int32_t c, int32_t d, BmfUser u) {
  return L(u)->Add("Ts %d %d %d %d", a, b, c, d);
}
inline uint16_t Te(BmfUser u) { return L(u)->Add("Te"); }
inline uint16_t RowsBegin(int32_t f, BmfUser u) { return L(u)->Add("rows %d", f); }
inline uint16_t Row(int32_t f, const uint8_t* row, int32_t n, BmfUser u) {
  std::string s = "row " + std::to_string(f) + " " + std::to_string(n) + " ";
  // Only the first 64 bytes are dumped, but n is logged in full: a row of 100 bytes shows 100 and
  // then 128 hex digits.
  for (int i = 0; i < n && i < 64; ++i) {
    char buf[4];
    snprintf(buf, sizeof buf, "%02x", row[i]);
    s += buf;
  }
  return L(u)->Add("%s", s.c_str());
}
inline uint16_t RowsEnd(int32_t f, BmfUser u) { return L(u)->Add("rows-end %d", f); }
}  // namespace bmflog

// Defined down here because it needs the functions of bmflog. The flags are read at this moment,
// so changing them later does not alter a table already built.
inline BmfCallbackTable BmfCallLog::Table() const {
  using namespace bmflog;
  // Zeroing first leaves the entries behind a false flag null, which is how a test presents a
  // table without them. The count stays at the full size either way.
  BmfCallbackTable t{};
  t.count = kBmfTableCount;
  t.header = Header;
  t.fillOver = FO;
  t.mapping = Mp;
  t.noFill = XF;
  t.uniformFill = UF;
  t.monoFill = MbF;
  t.noOutline = XO;
  t.outline = UO;
  t.dashes = Dt;
  t.miter = Ml;
  t.join = Lj;
  t.cap = Lc;
  t.width = Wd;
  t.clip = Clp;
  t.rectangle = R;
  t.ellipse = E;
  t.curve = C;
  t.line = Ln;
  t.move = M;
  t.close = Cl;
  t.paint = P;
  t.bitmap = B;
  t.font = F;
  t.text = T;
  t.textBox = Tb;
  t.character = Ch;
  t.group = Gu;
  t.groupEnd = GU;
  t.clipReserved = Clpr;
  t.endOfClip = Eoc;
  t.fountain = FF;
  t.layer = Lyr;
  t.pen = Ps;
  t.textChars = Tx;
  if (withVector) {
    t.vectorFill = VF;
    t.vectorFillEnd = VFEnd;
  }
  if (withPath) t.path = Path;
  t.textBegin = Ts;
  t.textEnd = Te;
  if (withRows) {
    t.rowsBegin = RowsBegin;
    t.row = Row;
    t.rowsEnd = RowsEnd;
  }
  return t;
}
