// The text-metafile reader: tokens, numbers, strings, hex and raw blocks,
// the record loop and the path accumulator.
//
// The stream is read through a buffer of its own and put back where the
// read started when the read ends; the nested bounds pass run from the
// header gets the stream at the reader's logical position.
#include "players/bmftoken.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "players/bmfbounds.h"

namespace {

// Set when a drawing record reaches an entry and read through BmfParseDrew. BmfReadFile clears it
// but BmfParse does not, so its value carries over from one direct BmfParse call to the next.
bool g_drew = false;

// Character classes of the tokeniser, one lookup per character.
enum : uint8_t { kSpace = 1, kNumber = 2 };
// Filled at compile time and indexed with a byte from 0 to 255. A plain char has to be cast to
// unsigned first, since it may be negative.
struct CharClasses {
  uint8_t of[256] = {};
  constexpr CharClasses() {
    for (int c : {' ', '\r', '\n', '\t'}) of[c] = kSpace;
    for (int c = '0'; c <= '9'; ++c) of[c] = kNumber;
    of[static_cast<int>('-')] = of[static_cast<int>('+')] = kNumber;
  }
};
constexpr CharClasses kClasses;
// Both take a byte or -1 (the end).
bool IsSpace(int c) { return c >= 0 && (kClasses.of[c] & kSpace); }
bool IsNumberChar(int c) { return c >= 0 && (kClasses.of[c] & kNumber); }
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Keyword lookup through a small hash table built once from the keyword
// table.  Every keyword fits in 8 bytes, so a word is looked up as one
// 64-bit key: one comparison per token instead of one per keyword.
class KeywordTable {
 public:
  // Enters each keyword at its hash slot, or at the next free one after it, wrapping at the end.
  // The search for a free slot ends because the table stays at most half full.
  KeywordTable() {
    for (int32_t i = 0; i < kBmfTagCount; ++i) {
      const size_t length = strlen(kBmfKeywords[i]);
      const uint64_t key = Key(kBmfKeywords[i], length);
      size_t slot = Hash(key);
      while (index_[slot] >= 0) slot = (slot + 1) & (kSlots - 1);
      index_[slot] = static_cast<int8_t>(i);
      keys_[slot] = key;
      lengths_[slot] = static_cast<uint8_t>(length);
    }
  }
  int32_t Find(const char* word, size_t length) const {
    // Key copies the word into 8 bytes, so a longer word has to be turned away before that.
    if (length > 8) return BMF_TOKEN_UNKNOWN;
    const uint64_t key = Key(word, length);
    for (size_t slot = Hash(key);; slot = (slot + 1) & (kSlots - 1)) {
      // The first empty slot proves the word absent, since the constructor would have used that
      // slot. This holds only as long as no entry is removed.
      if (index_[slot] < 0) return BMF_TOKEN_UNKNOWN;
      if (keys_[slot] == key && lengths_[slot] == length) return index_[slot];
    }
  }

 private:
  // Has to be a power of two, because slots wrap with the mask kSlots - 1, and has to agree with
  // the shift in Hash, which leaves 7 bits, 0 to 127. Change both together.
  static constexpr size_t kSlots = 128;
  static_assert(kBmfTagCount < static_cast<int32_t>(kSlots) / 2, "the table stays at most half full");
  // The bytes of a word of up to 8 characters (a word may hold a zero
  // byte: the length is compared too).
  static uint64_t Key(const char* word, size_t length) {
    // Starting from zero makes the unused bytes equal for equal words. The byte order does not
    // matter, as stored and searched words are packed the same way.
    uint64_t key = 0;
    memcpy(&key, word, length);
    return key;
  }
  static size_t Hash(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 57); }
  // Empty slots need an explicit -1, because 0 is the index of the first keyword.
  int8_t index_[kSlots] = {
#define BMF_EMPTY8 -1, -1, -1, -1, -1, -1, -1, -1
      BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8,
      BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8, BMF_EMPTY8,
#undef BMF_EMPTY8
  };
  uint64_t keys_[kSlots] = {};
  uint8_t lengths_[kSlots] = {};
};

// The table is built on the first call and kept for the rest of the process.
int32_t LookupKeyword(const char* word, size_t length) {
  static const KeywordTable table;
  return table.Find(word, length);
}

constexpr int32_t kBufferSize = 8192;

// A read buffer over the mmio stream.
class Reader {
 public:
  // Reading starts wherever the stream stands now, not at its beginning. If the position cannot be
  // found, positions are counted from 0.
  explicit Reader(HMMIO stream) : stream_(stream) {
    const LONG at = mmioSeek(stream, 0, SEEK_CUR);
    base_ = at < 0 ? 0 : at;
  }
  // Gives 0 to 255, or -1 at the end. The buffer is unsigned, so a data byte of 0xFF is not
  // mistaken for the end.
  int Get() {
    if (pos_ >= len_ && !Fill()) return -1;
    return buffer_[pos_++];
  }
  // Gives back the character Get just returned.
  void Unget() {
    // One step back works even right after a refill, since Get has then moved pos_ to 1. After an
    // end the buffer is empty and this does nothing, which is why callers test for -1 first.
    if (pos_ > 0) --pos_;
  }
  int Peek() {
    const int c = Get();
    if (c >= 0) Unget();
    return c;
  }
  LONG Tell() const { return base_ + pos_; }
  // Puts the stream at the logical position and drops the buffer.
  bool Sync() {
    // Fill reads ahead by up to a whole buffer, so the stream itself usually stands past the last
    // character used. The position has to be taken before pos_ and len_ are cleared.
    const LONG at = Tell();
    pos_ = len_ = 0;
    base_ = at;
    return mmioSeek(stream_, at, SEEK_SET) == at;
  }
  HMMIO Stream() const { return stream_; }
  // Leaves the next character that is not a blank (or the end) unread.
  void SkipSpace() {
    for (;;) {
      while (pos_ < len_ && (kClasses.of[buffer_[pos_]] & kSpace)) ++pos_;
      if (pos_ < len_ || !Fill()) return;
    }
  }

