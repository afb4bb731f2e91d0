// Clipboard formats, drawing and measuring presentations, and keeping an
// object's cached presentations in step with its interchange data.
#include "players/olepres.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bmx/bmxreader.h"
#include "gdiutils/gduclipregion.h"
#include "platform/kernel/globalmem.h"
#include "platform/resource/libloader.h"
#include "platform/user/clipboard.h"
#include "players/bmfplay.h"
#include "players/oleconv.h"
#include "players/oleutil.h"
#include "raster/rbimgout.h"
#include "suite/runtime/dib.h"
#include "suite/runtime/reslib.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxstream.h"

namespace {

// All zero until OleRegisterClipboardFormats has run. A zero entry means that the format is not
// registered; IsInterchange and OleGetPresentationData pass over it.
OleFormats g_formats{};
bool g_registered = false;

template <class I>
I* Query(IUnknown* object, REFIID riid) {
  void* p = nullptr;
  if (!object || FAILED(object->QueryInterface(riid, &p))) return nullptr;
  return static_cast<I*>(p);
}

FORMATETC Format(CLIPFORMAT cf, DWORD aspect, DWORD tymed) { return OleFormatEtc(cf, aspect, tymed); }

std::string Text(UINT id) {
  char buf[512];
  OleLoadText(id, buf, sizeof buf);
  return buf;
}

// Registering a name again only yields its number, so the additional format can be looked up on
// each call. Without a text for it only the two own formats count.
bool IsInterchange(CLIPFORMAT cf) {
  if (cf == 0) return false;
  if (cf == g_formats.bmx32 || cf == g_formats.bmx16) return true;
  std::string extra = Text(26131);
  return !extra.empty() && cf == RegisterClipboardFormatA(extra.c_str());
}

// Plays interchange data from a stream into the target rectangle.
int32_t DrawBmxStream(ByteStream* stream, const RECT* target, UdxDeviceHandle* device) {
  BmxReader* reader = BmxReaderOpen(stream);
  if (!reader) return 0;
  RECT box{};
  BmxReaderGetExtent(reader, &box);
  if (box.right == box.left || box.top == box.bottom) BmxReaderGetPageBounds(reader, 0, &box);
  POINT corners[2] = {{target->left, target->top}, {target->right, target->bottom}};
  if (UdxPushMappingMode(device, &box, corners) == 0) {
    BmxReaderPlayPage(reader, 1, device);
    UdxPopMappingMode(device);
  }
  BmxReaderClose(reader);
  return 0;
}

// An mmio memory file reading a locked block.
HMMIO OpenMemory(void* data, SIZE_T size) {
  // cchBuffer is a LONG, which sets the upper limit. mmio reads straight from the given buffer, so
  // the block has to stay locked until the file is closed.
  if (!data || size == 0 || size > 0x7FFFFFFF) return nullptr;
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = static_cast<HPSTR>(data);
  info.cchBuffer = LONG(size);
  return mmioOpenA(nullptr, &info, MMIO_READ);
}

HRESULT DrawTextMetafile(HGLOBAL block, const RECT* target, UdxDeviceHandle* device) {
  void* data = GlobalLock(block);
  HMMIO file = OpenMemory(data, block ? GlobalSize(block) : 0);
  if (!file) {
    if (data) GlobalUnlock(block);
    return E_OUTOFMEMORY;
  }
  RECT box{};
  BmfGetExtents(file, &box);
  mmioSeek(file, 0, SEEK_SET);
  POINT corners[2] = {{target->left, target->top}, {target->right, target->bottom}};
  if (UdxPushMappingMode(device, &box, corners) == 0) {
    BmfPlay(device, file);
    UdxPopMappingMode(device);
  }
  mmioClose(file, 0);
  GlobalUnlock(block);
  return S_OK;
}

HRESULT DrawPicture(const STGMEDIUM& m, CLIPFORMAT cf, const RECT* target, UdxDeviceHandle* device) {
  RECT grown = MetaGrowRect(*target, 2);
  UdxClipRegion clip{};
  clip.kind = 3;
  clip.top = grown.top;
  clip.left = grown.left;
  clip.bottom = grown.bottom;
  clip.right = grown.right;
  bool clipped = UdxAddClipRegion(device, &clip, 1) == 0;
  // Any value but 0 counts as failure at the end, so the preset 2 covers a missing handle and a
  // block that cannot be locked.
  int32_t r = 2;
  if (cf == CF_ENHMETAFILE) {
    r = m.hEnhMetaFile ? OleEmfPlayHandle(device, m.hEnhMetaFile, target, 0) : 2;
  } else if (cf == CF_METAFILEPICT) {
    // The size test keeps a block too small for a METAFILEPICT from being read as one. hMF is
    // copied out before the unlock, because p must not be used afterwards.
    const METAFILEPICT* p = m.hMetaFilePict && GlobalSize(m.hMetaFilePict) >= sizeof(METAFILEPICT)
                                ? static_cast<const METAFILEPICT*>(GlobalLock(m.hMetaFilePict))
                                : nullptr;
    if (p) {
      HMETAFILE mf = p->hMF;
      GlobalUnlock(m.hMetaFilePict);
      r = mf ? OleWmfPlayHandle(device, mf, target, 0) : 2;
    }
  } else {
    // The block is checked first: the picture drawing reads the header
    // and rows as the header says.
    RasterRect placement{target->left, target->top, target->right, target->bottom};
    r = m.hGlobal && DibIsValid(m.hGlobal) ? ImgDrawDibOnDevice(device, m.hGlobal, &placement) : 2;
  }
  if (clipped) UdxRemoveLastClipRegion(device);
  return r == 0 ? S_OK : E_OUTOFMEMORY;
}

// The native stream of an own object's storage, opened through "HOLE".
struct NativeStream {
  HMMIO file = nullptr;
  ByteStream stream{};
  bool open = false;
  bool installed = false;
  // Each step leaves its mark in a member, so after a failure halfway the destructor undoes just
  // what was reached.
  bool Open(IStorage* storage, DWORD flags) {
    std::string name = Text(26220);
    if (!storage || name.empty()) return false;
    HoleInstall();
    installed = true;
    file = HoleOpenStream(storage, name.c_str(), flags);
    if (!file) return false;
    if (!ByteStreamOpen(file, BYTESTREAM_MMIO | BYTESTREAM_HANDLE, (flags & 3) == MMIO_READ, &stream)) return false;
    open = true;
    return true;
  }
  // Undone in reverse order: the byte stream works on the file, and closing the file sends
  // MMIOM_CLOSE to the HOLE procedure, which must still be installed then.
  ~NativeStream() {
    if (open) ByteStreamClose(&stream);
    if (file) mmioClose(file, 0);
    if (installed) HoleRemove();
  }
};

// The whole native stream of an own storage in a new global block.
HGLOBAL ReadNative(IStorage* storage) {
  std::string name = Text(26220);
  IStream* s = nullptr;
  if (!storage || name.empty() ||
      FAILED(storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s)))
    return nullptr;
  STATSTG st{};
  s->Stat(&st, STATFLAG_NONAME);
  HGLOBAL block = nullptr;
  if (st.cbSize.QuadPart > 0 && st.cbSize.QuadPart < 0x7FFFFFFF) {
    block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, SIZE_T(st.cbSize.QuadPart));
    void* p = block ? GlobalLock(block) : nullptr;
    ULONG got = 0;
    if (p) s->Read(p, ULONG(st.cbSize.QuadPart), &got);
    if (p) GlobalUnlock(block);
    if (!p || got != st.cbSize.QuadPart) {
      if (block) GlobalFree(block);
      block = nullptr;
    }
  }
  s->Release();
  return block;
}

