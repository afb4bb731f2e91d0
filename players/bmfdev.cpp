// The text-metafile generator device (device type 10).
#include "players/bmfdev.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "fontman/fmmetrics.h"
#include "fontman/fmoutline.h"
#include "fontman/fontman.h"
#include "gdiutils/gducombine.h"
#include "players/bmfgenint.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxhandle.h"

namespace {

// The device whose vector-fill contents are being recorded; the maker
// builds nested devices on it while it is set.
UdxBmfDevice* g_recording = nullptr;

// Makes either kind of device. With parameters it opens a document of its own; without them it
// joins the document of the device in g_recording, and fails when none is set. A failed allocation
// also gives null.
UdxDevice* MakeBmfDevice(int32_t, UdxDeviceHandle* owner, void* params) {
  if (!params) {
    if (!g_recording) return nullptr;
    return new (std::nothrow) UdxBmfDevice(owner, g_recording);
  }
  return new (std::nothrow) UdxBmfDevice(owner, static_cast<BmfDeviceParams*>(params));
}

// Builds a one-colour fill in the caller's record. The record is cleared first, so a null colour
// leaves zeros where the colour belongs.
void Uniform(FillRecord* fill, const ColourRecord* colour) {
  std::memset(fill, 0, sizeof(*fill));
  FillSetI16(fill, FILL_OFF_TYPE, FILL_UNIFORM);
  if (colour) ClrRecordStore(colour, fill->bytes + 4);
}

// A stretch of 100 with the zeroed nib angle is what QueryCapability takes as a plain pen, one
// that needs no calligraphicPen option.
void SolidOutline(OutlineRecord* outline, const ColourRecord* colour) {
  std::memset(outline, 0, sizeof(*outline));
  outline->flags = OUTLINE_SOLID;
  outline->width = 3;
  outline->nibStretch = 100;
  if (colour) outline->colour = *colour;
}

// A range test, which relies on the fill types from FILL_COLORBITMAP to FILL_TEXTURE being
// numbered without a gap. QueryCapability answers for this group with the vectorFills option. No
// fill counts as type 0.
bool IsVectorFill(const FillRecord* fill) {
  const int t = fill ? FillType(fill) : 0;
  return t >= FILL_COLORBITMAP && t <= FILL_TEXTURE;
}

}  // namespace

// PrepareFill creates its nested devices by this type number too, so the registration serves them
// as well as the outer device.
void BmfRegisterDevice() { UdxRegisterBackEnd(UDX_DEVICE_BMF, &MakeBmfDevice); }

// ---------------------------------------------------------------------------
// Construction

UdxBmfDevice::UdxBmfDevice(UdxDeviceHandle* owner, BmfDeviceParams* params) : UdxDriver(owner) {
  XfSetIdentity(&textTransform_);
  // result_ points somewhere valid before the first early return, so later writes through it need
  // no null check. With usable parameters it moves to the caller's own field, which must then
  // outlive the device: the destructor can still write to it.
  result_ = &ownResult_;
  if (!params || !params->options) return;
  params->result = 0;
  result_ = &params->result;
  // Only the pointer is kept, so the options must stay alive as long as the device and any device
  // nested in it.
  options_ = params->options;
  if (params->extent) {
    extent_ = *params->extent;
    hasExtent_ = true;
  }
  client_ = params->client;
  table_ = params->table;
  stream_ = params->stream;
  player_ = params->player;
  fountainSteps_ = params->fountainSteps;
  // 2. The client; without one the text client goes on the stream.
  BmfSetClient(client_ ? table_ : nullptr, client_);
  // With neither a client nor a stream there is nowhere to write, so no generator is made.
  if (!client_ && !stream_) return;
  // 3. The generator.
  generator_ = BmfGenCreate(stream_, options_);
  if (!generator_) return;
  // 4. The header (in file units, x-min, y-min, x-max, y-max) and "{".
  int32_t header[4] = {0, 0, 0, 0};
  // Sorted here, so the extent may come with either edge first: left 500 and right 100 still put
  // the 100 in the x-min place. Without an extent the header stays four zeros.
  if (hasExtent_) {
    header[0] = BmfDesignToFile(std::min(extent_.left, extent_.right));
    header[1] = BmfDesignToFile(std::min(extent_.top, extent_.bottom));
    header[2] = BmfDesignToFile(std::max(extent_.left, extent_.right));
    header[3] = BmfDesignToFile(std::max(extent_.top, extent_.bottom));
  }
  // A refused header leaves the generator in place for the destructor to free; as ready_ is then
  // 0, endDocument is not called for it.
  ready_ = generator_->ops->beginDocument(generator_, header, generator_->self) == 1 ? 1 : 0;
  if (!ready_) *result_ = static_cast<uint16_t>(BmfGenLastResult());
  // 5. Coarse weld precision while the document is open.
  previousPrecision_ = GduSetPrecision(0);
  // Tells the destructor that there is a precision to restore; the early returns above leave
  // before it is changed.
  precisionSet_ = true;
}

