// Span lists and their boolean combinations.
#include <gtest/gtest.h>

#include <vector>

#include "render/hits.h"
#include "render/raycast.h"

namespace {

// Checks the union, intersection and difference of lists of ray crossings in order of distance,
// where entry is 1 going into a solid and 0 coming out. Spans builds the linked lists from plain
// tables, Apply picks the operation, and ExpectSpans compares the result and releases it. The
// operands are handed over to the operation, so the tests release only the result.
struct Crossing {
  double t;
  int16_t entry;
};

HitRecord* Spans(const std::vector<Crossing>& cs, float normalX = 1.0f) {
  HitRecord* head = nullptr;
  // Points at the link to fill next, so an empty table simply leaves head null. The last record's
  // next is not set here; the list relies on RndNewHit for its end.
  HitRecord** tail = &head;
  for (const Crossing& c : cs) {
    HitRecord* h = RndNewHit();
    h->distance = c.t;
    h->entry = c.entry;
    h->normal = {normalX, 0, 0, 0};
    *tail = h;
    tail = &h->next;
  }
  return head;
}

std::vector<Crossing> Read(HitRecord* list) {
  std::vector<Crossing> out;
  for (HitRecord* h = list; h; h = h->next) out.push_back({h->distance, h->entry});
  return out;
}

void ExpectSpans(HitRecord* list, const std::vector<Crossing>& want) {
  std::vector<Crossing> got = Read(list);
  // Stops at a size mismatch, so the loop below cannot index past the shorter vector.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(got[i].t, want[i].t) << i;
    EXPECT_EQ(got[i].entry, want[i].entry) << i;
  }
  RndReleaseHitList(list);
}

enum Op { kUnion, kIntersect, kDifference };

HitRecord* Apply(Op op, HitRecord* a, HitRecord* b) {
  if (op == kUnion) return RndSpanUnion(a, b);
  if (op == kIntersect) return RndSpanIntersect(a, b);
  return RndSpanDifference(a, b);
}

struct Case {
  const char* name;
  Op op;
  std::vector<Crossing> a, b, want;
};

// In the overlap difference, b's entry at 2 ends the result and so comes out as an exit. In the
// union from inside, the ray is clear of both solids only at 2; in the intersection it leaves the
// common part at 1, and b's return at 3 comes after a has ended.
TEST(Spans, CombinationsTable) {
  // Overlapping solids a = [1, 3], b = [2, 4]; b inside a: [1, 6] and [2, 3].
  const std::vector<Case> cases = {
      {"overlap difference", kDifference, {{1, 1}, {3, 0}}, {{2, 1}, {4, 0}}, {{1, 1}, {2, 0}}},
      {"overlap union", kUnion, {{1, 1}, {3, 0}}, {{2, 1}, {4, 0}}, {{1, 1}, {4, 0}}},
      {"overlap intersection", kIntersect, {{1, 1}, {3, 0}}, {{2, 1}, {4, 0}}, {{2, 1}, {3, 0}}},
      {"inside difference", kDifference, {{1, 1}, {6, 0}}, {{2, 1}, {3, 0}},
       {{1, 1}, {2, 0}, {3, 1}, {6, 0}}},
      {"disjoint union", kUnion, {{1, 1}, {2, 0}}, {{3, 1}, {4, 0}},
       {{1, 1}, {2, 0}, {3, 1}, {4, 0}}},
      {"disjoint intersection", kIntersect, {{1, 1}, {2, 0}}, {{3, 1}, {4, 0}}, {}},
      {"union with empty", kUnion, {{1, 1}, {2, 0}}, {}, {{1, 1}, {2, 0}}},
      {"empty union", kUnion, {}, {{1, 1}, {2, 0}}, {{1, 1}, {2, 0}}},
      {"intersection with empty", kIntersect, {{1, 1}, {2, 0}}, {}, {}},
      {"difference of empty", kDifference, {}, {{1, 1}, {2, 0}}, {}},
      {"difference by empty", kDifference, {{1, 1}, {2, 0}}, {}, {{1, 1}, {2, 0}}},
      // The origin inside a (its list starts with an exit) and inside b.
      {"union from inside", kUnion, {{2, 0}}, {{1, 0}, {3, 1}, {4, 0}}, {{2, 0}, {3, 1}, {4, 0}}},
      {"intersection from inside", kIntersect, {{2, 0}}, {{1, 0}, {3, 1}, {4, 0}}, {{1, 0}}},
  };
  for (const Case& c : cases) {
    // Names the table row in failures reported from inside ExpectSpans.
    SCOPED_TRACE(c.name);
    ExpectSpans(Apply(c.op, Spans(c.a), Spans(c.b)), c.want);
  }
}

TEST(Spans, DifferenceTurnsTheSubtractedNormals) {
  HitRecord* r = RndSpanDifference(Spans({{1, 1}, {6, 0}}, 1.0f), Spans({{2, 1}, {3, 0}}, 1.0f));
  std::vector<float> nx;
  for (HitRecord* h = r; h; h = h->next) nx.push_back(h->normal.x);
  // The crossings at 1 and 6 are a's and keep their normals; those at 2 and 3 are b's and are
  // reversed, as they now bound the hole.
  EXPECT_EQ(nx, (std::vector<float>{1.0f, -1.0f, -1.0f, 1.0f}));
  RndReleaseHitList(r);
}

TEST(Spans, RecordsNotKeptGoBackToThePool) {
  // Empties the pool first, so the counts below cover just the four records made here.
  RndPurgeHitPool();
  HitRecord* r = RndSpanUnion(Spans({{1, 1}, {3, 0}}), Spans({{2, 1}, {4, 0}}));
  EXPECT_EQ(RndFreeHitCount(), 2);  // b's entry and a's exit
  RndReleaseHitList(r);
  EXPECT_EQ(RndFreeHitCount(), 4);
  RndPurgeHitPool();
}

}  // namespace
