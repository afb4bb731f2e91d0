// A filter plug-in the tests script: the test finds ProbeControl through
// GetProcAddress and sets what the entry points do.  Built without the
// sanitizers, so that the faults it makes on purpose reach the manager's
// guarded call as the platform's signals.
#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "filters/fltapi.h"

struct ProbeControl {
  int32_t mode;        // 0 the hook, 1 SIGSEGV, 2 SIGFPE, 3 error + C++ exception, 4 SIGILL, 5 SIGBUS
  int32_t faultOp;     // the operation that faults
  int32_t calls[11];   // calls per operation
  int32_t lastOp;
  int32_t (*hook)(int32_t op, FltRequest* r);
};

extern "C" __attribute__((visibility("default"))) ProbeControl ProbeControlBlock;
ProbeControl ProbeControlBlock;

namespace {

volatile int gZero = 0;

int32_t Run(int32_t op, FltRequest* r) {
  ProbeControl& c = ProbeControlBlock;
  if (op >= 0 && op < 11) ++c.calls[op];
  c.lastOp = op;
  if (c.mode && op == c.faultOp) {
    switch (c.mode) {
      case 1: {
        volatile int* p = nullptr;
        return *p;
      }
      case 2: return 7 / gZero;
      case 3:
        r->error = 12345;
        throw std::runtime_error("filter failure");
      case 4: raise(SIGILL); return 0;
      case 5: raise(SIGBUS); return 0;
    }
  }
  return c.hook ? c.hook(op, r) : 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t FilterEntry(int32_t op, FltRequest* r) { return Run(op, r); }
extern "C" __attribute__((visibility("default"))) int32_t FilterEntry05(int32_t op, FltRequest* r) {
  return Run(op, r) ? 5 : 0;
}
