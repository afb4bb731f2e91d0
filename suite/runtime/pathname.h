// File-name helpers: replacing a file by another in one folder, and paths
// made relative to a base folder and absolute again (the configuration's
// path settings).  Paths are POSIX paths: '/' separates, '\' is accepted on
// input, and the case of a path is never changed nor ignored.
#pragma once

#include "platform/base/windef.h"

// Replaces target by newFile, both names taken in folder (only the name part
// of each counts).  With a backup name the old target is kept under it.
// newFile takes the target's place in one atomic rename, so a failure leaves
// the target as it was.  1 on success.
BOOL FileReplace(LPCSTR folder, LPCSTR newFile, LPCSTR target, LPCSTR backup);

// When path lies inside the folder base and the folder has at least
// minCommon components (the root counting as the first), writes "./" and the
// rest of path, and returns 1.  Otherwise copies path unchanged and returns 0.
// Leading and trailing blanks of both are ignored.  The output holds outSize
// bytes with its terminator; a result that does not fit gives 0 and an empty
// text.
BOOL PathMakeRelative(LPCSTR base, LPCSTR path, LPSTR out, int minCommon, DWORD outSize);

// Joins a relative path to the folder base and resolves its "." and ".."
// components; 1 when that took something out of the path.  An absolute path,
// a path without such components, or one whose ".." climbs above the base's
// root is copied unchanged with the result 0.
BOOL PathMakeAbsolute(LPCSTR base, LPCSTR path, LPSTR out, DWORD outSize);
