// The PANOSE matcher: digit-by-digit distances from the penalty database,
// custom weight sets, and the search for the nearest candidates.
#include <cstring>

#include "fontman/fmmlib.h"
#include "platform/base/byteorder.h"

namespace {

// The penalty database, authored by tools/fmmgen.
#include "fontman/fmmpenalty.inc"

// The database is one byte array with little-endian fields: the record count sits at offset 4 and
// the 12-byte pair records start at offset 8. The weights, map and descriptors fields of a record
// are offsets from the start of this array.
const BYTE* Db() { return kFmmPenaltyDatabase; }
int DbSize() { return int(sizeof kFmmPenaltyDatabase); }

struct Record {
  const BYTE* p;  // the 12-byte pair record
  BYTE first() const { return p[0]; }
  BYTE second() const { return p[1]; }
  BYTE anyPenalty() const { return p[2]; }
  BYTE noFitPenalty() const { return p[3]; }
  BYTE equalPenalty() const { return p[4]; }
  uint16_t weights() const { return LoadLE16(p + 6); }
  uint16_t map() const { return LoadLE16(p + 8); }
  uint16_t descriptors() const { return LoadLE16(p + 10); }
};

// The pair record of two families in either order; `reversed` when it was
// found as (b, a).
bool FindRecord(int a, int b, Record* out, bool* reversed) {
  // The exact order is searched to the end before the reversed one, so a record stored as (a, b)
  // wins over an earlier one stored as (b, a). Two equal families are found in the first pass,
  // with `reversed` false.
  int n = LoadLE16(Db() + 4);
  for (int i = 0; i < n; ++i) {
    const BYTE* r = Db() + 8 + 12 * i;
    if (r[0] == a && r[1] == b) {
      *out = {r};
      *reversed = false;
      return true;
    }
  }
  for (int i = 0; i < n; ++i) {
    const BYTE* r = Db() + 8 + 12 * i;
    if (r[0] == b && r[1] == a) {
      *out = {r};
      *reversed = true;
      return true;
    }
  }
  return false;
}

// Offset 0 means that a table is absent and fails just like a range that runs past the end.
bool InDb(uint32_t offset, uint32_t size) { return offset != 0 && offset + size <= uint32_t(DbSize()); }

// The penalty of one digit pair; false when the pair cannot be scored.
bool DigitPenalty(const Record& r, const BYTE* desc, int a, int b, uint32_t* p) {
  int highest = desc[0];
  int kind = desc[1];
  uint16_t at = LoadLE16(desc + 2);
  uint16_t size = LoadLE16(desc + 4);
  if (a > highest || b > highest) return false;
  // Digit 1 is tested before digit 0, so the pair (0, 1) costs the no-fit penalty, not the any
  // penalty. Kind 3 keeps a no-fit penalty of its own in the first byte of its table.
  if (a == 1 || b == 1) {
    if (kind == 3) {
      if (at == 0 || size == 0 || !InDb(at, 1)) return false;
      *p = Db()[at];
    } else {
      *p = r.noFitPenalty();
    }
    return true;
  }
  if (a == 0 || b == 0) {
    *p = r.anyPenalty();
    return true;
  }
  // Kind 0 is left out because its matrix has cells for equal digits too.
  if (a == b && kind != 0) {
    *p = r.equalPenalty();
    return true;
  }
  auto tableByte = [&](uint32_t index, uint32_t base, uint32_t limit) {
    if (at == 0 || size == 0 || index >= limit || !InDb(at + base, limit)) return false;
    *p = Db()[at + base + index];
    return true;
  };
  switch (kind) {
    case 0: {
      if (at == 0 || size < 3 || !InDb(at, 3)) return false;
      int hiB = Db()[at + 1];
      // The matrix has a row per a and a column per b, both counted from 2, behind a 3-byte header
      // whose second byte is the highest b. With hiB 5, a 3 and b 4 the index is 3 + 1 * 4 + 2 =
      // 9. A b past hiB must be refused, as its index would fall into the next row.
      uint32_t index = 3 + uint32_t(a - 2) * uint32_t(hiB - 1) + uint32_t(b - 2);
      if (hiB < 2 || b > hiB) return false;
      return tableByte(index, 0, size);
    }
    case 1:
      *p = uint32_t(a > b ? a - b : b - a);
      return true;
    case 2:
    case 3: {
      int low = a < b ? a : b, high = a < b ? b : a;
      // A triangle without its diagonal, the same for both orders of a and b: (2,3) is cell 0,
      // (2,4) cell 1, (3,4) cell 2 and (2,5) cell 3. Kind 3 starts one byte later, behind its
      // no-fit byte, and has one cell less.
      uint32_t index = uint32_t(low - 2) + uint32_t((high - 3) * (high - 2) / 2);
      if (kind == 2) return tableByte(index, 0, size);
      return size > 0 && tableByte(index, 1, size - 1u);
    }
    case 4: {
      if (at == 0 || size < 2 || !InDb(at, 2)) return false;
      int d = a > b ? a - b : b - a;
      *p = d == 0 ? 0 : Db()[at] + uint32_t(d - 1) * Db()[at + 1];
      return true;
    }
    default:
      *p = 0;
      return true;
  }
}

bool SamePair(BYTE x, BYTE y, int a, int b) { return (x == a && y == b) || (x == b && y == a); }

}  // namespace

