// The object library dialog, connected into the frame's dialog hooks: the
// frame's command makes it, runs it over itself and deletes it, and keeps
// a second one from opening while it runs.
#include "app/dialogs/libdlg.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"

namespace {

CDialog* MakeLibraryDialog(CWnd* frame) { return frame ? new CLibraryHostDlg(frame) : nullptr; }

}  // namespace

void AppConnectLibraryHooks() { gShellCmdHooks.makeLibraryDialog = MakeLibraryDialog; }
