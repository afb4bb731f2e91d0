// Objects made from data objects, files and classes.  Everything becomes a
// stand-in object of platform/ole: data in the suite's formats an object of
// the own class with its native stream, a DIB a picture object, a
// ".BMX" file an own object holding the file's bytes.  Whatever needs
// another program's server is refused by the stand-in library.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/globalmem.h"
#include "platform/kernel/savefile.h"
#include "platform/user/clipboard.h"
#include "players/oleconv.h"
#include "players/olecreate.h"
#include "players/olepres.h"

namespace {

// Makes OLE objects over a storage from a data object, a file or a class id. Static data and
// ".BMX" files are turned into stored streams here, while other requests go on to the OLE creation
// calls with a render choice filled in where the caller left it open. Stream names, program ids
// and one format name are loaded by number through this function. An own object is created first,
// then gets its native stream, and the storage is marked with the class last; if the stream fails,
// the object is released and the caller's pointer cleared.
std::string Text(UINT id) {
  char buf[512];
  OleLoadText(id, buf, sizeof buf);
  return buf;
}

FORMATETC Format(CLIPFORMAT cf, DWORD tymed) { return OleFormatEtc(cf, DVASPECT_CONTENT, tymed); }

// Writes a whole block into a new stream of the storage.
bool WriteStream(IStorage* storage, const char* name, const void* data, SIZE_T size) {
  IStream* s = nullptr;
  if (!storage || !name || !*name ||
      FAILED(storage->CreateStream(name, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s)))
    return false;
  ULONG done = 0;
  // A short write counts as a failure, which is why done is compared with the full size. Size zero
  // skips the write and succeeds with an empty stream.
  HRESULT hr = size ? s->Write(data, ULONG(size), &done) : S_OK;
  s->Release();
  return SUCCEEDED(hr) && done == size;
}

bool WriteBlock(IStorage* storage, const char* name, HGLOBAL block) {
  SIZE_T n = block ? GlobalSize(block) : 0;
  const void* p = n ? GlobalLock(block) : nullptr;
  // A null block, an empty one and one that cannot be locked all end here, before a stream is
  // created.
  if (!p) return false;
  bool ok = WriteStream(storage, name, p, n);
  GlobalUnlock(block);
  return ok;
}

// A new object of the own class over the storage, its native stream holding
// the interchange data.
HRESULT OwnObject(HGLOBAL bmx, REFIID riid, IOleClientSite* site, IStorage* storage, void** object) {
  CLSID own{};
  if (!storage || !OleOwnClassId(&own)) return E_FAIL;
  // The class has to be registered before OleCreate is asked for it.
  OleRegisterStandInClass(own);
  HRESULT hr = OleCreate(own, riid, OLERENDER_NONE, nullptr, site, storage, object);
  if (FAILED(hr)) return E_FAIL;
  std::string name = Text(26220);
  if (!WriteBlock(storage, name.c_str(), bmx)) {
    // An object without its native data is not handed out. The interchange block stays the
    // caller's in either outcome.
    static_cast<IUnknown*>(*object)->Release();
    *object = nullptr;
    return E_FAIL;
  }
  WriteClassStg(storage, own);
  return S_OK;
}

}  // namespace

HRESULT OleChooseRenderFormat(IDataObject* data, const char* classString, DWORD* render, FORMATETC* format) {
  if (!render || !format) return E_INVALIDARG;
  const OleFormats& f = OleGetFormats();
  if (data) {
    // The 32-bit form is preferred to the 16-bit one. A zero id means the format is not there and
    // is skipped.
    for (UINT cf : {f.bmx32, f.bmx16}) {
      if (!cf) continue;
      FORMATETC fe = Format(CLIPFORMAT(cf), TYMED_HGLOBAL);
      STGMEDIUM m{};
      // The data is really fetched, not just queried, so a format counts when it can be delivered;
      // the medium is then dropped at once.
      if (SUCCEEDED(data->GetData(&fe, &m))) {
        ReleaseStgMedium(&m);
        *render = OLERENDER_FORMAT;
        *format = fe;
        return S_OK;
      }
    }
    *render = OLERENDER_DRAW;
    return S_OK;
  }
  UINT listed = 0;
  // Kind 1 names a format to render, kind 2 asks for no presentation, and other values fall back
  // to drawing. *format is written for kind 1 alone.
  int kind = OleClassPresentationFormat(classString, &listed);
  if (kind == 1) {
    *render = OLERENDER_FORMAT;
    *format = Format(CLIPFORMAT(listed), TYMED_HGLOBAL);
  } else {
    *render = kind == 2 ? OLERENDER_NONE : OLERENDER_DRAW;
  }
  return S_OK;
}

