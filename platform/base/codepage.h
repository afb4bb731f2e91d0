// The program's 8-bit code page (the Western one) against 16-bit and wider
// characters.  It differs from the first 256 characters of Unicode only in
// 0x80..0x9F; its five unassigned bytes there keep their own value.
#pragma once

#include <cstdint>

// The character of a byte of the code page.
uint32_t CodePageToUnicode(uint8_t byte);
// The byte of a character; false when the code page has no place for it.
bool CodePageFromUnicode(uint32_t ch, uint8_t* byte);
