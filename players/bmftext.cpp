// The built-in text client of the metafile generator.
#include "players/bmftext.h"

#include <cstring>
#include <string>

#include "platform/kernel/globalmem.h"

namespace {

// The stream and the state of the current bitmap, kept by entry 22 for the
// rows that follow it.
struct TextClientState {
  // Null until BmfInstallTextClient sets it. While it is null, Out::Write answers BMF_E_WRITE for
  // a record that has text.
  HMMIO stream = nullptr;
  int32_t bits = 0;
  // Row needs this for run-length rows, where the length it is given counts packet bytes and says
  // nothing about the decoded row. A 1-bit row 33 pixels wide has (33 + 7) / 8 = 5 bytes.
  int32_t rowBytes = 0;   // unpadded: (bits x width + 7) / 8
  int64_t rawTotal = 0;   // height x padded row length, for the raw form's count
  // One buffer shared by the records, kept between them so that its memory can be reused.
  std::string scratch;
};
TextClientState g_client;

const char kHex[] = "0123456789abcdef";

// One record's text, gathered in the scratch buffer and written at once.
class Out {
 public:
  // Starting a record empties the shared buffer, so a second Out made before the first one's Write
  // would wipe the first one's text.
  Out() : s_(g_client.scratch) { s_.clear(); }
  Out& Key(const char* keyword) {
    s_ += keyword;
    return *this;
  }
  // Builds the digits from the end of the buffer backwards, then the sign, then a blank in front,
  // so a number is separated from whatever stands before it: 42 after "@wd" gives "@wd 42". A
  // blank, a sign and at most 19 digits fit well within 24 characters.
  Out& Num(int64_t value) {
    char buffer[24];
    char* p = buffer + sizeof(buffer);
    const bool negative = value < 0;
    // Adding 1 before the negation keeps the smallest 64-bit value from overflowing. For -5 this
    // is -(-4) = 4, plus 1 = 5.
    uint64_t v = negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    if (negative) *--p = '-';
    *--p = ' ';
    s_.append(p, static_cast<size_t>(buffer + sizeof(buffer) - p));
    return *this;
  }
  Out& End() {
    s_ += "\r\n";
    return *this;
  }
  Out& Raw(const char* text) {
    s_ += text;
    return *this;
  }
  Out& Bytes(const void* data, size_t length) {
    s_.append(static_cast<const char*>(data), length);
    return *this;
  }
  Out& Hex(const uint8_t* data, size_t length) {
    const size_t at = s_.size();
    s_.resize(at + 2 * length);
    char* p = &s_[at];
    for (size_t i = 0; i < length; ++i) {
      *p++ = kHex[data[i] >> 4];
      *p++ = kHex[data[i] & 15];
    }
    return *this;
  }
  Out& HexByte(uint8_t b) { return Hex(&b, 1); }
  Out& Str(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    // Worst case: every character escaped, and a break every 78.
    const size_t at = s_.size();
    // An escaped character takes two columns, so a line of 78 columns can be full after 39
    // characters, and each break adds three. For 100 double quotes this reserves 4 + 200 + 9 = 213
    // bytes, of which 209 are used: 3 for the blank and the quotes, 200 for the text and 6 for two
    // breaks.
    s_.resize(at + 4 + 2 * length + 3 * (length / 39 + 1));
    char* p = &s_[at];
    BmfAppendString(text, static_cast<int32_t>(length), &p, &s_[0] + s_.size());
    // Cuts the reserved space back to what was really written; otherwise zero bytes would follow
    // the closing quote in the record.
    s_.resize(static_cast<size_t>(p - &s_[0]));
    return *this;
  }
  // Four colour numbers, then the ink's name and tint when it has a name.
  Out& Colour(int32_t c, int32_t m, int32_t y, int32_t k, const char* ink, int32_t tint) {
    Num(c).Num(m).Num(y).Num(k);
    // Without a name the tint is left out too. The reader looks for a quote after the four numbers
    // and passes a null ink when there is none.
    if (ink && *ink) Str(ink).Num(tint);
    return *this;
  }
  uint16_t Write() {
    // An empty record counts as written and does not need a stream.
    if (s_.empty()) return BMF_OK;
    if (!g_client.stream) return BMF_E_WRITE;
    const LONG n = static_cast<LONG>(s_.size());
    return mmioWrite(g_client.stream, s_.data(), n) == n ? BMF_OK : BMF_E_WRITE;
  }