// Builds a device for the contents of a vector fill. It borrows the recording device's generator,
// options and result field, so its records land in the same document and its errors show up in the
// outer device. It must be destroyed before the outer device, which owns the generator.
UdxBmfDevice::UdxBmfDevice(UdxDeviceHandle* owner, UdxBmfDevice* recording) : UdxDriver(owner) {
  XfSetIdentity(&textTransform_);
  nested_ = 1;
  options_ = recording->options_;
  extent_ = recording->extent_;
  hasExtent_ = recording->hasExtent_;
  client_ = recording->client_;
  table_ = recording->table_;
  stream_ = recording->stream_;
  player_ = recording->player_;
  fountainSteps_ = recording->fountainSteps_;
  generator_ = recording->generator_;
  result_ = recording->result_;
  ready_ = generator_ ? 1 : 0;
  *result_ = 0;
  // Each device puts back the value it found, so nested devices have to be destroyed in the
  // reverse of the order they were made.
  previousPrecision_ = GduSetPrecision(0);
  precisionSet_ = true;
}

// Only the outer device ends the document and frees the generator; a nested one merely restores
// the precision. The end is written only if the beginning was, but the generator is freed in both
// cases.
UdxBmfDevice::~UdxBmfDevice() {
  if (!nested_ && generator_) {
    if (ready_ && generator_->ops->endDocument(generator_, generator_->self) != 1)
      *result_ = static_cast<uint16_t>(BmfGenLastResult());
    BmfGenFree(generator_);
    generator_ = nullptr;
  }
  if (precisionSet_) GduSetPrecision(previousPrecision_);
}

// Turns a generator answer into a device code: 1 is success, and anything else stores the
// generator's last result for the caller. Code that finds an error itself sets that result with
// BmfSetLastResult and then passes -1.
int32_t UdxBmfDevice::Result(int answer) {
  if (answer == 1) return UDX_OK;
  *result_ = static_cast<uint16_t>(BmfGenLastResult());
  return UDX_E_BMF;
}

// ---------------------------------------------------------------------------
// Structure

int32_t UdxBmfDevice::BeginTextObject(int32_t*) { return ready_ ? UDX_OK : UDX_E_NOT_READY; }
int32_t UdxBmfDevice::EndTextObject() { return ready_ ? UDX_OK : UDX_E_NOT_READY; }
// Like its neighbours from BeginTextObject to SetThumbnail, this writes nothing to the document
// and only reports whether the device is ready.
int32_t UdxBmfDevice::BeginPage() { return ready_ ? UDX_OK : UDX_E_NOT_READY; }
int32_t UdxBmfDevice::EndPage() { return ready_ ? UDX_OK : UDX_E_NOT_READY; }
int32_t UdxBmfDevice::BeginLayer(const UdxLayerRecord*) { return ready_ ? UDX_OK : UDX_E_NOT_READY; }
int32_t UdxBmfDevice::EndLayer() { return ready_ ? UDX_OK : UDX_E_NOT_READY; }
int32_t UdxBmfDevice::Comment(const void*, int32_t) { return ready_ ? UDX_OK : UDX_E_NOT_READY; }
int32_t UdxBmfDevice::SetThumbnail(const void*, int32_t) { return ready_ ? UDX_OK : UDX_E_NOT_READY; }

// The flag 1 opens a group and the 0 in EndGroup closes it; no depth is counted here, so the
// caller has to pair the calls.
int32_t UdxBmfDevice::BeginGroup() {
  if (!ready_) return UDX_E_NOT_READY;
  return Result(BmfGenGroup(generator_, 1));
}

