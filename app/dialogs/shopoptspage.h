// The workshop options page (template 149) of the property tab dialog:
// the workshop's settings flags (radios 1164/1165 bit 0x10, 1009/1010 bit
// 4, changed at once), zoom (1042, 10-80), polygon sides (1193, 3-99), the
// choice of texts 10108-10111 (combo 1066), snap (1062) and grid (1063)
// modes and the open workshop view's switch (1033).  Cancel puts back the
// 8 bytes of the settings copied when the page was built.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "scene/shopblock.h"

// The workshop's settings record: its flag word and zoom value (the lathe
// segment count).  It is the workshop's own options record, so that the
// hook can hand the page the record the workshop keeps.
using ShopSettingsRecord = ShopOptions;

// What the page needs of the outline workshop; an unset hook gives the
// answer beside it.
struct ShopOptionsHooks {
  // The workshop's settings record.  Unset: the table's own record.
  ShopSettingsRecord* (*settings)();
  // The polygon side count.  Unset: the table's own count.
  int32_t* (*polygonSides)();
  // Grid and snap modes.  Unset: 0.
  int32_t (*gridMode)();
  int32_t (*snapMode)();
  // The zoom, a tool action, a command.  Unset: nothing.
  void (*setZoom)(int16_t zoom);
  void (*doTool)(int32_t action, int32_t value);
  void (*doCommand)(int32_t command);
  // The open workshop view's switch: 1 with *on when a view is open.
  // Unset: 0 (no view).
  int32_t (*viewSwitch)(int32_t* on);
  // Sets the open view's switch and invalidates it.  Unset: nothing.
  void (*setViewSwitch)(int32_t on);
  // The workshop's current choice, a text number 10108-10111, selected in
  // combo 1066 when the page is built.  Unset (or another number): 10108.
  int32_t (*currentChoice)();
};
extern ShopOptionsHooks gShopOptionsHooks;

// The table's own record and side count, used while the hooks are unset.
ShopSettingsRecord* ShopOptionsOwnSettings();
int32_t* ShopOptionsOwnSides();

enum : int {
  IDD_SHOP_OPTIONS_PAGE = 149,
  IDC_SHOP_VIEW_SWITCH = 1033,
  IDC_SHOP_BIT4_ON = 1009,
  IDC_SHOP_BIT4_OFF = 1010,
  IDC_SHOP_BIT10_ON = 1164,
  IDC_SHOP_BIT10_OFF = 1165,
  IDC_SHOP_CHOICE = 1066,
  IDC_SHOP_SNAP = 1062,
  IDC_SHOP_GRID = 1063,
  IDC_SHOP_ZOOM = 1042,
  IDC_SHOP_SIDES = 1193,
  IDC_SHOP_SIDES_TEXT = 1058,
  IDS_SHOP_CHOICE_FIRST = 10108,
};

class CShopOptionsPage : public CDlgHlp {
 public:
  explicit CShopOptionsPage(CWnd* pParentWnd);
  ~CShopOptionsPage() override;
  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static CShopOptionsPage* sLast;

  void Init();
  void Apply();
  // Puts back the settings copied when the page was built.
  void Restore();
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void OnRadio(int id);
  ShopSettingsRecord m_saved = {};
  int32_t m_savedGrid = 0, m_savedSnap = 0;
  int32_t m_choice = IDS_SHOP_CHOICE_FIRST;
  int16_t m_shownZoom = -1;
};