 private:
  std::string& s_;
};

uint16_t Header(int32_t version, const int32_t* extent, BmfUser) {
  (void)version;  // the text form always says its own version
  Out o;
  o.Key("@HalvoMF").Num(kBmfVersion);
  // A missing extent becomes four zeros. BmfReadHeader takes an equal first and third number as a
  // sign to work out the bounds from the records.
  for (int i = 0; i < 4; ++i) o.Num(extent ? extent[i] : 0);
  return o.End().Write();
}

uint16_t FillOver(int32_t v, BmfUser) { return Out().Key("@FO").Num(v).End().Write(); }
uint16_t Mapping(int32_t v, BmfUser) { return Out().Key("@mp").Num(v).End().Write(); }
uint16_t NoFill(BmfUser) { return Out().Key("@xF").End().Write(); }
uint16_t NoOutline(BmfUser) { return Out().Key("@xO").End().Write(); }
uint16_t UniformFill(int32_t c, int32_t m, int32_t y, int32_t k, const char* ink, int32_t tint, BmfUser) {
  return Out().Key("@uF").Colour(c, m, y, k, ink, tint).End().Write();
}
uint16_t OutlineColour(int32_t c, int32_t m, int32_t y, int32_t k, const char* ink, int32_t tint, BmfUser) {
  return Out().Key("@uO").Colour(c, m, y, k, ink, tint).End().Write();
}

// Writes the sixteen numbers and then the pattern bits as a hex block. The block of memory is only
// locked here, not freed, and both ways out after a successful lock unlock it.
uint16_t MonoFill(const int32_t* v, HGLOBAL bits, BmfUser) {
  Out o;
  o.Key("@mbF");
  for (int i = 0; i < 16; ++i) o.Num(v[i]);
  const int64_t width = v[14], height = v[15];
  // Rows are padded to whole 32-bit units: 33 x 2 pixels give (33 + 31) / 32 * 4 * 2 = 16 bytes. A
  // size of zero or less gives no bytes, the memory is not touched, and the block is written
  // empty.
  const int64_t total = width > 0 && height > 0 ? (width + 31) / 32 * 4 * height : 0;
  const uint8_t* data = nullptr;
  if (total > 0) {
    data = bits ? static_cast<const uint8_t*>(GlobalLock(bits)) : nullptr;
    if (!data) return BMF_E_NO_MEMORY;
    // The block must hold the size the numbers promise, or the hex conversion would read past its
    // end.
    if (static_cast<int64_t>(GlobalSize(bits)) < total) {
      GlobalUnlock(bits);
      return BMF_E_NO_MEMORY;
    }
  }
  o.Raw(BmfPatternBlockText(data, total).c_str());
  if (data) GlobalUnlock(bits);
  return o.End().End().Write();
}

uint16_t Dashes(int32_t count, const int32_t* dashes, BmfUser) {
  Out o;
  o.Key("@dt").Num(count);
  for (int32_t i = 0; i < count; ++i) o.Num(dashes[i]);
  return o.End().Write();
}

uint16_t Miter(int32_t v, BmfUser) { return Out().Key("@ml").Num(v).End().Write(); }
uint16_t Join(int32_t v, BmfUser) { return Out().Key("@lj").Num(v).End().Write(); }
uint16_t Cap(int32_t v, BmfUser) { return Out().Key("@lc").Num(v).End().Write(); }
uint16_t Width(int32_t v, BmfUser) { return Out().Key("@wd").Num(v).End().Write(); }
uint16_t Clip(int32_t l, int32_t t, int32_t r, int32_t b, BmfUser) {
  return Out().Key("@clp").Num(l).Num(t).Num(r).Num(b).End().Write();
}
uint16_t Rectangle(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t radius, int32_t angle, BmfUser) {
  return Out().Key("@r").Num(cx).Num(cy).Num(w).Num(h).Num(radius).Num(angle).End().Write();
}
uint16_t Ellipse(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t s, int32_t e, int32_t kind, int32_t rot,
                 BmfUser) {
  return Out().Key("@e").Num(cx).Num(cy).Num(w).Num(h).Num(s).Num(e).Num(kind).Num(rot).End().Write();
}
uint16_t Curve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t cusp, BmfUser) {
  return Out().Key(cusp ? "@C" : "@c").Num(x1).Num(y1).Num(x2).Num(y2).Num(x3).Num(y3).End().Write();
}
uint16_t Line(int32_t x, int32_t y, int32_t cusp, BmfUser) {
  return Out().Key(cusp ? "@L" : "@l").Num(x).Num(y).End().Write();
}
uint16_t Move(int32_t x, int32_t y, BmfUser) { return Out().Key("@m").Num(x).Num(y).End().Write(); }
uint16_t Close(BmfUser) { return Out().Key("@cl").End().Write(); }
uint16_t Paint(BmfUser) { return Out().Key("@p").End().Write(); }

