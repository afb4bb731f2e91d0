// The OleStd helpers over the in-process stand-in interfaces.  Whatever
// would need monikers, the running object table or storages in files
// answers failure without trying anything else.
#include "players/oleutil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/globalmem.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser.h"
#include "players/olepres.h"
#include "suite/runtime/tmpfile.h"

namespace {

// Null when no task allocator can be had; the helpers below turn that into a null block, a size of
// 0 or no action.
IMalloc* Task() {
  IMalloc* m = nullptr;
  return SUCCEEDED(CoGetMalloc(MEMCTX_TASK, &m)) ? m : nullptr;
}

template <class I>
I* Query(IUnknown* object, REFIID riid) {
  // The pointer already is an I, merely typed as IUnknown, so the way back goes through void to
  // keep the address unchanged. The caller owns one reference and must release it.
  return static_cast<I*>(static_cast<void*>(OleStdQueryInterface(object, riid)));
}

std::string Text(UINT id) {
  char buf[512];
  OleLoadText(id, buf, sizeof buf);
  return buf;
}

// A warning box of a resource text with the file's name in it.
void Warn(HWND owner, UINT id, const char* fileName) {
  char text[600];
  std::snprintf(text, sizeof text, Text(id).c_str(), fileName ? fileName : "");
  MessageBoxA(owner, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// The bytes a target device takes (its own size, at least its header).
size_t TargetDeviceBytes(const DVTARGETDEVICE* td) { return td ? std::max<size_t>(td->tdSize, 12) : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Task memory

void* OleStdMalloc(ULONG size) {
  // Blocks from here belong to the COM task allocator. They have to be freed with OleStdFree or
  // CoTaskMemFree, not with free or delete.
  IMalloc* m = Task();
  return m ? m->Alloc(size) : nullptr;
}

void* OleStdRealloc(void* block, ULONG size) {
  // The old block stays valid when this answers null for lack of memory, so callers must not
  // overwrite their only pointer with the result.
  IMalloc* m = Task();
  return m ? m->Realloc(block, size) : nullptr;
}

void OleStdFree(void* block) {
  if (IMalloc* m = Task()) m->Free(block);
}

ULONG OleStdGetSize(void* block) {
  IMalloc* m = Task();
  // Null has size 0 and is not passed to the allocator, which would answer (size_t)-1 for it.
  return block && m ? static_cast<ULONG>(m->GetSize(block)) : 0;
}

char* OleStdCopyString(const char* text) {
  // Null stays null, while an empty text gives a one-byte block with just the zero. The caller
  // frees the copy.
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(OleStdMalloc(static_cast<ULONG>(n)));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

char* OleStdLoadString(UINT id) {
  const std::string text = Text(id);
  // A missing text gives null and not an empty string, so a result that isn't null has at least
  // one character.
  return text.empty() ? nullptr : OleStdCopyString(text.c_str());
}

// ---------------------------------------------------------------------------
// Interfaces

IUnknown* OleStdQueryInterface(IUnknown* object, REFIID riid) {
  // The result is typed as IUnknown but points to the interface asked for, so it may be cast to
  // that one without another query. It carries a reference for the caller.
  void* p = nullptr;
  if (!object || FAILED(object->QueryInterface(riid, &p))) return nullptr;
  return static_cast<IUnknown*>(p);
}

BOOL OleStdIsOleLink(IUnknown* object) {
  // The query itself is the test; the reference it brings is dropped at once.
  IUnknown* link = OleStdQueryInterface(object, IID_IOleLink);
  if (!link) return FALSE;
  link->Release();
  return TRUE;
}

// ---------------------------------------------------------------------------
// Display aspect and icon

HRESULT OleStdSetIconInCache(IUnknown* object, HGLOBAL iconMetafilePict) {
  if (!iconMetafilePict) return E_INVALIDARG;
  IOleCache* cache = Query<IOleCache>(object, IID_IOleCache);
  if (!cache) return E_NOINTERFACE;
  FORMATETC f = OleFormatEtc(CF_METAFILEPICT, DVASPECT_ICON, TYMED_MFPICT);
  STGMEDIUM m{};
  m.tymed = TYMED_MFPICT;
  m.hMetaFilePict = iconMetafilePict;
  // FALSE leaves the metafile block with the caller, who still has to free it after this returns.
  const HRESULT hr = cache->SetData(&f, &m, FALSE);
  cache->Release();
  return hr;
}

HRESULT OleStdSwitchDisplayAspect(IUnknown* object, DWORD* currentAspect, DWORD newAspect, HGLOBAL iconMetafilePict,
                                  BOOL deleteOldAspect, BOOL setUpViewAdvise, IAdviseSink* sink, BOOL* mustUpdate) {
  if (mustUpdate) *mustUpdate = FALSE;
  if (!currentAspect) return E_INVALIDARG;
  IOleCache* cache = Query<IOleCache>(object, IID_IOleCache);
  if (!cache) return E_NOINTERFACE;
  const DWORD oldAspect = *currentAspect;
  // The icon path needs both the icon aspect and a metafile. The icon aspect without a metafile is
  // treated like another aspect and primed from the object.
  const bool icon = newAspect == DVASPECT_ICON && iconMetafilePict;
  // With ADVF_NODATA the cache doesn't ask the object for data, because the icon is supplied by
  // OleStdSetIconInCache below.
  const DWORD advf = icon ? ADVF_NODATA : ADVF_PRIMEFIRST;
  // Format 0 with TYMED_NULL names no particular format and leaves the choice of the presentation
  // to the object's cache.
  FORMATETC f = OleFormatEtc(0, newAspect, TYMED_NULL);
  DWORD connection = 0;
  // The new node is made before the old ones go. If this fails, the current aspect and the old
  // cache are unchanged.
  HRESULT hr = cache->Cache(&f, advf, &connection);
  if (FAILED(hr)) {
    cache->Release();
    return hr;
  }
  *currentAspect = newAspect;
  if (icon) OleStdSetIconInCache(object, iconMetafilePict);
  // A node primed on first use has no data until the object runs.
  else if (mustUpdate && hr != CACHE_S_SAMECACHE)
    *mustUpdate = TRUE;
  // The view is now watched for the new aspect. An object without IViewObject is no error here,
  // unlike in OleStdSetupAdvises.
  if (setUpViewAdvise && sink) {
    if (IViewObject* view = Query<IViewObject>(object, IID_IViewObject)) {
      view->SetAdvise(newAspect, 0, sink);
      view->Release();
    }
  }
  // Without the second test, switching to the aspect already in use would delete the node just set
  // up.
  if (deleteOldAspect && oldAspect != newAspect) {
    IEnumSTATDATA* nodes = nullptr;
    if (SUCCEEDED(cache->EnumCache(&nodes)) && nodes) {
      // The connections are collected first and dropped once the enumerator is released, so the
      // cache isn't changed while it is being walked.
      std::vector<DWORD> old;
      STATDATA d;
      while (nodes->Next(1, &d, nullptr) == S_OK)
        if (d.formatetc.dwAspect == oldAspect) old.push_back(d.dwConnection);
      if (nodes->Release() != 0) std::fprintf(stderr, "OleStdSwitchDisplayAspect: Cache enumerator NOT released\n");
      for (DWORD c : old) cache->Uncache(c);
    }
  }
  cache->Release();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Advises

HRESULT OleStdSetupAdvises(IUnknown* object, DWORD aspect, const char* containerName, const char* objectName,
                           IAdviseSink* sink, BOOL primeFirst) {
  if (!object) return E_INVALIDARG;
  HRESULT result = S_OK;
  // Keeps the first failure while the later steps still run, so a missing view doesn't prevent the
  // host names from being set. A missing interface counts as E_NOINTERFACE.
  auto note = [&](HRESULT hr) {
    if (SUCCEEDED(result) && FAILED(hr)) result = hr;
  };
  if (IViewObject* view = Query<IViewObject>(object, IID_IViewObject)) {
    note(view->SetAdvise(aspect, primeFirst ? ADVF_PRIMEFIRST : 0, sink));
    view->Release();
  } else {
    note(E_NOINTERFACE);
  }
  if (IOleObject* ole = Query<IOleObject>(object, IID_IOleObject)) {
    note(ole->SetHostNames(containerName, objectName));
    ole->Release();
  } else {
    note(E_NOINTERFACE);
  }
  // Tells the object it is embedded in a container, so that the container's reference alone
  // doesn't keep it running.
  note(OleSetContainedObject(object, TRUE));
  return result;
}

// ---------------------------------------------------------------------------
// Data

DWORD OleStdMediumOfFormat(CLIPFORMAT format) {
  // A METAFILEPICT travels in a global block but has a medium type of its own; formats not named
  // here are asked for as plain global memory.
  if (format == CF_BITMAP) return TYMED_GDI;
  if (format == CF_METAFILEPICT) return TYMED_MFPICT;
  return TYMED_HGLOBAL;
}

HGLOBAL OleStdGetData(IDataObject* data, CLIPFORMAT format, DVTARGETDEVICE* targetDevice, DWORD aspect,
                      STGMEDIUM* medium) {
  // Cleared first, so a failure leaves an empty medium that can be released without effect.
  if (medium) *medium = STGMEDIUM{};
  if (!data) return nullptr;
  FORMATETC f = OleFormatEtc(format, aspect, OleStdMediumOfFormat(format));
  f.ptd = targetDevice;
  STGMEDIUM m{};
  if (FAILED(data->GetData(&f, &m))) return nullptr;
  // The handle is a member of a union. For TYMED_MFPICT it is the METAFILEPICT block, so the same
  // check works for that medium too.
  HGLOBAL block = m.hGlobal;
  // Only global blocks can be checked and copied here.
  const bool readable = m.tymed != TYMED_GDI && block && GlobalSize(block) > 0 && GlobalLock(block);
  if (readable) GlobalUnlock(block);
  // Covers GDI handles, empty blocks and blocks that can't be locked: the medium is given back and
  // the answer is null.
  if (!readable) {
    ReleaseStgMedium(&m);
    return nullptr;
  }
  // A release object means the provider still owns the block and may free it on release, so a copy
  // is made first. The format is passed because copying a METAFILEPICT must copy the metafile
  // inside it as well.
  if (m.pUnkForRelease) {
    block = static_cast<HGLOBAL>(OleDuplicateData(block, format, GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE));
    ReleaseStgMedium(&m);
    if (!block) return nullptr;
  }
  // The medium and the return value name the same block, so it must be freed through one of them
  // and not both. The medium has no release object; the receiver is the owner.
  if (medium) {
    medium->tymed = f.tymed;
    medium->hGlobal = block;
  }
  return block;
}

// ---------------------------------------------------------------------------
// Storages and streams

IStorage* OleStdCreateStorageOnHGlobal() {
  ILockBytes* bytes = nullptr;
  // TRUE ties the memory to the byte array: it is freed with the last reference, which the storage
  // holds after the release below.
  if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes))) return nullptr;
  IStorage* storage = nullptr;
  if (FAILED(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage)))
    storage = nullptr;
  bytes->Release();  // the storage holds its own reference
  return storage;
}

IStorage* OleStdCreateTempStorage() {
  TmpId entry{};
  // The new temporary file belongs to the byte array, and the last argument has the entry freed
  // along with it. Once our reference is dropped, the storage keeps both alive.
  ILockBytes* bytes = MmioLockBytesOnTemp(&entry, TRUE, TRUE);
  if (!bytes) return nullptr;
  IStorage* storage = nullptr;
  if (FAILED(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage)))
    storage = nullptr;
  bytes->Release();
  return storage;
}

HRESULT OleStdGetOleObjectData(IPersistStorage* object, FORMATETC* format, STGMEDIUM* medium) {
  if (!object || !format || !medium) return E_INVALIDARG;
  // The medium types are bits, so a request may allow several. A storage is preferred when both it
  // and a stream are allowed.
  if (format->tymed & TYMED_ISTORAGE) {
    // A storage already in the medium is written in place and stays the caller's, even on failure.
    // Otherwise a new one on global memory is made, and it is released here if saving fails.
    IStorage* storage = medium->tymed == TYMED_ISTORAGE ? medium->pstg : nullptr;
    const bool made = storage == nullptr;
    if (made && !(storage = OleStdCreateStorageOnHGlobal())) return E_OUTOFMEMORY;
    HRESULT hr = object->Save(storage, FALSE);
    if (SUCCEEDED(hr)) hr = storage->Commit(STGC_DEFAULT);
    // Needed after a failed save as well: Save leaves the object unable to write to its storage
    // until SaveCompleted ends that state.
    object->SaveCompleted(nullptr);
    if (FAILED(hr)) {
      if (made) storage->Release();
      return hr;
    }
    medium->tymed = TYMED_ISTORAGE;
    medium->pstg = storage;
    // With no release object the receiver of the medium releases the new storage itself. For a
    // storage the caller brought, the field is left as it was.
    if (made) medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  if (format->tymed & TYMED_ISTREAM) {
    ILockBytes* bytes = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes))) return E_OUTOFMEMORY;
    IStorage* storage = nullptr;
    HRESULT hr = StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
    if (SUCCEEDED(hr)) hr = object->Save(storage, FALSE);
    if (SUCCEEDED(hr)) hr = storage->Commit(STGC_DEFAULT);
    object->SaveCompleted(nullptr);
    HGLOBAL block = nullptr;
    if (SUCCEEDED(hr)) hr = GetHGlobalFromILockBytes(bytes, &block);
    if (storage) storage->Release();
    bytes->Release();
    if (FAILED(hr)) return hr;
    // As with the storage, a stream in the medium is written at its current position and stays the
    // caller's; a new one is released here when the write fails.
    IStream* stream = medium->tymed == TYMED_ISTREAM ? medium->pstm : nullptr;
    const bool made = stream == nullptr;
    if (made && FAILED(hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
      GlobalFree(block);
      return hr;
    }
    const SIZE_T size = GlobalSize(block);
    const void* p = GlobalLock(block);
    hr = p || size == 0 ? stream->Write(p, static_cast<ULONG>(size), nullptr) : E_OUTOFMEMORY;
    if (p) GlobalUnlock(block);
    GlobalFree(block);
    if (FAILED(hr)) {
      if (made) stream->Release();
      return hr;
    }
    medium->tymed = TYMED_ISTREAM;
    medium->pstm = stream;
    if (made) medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  return DV_E_FORMATETC;
}

// There are no monikers to describe a link source with, so the outputs are left untouched.
HRESULT OleStdGetLinkSourceData(IUnknown*, CLSID*, FORMATETC*, STGMEDIUM*) { return MK_E_UNAVAILABLE; }

IStorage* OleStdCreateRootStorage(const char* fileName, DWORD, HWND owner) {
  // The failure is shown to the user here, so a caller that gets null needn't warn again. The mode
  // is not used.
  Warn(owner, 26227, fileName);
  return nullptr;
}

IStorage* OleStdOpenRootStorage(const char* fileName, DWORD, HWND owner) {
  Warn(owner, 26228, fileName);
  return nullptr;
}

IStorage* OleStdOpenOrCreateRootStorage(const char* fileName, DWORD mode, HWND owner) {
  // Not found: created; the creation fails the same way here.
  return OleStdCreateRootStorage(fileName, mode, owner);
}

IStorage* OleStdCreateChildStorage(IStorage* parent, const char* name) {
  IStorage* s = nullptr;
  // STGM_CREATE replaces an element of the same name. Structured storage demands exclusive sharing
  // for elements inside a storage, so the flag is not optional.
  if (!parent || FAILED(parent->CreateStorage(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s)))
    return nullptr;
  return s;
}

IStorage* OleStdOpenChildStorage(IStorage* parent, const char* name, DWORD mode) {
  IStorage* s = nullptr;
  // The caller's mode should give just the access; exclusive sharing is added here, as nested
  // storages require it.
  if (!parent || FAILED(parent->OpenStorage(name, nullptr, mode | STGM_SHARE_EXCLUSIVE, nullptr, 0, &s))) return nullptr;
  return s;
}

IStream* OleStdCreateStream(IStorage* storage, const char* name) {
  IStream* s = nullptr;
  // An existing stream of this name is replaced and its content lost; OleStdOpenStream keeps it.
  if (!storage || FAILED(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s)))
    return nullptr;
  return s;
}

