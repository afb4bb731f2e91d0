// The object picker: a list of the scene's objects (1076) and a combo of
// its cameras and lights (1107).  It answers through two object slots: A
// the picked object, B the picked camera or light (for a plain pick both
// are the same slot).
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "mac/mactypes.h"

struct SceneObject;

// Runs the picker over the main window: 1 when it did not end with Cancel
// and slot A then holds an object, else 0.  The slots may change even when
// the answer is 0.
int32_t EditRunPropertiesDialog(SceneObject** a, SceneObject** b, int32_t unused);

// The list logic (one picker at a time: the object array is global).
// Default item 5 (flag set) or 6, the object array made, and the lists
// filled when there are objects.
void ObjPickFillDialog(int32_t flag, SceneObject** a, SceneObject** b, HWND dialog);
// Fills the list and the combo from the array and the slots: every object
// in the list, cameras and lights in the combo too; a source (a camera or
// light in A, else B, else "Camera") selected in the combo and missing from
// the list, the target selected in the list.
void ObjPickFillLists(SceneObject** a, SceneObject** b, HWND dialog);
// The first object of the array whose name equals `name` byte for byte
// (case counts); the slot keeps its value when none does.
void ObjPickFindByName(ConstStr255Param name, SceneObject** slot);
// The object the list's selected entry names, or null.
SceneObject* ObjPickSelectedObject(HWND list);
// For every code but 2: the selected object into the slot.
void ObjPickOnOK(int16_t code, SceneObject** slot, HWND list);
// Frees the object array.
void ObjPickFreeArray();

class CObjPickDlg : public CDlgHlp {
 public:
  CObjPickDlg(SceneObject** a, SceneObject** b, CWnd* pParentWnd);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  afx_msg void OnListDoubleClick();
  afx_msg void OnSourceChange();
  DECLARE_MESSAGE_MAP()

 private:
  SceneObject** m_a;
  SceneObject** m_b;
};
