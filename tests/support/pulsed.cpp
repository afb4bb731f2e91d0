/*
 * Runs a PulseAudio daemon in a temporary folder, records from its null sink and builds sine tones
 * as WAVE data in memory. Start spawns the daemon, waits for its socket and then sets
 * PULSE_SERVER, which is how RecordMonitor finds the server, since it passes no server name
 * itself. That variable belongs to the whole process, so recording has to happen between Start and
 * Stop.
 */
#include "tests/support/pulsed.h"

#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>

extern char** environ;

namespace testsupport {

bool PulseServer::Start(std::string* why) {
  const char* daemon = "/usr/bin/pulseaudio";
  if (access(daemon, X_OK) != 0) {
    *why = "pulseaudio is not installed";
    return false;
  }
  char folder[] = "/tmp/kinra-pulse-XXXXXX";
  if (!mkdtemp(folder)) {
    *why = "no temporary folder";
    return false;
  }
  folder_ = folder;
  socket_ = folder_ + "/native";
  const std::string protocol = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
  const std::string home = "HOME=" + folder_, runtime = "XDG_RUNTIME_DIR=" + folder_;
  // The daemon gets these three variables and nothing from the caller's environment, so a
  // PULSE_SERVER set outside does not reach it.
  std::vector<std::string> env = {home, runtime, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  // envp points into the strings of env, which must stay unchanged until posix_spawn returns.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // -n skips the default startup script, leaving the two -L modules. With --daemonize=no the
  // spawned process is the daemon itself, so pid_ is the one Stop must signal and reap.
  const char* argv[] = {daemon, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--system=no", "--disallow-exit", "-L", "module-null-sink", "-L", protocol.c_str(),
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = folder_ + "/log";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Runs after the open above, so stderr joins stdout in the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int rc = posix_spawn(&pid_, daemon, &actions, nullptr, const_cast<char* const*>(argv), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid_ = -1;
    *why = "pulseaudio did not start";
    return false;
  }
  struct stat st {};
  // Up to 100 pauses of 50 ms, about 5 seconds in all.
  for (int i = 0; i < 100 && stat(socket_.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (stat(socket_.c_str(), &st) != 0) {
    *why = "pulseaudio's socket did not come up (see " + log + ")";
    return false;
  }
  // Copied before setenv, which may invalidate the pointer getenv returned.
  if (const char* former = getenv("PULSE_SERVER")) {
    hadFormer_ = true;
    formerServer_ = former;
  }
  setenv("PULSE_SERVER", Address().c_str(), 1);
  return true;
}

void PulseServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (hadFormer_)
      setenv("PULSE_SERVER", formerServer_.c_str(), 1);
    else
      unsetenv("PULSE_SERVER");
  }
  if (!folder_.empty()) {
    const std::string command = "rm -rf '" + folder_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "pulseaudio: %s stays\n", folder_.c_str());
    folder_.clear();
  }
}

std::vector<short> RecordMonitor(double seconds) {
  pa_sample_spec spec{PA_SAMPLE_S16LE, 8000, 1};
  int error = 0;
  pa_simple* in = pa_simple_new(nullptr, "kinra test", PA_STREAM_RECORD, "null.monitor", "monitor", &spec, nullptr,
                                nullptr, &error);
  if (!in) return {};
  // 1.5 seconds give 12000 samples, or 24000 bytes; the read below blocks until all of them have
  // arrived.
  std::vector<short> samples(size_t(seconds * 8000));
  const bool ok = pa_simple_read(in, samples.data(), samples.size() * sizeof(short), &error) == 0;
  pa_simple_free(in);
  return ok ? samples : std::vector<short>{};
}

std::string ToneWave(double hertz, double seconds, int rate, int amplitude) {
  const uint32_t count = uint32_t(seconds * rate);
  std::string w;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(char(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    w.push_back(char(v));
    w.push_back(char(v >> 8));
  };
  w += "RIFF";
  // The RIFF size leaves out its own 8 bytes: 22050 samples make 44100 data bytes and a size of
  // 44136.
  u32(36 + count * 2);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 2);
  u16(2);
  u16(16);
  w += "data";
  u32(count * 2);
  for (uint32_t i = 0; i < count; ++i) u16(uint16_t(int16_t(amplitude * std::sin(2 * M_PI * hertz * i / rate))));
  return w;
}

}  // namespace testsupport