  // A number: up to 10 characters of "0123456789-+"; the character after
  // them is consumed.  Values past 32 bits saturate.
  bool ReadNumber(int32_t* out) {
    // When something other than a number comes next, it stays unread, so the caller can try
    // another kind of token or leave it to NextToken.
    SkipSpace();
    int c = Get();
    if (c < 0) return false;
    if (!IsNumberChar(c)) {
      Unget();
      return false;
    }
    // With the longest number and the character after it in the buffer,
    // the number is read in place.
    if (len_ - pos_ >= kBmfNumberMax) {
      const uint8_t* text = buffer_ + pos_ - 1;
      int n = 1;
      int32_t used = 0;
      while (n < kBmfNumberMax) {
        ++used;  // the character that ends the number is consumed
        if (!IsNumberChar(text[n])) break;
        ++n;
      }
      if (n == kBmfNumberMax) ++used;  // the character after the tenth
      pos_ += used;
      *out = Convert(text, n);
      return true;
    }
    // Close to the end of the buffer a Get may refill it and overwrite the number's start, so the
    // characters are collected in a copy. At the end of the stream there is no closing character
    // to consume.
    uint8_t text[kBmfNumberMax];
    int n = 0;
    text[n++] = static_cast<uint8_t>(c);
    while (n < kBmfNumberMax) {
      c = Get();
      if (c < 0) break;
      if (!IsNumberChar(c)) break;  // the character that ends the number is consumed
      text[n++] = static_cast<uint8_t>(c);
    }
    if (n == kBmfNumberMax) Get();  // the character after the tenth
    *out = Convert(text, n);
    return true;
  }

  // A quoted string into size bytes (zero-terminated); size 0 skips it.
  bool ReadString(char* buffer, int32_t size) {
    SkipSpace();
    int c = Get();
    // Without an opening quote only blanks have been used up. Callers rely on this to test for
    // optional names.
    if (c != '"') {
      if (c >= 0) Unget();
      return false;
    }
    int32_t n = 0;
    auto store = [&](int ch) {
      // Characters beyond the buffer are dropped but still read, so the stream ends up behind the
      // closing quote whatever the size. One byte is kept free for the zero.
      if (buffer && n < size - 1) buffer[n++] = static_cast<char>(ch);
    };
    for (;;) {
      c = Get();
      // The end of the stream closes a string as well, and what was read up to there counts as the
      // string.
      if (c < 0 || c == '"') break;
      if (c != '\\') {
        store(c);
        continue;
      }
      c = Get();
      if (c < 0) break;
      if (c == '\r' || c == '\n') {
        while ((c = Get()) == '\r' || c == '\n') {
        }
        if (c < 0 || c == '"') break;
        store(c);
      } else if (c == 'n' || c == 'N') {
        store('\n');
      } else {
        store(c);
      }
    }
    if (buffer && size > 0) buffer[n] = 0;
    return true;
  }

  // Hex block: flag 1 opens it ("<" must follow), flag 2 skips its rest
  // after the length is filled.  With run-length decoding every row is a
  // sequence of packets of 1- or 3-byte items.  True when the length was
  // filled; the buffer is zeroed first.
  bool ReadHexBlock(uint8_t* buffer, int32_t length, int flags, bool rle, bool items24) {
    // Zeroing comes first, so a block that is missing or too short leaves zeros instead of the
    // previous row's bytes.
    if (length > 0) memset(buffer, 0, static_cast<size_t>(length));
    if (flags & 1) {
      SkipSpace();
      const int c = Get();
      if (c != '<') {
        if (c >= 0) Unget();
        return false;
      }
    }
    int32_t out = 0;
    bool filled = length <= 0;
    if (!rle) {
      while (out < length) {
        const int b = HexByte();
        // HexByte leaves the ">" unread. Later rows of the same block therefore stop here at once
        // too and come out as zeros.
        if (b < 0) break;
        buffer[out++] = static_cast<uint8_t>(b);
      }
      filled = out >= length;
    } else {
      const int32_t item = items24 ? 3 : 1;
      while (out < length) {
        const int control = HexByte();
        if (control < 0) break;
        bool ended = false;
        if (control >= 0x80) {
          // Read as a signed byte: fe is -2 and gives 3 items, 80 is -128 and gives 129.
          const int32_t count = 1 - static_cast<int8_t>(control);
          uint8_t value[3] = {0, 0, 0};
          for (int32_t k = 0; k < item; ++k) {
            const int b = HexByte();
            if (b < 0) {
              ended = true;
              break;
            }
            value[k] = static_cast<uint8_t>(b);
          }
          if (ended) break;
          // A run stops at the end of the row and its remaining items are dropped, not carried
          // into the next row. The text client's padding run for 24-bit rows depends on this.
          for (int32_t r = 0; r < count && out < length; ++r)
            for (int32_t k = 0; k < item && out < length; ++k) buffer[out++] = value[k];
        } else {
          // A literal cut at the end of the row still has its bytes read.
          const int32_t count = (control + 1) * item;
          for (int32_t k = 0; k < count; ++k) {
            const int b = HexByte();
            if (b < 0) {
              ended = true;
              break;
            }
            if (out < length) buffer[out++] = static_cast<uint8_t>(b);
          }
          if (ended) break;
        }
      }
      filled = out >= length;
    }
    // Flag 2 closes the block: after a filled length its rest is skipped;
    // a block that ended early loses its ">" too, so that the next block
    // of the record is found.
    if (flags & 2) {
      if (filled) SkipPast('>');
      else if (Peek() == '>') Get();
    }
    return filled;
  }

