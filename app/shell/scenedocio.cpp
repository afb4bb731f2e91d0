// The native-data header of a scene file: tag, version, file word, movie
// name and item count, read with every count checked against the bytes the
// chunk holds before anything is allocated for it.
#include <cstring>

#include "app/shell/scenedoc.h"

namespace {

// Reads exactly n bytes while the limit allows; false otherwise.
class Bounded {
 public:
  Bounded(SceneNativeSource& source, uint64_t limit) : source_(source), left_(limit) {}
  bool Take(void* into, size_t n) {
    if (n > left_) return false;
    if (source_.Read(into, n) != n) return false;
    left_ -= n;
    used_ += n;
    return true;
  }
  bool U8(uint8_t* v) { return Take(v, 1); }
  bool U16(uint16_t* v) {
    uint8_t b[2];
    if (!Take(b, 2)) return false;
    *v = (uint16_t)(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t* v) {
    uint8_t b[4];
    if (!Take(b, 4)) return false;
    *v = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    return true;
  }
  uint64_t left() const { return left_; }
  uint64_t used() const { return used_; }

 private:
  SceneNativeSource& source_;
  uint64_t left_;
  uint64_t used_ = 0;
};

class MemorySource : public SceneNativeSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(void* into, size_t n) override {
    if (n > size_ - at_) n = size_ - at_;
    if (n) std::memcpy(into, data_ + at_, n);
    at_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

int32_t SceneReadNativeHeader(SceneNativeSource& source, uint64_t limit, SceneNativeHeader* out) {
  if (!out) return kMsgNotASceneFile;
  *out = SceneNativeHeader{};
  Bounded in(source, limit);
  uint8_t tagCount = 0;
  char tag[4];
  if (!in.U8(&tagCount) || tagCount != 4 || !in.Take(tag, 4) || std::memcmp(tag, "SCNE", 4) != 0)
    return kMsgNotASceneFile;
  uint8_t version[8];
  if (!in.Take(version, 8) || !in.U32(&out->fileWord)) return kMsgNotASceneFile;
  // The counted string: the writer never uses 0xFFFE as a 16-bit count.
  uint8_t b = 0;
  if (!in.U8(&b)) return kMsgNotASceneFile;
  uint64_t count = b;
  if (b == 0xFF) {
    uint16_t w = 0;
    if (!in.U16(&w) || w == 0xFFFE) return kMsgNotASceneFile;
    count = w;
    if (w == 0xFFFF) {
      uint32_t d = 0;
      if (!in.U32(&d)) return kMsgNotASceneFile;
      count = d;
    }
  }
  // The name and the item count after it must fit in what is left.
  if (count + 4 > in.left()) return kMsgNotASceneFile;
  out->movieName.resize((size_t)count);
  if (count && !in.Take(out->movieName.data(), (size_t)count)) return kMsgNotASceneFile;
  if (!in.U32(&out->itemCount)) return kMsgNotASceneFile;
  // No item can hold an object here: a document with items is not ours.
  if (out->itemCount != 0) return kMsgNotASceneFile;
  out->headerBytes = in.used();
  return 0;
}

int32_t SceneParseNative(const uint8_t* data, size_t size, SceneNativeHeader* out) {
  MemorySource source(data, data ? size : 0);
  return SceneReadNativeHeader(source, data ? size : 0, out);
}

std::string SceneProposedName(const char* title, const char* extension) {
  std::string name(title ? title : "");
  if (name.size() > 8) name.resize(8);
  const size_t cut = name.find_first_of(" #%;/\\");
  if (cut != std::string::npos) name.resize(cut);
  return name + (extension ? extension : "");
}
