// The surfaces section: the part of the scene stream (and the whole content
// of a surface library file) that holds a surface list, with the map
// channels of layered surfaces, and the numbering by which objects, keys
// and the environment refer to surfaces.
//
// Layout: a 32-bit header length (20), the header (version 260, record size
// 616, surface count, 56, channel record size 252), then per surface its
// 616-byte record, for a layered surface a channel count and the channel
// records (each with an extension word), and an extension word.  Native
// references are written as marks and rebuilt on reading: evaluation
// callbacks come from the map kinds, never from the file.
#pragma once

#include <cstdint>

#include "engine/status.h"
#include "engine/surface.h"
#include "mac/files.h"
#include "mac/mactypes.h"

enum : int32_t {
  kSrfSectionVersion = 260,
  kSrfHeaderSize = 20,
  kSrfHeaderWord4 = 56,
};

// Writes the section (a header with count 0 for an empty list); 0 or the
// first write failure.
EngStatus SrfWriteSection(FileRec* file, Surface first);
// Reads a section into a new list: 0, 0x50000 for a refused header or
// memory, 0x40000 for a second map of an unknown kind, 0x10000 for a
// stored size or count out of range, -39 for a short stream.  On failure
// *out is null and nothing is left allocated.  A section without surfaces
// gives the default list.
EngStatus SrfReadSection(FileRec* file, Surface* out);

void SrfNumberSurfaces(Surface first);
int32_t SrfCount(Surface first);
// The surface of a number in the index table of the last read: -1 gives
// -1 (inherit), a number outside the table the first entry, none without a
// table.
Surface SrfAt(int32_t number);
int32_t SrfIndexOf(Surface surface);
// Keeps the index table of the next read alive until SrfFreeIndexTable
// (the scene reader needs it until linking).
void SrfKeepIndexTable(int32_t on);
void SrfFreeIndexTable();
int32_t SrfIndexTableCount();

// Frees one surface of any type (a layered surface with its channels) and
// a whole list.
void SrfDisposeSurface(Surface surface);
// Sets the evaluation callbacks of a surface read from bytes from its map
// kinds, never from the record (stored addresses belong to another run):
// picture maps load on demand, every other first-channel kind samples the
// constant colour, the second channel samples black; a layered or mix
// surface's first channel gets none.  A second-channel kind outside 0 to 4
// becomes 0; kEngUnknownKind for kind 4, which has no sampler.
EngStatus SrfRebuildCallbacks(Surface surface);
void SrfDisposeList(Surface first);

// Surface library files: one section from the first byte.  The list and
// kind 2, or null and kind 0.
Surface SrfLibReadFile(const FileSpec* location, int32_t* kind);
// 1 written, 0 failed (through a temporary file: a failed write leaves the
// old file as it was).
int32_t SrfLibWriteFile(Surface first, const FileSpec* location);

// What the section reader needs of the layers above it.
struct SrfSectionHooks {
  // The default surface list of a new scene.  Unset: SrfBuildDefaultLibrary.
  Surface (*defaultList)();
};
extern SrfSectionHooks gSrfSectionHooks;
