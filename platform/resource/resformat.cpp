/*
 * Reads and writes the image of a compiled resource file: a header, a directory of fixed-size
 * entries, then the data. Build sorts, numbers and lays out the items, and Parse checks an image
 * and turns its directory into entries with offsets into the same bytes. Both rely on the same
 * order and on NamedDataOffset, so a change made on one side only makes Parse refuse or misread
 * what Build wrote.
 */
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

bool Named(uint16_t flags) { return (flags & kFlagNamed) != 0; }

// Entries in file order: by type, the numbered before the named, then by
// id and language.
bool EntryLess(const Entry& a, const Entry& b) {
  if (a.type != b.type) return a.type < b.type;
  if (Named(a.flags) != Named(b.flags)) return !Named(a.flags);
  return KeyLess(a.type, a.id, a.language, b.type, b.id, b.language);
}

// Where a named entry's data starts: after its name record, on a 4-byte
// boundary.
uint64_t NamedDataOffset(uint64_t record, size_t nameLength) { return (record + 2 + nameLength + 3) & ~(uint64_t)3; }

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

// Folds only ASCII a to z and leaves other bytes alone, so the result does not depend on the
// locale.
std::string NameKey(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// On failure entries is left empty. An entry holds an offset and not the bytes, so the image must
// stay in place as long as the entries are used to reach data.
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
  // This also bounds the reserve below: a wrong count cannot ask for more entries than the file
  // has room for.
  if (dirEnd > size) return Fail(why, "directory runs past the end");
  entries->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = data + kHeaderSize + (size_t)i * kEntrySize;
    Entry e{LoadLE16(p), LoadLE16(p + 2), LoadLE16(p + 4), LoadLE16(p + 6), LoadLE32(p + 8), LoadLE32(p + 12), {}};
    if (e.flags & ~kFlagNamed) {
      entries->clear();
      return Fail(why, "unknown entry flags");
    }
    // For a named entry size counts only the data behind the name, so at this point just the 2
    // length bytes are checked; the rest follows once the length is known.
    if (e.offset < dirEnd || (uint64_t)e.offset + (Named(e.flags) ? 2 : e.size) > size) {
      entries->clear();
      return Fail(why, "entry data outside the data area");
    }
    if (Named(e.flags)) {
      // The name record, then the data behind it.
      const uint16_t length = LoadLE16(data + e.offset);
      // A record at 100 with a 5-letter name ends at 107, so its data starts at 108.
      const uint64_t dataAt = NamedDataOffset(e.offset, length);
      if (length == 0 || length > kMaxNameLength || (uint64_t)e.offset + 2 + length > size ||
          dataAt + e.size > size) {
        entries->clear();
        return Fail(why, "entry name or data outside the data area");
      }
      e.name.assign(reinterpret_cast<const char*>(data + e.offset + 2), length);
      // Lookups compare with a folded key and read "#7" as a number, so a name breaking these
      // rules could not be found.
      if (e.name.find('\0') != std::string::npos || e.name[0] == '#' || NameKey(e.name) != e.name) {
        entries->clear();
        return Fail(why, "entry name is not a stored name");
      }
      // From here offset means the data itself, as for numbered entries, so readers need not know
      // of the name record.
      e.offset = (uint32_t)dataAt;
    }
    if (!entries->empty()) {
      const Entry& prev = entries->back();
      const bool sameNamedType = Named(prev.flags) && Named(e.flags) && prev.type == e.type;
      // Equal neighbours fail too, which rules out duplicates; a binary search over the directory
      // needs this order.
      if (!EntryLess(prev, e) || (sameNamedType && !(prev.name < e.name))) {
        entries->clear();
        return Fail(why, "directory not in strictly increasing order");
      }
    }
    entries->push_back(std::move(e));
  }
  return true;
}

// Works on its own copy of the items and writes to image only after the last check, so a refusal
// leaves image as it was.
bool Build(std::vector<Item> items, std::vector<uint8_t>* image, std::string* why) {
  for (Item& it : items) {
    if (it.name.size() > kMaxNameLength) return Fail(why, "resource name too long");
    if (it.name.find('\0') != std::string::npos) return Fail(why, "resource name holds a zero byte");
    // "#n" is how a number is written as text: no name starts so.
    if (!it.name.empty() && it.name[0] == '#') return Fail(why, "resource name starts with '#'");
    it.name = NameKey(it.name);
  }
  // Numbered resources of a type first, by id; then the named ones by name.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.type != b.type) return a.type < b.type;
    if (a.name.empty() != b.name.empty()) return a.name.empty();
    if (!a.name.empty() && a.name != b.name) return a.name < b.name;
    return KeyLess(a.type, a.id, a.language, b.type, b.id, b.language);
  });
  // After the sort equal items are neighbours. A name may occur once per type whatever its
  // language, since named items lose their language below.
  for (size_t i = 1; i < items.size(); ++i) {
    const Item& a = items[i - 1];
    const Item& b = items[i];
    if (a.type == b.type && a.name.empty() && b.name.empty() && a.id == b.id && a.language == b.language)
      return Fail(why, "duplicate resource");
    if (a.type == b.type && !a.name.empty() && a.name == b.name) return Fail(why, "duplicate resource name");
  }
  // The named ones are numbered in name order within their type.
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    uint32_t next = 0;
    for (; j < items.size() && items[j].type == items[i].type; ++j)
      if (!items[j].name.empty()) {
        if (next > 0xFFFF) return Fail(why, "too many named resources of one type");
        items[j].id = (uint16_t)next++;
        items[j].language = 0;
      }
    i = j;
  }
  uint64_t offset = kHeaderSize + (uint64_t)items.size() * kEntrySize;
  std::vector<uint32_t> offsets;
  for (const Item& it : items) {
    // With two numbered items the first starts at 16 + 2 * 16 = 48; if it holds 5 bytes it ends at
    // 53, and the second starts at 56.
    offset = (offset + 3) & ~(uint64_t)3;
    offsets.push_back((uint32_t)offset);
    if (!it.name.empty()) offset = NamedDataOffset(offset, it.name.size());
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
    Put16(out, items[i].name.empty() ? 0 : kFlagNamed);
    Put32(out, offsets[i]);
    Put32(out, (uint32_t)items[i].bytes.size());
  }
  for (size_t i = 0; i < items.size(); ++i) {
    // Zeros fill the gap up to the planned offset. This never cuts bytes off, as the offsets were
    // planned with the same sizes and rounding.
    out.resize(offsets[i], 0);
    if (!items[i].name.empty()) {
      Put16(out, (uint16_t)items[i].name.size());
      out.insert(out.end(), items[i].name.begin(), items[i].name.end());
      out.resize(NamedDataOffset(offsets[i], items[i].name.size()), 0);
    }
    out.insert(out.end(), items[i].bytes.begin(), items[i].bytes.end());
  }
  return true;
}

}  // namespace resfile
