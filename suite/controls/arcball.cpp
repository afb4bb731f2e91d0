// The bare trackball: window class, geometry, the drag and its Ctrl
// constraints, drawing of the ball and the arcs, the off-screen picture and
// the colours every trackball shares.
#include "suite/controls/arcball.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "platform/gdi/wingdi.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Cut to 13 decimals, so the diagonal axes and start rows are unit vectors only to about that
// precision.
constexpr double kDiag = 0.7071067811865;

// The record every trackball shares: the three button colours, a brush of
// each and the button image cache with the trackball's button faces.
struct Shared {
  COLORREF face = 0, shadow = 0, highlight = 0;
  HBRUSH faceBrush = nullptr, shadowBrush = nullptr, highlightBrush = nullptr;
  BtnImageCache cache = 0;
  int users = 0;
};

// Built on the first call, so a trackball made during static initialisation still finds a
// constructed record.
Shared& S() {
  static Shared s;
  return s;
}

// Sets each handle to null after deleting it, so a second call in a row has nothing left to
// delete.
void DeleteBrushes() {
  Shared& s = S();
  for (HBRUSH* b : {&s.faceBrush, &s.shadowBrush, &s.highlightBrush}) {
    if (*b) DeleteObject(*b);
    *b = nullptr;
  }
}

// Overwrites the three handles without freeing them. The old brushes must be gone first, which
// RefreshShared ensures by calling DeleteBrushes and AcquireShared by running this only when there
// are no users.
void MakeBrushes() {
  Shared& s = S();
  s.face = GetSysColor(COLOR_BTNFACE);
  s.shadow = GetSysColor(COLOR_BTNSHADOW);
  s.highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  s.faceBrush = CreateSolidBrush(s.face);
  s.shadowBrush = CreateSolidBrush(s.shadow);
  s.highlightBrush = CreateSolidBrush(s.highlight);
}

// Counts trackball objects, and the first one makes the brushes and loads the button faces. Each
// call is paired with one ReleaseShared, from the constructor and destructor of CArcball.
void AcquireShared() {
  Shared& s = S();
  if (s.users == 0) {
    MakeBrushes();
    s.cache = BtnInit(RtResourceInstance());
    // The cache stays 0 when it cannot be made. ReleaseShared tests for that before it frees the
    // image, and the image must go before the cache that holds it.
    if (s.cache) BtnLoadImage(s.cache, IDB_ARCBALL_BUTTONS);
  }
  ++s.users;
}

void ReleaseShared() {
  Shared& s = S();
  if (s.users <= 0) return;
  if (--s.users > 0) return;
  DeleteBrushes();
  if (s.cache) {
    BtnFreeImage(s.cache, IDB_ARCBALL_BUTTONS);
    BtnExit(s.cache);
  }
  s.cache = 0;
}

void SetResourceCursor(UINT id) {
  // When the resource has no such cursor, the one now showing is kept.
  HCURSOR c = LoadCursorA(RtResourceInstance(), MAKEINTRESOURCEA(id));
  if (c) SetCursor(c);
}

ArcVector Normalised(const ArcVector& v) {
  const double length = ArcLength(v);
  // A vector this short has no usable direction, and dividing by its length could blow up rounding
  // noise. It comes back unscaled, so the result is not a unit vector in this case.
  if (length <= ARC_EPSILON) return v;
  return {v.x / length, v.y / length, v.z / length};
}

// The point of `p` nearest the great circle of axis a, lifted to the front
// half; p itself when it lies on the axis.
ArcVector Candidate(const ArcVector& p, const ArcVector& a, const ArcVector& fallback) {
  // Removing the part of p along a leaves its projection on the plane of the circle, which is then
  // scaled to length 1. For p = (0.6, 0, 0.8) and a = (0, 0, 1), d is 0.8, the projection is (0.6,
  // 0, 0) and the result (1, 0, 0).
  const double d = ArcDot(p, a);
  ArcVector c{p.x - d * a.x, p.y - d * a.y, p.z - d * a.z};
  if (ArcLength(c) > 0) {
    c = Normalised(c);
    if (c.z < 0) c = {-c.x, -c.y, -c.z};
    return c;
  }
  // With p on the axis, every point of the circle is equally near, so the caller decides.
  // ConstrainStart passes the point itself and ConstrainEnd passes the press point.
  return fallback;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables

const ArcVector CArcball::kAxes[5] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {kDiag, kDiag, 0}, {-kDiag, kDiag, 0}};
// Row 0 is the middle of the ball's front and the other eight lie on the rim, 45 degrees apart.
// The row number also indexes kRowAxes, so the two tables must keep the same order.
const ArcVector CArcball::kStartRows[9] = {{0, 0, 1},      {1, 0, 0},      {-1, 0, 0},
                                           {0, 1, 0},      {0, -1, 0},     {-kDiag, kDiag, 0},
                                           {kDiag, -kDiag, 0}, {kDiag, kDiag, 0}, {-kDiag, -kDiag, 0}};
