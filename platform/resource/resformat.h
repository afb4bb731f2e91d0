// The stored layout of a compiled resource file: a header, a directory of
// typed entries keyed by (type, id, language) and the entries' bytes.  The
// resource compiler writes it and the module loader reads it; both go
// through the two functions here, which read and write every field in
// little-endian order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace resfile {

// "KRES" as the file's first four bytes.
constexpr uint8_t kMagic[4] = {'K', 'R', 'E', 'S'};
constexpr uint16_t kVersion = 1;
constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kEntrySize = 16;
// Larger files are refused before anything is read into memory.
constexpr uint32_t kMaxFileSize = 64u * 1024 * 1024;

// One directory entry.  `offset` counts from the start of the file.
struct Entry {
  uint16_t type;
  uint16_t id;
  uint16_t language;
  uint16_t flags;
  uint32_t offset;
  uint32_t size;
};

// A resource as the compiler hands it to the writer.
struct Item {
  uint16_t type;
  uint16_t id;
  uint16_t language;
  std::vector<uint8_t> bytes;
};

// Checks a whole file image and returns its directory.  Every count, offset
// and size is checked against the image, and the entries must be in
// strictly increasing (type, id, language) order, so there are no
// duplicates.  On failure returns false and names the first fault in
// *why when given.
bool Parse(const uint8_t* data, size_t size, std::vector<Entry>* entries, std::string* why);

// Builds the file image of the items: the items are sorted by key, each
// entry's bytes start on a 4-byte boundary and the padding is zero.
// Returns false (and the reason) for a duplicate key or an image that
// would exceed kMaxFileSize.
bool Build(std::vector<Item> items, std::vector<uint8_t>* image, std::string* why);

}  // namespace resfile
