// The object properties dialog (template 220): a modal tab dialog with an
// object list (1120) at the top, a tab control (1015) of pages and an Apply
// button (1036) that writes every page at once; OK writes them and closes.
//
// Text mode edits the text record of a new (or edited) 3D text object: the
// list holds the single entry of text 299, selected and disabled, Apply
// stays disabled, only the text page is shown, and the scene itself is not
// changed: the caller applies the record.  Object mode (the name, surface,
// bevel and light pages of a scene object) comes with those pages; the
// table of pages and the page slots are already laid out for them.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "app/dialogs/textpage.h"

class CObjNamePage;
class CLightPage;
class CBevelPage;
class CSurfacePage;
#include "scene/objedithooks.h"
#include "suite/ui/tabdlg.h"

struct SceneObject;

// Page slots of the table, in template order 158, 177, 168, 223, 235.
enum : int { kPropPageName, kPropPageText, kPropPageBevel, kPropPageSurface, kPropPageLight, kPropPageCount };

class CObjectPropsDlg : public CDlgHlp {
 public:
  // The dialog on an object (not owned) or, in text mode, on the text
  // record (not owned; null: the dialog makes one and frees it).
  CObjectPropsDlg(SceneObject* object, TextDialogRecord* record, CWnd* pParentWnd, BOOL textMode);
  ~CObjectPropsDlg() override;
  CObjectPropsDlg(const CObjectPropsDlg&) = delete;
  CObjectPropsDlg& operator=(const CObjectPropsDlg&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The page shown first when the object has it (a table slot; else the
  // name page).
  void OpenOnPage(int slot) { m_firstPage = slot; }

  // Called by the pages with their changed flag: the members go out to the
  // controls and, outside text mode, Apply follows the flag.
  void EnableApply(BOOL on);
  // Writes every page (outside text mode; a page may ask for it).
  void OnApply();

  CTextPage* TextPage() const { return m_textPage; }
  CObjNamePage* NamePage() const { return m_namePage; }
  CLightPage* LightPage() const { return m_lightPage; }
  CBevelPage* BevelPage() const { return m_bevelPage; }
  CSurfacePage* SurfacePage() const { return m_surfacePage; }
  // The status of the last bevel write (0 when none failed).
  int32_t BevelStatus() const { return m_bevelStatus; }
  SceneObject* Object() const { return m_object; }
  void* UndoSnapshot() const { return m_undoSnapshot; }
  TextDialogRecord* Record() const { return m_record; }
  BOOL IsTextMode() const { return m_textMode; }
  int PageCount() const { return m_pageCount; }
  const TabDlgPage* PageTable() const { return m_pageTable; }

 protected:
  afx_msg void OnDestroy();
  afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
  afx_msg void OnObjectSelect();
  DECLARE_MESSAGE_MAP()

 private:
  // Makes an owned record for the edited object.
  void MakeTextRecord();
  // Frees an owned record and the snapshot.
  void ReleaseTextRecord();
  // Refills 1120 with the scene's objects by name, the edited one selected.
  void FillObjectList();
  // Inserts the page of the table slot at the tab index.
  void InsertPage(int index, int slot);
  // Invalidates every view and redraws the out-of-date ones.
  void RedrawViews();
  // Types 7, 8, 14, 15 and 16 have a surface page.
  bool HasSurfacePage() const;
  // The text page's part of apply and OK: a bevel change marks the text
  // page changed (always changed at OK in text mode), then it applies.
  void ApplyTextPage(bool atOk);
  // The bevel of an extruded object is written by its page; a text
  // object's goes into its text record (the glyphs are rebuilt with it).
  // True when the bevel page had changes.
  bool ApplyBevelPage();

  SceneObject* m_object;
  BOOL m_textMode;
  TextDialogRecord* m_record;
  TextFontBlock* m_ownedFont = nullptr;  // with an owned record
  bool m_ownsRecord = false;
  void* m_undoSnapshot = nullptr;
  int m_pageCount = 0;
  TabDlgPage m_pageTable[kPropPageCount] = {};
  CTextPage* m_textPage = nullptr;
  CObjNamePage* m_namePage = nullptr;
  CLightPage* m_lightPage = nullptr;
  CBevelPage* m_bevelPage = nullptr;
  CSurfacePage* m_surfacePage = nullptr;
  int32_t m_bevelStatus = 0;
  SceneObject* m_recordObject = nullptr;  // the object the text record is for
  bool m_running = false;
  int32_t m_changedWord = 0;
  int m_firstPage = kPropPageName;
  int m_tabOfPage[kPropPageCount] = {};  // each slot's tab, -1 when not shown
};

// Runs the dialog in text mode on the record, owned by the application's
// main window: 1, with *ok set to 1, when it ended with OK; 0 otherwise,
// and 0 without a main window.
int32_t TextDlgRun(TextDialogRecord* record, int32_t* ok);

// Puts the dialogs into the hook tables of the lower layers
// (gObjEditHooks.textDlgRun); the application calls it at its start.
// DialogsRemoveHooks takes them out again.
void DialogsInstallHooks();
void DialogsRemoveHooks();