// Each entry is an index into kAxes of an axis at right angles to that start direction, so the
// start lies on the axis's great circle. Row 5, (-kDiag, kDiag, 0), allows axis 0 and axis 3,
// (kDiag, kDiag, 0). ConstrainEnd reads up to the -1, so each row needs one.
const int CArcball::kRowAxes[9][5] = {{1, 2, 3, 4, -1}, {0, 1, -1}, {0, 1, -1}, {0, 2, -1}, {0, 2, -1},
                                      {0, 3, -1},       {0, 3, -1}, {0, 4, -1}, {0, 4, -1}};

// ---------------------------------------------------------------------------
// Window class

ATOM ArcballRegister() {
  HINSTANCE instance = RtResourceInstance();
  WNDCLASSA wc{};
  if (GetClassInfoA(instance, ARCBALL_CLASS, &wc)) return wc.lpfnWndProc == &ArcballWndProc ? 1 : 0;
  wc = WNDCLASSA{};
  wc.style = CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &ArcballWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = ARCBALL_CLASS;
  return RegisterClassA(&wc);
}

void ArcballUnregister() { ArcballUnregisterUnder(RtResourceInstance()); }

void ArcballUnregisterUnder(HINSTANCE instance) { UnregisterClassA(ARCBALL_CLASS, instance); }

namespace {

// Gives the window a CArcballRTN and routes its messages through it; false
// when no object could be made or attached.
bool TakeOver(HWND hwnd) {
  // Once attached, the object belongs to the window and PostNcDestroy deletes it. Until then
  // nothing else holds it, so a failed Attach must delete it here.
  auto* ball = new (std::nothrow) CArcballRTN;
  if (!ball) return false;
  if (!ball->Attach(hwnd)) {
    delete ball;
    return false;
  }
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
  return true;
}

}  // namespace

LRESULT CALLBACK ArcballWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // When no object can be made, the message gets default handling and the window stays on this
  // procedure, so its next message tries again.
  if (!CWnd::FromHandlePermanent(hwnd) && !TakeOver(hwnd)) return DefWindowProcA(hwnd, message, wParam, lParam);
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
  // The message that caused the takeover is passed on as well, so the new object misses none.
  return AfxWndProc(hwnd, message, wParam, lParam);
}

LRESULT ArcballEnable(HWND hwnd, BOOL enable) {
  if (!hwnd || !IsWindow(hwnd)) return 0;
  if (!CWnd::FromHandlePermanent(hwnd)) {
    // A window that is still on the class procedure is taken over as its
    // first message would; any other is subclassed.
    if (GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ArcballWndProc)) {
      if (!TakeOver(hwnd)) return 0;
    } else {
      auto* ball = new (std::nothrow) CArcballRTN;
      if (!ball) return 0;
      if (!ball->SubclassWindow(hwnd)) {
        delete ball;
        return 0;
      }
    }
  }
  return SendMessageA(hwnd, WM_ENABLE, WPARAM(enable), 0);
}

// ---------------------------------------------------------------------------
// The off-screen picture

ArcballDrawContext::ArcballDrawContext() : m_pTarget(nullptr), m_bitmap(nullptr), m_oldBitmap(nullptr), m_rect{0, 0, 1, 1} {}

ArcballDrawContext::~ArcballDrawContext() {
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back in
  // before the DC and the bitmap are deleted. End keeps the same order.
  if (m_hDC && m_oldBitmap) ::SelectObject(m_hDC, m_oldBitmap);
  DeleteDC();
  if (m_bitmap) DeleteObject(m_bitmap);
}

