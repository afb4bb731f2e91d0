// The private file a fuzz target hands its input to, for readers that take a
// path: one per process (made with mkstemp under TMPDIR or /tmp), written
// again for every input and removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& FuzzInputPath(const char* tag) {
  static std::string path = [tag] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinra-" + tag + "-XXXXXX";
    int fd = mkstemp(p.data());
    if (fd >= 0) close(fd);
    return p;
  }();
  static const int removal = std::atexit([] { unlink(path.c_str()); });
  (void)removal;
  return path;
}

// Writes the bytes as the whole of the input file; false when it cannot.
inline bool FuzzWriteInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  // An empty input may come with a null pointer: nothing to write then.
  bool ok = size == 0 || std::fwrite(data, 1, size, out) == size;
  return std::fclose(out) == 0 && ok;
}

// The whole of a file (empty when it cannot be read): what a reader wrote,
// or what an operation must leave unchanged.
inline std::string FuzzReadFile(const std::string& path) {
  std::string bytes;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
  std::fclose(in);
  return bytes;
}
