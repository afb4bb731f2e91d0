// The program's 8-bit code page (the Western one) against 16-bit and wider
// characters, and the one UTF-8 coder of the platform: the host's names and
// texts and other clients' selections are UTF-8, the program's are bytes of
// the code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The character of a byte of the code page.
uint32_t CodePageToUnicode(uint8_t byte);
// The byte of a character; false when the code page has no place for it.
bool CodePageFromUnicode(uint32_t ch, uint8_t* byte);

// Appends the UTF-8 of a character (below 0x110000).
void AppendUtf8(std::string* out, uint32_t ch);
// The character UTF-8 spells at p (n bytes there): its length in bytes,
// with the character in *ch; 0 when the bytes are no character: a stray
// continuation byte, a byte that starts nothing (0xF8 and up), a sequence
// cut short by n or by a byte that does not continue it, an overlong form
// (a second spelling of a shorter character), a surrogate half or a value
// above 0x10FFFF.  n must be at least 1.
size_t ReadUtf8(const uint8_t* p, size_t n, uint32_t* ch);

// The program's text as UTF-8: each byte as its character.
std::string CodePageToUtf8(const char* text, size_t size);
// UTF-8 text in the code page.  False, with out empty, when the bytes are
// not UTF-8 throughout (ReadUtf8) or spell a character the code page has no
// place for: nothing is guessed, so a converted text always converts back
// to the bytes it came from.
bool CodePageFromUtf8(const char* text, size_t size, std::string* out);
