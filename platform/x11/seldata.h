// Data that crosses the display between this program and other clients: the
// program's 8-bit text against UTF-8 and Latin-1, device-independent bitmaps
// against BMP files, and the file lists of drag and drop.  Everything that
// comes from another client is checked here before the program sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest selection (or single drop list) taken from another client.
constexpr size_t kX11SelectionMaxBytes = size_t(64) << 20;

// The program's text (its code page, CR LF line ends, ends at a NUL) as
// UTF-8 or Latin-1 with LF line ends.  Latin-1 has no place for characters
// above U+00FF: they become '?'.
std::string TextToUtf8(const uint8_t* text, size_t size);
std::string TextToLatin1(const uint8_t* text, size_t size);
// Another client's UTF-8 or Latin-1 text as the program's (LF becomes CR LF;
// a NUL ends it).  Malformed UTF-8 bytes and characters the code page lacks
// become '?', and the first of them (U+FFFD for malformed bytes) is given in
// *missing (0 when there is none), so that the caller can refuse the text.
std::string TextFromUtf8(const uint8_t* text, size_t size, uint32_t* missing = nullptr);
std::string TextFromLatin1(const uint8_t* text, size_t size, uint32_t* missing = nullptr);
// A Unicode character in the code page: its byte, or for a two-byte
// character lead byte * 256 + trail byte; -1 when it has none.
int UnicodeToCodePage(uint32_t ch);

// Checks a packed DIB (header, masks, colour table, bits) against its bytes
// and gives it back in the one shape the program's readers expect: a 40-byte
// header, the three masks for BI_BITFIELDS, exactly biClrUsed (or 2^bits)
// colours for 8 bits or fewer and none above, then exactly the bits the
// header describes (biSizeImage set).  Accepts 40, 108 and 124-byte headers,
// 1, 4, 8, 16, 24 and 32 bits, BI_RGB and BI_BITFIELDS, up to 32768 pixels
// each way; false for anything else or when the bytes fall short.
bool NormalizeForeignDib(const uint8_t* data, size_t size, std::vector<uint8_t>* dib);
// A BMP file's DIB (the bits found where the file header says), normalised
// as above; false for a bad file.
bool DibFromBmpFile(const uint8_t* data, size_t size, std::vector<uint8_t>* dib);
// The BMP file of a DIB: the 14-byte file header, then the normalised DIB;
// false when the DIB does not check.
bool BmpFileFromDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* file);

// A DIB as a PNG file (8-bit RGB; colours of a table or masks read as the
// DIB gives them); false when the DIB does not check.
bool PngFileFromDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* png);
// A PNG file's picture as a DIB of the shape above (24 bits, bottom-up);
// a picture with transparency is laid on white.  False for a bad or
// truncated file, or one over 32768 pixels either way or whose DIB would
// exceed kX11SelectionMaxBytes.
bool DibFromPngFile(const uint8_t* data, size_t size, std::vector<uint8_t>* dib);

// The local paths of a text/uri-list: one URI a line (CR LF or LF), '#'
// lines skipped; file URIs with an empty host, "localhost" or `localHost`
// give their percent-decoded path.  Other URIs, other hosts, bad escapes
// and paths holding a NUL are left out.
std::vector<std::string> ParseUriList(const char* text, size_t size, const std::string& localHost);

// Tells the user, in a box, that a text another client gave (`how`:
// "pasted", "dropped") holds `missing`, a character the code page has no
// place for (U+FFFD: bytes that are no UTF-8), so it is not taken.
void X11RefuseText(uint32_t missing, const char* how);
