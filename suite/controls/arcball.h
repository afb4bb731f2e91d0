// The trackball "SKT60_Arcball": a dialog control with which the user
// gives a rotation in 3D by dragging a ball.  While the left button is held
// the point under the pointer is lifted onto a unit sphere; the rotation
// carrying the press point onto the current point (twice the arc between
// them) is the drag rotation.  Ctrl restricts the drag to five fixed axes
// and snaps it to 7.5 degrees of arc (15 degrees of rotation).
//
// `CArcball` is the bare ball: geometry, mouse and Ctrl handling, drawing
// of the ball and its arcs, notifications.  `CArcballRTN` is what every
// window of the class gets: the current rotation, the ring picture inside
// the ball, a reset button and (window style bit 0) three numeric fields
// with a button that switches between the ball and the fields.
//
// Notifications: WM_COMMAND to the parent, sent (the parent has handled it
// before the control goes on), wParam = MAKEWPARAM(id, code), lParam = the
// control.  Files: arcball.cpp (the bare ball), arcballrtn.cpp (the ball
// with rotation, fields and Tab handling), arckit.* (the 3D kit).
#pragma once

#include "platform/base/windef.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/ctlwrap.h"
#include "platform/mfc/wnd.h"
#include "suite/controls/arckit.h"
#include "suite/runtime/btnface.h"

#define ARCBALL_CLASS "SKT60_Arcball"

// Notification codes (high word of wParam).
#define ARCN_DRAG 0x200
#define ARCN_BEGINDRAG 0x201
#define ARCN_ENDDRAG 0x202
#define ARCN_CHANGED 0x46E

// The owner's message: wParam 10 resets (no notification), 11 sets the
// quaternion of four doubles at lParam (x, y, z, w; ARCN_CHANGED), 12 copies
// the current rotation there.  1, or 0 for any other wParam.  None repaints.
#define ARCM_ROTATION 0x465
#define ARCR_RESET 10
#define ARCR_SET 11
#define ARCR_GET 12

// Window style: with numeric fields and the toggle button.
#define ARCS_NUMERIC 0x0001

// Resources of the resource library.
#define IDC_ARCBALL_DRAG 20529    // cursor while dragging
#define IDC_ARCBALL_OVER 20530    // cursor over the ball
#define IDB_ARCBALL_BUTTONS 20624 // 12 x 12 faces: reset at x 0, toggle at x 12
#define IDS_ARCBALL_LABEL_X 20975
#define IDS_ARCBALL_LABEL_Y 20976
#define IDS_ARCBALL_LABEL_Z 20977
#define IDS_ARCBALL_TITLE 20978

// Child control ids.
#define ARC_ID_TOGGLE 10
#define ARC_ID_RESET 11
#define ARC_ID_FIELD_X 110
#define ARC_ID_FIELD_Y 111
#define ARC_ID_FIELD_Z 112

// Registers the class under the resource instance (RtResourceInstance):
// style CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, no extra bytes, no cursor or
// background.  The atom; 1 when the class exists with ArcballWndProc, 0 when
// it exists with another procedure or cannot be registered.
ATOM ArcballRegister();
// Unregisters the class of the resource instance (or of the instance given).
void ArcballUnregister();
void ArcballUnregisterUnder(HINSTANCE instance);
// The class's procedure, for the first message of each window: a
// CArcballRTN takes the window over and handles it.
LRESULT CALLBACK ArcballWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_ENABLE (enable, 0) to the trackball, giving the window its object
// first when it has none; the answer, or 0 for no window.
LRESULT ArcballEnable(HWND hwnd, BOOL enable);

// An off-screen picture: a memory DC with a bitmap the size of the target
// rectangle, copied to the target in one BitBlt.
class ArcballDrawContext : public CDC {
 public:
  ArcballDrawContext();
  ~ArcballDrawContext() override;

  // A memory DC compatible with the target; the bitmap is made on first use
  // (the size of the rectangle) and reused by later calls until End.  1, or
  // 0 with no memory DC when the DC or the bitmap cannot be made.
  BOOL Begin(CDC* target, const RECT& rect);
  // Copies the picture to the target's rectangle; 0 without a target.
  BOOL Flush();
  // Back to idle: the memory DC and the bitmap deleted, the rectangle
  // (0, 0, 1, 1).  The former target (its maker deletes it).
  CDC* End();

  CDC* m_pTarget;     // not owned
  HBITMAP m_bitmap;   // owned
  HGDIOBJ m_oldBitmap;
  RECT m_rect;
};