  // Raw block: flag 1 reads "[" and the count; bytes are read up to the
  // length (the rest of the buffer is zero); flag 2 passes over what is
  // left and the "]" after it.
  bool ReadRawBlock(uint8_t* buffer, int32_t length, int flags) {
    if (flags & 1) {
      SkipSpace();
      const int c = Get();
      if (c != '[') {
        if (c >= 0) Unget();
        return false;
      }
      int32_t high = 0, low = 0;
      if (!ReadNumber(&high) || !ReadNumber(&low)) return false;
      // The block's size comes as two numbers of 16 bits: 1 and 4464 make 65536 + 4464 = 70000.
      // ReadNumber has consumed the single blank after the second one, so the next Get returns the
      // first data byte.
      const int64_t count = static_cast<int64_t>(high) * 65536 + (static_cast<uint32_t>(low) & 0xFFFF);
      rawLeft_ = count < 0 ? 0 : count;
    }
    if (buffer && length > 0) {
      memset(buffer, 0, static_cast<size_t>(length));
      int32_t n = 0;
      while (n < length && rawLeft_ > 0) {
        const int c = Get();
        if (c < 0) {
          // Nothing more can come, so later rows of this block skip the loop and stay zero.
          rawLeft_ = 0;
          break;
        }
        buffer[n++] = static_cast<uint8_t>(c);
        --rawLeft_;
      }
    }
    // What is left is passed over by count and not by looking for "]", because a data byte may
    // have that value.
    if (flags & 2) {
      while (rawLeft_ > 0 && Get() >= 0) --rawLeft_;
      rawLeft_ = 0;
      SkipPast(']');
    }
    return true;
  }

  // Only looks at the next character. The bracket stays for ReadRawBlock, which needs it to read
  // the count.
  bool IsRawBlockNext() {
    SkipSpace();
    return Peek() == '[';
  }

  // The next token: a keyword index, a group code, unknown or the end.
  int32_t NextToken() {
    for (;;) {
      SkipSpace();
      int c = Get();
      if (c < 0) return BMF_TOKEN_END;
      if (c == '@') {
        // With the longest keyword and the character after it in the
        // buffer, the keyword is read in place.
        if (len_ - pos_ >= kBmfKeywordMax) {
          const char* word = reinterpret_cast<const char*>(buffer_) + pos_ - 1;
          int32_t n = 1;
          while (n < kBmfKeywordMax && !(kClasses.of[static_cast<uint8_t>(word[n])] & kSpace)) ++n;
          // The blank that ends the keyword, or the character after the
          // longest one, is consumed.
          pos_ += n;
          return LookupKeyword(word, static_cast<size_t>(n));
        }
        // The copy is needed because a Get here may refill the buffer in the middle of the
        // keyword.
        char word[kBmfKeywordMax];
        size_t n = 0;
        word[n++] = '@';
        while (n < static_cast<size_t>(kBmfKeywordMax)) {
          c = Get();
          if (c < 0) break;
          if (IsSpace(c)) break;
          word[n++] = static_cast<char>(c);
        }
        if (n == static_cast<size_t>(kBmfKeywordMax)) Get();
        return LookupKeyword(word, n);
      }
      // Braces count as tokens only here, at the start of an item. Strings, blocks and comments
      // are skipped whole below, so a brace inside them is not seen.
      if (c == '{') return BMF_TOKEN_GROUP_OPEN;
      if (c == '}') return BMF_TOKEN_GROUP_CLOSE;
      // Not a token: skip it and go on.
      if (c == '<') {
        SkipPast('>');
      } else if (c == '[') {
        // A raw block is passed over by its count; a "[" without one is a
        // stray character.
        Unget();
        ReadRawBlock(nullptr, 0, 3);
      } else if (c == '"') {
        Unget();
        // Size 0 reads to the closing quote and stores nothing, so an "@" inside a leftover string
        // does not start a record.
        ReadString(nullptr, 0);
      } else if (c == '%') {
        while ((c = Get()) >= 0 && c != '\n' && c != '\r') {
        }
      } else if (IsNumberChar(c)) {
        while ((c = Get()) >= 0 && IsNumberChar(c)) {
        }
        // Unlike ReadNumber this gives back the character after the number, as it may begin the
        // next token: in "5@m" the keyword is still found.
        if (c >= 0) Unget();
      } else {
        // Other text is skipped up to the next blank, so an "@" in the middle of a word does not
        // start a keyword.
        while ((c = Get()) >= 0 && !IsSpace(c)) {
        }
      }
    }
  }

  // Skips to the "}" closing the current group.
  void SkipGroup() {
    // The caller has already consumed the opening brace, hence the 1. If the stream ends first,
    // the group counts as over and the next token is the end again.
    int depth = 1;
    while (depth > 0) {
      const int32_t token = NextToken();
      if (token == BMF_TOKEN_END) return;
      if (token == BMF_TOKEN_GROUP_OPEN) ++depth;
      if (token == BMF_TOKEN_GROUP_CLOSE) --depth;
    }
  }

 private:
  // The number's characters: a sign first, then digits up to anything
  // else.
  static int32_t Convert(const uint8_t* text, int length) {
    const uint8_t* p = text;
    const uint8_t* end = text + length;
    bool negative = false;
    // A sign counts only in front. The digits stop at a later one, so "12-5" gives 12, although
    // all four characters are consumed; a sign alone gives 0.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    // At most ten characters: the value fits in 64 bits before it is
    // saturated.
    static_assert(kBmfNumberMax < 19, "numbers fit in 64 bits");
    int64_t value = 0;
    while (p < end && *p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
    if (negative) value = -value;
    // Ten digits can exceed 32 bits: 9999999999 becomes 2147483647.
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
  }

  // Two hex digits, skipping any other character; -1 at ">" (left in the
  // stream) or the end.
  int HexByte() {
    int value = 0;
    for (int digits = 0; digits < 2;) {
      const int c = Get();
      if (c < 0) return -1;
      if (c == '>') {
        Unget();
        return -1;
      }
      const int v = HexValue(c);
      // Blanks and line breaks are skipped even between the two digits, so "4 f" is 0x4f. A single
      // digit before the ">" is lost, since -1 is returned for it.
      if (v < 0) continue;
      value = value * 16 + v;
      ++digits;
    }
    return value;
  }

  void SkipPast(int end) {
    int c;
    while ((c = Get()) >= 0 && c != end) {
    }
  }

  bool Fill() {
    // The old length has to be added before it is cleared, so that base_ stays the position of
    // buffer_[0]. At the end repeated calls add 0, and Tell keeps its value.
    base_ += len_;
    pos_ = 0;
    len_ = 0;
    const LONG n = mmioRead(stream_, reinterpret_cast<HPSTR>(buffer_), kBufferSize);
    // A read error looks like the end of the stream to all callers.
    if (n <= 0) return false;
    len_ = n;
    return true;
  }

  // Borrowed from the caller; the reader does not close it.
  HMMIO stream_;
  LONG base_ = 0;
  int32_t pos_ = 0;
  int32_t len_ = 0;
  // Raw bytes not yet read. It lives between calls because one raw block is read row by row.
  int64_t rawLeft_ = 0;
  uint8_t buffer_[kBufferSize];
};

bool IsPathRecord(int32_t token) {
  return token == BMF_TAG_CURVE || token == BMF_TAG_CURVE_CUSP || token == BMF_TAG_LINE ||
         token == BMF_TAG_LINE_CUSP || token == BMF_TAG_MOVE;
}

// Stops at the first missing number. The values before it are filled and their text is consumed;
// the values after it are left as they were.
bool ReadNumbers(Reader& r, int32_t* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!r.ReadNumber(&values[i])) return false;
  return true;
}

