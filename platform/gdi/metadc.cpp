// Old-style metafile contexts: a recording context of the display like an
// enhanced one, known by its own object type, whose picture has no frame.
#include "platform/base/winbase.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/metabytes.h"

namespace gdi {
namespace {

struct MetaFileObject : Object {
  MetaFileObject() : Object(OBJ_METAFILE) {}
  ~MetaFileObject() override {
    if (recording) DeleteEnhMetaFile(recording);
  }
  HENHMETAFILE recording = nullptr;
};

}  // namespace
}  // namespace gdi

using namespace gdi;

HDC CreateMetaFileA(LPCSTR) {
  HDC h = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  if (Object* o = h ? Lookup(h) : nullptr) o->type = OBJ_METADC;
  return h;
}

HMETAFILE CloseMetaFile(HDC h) {
  Object* o = Lookup(h, OBJ_METADC);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  o->type = OBJ_ENHMETADC;
  HENHMETAFILE recording = CloseEnhMetaFile(h);
  if (!recording) return nullptr;
  MetaFileObject* mf = new MetaFileObject;
  mf->recording = recording;
  return static_cast<HMETAFILE>(Register(mf));
}

BOOL DeleteMetaFile(HMETAFILE h) {
  if (!Lookup(h, OBJ_METAFILE)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Unregister(h);
  return TRUE;
}

UINT GdiMetaFileRecordCount(HMETAFILE h) {
  if (IsMetaBytes(h)) return MetaBytesRecordCount(h);
  MetaFileObject* mf = dynamic_cast<MetaFileObject*>(Lookup(h, OBJ_METAFILE));
  return mf ? GdiEnhMetaFileRecordCount(mf->recording) : 0;
}