// With create an existing stream is replaced; without it the stream must already exist, otherwise
// the result is false. The block stays the caller's.
bool WriteNative(IStorage* storage, HGLOBAL block, bool create) {
  std::string name = Text(26220);
  if (!storage || !block || name.empty()) return false;
  IStream* s = nullptr;
  HRESULT hr = create ? storage->CreateStream(name.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s)
                      : storage->OpenStream(name.c_str(), nullptr, STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (FAILED(hr)) return false;
  SIZE_T n = GlobalSize(block);
  void* p = GlobalLock(block);
  ULONG done = 0;
  ULARGE_INTEGER size{n};
  // Set before writing, so that a longer old content leaves no tail behind the new data.
  s->SetSize(size);
  hr = p ? s->Write(p, ULONG(n), &done) : E_OUTOFMEMORY;
  if (p) GlobalUnlock(block);
  s->Release();
  return SUCCEEDED(hr) && done == n;
}

// The class string of an object (its user class).
bool ClassString(IUnknown* object, char* text) {
  IOleObject* o = Query<IOleObject>(object, IID_IOleObject);
  if (!o) return false;
  CLSID clsid{};
  HRESULT hr = o->GetUserClassID(&clsid);
  o->Release();
  return SUCCEEDED(hr) && StringFromGUID2(clsid, text, 40) > 0;
}

// Takes over data whatever happens: the cache owns it after a successful SetData, and in the other
// cases it is released here. Callers must not touch it afterwards.
void CacheData(IUnknown* object, CLIPFORMAT cf, DWORD tymed, HGLOBAL data) {
  IOleCache* cache = Query<IOleCache>(object, IID_IOleCache);
  if (!cache) {
    STGMEDIUM m{};
    m.tymed = tymed;
    m.hGlobal = data;
    ReleaseStgMedium(&m);
    return;
  }
  FORMATETC f = Format(cf, DVASPECT_CONTENT, tymed);
  DWORD connection = 0;
  cache->Cache(&f, 0, &connection);
  STGMEDIUM m{};
  m.tymed = tymed;
  m.hGlobal = data;
  if (FAILED(cache->SetData(&f, &m, TRUE))) ReleaseStgMedium(&m);
  cache->Release();
}

// Converts interchange data by kind; null on failure.
HGLOBAL Convert(HGLOBAL bmx, int kind, BOOL yDown) {
  // Kinds 0 to 3 all give the same metafile picture, 4 the text metafile and anything above it the
  // 16-bit form. yDown matters only for kind 4. The source block is left for the caller to
  // release.
  if (kind < 4) return OleBmxBlockToMetafilePict(bmx);
  if (kind == 4) return OleBmxBlockToTextMetafile(bmx, yDown, FALSE, FALSE);
  return OleBmxBlockTo16(bmx);
}

void CacheConverted(IUnknown* object, int kind, HGLOBAL data) {
  // Kind 5 must not come here: it would be neither cached nor freed. Both calls are reached only
  // for the other kinds.
  if (kind < 4) CacheData(object, CF_METAFILEPICT, TYMED_MFPICT, data);
  else if (kind == 4) CacheData(object, CLIPFORMAT(g_formats.textMetafile), TYMED_HGLOBAL, data);
}

}  // namespace

