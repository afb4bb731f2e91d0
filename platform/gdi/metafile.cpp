// Enhanced metafiles recorded in memory: a metafile context keeps each
// drawing call as an operation, and playback repeats them on another context
// with the picture's frame fitted into the destination rectangle.
#include <cstring>
#include <memory>

#include "platform/base/winbase.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/metabytes.h"

namespace gdi {

// Records drawing as a list of callable operations and replays that list on another context. While
// a context has a recorder, Record appends to the MetaData behind it, and MetaKeep gives the
// operations private copies of the objects they draw with. CloseEnhMetaFile hands that MetaData to
// a metafile handle, and copied handles share it, so it lasts until the last holder lets go.
// PlayEnhMetaFile maps the frame onto the destination through the context's post transform and
// runs the operations in order. Copy, count and frame queries go to the byte-backed kind first,
// since both kinds carry OBJ_ENHMETAFILE.
struct MetaData {
  ~MetaData() {
    for (HGDIOBJ h : owned) {
      // DeleteObject refuses an object whose selection count is above zero, so a copy still
      // counted as selected would otherwise be left behind.
      if (Object* o = Lookup(h)) o->selections = 0;
      DeleteObject(h);
    }
  }
  std::vector<std::function<BOOL(HDC)>> ops;
  std::vector<HGDIOBJ> owned;
  RECT frame{0, 0, 0, 0};  // 0.01 mm
  int logPixels = 96;
};

// Hangs off a context only while it records; deleting it drops one share of the data, not the data
// itself.
struct MetaRecorder {
  std::shared_ptr<MetaData> data = std::make_shared<MetaData>();
};

struct EnhMetaFile : Object {
  EnhMetaFile() : Object(OBJ_ENHMETAFILE) {}
  std::shared_ptr<MetaData> data;
};

// A recording; null for a handle of the byte-backed kind (metabytes.cpp).
EnhMetaFile* RecordingOf(const void* h) { return dynamic_cast<EnhMetaFile*>(Lookup(h, OBJ_ENHMETAFILE)); }

void DestroyMeta(MetaRecorder* meta) { delete meta; }

// A false result means the context is not recording and the operation was neither stored nor run.
bool Record(DC* dc, std::function<BOOL(HDC)> op) {
  if (!dc->meta) return false;
  dc->meta->data->ops.push_back(std::move(op));
  return true;
}

// Only scale and offset are applied, which is enough because playback sets no rotation or shear in
// the post transform.
Region PostMapped(const DC* dc, const Region& r) {
  if (!dc->st.hasPost) return r;
  const XFORM& p = dc->st.post;
  return r.Transformed(p.eM11, p.eM22, p.eDx, p.eDy);
}

// Gives a recording its own copy of an object, so the caller may delete the original before
// playback. Stock objects, unknown handles and other types come back unchanged, and each call for
// the same handle makes another copy.
HGDIOBJ MetaKeep(DC* dc, HGDIOBJ h) {
  if (!dc->meta) return h;
  Object* o = Lookup(h);
  if (!o || o->stock) return h;
  Object* copy = nullptr;
  switch (o->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: {
      Pen* p = new Pen(*static_cast<Pen*>(o));
      copy = p;
      break;
    }
    case OBJ_BRUSH: {
      Brush* src = static_cast<Brush*>(o);
      // A brush owns its pattern through a unique_ptr, so it is rebuilt field by field with a deep
      // copy of the pixels.
      Brush* b = new Brush;
      b->log = src->log;
      b->patternMono = src->patternMono;
      b->dcBrush = src->dcBrush;
      if (src->pattern) {
        b->pattern = std::make_unique<Image>();
        b->pattern->CopyFrom(src->pattern->px, 0, 0, src->pattern->px.width, src->pattern->px.height);
      }
      copy = b;
      break;
    }
    case OBJ_FONT: {
      // Only the description is copied: the destructor destroys the cache, and a shared cache
      // pointer would be destroyed twice.
      Font* f = new Font;
      f->log = static_cast<Font*>(o)->log;
      copy = f;
      break;
    }
    case OBJ_PAL: {
      Palette* p = new Palette;
      p->entries = static_cast<Palette*>(o)->entries;
      copy = p;
      break;
    }
    case OBJ_REGION: {
      RegionObj* r = new RegionObj;
      r->rgn = static_cast<RegionObj*>(o)->rgn;
      copy = r;
      break;
    }
    default: return h;
  }
  // The pen copy above also duplicates the bookkeeping of the original, which may be selected
  // somewhere right now.
  copy->selections = 0;
  copy->stock = false;
  HGDIOBJ handle = Register(copy);
  dc->meta->data->owned.push_back(handle);
  return handle;
}

}  // namespace gdi

