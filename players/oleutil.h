// Small helpers over the object-linking interfaces (the OleStd family):
// task memory, interface queries, the display aspect of a cached object,
// icon presentations, container advises, getting data, storages and their
// streams, storage class conversion, a metafile picture of an object's
// view, FORMATETC and target-device comparisons, target devices, and the
// stub of interface slots that are not implemented.
//
// There are no monikers and no running object table here: the helpers of
// that kind answer failure (see each one and docs/platform-ole.md).
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/comdlg/commdlg.h"
#include "platform/gdi/winspool.h"
#include "platform/ole/ole2.h"

// ---------------------------------------------------------------------------
// Task memory (CoGetMalloc, MEMCTX_TASK).  Copies are null for a null text
// or when memory runs out.
void* OleStdMalloc(ULONG size);
void* OleStdRealloc(void* block, ULONG size);
void OleStdFree(void* block);
// The block's size; 0 for null.
ULONG OleStdGetSize(void* block);
char* OleStdCopyString(const char* text);
// A text of the resource library copied into task memory; null when the
// text is missing.
char* OleStdLoadString(UINT id);

// ---------------------------------------------------------------------------
// Interfaces.
// The interface (one reference the caller releases), or null.
IUnknown* OleStdQueryInterface(IUnknown* object, REFIID riid);
BOOL OleStdIsOleLink(IUnknown* object);

// ---------------------------------------------------------------------------
// Display aspect and icon.
// Caches the object for newAspect: with ADVF_NODATA for the icon aspect
// when an icon METAFILEPICT is given (which is then set as its data),
// ADVF_PRIMEFIRST otherwise (*mustUpdate then says the new node has no
// data yet).  With setUpViewAdvise the view advise sink is registered for
// the new aspect; with deleteOldAspect every cache node of the old aspect
// is removed.  *currentAspect becomes newAspect.  The cache's failure is
// answered as it comes.
HRESULT OleStdSwitchDisplayAspect(IUnknown* object, DWORD* currentAspect, DWORD newAspect, HGLOBAL iconMetafilePict,
                                  BOOL deleteOldAspect, BOOL setUpViewAdvise, IAdviseSink* sink, BOOL* mustUpdate);
// Sets the METAFILEPICT (a copy; the caller keeps its block) as the icon
// aspect's presentation (TYMED_MFPICT).
HRESULT OleStdSetIconInCache(IUnknown* object, HGLOBAL iconMetafilePict);

// ---------------------------------------------------------------------------
// Advises: the view advise sink for the aspect (ADVF_PRIMEFIRST when asked),
// the container and object names, and the object marked as contained.  The
// first failure is answered; the later steps are still made.
HRESULT OleStdSetupAdvises(IUnknown* object, DWORD aspect, const char* containerName, const char* objectName,
                           IAdviseSink* sink, BOOL primeFirst);

// ---------------------------------------------------------------------------
// Data.
// The medium a format is asked in: TYMED_GDI for CF_BITMAP, TYMED_MFPICT for
// CF_METAFILEPICT, TYMED_HGLOBAL for the rest.
DWORD OleStdMediumOfFormat(CLIPFORMAT format);
// GetData of the format for the aspect (lindex -1, the target device given
// or none).  The data must be a readable block; when the medium has a
// release owner the data is copied (OleDuplicateData, GMEM_DDESHARE |
// GMEM_ZEROINIT | GMEM_MOVEABLE) and the medium released.  The block (the
// caller's) or null; *medium (may be null) describes it, pUnkForRelease
// null.
HGLOBAL OleStdGetData(IDataObject* data, CLIPFORMAT format, DVTARGETDEVICE* targetDevice, DWORD aspect,
                      STGMEDIUM* medium);

// ---------------------------------------------------------------------------
// Storages and streams.
// A storage on global memory (STGM_CREATE | STGM_READWRITE |
// STGM_SHARE_EXCLUSIVE), or null.
IStorage* OleStdCreateStorageOnHGlobal();
// A storage over a new temporary file (released with the storage), or null.
IStorage* OleStdCreateTempStorage();
// An object's embedding written into a medium: TYMED_ISTORAGE (into the
// medium's storage, or a new one on global memory when it has none) or
// TYMED_ISTREAM (the storage's bytes into the medium's stream, or a new
// one); any other medium DV_E_FORMATETC.
HRESULT OleStdGetOleObjectData(IPersistStorage* object, FORMATETC* format, STGMEDIUM* medium);
// Link data is a moniker of the link source: there are none here
// (MK_E_UNAVAILABLE).
HRESULT OleStdGetLinkSourceData(IUnknown* moniker, CLSID* clsid, FORMATETC* format, STGMEDIUM* medium);
// Storages in files: created, opened, or opened and created when the file
// is not found.  The stand-in keeps storages in memory only, so these show
// the warning box (text 26227 for creating, 26228 for opening, with the
// file's name; owner as given) and answer null.
IStorage* OleStdCreateRootStorage(const char* fileName, DWORD mode, HWND owner);
IStorage* OleStdOpenRootStorage(const char* fileName, DWORD mode, HWND owner);
IStorage* OleStdOpenOrCreateRootStorage(const char* fileName, DWORD mode, HWND owner);
// Sub-storages and streams of a storage (STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
// STGM_CREATE added for the create forms), or null.
IStorage* OleStdCreateChildStorage(IStorage* parent, const char* name);
IStorage* OleStdOpenChildStorage(IStorage* parent, const char* name, DWORD mode);
IStream* OleStdCreateStream(IStorage* storage, const char* name);
IStream* OleStdOpenStream(IStorage* storage, const char* name);
// Commits the storage; after STG_E_MEDIUMFULL the warning (text 26229) is
// shown and the commit tried once more.  TRUE when a commit succeeded.
BOOL OleStdCommitStorage(IStorage* storage, HWND owner);
// Would destroy every element of a storage: the stand-in's storages do not
// enumerate their elements (E_NOTIMPL, nothing destroyed).
HRESULT OleStdDestroyAllElements(IStorage* storage);

