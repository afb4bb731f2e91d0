// The video compressor page (template 264): the main view's movie output
// choice and the compression options the movie writer uses, chosen in the
// platform's compressor dialog.
//
// The compressor dialog runs in a loop of its own; only one runs at a time
// (a second Compressor click while one is open does nothing).  Its choice
// goes, under a lock, into the process-wide working copy of the options,
// which the page's OK copies into the working block.  When the settings
// dialog goes while the compressor dialog is still open, that dialog is
// closed as cancelled first (CodecChooserCancel).
#pragma once

#include "app/dialogs/settingspage.h"
#include "platform/vfw/vfw.h"

enum : UINT {
  IDD_CODEC_PAGE = 264,
  IDC_CP_OUTPUT = 1113,
  IDC_CP_CHOOSE = 1059,
  IDS_CP_OUTPUT0 = 61494,
  IDS_CP_OUTPUT1 = 61498,
  IDS_CP_OUTPUT2 = 61496,
  IDS_CP_TITLE = 61647,
  IDB_CP_SAMPLE = 237,
};

class CCompressorPage : public CSettingsPage {
 public:
  explicit CCompressorPage(CWnd* pParentWnd);
  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  void InitPage();
  void OnPageOK();

 protected:
  afx_msg void OnChooseCompressor();
  DECLARE_MESSAGE_MAP()

 private:
  static CSettingsPage* sPending;
};

// The working copy of the compression options (read and written under the
// chooser's lock).
AVICOMPRESSOPTIONS CodecWorkingOptions();
void CodecSetWorkingOptions(const AVICOMPRESSOPTIONS& options);
// Whether a compressor dialog is open.
bool CodecChooserOpen();
// Closes an open compressor dialog as cancelled (nothing is taken from it).
void CodecChooserCancel();
// Pages whose window went while a compressor dialog of theirs was still on
// the stack: they are deleted once no compressor dialog is open (by the
// next settings dialog), not under the returning dialog.
void CodecDeferPageDelete(CSettingsPage* page);
void CodecFreeDeferredPages();