using namespace gdi;

HDC CreateEnhMetaFileA(HDC reference, LPCSTR, const RECT* frame, LPCSTR) {
  DC* ref = reference ? DCOf(reference) : nullptr;
  if (reference && !ref) return nullptr;
  DC* dc = new DC(DCKind::Metafile, OBJ_ENHMETADC);
  if (ref) {
    dc->technology = ref->technology == DT_METAFILE ? DT_RASDISPLAY : ref->technology;
    dc->logPixels = ref->logPixels;
    dc->horzRes = ref->horzRes;
    dc->vertRes = ref->vertRes;
    dc->bitsPixel = ref->bitsPixel;
  } else {
    ScreenFormat f = Screen();
    dc->horzRes = f.width;
    dc->vertRes = f.height;
    dc->bitsPixel = f.bpp;
  }
  dc->st.pen = static_cast<HPEN>(StockHandle(BLACK_PEN));
  dc->st.brush = static_cast<HBRUSH>(StockHandle(WHITE_BRUSH));
  dc->st.font = static_cast<HFONT>(StockHandle(SYSTEM_FONT));
  dc->st.palette = static_cast<HPALETTE>(StockHandle(DEFAULT_PALETTE));
  dc->meta = new MetaRecorder;
  dc->meta->data->logPixels = dc->logPixels;
  // A 1920 pixel wide device at 96 pixels per inch gives 1920 * 2540 / 96 = 50800, or 508 mm.
  if (frame) {
    dc->meta->data->frame = *frame;
  } else {
    // Without a frame the picture spans the reference device.
    dc->meta->data->frame = RECT{0, 0, MulDiv(dc->horzRes, 2540, dc->logPixels), MulDiv(dc->vertRes, 2540, dc->logPixels)};
  }
  return static_cast<HDC>(Register(dc));
}

HENHMETAFILE CloseEnhMetaFile(HDC h) {
  DC* dc = DCOf(h);
  if (!dc || !dc->meta) return nullptr;
  EnhMetaFile* mf = new EnhMetaFile;
  // The new handle takes its share before the context goes away, so the operations keep an owner
  // throughout.
  mf->data = dc->meta->data;
  Unregister(h);
  return static_cast<HENHMETAFILE>(Register(mf));
}

BOOL DeleteEnhMetaFile(HENHMETAFILE h) {
  if (!Lookup(h, OBJ_ENHMETAFILE)) return FALSE;
  Unregister(h);
  return TRUE;
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE h, LPCSTR) {
  if (IsEnhMetaBytes(h)) return CopyEnhMetaBytes(h);
  EnhMetaFile* src = RecordingOf(h);
  if (!src) return nullptr;
  EnhMetaFile* mf = new EnhMetaFile;
  mf->data = src->data;
  return static_cast<HENHMETAFILE>(Register(mf));
}

// A recording counts its operations alone, with nothing added for a header or end record.
UINT GdiEnhMetaFileRecordCount(HENHMETAFILE h) {
  if (IsEnhMetaBytes(h)) return EnhMetaBytesRecordCount(h);
  EnhMetaFile* mf = RecordingOf(h);
  return mf ? static_cast<UINT>(mf->data->ops.size()) : 0;
}

