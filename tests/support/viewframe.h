// A view drawn as the render command's frame step draws it, and its
// offscreen picture as the rows of an uncompressed 24-bit movie frame.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/evaluate.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "render/view.h"
#include "scene/rendercmd.h"

namespace testsupport {

// Draws the view at time t through the same preparation and redraw as the
// render command's frame step (the view's display settings in force while
// it draws); the redraw's status.
inline int32_t DrawViewAt(View3D* view, float t) {
  EngSetCurrentTime(t);
  EngPrepareScene();
  DisplaySettings saved;
  EngGetDisplaySettings(&saved);
  EngSetDisplaySettings(&view->display);
  EngApplyDisplaySettings();
  const int32_t status = MovDrawFrame(view);
  EngRestoreDisplaySettings(&saved);
  return status;
}

// The view's offscreen picture, width x height from its top left, as
// bottom-up rows of 3-byte pixels (blue, green, red) padded to 4 bytes;
// zeros without an offscreen.
inline std::vector<uint8_t> OffscreenMovieRows(const View3D* view, int width, int height) {
  const int stride = (width * 3 + 3) / 4 * 4;
  std::vector<uint8_t> rows((size_t)stride * (size_t)height, 0);
  GWorldPtr port = view->offscreen[0];
  if (!port) return rows;
  PixMap* pm = *port->pixMap;
  const int32_t rowBytes = TbPixMapRowBytes(port->pixMap);
  const int bytes = TbGetPortDepth(port) / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = reinterpret_cast<const uint8_t*>(pm->baseAddr) + (size_t)y * rowBytes;
    uint8_t* dst = rows.data() + (size_t)(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) std::memcpy(dst + x * 3, src + x * bytes, 3);
  }
  return rows;
}

}  // namespace testsupport
