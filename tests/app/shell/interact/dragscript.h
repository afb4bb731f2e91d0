// The mouse of a drag in the interaction tests: the drag hooks read the
// path the pointer takes, one point a poll of the button after the first,
// the button held while points remain.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/edit/vwdrag.h"
#include "platform/user/winuser.h"

namespace cmdtest {

inline std::vector<POINT> gPath;
inline size_t gAt = 0;
inline int32_t gPolls = 0;

// An empty path, and the hooks pointed at it.
inline void InstallDragScript() {
  gPath.clear();
  gAt = 0;
  gPolls = 0;
  gVwDragHooks.stillDown = [] {
    if (gPolls++ > 0) ++gAt;
    return gAt < gPath.size() ? 1 : 0;
  };
  gVwDragHooks.getMouse = [](int16_t* h, int16_t* v) {
    if (gPath.empty()) return;
    const POINT& p = gPath[std::min(gAt, gPath.size() - 1)];
    *h = (int16_t)p.x;
    *v = (int16_t)p.y;
  };
}

}  // namespace cmdtest
