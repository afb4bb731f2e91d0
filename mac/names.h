// Unique names for objects, cameras, surfaces and documents.
//
// A name that clashes keeps its base and gets the next free number:
// "Sphere" becomes "Sphere 1", "Light 7" the first free "Light n" after it.
// Names never grow past the caller's limit (31 for the 32-byte name fields):
// when base and number would not fit, the base is shortened to end in the
// caller's marker character and a space.
#pragma once

#include "mac/mactypes.h"

// Answers 1 when the name may be used.
typedef int32_t (*TbNameFreeProc)(ConstStr255Param name, void* user);

enum : int32_t { kTbNameLimit = 31 };
enum : unsigned char { kTbNameMarker = 'I' };

// Makes `name` free in place.  The buffer must hold limit + 1 bytes; the
// limit is taken within 12..255 and a longer name is first cut to it.
// Returns 1 with a free name; 0 when every number up to 2147483647 was
// refused (the name is then left as it came in, cut to the limit).  A null
// test lets every name pass.
int32_t TbMakeUniqueName(StringPtr name, int32_t limit, unsigned char marker, TbNameFreeProc isFree,
                         void* user);

// An empty name first becomes resource text `text`; then the name is made
// free with limit 31 and the marker 'I'.  `name` must hold 32 bytes.
int32_t TbUniqueNameInList(int32_t text, StringPtr name, TbNameFreeProc isFree, void* user);

// The default base name of an object type, from the resource library, cut to
// 31 characters.  `out` must hold 32 bytes.
void TbDefaultObjectName(int32_t type, StringPtr out);
