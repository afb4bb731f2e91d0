// Optimised palettes: median cut, popularity and an octree of the exact
// colours.  Channel sums are 64-bit: a large bright picture would wrap 32.
#include "raster/rbpalopt.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "raster/rbbitmap.h"
#include "raster/rbengine.h"
#include "raster/rbhooks.h"
#include "raster/rbpalette.h"

namespace {

// The histogram has 32 levels for each of three channels, so 32 x 32 x 32 = 32768 cells.
constexpr int kCells = 32768;
// A cell stops counting here, so one huge flat area weighs at most 65535 in the median cut and
// popularity methods, whatever the picture's size.
constexpr uint32_t kCountCap = 65535;

// The top five bits of each channel form the index, red highest. Red 255, green 128, blue 8 give
// 31 << 10 | 16 << 5 | 1 = 32257. The popularity method undoes this packing to recover the colour.
inline int CellOf(const uint8_t* bgr) { return (bgr[2] >> 3) << 10 | (bgr[1] >> 3) << 5 | (bgr[0] >> 3); }

// Reads every pixel into a cleared histogram.
void ReadHistogram(RasterPixelSource* source, uint32_t* hist) {
  // When the seek refuses the source the histogram stays all zero, which the callers see as no
  // occupied cell and report as 0 colours.
  if (RasterPixelSourceSeek(source, 0, 0)) {
    for (int y = 0; y < source->height; ++y) {
      const uint8_t* row = RasterPixelSourceNextRow(source);
      if (!row) break;
      for (int x = 0; x < source->width; ++x, row += 3) {
        uint32_t& c = hist[CellOf(row)];
        if (c < kCountCap) ++c;
      }
    }
  }
  RasterPixelSourceFinish(source);
}

// The caller owns the block and releases it with RasterFreeBlock; null when the allocation fails.
uint32_t* NewHistogram() {
  auto* hist = static_cast<uint32_t*>(RasterAlloc(sizeof(uint32_t) * kCells));
  if (hist) std::memset(hist, 0, sizeof(uint32_t) * kCells);
  return hist;
}

// Takes red first but stores blue first, the byte order of palette entries.
inline void PutEntry(uint8_t* entries, int i, int red, int green, int blue) {
  entries[3 * i] = static_cast<uint8_t>(blue);
  entries[3 * i + 1] = static_cast<uint8_t>(green);
  entries[3 * i + 2] = static_cast<uint8_t>(red);
}

// Median cut boxes: cell ranges 0-31 per channel (red, green, blue).
struct ColourBox {
  // Sum of the histogram cells inside the box; the split keeps it exact, because it compares it
  // with running sums over the same cells.
  uint64_t count;
  // Both bounds are inclusive. They are not shrunk to the occupied cells, so a box may have empty
  // margins.
  uint8_t lo[3];
  uint8_t hi[3];
  uint8_t mean[3];
  // Cleared once the box proves to hold a single occupied cell, so that it is not chosen again.
  int splittable;
};

inline uint32_t HistAt(const uint32_t* hist, int r, int g, int b) { return hist[r << 10 | g << 5 | b]; }

template <typename Fn>
void ForEachCell(const ColourBox& box, Fn fn) {
  for (int r = box.lo[0]; r <= box.hi[0]; ++r)
    for (int g = box.lo[1]; g <= box.hi[1]; ++g)
      for (int b = box.lo[2]; b <= box.hi[2]; ++b) fn(r, g, b);
}

// Repeatedly cuts the splittable box with the most pixels until there are K boxes. boxes[0] must
// already cover the whole cube and carry the total count. Both parts of a cut hold at least one
// occupied cell, so K boxes are reached whenever at least K cells are occupied.
void MedianCutSplit(const uint32_t* hist, ColourBox* boxes, int K) {
  int count = 1;
  while (count < K) {
    int chosen = -1;
    for (int i = 0; i < count; ++i)
      if (boxes[i].splittable && (chosen < 0 || boxes[i].count > boxes[chosen].count)) chosen = i;
    if (chosen < 0) return;  // every box is one cell
    ColourBox& box = boxes[chosen];
    // Pixel counts of the box projected on each channel. They serve twice: to find the occupied
    // extent, and to find the cut position along the chosen axis.
    uint64_t proj[3][32] = {};
    ForEachCell(box, [&](int r, int g, int b) {
      uint32_t c = HistAt(hist, r, g, b);
      proj[0][r] += c;
      proj[1][g] += c;
      proj[2][b] += c;
    });
    int first[3], extent[3];
    for (int ch = 0; ch < 3; ++ch) {
      int f = -1, l = 31;
      for (int i = 0; i < 32; ++i)
        if (proj[ch][i]) {
          if (f < 0) f = i;
          l = i;
        }
      // A channel without any count gets first = last = 31 and so an extent of 0.
      if (f < 0) f = 31;
      first[ch] = f;
      extent[ch] = l - f;
    }
    if (extent[0] == 0 && extent[1] == 0 && extent[2] == 0) {
      box.splittable = 0;
      continue;
    }
    // Picks the channel with the widest occupied extent. Ties fall to the later channel: extents
    // 10, 10, 4 cut green, and 10, 10, 10 cut blue.
    int axis = extent[0] > extent[1] && extent[0] > extent[2] ? 0 : extent[1] > extent[2] ? 1 : 2;
    int i = first[axis];
    uint64_t running = proj[axis][i];
    // The cut goes after the first level at which the running count reaches half of the box.
    const uint64_t half = box.count / 2;
    while (running < half && i < 31) running += proj[axis][++i];
    // If the lower part took everything, its last level is given back so that the upper part is
    // not empty. With 10 pixels at level 3 and 90 at level 7, the sum passes 50 only at level 7
    // with all 100; stepping back leaves 10 in levels up to 6 and 90 from 7 on.
    if (running == box.count && i > first[axis]) running -= proj[axis][i--];
    // Copied before the box is narrowed, so the new box keeps the old upper bound; likewise its
    // count is taken before box.count is overwritten.
    ColourBox added = box;
    box.hi[axis] = static_cast<uint8_t>(i);
    added.lo[axis] = static_cast<uint8_t>(i + 1);
    added.count = box.count - running;
    box.count = running;
    boxes[count++] = added;
  }
}

// Gives each box the pixel-weighted mean of its cells, sorts the boxes by brightness and writes
// them out. All K boxes must be filled in.
void MedianCutColours(const uint32_t* hist, ColourBox* boxes, int K, uint8_t* entries) {
  for (int i = 0; i < K; ++i) {
    ColourBox& box = boxes[i];
    uint64_t sum[3] = {0, 0, 0}, total = 0;
    ForEachCell(box, [&](int r, int g, int b) {
      uint64_t c = HistAt(hist, r, g, b);
      sum[0] += c * r;
      sum[1] += c * g;
      sum[2] += c * b;
      total += c;
    });
    // Scales a mean level of 0-31 to 0-255 in one division, so precision is lost only once: a box
    // whose pixels all lie at level 16 gives 16 * 255 / 31 = 131, and level 31 gives 255.
    for (int ch = 0; ch < 3; ++ch)
      box.mean[ch] = total ? static_cast<uint8_t>(sum[ch] * 255 / (total * 31)) : 0;
  }
  // Weighted brightness, 30 parts red, 59 green and 11 blue; the exchange sort below puts the
  // brightest entry first.
  auto key = [](const ColourBox& b) { return 30 * b.mean[0] + 59 * b.mean[1] + 11 * b.mean[2]; };
  for (int a = 0; a + 1 < K; ++a)
    for (int b = a + 1; b < K; ++b)
      if (key(boxes[b]) > key(boxes[a])) std::swap(boxes[a], boxes[b]);
  for (int i = 0; i < K; ++i) PutEntry(entries, i, boxes[i].mean[0], boxes[i].mean[1], boxes[i].mean[2]);
}

// The octree of exact colours.
struct OctNode {
  uint8_t childIndex;  // bit 0 red, bit 1 green, bit 2 blue
  uint8_t level;
  uint8_t childMask;
  // FreeNode picks the counter to lower by this value, so it must be right when a node is
  // released.
  uint8_t kind;  // 1 interior, 2 leaf
  // Pixels that passed through the node, scaled by its level's shift; the reduction merges the
  // lightest leaves first.
  uint32_t weight;
  // Pixels held by this node itself, not by its descendants. An interior node holds some only
  // after children were merged into it, and then counts as a colour of its own.
  uint64_t count;
  uint64_t sum[3];  // red, green, blue
  OctNode* parent;
  OctNode* next;  // leaf list, or the free list
  OctNode* children[8];
};

// Nodes are carved out of blocks of 1024 and are not freed singly: a released node goes to the
// tree's free list, and the memory returns only with the whole tree.
struct OctBlock {
  OctBlock* previous;
  OctNode nodes[1024];
};

struct ColourOctree {
  OctNode* root;
  OctNode* leaves;
  int depth;
  // Nodes holding pixels, which is what the reduction brings down to the wanted number; it can
  // exceed the number of leaves.
  uint32_t colours;
  uint32_t interiorCount;
  uint32_t leafCount;
  // Per level, how far a run length is shifted left before it is added to a node's weight.
  int shift[9];
  uint32_t madePerLevel[9];
  OctBlock* blocks;
  OctNode* free;
  // Nodes handed out from the newest block; 1024 means the next request needs another block.
  uint32_t blockUsed;
  uint32_t maxColours;
};

// Takes a released node if there is one, else the next of the newest block. The caller sets the
// kind and raises the matching counter; null when no block can be allocated.
OctNode* NewNode(ColourOctree* tree) {
  OctNode* node = tree->free;
  if (node) {
    tree->free = node->next;
  } else {
    if (!tree->blocks || tree->blockUsed == 1024) {
      auto* block = static_cast<OctBlock*>(RasterAlloc(sizeof(OctBlock)));
      if (!block) return nullptr;
      block->previous = tree->blocks;
      tree->blocks = block;
      tree->blockUsed = 0;
    }
    node = &tree->blocks->nodes[tree->blockUsed++];
  }
  // A recycled node still holds its old counts and links, so it is cleared on every path.
  std::memset(node, 0, sizeof *node);
  return node;
}

// Overwrites the node's next link, so the caller must have unhooked it from the leaf list first.
void FreeNode(ColourOctree* tree, OctNode* node) {
  if (node->kind == 1)
    --tree->interiorCount;
  else
    --tree->leafCount;
  node->next = tree->free;
  tree->free = node;
}

void OctreeFree(ColourOctree* tree) {
  if (!tree) return;
  OctBlock* block = tree->blocks;
  while (block) {
    OctBlock* previous = block->previous;
    RasterFreeBlock(block);
    block = previous;
  }
  RasterFreeBlock(tree);
}

ColourOctree* OctreeCreate(uint32_t colours, int depth, uint64_t pixels) {
  auto* tree = static_cast<ColourOctree*>(RasterAlloc(sizeof(ColourOctree)));
  if (!tree) return nullptr;
  std::memset(tree, 0, sizeof *tree);
  if (depth > 8) depth = 8;
  // A depth below 2 asks for one derived from the number of colours, for example 5 for 256
  // colours.
  if (depth < 2)
    depth = colours <= 4 ? 2 : colours <= 16 ? 3 : colours <= 64 ? 4 : colours <= 256 ? 5
            : colours <= 1024 ? 6 : 7;
  tree->depth = depth;
  tree->maxColours = colours;
  int bits = 0;
  for (uint64_t p = pixels; p; p >>= 1) ++bits;
  // Scales weights to fill 32 bits without passing them. 640 x 480 = 307200 pixels take 19 bits,
  // so n = 13: a pixel adds 1 << 5 = 32 at level 8 but 1 << 6 = 64 at level 7. Deeper nodes thus
  // weigh less and are merged earlier.
  const int n = 32 - bits;
  for (int l = 0; l < 9; ++l) tree->shift[l] = n - l < 0 ? 0 : n - l;
  tree->root = NewNode(tree);
  if (!tree->root) {
    OctreeFree(tree);
    return nullptr;
  }
  tree->root->kind = 1;
  // Above the highest threshold the reduction can use (0xFFFFFFFE), so the root is not merged away
  // even when it becomes a leaf. That matters because its parent is itself.
  tree->root->weight = 0xFFFFFFFFu;
  tree->root->parent = tree->root;
  tree->interiorCount = 1;
  tree->madePerLevel[0] = 1;
  return tree;
}

// Pruning during insertion: no node stays at the deepest level.
void OctreePruneLevel(ColourOctree* tree) {
  // Relies on all leaves being at the deepest level. Of the children of one parent, the earlier
  // ones in the list are folded into the parent, and the last one takes over the gathered sums and
  // the parent's slot, so every leaf ends one level higher.
  OctNode** link = &tree->leaves;
  while (OctNode* leaf = *link) {
    OctNode* parent = leaf->parent;
    parent->childMask &= static_cast<uint8_t>(~(1u << leaf->childIndex));
    parent->children[leaf->childIndex] = nullptr;
    if (parent->childMask) {
      parent->count += leaf->count;
      for (int c = 0; c < 3; ++c) parent->sum[c] += leaf->sum[c];
      *link = leaf->next;
      // The link already points past the leaf, as FreeNode reuses its next field.
      FreeNode(tree, leaf);
      continue;
    }
    // The last child takes its parent's place.
    leaf->count += parent->count;
    for (int c = 0; c < 3; ++c) leaf->sum[c] += parent->sum[c];
    leaf->level = parent->level;
    leaf->childIndex = parent->childIndex;
    leaf->weight = parent->weight;
    OctNode* grand = parent->parent;
    leaf->parent = grand;
    grand->children[leaf->childIndex] = leaf;
    // The parent is still marked as interior here, so the interior counter goes down and the leaf
    // counter stays.
    FreeNode(tree, parent);
    link = &leaf->next;
  }
}

// Adds every pixel to the tree, creating the path to its leaf as needed. Returns 0 only when a
// node cannot be allocated; the tree is then incomplete but can still be freed. A source without
// pixels leaves just the root and returns 1.
int OctreeInsertPixels(ColourOctree* tree, RasterPixelSource* source) {
  int ok = 1;
  if (RasterPixelSourceSeek(source, 0, 0)) {
    for (int y = 0; y < source->height && ok; ++y) {
      const uint8_t* row = RasterPixelSourceNextRow(source);
      if (!row) break;
      for (int x = 0; x < source->width;) {
        const uint8_t* px = row + 3 * static_cast<size_t>(x);
        // Equal neighbours are gathered into one run, so a flat stretch costs a single descent.
        uint32_t run = 1;
        while (x + static_cast<int>(run) < source->width &&
               std::memcmp(px + 3 * static_cast<size_t>(run), px, 3) == 0)
          ++run;
        x += static_cast<int>(run);
        // Checked before each descent, to bound the memory of pictures with many colours. The
        // depth must be above 1 because pruning puts a leaf in its parent's place, which the root
        // cannot give up.
        if (tree->interiorCount + tree->leafCount > 65535 && tree->depth > 1) {
          OctreePruneLevel(tree);
          // Lowered together with the pruning, so that new leaves are made at the level where the
          // remaining ones now are.
          --tree->depth;
        }
        const int red = px[2], green = px[1], blue = px[0];
        OctNode* node = tree->root;
        for (int k = 1; k <= tree->depth; ++k) {
          const int bit = 8 - k;
          // One bit of each channel per level, highest first. Red 200, green 100, blue 50 give
          // child 1 at level 1 (only red has bit 7) and child 3 at level 2 (red and green have bit
          // 6).
          int index = ((red >> bit) & 1) | (((green >> bit) & 1) << 1) | (((blue >> bit) & 1) << 2);
          OctNode* child = node->children[index];
          if (!child) {
            child = NewNode(tree);
            if (!child) {
              ok = 0;
              break;
            }
            child->childIndex = static_cast<uint8_t>(index);
            child->level = static_cast<uint8_t>(k);
            child->parent = node;
            if (k == tree->depth) {
              child->kind = 2;
              child->next = tree->leaves;
              tree->leaves = child;
              ++tree->leafCount;
            } else {
              child->kind = 1;
              ++tree->interiorCount;
            }
            node->children[index] = child;
            node->childMask |= static_cast<uint8_t>(1u << index);
            ++tree->madePerLevel[k];
          }
          child->weight += run << tree->shift[k];
          node = child;
        }
        if (!ok) break;
        // The descent ended at a leaf, which alone receives the count and the full 8-bit sums; the
        // nodes above it got only weight.
        node->count += run;
        node->sum[0] += static_cast<uint64_t>(run) * red;
        node->sum[1] += static_cast<uint64_t>(run) * green;
        node->sum[2] += static_cast<uint64_t>(run) * blue;
      }
    }
  }
  RasterPixelSourceFinish(source);
  return ok;
}

// Folds light leaves into their parents, pass by pass under a rising weight threshold, until at
// most K nodes hold pixels. Each pass also finds the smallest weight left above the threshold,
// which becomes the next one, so no pass is spent on a value that no leaf has.
void OctreeReduce(ColourOctree* tree, uint32_t K) {
  tree->colours = tree->leafCount;
  uint32_t nextThreshold = 1;
  while (tree->colours > K) {
    uint32_t excess = tree->colours - K;
    const uint32_t lower = nextThreshold;
    nextThreshold = 0xFFFFFFFEu;
    bool changed = false;
    OctNode** link = &tree->leaves;
    while (OctNode* leaf = *link) {
      if (leaf->weight > lower) {
        if (leaf->weight < nextThreshold) nextThreshold = leaf->weight;
        link = &leaf->next;
        continue;
      }
      // The wanted number is reached in the middle of a pass; the remaining light leaves keep
      // their colours.
      if (excess == 0) break;
      OctNode* parent = leaf->parent;
      parent->childMask &= static_cast<uint8_t>(~(1u << leaf->childIndex));
      parent->children[leaf->childIndex] = nullptr;
      // Merging into an empty parent only moves a colour up; the number falls when the parent
      // already held one. Of three leaves under an empty parent, the first merge changes nothing
      // and the next two remove one colour each.
      if (parent->count) {
        --tree->colours;
        --excess;
      }
      parent->count += leaf->count;
      for (int c = 0; c < 3; ++c) parent->sum[c] += leaf->sum[c];
      *link = leaf->next;
      FreeNode(tree, leaf);
      changed = true;
      if (parent->childMask == 0) {
        // The parent becomes a leaf here, not examined again in this pass.
        parent->kind = 2;
        --tree->interiorCount;
        ++tree->leafCount;
        parent->next = *link;
        *link = parent;
        link = &parent->next;
        // The new leaf is skipped in this pass, so its weight has to be offered for the next
        // threshold here.
        if (parent->weight < nextThreshold) nextThreshold = parent->weight;
      }
    }
    // Stops when nothing was merged and the threshold cannot rise, which would otherwise loop for
    // ever.
    if (!changed && nextThreshold <= lower) break;
  }
}

// Walks children before their parent and writes the rounded mean of each node that holds pixels,
// interior nodes included. Returns the new entry count, which does not pass `room`.
int OctreeCollectNode(const OctNode* node, uint8_t* entries, int n, int room) {
  for (int i = 0; i < 8; ++i)
    if ((node->childMask >> i) & 1 && node->children[i])
      n = OctreeCollectNode(node->children[i], entries, n, room);
  if (node->count && n < room) {
    uint64_t c = node->count;
    PutEntry(entries, n++, static_cast<int>((node->sum[0] + c / 2) / c),
             static_cast<int>((node->sum[1] + c / 2) / c),
             static_cast<int>((node->sum[2] + c / 2) / c));
  }
  return n;
}

}  // namespace