uint16_t Bitmap(int32_t bits, int32_t l, int32_t t, int32_t r, int32_t b, int32_t width, int32_t height,
                int32_t encoding, const uint8_t* palette, BmfUser) {
  const char* keyword = bits == 1 ? "@b1" : bits == 8 ? "@b8" : bits == 24 ? "@b24" : nullptr;
  // An unsupported depth is refused before the shared bitmap state changes and before anything is
  // written.
  if (!keyword) return BMF_E_BITMAP_DEPTH;
  g_client.bits = bits;
  g_client.rowBytes = width > 0 ? static_cast<int32_t>((static_cast<int64_t>(bits) * width + 7) / 8) : 0;
  g_client.rawTotal = height > 0 && width > 0 ? height * BmfRowLength(width, bits) : 0;
  Out o;
  o.Key(keyword).Num(l).Num(t).Num(r).Num(b).Num(width).Num(height).Num(encoding).End();
  if (bits == 8) {
    // An 8-bit record carries a palette block even when the caller has none. Without it the reader
    // would take the "<" of a following hex row block for the palette.
    static const uint8_t kZero[kBmfPaletteBytes] = {};
    o.Raw(" <").Hex(palette ? palette : kZero, kBmfPaletteBytes).Raw(" >");
  }
  return o.Write();
}

uint16_t Font(const char* face, int32_t reserved, int32_t weight, int32_t italic, BmfUser) {
  return Out().Key("@f").Str(face).Num(reserved).Num(weight).Num(italic).End().Write();
}
uint16_t Text(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t alignment, int32_t v1, int32_t v2,
              int32_t v3, const char* text, BmfUser) {
  return Out()
      .Key("@t")
      .Num(x)
      .Num(y)
      .Num(size)
      .Num(angle)
      .Num(alignment)
      .Num(v1)
      .Num(v2)
      .Num(v3)
      .Str(text)
      .End()
      .Write();
}
uint16_t TextBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4,
                 const char* text, BmfUser) {
  return Out()
      .Key("@tb")
      .Num(x1)
      .Num(y1)
      .Num(x2)
      .Num(y2)
      .Num(x3)
      .Num(y3)
      .Num(x4)
      .Num(y4)
      .Str(text)
      .End()
      .Write();
}
uint16_t Character(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t code, BmfUser) {
  // Only the low byte is kept, read as signed, so a code of 200 is written as -56.
  return Out().Key("@ch").Num(x).Num(y).Num(size).Num(angle).Num(static_cast<int8_t>(code)).End().Write();
}
uint16_t Group(BmfUser) { return Out().Key("@u").End().Write(); }
uint16_t GroupEnd(BmfUser) { return Out().Key("@U").End().Write(); }
uint16_t OpenBrace(BmfUser) { return Out().Key("{").End().Write(); }
uint16_t CloseBrace(BmfUser) { return Out().Key("}").End().Write(); }
uint16_t EndOfClip(BmfUser) { return Out().Key("@eoc").End().Write(); }

