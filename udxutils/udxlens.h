// Lenses: objects whose shape shows what lies below them changed (colours
// changed, magnified, distorted, reduced to outlines).  The lens record a
// style points at, the effects a recorded lens area carries, the recorded
// areas and their list, and the filter that draws one area.
//
// Lenses are drawn in two passes.  While recording, the path recorder
// notes each lens object as a path item and draws nothing; the list's
// overlaps are then resolved (the part of an earlier lens seen through a
// later one becomes an item of the later lens) and a path-list filter
// takes the list.  In the drawing pass a lens object is drawn through one
// item clip filter per item: the area is cleared to the lens's paper, the
// client redraws what lies below through the effect filters inside the
// area, and the lens outline comes last.
#pragma once

#include <cstdint>
#include <vector>

#include "color/clrmodel.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxlensfx.h"

struct ColourEffectList;

enum { UDX_LENS_COLOUR = 1, UDX_LENS_MAGNIFY = 2, UDX_LENS_FISHEYE = 3, UDX_LENS_WIREFRAME = 4 };

// The lens a style's third word points at.
struct UdxLens {
  uint8_t kind;        // UDX_LENS_*; other kinds have no effect
  int32_t identifier;  // names the lens object (the key of its items)
  // Colour effect: effect kind, strength and the two colours.
  uint8_t effectKind;
  int16_t strength;
  ColourRecord firstColour;
  ColourRecord secondColour;
  int16_t factor;  // magnify, in tenths
  int16_t rate;    // fish-eye, percent
  UdxWireframeParams wireframe;
  // With the flag set the lens shows what lies at the viewpoint rather
  // than what lies below its centre.
  int32_t viewpoint;
  int32_t viewX, viewY;
};

// One effect of a lens area.
class UdxLensEffect {
 public:
  enum { BASE = 0, TRANSFORM = 1, TINT = 2, WIREFRAME = 3, FISHEYE = 4 };
  UdxLensEffect(int32_t kind, int32_t key) : kind_(kind), key_(key) {}
  virtual ~UdxLensEffect() = default;
  UdxLensEffect(const UdxLensEffect&) = delete;
  UdxLensEffect& operator=(const UdxLensEffect&) = delete;

  int32_t Kind() const { return kind_; }
  int32_t Key() const { return key_; }

  // A new effect of the same kind and data; null for the base or when
  // memory runs out.
  virtual UdxLensEffect* Clone() const { return nullptr; }
  virtual int32_t IsTransform() const { return 0; }
  virtual int32_t IsDistortion() const { return 0; }
  // Non-zero when this effect absorbed the other (the caller then
  // destroys the other).
  virtual int32_t Merge(const UdxLensEffect* other) { return 0; }
  // Non-zero when the colour was changed.
  virtual int32_t ApplyToColour(int32_t* red, int32_t* green, int32_t* blue) { return 0; }
  // Moves or distorts the path in place (the arrays may grow).
  virtual void TransformPoints(std::vector<POINT>* points, std::vector<BYTE>* types) {}
  // Non-zero when it inserted its filter right behind the device.
  virtual int32_t InsertFilter(UdxDevice* device) { return 0; }
  // Non-zero when the effect moved the rectangle.
  virtual int32_t TransformBounds(RECT* rect) { return 0; }

 private:
  int32_t kind_;
  int32_t key_;
};

class UdxTransformEffect : public UdxLensEffect {
 public:
  UdxTransformEffect(const XfMatrix& matrix, int32_t key) : UdxLensEffect(TRANSFORM, key), matrix_(matrix) {}
  const XfMatrix& Matrix() const { return matrix_; }
  UdxLensEffect* Clone() const override;
  int32_t IsTransform() const override { return 1; }
  void TransformPoints(std::vector<POINT>* points, std::vector<BYTE>* types) override;
  int32_t InsertFilter(UdxDevice* device) override;
  int32_t TransformBounds(RECT* rect) override;

 private:
  XfMatrix matrix_;
};

