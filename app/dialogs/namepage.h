// The name page of the object properties dialog: the object's name (at most
// 31 characters), its type and parent, and three flag check boxes.  The
// edits go into the runner's edit record (app/dialogs/objpropdlg.h); the
// name reaches the object when the page validates or applies.
//
// Like the text page, the page object attaches to the window the tabbed
// dialog service makes from template 158 with CObjNamePage::PageProc.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"

struct SceneObject;
class CObjectPropsDlg;

class CObjNamePage : public CDlgHlp {
 public:
  CObjNamePage(SceneObject* object, CWnd* pParentWnd);
  ~CObjNamePage() override;

  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void SetPending(CObjNamePage* page);

  // Shows the object: name, parent (text 240 at the top of the scene), type
  // label (a camera's name cannot be edited), flag check boxes; the
  // runner's record is loaded for it.  The page is unchanged afterwards.
  void Load(SceneObject* object);
  // 1 when unchanged or the name was accepted; 0 when refused.
  int32_t Validate();
  // When changed: the name is applied; accepted, the page is unchanged.
  void Apply();
  void MarkChanged(int32_t flag);
  int32_t IsChanged() const { return m_changed; }
  SceneObject* Object() const { return m_object; }

 private:
  CObjectPropsDlg* Host() const;
  void HandleCommand(int id, int code);
  int32_t SubmitName();

  SceneObject* m_object;
  int32_t m_changed = 0;
  static CObjNamePage* sPending;
};