// ---------------------------------------------------------------------------

FORMATETC OleFormatEtc(CLIPFORMAT format, DWORD aspect, DWORD tymed) {
  FORMATETC f{};
  f.cfFormat = format;
  f.dwAspect = aspect;
  f.lindex = -1;
  f.tymed = tymed;
  return f;
}

// Answers the number of formats registered, 9 on the first call and 0 on later ones. It has to run
// before the object calls below, since they take the format numbers from g_formats.
int OleRegisterClipboardFormats() {
  if (g_registered) return 0;
  g_formats.textMetafile = RegisterClipboardFormatA("HalvoMetafile");
  g_formats.bmx32 = RegisterClipboardFormatA("Halvo 32-bit Presentation Exchange Data");
  g_formats.bmx16 = RegisterClipboardFormatA("Halvo Presentation Exchange Data");
  g_formats.embedSource = RegisterClipboardFormatA("Embed Source");
  g_formats.embeddedObject = RegisterClipboardFormatA("Embedded Object");
  g_formats.fileName = RegisterClipboardFormatA("FileName");
  g_formats.linkSource = RegisterClipboardFormatA("Link Source");
  g_formats.objectDescriptor = RegisterClipboardFormatA("Object Descriptor");
  g_formats.ownerLink = RegisterClipboardFormatA("OwnerLink");
  g_registered = true;
  return 9;
}

