// A frame that holds the scene view layouts as the scene frame will: the
// layouts own the splitters, the frame answers its window and active view.
#pragma once

#include "app/shell/layouts.h"
#include "platform/mfc/frame.h"

class TestSceneFrame : public CFrameWnd, public SceneLayoutHost {
 public:
  TestSceneFrame() : layouts(this) {}
  CWnd* LayoutFrame() override { return this; }
  CView* LayoutActiveView() override { return active; }
  void LayoutSetActiveView(CView* pView) override { active = pView; }

  // The frame window at (0, 0) with a client area of width x height, its
  // client area made from the preferences with scene views.
  bool Make(int width, int height) {
    RECT r{0, 0, width, height};
    if (!Create(nullptr, "Scene", WS_POPUP | WS_VISIBLE, r)) return false;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CSceneView);
    if (!layouts.CreateClient(&context)) return false;
    RecalcLayout();
    return true;
  }

  CView* active = nullptr;
  SceneLayouts layouts;
};
