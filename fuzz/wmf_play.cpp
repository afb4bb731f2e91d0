// Plays arbitrary bytes as a Windows metafile (plain or placeable): as a
// file through MetaPlayFile and as a block through WmfPlayMemory, into a
// callback device.  Results must be the players' codes; no read past a
// record, no hang.
#include "wmf_play_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  metafuzz::Play(data, size, false);
  return 0;
}
