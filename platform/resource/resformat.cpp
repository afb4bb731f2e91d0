#include "platform/resource/resformat.h"

#include <algorithm>
#include <cstring>

#include "platform/base/byteorder.h"

namespace resfile {
namespace {

// Appends v to out, little-endian.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.resize(out.size() + 2);
  StoreLE16(out.data() + out.size() - 2, v);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  StoreLE32(out.data() + out.size() - 4, v);
}

bool KeyLess(uint16_t t1, uint16_t i1, uint16_t l1, uint16_t t2, uint16_t i2, uint16_t l2) {
  if (t1 != t2) return t1 < t2;
  if (i1 != i2) return i1 < i2;
  return l1 < l2;
}

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool Parse(const uint8_t* data, size_t size, std::vector<Entry>* entries, std::string* why) {
  entries->clear();
  if (!data || size < kHeaderSize) return Fail(why, "shorter than the header");
  if (size > kMaxFileSize) return Fail(why, "larger than a resource file may be");
  if (std::memcmp(data, kMagic, 4) != 0) return Fail(why, "not a resource file");
  if (LoadLE16(data + 4) != kVersion) return Fail(why, "unknown version");
  if (LoadLE16(data + 6) != 0) return Fail(why, "reserved header field is not 0");
  uint32_t count = LoadLE32(data + 8);
  uint32_t total = LoadLE32(data + 12);
  if (total != size) return Fail(why, "stored size differs from the file size");
  // 64-bit arithmetic: count * 16 cannot wrap.
  uint64_t dirEnd = (uint64_t)kHeaderSize + (uint64_t)count * kEntrySize;
  if (dirEnd > size) return Fail(why, "directory runs past the end");
  entries->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = data + kHeaderSize + (size_t)i * kEntrySize;
    Entry e{LoadLE16(p), LoadLE16(p + 2), LoadLE16(p + 4), LoadLE16(p + 6), LoadLE32(p + 8), LoadLE32(p + 12)};
    if (e.offset < dirEnd || (uint64_t)e.offset + e.size > size) {
      entries->clear();
      return Fail(why, "entry data outside the data area");
    }
    if (!entries->empty()) {
      const Entry& prev = entries->back();
      if (!KeyLess(prev.type, prev.id, prev.language, e.type, e.id, e.language)) {
        entries->clear();
        return Fail(why, "directory not in strictly increasing order");
      }
    }
    entries->push_back(e);
  }
  return true;
}

bool Build(std::vector<Item> items, std::vector<uint8_t>* image, std::string* why) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return KeyLess(a.type, a.id, a.language, b.type, b.id, b.language);
  });
  for (size_t i = 1; i < items.size(); ++i) {
    const Item& a = items[i - 1];
    const Item& b = items[i];
    if (a.type == b.type && a.id == b.id && a.language == b.language) return Fail(why, "duplicate resource");
  }
  uint64_t offset = kHeaderSize + (uint64_t)items.size() * kEntrySize;
  std::vector<uint32_t> offsets;
  for (const Item& it : items) {
    offset = (offset + 3) & ~(uint64_t)3;
    offsets.push_back((uint32_t)offset);
    offset += it.bytes.size();
    if (offset > kMaxFileSize) return Fail(why, "resource file too large");
  }
  uint32_t total = (uint32_t)offset;

  std::vector<uint8_t>& out = *image;
  out.clear();
  out.reserve(total);
  out.insert(out.end(), kMagic, kMagic + 4);
  Put16(out, kVersion);
  Put16(out, 0);
  Put32(out, (uint32_t)items.size());
  Put32(out, total);
  for (size_t i = 0; i < items.size(); ++i) {
    Put16(out, items[i].type);
    Put16(out, items[i].id);
    Put16(out, items[i].language);
    Put16(out, 0);
    Put32(out, offsets[i]);
    Put32(out, (uint32_t)items[i].bytes.size());
  }
  for (size_t i = 0; i < items.size(); ++i) {
    out.resize(offsets[i], 0);
    out.insert(out.end(), items[i].bytes.begin(), items[i].bytes.end());
  }
  return true;
}

}  // namespace resfile
