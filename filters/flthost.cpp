// The host-services table and the device-call table handed to filters.
// The host table's slots are the services' own entry points, in the fixed
// order of the interface; a service not part of this build (printing
// entry PmPrint, the metafile player, the OLE calls) holds a stub answering
// 0, or reaches its player through gFltServiceHooks.  The text-metafile
// player (slots 9, 122, 123) is the players library's own.
#include <cstdlib>
#include <cstring>

#include "filters/fltinternal.h"

#include "color/clrcms.h"
#include "color/clrmodel.h"
#include "fontman/fmcodes.h"
#include "fontman/fmfaces.h"
#include "fontman/fmnames.h"
#include "fontman/fontman.h"
#include "platform/mmio/mmio.h"
#include "players/bmfplay.h"
#include "players/olepres.h"
#include "printman/printjob.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbdisplay.h"
#include "raster/rbdraw.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "raster/rbmaskops.h"
#include "raster/rbpalette.h"
#include "raster/rbrect.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/filesvc.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/progress.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/tmpfile.h"
#include "suite/runtime/waitcur.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxstream.h"

using namespace flt;

// Fills two tables of untyped function pointers that filters call by slot number, and supplies the
// small adapters some of those slots need. BuildHostTables allocates both into the shared Manager,
// PutDeviceTable lends the device table to a request, and FreeHostTables drops both. The adapters
// hold no state of their own: each call looks at the hooks or at the manager's client table
// afresh, so a change to either takes effect at the next call through a table already handed out.
// SetClientTable must therefore come after BuildHostTables, which ends by forgetting the client
// table.
FltServiceHooks gFltServiceHooks;

namespace {

int32_t PmPrintSlot(void* request) { return gFltServiceHooks.pmPrint ? gFltServiceHooks.pmPrint(request) : 0; }

int32_t MetaPlayFileSlot(void* device, const char* fileName, const void* options) {
  if (!gFltServiceHooks.metaPlayFile) {
    // Answering 0 alone would look like an unreadable file, so the flag records that the player
    // was what was lacking. Nothing in this function clears it again, not even a later call that
    // finds a player.
    M().noPlayer = true;
    return 0;
  }
  return gFltServiceHooks.metaPlayFile(device, fileName, options);
}
// Slot 9 plays a text metafile into a device.  Two forms: with options
// null, stream is an mmio handle the caller holds; a plug-in, which has no
// way to open an mmio handle, passes its request as options and the
// request's source bytes as stream, and the slot plays them through a
// read-only mmio memory file of the request's source size.  A set hook
// takes every call unchanged.
int32_t BmfPlayRequest(UdxDeviceHandle* device, const FltRequest* r, const void* bytes) {
  // The options pointer arrives untyped, so it is accepted as a request only if its size field
  // matches this build's FltRequest and its view is the very pointer passed as stream. The upper
  // bound keeps the size within a positive signed 32-bit count: 0x7FFFFFFF is accepted, while
  // 0x80000000 answers 0 before any stream is opened.
  if (r->size != sizeof(FltRequest) || !r->view || r->view != bytes || r->sourceSize == 0 ||
      r->sourceSize > 0x7FFFFFFF)
    return 0;
  MMIOINFO info;
  std::memset(&info, 0, sizeof info);
  info.fccIOProc = FOURCC_MEM;
  // The memory file only reads from the buffer when opened for reading.
  info.pchBuffer = static_cast<HPSTR>(const_cast<void*>(r->view));
  info.cchBuffer = static_cast<LONG>(r->sourceSize);
  // With no file name, mmio takes the buffer from info, and FOURCC_MEM selects its memory-file
  // procedure. The buffer stays the request's own; nothing is copied here.
  HMMIO stream = mmioOpenA(nullptr, &info, MMIO_READ);
  if (!stream) return 0;
  const int32_t played = BmfPlay(device, stream);
  // The stream was opened here, so it is closed here whatever the player answered. In the other
  // form of slot 9 the handle is the caller's and is left open.
  mmioClose(stream, 0);
  return played;
}

int32_t BmfPlaySlot(void* device, void* stream, const void* options) {
  // The hook is tried before the null checks, so it also receives calls with a null device or
  // stream and must cope with them itself.
  if (gFltServiceHooks.bmfPlay) return gFltServiceHooks.bmfPlay(device, stream, options);
  if (!device || !stream) return 0;
  if (options) return BmfPlayRequest(static_cast<UdxDeviceHandle*>(device), static_cast<const FltRequest*>(options), stream);
  return BmfPlay(static_cast<UdxDeviceHandle*>(device), static_cast<HMMIO>(stream));
}

template <class F>
void* P(F f) {
  // The signature is lost in this cast. Whoever calls the slot must cast back to the exact type of
  // the function stored there, so changing a listed function's parameters changes the interface
  // without any complaint from the compiler.
  return reinterpret_cast<void*>(f);
}

// The eleven client calls of the device-call table: each forwards to a
// slot of the remembered client table (slots 48-58 functions, 47 the user
// value), or without a client table does the fallback.
struct ClientTable {
  // Indexes 0 to 58, of which 58 is the highest read here, by Client11. The table belongs to the
  // client, and a shorter one would be read past its end.
  void* slot[59];
};

const ClientTable* Client() { return (const ClientTable*)M().clientTable; }

template <int kSlot>
void* ClientSlot() {
  const ClientTable* c = Client();
  return c ? c->slot[kSlot] : nullptr;
}
// Dereferences the client table unchecked, so callers test Client() first.
uintptr_t ClientUser() { return (uintptr_t)Client()->slot[47]; }

// A client function gets the user value as its first argument in place of the device, followed by
// the arguments of the call.
typedef intptr_t (*Call1)(uintptr_t, intptr_t);
typedef intptr_t (*Call0)(uintptr_t);
typedef intptr_t (*Call3)(uintptr_t, intptr_t, intptr_t, intptr_t);
typedef intptr_t (*Call2)(uintptr_t, intptr_t, intptr_t);

template <int kSlot>
intptr_t WithArg(void*, intptr_t a) {
  // Without a table, or with a null entry in it, the answer is 0; the device is not used in either
  // case.
  if (!Client()) return 0;
  void* f = ClientSlot<kSlot>();
  return f ? ((Call1)f)(ClientUser(), a) : 0;
}
template <int kSlot>
intptr_t NoArg(void*) {
  if (!Client()) return 0;
  void* f = ClientSlot<kSlot>();
  return f ? ((Call0)f)(ClientUser()) : 0;
}
intptr_t Client3(void* device, intptr_t a) {
  // The fallback depends on the table, not on the entry: a client table whose slot 50 is null
  // answers 0 and does not begin a page on the device. The argument a reaches only the client,
  // since UdxBeginPage takes just the device.
  if (!Client()) return UdxBeginPage((UdxDeviceHandle*)device);
  return WithArg<50>(device, a);
}
intptr_t Client4(void* device) {
  if (!Client()) return UdxEndPage((UdxDeviceHandle*)device);
  return NoArg<51>(device);
}
intptr_t Client5(void* device, intptr_t a) {
  if (!Client()) return UdxBeginGroup((UdxDeviceHandle*)device);
  return WithArg<52>(device, a);
}
intptr_t Client6(void* device) {
  if (!Client()) return UdxEndGroup((UdxDeviceHandle*)device);
  return NoArg<53>(device);
}
intptr_t Client10(void*, intptr_t a, intptr_t b, intptr_t c) {
  if (!Client()) return 0;
  void* f = ClientSlot<57>();
  return f ? ((Call3)f)(ClientUser(), a, b, c) : 0;
}
intptr_t Client11(void*, intptr_t a, intptr_t b) {
  if (!Client()) return 0;
  void* f = ClientSlot<58>();
  return f ? ((Call2)f)(ClientUser(), a, b) : 0;
}

}  // namespace

