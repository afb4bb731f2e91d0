// The raster engine's frame: its open count, the shared lookup tables built
// on first use and dropped at the last close, and the engine's own memory
// blocks.
//
// Every entry point of the engine checks the object pointers it needs and
// reports failure by its result only: 0 (or null) for failure, 1 (or the new
// object) for success.  Setters return the previous value.  Every object is
// one block of RasterAlloc with its own free function, which accepts null.
#pragma once

#include <cstddef>
#include <cstdint>

// Adds a user of the engine.  Builds no table.  Returns 1.
int RasterOpen();
// Removes a user; when the count becomes exactly 0 the shared tables are
// freed (the next use builds them again).  Returns 1 in every case.
int RasterClose();
// The current open count (may be below 0 after unmatched closes).
int RasterOpenCount();

// The product table: row a, column b holds floor(a x b / 255).  Returns 1
// when the table exists or was built, 0 when its block cannot be allocated.
int RasterBuildProductTable();
// Forward index (entry a is row a) and complement index (entry k is row
// 255 - k); null until the table is built.
const uint8_t* const* RasterProductRows();
const uint8_t* const* RasterComplementRows();

// The bit tables: bit count, bit reversal, pair counts and nibble counts of
// every byte value.  Returns 1 when they exist or were built, else 0.
int RasterBuildBitTables();
// 256 bytes each; null until built.
const uint8_t* RasterBitCountTable();
const uint8_t* RasterBitReverseTable();
// 256 entries of 4 bytes.  Pair counts: the bit counts of v & 0xC0, v & 0x30,
// v & 0x0C, v & 0x03 in bytes 0 to 3.  Nibble counts: the counts of v & 0xF0
// and v & 0x0F in bytes 0 and 1, bytes 2 and 3 zero.  Read as a 32-bit
// little-endian number, one addition adds four (or two) cell counts to
// adjacent 8-bit counters.
const uint8_t* RasterPairCountTable();
const uint8_t* RasterNibbleCountTable();

// A new block of size bytes (contents not cleared); null on failure.  The
// address stays fixed until the block is resized or freed.
void* RasterAlloc(size_t size);
// Resizes a block of RasterAlloc, keeping its contents up to the smaller
// size; returns the possibly moved address.  On failure returns null and the
// old block stays allocated and owned by the caller.
void* RasterRealloc(void* block, size_t size);
// Frees a block of RasterAlloc or RasterRealloc; null is ignored.  Returns 1.
int RasterFreeBlock(void* block);

// Makes the engine's allocator refuse requests, for tests of the failure
// paths: after `count` more successful allocations (or reallocations) every
// further one fails until the limit is lifted with -1.
void RasterLimitAllocations(long count);
