// The key property sheet: a modal frame dialog (template 263) with a tab
// control (1118) holding one page (template 102) on which the user edits the
// ease values of the selected keys (two of the suite's sliders, 0..100 each,
// their sum at most 100) and the key's option flag (two radio buttons).  The page edits a
// working copy of the first selected key; the caller copies the values to
// every selected key after OK.
#pragma once

#include <cstdint>

#include "app/edit/tlkeys.h"
#include "engine/keys.h"
#include "platform/mfc/dialog.h"

enum : int32_t {
  kTlKeySheetTemplate = 263,
  kTlKeyPageTemplate = 102,
  kTlKeySheetTab = 1118,
  kTlKeyEaseOutSlider = 1121,  // first ease value (key's easeOut), shown in 1122
  kTlKeyEaseOutText = 1122,
  kTlKeyEaseInSlider = 1119,   // second ease value (key's easeIn), shown in 1123
  kTlKeyEaseInText = 1123,
  kTlKeyOptionOff = 1000,
  kTlKeyOptionOn = 1001,
  kTlKeyNameText = 1004,
  kTlKeyKindText = 1005,
  kTlKeyTimeText = 1006,
  kTxtTlSeveralKeys = 200,
  kTxtTlKeyPageTitle = 276,
};

class CKeyPropPage : public CDialog {
 public:
  CKeyPropPage(CWnd* parent, TlKeyEntry* list, AnimKey working);
  ~CKeyPropPage() override;
  CKeyPropPage(const CKeyPropPage&) = delete;
  CKeyPropPage& operator=(const CKeyPropPage&) = delete;

  BOOL OnInitDialog() override;
  // Takes the sliders into the working key (each cut to 0..100, the other
  // value giving way so that the sum stays at most 100).
  void OnOK() override;
  void OnCancel() override;

  // A slider's value changed (its WM_COMMAND): the moved slider keeps its
  // value and the other gives way, the texts follow.
  void OnSlider(int id);
  // Radio 1000 clears the working key's option flag, 1001 sets it.
  void OnOption(UINT id);

  AnimKey WorkingKey() const { return m_working; }
  TlKeyEntry* List() const { return m_list; }

  // The page whose window the tab framework makes next: the page's window
  // procedure attaches it at WM_INITDIALOG.
  static void SetPendingPage(CKeyPropPage* page);
  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void ShowPositions();
  int Position(int id) const;
  void SetPosition(int id, int pos);
  TlKeyEntry* m_list;
  AnimKey m_working;
};

class CKeyPropSheet : public CDialog {
 public:
  CKeyPropSheet(CWnd* parent, TlKeyEntry* list, AnimKey working);
  ~CKeyPropSheet() override;
  CKeyPropSheet(const CKeyPropSheet&) = delete;
  CKeyPropSheet& operator=(const CKeyPropSheet&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CKeyPropPage* Page() const { return m_page; }

 protected:
  afx_msg void OnDestroy();
  afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  CKeyPropPage* m_page;
};

// Runs the sheet modally on the list and the working key, owned by the
// scene frame: 1 for OK, 2 for Cancel, -1 when it cannot be made.
int32_t TlRunKeySheet(TlKeyEntry* list, AnimKey working);