int32_t UdxBmfDevice::EndGroup() {
  if (!ready_) return UDX_E_NOT_READY;
  return Result(BmfGenGroup(generator_, 0));
}

// ---------------------------------------------------------------------------
// Vector fills

int32_t UdxBmfDevice::PrepareFill(const FillRecord* fill) {
  // Fills of other types need no group of their own and pass straight through, as does everything
  // in wire-frame mode. Callers run this before writing their object and give up if it fails,
  // because the fill's contents must precede the object using it.
  if (options_->wireFrameOnly || !IsVectorFill(fill)) return UDX_OK;
  // 1. "@vF" and "{"; clients without vector fills refuse it here.
  if (!options_->vectorFills) {
    BmfSetLastResult(BMF_E_UNSUPPORTED);
    return Result(-1);
  }
  if (generator_->ops->vectorFillBegin(generator_, fill, generator_->self) != 1) return Result(-1);
  // 2. A nested device writes the contents into the same document.
  UdxBmfDevice* saved = g_recording;
  // Makes the null parameters below mean "nested in this device". The former value is saved and
  // not simply cleared, since a pattern's contents may hold a vector fill of their own, prepared
  // by the nested device in the same way.
  g_recording = this;
  UdxDeviceHandle* nested = UdxCreateDevice(UDX_DEVICE_BMF, nullptr);
  bool ok = nested != nullptr;
  if (ok && owner_) owner_->InheritState(nested);
  // 3. The client draws the pattern's contents.
  if (ok) {
    // The pattern's id is the 32-bit value at offset 4 of the fill record. Going through uint32_t
    // keeps a negative value from being sign-extended: -1 becomes 0xFFFFFFFF even where uintptr_t
    // has 64 bits.
    const uintptr_t id = static_cast<uint32_t>(FillGetI32(fill, 4));
    // A player without renderNested fails the fill, as there is nothing else to draw its contents.
    ok = player_.renderNested && player_.renderNested(nested, id, player_.context) != 0;
  }
  // Destroyed before the group is closed, so the nested device is finished with the shared
  // generator when the closing brace is written.
  if (nested) UdxDestroyDevice(nested);
  g_recording = saved;
  // 4. "}" closes the group in every case once it was opened, so that the
  // document stays well formed.
  const uint16_t keep = *result_;
  const int closed = generator_->ops->vectorFillEnd(generator_, generator_->self);
  // A failure to close outranks one in the contents and reports its own result.
  if (closed != 1) return Result(-1);
  // The group closed properly but its contents failed: the result noted before closing is the one
  // to report, so it is put back.
  if (!ok) {
    *result_ = keep;
    return UDX_E_BMF;
  }
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// Paths and shapes

int32_t UdxBmfDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                               const RECT*, RECT*) {
  if (!ready_) return UDX_E_NOT_READY;
  // An empty path is a success that writes nothing, not even its fill.
  if (count <= 0) return UDX_OK;
  const FillRecord* fill = style ? style->fill : nullptr;
  const OutlineRecord* outline = style ? style->outline : nullptr;
  // Writes a vector fill's contents now; once the path record has begun they could no longer come
  // before it.
  const int32_t prepared = PrepareFill(fill);
  if (prepared != UDX_OK) return prepared;
  return Result(BmfGenPath(generator_, count, points, types, fill, outline));
}

int32_t UdxBmfDevice::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                    int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  if (!ready_) return UDX_E_NOT_READY;
  // Without native shapes the rectangle is handed on as a path before its fill is prepared.
  // DrawPath prepares the fill itself, so doing it here as well would write a vector fill's
  // contents twice.
  if (!options_->rectsAndEllipses)
    return UdxDrawRectangleAsPath(this, style, cx, cy, width, height, radius, rotation, bounds, extent);
  const FillRecord* fill = style ? style->fill : nullptr;
  const int32_t prepared = PrepareFill(fill);
  if (prepared != UDX_OK) return prepared;
  return Result(generator_->ops->rectangle(generator_, fill, style ? style->outline : nullptr, cx, cy, width, height,
                                           radius, rotation, generator_->self));
}

