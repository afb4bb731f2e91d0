// A small in-process stand-in for the structured storage and object
// linking services: reference-counted interfaces in their published
// method order, streams, lock bytes and storages held in memory, data
// objects and presentation caches as maps of formats, and the class
// registrations under HKEY_CLASSES_ROOT of the registry.
//
// Nothing here starts another program: there are no servers, monikers,
// running object table or class activation.  Whatever would need another
// program's server answers failure (see docs/platform-ole.md for the list).
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"

#ifndef KINRA_HRESULT_DEFINED
#define KINRA_HRESULT_DEFINED
typedef LONG HRESULT;
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID CLSID;
#endif

typedef GUID IID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef WORD CLIPFORMAT;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define OLE_E_BLANK ((HRESULT)0x80040007L)
#define OLE_E_NOTRUNNING ((HRESULT)0x80040005L)
#define OLE_E_STATIC ((HRESULT)0x8004000BL)
#define OLE_E_CANT_BINDTOSOURCE ((HRESULT)0x8004000AL)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_TYMED ((HRESULT)0x80040069L)
#define DV_E_LINDEX ((HRESULT)0x80040068L)
#define DV_E_DVASPECT ((HRESULT)0x8004006BL)
#define OLE_S_USEREG ((HRESULT)0x00040000L)
#define CACHE_S_SAMECACHE ((HRESULT)0x00040172L)
#define CACHE_E_NOCACHE_UPDATED ((HRESULT)0x80040170L)
#define OLE_E_NOCONNECTION ((HRESULT)0x80040004L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define REGDB_E_READREGDB ((HRESULT)0x80040150L)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151L)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define CO_E_SERVER_EXEC_FAILURE ((HRESULT)0x80080005L)
#define MK_E_UNAVAILABLE ((HRESULT)0x800401E3L)
#define MK_E_CONNECTMANUALLY ((HRESULT)0x800401E0L)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008L)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FCL)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050L)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FBL)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001DL)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057L)

// Storage modes.
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_CREATE 0x00001000L
#define STGM_TRANSACTED 0x00010000L
#define STGM_DELETEONRELEASE 0x04000000L

#define STGTY_STORAGE 1
#define STGTY_STREAM 2
#define STGTY_LOCKBYTES 3
#define LOCK_WRITE 1
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STGC_DEFAULT 0
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

// Aspects, media, render options, cache flags.
#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_GDI 16
#define TYMED_MFPICT 32
#define TYMED_ENHMF 64
#define TYMED_NULL 0
#define OLERENDER_NONE 0
#define OLERENDER_DRAW 1
#define OLERENDER_FORMAT 2
#define OLERENDER_ASIS 3
#define ADVF_NODATA 1
#define ADVF_PRIMEFIRST 2
#define ADVF_ONLYONCE 4
#define UPDFCACHE_NODATACACHE 0x1
#define UPDFCACHE_ONSAVECACHE 0x2
#define UPDFCACHE_ONSTOPCACHE 0x4
#define UPDFCACHE_NORMALCACHE 0x8
#define UPDFCACHE_IFBLANK 0x10
#define UPDFCACHE_ONLYIFBLANK 0x80000000
#define UPDFCACHE_ALLBUTNODATACACHE (UPDFCACHE_NORMALCACHE | UPDFCACHE_IFBLANK | UPDFCACHE_ONSAVECACHE | UPDFCACHE_ONSTOPCACHE)
#define UPDFCACHE_ALL ((DWORD)(~UPDFCACHE_ONLYIFBLANK))
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2
#define USERCLASSTYPE_FULL 1
#define USERCLASSTYPE_SHORT 2
#define USERCLASSTYPE_APPNAME 3
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define MEMCTX_TASK 1

struct IUnknown;
struct IStream;
struct IStorage;
struct ILockBytes;
struct IEnumFORMATETC;
struct IEnumSTATDATA;
struct IEnumSTATSTG;
struct IAdviseSink;
struct IOleClientSite;
struct IMoniker;
struct IEnumOLEVERB;
struct IOleCache;
struct IBindCtx;

typedef IUnknown* LPUNKNOWN;
typedef IStream* LPSTREAM;
typedef IStorage* LPSTORAGE;
typedef ILockBytes* LPLOCKBYTES;

