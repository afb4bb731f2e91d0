// Pieces shared by the compiler's source readers: quoted literals, numbers,
// the tokens of a line and the 8-bit to 16-bit character conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

bool IsSpace(char c);
int HexValue(char c);
std::string Hex2(unsigned v);

// Reads one quoted literal starting at line[*pos] == '"', appending its
// bytes and leaving *pos after the closing quote.  Returns an empty string
// on success, else the fault.
std::string ReadLiteral(const std::string& line, size_t* pos, std::vector<uint8_t>* out);

// One token of a line of a block source.
struct Token {
  enum Kind { Word, Number, Text, Mark } kind = Word;
  std::string word;            // Word: the name; Mark: the character ('|', '~', '@', '-')
  int64_t number = 0;          // Number: the value (a leading '-' makes it negative)
  std::vector<uint8_t> bytes;  // Text: the bytes of the literal (adjacent literals joined)
  std::string spelling;        // as written, for messages
};

// Splits a line into tokens; '#' outside a text starts a comment.  Returns
// an empty string, or the first fault of the line.
std::string Tokenize(const std::string& line, std::vector<Token>* tokens);

// The 16-bit character of a byte of the program's 8-bit (Western) code
// page.
uint16_t WideOf(uint8_t c);
// Appends the bytes as 16-bit little-endian characters and a terminating
// zero character.
void PutWide(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes);
void PutWord(std::vector<uint8_t>* out, uint32_t v);
void PutDword(std::vector<uint8_t>* out, uint32_t v);
void AlignTo4(std::vector<uint8_t>* out);

}  // namespace rescomp
