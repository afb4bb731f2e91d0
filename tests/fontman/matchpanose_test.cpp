// The PANOSE matcher: its state, distances, the nearest-candidate search and
// the pitch-and-family byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fontman/fmmlib.h"
#include "platform/base/byteorder.h"

namespace {

// Takes at most ten digits, since the index is not checked. Digits left out stay 0.
PanoseNumber P(std::initializer_list<int> d) {
  PanoseNumber p{};
  int i = 0;
  for (int v : d) p.digit[i++] = BYTE(v);
  return p;
}

const PanoseNumber kSans = P({2, 11, 6, 3, 3, 8, 4, 2, 2, 4});

// Gives each test a freshly initialised matcher, so that weights, threshold or relaxing set in one
// test do not reach another. The 120 returned is the size the state needs.
struct Matcher {
  FmmMatcher m;
  Matcher() { EXPECT_EQ(FmmMapperInit(&m, sizeof m), 120); }
};

// Candidate accessor for FmmBestMatches, which sees the list only as a void pointer. The list must
// be a vector of PanoseNumber; at() throws on a bad index instead of reading past the end.
const PanoseNumber* Nth(const void* list, int i) { return &static_cast<const std::vector<PanoseNumber>*>(list)->at(i); }

TEST(MatchPanose, InitSetsTheStartingState) {
  FmmMatcher m;
  // A buffer that is too small is refused with the needed size made negative.
  EXPECT_EQ(FmmMapperInit(&m, 100), -120);
  EXPECT_EQ(FmmMapperInit(&m, 120), 120);
  EXPECT_EQ(m.id, 0xD0CACA12u);
  EXPECT_EQ(FmmGetThreshold(&m), 30);
  EXPECT_EQ(m.useDefault, 1);
  PanoseNumber def;
  ASSERT_TRUE(FmmGetDefaultPanose(&m, &def));
  EXPECT_EQ(std::memcmp(def.digit, P({2, 7, 4, 9, 2, 5, 5, 2, 4, 4}).digit, 10), 0);
  FmmMapperClose(&m);
  // After closing, even two equal numbers give 0xFFFF, the value for no match.
  EXPECT_EQ(FmmPanoseDistance(&m, &kSans, 10, &kSans, 10, 2), 0xFFFF);
}

TEST(MatchPanose, PenaltyDatabaseIsWellFormed) {
  const BYTE* db = FmmPenaltyDatabase();
  EXPECT_EQ(LoadLE16(db), 0x0111);
  EXPECT_EQ(LoadLE16(db + 2), 0x1234);
  EXPECT_EQ(LoadLE16(db + 4), 6);
  EXPECT_EQ(LoadLE16(db + 6), FmmPenaltyDatabaseSize());
  // Every descriptor's table lies inside the database.
  for (int r = 0; r < 6; ++r) {
    // Six records of 12 bytes follow the 8-byte header. The word at 8 leads to a count, or is 0
    // for the usual 9 descriptors; the word at 10 gives the place of the first. Each descriptor
    // takes 6 bytes, with its table's start at 2 and length at 4, whose sum must not pass the end.
    const BYTE* rec = db + 8 + 12 * r;
    int n = LoadLE16(rec + 8) ? LoadLE16(db + LoadLE16(rec + 8)) : 9;
    for (int k = 0; k < n; ++k) {
      const BYTE* d = db + LoadLE16(rec + 10) + 6 * k;
      EXPECT_LE(LoadLE16(d + 2) + LoadLE16(d + 4), FmmPenaltyDatabaseSize()) << r << " " << k;
    }
  }
}

TEST(MatchPanose, Distances) {
  Matcher mm;
  FmmMatcher* m = &mm.m;
  // The family argument has to equal the first digit of b. Relaxing turns the proportion no-fit
  // from 0xFFFF into a penalty of 90, but it does not rescue an unrelated family, a no-fit in
  // family 7 or a digit above the highest.
  struct Case {
    const char* what;
    PanoseNumber a, b;
    int family;
    uint16_t strict, relaxed;
  } cases[] = {
      {"equal family 2", kSans, kSans, 2, 0, 0},
      {"serif 2 against 4", P({2, 2, 6, 3, 3, 8, 4, 2, 2, 4}), P({2, 4, 6, 3, 3, 8, 4, 2, 2, 4}), 2, 21, 21},
      {"serif 4 against 2", P({2, 4, 6, 3, 3, 8, 4, 2, 2, 4}), P({2, 2, 6, 3, 3, 8, 4, 2, 2, 4}), 2, 21, 21},
      {"proportion no fit", P({2, 11, 6, 1, 3, 8, 4, 2, 2, 4}), P({2, 11, 6, 5, 3, 8, 4, 2, 2, 4}), 2, 0xFFFF, 90},
      {"other family", kSans, P({3, 2, 4, 2, 2, 6, 7, 2, 8, 5}), 3, 0xFFFF, 0xFFFF},
      {"family argument differs", kSans, kSans, 3, 0xFFFF, 0xFFFF},
      {"family 7 equal", P({7, 2, 2, 2, 2, 2, 2, 2, 2, 2}), P({7, 2, 2, 2, 2, 2, 2, 2, 2, 2}), 7, 0, 0},
      {"family 7 no fit", P({7, 1, 2, 2, 2, 2, 2, 2, 2, 2}), P({7, 1, 2, 2, 2, 2, 2, 2, 2, 2}), 7, 0xFFFF, 0xFFFF},
      {"digit above highest", P({2, 16, 6, 3, 3, 8, 4, 2, 2, 4}), kSans, 2, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FmmPanoseDistance(m, &c.a, 10, &c.b, 10, c.family), c.strict) << c.what;
    FmmRelax(m, true);
    EXPECT_EQ(FmmPanoseDistance(m, &c.a, 10, &c.b, 10, c.family), c.relaxed) << c.what;
    // Switched back so that the next row's strict distance is not measured with relaxing still on.
    FmmRelax(m, false);
  }
  EXPECT_EQ(FmmPanoseDistance(m, &kSans, 9, &kSans, 10, 2), 0xFFFF);
  // A family pair with a digit map, (6, 2) read either way round.
  PanoseNumber six = P({6, 2, 6, 3, 2, 3, 3, 2, 2, 2});
  PanoseNumber two = P({2, 2, 6, 3, 3, 2, 2, 2, 2, 2});
  FmmRelax(m, true);
  uint16_t d62 = FmmPanoseDistance(m, &six, 10, &two, 10, 2);
  EXPECT_LT(d62, 0xFFFF);
  // Swapping the two numbers also swaps the family argument, which follows the second one. The
  // distance must stay the same.
  EXPECT_EQ(FmmPanoseDistance(m, &two, 10, &six, 10, 6), d62);
}

TEST(MatchPanose, BestMatchesKeepsTheNearest) {
  Matcher mm;
  FmmMatcher* m = &mm.m;
  uint16_t idx[4], score[4];
  PanoseNumber near = P({2, 4, 6, 3, 3, 8, 4, 2, 2, 4});  // 21 from serif 2
  PanoseNumber wanted = P({2, 2, 6, 3, 3, 8, 4, 2, 2, 4});
  PanoseNumber exact = wanted;
  PanoseNumber far = P({2, 11, 2, 3, 3, 8, 4, 2, 2, 4});
  PanoseNumber mono = P({2, 7, 4, 9, 2, 5, 5, 2, 4, 4});
  std::vector<PanoseNumber> tie = {far, near, near};
  EXPECT_EQ(FmmBestMatches(m, idx, score, &wanted, 1, &tie, 3, Nth, 2), 1);
  EXPECT_EQ(idx[0], 2);  // the later of two equal non-zero distances
  EXPECT_EQ(score[0], 21);
  std::vector<PanoseNumber> zero = {exact, exact};
  EXPECT_EQ(FmmBestMatches(m, idx, score, &wanted, 1, &zero, 2, Nth, 2), 1);
  EXPECT_EQ(idx[0], 0);  // 0 ends the scan
  EXPECT_EQ(score[0], 0);
  std::vector<PanoseNumber> sorted = {near, exact, far};
  // Three matches are asked for and two come back: far lies beyond the threshold. The results are
  // ordered by distance, so the exact candidate 1 stands before candidate 0.
  EXPECT_EQ(FmmBestMatches(m, idx, score, &wanted, 3, &sorted, 3, Nth, 2), 2);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(idx[1], 0);
  EXPECT_EQ(FmmGetThreshold(m), 30);  // restored after the scan
  // Nothing within the threshold: the candidate nearest the default PANOSE,
  // scored 0xFFFF; with use-default clear, index 0.
  std::vector<PanoseNumber> none = {far, mono, far};
  EXPECT_EQ(FmmBestMatches(m, idx, score, &wanted, 1, &none, 3, Nth, 2), 1);
  // mono has the same digits as the matcher's default PANOSE, which makes candidate 1 the nearest
  // to it.
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(score[0], 0xFFFF);
  FmmSetUseDefault(m, false);
  EXPECT_EQ(FmmBestMatches(m, idx, score, &wanted, 1, &none, 3, Nth, 2), 1);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(score[0], 0xFFFF);
  EXPECT_EQ(FmmBestMatches(m, idx, score, &wanted, 0, &none, 3, Nth, 2), 0);
}

TEST(MatchPanose, CustomWeights) {
  Matcher mm;
  FmmMatcher* m = &mm.m;
  BYTE w[10] = {9, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(FmmSetWeights(m, 7, 7, w));
  ASSERT_TRUE(FmmSetWeights(m, 2, 2, w));
  BYTE got[10];
  bool custom = false;
  ASSERT_TRUE(FmmGetWeights(m, 2, 2, got, &custom));
  EXPECT_TRUE(custom);
  // The first weight reads back as 0 although 9 was passed in; the other nine are kept.
  EXPECT_EQ(got[0], 0);
  PanoseNumber a = P({2, 2, 6, 3, 3, 8, 4, 2, 2, 4}), b = P({2, 4, 6, 3, 3, 8, 4, 2, 2, 4});
  // With a weight of 1 the serif difference of 2 against 4 costs 3. With the built-in weights it
  // costs 21, as the last check shows once the custom ones are cleared.
  EXPECT_EQ(FmmPanoseDistance(m, &a, 10, &b, 10, 2), 3);
  EXPECT_TRUE(FmmClearWeights(m, 2, 2));
  EXPECT_FALSE(FmmClearWeights(m, 2, 2));
  EXPECT_EQ(FmmPanoseDistance(m, &a, 10, &b, 10, 2), 21);
}

TEST(MatchPanose, PitchFamilyAndValidity) {
  // The high half is the Windows family and the low half the pitch: 0x22 is swiss and variable,
  // 0x12 roman and variable, 0x31 modern and fixed, 0x42 script and variable. The 9 in digit 3 of
  // mono is what makes it fixed.
  EXPECT_EQ(FmmPanoseToPitchFamily(2, &kSans), 0x22);
  PanoseNumber serif = P({2, 6, 6, 3, 5, 6, 5, 2, 2, 4});
  EXPECT_EQ(FmmPanoseToPitchFamily(2, &serif), 0x12);
  PanoseNumber mono = P({2, 11, 6, 9, 3, 8, 4, 2, 2, 4});
  EXPECT_EQ(FmmPanoseToPitchFamily(2, &mono), 0x31);
  EXPECT_EQ(FmmPanoseToPitchFamily(1, &kSans), 0);
  PanoseNumber script = P({3, 3, 4, 2, 2, 6, 7, 2, 8, 5});
  EXPECT_EQ(FmmPanoseToPitchFamily(2, &script), 0x42);
  // A first digit of 0 is refused. Among the others, five digits of 0 or 1 are still accepted, but
  // the fourth row has six and fails. The last row fails because of its final digit, 32.
  struct Case {
    PanoseNumber p;
    bool valid;
  } cases[] = {{kSans, true},
               {P({0, 11, 6, 3, 3, 8, 4, 2, 2, 4}), false},
               {P({2, 0, 1, 0, 1, 0, 4, 2, 2, 4}), true},
               {P({2, 0, 1, 0, 1, 0, 1, 2, 2, 4}), false},
               {P({2, 11, 6, 3, 3, 8, 4, 2, 2, 32}), false}};
  for (const Case& c : cases) EXPECT_EQ(FmmIsValidPanose(&c.p), c.valid);
}

}  // namespace
