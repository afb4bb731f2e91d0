// The run-length codec of bitmap rows in text metafiles.
#include <cstring>

#include "players/bmfformat.h"

int32_t RleDecodeRow(int32_t bits, const uint8_t* source, int32_t sourceLength, uint8_t* destination,
                     int32_t capacity) {
  if (!destination || capacity <= 0) return 0;
  if (!source || sourceLength < 0) sourceLength = 0;
  const int32_t item = bits == 24 ? 3 : 1;
  int32_t in = 0;
  int32_t out = 0;
  while (in < sourceLength && out < capacity) {
    const uint8_t control = source[in++];
    if (control >= 0x80) {
      // A run: one item, repeated 2 to 129 times.  Bytes of a cut-off item
      // read as zero.
      const int32_t count = 1 - static_cast<int8_t>(control);
      uint8_t value[3] = {0, 0, 0};
      for (int32_t b = 0; b < item; ++b)
        if (in + b < sourceLength) value[b] = source[in + b];
      in += item;
      for (int32_t k = 0; k < count && out < capacity; ++k)
        for (int32_t b = 0; b < item && out < capacity; ++b) destination[out++] = value[b];
    } else {
      int32_t count = (control + 1) * item;
      while (count-- > 0 && in < sourceLength && out < capacity) destination[out++] = source[in++];
    }
  }
  while ((out & 3) != 0 && out < capacity) destination[out++] = 0;
  return out;
}

namespace {

struct Items {
  const uint8_t* bytes;
  int32_t length;
  int32_t item;
  uint8_t At(int32_t index, int32_t byte) const {
    const int64_t at = static_cast<int64_t>(index) * item + byte;
    return at < length ? bytes[at] : 0;
  }
  bool Equal(int32_t a, int32_t b) const {
    for (int32_t k = 0; k < item; ++k)
      if (At(a, k) != At(b, k)) return false;
    return true;
  }
  // For 24-bit rows a literal already ends where any one byte of a pixel
  // repeats the same byte of the pixel before it.
  bool EndsLiteral(int32_t index) const {
    if (item == 1) return At(index, 0) == At(index - 1, 0);
    for (int32_t k = 0; k < item; ++k)
      if (At(index, k) == At(index - 1, k)) return true;
    return false;
  }
};

int32_t PutItem(const Items& items, int32_t index, uint8_t* destination) {
  for (int32_t k = 0; k < items.item; ++k) destination[k] = items.At(index, k);
  return items.item;
}

}  // namespace

int32_t RleEncodeRow(int32_t bits, const uint8_t* source, int32_t sourceLength, uint8_t* destination) {
  if (!source || !destination || sourceLength <= 0) return 0;
  Items items{source, sourceLength, bits == 24 ? 3 : 1};
  const int32_t count = (sourceLength + items.item - 1) / items.item;
  int32_t out = 0;
  int32_t pos = 0;
  while (pos < count) {
    int32_t run = 1;
    while (pos + run < count && items.Equal(pos + run, pos)) ++run;
    if (run >= 2) {
      while (run >= 128) {
        destination[out++] = 0x81;
        out += PutItem(items, pos, destination + out);
        run -= 128;
        pos += 128;
      }
      if (run > 0) {
        destination[out++] = static_cast<uint8_t>(1 - run);  // a rest of 1 is a literal of one item
        out += PutItem(items, pos, destination + out);
        pos += run;
      }
      continue;
    }
    // A literal up to the first item of the next equal pair, or the end.
    int32_t end = pos + 1;
    while (end < count && !items.EndsLiteral(end)) ++end;
    int32_t length = end - pos;
    while (length > 0) {
      const int32_t packet = length > 128 ? 128 : length;
      destination[out++] = static_cast<uint8_t>(packet - 1);
      for (int32_t k = 0; k < packet; ++k) out += PutItem(items, pos + k, destination + out);
      pos += packet;
      length -= packet;
    }
  }
  return out;
}
