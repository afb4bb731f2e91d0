// Sound output through the desktop's sound server (PulseAudio, or
// PipeWire's Pulse interface): a WAVE image of linear PCM played once, on a
// thread of its own when asked to play asynchronously.  The server named by
// PULSE_SERVER, else the session's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace user {

struct WaveFormat {
  int channels = 0;
  int rate = 0;
  int bits = 0;  // 8 (unsigned) or 16 (signed, little-endian)
  size_t dataOffset = 0, dataSize = 0;  // the samples within the image
};
// The format and samples of a RIFF WAVE image of linear PCM; false for any
// other image (or one that ends early).
bool ParseWave(const uint8_t* bytes, size_t size, WaveFormat* out);

// Plays the image; false when it is no playable WAVE image or no sound
// server answers (nothing is played then).  A sound still playing is
// stopped first.  With async the call returns once the server took the
// stream, else when the sound has played.
bool PlayWave(const uint8_t* bytes, size_t size, bool async, std::string* failure = nullptr);
// Stops the sound playing, if any, and waits for its thread.
void StopSound();

}  // namespace user