// A null bitmap gives an empty source with a null cursor, which the seek then refuses. The source
// borrows the bitmap, which must outlive the reading.
void RasterPixelSourceInit(RasterPixelSource* source, const RasterBitmap* bitmap) {
  source->width = bitmap ? bitmap->width : 0;
  source->height = bitmap ? bitmap->height : 0;
  source->stride = bitmap ? static_cast<int32_t>(bitmap->stride) : 0;
  source->bitmap = bitmap;
  source->cursor = bitmap ? bitmap->bits : nullptr;
}

int RasterPixelSourceSeek(RasterPixelSource* source, int x, int y) {
  if (!source->bitmap || source->bitmap->type != RASTER_RGB || !source->cursor) return 0;
  // Relative to the present cursor, not to row 0: a source that was read needs a new init before
  // it is read again.
  source->cursor += static_cast<ptrdiff_t>(y) * source->stride + 3 * static_cast<ptrdiff_t>(x);
  return 1;
}

const uint8_t* RasterPixelSourceNextRow(RasterPixelSource* source) {
  const uint8_t* row = source->cursor;
  if (row) source->cursor += source->stride;
  return row;
}

int RasterPixelSourceFinish(RasterPixelSource*) { return 1; }

int RasterMedianCutPalette(RasterPixelSource* source, uint8_t* entries, int K) {
  if (K < 1 || K > 256) return 0;
  uint32_t* hist = NewHistogram();
  if (!hist) return 0;
  ReadHistogram(source, hist);
  int n = 0;
  uint64_t total = 0;
  for (int i = 0; i < kCells; ++i)
    if (hist[i]) {
      ++n;
      total += hist[i];
    }
  // No more boxes than occupied cells, since a box cannot be cut below one cell; a surplus box
  // would stay zeroed and come out as a black entry.
  if (n < K) K = n;
  int result = 0;
  if (K > 0) {
    auto* boxes = static_cast<ColourBox*>(RasterAlloc(sizeof(ColourBox) * static_cast<size_t>(K)));
    if (boxes) {
      std::memset(boxes, 0, sizeof(ColourBox) * static_cast<size_t>(K));
      boxes[0].count = total;
      for (int ch = 0; ch < 3; ++ch) boxes[0].hi[ch] = 31;
      boxes[0].splittable = 1;
      MedianCutSplit(hist, boxes, K);
      MedianCutColours(hist, boxes, K, entries);
      RasterFreeBlock(boxes);
      result = K;
    }
  }
  RasterFreeBlock(hist);
  return result;
}

