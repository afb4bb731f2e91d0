#include "suite/runtime/progress.h"

#include <cstdint>
#include <cstring>

#include "platform/kernel/thread.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/prgstate.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

constexpr UINT kTxtDefaultProgressText = 0x51AE;

// The records of every thread's progress: a singly linked list by handle,
// with a count and the record found last (most calls come from the same
// thread, so the search usually ends there).  Not guarded: progress runs on
// the user-interface thread.
HmHandle g_first = 0;
HmHandle g_last = 0;
int g_count = 0;
DWORD g_serial = 0;
// The handle memory generation the list belongs to: when the last handle
// memory user frees everything, every record is gone with it.
DWORD g_generation = 0;

// A record named so that a later progress in the same block is not taken
// for it.
struct RecordRef {
  HmHandle handle = 0;
  DWORD serial = 0;
};

void ForgetListIfFreed() {
  if (g_first && g_generation != HmGeneration()) {
    g_first = g_last = 0;
    g_count = 0;
  }
}

PrgRecord* Find() {
  ForgetListIfFreed();
  DWORD thread = GetCurrentThreadId();
  if (g_last) {
    PrgRecord* r = PrgRecordOf(g_last);
    if (r && r->threadId == thread) return r;
  }
  for (HmHandle h = g_first; h;) {
    PrgRecord* r = PrgRecordOf(h);
    if (!r) break;
    if (r->threadId == thread) {
      g_last = h;
      return r;
    }
    h = r->next;
  }
  return nullptr;
}

RecordRef RefOf(const PrgRecord* r) { return {r->self, r->serial}; }

// The record again after a call that may have ended the progress (a
// dispatched message, the callback, a message box): null when it is gone.
PrgRecord* Again(const RecordRef& ref) {
  PrgRecord* r = PrgRecordOf(ref.handle);
  return r && r->serial == ref.serial ? r : nullptr;
}

void Link(PrgRecord* r) {
  ForgetListIfFreed();
  r->next = g_first;
  g_first = r->self;
  g_last = r->self;
  g_generation = HmGeneration();
  ++g_count;
}

void Unlink(const PrgRecord* r) {
  if (g_first == r->self) {
    g_first = r->next;
  } else {
    for (HmHandle h = g_first; h;) {
      PrgRecord* p = PrgRecordOf(h);
      if (!p) break;
      if (p->next == r->self) {
        p->next = r->next;
        break;
      }
      h = p->next;
    }
  }
  if (g_last == r->self) g_last = 0;
  --g_count;
}

void FreeRecord(PrgRecord* r) {
  HmHandle stack = r->stack, self = r->self;
  r->self = 0;  // a handle kept somewhere no longer names a record
  if (stack) HmFree(stack);
  HmFree(self);
}