struct FILETIME;
struct ULARGE_INTEGER_ {
  uint64_t QuadPart;
};
typedef ULARGE_INTEGER_ ULARGE_INTEGER;
struct LARGE_INTEGER_ {
  int64_t QuadPart;
};
typedef LARGE_INTEGER_ LARGE_INTEGER;

struct OLE_FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct STATSTG {
  char* pwcsName;  // task memory (CoTaskMemFree); null with STATFLAG_NONAME
  DWORD type;
  ULARGE_INTEGER cbSize;
  OLE_FILETIME mtime, ctime, atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

struct DVTARGETDEVICE {
  DWORD tdSize;
  WORD tdDriverNameOffset;
  WORD tdDeviceNameOffset;
  WORD tdPortNameOffset;
  WORD tdExtDevmodeOffset;
  BYTE tdData[1];
};

struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

// A METAFILEPICT block in global memory.
struct METAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
};
typedef HGLOBAL HMETAFILEPICT;

struct STGMEDIUM {
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HMETAFILEPICT hMetaFilePict;
    HENHMETAFILE hEnhMetaFile;
    HGLOBAL hGlobal;
    char* lpszFileName;
    IStream* pstm;
    IStorage* pstg;
  };
  IUnknown* pUnkForRelease;
};

struct STATDATA {
  FORMATETC formatetc;
  DWORD advf;
  IAdviseSink* pAdvSink;
  DWORD dwConnection;
};

// ---------------------------------------------------------------------------
// The interfaces, methods in their published order.

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct ISequentialStream : IUnknown {
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** copy) = 0;
};

struct ILockBytes : IUnknown {
  virtual HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

typedef const char* SNB;

struct IStorage : IUnknown {
  virtual HRESULT CreateStream(const char* name, DWORD mode, DWORD reserved1, DWORD reserved2, IStream** stream) = 0;
  virtual HRESULT OpenStream(const char* name, void* reserved1, DWORD mode, DWORD reserved2, IStream** stream) = 0;
  virtual HRESULT CreateStorage(const char* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                IStorage** storage) = 0;
  virtual HRESULT OpenStorage(const char* name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                              IStorage** storage) = 0;
  virtual HRESULT CopyTo(DWORD excludeCount, const IID* exclude, SNB excludeNames, IStorage* target) = 0;
  virtual HRESULT MoveElementTo(const char* name, IStorage* target, const char* newName, DWORD flags) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** elements) = 0;
  virtual HRESULT DestroyElement(const char* name) = 0;
  virtual HRESULT RenameElement(const char* oldName, const char* newName) = 0;
  virtual HRESULT SetElementTimes(const char* name, const OLE_FILETIME* c, const OLE_FILETIME* a,
                                  const OLE_FILETIME* m) = 0;
  virtual HRESULT SetClass(REFCLSID clsid) = 0;
  virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

struct IDataObject : IUnknown {
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** advises) = 0;
};

struct IOleCache : IUnknown {
  virtual HRESULT Cache(FORMATETC* format, DWORD advf, DWORD* connection) = 0;
  virtual HRESULT Uncache(DWORD connection) = 0;
  virtual HRESULT EnumCache(IEnumSTATDATA** nodes) = 0;
  virtual HRESULT InitCache(IDataObject* data) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
};

struct IOleCache2 : IOleCache {
  virtual HRESULT UpdateCache(IDataObject* data, DWORD mode, void* reserved) = 0;
  virtual HRESULT DiscardCache(DWORD options) = 0;
};

struct IOleObject : IUnknown {
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(const char* container, const char* object) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  virtual HRESULT SetMoniker(DWORD which, IMoniker* moniker) = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
  virtual HRESULT GetClipboardData(DWORD reserved, IDataObject** data) = 0;
  virtual HRESULT DoVerb(LONG verb, void* message, IOleClientSite* site, LONG index, HWND parent,
                         const RECT* position) = 0;
  virtual HRESULT EnumVerbs(IEnumOLEVERB** verbs) = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  virtual HRESULT GetUserType(DWORD form, char** userType) = 0;
  virtual HRESULT SetExtent(DWORD aspect, SIZE* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZE* size) = 0;
  virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT Unadvise(DWORD connection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** advises) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT SetColorScheme(void* palette) = 0;
};

