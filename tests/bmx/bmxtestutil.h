// Helpers of the BMX tests: a ByteStream over a byte vector that logs the
// size of every write, and little readers of what was written.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "udxutils/udxstream.h"

struct BmxVectorFile {
  std::vector<uint8_t> bytes;
  long pos = 0;
  std::vector<long> writes;  // size of every write call, in order
  long failAfter = -1;       // bytes after which writes fail (-1 never)

  static LONG Read(void* f, void* buffer, LONG count) {
    auto* v = static_cast<BmxVectorFile*>(f);
    if (count < 0) return -1;
    long left = (long)v->bytes.size() - v->pos;
    long n = count < left ? count : (left > 0 ? left : 0);
    if (n > 0) std::memcpy(buffer, v->bytes.data() + v->pos, (size_t)n);
    v->pos += n;
    return n;
  }
  static LONG Write(void* f, const void* buffer, LONG count) {
    auto* v = static_cast<BmxVectorFile*>(f);
    if (count < 0) return -1;
    if (v->failAfter >= 0 && v->pos + count > v->failAfter) return -1;
    v->writes.push_back(count);
    if ((size_t)(v->pos + count) > v->bytes.size()) v->bytes.resize((size_t)(v->pos + count));
    std::memcpy(v->bytes.data() + v->pos, buffer, (size_t)count);
    v->pos += count;
    return count;
  }
  static LONG Seek(void* f, int origin, LONG offset) {
    auto* v = static_cast<BmxVectorFile*>(f);
    long base = origin == 0 ? 0 : origin == 1 ? v->pos : (long)v->bytes.size();
    long to = base + offset;
    if (to < 0 || to > (long)v->bytes.size()) return -1;
    v->pos = to;
    return to;
  }
};

// A ByteStream record over the vector file (kind 2, as a plain file).
inline ByteStream BmxVectorStream(BmxVectorFile* file) {
  ByteStream s{};
  s.mode = BYTESTREAM_STDIO;
  s.file = file;
  s.read = &BmxVectorFile::Read;
  s.seek = &BmxVectorFile::Seek;
  s.write = &BmxVectorFile::Write;
  return s;
}

inline uint16_t BmxTestU16(const std::vector<uint8_t>& b, size_t at, bool big = false) {
  return big ? (uint16_t)(b[at] << 8 | b[at + 1]) : (uint16_t)(b[at] | b[at + 1] << 8);
}
inline uint32_t BmxTestU32(const std::vector<uint8_t>& b, size_t at, bool big = false) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= (uint32_t)b[at + (big ? 3 - i : i)] << (8 * i);
  return v;
}
inline std::string BmxTestTag(const std::vector<uint8_t>& b, size_t at) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}