namespace flt {

int32_t BuildHostTables() {
  Manager& m = M();
  // Frees the tables of an earlier build first, so a repeated call does not leak them. Pointers to
  // the old tables become invalid.
  FreeHostTables();
  // Zeroed memory makes a slot that is not assigned below read as null rather than as a stray
  // address.
  m.host = (FltHostTable*)std::calloc(1, sizeof(FltHostTable));
  if (!m.host) return 0;
  m.host->size = sizeof(FltHostTable);
  m.host->version = kFltApiVersion;
  void** s = m.host->slot;
  // The index is the contract with filters: a new service needs a new index, and renumbering an
  // existing one would make filters call the wrong function.
  s[0] = P(FltImport);
  s[1] = P(FltExport);
  s[2] = P(FltOpenSource);
  s[3] = P(FltEndImport);
  s[4] = P(FltEndExport);
  s[5] = P(UdxCreateDevice);
  s[6] = P(UdxDestroyDevice);
  s[7] = P(MetaPlayFileSlot);
  s[8] = P(UdxDrawEmbedded);
  s[9] = P(BmfPlaySlot);
  s[10] = P(ByteStreamOpen);
  s[11] = P(ByteStreamClose);
  s[12] = P(ImgGetImage);
  s[13] = P(ImgCreateFromBitmap);
  s[14] = P(ImgCreate);
  s[15] = P(ImgRelease);
  s[16] = P(ImgSetMask);
  s[17] = P(ImgSetLink);
  s[18] = P(ImgSetName);
  s[19] = P(UdxBeginPage);
  s[20] = P(UdxEndPage);
  s[21] = P(UdxAddClipRegion);
  s[22] = P(UdxRemoveLastClipRegion);
  s[23] = P(UdxDrawWideText);
  s[24] = P(UdxDrawPath);
  s[25] = P(UdxDrawBitmap);
  s[26] = P(UdxDrawRectangle);
  s[27] = P(SurfDelete);
  s[28] = P(SurfSetMapMode);
  s[29] = P(SurfSetWindowOrg);
  s[30] = P(SurfSetWindowExt);
  s[31] = P(SurfCreateMetafile);
  s[32] = P(PmPrintSlot);
  s[33] = P(PmCreateRequest);
  s[34] = P(PmDestroyRequest);
  s[35] = P(TmpOpen);
  s[36] = P(TmpCreate);
  s[37] = P(TmpClose);
  s[38] = P(TmpGetFileName);
  s[39] = P(TmpFree);
  s[40] = P(TmpRead);
  s[41] = P(TmpSeek);
  s[42] = P(TmpGetSize);
  s[43] = P(FsvOpen);
  s[44] = P(FsvClose);
  s[45] = P(FsvWrite);
  s[46] = P(FsvGetFileName);
  s[47] = P(FsvRename);
  s[48] = P(FsvInit);
  s[49] = P(FsvExit);
  s[50] = P(FsvGetTempName);
  s[51] = P(RtHelpOnWmHelp);
  s[52] = P(RtHelpOnContextMenu);
  s[53] = P(PathCombineDirFile);
  s[54] = P(RtCenterWindow);
  s[55] = P(CfgGetProgramsDir);
  s[56] = P(CfgGetDataDir);
  s[57] = P(CfgGetConfigDir2);
  s[58] = P(XfInverseTransformPoints);
  s[59] = P(XfInvert);
  s[60] = P(XfConcat);
  s[61] = P(XfSetIdentity);
  s[62] = P(XfGetScale);
  s[63] = P(XfGetRotation);
  s[64] = P(XfRotateAbout);
  s[65] = P(XfScaleAbout);
  s[66] = P(PrgSetMax);
  s[67] = P(PrgSetPos);
  s[68] = P(RtWaitCursorBegin);
  s[69] = P(RtWaitCursorEnd);
  s[70] = P(RtWaitCursorStep);
  s[71] = P(RasterImageGetBitmap);
  s[72] = P(RasterImageCreateRowBuffer);
  s[73] = P(RasterImageReadRect);
  s[74] = P(RasterImageWriteRect);
  s[75] = P(RasterBitmapBounds);
  s[76] = P(RasterSetRect);
  s[77] = P(RasterPixelAddress);
  s[78] = P(RasterFreeBitmap);
  s[79] = P(RasterCreateBitmapOverBits);
  s[80] = P(RasterConvertBitmap);
  s[81] = P(RasterCreateBitmap);
  s[82] = P(RasterBitmapOverDib);
  s[83] = P(RasterCreateContext);
  s[84] = P(RasterFreeContext);
  s[85] = P(RasterPaintView);
  s[86] = P(RasterCreateDisplay);
  s[87] = P(RasterSetBitmapOrigin);
  s[88] = P(RasterSetLogicalOrigin);
  s[89] = P(RasterSetMapping);
  s[90] = P(RasterFillRect);
  s[91] = P(RasterDrawBitmapToDC);
  s[92] = P(OleLoadFileObject);
  s[93] = P(ClrProfileColourToRgb);
  s[94] = P(ClrRgbToProfileColour);
  s[95] = P(ClrRgbToCmy);
  s[96] = P(ClrCmyToRgb);
  s[97] = P(ClrConvert);
  s[98] = P(FmGetDefaults);
  s[99] = P(FmResolveFaceName);
  s[100] = P(FmCodesLength);
  s[101] = P(FmStringToCodes);
  s[102] = P(ClrCmsCalibrateTarget);
  s[103] = P(ClrCmsLoadProfile);
  s[104] = P(ClrCmsReleaseProfile);
  s[105] = P(ClrCmsCorrectRows);
  s[106] = P(ClrCmsMapKitError);
  s[107] = P(FmNameListCreate);
  s[108] = P(FmNameListAdd);
  s[109] = P(FmNameListResolve);
  s[110] = P(FmNameListGet);
  s[111] = P(FmNameListFree);
  s[112] = P(HmInit);
  s[113] = P(HmExit);
  s[114] = P(HmAlloc);
  s[115] = P(HmReAlloc);
  s[116] = P(HmLock);
  s[117] = P(HmUnlock);
  s[118] = P(HmFree);
  s[119] = P(HmAllocLock);
  s[120] = P(HmReAllocLock);
  s[121] = P(HmUnlockFree);
  s[122] = P(BmfOpenPlayer);
  s[123] = P(BmfClosePlayer);
  s[124] = P(CfgGetFiltersDir);
  s[125] = P(SurfCreateEnhMetafile);
  s[126] = P(RasterImageFree);
  s[127] = P(RasterImageWrapBitmap);
  s[128] = P(RasterColourRangeMask);
  s[129] = P(ImgGetImageAndMask);
  s[130] = P(ImgReplaceMask);
  s[131] = P(ImgIsMaskClear);
  s[132] = P(RasterImageWritePixels);
  s[133] = P(RasterCreatePalette);
  s[134] = P(RasterSetPaletteEntry);
  s[135] = P(RasterClassifyPalette);
  s[136] = P(RasterCreatePalettedOverBits);
  s[137] = P(OleRegisterClipboardFormats);
  s[138] = P(FmGetFaceInfo);
  m.deviceTable = (FltDeviceCallTable*)std::calloc(1, sizeof(FltDeviceCallTable));
  if (!m.deviceTable) return 0;
  void** d = m.deviceTable->slot;
  // Slot 0 is left for PutDeviceTable, which stores the device there. The template number is the
  // client's slot, not this table's: device call 1 reaches client slot 48, and call 13 reaches
  // slot 54.
  d[1] = P(WithArg<48>);
  d[2] = P(NoArg<49>);
  d[3] = P(Client3);
  d[4] = P(Client4);
  d[5] = P(Client5);
  d[6] = P(Client6);
  // Unlike slots 3 to 6, slots 7, 8, 11 and 12 go straight to the device even when a client table
  // is set.
  d[7] = P(UdxBeginPage);
  d[8] = P(UdxEndPage);
  d[9] = P(UdxBeginLayer);
  d[10] = P(UdxEndLayer);
  d[11] = P(UdxBeginGroup);
  d[12] = P(UdxEndGroup);
  d[13] = P(WithArg<54>);
  d[14] = P(WithArg<55>);
  d[15] = P(WithArg<56>);
  d[16] = P(Client10);
  d[17] = P(UdxPushTint);
  d[18] = P(UdxPopTint);
  d[19] = P(UdxAddClipRegion);
  d[20] = P(UdxRemoveLastClipRegion);
  d[21] = P(UdxClearClipping);
  d[22] = P(UdxPushMappingMode);
  d[23] = P(UdxPopMappingMode);
  d[24] = P(UdxToDevice);
  d[25] = P(UdxFromDevice);
  d[26] = P(UdxRoundToDeviceUnits);
  d[27] = P(UdxReservedCall);
  d[28] = P(UdxAddGlobalTransform);
  d[29] = P(UdxRestoreGlobalTransform);
  // Index 30 is skipped and stays null from calloc, as does 53 further down.
  d[31] = P(UdxDrawBitmap);
  d[32] = P(UdxDrawRectangle);
  d[33] = P(UdxDrawEllipse);
  d[34] = P(UdxDrawPath);
  d[35] = P(UdxDrawWideText);
  d[36] = P(UdxDrawStringStub);
  d[37] = P(UdxBeginTextObject);
  d[38] = P(UdxEndTextObject);
  d[39] = P(UdxBeginTextGroup);
  d[40] = P(UdxEndTextGroup);
  d[41] = P(UdxSetCharStyle);
  d[42] = P(UdxDrawChars);
  d[43] = P(UdxDrawChar);
  d[44] = P(UdxBeginTextStream);
  d[45] = P(UdxEndTextStream);
  d[46] = P(UdxTextFrame);
  d[47] = P(UdxBeginParagraph);
  d[48] = P(UdxEndParagraph);
  d[49] = P(UdxCharInfo);
  d[50] = P(UdxCharacters);
  d[51] = P(UdxComment);
  d[52] = P(Client11);
  d[54] = P(UdxIsVisible);
  d[55] = P(UdxSetThumbnail);
  // A rebuilt table starts without a client, so calls 3 to 6 draw on the device until
  // SetClientTable is called.
  m.clientTable = nullptr;
  return 1;
}

void FreeHostTables() {
  Manager& m = M();
  std::free(m.host);
  std::free(m.deviceTable);
  // Clearing the pointers makes a second call harmless, as free accepts null, and lets
  // PutDeviceTable see that there is no table.
  m.host = nullptr;
  m.deviceTable = nullptr;
}

void PutDeviceTable(FltRequest* r) {
  FltDeviceCallTable* t = M().deviceTable;
  if (!t) return;
  // There is one table for all requests, so slot 0 holds the device of the latest request given
  // here; an earlier request's callTable then shows that device too. The request only borrows the
  // table and must not free it. Without a table the request is left unchanged.
  t->slot[0] = r->device;
  r->callTable = t;
}

// Only the pointer is kept, so the table must outlive its use; passing null brings the fallbacks
// back.
void SetClientTable(const void* table) { M().clientTable = table; }

}  // namespace flt
