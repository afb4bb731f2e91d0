// Halftone screen sets: the key list of "PSScreenSets", the eight numbers
// of one screen, the resolution sections of a screen-set file, and putting
// the screens on the plates.  These read an editable file, so every length
// is bounded and a malformed text leaves values as they were.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "printman/ui/seppage.h"

// Walks a list of NUL-ended keys that ends at an empty key or at size, whichever comes first.
// "a\0b\0\0" gives two entries, "a" and "b". A null list gives an empty result, and a null nameOf
// leaves the display names empty.
std::vector<ScreenSetEntry> ScrParseSetKeys(const char* keys, size_t size,
                                            std::string (*nameOf)(const char* key, void* context), void* context) {
  std::vector<ScreenSetEntry> out;
  if (!keys) return out;
  size_t at = 0;
  while (at < size && keys[at]) {
    const void* nul = std::memchr(keys + at, 0, size - at);
    // A last key without a NUL inside the buffer runs to the buffer's end; at then passes size and
    // the loop stops.
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - (keys + at)) : size - at;
    std::string key(keys + at, length);
    at += length + 1;
    // A file name that does not fit the entry would name another file.
    if (length > static_cast<size_t>(kScreenSetFileMax)) continue;
    // Zeroed first, because the memcpy below writes no terminator of its own.
    ScreenSetEntry entry{};
    std::memcpy(entry.file, key.data(), length);
    std::string name = nameOf ? nameOf(entry.file, context) : std::string();
    std::strncpy(entry.name, name.c_str(), kScreenSetNameMax);
    out.push_back(entry);
  }
  return out;
}

// Returns how many fields were passed, empty ones between commas included. "45,,30" sets values[0]
// and values[2], leaves values[1] alone and returns 3, while "45," returns 1. Fields after the
// eighth are ignored.
int ScrParseScreenValue(const char* text, double values[8]) {
  if (!text) return 0;
  // The value as the file gives it, at most one line.
  std::string value(text, strnlen(text, kScreenLineMax));
  int count = 0;
  size_t at = 0;
  while (count < 8) {
    size_t comma = value.find(',', at);
    std::string part = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    size_t first = part.find_first_not_of(" \t");
    if (first == std::string::npos) {
      // An empty field holds no number; the slot keeps its value.
      if (comma == std::string::npos) break;
    } else {
      values[count] = std::atof(part.c_str() + first);
    }
    ++count;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return count;
}

// Reads the leading number of a section name: "1200 dpi" gives 1200, and a name that starts with
// no digit gives 0.
int ScrSectionResolution(const char* section) {
  if (!section) return 0;
  const char* p = section;
  while (*p == ' ' || *p == '\t') ++p;
  long value = 0;
  // Nine digits give at most 999999999, which fits a 32-bit long, so the sum cannot overflow.
  for (int digits = 0; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits) value = value * 10 + (*p - '0');
  return static_cast<int>(value);
}

std::vector<std::string> ScrSectionNames(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // Only the text kept is cut to the limit; the next search starts after the real line end, so
    // the tail of a long line is not taken for a new line.
    std::string line = text.substr(at, std::min<size_t>(end - at, kScreenLineMax));
    at = end + 1;
    if (line.empty() || line[0] != '[') continue;
    size_t close = line.find(']');
    // Without a closing bracket the rest of the line is the name, and then a carriage return can
    // be left to strip.
    std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    while (!name.empty() && (name.back() == '\r')) name.pop_back();
    out.push_back(name);
  }
  return out;
}

// The first section with the same resolution wins. With no match the first section, index 0, is
// used; -1 comes back only for an empty list.
int ScrPickSection(const std::vector<std::string>& sections, int resolution) {
  if (sections.empty()) return -1;
  for (size_t i = 0; i < sections.size(); ++i)
    if (ScrSectionResolution(sections[i].c_str()) == resolution) return static_cast<int>(i);
  return 0;
}

// Slots 0-3 hold the angles and slots 4-7 the frequencies of the first four plates, the order
// ScrApplyValues expects. Plates that do not exist read as 0.
void ScrCurrentValues(const PlateList* plates, double values[8]) {
  for (int i = 0; i < 4; ++i) {
    bool there = plates && i < plates->count;
    values[i] = there ? plates->plates[i].angle : 0;
    values[4 + i] = there ? plates->plates[i].frequency : 0;
  }
}

void ScrApplyValues(PlateList* plates, const double values[8]) {
  if (!plates) return;
  for (int i = 0; i < 4 && i < plates->count; ++i) {
    plates->plates[i].angle = values[i];
    plates->plates[i].frequency = values[4 + i];
  }
  // Plates after the fourth have no numbers of their own and take the fourth plate's, rounded
  // down: 45.5 becomes 45.
  for (int i = 4; i < plates->count; ++i) {
    plates->plates[i].angle = std::floor(values[3]);
    plates->plates[i].frequency = std::floor(values[7]);
  }
}

void ScrApplyDefaults(PlateList* plates, double frequency) {
  if (!plates) return;
  for (int i = 0; i < plates->count; ++i) {
    // The first three plates get 15, 75 and 0 degrees; the fourth and all later ones share 45.
    plates->plates[i].angle = i == 0 ? 15 : i == 1 ? 75 : i == 2 ? 0 : 45;
    plates->plates[i].frequency = frequency;
  }
}

int PlateListFindBadAngle(const PlateList* plates) {
  if (!plates) return -1;
  // Scans from the end, so with several bad plates the highest index is returned.
  for (int i = plates->count - 1; i >= 0; --i) {
    double a = plates->plates[i].angle;
    // The negated range test also catches NaN, which fails both comparisons.
    if (!(a >= -360.0 && a <= 360.0)) return i;
  }
  return -1;
}

int PlateListFindBadFrequency(const PlateList* plates) {
  if (!plates) return -1;
  for (int i = plates->count - 1; i >= 0; --i) {
    double f = plates->plates[i].frequency;
    // The first test catches negative values and NaN, the second infinity. Zero passes.
    if (!(f >= 0.0) || !std::isfinite(f)) return i;
  }
  return -1;
}
