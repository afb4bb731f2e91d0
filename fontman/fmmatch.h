// The font manager's side of font matching: the connection to the matching
// library's database and the list of available faces handed to it.  Only
// the calls start-up, shut-down and face refreshes make are here so far;
// no matching library is opened yet, so they find the database closed.
#pragma once

#include "platform/base/windef.h"

// 1 while the matching database is open.
BOOL FmMatchIsOpen();
// Announces the default face (in its default style) to an open database.
void FmMatchSetDefault();
// Frees the list of available faces and records that it was dropped, so
// that a matching that is running drops it again when it ends.
void FmMatchDropAvailable();
// Drops the available faces and closes the database (saving a changed
// substitution file).
void FmMatchClose();
// 1 when FmMatchDropAvailable ran since the flag was last cleared.
BOOL FmMatchWasDropped();
void FmMatchClearDropped();
