// CMacView: the base of every view that shows engine drawing.  It holds the
// drawing port bound to its window, the engine view record drawn there, and
// the cursor shown over the window.
#pragma once

#include <cstdint>

#include "platform/mfc/view.h"

struct GrafPort;
struct View3D;

class CMacView : public CView {
  DECLARE_DYNAMIC(CMacView)

 public:
  CMacView();
  ~CMacView() override;

  // Binds a port to the view; the port bound before (null when none).
  GrafPort* SetMacPort(GrafPort* port);
  GrafPort* GetMacPort() const { return m_pPort; }
  // The engine view drawn in this window (bound by the view code; null when
  // the document is closed).
  View3D* GetViewRecord() const { return m_pViewRecord; }
  void SetViewRecord(View3D* view) { m_pViewRecord = view; }

  // Sets the view's cursor.  Kinds 1-12 are system cursors (1 arrow,
  // 2 hourglass, 3 four-way move, 4 cross, 5 and 9 north-west/south-east,
  // 6 and 10 north-south, 7 and 11 north-east/south-west, 8 and 12
  // west-east sizing); any other kind is the cursor of that number in the
  // resource library.  When the cursor loads, the kind and the cursor are
  // kept; otherwise nothing changes.
  void SetCursorKind(int32_t kind);
  int32_t GetCursorKind() const { return m_nCursorKind; }
  HCURSOR GetViewCursor() const { return m_hCursor; }

  // Draws nothing: the views built on this one draw their engine view.
  void OnDraw(HDC hDC) override;

 protected:
  // Unless the Shop is open, the pointer takes the current tool's cursor
  // (app/shell/viewmsg.cpp); then the default handling.
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  GrafPort* m_pPort = nullptr;
  View3D* m_pViewRecord = nullptr;
  int32_t m_nCursorKind = 0;
  HCURSOR m_hCursor = nullptr;
};
