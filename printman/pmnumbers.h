// Small text functions of the print manager: an unsigned decimal integer and
// a decimal number read from text, and a file path split into its folder
// and its file name.
#pragma once

// Skips leading white space and reads decimal digits up to the first other
// character; no sign is taken ("-5" gives 0), text without digits gives 0.
// The value wraps like the 32-bit accumulation it is (digits beyond the
// range never crash).
int PmTextToInt(const char* text);

// Skips leading white space, then an optional sign before the first digit,
// digits and at most one decimal point; stops at any other character, at a
// second point or at a sign after a digit.
float PmTextToFloat(const char* text);

// Splits a path at its last separator into a folder and a file name, each
// in a process-wide buffer of its own (valid until the next call).  Both
// "\" and "/" separate.  A folder that is only a drive ("C:") or only the
// root gets its separator back ("C:\", "/").  A path without a separator is
// all name: the folder is then the whole path too.  A null name out is
// allowed.
const char* PmSplitPath(const char* path, const char** fileNameOut);