int RasterPopularityPalette(RasterPixelSource* source, uint8_t* entries, int K) {
  if (K < 1 || K > 256) return 0;
  uint32_t* hist = NewHistogram();
  uint32_t* sorted = static_cast<uint32_t*>(RasterAlloc(sizeof(uint32_t) * kCells));
  int result = 0;
  if (hist && sorted) {
    ReadHistogram(source, hist);
    int n = 0;
    for (int i = 0; i < kCells; ++i) n += hist[i] != 0;
    const int k = K < n ? K : n;
    if (k > 0) {
      // The selection reorders its input, and the cell positions in `hist` are still needed to
      // recover the colours.
      std::memcpy(sorted, hist, sizeof(uint32_t) * kCells);
      std::nth_element(sorted, sorted + (k - 1), sorted + kCells, std::greater<uint32_t>());
      // The k-th largest count, not zero because k is at most the number of occupied cells. With 3
      // occupied cells and K = 16, k is 3 and the threshold is the smallest of their counts, so
      // all three are written, in cell order rather than by count.
      const uint32_t threshold = sorted[k - 1];
      int written = 0;
      for (int i = 0; i < kCells && written < K; ++i)
        if (hist[i] >= threshold && hist[i])
          PutEntry(entries, written++, ((i >> 10) & 31) * 255 / 31, ((i >> 5) & 31) * 255 / 31,
                   (i & 31) * 255 / 31);
      result = k;
    }
  }
  RasterFreeBlock(sorted);
  RasterFreeBlock(hist);
  return result;
}

