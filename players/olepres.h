// The suite's drawings and embedded objects: clipboard formats, drawing an
// object's presentation into a device, measuring it, keeping an object's
// cached presentations in step with its interchange data, mmio access to
// structured storage (the "HOLE" I/O procedure), structured storage over
// mmio files (MmioLockBytes) and the class registrations it needs.
//
// Objects are the in-process stand-ins of platform/ole: nothing here starts
// another program (OleLoadFileObject answers none; see docs/platform-ole.md).
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/mmio/mmio.h"
#include "platform/ole/ole2.h"
#include "suite/runtime/tmpfile.h"

class UdxDeviceHandle;

// The process-wide format numbers, 0 until registered.
struct OleFormats {
  UINT textMetafile;      // "HalvoMetafile"
  UINT bmx32;             // "Halvo 32-bit Presentation Exchange Data"
  UINT bmx16;             // "Halvo Presentation Exchange Data"
  UINT embedSource;       // "Embed Source"
  UINT embeddedObject;    // "Embedded Object"
  UINT fileName;          // "FileName"
  UINT linkSource;        // "Link Source"
  UINT objectDescriptor;  // "Object Descriptor"
  UINT ownerLink;         // "OwnerLink"
};
// Registers the nine formats the first time; the number registered by this
// call (9, then 0).
int OleRegisterClipboardFormats();
const OleFormats& OleGetFormats();
void OleResetFormatsForTests();

// A FORMATETC of the format, aspect and medium for lindex -1 and no target
// device.
FORMATETC OleFormatEtc(CLIPFORMAT format, DWORD aspect, DWORD tymed);

// Texts of the resource library (26112, 26131, 26182, 26192-26229); empty
// when the library or the text is missing.
void OleLoadText(UINT id, char* buffer, int size);
// The own class: its identifier from text 26219.
BOOL OleOwnClassId(CLSID* clsid);
BOOL OleIsOwnClass(const char* clsidString);
BOOL OleIsOwnStorage(IStorage* storage);

// The registry key of a file name's extension: from the last dot, or the
// whole name without one; ".PAT" in any case is ".PAT".
void OleKeyForExtension(const char* fileName, char* key, int size);
// Would start the server registered for the file's extension: there are
// none here, so it answers none whatever the registry says (no activation
// by extension).
HGLOBAL OleLoadFileObject(const char* fileName);

// The first presentation the data object delivers for the aspect: for the
// content aspect the 32-bit and 16-bit interchange data and the text
// metafile, then for every aspect CF_METAFILEPICT, CF_ENHMETAFILE and
// CF_DIB.  S_OK with the medium (release it) and its format, else
// DV_E_FORMATETC.
HRESULT OleGetPresentationData(IDataObject* data, DWORD aspect, STGMEDIUM* medium, CLIPFORMAT* format);

// Draws the object's presentation into the target rectangle of the device
// (design units, y up).  0 also when no presentation was available;
// E_OUTOFMEMORY when a text metafile cannot be opened, a METAFILEPICT is
// unusable or a metafile or bitmap playback fails.
HRESULT OleDrawObject(IUnknown* object, const RECT* target, UdxDeviceHandle* device, DWORD aspect);
HRESULT OleDrawObjectEx(IUnknown* object, const RECT* target, UdxDeviceHandle* device, DWORD aspect,
                        IStorage* storage);

// The object's size in HIMETRIC: its own answer, else the own storage's
// interchange data, else its presentation, else its view's answer.
HRESULT OleGetObjectExtent(IUnknown* object, SIZE* size, IStorage* storage);

// Converts the object's interchange data into another presentation (kind
// below 4 a Windows metafile, 4 a text metafile, 5 a 16-bit copy) and
// caches it.  1 when the object's data was reached, else 0.
int OleUpdatePresentations(IUnknown* object, int kind, BOOL wantNative, HGLOBAL* native, IStorage* storage);
int OleUpdatePresentationsEx(IUnknown* object, int kind, BOOL wantNative, HGLOBAL* native, IStorage* storage,
                             BOOL yDown);
// Stores 32-bit interchange data as the object's native data (the block is
// taken over in every case).
HRESULT OleStoreNativeData(IUnknown* object, HGLOBAL block);
HRESULT OleStoreNativeDataEx(IUnknown* object, HGLOBAL block, IStorage* storage);
// Replaces a cached text metafile by its interchange data.
HRESULT OleCacheFromTextMetafile(IUnknown* object);
// Sets up the object's cache for the presentation its class lists.
HRESULT OleInitObjectCache(IUnknown* object);
HRESULT OleInitObjectCacheEx(IUnknown* object, IDataObject* data);
// A new storage on global memory holding the object's embedding, or null.
IStorage* OleStorageFromDataObject(IDataObject* data);
// Removes a cache node: Cache answers the existing connection, Uncache
// drops it.
void OleRemoveCacheNode(IUnknown* object, CLIPFORMAT format, DWORD aspect, DWORD tymed);

// The "HOLE" I/O procedure over structured storage.
LRESULT HoleIoProc(LPSTR info, UINT message, LPARAM first, LPARAM second);
void HoleInstall();
void HoleRemove();
int HoleInstallCount();
// Opens (or with MMIO_CREATE creates) the storage's stream through the
// procedure; null on failure.
HMMIO HoleOpenStream(IStorage* storage, const char* name, DWORD flags);

// An ILockBytes over an mmio handle, from its current position.  The last
// Release leaves the handle at the end of what was written.
ILockBytes* MmioLockBytesCreate(HMMIO file);
// Over a new temporary file (newFile; the entry is handed back) or a given
// one, owning the file; with release the entry is freed with the object.
ILockBytes* MmioLockBytesOnTemp(TmpId* entry, BOOL newFile, BOOL release);
// The storage written at / read from the handle's current position.
int OleSaveToLockBytes(IStorage* storage, HMMIO file);
int OleLoadFromLockBytes(HMMIO file, IStorage* storage);

// Registry (HKEY_CLASSES_ROOT).
// 1 with the interchange format the class lists, 2 for the own class, 0.
int OleClassPresentationFormat(const char* clsidString, UINT* format);
// The user type of a class (text 26182 when missing); its length.
int OleRegGetUserType(const char* clsidString, char* buffer, int size);
int OleRegGetAuxUserType(const char* clsidString, int which, char* buffer, int size);
DWORD OleRegGetMiscStatus(const char* clsidString);
// The class's default file format: a number, or the registered name's
// number; 0 when none.
UINT OleRegGetDefaultFileFormat(const char* clsidString);
BOOL OleRegSetExtension(const char* extension, const char* progId);
// Makes the new class emulate the old one (CoTreatAsClass); when that
// fails, the old class's key is written with the user type as its value
// and the emulation is asked for once more.  The last CoTreatAsClass
// answer.
HRESULT OleRegTreatAs(REFCLSID oldClass, REFCLSID newClass, const char* userType);
// The registration of a server class: ProgID, class key, server path,
// verbs, insertable mark, icon, extension and the offered formats.
BOOL OleRegServer(const char* clsidString, const char* progId, const char* userType, const char* modulePath,
                  const char* extension, BOOL withOwnFormats);
// White space, an optional minus sign, hexadecimal after "0x", else decimal.
LONG OleParseInt(const char* text);