class UdxTintEffect : public UdxLensEffect {
 public:
  // Takes the list over.
  UdxTintEffect(ColourEffectList* effects, int32_t key) : UdxLensEffect(TINT, key), effects_(effects) {}
  ~UdxTintEffect() override;
  const ColourEffectList* Effects() const { return effects_; }
  UdxLensEffect* Clone() const override;
  // Another tint's effects are appended to this one's.
  int32_t Merge(const UdxLensEffect* other) override;
  int32_t ApplyToColour(int32_t* red, int32_t* green, int32_t* blue) override;
  int32_t InsertFilter(UdxDevice* device) override;

 private:
  ColourEffectList* effects_;
};

class UdxWireframeEffect : public UdxLensEffect {
 public:
  UdxWireframeEffect(const UdxWireframeParams& data, int32_t key) : UdxLensEffect(WIREFRAME, key), data_(data) {}
  UdxLensEffect* Clone() const override;
  // The paper below a wireframe lens is white.
  int32_t ApplyToColour(int32_t* red, int32_t* green, int32_t* blue) override;
  int32_t InsertFilter(UdxDevice* device) override;

 private:
  UdxWireframeParams data_;
};

class UdxFishEyeEffect : public UdxLensEffect {
 public:
  UdxFishEyeEffect(const UdxFishEyeParams& lens, int32_t key) : UdxLensEffect(FISHEYE, key), lens_(lens) {}
  const UdxFishEyeParams& Params() const { return lens_; }
  UdxLensEffect* Clone() const override;
  int32_t IsTransform() const override { return 1; }
  int32_t IsDistortion() const override { return 1; }
  // Cut at the circle, lines turned into curves, distorted.
  void TransformPoints(std::vector<POINT>* points, std::vector<BYTE>* types) override;
  int32_t InsertFilter(UdxDevice* device) override;
  // The box is left as it is (answers 1).
  int32_t TransformBounds(RECT* rect) override { return 1; }

 private:
  UdxFishEyeParams lens_;
};

// The effects of one lens area, in order; owns them.
class UdxLensEffectList {
 public:
  UdxLensEffectList() = default;
  ~UdxLensEffectList() { Clear(); }
  UdxLensEffectList(const UdxLensEffectList&) = delete;
  UdxLensEffectList& operator=(const UdxLensEffectList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(effects_.size()); }
  UdxLensEffect* At(int32_t index) const { return effects_[index]; }
  int32_t HasTransform() const { return hasTransform_; }
  int32_t HasDistortion() const { return hasDistortion_; }

  // Takes the effect over: the last effect may absorb it (it is then
  // destroyed), else it is appended.  Null is ignored.
  void AddEffect(UdxLensEffect* effect);
  // AddEffect of a clone of each of the other list's effects.
  void AppendClones(const UdxLensEffectList& other);
  // This list becomes clones of the other's effects (no merging), flags
  // copied.
  void CloneFrom(const UdxLensEffectList& other);
  void Clear();
  int32_t TransformBounds(RECT* rect) const;
  void TransformPoints(std::vector<POINT>* points, std::vector<BYTE>* types) const;
  int32_t ApplyToColour(int32_t* red, int32_t* green, int32_t* blue) const;
  // Each effect's filter behind the one before (the first effect's
  // filter nearest the device); non-zero when any was inserted.
  int32_t InsertFilters(UdxDevice* device) const;

 private:
  std::vector<UdxLensEffect*> effects_;
  int32_t hasTransform_ = 0;
  int32_t hasDistortion_ = 0;
};

// One recorded lens area.
class UdxPathItem {
 public:
  UdxPathItem() { UdxClipRegionInit(&region); }
  ~UdxPathItem() { UdxClipRegionFree(&region); }
  UdxPathItem(const UdxPathItem&) = delete;
  UdxPathItem& operator=(const UdxPathItem&) = delete;

  // An item of the lens: key and source key the lens identifier, a copy
  // of the region, the given bounds (or the region's), the lens's effects.
  // Null when memory runs out.
  static UdxPathItem* FromLens(const UdxStyle* style, const UdxClipRegion* region, int32_t key, const RECT* bounds,
                               int32_t container);
  // Key, flags, region, bounds and clones of the effects (not the
  // overlaps); null when memory runs out.
  UdxPathItem* Copy() const;
  // True when the other item's bounds, moved by this item's transform
  // effects, meet this item's bounds.
  bool BoundsMeet(const UdxPathItem* other) const;
  // The part of the other item seen through this one: its region moved
  // or distorted by this item's effects and cut to this item's region,
  // with this item's key, the other's source key and the other's effects
  // followed by this item's.  Null when nothing remains.
  UdxPathItem* SeenThrough(const UdxPathItem* other) const;
  // True when the region holds more than one span (spans start at nodes
  // flagged 0x02).
  bool IsMultiSpan() const;
  int32_t ApplyEffectsToColour(int32_t* red, int32_t* green, int32_t* blue) { return effects.ApplyToColour(red, green, blue); }
  int32_t InsertEffectFilters(UdxDevice* device) { return effects.InsertFilters(device); }

