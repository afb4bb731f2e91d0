// The bevel page of the object properties dialog and the bevel editor
// state it shares with BevelEditRun.
//
// A bevel record (engine/bevel.h) holds the kind, both sides, the depth
// (the record's width, 0 to 0.1 through the page) and the height (the
// record's depth, 0 to 1).  The page shows the depth x 10 and the height
// in two numboxes, the kind in a combo (entries 0-3 the kinds 0-3, entry
// 4 the mixed kind -1, which can be kept but not chosen), and a drawing of
// the profile with a marker that a drag in the upper half of the box moves.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "engine/bevel.h"
#include "engine/status.h"

struct SceneObject;
struct GrafPort;
class CObjectPropsDlg;

// Editor kinds 1, 2, 3, 4 for record kinds 0 to 3, 6 for kind -1 (the mix
// of two kinds); any other kind gives 1.
int16_t BevelEditorKind(int16_t recordKind);

// Loads the record into the editor; 1 when its kind is not -1, then the
// record is copied back from the editor, unchanged; 0 for kind -1.  The
// owner value is not used.
int16_t BevelEditRun(BevelParams* record, int32_t owner);

// The editor's record and marker, for the page and its callers.
const BevelParams& BevelEditorRecord();
int16_t BevelEditorKindNow();
// The marker in box coordinates of the box inset by 10 (see the page).
POINT BevelMarkerPosition(const RECT& box, const BevelParams& record);

class CBevelPage : public CDlgHlp {
 public:
  explicit CBevelPage(CWnd* pParentWnd);
  ~CBevelPage() override;

  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void SetPending(CBevelPage* page);

  // Shows the object's bevel (zeros without an outline); unchanged after.
  void Init(SceneObject* object);
  // When changed: the fields' values into the record and the record into
  // the object's outline (with its text group), with undo.  0 when
  // unchanged or written; else the outline update's status (0x50000 when
  // the profile cannot be built; the old one stays).
  EngStatus Apply(SceneObject* object);
  // Apply's first part alone: the fields' values into the editor's record,
  // the page unchanged; the record.  For a text object, whose text record
  // carries the bevel into the rebuilt glyphs.
  const BevelParams& Collect();
  void SetChanged(int32_t flag);
  int32_t IsChanged() const { return m_changed; }
  int InitialIndex() const { return m_initialIndex; }
  RECT Box() const { return m_box; }

  // The handlers, for the page procedure.
  void OnKindChange();
  void OnBothSides();
  void OnNumberChange(int id);
  void OnButtonDown(POINT at);
  void OnPaint();

 private:
  CObjectPropsDlg* Host() const;
  void ShowNumbers(bool enabled);
  void InvalidateBox();

  int32_t m_changed = 0;
  int m_initialIndex = 0;
  RECT m_box = {};
  GrafPort* m_port = nullptr;
  static CBevelPage* sPending;
};