// ---------------------------------------------------------------------------
// Storage class.
// Converts a storage to a new class: its class, clipboard format and user
// type are read; the new class, the new class's user type (registry; the
// old one when it has none) and the old format are written and the convert
// bit is set.  When a step fails the old class and user type are written
// back and that step's failure is answered.
HRESULT OleStdDoConvert(IStorage* storage, REFCLSID newClass);
// The format and user type (task memory, the caller's) of a storage whose
// class is neither CLSID_NULL nor `exclude`: from the storage, else from the
// registry (the class's default file format and user type).  E_FAIL for a
// storage of no class or of the excluded one, or when neither holds them.
HRESULT OleStdGetFormatAndUserType(IStorage* storage, REFCLSID exclude, CLIPFORMAT* format, char** userType);

// ---------------------------------------------------------------------------
// A METAFILEPICT (MM_ANISOTROPIC, global memory, the caller's) of the
// object's view drawn through IViewObject2::Draw into a new metafile
// context whose window origin is 0 and whose extent is the object's extent
// (the given one, or IViewObject2::GetExtent); null when the object has no
// view or extent, or the drawing fails.
HGLOBAL OleStdGetMetafilePictFromOleObject(IUnknown* object, DWORD aspect, const SIZE* extent,
                                           DVTARGETDEVICE* targetDevice);

// ---------------------------------------------------------------------------
// Monikers and the running object table: there are none here.  Register
// and revoke answer MK_E_UNAVAILABLE (*cookie 0), the change note does
// nothing; the temporary file moniker and the OLE 1 link moniker are none;
// the first component of a composite is none and a file moniker's name
// length is 0.
HRESULT OleStdRegisterAsRunning(IUnknown* object, IUnknown* moniker, DWORD* cookie);
HRESULT OleStdRevokeAsRunning(DWORD* cookie);
void OleStdNoteObjectChangeTime(DWORD cookie, const char* fileName);
IUnknown* OleStdCreateTempFileMoniker(const char* prefix, UINT* counter);
IUnknown* OleStdCreateOle1LinkMoniker(const char* progId, const char* item);
IUnknown* OleStdGetFirstMoniker(IUnknown* moniker);
ULONG OleStdGetLenFilePrefixOfMoniker(IUnknown* moniker);
// The text an OLE 1 link moniker is made from: "@" ProgID "!" item, into
// task memory (null for a null ProgID).
char* OleStdOle1LinkName(const char* progId, const char* item);
// Splits a display name into parts at "!", "/", ":" and "\": each part after
// the first starts with its delimiter.  Writes the start of up to maxParts
// parts into starts and answers how many parts there are.
int OleStdSplitDisplayName(const char* name, int* starts, int maxParts);

// ---------------------------------------------------------------------------
// FORMATETC matching.
// Target devices are equal when both are null, or both have the same size
// and bytes.
BOOL OleStdCompareTargetDevice(const DVTARGETDEVICE* a, const DVTARGETDEVICE* b);
// 0 when the two are the same (format, target device, aspect, medium);
// -1 when `b` asks for a subset of `a`'s aspects and media (the same format
// and target device); 1 otherwise.
int OleStdCompareFormatEtc(const FORMATETC* a, const FORMATETC* b);
// For each of the formats, whether the data object offers it
// (QueryGetData) in offered[i]; answers the index of the first offered, or
// -1.
int OleStdMarkOfferedFormats(IDataObject* data, const FORMATETC* formats, int count, BOOL* offered);

// ---------------------------------------------------------------------------
// Target devices.
// A device context / information context for the target device (the
// display when null), or null.
HDC OleStdCreateDC(const DVTARGETDEVICE* targetDevice);
HDC OleStdCreateIC(const DVTARGETDEVICE* targetDevice);
// A target device (task memory) from the global blocks of DEVNAMES and
// DEVMODEA (either may be null: empty names / no mode), or null.
DVTARGETDEVICE* OleStdCreateTargetDevice(HGLOBAL devNames, HGLOBAL devMode);
// A copy (task memory) and its release; both take null.
DVTARGETDEVICE* OleStdCopyTargetDevice(const DVTARGETDEVICE* source);
void OleStdFreeTargetDevice(DVTARGETDEVICE* targetDevice);

// ---------------------------------------------------------------------------
// Interface slots that are not implemented: the stub shows the system-modal
// error box "ERROR: INTERFACE METHOD NOT IMPLEMENTED!\r\n" and answers
// E_NOTIMPL.  The check answers TRUE when no slot of the table (count
// pointers) is empty or the stub.
typedef HRESULT (*OleStdMethod)();
HRESULT OleStdNullMethod();
BOOL OleStdCheckVtbl(const OleStdMethod* slots, int count);
