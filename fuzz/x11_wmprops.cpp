// Fuzz target for the readings of the window manager's properties: the
// work area (_NET_WORKAREA's items, with a desktop number and a screen size
// from the first bytes) and WM_STATE.  An accepted work area lies on the
// screen with a positive size; a state is one of the three.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/x11/wmprops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  int32_t head[3];
  std::memcpy(head, data, sizeof head);
  const long desktop = head[0], width = head[1], height = head[2];
  std::vector<long> items((size - 12) / 4);
  for (size_t i = 0; i < items.size(); ++i) {
    int32_t v;
    std::memcpy(&v, data + 12 + i * 4, 4);
    items[i] = v;
  }
  RECT area{};
  if (X11WorkAreaFromItems(items.data(), items.size(), desktop, width, height, &area)) {
    if (area.left < 0 || area.top < 0 || area.right <= area.left || area.bottom <= area.top || area.right > width ||
        area.bottom > height)
      std::abort();
  }
  long state = X11WmStateFromItems(items.data(), items.size());
  if (state != -1 && state != 0 && state != 1 && state != 3) std::abort();
  return 0;
}