struct IViewObject : IUnknown {
  virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetInfo, HDC draw,
                       const RECTL* bounds, const RECTL* window, BOOL (*cont)(ULONG_PTR), ULONG_PTR contArg) = 0;
  virtual HRESULT GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetInfo,
                              void** colours) = 0;
  virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
  virtual HRESULT Unfreeze(DWORD freeze) = 0;
  virtual HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) = 0;
  virtual HRESULT GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) = 0;
};

struct IViewObject2 : IViewObject {
  virtual HRESULT GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, SIZE* size) = 0;
};

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

struct IPersistStorage : IPersist {
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT InitNew(IStorage* storage) = 0;
  virtual HRESULT Load(IStorage* storage) = 0;
  virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
  virtual HRESULT SaveCompleted(IStorage* storage) = 0;
  virtual HRESULT HandsOffStorage() = 0;
};

struct IEnumSTATDATA : IUnknown {
  virtual HRESULT Next(ULONG count, STATDATA* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATDATA** copy) = 0;
};

struct IMalloc : IUnknown {
  virtual void* Alloc(SIZE_T bytes) = 0;
  virtual void* Realloc(void* block, SIZE_T bytes) = 0;
  virtual void Free(void* block) = 0;
  virtual SIZE_T GetSize(void* block) = 0;
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;
};

extern const IID IID_IUnknown;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_ILockBytes;
extern const IID IID_IStorage;
extern const IID IID_IDataObject;
extern const IID IID_IOleCache;
extern const IID IID_IOleCache2;
extern const IID IID_IOleObject;
extern const IID IID_IViewObject;
extern const IID IID_IViewObject2;
extern const IID IID_IPersist;
extern const IID IID_IPersistStorage;
extern const IID IID_IOleLink;
extern const IID IID_IEnumSTATDATA;
extern const IID IID_IMalloc;
extern const CLSID CLSID_NULL;

// ---------------------------------------------------------------------------
// Library calls.

HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// Task memory.  CoGetMalloc(MEMCTX_TASK) hands out the allocator the
// CoTaskMem* calls use (blocks of either are freed by the other); it knows
// each block's size.  Other contexts: E_INVALIDARG.
HRESULT CoGetMalloc(DWORD context, IMalloc** malloc);
void* CoTaskMemAlloc(SIZE_T bytes);
void* CoTaskMemRealloc(void* block, SIZE_T bytes);
void CoTaskMemFree(void* block);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" both ways; the text form has
// 38 characters and its zero.
HRESULT CLSIDFromString(const char* text, CLSID* clsid);
int StringFromGUID2(REFGUID guid, char* text, int size);
// ProgID -> class through HKEY_CLASSES_ROOT\<ProgID>\CLSID, and back through
// CLSID\{...}\ProgID.
HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, char** progId);  // task memory

// Memory streams and lock bytes.  The block given is copied in (null: empty);
// GetHGlobalFrom* hands out a new global block with the current bytes.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream);
HRESULT CreateILockBytesOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, ILockBytes** lockBytes);
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block);
HRESULT GetHGlobalFromILockBytes(ILockBytes* lockBytes, HGLOBAL* block);

// Storages held in memory and written to their lock bytes on Commit (and on
// the last Release of the root) in this library's own layout.  Opening reads
// that layout back; STG_E_FILENOTFOUND for empty lock bytes and
// STG_E_INVALIDHEADER for anything else.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* lockBytes, DWORD mode, DWORD reserved, IStorage** storage);
HRESULT StgOpenStorageOnILockBytes(ILockBytes* lockBytes, IStorage* priority, DWORD mode, SNB exclude,
                                   DWORD reserved, IStorage** storage);
HRESULT ReadClassStg(IStorage* storage, CLSID* clsid);
HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid);
// The clipboard format and user type written into a storage's own stream.
HRESULT WriteFmtUserTypeStg(IStorage* storage, CLIPFORMAT format, const char* userType);
HRESULT ReadFmtUserTypeStg(IStorage* storage, CLIPFORMAT* format, char** userType);
// The convert bit of a storage (kept in the storage's own object stream):
// GetConvertStg answers S_OK when set, S_FALSE when clear or never written.
HRESULT SetConvertStg(IStorage* storage, BOOL convert);
HRESULT GetConvertStg(IStorage* storage);