const OleFormats& OleGetFormats() { return g_formats; }

void OleResetFormatsForTests() {
  g_formats = OleFormats{};
  g_registered = false;
}

void OleLoadText(UINT id, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  int n = LoadStringA(RtResourceInstance(), id, buffer, size);
  if (n <= 0) buffer[0] = 0;
}

BOOL OleOwnClassId(CLSID* clsid) {
  std::string s = Text(26219);
  return clsid && !s.empty() && SUCCEEDED(CLSIDFromString(s.c_str(), clsid));
}

// Class strings may differ in the case of their hex digits, hence the comparison without case. If
// there is no text for the own class, nothing counts as own.
BOOL OleIsOwnClass(const char* clsidString) {
  std::string s = Text(26219);
  return clsidString && !s.empty() && strcasecmp(clsidString, s.c_str()) == 0;
}

BOOL OleIsOwnStorage(IStorage* storage) {
  CLSID clsid{};
  if (!storage || FAILED(ReadClassStg(storage, &clsid))) return FALSE;
  char text[40];
  StringFromGUID2(clsid, text, sizeof text);
  return OleIsOwnClass(text);
}

void OleKeyForExtension(const char* fileName, char* key, int size) {
  if (!key || size <= 0) return;
  key[0] = 0;
  if (!fileName) return;
  const char* dot = std::strrchr(fileName, '.');
  // The key keeps the dot, and a name without one is its own key. "a.b.pat" gives ".PAT", the one
  // extension brought to capitals; "a.bmp" stays ".bmp".
  const char* ext = dot ? dot : fileName;
  if (strcasecmp(ext, ".PAT") == 0) ext = ".PAT";
  std::snprintf(key, size_t(size), "%s", ext);
}

HGLOBAL OleLoadFileObject(const char*) { return nullptr; }

HRESULT OleGetPresentationData(IDataObject* data, DWORD aspect, STGMEDIUM* medium, CLIPFORMAT* format) {
  if (!data || !medium) return E_INVALIDARG;
  *medium = STGMEDIUM{};
  // Tried from top to bottom, so interchange data wins over the text metafile, and that over
  // pictures. The first three are requested for the content aspect only; an icon, say, can only
  // come from the last three.
  struct Try {
    UINT cf;
    DWORD tymed;
    bool contentOnly;
  } tries[] = {{g_formats.bmx32, TYMED_HGLOBAL, true},  {g_formats.bmx16, TYMED_HGLOBAL, true},
               {g_formats.textMetafile, TYMED_HGLOBAL, true}, {CF_METAFILEPICT, TYMED_MFPICT, false},
               {CF_ENHMETAFILE, TYMED_ENHMF, false},      {CF_DIB, TYMED_HGLOBAL, false}};
  for (const Try& t : tries) {
    if (t.cf == 0 || (t.contentOnly && aspect != DVASPECT_CONTENT)) continue;
    FORMATETC f = Format(CLIPFORMAT(t.cf), aspect, t.tymed);
    if (SUCCEEDED(data->GetData(&f, medium))) {
      if (format) *format = CLIPFORMAT(t.cf);
      return S_OK;
    }
    *medium = STGMEDIUM{};
  }
  return DV_E_FORMATETC;
}

HRESULT OleDrawObject(IUnknown* object, const RECT* target, UdxDeviceHandle* device, DWORD aspect) {
  return OleDrawObjectEx(object, target, device, aspect, nullptr);
}

