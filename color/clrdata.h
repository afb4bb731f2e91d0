// The colour library's shipped data files: the ink table, the predefined
// palettes and the default custom palette, installed beside the resource
// library by the build.
#pragma once

#include "platform/base/windef.h"

// Copies each shipped file that its folder does not have yet: the ink table
// (text 14343) and the predefined palettes (texts 14345-14352) into the data
// folder, the default custom palette (text 14411) into the custom folder.
// A file already there is never replaced, so a user's edits survive.  1
// when every file is in place afterwards.
BOOL ClrInstallDataFiles();
// The folder the shipped files are taken from, with a trailing separator:
// the resource library's folder when it holds the ink table, else the
// installed data folder (share/kinra3d) when that does, else the resource
// library's folder, else $KINRA3D_RESDIR; empty when none is known.
int ClrShippedDataFolder(LPSTR buffer, int size);