// What the record loop does after a record.
enum Flow { kGoOn, kStop, kEndDocument };

// Run takes tokens from the reader, and Handle reads each record's operands and calls the matching
// table entry. An entry's non-zero result is kept in result_ and travels up as kStop. Paths go out
// record by record, or are gathered in path_ when the table has a path entry.
class Parser {
 public:
  // The table is held by reference and must outlive the parser. Whether paths are gathered is
  // settled here once.
  Parser(HMMIO stream, const BmfCallbackTable* table, BmfUser user)
      : r_(stream), t_(*table), user_(user), pathMode_(table->path != nullptr) {}
  // Frees what an early stop leaves behind, such as the row buffer when a row entry ends the read
  // in the middle of an image.
  ~Parser() {
    BmfPathFree(&path_);
    if (pattern_) GlobalFree(pattern_);
    free(rowBuffer_);
  }

  uint16_t Run(BmfProgressProc progress, LONG size) {
    int32_t lastPercent = -1;
    // The position at which the percentage next changes: the reader only
    // goes forward, so one comparison per record finds it.
    int64_t nextChange = 0;
    for (;;) {
      int32_t token = r_.NextToken();
      if (token == BMF_TOKEN_END) break;
      // The first path record of the read is taken as a move, so a path has a start point. A curve
      // in this place supplies only its first two numbers, and NextToken skips the other four.
      if (firstPath_ && IsPathRecord(token)) {
        token = BMF_TAG_MOVE;
        firstPath_ = false;
      }
      const Flow flow = Handle(token);
      if (flow == kStop) return result_;
      if (flow == kEndDocument) break;
      if (progress && size > 0 && r_.Tell() >= nextChange) {
        // With a size of 1000 and position 250 this is 25, and the next change is at (26 * 1000 +
        // 99) / 100 = 260, the first position that gives 26.
        const int32_t percent = static_cast<int32_t>(static_cast<int64_t>(r_.Tell()) * 100 / size);
        // The first position whose percentage is past this one.
        nextChange = ((static_cast<int64_t>(percent) + 1) * size + 99) / 100;
        if (percent != lastPercent) {
          lastPercent = percent;
          // A progress procedure that returns 0 ends the read with BMF_NOTHING_DRAWN, even when
          // records have already been drawn.
          if (progress(kBmfProgressCode, &percent) == 0) return BMF_NOTHING_DRAWN;
        }
      }
    }
    return BMF_OK;
  }

  LONG Remaining(LONG size) const { return size > r_.Tell() ? size - r_.Tell() : 0; }
  // Set by BmfParse before Run and used only to judge whether a bitmap's size is plausible. The
  // test is left out when it is not positive.
  LONG streamSize_ = 0;

 private:
  // An entry's result: non-zero stops the read.
  Flow Call(uint16_t result) {
    if (result == 0) return kGoOn;
    result_ = result;
    return kStop;
  }
  Flow Fail(uint16_t result) {
    result_ = result;
    return kStop;
  }
  // A record counts as drawn only when the table has an entry for it. The pointer is compared with
  // null and not called.
  void Drew(const void* entry) {
    if (entry) g_drew = true;
  }

