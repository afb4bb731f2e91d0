// Plays arbitrary bytes as an enhanced metafile: as a file through
// MetaPlayFile and as a block through EmfPlayMemory, into a callback device.
// Results must be the players' codes; no read past a record, no hang.
#include "wmf_play_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  metafuzz::Play(data, size, true);
  return 0;
}