int RasterOctreePalette(RasterPixelSource* source, uint8_t* entries, int K) {
  if (K < 1 || K > 256) return 0;
  // Starts at the full depth of 8, one level per channel bit, so colours stay exact unless the
  // node limit forces pruning. Negative sizes count as 0 rather than wrapping to huge unsigned
  // values.
  ColourOctree* tree = OctreeCreate(static_cast<uint32_t>(K), 8,
                                    static_cast<uint64_t>(source->width > 0 ? source->width : 0) *
                                        static_cast<uint64_t>(source->height > 0 ? source->height : 0));
  if (!tree) return 0;
  int n = 0;
  if (OctreeInsertPixels(tree, source)) {
    OctreeReduce(tree, static_cast<uint32_t>(K));
    n = OctreeCollectNode(tree->root, entries, 0, K);
    // The tree was walked from the dark children to the bright ones, so reversing the entries puts
    // the bright end first.
    for (int a = 0, b = n - 1; a < b; ++a, --b)
      for (int c = 0; c < 3; ++c) std::swap(entries[3 * a + c], entries[3 * b + c]);
  }
  OctreeFree(tree);
  return n;
}

int RasterCopyFixedEntries(uint8_t* entries, int n, int kind) {
  if (n < 1) return n;
  // A count of 0 suits the built-in kinds, which ignore it; the kinds that need a count yield null
  // and thus 0 here.
  RasterPalette* palette = RasterCreatePalette(kind, 0);
  if (!palette) return 0;
  int count = palette->count < n ? palette->count : n;
  std::memcpy(entries, RasterPaletteEntries(palette), 3 * static_cast<size_t>(count));
  RasterFreePalette(palette);
  return count;
}

