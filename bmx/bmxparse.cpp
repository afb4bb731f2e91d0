// The BMX parser: records, framing, index chunks and resource tables.
#include "bmx/bmxparse.h"

#include <cmath>
#include <cstring>

#include "bmx/bmxformat.h"
#include "bmx/bmximage.h"
#include "bmx/bmxwrite.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"
#include "raster/rbstream.h"
#include "suite/runtime/waitcur.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxrecords.h"

namespace {

// The results methods hand up: kRead for a stream that ends early or holds a malformed value,
// kMissing for a reference to a table entry that is out of range or cannot be loaded. kUnknownTag
// stays between ReadGroups and its callback, and ReadGroups turns it into a skip or into kRead.
constexpr int32_t kRead = 350;
constexpr int32_t kMissing = 301;
constexpr int32_t kUnknownTag = -1;

// Multiplies in double, truncates toward zero and clamps to the int32_t range, because casting an
// out-of-range double is undefined. With a scale of 2.5, 3 gives 7 and -3 gives -7.
int32_t Scaled(double value, double scale) {
  double v = std::trunc(value * scale);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Fountain kinds are stored 0 to 3 for the kinds 1 to 4.
int32_t FountainKind(uint16_t stored) { return stored <= 3 ? stored + 1 : 0; }

}  // namespace

// Turns an absolute tile cell into whole percentages of the object's box, for pattern fills whose
// tile flag 4 is set. A cell 500 wide in a box 2000 wide becomes 25. Flag 4 stays set afterwards,
// so call this once per fill read: a second call would take percentages of percentages.
void BmxStyleRecord::RelativeTiles(const RECT* box) {
  if (!(flags & BMX_STYLE_FILL)) return;
  int type = FillType(&fill);
  if (type != FILL_MONOBITMAP1 && type != FILL_MONOBITMAP2 && type != FILL_VECTOR) return;
  int tileFlags = FillGetI16(&fill, FILL_OFF_TILE_FLAGS);
  if (!(tileFlags & 4)) return;
  // The corners are subtracted as doubles because the distance between two extreme 32-bit values
  // does not fit an int32_t. The sign of w or h does not matter, as fabs drops it below.
  double w = box ? static_cast<double>(box->right) - box->left : 0;
  double h = box ? static_cast<double>(box->top) - box->bottom : 0;
  if (w == 0 || h == 0) {
    // No box to be relative to: the cell stays absolute (no division).
    FillSetI16(&fill, FILL_OFF_TILE_FLAGS, tileFlags & ~4);
    return;
  }
  double tw = FillGetI32(&fill, FILL_OFF_TILE_CELL), th = FillGetI32(&fill, FILL_OFF_TILE_CELL + 4);
  FillSetI32(&fill, FILL_OFF_TILE_CELL, static_cast<int32_t>(std::fabs(tw / w * 100.0)));
  FillSetI32(&fill, FILL_OFF_TILE_CELL + 4, static_cast<int32_t>(std::fabs(th / h * 100.0)));
}

// The style gets addresses of this record's own members, so it is usable only while the record
// stays where it is, and a member-by-member copy must be bound again. Call it after the last
// change to flags, since a cleared bit yields a null pointer.
void BmxStyleRecord::Bind() {
  style.fill = (flags & BMX_STYLE_FILL) ? &fill : nullptr;
  style.outline = (flags & BMX_STYLE_OUTLINE) ? &outline : nullptr;
  style.lens = (flags & BMX_STYLE_LENS) ? &lens : nullptr;
}

// ---------------------------------------------------------------------------
// Primitive values.

int32_t BmxParser16::ReadCoord(int32_t* v) {
  int16_t raw;
  if (in_->ReadI16(&raw) != 0) return kRead;
  *v = Scaled(raw, scale_);
  return 0;
}

// 16-bit files store angles in units 100000 times coarser than 32-bit files, whose ReadAngle takes
// the value as it is. The product is formed in 64 bits and clamped: 21474 gives 2147400000, while
// 21475 would give 2147500000 and becomes INT32_MAX.
int32_t BmxParser16::ReadAngle(int32_t* v) {
  int32_t raw;
  if (in_->ReadI32(&raw) != 0) return kRead;
  int64_t a = static_cast<int64_t>(raw) * 100000;
  *v = a > INT32_MAX ? INT32_MAX : a < INT32_MIN ? INT32_MIN : static_cast<int32_t>(a);
  return 0;
}

// For numbers that are not lengths, such as the fountain centre percentages: the width follows the
// file, but scale_ is not applied.
int32_t BmxParser16::ReadRaw(int32_t* v) {
  int16_t raw;
  if (in_->ReadI16(&raw) != 0) return kRead;
  *v = raw;
  return 0;
}

int32_t BmxParser32::ReadCoord(int32_t* v) {
  int32_t raw;
  if (in_->ReadI32(&raw) != 0) return kRead;
  *v = Scaled(raw, scale_);
  return 0;
}

int32_t BmxParser32::ReadAngle(int32_t* v) { return in_->ReadI32(v) == 0 ? 0 : kRead; }
int32_t BmxParser32::ReadRaw(int32_t* v) { return in_->ReadI32(v) == 0 ? 0 : kRead; }

namespace {

// An identity takes two bytes in the file and a full matrix is followed by six doubles. Another
// kind is refused, since nothing tells how many bytes it has. On failure the matrix may already be
// partly overwritten.
int32_t ReadTransformCommon(BmxInputStream* in, XfMatrix* m, double translationScale) {
  uint16_t kind;
  if (in->ReadU16(&kind) != 0) return kRead;
  if (kind == BMX_XF_IDENTITY) {
    XfSetIdentity(m);
    return 0;
  }
  if (kind != BMX_XF_FULL) return kRead;
  if (in->Read64(m->m, 6) != 0) return kRead;
  // A NaN or an infinity would spread into every coordinate the matrix is applied to, so the
  // record is refused here.
  for (double& v : m->m)
    if (!std::isfinite(v)) return kRead;
  // Elements 2 and 5 are the translation, the only part measured in file units. The other four are
  // ratios and are the same in both file widths.
  m->m[2] *= translationScale;
  m->m[5] *= translationScale;
  return 0;
}

}  // namespace

int32_t BmxParser16::ReadTransform(XfMatrix* m) { return ReadTransformCommon(in_, m, kBmxScale16); }
int32_t BmxParser32::ReadTransform(XfMatrix* m) { return ReadTransformCommon(in_, m, 1.0); }

int32_t BmxParser::ReadPoint(POINT* p) {
  int32_t x, y;
  if (ReadCoord(&x) || ReadCoord(&y)) return kRead;
  p->x = x;
  p->y = y;
  return 0;
}

// The four values are collected first, so the caller's rectangle is unchanged when a read fails.
// The stored order is left, top, right, bottom.
int32_t BmxParser::ReadRect(RECT* r) {
  int32_t v[4];
  for (int32_t& c : v)
    if (ReadCoord(&c)) return kRead;
  r->left = v[0];
  r->top = v[1];
  r->right = v[2];
  r->bottom = v[3];
  return 0;
}

// The file holds the count, then the points together, then one type byte per point. A zero or
// negative count is accepted and gives an empty path. The vectors are cleared before that test, so
// nodes of an earlier path never remain.
int32_t BmxParser::ReadPath(BmxPath* path) {
  int16_t n;
  if (in_->ReadI16(&n) != 0) return kRead;
  path->points.clear();
  path->types.clear();
  if (n <= 0) return 0;
  // Each node takes at least 5 bytes (two i16 and its type).
  if (!CountFits(n, Wide() ? 9 : 5)) return kRead;
  path->points.resize(static_cast<size_t>(n));
  path->types.resize(static_cast<size_t>(n));
  for (POINT& p : path->points)
    if (ReadPoint(&p)) return kRead;
  if (in_->Read(path->types.data(), n) != 0) return kRead;
  return 0;
}

// References count from 1, so entry n is colours[n - 1] and 0 is refused like a number past the
// end. The colour table must have been read before any record that refers to it.
int32_t BmxParser::ReadColourRef(ColourRecord* colour) {
  uint16_t n;
  if (in_->ReadU16(&n) != 0) return kRead;
  if (n == 0 || n > tables_->colours.size()) return kMissing;
  *colour = tables_->colours[n - 1];
  return 0;
}

// The number is not checked against the screen table. The fill readers call this to step over the
// field and drop the result.
int32_t BmxParser::ReadScreenRef(int32_t* screen) {
  uint16_t n;
  if (in_->ReadU16(&n) != 0) return kRead;
  *screen = n;
  return 0;
}

// A plausibility test made before memory is reserved: a damaged count of 65535 in a short chunk is
// refused instead of allocating for it. It uses the smallest possible entry size, so passing it
// does not prove that the entries are complete. The product is formed in 64 bits so that it cannot
// overflow.
BOOL BmxParser::CountFits(int32_t count, int32_t entryBytes) const {
  if (count < 0) return 0;
  return static_cast<int64_t>(count) * entryBytes <= in_->Left();
}

// Hides the difference between the two file widths. 16-bit files have no tags, so the callback is
// called for the numbers in order16, in that order. 32-bit files hold tagged fields up to an end
// tag, in whatever order they come, and order16 is ignored. With an empty order16 a 16-bit file
// reads nothing here, so such callers handle that width themselves.
int32_t BmxParser::ReadGroups(std::initializer_list<int> order16, const std::function<int32_t(int)>& group) {
  if (!Wide()) {
    for (int g : order16) {
      int32_t r = group(g);
      // Without a stored size there is no way to step over a field, so an unknown group is an
      // error in 16-bit files.
      if (r != 0) return r == kUnknownTag ? kRead : r;
    }
    return 0;
  }
  for (;;) {
    uint8_t tag;
    // The stored size counts from the tag byte itself, so the start is noted before the tag is
    // read. A field at 100 with size 12 has its body at 103 to 111 and the next tag at 112.
    int32_t tagStart = in_->Tell();
    if (in_->ReadU8(&tag) != 0) return kRead;
    if (tag == kBmxTagEnd) {
      tagBytes_ += 1;
      return 0;
    }
    uint16_t size;
    if (in_->ReadU16(&size) != 0) return kRead;
    // tagBytes_ adds up the bytes that belong to the tagging and not to known values: headers, end
    // tags and the bodies of skipped fields. Bodies the callback reads are not counted.
    tagBytes_ += kBmxTagHeader;
    fieldEnd_ = tagStart + size;
    // After a known tag the stream is not moved to the field's end, so the callback must read the
    // whole body. Otherwise the next tag would be taken from the middle of it.
    int32_t r = group(tag);
    if (r == kUnknownTag) {
      // A size below the header would seek back into the field just read, and a size of 0 would
      // find the same tag again forever.
      if (size < kBmxTagHeader || in_->SeekTo(tagStart + size) != 0) return kRead;
      tagBytes_ += size - kBmxTagHeader;
    } else if (r != 0) {
      return r;
    }
  }
}

// ---------------------------------------------------------------------------
// Styles, fills, outlines, clip regions.

int32_t BmxParser::ReadFountain(FillRecord* fill) {
  // flag and mid exist only in 32-bit files. For 16-bit files the presets 1 and 50 are what the
  // fill receives.
  uint16_t kind, edge, steps, mode, flag = 1, mid = 50;
  int32_t screen, angle, cx, cy;
  if (in_->ReadU16(&kind) || ReadScreenRef(&screen) || in_->ReadU16(&edge) || ReadAngle(&angle) || ReadRaw(&cx) ||
      ReadRaw(&cy) || in_->ReadU16(&steps) || in_->ReadU16(&mode))
    return kRead;
  if (Wide() && (in_->ReadU16(&flag) || in_->ReadU16(&mid))) return kRead;
  FillSetI16(fill, FOUNT_OFF_SUBTYPE, FountainKind(kind));
  FillSetI32(fill, FOUNT_OFF_EDGEPAD, edge);
  FillSetI32(fill, FOUNT_OFF_ANGLE, angle);
  // The centre offsets are percentages of the object's size: as stored.
  FillSetI32(fill, FOUNT_OFF_CENTREX, cx);
  FillSetI32(fill, FOUNT_OFF_CENTREY, cy);
  FillSetI16(fill, FOUNT_OFF_STEPS, steps);
  // Blend modes above 3 and blend options above 1 are replaced by 0 instead of refusing the fill,
  // in the same way as FountainKind treats an unknown kind.
  FillSetI16(fill, FOUNT_OFF_BLEND, mode <= 3 ? mode : 0);
  FillSetI16(fill, FOUNT_OFF_BLENDOPTION, flag <= 1 ? flag : 0);
  FillSetI16(fill, FOUNT_OFF_MIDPOINT, mid);
  return 0;
}

namespace {

int32_t ReadStops(BmxParser* p, FillRecord* fill) {
  uint16_t n;
  if (p->In()->ReadU16(&n) != 0) return kRead;
  // The stops are written into the fill's fixed byte array, so the count must be checked before
  // the loop.
  if (n > kBmxMaxFountainStops) return kMissing;
  for (int i = 0; i < n; ++i) {
    ColourRecord c;
    uint16_t position;
    int32_t r = p->ReadColourRef(&c);
    if (r) return r;
    if (p->In()->ReadU16(&position) != 0) return kRead;
    uint8_t* stop = fill->bytes + FOUNT_OFF_COLOURS + i * FOUNT_COLOUR_ENTRY;
    ClrRecordStore(&c, stop);
    GduPutI32(stop + 12, position);
  }
  // The count is stored last. ReadFill has zeroed the record, so after a failed stop the fill
  // still claims no colours.
  FillSetI16(fill, FOUNT_OFF_COLOURCOUNT, n);
  return 0;
}

// The cell of a pattern fill: width, height, x and y offset, shift, flags
// (only 1, 2, 4 and 8 kept).
int32_t ReadTile(BmxParser* p, FillRecord* fill) {
  int32_t w, h;
  uint16_t v[4];
  if (p->ReadCoord(&w) || p->ReadCoord(&h) || p->In()->Read16(v, 4)) return kRead;
  FillSetI32(fill, FILL_OFF_TILE_CELL, w);
  FillSetI32(fill, FILL_OFF_TILE_CELL + 4, h);
  FillSetI16(fill, FILL_OFF_TILE_XOFFSET, v[0]);
  FillSetI16(fill, FILL_OFF_TILE_YOFFSET, v[1]);
  FillSetI16(fill, FILL_OFF_TILE_SHIFT, v[2]);
  FillSetI16(fill, FILL_OFF_TILE_FLAGS, v[3] & 0x0F);
  return 0;
}

// A counted text that the reader does not keep.
int32_t SkipText(BmxInputStream* in) {
  // A negative length would move the stream backwards, so it counts as a read error.
  int16_t length;
  if (in->ReadI16(&length) || length < 0) return kRead;
  return in->SeekTo(in->Tell() + length);
}

}  // namespace

// Returns 0 for a usable fill and 1 for one that was read completely but has to be left out; other
// values are errors. ReadStyle relies on the 1 to go on with the outline. Group 1 holds the type
// and its fields, group 2 the fountain stops or, in 32-bit files, the PostScript name.
int32_t BmxParser::ReadFill(FillRecord* fill) {
  FillRecordCopy(fill, nullptr);
  memset(fill->bytes, 0, sizeof(fill->bytes));
  // Stays -1 until group 1 has been read. Group 2 depends on it, and a fill whose group 1 never
  // came is refused after the groups.
  int type = -1;
  BOOL dropped = 0;
  char psName[kBmxPsNameKeep + 1] = {};
  auto ReadPsName = [&]() -> int32_t {
    char* whole = nullptr;
    if (in_->ReadText(psName, kBmxPsNameKeep, &whole)) return kRead;
    // ReadText may return the text in a heap block that the caller owns. Only the bounded copy in
    // psName is kept.
    delete[] whole;
    psName[kBmxPsNameKeep] = 0;
    return 0;
  };
  int32_t r = ReadGroups({1, 2}, [&](int tag) -> int32_t {
    if (tag == 1) {
      uint16_t t;
      if (in_->ReadU16(&t) != 0) return kRead;
      type = t;
      FillSetI16(fill, FILL_OFF_TYPE, t);
      switch (t) {
        case FILL_UNIFORM: {
          ColourRecord c;
          int32_t screen;
          int32_t e = ReadColourRef(&c);
          if (e) return e;
          if (ReadScreenRef(&screen)) return kRead;
          ClrRecordStore(&c, fill->bytes + 4);
          return 0;
        }
        case FILL_FOUNTAIN: return ReadFountain(fill);
        case FILL_POSTSCRIPT: {
          int32_t procedure;
          uint16_t n;
          if (in_->ReadI32(&procedure) || in_->ReadU16(&n)) return kRead;
          if (n > kBmxMaxPsParams) return kRead;
          uint16_t params[kBmxMaxPsParams];
          if (in_->Read16(params, n)) return kRead;
          for (int i = 0; i < n; ++i) FillSetI16(fill, FILL_OFF_PS_PARAMS + 2 * i, params[i]);
          // In 16-bit files the name follows the parameters directly. In 32-bit files it is a
          // field of its own with tag 2, read further down.
          return Wide() ? 0 : ReadPsName();
        }
        case FILL_MONOBITMAP1:
        case FILL_MONOBITMAP2: {
          uint16_t bitmap;
          ColourRecord fg, bg;
          int32_t screen;
          if (in_->ReadU16(&bitmap) || ReadTile(this, fill)) return kRead;
          int32_t e = ReadColourRef(&fg);
          if (!e) e = ReadColourRef(&bg);
          if (e) return e;
          if (ReadScreenRef(&screen)) return kRead;
          // The pattern travels as entry "bitmap" of table 5; the fill
          // carries the bitmap block itself.
          uint32_t block = 0;
          // Number 0 means no pattern and leaves the block 0. The block belongs to the tables,
          // which free it in their destructor, so the fill must neither free it nor outlive them.
          if (bitmap != 0 && LoadPatternBitmap(bitmap, &block) != 0) return kMissing;
          FillSetI32(fill, FILL_OFF_CONTENTS, static_cast<int32_t>(block));
          ClrRecordStore(&fg, fill->bytes + FILL_OFF_MONO_FOREGROUND);
          ClrRecordStore(&bg, fill->bytes + FILL_OFF_MONO_BACKGROUND);
          return 0;
        }
        case FILL_COLORBITMAP:
        case FILL_VECTOR:
        case FILL_TEXTURE: {
          uint16_t procedure;
          RECT rect;
          if (in_->ReadU16(&procedure) || ReadTile(this, fill) || ReadRect(&rect)) return kRead;
          // Unlike the mono bitmap case, this keeps the stored number itself in the contents field
          // and loads nothing.
          FillSetI32(fill, FILL_OFF_CONTENTS, procedure);
          FillSetI32(fill, 24, rect.left);
          FillSetI32(fill, 28, rect.top);
          FillSetI32(fill, 32, rect.right);
          FillSetI32(fill, 36, rect.bottom);
          if (t != FILL_TEXTURE) return 0;
          // The rest of a texture is read only to bring the stream to the end of the field; none
          // of it reaches the fill. The group count is checked because the groups go into an array
          // on the stack, four 16-bit values each.
          uint8_t b;
          int32_t v32;
          uint16_t v16, n;
          if (in_->ReadU8(&b) || in_->ReadI32(&v32) || in_->ReadU16(&v16)) return kRead;
          for (int i = 0; i < 3; ++i)
            if (SkipText(in_)) return kRead;
          if (in_->ReadU16(&n)) return kRead;
          if (n > kBmxMaxTextureGroups) return kRead;
          uint16_t groups[kBmxMaxTextureGroups * 4];
          return in_->Read16(groups, n * 4) ? kRead : 0;
        }
        default: return 0;
      }
    }
    if (tag == 2) {
      if (type == FILL_FOUNTAIN) return ReadStops(this, fill);
      if (type == FILL_POSTSCRIPT) return Wide() ? ReadPsName() : 0;
      // For other fill types a 32-bit file's field 2 is skipped by its size. A 16-bit file has no
      // bytes at this place, so 0 is returned without reading.
      return Wide() ? kUnknownTag : 0;
    }
    return kUnknownTag;
  });
  if (r) return r;
  if (type < 0) return kRead;
  if (type == FILL_POSTSCRIPT) {
    // The procedure is named by its library atom: without the library, or
    // for a name it does not know, the object is drawn without this fill.
    const BmxPsProcLibHooks& library = BmxPsProcLib();
    int32_t atom = library.findAtom && psName[0] ? library.findAtom(psName) : 0;
    if (atom)
      FillSetI16(fill, FILL_OFF_PS_PROCEDURE, atom);
    else
      dropped = 1;
  }
  // A PostScript texture needs the procedure library's atom for its name;
  // without the library the object is drawn without that fill.
  return dropped ? 1 : 0;
}

// Follows the outline number to an entry of six references, each counting from 1. By their use
// below these are 0 attributes, 1 screen, 2 colour, 3 arrow pair, 4 pen and 5 dash. Attributes,
// colour and pen are required, while a 0 in the other three means that part is absent. The tables
// must be read beforehand.
int32_t BmxParser::ReadOutlineRef(OutlineRecord* outline) {
  uint16_t n = 0;
  int32_t r = ReadGroups({1}, [&](int tag) -> int32_t {
    if (tag != 1) return kUnknownTag;
    return in_->ReadU16(&n) ? kRead : 0;
  });
  if (r) return r;
  if (n == 0 || n > tables_->outlines.size()) return kMissing;
  const BmxReadOutline& e = tables_->outlines[n - 1];
  // Done before the references are looked at, because an entry with six zeros is valid and returns
  // with exactly this "no outline" state.
  OutlineRecordSetNone(outline);
  bool none = true;
  for (int16_t ref : e.refs) none = none && ref == 0;
  if (none) return 0;
  auto entry = [](int16_t ref, size_t count) { return ref > 0 && static_cast<size_t>(ref) <= count; };
  if (!entry(e.refs[0], tables_->outlineAttrs.size()) || !entry(e.refs[2], tables_->colours.size()) ||
      !entry(e.refs[4], tables_->pens.size()))
    return kMissing;
  // One word packs three values: flags in the low byte, then four bits each for cap and join.
  // 0x2104 gives flags 4, cap 1 and join 2.
  uint16_t attrs = tables_->outlineAttrs[e.refs[0] - 1];
  outline->flags = attrs & 0xFF;
  outline->capStyle = (attrs >> 8) & 0x0F;
  outline->joinStyle = (attrs >> 12) & 0x0F;
  const BmxReadPen& pen = tables_->pens[e.refs[4] - 1];
  outline->width = pen.width;
  outline->nibStretch = pen.second;
  outline->nibAngle = pen.angle;
  outline->penMatrix = pen.transform;
  outline->colour = tables_->colours[e.refs[2] - 1];
  if (e.refs[5] != 0) {
    if (!entry(e.refs[5], tables_->dashes.size())) return kMissing;
    const BmxReadDash& d = tables_->dashes[e.refs[5] - 1];
    outline->dashCount = d.count;
    memcpy(outline->dashes, d.lengths, sizeof(outline->dashes));
  }
  // The screen reference is only checked for range; nothing of it enters the outline record.
  if (e.refs[1] != 0 && !entry(e.refs[1], tables_->screens.size())) return kMissing;
  if (e.refs[3] != 0) {
    if (!entry(e.refs[3], tables_->arrowPairs.size())) return kMissing;
    uint32_t pair = tables_->arrowPairs[e.refs[3] - 1];
    // The pair word holds the start arrow's number in its low half and the end arrow's in its high
    // half, as ReadArrowPairTable packs them. 0x00030001 means arrow 1 at the start and arrow 3 at
    // the end.
    if (LoadArrow(pair & 0xFFFF, &outline->startArrow) || LoadArrow(pair >> 16, &outline->endArrow))
      return kMissing;
  }
  return 0;
}

// Loads an arrow on first use and keeps it in the tables, which own the block, so outlines share
// it. Number 0 is valid and gives no arrow. The file is read in the middle of another record, so
// the stream position and tagBytes_ are saved and put back.
int32_t BmxParser::LoadArrow(uint32_t n, uint32_t* block) {
  *block = 0;
  if (n == 0) return 0;
  BmxReadTables* t = tables_;
  if (n > t->arrowOffsets.size()) return kMissing;
  size_t i = n - 1;
  if (t->arrows.size() < t->arrowOffsets.size()) {
    t->arrows.resize(t->arrowOffsets.size(), 0);
    t->arrowsTried.resize(t->arrowOffsets.size(), 0);
  }
  if (!t->arrowsTried[i]) {
    // Set before the attempt, so an arrow that cannot be read is not read again. Later calls find
    // block 0 and return kMissing at once.
    t->arrowsTried[i] = 1;
    int32_t position = in_->Tell(), tags = tagBytes_;
    BmxPath path;
    int32_t extra = 0;
    int32_t r = in_->SeekTo(t->arrowOffsets[i]) ? kRead : ReadGroups({1}, [&](int tag) -> int32_t {
      if (tag != 1) return kUnknownTag;
      return ReadPath(&path) || ReadCoord(&extra) ? kRead : 0;
    });
    // The arrow lies elsewhere in the file, so its tag bytes must not count towards the record
    // being read.
    tagBytes_ = tags;
    if (in_->SeekTo(position)) r = kRead;
    int32_t count = static_cast<int32_t>(path.points.size());
    HmHandle h = r == 0 ? BmxPathBufferCreate(count) : 0;
    if (h) {
      uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
      // The block holds the extra value at 0, the type bytes from 10 and the points from 12 +
      // count, eight bytes each. With 5 nodes the types take 10 to 14 and the points start at 17.
      // Points may therefore lie at odd addresses, which is why they are stored through BmxPutU32.
      BmxPutU32(p, static_cast<uint32_t>(extra), false);
      if (count) memcpy(p + 10, path.types.data(), static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) {
        BmxPutU32(p + 12 + count + 8 * k, static_cast<uint32_t>(path.points[static_cast<size_t>(k)].x), false);
        BmxPutU32(p + 12 + count + 8 * k + 4, static_cast<uint32_t>(path.points[static_cast<size_t>(k)].y), false);
      }
      HmUnlock(h);
      t->arrows[i] = h;
    }
  }
  *block = t->arrows[i];
  return *block ? 0 : kMissing;
}

// The lens record: stored kinds 1, 2, 5 and 6 give the UDX kinds 1 to 4;
// the kinds 0, 3 and 4 (lenses without effect) read as no lens instead of
// refusing the object.
int32_t BmxParser::ReadLens(UdxLens* lens, BOOL* present) {
  uint8_t kind = 0;
  BOOL haveKind = 0;
  uint16_t entry = 0;
  *present = 0;
  memset(lens, 0, sizeof(*lens));
  int32_t r = ReadGroups({1}, [&](int tag) -> int32_t {
    if (tag == 1) {
      if (in_->ReadU8(&kind)) return kRead;
      haveKind = 1;
      uint16_t v16;
      uint8_t b;
      switch (kind) {
        case BMX_LENS_COLOUR: {
          int16_t strength;
          if (in_->ReadU8(&b) || in_->ReadI16(&strength)) return kRead;
          int32_t e = ReadColourRef(&lens->firstColour);
          if (e) return e;
          lens->kind = UDX_LENS_COLOUR;
          lens->effectKind = b <= 7 ? b : 0;
          lens->strength = strength;
          // The second colour starts as a copy of the first. Field 2 replaces it where present,
          // and 16-bit files never reach that field.
          lens->secondColour = lens->firstColour;
          return in_->ReadU16(&entry) ? kRead : 0;
        }
        case BMX_LENS_MAGNIFY:
          if (in_->ReadU16(&v16) || in_->ReadU16(&entry)) return kRead;
          lens->kind = UDX_LENS_MAGNIFY;
          lens->factor = static_cast<int16_t>(v16);
          return 0;
        case BMX_LENS_FISHEYE:
          lens->kind = UDX_LENS_FISHEYE;
          // In 16-bit files the kind byte is the whole record for this lens and for the wireframe
          // lens, so their remaining members keep the zeros from the memset.
          if (!Wide()) return 0;
          if (in_->ReadU16(&v16) || in_->ReadU16(&entry)) return kRead;
          lens->rate = static_cast<int16_t>(v16);
          return 0;
        case BMX_LENS_WIREFRAME: {
          lens->kind = UDX_LENS_WIREFRAME;
          if (!Wide()) return 0;
          if (in_->ReadU8(&b)) return kRead;
          lens->wireframe.outlineMode = b <= 2 ? b : 0;
          int32_t e = ReadColourRef(&lens->wireframe.outlineColour);
          if (e) return e;
          if (in_->ReadU8(&b)) return kRead;
          lens->wireframe.fillMode = b <= 2 ? b : 0;
          e = ReadColourRef(&lens->wireframe.fillColour);
          if (e) return e;
          return in_->ReadU16(&entry) ? kRead : 0;
        }
        case BMX_LENS_NONE0:
        case BMX_LENS_NONE3:
        case BMX_LENS_NONE4: return 0;
        default: return kRead;
      }
    }
    // Accepted only after field 1 has named a colour lens. In other cases control falls through to
    // kUnknownTag and the field is skipped by its size.
    if (tag == 2 && haveKind && kind == BMX_LENS_COLOUR) return ReadColourRef(&lens->secondColour);
    if (tag == 3) {
      int32_t identifier, viewpoint;
      if (in_->ReadI32(&identifier) || in_->ReadI32(&viewpoint) || ReadCoord(&lens->viewX) || ReadCoord(&lens->viewY))
        return kRead;
      lens->identifier = identifier;
      lens->viewpoint = viewpoint;
      return 0;
    }
    return kUnknownTag;
  });
  if (r) return r;
  *present = lens->kind != 0;
  // Notes which file entry a lens came from, under its identifier. With lensKeys_ set, a lens
  // without an identifier takes the entry number as one first, so the order of these two lines
  // matters. Entry 0 and numbers from 0x8000 up are not recorded.
  if (*present && entry > 0 && entry < 0x8000) {
    if (lensKeys_ && lens->identifier == 0) lens->identifier = entry;
    lensEntries_[lens->identifier] = entry;
  }
  return 0;
}

// The parts follow the flag byte in a fixed order: fill, outline, lens, contents. The record's own
// flags are built up from what turned out usable, so they can hold fewer bits than the file's.
// After an error Bind has not run and the style keeps its empty pointers.
int32_t BmxParser::ReadStyle(BmxStyleRecord* s) {
  uint8_t flags;
  if (in_->ReadU8(&flags) != 0) return kRead;
  s->flags = 0;
  s->style = UdxStyle{};
  if (flags & BMX_STYLE_RESERVED) return 353;
  if (flags & BMX_STYLE_FILL) {
    int32_t r = ReadFill(&s->fill);
    // 1 is ReadFill's "leave this fill out". Its bytes have been read, so the outline can follow
    // and only the fill bit stays clear.
    if (r < 0 || r > 1) return r;
    if (r == 0) s->flags |= BMX_STYLE_FILL;
  }
  if (flags & BMX_STYLE_OUTLINE) {
    int32_t r = ReadOutlineRef(&s->outline);
    if (r) return r;
    s->flags |= BMX_STYLE_OUTLINE;
  }
  if (flags & BMX_STYLE_LENS) {
    BOOL present = 0;
    int32_t r = ReadLens(&s->lens, &present);
    if (r) return r;
    if (present) s->flags |= BMX_STYLE_LENS;
  }
  if (flags & BMX_STYLE_CONTENTS) {
    uint16_t number = 0;
    uint8_t value = 0;
    int32_t r = ReadGroups({1}, [&](int tag) -> int32_t {
      if (tag != 1) return kUnknownTag;
      return in_->ReadU16(&number) || in_->ReadU8(&value) ? kRead : 0;
    });
    if (r) return r;
    s->style.contents = ContentsReference(number);
  }
  s->Bind();
  return 0;
}

// The reference is the address of the record held in contents_, so equal numbers give equal
// references. This needs a container whose elements do not move when others are added. The reverse
// map is filled at the same time for ContentsNumber.
uintptr_t BmxParser::ContentsReference(uint16_t number) {
  auto [it, made] = contents_.try_emplace(number, UdxContentsRecord{number, 0, 0});
  const uintptr_t reference = reinterpret_cast<uintptr_t>(&it->second);
  if (made) contentsNumbers_[reference] = number;
  return reference;
}

// A value that ContentsReference did not hand out comes back unchanged.
uintptr_t BmxParser::ContentsNumber(uintptr_t reference) const {
  auto it = contentsNumbers_.find(reference);
  return it == contentsNumbers_.end() ? reference : it->second;
}

// For a path the region does not copy the nodes but points into the vectors of the caller's path.
// That path must stay alive and unchanged for as long as the region is used.
int32_t BmxParser::ReadClipRegion(UdxClipRegion* region, BmxPath* path) {
  *region = UdxClipRegion{};
  uint16_t kind;
  if (in_->ReadU16(&kind) != 0) return kRead;
  region->kind = kind;
  switch (kind) {
    case UDX_CLIP_NONE: return 0;
    case UDX_CLIP_XRANGE:
    case UDX_CLIP_YRANGE: return ReadCoord(&region->low) || ReadCoord(&region->high) ? kRead : 0;
    case UDX_CLIP_RECT: {
      RECT r;
      if (ReadRect(&r)) return kRead;
      region->top = r.top;
      region->left = r.left;
      region->bottom = r.bottom;
      region->right = r.right;
      return 0;
    }
    case UDX_CLIP_PATH: {
      if (ReadPath(path)) return kRead;
      region->count = static_cast<int32_t>(path->points.size());
      region->points = path->points.data();
      region->types = path->types.data();
      return 0;
    }
    default: return kRead;
  }
}

// ---------------------------------------------------------------------------
// Framing.

int32_t BmxParser::ReadInstructionHeader(BmxInstruction* instruction) {
  RtWaitCursorStep();  // at most a frame every 100 ms while a wait cursor shows
  // Instructions start at even offsets: from 101 one byte is skipped and the start is 102. The
  // section end is compared after this step, so a padding byte in front of it does not look like
  // another instruction.
  if (in_->Tell() & 1) {
    uint8_t pad;
    if (in_->ReadU8(&pad)) return kRead;
  }
  int32_t start = in_->Tell();
  if (sectionEnd_ >= 0 && start == sectionEnd_) return 1;
  int16_t shortSize, code;
  int32_t size;
  if (in_->ReadI16(&shortSize)) return kRead;
  int32_t header = kBmxShortHeader;
  // A negative short size only announces that the real size follows as 32 bits, which makes the
  // header longer.
  if (shortSize < 0) {
    if (in_->ReadI32(&size)) return kRead;
    header = kBmxLongHeader;
  } else {
    size = shortSize;
  }
  if (in_->ReadI16(&code)) return kRead;
  // The size counts from the start and includes the header. A smaller one would put the end inside
  // the header, and the upper limit keeps the end within the stream. Subtracting from Size()
  // avoids an overflow of start + size.
  if (size < header || size > in_->Size() - start) return kRead;
  instruction->start = start;
  instruction->size = size;
  // The sign is a mark and not part of the code: -100 gives code 100 with marked set. The value is
  // widened before it is negated, so -32768 gives 32768.
  instruction->code = code < 0 ? -static_cast<int32_t>(code) : code;
  instruction->marked = code < 0;
  ends_.push_back(start + size);
  return 0;
}

// Leaves the innermost instruction. With seek the stream goes to its end, past anything not read;
// without it the stream stays where it is and only the stack is popped.
int32_t BmxParser::EndInstruction(BOOL seek) {
  if (ends_.empty()) return kRead;
  int32_t end = ends_.back();
  ends_.pop_back();
  return seek ? in_->SeekTo(end) : 0;
}

// ---------------------------------------------------------------------------
// Index chunks and tables.

int32_t BmxParser::ReadEntrySize(int32_t need, int32_t* end) {
  *end = -1;
  // 16-bit entries have no size, and end stays -1 to tell the caller that there is nothing to
  // skip.
  if (!Wide()) return 0;
  uint16_t size;
  if (in_->ReadU16(&size)) return kRead;
  if (size < need) return kRead;
  *end = in_->Tell() + size;
  return 0;
}

int32_t BmxParser::ReadPageIndex(int32_t offset) {
  if (in_->DescendChunk(BMX_CK_IXPG, offset)) return kRead;
  uint16_t count;
  // 16 bytes are the four 32-bit values of one page entry.
  if (in_->ReadU16(&count) || !CountFits(count, 16)) return kRead;
  tables_->pages.clear();
  tables_->pages.reserve(count);
  for (int i = 0; i < count; ++i) {
    int32_t end;
    uint32_t v[4];
    if (ReadEntrySize(16, &end) || in_->Read32(v, 4)) return kRead;
    if (end >= 0 && in_->SeekTo(end)) return kRead;
    BmxReadPage page;
    page.offset = static_cast<int32_t>(v[0]);
    page.layerIndex = static_cast<int32_t>(v[1]);
    page.thumbnail = static_cast<int32_t>(v[2]);
    page.link = static_cast<int32_t>(v[3]);
    tables_->pages.push_back(std::move(page));
  }
  return in_->AscendChunk(BMX_CK_IXPG);
}

int32_t BmxParser::ReadLayerIndex(BmxReadPage* page) {
  // Marks the attempt and not its success, so it is set even if the index then proves unreadable.
  page->layersRead = 1;
  page->layers.clear();
  // No index offset means a page without layers, which is not an error.
  if (page->layerIndex <= 0) return 0;
  // On each failure below the chunk stack is cut back to this depth, so the caller finds it as it
  // was.
  int32_t depth = in_->Depth();
  if (in_->DescendChunk(BMX_CK_IXLR, page->layerIndex)) return kRead;
  uint16_t count, number;
  // The smallest entry has 10 bytes: a 4-byte offset, a 2-byte text length and a 4-byte link.
  if (in_->ReadU16(&count) || in_->ReadU16(&number) || !CountFits(count, 10)) {
    in_->TrimTo(depth);
    return kRead;
  }
  for (int i = 0; i < count; ++i) {
    uint16_t entrySize = 0;
    int32_t offset, link;
    if ((Wide() && in_->ReadU16(&entrySize)) || in_->ReadI32(&offset)) {
      in_->TrimTo(depth);
      return kRead;
    }
    char* name = nullptr;
    char small[64];
    if (in_->ReadText(small, sizeof(small), &name) || in_->ReadI32(&link)) {
      delete[] name;
      in_->TrimTo(depth);
      return kRead;
    }
    BmxReadLayer layer;
    layer.offset = offset;
    // ReadText leaves name null when the text fitted into the small buffer; otherwise name owns
    // the whole text. It is copied here and must be freed on this path as well as on the error
    // path above.
    layer.name = name ? name : small;
    delete[] name;
    layer.link = link;
    if (Wide()) {
      // The stored size counts the name's length + 8 (10 for no name); a
      // larger size has further fields behind the known ones.
      int32_t expected = BmxIxlrEntrySize(static_cast<int32_t>(layer.name.size()));
      // The known fields have been read, so only the surplus is skipped: an entry 4 bytes larger
      // than expected moves the stream 4 bytes on. A smaller one would move it back and is
      // refused.
      if (entrySize < expected || in_->SeekTo(in_->Tell() + entrySize - expected)) {
        in_->TrimTo(depth);
        return kRead;
      }
    }
    page->layers.push_back(std::move(layer));
  }
  return in_->AscendChunk(BMX_CK_IXLR);
}

int32_t BmxParser::ReadProcedureIndex(int32_t offset) {
  if (in_->DescendChunk(BMX_CK_IXPC, offset)) return kRead;
  uint16_t count;
  if (in_->ReadU16(&count) || !CountFits(count, 8)) return kRead;
  for (int i = 0; i < count; ++i) {
    int32_t end, link, proc;
    if (ReadEntrySize(8, &end) || in_->ReadI32(&link) || in_->ReadI32(&proc)) return kRead;
    if (end >= 0 && in_->SeekTo(end)) return kRead;
    // The two vectors run in parallel, the same position describing the same entry. They are not
    // cleared here, so a further call adds behind what is there.
    tables_->procedureLinks.push_back(link);
    tables_->procedureOffsets.push_back(proc);
  }
  return in_->AscendChunk(BMX_CK_IXPC);
}

// The model byte decides how many component bytes follow, so it must come first. 16-bit files
// store the two parts one after the other; in 32-bit files they are fields 1 and 2, and a field 2
// before field 1 is an error. Components a model does not have stay 0.
int32_t BmxParser::ReadColourEntry(ColourRecord* colour) {
  uint8_t model = 0, palette = 0;
  BOOL haveModel = 0;
  memset(colour, 0, sizeof(*colour));
  auto components = [&]() -> int32_t {
    uint8_t b[4] = {};
    int16_t s[2];
    switch (model) {
      case CLR_MODEL_SPOT:
        if (in_->Read16(s, 2)) return kRead;
        ClrSetShort(colour, 0, s[0]);
        ClrSetShort(colour, 2, s[1]);
        return 0;
      case CLR_MODEL_CMYK:
      case CLR_MODEL_CMYK255:
        if (in_->Read(b, 4)) return kRead;
        memcpy(colour->c, b, 4);
        return 0;
      case CLR_MODEL_CMY:
        // Four bytes are stored for this model but only three are components; the fourth is read
        // to keep the stream in step.
        if (in_->Read(b, 4)) return kRead;
        memcpy(colour->c, b, 3);
        return 0;
      case CLR_MODEL_RGB:
        if (in_->Read(b, 3)) return kRead;
        // RGB is stored with the last component first, so the bytes are turned round here.
        colour->c[0] = b[2];
        colour->c[1] = b[1];
        colour->c[2] = b[0];
        return 0;
      case CLR_MODEL_HSB:
      case CLR_MODEL_HLS:
        if (in_->ReadI16(&s[0]) || in_->Read(b, 2)) return kRead;
        ClrSetShort(colour, 0, s[0]);
        colour->c[2] = b[0];
        colour->c[3] = b[1];
        return 0;
      case CLR_MODEL_BW:
        if (in_->Read(b, 1)) return kRead;
        ClrSetLong(colour, b[0]);
        return 0;
      case CLR_MODEL_GREY:
        if (in_->Read(b, 1)) return kRead;
        colour->c[0] = b[0];
        return 0;
      default: return kRead;
    }
  };
  auto head = [&]() -> int32_t {
    if (in_->ReadU8(&model) || in_->ReadU8(&palette)) return kRead;
    // Model bytes 10 and 11 read as 0; only models 1 to 9 are accepted.
    if (model < 1 || model > 9) return kRead;
    haveModel = 1;
    colour->model = model;
    colour->paletteType = palette <= 6 ? palette : 0;
    return 0;
  };
  if (!Wide()) return head() ? kRead : components();
  int32_t r = ReadGroups({}, [&](int tag) -> int32_t {
    if (tag == 1) return head();
    if (tag == 2) return haveModel ? components() : kRead;
    return kUnknownTag;
  });
  if (r) return r;
  return haveModel ? 0 : kRead;
}

namespace {

// Opens a whole-table chunk, reads its u16 count and n entries through
// the reader, and leaves it.
template <class T, class F>
int32_t ReadWholeTable(BmxInputStream* in, int32_t chunk, int32_t offset, int32_t minEntry, std::vector<T>* out,
                       F&& entry) {
  if (in->DescendChunk(chunk, offset)) return kRead;
  uint16_t count;
  if (in->ReadU16(&count)) return kRead;
  // The same test as CountFits, written out because this is a free function working on the stream.
  // It comes before the reserve.
  if (static_cast<int64_t>(count) * minEntry > in->Left()) return kRead;
  out->clear();
  out->reserve(count);
  for (int i = 0; i < count; ++i) {
    T value{};
    int32_t r = entry(&value);
    // An entry that fails ends the whole table, and the entries before it stay in the vector. None
    // may be left out, since references are positions in it.
    if (r) return r;
    out->push_back(value);
  }
  return in->AscendChunk(chunk);
}

}  // namespace

int32_t BmxParser::ReadColourTable(int32_t offset) {
  return ReadWholeTable(in_, BMX_CK_RCLR, offset, 3, &tables_->colours,
                        [&](ColourRecord* c) { return ReadColourEntry(c); });
}

// The minimum of 13 bytes is the 16-bit body: 2 + 2 + 4 + 4 + 1.
int32_t BmxParser::ReadScreenTable(int32_t offset) {
  return ReadWholeTable(in_, BMX_CK_RSCR, offset, 13, &tables_->screens, [&](BmxReadScreen* e) -> int32_t {
    auto body = [&]() -> int32_t {
      uint32_t second;
      if (in_->ReadI16(&e->type) || in_->ReadI16(&e->first) || in_->ReadU32(&second) || ReadAngle(&e->angle) ||
          in_->ReadU8(&e->flag))
        return kRead;
      // The file holds 32 bits but only the low 16 are kept.
      e->second = static_cast<uint16_t>(second);
      if (e->type < 0 || e->type > 3) e->type = 0;
      return 0;
    };
    auto name = [&]() -> int32_t { return SkipText(in_) ? kRead : 0; };
    if (!Wide()) {
      int32_t r = body();
      if (r) return r;
      // A named spot function needs the procedure library's atom.
      return e->type == 3 ? (name() ? kRead : kMissing) : 0;
    }
    int32_t r = ReadGroups({}, [&](int tag) -> int32_t {
      if (tag == 1) return body();
      if (tag == 2) return name();
      return kUnknownTag;
    });
    if (r) return r;
    return e->type == 3 ? kMissing : 0;
  });
}

int32_t BmxParser::ReadOutlineTable(int32_t offset) {
  return ReadWholeTable(in_, BMX_CK_ROTL, offset, 12, &tables_->outlines, [&](BmxReadOutline* e) -> int32_t {
    return ReadGroups({1}, [&](int tag) -> int32_t {
      if (tag != 1) return kUnknownTag;
      return in_->Read16(e->refs, 6) ? kRead : 0;
    });
  });
}

int32_t BmxParser::ReadOutlineAttrTable(int32_t offset) {
  return ReadWholeTable(in_, BMX_CK_ROTT, offset, 2, &tables_->outlineAttrs, [&](uint16_t* e) -> int32_t {
    return ReadGroups({1}, [&](int tag) -> int32_t {
      if (tag != 1) return kUnknownTag;
      uint8_t b[2];
      // The bytes are read singly and put together low byte first, so the result does not depend
      // on the stream's byte order. ReadOutlineRef takes the flags from the first byte and cap and
      // join from the second.
      if (in_->Read(b, 2)) return kRead;
      *e = static_cast<uint16_t>(b[0] | (b[1] << 8));
      return 0;
    });
  });
}

int32_t BmxParser::ReadArrowPairTable(int32_t offset) {
  return ReadWholeTable(in_, BMX_CK_ROTA, offset, 4, &tables_->arrowPairs, [&](uint32_t* e) -> int32_t {
    uint16_t v[2];
    if (in_->Read16(v, 2)) return kRead;
    *e = v[0] | (static_cast<uint32_t>(v[1]) << 16);
    return 0;
  });
}

// The minimum of 10 bytes is a 16-bit pen with an identity transform: width 2, second value 2,
// angle 4 and transform kind 2.
int32_t BmxParser::ReadPenTable(int32_t offset) {
  return ReadWholeTable(in_, BMX_CK_RPEN, offset, 10, &tables_->pens, [&](BmxReadPen* e) -> int32_t {
    return ReadGroups({1}, [&](int tag) -> int32_t {
      if (tag != 1) return kUnknownTag;
      return ReadCoord(&e->width) || in_->ReadI16(&e->second) || ReadAngle(&e->angle) || ReadTransform(&e->transform)
                 ? kRead
                 : 0;
    });
  });
}

int32_t BmxParser::ReadDashTable(int32_t offset) {
  return ReadWholeTable(in_, BMX_CK_RDOT, offset, 2, &tables_->dashes, [&](BmxReadDash* e) -> int32_t {
    return ReadGroups({1}, [&](int tag) -> int32_t {
      if (tag != 1) return kUnknownTag;
      if (in_->ReadU16(&e->count)) return kRead;
      // The lengths are read into a fixed array, so this must come before them. ReadOutlineRef
      // copies that count into the outline without checking it again.
      if (e->count > kBmxMaxDashes) return kMissing;
      return in_->Read16(e->lengths, e->count) ? kRead : 0;
    });
  });
}

int32_t BmxParser::ReadReferenceList(int32_t offset, std::vector<BmxReference>* list) {
  list->clear();
  int32_t depth = in_->Depth();
  if (in_->DescendChunk(BMX_CK_RLST, offset)) return kRead;
  uint16_t count;
  // The smallest reference has 6 bytes, the procedure kind with its 16-bit value. Others have a
  // 32-bit value and take 8.
  if (in_->ReadU16(&count) || !CountFits(count, 6)) {
    in_->TrimTo(depth);
    return kRead;
  }
  for (int i = 0; i < count; ++i) {
    BmxReference ref{};
    uint16_t kind, table;
    if (in_->ReadU16(&kind) || in_->ReadU16(&table)) {
      in_->TrimTo(depth);
      return kRead;
    }
    ref.kind = static_cast<int16_t>(kind);
    ref.table = static_cast<int16_t>(table);
    if (kind == BMX_REF_PROCEDURE) {
      uint16_t n;
      if (in_->ReadU16(&n)) {
        in_->TrimTo(depth);
        return kRead;
      }
      ref.value = n;
    } else {
      if (in_->ReadI32(&ref.value)) {
        in_->TrimTo(depth);
        return kRead;
      }
    }
    list->push_back(ref);
  }
  return in_->AscendChunk(BMX_CK_RLST);
}

// Entries are bare offsets in 16-bit files. 32-bit files give an entry size first: with 10, each
// offset is followed by 6 bytes to skip. A size below 4 could not hold the offset and is refused.
// The table number is read but not used.
int32_t BmxParser::ReadTableList(int32_t offset, std::vector<int32_t>* offsets) {
  offsets->clear();
  int32_t depth = in_->Depth();
  if (in_->DescendChunk(BMX_CK_IXTL, offset)) return kRead;
  uint16_t count, entrySize = 4, table;
  int32_t r = kRead;
  if (!in_->ReadU16(&count) && (!Wide() || !in_->ReadU16(&entrySize)) && !in_->ReadU16(&table) && entrySize >= 4 &&
      CountFits(count, entrySize)) {
    r = 0;
    for (int i = 0; i < count && r == 0; ++i) {
      int32_t at;
      if (in_->ReadI32(&at) || (entrySize > 4 && in_->SeekTo(in_->Tell() + entrySize - 4)))
        r = kRead;
      else
        offsets->push_back(at);
    }
  }
  if (r == 0) return in_->AscendChunk(BMX_CK_IXTL);
  in_->TrimTo(depth);
  return r;
}

namespace {

// The face description's fields lie from bit 0 upward in files and from
// bit 31 downward in memory.
uint32_t FontStyleFromFile(uint32_t v, BOOL wide) {
  auto bits = [&](int from, int count, int to) {
    return ((v >> from) & ((1u << count) - 1)) << to;
  };
  // Each field is moved as a whole and keeps its inner bit order. File bits 3 and 4 go to 27 and
  // 28, so a file value of 8 becomes 0x08000000, and the 18 bits from 14 up go to the bottom.
  uint32_t m = bits(1, 2, 29) | bits(3, 2, 27) | bits(5, 3, 24) | bits(8, 3, 21) | bits(11, 3, 18) |
               bits(14, 18, 0);
  // File bit 0 has a meaning only in 32-bit files. For 16-bit files the three top bits are
  // cleared, which also removes the field just moved to bits 29 and 30.
  if (wide) m |= bits(0, 1, 31);
  else m &= ~0xE0000000u;
  return m;
}

}  // namespace

// Moves the stream to the font and leaves it there, so the caller must restore a position it still
// needs. Only a failed seek gives kRead; a font record that cannot be read gives kMissing.
int32_t BmxParser::ReadFont(int32_t offset, BmxReadFont* font) {
  if (in_->SeekTo(offset)) return kRead;
  char name[kBmxFontNameKeep + 1] = {};
  char* big = nullptr;
  uint32_t style = 0;
  auto head = [&]() -> int32_t {
    if (in_->ReadText(name, kBmxFontNameKeep, &big)) return kRead;
    delete[] big;
    big = nullptr;
    name[kBmxFontNameKeep] = 0;
    return in_->ReadU32(&style) ? kRead : 0;
  };
  auto panose = [&]() -> int32_t { return in_->Read(font->classification, 10) ? kRead : 0; };
  int32_t r;
  if (!Wide()) {
    r = head();
    if (!r) r = panose();
  } else {
    r = ReadGroups({}, [&](int tag) -> int32_t {
      if (tag == 1) return head();
      if (tag == 2) return panose();
      return kUnknownTag;
    });
  }
  if (r) return kMissing;
  font->name = name;
  font->style = FontStyleFromFile(style, Wide());
  return 0;
}

// Hands out the face and resolvedStyle, which ReadFont does not set. They must have been filled in
// after the font was read.
int32_t BmxParser::FontOf(uint16_t n, int32_t* face, uint32_t* style) const {
  if (n == 0 || n > tables_->fonts.size()) return kMissing;
  *face = tables_->fonts[n - 1].face;
  *style = tables_->fonts[n - 1].resolvedStyle;
  return 0;
}

// The tables own the pattern, arrow, image and file handles. Fills and outlines hold the same
// handle values without owning them, so they must not be used after this. A 0 stands for an entry
// not loaded or not loadable.
BmxReadTables::~BmxReadTables() {
  for (HmHandle h : bitmaps)
    if (h) HmFree(h);
  for (HmHandle h : arrows)
    if (h) HmFree(h);
  for (BmxReadItem& item : items) {
    if (item.image) ImgRelease(item.image);
    if (item.file) TmpFree(item.file);
  }
}

int32_t BmxParser::ReadEmbeddedIndex(int32_t offset) {
  if (in_->DescendChunk(BMX_CK_IXEF, offset)) return kRead;
  uint16_t count;
  if (in_->ReadU16(&count) || !CountFits(count, 6)) return kRead;
  for (int i = 0; i < count; ++i) {
    int32_t end, at;
    uint16_t kind;
    if (ReadEntrySize(6, &end) || in_->ReadI32(&at) || in_->ReadU16(&kind)) return kRead;
    if (end >= 0 && in_->SeekTo(end)) return kRead;
    BmxReadItem item;
    item.offset = at;
    item.kind = kind;
    // The position in this list, counted from 1, is the number LoadItem takes, so entries must be
    // kept in file order.
    tables_->items.push_back(item);
  }
  return in_->AscendChunk(BMX_CK_IXEF);
}

namespace {

// An "RI" stream, or a "BM" or "PM" file turned into one, as an image.
ImageObject* ImageFromData(const std::vector<uint8_t>& data) {
  if (data.size() < 2) return nullptr;
  HMMIO source = BmxMemoryMmioOpen(nullptr, data.data(), static_cast<int32_t>(data.size()));
  if (!source) return nullptr;
  HMMIO stream = source;
  HMMIO converted = nullptr;
  uint16_t magic = static_cast<uint16_t>(data[0] | (data[1] << 8));
  if (magic != kStreamMagicRi) {
    converted = BmxMemoryMmioOpen(nullptr, nullptr, 0);
    bool ok = false;
    if (converted && magic == kStreamMagicBm) {
      ok = RasterImportBmpStream(converted, source) != 0;
    } else if (converted && magic == kStreamMagicPm) {
      BmxImageSource from{BMX_IMG_PM, source, static_cast<int32_t>(data.size())};
      BmxImageTarget to{BMX_IMG_RI, converted, 0};
      ok = BmxPmToRi(&from, &to, BMX_CONV_SRC_HEADER) == 0;
    }
    if (!ok) {
      if (converted) BmxMemoryMmioClose(converted);
      BmxMemoryMmioClose(source);
      return nullptr;
    }
    // The conversion leaves the stream behind the data it wrote, and the reader starts at the
    // current position.
    mmioSeek(converted, 0, SEEK_SET);
    stream = converted;
  }
  RasterBitmap* bitmap = RasterReadBitmapStream(stream);
  if (converted) BmxMemoryMmioClose(converted);
  BmxMemoryMmioClose(source);
  if (!bitmap) return nullptr;
  ImageObject* image = ImgCreateFromBitmap(bitmap);
  RasterFreeBitmap(bitmap);
  return image;
}

// The bits of a packed 1-bit "RI" stream (encoding 255, the form the
// writer gives masks), unpacked; null when the stream does not check out.
RasterBitmap* UnpackRasterStream(const std::vector<uint8_t>& data) {
  // 14 bytes of file header and 64 of bitmap header. The offsets passed to u32 and the stored
  // offset of the bits count from the end of the first 14, and room is measured from there too.
  constexpr size_t kHead = 14 + 64;
  if (data.size() < kHead || data[0] != 'R' || data[1] != 'I') return nullptr;
  const uint8_t* h = data.data() + 14;
  auto u32 = [&](int at) { return BmxGetU32(h + at, false); };
  const uint64_t room = data.size() - 14;
  RasterBitmap packed;
  std::memset(&packed, 0, sizeof packed);
  packed.type = static_cast<int32_t>(u32(0));
  packed.encoding = static_cast<int32_t>(u32(4));
  packed.width = static_cast<int32_t>(u32(8));
  packed.height = static_cast<int32_t>(u32(12));
  packed.planes = static_cast<int32_t>(u32(16));
  packed.bitsPerPixel = static_cast<int32_t>(u32(20));
  packed.stride = u32(24);
  packed.imageSize = u32(28);
  packed.packedSize = u32(32);
  packed.xResolution = u32(36);
  packed.yResolution = u32(40);
  const uint32_t bitsAt = u32(48);
  // The bits must lie inside the data: with 178 bytes room is 164, so bits at 64 may take up to
  // 100. The sum is made in 64 bits because two large 32-bit values would wrap round and pass.
  if (packed.type != RASTER_MONO || packed.encoding != RASTER_ENCODING_PACKED || u32(44) != 0 || u32(52) != 0 ||
      packed.width < 1 || packed.width > 65535 || packed.height < 1 || packed.height > 65535 ||
      static_cast<uint64_t>(bitsAt) + packed.packedSize > room)
    return nullptr;
  // Points into the caller's vector, so packed owns nothing and must not be freed as a bitmap.
  // Only the unpacked result is the caller's to free.
  packed.bits = const_cast<uint8_t*>(h) + bitsAt;
  return ImgUnpackBitmap(&packed);
}

// Gives the image the mask a "mask" chunk holds: a plain "RI" stream (or a
// "PM" file in big-endian files) or a packed 1-bit stream.  A mask that
// cannot be read leaves the image without one.
void InstallMask(ImageObject* image, const std::vector<uint8_t>& data) {
  ImageObject* mask = nullptr;
  if (data.size() >= 18 && data[0] == 'R' && data[1] == 'I' && BmxGetU32(&data[14 + 4], false) == RASTER_ENCODING_PACKED) {
    if (RasterBitmap* b = UnpackRasterStream(data)) {
      mask = ImgCreateFromBitmap(b);
      RasterFreeBitmap(b);
    }
  } else {
    mask = ImageFromData(data);
  }
  if (mask) ImgSetMask(image, mask);
  ImgRelease(mask);
}

}  // namespace

// An "info" chunk and the chunk after it (data or mask) at the stream's
// position: the stored bytes (in 32-bit files the long tagged field).
// The stream is left inside the second chunk.
int32_t BmxParser::ReadImageBlock(int32_t chunkNumber, int32_t tagNumber, std::vector<uint8_t>* out) {
  // The info chunk has to be readable, but its values are not used: the number of bytes comes from
  // the second chunk. -1 means the chunk at the current position. Callers restore the chunk depth
  // and tagBytes_, which this changes.
  if (in_->DescendChunk(BMX_CK_IMAG_INFO, -1) != 0) return kRead;
  uint16_t format = 0, encoding;
  int32_t size = 0, total;
  int32_t e = ReadGroups({1}, [&](int tag) -> int32_t {
    if (tag != 1) return kUnknownTag;
    return in_->ReadU16(&format) || in_->ReadU16(&encoding) || in_->ReadI32(&size) || in_->ReadI32(&total) ? kRead
                                                                                                       : 0;
  });
  if (e != 0 || in_->AscendChunk(BMX_CK_IMAG_INFO) != 0 || in_->DescendChunk(chunkNumber, -1) != 0) return kRead;
  const BmxRiffChunk* chunk = in_->Top();
  int64_t bytes = chunk->size;
  if (Wide()) {
    // The data is one tagged field with a 32-bit size.
    uint8_t tag;
    uint32_t tagSize;
    if (in_->ReadU8(&tag) || tag != tagNumber || in_->ReadU32(&tagSize) || tagSize < 5) return kRead;
    // The stored size includes the tag byte and the four size bytes, so 105 means 100 bytes of
    // data. This field has a 32-bit size and so cannot go through ReadGroups, which reads 16 bits.
    bytes = static_cast<int64_t>(tagSize) - 5;
  }
  if (bytes < 0 || bytes > in_->Left() || bytes > chunk->size) return kRead;
  out->resize(static_cast<size_t>(bytes));
  return in_->Read(out->data(), static_cast<int32_t>(bytes)) == 0 ? 0 : kRead;
}

// Loads a pattern on first use and caches it as LoadArrow does, with the tried mark set before the
// attempt. Here number 0 is an error, so ReadFill tests for it beforehand.
int32_t BmxParser::LoadPatternBitmap(uint32_t n, uint32_t* block) {
  *block = 0;
  BmxReadTables* t = tables_;
  if (n == 0 || n > t->bitmapOffsets.size()) return kMissing;
  size_t i = n - 1;
  if (t->bitmaps.size() < t->bitmapOffsets.size()) {
    t->bitmaps.resize(t->bitmapOffsets.size(), 0);
    t->bitmapsTried.resize(t->bitmapOffsets.size(), 0);
  }
  if (!t->bitmapsTried[i]) {
    t->bitmapsTried[i] = 1;
    int32_t position = in_->Tell(), depth = in_->Depth(), ends = EndDepth(), tags = tagBytes_;
    std::vector<uint8_t> data;
    int32_t r = in_->DescendList(BMX_CK_IMAG, t->bitmapOffsets[i]) == 0 ? ReadImageBlock(BMX_CK_IMAG_DATA, 2, &data)
                                                                        : kRead;
    // Position, chunk depth, instruction ends and tag count are put back whether the load worked
    // or not, because a fill record is being read around this call.
    in_->TrimTo(depth);
    TrimEnds(ends);
    tagBytes_ = tags;
    if (in_->SeekTo(position)) r = kRead;
    // Big-endian files hold the pattern as a pixel map: back to "BM".
    if (r == 0 && data.size() >= 2 && data[0] == 'P' && data[1] == 'M') {
      HMMIO source = BmxMemoryMmioOpen(nullptr, data.data(), static_cast<int32_t>(data.size()));
      HMMIO bm = BmxMemoryMmioOpen(nullptr, nullptr, 0);
      BmxImageSource from{BMX_IMG_PM, source, static_cast<int32_t>(data.size())};
      BmxImageTarget to{BMX_IMG_BM, bm, 0};
      r = source && bm && BmxPmToBm(&from, &to, BMX_CONV_SRC_HEADER | BMX_CONV_KEEP_RESOLUTION) == 0 ? 0 : kRead;
      if (r == 0) {
        // The conversion reports the length it wrote in to.size. The vector is resized to it and
        // refilled, so the code below sees a "BM" file in both cases.
        data.resize(static_cast<size_t>(to.size));
        mmioSeek(bm, 0, SEEK_SET);
        if (to.size > 0 && mmioRead(bm, reinterpret_cast<HPSTR>(data.data()), to.size) != to.size) r = kRead;
      }
      if (bm) BmxMemoryMmioClose(bm);
      if (source) BmxMemoryMmioClose(source);
    }
    // A "BM" file: the block is the packed bitmap after its file header.
    if (r == 0 && data.size() >= 14 + 40 && data[0] == 'B' && data[1] == 'M') {
      // The block is the file without its first 14 bytes, so a file of 118 bytes gives a block of
      // 104. Data that is not "BM", or has less than both headers, leaves the entry 0 and the
      // result kMissing.
      HmHandle h = HmAlloc(1, 0, static_cast<DWORD>(data.size() - 14));
      if (void* p = h ? HmLock(h, 0) : nullptr) {
        memcpy(p, data.data() + 14, data.size() - 14);
        HmUnlock(h);
        t->bitmaps[i] = h;
      } else if (h) {
        HmFree(h);
      }
    }
  }
  *block = t->bitmaps[i];
  return *block ? 0 : kMissing;
}

// An item can be loaded as an image and as a file, each with its own cached result and tried mark.
// Once the number is in range, out points to the item even if loading fails, so callers must go by
// the return value.
int32_t BmxParser::LoadItem(int32_t n, BOOL asImage, BmxReadItem** out) {
  *out = nullptr;
  if (n < 1 || n > static_cast<int32_t>(tables_->items.size())) return kRead;
  BmxReadItem& item = tables_->items[static_cast<size_t>(n - 1)];
  *out = &item;
  BOOL& tried = asImage ? item.imageTried : item.fileTried;
  if (tried) return (asImage ? item.image != nullptr : item.file != 0) ? 0 : kRead;
  tried = 1;
  int32_t position = in_->Tell(), depth = in_->Depth(), ends = EndDepth(), tags = tagBytes_;
  std::vector<uint8_t> data, mask;
  int32_t r = kRead;
  if (in_->DescendList(BMX_CK_IMAG, item.offset) == 0) {
    r = ReadImageBlock(BMX_CK_IMAG_DATA, 2, &data);
    // 32-bit files may add the image's mask: its own "info" chunk and a
    // "mask" chunk.  A list without one ends here.
    const BmxRiffChunk* list = nullptr;
    // The image data chunk is left first, and a mask is looked for only if the list has room for
    // another 8-byte chunk header. With the list's limit at 500, position 490 qualifies and 493
    // does not. A mask that fails to load is dropped without touching r, so the image is still
    // returned.
    if (r == 0 && asImage && Wide() && in_->AscendChunk(BMX_CK_IMAG_DATA) == 0 && (list = in_->Top()) != nullptr &&
        static_cast<int64_t>(in_->Tell()) + 8 <= static_cast<int64_t>(list->start) + list->size &&
        ReadImageBlock(BMX_CK_IMAG_MASK, 3, &mask) != 0)
      mask.clear();
  }
  in_->TrimTo(depth);
  TrimEnds(ends);
  tagBytes_ = tags;
  in_->SeekTo(position);
  if (r) return r;
  if (asImage) {
    item.image = ImageFromData(data);
    if (item.image && !mask.empty()) InstallMask(item.image, mask);
    return item.image ? 0 : kRead;
  }
  // The file form keeps the stored bytes unconverted. The handle belongs to the item and is freed
  // with the tables.
  item.file = TmpCreateFromBuffer(data.data(), static_cast<LONG>(data.size()));
  if (item.file) {
    DWORD user = 0;
    TmpGetUserValue(item.file, &user);
    // The bit is added to the existing user value, which is read first so that its other bits are
    // kept.
    TmpSetUserValue(item.file, user | 0x40);
  }
  return item.file ? 0 : kRead;
}
