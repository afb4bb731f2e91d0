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

// Entry flags.  A named resource is found by its name (compared without
// regard to case) instead of its number: in the file its entry's offset
// leads to a name record (16-bit length, the name's bytes in upper case)
// whose data follows on the next 4-byte boundary, and its id is its place
// among the named resources of its type in name order.
constexpr uint16_t kFlagNamed = 1;
// Names are at most this long (the platform's limit for resource names);
// none starts with '#' (the text form of a number) or holds a zero byte.
constexpr size_t kMaxNameLength = 255;

// One directory entry.  After Parse, `offset` counts from the start of the
// file to the resource's data and `name` holds a named entry's name.
struct Entry {
  uint16_t type;
  uint16_t id;
  uint16_t language;
  uint16_t flags;
  uint32_t offset;
  uint32_t size;
  std::string name;
};

// A resource as the compiler hands it to the writer; a non-empty name makes
// it a named resource (its id is then assigned by Build).
struct Item {
  uint16_t type;
  uint16_t id;
  uint16_t language;
  std::vector<uint8_t> bytes;
  std::string name;
};

// The stored form of a name: its bytes in upper case (ASCII letters).
std::string NameKey(const std::string& name);

// Checks a whole file image and returns its directory.  Every count, offset
// and size is checked against the image, and the entries must be in
// strictly increasing (type, named, id, language) order, the named ones of
// a type also in strictly increasing name order, so there are no
// duplicates.  On failure returns false and names the first fault in
// *why when given.
bool Parse(const uint8_t* data, size_t size, std::vector<Entry>* entries, std::string* why);

// Builds the file image of the items: the items are sorted by key (the
// numbered ones of a type first, then the named ones by name), each
// entry's bytes start on a 4-byte boundary and the padding is zero.
// Returns false (and the reason) for a duplicate key or name, a name that
// is too long, more named resources of a type than ids, or an image that
// would exceed kMaxFileSize.
bool Build(std::vector<Item> items, std::vector<uint8_t>* image, std::string* why);

}  // namespace resfile