  // A record with missing operands is mostly dropped and the loop goes on, with NextToken passing
  // over what remains of it. Layers, pens, text characters, vector fills and the stops of a
  // fountain end the read with BMF_E_FORMAT instead. Entries that are null are skipped after their
  // operands have been read.
  Flow Handle(int32_t token) {
    int32_t v[16];
    switch (token) {
      case BMF_TAG_FILL_OVER:
      case BMF_TAG_MAPPING:
      case BMF_TAG_MITER:
      case BMF_TAG_JOIN:
      case BMF_TAG_CAP:
      case BMF_TAG_CLIP_RESERVED:
      case BMF_TAG_WIDTH: {
        if (!r_.ReadNumber(&v[0])) return kGoOn;
        BmfValueProc entry = token == BMF_TAG_FILL_OVER   ? t_.fillOver
                             : token == BMF_TAG_MAPPING   ? t_.mapping
                             : token == BMF_TAG_MITER     ? t_.miter
                             : token == BMF_TAG_JOIN      ? t_.join
                             : token == BMF_TAG_CAP       ? t_.cap
                             : token == BMF_TAG_WIDTH     ? t_.width
                                                          : t_.clipReserved;
        if (token == BMF_TAG_WIDTH && v[0] < kBmfMinWidth) v[0] = kBmfMinWidth;
        return entry ? Call(entry(v[0], user_)) : kGoOn;
      }
      case BMF_TAG_NO_FILL:
        return t_.noFill ? Call(t_.noFill(user_)) : kGoOn;
      case BMF_TAG_NO_OUTLINE:
        return t_.noOutline ? Call(t_.noOutline(user_)) : kGoOn;
      case BMF_TAG_GROUP:
        return t_.group ? Call(t_.group(user_)) : kGoOn;
      case BMF_TAG_GROUP_END:
        return t_.groupEnd ? Call(t_.groupEnd(user_)) : kGoOn;
      case BMF_TAG_END_OF_CLIP:
        return t_.endOfClip ? Call(t_.endOfClip(user_)) : kGoOn;
      case BMF_TAG_UNIFORM_FILL:
      case BMF_TAG_OUTLINE: {
        if (!ReadNumbers(r_, v, 4)) return kGoOn;
        char name[kBmfInkNameSize];
        const char* ink = nullptr;
        int32_t tint = 0;
        // The name is optional. Without one the entry gets a null ink and tint 0; with a name but
        // no number after it the tint is 100. The name lives on the stack, so an entry must copy
        // it to keep it.
        if (r_.ReadString(name, sizeof name)) {
          ink = name;
          if (!r_.ReadNumber(&tint)) tint = 100;
        }
        BmfColourProc entry = token == BMF_TAG_OUTLINE ? t_.outline : t_.uniformFill;
        return entry ? Call(entry(v[0], v[1], v[2], v[3], ink, tint, user_)) : kGoOn;
      }
      case BMF_TAG_MONO_FILL:
        return MonoFill();
      case BMF_TAG_DASHES: {
        int32_t count = 0;
        if (!r_.ReadNumber(&count) || count < 0) return kGoOn;
        // Surplus dashes stay in the stream and are skipped as stray numbers by the next
        // NextToken.
        if (count > kBmfMaxDashes) count = kBmfMaxDashes;
        int32_t dashes[kBmfMaxDashes];
        if (!ReadNumbers(r_, dashes, count)) return kGoOn;
        return t_.dashes ? Call(t_.dashes(count, dashes, user_)) : kGoOn;
      }
      case BMF_TAG_CLIP:
        if (!ReadNumbers(r_, v, 4)) return kGoOn;
        return t_.clip ? Call(t_.clip(v[0], v[1], v[2], v[3], user_)) : kGoOn;
      case BMF_TAG_RECT:
        if (!ReadNumbers(r_, v, 6)) return kGoOn;
        if (!t_.rectangle) return kGoOn;
        Drew(reinterpret_cast<void*>(t_.rectangle));
        return Call(t_.rectangle(v[0], v[1], v[2], v[3], v[4], v[5], user_));
      case BMF_TAG_ELLIPSE:
        if (!ReadNumbers(r_, v, 8)) return kGoOn;
        if (!t_.ellipse) return kGoOn;
        Drew(reinterpret_cast<void*>(t_.ellipse));
        return Call(t_.ellipse(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], user_));
      case BMF_TAG_CURVE:
      case BMF_TAG_CURVE_CUSP:
      case BMF_TAG_LINE:
      case BMF_TAG_LINE_CUSP:
      case BMF_TAG_MOVE:
        return PathRecord(token);
      case BMF_TAG_CLOSE:
        if (pathMode_) {
          const uint16_t result = BmfPathClose(&path_);
          return result ? Fail(result) : kGoOn;
        }
        return t_.close ? Call(t_.close(user_)) : kGoOn;
      case BMF_TAG_PAINT:
        if (pathMode_) {
          g_drew = true;
          // The entry gets the accumulator's own arrays, which the next path overwrites, so it
          // must copy what it keeps. An empty path is handed over too, with a count of 0.
          const uint16_t result = t_.path(path_.points, path_.nodes, path_.count, user_);
          // Only the count is reset; the memory is used again for the next path.
          path_.count = 0;
          return Call(result);
        }
        return t_.paint ? Call(t_.paint(user_)) : kGoOn;
      case BMF_TAG_BITMAP1:
      case BMF_TAG_BITMAP8:
      case BMF_TAG_BITMAP24:
        return Bitmap(token);
      case BMF_TAG_FONT: {
        char face[kBmfFaceNameSize];
        if (!r_.ReadString(face, sizeof face) || !ReadNumbers(r_, v, 3)) return kGoOn;
        return t_.font ? Call(t_.font(face, v[0], v[1], v[2], user_)) : kGoOn;
      }
      case BMF_TAG_TEXT: {
        char text[kBmfTextSize];
        if (!ReadNumbers(r_, v, 8) || !r_.ReadString(text, sizeof text)) return kGoOn;
        if (!t_.text) return kGoOn;
        Drew(reinterpret_cast<void*>(t_.text));
        return Call(t_.text(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], text, user_));
      }
      case BMF_TAG_TEXT_BOX: {
        char text[kBmfTextSize];
        if (!ReadNumbers(r_, v, 8)) return kGoOn;
        POINT corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = POINT{v[2 * i], v[2 * i + 1]};
        // The corners are tested before the text is read. When they are refused, the string stays
        // in the stream and NextToken skips it.
        if (!BmfCheckTextBox(corners)) return kGoOn;
        if (!r_.ReadString(text, sizeof text)) return kGoOn;
        if (!t_.textBox) return kGoOn;
        Drew(reinterpret_cast<void*>(t_.textBox));
        return Call(t_.textBox(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], text, user_));
      }
      case BMF_TAG_CHAR:
        if (!ReadNumbers(r_, v, 5)) return kGoOn;
        if (!t_.character) return kGoOn;
        Drew(reinterpret_cast<void*>(t_.character));
        return Call(t_.character(v[0], v[1], v[2], v[3], v[4], user_));
      case BMF_TAG_FOUNTAIN:
        return Fountain();
      case BMF_TAG_LAYER: {
        char name[kBmfLayerNameSize];
        if (!r_.ReadString(name, sizeof name)) return Fail(BMF_E_FORMAT);
        return t_.layer ? Call(t_.layer(name, user_)) : kGoOn;
      }
      case BMF_TAG_PEN:
        if (!ReadNumbers(r_, v, 2)) return Fail(BMF_E_FORMAT);
        return t_.pen ? Call(t_.pen(v[0], v[1], user_)) : kGoOn;
      case BMF_TAG_TEXT_CHARS:
        return TextChars();
      case BMF_TAG_VECTOR_FILL: {
        if (!ReadNumbers(r_, v, 10)) return Fail(BMF_E_FORMAT);
        if (r_.NextToken() != BMF_TOKEN_GROUP_OPEN) return Fail(BMF_E_FORMAT);
        if (t_.vectorFill) {
          // Counts the open group, so that its closing brace leads to vectorFillEnd and does not
          // end the document. The records inside go through the normal loop.
          ++nesting_;
          return Call(t_.vectorFill(v, user_));
        }
        // With no entry for vector fills the whole group is passed over, or its records would be
        // drawn as part of the page. A uniform fill takes its place.
        r_.SkipGroup();
        return t_.uniformFill ? Call(t_.uniformFill(0, 0, 0, 128, nullptr, 0, user_)) : kGoOn;
      }
      case BMF_TAG_TEXT_BEGIN:
        if (!ReadNumbers(r_, v, 4)) return kGoOn;
        if (t_.textBegin) t_.textBegin(v[0], v[1], v[2], v[3], user_);
        return kGoOn;
      case BMF_TAG_TEXT_END:
        if (t_.textEnd) t_.textEnd(user_);
        return kGoOn;
      case BMF_TOKEN_GROUP_CLOSE:
        // Only vector fills raise nesting_. A closing brace outside them ends the document,
        // including one that matches a brace before the header.
        if (nesting_ == 0) return kEndDocument;
        --nesting_;
        return t_.vectorFillEnd ? Call(t_.vectorFillEnd(user_)) : kGoOn;
      default:
        return kGoOn;
    }
  }

  Flow PathRecord(int32_t token) {
    int32_t v[6];
    const bool curve = token == BMF_TAG_CURVE || token == BMF_TAG_CURVE_CUSP;
    if (!ReadNumbers(r_, v, curve ? 6 : 2)) return kGoOn;
    if (token != BMF_TAG_MOVE) {
      if (curve) Drew(reinterpret_cast<void*>(t_.curve));
      else Drew(reinterpret_cast<void*>(t_.line));
    }
    if (pathMode_) {
      POINT points[3];
      // A line or a move has one point, which is repeated so that no element stays unset.
      // BmfPathAdd uses only the first for them.
      for (int i = 0; i < 3; ++i) points[i] = POINT{curve ? v[2 * i] : v[0], curve ? v[2 * i + 1] : v[1]};
      const uint16_t result = BmfPathAdd(&path_, points, token);
      return result ? Fail(result) : kGoOn;
    }
    const int32_t cusp = token == BMF_TAG_CURVE_CUSP || token == BMF_TAG_LINE_CUSP;
    if (curve) return t_.curve ? Call(t_.curve(v[0], v[1], v[2], v[3], v[4], v[5], cusp, user_)) : kGoOn;
    if (token == BMF_TAG_MOVE) return t_.move ? Call(t_.move(v[0], v[1], user_)) : kGoOn;
    return t_.line ? Call(t_.line(v[0], v[1], cusp, user_)) : kGoOn;
  }

  Flow MonoFill() {
    int32_t v[16];
    if (!ReadNumbers(r_, v, 16)) return kGoOn;
    const int32_t width = v[14];
    const int32_t height = v[15];
    if (width <= 0 || height <= 0) return kGoOn;  // negative sizes would pass the size test
    // Worked out in 64 bits before the limit test: 33 x 2 pixels give 64 / 32 * 2 * 4 = 16 bytes.
    const int64_t bytes = (static_cast<int64_t>(width) + 31) / 32 * height * 4;
    if (bytes >= kBmfMaxPatternBytes) return kGoOn;
    // The block stays valid after the entry returns, until the next pattern or the parser's end,
    // and the parser frees it. An entry must not free it.
    if (pattern_) GlobalFree(pattern_);
    pattern_ = GlobalAlloc(GHND, static_cast<SIZE_T>(bytes));
    if (pattern_) {
      if (auto* bits = static_cast<uint8_t*>(GlobalLock(pattern_))) {
        r_.ReadHexBlock(bits, static_cast<int32_t>(bytes), 3, false, false);
        GlobalUnlock(pattern_);
      }
    }
    // If the memory could not be had, the entry is still called, with a null handle.
    return t_.monoFill ? Call(t_.monoFill(v, pattern_, user_)) : kGoOn;
  }

  Flow Bitmap(int32_t token) {
    int32_t v[7];
    if (!ReadNumbers(r_, v, 7)) return kGoOn;
    const int32_t bits = token == BMF_TAG_BITMAP1 ? 1 : token == BMF_TAG_BITMAP8 ? 8 : 24;
    const int32_t width = v[4];
    const int32_t height = v[5];
    if (width <= 0 || height <= 0) return kGoOn;
    const int64_t rowLength = BmfRowLength(width, bits);
    if (rowLength > 65535LL * 4) return kGoOn;
    const int64_t total = rowLength * height;
    // Keeps the whole image, and with it the row length, within 32 bits.
    if (total > INT32_MAX) return kGoOn;
    // The image's bytes must be within what the rest of the stream can
    // describe: a run packet gives at most 48 bytes per character of text.
    if (streamSize_ > 0 && total > static_cast<int64_t>(Remaining(streamSize_)) * 48 + 65536) return kGoOn;
    uint8_t palette[kBmfPaletteBytes];
    memset(palette, 0, sizeof palette);
    if (bits == 8) r_.ReadHexBlock(palette, kBmfPaletteBytes, 3, false, false);
    if (t_.bitmap) {
      g_drew = true;
      const uint16_t result = t_.bitmap(bits, v[0], v[1], v[2], v[3], width, height, v[6], palette, user_);
      if (result) return Fail(result);
    }
    // Without a row entry the rows stay in the stream, and NextToken skips them as one hex or raw
    // block.
    if (!t_.row) return kGoOn;
    const bool raw = r_.IsRawBlockNext();
    if (t_.rowsBegin) {
      // Rows are decoded here, so the entries are told the plain form whatever the stream holds.
      // Only the bitmap entry learns the stored encoding, from v[6].
      const uint16_t result = t_.rowsBegin(BMF_ROWS_PLAIN, user_);
      if (result) return Fail(result);
    }
    const int32_t length = static_cast<int32_t>(rowLength);
    free(rowBuffer_);
    rowBuffer_ = static_cast<uint8_t*>(malloc(static_cast<size_t>(length)));
    if (!rowBuffer_) return Fail(BMF_E_READ_MEMORY);
    for (int32_t row = 0; row < height; ++row) {
      // The first row opens the block and the last one closes it; an image of one row gets both
      // flags, 3.
      const int flags = (row == 0 ? 1 : 0) | (row == height - 1 ? 2 : 0);
      if (raw) r_.ReadRawBlock(rowBuffer_, length, flags);
      else r_.ReadHexBlock(rowBuffer_, length, flags, v[6] != 0, bits == 24);
      // The same buffer serves every row, so an entry that keeps a row must copy it.
      const uint16_t result = t_.row(BMF_ROWS_PLAIN, rowBuffer_, length, user_);
      if (result) return Fail(result);
    }
    free(rowBuffer_);
    rowBuffer_ = nullptr;
    if (t_.rowsEnd) t_.rowsEnd(BMF_ROWS_PLAIN, user_);
    return kGoOn;
  }

  Flow Fountain() {
    int32_t v[8];
    if (!ReadNumbers(r_, v, 8)) return kGoOn;
    const int32_t count = v[7];
    if (count < 0 || count > kBmfMaxStops) return kGoOn;
    BmfFountainStop stops[kBmfMaxStops];
    // Stops without a name keep an empty ink and tint 0 because of this.
    memset(stops, 0, sizeof stops);
    for (int32_t i = 0; i < count; ++i) {
      int32_t s[5];
      if (!ReadNumbers(r_, s, 5)) return Fail(BMF_E_FORMAT);
      stops[i].c = s[0];
      stops[i].m = s[1];
      stops[i].y = s[2];
      stops[i].k = s[3];
      stops[i].position = s[4];
    }
    // Named stops: after all the numbers, a name and a tint per stop for as
    // many stops as have one.
    for (int32_t i = 0; i < count; ++i) {
      // The first stop without a string ends the names. An unnamed stop ahead of a named one
      // therefore needs an empty string in the stream.
      if (!r_.ReadString(stops[i].ink, kBmfInkNameSize)) break;
      if (!r_.ReadNumber(&stops[i].tint)) stops[i].tint = 100;
    }
    return t_.fountain ? Call(t_.fountain(v[0], v[1], v[2], v[3], v[4], v[5], v[6], count, stops, user_)) : kGoOn;
  }

  Flow TextChars() {
    int32_t size = 0;
    char text[kBmfTextSize];
    if (!r_.ReadNumber(&size) || !r_.ReadString(text, sizeof text)) return Fail(BMF_E_FORMAT);
    // The number of angles and positions is not in the record; it follows from the string as
    // stored. That is at most kBmfTextSize - 1 characters, so both arrays are large enough.
    const int32_t count = static_cast<int32_t>(strlen(text));
    int32_t angles[kBmfTextSize];
    POINT positions[kBmfTextSize];
    for (int32_t i = 0; i < count; ++i)
      if (!r_.ReadNumber(&angles[i])) return Fail(BMF_E_FORMAT);
    for (int32_t i = 0; i < count; ++i)
      if (!r_.ReadNumber(&positions[i].x) || !r_.ReadNumber(&positions[i].y)) return Fail(BMF_E_FORMAT);
    if (!t_.textChars) return kGoOn;
    g_drew = true;
    return Call(t_.textChars(size, 0, 0, 0, 0, text, angles, positions, user_));
  }

  Reader r_;
  const BmfCallbackTable& t_;
  BmfUser user_;
  bool pathMode_;
  bool firstPath_ = true;
  int32_t nesting_ = 0;
  // Holds a meaningful value only after a record has returned kStop.
  uint16_t result_ = 0;
  BmfPathAccumulator path_{};
  HGLOBAL pattern_ = nullptr;
  uint8_t* rowBuffer_ = nullptr;
};

