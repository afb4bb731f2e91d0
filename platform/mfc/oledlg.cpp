// The insert-object dialog without object types.
#include "platform/mfc/oledlg.h"

#include "platform/user/winuser.h"

namespace {
LONG gAsked = 0;
}

INT_PTR COleInsertDialog::DoModal() {
  ++gAsked;
  return IDCANCEL;
}

BOOL COleInsertDialog::CreateItem(COleClientItem*) { return FALSE; }

LONG COleInsertDialog::DoModalCount() { return gAsked; }
