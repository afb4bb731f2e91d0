/*
 * Turns drawing calls into instructions in a chunked stream, with the writer putting them down and
 * the table set numbering the styles, procedures and images they refer to. A stack of sections
 * follows the nesting of pages, layers, groups, clips and transforms and gathers the box and
 * object counts that the end records need. Resources a call has added are written right after it,
 * behind a jump when they fall inside a page. The constructor writes a provisional header, and
 * Finish writes the remaining tables and the index and then patches that header, so it has to come
 * last.
 */
#include "bmx/bmxdevice.h"

#include <cstring>
#include <new>

#include "fontman/fmfaces.h"
#include "fontman/fmmatch.h"
#include "fontman/fmmlib.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "udxutils/udxextent.h"
#include "udxutils/udxhandle.h"

namespace {

// Inverted limits, with y up: Union with a real box returns that box, and BoxEmpty recognises the
// value.
constexpr RECT kEmptyBox = {0x7FFFFFFF, (LONG)0x80000000, (LONG)0x80000000, 0x7FFFFFFF};

// Kinds 91 (mapping mode) and 94 (global transform) just carry a matrix. The other kinds collect
// objects and bounds: 0 root, 9 page, 11 layer, 13 group, 17 procedure, 20 text stream, 88 clip.
bool IsStructural(int32_t kind) { return kind != 91 && kind != 94; }
// A box of zero width or height is not empty, so a horizontal or vertical line still adds to the
// bounds.
bool BoxEmpty(const RECT& b) { return b.left > b.right || b.bottom > b.top; }

RECT Union(const RECT& a, const RECT& b) {
  // An empty operand is passed over, because its extreme values would otherwise spread into the
  // result.
  if (BoxEmpty(b)) return a;
  if (BoxEmpty(a)) return b;
  return RECT{a.left < b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// The box of a clip region: kind 1 an x range, 2 a y range (the other
// direction open), 3 the rectangle, 4 the points of the path.
bool ClipBounds(const UdxClipRegion* r, RECT* box) {
  *box = kEmptyBox;
  // A region of kind none, or a path without points, succeeds with the empty box, which AddBounds
  // then ignores. An unknown kind fails.
  switch (r->kind) {
    case UDX_CLIP_NONE: return true;
    case UDX_CLIP_XRANGE: *box = RECT{r->low, 0x7FFFFFFF, r->high, (LONG)0x80000000}; return true;
    case UDX_CLIP_YRANGE: *box = RECT{(LONG)0x80000000, r->high, 0x7FFFFFFF, r->low}; return true;
    case UDX_CLIP_RECT: *box = RECT{r->left, r->top, r->right, r->bottom}; return true;
    case UDX_CLIP_PATH:
      if (r->count > 0 && r->points) XfBoundPoints(r->points, r->count, box);
      return true;
    default: return false;
  }
}

// A face's style word with its bit fields in reverse order, as the font
// chunk stores it.
uint32_t ReverseStyleFields(uint32_t s) {
  // The widest field has 18 bits, so the shift that makes the mask stays below 32.
  auto field = [&](int hi, int lo) { return (s >> lo) & ((1u << (hi - lo + 1)) - 1); };
  uint32_t out = 0;
  // The fields swap places but keep their own bit order. Their widths, 1 + 2 + 2 + 3 + 3 + 3 + 18,
  // fill the 32 bits. For example 0x80000000 becomes 1, 0x05000000 becomes 0xA0 and 1 becomes
  // 0x4000.
  out |= field(31, 31) << 0;
  out |= field(30, 29) << 1;
  out |= field(28, 27) << 3;
  out |= field(26, 24) << 5;
  out |= field(23, 21) << 8;
  out |= field(20, 18) << 11;
  out |= field(17, 0) << 14;
  return out;
}

// A device whose constructor gave up is still returned. Its valid_ flag stays false and its
// methods answer with an error.
UdxDevice* MakeBmxDevice(int32_t, UdxDeviceHandle* owner, void* params) {
  if (!params) return nullptr;
  return new (std::nothrow) UdxBmxDevice(owner, static_cast<const UdxBmxParams*>(params));
}

// Gives the caller the result of Finish, which the destructor has to discard. A device of another
// class counts as finished.
int32_t FinishBmxDevice(UdxDevice* device) {
  UdxBmxDevice* d = dynamic_cast<UdxBmxDevice*>(device);
  return d ? d->Finish() : UDX_OK;
}

}  // namespace

void BmxRegisterDevice() {
  UdxRegisterBackEnd(UDX_DEVICE_BMX, &MakeBmxDevice);
  UdxRegisterBackEndFinisher(UDX_DEVICE_BMX, &FinishBmxDevice);
}

// ---------------------------------------------------------------------------
// Construction and destruction

UdxBmxDevice::UdxBmxDevice(UdxDeviceHandle* owner, const UdxBmxParams* params)
    : UdxDriver(owner),
      sourceStack_(sizeof(BmxSourceEntry)),
      flagsStack_(sizeof(uint32_t)),
      sections_(sizeof(BmxSectionRecord)),
      transforms_(sizeof(XfMatrix)),
      mappings_(sizeof(BmxMappingRecord)) {
  // Each early return from here on leaves valid_ unset, so the destructor frees what was made but
  // does not call Finish.
  if (!params || !params->stream) return;
  if (params->options) options_ = *params->options;
  osTag_ = options_.osTag;
  // Only the Windows and Macintosh tags name a byte order: any other is
  // refused (the device is invalid).
  if (osTag_ != 0 && osTag_ != BMX_OS_WINDOWS && osTag_ != BMX_OS_MAC) return;
  // The two strings are copied and options_ is pointed at the copies, because FinishSteps uses
  // them long after the caller's own may be gone. An empty string counts as none.
  if (options_.comment && *options_.comment) {
    comment_ = options_.comment;
    hasComment_ = true;
  }
  if (options_.keywords && *options_.keywords) {
    keywords_ = options_.keywords;
    hasKeywords_ = true;
  }
  options_.comment = hasComment_ ? comment_.c_str() : nullptr;
  options_.keywords = hasKeywords_ ? keywords_.c_str() : nullptr;
  sections_.Configure(GrowArray::kStride, 8);
  transforms_.Configure(GrowArray::kStride, 8);
  mappings_.Configure(GrowArray::kStride, 8);
  if (params->player) player_ = *params->player;
  // The tables come before the writer, which is given their address together with those of player_
  // and options_. The device must therefore stay where it is in memory.
  tables_ = new (std::nothrow) BmxTableSet(0, 0);
  if (!tables_) return;
  if (options_.is32) writer_ = new (std::nothrow) BudiWriter32(params->stream, tables_, &player_, &options_);
  else writer_ = new (std::nothrow) BudiWriter16(params->stream, tables_, &player_, &options_);
  if (!writer_) return;
  extent_ = new (std::nothrow) UdxExtentDevice(nullptr);
  if (!extent_) return;
  // Kept in a member because FinishSteps has to close the outer chunk with the same number.
  formNumber_ = osTag_ == BMX_OS_MAC ? BMX_CK_FORM_BE : BMX_CK_FORM_LE;
  if (writer_->Stream().PushRiffChunk(formNumber_, nullptr) != UDX_OK) return;
  if (writer_->Stream().PushChunk(BMX_CK_CONT, nullptr) != UDX_OK) return;
  // The header goes out with provisional contents. patch_ remembers its place for PatchHeader,
  // since the index offset, the box and the object count are known only at the end.
  if (writer_->WriteHeader(osTag_, options_.headerValue, &patch_) != UDX_OK) return;
  if (writer_->Stream().PopChunk(BMX_CK_CONT) != UDX_OK) return;
  // The root section, kind 0, stays at the bottom of the stack until FinishSteps pops it, and it
  // ends up with the totals of the whole drawing.
  if (PushSection(0, 0, patch_ + 4) != UDX_OK) return;
  if (writer_->WriteColourProfile(&ccmm_) != UDX_OK) return;
  const RECT& e = options_.extent;
  // The four sides are or-ed together, so an extent of all zeros means that none was given and no
  // extent chunk is written.
  if ((e.left | e.top | e.right | e.bottom) != 0 && writer_->WriteExtent(&e, &xtnt_) != UDX_OK) return;
  valid_ = true;
}

UdxBmxDevice::~UdxBmxDevice() {
  // This does nothing more after an explicit Finish, which keeps its first result.
  if (valid_) Finish();
  // The writer reports its statistics with the tables still there.
  delete writer_;
  delete tables_;
  delete extent_;
}

// The old player is copied out before the new one is stored, so one record can be passed for both
// without losing it. A null player makes this a plain query.
int32_t UdxBmxDevice::SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) {
  if (oldPlayer) *oldPlayer = player_;
  if (player) player_ = *player;
  return 1;
}

// ---------------------------------------------------------------------------
// Sections

int32_t UdxBmxDevice::PushSection(int32_t kind, int32_t value, int32_t offset, const XfMatrix* matrix) {
  // Zeroing the record starts its object and child counts at 0.
  BmxSectionRecord r{};
  r.kind = kind;
  r.value = value;
  r.box = kEmptyBox;
  r.offset = offset;
  // The matrix matters for kinds 91 and 94, whose callers pass one. The rest get the identity.
  if (matrix) r.matrix = *matrix;
  else XfSetIdentity(&r.matrix);
  return sections_.Push(&r) ? UDX_OK : UDX_E_WRITE;
}

// Finds the innermost section that keeps counts, stepping over transforms, so an object drawn
// under a mapping mode is counted in the layer or group around it. Returns null once the stack is
// empty.
BmxSectionRecord* UdxBmxDevice::Current() {
  for (int32_t d = 0; d < sections_.Count(); ++d) {
    auto* r = static_cast<BmxSectionRecord*>(sections_.FromTop(d));
    if (IsStructural(r->kind)) return r;
  }
  return nullptr;
}

void UdxBmxDevice::CountObject() {
  if (BmxSectionRecord* c = Current()) ++c->objects;
}

// Takes the box by value because it is changed on the way down the stack. It passes through each
// transform above the innermost counting section, is merged there and stops. Sections further out
// receive it when that section is popped with mergeBounds.
void UdxBmxDevice::AddBounds(RECT box) {
  if (BoxEmpty(box)) return;
  for (int32_t d = 0; d < sections_.Count(); ++d) {
    auto* r = static_cast<BmxSectionRecord*>(sections_.FromTop(d));
    if (!IsStructural(r->kind)) {
      // All four corners are transformed, since under a rotation two opposite corners would not
      // give the whole box.
      POINT p[4] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
      XfTransformPoints(p, &r->matrix, 4);
      RECT t;
      XfBoundPoints(p, 4, &t);
      // XfBoundPoints gives top < bottom in y-down terms: keep y up.
      box = RECT{t.left, t.top > t.bottom ? t.top : t.bottom, t.right, t.top > t.bottom ? t.bottom : t.top};
      continue;
    }
    r->box = Union(r->box, box);
    return;
  }
}

// Pops the innermost counting section and drops transforms left open above it. The parent gains
// one child in any case, but takes over the object count and the box just when asked. Callers
// check the popped kind to detect wrong nesting.
int32_t UdxBmxDevice::PopSection(bool mergeBounds, bool mergeCount, BmxSectionRecord* popped) {
  BmxSectionRecord r;
  for (;;) {
    if (!sections_.PopInto(&r)) return UDX_E_WRITE;
    if (IsStructural(r.kind)) break;
  }
  if (popped) *popped = r;
  BmxSectionRecord* c = Current();
  if (c) {
    ++c->children;
    if (mergeCount) c->objects += r.objects;
  }
  // The section is already off the stack, so its box passes through the transforms that lie
  // between it and its parent, and reaches the parent in the parent's units.
  if (mergeBounds) AddBounds(r.box);
  return UDX_OK;
}

// Removes the clip sections above the nearest section of the given kind, which itself stays for
// the caller to pop. With the stack 0, 9, 11, 91, 88 and kind 11, the 88 goes and 0, 9, 11, 91
// remain. With all set, the search runs to the bottom and the kind is not looked at.
int32_t UdxBmxDevice::CloseSectionsTo(int32_t kind, bool all, bool writeClipEnds) {
  std::vector<BmxSectionRecord> kept;
  while (sections_.Count() > 0) {
    auto* top = static_cast<BmxSectionRecord*>(sections_.FromTop(0));
    if (!all && top->kind == kind) break;
    BmxSectionRecord r;
    sections_.PopInto(&r);
    if (r.kind == 88) {
      // Each clip still open needs its own remove instruction, so that clips and removals balance
      // in the stream.
      if (writeClipEnds && writer_->WriteSimpleInstruction(BMX_REMOVE_LAST_CLIPPING_REGION) != UDX_OK)
        return UDX_E_WRITE;
      continue;
    }
    kept.push_back(r);
  }
  // The sections were collected from the top down, so pushing them in reverse restores their
  // order.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    if (!sections_.Push(&*it)) return UDX_E_WRITE;
  return UDX_OK;
}

void UdxBmxDevice::NoteStyle(const UdxStyle* style) {
  // flags_ ends up in the end record of the page or procedure being drawn.
  if (style && style->lens) flags_ |= 2;
}

// The top entry is already the product of the nested transforms, as AddGlobalTransform builds it.
// It is null when no transform is in force.
const XfMatrix* UdxBmxDevice::CurrentTransform() { return static_cast<const XfMatrix*>(transforms_.FromTop(0)); }

const BmxMappingRecord* UdxBmxDevice::CurrentMapping() {
  return static_cast<const BmxMappingRecord*>(mappings_.FromTop(0));
}

// ---------------------------------------------------------------------------
// Pages, layers, groups

int32_t UdxBmxDevice::EnsurePage() {
  // While a procedure or an image is being written, writing_ is set and output belongs to that
  // resource, so no page is opened for it.
  if (page_ || writing_) return UDX_OK;
  return OpenPage(true);
}

int32_t UdxBmxDevice::OpenPage(bool implicit) {
  if (page_ && EndPage() != UDX_OK) return UDX_E_WRITE;
  // The flags start afresh for the page. A mapping mode pushed before the page is noted again
  // here, because the reset would lose it.
  flags_ = implicit ? BMX_PAGE_IMPLICIT : 0;
  const BmxMappingRecord* mapping = CurrentMapping();
  if (mapping) flags_ |= BMX_PAGE_MAPPING;
  int32_t number = 0, offset = -1;
  if (writer_->WriteBeginPage(flags_, CurrentTransform(), mapping, &number, &offset) != UDX_OK) return UDX_E_WRITE;
  // The section keeps the page's offset, which EndPage hands back to WriteEndPage.
  if (PushSection(9, 0, tables_->pages.GetOffset(number)) != UDX_OK) return UDX_E_WRITE;
  page_ = number;
  // Counted after the push, so the begin instruction belongs to the page's own total.
  CountObject();
  return UDX_OK;
}

// With a page already open, this is the page of an embedded source and no second page is started.
// The current source is pushed again and nested_ goes up, so that the matching EndPage can undo
// it. Without a source on the stack the call fails.
int32_t UdxBmxDevice::BeginPage() {
  if (!valid_) return UDX_E_WRITE;
  if (!page_) return writing_ ? UDX_OK : OpenPage(false);
  auto* top = static_cast<BmxSourceEntry*>(sourceStack_.FromTop(0));
  if (!top) return UDX_E_NO_SOURCE;
  BmxSourceEntry copy = *top;
  if (!sourceStack_.Push(&copy)) return UDX_E_NO_SOURCE;
  // A source that BeginSource has just added becomes the current one here.
  sourceId_ = copy.id;
  ++nested_;
  return UDX_OK;
}

int32_t UdxBmxDevice::EndPage() {
  if (!valid_) return UDX_E_WRITE;
  if (!page_) return UDX_OK;
  // A nested page just drops the source entry that BeginPage pushed and makes the one below it
  // current again.
  if (nested_ > 0) {
    sourceStack_.Pop();
    auto* top = static_cast<BmxSourceEntry*>(sourceStack_.FromTop(0));
    sourceId_ = top ? top->id : 0;
    --nested_;
    return UDX_OK;
  }
  int32_t page = page_;
  // The steps sit in a lambda so that the cleanup after it runs however they end.
  int32_t result = [&]() -> int32_t {
    if (EndLayer() != UDX_OK) return UDX_E_WRITE;
    if (CloseSectionsTo(9, false, true) != UDX_OK) return UDX_E_WRITE;
    // The end instruction is counted before the pop, so it falls within the page's own total.
    CountObject();
    BmxSectionRecord r;
    if (PopSection(true, true, &r) != UDX_OK || r.kind != 9) return UDX_E_WRITE;
    if (writer_->WriteEndPage(r.offset, &r.box, flags_, r.children, r.objects) != UDX_OK) return UDX_E_WRITE;
    if (writer_->WriteReferenceList(BMX_TBL_PAGES, 0, page) != UDX_OK) return UDX_E_WRITE;
    // Layers are numbered from 1 within their page, and each has its own reference list.
    for (int32_t i = 1; i <= tables_->pages.GetSubCount(page); ++i)
      if (writer_->WriteReferenceList(BMX_TBL_ITEMS, page, i) != UDX_OK) return UDX_E_WRITE;
    // The page is over before the flush. Its resources now follow it in the stream, so they need
    // no jump, and they are not taken for part of the page.
    page_ = 0;
    return FlushResources(false);
  }();
  page_ = 0;
  tables_->ClearReferences(BMX_TBL_PAGES, 0, page);
  return result;
}

int32_t UdxBmxDevice::BeginLayer(const UdxLayerRecord* layer) {
  if (!valid_) return UDX_E_WRITE;
  // Layers of an embedded source are not written. Its objects go into whatever layer the outer
  // drawing has open.
  if (sourceId_) return UDX_OK;
  if (layer_ && EndLayer() != UDX_OK) return UDX_E_WRITE;
  if (EnsurePage() != UDX_OK) return UDX_E_WRITE;
  int32_t number = 0, offset = -1;
  if (writer_->WriteBeginLayer(page_, layer, CurrentTransform(), CurrentMapping(), &number, &offset) != UDX_OK)
    return UDX_E_WRITE;
  layer_ = number;
  // The section stores the group depth at the start of the layer, so that EndLayer knows which
  // groups were opened inside it.
  if (PushSection(11, groupDepth_, offset) != UDX_OK) return UDX_E_WRITE;
  BmxReference ref{BMX_REF_PROCEDURE, BMX_TBL_ITEMS, number};
  // Enters the layer in the page's reference list, which EndPage writes out.
  if (tables_->AddReferenceDefault(BMX_TBL_PAGES, page_, ref) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::EndLayer() {
  if (!valid_) return UDX_E_WRITE;
  if (sourceId_ || !layer_) return UDX_OK;
  BmxSectionRecord* layerSection = nullptr;
  for (int32_t d = 0; d < sections_.Count(); ++d) {
    auto* r = static_cast<BmxSectionRecord*>(sections_.FromTop(d));
    if (r->kind == 11) {
      layerSection = r;
      break;
    }
  }
  // If a layer began at depth 1 and two groups are open in it, groupDepth_ is 3 and the loop
  // closes two. Each EndGroup lowers the depth by one or fails, so the loop ends.
  int32_t depth = layerSection ? layerSection->value : 0;
  while (groupDepth_ > depth)
    if (EndGroup() != UDX_OK) return UDX_E_WRITE;
  if (CloseSectionsTo(11, false, true) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  BmxSectionRecord r;
  if (PopSection(true, true, &r) != UDX_OK || r.kind != 11) return UDX_E_WRITE;
  uint32_t flags = 0;
  // The layer is flagged when its list holds at least one run reference. The list is looked up by
  // layer_, so this comes before layer_ is cleared.
  if (BmxRefList* list = tables_->GetReferenceList(BMX_TBL_ITEMS, page_, layer_))
    for (const BmxReference& ref : *list)
      if (ref.kind == BMX_REF_RUN) flags = 2;
  layer_ = 0;
  return writer_->WriteEndLayer(r.offset, flags, r.objects) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

int32_t UdxBmxDevice::BeginGroup() {
  if (!valid_ || EnsurePage() != UDX_OK) return UDX_E_WRITE;
  int32_t offset = -1;
  if (writer_->WriteBeginGroup(&offset) != UDX_OK) return UDX_E_WRITE;
  ++groupDepth_;
  return PushSection(13, groupDepth_, offset);
}

int32_t UdxBmxDevice::EndGroup() {
  if (!valid_) return UDX_E_WRITE;
  // An end without an open group is accepted and writes nothing.
  if (groupDepth_ <= 0) return UDX_OK;
  if (CloseSectionsTo(13, false, true) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  BmxSectionRecord r;
  // A text stream still open inside the group would be popped here instead, and the kind check
  // turns that into an error.
  if (PopSection(true, true, &r) != UDX_OK || r.kind != 13) return UDX_E_WRITE;
  --groupDepth_;
  return writer_->WriteEndGroup(r.offset, &r.box, r.children, r.objects) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

// ---------------------------------------------------------------------------
// Drawing

#define PAGE()                                                        \
  do {                                                                \
    if (!valid_ || EnsurePage() != UDX_OK) return UDX_E_WRITE;         \
  } while (0)

// The other shape calls follow this pattern. The page must exist before the bounds and counts have
// a section to go to, and the flush comes last because writing the style can add procedures and
// images to the tables.
int32_t UdxBmxDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                               const RECT* bounds, RECT* extent) {
  PAGE();
  if (!bounds) return UDX_E_WRITE;
  RECT box = *bounds;
  // With an outline, the extent device measures the box including the stroke. If it fails, the
  // plain bounds serve. The writer is given the caller's bounds either way.
  if (style && style->outline && extent_->DrawPath(style, count, points, types, bounds, &box) != UDX_OK) box = *bounds;
  AddBounds(box);
  if (extent) *extent = box;
  NoteStyle(style);
  if (writer_->WritePolyCurve(style, count, points, types, bounds, sourceId_) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                    int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  PAGE();
  if (!bounds) return UDX_E_WRITE;
  RECT box = *bounds;
  if (style && style->outline &&
      extent_->DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, &box) != UDX_OK)
    box = *bounds;
  AddBounds(box);
  if (extent) *extent = box;
  NoteStyle(style);
  if (writer_->WriteRectangle(style, cx, cy, width, height, radius, rotation, bounds, sourceId_) != UDX_OK)
    return UDX_E_WRITE;
  CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                  int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                  const RECT* bounds, RECT* extent) {
  PAGE();
  if (!bounds) return UDX_E_WRITE;
  RECT box = *bounds;
  if (style && style->outline &&
      extent_->DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, &box) != UDX_OK)
    box = *bounds;
  AddBounds(box);
  if (extent) *extent = box;
  NoteStyle(style);
  if (writer_->WriteEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, sourceId_) !=
      UDX_OK)
    return UDX_E_WRITE;
  CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                 const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  PAGE();
  RECT box = kEmptyBox;
  // The box is that of the transformed image, or the untransformed rectangle if measuring fails.
  // Without a rectangle it stays empty, and AddBounds later ignores it.
  if (imageRect && extent_->BitmapExtent(0, 0, imageRect, transform, &box) != UDX_OK) box = *imageRect;
  if (writer_->WriteDrawImage(style, image, kind, imageRect, transform, crop, extra, imageRect ? &box : nullptr,
                              sourceId_) != UDX_OK)
    return UDX_E_WRITE;
  if (!crop) return UDX_E_WRITE;
  AddBounds(box);
  NoteStyle(style);
  CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::DrawChar(uint32_t code, const POINT* position) {
  // Codes are cut to 16 bits, so 0x10041 would be drawn as 0x0041.
  uint16_t c = (uint16_t)code;
  return DrawChars(1, &c, position);
}

// Takes neither style nor bounds, so there are no resources to flush and nothing is added to the
// box. BeginTextGroup is where the bounds of such text come in.
int32_t UdxBmxDevice::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  PAGE();
  if (writer_->WriteDrawChars(count, codes, positions) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                   int32_t angle, const XfMatrix* transform, const POINT* positions,
                                   const uint16_t* codes, int32_t count, const RECT* bounds) {
  PAGE();
  if (!bounds) return UDX_E_WRITE;
  // The caller's bounds are used as they are. Unlike in DrawPath, the outline is not measured.
  AddBounds(*bounds);
  NoteStyle(style);
  if (writer_->WriteSimpleWideText(style, face, styleWord, size, angle, transform, positions, codes, count, bounds,
                                   sourceId_) != UDX_OK)
    return UDX_E_WRITE;
  CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::BeginTextObject(int32_t* textObject) {
  PAGE();
  if (writer_->WriteBeginTextObject(textObject ? *textObject : 0) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::EndTextObject() {
  PAGE();
  if (writer_->WriteSimpleInstruction(BMX_END_TEXT_OBJECT) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  PAGE();
  if (!bounds) return UDX_E_WRITE;
  AddBounds(*bounds);
  NoteStyle(style);
  if (writer_->WriteBeginTextGroup(style, transform, bounds, sourceId_) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::EndTextGroup() {
  PAGE();
  if (writer_->WriteSimpleInstruction(BMX_END_TEXT_GROUP) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                   int32_t angle) {
  PAGE();
  NoteStyle(style);
  if (writer_->WriteSetCharStyle(style, face, styleWord, size, angle, sourceId_) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::BeginTextStream(int32_t kind) {
  // Text streams do not nest. textStream_ holds the offset of the open stream and is negative when
  // there is none.
  if (!valid_ || textStream_ >= 0) return UDX_E_WRITE;
  frames_ = paragraphs_ = 0;
  PAGE();
  int32_t offset = -1;
  if (writer_->WriteBeginTextStream(kind, &offset) != UDX_OK) return UDX_E_WRITE;
  textStream_ = offset;
  return PushSection(20, groupDepth_, offset);
}

int32_t UdxBmxDevice::EndTextStream() {
  if (!valid_) return UDX_E_WRITE;
  if (textStream_ < 0) return UDX_OK;
  CountObject();
  BmxSectionRecord r;
  int32_t offset = textStream_;
  // The state is reset before the steps that can fail, so a failed end does not leave the stream
  // open.
  textStream_ = -1;
  paragraphOpen_ = false;
  if (PopSection(false, true, &r) != UDX_OK || r.kind != 20) return UDX_E_WRITE;
  // A stream without bounds gets a zero box, which keeps the inverted limits of kEmptyBox out of
  // the file.
  RECT box = BoxEmpty(r.box) ? RECT{0, 0, 0, 0} : r.box;
  return writer_->WriteEndTextStream(offset, &box, frames_, paragraphs_, r.objects) == UDX_OK ? UDX_OK
                                                                                                : UDX_E_WRITE;
}

int32_t UdxBmxDevice::TextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform) {
  if (!valid_ || textStream_ < 0 || !frame) return UDX_E_WRITE;
  PAGE();
  if (writer_->WriteTextFrame(frame, x, y, transform) != UDX_OK) return UDX_E_WRITE;
  ++frames_;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::BeginParagraph(const UdxParagraph* paragraph) {
  if (!valid_ || textStream_ < 0 || paragraphOpen_ || !paragraph) return UDX_E_WRITE;
  PAGE();
  if (writer_->WriteBeginParagraph(paragraph, sourceId_) != UDX_OK) return UDX_E_WRITE;
  ++paragraphs_;
  paragraphOpen_ = true;
  // CharInfo passes this copy to the writer for the rest of the paragraph. The fill and outline
  // pointers are cleared because they belong to the caller and may not last that long.
  paragraph_ = *paragraph;
  paragraph_.fill = paragraph_.bulletFill = nullptr;
  paragraph_.outline = paragraph_.bulletOutline = nullptr;
  CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::EndParagraph() {
  if (!valid_ || !paragraphOpen_) return UDX_E_WRITE;
  PAGE();
  paragraphOpen_ = false;
  if (writer_->WriteSimpleInstruction(BMX_END_PARAGRAPH) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::CharInfo(const UdxCharInfoRecord* info) {
  if (!valid_ || !paragraphOpen_) return UDX_E_WRITE;
  PAGE();
  if (writer_->WriteCharInfo(info, &paragraph_, sourceId_) != UDX_OK) return UDX_E_WRITE;
  // A null record is still passed to the writer but is not counted as an object.
  if (info) CountObject();
  return FlushResources(true);
}

int32_t UdxBmxDevice::Characters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes) {
  if (!valid_ || !paragraphOpen_) return UDX_E_WRITE;
  PAGE();
  if (writer_->WriteCharacters(count, infoNumbers, codes) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// Clips, tints, transforms, mapping modes

int32_t UdxBmxDevice::AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) {
  PAGE();
  RECT box;
  // A missing region or an unknown kind is refused before anything reaches the stream.
  if (!region || !ClipBounds(region, &box)) return UDX_E_WRITE;
  if (writer_->WriteAddClippingRegion(region, mode, allowEmulation) != UDX_OK) return UDX_E_WRITE;
  // The clip's box goes to the section outside it. What is drawn afterwards collects in the new
  // section 88, whose own box is dropped at the end, because the clip's box already stands for it.
  AddBounds(box);
  CountObject();
  return PushSection(88, 0, -1);
}

int32_t UdxBmxDevice::RemoveLastClipRegion() {
  PAGE();
  if (writer_->WriteSimpleInstruction(BMX_REMOVE_LAST_CLIPPING_REGION) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  BmxSectionRecord r;
  // The object count passes to the section outside, but the box does not.
  if (PopSection(false, true, &r) != UDX_OK || r.kind != 88) return UDX_E_WRITE;
  return UDX_OK;
}

int32_t UdxBmxDevice::ClearClipping() {
  PAGE();
  if (writer_->WriteSimpleInstruction(BMX_CLEAR_CLIPPING) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  // One clear instruction ends all the clips in the stream, so their sections are removed through
  // the whole stack without a remove instruction for each.
  return CloseSectionsTo(0, true, false);
}

int32_t UdxBmxDevice::PushTint(const ColourEffect* tint) {
  // No page is opened for a tint. Before the first page it is counted in the root section.
  if (!valid_ || writer_->WritePushTint(tint) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::PopTint() {
  if (!valid_ || writer_->WriteSimpleInstruction(BMX_POP_TINT) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::PushMappingMode(const RECT* window, const POINT* corners) {
  if (!valid_ || !window || !corners) return UDX_E_WRITE;
  // The first corner gives left and top of the destination, the second right and bottom.
  BmxMappingRecord m{*window, RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y}};
  if (!mappings_.Push(&m)) return UDX_E_WRITE;
  flags_ |= BMX_PAGE_MAPPING;
  const RECT& s = m.source;
  const RECT& d = m.destination;
  XfMatrix x;
  XfSetIdentity(&x);
  // The lower left corner of the source is moved onto that of the destination, and the scaling
  // then leaves that corner fixed. With a source from 0 to 100 and a destination from 50 to 250 in
  // both directions, the scale is 2 and the point 10 moves to 60 and then to 70.
  XfTranslate(&x, d.left - s.left, d.bottom - s.bottom);
  // A source without width or height maps with scale 1 in that direction.
  double sx = s.right != s.left ? (double)(d.right - d.left) / (double)(s.right - s.left) : 1.0;
  double sy = s.top != s.bottom ? (double)(d.top - d.bottom) / (double)(s.top - s.bottom) : 1.0;
  XfScaleAbout(&x, sx, sy, d.left, d.bottom);
  // The section carries the matrix so that AddBounds turns boxes in source units into destination
  // units.
  if (PushSection(91, 0, -1, &x) != UDX_OK) return UDX_E_WRITE;
  if (writer_->WritePushMappingMode(&m.source, &m.destination) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::PopMappingMode() {
  if (!valid_) return UDX_E_WRITE;
  mappings_.Pop();
  // The flag stays while an outer mapping mode is still in force.
  if (mappings_.Count() == 0) flags_ &= ~(uint32_t)BMX_PAGE_MAPPING;
  auto* top = static_cast<BmxSectionRecord*>(sections_.FromTop(0));
  // The mode must be the innermost section. A clip added after it has to be removed first, or the
  // call fails.
  if (!top || top->kind != 91) return UDX_E_WRITE;
  sections_.Pop();
  if (writer_->WritePopMappingMode() != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::AddGlobalTransform(const XfMatrix* transform) {
  PAGE();
  if (!transform) return UDX_E_WRITE;
  XfMatrix m = *transform;
  if (const XfMatrix* top = CurrentTransform()) {
    // transforms_ keeps the accumulated matrix, which BeginLayer and OpenPage hand to the writer.
    m = *top;
    XfConcat(&m, transform);
  }
  if (!transforms_.Push(&m)) return UDX_E_WRITE;
  flags_ |= BMX_PAGE_GLOBAL_XF;
  // The section gets this transform alone, not the product, since AddBounds applies each section
  // on its way down. Two nested scales of 2 give 4 that way, where the product in the inner
  // section would give 8.
  if (PushSection(94, 0, -1, transform) != UDX_OK) return UDX_E_WRITE;
  if (writer_->WriteGlobalTransform(0, transform) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::RestoreLastGlobalTransform() {
  PAGE();
  if (writer_->WriteGlobalTransform(2, nullptr) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  transforms_.Pop();
  if (transforms_.Count() == 0) flags_ &= ~(uint32_t)BMX_PAGE_GLOBAL_XF;
  auto* top = static_cast<BmxSectionRecord*>(sections_.FromTop(0));
  // As with mapping modes, the transform must be the innermost section when it is restored.
  if (!top || top->kind != 94) return UDX_E_WRITE;
  sections_.Pop();
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// Comments, thumbnails, sources

int32_t UdxBmxDevice::Comment(const void* data, int32_t length) {
  if (!valid_ || writer_->WriteComment(data, length) != UDX_OK) return UDX_E_WRITE;
  CountObject();
  return UDX_OK;
}

int32_t UdxBmxDevice::SetThumbnail(const void* data, int32_t size) {
  if (!valid_) return UDX_E_WRITE;
  if (size <= 0 || !data || writing_) return UDX_E_THUMBNAIL;
  // With a page open the thumbnail is left out without an error, as its data can't go into the
  // middle of the page.
  if (page_) return UDX_OK;
  // One thumbnail is kept for a drawing. Its offset goes into the header at the end, and -1 means
  // there is none.
  if (thumbnail_ != -1) return UDX_E_THUMBNAIL;
  return writer_->WriteThumbnail(data, size, &thumbnail_) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

int32_t UdxBmxDevice::BeginSource(uintptr_t key, int32_t* index) {
  if (!valid_) return UDX_E_FAILED;
  BmxSourceEntry entry{0, 0, 0};
  bool found = false;
  // A key of 0 has no identity and gets a new entry at each call. Another key seen before gets its
  // earlier index and id back.
  if (key)
    for (const BmxSourceEntry& e : sources_)
      if (e.key == key) {
        entry = e;
        found = true;
        sourceId_ = e.id;
        break;
      }
  if (!found) {
    // Indexes start at 1 and follow the order of first use.
    entry = BmxSourceEntry{key, (int32_t)sources_.size() + 1, nextSourceId_++};
    try {
      if (sources_.size() == sources_.capacity()) sources_.reserve(sources_.size() + 8);
      sources_.push_back(entry);
    } catch (...) {
      // A failed allocation becomes an error code here, so no exception leaves the device.
      return UDX_E_FAILED;
    }
  }
  if (index) *index = entry.index;
  if (!sourceStack_.Push(&entry)) return UDX_E_FAILED;
  return writer_->WriteBeginEmbedded(entry.id) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

int32_t UdxBmxDevice::EndSource(int32_t index) {
  if (!valid_) return UDX_E_FAILED;
  BmxSourceEntry top;
  if (!sourceStack_.PopInto(&top)) return UDX_E_FAILED;
  // Sources must end in the reverse order of their start, each with the index that BeginSource
  // returned.
  if (top.index != index) return UDX_E_FAILED;
  auto* now = static_cast<BmxSourceEntry*>(sourceStack_.FromTop(0));
  sourceId_ = now ? now->id : 0;
  return writer_->WriteEndEmbedded() == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

// ---------------------------------------------------------------------------
// Resources

int32_t UdxBmxDevice::WriteProcedure(int32_t table, int32_t n) {
  BmxResourceEntry* e = tables_->procs.Entry(n);
  if (!e) return UDX_E_WRITE;
  // The key is read before the callback runs, because drawing can add entries to the same table.
  uintptr_t key = e->block2;
  // The procedure collects flags of its own, and those of the page or outer procedure come back
  // afterwards. A stack is needed because a procedure can lead to another while it is drawn.
  if (!flagsStack_.Push(&flags_)) return UDX_E_WRITE;
  flags_ = 0;
  int32_t saved = writing_;
  int32_t offset = -1;
  int32_t result = [&]() -> int32_t {
    if (writer_->WriteBeginProcedure((uintptr_t)n, &offset) != UDX_OK) return UDX_E_WRITE;
    // The offset marks the entry as written. It must be set before the drawing starts, since each
    // shape drawn flushes resources and would otherwise find this procedure again and recurse
    // without end.
    tables_->procs.SetEntryOffset(n, offset);
    if (PushSection(17, 0, offset) != UDX_OK) return UDX_E_WRITE;
    writing_ = table;
    // A procedure without a callback to draw it cannot be written.
    UdxProcedureProc proc = table == BMX_TBL_CONTENTS_PROCS ? player_.contents : player_.renderNested;
    // The callback draws the procedure's content through this same device, so its calls land in
    // section 17.
    int32_t drawn = proc ? proc(Owner(), key, player_.context) : 0;
    if (CloseSectionsTo(17, false, true) != UDX_OK) return UDX_E_WRITE;
    CountObject();
    BmxSectionRecord r;
    // Neither the box nor the object count reaches the page, because they describe the procedure
    // and go into its own end record.
    if (PopSection(false, false, &r) != UDX_OK || r.kind != 17) return UDX_E_WRITE;
    if (writer_->WriteEndProcedure(offset, flags_, &r.box, r.children, r.objects) != UDX_OK) return UDX_E_WRITE;
    if (writer_->WriteReferenceList(BMX_TBL_PROCS, 0, n) != UDX_OK) return UDX_E_WRITE;
    // A missing callback, or one that returns 0, is reported after the procedure has been closed
    // in the stream, so sections and chunks stay balanced.
    return proc && drawn ? UDX_OK : UDX_E_WRITE;
  }();
  // The earlier value is restored instead of 0, because this may have run inside another resource.
  writing_ = saved;
  flagsStack_.PopInto(&flags_);
  return result;
}

// With jump set, one jump is written ahead of the first procedure and patched after the last, so a
// reader passes over the whole block. If nothing is waiting, no jump is written.
int32_t UdxBmxDevice::FlushProcedures(int32_t table, bool jump) {
  int32_t jumpAt = -1;
  int32_t n = 0;
  while (tables_->procs.FindUnwrittenByKey(table, &n, nullptr)) {
    if (jump && jumpAt < 0 && writer_->WriteJumpAbsolute(&jumpAt) != UDX_OK) return UDX_E_WRITE;
    if (WriteProcedure(table, n) != UDX_OK) return UDX_E_WRITE;
  }
  if (jumpAt >= 0) return writer_->PatchJump(jumpAt) == UDX_OK ? UDX_OK : UDX_E_WRITE;
  return UDX_OK;
}

int32_t UdxBmxDevice::FlushImages(int32_t table, bool jump) {
  int32_t jumpAt = -1;
  for (;;) {
    int32_t n = 0;
    HmHandle block = 0;
    ImageObject* image = nullptr;
    int32_t kind = 0;
    // Both kinds of image share this loop. Bitmaps come as memory blocks, embedded images as an
    // object with its kind.
    bool more = table == BMX_TBL_BITMAPS ? tables_->bitmaps.NextUnwritten(&n, &block)
                                         : tables_->images.NextUnwritten(&n, nullptr, &image, &kind);
    if (!more) break;
    if (jump && jumpAt < 0 && writer_->WriteJumpAbsolute(&jumpAt) != UDX_OK) return UDX_E_WRITE;
    int32_t saved = writing_;
    writing_ = table;
    int32_t offset = -1;
    int32_t r = writer_->Stream().PushListChunk(BMX_CK_IMAG, &offset);
    if (r == UDX_OK) {
      if (table == BMX_TBL_BITMAPS) {
        // An entry without data still gets its chunk, holding an info record of zeros, so that its
        // number has an offset in the index.
        r = block ? writer_->WriteBitmap(block) : writer_->WriteInfoChunk(0, 0, 0, 0);
      } else if (kind == BMX_KIND_RI) {
        r = writer_->WriteDataBlock(image);
      } else {
        const BmxImageEntry* e = tables_->images.Entry(n);
        r = e && e->tmpRef ? writer_->WriteEmbeddedFile(e->tmpRef) : writer_->WriteInfoChunk(0, 0, 0, 0);
      }
    }
    if (r == UDX_OK) r = writer_->Stream().PopChunk(BMX_CK_IMAG);
    // Restored before the result is checked, so that a failure does not leave the device in the
    // writing state.
    writing_ = saved;
    if (r != UDX_OK) return UDX_E_WRITE;
    // The recorded offset marks the entry as written, which lets the loop move on.
    tables_->SetOffset(table, n, offset);
  }
  if (jumpAt >= 0) return writer_->PatchJump(jumpAt) == UDX_OK ? UDX_OK : UDX_E_WRITE;
  return UDX_OK;
}

int32_t UdxBmxDevice::FlushResources(bool jump) {
  // Procedures come first because drawing them can add bitmaps and embedded images, which the two
  // later calls then pick up.
  if (FlushProcedures(BMX_TBL_CONTENTS_PROCS, jump) != UDX_OK) return UDX_E_WRITE;
  if (FlushProcedures(BMX_TBL_PATTERN_PROCS, jump) != UDX_OK) return UDX_E_WRITE;
  if (FlushImages(BMX_TBL_BITMAPS, jump) != UDX_OK) return UDX_E_WRITE;
  return FlushImages(BMX_TBL_EMBEDDED, jump);
}

int32_t UdxBmxDevice::WriteLenses() {
  int32_t n = 0;
  HmHandle block = 0;
  while (tables_->procs.FindUnwrittenByKey(BMX_TBL_LENSES, &n, &block)) {
    int32_t offset = -1;
    BmxWriteStream& s = writer_->Stream();
    if (s.PushChunk(BMX_CK_PLNS, &offset) != UDX_OK) return UDX_E_WRITE;
    if (writer_->WriteLensEntry(block) != UDX_OK) return UDX_E_WRITE;
    if (writer_->WriteSimpleInstruction(BMX_END_SECTION) != UDX_OK) return UDX_E_WRITE;
    if (s.PopChunk(BMX_CK_PLNS) != UDX_OK) return UDX_E_WRITE;
    tables_->procs.SetEntryOffset(n, offset);
    BmxResourceEntry* e = tables_->procs.Entry(n);
    if (e && e->block) {
      // The block is no longer needed once it is in the stream. Clearing the handle guards against
      // a second release.
      HmFree(e->block);
      e->block = 0;
    }
  }
  return UDX_OK;
}

int32_t UdxBmxDevice::WriteArrows() {
  int32_t n = 0;
  HmHandle block = 0;
  // This first call is a probe, so a drawing without arrows gets no empty chunk. No offset has
  // been set yet, so the loop starts with the same entry.
  if (!tables_->arrows.NextUnwritten(&n, &block)) return UDX_OK;
  BmxWriteStream& s = writer_->Stream();
  if (s.PushChunk(BMX_CK_RARW, nullptr) != UDX_OK) return UDX_E_WRITE;
  while (tables_->arrows.NextUnwritten(&n, &block)) {
    int32_t at = writer_->Tell();
    if (writer_->WriteArrow(block) != UDX_OK) return UDX_E_WRITE;
    // The offset is that of the arrow itself inside the shared chunk, while a lens is recorded by
    // its own chunk.
    tables_->arrows.SetEntryOffset(n, at);
  }
  return s.PopChunk(BMX_CK_RARW);
}

int32_t UdxBmxDevice::WriteFonts() {
  int32_t n = 0, key = 0, value = 0;
  if (!tables_->fonts.NextUnwritten(&n, &key, &value)) return UDX_OK;
  BmxWriteStream& s = writer_->Stream();
  if (s.PushChunk(BMX_CK_RFNT, nullptr) != UDX_OK) return UDX_E_WRITE;
  while (tables_->fonts.NextUnwritten(&n, &key, &value)) {
    FaceInfo info{};
    char name[64] = "";
    // For a font entry the value is the face and the key its style. The name is cut to 31
    // characters, and an unknown face is written with an empty name.
    if (FmGetFaceInfo(value, &info)) std::snprintf(name, sizeof name, "%.31s", info.faceName);
    PanoseNumber panose{};
    FmMatchFace(value, (FM_STYLE)key, &panose);
    int32_t at = writer_->Tell();
    if (writer_->WriteFont(name, ReverseStyleFields((uint32_t)key), panose.digit) != UDX_OK) return UDX_E_WRITE;
    tables_->fonts.SetEntryOffset(n, at);
  }
  return s.PopChunk(BMX_CK_RFNT);
}

int32_t UdxBmxDevice::WriteIndex() {
  BmxWriteStream& s = writer_->Stream();
  if (s.PushListChunk(BMX_CK_INDX, nullptr) != UDX_OK) return UDX_E_WRITE;
  int32_t pages = tables_->GetCount(BMX_TBL_PAGES);
  std::vector<int32_t> layerIndexes((size_t)pages, -1);
  // The pages are walked from last to first, but each offset is stored under its page number, so
  // the list itself runs in page order.
  for (int32_t p = pages; p >= 1; --p)
    if (writer_->WriteLayerIndex(p, &layerIndexes[(size_t)(p - 1)]) != UDX_OK) return UDX_E_WRITE;
  for (int32_t& m : master_) m = 0;
  // A value of -1 in these two slots stands for a drawing without pages.
  master_[BMX_SLOT_LAYER_LISTS] = -1;
  master_[BMX_SLOT_PAGES] = -1;
  if (pages > 0) {
    if (writer_->WriteTableList(BMX_TBL_LAYER_LISTS, layerIndexes.data(), pages, &master_[BMX_SLOT_LAYER_LISTS]) !=
        UDX_OK)
      return UDX_E_WRITE;
    if (writer_->WritePageIndex(&master_[BMX_SLOT_PAGES]) != UDX_OK) return UDX_E_WRITE;
  }
  if (writer_->WriteProcedureIndex(&master_[BMX_SLOT_PROCS]) != UDX_OK) return UDX_E_WRITE;
  auto list = [&](int32_t table, int32_t slot) -> int32_t {
    int32_t count = tables_->GetCount(table);
    std::vector<int32_t> offsets((size_t)count);
    // Tables count from 1 and the vector from 0, so entry 1 goes to position 0.
    for (int32_t i = 1; i <= count; ++i) offsets[(size_t)(i - 1)] = tables_->GetOffset(table, i);
    return writer_->WriteTableList(table, offsets.data(), count, &master_[slot]);
  };
  if (list(BMX_TBL_BITMAPS, BMX_SLOT_BITMAPS) != UDX_OK) return UDX_E_WRITE;
  if (list(BMX_TBL_ARROWS, BMX_SLOT_ARROWS) != UDX_OK) return UDX_E_WRITE;
  if (writer_->WriteEmbeddedIndex(&master_[BMX_SLOT_EMBEDDED]) != UDX_OK) return UDX_E_WRITE;
  if (list(BMX_TBL_FONTS, BMX_SLOT_FONTS) != UDX_OK) return UDX_E_WRITE;
  // These slots have the same numbers as their tables. The content tables must already have been
  // written, as their offsets are read here.
  for (int32_t t = BMX_TBL_OUTLINES; t <= BMX_TBL_COLOURS; ++t) master_[t] = tables_->Content(t)->offset;
  master_[BMX_SLOT_CCMM] = ccmm_;
  master_[BMX_SLOT_EXTENT] = xtnt_;
  int32_t masterOffset = -1;
  if (writer_->WriteMasterIndex(master_, &masterOffset) != UDX_OK) return UDX_E_WRITE;
  // The master index can't contain its own position, so this is stored after the write, for
  // PatchHeader to use.
  master_[BMX_SLOT_MASTER] = masterOffset;
  return s.PopChunk(BMX_CK_INDX);
}

// The order follows what depends on what: drawing procedures can still add lenses, images, arrows,
// fonts and colours, so those come later, and the index needs the offsets of them all. The header
// is patched last, when its values are known.
int32_t UdxBmxDevice::FinishSteps() {
  if (EndPage() != UDX_OK) return UDX_E_WRITE;
  if (FlushProcedures(BMX_TBL_CONTENTS_PROCS, false) != UDX_OK) return UDX_E_WRITE;
  if (FlushProcedures(BMX_TBL_PATTERN_PROCS, false) != UDX_OK) return UDX_E_WRITE;
  if (WriteLenses() != UDX_OK) return UDX_E_WRITE;
  if (FlushImages(BMX_TBL_BITMAPS, false) != UDX_OK) return UDX_E_WRITE;
  if (FlushImages(BMX_TBL_EMBEDDED, false) != UDX_OK) return UDX_E_WRITE;
  if (WriteArrows() != UDX_OK) return UDX_E_WRITE;
  if (WriteFonts() != UDX_OK) return UDX_E_WRITE;
  // Outline attributes, pens, dashes and arrow pairs are parts of outlines, so without an outline
  // their tables are left out.
  if (tables_->GetCount(BMX_TBL_OUTLINES) > 0) {
    if (writer_->WriteContentTable(BMX_TBL_OUTLINES) != UDX_OK) return UDX_E_WRITE;
    for (int32_t t : {BMX_TBL_OUTLINE_ATTRS, BMX_TBL_PENS, BMX_TBL_DASHES, BMX_TBL_ARROW_PAIRS})
      if (tables_->GetCount(t) > 0 && writer_->WriteContentTable(t) != UDX_OK) return UDX_E_WRITE;
  }
  if (writer_->WriteContentTable(BMX_TBL_COLOURS) != UDX_OK) return UDX_E_WRITE;
  if (writer_->WriteContentTable(BMX_TBL_SCREENS) != UDX_OK) return UDX_E_WRITE;
  if (WriteIndex() != UDX_OK) return UDX_E_WRITE;
  if (writer_->WriteInfoList(options_.keywords, options_.comment, &info_) != UDX_OK) return UDX_E_WRITE;
  BmxSectionRecord root;
  // After the page has closed its sections, the root must be the one left. Another kind here means
  // that something was not ended.
  if (PopSection(false, false, &root) != UDX_OK || root.kind != 0) return UDX_E_WRITE;
  // An empty drawing has an all-zero box in the header.
  RECT box = BoxEmpty(root.box) ? RECT{0, 0, 0, 0} : root.box;
  if (writer_->PatchHeader(patch_, master_[BMX_SLOT_MASTER], &box, thumbnail_, info_, root.objects) != UDX_OK)
    return UDX_E_WRITE;
  return writer_->Stream().PopChunk(formNumber_) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

int32_t UdxBmxDevice::Finish() {
  if (!valid_) return UDX_E_WRITE;
  if (finished_) return finishResult_;
  // Set before the steps run, so a repeated call, such as the destructor's, returns the first
  // result and does not write the index again, even after a failure.
  finished_ = true;
  finishResult_ = FinishSteps();
  return finishResult_;
}
