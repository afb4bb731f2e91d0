// The PostScript procedure library: fills (textures written as PostScript
// procedures) and halftone spot functions from one text file of the
// suite's custom folder, kept as a table sorted by title, each procedure
// named by a global atom of its kind letter and name ("F/Dots", "S/Dots").
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"

constexpr int kPsProcMax = 100;
constexpr int kPsProcParams = 5;
constexpr int kPsProcText = 21;

struct PsProcEntry {
  WORD atom;
  uint16_t count;
  int16_t defaults[kPsProcParams];
  char title[kPsProcText];
  char names[kPsProcParams][kPsProcText];
};

enum { PSPROC_FILLS = 0x1, PSPROC_SCREENS = 0x2 };

BOOL PsProcLibStartup();
BOOL PsProcLibShutdown();
typedef int (*PsProcEnumProc)(WORD atom, const char* title, uintptr_t value);
int PsProcLibEnum(int kinds, PsProcEnumProc callback, uintptr_t value);
WORD PsProcLibFindByIndex(int kinds, int n);
WORD PsProcLibFindAtom(const char* name);
int PsProcLibGetName(WORD atom, char* buffer);  // 150 characters
int PsProcLibGetTitle(WORD atom, char* buffer);
int PsProcLibGetParams(WORD atom, int16_t values[kPsProcParams], char names[kPsProcParams][kPsProcText]);
// A block of a 16-bit length and the procedure's text (lines ended by CR LF);
// 0 when the file cannot be read, memory is short or no procedure has the
// atom.  The caller frees it.
HmHandle PsProcLibLoadBody(WORD atom);
// 1 when the fill's procedure (its first 16-bit field is the atom) paints
// in colours of its own, and when its text cannot be had.
int PsProcUsesColour(const void* fill);
int PsProcTextUsesColour(const char* text);

// The reader behind the table, for any stream: up to kPsProcMax entries in
// file order (not sorted, no atoms added; the atom field is left 0).
// Returns the count.  Also gives each entry's kind letter ('F' or 'S') and
// name token.
int PsProcLibParse(std::FILE* file, PsProcEntry* entries, char kinds[kPsProcMax], char tokens[kPsProcMax][150]);
// Forgets the table (the file is read again at the next query).
void PsProcLibResetForTests();