// Draws the native stream of an own storage for the content aspect, otherwise the first
// presentation the object delivers. An object that delivers none draws nothing and still gives
// S_OK.
HRESULT OleDrawObjectEx(IUnknown* object, const RECT* target, UdxDeviceHandle* device, DWORD aspect,
                        IStorage* storage) {
  if (!object || !target || !device) return E_INVALIDARG;
  int32_t type = UdxGetDeviceType(device);
  // On the other device types a stale cache is brought up to date first, because the presentation
  // fetched below may come from that cache.
  if (type != UDX_DEVICE_GDI && type != UDX_DEVICE_DC && type != UDX_DEVICE_DC_EX) {
    if (IOleObject* o = Query<IOleObject>(object, IID_IOleObject)) {
      if (o->IsUpToDate() != S_OK) {
        if (IOleCache2* c = Query<IOleCache2>(object, IID_IOleCache2)) {
          c->UpdateCache(nullptr, UPDFCACHE_NORMALCACHE, nullptr);
          c->Release();
        }
      }
      o->Release();
    }
  }
  if (aspect == DVASPECT_CONTENT && OleIsOwnStorage(storage)) {
    NativeStream native;
    // DrawBmxStream finishes before the destructor of native closes the stream. If the stream
    // cannot be opened, the object's own data is tried next.
    if (native.Open(storage, MMIO_READ | MMIO_EXCLUSIVE)) return DrawBmxStream(&native.stream, target, device);
  }
  IDataObject* data = Query<IDataObject>(object, IID_IDataObject);
  if (!data) return S_OK;
  STGMEDIUM m{};
  CLIPFORMAT cf = 0;
  HRESULT hr = OleGetPresentationData(data, aspect, &m, &cf);
  data->Release();
  if (FAILED(hr)) return S_OK;
  if (IsInterchange(cf)) {
    ByteStream s{};
    if (ByteStreamOpen(m.hGlobal, BYTESTREAM_MEMORY, TRUE, &s)) {
      DrawBmxStream(&s, target, device);
      ByteStreamClose(&s);
    }
    hr = S_OK;
  } else if (cf == g_formats.textMetafile) {
    hr = DrawTextMetafile(m.hGlobal, target, device);
  } else {
    hr = DrawPicture(m, cf, target, device);
  }
  ReleaseStgMedium(&m);
  return hr;
}

namespace {

bool BmxSize(ByteStream* stream, bool extentFirst, SIZE* size) {
  BmxReader* reader = BmxReaderOpen(stream);
  if (!reader) return false;
  RECT box{};
  if (extentFirst) BmxReaderGetExtent(reader, &box);
  // Without extentFirst the box is still all zero, so this test sends the call to the page bounds.
  if (box.right == box.left || box.top == box.bottom) BmxReaderGetPageBounds(reader, 0, &box);
  BmxReaderClose(reader);
  // The subtraction runs in 64 bits because two LONG values can lie up to 4294967295 apart;
  // divided by 100 that is 42949672 and fits a LONG again. A box 254000 wide gives 2540.
  size->cx = LONG(std::llabs(int64_t(box.right) - box.left) / 100);
  size->cy = LONG(std::llabs(int64_t(box.top) - box.bottom) / 100);
  return true;
}

// The header line of a text metafile: "@HalvoMF version x1 y1 x2 y2".
bool TextMetafileSize(HGLOBAL block, SIZE* size) {
  SIZE_T n = block ? GlobalSize(block) : 0;
  const char* p = n ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (!p) return false;
  std::string line;
  // The block need not end in a zero, so the copy stops at its size, at a line end, at a zero or
  // after 512 characters.
  for (SIZE_T i = 0; i < n && i < 512 && p[i] != '\n' && p[i] != '\r' && p[i]; ++i) line += p[i];
  GlobalUnlock(block);
  size_t at = line.find('@');
  if (at == std::string::npos) return false;
  while (at < line.size() && line[at] != ' ') ++at;  // the "@HalvoMF" token
  auto number = [&](long long* v) {
    while (at < line.size() && line[at] == ' ') ++at;
    size_t start = at;
    while (at < line.size() && line[at] != ' ' && at - start < 24) ++at;
    // An empty token means that the line ended too early. The whole token must be a decimal
    // number, so "12x" fails as well.
    if (at == start) return false;
    std::string digits = line.substr(start, at - start);
    char* end = nullptr;
    *v = std::clamp<long long>(std::strtoll(digits.c_str(), &end, 10), INT32_MIN, INT32_MAX);
    return end && *end == 0;
  };
  long long version = 0, v[4];
  if (!number(&version)) return false;  // the version comes before the box
  for (long long& x : v)
    if (!number(&x)) return false;
  // Thousandths of an inch to HIMETRIC, held to the 32-bit range.
  size->cx = LONG(std::clamp<long long>((v[2] - v[0]) * 254 / 100, INT32_MIN, INT32_MAX));
  // For "@HalvoMF 1 0 0 1000 500" v is 0, 0, 1000, 500: the width is 1000 * 254 / 100 = 2540 and
  // the height 500 * 254 / 100 = 1270.
  size->cy = LONG(std::clamp<long long>((v[3] - v[1]) * 254 / 100, INT32_MIN, INT32_MAX));
  return true;
}

}  // namespace

