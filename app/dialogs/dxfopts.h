// The DXF import options dialog (template 174): the smoothing mode and its
// angle and the three switches the importer shows, on a copy of the
// importer's options record.
//
// The four smoothing choices are radio buttons of a group each; the dialog
// keeps exactly one on.  1091 is mode 0, 1092 mode 1, 1093 and 1113 both
// mode 2; only 1113 opens the angle field (1097) and its unit text (1224).
// The angle is shown in whole degrees with pi taken as 22/7 both ways,
// rounded to nearest (halves away from zero), so that every whole angle
// from -360 to 360 comes back unchanged after OK and the next opening.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "scene/dxfstate.h"

enum : int {
  IDD_DXF_OPTIONS = 174,
  IDC_DXF_FIT = 1033,
  IDC_DXF_PER_LAYER = 1094,
  IDC_DXF_ONE_PARENT = 1095,
  IDC_DXF_SMOOTH_SHARED = 1091,
  IDC_DXF_SMOOTH_NONE = 1092,
  IDC_DXF_SMOOTH_ALL = 1093,
  IDC_DXF_SMOOTH_ANGLE = 1113,
  IDC_DXF_ANGLE = 1097,
  IDC_DXF_ANGLE_LABEL = 1223,
  IDC_DXF_ANGLE_UNIT = 1224,
};

// The degrees the dialog shows for an angle in radians, and the radians it
// stores for shown degrees.
int32_t DxfOptionsShownDegrees(double radians);
double DxfOptionsStoredRadians(double degrees);

class CDlg174 : public CDlgHlp {
 public:
  explicit CDlg174(CWnd* pParentWnd);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The record the dialog edits (copied in before the run, out after OK).
  DxfOptions m_options{};

  // Check boxes 1094, 1095, 1033 (1 checked).
  int32_t m_perLayer = 0, m_oneParent = 0, m_fit = 0;
  // Radios 1091, 1093, 1092, 1113: 0 on, 1 off, -1 not yet set.
  int32_t m_radioShared = -1, m_radioAll = -1, m_radioNone = -1, m_radioAngle = -1;

 protected:
  afx_msg void OnRadioShared();
  afx_msg void OnRadioNone();
  afx_msg void OnRadioAll();
  afx_msg void OnRadioAngle();
  DECLARE_MESSAGE_MAP()

 private:
  void ToControls();
  void FromControls();
  void Choose(int id);
  void EnableAngle(BOOL on);
};

// The importer's options call: runs the dialog on a copy of the record and
// copies it back on OK; 0 for OK, 1 otherwise (also without a main window
// to own the dialog).
int32_t DxfOptionsDialogRun(DxfOptions* options);
