// Flyouts: the small temporary bar a flyout button opens next to itself,
// showing the tools of a bar definition.  It closes as soon as it loses the
// focus or a tool is chosen; dragging it by its empty space tears it off,
// showing the frame's own bar of that definition where it is dropped.  At
// most one flyout exists at a time.
#pragma once

#include "suite/ui/toolbar.h"

class WFlyoutBar : public WHalvoToolBar {
  DECLARE_DYNAMIC(WFlyoutBar)

 public:
  // A flyout-style bar.
  WFlyoutBar();
  ~WFlyoutBar() override;

  // Tearing off: the frame's bar of the flyout's definition is shown where
  // the drag ended (floating or docked); nothing without such a bar.
  void EndDrag() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The bar definition whose tools the flyout shows.
  UINT m_nDefinitionId = 0;
};

// The number of columns a flyout of count tools gets from a horizontal or a
// vertical bar (0 for no tools).
int FlyoutColumns(int count, BOOL horizontal);
