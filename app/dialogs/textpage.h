// The text page of the object properties dialog: the text of a 3D text
// object (at most 31 characters), its font and its size.  The page edits a
// text dialog record (scene/objedithooks.h) that the dialog hands it; the
// record changes only when the page applies.
//
// The page window is made by the tabbed dialog service (suite/ui/tabdlg.h)
// from template 177 with CTextPage::PageProc; the page object attaches to
// that window at its WM_INITDIALOG and lets it go when it is destroyed, so
// one object serves every window the dialog makes for it.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "platform/gdi/wingdifont.h"
#include "scene/objedithooks.h"

// The font of the last text page that applied, for every later page of the
// run: an empty face name until then.
struct LastTextFontRecord {
  char faceName[LF_FACESIZE];
  BYTE italic;
  BYTE underline;
  BYTE strikeOut;
  LONG weight;
};
extern LastTextFontRecord LastTextFont;

// The font dialog the page opens on its record's font, which it edits in
// place; TRUE when the user chose a font.  Unset: FALSE, the font kept.
// The program's start-up sets it to the window system's font dialog.
struct TextPageHooks {
  BOOL (*chooseFont)(HWND owner, LOGFONTA* font, DWORD flags, int sizeMin, int sizeMax);
};
extern TextPageHooks gTextPageHooks;

class CObjectPropsDlg;

class CTextPage : public CDlgHlp {
 public:
  explicit CTextPage(CWnd* pParentWnd);
  ~CTextPage() override;

  // The page's dialog procedure, as the tab page table names it.
  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The page object the next page window made with PageProc attaches to.
  static void SetPending(CTextPage* page);

  // Shows the record: its text selected in the text field with the focus,
  // the last applied font put into its font unless the font is the text's
  // own face, the size numbox set up.
  void Load(TextDialogRecord* record);
  // When changed: text, font height -1400 and kind 1, size into the record;
  // the font becomes the last text font; the page unchanged.
  void Apply();
  // Stores the flag and, with a window, passes it to the dialog's Apply
  // button.
  void MarkChanged(int32_t flag);
  int32_t IsChanged() const { return m_changed; }

  // The font command: the font dialog on the record's font, then the page
  // is changed whatever the dialog answered.
  void OnFont();
  // Shows the record's font (face and style) beside the Font button.
  void ShowFont();

  TextDialogRecord* m_record = nullptr;
  int32_t m_changed = 1;

 private:
  // The dialog that holds the page (the grandparent, through the tab
  // control); null when the page has no window or no such dialog.
  CObjectPropsDlg* Host() const;
  // The page's WM_COMMAND: font, text edits, numbox value changes.
  void HandleCommand(int id, int code);
  static CTextPage* sPending;
};