int32_t UdxBmfDevice::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                  int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                  const RECT* bounds, RECT* extent) {
  if (!ready_) return UDX_E_NOT_READY;
  if (!options_->rectsAndEllipses)
    return UdxDrawEllipseAsPath(this, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds,
                                extent);
  const FillRecord* fill = style ? style->fill : nullptr;
  const int32_t prepared = PrepareFill(fill);
  if (prepared != UDX_OK) return prepared;
  return Result(generator_->ops->ellipse(generator_, fill, style ? style->outline : nullptr, cx, cy, width, height,
                                         startAngle, endAngle, pie, rotation, generator_->self));
}

// Writes the points as a single closed polygon. The closed flag goes on both the first and the
// last node: 4 points become move+closed, line, line, line+closed. Fewer than 2 points are
// accepted and draw nothing.
int32_t UdxBmfDevice::FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) {
  if (!ready_) return UDX_E_NOT_READY;
  if (count < 2 || !points) return UDX_OK;
  std::vector<BYTE> types(static_cast<size_t>(count), PATH_LINE);
  types[0] = PATH_MOVE | PATH_CLOSED;
  types[static_cast<size_t>(count - 1)] = PATH_LINE | PATH_CLOSED;
  FillRecord fill;
  Uniform(&fill, colour);
  return Result(BmfGenPath(generator_, count, points, types.data(), &fill, nullptr));
}

// Unlike FillPolygons this leaves the closed flag off both ends, so the line stays open.
int32_t UdxBmfDevice::StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) {
  if (!ready_) return UDX_E_NOT_READY;
  if (count < 2 || !points) return UDX_OK;
  std::vector<BYTE> types(static_cast<size_t>(count), PATH_LINE);
  types[0] = PATH_MOVE;
  OutlineRecord outline;
  SolidOutline(&outline, colour);
  return Result(BmfGenPath(generator_, count, points, types.data(), nullptr, &outline));
}

// Skips PrepareFill, as the uniform fill built here is never a vector fill. The caller supplies
// the node types, including the closed flags.
int32_t UdxBmfDevice::FillPathColour(const POINT* points, const BYTE* types, int32_t count,
                                     const ColourRecord* colour) {
  if (!ready_) return UDX_E_NOT_READY;
  FillRecord fill;
  Uniform(&fill, colour);
  return Result(BmfGenPath(generator_, count, points, types, &fill, nullptr));
}

int32_t UdxBmfDevice::StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                                       const ColourRecord* colour) {
  if (!ready_) return UDX_E_NOT_READY;
  OutlineRecord outline;
  SolidOutline(&outline, colour);
  return Result(BmfGenPath(generator_, count, points, types, nullptr, &outline));
}

// ---------------------------------------------------------------------------
// Bitmaps

int32_t UdxBmfDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                 const XfMatrix* transform, const RECT*, int32_t, int32_t) {
  if (!ready_) return UDX_E_NOT_READY;
  // A missing image or rectangle, or a kind outside 0 to 5, draws nothing and still counts as
  // success.
  if (!image || !imageRect || kind < 0 || kind > 5) return UDX_OK;
  POINT corners[2] = {{imageRect->left, imageRect->top}, {imageRect->right, imageRect->bottom}};
  if (transform) XfTransformPoints(corners, transform, 2);
  // Sorted after the transform, which may have mirrored the image: corners (0, 100) and (-200, 0)
  // give left -200, top 100, right 0 and bottom 0. As y runs up, top takes the larger y.
  RECT dest{std::min(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y),
            std::max(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)};
  const FillRecord* fill = style ? style->fill : nullptr;
  const OutlineRecord* outline = style ? style->outline : nullptr;
  // Kinds 0 to 2 are written as one-colour bitmaps and take their colours from the style; 3 to 5
  // go out as colour bitmaps.
  if (kind <= 2) return Result(BmfGenMonoBitmap(generator_, &dest, image, fill, outline));
  return Result(BmfGenBitmap(generator_, &dest, image, fill, outline));
}

// ---------------------------------------------------------------------------
// Text

