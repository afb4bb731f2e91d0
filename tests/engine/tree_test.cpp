/*
 * Exercises the object tree: linking, walking, lookups, world matrices and parent hints. An
 * object's back link leads to its previous sibling or, for the first of a chain, to the holder, so
 * finding a parent from the links means going back along the chain. Boolean objects hold two more
 * chains as operands. The walk visits a whole chain of siblings before going below it, and many
 * expected strings and numbers rest on that order. Objects in the scene are left to the fixture's
 * reset, while those unlinked or never linked are deleted by the test.
 */
#include "engine/tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/matrix.h"
#include "mac/memory.h"
#include "tests/engine/scene_fixtures.h"

using namespace scenefx;

namespace {

// Carries the settings of a walk in and the visited names out. An empty skipAt or stopAt matches
// none of the named test objects, so the walk then runs to its end.
struct Visit {
  std::vector<std::string> order;
  std::string skipAt;  // control 2 here
  std::string stopAt;  // control 1 here
  bool writeControl = true;
};

// Records the name before deciding, so an object that skips or stops still appears in the order.
// With writeControl off it returns without touching the word, which leaves the value the walk put
// there.
EngStatus Record(SceneObject* o, int32_t* control, void* user) {
  Visit* v = (Visit*)user;
  v->order.push_back(Name(o->name));
  if (!v->writeControl) return kEngOK;
  *control = Name(o->name) == v->skipAt ? kWalkSkipChildren
             : Name(o->name) == v->stopAt ? kWalkStop
                                          : kWalkGoOn;
  return kEngOK;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& n : v) s += (s.empty() ? "" : ",") + n;
  return s;
}

class TreeTest : public SceneTest {
 protected:
  SceneObject* Top(const std::string& n) {
    SceneObject* o = Make(kObjSphere, n);
    EngAppendTopLevel(o);
    return o;
  }
  SceneObject* Child(SceneObject* parent, const std::string& n, int16_t type = kObjSphere) {
    SceneObject* o = Make(type, n);
    EngAddChild(parent, o);
    return o;
  }
  // Takes the Visit by value, so each call starts from the caller's settings and the caller's
  // order stays untouched. A null start means the scene root.
  std::string Walk(Visit v, SceneObject* start = nullptr) {
    EngWalkTree(start ? start : EngGetSceneRoot(), Record, &v);
    return Joined(v.order);
  }
};

TEST_F(TreeTest, WalkVisitsSiblingsBeforeDescendantsLastSiblingFirst) {
  SceneObject* a = Top("A");
  Top("B");
  SceneObject* c = Top("C");
  Child(a, "A1");
  Child(a, "A2");
  Child(c, "C1");
  // A, B and C come first as one chain, and their children wait. The chain put aside last is taken
  // first, so C1 comes before A1 and A2, while each chain itself runs from first to last.
  EXPECT_EQ(Walk({}), "A,B,C,C1,A1,A2");
  EXPECT_EQ(CheckTree(EngGetSceneRoot()), "");
}

TEST_F(TreeTest, ControlWordSkipsOrStops) {
  SceneObject* a = Top("A");
  SceneObject* b = Top("B");
  Child(a, "A1");
  Child(b, "B1");
  struct Case {
    std::string skip, stop;
    bool write;
    std::string want;
  } cases[] = {
      {"", "", true, "A,B,B1,A1"},
      {"A", "", true, "A,B,B1"},   // A's children skipped, its sibling still reached
      {"", "B", true, "A,B"},
      {"", "", false, "A"},        // a callback that never writes the word stops at once
  };
  for (const Case& k : cases) {
    Visit v;
    v.skipAt = k.skip;
    v.stopAt = k.stop;
    v.writeControl = k.write;
    EXPECT_EQ(Walk(v), k.want) << k.skip << "/" << k.stop;
  }
}

TEST_F(TreeTest, WalkArgumentsAndCallbackStatus) {
  Top("A");
  Visit v;
  EXPECT_EQ(EngWalkTree(EngGetSceneRoot(), nullptr, &v), kEngBadArgument);
  EXPECT_EQ(EngWalkTree(nullptr, Record, &v), kEngOK);
  EXPECT_TRUE(v.order.empty());
  auto fail = [](SceneObject*, int32_t* c, void*) -> EngStatus {
    *c = 0;
    return 0x1234;
  };
  // A failing status from the callback becomes the walk's own result, unchanged.
  EXPECT_EQ(EngWalkTree(EngGetSceneRoot(), fail, nullptr), 0x1234);
}

