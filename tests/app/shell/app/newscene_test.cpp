// The first scene of a run, made by File > New right after start-up: its
// views look at the scene from their own standard places, as every later
// new scene's do.  The first one took its views' places from the bookmark
// list of the current document, of which there was none yet, so all four
// views sat at one place.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "app/edit/vwwindows.h"
#include "app/shell/scenedoc.h"
#include "appfixture.h"
#include "render/view.h"
#include "scene/document.h"

namespace apptest {
namespace {

// The four panes' views: kind and where each looks from.
struct PaneView {
  int16_t kind = 0;
  DisplaySettings display{};
};
std::map<int, PaneView> PaneViews() {
  std::map<int, PaneView> out;
  for (int pane = 1; pane <= 4; ++pane)
    if (View3D* v = VwPaneView(pane)) out[pane] = PaneView{v->kind, v->display};
  return out;
}

bool SamePlace(const DisplaySettings& a, const DisplaySettings& b) {
  return std::memcmp(&a.origin, &b.origin, sizeof a.origin) == 0 &&
         std::memcmp(&a.angles, &b.angles, sizeof a.angles) == 0;
}

// The same place, projection and zoom: the view shows the scene alike.
bool SameLook(const DisplaySettings& a, const DisplaySettings& b) {
  return SamePlace(a, b) && a.projection == b.projection && a.windowSize == b.windowSize && a.lens == b.lens;
}

using NewSceneTest = AppTest;

TEST_F(NewSceneTest, TheFirstNewSceneOfARunHasItsViewsAtTheirOwnPlaces) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  // The start-up's own scene is the run's first new scene.
  ASSERT_NE(DocGetCurrent(), nullptr);
  const std::map<int, PaneView> first = PaneViews();
  ASSERT_EQ(first.size(), 4u);
  // Camera, top, front and right: no two look from one place.
  for (const auto& [pane, view] : first)
    for (const auto& [other, otherView] : first)
      if (pane < other)
        EXPECT_FALSE(SamePlace(view.display, otherView.display))
            << "panes " << pane << " and " << other << " (kinds " << view.kind << ", " << otherView.kind << ")";

  // File > New, once in place of the untouched first scene and once more
  // beside it: the same places and zooms.
  for (int round = 0; round < 2; ++round) {
    app.OnFileNew();
    const std::map<int, PaneView> next = PaneViews();
    ASSERT_EQ(next.size(), 4u);
    for (const auto& [pane, view] : first) {
      EXPECT_EQ(next.at(pane).kind, view.kind) << "round " << round << " pane " << pane;
      EXPECT_TRUE(SameLook(next.at(pane).display, view.display))
          << "round " << round << " pane " << pane << " kind " << view.kind;
    }
  }
  DocClearModified();
  Stop(app);
}

std::string FrameTitle() {
  char text[256] = "";
  ::GetWindowTextA(AppMainFrame->GetSafeHwnd(), text, sizeof text);
  return text;
}

// File > Close takes the closed scene's name off the title, which names
// the program alone; its views are drawn again.
TEST_F(NewSceneTest, CloseGivesTheFrameTheTitleOfAStartWithoutAScene) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  ASSERT_NE(AppMainFrame, nullptr);
  EXPECT_EQ(FrameTitle(), "Untitled - Halvo KINRA 3D");
  const std::string start = "Halvo KINRA 3D";
  app.OnFileNew();
  ASSERT_NE(DocGetCurrent(), nullptr);
  CSceneDoc* doc = AppMainFrame->SceneDocument();
  ASSERT_NE(doc, nullptr);
  doc->SetPathName("/tmp/closed-scene.k3d");
  ASSERT_NE(FrameTitle(), start);
  Pump();
  DocClearModified();
  doc->SetModifiedFlag(FALSE);
  AppMainFrame->CloseCurrentScene();
  EXPECT_EQ(DocGetCurrent(), nullptr);
  EXPECT_EQ(FrameTitle(), start);
  EXPECT_TRUE(doc->GetPathName().IsEmpty());
  // The panes are drawn again (empty), not left with the closed scene.
  for (int position = 1; position <= 4; ++position) {
    HWND pane = AppMainFrame->PaneWindow(position);
    ASSERT_NE(pane, nullptr) << position;
    RECT update{};
    EXPECT_TRUE(::GetUpdateRect(pane, &update, FALSE)) << "pane " << position;
  }
  Stop(app);
}

}  // namespace
}  // namespace apptest
