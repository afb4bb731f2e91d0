// The program's 8-bit code page against 16-bit and wider characters, and the
// one UTF-8 coder of the platform: the host's names and texts and other
// clients' selections are UTF-8, the program's are bytes of the code page.
//
// The code page is the one of the user's locale, chosen once at start as the
// platform the program was written for chooses its "ANSI" page: 1250
// (Central European), 1251 (Cyrillic), 1252 (Western), 1253 (Greek), 1254
// (Turkish), 1257 (Baltic), and the double-byte pages 932 (Japanese), 936
// (Simplified Chinese), 949 (Korean) and 950 (Traditional Chinese), whose
// lead bytes start two-byte characters.  Until a page is chosen, and for
// C, POSIX and every locale without a page of its own, it is 1252.  The
// tables of the other pages are read from the C library's converters
// (iconv) when the page is chosen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The page in use (1252 until another is chosen).
int CodePageCurrent();
// Its number and script for messages: "1251 (Cyrillic)".
std::string CodePageDescription(int page);
// Makes `page` the page in use; false (and the page unchanged) for a page
// that is not one of the ten or whose tables the C library cannot give.
bool CodePageSelect(int page);
// The page of a locale name ("ru_RU.UTF-8", "sr_RS@latin", "C"): its
// language and territory as the platform maps them; 1252 for C, POSIX, an
// empty or null name and every language without a page of its own.
int CodePageOfLocale(const char* locale);
// The page a setting names: "1251", "cp1251", "windows-1251" (any case); 0
// when it names none of the ten.
int CodePageOfSetting(const char* text);
// The choice made at start: the variable KINRA3D_CODEPAGE (wins), then
// `setting` (the profile's line, may be null), then the locale of LC_ALL,
// LC_CTYPE or LANG (the first that is set).  Selects it and returns it; a
// variable or setting that names no page is passed over.
int CodePageChoose(const char* setting);

// True when the byte starts a two-byte character of the page in use.
bool CodePageIsLeadByte(uint8_t byte);

// The character of a single byte of the page; U+FFFD for a lead byte.
uint32_t CodePageToUnicode(uint8_t byte);
// The single byte of a character; false when the page has no single byte
// for it (a character of two bytes included).
bool CodePageFromUnicode(uint32_t ch, uint8_t* byte);
// The character at p (n bytes there, n >= 1): the bytes it takes (1, or 2
// for a lead byte and its trail byte), with the character in *ch; 0 when
// the bytes are no character of the page (a lead byte at the end or before
// a byte that does not complete it).
size_t CodePageRead(const uint8_t* p, size_t n, uint32_t* ch);
// The bytes of a character in the page in use: 1 or 2 written to out, 0
// when the page has no place for it.
int CodePageWrite(uint32_t ch, uint8_t out[2]);
// The program's 16-bit code of a character (a single byte, or lead byte *
// 256 + trail byte); 0 when the page has none.  And back: the character of
// such a code, 0xFFFD when it names none.
uint16_t CodePageCodeOf(uint32_t ch);
uint32_t CodePageCharOfCode(uint16_t code);

// Appends the UTF-8 of a character (below 0x110000).
void AppendUtf8(std::string* out, uint32_t ch);
// The character UTF-8 spells at p (n bytes there): its length in bytes,
// with the character in *ch; 0 when the bytes are no character: a stray
// continuation byte, a byte that starts nothing (0xF8 and up), a sequence
// cut short by n or by a byte that does not continue it, an overlong form
// (a second spelling of a shorter character), a surrogate half or a value
// above 0x10FFFF.  n must be at least 1.
size_t ReadUtf8(const uint8_t* p, size_t n, uint32_t* ch);

// The program's text as UTF-8: each character of the page as itself; bytes
// that are no character (a lead byte cut short) give U+FFFD each.
std::string CodePageToUtf8(const char* text, size_t size);
// UTF-8 text in the code page.  False, with out empty, when the bytes are
// not UTF-8 throughout (ReadUtf8) or spell a character the code page has no
// place for: nothing is guessed, so a converted text always converts back
// to the bytes it came from.
bool CodePageFromUtf8(const char* text, size_t size, std::string* out);
// The first character of UTF-8 text that the page in use has no place for
// (0 when every character has one; a broken sequence gives U+FFFD).
uint32_t CodePageFirstMissing(const char* text, size_t size);
// UTF-8 text in the page in use as far as it goes: each character the page
// lacks (and each broken sequence) written as "<U+03A9>", so a message can
// show the name it refuses.
std::string CodePageShowable(const char* text, size_t size);
// The message (in the page in use) refusing a name or text that holds a
// character the page lacks: "<U+03A9>mega.k3d" holds U+03A9, which the
// code page 1252 (Western) has no place for.
std::string CodePageRefusal(const char* text, size_t size);