// Asks four sources in turn and goes on when one fails: the object itself, the native stream of an
// own storage, the object's interchange data or text metafile, and at last its view.
HRESULT OleGetObjectExtent(IUnknown* object, SIZE* size, IStorage* storage) {
  if (!object || !size) return E_INVALIDARG;
  if (IOleObject* o = Query<IOleObject>(object, IID_IOleObject)) {
    HRESULT hr = o->GetExtent(DVASPECT_CONTENT, size);
    o->Release();
    if (SUCCEEDED(hr)) return hr;
  }
  if (OleIsOwnStorage(storage)) {
    NativeStream native;
    if (native.Open(storage, MMIO_READ | MMIO_EXCLUSIVE) && BmxSize(&native.stream, true, size)) return S_OK;
  }
  if (IDataObject* data = Query<IDataObject>(object, IID_IDataObject)) {
    STGMEDIUM m{};
    CLIPFORMAT cf = 0;
    HRESULT hr = OleGetPresentationData(data, DVASPECT_CONTENT, &m, &cf);
    data->Release();
    if (SUCCEEDED(hr)) {
      bool ok = false;
      if (IsInterchange(cf)) {
        ByteStream s{};
        if (ByteStreamOpen(m.hGlobal, BYTESTREAM_MEMORY, TRUE, &s)) {
          ok = BmxSize(&s, false, size);
          ByteStreamClose(&s);
        }
      } else if (cf == g_formats.textMetafile) {
        // Pictures are not measured here: ok stays false, the medium is released and the view is
        // asked.
        ok = TextMetafileSize(m.hGlobal, size);
      }
      ReleaseStgMedium(&m);
      if (ok) return S_OK;
    }
  }
  if (IViewObject2* v = Query<IViewObject2>(object, IID_IViewObject2)) {
    HRESULT hr = v->GetExtent(DVASPECT_CONTENT, -1, nullptr, size);
    v->Release();
    return hr;
  }
  return E_FAIL;
}

// A node can be removed only by its connection number. Calling Cache for a format already there
// yields the number of the existing node; if there was none, a node is made and removed at once.
void OleRemoveCacheNode(IUnknown* object, CLIPFORMAT format, DWORD aspect, DWORD tymed) {
  IOleCache* cache = Query<IOleCache>(object, IID_IOleCache);
  if (!cache) return;
  FORMATETC f = Format(format, aspect, tymed);
  DWORD connection = 0;
  if (SUCCEEDED(cache->Cache(&f, 0, &connection))) cache->Uncache(connection);
  cache->Release();
}

int OleUpdatePresentations(IUnknown* object, int kind, BOOL wantNative, HGLOBAL* native, IStorage* storage) {
  return OleUpdatePresentationsEx(object, kind, wantNative, native, storage, TRUE);
}

