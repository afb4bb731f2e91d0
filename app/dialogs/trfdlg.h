// The numeric transform dialog (template 135): the scale, rotation,
// position and centre pages of the selected object (templates 147, 144,
// 148, 188, captions 264-267) in a tab control (1015), and Apply (1036).
//
// Apply commits the typed values through the transform editor (one
// undoable edit), applies the pages' limit switches (position, scale,
// rotation, centre) and redraws every out-of-date view at once; it then
// disables itself, so a second press does nothing.  OK applies and closes;
// Cancel closes without applying.  The tab last chosen in any transform
// dialog is the one the next dialog opens on (the first opens on scale).
// The title is the template's caption with the object's name appended.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "app/dialogs/trfpages.h"
#include "suite/ui/tabdlg.h"

struct SceneObject;

enum : int {
  IDD_TRF_DIALOG = 135,
  IDC_TRF_TABS = 1015,
  IDC_TRF_APPLY = 1036,
  IDS_TRF_CAPTION_FIRST = 264,
};
enum : int { kTrfTabScale, kTrfTabRotation, kTrfTabPosition, kTrfTabCentre, kTrfTabCount };

class CSettingsTabDlg : public CDlgHlp {
 public:
  CSettingsTabDlg(SceneObject* object, CWnd* pParentWnd);
  ~CSettingsTabDlg() override;
  CSettingsTabDlg(const CSettingsTabDlg&) = delete;
  CSettingsTabDlg& operator=(const CSettingsTabDlg&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;

  void ShowDlg();
  void HideDlg();
  int32_t GetShown() const { return m_shown; }
  // Called by the pages with their changed flag.
  void EnableApply(BOOL on);
  void Apply();

  CScalePage* ScalePage() const { return m_scale; }
  CRotationPage* RotationPage() const { return m_rotation; }
  CTrfPositionPage* PositionPage() const { return m_position; }
  CTrfCentrePage* CentrePage() const { return m_centre; }
  CTrfPage* Page(int tab) const;
  SceneObject* Object() const { return m_object; }

  // The tab the next dialog opens on.
  static int RememberedTab();
  static void SetRememberedTab(int tab);
  // The open dialog (null when none).
  static CSettingsTabDlg* Current();
  // The transform editor's data exchange with the open dialog's pages:
  // toControls shows the members in the page's fields; the members are
  // kept as they are typed, so the other way round has nothing to do.
  static void Exchange(int32_t page, int32_t toControls);

 protected:
  afx_msg void OnDestroy();
  afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
  afx_msg void OnApply();
  DECLARE_MESSAGE_MAP()

 private:
  int32_t m_shown = 0;
  SceneObject* m_object;
  CScalePage* m_scale;
  CRotationPage* m_rotation;
  CTrfPositionPage* m_position;
  CTrfCentrePage* m_centre;
  TabDlgPage m_pageTable[kTrfTabCount] = {};
  CSettingsTabDlg* m_previous = nullptr;
};

// Runs the dialog modally for the object with the application's main
// window as parent (the editor's runDialog).
void TrfRunDialog(SceneObject* object);
// Ends the editor's dialog when one is up (its window destroyed, nothing
// applied); nothing otherwise.
void TrfDialogClose();
