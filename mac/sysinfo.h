// Questions about the system the program runs on.
#pragma once

#include <cstdint>

// 1 when the system is of the Windows NT family (the platform id of the
// version query), else 0; the query is made once and its answer kept.  This
// system answers 1, so the offscreen copy never converts or dithers itself.
int16_t SysIsWindowsNT();