const BYTE* FmmPenaltyDatabase() { return Db(); }
int FmmPenaltyDatabaseSize() { return DbSize(); }

int FmmMapperInit(FmmMatcher* m, int size) {
  // A missing or too small block is refused before anything is written; the negative result
  // carries the size needed.
  if (!m || size < kFmmMatcherSize) return -kFmmMatcherSize;
  std::memset(m, 0, sizeof *m);
  m->id = kFmmMatcherId;
  m->threshold = 30;
  m->databases = 1;
  m->useDefault = 1;
  const BYTE def[10] = {2, 7, 4, 9, 2, 5, 5, 2, 4, 4};
  std::memcpy(m->defaultPanose.digit, def, 10);
  return kFmmMatcherSize;
}

// Clearing the id makes FmmMatcherValid fail, so later calls refuse the matcher until it is
// initialised again.
void FmmMapperClose(FmmMatcher* m) {
  if (m) m->id = 0;
}

bool FmmMatcherValid(const FmmMatcher* m) { return m && m->id == kFmmMatcherId; }

uint16_t FmmGetThreshold(const FmmMatcher* m) { return FmmMatcherValid(m) ? m->threshold : 0; }

bool FmmSetThreshold(FmmMatcher* m, uint16_t threshold) {
  if (!FmmMatcherValid(m)) return false;
  m->threshold = threshold;
  return true;
}

// Calls nest: the threshold applies again once every "on" has had its "off". A surplus "off" is
// ignored.
void FmmRelax(FmmMatcher* m, bool on) {
  if (!FmmMatcherValid(m)) return;
  if (on)
    ++m->relax;
  else if (m->relax > 0)
    --m->relax;
}

bool FmmSetUseDefault(FmmMatcher* m, bool on) {
  if (!FmmMatcherValid(m)) return false;
  m->useDefault = on ? 1 : 0;
  return true;
}

bool FmmGetDefaultPanose(const FmmMatcher* m, PanoseNumber* out) {
  if (!FmmMatcherValid(m)) return false;
  *out = m->defaultPanose;
  return true;
}

bool FmmSetDefaultPanose(FmmMatcher* m, const PanoseNumber* p) {
  if (!FmmMatcherValid(m) || !p) return false;
  m->defaultPanose = *p;
  return true;
}

bool FmmGetWeights(const FmmMatcher* m, int a, int b, BYTE weights[10], bool* custom) {
  if (!FmmMatcherValid(m)) return false;
  // Custom sets are packed from slot 0, so the first empty slot ends the search. They take
  // precedence over the database weights.
  for (int i = 0; i < 8 && m->slotFirst[i]; ++i) {
    if (SamePair(m->slotFirst[i], m->slotSecond[i], a, b)) {
      std::memcpy(weights, m->slotWeights[i], 10);
      *custom = true;
      return true;
    }
  }
  Record r;
  bool reversed;
  if (!FindRecord(a, b, &r, &reversed) || !InDb(r.weights(), 10)) return false;
  std::memcpy(weights, Db() + r.weights(), 10);
  *custom = false;
  return true;
}

