// WRollup: one rollup, a captionless modeless tool dialog that lives in a
// rollup group (WGroup).  The group draws the caption and switches between
// its rollups; the rollup holds the controls.  The object exists before
// and after its window: the group makes the window when it activates the
// rollup and destroys it (or, for a kept rollup, hides it) when another
// rollup replaces it.
//
// The application derives its own rollups from WRollup, or handles a
// rollup's messages through its callback without deriving.
#pragma once

#include <vector>

#include "platform/mfc/archive.h"
#include "suite/ui/wdialog.h"

class WGroup;

// A rollup's (or a property page's) message callback: window, message and
// parameters; a 32-bit result.  kRollupDefault asks for the default
// processing.  Asked with a null window, message WM_ROLLUP_TEMPLATEMODULE,
// first parameter 0 and a pointer to an HINSTANCE as second parameter, it
// writes the module that holds the template there (or leaves it null).
typedef LONG (*RollupCallback)(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
constexpr LONG kRollupDefault = (LONG)0x80000000u;

// The library's private messages of rollups and groups.
constexpr UINT WM_ROLLUP_MAYCLOSE = 0x5020;  // lParam: LONG* set non-zero to refuse
constexpr UINT WM_ROLLUP_QUERY = 0x5095;     // lParam: RollupQuery*
constexpr UINT WM_ROLLUP_BUSYON = 0x5097;
constexpr UINT WM_ROLLUP_BUSYOFF = 0x5098;
constexpr UINT WM_ROLLUP_TEMPLATEMODULE = 0x5400;  // lParam: HINSTANCE*

// The group's commands (also sent to rollups: 53255 closes one).
constexpr UINT ID_GROUP_CLOSEALL = 53253;
constexpr UINT ID_GROUP_DOCKALL = 53254;
constexpr UINT ID_GROUP_CLOSE = 53255;
constexpr UINT ID_GROUP_EXPAND = 53256;
constexpr UINT ID_GROUP_COLLAPSE = 53257;
constexpr UINT ID_GROUP_DOCK = 53258;
constexpr UINT ID_GROUP_STAYOPEN_ON = 53259;
constexpr UINT ID_GROUP_STAYOPEN_OFF = 53260;
constexpr UINT ID_GROUP_SHOWTREE = 53261;
constexpr UINT ID_GROUP_HIDETREE = 53262;
constexpr UINT ID_GROUP_HELP = 53263;
constexpr UINT ID_GROUP_TEAROFF = 53264;

// The pair a WM_ROLLUP_QUERY carries: the asker's value and the answer.
struct RollupQuery {
  LPARAM value;
  LRESULT result;
};

// The marker of a kept rollup (hidden instead of destroyed).
constexpr int kKeptRollup = 999;

// Texts of the resource library: the marker that, after a line feed in a
// template's caption, makes the rollup a kept one.
constexpr UINT kRollupKeptMarkerText = 21830;

class WRollup : public WDialog {
  DECLARE_SERIAL(WRollup)

 public:
  // No parent; numbers 0; keeps the focus; destroyed on close.
  WRollup();
  explicit WRollup(WGroup* pGroup);
  WRollup(WGroup* pGroup, int nRollupId, int nTemplateId, int nCommandId, int nHelpId, int nUserWord, BOOL bSizable,
          BOOL bKeepFocus);
  WRollup(CWnd* pParent, int nRollupId, int nTemplateId, int nCommandId, int nHelpId, int nUserWord, BOOL bSizable,
          BOOL bKeepFocus, int nKeepMarker);
  ~WRollup() override;

  void Serialize(CArchive& ar) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;
  // The module the callback names (WM_ROLLUP_TEMPLATEMODULE), else null.
  HINSTANCE GetResourceInstance() const override;

  // Sends WM_ROLLUP_QUERY to the rollup's window; the handler's answer.
  virtual int QueryRollup(WPARAM wParam, LPARAM value);
  // Lets the rollup add items to its group's context menu; none here.
  virtual void AddGroupMenuItems(HMENU hMenu);

  // A null parent becomes the thread's main window; the template is stored.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr, LPARAM initValue = 0);
  BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr, LPARAM initValue = 0);

  // Copies everything but the window (used when a group is copied).
  void CopyFrom(const WRollup& other);
  // With keep-focus 0 and a group whose frame exists: the frame gets the focus.
  void ReturnFocusToFrame();
  // The group's substitutes for system metrics (4 caption height 20, ...).
  static int GetGroupMetric(int index);
  // m_bBusy, or 0 without a group or when the group stays open.
  BOOL GetBusy() const;
  // The group that holds the rollup (the dialog parent), or null.
  WGroup* GetGroup() const;

  // The item array (index 1: the initialisation value of the last show).
  void* GetItem(INT_PTR index) const;
  void SetItem(INT_PTR index, void* value);

  int m_nRollupId;
  int m_nTemplateId;
  int m_nCommandId;
  BOOL m_bOpen;
  int m_nUserWord;
  BOOL m_bSizable;
  RECT m_rcInitial;
  RECT m_rcSaved;
  BOOL m_bKeepFocus;
  int m_nKeepMarker;
  BOOL m_bDestroyOnClose;
  RollupCallback m_pfnCallback;
  BOOL m_bBusy;
  std::vector<void*> m_items;

 protected:
  // Stores the number as m_nTemplateId, the dialog id and the template.
  void SetTemplateNumber(int nTemplateId);

  // WM_NCCREATE: takes the caption off (and shrinks the window by it) and
  // recognises a kept rollup by its caption.
  afx_msg LRESULT OnNcCreate(WPARAM wParam, LPARAM lParam);
  // Command 53255: hides, or saves the rectangle and destroys the window.
  afx_msg void OnClose();
  afx_msg LRESULT OnOwnerDraw(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLButtonUpMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHelpMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnContextMenuMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnBusyOn(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnBusyOff(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetFocusMsg(WPARAM wParam, LPARAM lParam);
  // Disables child tab controls, then the dialog base's handling.
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()
};
