// Palette files: the binary palette file (current magic 0xDCCC, older
// 0xCCCC), the two text palettes that can stand in for the custom palette,
// and the colour library's small file services.
//
// Binary file, little-endian: magic (16 bits), entry count n (16 bits), then
// n entries.  A current entry is the 12-byte colour record, a name length L
// (one byte) and L name bytes; an older entry is a whole 44-byte entry (the
// record and a 32-byte zero-terminated name).  A first word that is neither
// magic is an empty palette.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "color/palmain.h"
#include "platform/base/windef.h"

constexpr uint16_t kPalMagic = 0xDCCC;
constexpr uint16_t kPalMagicOld = 0xCCCC;

// Loads a palette of a type: 5 reads `fileName` into the custom palette (a
// custom file name with a text-palette extension reads that text palette);
// 1, 2 and 7-11 the predefined file of the data folder into the shared
// palette; 3 builds the ink palette.  1 when loaded, 0 otherwise (a file
// that cannot be opened shows the file error box and leaves an empty
// palette).
BOOL PalReadFile(PaletteContext* context, int type, LPCSTR fileName);
// Saves the custom palette in the current form, through a temporary file in
// the same folder that then replaces the old one.  1 on success and for text
// palettes (never written), 0 on failure.
BOOL PalWriteCustomFile(PaletteContext* context);
// Makes the file the custom palette's and loads it: kind 0 binary (through
// PalReadFile), 1 ink list, 2 CMYK list.  The result is also kept as the
// palette's load result.
BOOL PalSetCustomFile(PaletteContext* context, LPCSTR fileName, int kind);
// 1 when the file is of the kind (0 binary, 1 ink list, 2 CMYK list).
BOOL PalTestFileKind(LPCSTR fileName, int kind);
// 1 when the file's first two bytes are one of the two magics.
BOOL PalIsBinaryFile(LPCSTR fileName);
// Empties the custom palette (a new block of 100 entries, count 0).  Without
// a file name the name becomes the custom folder and resource text 14411.
void PalClearCustom(PaletteContext* context, LPCSTR fileName);
// The full display name: the type's name prefix and the stored name for
// types 1, 2 and 7-11, the stored name alone otherwise; cut to size - 1.
void PalFormatEntryName(LPSTR out, int size, LPCSTR storedName, int type);
// The resource texts of a predefined palette type's file name and name
// prefix; 0 for a type that has no file.
UINT PalFileNameText(int type);
UINT PalNamePrefixText(int type);

// The stored bytes of a palette in the current form, and the reverse.
// PalParseFile fills the palette's block (allocated anew) and count; it
// stops at the end of the data, keeping whole entries only.  For predefined
// types, an older entry's name loses the type's prefix.  0 when memory runs
// out.
std::string PalSerialise(const PaletteEntry* entries, int count);
BOOL PalParseFile(Palette* palette, const uint8_t* data, size_t size, int type);

// File services.  ClrOpenFile: mode 1 and 0x1001 write, 2 read and update,
// anything else reads; bit 0x1000 asks for text mode (the same here).
FILE* ClrOpenFile(LPCSTR path, int mode);
BOOL ClrCloseFile(FILE* file);
// Writes and records ERROR_WRITE_FAULT (ClrLastFileError) when fewer bytes
// were written; the number written.
size_t ClrWriteChecked(FILE* file, const void* bytes, size_t count);
DWORD ClrLastFileError();
// Skips line ends before a line, reads at most size - 1 characters up to the
// next line end and terminates; the number read, or -1 at the end of the
// file.
int ClrReadLine(LPSTR buffer, int size, FILE* file);
// The same, but the rest of a line longer than size - 1 characters is read
// and dropped, so that it never passes for a line of its own.
int ClrReadWholeLine(LPSTR buffer, int size, FILE* file);
// Reads the digits at *text, advances past them, returns their value (a run
// too long for 32 bits saturates at INT32_MAX).
int ClrParseInt(LPCSTR* text);
// The value of the digits at the start of the text, or 0.
int ClrParseLeadingInt(LPCSTR text);
// Loads the file error box's texts (14406-14410) once.
void ClrLoadMessages();
// Text 14410 with the kind word (14406 for kind 1, 14407 for 2, 14408
// otherwise) and the file name, caption 14409, warning icon, task-modal.
void ClrFileErrorBox(int kind, LPCSTR fileName);
