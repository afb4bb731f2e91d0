/*
 * Takes outlines through their life: made, listed, counted, written to a flat block, read back,
 * copied, turned, meshed and disposed. Sample builds the rich outline that the round-trip,
 * truncation and copy tests share, while Bytes, U32At and HandleOf move data between handles and
 * strings so that a block can be checked by offset. Reading a block turns its handle into the
 * outline in place, so from then on it is disposed as an outline and not as a plain handle. The
 * outline list, the hooks and the allocation limit are global, so a test that touches them puts
 * them back before it ends.
 */
#include "engine/outline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/defaultoutline.h"
#include "tests/engine/modelling_fixtures.h"

using fixtures::Pt;

namespace {

// The explicit length keeps zero bytes inside the block; a C string would stop at the first one.
std::string Bytes(Handle h, int32_t size) { return std::string(*h, (size_t)size); }

// Little-endian read. Each byte passes through uint8_t so that one of 0x80 or more is not
// sign-extended over its neighbours, and the top byte is widened before the shift so that it
// cannot overflow an int.
uint32_t U32At(const std::string& b, size_t at) {
  return (uint8_t)b[at] | ((uint8_t)b[at + 1] << 8) | ((uint8_t)b[at + 2] << 16) | ((uint32_t)(uint8_t)b[at + 3] << 24);
}

// The caller owns the new handle. Once EngOutlineFromBlock has accepted it, it has become an
// outline and must be disposed as one.
Handle HandleOf(const std::string& bytes) {
  Handle h = nullptr;
  EXPECT_EQ(NewHandle((int32_t)bytes.size(), &h), noErr);
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// A text outline with a hole, a smooth point, two profile contours and a
// non-default bevel.
Outline Sample() {
  Outline o = nullptr;
  EXPECT_EQ(EngNewOutline(&o), kEngOK);
  OutlineRecord* r = *o;
  r->kind = kOutlineText;
  r->index = 3;
  // The count is set by hand and the outline is not in the list, so a test that wants it listed
  // must add it.
  r->refCount = 2;
  r->bevel = {3, 0, 0.25f, 0.5f};
  r->reserved[7] = 0x12345678;
  // FillChain closes its contours with one more point: the four corners are stored as 5 points and
  // the three-point hole as 4.
  fixtures::FillChain(&r->chains[kChainCross],
                      {{{0, 0}, {1, 0, kPointSmooth}, {1, 1}, {0, 1}}, {{0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.5f}}});
  fixtures::Fill(&r->chains[kChainPlusX], {{0, 1}, {0.1f, 0.8f, kPointSmooth}, {0, -1}}, false);
  // A second contour linked behind the first makes +x a chain of two, with 3 points and 1; the
  // open fills add no closing point.
  Contour* more = EngNewContour();
  fixtures::Fill(more, {{7, 8}}, false);
  r->chains[kChainPlusX].next = more;
  fixtures::Fill(&r->chains[kChainMinusY], {{-0.5f, 2}}, false);
  return o;
}

TEST(Outline, BlockRoundTripKeepsEveryByteButLinksAndCount) {
  Outline o = Sample();
  Outline other = nullptr;
  ASSERT_EQ(EngNewOutline(&other), kEngOK);
  // The order matters: o is added last so that it links to other, which gives the block a link to
  // mark.
  EngAddOutline(other);
  EngAddOutline(o);  // o now has a next link
  int32_t size = 0;
  Handle block = nullptr;
  ASSERT_EQ(EngOutlineToBlock(o, &size, &block), kEngOK);
  // cross-section: 5 and 4 points; +x: 3 and 1; -x, +y empty; -y: 1.
  const int32_t chains = (4 + 12 * 5) + (4 + 12 * 4) + (4 + 12 * 3) + (4 + 12 * 1) + 4 + 4 + (4 + 12 * 1);
  // The chains take 64 + 52 + 40 + 16 + 4 + 4 + 16 = 196 bytes, so the whole block is 256. A point
  // costs 12 bytes, a contour a 4-byte count word, and an empty chain still costs that word.
  ASSERT_EQ(size, 60 + chains);
  std::string first = Bytes(block, size);
  // The next link is written as the mark 1 and not as an address, which would mean nothing to a
  // later reader.
  EXPECT_EQ(U32At(first, 0), 1u);  // link marks
  EXPECT_EQ(U32At(first, 4), 0u);
  EXPECT_EQ(U32At(first, 8), 3u);

  // The second argument picks the header form: 0 for the 60-byte one, 1 for the old 16-byte one.
  ASSERT_EQ(EngOutlineFromBlock(block, 0), kEngOK);
  Outline back = (Outline)block;
  OutlineRecord* r = *back;
  EXPECT_EQ(r->refCount, 0);
  EXPECT_EQ(r->next, nullptr);
  EXPECT_EQ(r->kind, kOutlineText);
  EXPECT_EQ(r->bevel.kind, 3);
  EXPECT_EQ(r->bevel.bothSides, 0);
  EXPECT_EQ(r->bevel.width, 0.25f);
  EXPECT_EQ(r->cachedMesh, nullptr);
  EXPECT_EQ(r->chains[kChainCross].next->pointCount, 4);
  EXPECT_EQ(r->chains[kChainCross].first->next->kind, kPointSmooth);
  EXPECT_EQ(r->chains[kChainPlusX].next->first->y, 8.0f);
  // The normals were worked out again.
  EXPECT_FLOAT_EQ(r->chains[kChainCross].first->startNormal.y, 1.0f);

  Handle again = nullptr;
  int32_t size2 = 0;
  ASSERT_EQ(EngOutlineToBlock(back, &size2, &again), kEngOK);
  ASSERT_EQ(size2, size);
  std::string second = Bytes(again, size2);
  // Bytes 0 to 13 hold the link marks, the index and the count. From 14 on come the kind, the
  // bevel and the contours, which have to survive unchanged.
  EXPECT_EQ(second.substr(14), first.substr(14));
  // The count was 2 in the first block but is cleared on reading, so the second block holds 0. The
  // length is given because the literal is made of zero bytes.
  EXPECT_EQ(second.substr(12, 2), std::string("\0\0", 2));
  DisposeHandle(again);
  EngDisposeOutline(back);
  EngReleaseOutline(o);  // count 2 -> 1: still listed
  EXPECT_EQ(EngCountOutlines(EngGetOutlineList()), 2);
  // The release above stopped at 1, so o is still listed and has to be taken out before it is
  // disposed by hand.
  EngUnlistOutline(o);
  EngDisposeOutline(o);
  EngUnlistOutline(other);
  EngDisposeOutline(other);
  // ReleaseAndPurge counts the members of this same global list, so nothing may be left in it.
  EXPECT_EQ(EngGetOutlineList(), nullptr);
}

TEST(Outline, EmptyOutlineIsEightyBytes) {
  Outline o = nullptr;
  ASSERT_EQ(EngNewOutline(&o), kEngOK);
  int32_t size = 0;
  Handle block = nullptr;
  ASSERT_EQ(EngOutlineToBlock(o, &size, &block), kEngOK);
  // A 60-byte header and five empty chains of one 4-byte count word: 60 + 5 * 4 = 80.
  EXPECT_EQ(size, 80);
  std::string b = Bytes(block, size);
  EXPECT_EQ(b.substr(60), std::string(20, '\0'));
  // Defaults: kind 0, both sides 1, 0.1, 0.2.
  EXPECT_EQ((uint8_t)b[18], 1);
  float w;
  // Copied out bytewise, since the string's buffer may not be read through a float pointer.
  std::memcpy(&w, b.data() + 20, 4);
  EXPECT_EQ(w, 0.1f);
  // The block was never read back into an outline, so it is still a plain handle.
  DisposeHandle(block);
  EngDisposeOutline(o);
}

TEST(Outline, OldFormBlockReadsWithDefaultBevel) {
  // The old header is 16 bytes and has no bevel. The four empty profiles fill bytes 16 to 31, and
  // the cross-section comes last, at 32.
  std::string b(16, '\0');
  b[8] = 5;   // index
  b[12] = 9;  // reference count, read back as 0
  b[14] = 2;  // kind
  // Cross-section chain: one contour of one point at (1.5, -2) smooth;
  // the four profiles empty.
  std::string empty("\0\0\0\0", 4);
  b += empty + empty + empty + empty;
  // The count word is not the plain number of points: 2 here is read back as a single point.
  b += std::string("\x02\x00\x00\x00", 4);
  float xy[2] = {1.5f, -2.0f};
  b.append((const char*)xy, 8);
  b += std::string("\x01\x00\x00\x00", 4);
  Handle h = HandleOf(b);
  ASSERT_EQ(EngOutlineFromBlock(h, 1), kEngOK);
  OutlineRecord* r = *(Outline)h;
  EXPECT_EQ(r->index, 5);
  EXPECT_EQ(r->refCount, 0);
  EXPECT_EQ(r->kind, kOutlineExtruded);
  EXPECT_EQ(r->bevel.kind, 0);
  EXPECT_EQ(r->bevel.bothSides, 1);
  EXPECT_EQ(r->bevel.width, 0.1f);
  EXPECT_EQ(r->bevel.depth, 0.2f);
  EXPECT_EQ(r->reserved[0], 0);
  ASSERT_EQ(r->chains[kChainCross].pointCount, 1);
  EXPECT_EQ(r->chains[kChainCross].first->x, 1.5f);
  EXPECT_EQ(r->chains[kChainCross].first->kind, kPointSmooth);
  EngDisposeOutline((Outline)h);
}

TEST(Outline, TruncatedBlocksAreRefusedAndLeftAlone) {
  Outline o = Sample();
  int32_t size = 0;
  Handle block = nullptr;
  ASSERT_EQ(EngOutlineToBlock(o, &size, &block), kEngOK);
  const std::string whole = Bytes(block, size);
  // The cuts fall at nothing at all, one byte short of the header, the header alone, inside the
  // first count word, just after it, inside the first point (bytes 64 to 75), and one byte short
  // of the end.
  for (int32_t cut : {0, 59, 60, 63, 64, 70, size - 1}) {
    Handle h = HandleOf(whole.substr(0, (size_t)cut));
    EXPECT_EQ(EngOutlineFromBlock(h, 0), kEngStoredOutOfRange) << cut;
    // A refused handle keeps its size and bytes, so the caller still owns a plain block and frees
    // it with DisposeHandle.
    EXPECT_EQ(TbHandleSize(h), cut);
    EXPECT_EQ(Bytes(h, cut), whole.substr(0, (size_t)cut));
    DisposeHandle(h);
  }
  // A point count beyond the block.
  std::string bad = whole;
  // The low half of the first count word becomes 0xFFFE, which asks for far more 12-byte points
  // than a block of 256 bytes can hold.
  bad[60] = (char)0xFE;
  bad[61] = (char)0xFF;
  Handle h = HandleOf(bad);
  EXPECT_EQ(EngOutlineFromBlock(h, 0), kEngStoredOutOfRange);
  DisposeHandle(h);
  DisposeHandle(block);
  EngDisposeOutline(o);
}

TEST(Outline, ReleaseAndPurge) {
  Outline a = nullptr, b = nullptr, c = nullptr;
  ASSERT_EQ(EngNewOutline(&a), kEngOK);
  ASSERT_EQ(EngNewOutline(&b), kEngOK);
  ASSERT_EQ(EngNewOutline(&c), kEngOK);
  // The result tells whether the outline was added: 1 the first time, 0 when it was already
  // listed.
  EXPECT_EQ(EngEnsureOutlineListed(a), 1);
  EXPECT_EQ(EngEnsureOutlineListed(a), 0);
  EngAddOutline(b);
  EngAddOutline(c);
  // New outlines start at count 0, so a and b now stand at 1 and c, never retained, at 0.
  EngRetainOutline(a);
  EngRetainOutline(b);
  EngReleaseOutline(a);  // 1 -> 0: unlisted and disposed
  EXPECT_EQ(EngCountOutlines(EngGetOutlineList()), 2);
  EngReleaseOutline(c);  // already 0: nothing
  EXPECT_EQ(EngCountOutlines(EngGetOutlineList()), 2);
  // Purging drops listed outlines whose count is 0. c was added last and stood at the head, so the
  // list's start has to move on to b.
  EngPurgeOutlines();  // c goes, b stays
  EXPECT_EQ(EngGetOutlineList(), b);
  EXPECT_EQ((*b)->next, nullptr);
  EngReleaseOutline(b);
  EXPECT_EQ(EngGetOutlineList(), nullptr);
}

// Kept outside the test so that the hook's lambda needs no capture.
std::vector<std::pair<void*, Outline>> gReleased;

TEST(Outline, CopyIsDeepAndDisposeTellsTheSourceItem) {
  gEngOutlineHooks.releaseSourceItem = [](void* item, Outline o) { gReleased.push_back({item, o}); };
  Outline o = Sample();
  int item = 0;
  (*o)->sourceItem = &item;
  Outline copy = nullptr;
  ASSERT_EQ(EngCopyOutline(o, &copy), kEngOK);
  EXPECT_EQ((*copy)->kind, kOutlineText);
  EXPECT_EQ((*copy)->bevel.width, 0.25f);
  // The copy starts with no references, although its source has 2.
  EXPECT_EQ((*copy)->refCount, 0);
  // The source item is shared and not cloned; only its address matters here, so a local int will
  // do.
  EXPECT_EQ((*copy)->sourceItem, &item);
  EXPECT_NE((*copy)->chains[kChainCross].first, (*o)->chains[kChainCross].first);
  EngDisposeOutline(copy);
  ASSERT_EQ(gReleased.size(), 1u);
  EXPECT_EQ(gReleased[0].first, &item);
  // copy is already disposed; its old value is compared but not followed.
  EXPECT_EQ(gReleased[0].second, copy);
  // The source is whole.
  EXPECT_EQ((*o)->chains[kChainCross].pointCount, 5);
  EXPECT_EQ((*o)->chains[kChainCross].next->first->x, 0.25f);
  EXPECT_EQ((*o)->sourceItem, &item);
  Outline none = nullptr;
  EXPECT_EQ(EngCopyOutline(nullptr, &none), kEngBadArgument);
  EngDisposeOutline(o);
  // The hook is global and is removed only after the last disposal, so that outlines of later
  // tests do not report here.
  gEngOutlineHooks.releaseSourceItem = nullptr;
  gReleased.clear();
}

TEST(Outline, CopyThatRunsOutOfMemoryLeavesNothing) {
  Outline o = Sample();
  // The allowance grows by one each round, so the copy fails at a later allocation each time until
  // it succeeds and the loop stops.
  for (int limit = 0; limit < 40; ++limit) {
    // Pooled points would be handed out without an allocation and hide the failures wanted here.
    EngPurgePointPool();  // every point must be allocated
    Outline copy = nullptr;
    TbLimitAllocations(limit);
    EngStatus err = EngCopyOutline(o, &copy);
    // -1 lifts the limit again, before the clean-up and the later tests.
    TbLimitAllocations(-1);
    if (err == kEngOK) {
      EngDisposeOutline(copy);
      break;
    }
    EXPECT_EQ(copy, nullptr);
  }
  EngDisposeOutline(o);
}

TEST(Outline, OrientationIsNormalised) {
  Outline o = nullptr;
  ASSERT_EQ(EngNewOutline(&o), kEngOK);
  OutlineRecord* r = *o;
  // A lathe profile with points right of the axis, drawn counter-clockwise:
  // all four profiles are turned to run clockwise.
  for (int k = kChainPlusX; k <= kChainMinusY; ++k) fixtures::Fill(&r->chains[k], {{0, 1}, {0, -1}, {1, 0}}, false);
  fixtures::Fill(&r->chains[kChainCross], fixtures::Ellipse(0, 0, 1, 1, 6, false));
  // The profile's signed area is +1, which is counter-clockwise; turned round it is -1, reported
  // as orientation 0. The cross-section has to end the other way, as 1.
  EngNormalizeOutlineOrientation(o);
  for (int k = kChainPlusX; k <= kChainMinusY; ++k) EXPECT_EQ(EngContourOrientation(&r->chains[k]), 0) << k;
  EXPECT_EQ(EngContourOrientation(&r->chains[kChainCross]), 1);
  EngDisposeOutline(o);
}

TEST(Outline, BuildOutlineMeshCachesByKind) {
  Outline o = nullptr;
  ASSERT_EQ(EngBuildDefaultExtrudeOutline(&o), kEngOK);
  Mesh* m = nullptr;
  ASSERT_EQ(EngBuildOutlineMesh(o, &m), kEngOK);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->faceCount, 6);
  Mesh* again = nullptr;
  EXPECT_EQ(EngBuildOutlineMesh(o, &again), kEngOK);
  // The same pointer shows that the mesh was kept in the outline, which also owns it: the test
  // never disposes it.
  EXPECT_EQ(again, m);
  EngFreeOutlineMesh(o);
  EXPECT_EQ(EngGetOutlineMesh(o), nullptr);
  (*o)->kind = 9;
  // The kept mesh was freed above, so this call has to look at the kind and cannot answer from the
  // cache.
  EXPECT_EQ(EngBuildOutlineMesh(o, &m), kEngUnknownKind);
  EXPECT_EQ(EngBuildOutlineMesh(nullptr, &m), kEngBadArgument);
  EngDisposeOutline(o);

  ASSERT_EQ(EngBuildDefaultLatheOutline(&o), kEngOK);
  ASSERT_EQ(EngBuildOutlineMesh(o, &m), kEngOK);
  // A grid of 24 by 24, 576 vertices in all.
  EXPECT_EQ(m->vertexCount, 24 * 24);
  EXPECT_EQ(m->twoSided, 0);
  EngDisposeOutline(o);
}

}  // namespace
