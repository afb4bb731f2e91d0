// Fonts of the PostScript job: the names of Type 3 and re-encoded fonts,
// Type 3 glyph procedures from glyph bitmaps, the Type 1 charstring
// numbers and encryptions, font files (PFB or PFA) copied in as
// resources, Type 1 fonts built from glyph outlines and the widths of a
// re-encoded font.
#pragma once

#include <cstdint>
#include <string>

#include "printman/printjob.h"
#include "printman/reslist.h"
#include "psengine/pstext.h"

// The weight suffix of the style (low 18 bits exactly one of the weight
// values; any other value appends nothing).
void PsAppendWeightSuffix(char* name, int size, const FontEntry* entry);
// "B<face>-<height><base>" and "R<face>-<name>".
void PsType3FontName(const FontEntry* entry, const char* base, char* out, int size);
void PsResidentFontName(const FontEntry* entry, const char* name, char* out, int size);
// Copies the two names (cleaned to what a PostScript name can hold) and
// sets the name kind (3 for 0).
void FontListSetNames(FontEntry* entry, const char* first, const char* second, int kind);
// Drops every character a PostScript name cannot hold: blanks, controls,
// the delimiters ()<>[]{}/% and bytes above 126.
void PsCleanFontName(char* name);

// A glyph's procedure of a Type 3 font: the advance in pixels, the black
// box (left, bottom, right, top in pixels) and the rows of the bitmap,
// each padded to a multiple of 16 bits as they arrive.
void PsWriteType3Glyph(PrintJob* job, int code, double advance, const int box[4], const uint8_t* rows,
                       const char* fontName);

// Charstring numbers; the byte count (1, 2 or 5).
int T1EncodeNumber(uint8_t* buffer, int32_t value);
// Mode 0 eexec (key 55665), 1 charstring (key 4330); restart sets the key.
uint8_t T1EncryptByte(uint8_t plain, int mode, bool restart = false);
void T1EncryptBuffer(uint8_t* buffer, int length, int mode, bool restart);

// Writes a font file into the job as a font resource: a PFB segment by
// segment (text as it is, binary as upper-case hexadecimal, 16 digits a
// piece, a line end every 8 pieces), anything else as text.  0 when the
// file ends inside a segment's data.
int PsCopyFontBytes(PrintJob* job, const uint8_t* bytes, size_t size, const char* fontName);

// The PFB of a Type 1 font from the glyph outlines of the font manager's
// font (through the text writer's font services, at height 1000): 0 when
// there is no code above 32 or a charstring would pass 2980 bytes.
BOOL PsBuildType1Font(const char* fontName, FontHandle font, int count, const uint16_t* codes, BOOL symbol,
                      std::string* pfb);

// The widths array of a re-encoded font: 17 values on the first line
// (codes 0-16), 16 on each further line, then "]".
void PsWriteWidths(PrintJob* job, const LONG advances[256]);
// The glyph name of a code of the Windows character set ("" for none).
const char* PsGlyphName(int code);