int32_t UdxBmfDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  // Opens a text group and keeps what the DrawChars calls inside it need: style, transform and
  // bounds. A missing transform becomes the identity and missing bounds an empty rectangle.
  if (!ready_) return UDX_E_NOT_READY;
  textStyle_ = style ? *style : UdxStyle{};
  textHasFill_ = style && style->fill;
  textHasOutline_ = style && style->outline;
  // The records are copied, not just pointed to, because DrawChars uses them in later calls, when
  // the caller's style may be gone.
  if (textHasFill_) FillRecordCopy(&textFill_, style->fill);
  if (textHasOutline_) textOutline_ = *style->outline;
  // Turns the pointers copied with the style towards the device's own records, or to null where
  // the style had none.
  textStyle_.fill = textHasFill_ ? &textFill_ : nullptr;
  textStyle_.outline = textHasOutline_ ? &textOutline_ : nullptr;
  if (transform) textTransform_ = *transform;
  else XfSetIdentity(&textTransform_);
  textBounds_ = bounds ? *bounds : RECT{0, 0, 0, 0};
  BmfGenSetTextBounds(generator_, &textBounds_);
  // The generator's entry gets a copy, so nothing it writes through the pointer can alter
  // textBounds_.
  RECT b = textBounds_;
  return Result(generator_->ops->textBegin(generator_, &b, generator_->self));
}

int32_t UdxBmfDevice::EndTextGroup() {
  if (!ready_) return UDX_E_NOT_READY;
  textBounds_ = RECT{0, 0, 0, 0};
  BmfGenSetTextBounds(generator_, nullptr);
  return Result(generator_->ops->textEnd(generator_, generator_->self));
}

// Only remembers the font settings for the next DrawChars and writes nothing. The style argument
// is ignored: fill and outline come from BeginTextGroup.
int32_t UdxBmfDevice::SetCharStyle(const UdxStyle*, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) {
  if (!ready_) return UDX_E_NOT_READY;
  charFace_ = face;
  charStyle_ = styleWord;
  charSize_ = size;
  charAngle_ = angle;
  return UDX_OK;
}

// Draws each character as a filled path through DrawPath. It is the fallback for text the format
// cannot carry, and works from the face, angle and transform kept by the earlier calls. The first
// failing glyph ends it, with the glyphs before it already written.
int32_t UdxBmfDevice::DrawCharsAsOutlines(int32_t font, int32_t count, const uint16_t* codes,
                                          const POINT* positions) {
  std::vector<POINT> points;
  std::vector<BYTE> types;
  for (int32_t i = 0; i < count; ++i) {
    HmHandle block = 0;
    void* address = nullptr;
    // A character the font has no outline for is skipped.
    if (!FmCopyGlyphOutline(font, codes[i], &block, &address) || !address) {
      // A block can have been allocated even though no address came back, so it is released here
      // too.
      if (block) HmFree(block);
      continue;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(address);
    // The block starts with the node count as a little-endian 16-bit value. The points follow from
    // offset 4, 8 bytes each, and after them one type byte per node: with 3 nodes the points are
    // at 4, 12 and 20 and the types begin at 28.
    const int n = bytes[0] | (bytes[1] << 8);
    points.resize(static_cast<size_t>(n));
    types.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      points[static_cast<size_t>(k)].x = GduGetI32(bytes + 4 + 8 * k);
      points[static_cast<size_t>(k)].y = GduGetI32(bytes + 8 + 8 * k);
      types[static_cast<size_t>(k)] = bytes[4 + 8 * n + k];
    }
    // All the data has been copied out by now, so the block is released before the steps that can
    // leave the loop.
    HmFree(block);
    if (n == 0) continue;
    // One span a glyph.
    for (int k = 1; k < n; ++k) types[static_cast<size_t>(k)] &= static_cast<BYTE>(~0x02);
    // Turned about the glyph's own origin and before it is placed, so that the angle does not
    // swing its position round as well.
    if (charAngle_ != 0) {
      XfMatrix turn;
      XfSetIdentity(&turn);
      XfRotateAbout(&turn, charAngle_, 0, 0);
      XfTransformPoints(points.data(), &turn, n);
    }
    // Each glyph at its own position under the kept transform, the first
    // one included.
    XfMatrix place = textTransform_;
    // Moves the transform's origin to the glyph's position, which is itself in untransformed text
    // units. With a scale of 2 and a position of (30, 0), m[2] grows by 60, and the glyph's points
    // are then scaled and shifted in one step.
    place.m[2] += place.m[0] * static_cast<double>(positions[i].x) + place.m[1] * static_cast<double>(positions[i].y);
    place.m[5] += place.m[3] * static_cast<double>(positions[i].x) + place.m[4] * static_cast<double>(positions[i].y);
    XfTransformPoints(points.data(), &place, n);
    const int32_t r = DrawPath(&textStyle_, n, points.data(), types.data(), nullptr, nullptr);
    if (r != UDX_OK) return r;
  }
  return UDX_OK;
}