class CArcball : public CWnd {
 public:
  CArcball();
  ~CArcball() override;

  // The colour of the drag arc; the constraint circle is drawn in half of
  // each of its channels.
  virtual COLORREF GetArcColor();
  virtual void OnBeginDrag(const ArcVector* start);
  virtual void OnDrag(const ArcQuat* rotation);
  virtual void OnEndDrag(const ArcVector* end, const ArcQuat* rotation);
  virtual void DrawBallContents(ArcballDrawContext* dc, const ArcballViewport* viewport);

  // The ball radius in pixels of a client size.
  static int BallRadius(int cx, int cy);
  // The five constraint axes and the nine start directions.
  static const ArcVector kAxes[5];
  static const ArcVector kStartRows[9];
  // The axes allowed from each start row (-1 ends a row).
  static const int kRowAxes[9][5];

  // A window point lifted onto the ball (beyond the rim: onto the rim).
  ArcVector MouseOnSphere(POINT p) const;
  void BeginPoint(UINT flags, POINT p);
  void UpdateDrag(UINT flags, POINT p);
  void ConstrainStart();
  void ConstrainEnd();
  void Notify(int code);

  // Fields, in order.
  ArcballViewport m_viewport;
  ArcballDrawContext m_offscreen;
  BOOL m_bEnabled;
  BOOL m_bDragging;
  BOOL m_bConstrainRow;
  int m_nAxis;
  int m_nStartRow;
  ArcVector m_start;
  ArcVector m_end;
  ArcQuat m_drag;

  // The shared colours, brushes and button images of every trackball.
  static COLORREF FaceColour();
  static COLORREF ShadowColour();
  static COLORREF HighlightColour();
  static HBRUSH FaceBrush();
  static BtnImageCache ImageCache();
  // The number of trackball objects alive.
  static int SharedUsers();
  // Reads the system colours again and makes the brushes anew.
  static void RefreshShared();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  void DragStart(UINT flags, POINT p);
  void DragStep(UINT flags, POINT p);
  void DragEnd(UINT flags, POINT p);
  // The ball face (discs and contents) into an off-screen picture.
  void DrawBall(ArcballDrawContext& dc);
  // The ball face with the constraint circle and the arc, then to screen.
  void DrawDrag();
  void DrawAxisCircle(const ArcVector& a);
  void Paint();
  // Stops a drag without notifying (the window goes away mid-drag).
  void AbandonDrag();

  CClientDC* m_pDragDC;
};

// A button of the trackball: Tab and Shift+Tab ask the parent to move the
// focus (WM_NEXTDLGCTL, wParam 1 backwards), so the trackball's children
// act as one group inside the dialog.
class WTabButton : public CButton {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The same Tab handling for a subclassed edit field.
class WTabEdit : public CEdit {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A unit numbox ("SKT60_UnitNumBox") whose edit field (id 1) takes part in
// the same Tab handling; WM_NEXTDLGCTL goes on to its own parent.
class WTabUnitNumBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;
  WTabEdit m_edit;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class WNumbox;

class CArcballRTN : public CArcball {
 public:
  CArcballRTN();
  ~CArcballRTN() override;

  void OnBeginDrag(const ArcVector* start) override;
  void OnDrag(const ArcQuat* rotation) override;
  void OnEndDrag(const ArcVector* end, const ArcQuat* rotation) override;
  void DrawBallContents(ArcballDrawContext* dc, const ArcballViewport* viewport) override;

  void ResetRotation();
  // current = q current; the ring turned by q; ARCN_CHANGED.
  void ApplyRotation(const ArcQuat& q);
  // The fields show the rotation's vector part x 100 (signs flipped for
  // w < 0), rounded to whole numbers.
  void ShowValues();
  void ShowNumericFields(BOOL show);
  BOOL CreateNumericFields();
  void LayoutNumericFields();
  void OnValueChanged();
  LRESULT NextDlgCtl(WPARAM wParam, LPARAM lParam);

  // Fields, in order.
  BOOL m_bNumericView;
  BOOL m_bNumericFields;
  WTabButton m_reset;
  WTabButton m_toggle;
  ArcRing m_snapshot;
  ArcRing m_ring;
  ArcLightingOneLight m_lighting;
  ArcQuat m_dragStartRotation;
  ArcQuat m_rotation;
  WNumbox* m_fields[3];
  double m_values[3];
  CStatic m_labels[4];  // title, then the labels of 110, 111, 112

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void Layout(int cx, int cy);
  void OnEnable(BOOL enable);
  BOOL m_bRewriting;  // the refused values are being written back
};