// Converts the interchange data to the given kind and caches the result; for kind 5 an own object
// gets it in its native stream instead. 0 means bad arguments or no interchange data from a
// foreign object. A failed conversion still gives 1, so callers must test native itself.
int OleUpdatePresentationsEx(IUnknown* object, int kind, BOOL wantNative, HGLOBAL* native, IStorage* storage,
                             BOOL yDown) {
  if (native) *native = nullptr;
  if (!object || kind >= 6 || kind < 0) return 0;
  char clsid[40];
  if (ClassString(object, clsid) && OleIsOwnClass(clsid)) {
    HGLOBAL bmx = ReadNative(storage);
    if (bmx) {
      HGLOBAL made = Convert(bmx, kind, yDown);
      if (kind == 5) {
        // The caller gets the data as it was before the stream is overwritten with the 16-bit form
        // below, and has to free it. For the other kinds native stays null with an own object.
        if (wantNative && native) *native = bmx;
        else GlobalFree(bmx);
        bmx = nullptr;
        if (made) {
          WriteNative(storage, made, false);
          GlobalFree(made);
        }
      } else {
        GlobalFree(bmx);
        if (made) CacheConverted(object, kind, made);
      }
    }
    return 1;
  }
  IDataObject* data = Query<IDataObject>(object, IID_IDataObject);
  if (!data) return 0;
  FORMATETC f = Format(CLIPFORMAT(g_formats.bmx32), DVASPECT_CONTENT, TYMED_HGLOBAL);
  STGMEDIUM m{};
  HRESULT hr = g_formats.bmx32 ? data->GetData(&f, &m) : DV_E_FORMATETC;
  data->Release();
  if (FAILED(hr)) return 0;
  HGLOBAL made = Convert(m.hGlobal, kind, yDown);
  if (made) {
    if (kind == 5) CacheData(object, CLIPFORMAT(g_formats.bmx16), TYMED_HGLOBAL, made);
    else CacheConverted(object, kind, made);
  }
  if (wantNative && native) {
    // With pUnkForRelease set the block still belongs to its provider, so the caller gets a copy.
    // Otherwise the block itself changes hands and the medium is cleared, so that it is not
    // released as well.
    if (m.pUnkForRelease) {
      *native = static_cast<HGLOBAL>(OleDuplicateData(m.hGlobal, CLIPFORMAT(g_formats.bmx32),
                                                      GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE));
      ReleaseStgMedium(&m);
    } else {
      *native = m.hGlobal;
      m = STGMEDIUM{};
    }
    OleRemoveCacheNode(object, CLIPFORMAT(g_formats.bmx32), DVASPECT_CONTENT, TYMED_HGLOBAL);
  } else {
    ReleaseStgMedium(&m);
  }
  return 1;
}

HRESULT OleStoreNativeData(IUnknown* object, HGLOBAL block) { return OleStoreNativeDataEx(object, block, nullptr); }

// The block is used up on every path, either freed here or given to CacheData. With a storage the
// data goes to the existing native stream, if the class is the own one, and object is not looked
// at.
HRESULT OleStoreNativeDataEx(IUnknown* object, HGLOBAL block, IStorage* storage) {
  if (storage) {
    CLSID clsid{};
    char text[40];
    if (SUCCEEDED(ReadClassStg(storage, &clsid)) && StringFromGUID2(clsid, text, sizeof text) && OleIsOwnClass(text))
      WriteNative(storage, block, false);
    if (block) GlobalFree(block);
    return S_OK;
  }
  if (!object) {
    if (block) GlobalFree(block);
    return E_INVALIDARG;
  }
  // These presentations belong to the old data and would no longer match the new. With a null
  // block they are removed and nothing takes their place.
  OleRemoveCacheNode(object, CF_METAFILEPICT, DVASPECT_CONTENT, TYMED_MFPICT);
  OleRemoveCacheNode(object, CLIPFORMAT(g_formats.textMetafile), DVASPECT_CONTENT, TYMED_HGLOBAL);
  OleRemoveCacheNode(object, CLIPFORMAT(g_formats.bmx16), DVASPECT_CONTENT, TYMED_HGLOBAL);
  if (block) CacheData(object, CLIPFORMAT(g_formats.bmx32), TYMED_HGLOBAL, block);
  return S_OK;
}