// Writes a run of characters in the richest form that the options and the transform allow: exactly
// placed characters, a text line, single characters, a text box, or outlines when none of these
// fits. BeginTextGroup and SetCharStyle must have set the style, transform and font before.
int32_t UdxBmfDevice::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (!ready_) return UDX_E_NOT_READY;
  if (count <= 0 || !codes || !positions) return UDX_OK;
  const int32_t prepared = PrepareFill(textStyle_.fill);
  if (prepared != UDX_OK) return prepared;
  const BmfGenOptions& o = *options_;
  const XfMatrix& xf = textTransform_;
  const LONG rotation = XfGetRotation(&xf);
  // The scales from the coefficients themselves: the integer images of the
  // unit vectors lose a few millionths, which a size truncated to file units
  // turns into a whole unit.
  const double m0 = xf.m[0], m1 = xf.m[1], m3 = xf.m[3], m4 = xf.m[4];
  // The lengths of the transformed unit vectors are the scales: m0 = 3 and m3 = 4 give sx = 5,
  // whatever the rotation.
  const double sx = std::hypot(m0, m3), sy = std::hypot(m1, m4);
  // The dot product of the two transformed axes is zero while they are perpendicular. It is
  // compared with the product of their lengths, so that a large scale does not make rounding noise
  // look like a skew. Axes (1, 0) and (0.5, 1) give 0.5 against about 1.118, which is skewed.
  const double dot = m0 * m1 + m3 * m4;
  const double lengths = std::hypot(m0, m3) * std::hypot(m1, m4);
  const bool skewed = lengths > 0 && std::fabs(dot) > 1e-6 * lengths;
  const bool mirrored = XfIsMirrored(&xf) != 0;
  // A relative tolerance: 1.0 and 1.00005 count as equal, 1.0 and 1.001 do not.
  const bool equalScales = std::fabs(sx - sy) <= 1e-4 * std::max(sx, sy);

  const FontHandle font = FmSelectFace(nullptr, charFace_, charStyle_, charSize_, nullptr, charAngle_, FALSE);
  if (!font) {
    BmfSetLastResult(BMF_E_FAILED);
    return Result(-1);
  }
  // Releases the font on each of the many returns below. It is set up after the null check, so it
  // never gets an empty handle.
  struct FontRelease {
    FontHandle f;
    ~FontRelease() { FmReleaseFont(f); }
  } release{font};

  // The text forms store one byte per character, so a single code above 255 sends the whole run to
  // outlines.
  bool wide = false;
  for (int32_t i = 0; i < count; ++i)
    if (codes[i] > 255) wide = true;
  enum Mode { kOutlines, kLine, kBox, kChars, kExact } mode = kOutlines;
  // A text record carries the style's fill and outline, so both must be ones the document can
  // express. The same answers given to outside callers decide it here.
  const bool fillOk = !textStyle_.fill || QueryCapability(UDX_CAP_FILL, textStyle_.fill);
  const bool outlineOk = !textStyle_.outline || QueryCapability(UDX_CAP_OUTLINE, textStyle_.outline);
  const bool anyBox = o.textInRectangle || o.textInParallelogram || o.textInPerspective;
  // The order of the tests matters: these conditions rule out each text form, whatever the options
  // permit.
  if (wide || !fillOk || !outlineOk || mirrored) {
    mode = kOutlines;
  } else if (skewed) {
    // A rectangle keeps its right angles, so textInRectangle alone does not suffice for skewed
    // text.
    mode = (o.textInParallelogram || o.textInPerspective) ? kBox : kOutlines;
  } else if (equalScales && o.exactText) {
    mode = kExact;
  } else if (equalScales && (rotation == 0 || o.rotatedText)) {
    mode = o.text ? kLine : anyBox ? kBox : o.textCharacter ? kChars : kOutlines;
  } else {
    // Reached with unequal scales or a rotation the options do not permit. A box states its
    // corners outright and so can hold both.
    mode = anyBox ? kBox : kOutlines;
  }
  if (mode == kOutlines) return DrawCharsAsOutlines(font, count, codes, positions);

  std::string text(static_cast<size_t>(count), '\0');
  for (int32_t i = 0; i < count; ++i) text[static_cast<size_t>(i)] = static_cast<char>(codes[i]);
  // Only the vertical scale sets the size: 24 at sy = 1.5 gives 36. The clamp comes before the
  // cast, which is undefined for a double out of range.
  const int32_t size = static_cast<int32_t>(std::clamp(std::round(charSize_ * sy), -2147483647.0, 2147483647.0));
  BmfTextStyle ts{textStyle_.fill, textStyle_.outline, font};
  // A transformed copy; the box below still needs the original positions.
  std::vector<POINT> at(positions, positions + count);
  XfTransformPoints(at.data(), &xf, count);

  switch (mode) {
    case kLine: {
      const int32_t values[4] = {1, 0, 100, 100};
      // A line is placed by its first character alone, so the positions of the others have no
      // effect in this form.
      return Result(generator_->ops->textLine(generator_, &ts, at[0].x, at[0].y, size, rotation, values, text.c_str(),
                                              generator_->self));
    }
    case kChars:
      // Each character has its own record and position. The first refusal stops the run and
      // reports the generator's answer.
      for (int32_t i = 0; i < count; ++i) {
        const int r = generator_->ops->character(generator_, &ts, at[i].x, at[i].y, size, rotation, codes[i],
                                                 generator_->self);
        if (r != 1) return Result(r);
      }
      return UDX_OK;
    // The box and exact forms go on together, as both need the text's four corners.
    default: break;
  }
  // The boxes: the text's width is the last character's advance plus the
  // distance from the first position to the last.
  std::vector<LONG> advances(static_cast<size_t>(count));
  std::vector<WORD> words(codes, codes + count);
  if (!FmGetTextAdvance(font, words.data(), count, advances.data())) {
    BmfSetLastResult(BMF_E_FAILED);
    return Result(-1);
  }
  // With positions 0, 60 and 130 and a last advance of 50 the width is 50 + 130 = 180.
  const int64_t width = static_cast<int64_t>(advances[static_cast<size_t>(count - 1)]) +
                        (static_cast<int64_t>(positions[count - 1].x) - positions[0].x);
  auto clamp32 = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  const int64_t x0 = positions[0].x, y0 = positions[0].y;
  // The corners run from the start to the end of the baseline, then the same along the top. They
  // are in untransformed units and use charSize_, since the transform below brings in the scale;
  // the already scaled size would apply it twice.
  POINT box[4] = {positions[0],
                  {clamp32(x0 + width), positions[0].y},
                  {positions[0].x, clamp32(y0 + charSize_)},
                  {clamp32(x0 + width), clamp32(y0 + charSize_)}};
  XfTransformPoints(box, &xf, 4);
  if (mode == kBox) return Result(generator_->ops->textBox(generator_, &ts, box, text.c_str(), generator_->self));
  RECT bounds;
  XfBoundPoints(box, 4, &bounds);
  // The whole run shares one rotation, so each character gets the same angle.
  std::vector<int32_t> angles(static_cast<size_t>(count), rotation);
  return Result(generator_->ops->textChars(generator_, &ts, size, &bounds, text.c_str(), angles.data(), at.data(),
                                           generator_->self));
}

