// Overrides of the error report and of the texts loaded by number.  The
// modules of this library call RtErrorBox (errbox.h) and RtLoadString
// (rtstring.h) directly; when an entry of this table is set, that call goes
// to the entry instead of showing the box or reading the resource library.
// Tests record reports and supply texts through it, and a program that keeps
// a log may route the reports there.  With the table empty (the default) the
// real box and the real texts are used.
#pragma once

#include "platform/base/windef.h"

struct RtHooks {
  // Takes the report of an internal failure: error number, the caller's
  // source module name (with its extension), line, message or null, flag.
  int (*errorBox)(int error, LPCSTR module, int line, LPCSTR message, BOOL flag);
  // Supplies a text by number; the text is used at once.  Null reads as "".
  LPCSTR (*loadString)(UINT id);
};

// Installs the table (copied); null clears every entry.
void RtSetHooks(const RtHooks* hooks);
const RtHooks& RtGetHooks();

// The same as RtErrorBox and RtLoadString, kept for older callers.
int RtReportError(int error, LPCSTR module, int line, LPCSTR message, BOOL flag);
LPCSTR RtLoadText(UINT id);
