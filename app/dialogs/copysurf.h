// The copy surfaces dialog (template 229): where the surfaces selected in
// the surfaces dialog go, the scene or another library file.  The target
// list (1076) holds every entry of the caller's source combo but the
// selected one; text 132 stands for the scene.  With the scene alone there
// is nowhere to copy to: message 218 and the dialog closes.  The target
// chosen last time is offered again while it is in the list.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "engine/surface.h"

enum : int {
  IDD_COPY_SURFACES = 229,
  IDC_COPY_TARGETS = 1076,
  IDS_COPY_SCENE = 132,
  IDS_COPY_NOWHERE = 218,
};

class CCopySurfaceDlg : public CDlgHlp {
 public:
  // The caller's source combo box, its surface list and the chain shown
  // there (none owned).
  CCopySurfaceDlg(HWND sourceCombo, HWND surfaceList, Surface chain, CWnd* pParentWnd);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The target entry of the last copy (-1 none).
  static int32_t RememberedTarget();
  static void SetRememberedTarget(int32_t entry);

 private:
  HWND m_sourceCombo;
  HWND m_surfaceList;
  Surface m_chain;
};