void CopyText(char* out, size_t size, LPCSTR text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

void StoreText(PrgRecord* r, LPCSTR text) {
  CopyText(r->text, sizeof r->text, text ? text : RtLoadString(kTxtDefaultProgressText));
}

// The outermost position the ranges stand for: from the innermost range out
// to the one below the outermost, c = (c + position) x span / maximum, in
// 64 bits (a maximum of 0 maps to 0); then the outermost position + c.
int64_t OuterPosition(const PrgRecord* r, const PrgRange* ranges) {
  int64_t c = 0;
  for (LONG i = r->top; i > 0; --i) {
    const PrgRange& range = ranges[i];
    c = range.maximum > 0 ? (c + range.position) * range.span / range.maximum : 0;
  }
  return ranges[0].position + c;
}

LONG MaximumOrDefault(LONG maximum) { return maximum < 0 ? 100 : maximum; }

// Takes the thread's pending messages while the progress runs with a dialog
// and is not cancelled.  0 when it is cancelled, else 1 (also when it ended
// meanwhile).
BOOL Pump(const RecordRef& ref) {
  for (;;) {
    PrgRecord* r = Again(ref);
    if (!r) return TRUE;
    if (r->cancelled) return FALSE;
    HWND dialog = r->dialog;
    if (!dialog || !IsWindow(dialog)) return TRUE;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return TRUE;
    if (msg.message == WM_QUIT) {
      // The caller's loop must still see it.
      PostQuitMessage(int(msg.wParam));
      return TRUE;
    }
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

BOOL SetPos(PrgRecord* r, LONG p) {
  RecordRef ref = RefOf(r);
  if (!Pump(ref)) return FALSE;
  r = Again(ref);
  if (!r) return TRUE;
  if (r->cancelled) return FALSE;
  if (!r->active) return TRUE;
  PrgRange* ranges = PrgRanges(r);
  if (!ranges) return TRUE;
  PrgRange& inner = ranges[r->top];
  // A position never goes back, and stops at the range's end.
  LONG wanted = p < inner.maximum ? p : inner.maximum;
  if (wanted > inner.position) inner.position = wanted;
  int64_t outer = OuterPosition(r, ranges);
  LONG outerMaximum = ranges[0].maximum;
  if (outer <= r->reached || outer > outerMaximum) return TRUE;
  r->reached = LONG(outer);
  LONG percent = PrgPercentOf(r->reached, outerMaximum);
  LONG value = r->percentDisplay ? percent : r->reached;
  if (value <= r->shown) return TRUE;
  r->shown = value;
  if (HWND dialog = r->dialog) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(PRG_CMD_REPAINT, 0), 0);
    if (outer >= outerMaximum) UpdateWindow(dialog);
    r = Again(ref);
    if (!r) return TRUE;
  }
  if (PrgCallback callback = r->callback) {
    int answer = callback(int(percent), r->userValue);
    r = Again(ref);
    if (!r) return TRUE;
    if (answer == 0) r->cancelled = TRUE;
  }
  return r->cancelled ? FALSE : TRUE;
}

// Ends the progress: completes it (when asked) when it stands unfinished at
// the outermost range, calls the callback with -1, gives the parent back and
// closes the dialog.
void End(PrgRecord* r, bool complete) {
  RecordRef ref = RefOf(r);
  if (complete && !r->cancelled && r->top == 0) {
    const PrgRange* ranges = PrgRanges(r);
    if (ranges && ranges[0].position < ranges[0].maximum) {
      SetPos(r, ranges[0].maximum);
      r = Again(ref);
      if (!r) return;
    }
  }
  // Out of the list first, so that whatever the callback or the dialog's
  // destruction calls finds no progress on this thread.
  Unlink(r);
  if (r->callback) {
    r->callback(-1, r->userValue);
    r = Again(ref);
    if (!r) return;
  }
  if (HWND dialog = r->dialog) {
    if (r->parentWasEnabled && IsWindow(r->parent)) EnableWindow(r->parent, TRUE);
    DestroyWindow(dialog);
    r = Again(ref);
    if (!r) return;
  }
  FreeRecord(r);
}

}  // namespace

PrgRecord* PrgRecordOf(HmHandle handle) {
  if (!handle || HmGetSize(handle) != sizeof(PrgRecord)) return nullptr;
  auto* r = static_cast<PrgRecord*>(HmLock(handle, 0));
  return r && r->self == handle ? r : nullptr;
}

PrgRange* PrgRanges(const PrgRecord* r) {
  if (!r || r->top < 0 || r->top >= r->capacity) return nullptr;
  if (HmGetSize(r->stack) != PrgStackBytes(r->capacity)) return nullptr;
  auto* s = static_cast<PrgStack*>(HmLock(r->stack, 0));
  return s && s->self == r->stack ? s->ranges : nullptr;
}

LONG PrgPercentOf(LONG position, LONG maximum) {
  if (maximum == 100) return position;
  if (maximum <= 0) return 0;
  return LONG(int64_t(position) * 100 / maximum);
}

int PrgBarWidth(int clientWidth, LONG position, LONG maximum) {
  if (maximum <= 0 || position <= 0 || clientWidth < 0) return 0;
  return int((int64_t(clientWidth) + 1) * position / maximum);
}

BOOL PrgRun(HWND parent, LPCSTR title, LPCSTR text, PrgCallback callback, LPARAM userValue, LONG maximum,
            BOOL show) {
  return PrgBeginEx(parent, title, text, callback, userValue, maximum, show,
                    MAKEINTRESOURCEA(PRG_DIALOG_TEMPLATE));
}

BOOL PrgBeginEx(HWND parent, LPCSTR title, LPCSTR text, PrgCallback callback, LPARAM userValue, LONG maximum,
                BOOL show, LPCSTR dialogTemplate) {
  if (PrgRecord* running = Find()) {
    // One progress per thread: a second begin ends the first, which is cut
    // off rather than completed (its callback sees -1 without a 100).
    End(running, false);
    return FALSE;
  }
  HmHandle handle = HmAlloc(1, 0, sizeof(PrgRecord));
  if (!handle) return FALSE;
  HmHandle stack = HmAlloc(1, 0, PrgStackBytes(1));
  if (!stack) {
    HmFree(handle);
    return FALSE;
  }
  auto* r = static_cast<PrgRecord*>(HmLock(handle, 0));
  r->self = handle;
  r->threadId = GetCurrentThreadId();
  r->serial = ++g_serial;
  r->active = TRUE;
  r->callback = callback;
  r->userValue = userValue;
  r->top = -1;
  r->percentDisplay = !text || !*text;
  r->confirmCancel = FALSE;
  StoreText(r, text);
  auto* s = static_cast<PrgStack*>(HmLock(stack, 0));
  s->self = stack;
  s->ranges[0] = {100, MaximumOrDefault(maximum), 0};
  r->stack = stack;
  r->capacity = 1;
  r->top = 0;
  Link(r);
  RecordRef ref = RefOf(r);

  if (parent && IsWindow(parent)) {
    r->parent = parent;
    HWND dialog = CreateDialogParamA(RtResourceInstance(), dialogTemplate, parent, PrgDialogProc, LPARAM(handle));
    r = Again(ref);
    if (!dialog || !r) {
      // Nothing began: no callback, nothing left behind.
      if (dialog) DestroyWindow(dialog);
      if ((r = Again(ref))) {
        Unlink(r);
        FreeRecord(r);
      }
      return FALSE;
    }
    r->dialog = dialog;
    r->parentWasEnabled = !EnableWindow(parent, FALSE);
    if (title && *title) SetWindowTextA(dialog, title);
    ShowWindow(dialog, show ? SW_SHOW : SW_HIDE);
    UpdateWindow(dialog);
    r = Again(ref);
    if (!r) return FALSE;
  }
  if (callback) callback(0, userValue);
  return TRUE;
}