TEST_F(TreeTest, BooleanChildrenThenOperandsAndMissingOperandDoesNotEndWalk) {
  SceneObject* b = Top("Bool");
  b->type = kObjBoolean;
  Top("After");
  Child(b, "Kid");
  SceneObject* op0 = Make(kObjSphere, "Op0");
  SceneObject* op1 = Make(kObjSphere, "Op1");
  // The operands are linked by hand: back must lead to the boolean object and operandFlag must be
  // 1, or CheckTree reports them. Inner then gets its flag from op0 when it is added.
  b->operand[0] = op0;
  op0->back = b;
  op0->operandFlag = 1;
  b->operand[1] = op1;
  op1->back = b;
  op1->operandFlag = 1;
  SceneObject* inner = Make(kObjSphere, "Inner");
  EngAddChild(op0, inner);
  EXPECT_EQ(inner->operandFlag, 1);
  EXPECT_EQ(CheckTree(EngGetSceneRoot()), "");
  EXPECT_EQ(Walk({}), "Bool,After,Kid,Op0,Inner,Op1");
  EXPECT_EQ(EngGetParent(op1), b);
  // Inner is not an operand itself, so the owner is found by going up through op0.
  EXPECT_EQ(EngBooleanOwner(inner), b);
  // A boolean object whose second operand is missing (a copy, whose operands
  // are not copied) still lets the walk reach what is pending.
  b->operand[1] = nullptr;
  EXPECT_EQ(Walk({}), "Bool,After,Kid,Op0,Inner");
  // No operand field leads to op1 any more, so the scene reset would not reach it.
  EngDeleteObjectChain(op1);
}

TEST_F(TreeTest, NextSiblingOfBooleanObjectIsNotItsOperand) {
  SceneObject* b = Top("Bool");
  b->type = kObjBoolean;
  SceneObject* after = Top("After");
  // The back link of After is Bool too, but as its previous sibling: Bool reaches it through next,
  // not through firstChild or an operand. A parent lookup that trusted the back link alone would
  // go wrong here.
  EXPECT_EQ(EngGetParent(after), nullptr);
  SceneObject* kid = Child(b, "Kid");
  SceneObject* kid2 = Child(b, "Kid2");
  EXPECT_EQ(EngGetParent(kid), b);
  // Kid2 leads back to Kid first, so the lookup has to go one step further to find Bool.
  EXPECT_EQ(EngGetParent(kid2), b);
}

TEST_F(TreeTest, UnlinkKeepsLinksConsistent) {
  SceneObject* a = Top("A");
  SceneObject* b = Top("B");
  SceneObject* c = Top("C");
  SceneObject* c1 = Child(c, "C1");
  SceneObject* c2 = Child(c, "C2");
  SceneObject* c3 = Child(c, "C3");
  Child(c2, "C2a");

  EXPECT_EQ(EngUnlinkObject(c1), c2);  // first child: the next becomes first
  EXPECT_EQ(c->firstChild, c2);
  EXPECT_EQ(CheckTree(EngGetSceneRoot()), "");
  EXPECT_EQ(EngUnlinkObject(c2), c3);  // with its subtree
  EXPECT_EQ(c2->firstChild->back, c2);
  EXPECT_EQ(CheckTree(EngGetSceneRoot()), "");
  // A middle object: C moves up behind A, so its back link has to change from B to A.
  EXPECT_EQ(EngUnlinkObject(b), c);
  EXPECT_EQ(CheckTree(EngGetSceneRoot()), "");
  EXPECT_EQ(EngUnlinkObject(a), c);  // the root: its next becomes the root
  EXPECT_EQ(EngGetSceneRoot(), c);
  EXPECT_EQ(CheckTree(EngGetSceneRoot()), "");
  EXPECT_EQ(EngUnlinkObject(c), nullptr);
  EXPECT_EQ(EngGetSceneRoot(), nullptr);
  // Each object must have come away with both links null, so that deleting one does not run on
  // into another. C3 is not listed because it still hangs below C.
  for (SceneObject* o : {a, b, c, c1, c2}) {
    EXPECT_EQ(o->back, nullptr);
    EXPECT_EQ(o->next, nullptr);
    EngDeleteObjectChain(o);
  }
}