// ---------------------------------------------------------------------------
// Questions

int32_t UdxBmfDevice::QueryCapability(int32_t capability, const void* argument) {
  // A device that is not ready denies every capability.
  if (!ready_) return 0;
  const BmfGenOptions& o = *options_;
  switch (capability) {
    case UDX_CAP_FILL: {
      const FillRecord* fill = static_cast<const FillRecord*>(argument);
      if (!fill) return 1;
      // Wire-frame output without hatching accepts any fill, whatever its type.
      if (o.wireFrameOnly && o.hatchMode == 0) return 1;
      switch (FillType(fill)) {
        case FILL_NONE:
        case FILL_UNIFORM: return 1;
        // Fountain fills are refused while DrawContents or DrawFillContents is running, even where
        // the option allows them.
        case FILL_FOUNTAIN: return o.fountainFills && !drawingContents_ ? 1 : 0;
        case FILL_MONOBITMAP1:
        case FILL_MONOBITMAP2: return o.monoBitmapFills ? 1 : 0;
        case FILL_COLORBITMAP:
        case FILL_VECTOR:
        case FILL_TEXTURE: return o.vectorFills ? 1 : 0;
        // Each branch of the inner switch returns, so control never runs on into the next
        // capability.
        default: return 0;
      }
    }
    case UDX_CAP_TRANSFORMED_TEXT:
    case UDX_CAP_OUTLINES:
      return (o.exactText || o.text || o.textInRectangle || o.textInParallelogram || o.textInPerspective ||
              o.textCharacter)
                 ? 1
                 : 0;
    case UDX_CAP_RESERVED10: return (o.bitmaps1Bit || o.bitmaps8Bit || o.bitmaps24Bit) ? 1 : 0;
    case UDX_CAP_GENERAL: return (o.vectorFills || o.wireFrameOnly) ? 1 : 0;
    case UDX_CAP_FILL_PATH_COLOUR: return 1;
    case UDX_CAP_OUTLINE: {
      const OutlineRecord* outline = static_cast<const OutlineRecord*>(argument);
      if (!outline || o.wireFrameOnly || (outline->flags & OUTLINE_NONE)) return 1;
      // A stretch other than 100 or a turned nib is a calligraphic pen. This and the arrow test
      // come before the thin-line test, so that even a thin line with either is refused.
      if ((outline->nibStretch != 100 || outline->nibAngle != 0) && !o.calligraphicPen) return 0;
      if (outline->startArrow || outline->endArrow) return 0;
      // A thin solid line is accepted even while contents are being drawn, when other outlines
      // that get this far are refused.
      if ((outline->flags & 7) == OUTLINE_SOLID && outline->width < GetThinLineLimit()) return 1;
      // The format carries dash patterns (@dt), so dashed outlines are
      // written as such.
      return drawingContents_ ? 0 : 1;
    }
    case UDX_CAP_COLOUR_BITMAP: return o.bitmaps8Bit ? 1 : 0;
    default: return 0;
  }
}