BOOL ArcballDrawContext::Begin(CDC* target, const RECT& rect) {
  // A context already in use refuses a second Begin, which protects the picture of a running drag.
  if (!target || m_hDC) return FALSE;
  if (!CreateCompatibleDC(target)) return FALSE;
  if (!m_bitmap) {
    m_rect = rect;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Made from the target and not from the new memory DC, which starts with a monochrome bitmap
    // and would give a picture without colour.
    m_bitmap = w > 0 && h > 0 ? CreateCompatibleBitmap(target->GetSafeHdc(), w, h) : nullptr;
    if (!m_bitmap) {
      m_rect = {0, 0, 1, 1};
      DeleteDC();
      return FALSE;
    }
  }
  m_oldBitmap = SelectObject(m_bitmap);
  m_pTarget = target;
  return TRUE;
}

BOOL ArcballDrawContext::Flush() {
  if (!m_pTarget || !m_hDC) return FALSE;
  ::BitBlt(m_pTarget->GetSafeHdc(), m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
           m_hDC, 0, 0, SRCCOPY);
  // A drag keeps its client context to the end: the picture is to show at
  // once, not when the context is released.
  GdiFlush();
  return TRUE;
}

// The target is returned because this class does not own it. DragEnd deletes the returned client
// DC, while Paint ignores it since its target is a local.
CDC* ArcballDrawContext::End() {
  if (m_hDC && m_oldBitmap) SelectObject(m_oldBitmap);
  m_oldBitmap = nullptr;
  DeleteDC();
  CDC* target = m_pTarget;
  m_pTarget = nullptr;
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = nullptr;
  m_rect = {0, 0, 1, 1};
  return target;
}

// ---------------------------------------------------------------------------
// Shared colours

COLORREF CArcball::FaceColour() { return S().face; }
COLORREF CArcball::ShadowColour() { return S().shadow; }
COLORREF CArcball::HighlightColour() { return S().highlight; }
HBRUSH CArcball::FaceBrush() { return S().faceBrush; }
BtnImageCache CArcball::ImageCache() { return S().cache; }
int CArcball::SharedUsers() { return S().users; }

// Brush handles obtained earlier from FaceBrush are dead after this call. Paint and DragStart both
// come through here, so callers fetch the brush each time they need it.
void CArcball::RefreshShared() {
  DeleteBrushes();
  MakeBrushes();
}

// ---------------------------------------------------------------------------
// The object

CArcball::CArcball()
    : m_bEnabled(FALSE),
      m_bDragging(FALSE),
      m_bConstrainRow(FALSE),
      m_nAxis(0),
      m_nStartRow(0),
      m_start{0, 0, 1},
      m_end{0, 0, 1},
      m_drag(kArcIdentity),
      m_pDragDC(nullptr) {
  AcquireShared();
}

CArcball::~CArcball() {
  // Must come before ReleaseShared and while the members still exist: it frees the client DC and
  // the capture of a drag that never ended.
  AbandonDrag();
  ReleaseShared();
}

// The object must therefore come from new, as in TakeOver and ArcballEnable, and must not be
// touched once its window is gone.
void CArcball::PostNcDestroy() { delete this; }

COLORREF CArcball::GetArcColor() { return RGB(255, 255, 0); }
void CArcball::OnBeginDrag(const ArcVector*) {}
void CArcball::OnDrag(const ArcQuat*) {}
void CArcball::OnEndDrag(const ArcVector*, const ArcQuat*) {}
void CArcball::DrawBallContents(ArcballDrawContext*, const ArcballViewport*) {}

int CArcball::BallRadius(int cx, int cy) {
  // Leaves a margin of 8 pixels around the ball. A client of 100 x 80 gives 80 / 2 - 8 = 32, and
  // one of 10 x 10 would give -3, which is raised to 1 so that the viewport scale is never zero.
  const int r = (cx < cy ? cx : cy) / 2 - 8;
  return r < 1 ? 1 : r;
}

void CArcball::Notify(int code) {
  HWND parent = ::GetParent(m_hWnd);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), code), LPARAM(m_hWnd));
}

