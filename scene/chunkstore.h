// The chunk store: one tagged chunk ("SCNE", "CAMR", "LGHT", "PROP") kept
// as a direct child of a movie's RIFF form, after the movie's own chunks.
// Tags are four-character codes in file order (mmioFOURCC).
#pragma once

#include <cstdint>

#include "platform/mmio/mmio.h"

class CFile;
class CMemFile;

// Creates a plain chunk at the file's position, writes the payload and
// ascends (padding an odd payload).  1 when all three succeeded.
int32_t AviAppendChunk(const void* payload, uint32_t length, HMMIO file, MMCKINFO* chunk);
// 1 when the file's form has a direct child chunk with the tag.
int32_t AviHasChunk(const char* path, FOURCC tag);
// Finds the tagged chunk in the form and reads its payload into a new
// buffer (free it with delete[]).  1, or 0 with *out null when there is
// none or the read came up short.
int32_t AviReadChunkData(uint8_t** out, uint32_t* length, HMMIO file, const MMCKINFO* form, FOURCC tag);
// The tagged chunk's payload into the memory file, rewound.  1, or 0 when
// the file cannot be opened or holds no such chunk (the memory file then
// unchanged).
int32_t AviReadChunk(CMemFile* memory, const char* path, FOURCC tag);
// Stores the memory file's content as the tagged chunk: appended when the
// form has none, else replacing the one there, so that the form holds
// exactly one.  With a destination the written file is then copied there,
// and deleted when deleteAfter is set.  1, or 0 on failure.
int32_t AviWriteChunk(CMemFile* memory, const char* path, FOURCC tag, const char* destination, int32_t deleteAfter);
// Positions the file just after the tagged chunk's 8-byte header and
// answers 1; 0 with the position unchanged when the form has none.
int32_t AviSeekChunk(CFile* file, FOURCC tag);
