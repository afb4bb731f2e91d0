// The font manager's reader of native glyph outline records: any bytes must
// give either a well-formed outline or a clean failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fontman/fmoutbuf.h"
#include "fontman/fmoutline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FmOutlineBuf buf;
  if (FmConvertNativeOutline(data, size, &buf)) {
    // Contours start with a start node; Bezier ends follow two controls.
    int controls = 0;
    for (int i = 0; i < buf.count; ++i) {
      BYTE kind = buf.flags[i] & FM_NODE_MASK;
      if (i == 0 && kind != FM_NODE_START) std::abort();
      if (kind == FM_NODE_CONTROL) {
        ++controls;
        continue;
      }
      if (controls != (kind == FM_NODE_CURVE ? 2 : 0)) std::abort();
      controls = 0;
    }
  }
  FmOutlineFree(&buf);
  return 0;
}
