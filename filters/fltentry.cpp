// The entry points: each runs the manager's method inside a guarded call,
// so that a fault inside a filter library ends the entry with an error code
// instead of ending the program.
//
// The guarded call: the outermost guard of a thread installs handlers for
// SIGSEGV, SIGBUS, SIGFPE and SIGILL (restoring the previous ones when it
// returns); each guard keeps a sigjmp_buf, and a fault while a guard is
// active jumps back to it with the signal number.  Guards nest, since a
// filter may call the manager again through the host table; a fault goes
// to the innermost one.  A C++ exception out of a filter is caught as a
// fault the map does not know.  The library that faulted stays loaded.
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "color/palmain.h"
#include "filters/fltdetect.h"
#include "filters/fltinternal.h"
#include "suite/runtime/rtstring.h"

namespace flt {

Manager& M() {
  static Manager manager;
  return manager;
}

std::mutex& LoaderLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace flt

using namespace flt;

namespace {

thread_local sigjmp_buf* tGuard = nullptr;
thread_local int tDepth = 0;
const int kSignals[4] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
thread_local struct sigaction tPrevious[4];

void OnFault(int signal, siginfo_t*, void*) {
  if (tGuard) siglongjmp(*tGuard, signal);
  // Not inside a guard: the previous disposition decides.
  for (int i = 0; i < 4; ++i)
    if (kSignals[i] == signal) sigaction(signal, &tPrevious[i], nullptr);
}

void InstallHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &action, &tPrevious[i]);
}

void RestoreHandlers() {
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &tPrevious[i], nullptr);
}

// Runs the method; *fault gets the signal number, -1 for an exception, 0
// when the method returned.
int32_t Guarded(int32_t (*method)(FltRequest*), FltRequest* r, int* fault) {
  *fault = 0;
  sigjmp_buf env;
  sigjmp_buf* previous = tGuard;
  bool outer = tDepth == 0;
  if (outer) InstallHandlers();
  ++tDepth;
  volatile int32_t result = 0;
  int signal = sigsetjmp(env, 1);
  if (signal == 0) {
    tGuard = &env;
    try {
      result = method(r);
    } catch (...) {
      *fault = -1;
      result = 0;
    }
  } else {
    *fault = signal;
    result = 0;
  }
  tGuard = previous;
  --tDepth;
  if (outer) RestoreHandlers();
  return result;
}

// The text of the code into the request (the previous text is freed first);
// null when the resource library has none.
void LoadErrorText(FltRequest* r) {
  std::free(r->errorText);
  r->errorText = nullptr;
  char buffer[kErrorTextBlock];
  int n = r->error > 0 ? RtLoadResourceText((UINT)r->error, buffer, sizeof buffer) : 0;
  if (n <= 0) return;
  char* text = (char*)std::malloc((size_t)n + 1);
  if (!text) return;
  std::memcpy(text, buffer, (size_t)n);
  text[n] = 0;
  r->errorText = text;
}

int32_t Entry(FltRequest* r, int32_t (*method)(FltRequest*), bool openSource = false) {
  if (!r) return 0;
  int fault = 0;
  int32_t result = Guarded(method, r, &fault);
  if (fault) {
    int32_t code = fault > 0 ? FltMapSignal(fault) : 0;
    if (code) r->error = code;
    return 0;
  }
  if (result) return 1;
  if (!openSource || (r->error >= 1 && r->error <= 0x7FFF)) LoadErrorText(r);
  return 0;
}

// First-call work of FltStartup; 0 leaves the manager not started.
int32_t FirstCall(const FltStartupRecord* s) {
  Manager& m = M();
  FreeSlots();
  for (LibrarySlot& slot : m.slots) slot = LibrarySlot{};
  FreeDialogInfo(&m.importInfo);
  FreeDialogInfo(&m.workInfo);
  FreeLists();
  std::free(m.settingsFile);
  std::free(m.listSection);
  m.settingsFile = m.listSection = nullptr;
  m.paletteContext = m.display = nullptr;
  m.value44 = m.value48 = 0;
  m.listSection = CopyText(s->listSection ? s->listSection : "");
  m.settingsFile = s->settingsFile ? CopyText(s->settingsFile) : nullptr;
  if (!m.listSection || (s->settingsFile && !m.settingsFile)) return 0;
  if (!m.paletteContext) m.paletteContext = s->paletteContext;
  // Requests carry the screen's display record of that palette context.
  m.display = m.paletteContext ? static_cast<PaletteContext*>(m.paletteContext)->displayRecord : nullptr;
  if (!FltReadList(m.listSection)) {
    FreeLists();
    return 0;
  }
  BuildHostTables();
  m.started = 1;
  return 1;
}