HRESULT OleCreateFromDataObject(IDataObject* data, BOOL isStatic, REFIID riid, DWORD render,
                                const FORMATETC* format, IOleClientSite* site, IStorage* storage, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!data) return E_INVALIDARG;
  FORMATETC chosen{};
  const FORMATETC* use = format;
  if (!isStatic) {
    // Steps in when the caller asked for plain drawing and named no format. If no interchange
    // format is found, render stays OLERENDER_DRAW and the format stays null.
    if (render == OLERENDER_DRAW && !format && SUCCEEDED(OleChooseRenderFormat(data, nullptr, &render, &chosen)) &&
        render == OLERENDER_FORMAT)
      use = &chosen;
    return OleCreateFromData(data, riid, render, const_cast<FORMATETC*>(use), site, storage, object);
  }
  const OleFormats& f = OleGetFormats();
  STGMEDIUM m{};
  CLIPFORMAT cf = 0;
  if (use) {
    FORMATETC fe = *use;
    // A format named by the caller is binding: if it cannot be had, no other is tried.
    if (FAILED(data->GetData(&fe, &m))) return E_OUTOFMEMORY;
    cf = use->cfFormat;
  } else if (FAILED(OleGetPresentationData(data, DVASPECT_CONTENT, &m, &cf))) {
    return E_FAIL;
  }
  std::string extra = Text(26131);
  UINT extraFormat = extra.empty() ? 0 : RegisterClipboardFormatA(extra.c_str());
  HRESULT hr = E_FAIL;
  // cf is tested for zero first, because a missing format id is also zero and would otherwise
  // match.
  if (cf && (cf == f.bmx32 || cf == f.bmx16 || cf == extraFormat)) {
    hr = OwnObject(m.hGlobal, riid, site, storage, object);
  } else if (cf == CF_METAFILEPICT) {
    // The conversion makes a block of its own, freed below once OwnObject has written its bytes to
    // the stream; the source picture stays with the medium.
    HGLOBAL bmx = OleMetafilePictToBmx(m.hMetaFilePict);
    hr = bmx ? OwnObject(bmx, riid, site, storage, object) : E_OUTOFMEMORY;
    if (bmx) GlobalFree(bmx);
  } else if (cf == CF_DIB) {
    std::string progId = Text(26222), stream = Text(26223);
    CLSID picture{};
    // Unlike an own object, the picture has its stream and class id in the storage before
    // OleCreate runs. Any step that fails leaves hr at E_FAIL.
    if (storage && !stream.empty() && WriteBlock(storage, stream.c_str(), m.hGlobal) &&
        SUCCEEDED(CLSIDFromProgID(progId.c_str(), &picture))) {
      WriteClassStg(storage, picture);
      OleRegisterStandInClass(picture);
      FORMATETC fe = Format(CF_DIB, TYMED_HGLOBAL);
      hr = OleCreate(picture, riid, OLERENDER_FORMAT, &fe, site, storage, object);
      if (FAILED(hr)) hr = E_FAIL;
    }
  }
  // Each path that obtained the medium comes through here, so the branches above must not return
  // early.
  ReleaseStgMedium(&m);
  return hr;
}

BOOL OleIsBmxFile(const char* fileName) {
  // Just the last dot counts, in any letter case: "plan.v2.bmx" matches and "plan.bmx.bak" does
  // not.
  const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
  return dot && strcasecmp(dot, ".BMX") == 0;
}

HRESULT OleCopyFileToNativeStream(const char* fileName, IStorage* storage) {
  std::string name = Text(26220);
  // Opened before the stream is created, so a missing file does not replace a native stream
  // already in the storage.
  FILE* f = fileName ? std::fopen(kernel::HostPath(fileName).c_str(), "rb") : nullptr;
  if (!f) return STG_E_FILENOTFOUND;
  IStream* s = nullptr;
  HRESULT hr = storage && !name.empty()
                   ? storage->CreateStream(name.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s)
                   : E_INVALIDARG;
  if (SUCCEEDED(hr)) {
    // The file goes over in pieces, a 600-byte one as 256, 256 and 88 bytes, and a failed write
    // stops the reading. An empty file gives an empty stream and success.
    char piece[256];
    size_t n;
    while (SUCCEEDED(hr) && (n = std::fread(piece, 1, sizeof piece, f)) > 0) hr = s->Write(piece, ULONG(n), nullptr);
    s->Release();
  }
  std::fclose(f);
  return hr;
}

HRESULT OleCreateFromFileName(const char* fileName, BOOL link, REFIID riid, DWORD render, const FORMATETC* format,
                              IOleClientSite* site, IStorage* storage, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!fileName) return E_INVALIDARG;
  // For these files link, render and format play no part: the bytes are copied in, and no tie to
  // the file remains.
  if (OleIsBmxFile(fileName)) {
    CLSID own{};
    if (!storage || !OleOwnClassId(&own)) return E_FAIL;
    OleRegisterStandInClass(own);
    if (FAILED(OleCreate(own, riid, OLERENDER_NONE, nullptr, site, storage, object))) return E_FAIL;
    HRESULT hr = OleCopyFileToNativeStream(fileName, storage);
    // The copy's own error is passed on, so a missing file is reported as STG_E_FILENOTFOUND,
    // though the object had already been made.
    if (FAILED(hr)) {
      static_cast<IUnknown*>(*object)->Release();
      *object = nullptr;
      return hr;
    }
    WriteClassStg(storage, own);
    return S_OK;
  }
  FORMATETC* fe = const_cast<FORMATETC*>(format);
  if (link) return OleCreateLinkToFile(fileName, riid, render, fe, site, storage, object);
  return OleCreateFromFile(CLSID_NULL, fileName, riid, render, fe, site, storage, object);
}

HRESULT OleCreateFromClass(REFCLSID clsid, REFIID riid, DWORD render, const FORMATETC* format, IOleClientSite* site,
                           IStorage* storage, void** object) {
  if (!object) return E_POINTER;
  FORMATETC chosen{};
  const FORMATETC* use = format;
  if (render == OLERENDER_DRAW && !format) {
    // A GUID in braces takes 38 characters and the closing zero, so 40 are enough.
    char text[40];
    StringFromGUID2(clsid, text, sizeof text);
    OleChooseRenderFormat(nullptr, text, &render, &chosen);
    // When the class asks for no presentation or for drawing, chosen was never filled and the
    // format stays null.
    if (render == OLERENDER_FORMAT) use = &chosen;
  }
  return OleCreate(clsid, riid, render, const_cast<FORMATETC*>(use), site, storage, object);
}
