// Format detection: the fixed table of format tests walked over a source's
// first bytes when the caller does not know (or misnames) its format.
#pragma once

#include <cstdint>

typedef int32_t (*FltFormatTestProc)(const uint8_t* bytes, int32_t length);

struct FltFormatTest {
  int32_t formatId;
  FltFormatTestProc test;
};

enum : int32_t { kFltFormatTestCount = 94, kFltFirstPassLimit = 1000000 };

// The table, in the order of testing.
const FltFormatTest* FltFormatTable();

// Formats this system's own filters add after the table (tested after all
// of its entries, so they never take a source from an entry of the table):
// 0x31A, PNG.
enum : int32_t { kFltAddedFormatCount = 1, kFltFormatPng = 0x31A };
const FltFormatTest* FltAddedFormatTable();

// Detects the format of `length` bytes.  A caller's id whose own test
// passes is kept; 0x50C is taken untested; otherwise the whole table is
// scanned and the first test that answers sets the id.  The test's answer,
// or 0 with the id unchanged when nothing matched.
int32_t FltDetectFormat(int32_t* formatId, const uint8_t* bytes, int32_t length);

// 1 when some entry carries the id (0x50C included: it is always accepted).
int32_t FltIsKnownFormat(int32_t formatId);
