// The four pages of the numeric transform dialog (scale, rotation,
// position, centre) and the dialog that picks another object's centre.
//
// The typed values live in the transform editor's page members, gTrfPages
// (app/edit/vwtransform.h), which the editor reads at every commit; the
// pages themselves only switch the per-axis limit bits, through the
// editor's controls, when the dialog applies them.  A limit box clicked
// any number of times before Apply switches its bit once.
//
// Shown values: the rotation page shows whole degrees (the angle rounded
// to 0.001 degree, then truncated toward zero), the scale page whole
// percent rounded to nearest (a factor kept as 1.10000002 shows 110), the
// position and centre pages three decimals.
#pragma once

#include <cstdint>

#include "app/dialogs/dlgpage.h"

struct SceneObject;

enum : int {
  IDD_TRF_SCALE = 147,
  IDD_TRF_ROTATION = 144,
  IDD_TRF_POSITION = 148,
  IDD_TRF_CENTRE = 188,
  IDD_TRF_PICK = 145,
  // Controls shared by the pages.
  IDC_TRF_CHECK_X = 1020,
  IDC_TRF_CHECK_Y = 1023,
  IDC_TRF_CHECK_Z = 1024,
  IDC_TRF_RESET = 1145,
  IDC_TRF_SPIN_X = 1202,
  IDC_TRF_SPIN_Y = 1203,
  IDC_TRF_SPIN_Z = 1204,
  // Rotation and scale fields.
  IDC_TRF_FIELD_X = 1205,
  IDC_TRF_FIELD_Y = 1161,
  IDC_TRF_FIELD_Z = 1162,
  IDC_TRF_OVERALL = 1163,
  IDC_TRF_OVERALL_SPIN = 1206,
  IDC_TRF_RELATIVE = 1027,
  IDC_TRF_ABSOLUTE = 1028,
  IDC_TRF_MODE_LABEL = 1029,
  // Position and centre fields.
  IDC_TRF_POS_X = 1021,
  IDC_TRF_POS_Y = 1022,
  IDC_TRF_POS_Z = 1194,
  IDC_TRF_PICK = 1146,
  // The pick dialog.
  IDC_PICK_LIST = 1076,
  IDC_PICK_NOTIFY = 1046,
  IDC_PICK_CENTRE = 1047,
  IDC_PICK_ORIGIN = 1048,
  // Texts of the rotation page's mode label.
  IDS_TRF_ABSOLUTE = 254,
  IDS_TRF_RELATIVE = 255,
};

// The whole degrees the rotation page shows for an angle in radians.
int32_t TrfShownDegrees(float radians);
// The whole percent the scale page shows for a factor.
double TrfShownPercent(float factor);

// What the pages share: the object, the changed flag (which drives the
// dialog's Apply and the page's reset button) and the three limit toggles.
class CTrfPage : public CDlgPage {
 public:
  CTrfPage(UINT nIDTemplate, SceneObject* object, CWnd* pParentWnd)
      : CDlgPage(nIDTemplate, pParentWnd), m_object(object) {}

  virtual void Init() = 0;
  // Applies the page's own part (the limit switches) when changed.
  virtual void Apply() = 0;
  // The members shown in the page's fields (the editor's exchange).
  virtual void ShowValues() = 0;

  // Stores the flag; with a window, Apply of the holding dialog and the
  // page's reset button follow it.
  void SetChanged(int32_t flag);
  int32_t IsChanged() const { return m_changed; }
  const int32_t* Toggles() const { return m_toggle; }
  SceneObject* Object() const { return m_object; }

 protected:
  // Sets up a numbox; false when it cannot be attached or set up.
  bool SetupField(int id, int spin, double minimum, double maximum, double value, double step, int decimals,
                  int chars);
  void ShowField(int id, double value);
  double FieldValue(int id);
  void SetChecks(int32_t bits);
  // Which axis a limit box or a value field stands for (-1 none).
  static int AxisOfCheck(int id);
  // The editor's control for each set toggle, X then Y then Z, then the
  // toggles cleared.
  void ApplyToggles(int32_t firstControl);

  SceneObject* m_object;
  int32_t m_changed = 0;
  int32_t m_toggle[3] = {};
};

class CScalePage : public CTrfPage {
 public:
  CScalePage(SceneObject* object, CWnd* pParentWnd) : CTrfPage(IDD_TRF_SCALE, object, pParentWnd) {}
  void Init() override;
  void Apply() override;
  void ShowValues() override;
  void Reset();

 protected:
  void OnPageCommand(int id, int code) override;

 private:
  void Load();
};

class CRotationPage : public CTrfPage {
 public:
  CRotationPage(SceneObject* object, CWnd* pParentWnd) : CTrfPage(IDD_TRF_ROTATION, object, pParentWnd) {}
  void Init() override;
  void Apply() override;
  void ShowValues() override;
  void Reset();
  void AbsoluteMode();
  void RelativeMode();
  bool IsAbsolute() const;

 protected:
  void OnPageCommand(int id, int code) override;

 private:
  void Load();
  char m_relativeText[256] = "";
  char m_absoluteText[256] = "";
};

class CTrfPositionPage : public CTrfPage {
 public:
  CTrfPositionPage(SceneObject* object, CWnd* pParentWnd) : CTrfPage(IDD_TRF_POSITION, object, pParentWnd) {}
  void Init() override;
  void Apply() override;
  void ShowValues() override;
  void Reset();

 protected:
  void OnPageCommand(int id, int code) override;

 private:
  void Load();
};

class CTrfCentrePage : public CTrfPage {
 public:
  CTrfCentrePage(SceneObject* object, CWnd* pParentWnd) : CTrfPage(IDD_TRF_CENTRE, object, pParentWnd) {}
  void Init() override;
  void Apply() override;
  void ShowValues() override;
  void Reset();
  // Runs the pick dialog; a picked object's centre (whole numbers) fills
  // the fields.  The page is changed, also when the pick was cancelled.
  void Pick();

 protected:
  void OnPageCommand(int id, int code) override;

 private:
  void Load();
};

// The object list of the scene by name, without the page's object or any
// other object of its name; the last entry selected and its centre taken.
class CTrfPickObjectDlg : public CDlgHlp {
 public:
  CTrfPickObjectDlg(SceneObject* object, int32_t* result, CWnd* pParentWnd);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  SceneObject* m_object;
  SceneObject* m_picked = nullptr;
  int32_t m_centre[3] = {};
  int32_t* m_result;

 private:
  void TakeSelected();
};