BOOL GdiGetEnhMetaFileFrame(HENHMETAFILE h, LPRECT frame) {
  if (IsEnhMetaBytes(h)) return EnhMetaBytesFrame(h, frame);
  EnhMetaFile* mf = RecordingOf(h);
  if (!mf || !frame) return FALSE;
  *frame = mf->data->frame;
  return TRUE;
}

BOOL PlayEnhMetaFile(HDC h, HENHMETAFILE hmf, const RECT* bounds) {
  DC* dc = DCOf(h);
  // Byte-backed metafiles are played by the suite's players, not here.
  EnhMetaFile* mf = RecordingOf(hmf);
  if (!dc || !mf || !bounds) return FALSE;
  // This share keeps the list alive if an operation deletes the metafile handle during playback.
  std::shared_ptr<MetaData> data = mf->data;
  // The frame in the recording device's pixels, fitted onto the bounds in
  // this context's device pixels.
  double fx0 = data->frame.left * data->logPixels / 2540.0, fy0 = data->frame.top * data->logPixels / 2540.0;
  double fx1 = data->frame.right * data->logPixels / 2540.0, fy1 = data->frame.bottom * data->logPixels / 2540.0;
  // An empty frame would divide by zero in the scale below; it is turned away before the context
  // is touched.
  if (fx1 == fx0 || fy1 == fy0) return FALSE;
  double bx0, by0, bx1, by1;
  // The bounds must be converted while the caller's mapping is still in force, as it is reset
  // further down.
  ToDeviceF(dc, bounds->left, bounds->top, &bx0, &by0);
  ToDeviceF(dc, bounds->right, bounds->bottom, &bx1, &by1);
  if (dc->meta) {
    // Playing into a recording records the operations themselves.
    for (const auto& op : data->ops) Record(dc, op);
    return TRUE;
  }
  bool hadPlayClip = dc->hasPlayClip;
  Region oldPlayClip = dc->playClip;
  SaveDC(h);
  // The clip in effect now becomes an outer limit, so clearing the ordinary clip below does not
  // let the picture draw beyond it.
  if (dc->target) {
    dc->playClip = dc->Clip();
    dc->hasPlayClip = true;
  }
  DCState& s = dc->st;
  s.mapMode = MM_TEXT;
  s.graphicsMode = GM_COMPATIBLE;
  s.world = XFORM{1, 0, 0, 1, 0, 0};
  s.winOrg = s.vpOrg = POINT{0, 0};
  s.winExt = s.vpExt = SIZE{1, 1};
  s.hasClip = false;
  s.clip = Region();
  // A frame from 96 to 192 pixels fitted onto 10 to 202 gives a scale of 2 and an offset of 10 -
  // 96 * 2 = -182. Bounds given in reverse order make the scale negative and mirror the picture.
  double kx = (bx1 - bx0) / (fx1 - fx0), ky = (by1 - by0) / (fy1 - fy0);
  s.hasPost = true;
  s.post = XFORM{static_cast<FLOAT>(kx), 0, 0, static_cast<FLOAT>(ky), static_cast<FLOAT>(bx0 - fx0 * kx),
                 static_cast<FLOAT>(by0 - fy0 * ky)};
  dc->ClipChanged();
  // Taken after SaveDC, so it names the state saved above. With two states saved earlier the depth
  // is 3, and restoring to 3 also discards whatever the picture pushed on top.
  int depth = static_cast<int>(dc->saved.size());
  for (const auto& op : data->ops) op(h);
  // Saved states the picture left behind are dropped with it.
  RestoreDC(h, depth);
  dc->hasPlayClip = hadPlayClip;
  dc->playClip = oldPlayClip;
  dc->ClipChanged();
  return TRUE;
}