ArcVector CArcball::MouseOnSphere(POINT p) const {
  ArcVector v = m_viewport.ToBall(p);
  // Inside the rim z follows from x*x + y*y + z*z = 1, so (0.6, 0) becomes (0.6, 0, 0.8). Outside,
  // the point is pulled straight in to the rim: (1.2, 1.6) has m = 4 and becomes (0.6, 0.8, 0).
  const double m = v.x * v.x + v.y * v.y;
  if (m > 1.0) {
    const double s = std::sqrt(m);
    return {v.x / s, v.y / s, 0};
  }
  return {v.x, v.y, std::sqrt(1.0 - m)};
}

void CArcball::BeginPoint(UINT flags, POINT p) {
  m_bConstrainRow = FALSE;
  m_start = MouseOnSphere(p);
  if (!(flags & MK_CONTROL)) {
    m_nAxis = 0;
    return;
  }
  // Stays set until the next press, even when Ctrl is released during the drag, so DrawDrag keeps
  // showing the constraint circle.
  m_bConstrainRow = TRUE;
  int best = 0;
  double bestDot = ArcDot(kStartRows[0], m_start);
  for (int row = 1; row < 9; ++row) {
    const double d = ArcDot(kStartRows[row], m_start);
    // The largest dot product is the nearest direction, and a tie keeps the earlier row. A press
    // at (0.6, 0, 0.8) scores 0.8 with row 0 and 0.6 with row 1, so it starts from the middle of
    // the ball.
    if (d > bestDot) {
      bestDot = d;
      best = row;
    }
  }
  m_nStartRow = best;
  m_start = kStartRows[best];
  // A valid axis for DrawDrag in case ConstrainEnd finds no candidate to replace it.
  m_nAxis = kRowAxes[best][0];
}

// Moves the start onto the nearest of the five axis circles. For (0.6, 0, 0.8) axis 0 gives a dot
// product of 0.6, axis 1 gives 1 because the point is already on its circle, and no later axis
// beats that, so axis 1 wins and the start stays put.
void CArcball::ConstrainStart() {
  double best = 0;
  int axis = -1;
  ArcVector chosen = m_start;
  for (int a = 0; a < 5; ++a) {
    const ArcVector c = Candidate(m_start, kAxes[a], m_start);
    const double d = ArcDot(c, m_start);
    if (d > best) {
      best = d;
      axis = a;
      chosen = c;
    }
  }
  if (axis < 0) return;
  m_nAxis = axis;
  m_start = chosen;
}

void CArcball::ConstrainEnd() {
  double best = 0;
  int axis = -1;
  ArcVector chosen = m_end;
  // Only the axes of the start row are tried, so both ends of the arc lie on one circle. From row
  // 0, an end at (0.6, 0, 0.8) chooses axis 1, the vertical one.
  for (const int* a = kRowAxes[m_nStartRow]; *a >= 0; ++a) {
    const ArcVector c = Candidate(m_end, kAxes[*a], m_start);
    const double d = ArcDot(c, m_end);
    if (d > best) {
      best = d;
      axis = *a;
      chosen = c;
    }
  }
  if (axis < 0) return;
  m_nAxis = axis;
  m_end = chosen;
}

void CArcball::UpdateDrag(UINT flags, POINT p) {
  m_end = MouseOnSphere(p);
  if (flags & MK_CONTROL) {
    // m_nStartRow belongs to this drag only when the press itself was made with Ctrl. When Ctrl
    // comes later, the start is constrained instead, and ConstrainEnd with its row is not used.
    if (!m_bConstrainRow) ConstrainStart();
    // The start is changed in place and only the end is read afresh from the pointer, so releasing
    // Ctrl does not bring back the original press point.
    m_start = ArcSnapDirection(m_start);
    if (m_bConstrainRow) ConstrainEnd();
    m_end = ArcSnapDirection(m_end);
  }
  m_drag = ArcQuatFromBallPoints(m_start, m_end);
  ArcQuatClean(&m_drag);
}

// ---------------------------------------------------------------------------
// Drawing

