/*
 * Plays a WAVE image once through PulseAudio's simple interface. The image is parsed first, then
 * an earlier asynchronous sound is stopped, a stream is opened and the samples are copied. One
 * routine writes them out, on the caller's thread or on a background one. That thread and its stop
 * flag sit in one shared object, and the old thread must be joined before a new one is stored.
 */
#include "platform/user/soundout.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace user {
namespace {

// Read byte by byte, so p needs no alignment: 44 AC 00 00 gives 44100.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// `stop` is atomic because the playing thread reads it without taking the lock.
struct Player {
  std::mutex lock;
  std::thread thread;
  std::atomic<bool> stop{false};
};
Player& P() {
  // Never deleted, so program exit does not destroy a joinable thread, which would call
  // std::terminate.
  static Player* p = new Player;
  return *p;
}

// Writes the samples in pieces, so that a stop is heard within one piece,
// then waits until the server played them (unless stopped).
void Run(pa_simple* stream, std::vector<uint8_t> samples, std::atomic<bool>* stop) {
  constexpr size_t kPiece = 4096;
  int error = 0;
  for (size_t at = 0; at < samples.size() && !stop->load(); at += kPiece) {
    const size_t n = std::min(kPiece, samples.size() - at);
    if (pa_simple_write(stream, samples.data() + at, n, &error) < 0) break;
  }
  if (stop->load())
    pa_simple_flush(stream, &error);
  else
    pa_simple_drain(stream, &error);
  pa_simple_free(stream);
}

}  // namespace

bool ParseWave(const uint8_t* bytes, size_t size, WaveFormat* out) {
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  // The RIFF size leaves out the first 8 bytes. The smaller of the two sizes bounds the walk.
  const size_t end = std::min<size_t>(size, size_t(U32(bytes + 4)) + 8);
  WaveFormat f;
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= end) {
    const uint32_t length = U32(bytes + at + 4);
    const size_t body = at + 8;
    if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
      if (length < 16 || body + 16 > end) return false;
      if (U16(bytes + body) != 1) return false;  // linear PCM only
      f.channels = U16(bytes + body + 2);
      f.rate = int(U32(bytes + body + 4));
      f.bits = U16(bytes + body + 14);
      haveFormat = true;
    } else if (std::memcmp(bytes + at, "data", 4) == 0 && haveFormat) {
      f.dataOffset = body;
      // A length running past the end is cut to the bytes present.
      f.dataSize = std::min<size_t>(length, end > body ? end - body : 0);
      if (f.channels < 1 || f.channels > 8 || f.rate < 1000 || f.rate > 384000 || (f.bits != 8 && f.bits != 16))
        return false;
      *out = f;
      return true;
    }
    // Chunks are padded to even length: a length of 5 moves on by 6.
    at = body + length + (length & 1);
  }
  return false;
}

void StopSound() {
  Player& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  if (!p.thread.joinable()) return;
  p.stop = true;
  p.thread.join();
  // Cleared only after the join; left set, it would end the next asynchronous sound before its
  // first piece.
  p.stop = false;
}

bool PlayWave(const uint8_t* bytes, size_t size, bool async, std::string* failure) {
  WaveFormat f;
  if (!ParseWave(bytes, size, &f)) {
    if (failure) *failure = "not a WAVE image of linear PCM";
    return false;
  }
  StopSound();
  pa_sample_spec spec{};
  spec.format = f.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  spec.rate = uint32_t(f.rate);
  spec.channels = uint8_t(f.channels);
  int error = 0;
  // A short target length, so that a short sound (a 25 ms click) starts at
  // once rather than waiting in the server's prebuffer; the sound's end is
  // padded with 50 ms of silence, which a drain otherwise may cut.
  const uint32_t frame = uint32_t(f.channels * f.bits / 8);
  pa_buffer_attr attr{};
  attr.maxlength = uint32_t(-1);
  // 50 ms of sound: 16-bit stereo at 44100 Hz gives 2205 frames of 4 bytes, 8820 bytes.
  attr.tlength = uint32_t(f.rate / 20) * frame;
  attr.prebuf = uint32_t(-1);
  attr.minreq = uint32_t(-1);
  attr.fragsize = uint32_t(-1);
  pa_simple* stream =
      pa_simple_new(nullptr, "Kinra 3D", PA_STREAM_PLAYBACK, nullptr, "sound", &spec, nullptr, &attr, &error);
  if (!stream) {
    if (failure) *failure = pa_strerror(error);
    return false;
  }
  // A copy, so an asynchronous sound does not depend on the caller's buffer.
  std::vector<uint8_t> samples(bytes + f.dataOffset, bytes + f.dataOffset + f.dataSize);
  // Silence is 0x80 in unsigned 8-bit samples and 0 in signed 16-bit ones.
  samples.insert(samples.end(), size_t(f.rate / 20) * frame, uint8_t(f.bits == 8 ? 0x80 : 0));
  Player& p = P();
  if (!async) {
    std::atomic<bool> never{false};
    Run(stream, std::move(samples), &never);
    return true;
  }
  std::lock_guard<std::mutex> guard(p.lock);
  p.thread = std::thread(Run, stream, std::move(samples), &p.stop);
  return true;
}

}  // namespace user