  int32_t key = 0;
  int32_t sourceKey = 0;
  UdxClipRegion region;
  RECT bounds{};
  int32_t container = 0;
  int32_t transform = 0;
  int32_t distortion = 0;
  UdxLensEffectList effects;
  std::vector<int32_t> overlaps;  // keys of earlier lenses this item overlaps
};

// What is left of one resolution of overlaps: items that may still be
// added and nodes that may still be seen through other lenses.
struct UdxOverlapBudget {
  size_t items;
  int64_t nodes;
  // False when the pair is not to be made: the seen item belongs to (or
  // came from) the lens it would be seen through, or the budget is spent.
  // Otherwise the seen region's nodes are taken from the budget.
  bool Take(const UdxPathItem* through, const UdxPathItem* seen);
};

// An ordered list of path items; the list owns them.
class UdxPathList {
 public:
  UdxPathList() = default;
  ~UdxPathList() { Clear(); }
  UdxPathList(const UdxPathList&) = delete;
  UdxPathList& operator=(const UdxPathList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  UdxPathItem* At(int32_t index) const { return items_[index]; }
  void Add(UdxPathItem* item) {
    if (item) items_.push_back(item);
  }
  // Appends an item made from the lens (left out when it cannot be made).
  void AddLensItem(const UdxStyle* style, const UdxClipRegion* region, int32_t key, const RECT* bounds,
                   int32_t container);
  void Clear();
  // A deep copy, or null when memory runs out.
  static UdxPathList* Copy(const UdxPathList* list);

  // Adds the parts of earlier lenses seen through later ones (and chains
  // of them) as items of the later lenses, each placed at the end of its
  // lens's run of items.
  void ResolveOverlaps();
  // Places the items (taken over) at the ends of the runs of their keys,
  // in their order; once the search reaches the last item the rest are
  // appended.
  void MergeByKey(std::vector<UdxPathItem*>* items);

  // Deletes the items at the head whose key differs from the key.
  void DropStale(int32_t key);
  // Moves every item of the key, in order, into the vector.
  void Take(int32_t key, std::vector<UdxPathItem*>* out);

 private:
  std::vector<UdxPathItem*> OverlapChains(const std::vector<UdxPathItem*>& set, int32_t depth,
                                          UdxOverlapBudget* budget);

  std::vector<UdxPathItem*> items_;
};

class UdxPathListFilter;

// Draws one recorded item of a lens object: inserts the item's effect
// filters behind itself, clips to the item, paints the lens's paper,
// asks the client to redraw what lies below (DrawFillContents with the
// lens identifier) and draws the lens outline last.
class UdxItemClipFilter : public UdxFilter {
 public:
  // Takes the item over; made by the path-list filter.
  UdxItemClipFilter(UdxDeviceHandle* owner, UdxDevice* next, UdxPathListFilter* list, UdxPathItem* item);
  // Deletes the item and the effect filters; the chain behind survives.
  ~UdxItemClipFilter() override;

  int32_t DrawClipped(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                      const RECT* bounds, RECT* extent);
  // A lens object met while a lens's interior is redrawn: its lens is
  // released and it goes on without lens and fill (on a copy of the
  // style; the caller's record is not changed).
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;

  UdxDevice* Remembered() const { return remembered_; }
  const UdxPathItem* Item() const { return item_; }

 private:
  void InsertEffects();
  void RemoveEffects();
  int32_t DrawInterior(uintptr_t lens);
  int32_t PushClip(int32_t count, const POINT* points, const BYTE* types);
  void PopClip();
  void PaintBackground();

  UdxPathItem* item_;
  UdxDevice* remembered_;
  int32_t nesting_ = 0;
};