RasterPalette* RasterBuildOptimisedPalette(RasterPixelSource* source, int method, int count) {
  if (!source || count < 1 || count > 256) return nullptr;
  RasterPalette* palette = RasterCreatePalette(RASTER_PAL_COLOUR, count);
  if (!palette) return nullptr;
  // The methods write straight into the new palette, whose block has room for the at most 256
  // entries asked for.
  uint8_t* entries = RasterPaletteEntries(palette);
  int k = 0;
  switch (method) {
    case RASTER_PALETTE_MEDIAN_CUT: k = RasterMedianCutPalette(source, entries, count); break;
    case RASTER_PALETTE_OCTREE: k = RasterOctreePalette(source, entries, count); break;
    case RASTER_PALETTE_POPULARITY: k = RasterPopularityPalette(source, entries, count); break;
    // An unknown method leaves k at 0 and so ends in null.
    default: break;
  }
  if (k <= 0) {
    RasterFreePalette(palette);
    return nullptr;
  }
  // With 256 wanted and 10 found, 246 are asked for, the fixed palette gives its 236, and the last
  // 10 come from the start of the grey ramp.
  if (k < count) {
    int copied = RasterCopyFixedEntries(entries + 3 * k, count - k, RASTER_PAL_FIXED236);
    if (copied > 0) k += copied;
    if (k < count) RasterCopyFixedEntries(entries + 3 * k, count - k, RASTER_PAL_GREY_RAMP);
  }
  return palette;
}