// Every stop's five numbers first, then names and tints in stop order up to
// the last named stop: the layout the reader takes.
uint16_t Fountain(int32_t angle, int32_t dx, int32_t dy, int32_t pad, int32_t kind, int32_t b, int32_t c,
                  int32_t count, const BmfFountainStop* stops, BmfUser) {
  Out o;
  o.Key("@fF").Num(angle).Num(dx).Num(dy).Num(pad).Num(kind).Num(b).Num(c).Num(count);
  for (int32_t i = 0; i < count; ++i)
    o.Num(stops[i].c).Num(stops[i].m).Num(stops[i].y).Num(stops[i].k).Num(stops[i].position);
  // The reader takes names stop by stop from the first stop on, so every
  // stop up to the last named one carries a string (empty when unnamed).
  int32_t named = 0;
  // Finds the end of the names, not their number. With three stops of which only the second is
  // named, named is 2: the first stop gets an empty string and 0, the second its name and tint,
  // the third nothing.
  for (int32_t i = 0; i < count; ++i)
    if (stops[i].ink[0]) named = i + 1;
  for (int32_t i = 0; i < named; ++i) {
    // One byte longer than the field, so that a name filling the whole field still ends in a zero
    // before Str measures it.
    char name[sizeof(stops[i].ink) + 1];
    std::memcpy(name, stops[i].ink, sizeof(stops[i].ink));
    name[sizeof(stops[i].ink)] = 0;
    o.Str(name).Num(name[0] ? stops[i].tint : 0);
  }
  return o.End().Write();
}

uint16_t Pen(int32_t stretch, int32_t angle, BmfUser) { return Out().Key("@ps").Num(stretch).Num(angle).End().Write(); }

// The string's length sets how many angles and positions follow, and no count is written, so both
// arrays must have one entry for each byte of the text. A null text gives an empty string and no
// entries.
uint16_t TextChars(int32_t size, int32_t, int32_t, int32_t, int32_t, const char* text, const int32_t* angles,
                   const POINT* positions, BmfUser) {
  const int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
  Out o;
  o.Key("@tx").Num(size).End().Str(text).End();
  for (int32_t i = 0; i < n; ++i) o.Num(angles[i]);
  o.End();
  for (int32_t i = 0; i < n; ++i) o.Num(positions[i].x).Num(positions[i].y);
  return o.End().Write();
}

uint16_t VectorFill(const int32_t* v, BmfUser) {
  Out o;
  o.Key("@vF");
  for (int i = 0; i < 10; ++i) o.Num(v[i]);
  // The brace must be the next token after the ten numbers, or the reader gives up with
  // BMF_E_FORMAT. VectorFillEnd writes the brace that closes the group.
  return o.End().Raw("{").End().End().Write();
}
uint16_t VectorFillEnd(BmfUser) { return Out().Raw("}").End().End().Write(); }
uint16_t TextBegin(int32_t l, int32_t t, int32_t r, int32_t b, BmfUser) {
  return Out().Key("@Ts").Num(l).Num(t).Num(r).Num(b).End().Write();
}
uint16_t TextEnd(BmfUser) { return Out().Key("@Te").End().Write(); }

uint16_t RowsBegin(int32_t form, BmfUser) {
  if (form != BMF_ROWS_RAW) return Out().Raw(" <").Write();
  // The reader needs the byte count of all rows: high and low 16 bits,
  // then exactly one blank before the first raw byte.
  const int64_t total = g_client.rawTotal;
  // A total of 70000 is written as 1 and 4464, and the reader puts it together again as 1 * 65536
  // + 4464.
  return Out().Raw(" [").Num((total >> 16) & 0xFFFF).Num(total & 0xFFFF).Raw(" ").Write();
}

uint16_t Row(int32_t form, const uint8_t* row, int32_t length, BmfUser) {
  static const uint8_t kZero[4] = {0, 0, 0, 0};
  if (length < 0) length = 0;
  Out o;
  switch (form) {
    case BMF_ROWS_RAW:
      // Pads to a multiple of four: 5 bytes get 3 zeros and 8 bytes get none. The padded rows must
      // add up to the total RowsBegin wrote, because the reader finds the end of a raw block by
      // count.
      o.Bytes(row, static_cast<size_t>(length)).Bytes(kZero, static_cast<size_t>((4 - (length & 3)) & 3));
      break;
    case BMF_ROWS_PLAIN:
      o.Hex(row, static_cast<size_t>(length));
      for (int32_t k = length; k & 3; ++k) o.Raw("00");
      break;
    case BMF_ROWS_RLE: {
      o.Hex(row, static_cast<size_t>(length));
      // The padding follows from the decoded row size that Bitmap stored, since the packets have a
      // length of their own. This needs a Bitmap call before the rows, and packets that decode to
      // exactly that many bytes.
      const int32_t missing = (4 - (g_client.rowBytes & 3)) & 3;
      if (missing) {
        if (g_client.bits == 24) {
          // A run of two zero pixels, its item written whole, cut by the
          // reader at the row's end.
          o.Raw("ff000000");
        } else {
          // One packet supplies all the missing zeros. For 3 the control byte is 1 - 3 = -2, or
          // fe, a run of three; for 1 it is 00, a literal of one byte, and the same "00" serves as
          // its data.
          o.HexByte(static_cast<uint8_t>(1 - missing)).Raw("00");
        }
      }
      break;
    }
    // An unknown form adds no text, and Write then answers BMF_OK.
    default: break;
  }
  return o.Write();
}

