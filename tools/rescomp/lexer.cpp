/*
 * Splits one line of source text into tokens and appends words, double words and 16-bit text to a
 * byte vector. Tokenize goes through the line once from left to right and hands quoted parts to
 * ReadLiteral, which moves the position past the closing quote. Both return a fault as a message
 * without path or line, which the caller adds; an empty string means success. The Put functions
 * write the low byte first, and nothing is kept between calls.
 */
#include "tools/rescomp/lexer.h"

#include <cstdio>

#include "platform/base/codepage.h"

namespace rescomp {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

// On a fault *pos stays where it was, but `out` may already hold the bytes read before it, so the
// caller must discard them.
std::string ReadLiteral(const std::string& line, size_t* pos, std::vector<uint8_t>* out) {
  size_t i = *pos + 1;
  while (true) {
    if (i >= line.size()) return "unterminated text";
    unsigned char c = (unsigned char)line[i];
    if (c == '"') break;
    if (c >= 0x80) return "character 0x" + Hex2(c) + " outside ASCII: write it as \\x" + Hex2(c);
    if (c < 0x20 || c == 0x7F) return "control character in a text: write it as an escape";
    if (c != '\\') {
      out->push_back(c);
      ++i;
      continue;
    }
    if (++i >= line.size()) return "unterminated text";
    char e = line[i++];
    unsigned value = 0;
    switch (e) {
      case 'n': value = '\n'; break;
      case 'r': value = '\r'; break;
      case 't': value = '\t'; break;
      case 'a': value = '\a'; break;
      case 'b': value = '\b'; break;
      case 'f': value = '\f'; break;
      case 'v': value = '\v'; break;
      case '\\': value = '\\'; break;
      case '"': value = '"'; break;
      case '\'': value = '\''; break;
      case '?': value = '?'; break;
      case 'x': {
        int digits = 0;
        // Takes at most two digits, unlike C++: \x41B is the byte 0x41 followed by the letter B.
        while (digits < 2 && i < line.size() && HexValue(line[i]) >= 0) {
          value = value * 16 + (unsigned)HexValue(line[i++]);
          ++digits;
        }
        if (digits == 0) return "\\x needs one or two hex digits";
        break;
      }
      default:
        // Up to three octal digits: \101 gives 65, while \400 would be 256 and is refused.
        if (e >= '0' && e <= '7') {
          value = (unsigned)(e - '0');
          for (int digits = 1; digits < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++digits)
            value = value * 8 + (unsigned)(line[i++] - '0');
          if (value > 0xFF) return "octal escape above \\377";
          break;
        }
        return std::string("unknown escape \\") + e;
    }
    // Catches \0 and \x00 alike. PutWide ends a text with a zero character, so one inside would
    // look like its end.
    if (value == 0) return "a text cannot hold a NUL character";
    out->push_back((uint8_t)value);
  }
  *pos = i + 1;
  return std::string();
}

namespace {

bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A blank or comment line succeeds with no tokens. After a fault the vector still holds the tokens
// before it.
std::string Tokenize(const std::string& line, std::vector<Token>* tokens) {
  tokens->clear();
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') return std::string();
    char c = line[i];
    Token t;
    size_t start = i;
    if (IsWordStart(c)) {
      while (i < line.size() && IsWordChar(line[i])) ++i;
      t.kind = Token::Word;
      t.word = line.substr(start, i - start);
    } else if (IsDigit(c) || (c == '-' && i + 1 < line.size() && IsDigit(line[i + 1]))) {
      bool negative = c == '-';
      if (negative) ++i;
      // The sign is already skipped, so -0x10 is read as -16.
      bool hex = line.compare(i, 2, "0x") == 0 || line.compare(i, 2, "0X") == 0;
      if (hex) i += 2;
      size_t digits = i;
      uint64_t value = 0;
      bool overflow = false;
      while (i < line.size() && (hex ? HexValue(line[i]) >= 0 : IsDigit(line[i]))) {
        value = value * (hex ? 16 : 10) + (uint64_t)HexValue(line[i]);
        // Holding the value at 2^32 keeps a long run of digits from wrapping the 64-bit value back
        // into range.
        if (value > 0xFFFFFFFFull) overflow = true, value = 0xFFFFFFFFull + 1;
        ++i;
      }
      std::string spelling = line.substr(start, i - start);
      // Refuses "0x" without digits and a number that runs into a word; for 12ab the message shows
      // 12a, up to the first wrong character.
      if (i == digits || (i < line.size() && IsWordChar(line[i])))
        return "malformed number " + line.substr(start, i - start + 1);
      if (overflow) return "number " + spelling + " is out of range";
      t.kind = Token::Number;
      t.number = negative ? -(int64_t)value : (int64_t)value;
      t.spelling = spelling;
    } else if (c == '"') {
      t.kind = Token::Text;
      while (true) {
        std::string fault = ReadLiteral(line, &i, &t.bytes);
        if (!fault.empty()) return fault;
        // Adjacent literals are joined, blanks between them allowed.
        size_t j = i;
        while (j < line.size() && IsSpace(line[j])) ++j;
        // The position moves on only when another literal follows, so the spelling does not take
        // in trailing blanks.
        if (j >= line.size() || line[j] != '"') break;
        i = j;
      }
      t.spelling = line.substr(start, i - start);
    } else if (c == '|' || c == '~' || c == '@') {
      t.kind = Token::Mark;
      t.word = std::string(1, c);
      ++i;
    } else {
      if ((unsigned char)c >= 0x80) return "character 0x" + Hex2((unsigned char)c) + " outside ASCII";
      return std::string("unexpected '") + c + "'";
    }
    // Words and marks get their spelling here; numbers and texts have set it already.
    if (t.spelling.empty()) t.spelling = line.substr(start, i - start);
    tokens->push_back(std::move(t));
  }
}

uint16_t WideOf(uint8_t c) { return uint16_t(CodePageToUnicode(c)); }

// Bits above the low 16 are dropped without notice, so callers must keep the value in range.
void PutWord(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back((uint8_t)(v & 0xFF));
  out->push_back((uint8_t)((v >> 8) & 0xFF));
}

void PutDword(std::vector<uint8_t>* out, uint32_t v) {
  PutWord(out, v & 0xFFFF);
  PutWord(out, v >> 16);
}

// "Hi" becomes 48 00 69 00 00 00.
void PutWide(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
  for (uint8_t c : bytes) PutWord(out, WideOf(c));
  PutWord(out, 0);
}

// Pads by the length of the whole vector, so the alignment holds relative to its first byte: 5
// bytes grow to 8, and 8 stay 8.
void AlignTo4(std::vector<uint8_t>* out) {
  while (out->size() % 4) out->push_back(0);
}

}  // namespace rescomp
