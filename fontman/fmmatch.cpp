#include "fontman/fmmatch.h"

namespace {

struct Match {
  void* database = nullptr;   // the matching library's database, null while closed
  void* available = nullptr;  // the library's list of available faces
  bool dropped = false;
};

Match& M() {
  static Match m;
  return m;
}

}  // namespace

BOOL FmMatchIsOpen() { return M().database != nullptr; }

void FmMatchSetDefault() {
  // Only an open database is told; it learns the default when it opens.
  if (!M().database) return;
}

void FmMatchDropAvailable() {
  Match& m = M();
  m.available = nullptr;  // the library owns no list while it is closed
  m.dropped = true;
}

void FmMatchClose() {
  FmMatchDropAvailable();
  M().database = nullptr;
}

BOOL FmMatchWasDropped() { return M().dropped; }
void FmMatchClearDropped() { M().dropped = false; }
