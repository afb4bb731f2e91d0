// The debug dialog (template 292): shown while a long operation (the DXF
// import) runs; its Cancel asks the operation to stop through the shared
// flags of scene/dxfhooks.h (gDxfDebugFlags), which the operation's progress
// checks read.
#pragma once

#include <cstdint>

#include "platform/mfc/dialog.h"

enum : UINT { kDebugDlgTemplate = 292 };

class CDebugDlg : public CDialog {
  DECLARE_DYNAMIC(CDebugDlg)

 public:
  // The dialog on template 292: the dialog is open, no stop is asked yet.
  explicit CDebugDlg(CWnd* pParentWnd = nullptr);

  // A stop asked before the window existed cancels at once.  TRUE.
  BOOL OnInitDialog() override;
  // Asks for the stop and ends the dialog.
  void OnCancel() override;
  // Destroys the window.  A dialog ended by Cancel leaves both flags set, so
  // the running operation still sees the stop; any other end clears both.
  BOOL DestroyWindow() override;
  // Nothing is exchanged.
  void DoDataExchange(CDataExchange* pDX) override;

  // Whether Cancel ended this dialog.
  BOOL WasCancelled() const { return m_bCancelled; }

 protected:
  void PostNcDestroy() override;

 private:
  BOOL m_bCancelled = FALSE;
};

// The debug window's commands: 1 opens the debug dialog (nothing when one is
// open), 2 closes it without asking for a stop.  The dialog runs modeless on
// the user-interface thread, whose loop serves every window.  1 when done.
int32_t DebugDialogCommand(int32_t command);
// The dialog open now, or null.
CDebugDlg* DebugDialogOpen();