bool FmmSetWeights(FmmMatcher* m, int a, int b, const BYTE weights[10]) {
  Record r;
  bool reversed;
  if (!FmmMatcherValid(m) || !FindRecord(a, b, &r, &reversed)) return false;
  for (int i = 0; i < 8; ++i) {
    // Because the slots are packed, a set already stored for the pair is met before the first
    // empty slot and is overwritten, not doubled. With all 8 slots taken by other pairs the call
    // fails.
    if (m->slotFirst[i] == 0 || SamePair(m->slotFirst[i], m->slotSecond[i], a, b)) {
      m->slotFirst[i] = BYTE(a);
      m->slotSecond[i] = BYTE(b);
      std::memcpy(m->slotWeights[i], weights, 10);
      m->slotWeights[i][0] = 0;
      return true;
    }
  }
  return false;
}

bool FmmClearWeights(FmmMatcher* m, int a, int b) {
  if (!FmmMatcherValid(m)) return false;
  for (int i = 0; i < 8 && m->slotFirst[i]; ++i) {
    if (!SamePair(m->slotFirst[i], m->slotSecond[i], a, b)) continue;
    // The later slots move down to close the gap, since a hole would hide them from the searches
    // that stop at an empty slot.
    for (int j = i; j < 7; ++j) {
      m->slotFirst[j] = m->slotFirst[j + 1];
      m->slotSecond[j] = m->slotSecond[j + 1];
      std::memcpy(m->slotWeights[j], m->slotWeights[j + 1], 10);
    }
    m->slotFirst[7] = m->slotSecond[7] = 0;
    std::memset(m->slotWeights[7], 0, 10);
    return true;
  }
  return false;
}

uint16_t FmmPanoseDistance(const FmmMatcher* m, const PanoseNumber* wanted, int wantedLen, const PanoseNumber* cand,
                           int candLen, int family) {
  if (!FmmMatcherValid(m) || !wanted || !cand || wantedLen != 10 || candLen != 10) return 0xFFFF;
  int fa = wanted->digit[0], fb = cand->digit[0];
  if (fa < 2 || fa > 127 || fb < 2 || fb > 127 || fb != family) return 0xFFFF;
  Record r;
  bool reversed;
  // Without a record only an identical number matches, at distance 0, and a digit 1 spoils even
  // that.
  if (!FindRecord(fa, fb, &r, &reversed)) {
    for (int i = 0; i < 10; ++i)
      if (wanted->digit[i] != cand->digit[i] || wanted->digit[i] == 1) return 0xFFFF;
    return 0;
  }
  // The tables are laid out for the record's own order, so x must be the number of its first
  // family.
  const PanoseNumber* x = reversed ? cand : wanted;
  const PanoseNumber* y = reversed ? wanted : cand;
  BYTE weights[10];
  bool custom = false;
  if (!FmmGetWeights(m, fa, fb, weights, &custom)) return 0xFFFF;
  uint32_t limit = m->relax > 0 ? 0x7FFFu : m->threshold;
  uint32_t total = 0;
  uint16_t mapAt = r.map();
  int pairs = 9;
  if (mapAt) {
    if (!InDb(mapAt, 2)) return 0xFFFF;
    // The map holds a count and then one byte pair per comparison, naming the digit of x and the
    // digit of y to compare. More than 9 pairs would overrun the weights.
    pairs = LoadLE16(Db() + mapAt);
    if (pairs > 9 || !InDb(mapAt, 2 + 2 * uint32_t(pairs))) return 0xFFFF;
  }
  if (!InDb(r.descriptors(), 6 * uint32_t(pairs))) return 0xFFFF;
  for (int k = 1; k <= pairs; ++k) {
    int ia = k, ib = k;
    if (mapAt) {
      ia = Db()[mapAt + 2 + 2 * (k - 1)];
      ib = Db()[mapAt + 3 + 2 * (k - 1)];
      if (ia > 9 || ib > 9) return 0xFFFF;
    }
    uint32_t p = 0;
    if (!DigitPenalty(r, Db() + r.descriptors() + 6 * (k - 1), x->digit[ia], y->digit[ib], &p)) return 0xFFFF;
    // The weight goes by the comparison's number, not by the mapped digits. A total equal to the
    // limit still passes: with limit 30, 20 + 10 is kept, while 20 + 12 gives 0xFFFF at once.
    total += weights[k] * p;
    if (total > limit) return 0xFFFF;
  }
  return uint16_t(total);
}

