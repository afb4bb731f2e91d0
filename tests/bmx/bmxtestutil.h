// Helpers of the BMX tests: a ByteStream over a byte vector that logs the
// size of every write, and little readers of what was written.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gdiutils/gdufill.h"
#include "suite/runtime/hmem.h"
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

// One chunk of a written file: its tag, list type (forms and lists), the
// offset of its header and its data size.
struct BmxTestChunk {
  std::string tag;
  std::string type;
  size_t offset;
  uint32_t size;
  int depth;
};

// Every chunk of a RIFF/RIFX file in file order, lists entered.
inline void BmxTestWalk(const std::vector<uint8_t>& b, size_t from, size_t to, bool big, int depth,
                        std::vector<BmxTestChunk>* out) {
  size_t at = from;
  while (at + 8 <= to) {
    BmxTestChunk c{BmxTestTag(b, at), "", at, BmxTestU32(b, at + 4, big), depth};
    bool list = c.tag == "RIFF" || c.tag == "RIFX" || c.tag == "LIST";
    if (list && at + 12 <= to) c.type = BmxTestTag(b, at + 8);
    out->push_back(c);
    size_t end = at + 8 + c.size;
    if (end > to) break;
    if (list) BmxTestWalk(b, at + 12, end, big, depth + 1, out);
    at = end + (c.size & 1);
  }
}

inline std::vector<BmxTestChunk> BmxTestChunks(const std::vector<uint8_t>& b) {
  std::vector<BmxTestChunk> out;
  bool big = b.size() >= 4 && BmxTestTag(b, 0) == "RIFX";
  BmxTestWalk(b, 0, b.size(), big, 0, &out);
  return out;
}

inline const BmxTestChunk* BmxTestFind(const std::vector<BmxTestChunk>& chunks, const std::string& tag,
                                       int nth = 0) {
  for (const auto& c : chunks)
    if (c.tag == tag && nth-- == 0) return &c;
  return nullptr;
}

inline int BmxTestCount(const std::vector<BmxTestChunk>& chunks, const std::string& tag) {
  int n = 0;
  for (const auto& c : chunks) n += c.tag == tag;
  return n;
}

// A two-colour 8 x 8 packed bitmap for pattern fills: information header,
// two colours (black, white), rows of 4 bytes.  The caller frees it.
inline HmHandle BmxTestPatternBitmap() {
  HmHandle h = HmAlloc(1, 0, 40 + 8 + 32);
  uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
  memset(p, 0, 80);
  GduPutI32(p, 40);
  GduPutI32(p + 4, 8);
  GduPutI32(p + 8, 8);
  p[12] = 1;
  p[14] = 1;
  GduPutI32(p + 20, 32);
  p[44] = p[45] = p[46] = 255;
  for (int y = 0; y < 8; ++y) p[48 + 4 * y] = uint8_t(0x81 << (y % 4));
  HmUnlock(h);
  return h;
}
