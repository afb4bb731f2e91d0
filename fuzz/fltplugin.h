// Drives an import plug-in's entry point over fuzz input the way the
// manager does (open, import into checking row calls, end), with a host
// table of the right version whose only services are the file ones, which
// take every byte written and keep none.  Every row a plug-in
// hands over is read whole, so a row past its own buffer is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filters/fltapi.h"

struct SECURITY_ATTRIBUTES;

namespace fuzzplugin {

struct Target {
  int32_t width = 0, height = 0, bits = 0;
  uint64_t sum = 0;
};

inline int32_t Rows(const void* rows, int32_t distance, int32_t width, int32_t count, int32_t bits, int32_t first,
                    int32_t, int32_t, FltRequestState* state) {
  Target* t = nullptr;
  std::memcpy(&t, state->filter, sizeof t);
  if (count == 0) {
    const FltRequest* d = (const FltRequest*)rows;
    if (!d || d->width <= 0 || d->height <= 0) std::abort();
    t->width = d->width;
    t->height = d->height;
    t->bits = bits;
    return 1;
  }
  const int32_t w = width < 0 ? -width : width;
  if (!rows || count < 0 || w > t->width || bits != t->bits) std::abort();
  if (width < 0 ? first - count + 1 < 0 || first >= t->height : first < 0 || first + count > t->height) std::abort();
  const uint64_t bytes = ((uint64_t)w * (uint64_t)bits + 7) / 8;
  if (bytes > (uint64_t)distance) std::abort();
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* row = (const uint8_t*)rows + (size_t)k * (size_t)distance;
    t->sum += row[0] + row[bytes - 1];
  }
  return 1;
}

// The file services a plug-in writes a file of its own through (slots 43 to
// 45): one open file, its bytes dropped.
inline uint32_t SinkOpen(const void*, uint32_t, uint32_t, SECURITY_ATTRIBUTES*, uint32_t, uint32_t, void*) { return 1; }
inline int32_t SinkWrite(uint32_t, const void*, uint32_t count, uint32_t* done) {
  *done = count;
  return 1;
}
inline int32_t SinkClose(uint32_t) { return 1; }

// `flags` and `maskFileName` go into the request as a caller sets them.
inline void Run(int32_t (*entry)(int32_t, FltRequest*), const uint8_t* data, size_t size, uint32_t flags = 0,
                const char* maskFileName = nullptr) {
  static FltHostTable host = [] {
    FltHostTable h{};
    h.size = sizeof h;
    h.version = kFltApiVersion;
    h.slot[43] = (void*)SinkOpen;
    h.slot[44] = (void*)SinkClose;
    h.slot[45] = (void*)SinkWrite;
    return h;
  }();
  std::vector<uint8_t> copy(data, data + size);  // the plug-in sees exactly the input
  FltRequestState state{};
  Target target;
  Target* pointer = &target;
  std::memcpy(state.filter, &pointer, sizeof pointer);
  FltRequest r{};
  r.size = sizeof r;
  r.host = &host;
  r.view = copy.empty() ? nullptr : copy.data();
  r.sourceSize = (uint32_t)copy.size();
  r.state = &state;
  r.flags = flags;
  r.maskFileName = maskFileName;
  if (entry(FLT_OP_OPEN, &r)) {
    if (r.width <= 0 || r.height <= 0) std::abort();
    r.write.rows = Rows;
    entry(FLT_OP_IMPORT, &r);
  }
  entry(FLT_OP_END_IMPORT, &r);
}

}  // namespace fuzzplugin