IStream* OleStdOpenStream(IStorage* storage, const char* name) {
  IStream* s = nullptr;
  // Opens for reading and writing, so the parent storage has to grant write access too. A missing
  // stream gives null and is not created.
  if (!storage || FAILED(storage->OpenStream(name, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s))) return nullptr;
  return s;
}

BOOL OleStdCommitStorage(IStorage* storage, HWND owner) {
  if (!storage) return FALSE;
  HRESULT hr = storage->Commit(STGC_DEFAULT);
  // The box holds the call until the user closes it, which gives time to make room before the one
  // retry. A second failure is returned without another box.
  if (hr == STG_E_MEDIUMFULL) {
    MessageBoxA(owner, Text(26229).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    hr = storage->Commit(STGC_DEFAULT);
  }
  return SUCCEEDED(hr) ? TRUE : FALSE;
}

// The elements are left in place; callers must not count on an empty storage afterwards.
HRESULT OleStdDestroyAllElements(IStorage* storage) { return storage ? E_NOTIMPL : E_INVALIDARG; }

// ---------------------------------------------------------------------------
// Storage class

HRESULT OleStdDoConvert(IStorage* storage, REFCLSID newClass) {
  if (!storage) return E_INVALIDARG;
  // The old class, format and user type are read before anything is written, because the rollback
  // below needs them. A failure while reading returns with the storage untouched.
  CLSID oldClass = CLSID_NULL;
  HRESULT hr = ReadClassStg(storage, &oldClass);
  if (FAILED(hr)) return hr;
  CLIPFORMAT format = 0;
  char* oldType = nullptr;
  hr = ReadFmtUserTypeStg(storage, &format, &oldType);
  if (FAILED(hr)) return hr;
  char clsidText[40];
  StringFromGUID2(newClass, clsidText, sizeof clsidText);
  char newType[256] = {};
  // The registry's user type of the new class; the old one when it names
  // none (OleRegGetUserType falls back to a generic text itself).
  if (!OleRegGetUserType(clsidText, newType, sizeof newType) || !newType[0])
    std::snprintf(newType, sizeof newType, "%s", oldType ? oldType : "");
  // The format is kept and just the class and user type change. The convert mark comes last; it
  // tells the new class's server to convert the data when it loads the storage.
  hr = WriteClassStg(storage, newClass);
  if (SUCCEEDED(hr)) hr = WriteFmtUserTypeStg(storage, format, newType);
  if (SUCCEEDED(hr)) hr = SetConvertStg(storage, TRUE);
  if (FAILED(hr)) {
    // Back to what the storage said before.
    WriteClassStg(storage, oldClass);
    WriteFmtUserTypeStg(storage, format, oldType);
  }
  // Freed after the rollback, which still uses it. It may be null, which CoTaskMemFree accepts.
  CoTaskMemFree(oldType);
  return hr;
}

HRESULT OleStdGetFormatAndUserType(IStorage* storage, REFCLSID exclude, CLIPFORMAT* format, char** userType) {
  if (format) *format = 0;
  if (userType) *userType = nullptr;
  if (!storage) return E_INVALIDARG;
  CLSID clsid = CLSID_NULL;
  // A storage without a class is refused, and so is one of the excluded class, before its format
  // or user type is looked at.
  if (FAILED(ReadClassStg(storage, &clsid)) || clsid == CLSID_NULL || clsid == exclude) return E_FAIL;
  CLIPFORMAT f = 0;
  char* type = nullptr;
  // The storage's own record wins if it has a user type that isn't empty. That string is handed to
  // the caller, who frees it, or is freed here when it isn't wanted.
  if (SUCCEEDED(ReadFmtUserTypeStg(storage, &f, &type)) && type && type[0]) {
    if (format) *format = f;
    if (userType)
      *userType = type;
    else
      CoTaskMemFree(type);
    return S_OK;
  }
  CoTaskMemFree(type);
  char clsidText[40];
  StringFromGUID2(clsid, clsidText, sizeof clsidText);
  char name[256] = {};
  // The registry is the second source and needs a default file format as well as a name. Since
  // OleRegGetUserType falls back to a generic text, a missing format is what normally ends this
  // with E_FAIL.
  const UINT registered = OleRegGetDefaultFileFormat(clsidText);
  if (!registered || !OleRegGetUserType(clsidText, name, sizeof name) || !name[0]) return E_FAIL;
  if (format) *format = static_cast<CLIPFORMAT>(registered);
  if (userType) *userType = OleStdCopyString(name);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Metafile from the view

HGLOBAL OleStdGetMetafilePictFromOleObject(IUnknown* object, DWORD aspect, const SIZE* extent,
                                           DVTARGETDEVICE* targetDevice) {
  // IViewObject2 is needed because the plain IViewObject has no GetExtent. It is required even
  // when the caller supplies the size.
  IViewObject2* view = Query<IViewObject2>(object, IID_IViewObject2);
  if (!view) return nullptr;
  SIZE size{0, 0};
  if (extent)
    size = *extent;
  else if (FAILED(view->GetExtent(aspect, -1, targetDevice, &size)))
    size = SIZE{0, 0};
  HGLOBAL result = nullptr;
  // A given or measured size that is zero or negative on either axis, like a failed measurement,
  // gives null without drawing.
  if (size.cx > 0 && size.cy > 0) {
    if (HDC dc = CreateMetaFileA(nullptr)) {
      SetWindowOrgEx(dc, 0, 0, nullptr);
      // The window extent equals the bounds passed to Draw, so one logical unit is one unit of the
      // object's size. For 2540 by 1270 HIMETRIC the picture fills 0,0 to 2540,1270 and can be
      // scaled later.
      SetWindowExtEx(dc, size.cx, size.cy, nullptr);
      const RECTL bounds{0, 0, size.cx, size.cy};
      const HRESULT hr = view->Draw(aspect, -1, nullptr, targetDevice, nullptr, dc, &bounds, nullptr, nullptr, 0);
      // Closed even when drawing failed, because closing is what ends the recording and yields a
      // handle that can be deleted.
      HMETAFILE mf = CloseMetaFile(dc);
      if (SUCCEEDED(hr) && mf) {
        result = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
        if (auto* pict = result ? static_cast<METAFILEPICT*>(GlobalLock(result)) : nullptr) {
          *pict = METAFILEPICT{MM_ANISOTROPIC, size.cx, size.cy, mf};
          GlobalUnlock(result);
          // The METAFILEPICT owns the metafile from here; clearing the variable keeps the cleanup
          // below from deleting it. The caller must delete the metafile before freeing the block,
          // since freeing the block alone would leak it.
          mf = nullptr;
        } else if (result) {
          GlobalFree(result);
          result = nullptr;
        }
      }
      if (mf) DeleteMetaFile(mf);
    }
  }
  view->Release();
  return result;
}

// ---------------------------------------------------------------------------
// Monikers and the running object table: none here.

HRESULT OleStdRegisterAsRunning(IUnknown*, IUnknown*, DWORD* cookie) {
  // The cookie is set to 0, so a caller that ignores the result doesn't keep a stale registration
  // number.
  if (cookie) *cookie = 0;
  return MK_E_UNAVAILABLE;
}

HRESULT OleStdRevokeAsRunning(DWORD* cookie) {
  if (cookie) *cookie = 0;
  return MK_E_UNAVAILABLE;
}

void OleStdNoteObjectChangeTime(DWORD, const char*) {}

IUnknown* OleStdCreateTempFileMoniker(const char*, UINT*) { return nullptr; }
IUnknown* OleStdCreateOle1LinkMoniker(const char*, const char*) { return nullptr; }
IUnknown* OleStdGetFirstMoniker(IUnknown*) { return nullptr; }
ULONG OleStdGetLenFilePrefixOfMoniker(IUnknown*) { return 0; }

char* OleStdOle1LinkName(const char* progId, const char* item) {
  if (!progId) return nullptr;
  // Gives "@ProgID!item". A missing item leaves the exclamation mark at the end, as in "@ProgID!".
  const std::string name = std::string("@") + progId + "!" + (item ? item : "");
  return OleStdCopyString(name.c_str());
}

// Each separator starts a new part and belongs to it. For "C:\a!b" the starts are 0, 1, 2 and 4,
// and the answer is 4.
int OleStdSplitDisplayName(const char* name, int* starts, int maxParts) {
  if (!name || !*name) return 0;
  int parts = 0;
  for (int i = 0; name[i]; ++i) {
    const char c = name[i];
    if (i == 0 || c == '!' || c == '/' || c == ':' || c == '\\') {
      // Parts beyond maxParts are still counted. A first call with null starts therefore tells how
      // large the array must be, and a result above maxParts means it was too small.
      if (starts && parts < maxParts) starts[parts] = i;
      ++parts;
    }
  }
  return parts;
}

// ---------------------------------------------------------------------------
// FORMATETC matching

BOOL OleStdCompareTargetDevice(const DVTARGETDEVICE* a, const DVTARGETDEVICE* b) {
  // Also makes two null devices equal; null against a real device is unequal.
  if (a == b) return TRUE;
  if (!a || !b) return FALSE;
  // The sizes are compared first, so the byte count taken from a holds for b as well. The
  // comparison is byte by byte: the same names stored at other offsets count as different.
  return a->tdSize == b->tdSize && std::memcmp(a, b, TargetDeviceBytes(a)) == 0 ? TRUE : FALSE;
}

// 0 means equal, -1 that b asks for a part of what a covers, 1 no match. The lindex is not
// compared.
int OleStdCompareFormatEtc(const FORMATETC* a, const FORMATETC* b) {
  if (!a || !b) return 1;
  if (a->cfFormat != b->cfFormat || !OleStdCompareTargetDevice(a->ptd, b->ptd)) return 1;
  if (a->dwAspect == b->dwAspect && a->tymed == b->tymed) return 0;
  // Tests that b has no bit a lacks and isn't empty. If a allows media 1 and 32 and b just 1, with
  // equal aspects, the answer is -1; with the two swapped it is 1.
  const bool aspects = (b->dwAspect & ~a->dwAspect) == 0 && b->dwAspect;
  const bool media = (b->tymed & ~a->tymed) == 0 && b->tymed;
  return aspects && media ? -1 : 1;
}

// The answer is the lowest offered index, so the order of the array is the caller's preference; -1
// means none. The loop goes on after the first hit because the marks are wanted for the whole
// array.
int OleStdMarkOfferedFormats(IDataObject* data, const FORMATETC* formats, int count, BOOL* offered) {
  int first = -1;
  for (int i = 0; i < count; ++i) {
    // QueryGetData takes a pointer to a non-const FORMATETC, so it gets a copy and the caller's
    // array stays unchanged.
    FORMATETC f = formats[i];
    const bool has = data && data->QueryGetData(&f) == S_OK;
    if (offered) offered[i] = has ? TRUE : FALSE;
    if (has && first < 0) first = i;
  }
  return first;
}

// ---------------------------------------------------------------------------
// Target devices

namespace {

// The driver, device and port names and the mode of a target device.
HDC TargetDeviceDc(const DVTARGETDEVICE* td, bool information) {
  // No target device means the screen. The caller has to delete the context with DeleteDC in
  // either case.
  if (!td) return information ? CreateICA("DISPLAY", nullptr, nullptr, nullptr) : CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  const size_t size = TargetDeviceBytes(td);
  const auto* base = reinterpret_cast<const char*>(td);
  // Offsets count from the start of the structure. Offset 0 means no name; a name that starts
  // outside the block, or has no terminating zero inside it, is treated the same way, so the
  // driver call can't read past the end.
  auto name = [&](WORD at) -> const char* {
    if (!at || at >= size || !std::memchr(base + at, 0, size - at)) return nullptr;
    return base + at;
  };
  // The mode is used only if a whole DEVMODEA lies within the block; otherwise null lets the
  // driver take its defaults.
  const DEVMODEA* mode = td->tdExtDevmodeOffset && td->tdExtDevmodeOffset + sizeof(DEVMODEA) <= size
                             ? reinterpret_cast<const DEVMODEA*>(base + td->tdExtDevmodeOffset)
                             : nullptr;
  const char* driver = name(td->tdDriverNameOffset);
  const char* device = name(td->tdDeviceNameOffset);
  const char* port = name(td->tdPortNameOffset);
  return information ? CreateICA(driver, device, port, mode) : CreateDCA(driver, device, port, mode);
}

}  // namespace

HDC OleStdCreateDC(const DVTARGETDEVICE* targetDevice) { return TargetDeviceDc(targetDevice, false); }
HDC OleStdCreateIC(const DVTARGETDEVICE* targetDevice) { return TargetDeviceDc(targetDevice, true); }

DVTARGETDEVICE* OleStdCreateTargetDevice(HGLOBAL devNames, HGLOBAL devMode) {
  std::string driver, device, port;
  if (devNames) {
    const SIZE_T size = GlobalSize(devNames);
    const auto* p = static_cast<const char*>(GlobalLock(devNames));
    if (!p) return nullptr;
    // Copies up to the zero or the end of the block, whichever comes first. Offset 0 gives an
    // empty name.
    auto name = [&](WORD at) {
      std::string s;
      for (SIZE_T i = at; at && i < size && p[i]; ++i) s += p[i];
      return s;
    };
    // Without a full DEVNAMES the offsets can't be read, so the three names stay empty and the
    // call goes on.
    if (size >= sizeof(DEVNAMES)) {
      DEVNAMES names;
      std::memcpy(&names, p, sizeof names);
      driver = name(names.wDriverOffset);
      device = name(names.wDeviceOffset);
      port = name(names.wOutputOffset);
    }
    GlobalUnlock(devNames);
  }
  std::vector<uint8_t> mode;
  if (devMode) {
    const SIZE_T size = GlobalSize(devMode);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(devMode));
    if (!p) return nullptr;
    if (size >= sizeof(DEVMODEA)) {
      DEVMODEA m;
      std::memcpy(&m, p, sizeof m);
      // The driver's private data follows the public part, so both are counted but limited to the
      // block. With dmSize 156 and 100 extra bytes, a 300-byte block gives 256. The result is
      // raised to a full DEVMODEA, which the size test above has shown to be present.
      const size_t bytes = std::min<size_t>(size, size_t(m.dmSize ? m.dmSize : sizeof m) + m.dmDriverExtra);
      mode.assign(p, p + std::max(bytes, sizeof(DEVMODEA)));
    }
    GlobalUnlock(devMode);
  }
  // Header, the three names and the mode, each name with its zero.
  const size_t header = 12;
  // For the names "a", "bc" and "" without a mode: 12 + 1 + 2 + 0 + 3 = 18, with the names at 12,
  // 14 and 17.
  const size_t total = header + driver.size() + device.size() + port.size() + 3 + mode.size();
  // The offsets are 16 bits wide, so a larger block could not be addressed.
  if (total > 0xFFFF) return nullptr;
  auto* td = static_cast<DVTARGETDEVICE*>(OleStdMalloc(static_cast<ULONG>(total)));
  if (!td) return nullptr;
  auto* base = reinterpret_cast<char*>(td);
  std::memset(base, 0, total);
  size_t at = header;
  auto put = [&](const std::string& s, WORD* offset) {
    *offset = static_cast<WORD>(at);
    // The zero is copied along. An empty name therefore still gets an offset and reads back as an
    // empty string, not as a missing one.
    std::memcpy(base + at, s.c_str(), s.size() + 1);
    at += s.size() + 1;
  };
  td->tdSize = static_cast<DWORD>(total);
  put(driver, &td->tdDriverNameOffset);
  put(device, &td->tdDeviceNameOffset);
  put(port, &td->tdPortNameOffset);
  // Must follow the three names, as the position has now moved past them. 0 says there is no mode.
  td->tdExtDevmodeOffset = mode.empty() ? 0 : static_cast<WORD>(at);
  if (!mode.empty()) std::memcpy(base + at, mode.data(), mode.size());
  return td;
}

DVTARGETDEVICE* OleStdCopyTargetDevice(const DVTARGETDEVICE* source) {
  if (!source) return nullptr;
  // At least the 12 header bytes are read, so the source must have them even if its tdSize is
  // smaller. The offsets are relative, so a plain byte copy stays valid.
  const size_t size = TargetDeviceBytes(source);
  auto* copy = static_cast<DVTARGETDEVICE*>(OleStdMalloc(static_cast<ULONG>(size)));
  if (copy) std::memcpy(copy, source, size);
  return copy;
}

void OleStdFreeTargetDevice(DVTARGETDEVICE* targetDevice) { OleStdFree(targetDevice); }

// ---------------------------------------------------------------------------
// Interface slots that are not implemented

HRESULT OleStdNullMethod() {
  // Stands in slots of an interface table that have no implementation. The box makes an unexpected
  // call visible, and the caller still gets a proper error.
  MessageBoxA(nullptr, "ERROR: INTERFACE METHOD NOT IMPLEMENTED!\r\n", nullptr, MB_SYSTEMMODAL | MB_ICONHAND | MB_OK);
  return E_NOTIMPL;
}

BOOL OleStdCheckVtbl(const OleStdMethod* slots, int count) {
  // A table passes if no slot is null or still holds OleStdNullMethod, which is recognised by its
  // address. A count of 0 passes, provided the table pointer isn't null.
  if (!slots) return FALSE;
  for (int i = 0; i < count; ++i)
    if (!slots[i] || slots[i] == &OleStdNullMethod) return FALSE;
  return TRUE;
}