// Device units are the logical ones, so the points are only copied. memmove allows the two arrays
// to overlap, and an identical pointer needs no copy.
void UdxBmfDevice::ToDevice(int32_t count, const POINT* logical, POINT* device) {
  if (count > 0 && logical != device) std::memmove(device, logical, sizeof(POINT) * static_cast<size_t>(count));
}

void UdxBmfDevice::FromDevice(int32_t count, const POINT* device, POINT* logical) {
  if (count > 0 && logical != device) std::memmove(logical, device, sizeof(POINT) * static_cast<size_t>(count));
}

// 0 stands for no choice and gives 30 steps.
int32_t UdxBmfDevice::GetFountainSteps() { return fountainSteps_ ? fountainSteps_ : 30; }

// Either pointer may be null, so a null player just reads the current one. A nested device copies
// the player when it is made and does not see later changes.
int32_t UdxBmfDevice::SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) {
  if (oldPlayer) *oldPlayer = player_;
  if (player) player_ = *player;
  return 1;
}

// Nothing to do here: a nested device takes over what it needs in its constructor.
int32_t UdxBmfDevice::InheritState(UdxDevice*) { return UDX_OK; }

// Lets the player draw the contents back through this device's own handle. While it runs,
// drawingContents_ makes QueryCapability refuse fountain fills and all but the simplest outlines.
// The former value is restored, not zero, so that contents drawn inside other contents do not
// clear the flag early. Without a callback the answer is 0.
int32_t UdxBmfDevice::DrawContents(uintptr_t contents) {
  if (!player_.contents) return 0;
  const int32_t saved = drawingContents_;
  drawingContents_ = 1;
  const int32_t r = player_.contents(owner_, contents, player_.context);
  drawingContents_ = saved;
  return r;
}

// Works as DrawContents does, under the same flag, but through the player's callback for fill
// contents.
int32_t UdxBmfDevice::DrawFillContents(uintptr_t contents) {
  if (!player_.fillContents) return 0;
  const int32_t saved = drawingContents_;
  drawingContents_ = 1;
  const int32_t r = player_.fillContents(owner_, contents, player_.context);
  drawingContents_ = saved;
  return r;
}
