// Stored outline blocks: any bytes must either be refused with a status or
// read into an outline that writes back, reads again and writes the same
// bytes (past the links, index and count), and whose mesh, when one can be
// built, passes the mesh check.  The first byte picks the old header form.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/contour.h"
#include "engine/morph.h"
#include "engine/outline.h"
#include "mac/memory.h"

namespace {

Handle Block(Outline o, int32_t* size) {
  Handle h = nullptr;
  if (EngOutlineToBlock(o, size, &h) != kEngOK) std::abort();
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const int16_t oldForm = data[0] & 1;
  ++data;
  --size;
  Handle h = nullptr;
  if (NewHandle((int32_t)size, &h) != noErr) return 0;
  if (size) std::memcpy(*h, data, size);
  if (EngOutlineFromBlock(h, oldForm) != kEngOK) {
    DisposeHandle(h);
    return 0;
  }
  Outline o = (Outline)h;

  int32_t firstSize = 0, secondSize = 0;
  Handle first = Block(o, &firstSize);
  Handle copy = first;
  if (HandToHand(&copy) != 0) std::abort();
  if (EngOutlineFromBlock(copy, 0) != kEngOK) std::abort();
  Handle second = Block((Outline)copy, &secondSize);
  if (firstSize != secondSize || std::memcmp(*first + 14, *second + 14, (size_t)firstSize - 14) != 0) std::abort();
  DisposeHandle(first);
  DisposeHandle(second);

  Mesh* m = nullptr;
  if (EngBuildOutlineMesh(o, &m) == kEngOK && EngMeshCheck(m) != kEngOK) std::abort();
  Outline between = EngMorphOutlines(o, (Outline)copy, 0.5f, 0.0f);
  if (between && EngMeshCheck(EngGetOutlineMesh(between)) != kEngOK) std::abort();
  EngDisposeOutline(between);
  EngDisposeOutline((Outline)copy);
  EngDisposeOutline(o);
  EngPurgePointPool();
  return 0;
}
