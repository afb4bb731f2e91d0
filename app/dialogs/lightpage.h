// The light page of the object properties dialog: a light's kind (spot or
// not), intensity, cone angle and edge softness, shadow switch and colour.
// The page holds its edits until the dialog applies them.
//
// Whole-number display values are rounded to nearest (halves away from
// zero, in double); a control that still shows the value it showed at load
// keeps the block's exact value when the page applies, so opening and
// applying never moves a light's values.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "scene/objedit.h"

struct LightBlock;
class CObjectPropsDlg;

// The colour picker of the page (control 1190).  create: turns the control
// into a picker showing the colour (bytes 0-255); unset: nothing done (the
// control stays a button).  pick: on a command from the control, TRUE with
// the chosen colour (bytes) when the user chose one; unset: FALSE, nothing
// done.  freePicker: gives back what create made for the control (the
// page calls it before it makes the picker anew and when its window goes);
// unset: nothing.
struct LightPageHooks {
  void (*createPicker)(HWND page, int control, const uint8_t rgb[3]);
  BOOL (*pick)(HWND page, int control, WPARAM wParam, LPARAM lParam, uint8_t rgb[3]);
  void (*freePicker)(HWND page, int control);
};
extern LightPageHooks gLightPageHooks;

// Round to nearest, halves away from zero, computed in double.
int32_t DlgRoundValue(double value);

class CLightPage : public CDlgHlp {
 public:
  explicit CLightPage(CWnd* pParentWnd);
  ~CLightPage() override;

  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void SetPending(CLightPage* page);

  // Shows the light object's block; the page is unchanged afterwards.
  void LoadObject(SceneObject* light);
  // When changed: the page's values into the block, the display mesh for
  // its kind, every view invalidated, the edit handed on with undo
  // (LightEditFromObject, kind 10); the page unchanged.
  void Apply();
  void ApplyIfChanged() { Apply(); }
  void SetChanged(int32_t flag);
  int32_t IsChanged() const { return m_changed; }

  // What the controls show, for the dialog's callers.
  int32_t ShownIntensity() const;
  int32_t ShownCone() const;
  int32_t ShownEdge() const;

  void OnSpot();
  void OnPoint();
  void OnShadows();

 private:
  CObjectPropsDlg* Host() const;
  void HandleCommand(int id, int code, WPARAM wParam, LPARAM lParam);
  void OnHScroll(HWND bar, int code, int pos);
  void EnableSpotControls(BOOL on);
  void ShowPositions();
  void FreeEdit();
  void FreePicker();

  int32_t m_changed = 0;
  int16_t m_kind = 0;
  float m_red = 0, m_green = 0, m_blue = 0;
  float m_edge = 0, m_coneCosine = 1, m_intensity = 1;
  int16_t m_shadows = 0;
  LightBlock* m_block = nullptr;
  LightEditHandle* m_edit = nullptr;
  // Whether the colour control is a picker made by the page.
  bool m_picker = false;
  // The values the controls showed at load.
  int32_t m_loadIntensity = 0, m_loadCone = 0, m_loadEdge = 0;
  static CLightPage* sPending;
};
