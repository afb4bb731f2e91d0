// The render preview: a floating frame owned by the main frame, holding one
// child window (id 1) exactly as large as the output picture.  The child is
// bound to the drawing port of the view being rendered, so the view layer
// draws each rendered frame into it.  The frame shows scroll bars when the
// picture is larger than its client area, moves the child when scrolled, and
// never grows larger than the picture.
#pragma once

#include <cstdint>

#include "platform/mfc/frame.h"

struct GrafPort;
struct View3D;

enum : UINT { kPreviewChildId = 1, kTxtPreviewTitle = 61641 };

class CParentFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CParentFrame)

 public:
  CParentFrame();
  ~CParentFrame() override;

  // Fits the frame and its scroll bars to the child: the scroll ranges are
  // what the child exceeds the client area by; where it is smaller the
  // frame's normal placement shrinks by the difference; each bar is shown
  // exactly when its range is not empty.  Nothing without the child.
  void UpdateScrollBars();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Scroll(int bar, int code, int thumb);
};

class CPreviewChild : public CWnd {
  DECLARE_DYNAMIC(CPreviewChild)

 public:
  CPreviewChild();
  ~CPreviewChild() override;

  // The window class the child is made with (registered on first use).
  static const char* ClassName();

  GrafPort* GetPort() const { return m_pPort; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend GrafPort* PreviewChildSetPort(CPreviewChild* child, GrafPort* port);
  friend HWND PreviewAttach(View3D* view, CPreviewChild* child);
  void OnPaintChild();
  void OnSizeChild(WPARAM wParam, LPARAM lParam);

  GrafPort* m_pPort = nullptr;
  // Where the attached port drew before it was lent to the child.
  void* m_pFormerOwner = nullptr;
  HWND m_hFormerWindow = nullptr;
};

// Sets the child's drawing port; the port it had before.
GrafPort* PreviewChildSetPort(CPreviewChild* child, GrafPort* port);

// The render command's steps (scene/moviehooks.h, scene/renderhooks.h):
// makes the frame (title 61641, caption and sizing border, owned by the
// main frame) and the child filling its client area, visible when asked;
// 0.
int32_t PreviewCreate(void** frame, void** child, int32_t visible);
// Lends the view's port to the child (null view: gives the child's port
// back to where it drew before); the window the port drew into before.
HWND PreviewAttach(View3D* view, CPreviewChild* child);
// The child sized to the output, the frame moved to (left, top) and sized to
// show it (at most the screen), then the scroll bars fitted.
void PreviewPlace(CParentFrame* frame, CPreviewChild* child, View3D* view, int32_t left, int32_t top, int32_t width,
                  int32_t height);
// Gives a port still lent back, destroys the child and the frame; 0.
int32_t PreviewDestroy(CParentFrame* frame, CPreviewChild* child);
// A window opened over the shown preview (the render's progress dialog)
// moved clear of it: below the picture, else to its right, else into the
// screen's bottom right corner; nothing when no preview is shown or the
// window does not cover it.
void PreviewKeepClear(HWND window);