void PrgEnd() {
  if (PrgRecord* r = Find()) End(r, true);
}

BOOL PrgSetPos(LONG position) {
  PrgRecord* r = Find();
  return r ? SetPos(r, position) : TRUE;
}

LONG PrgSetMax(LONG maximum) {
  PrgRecord* r = Find();
  PrgRange* ranges = PrgRanges(r);
  if (!ranges) return 0;
  ranges[r->top].maximum = MaximumOrDefault(maximum);
  return ranges[r->top].maximum;
}

BOOL PrgSetPercentRange(int percent) {
  PrgRecord* r = Find();
  PrgRange* ranges = PrgRanges(r);
  if (!ranges) return FALSE;
  if (percent < 1 || percent > 100) percent = 100;
  const PrgRange& inner = ranges[r->top];
  int64_t span = int64_t(inner.maximum) * percent / 100;
  int64_t left = int64_t(inner.maximum) - inner.position;
  if (span > left) span = left;
  if (span < 0) span = 0;
  if (r->top + 1 >= r->capacity) {
    // The stack grows by one range and never shrinks.
    if (!HmReAlloc(r->stack, PrgStackBytes(r->capacity + 1), 0)) return FALSE;
    ++r->capacity;
    ranges = PrgRanges(r);
    if (!ranges) return FALSE;
  }
  ++r->top;
  ranges[r->top] = {LONG(span), 100, 0};
  return TRUE;
}

BOOL PrgPopRange() {
  PrgRecord* r = Find();
  PrgRange* ranges = PrgRanges(r);
  if (!ranges) return TRUE;
  if (r->top == 0) return r->cancelled ? FALSE : TRUE;
  LONG span = ranges[r->top].span;
  --r->top;
  int64_t target = int64_t(ranges[r->top].position) + span;
  return SetPos(r, target > INT32_MAX ? INT32_MAX : LONG(target));
}

BOOL PrgIsCancelled() {
  PrgRecord* r = Find();
  return r ? r->cancelled : FALSE;
}

BOOL PrgPumpMessages() {
  PrgRecord* r = Find();
  return r ? Pump(RefOf(r)) : TRUE;
}

BOOL PrgSetText(LPCSTR text) {
  PrgRecord* r = Find();
  if (!r) return FALSE;
  StoreText(r, text);
  if (r->dialog) PrgLayout(r->dialog, r);
  return TRUE;
}

BOOL PrgShow(BOOL show) {
  PrgRecord* r = Find();
  if (!r || !r->dialog) return FALSE;
  return ShowWindow(r->dialog, show ? SW_SHOW : SW_HIDE) ? TRUE : FALSE;
}

BOOL PrgSetActive(BOOL active) {
  PrgRecord* r = Find();
  if (!r) return FALSE;
  BOOL previous = r->active;
  r->active = active ? TRUE : FALSE;
  return previous;
}

BOOL PrgSetConfirm(BOOL confirm, LPCSTR question) {
  PrgRecord* r = Find();
  if (!r) return FALSE;
  r->confirmCancel = confirm ? TRUE : FALSE;
  if (confirm) CopyText(r->question, sizeof r->question, question ? question : "");
  return TRUE;
}

BOOL PrgHideCancel() {
  PrgRecord* r = Find();
  if (!r || !r->dialog) return FALSE;
  HWND button = GetDlgItem(r->dialog, IDCANCEL);
  if (!button) return FALSE;
  EnableWindow(button, FALSE);
  ShowWindow(button, SW_HIDE);
  return TRUE;
}

HWND PrgGetDialog() {
  PrgRecord* r = Find();
  return r ? r->dialog : nullptr;
}
