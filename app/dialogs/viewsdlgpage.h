// The views dialog (template 110), the one page of the views host: the eye
// position of one view and, for a camera view, its three angles or a
// camera bookmark to jump to; the view's two display options (1012, 1011);
// adding (1034) and deleting (1035) bookmarks.  The values live in the
// views dialog support's page members, gViewsDlgPage (app/edit/viewsdlg.h).
//
// With live update (1033) on, every typed value goes into the view at once
// and Apply stays off (the option buttons still enable it); switching live
// update on with changes pending applies them.  The switch carries over to
// the next dialog (ViewsLiveUpdate).
//
// A camera view takes a bookmark's settings at Apply only when the
// bookmark was chosen in the combo since the last apply: an Apply of typed
// values leaves the rest of the camera as it stands.
#pragma once

#include <cstdint>

#include "app/dialogs/dlgpage.h"

struct View3D;

enum : int {
  IDD_VIEWS_PAGE = 110,
  IDC_VIEWS_OPTION_A = 1012,
  IDC_VIEWS_OPTION_B = 1011,
  IDC_VIEWS_BUTTON = 1112,
  IDC_VIEWS_DELETE = 1035,
  IDC_VIEWS_ADD = 1034,
  IDC_VIEWS_BOOKMARKS = 1038,
  IDC_VIEWS_CAMERA_LABEL = 1039,
  IDC_VIEWS_LIVE = 1033,
  IDC_VIEWS_EYE_X = 1190,
  IDC_VIEWS_EYE_Y = 1191,
  IDC_VIEWS_EYE_Z = 1194,
  IDC_VIEWS_ANGLE_1 = 1192,
  IDC_VIEWS_ANGLE_2 = 1193,
  IDC_VIEWS_ANGLE_3 = 1195,
  IDC_VIEWS_LABEL_X = 1218,
  IDC_VIEWS_LABEL_Y = 1219,
  IDC_VIEWS_LABEL_Z = 1220,
};

// The live-update switch of the next views dialog.
extern int32_t ViewsLiveUpdate;

class CViewsDlg2 : public CDlgPage {
 public:
  explicit CViewsDlg2(CWnd* pParentWnd);

  // The six fields set up, the view's values loaded and shown, the
  // bookmarks listed, the option boxes set.
  void Init();
  // The controls of the view's kind: kinds 1, 2, 3 disable eye Z, Y, X and
  // hide the camera controls; other kinds show them.
  void EnableControls();
  void FillBookmarks();
  // The six members shown in the fields, the option boxes from the view.
  void ShowValues();
  // When changed: the pending options and the values into the view.
  void Apply();
  void ApplyValues();
  void SetChanged(int32_t flag);

  View3D* m_view = nullptr;
  int32_t m_changed = 0;
  int32_t m_live = 0;
  // A bookmark chosen in the combo since the last apply.
  int32_t m_bookmarkChosen = 0;

 protected:
  void OnPageCommand(int id, int code) override;
  void OnPageDestroy() override;

 private:
  void OnOption(int32_t code);
  void OnLive();
  void OnBookmarkButton(int32_t command);
  void OnBookmarkChosen();
  void UpdateDeleteButton();
  // The text of the combo's selected entry ("" for none).
  bool SelectedBookmarkName(unsigned char* name);
  void HostEnableApply(BOOL on);
};
