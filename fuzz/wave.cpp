// Fuzz target for the WAVE reader the sounds play through: any bytes are
// read as a WAVE image.  A image taken names its samples inside the bytes
// given, in one of the formats a sound server is asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/user/soundout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  user::WaveFormat f;
  if (!user::ParseWave(data, size, &f)) return 0;
  if (f.dataOffset > size || f.dataSize > size - f.dataOffset) std::abort();
  if (f.channels < 1 || f.channels > 8 || (f.bits != 8 && f.bits != 16)) std::abort();
  // Touch every sample byte, so that a range past the image shows.
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < f.dataSize; ++i) sum = sum + data[f.dataOffset + i];
  (void)sum;
  return 0;
}
