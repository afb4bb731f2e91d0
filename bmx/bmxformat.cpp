// The library's first unit; the format's numbers are all in the header.
#include "bmx/bmxformat.h"

static_assert(BmxChunkTag(BMX_CK_CONT) == BmxFourCC("cont"));
static_assert(BmxStoredCode(BMX_BEGIN_PAGE, 2) == -9);
