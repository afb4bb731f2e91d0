// A private sound server for a test: a PulseAudio daemon of its own with
// one null sink (module-null-sink, "null"), listening only on a socket in a
// temporary folder that PULSE_SERVER names while it runs.  What is played
// reaches the sink's monitor source, "null.monitor", which a test records
// to hear it.  Stopped by its own process id.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class PulseServer {
 public:
  ~PulseServer() { Stop(); }
  // Starts the daemon and waits for its socket; false with the reason (no
  // pulseaudio installed, or it did not come up).
  bool Start(std::string* why);
  void Stop();
  // "unix:<socket>", for PULSE_SERVER.
  std::string Address() const { return "unix:" + socket_; }

 private:
  std::string folder_, socket_;
  pid_t pid_ = -1;
  std::string formerServer_;
  bool hadFormer_ = false;
};

// Records `seconds` of the sink's monitor (16-bit mono at 8000 Hz) from the
// server PULSE_SERVER names, on the calling thread; empty on failure.
std::vector<short> RecordMonitor(double seconds);

// A WAVE image of a sine tone: 16-bit mono at `rate`, `seconds` long.
std::string ToneWave(double hertz, double seconds, int rate = 22050, int amplitude = 12000);

}  // namespace testsupport