uint16_t RowsEnd(int32_t form, BmfUser) { return Out().Raw(form == BMF_ROWS_RAW ? " ]" : " >").End().Write(); }

BmfCallbackTable MakeTable() {
  // The braces set every entry to null first, so an entry not assigned below reads as absent to
  // the parser.
  BmfCallbackTable t{};
  t.count = 0;
  t.header = Header;
  t.fillOver = FillOver;
  t.mapping = Mapping;
  t.noFill = NoFill;
  t.uniformFill = UniformFill;
  t.monoFill = MonoFill;
  t.noOutline = NoOutline;
  t.outline = OutlineColour;
  t.dashes = Dashes;
  t.miter = Miter;
  t.join = Join;
  t.cap = Cap;
  t.width = Width;
  t.clip = Clip;
  t.rectangle = Rectangle;
  t.ellipse = Ellipse;
  t.curve = Curve;
  t.line = Line;
  t.move = Move;
  t.close = Close;
  t.paint = Paint;
  t.bitmap = Bitmap;
  t.font = Font;
  t.text = Text;
  t.textBox = TextBox;
  t.character = Character;
  t.group = Group;
  t.groupEnd = GroupEnd;
  t.open = OpenBrace;
  t.closeBrace = CloseBrace;
  t.endOfClip = EndOfClip;
  t.fountain = Fountain;
  t.pen = Pen;
  t.textChars = TextChars;
  t.vectorFill = VectorFill;
  t.vectorFillEnd = VectorFillEnd;
  t.textBegin = TextBegin;
  t.textEnd = TextEnd;
  t.rowsBegin = RowsBegin;
  t.row = Row;
  t.rowsEnd = RowsEnd;
  return t;
}

// Built once and shared by all installs, so callers get a pointer to static data that they must
// not free.
const BmfCallbackTable g_table = MakeTable();

}  // namespace

void BmfAppendString(const char* text, int32_t length, char** out, char* end) {
  char* p = *out;
  // Output past the end is dropped without a sign to the caller, so the room has to be reckoned
  // beforehand, as Out::Str does.
  auto put = [&](char c) {
    if (p < end) *p++ = c;
  };
  put(' ');
  put('"');
  int column = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR, LF, CR LF and LF CR each end the line once.
      if (i + 1 < length && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
      put('\r');
      put('\n');
      column = 0;
      continue;
    }
    // Tested before a character and its backslash are written, so an escape pair is not split.
    // With column at 77 a double quote still goes out whole, the column becomes 79, and the break
    // comes before the next character.
    if (column >= 78) {
      put('\\');
      put('\r');
      put('\n');
      column = 0;
    }
    if (c == '"' || c == '\\') {
      put('\\');
      ++column;
    }
    put(c);
    ++column;
  }
  put('"');
  *out = p;
}

std::string BmfPatternBlockText(const uint8_t* data, int64_t length) {
  std::string s = " <";
  int64_t i = 0;
  auto group = [&](const uint8_t* g) {
    s += ' ';
    for (int k = 0; k < 4; ++k) {
      s += kHex[g[k] >> 4];
      s += kHex[g[k] & 15];
    }
  };
  for (; i + 4 <= length; i += 4) group(data + i);
  // Six bytes give one whole group and then a group of the last two bytes and two zeros. A length
  // of 0 gives " < >" and does not touch data.
  if (i < length) {
    uint8_t last[4] = {0, 0, 0, 0};
    std::memcpy(last, data + i, static_cast<size_t>(length - i));
    group(last);
  }
  s += " >";
  return s;
}

// Must run before an entry is called. A second call redirects the same table to the new stream and
// forgets the bitmap that the previous stream was in.
const BmfCallbackTable* BmfInstallTextClient(HMMIO stream) {
  g_client.stream = stream;
  g_client.bits = 0;
  g_client.rowBytes = 0;
  g_client.rawTotal = 0;
  return &g_table;
}
