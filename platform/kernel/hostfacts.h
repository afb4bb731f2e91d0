// What a person asks about the machine the program runs on, as this system
// knows it: the distribution's name (/etc/os-release), the kernel (uname),
// the processor's model (/proc/cpuinfo), memory and swap (sysinfo), and the
// mounted file systems that hold files (/proc/self/mounts, statvfs).  The
// system report shows these instead of the Windows facts its records were
// made for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostMount {
  std::string point;  // the mount point, "/" first
  std::string type;   // the file system type, e.g. "ext4"
  std::string device; // the mounted device or source
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;  // available to an unprivileged user
};

struct HostFacts {
  std::string distribution;  // PRETTY_NAME, else NAME VERSION; empty when unknown
  std::string kernel;        // e.g. "Linux 6.1.0-18-amd64"
  std::string machine;       // e.g. "x86_64"
  std::string processor;     // the first "model name"; empty when unknown
  uint32_t processors = 0;   // online
  uint64_t totalMemory = 0, availableMemory = 0;  // bytes
  uint64_t totalSwap = 0, freeSwap = 0;           // bytes
  std::vector<HostMount> mounts;
};

// The facts as the program shows them: texts in its code page, where a
// character the page lacks is written as "<U+0416>".
HostFacts PlatReadHostFacts();

// The pieces, for files read elsewhere (and tests).
// The distribution's name from os-release text: PRETTY_NAME, else NAME and
// VERSION; values unquoted with their escapes taken.
std::string PlatParseOsRelease(const std::string& text);
// The first "model name" (or "Processor"/"cpu model") of cpuinfo text.
std::string PlatParseCpuModel(const std::string& text);
// The mounts of mounts-table text that hold files a user keeps: pseudo and
// kernel file systems (proc, sysfs, cgroup, tmpfs under /run and /sys, ...)
// left out, octal escapes in paths taken, each point once (the last mount
// over a point wins), "/" first and the rest by point.  Sizes are not filled.
std::vector<HostMount> PlatParseMounts(const std::string& text);
// "MemAvailable" of meminfo text in bytes, 0 when it is missing.
uint64_t PlatParseMemAvailable(const std::string& text);