RasterPalette* RasterMakePaletteForBitmap(const RasterBitmap* bitmap, int method, int count) {
  if (!bitmap || count < 1 || count > 256) return nullptr;
  switch (bitmap->type) {
    case RASTER_GREY:
    // The requested count plays no part for these types, nor for paletted bitmaps.
    case RASTER_MONO: return RasterCreatePalette(RASTER_PAL_GREY_RAMP, 256);
    case RASTER_PALETTED: return RasterCopyPalette(bitmap->palette);
    case RASTER_CMYK: {
      if (!bitmap->bits) return nullptr;
      RasterBitmap* rgb = RasterCreateBitmap(RASTER_RGB, bitmap->width, bitmap->height,
                                             bitmap->xResolution, bitmap->yResolution);
      if (!rgb) return nullptr;
      RasterPalette* palette = nullptr;
      bool ok = true;
      // Converted one row at a time because the two bitmaps have their own strides; a failed row
      // ends the loop and leaves the result null.
      for (int y = 0; y < bitmap->height && ok; ++y)
        ok = RasterHookCmykToRgbRows(nullptr, rgb->bits + static_cast<size_t>(y) * rgb->stride,
                                     bitmap->bits + static_cast<size_t>(y) * bitmap->stride,
                                     bitmap->width, 1) != 0;
      if (ok) {
        RasterPixelSource source;
        RasterPixelSourceInit(&source, rgb);
        palette = RasterBuildOptimisedPalette(&source, method, count);
      }
      // Freed only after the palette is built, as the source reads directly from this temporary
      // bitmap.
      RasterFreeBitmap(rgb);
      return palette;
    }
    // Types that are not RGB also arrive here; the seek refuses them, no colour is found and the
    // result is null.
    default: {
      RasterPixelSource source;
      RasterPixelSourceInit(&source, bitmap);
      return RasterBuildOptimisedPalette(&source, method, count);
    }
  }
}