bool SeekTo(HMMIO stream, LONG position) { return mmioSeek(stream, position, SEEK_SET) == position; }

}  // namespace

// Refuses a box when two neighbouring corners coincide, taking 0-1, 2-3, 0-2 and 1-3 as the sides.
// The pairs 0-3 and 1-2 are not compared.
bool BmfCheckTextBox(const POINT* p) {
  auto same = [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; };
  return !same(p[0], p[1]) && !same(p[2], p[3]) && !same(p[0], p[2]) && !same(p[1], p[3]);
}

namespace {

bool GrowPath(BmfPathAccumulator* path) {
  const int32_t capacity = path->capacity + 200;
  const SIZE_T pointBytes = static_cast<SIZE_T>(capacity) * 8;
  if (!path->pointsBlock) {
    HGLOBAL points = GlobalAlloc(GHND, pointBytes);
    HGLOBAL nodes = GlobalAlloc(GHND, static_cast<SIZE_T>(capacity));
    void* p = points ? GlobalLock(points) : nullptr;
    void* n = nodes ? GlobalLock(nodes) : nullptr;
    // Both blocks or neither: after a half success the one that was obtained is freed and the path
    // stays unchanged.
    if (!p || !n) {
      if (points) GlobalFree(points);
      if (nodes) GlobalFree(nodes);
      return false;
    }
    path->pointsBlock = points;
    path->nodesBlock = nodes;
    path->points = static_cast<POINT*>(p);
    path->nodes = static_cast<uint8_t*>(n);
    path->capacity = capacity;
    return true;
  }
  // A failed growth keeps the old blocks with their nodes; a points block
  // that grew while the node block could not is simply larger than needed.
  HGLOBAL points = GlobalReAlloc(path->pointsBlock, pointBytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (points) path->pointsBlock = points;
  HGLOBAL nodes =
      points ? GlobalReAlloc(path->nodesBlock, static_cast<SIZE_T>(capacity), GMEM_MOVEABLE | GMEM_ZEROINIT) : nullptr;
  if (nodes) path->nodesBlock = nodes;
  GlobalUnlock(path->pointsBlock);
  GlobalUnlock(path->nodesBlock);
  // Growing may move a block, so the old pointers are replaced even when one of the two could not
  // grow. The capacity rises only if both did.
  path->points = static_cast<POINT*>(GlobalLock(path->pointsBlock));
  path->nodes = static_cast<uint8_t*>(GlobalLock(path->nodesBlock));
  if (!points || !nodes) return false;
  path->capacity = capacity;
  return true;
}

}  // namespace

uint16_t BmfPathAdd(BmfPathAccumulator* path, const POINT* points, int32_t code) {
  // Asks for three free places for every record, the most one can add, so the cases below need no
  // test of their own.
  if (path->capacity - path->count < 3 && !GrowPath(path)) return BMF_E_READ_MEMORY;
  switch (code) {
    case BMF_TAG_CURVE:
    case BMF_TAG_CURVE_CUSP:
      path->points[path->count] = points[0];
      path->nodes[path->count++] = BMF_NODE_CONTROL;
      path->points[path->count] = points[1];
      path->nodes[path->count++] = BMF_NODE_CONTROL;
      path->points[path->count] = points[2];
      path->nodes[path->count++] =
          static_cast<uint8_t>(BMF_NODE_CURVE | (code == BMF_TAG_CURVE ? BMF_NODE_SMOOTH : 0));
      break;
    case BMF_TAG_LINE:
    case BMF_TAG_LINE_CUSP:
      path->points[path->count] = points[0];
      path->nodes[path->count++] =
          static_cast<uint8_t>(BMF_NODE_LINE | (code == BMF_TAG_LINE ? BMF_NODE_SMOOTH : 0));
      break;
    default:
      path->points[path->count] = points[0];
      path->nodes[path->count++] = BMF_NODE_MOVE;
      break;
  }
  return BMF_OK;
}

uint16_t BmfPathClose(BmfPathAccumulator* path) {
  int32_t start = path->count - 1;
  while (start >= 0 && path->nodes[start] >= 0x40) --start;
  // Needs at least two nodes after the start. A move and one line stay open, while a move and one
  // curve, which adds three nodes, can be closed.
  if (start < 0 || path->count - start - 1 < 2) return BMF_OK;
  // A copy and not a pointer, because BmfPathAdd may grow the path and move the points.
  const POINT first = path->points[start];
  const POINT last = path->points[path->count - 1];
  if (first.x != last.x || first.y != last.y) {
    const uint16_t result = BmfPathAdd(path, &first, BMF_TAG_LINE_CUSP);
    if (result) return result;
  }
  path->nodes[start] = static_cast<uint8_t>((path->nodes[start] | BMF_NODE_CLOSE) & ~BMF_NODE_FLAG);
  // The count is read again here, since the closing line may have added a node. Start and end both
  // carry the close mark.
  path->nodes[path->count - 1] |= BMF_NODE_CLOSE;
  return BMF_OK;
}

void BmfPathFree(BmfPathAccumulator* path) {
  if (path->pointsBlock) GlobalFree(path->pointsBlock);
  if (path->nodesBlock) GlobalFree(path->nodesBlock);
  *path = BmfPathAccumulator{};
}

bool BmfParseDrew() { return g_drew; }

uint16_t BmfParse(HMMIO stream, const BmfCallbackTable* table, BmfProgressProc progress, LONG size,
                  BmfUser user) {
  if (!stream || !table) return BMF_E_FORMAT;
  const LONG start = mmioSeek(stream, 0, SEEK_CUR);
  uint16_t result;
  {
    Parser parser(stream, table, user);
    // With no size given, the stream's end is measured for the bitmap test, and the next line
    // moves the stream back. This comes after the parser has noted its position and before it
    // reads. Run still gets the size as passed, so there is no progress without one.
    parser.streamSize_ = size > 0 ? size : mmioSeek(stream, 0, SEEK_END);
    if (size <= 0) SeekTo(stream, start);
    result = parser.Run(progress, size);
  }
  // The stream goes back to where the read began after failures too. If that does not work,
  // BMF_E_STREAM replaces the earlier result.
  if (mmioFlush(stream, 0) != 0 || start < 0 || !SeekTo(stream, start)) result = BMF_E_STREAM;
  return result;
}

uint16_t BmfReadHeader(BmfHeaderProc header, HMMIO stream, BmfUser user) {
  Reader r(stream);
  int32_t token;
  do {
    token = r.NextToken();
  } while (token == BMF_TOKEN_GROUP_OPEN);
  if (token != BMF_TAG_HEADER) return BMF_E_FORMAT;
  int32_t v[5];
  if (!ReadNumbers(r, v, 5)) return BMF_E_FORMAT;
  // The reader has read past the header into its buffer. The stream has to be set right behind the
  // header, because the bounds pass and the later BmfParse start at the stream's own position.
  if (!r.Sync()) return BMF_E_STREAM;
  int32_t extent[4] = {v[1], v[2], v[3], v[4]};
  // An extent whose first and third numbers are equal has no width, so the real one is taken from
  // the records. Without a header entry nobody needs it and the pass is saved.
  if (extent[0] == extent[2]) {
    if (!header) return BMF_OK;
    RECT box{};
    if (BmfBoundsPass(stream, &box) != 0) return BMF_E_FORMAT;
    extent[0] = box.left;
    extent[1] = box.bottom;
    extent[2] = box.right;
    extent[3] = box.top;
  }
  if (!header) return BMF_OK;
  return header(v[0], extent, user);
}

uint16_t BmfReadFile(HMMIO stream, const BmfCallbackTable* table, BmfProgressProc progress, BmfUser user) {
  if (!stream || !table) return BMF_E_FORMAT;
  if (mmioFlush(stream, 0) != 0) return BMF_E_STREAM;
  const LONG start = mmioSeek(stream, 0, SEEK_CUR);
  if (start < 0) return BMF_E_STREAM;
  const LONG size = mmioSeek(stream, 0, SEEK_END);
  if (size < 0 || !SeekTo(stream, start)) return BMF_E_STREAM;
  uint16_t result = BmfReadHeader(table->header, stream, user);
  if (result == 0) {
    // Cleared only after the header, so that just the records of the main read decide the result
    // below.
    g_drew = false;
    result = BmfParse(stream, table, progress, size, user);
    // An error is reported as it is; only a read without errors that drew nothing becomes
    // BMF_NOTHING_DRAWN.
    if (result == 0 && !g_drew) result = BMF_NOTHING_DRAWN;
  }
  // BmfParse has put the stream back behind the header; this returns it to the position the caller
  // had.
  if (mmioFlush(stream, 0) != 0 || !SeekTo(stream, start)) result = BMF_E_STREAM;
  return result;
}