int FmmBestMatches(FmmMatcher* m, uint16_t* indices, uint16_t* scores, const PanoseNumber* wanted, int n,
                   const void* list, int count, FmmPanoseAccessor accessor, int family) {
  if (!FmmMatcherValid(m) || n <= 0 || count <= 0 || !accessor) return 0;
  uint16_t saved = m->threshold;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const PanoseNumber* c = accessor(list, i);
    if (!c) continue;
    uint16_t d = FmmPanoseDistance(m, wanted, 10, c, 10, family);
    if (d == 0xFFFF) continue;
    // The lists stay sorted by rising score, and a tie goes in front of the earlier candidate.
    // With n 3 and scores 4, 9, 12, a new 9 lands at position 1 and the 12 drops out.
    int pos = 0;
    while (pos < kept && scores[pos] < d) ++pos;
    if (pos >= n) continue;
    int last = kept < n ? kept : n - 1;
    for (int j = last; j > pos; --j) {
      indices[j] = indices[j - 1];
      scores[j] = scores[j - 1];
    }
    indices[pos] = uint16_t(i);
    scores[pos] = d;
    if (kept < n) ++kept;
    if (kept == n) {
      // Once the lists are full, the worst kept score becomes the threshold, so that poorer
      // candidates are dropped early in FmmPanoseDistance. A worst score of 0 cannot be improved
      // and ends the search.
      m->threshold = scores[n - 1];
      if (scores[n - 1] == 0) break;
    }
  }
  if (kept == 0 && m->useDefault) {
    // Nothing matched, so the candidate nearest to the default number is sought under the widest
    // limit. Here the first of equal candidates wins.
    m->threshold = 0x7FFF;
    uint16_t best = 0xFFFF;
    for (int i = 0; i < count; ++i) {
      const PanoseNumber* c = accessor(list, i);
      if (!c) continue;
      uint16_t d = FmmPanoseDistance(m, &m->defaultPanose, 10, c, 10, m->defaultPanose.digit[0]);
      if (d < best) {
        best = d;
        indices[0] = uint16_t(i);
        kept = 1;
      }
    }
    // The score 0xFFFF tells the caller that this is a substitute, not a match within the
    // threshold.
    if (kept) scores[0] = 0xFFFF;
  }
  // The search has changed the matcher's threshold, so every path from the loops must come through
  // here.
  m->threshold = saved;
  if (kept == 0) {
    indices[0] = 0;
    scores[0] = 0xFFFF;
    return 1;
  }
  return kept;
}

// The result is a Windows pitch-and-family byte: pitch 1 fixed or 2 variable in the low bits, the
// family in the high nibble. Digits 2, 7, 4, 9 give 0x30 | 1 = 0x31; with a fourth digit of 5 they
// give 0x12.
BYTE FmmPanoseToPitchFamily(int selector, const PanoseNumber* p) {
  if (selector != 2 || !p) return 0;
  const BYTE* d = p->digit;
  int pitch = 2;
  BYTE bits = 0;
  switch (d[0]) {
    case 2:
      pitch = d[3] == 9 ? 1 : 2;
      bits = d[3] == 9 ? 0x30 : (d[1] >= 2 && d[1] <= 10) ? 0x10 : 0x20;
      break;
    case 3:
      pitch = (d[3] == 3 || d[3] == 9) ? 1 : 2;
      bits = 0x40;
      break;
    case 4:
      pitch = d[3] == 9 ? 1 : 2;
      bits = 0x50;
      break;
    case 5:
      pitch = d[3] == 3 ? 1 : 2;
      bits = 0x50;
      break;
    case 6:
      pitch = d[4] == 3 ? 1 : 2;
      break;
    default:
      return 0;
  }
  return BYTE(bits | pitch);
}

// Up to five of the nine digits after the family may be 0 or 1; a sixth makes the number too vague
// to accept.
bool FmmIsValidPanose(const PanoseNumber* p) {
  if (!p || p->digit[0] < 2 || p->digit[0] > 127) return false;
  int poor = 0;
  for (int i = 1; i < 10; ++i) {
    if (p->digit[i] >= 32) return false;
    if (p->digit[i] <= 1) ++poor;
  }
  return poor <= 5;
}
