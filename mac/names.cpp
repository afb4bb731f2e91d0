// Unique names: a clashing name keeps its base and takes the next free number.
//
// The search for a number tries number + 1, then probes upward in doubling
// steps (number + 32, + 64, + 128 ...) until a probe is free, then does a
// binary search between the last taken probe and the free one.  It assumes
// the taken numbers form a run; it finds a free name, not always the lowest.
#include "mac/names.h"

#include <cstdint>

#include "mac/resources.h"
#include "mac/strings.h"

namespace {

constexpr int32_t kMinLimit = 12;  // room for a 10-digit number, marker and space
constexpr int64_t kMaxNumber = INT32_MAX;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// base + number, the base shortened to end in marker + space when the whole
// would pass the limit.
void Compose(ConstStr255Param base, int64_t number, int32_t limit, unsigned char marker, StringPtr out) {
  Str255 digits;
  NumToString((int32_t)number, digits);
  int32_t room = limit - digits[0];
  if (base[0] > room) {
    int32_t keep = room - 2;
    TbPStrCopyCap(base, out, keep);
    out[++out[0]] = marker;
    out[++out[0]] = ' ';
  } else {
    TbPStrCopy(base, out);
  }
  TbPStrConcatCap(out, digits, out, limit);
}

}  // namespace

int32_t TbMakeUniqueName(StringPtr name, int32_t limit, unsigned char marker, TbNameFreeProc isFree,
                         void* user) {
  if (!name) return 0;
  if (limit < kMinLimit) limit = kMinLimit;
  if (limit > kStr255Capacity) limit = kStr255Capacity;
  if (name[0] > limit) name[0] = (unsigned char)limit;
  if (!isFree || isFree(name, user)) return 1;

  // Split the name into its base and start number.
  Str255 base;
  int64_t number = 0;
  int32_t len = name[0];
  if (len == 0 || !IsDigit(name[len])) {
    TbPStrCopy(name, base);
    if (len > limit - 3) {
      base[len - 3] = marker;
      base[0] = (unsigned char)(len - 3);
    }
    base[++base[0]] = ' ';
  } else {
    int32_t start = len;
    while (start > 1 && IsDigit(name[start - 1])) --start;
    bool overflow = false;
    for (int32_t i = start; i <= len && !overflow; ++i) {
      number = number * 10 + (name[i] - '0');
      overflow = number >= kMaxNumber;  // no room left above it either
    }
    if (overflow) {
      const unsigned char fallback[] = "\x05Yow! ";
      TbPStrCopy(fallback, base);
      number = 0;
    } else {
      TbPStrCopyCap(name, base, start - 1);
    }
  }

  Str255 candidate;
  auto freeAt = [&](int64_t n) {
    Compose(base, n, limit, marker, candidate);
    return isFree(candidate, user) != 0;
  };

  if (freeAt(number + 1)) {
    TbPStrCopy(candidate, name);
    return 1;
  }

  // Doubling probes up to the first free one.
  int64_t lastTaken = number + 1;
  int64_t freeProbe = 0;
  for (int64_t step = 32;; step *= 2) {
    int64_t probe = number + step;
    if (probe > kMaxNumber) probe = kMaxNumber;
    if (freeAt(probe)) {
      freeProbe = probe;
      break;
    }
    lastTaken = probe;
    if (probe == kMaxNumber) return 0;
  }

  // Binary search for the lowest free number between them.
  int64_t low = lastTaken + 1;
  int64_t high = freeProbe - 1;
  while (high >= low) {
    int64_t middle = (low + high) / 2;
    if (freeAt(middle))
      high = middle - 1;
    else
      low = middle + 1;
  }
  // low is either the free probe or a middle found free.
  Compose(base, low, limit, marker, name);
  return 1;
}

int32_t TbUniqueNameInList(int32_t text, StringPtr name, TbNameFreeProc isFree, void* user) {
  if (!name) return 0;
  if (name[0] == 0) {
    Str255 initial;
    TbGetString(text, initial);
    TbPStrCopyCap(initial, name, kTbNameLimit);
  }
  return TbMakeUniqueName(name, kTbNameLimit, kTbNameMarker, isFree, user);
}

void TbDefaultObjectName(int32_t type, StringPtr out) {
  if (!out) return;
  int32_t text;
  switch (type) {
    case 0: text = 108; break;
    case 1: case 3: text = 109; break;
    case 2: case 16: text = 110; break;
    case 4: text = 115; break;
    case 5: text = 116; break;
    case 6: text = 117; break;
    case 7: text = 118; break;
    case 8: text = 119; break;
    case 9: text = 120; break;
    case 10: case 14: text = 121; break;
    case 11: text = 122; break;
    case 12: text = 104; break;  // light
    case 13: text = 103; break;  // camera
    case 15: text = 123; break;
    default: text = 111; break;
  }
  Str255 base;
  TbGetString(text, base);
  TbPStrCopyCap(base, out, kTbNameLimit);
}