// Appending a chain at once links exactly as appending its objects one by
// one: order, back links, operand flags (taken from the root), and a chain
// of the scene's own root when the scene is empty.
TEST_F(TreeTest, AppendingAChainLinksAsAppendingEachObject) {
  struct Case {
    const char* name;
    int existing;  // top-level objects before the append
    int chain;
    int16_t rootFlag;
  };
  const Case cases[] = {
      {"empty scene", 0, 3, 0}, {"one object", 1, 1, 1}, {"longer scene", 4, 5, 1}, {"empty chain", 2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    // The first way appends the objects one at a time and keeps the resulting links as the
    // reference. The second builds the same start again and appends the whole chain at once.
    for (int way = 0; way < 2; ++way) {
      ResetSceneModel();
      for (int i = 0; i < c.existing; ++i) Top("T" + std::to_string(i));
      if (EngGetSceneRoot()) EngGetSceneRoot()->operandFlag = c.rootFlag;
      SceneObject* first = nullptr;
      SceneObject* last = nullptr;
      for (int i = 0; i < c.chain; ++i) {
        SceneObject* o = Make(kObjSphere, "C" + std::to_string(i));
        o->operandFlag = 1;  // replaced by the root's unless it becomes the root
        Child(o, "C" + std::to_string(i) + "a");
        if (last) {
          last->next = o;
          o->back = last;
        } else {
          first = o;
        }
        last = o;
      }
      if (way == 0) {
        for (SceneObject* o = first; o;) {
          // The next object is saved first because the links are cleared before the append, which
          // is given a single loose object here.
          SceneObject* next = o->next;
          o->next = o->back = nullptr;
          EngAppendTopLevel(o);
          o = next;
        }
      } else {
        EngAppendTopLevelChain(first);
      }
      std::vector<std::string> links;
      for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
        if (o->firstChild) EXPECT_EQ(o->firstChild->back, o);
      // Each entry holds the name, the back link and the flag. With one existing object and a root
      // flag of 1 the list is "T0:-:1" and "C0:T0:1".
      for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
        links.push_back(Name(o->name) + ":" + (o->back ? Name(o->back->name) : "-") + ":" +
                        std::to_string(o->operandFlag));
      EXPECT_EQ((int)links.size(), c.existing + c.chain);
      if (way == 0) expected = links;
      else EXPECT_EQ(Joined(links), Joined(expected));
    }
  }
}

TEST_F(TreeTest, IndexQueriesCountsAndArrays) {
  SceneObject* a = Top("Zed");
  SceneObject* b = Top("Alpha");
  SceneObject* k = Child(a, "Mid");
  // The flag takes Mid out of the unlinked count below, which is 2 while the full count is 3.
  k->flagsB |= kObjLinked;
  SceneObject* stray = Make(kObjSphere, "Stray");
  int32_t index = 0, flag = 0, count = 0;
  SceneObject* found = nullptr;
  EngObjectIndex(k, EngGetSceneRoot(), &index);
  // Indices follow the walk and start at 1: Zed is 1, Alpha 2 and Mid 3. An object outside the
  // tree gives -1.
  EXPECT_EQ(index, 3);
  EngObjectIndex(stray, EngGetSceneRoot(), &index);
  EXPECT_EQ(index, -1);
  EngObjectAtIndex(2, EngGetSceneRoot(), &found);
  EXPECT_EQ(found, b);
  EngObjectAtIndex(4, EngGetSceneRoot(), &found);
  EXPECT_EQ(found, nullptr);
  EngIsInSubtree(stray, stray, &flag);
  // An object counts as part of its own subtree, even one that is not in the scene.
  EXPECT_EQ(flag, 1);
  EngIsInSubtree(b, a, &flag);
  EXPECT_EQ(flag, 0);
  EngIsInSubtree(k, a, &flag);
  EXPECT_EQ(flag, 1);
  EngCountObjects(EngGetSceneRoot(), &count);
  EXPECT_EQ(count, 3);
  EngCountUnlinkedObjects(EngGetSceneRoot(), &count);
  EXPECT_EQ(count, 2);
  EngCountObjects(nullptr, &count);
  EXPECT_EQ(count, 0);

  SceneObject** array = nullptr;
  // With these arguments the array is sorted by name, not in walk order, and the caller has to
  // free it with EngFreeObjectArray.
  ASSERT_EQ(EngObjectArray(EngGetSceneRoot(), &array, &count, 1, 1), kEngOK);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(Name(array[0]->name), "Alpha");
  EXPECT_EQ(Name(array[1]->name), "Mid");
  EXPECT_EQ(Name(array[2]->name), "Zed");
  EngFreeObjectArray(array);

  EngFindObjectByName(a->name, &found);
  EXPECT_EQ(found, a);
  // The object passed second does not clash with itself: the name Zed is free for a but taken for
  // b.
  EXPECT_EQ(EngObjectNameUnique(a->name, a), 1);
  EXPECT_EQ(EngObjectNameUnique(a->name, b), 0);

  EngNumberObjects(EngGetSceneRoot());
  // Numbers are given in walk order from 1, as the indices are, and a number that no object has
  // gives null.
  EXPECT_EQ(EngObjectNumber(k), 3);
  EXPECT_EQ(EngObjectByNumber(2, EngGetSceneRoot()), b);
  EXPECT_EQ(EngObjectByNumber(9, EngGetSceneRoot()), nullptr);
  EngDeleteObjectChain(stray);
}

TEST_F(TreeTest, WalkReportsStackExhaustion) {
  SceneObject* a = Top("A");
  Top("B");
  Child(a, "A1");  // A1 is pending while B is visited: one push
  Visit v;
  // With no allocation allowed, the push that would keep A's children pending fails, so the walk
  // ends after A and never reaches B. The limit is lifted right after the call so that it does not
  // affect later engine allocations.
  TbLimitAllocations(0);
  EngStatus st = EngWalkTree(EngGetSceneRoot(), Record, &v);
  TbLimitAllocations(-1);
  EXPECT_EQ(st, memFailErr);
  EXPECT_EQ(Joined(v.order), "A");
}

// The world origin of an object.
Vec3 Origin(const SceneObject* o) { return {o->world.m[12], o->world.m[13], o->world.m[14]}; }

TEST_F(TreeTest, ParentSizeAndOffsetDoNotMoveChildrenButItsPlacementDoes) {
  SceneObject* p = Top("P");
  SceneObject* c = Child(p, "C");
  c->transform.position = {1, 0, 0};
  p->transform.size = {5, 5, 5};
  p->transform.centreOffset = {3, 3, 3};
  EngUpdateWorldMatrices(p);
  // Size and centre offset shape only the parent itself. C would leave (1, 0, 0) if either were
  // passed down to it.
  Vec3 o = Origin(c);
  EXPECT_NEAR(o.x, 1, 1e-5);
  EXPECT_NEAR(o.y, 0, 1e-5);
  EXPECT_NEAR(o.z, 0, 1e-5);

  p->transform.scale = {2, 2, 2};
  p->transform.rotation = {0, 0, (float)(M_PI / 2)};
  p->transform.position = {10, 0, 0};
  // The child's origin goes through scale, rotation and then position: (1, 0, 0) becomes (2, 0,
  // 0), then (0, 2, 0), then (10, 2, 0). Moving before turning would give (0, 12, 0).
  EngUpdateWorldMatrices(p);
  o = Origin(c);
  EXPECT_NEAR(o.x, 10, 1e-4);  // (1,0,0) scaled by 2, turned a quarter about z
  EXPECT_NEAR(o.y, 2, 1e-4);
  EXPECT_NEAR(o.z, 0, 1e-4);
  // The inverse takes the world origin back to the object's origin.
  Point4 back;
  Vec3TransformPoint(&o, &c->inverse, &back);
  EXPECT_NEAR(back.x, 0, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST_F(TreeTest, PlaceRelativeToParentKeepsWorldPlacement) {
  // The fixed seed makes the 200 placements the same on each run, so a failure can be found again
  // by its index i.
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> angle(-3.0f, 3.0f), pos(-5, 5), sc(0.5f, 2.0f);
  SceneObject* p = Top("P");
  SceneObject* c = Child(p, "C");
  for (int i = 0; i < 200; ++i) {
    for (SceneObject* o : {p, c}) {
      // The factor 0.4 holds the second angle within 1.2 either way, short of a quarter turn at
      // about 1.57, where a rotation no longer has a unique set of angles.
      o->transform.rotation = {angle(rng), angle(rng) * 0.4f, angle(rng)};
      o->transform.position = {pos(rng), pos(rng), pos(rng)};
      o->transform.scale = {sc(rng), sc(rng), sc(rng)};
      o->transform.size = {sc(rng), sc(rng), sc(rng)};
      o->transform.centreOffset = {pos(rng) * 0.1f, 0, 0};
    }
    // Uniform child scale keeps the placement free of shear.
    float s = sc(rng);
    c->transform.scale = {s, s, s};
    p->transform.scale = {s, s, s};
    EngUpdateWorldMatrices(p);
    Mat4 want = c->world;
    // Position and rotation are wiped after the update, so EngPlaceRelativeToParent has to recover
    // them from matrices computed earlier. An update between the two steps would overwrite those
    // matrices and lose the placement.
    c->transform.position = {0, 0, 0};
    c->transform.rotation = {0, 0, 0};
    EngPlaceRelativeToParent(c);
    EngUpdateWorldMatrices(p);
    for (int k = 0; k < 16; ++k) ASSERT_NEAR(c->world.m[k], want.m[k], 2e-3) << i << " " << k;
  }
}

TEST_F(TreeTest, NextLinkedObjectFollowsFlaggedChain) {
  SceneObject* head = Top("Head");
  SceneObject* x = Child(head, "X");
  SceneObject* y = Child(head, "Y");
  Child(head, "Z");
  x->flagsB |= kObjLinked;
  y->flagsB |= kObjLinked;
  // Head is not flagged itself: from there the chain starts with the first child and then goes
  // from sibling to sibling while the flag is set.
  EXPECT_EQ(EngNextLinkedObject(head), x);
  EXPECT_EQ(EngNextLinkedObject(x), y);
  EXPECT_EQ(EngNextLinkedObject(y), nullptr);  // Z is not flagged
}

}  // namespace

namespace {

// A seeded tree of spheres with random transforms: chains of siblings,
// children, and boolean objects with operand chains.  Returns the objects.
std::vector<SceneObject*> RandomTree(uint32_t seed, int count, SceneObject** root) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> f(0.5f, 2.0f), p(-5.0f, 5.0f), a(-3.0f, 3.0f);
  std::vector<SceneObject*> all;
  auto make = [&](int16_t type) {
    SceneObject* o = EngNewObject(type);
    o->transform.size = {f(rng), f(rng), f(rng)};
    o->transform.centreOffset = {p(rng), p(rng), p(rng)};
    o->transform.rotation = {a(rng), a(rng), a(rng)};
    o->transform.position = {p(rng), p(rng), p(rng)};
    all.push_back(o);
    return o;
  };
  *root = make(kObjSphere);
  EngSetSceneRoot(*root);
  for (int i = 1; i < count; ++i) {
    // Any object made so far can be chosen, including one inside an operand, so chains grow at
    // every depth.
    SceneObject* at = all[rng() % all.size()];
    uint32_t how = rng() % 10;
    // Values 0 to 4 add a sibling and 5 to 8 a child. A 9 adds an operand, but only below a
    // boolean object; otherwise it adds a child too.
    if (how < 5) {
      EngAppendSibling(at, make(kObjSphere));
    } else if (how < 9 || at->type != kObjBoolean) {
      EngAddChild(at, make(rng() % 8 == 0 ? kObjBoolean : kObjSphere));
    } else {
      int side = (int)(rng() % 2);
      SceneObject* o = make(kObjSphere);
      o->operandFlag = 1;
      // The first object on a side becomes the operand and leads back to the boolean object. Later
      // ones join the end of its chain.
      if (!at->operand[side]) {
        at->operand[side] = o;
        o->back = at;
      } else {
        EngAppendSibling(at->operand[side], o);
      }
    }
  }
  return all;
}

// A walk's parent memo gives EngGetParent's answer for every object of a
// tree with long chains, children and operands.
TEST_F(TreeTest, ParentsThroughTheWalkAgreeWithTheLinks) {
  SceneObject* root = nullptr;
  RandomTree(7, 3000, &root);
  struct Check {
    EngParentMemo memo;
    int32_t objects = 0, wrong = 0;
  } check;
  EngWalkTree(
      root,
      [](SceneObject* o, int32_t* control, void* user) -> EngStatus {
        *control = kWalkGoOn;
        Check* c = (Check*)user;
        ++c->objects;
        // The memo stays in the user data for the whole walk, so what it holds from one object is
        // there for the next. EngGetParent works without it and serves as the reference.
        if (EngParentInWalk(o, &c->memo) != EngGetParent(o)) ++c->wrong;
        return kEngOK;
      },
      &check);
  EXPECT_EQ(check.objects, 3000);
  EXPECT_EQ(check.wrong, 0);
  // A hint answers for its object only, and moving the object drops it.
  SceneObject* other = EngNewObject(kObjSphere);
  // The hint is false on purpose: other is not the parent in the tree, so getting it back proves
  // that the hint was used and not the links.
  EngSetParentHint(root->next, other);
  EXPECT_EQ(EngGetParent(root->next), other);
  EXPECT_EQ(EngGetParent(root), nullptr);
  SceneObject* moved = root->next;
  // Unlinking has to drop the hint, or the moved object would still name other as its parent here
  // and after it is added below root.
  EngUnlinkObject(moved);
  EXPECT_EQ(EngGetParent(moved), nullptr);
  EngAddChild(root, moved);
  EXPECT_EQ(EngGetParent(moved), root);
  EngSetParentHint(nullptr, nullptr);
  EngDeleteObjectChain(other);
}

// The matrix updates that go through the walk's parents give every object
// the world and inverse matrices that the plain callback gives, bit for bit.
TEST_F(TreeTest, MatrixUpdatesMatchTheCallbackObjectByObject) {
  SceneObject* root = nullptr;
  std::vector<SceneObject*> all = RandomTree(11, 2000, &root);
  auto snapshot = [&] {
    std::vector<Mat4> m;
    for (SceneObject* o : all) {
      m.push_back(o->world);
      m.push_back(o->inverse);
    }
    return m;
  };
  auto same = [](const std::vector<Mat4>& x, const std::vector<Mat4>& y) {
    // Comparing bytes is stricter than comparing floats: even 0 and -0 would count as different.
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(Mat4)) == 0;
  };
  // The reference: the public callback, which looks every parent up.
  EngWalkTree(root, EngObjectMatricesCallback, nullptr);
  std::vector<Mat4> want = snapshot();
  // All matrices are set to identity first, so that an object the update misses shows up instead
  // of passing with values left by the reference.
  for (SceneObject* o : all) Mat4Identity(&o->world), Mat4Identity(&o->inverse);
  EXPECT_EQ(EngUpdateAllMatrices(), kEngOK);
  EXPECT_TRUE(same(snapshot(), want)) << "EngUpdateAllMatrices";

  // Each top-level object on its own, and the chain in one call.
  for (SceneObject* o = root; o; o = o->next) EngUpdateWorldMatrices(o);
  want = snapshot();
  for (SceneObject* o : all) Mat4Identity(&o->world), Mat4Identity(&o->inverse);
  int steps = 0;
  // The lambda captures nothing and reaches the counter through this static pointer, which is set
  // again on each run because steps is a local variable.
  static int* gSteps;
  gSteps = &steps;
  EngUpdateChainWorldMatrices(root, [] { ++*gSteps; });
  EXPECT_TRUE(same(snapshot(), want)) << "EngUpdateChainWorldMatrices";
  int topLevel = 0;
  for (SceneObject* o = root; o; o = o->next) ++topLevel;
  // The callback runs once for each top-level object, not once for each object updated.
  EXPECT_EQ(steps, topLevel);
}

// One parent with 100,000 children in one chain: updating it reaches the last
// child with its parent's frame (the walk used to go back through the whole
// chain for every child).
TEST_F(TreeTest, AHundredThousandChildrenUpdateInOnePass) {
  SceneObject* parent = EngNewObject(kObjSphere);
  EngSetSceneRoot(parent);
  parent->transform.position = {1, 2, 3};
  SceneObject* last = nullptr;
  SceneObject* tail = nullptr;
  for (int i = 0; i < 100000; ++i) {
    SceneObject* c = EngNewObject(kObjSphere);
    ASSERT_NE(c, nullptr);
    // Linking at the tail by hand takes one step per child. Only the first child leads back to the
    // parent; the others lead back to the child before them.
    if (!tail) {
      parent->firstChild = c;
      c->back = parent;
    } else {
      tail->next = c;
      c->back = tail;
    }
    tail = last = c;
  }
  last->transform.position = {0, 0, 1};
  EngUpdateWorldMatrices(parent);
  // The parent stands at (1, 2, 3) and the last child at (0, 0, 1) within it, which gives (1, 2,
  // 4). A child left without its parent's frame would show (0, 0, 1).
  EXPECT_FLOAT_EQ(last->world.m[12], 1.0f);
  EXPECT_FLOAT_EQ(last->world.m[13], 2.0f);
  EXPECT_FLOAT_EQ(last->world.m[14], 4.0f);
}

}  // namespace
