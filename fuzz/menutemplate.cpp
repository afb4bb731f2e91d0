// Fuzz target for the menu template and accelerator table readers: any
// bytes must give a menu (every item of which can then be read) or a clear
// failure, reading nothing beyond the bytes given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/user/menu.h"

// Keeps the reads from being optimised away.
static volatile uint64_t sink;

static uint64_t Walk(HMENU menu, int depth) {
  uint64_t sum = 0;
  int count = GetMenuItemCount(menu);
  if (count < 0 || depth > 64) std::abort();
  for (int i = 0; i < count; ++i) {
    char text[300];
    int n = GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    for (int k = 0; k < n; ++k) sum += uint8_t(text[k]);
    sum += GetMenuState(menu, UINT(i), MF_BYPOSITION);
    if (HMENU sub = GetSubMenu(menu, i)) sum += Walk(sub, depth + 1);
  }
  return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that a read past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const void* p = bytes.empty() ? static_cast<const void*>(&bytes) : bytes.data();
  uint64_t sum = 0;
  if (HMENU menu = MenuFromTemplate(bytes.empty() ? nullptr : p, size)) {
    sum += Walk(menu, 0);
    if (!DestroyMenu(menu) || IsMenu(menu)) std::abort();
  }
  if (HACCEL table = AcceleratorsFromResource(bytes.empty() ? nullptr : p, size)) {
    int n = CopyAcceleratorTableA(table, nullptr, 0);
    if (n <= 0 || size_t(n) * 8 > size + 7) std::abort();
    std::vector<ACCEL> entries(static_cast<size_t>(n));
    if (CopyAcceleratorTableA(table, entries.data(), n) != n) std::abort();
    for (const ACCEL& a : entries) sum += a.key + a.cmd + a.fVirt;
    DestroyAcceleratorTable(table);
  }
  sink = sum;
  return 0;
}
