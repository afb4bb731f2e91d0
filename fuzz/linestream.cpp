// Reads an untrusted file through the buffered stream: line by line with a
// small and a large count, in byte blocks, and through the parameter-block
// calls, the way the DXF reader and the preferences file read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "mac/files.h"
#include "mac/streams.h"

namespace {

void PString(const std::string& s, Str255 out) {
  size_t n = s.size() < 255 ? s.size() : 255;
  out[0] = (unsigned char)n;
  memcpy(out + 1, s.data(), n);
}

void ReadLines(FileStream* s, int32_t count, size_t limit) {
  std::vector<char> buf((size_t)count + 1);
  for (size_t i = 0; i <= limit; ++i) {
    if (TbStreamReadLine(buf.data(), count, s) != noErr) break;
    if (strlen(buf.data()) > (size_t)count) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string& path = FuzzInputPath("linestream");
  if (!FuzzWriteInput(path, data, size)) return 0;

  Str255 name;
  PString(path, name);
  FileStream* s = nullptr;
  if (TbStreamOpen(name, "r", nullptr, &s) != noErr) return 0;
  int32_t small = size ? 1 + data[0] % 7 : 3;
  ReadLines(s, small, size);
  TbStreamSeek(s, 0, 0);
  ReadLines(s, 40000, size);
  TbStreamSeek(s, size ? data[size / 2] : 0, 0);
  std::vector<char> block(40000);
  for (int i = 0; i < 8 && !TbStreamAtEnd(s); ++i) TbStreamRead(block.data(), i % 2 ? 37 : 33000, s);
  TbStreamClose(s);

  ParamBlock pb{};
  pb.name = name;
  pb.access = kPBAccessRead;
  if (PBHOpen(&pb) == noErr) {
    pb.buffer = block.data();
    pb.requested = 100;
    pb.posMode = kPBFromEnd;
    pb.position = -20;
    OSErr err = PBRead(&pb);
    if (pb.actual < 0 || pb.actual > 100 || (err == noErr && pb.actual != 100)) abort();
    PBClose(&pb);
  }
  return 0;
}