void CArcball::DrawBall(ArcballDrawContext& dc) {
  HGDIOBJ oldPen = dc.SelectObject(GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = dc.SelectObject(GetStockObject(NULL_BRUSH));
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  ::FillRect(dc.GetSafeHdc(), &client, S().faceBrush);
  const int w = client.right, h = client.bottom;
  const int r = BallRadius(w, h);
  // The discs share one size and differ by their offset. For a client of 100 x 80, r is 32 and the
  // boxes start at x = 16, 20 and 18. The face disc comes last and covers all but a light edge at
  // the upper left and a dark one at the lower right.
  const int x0 = w / 2 - r - 2, y0 = h / 2 - r - 2, d = 2 * r + 2;
  HDC hdc = dc.GetSafeHdc();
  const struct {
    HBRUSH brush;
    int offset;
  } discs[3] = {{S().highlightBrush, 0}, {S().shadowBrush, 4}, {S().faceBrush, 2}};
  for (const auto& disc : discs) {
    ::SelectObject(hdc, disc.brush);
    ::Ellipse(hdc, x0 + disc.offset, y0 + disc.offset, x0 + d + disc.offset, y0 + d + disc.offset);
  }
  ::SelectObject(hdc, GetStockObject(NULL_BRUSH));
  DrawBallContents(&dc, &m_viewport);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
}

void CArcball::DrawAxisCircle(const ArcVector& a) {
  HDC hdc = m_offscreen.GetSafeHdc();
  const double s = std::sqrt(1.0 - a.z * a.z);
  if (s > 0) {
    // A unit vector at right angles to a, at the point of its circle nearest the viewer. A quarter
    // turn each way from there draws just the front half. For the axes with z = 0 it is (0, 0, 1).
    const ArcVector p{-a.x * a.z / s, -a.y * a.z / s, s};
    ArcDrawArc(hdc, m_viewport, p, a, kPi / 2);
    ArcDrawArc(hdc, m_viewport, p, a, -kPi / 2);
  } else {
    // The axis points at the viewer, so its circle is the rim and is drawn whole.
    ArcDrawArc(hdc, m_viewport, {1, 0, 0}, a, 2 * kPi);
  }
}

void CArcball::DrawDrag() {
  if (!m_offscreen.GetSafeHdc()) return;
  HGDIOBJ oldPen = m_offscreen.SelectObject(GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = m_offscreen.SelectObject(GetStockObject(NULL_BRUSH));
  DrawBall(m_offscreen);
  const COLORREF c = GetArcColor();
  HPEN arcPen = CreatePen(PS_SOLID, 2, c);
  HPEN circlePen = CreatePen(PS_SOLID, 0, RGB(GetRValue(c) >> 1, GetGValue(c) >> 1, GetBValue(c) >> 1));
  if (m_bConstrainRow) {
    m_offscreen.SelectObject(circlePen);
    DrawAxisCircle(kAxes[m_nAxis]);
  }
  m_offscreen.SelectObject(arcPen);
  // The angle of the arc is half the rotation's; rounding may put w just
  // past 1, which the clamped acos takes as 0 (no arc).
  const double angle = ArcAcos(m_drag.w);
  ArcVector axis{m_drag.x, m_drag.y, m_drag.z};
  // With start and end together the vector part is nearly zero and gives no direction, so the
  // constraint axis stands in. The angle is then close to 0 as well.
  const double length = ArcLength(axis);
  if (length > ARC_EPSILON)
    axis = {axis.x / length, axis.y / length, axis.z / length};
  else
    axis = kAxes[m_nAxis];
  ArcDrawArc(m_offscreen.GetSafeHdc(), m_viewport, m_start, axis, angle);
  m_offscreen.SelectObject(oldPen);
  m_offscreen.SelectObject(oldBrush);
  m_offscreen.Flush();
  // The pens can be deleted only now that the old pen is selected again.
  DeleteObject(arcPen);
  DeleteObject(circlePen);
}

void CArcball::Paint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  if (!hdc) return;
  RefreshShared();
  CDC paint;
  paint.Attach(hdc);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // A picture of its own, so that a paint in the middle of a drag leaves
  // the drag's picture alone.
  ArcballDrawContext picture;
  if (picture.Begin(&paint, client)) {
    DrawBall(picture);
    picture.Flush();
    picture.End();
  }
  // The DC belongs to BeginPaint and EndPaint, so it is taken back before the CDC's destructor
  // could delete it.
  paint.Detach();
  EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------------------
// The drag

void CArcball::DragStart(UINT flags, POINT p) {
  // A second press during a drag is ignored, since it would replace the client DC and the start
  // point.
  if (m_bDragging) return;
  auto* dc = new (std::nothrow) CClientDC(this);
  if (!dc) return;
  if (!dc->GetSafeHdc()) {
    delete dc;
    return;
  }
  RefreshShared();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (!m_offscreen.Begin(dc, client)) {
    delete dc;
    return;
  }
  // Nothing in the object changes before this point, so a failure above leaves it idle.
  m_pDragDC = dc;
  SetCapture(m_hWnd);
  SetResourceCursor(IDC_ARCBALL_DRAG);
  m_bDragging = TRUE;
  // BeginPoint must come first, because UpdateDrag reads the start and the constraint it sets.
  // OnBeginDrag follows so that it receives the start after constraining and snapping.
  BeginPoint(flags, p);
  UpdateDrag(flags, p);
  OnBeginDrag(&m_start);
  DrawDrag();
  Notify(ARCN_BEGINDRAG);
}

void CArcball::DragStep(UINT flags, POINT p) {
  UpdateDrag(flags, p);
  // Called before drawing, because the derived class turns its picture here and DrawDrag shows it.
  OnDrag(&m_drag);
  DrawDrag();
  Notify(ARCN_DRAG);
}

void CArcball::DragEnd(UINT flags, POINT p) {
  UpdateDrag(flags, p);
  // Cleared before OnEndDrag, which may notify the parent, so messages sent back from there
  // already see the drag as over.
  m_bDragging = FALSE;
  OnEndDrag(&m_end, &m_drag);
  if (m_offscreen.GetSafeHdc()) {
    DrawBall(m_offscreen);
    m_offscreen.Flush();
  }
  // End returns the client DC made by DragStart, which m_pDragDC also points to. The pointer is
  // cleared next so that AbandonDrag cannot delete it a second time.
  delete m_offscreen.End();
  m_pDragDC = nullptr;
  SetResourceCursor(IDC_ARCBALL_OVER);
  if (GetCapture() == m_hWnd) ReleaseCapture();
  Notify(ARCN_ENDDRAG);
}

void CArcball::AbandonDrag() {
  // Runs for WM_DESTROY and again from the destructor, where the second call finds nothing to do.
  if (!m_bDragging && !m_pDragDC) return;
  m_bDragging = FALSE;
  m_offscreen.End();
  delete m_pDragDC;
  m_pDragDC = nullptr;
  if (m_hWnd && GetCapture() == m_hWnd) ReleaseCapture();
}

LRESULT CArcball::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are taken as signed, because with the mouse captured the pointer may be left
  // of or above the window.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
      DragStart(UINT(wParam), point);
      return Default();
    case WM_MOUSEMOVE:
      if (m_bDragging) DragStep(UINT(wParam), point);
      return Default();
    case WM_LBUTTONUP:
      if (m_bDragging) DragEnd(UINT(wParam), point);
      return Default();
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Ctrl pressed or released during a drag is a step at the pointer; a
      // key held down (auto-repeat: the key was down before) is not.
      if (m_bDragging && wParam == VK_CONTROL && (message == WM_KEYUP || !(HIWORD(lParam) & 0x4000))) {
        POINT at{};
        GetCursorPos(&at);
        ::ScreenToClient(m_hWnd, &at);
        DragStep(message == WM_KEYDOWN ? MK_CONTROL : 0, at);
      }
      return Default();
    case WM_SIZE: {
      const int cx = LOWORD(lParam), cy = HIWORD(lParam);
      const int r = BallRadius(cx, cy);
      // The vertical scale is negative because window y grows downwards and ball y upwards. A
      // client of 100 x 80 gives the scale (32, -32) and the centre (50, 40).
      m_viewport.SetScale(r, -r);
      m_viewport.SetCentre(cx / 2, cy / 2);
      return Default();
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // DrawBall fills the whole client area itself, so erasing first would only cause flicker.
      return TRUE;
    case WM_ENABLE:
      m_bEnabled = BOOL(wParam);
      RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      return 0;
    case WM_SETCURSOR:
      // wParam is the window under the pointer. Child windows pass this message up as well, and
      // they keep their own cursors.
      if (reinterpret_cast<HWND>(wParam) == m_hWnd) {
        SetResourceCursor(IDC_ARCBALL_OVER);
        return TRUE;
      }
      return Default();
    case WM_DESTROY:
      // A drag cut short by the window going frees its picture and
      // capture; no end notification follows.
      AbandonDrag();
      return Default();
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
