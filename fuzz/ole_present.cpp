// Offers arbitrary bytes as each presentation format to the presentation
// drawing, the extent and the converters.  The first byte chooses the
// format; the rest is the block (for the metafile formats, the metafile's
// bytes).  Nothing may crash, hang or read past the block.
#include <cstdint>
#include <cstring>

#include "bmx/bmxreader.h"
#include "gdiutils/gdudc.h"
#include "platform/kernel/globalmem.h"
#include "platform/ole/ole2.h"
#include "platform/user/clipboard.h"
#include "players/oleconv.h"
#include "players/olepres.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxstream.h"

namespace {

int32_t TakePlayer(UdxUserData, const UdxProcedurePlayer*, UdxProcedurePlayer*) { return 1; }

// An empty body still gets one byte, because a moveable GlobalAlloc of size 0 gives a discarded
// block with nothing to lock. The caller owns the handle, which is null on failure.
HGLOBAL Block(const uint8_t* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (h && size) {
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
  }
  return h;
}

// The drawing's box is small enough for a DIB of at most a million pixels
// at the resolution.
bool SmallBox(HGLOBAL bmx, int dpi) {
  ByteStream s{};
  if (!ByteStreamOpen(bmx, BYTESTREAM_MEMORY, TRUE, &s)) return false;
  bool small = false;
  if (BmxReader* r = BmxReaderOpen(&s)) {
    RECT b{};
    if (BmxReaderGetPageBounds(r, 0, &b) == 0) {
      // The edges are widened to 64 bits before subtracting, since their difference may not fit in
      // 32. A width of 2540000 at 24 dpi gives 10000 * 24 / 1000 = 240 pixels. Height is top minus
      // bottom because y grows upwards, and a reversed box comes out negative and is refused.
      int64_t w = (int64_t(b.right) - b.left) / 254 * dpi / 1000, h = (int64_t(b.top) - b.bottom) / 254 * dpi / 1000;
      small = w >= 0 && h >= 0 && w * h <= 1000000;
    }
    BmxReaderClose(r);
  }
  ByteStreamClose(&s);
  return small;
}

void Start() {
  // The service hooks must be set before UdxStartup. Memory handles get their real start and exit
  // calls, while the other services just report success.
  GduServiceHooks hooks{};
  hooks.hmInit = [] { return BOOL(HmInit()); };
  hooks.hmExit = [] { return HmExit(); };
  hooks.inkOpen = hooks.inkClose = [] { return BOOL(1); };
  hooks.bmpOpen = hooks.bmpClose = hooks.bmpInitList = hooks.bmpFreeList = [] { return 1; };
  hooks.fmStartup = hooks.fmShutdown = [] { return BOOL(1); };
  GduSetServiceHooks(&hooks);
  UdxStartup();
  OleConvStartup();
  OleRegisterClipboardFormats();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  static const bool started = (Start(), true);
  (void)started;
  const OleFormats& f = OleGetFormats();
  const UINT formats[12] = {f.textMetafile,     f.bmx32,     f.bmx16,           f.embedSource,
                            f.embeddedObject,   f.fileName,  f.linkSource,      f.objectDescriptor,
                            f.ownerLink,        CF_METAFILEPICT, CF_ENHMETAFILE, CF_DIB};
  // The remainder picks the entry, so first bytes 9 and 21 both mean CF_METAFILEPICT. The top bit
  // still varies within one format and is used as a converter flag further down.
  const UINT cf = formats[data[0] % 12];
  const uint8_t* body = data + 1;
  const size_t n = size - 1;

  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  if (cf == CF_METAFILEPICT) {
    // Bytes that make no metafile end the run here, before anything else has been allocated.
    HMETAFILE mf = SetMetaFileBitsEx(UINT(n), body);
    if (!mf) return 0;
    m.tymed = TYMED_MFPICT;
    m.hMetaFilePict = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    METAFILEPICT* p = static_cast<METAFILEPICT*>(GlobalLock(m.hMetaFilePict));
    p->mm = MM_ANISOTROPIC;
    // The extents come from the last bytes of the body and are never zero: they run from 1 to
    // 1021, or are 29 and 21 when the body has two bytes or fewer.
    p->xExt = 1 + (n > 2 ? body[n - 1] : 7) * 4;
    p->yExt = 1 + (n > 2 ? body[n - 2] : 5) * 4;
    p->hMF = mf;
    GlobalUnlock(m.hMetaFilePict);
  } else if (cf == CF_ENHMETAFILE) {
    m.tymed = TYMED_ENHMF;
    m.hEnhMetaFile = SetEnhMetaFileBits(UINT(n), body);
    if (!m.hEnhMetaFile) return 0;
  } else {
    m.hGlobal = Block(body, n);
    if (!m.hGlobal) return 0;
  }

  // The converters of the format's kind.
  if (cf == f.bmx32 || cf == f.bmx16) {
    // The result is a METAFILEPICT block that holds a metafile handle of its own. ReleaseStgMedium
    // frees both, whereas GlobalFree would leave the metafile behind.
    if (HGLOBAL r = OleBmxBlockToMetafilePict(m.hGlobal)) {
      STGMEDIUM out{};
      out.tymed = TYMED_MFPICT;
      out.hMetaFilePict = r;
      ReleaseStgMedium(&out);
    }
    if (HGLOBAL r = OleBmxBlockTo16(m.hGlobal)) GlobalFree(r);
    if (HGLOBAL r = OleBmxBlockToTextMetafile(m.hGlobal, data[0] & 0x80, FALSE, FALSE)) GlobalFree(r);
    HGLOBAL dib = nullptr;
    // The size check must come first and use the same resolution, as the page bounds come from the
    // input and could ask for an enormous bitmap.
    if (SmallBox(m.hGlobal, 24) && OleBmxBlockToDib(&dib, m.hGlobal, 8, 24)) GlobalFree(dib);
  } else if (cf == f.textMetafile) {
    if (HGLOBAL r = OleTextMetafileToBmx(m.hGlobal)) GlobalFree(r);
  } else if (cf == CF_METAFILEPICT) {
    if (HGLOBAL r = OleMetafilePictToBmx(m.hMetaFilePict)) GlobalFree(r);
    HGLOBAL dib = nullptr;
    if (OleMetafilePictToDib(&dib, m.hMetaFilePict, 24, 96)) GlobalFree(dib);
  }

  // Drawn and measured as an object's only presentation.
  IOleObject* object = nullptr;
  OleCreateStandInObject(CLSID_NULL, nullptr, &object);
  IOleCache* cache = nullptr;
  object->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache));
  FORMATETC fe{CLIPFORMAT(cf), nullptr, DVASPECT_CONTENT, -1, m.tymed};
  // With TRUE the cache owns the medium after a successful call, so it is released here only on
  // failure. The code below must not touch m again.
  if (FAILED(cache->SetData(&fe, &m, TRUE))) ReleaseStgMedium(&m);
  cache->Release();
  static UdxCallbackTable table = [] {
    UdxCallbackTable t{};
    t.setProcedurePlayer = TakePlayer;
    return t;
  }();
  if (UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table)) {
    // Top is greater than bottom because y grows upwards; the box is twice as wide as it is high.
    const RECT target{0, 25400, 50800, 0};
    OleDrawObject(object, &target, device, DVASPECT_CONTENT);
    UdxDestroyDevice(device);
  }
  SIZE extent{};
  // The extent is asked for even when no device could be made, so measuring does not depend on
  // drawing.
  OleGetObjectExtent(object, &extent, nullptr);
  object->Release();
  return 0;
}