int32_t StartupBody(FltStartupRecord* s) {
  Manager& m = M();
  m.lastError = 0;
  if (!m.started && !FirstCall(s)) return 0;
  if (s->flags & kFltStartQuery) {
    s->answer = 96;
    s->folders = ListFolders();
    s->libraries = ListLibraries();
    return 1;
  }
  if (s->flags & kFltStartFail) return 0;
  if (s->readDialogInfo && !m.importInfo.folder && m.settingsFile) {
    if (!ReadDialogInfo(m.settingsFile, &m.importInfo, 1) || !ReadDialogInfo(m.settingsFile, &m.workInfo, 0))
      return 0;
  }
  SetFilterKinds(0xFC000, 0);
  if (s->flags & kFltStartBitmap) SetFilterKinds(FLT_KIND_BITMAP, 1);
  if (s->flags & kFltStartVector) SetFilterKinds(FLT_KIND_VECTOR, 1);
  if (s->flags & kFltStartFrames) SetFilterKinds(FLT_KIND_FRAMES, 1);
  if (s->flags & kFltStart40000) SetFilterKinds(FLT_KIND_40000, 1);
  if (s->flags & kFltStart10000) SetFilterKinds(FLT_KIND_10000, 1);
  if (s->flags & kFltStartNoEps) SetFormatEnabled(0x509, 0);
  BuildDialogInfo(&m.importInfo, FLT_IMPORT, 0);
  m.workFlags = 0;
  for (int i = 0; i < 4; ++i)
    if (s->flags & (0x40u << i)) m.option[i] = s->option[i];
  m.value44 = s->value44 ? s->value44 : 100;
  if (s->value48) m.value48 = s->value48;
  return 1;
}

FltStartupRecord* gStartupRecord = nullptr;
int32_t StartupMethod(FltRequest*) { return StartupBody(gStartupRecord); }

int32_t ShutdownMethod(FltRequest*) {
  Manager& m = M();
  FreeHostTables();
  FreeSlots();
  for (LibrarySlot& slot : m.slots) slot = LibrarySlot{};
  FreeLists();
  if (m.settingsFile) {
    if (m.importInfo.folder) WriteDialogInfo(m.settingsFile, &m.importInfo, 1);
    if (m.workInfo.folder) WriteDialogInfo(m.settingsFile, &m.workInfo, 0);
  }
  FreeDialogInfo(&m.importInfo);
  FreeDialogInfo(&m.workInfo);
  std::free(m.importInfo.folder);
  std::free(m.workInfo.folder);
  m.importInfo = FltDialogInfo{};
  m.workInfo = FltDialogInfo{};
  std::free(m.settingsFile);
  std::free(m.listSection);
  m.settingsFile = m.listSection = nullptr;
  m.scratch.Free();
  m.started = 0;
  return 1;
}

int32_t UnloadMethod(FltRequest*) {
  FreeSlots();
  return 1;
}

// Entries without a request: 0 when a fault was caught.
int32_t Plain(int32_t (*method)(FltRequest*)) {
  int fault = 0;
  int32_t result = Guarded(method, nullptr, &fault);
  return fault ? 0 : result;
}

}  // namespace

int32_t FltMapSignal(int signal) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS: return FLT_ERR_ACCESS;
    case SIGFPE: return FLT_ERR_ARITHMETIC;
    case SIGILL: return FLT_ERR_PRIVILEGED;
    default: return 0;
  }
}

int32_t FltStartup(FltStartupRecord* record) {
  if (!record) return 0;
  gStartupRecord = record;
  int32_t r = Plain(StartupMethod);
  gStartupRecord = nullptr;
  return r ? 1 : 0;
}

int32_t FltShutdown() { return Plain(ShutdownMethod); }
int32_t FltUnloadFilters() { return Plain(UnloadMethod); }

int32_t FltImport(FltRequest* r) { return Entry(r, ImportMethod); }
int32_t FltExport(FltRequest* r) { return Entry(r, ExportMethod); }
int32_t FltOpenSource(FltRequest* r) { return Entry(r, OpenSourceMethod, true); }
int32_t FltQueryPages(FltRequest* r) { return Entry(r, QueryPagesMethod); }
int32_t FltEndExport(FltRequest* r) { return Entry(r, EndExportMethod); }
int32_t FltEndImport(FltRequest* r) { return Entry(r, EndImportMethod); }
int32_t FltPrepareImport(FltRequest* r) { return Entry(r, PrepareImportMethod); }
int32_t FltExportOptions(FltRequest* r) { return Entry(r, ExportOptionsMethod); }

FltDialogHooks gFltDialogHooks = {};

int32_t FltRunExportDialog(FltRequest* r, void* owner, FltFileDialogParams* params) {
  if (!r || !params) return 0;
  // The dialog runs its own message loop: it is not run under the guard,
  // whose jump out of a fault would leave the window system mid-dialog.
  if (!gFltDialogHooks.exportDialog) {
    r->error = FLT_ERR_CANCELLED;
    return 0;
  }
  return gFltDialogHooks.exportDialog(r, owner, params) == 2 ? 1 : 0;
}

int32_t FltRunImportDialog(FltRequest* r, void* owner, FltFileDialogParams* params) {
  if (!r || !params) return 0;
  if (!gFltDialogHooks.importDialog) {
    r->error = FLT_ERR_CANCELLED;
    return 0;
  }
  return gFltDialogHooks.importDialog(r, owner, params) ? 1 : 0;
}

FltDialogInfo* FltDialogRecord(int32_t which) { return which ? &M().importInfo : &M().workInfo; }
const char* FltSettingsPath() { return M().settingsFile; }
void* FltStartupDisplay() { return M().display; }

int32_t FltLastError() { return M().lastError; }
const FltHostTable* FltGetHostTable() { return M().host; }
FltDeviceCallTable* FltGetDeviceCallTable() { return M().deviceTable; }
const void* FltClientTable() { return M().clientTable; }
int32_t FltLoadCount() { return M().loadCount; }