HRESULT OleCacheFromTextMetafile(IUnknown* object) {
  IDataObject* data = Query<IDataObject>(object, IID_IDataObject);
  if (!data || !g_formats.textMetafile) {
    if (data) data->Release();
    return E_FAIL;
  }
  FORMATETC f = Format(CLIPFORMAT(g_formats.textMetafile), DVASPECT_CONTENT, TYMED_HGLOBAL);
  STGMEDIUM m{};
  HRESULT hr = data->GetData(&f, &m);
  data->Release();
  if (FAILED(hr)) return hr;
  // Converted before the node is removed, so a failure leaves the text metafile in the cache.
  HGLOBAL bmx = OleTextMetafileToBmx(m.hGlobal);
  ReleaseStgMedium(&m);
  if (!bmx) return E_OUTOFMEMORY;
  OleRemoveCacheNode(object, CLIPFORMAT(g_formats.textMetafile), DVASPECT_CONTENT, TYMED_HGLOBAL);
  CacheData(object, CLIPFORMAT(g_formats.bmx32), TYMED_HGLOBAL, bmx);
  return S_OK;
}

HRESULT OleInitObjectCache(IUnknown* object) {
  IDataObject* data = Query<IDataObject>(object, IID_IDataObject);
  HRESULT hr = OleInitObjectCacheEx(object, data);
  if (data) data->Release();
  return hr;
}

HRESULT OleInitObjectCacheEx(IUnknown* object, IDataObject* data) {
  IOleCache* cache = Query<IOleCache>(object, IID_IOleCache);
  if (!cache) return E_NOINTERFACE;
  char clsid[40];
  UINT listed = 0;
  // For these classes the 32-bit node takes the place of the metafile node. It is set up before
  // InitCache, which fills the cache from the data object.
  if (ClassString(object, clsid) && OleClassPresentationFormat(clsid, &listed) == 1) {
    FORMATETC f = Format(CLIPFORMAT(g_formats.bmx32), DVASPECT_CONTENT, TYMED_HGLOBAL);
    DWORD connection = 0;
    cache->Cache(&f, 0, &connection);
    OleRemoveCacheNode(object, CF_METAFILEPICT, DVASPECT_CONTENT, TYMED_MFPICT);
  }
  HRESULT hr = data ? cache->InitCache(data) : S_OK;
  cache->Release();
  return hr;
}

IStorage* OleStorageFromDataObject(IDataObject* data) {
  if (!data) return nullptr;
  IStorage* storage = OleStdCreateStorageOnHGlobal();
  if (!storage) return nullptr;
  bool filled = false;
  // GetDataHere writes into the storage supplied by the caller, so one storage serves both
  // formats. The embedded object is asked for first, and the embed source only if that fails.
  for (UINT cf : {g_formats.embeddedObject, g_formats.embedSource}) {
    if (!cf || filled) continue;
    FORMATETC f = Format(CLIPFORMAT(cf), DVASPECT_CONTENT, TYMED_ISTORAGE);
    STGMEDIUM m{};
    m.tymed = TYMED_ISTORAGE;
    m.pstg = storage;
    filled = SUCCEEDED(data->GetDataHere(&f, &m));
  }
  if (!filled) {
    if (IPersistStorage* p = Query<IPersistStorage>(data, IID_IPersistStorage)) {
      // FALSE tells the object that this is not the storage it was loaded from.
      filled = SUCCEEDED(p->Save(storage, FALSE));
      p->Release();
    }
  }
  if (!filled) {
    storage->Release();
    return nullptr;
  }
  return storage;
}
