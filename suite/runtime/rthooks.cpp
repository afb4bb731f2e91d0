/*
 * Keeps one process-wide hook table, which RtLoadString consults anew at each call.
 */
#include "suite/runtime/rthooks.h"

#include "suite/runtime/errbox.h"
#include "suite/runtime/rtstring.h"

namespace {
RtHooks g_hooks = {};
}

void RtSetHooks(const RtHooks* hooks) { g_hooks = hooks ? *hooks : RtHooks{}; }

// Refers to the live table, so a later RtSetHooks shows through a kept reference.
const RtHooks& RtGetHooks() { return g_hooks; }

int RtReportError(int error, LPCSTR module, int line, LPCSTR message, BOOL flag) {
  return RtErrorBox(error, module, line, message, flag);
}

LPCSTR RtLoadText(UINT id) { return RtLoadString(id); }
