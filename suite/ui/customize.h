// The toolbars' customize dialog: the frame's bars with a check box each
// (shown or hidden), renaming the user's bars, New (an empty floating bar
// at OK), deleting user bars or resetting predefined ones (a reset takes
// effect at once), and one button size for every bar.  Changes other than
// resets take effect at OK.  ToolbarRunCustomize (toolbar.h) runs it.
#pragma once

#include <vector>

#include "platform/mfc/ctlwrap.h"
#include "platform/mfc/imagelist.h"
#include "platform/mfc/listctrl.h"
#include "suite/ui/proddlg.h"
#include "suite/ui/toolbar.h"

// The template and its controls.
constexpr UINT IDD_TB_CUSTOMIZE = 21703;
constexpr UINT IDC_TB_BARLIST = 1000;
constexpr UINT IDC_TB_NEWBAR = 1001;
constexpr UINT IDC_TB_SIZE0 = 2036;
constexpr UINT IDC_TB_SIZE1 = 2037;
constexpr UINT IDC_TB_SIZE2 = 2038;
constexpr UINT IDC_TB_DELETE = 2045;
constexpr UINT IDC_TB_FRAMECMD = 53350;
// Its texts and the state images of the list (bitmap 21548).
constexpr UINT IDB_TB_CHECKS = 21548;
constexpr UINT IDS_TB_NAME_EMPTY = 21548;
constexpr UINT IDS_TB_NO_RENAME = 21549;
constexpr UINT IDS_TB_NAME_USED1 = 21554;
constexpr UINT IDS_TB_NAME_USED2 = 21555;
constexpr UINT IDS_TB_DELETE = 21556;
constexpr UINT IDS_TB_RESET = 21557;
constexpr UINT IDS_TB_RESET_ASK1 = 21559;
constexpr UINT IDS_TB_RESET_ASK2 = 21560;

class ToolbarCustomizeDialog : public WProdDialog {
 public:
  explicit ToolbarCustomizeDialog(CWnd* parent = nullptr);
  ~ToolbarCustomizeDialog() override;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The UI library's resource instance.
  HINSTANCE GetResourceInstance() const override;

  // Appends an item (state image 3 checked, else 2); its index.
  int AddBarItem(LPCSTR title, BOOL checked, WHalvoToolBar* bar);
  // The item whose text is the title (-1 when none), its check and bar.
  int FindBarItem(LPCSTR title, BOOL* checked, WHalvoToolBar** bar);
  // The list again from the frame's bars; with updateSizes the size
  // buttons show the one class all listed bars share (none when they differ).
  void Refill(BOOL updateSizes);
  // The column as wide as the widest title plus 25.
  void FitColumn();
  // The frame's command update for one dialog button.
  void UpdateButtonFromFrame(UINT id, BOOL disableIfNoHandler);
  // String 21541 followed by 1, 2, ... up to 999 that no item has; false
  // when all are taken.
  BOOL MakeNewBarTitle(CString* out);
  BOOL IsItemChecked(int index) const;
  void ToggleItemCheck(int index);
  WHalvoToolBar* ItemBar(int index) const;

  // Commands and list notifications.
  void OnNew();
  void OnDeleteOrReset();
  void OnFrameCommand();
  void OnListClick(NMHDR* pNotify, LRESULT* pResult);
  void OnBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult);
  void OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult);
  void OnItemChanged(NMHDR* pNotify, LRESULT* pResult);
  void OnListKeyDown(NMHDR* pNotify, LRESULT* pResult);

  CListCtrl m_list;
  CButton m_size[3];
  CButton m_delete;
  CImageList m_images;
  BOOL m_bFrameCommand = FALSE;
  CFrameWnd* m_pFrame = nullptr;
  std::vector<WHalvoToolBar*> m_toDelete;

  // The dialog ToolbarRunCustomize is running, for its callers' scripts.
  static ToolbarCustomizeDialog* Running();

 private:
  void Box(const CString& text, UINT type = MB_OK | MB_ICONEXCLAMATION);
  void SelectItem(int index);

  DECLARE_MESSAGE_MAP()
};