// Media.
void ReleaseStgMedium(STGMEDIUM* medium);
// A new block holding a copy of the handle's data: global blocks byte for
// byte, a METAFILEPICT block with a copy of its metafile, an enhanced
// metafile by CopyEnhMetaFileA.  Null when the copy fails.
HANDLE OleDuplicateData(HANDLE source, CLIPFORMAT format, UINT flags);

// Object creation and activation.  Only the stand-in objects of this
// library are made here: a class is "known" when it was given to
// OleRegisterStandInClass.  Everything else answers REGDB_E_CLASSNOTREG
// (CoCreateInstance, OleCreate) or the failure noted in the docs.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
HRESULT OleRun(IUnknown* object);
HRESULT OleCreate(REFCLSID clsid, REFIID riid, DWORD render, FORMATETC* format, IOleClientSite* site,
                  IStorage* storage, void** object);
HRESULT OleCreateFromData(IDataObject* data, REFIID riid, DWORD render, FORMATETC* format, IOleClientSite* site,
                          IStorage* storage, void** object);
HRESULT OleCreateFromFile(REFCLSID clsid, const char* fileName, REFIID riid, DWORD render, FORMATETC* format,
                          IOleClientSite* site, IStorage* storage, void** object);
HRESULT OleCreateLinkToFile(const char* fileName, REFIID riid, DWORD render, FORMATETC* format,
                            IOleClientSite* site, IStorage* storage, void** object);
// Emulation of one class by another, kept in the registry under the old
// class's key (CLSID\{old}\TreatAs): REGDB_E_CLASSNOTREG when that key is
// missing; a null or equal new class removes the entry.  CoGetTreatAsClass
// answers S_OK with the emulating class, or S_FALSE with the old one.
HRESULT CoTreatAsClass(REFCLSID oldClass, REFCLSID newClass);
HRESULT CoGetTreatAsClass(REFCLSID oldClass, CLSID* newClass);
HRESULT CreateFileMoniker(const char* path, IMoniker** moniker);
HRESULT GetRunningObjectTable(DWORD reserved, void** table);

// Registers a class whose objects this library makes itself (in-process
// stand-ins; see OleCreateStandInObject).
void OleRegisterStandInClass(REFCLSID clsid);
void OleResetStandInClassesForTests();

// A stand-in embedded object: IOleObject, IDataObject, IOleCache2,
// IViewObject2 and IPersistStorage over one map of formats.  GetData answers
// from the map (content aspect, lindex -1, the entry's medium; the data stays
// the object's: pUnkForRelease is the object); IOleCache2 keeps the map's
// nodes; IsUpToDate answers S_OK unless OleStandInSetUpToDate cleared it;
// UpdateCache counts its calls.  The object's storage (when given) is kept
// and IPersistStorage::Save copies it.
HRESULT OleCreateStandInObject(REFCLSID clsid, IStorage* storage, IOleObject** object);
// An object that offers only IDataObject over the same kind of map.
HRESULT OleCreateDataObject(IDataObject** data);
void OleStandInSetUpToDate(IUnknown* object, BOOL upToDate);
int OleStandInUpdateCount(IUnknown* object);
void OleStandInSetExtent(IUnknown* object, const SIZE* size);  // null: GetExtent answers OLE_E_BLANK
// What a container told a stand-in object: its view advise (aspects, flags,
// sink; IViewObject::GetAdvise answers the same), its host names
// (IOleObject::SetHostNames) and whether OleSetContainedObject marked it.
struct OleStandInHost {
  DWORD adviseAspects, adviseFlags;
  IAdviseSink* adviseSink;
  char container[64], object[64];
  BOOL contained;
};
BOOL OleStandInGetHost(IUnknown* object, OleStandInHost* host);
// Marks an object as embedded in a container (stand-ins note it; other
// objects: S_OK without effect).
HRESULT OleSetContainedObject(IUnknown* object, BOOL contained);

// How a METAFILEPICT's metafile is copied by OleDuplicateData: by default
// through GetMetaFileBitsEx and SetMetaFileBitsEx (a metafile without a
// byte form cannot be copied); null restores the default.
void OleSetMetaFileCopier(HMETAFILE (*copy)(HMETAFILE metafile));
