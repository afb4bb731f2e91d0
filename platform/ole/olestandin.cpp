// Stand-in objects (an embedded object over a map of presentation formats,
// and a plain data object), media, the storage class helpers, and the
// creation and activation calls that answer failure.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/globalmem.h"
#include "platform/ole/ole2.h"
#include "platform/ole/olepriv.h"
#include "platform/user/clipboard.h"

using namespace ole;

namespace {

// The classes that CoCreateInstance and OleCreate agree to make. The list sits inside a function
// so that it exists at the first call, even one made during static initialisation. It has no lock.
std::vector<CLSID>& StandInClasses() {
  static std::vector<CLSID> classes;
  return classes;
}

bool IsStandInClass(REFCLSID clsid) {
  for (const CLSID& c : StandInClasses())
    if (c == clsid) return true;
  return false;
}

// A cache node: its format, its data (owned) and its connection number.
struct Node {
  FORMATETC format{};
  STGMEDIUM medium{};
  bool hasData = false;
  DWORD connection = 0;
  DWORD advf = 0;
};

// A snapshot of cache nodes handed out one after the other.
class NodeEnumerator final : public IEnumSTATDATA {
 public:
  // The items are plain values: EnumCache takes them from nodes whose ptd is null and leaves the
  // sink null, so Next and Clone can copy them without any question of ownership.
  explicit NodeEnumerator(std::vector<STATDATA> items) : items_(std::move(items)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IEnumSTATDATA) return E_NOINTERFACE;
    *object = static_cast<IEnumSTATDATA*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT Next(ULONG count, STATDATA* items, ULONG* fetched) override {
    // The count may be left out when at most one item is asked for, where the return value already
    // tells whether it came.
    if (!items || (count > 1 && !fetched)) return E_INVALIDARG;
    ULONG n = 0;
    for (; n < count && at_ < items_.size(); ++n) items[n] = items_[at_++];
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // With 3 items and position 2, Skip(2) moves to 3 and returns S_FALSE, since one item was
    // left.
    const size_t left = items_.size() - at_;
    at_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumSTATDATA** copy) override {
    if (!copy) return E_POINTER;
    NodeEnumerator* e = new NodeEnumerator(items_);
    e->at_ = at_;
    *copy = e;
    return S_OK;
  }

 private:
  ~NodeEnumerator() = default;
  std::atomic<ULONG> refs_{1};
  std::vector<STATDATA> items_;
  size_t at_ = 0;
};

void FreeMedium(STGMEDIUM* m) {
  ReleaseStgMedium(m);
  *m = STGMEDIUM{};
}

// One object behind several interfaces, with a single reference count, list of nodes and kept
// storage. Data comes in through SetData or InitCache and goes out through GetData, while Cache
// and Uncache manage the entries. With dataOnly_ set, QueryInterface gives out just IUnknown and
// IDataObject. The public fields are the state that the OleStandIn functions set and read.
class StandIn final : public IOleObject, public IDataObject, public IOleCache2, public IViewObject2, public IPersistStorage {
 public:
  StandIn(REFCLSID clsid, IStorage* storage, bool dataOnly) : clsid_(clsid), storage_(storage), dataOnly_(dataOnly) {
    if (storage_) storage_->AddRef();
  }

  // IUnknown (one for all interfaces).
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The object has an IUnknown part in each base, so IUnknown is answered through one fixed
    // base: COM callers compare this pointer to tell whether two interfaces belong to one object.
    // The casts matter, because each base lies at its own address and a void pointer cannot be
    // adjusted later.
    if (riid == IID_IUnknown || riid == IID_IDataObject) *object = static_cast<IDataObject*>(this);
    if (!dataOnly_) {
      if (riid == IID_IOleObject) *object = static_cast<IOleObject*>(this);
      if (riid == IID_IOleCache || riid == IID_IOleCache2) *object = static_cast<IOleCache2*>(this);
      if (riid == IID_IViewObject || riid == IID_IViewObject2) *object = static_cast<IViewObject2*>(this);
      if (riid == IID_IPersist || riid == IID_IPersistStorage) *object = static_cast<IPersistStorage*>(this);
    }
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // IOleObject.
  HRESULT SetClientSite(IOleClientSite*) override { return S_OK; }
  HRESULT GetClientSite(IOleClientSite** site) override {
    if (site) *site = nullptr;
    return S_OK;
  }
  HRESULT SetHostNames(const char* container, const char* object) override {
    CopyName(host_.container, container);
    CopyName(host_.object, object);
    return S_OK;
  }
  HRESULT Close(DWORD) override { return S_OK; }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject** data) override {
    if (data) *data = nullptr;
    return E_NOTIMPL;
  }
  // There is no server that could be started, so every verb is refused.
  HRESULT DoVerb(LONG, void*, IOleClientSite*, LONG, HWND, const RECT*) override { return OLE_E_CANT_BINDTOSOURCE; }
  HRESULT EnumVerbs(IEnumOLEVERB** verbs) override {
    if (verbs) *verbs = nullptr;
    // Tells the caller to take the verbs from the registry; GetUserType and GetMiscStatus answer
    // the same way.
    return OLE_S_USEREG;
  }
  HRESULT Update() override { return S_OK; }
  // The flag starts as true, is set from outside by OleStandInSetUpToDate and becomes true again
  // in UpdateCache.
  HRESULT IsUpToDate() override { return upToDate_ ? S_OK : S_FALSE; }
  HRESULT GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
  }
  HRESULT GetUserType(DWORD, char** userType) override {
    if (userType) *userType = nullptr;
    return OLE_S_USEREG;
  }
  HRESULT SetExtent(DWORD aspect, SIZE* size) override {
    if (aspect != DVASPECT_CONTENT || !size) return E_INVALIDARG;
    extent_ = *size;
    hasExtent_ = true;
    return S_OK;
  }
  HRESULT GetExtent(DWORD aspect, SIZE* size) override {
    if (!size) return E_POINTER;
    // There is no size until SetExtent or OleStandInSetExtent supplies one, and a zero size could
    // be taken for a real one, so this is an error.
    if (aspect != DVASPECT_CONTENT || !hasExtent_) return OLE_E_BLANK;
    *size = extent_;
    return S_OK;
  }
  HRESULT Advise(IAdviseSink*, DWORD* connection) override {
    if (connection) *connection = 0;
    return E_NOTIMPL;
  }
  HRESULT Unadvise(DWORD) override { return OLE_E_NOCONNECTION; }
  HRESULT EnumAdvise(IEnumSTATDATA** advises) override {
    if (advises) *advises = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    if (status) *status = 0;
    return OLE_S_USEREG;
  }
  HRESULT SetColorScheme(void*) override { return E_NOTIMPL; }

  // IDataObject.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    *medium = STGMEDIUM{};
    // Needs a node that holds data in a medium the caller accepts. The handle given out is the
    // node's own, not a copy, so the caller must end with ReleaseStgMedium and not free the
    // handle.
    Node* n = Find(format, true);
    if (!n) return DV_E_FORMATETC;
    *medium = n->medium;
    // The data stays the object's: releasing the medium releases the object.
    medium->pUnkForRelease = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    Node* n = Find(format, true);
    if (!n) return DV_E_FORMATETC;
    // The caller brings its own storage, and the content is copied into it. No other medium is
    // supported here.
    if (medium->tymed == TYMED_ISTORAGE && n->medium.tymed == TYMED_ISTORAGE && medium->pstg)
      return n->medium.pstg->CopyTo(0, nullptr, nullptr, medium->pstg);
    return DV_E_TYMED;
  }
  HRESULT QueryGetData(FORMATETC* format) override { return format && Find(format, true) ? S_OK : DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
    if (!format || !medium) return E_INVALIDARG;
    // An entry is found by format and aspect alone, so new data replaces the old even when it
    // comes in another medium.
    Node* n = Find(format, false);
    if (!n) {
      nodes_.push_back(Node{});
      n = &nodes_.back();
      n->format = *format;
      n->format.ptd = nullptr;
      n->connection = ++lastConnection_;
    }
    // With release set, the medium passes to this object as it is, pUnkForRelease included.
    // Otherwise the caller keeps it and the node gets its own hold: handles are duplicated, and
    // storages and streams are shared through one more reference.
    STGMEDIUM copy = *medium;
    if (!release) {
      copy.pUnkForRelease = nullptr;
      switch (medium->tymed) {
        case TYMED_HGLOBAL:
        case TYMED_MFPICT:
        case TYMED_ENHMF:
          copy.hGlobal = static_cast<HGLOBAL>(OleDuplicateData(medium->hGlobal, format->cfFormat, 0));
          if (!copy.hGlobal) return E_OUTOFMEMORY;
          break;
        case TYMED_ISTORAGE:
        case TYMED_ISTREAM:
          if (copy.pstg) copy.pstg->AddRef();
          break;
        default: return DV_E_TYMED;
      }
    }
    // The old data goes after the new is ready. A failed copy thus leaves it in place, and the
    // caller's medium may carry this node's own handle, obtained from GetData, which must still
    // exist while it is duplicated.
    if (n->hasData) FreeMedium(&n->medium);
    n->medium = copy;
    // An entry may have been cached for several media. It is narrowed to the one it now holds,
    // because Find tests this field against the caller's mask.
    n->format.tymed = medium->tymed;
    n->hasData = true;
    return S_OK;
  }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override {
    if (formats) *formats = nullptr;
    return E_NOTIMPL;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override {
    if (connection) *connection = 0;
    return E_NOTIMPL;
  }
  HRESULT DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
  HRESULT EnumDAdvise(IEnumSTATDATA** advises) override {
    if (advises) *advises = nullptr;
    return E_NOTIMPL;
  }

  // IOleCache2.
  HRESULT Cache(FORMATETC* format, DWORD advf, DWORD* connection) override {
    if (!format || !connection) return E_INVALIDARG;
    // Asking again for the same format and aspect returns the existing connection and leaves its
    // flags unchanged.
    if (Node* n = Find(format, false)) {
      *connection = n->connection;
      return CACHE_S_SAMECACHE;
    }
    nodes_.push_back(Node{});
    Node& n = nodes_.back();
    n.format = *format;
    n.format.ptd = nullptr;
    n.advf = advf;
    // The counter goes up before use, so the first connection is 1. Uncache does not turn it back,
    // so a removed entry's number is not given to the next one.
    n.connection = *connection = ++lastConnection_;
    return S_OK;
  }
  HRESULT Uncache(DWORD connection) override {
    for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
      if (it->connection != connection) continue;
      if (it->hasData) FreeMedium(&it->medium);
      nodes_.erase(it);
      return S_OK;
    }
    return OLE_E_NOCONNECTION;
  }
  HRESULT EnumCache(IEnumSTATDATA** nodes) override {
    if (!nodes) return E_POINTER;
    std::vector<STATDATA> items;
    for (const Node& n : nodes_) items.push_back(STATDATA{n.format, n.advf, nullptr, n.connection});
    *nodes = new NodeEnumerator(std::move(items));
    return S_OK;
  }
  HRESULT InitCache(IDataObject* data) override {
    if (!data) return E_INVALIDARG;
    bool any = false;
    for (size_t i = 0; i < nodes_.size(); ++i) {
      FORMATETC f = nodes_[i].format;
      // An entry that names no medium is requested in any of these three handle kinds; SetData
      // then records which one came.
      f.tymed = f.tymed ? f.tymed : TYMED_HGLOBAL | TYMED_MFPICT | TYMED_ENHMF;
      STGMEDIUM m{};
      if (FAILED(data->GetData(&f, &m))) continue;
      // With FALSE the node keeps its own copy, so the source's medium can be released right
      // after, whether or not the copy succeeded.
      HRESULT hr = SetData(&f, &m, FALSE);
      ReleaseStgMedium(&m);
      any = any || SUCCEEDED(hr);
    }
    // One filled entry is enough for success. An empty cache succeeds too, as there was nothing to
    // fill.
    return any || nodes_.empty() ? S_OK : CACHE_E_NOCACHE_UPDATED;
  }
  HRESULT UpdateCache(IDataObject*, DWORD, void*) override {
    // No data is fetched: the call is counted for OleStandInUpdateCount, and the object is marked
    // up to date.
    ++updates_;
    upToDate_ = true;
    return S_OK;
  }
  HRESULT DiscardCache(DWORD) override { return S_OK; }

  // IViewObject2.
  HRESULT Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, const RECTL*, const RECTL*, BOOL (*)(ULONG_PTR),
               ULONG_PTR) override {
    return OLE_E_BLANK;
  }
  HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, void** colours) override {
    if (colours) *colours = nullptr;
    return S_FALSE;
  }
  HRESULT Freeze(DWORD, LONG, void*, DWORD* freeze) override {
    if (freeze) *freeze = 0;
    return E_NOTIMPL;
  }
  HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
  // The sink is remembered, not called: nothing here changes the view.
  HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) override {
    host_.adviseAspects = aspects;
    host_.adviseFlags = advf;
    host_.adviseSink = sink;
    return S_OK;
  }
  HRESULT GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) override {
    if (aspects) *aspects = host_.adviseAspects;
    if (advf) *advf = host_.adviseFlags;
    if (sink) *sink = host_.adviseSink;
    return S_OK;
  }
  HRESULT GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZE* size) override {
    // The cast selects the IOleObject overload, so both interfaces report the same size.
    return static_cast<IOleObject*>(this)->GetExtent(aspect, size);
  }

  // IPersistStorage.
  HRESULT GetClassID(CLSID* clsid) override { return GetUserClassID(clsid); }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT InitNew(IStorage* storage) override { return Keep(storage); }
  HRESULT Load(IStorage* storage) override { return Keep(storage); }
  HRESULT Save(IStorage* storage, BOOL) override {
    if (!storage) return E_INVALIDARG;
    if (!storage_) return E_FAIL;
    // The kept storage already has the content. Copying it onto itself would replace its elements
    // while they are being read.
    if (storage == storage_) return S_OK;
    return storage_->CopyTo(0, nullptr, nullptr, storage);
  }
  HRESULT SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT HandsOffStorage() override { return S_OK; }

  bool upToDate_ = true;
  int updates_ = 0;
  SIZE extent_{0, 0};
  bool hasExtent_ = false;
  OleStandInHost host_{};

 private:
  // Private, so the object ends through Release. It frees the media its nodes own and gives back
  // the storage.
  ~StandIn() {
    for (Node& n : nodes_)
      if (n.hasData) FreeMedium(&n.medium);
    if (storage_) storage_->Release();
  }
  static void CopyName(char* to, const char* from) {
    // strncpy adds no terminator when the text fills the limit, hence the zero after it. The limit
    // is the size of host_.container, so the field passed in must be at least that large. A null
    // name becomes empty text.
    std::strncpy(to, from ? from : "", sizeof host_.container - 1);
    to[sizeof host_.container - 1] = 0;
  }
  HRESULT Keep(IStorage* storage) {
    // The new reference is taken first: if the same storage is passed again, releasing first could
    // destroy it. A null storage just drops the kept one.
    if (storage) storage->AddRef();
    if (storage_) storage_->Release();
    storage_ = storage;
    return S_OK;
  }
  // Matches format and aspect. withData also asks for a filled node whose medium is in the
  // caller's mask; without it, a waiting entry is found too. The pointer is good until nodes_ next
  // gains or loses an entry.
  Node* Find(const FORMATETC* f, bool withData) {
    for (Node& n : nodes_) {
      if (n.format.cfFormat != f->cfFormat || n.format.dwAspect != f->dwAspect) continue;
      if (withData && (!n.hasData || !(n.format.tymed & f->tymed))) continue;
      return &n;
    }
    return nullptr;
  }

  std::atomic<ULONG> refs_{1};
  CLSID clsid_;
  IStorage* storage_;
  bool dataOnly_;
  std::vector<Node> nodes_;
  DWORD lastConnection_ = 0;
};

// Data-only objects refuse IOleObject, hence the second try through IDataObject; dynamic_cast
// gives null for another implementation. The reference from QueryInterface is given back before
// returning, so the result is borrowed and the caller's own reference must keep the object alive.
StandIn* AsStandIn(IUnknown* object) {
  if (!object) return nullptr;
  IOleObject* o = nullptr;
  if (FAILED(object->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&o)))) {
    IDataObject* d = nullptr;
    if (FAILED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&d)))) return nullptr;
    StandIn* s = dynamic_cast<StandIn*>(d);
    d->Release();
    return s;
  }
  StandIn* s = dynamic_cast<StandIn*>(o);
  o->Release();
  return s;
}

}  // namespace

void OleRegisterStandInClass(REFCLSID clsid) {
  if (!IsStandInClass(clsid)) StandInClasses().push_back(clsid);
}
void OleResetStandInClassesForTests() { StandInClasses().clear(); }

// The object comes with one reference for the caller and takes its own on the storage, which may
// be null.
HRESULT OleCreateStandInObject(REFCLSID clsid, IStorage* storage, IOleObject** object) {
  if (!object) return E_POINTER;
  *object = new StandIn(clsid, storage, false);
  return S_OK;
}

HRESULT OleCreateDataObject(IDataObject** data) {
  if (!data) return E_POINTER;
  *data = new StandIn(CLSID_NULL, nullptr, true);
  return S_OK;
}

void OleStandInSetUpToDate(IUnknown* object, BOOL upToDate) {
  if (StandIn* s = AsStandIn(object)) s->upToDate_ = upToDate != 0;
}
int OleStandInUpdateCount(IUnknown* object) {
  StandIn* s = AsStandIn(object);
  return s ? s->updates_ : -1;
}
void OleStandInSetExtent(IUnknown* object, const SIZE* size) {
  StandIn* s = AsStandIn(object);
  if (!s) return;
  // A null size makes the extent blank again, so that GetExtent fails until a new one is set.
  s->hasExtent_ = size != nullptr;
  if (size) s->extent_ = *size;
}

BOOL OleStandInGetHost(IUnknown* object, OleStandInHost* host) {
  StandIn* s = AsStandIn(object);
  if (!s || !host) return FALSE;
  *host = s->host_;
  return TRUE;
}

HRESULT OleSetContainedObject(IUnknown* object, BOOL contained) {
  if (!object) return E_INVALIDARG;
  // The flag can be read back through OleStandInGetHost. Other objects are left alone, and the
  // call still succeeds for them.
  if (StandIn* s = AsStandIn(object)) s->host_.contained = contained ? TRUE : FALSE;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Media.

void ReleaseStgMedium(STGMEDIUM* m) {
  if (!m) return;
  // A medium with an owner is released through that owner, and its handle must not be freed here.
  // Either way the medium is cleared at the end, so a second release of it does nothing.
  if (m->pUnkForRelease) {
    m->pUnkForRelease->Release();
  } else {
    switch (m->tymed) {
      case TYMED_HGLOBAL:
        if (m->hGlobal) GlobalFree(m->hGlobal);
        break;
      case TYMED_MFPICT:
        if (m->hMetaFilePict) {
          // The block holds just a handle to the metafile. That handle has to be read and deleted
          // while the block still exists; freeing the block alone would leave the metafile behind.
          if (METAFILEPICT* p = static_cast<METAFILEPICT*>(GlobalLock(m->hMetaFilePict))) {
            if (p->hMF) DeleteMetaFile(p->hMF);
            GlobalUnlock(m->hMetaFilePict);
          }
          GlobalFree(m->hMetaFilePict);
        }
        break;
      case TYMED_ENHMF:
        if (m->hEnhMetaFile) DeleteEnhMetaFile(m->hEnhMetaFile);
        break;
      case TYMED_ISTREAM:
        if (m->pstm) m->pstm->Release();
        break;
      case TYMED_ISTORAGE:
        if (m->pstg) m->pstg->Release();
        break;
      case TYMED_GDI:
        if (m->hBitmap) DeleteObject(m->hBitmap);
        break;
      default: break;
    }
  }
  *m = STGMEDIUM{};
}

namespace {
// A metafile of the byte kind copied through its bytes.
HMETAFILE CopyMetaFileBytes(HMETAFILE source) {
  // The first call passes no buffer and returns the size; the second must deliver exactly that
  // many bytes.
  UINT size = GetMetaFileBitsEx(source, 0, nullptr);
  if (size == 0) return nullptr;
  std::vector<BYTE> bytes(size);
  if (GetMetaFileBitsEx(source, size, bytes.data()) != size) return nullptr;
  return SetMetaFileBitsEx(size, bytes.data());
}
HMETAFILE (*g_copyMetaFile)(HMETAFILE) = &CopyMetaFileBytes;
}  // namespace

// A null argument puts the byte copier back, so the pointer stays usable.
void OleSetMetaFileCopier(HMETAFILE (*copy)(HMETAFILE)) { g_copyMetaFile = copy ? copy : &CopyMetaFileBytes; }

HANDLE OleDuplicateData(HANDLE source, CLIPFORMAT format, UINT flags) {
  if (!source) return nullptr;
  // An enhanced metafile handle is not a global block, so it must not reach BlockBytes.
  if (format == CF_ENHMETAFILE) return CopyEnhMetaFileA(static_cast<HENHMETAFILE>(source), nullptr);
  HGLOBAL h = static_cast<HGLOBAL>(source);
  Bytes b = BlockBytes(h);
  if (b.empty()) return nullptr;
  if (format == CF_METAFILEPICT) {
    if (b.size() < sizeof(METAFILEPICT) || !g_copyMetaFile) return nullptr;
    METAFILEPICT pict;
    std::memcpy(&pict, b.data(), sizeof pict);
    // The metafile inside is copied as well. With a plain copy of the bytes both blocks would name
    // one metafile, and releasing both would delete it twice.
    pict.hMF = pict.hMF ? g_copyMetaFile(pict.hMF) : nullptr;
    if (!pict.hMF) return nullptr;
    HGLOBAL copy = NewBlock(reinterpret_cast<const uint8_t*>(&pict), sizeof pict, flags);
    // Without a block nothing would own the copied metafile.
    if (!copy) DeleteMetaFile(pict.hMF);
    return copy;
  }
  return NewBlock(b.data(), b.size(), flags);
}

// ---------------------------------------------------------------------------
// Storage class and format.

HRESULT ReadClassStg(IStorage* storage, CLSID* clsid) {
  if (!storage || !clsid) return E_INVALIDARG;
  STATSTG st{};
  HRESULT hr = storage->Stat(&st, STATFLAG_NONAME);
  *clsid = SUCCEEDED(hr) ? st.clsid : CLSID_NULL;
  return hr;
}

HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid) {
  if (!storage) return E_INVALIDARG;
  return storage->SetClass(clsid);
}

namespace {
// The leading control character sets the name apart from ordinary element names. It has to stay
// below the 32 characters at which MemStorage refuses a name.
const char kFormatStream[] = "\001KFormat";
}

HRESULT WriteFmtUserTypeStg(IStorage* storage, CLIPFORMAT format, const char* userType) {
  if (!storage) return E_INVALIDARG;
  IStream* s = nullptr;
  HRESULT hr = storage->CreateStream(kFormatStream, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
  if (FAILED(hr)) return hr;
  std::string name;
  // Registered formats start at 0xC000, and their numbers can differ from one session to the next,
  // so the name is stored as well and ReadFmtUserTypeStg registers it again. Predefined formats
  // get an empty name.
  if (format >= 0xC000) {
    char buf[256];
    int n = GetClipboardFormatNameA(format, buf, sizeof buf);
    name.assign(buf, size_t(n > 0 ? n : 0));
  }
  std::string type = userType ? userType : "";
  // The layout is the format with its low byte first, then name and type with a zero after each.
  // Format 1 with the type "Note" gives 01 00, 00, the four letters and 00, which is 8 bytes.
  Bytes out;
  out.push_back(uint8_t(format));
  out.push_back(uint8_t(format >> 8));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  out.insert(out.end(), type.begin(), type.end());
  out.push_back(0);
  hr = s->Write(out.data(), ULONG(out.size()), nullptr);
  s->Release();
  return hr;
}

HRESULT ReadFmtUserTypeStg(IStorage* storage, CLIPFORMAT* format, char** userType) {
  if (format) *format = 0;
  if (userType) *userType = nullptr;
  if (!storage) return E_INVALIDARG;
  IStream* s = nullptr;
  HRESULT hr = storage->OpenStream(kFormatStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (FAILED(hr)) return hr;
  char buf[600];
  ULONG got = 0;
  // Two bytes of the buffer are held back for zeros. The first ends the name at buf[got] at the
  // latest, and the second keeps the type's start inside the buffer. A failed read leaves got at
  // 0, which the length test catches.
  s->Read(buf, sizeof buf - 2, &got);
  s->Release();
  buf[got] = buf[got + 1] = 0;
  // Two bytes of format and two terminators are the least that the writer produces.
  if (got < 4) return STG_E_INVALIDHEADER;
  CLIPFORMAT f = CLIPFORMAT(uint8_t(buf[0]) | uint8_t(buf[1]) << 8);
  const char* name = buf + 2;
  const char* type = name + std::strlen(name) + 1;
  // A name without its terminator runs to the end of the data, leaving no type: with 10 bytes
  // read, the type would begin at 11, so it is taken as empty.
  if (size_t(type - buf) > got) type = "";
  // Replaces the stored number with the one the name has in this session.
  if (*name) f = CLIPFORMAT(RegisterClipboardFormatA(name));
  if (format) *format = f;
  if (userType) {
    size_t n = std::strlen(type) + 1;
    *userType = static_cast<char*>(CoTaskMemAlloc(n));
    if (*userType) std::memcpy(*userType, type, n);
  }
  return S_OK;
}

// The convert bit: one byte in a stream of the storage's own.
const char kConvertStream[] = "\001KConvert";

HRESULT SetConvertStg(IStorage* storage, BOOL convert) {
  if (!storage) return E_INVALIDARG;
  IStream* s = nullptr;
  HRESULT hr = storage->CreateStream(kConvertStream, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
  if (FAILED(hr)) return hr;
  // Clearing the mark stores a 0 and keeps the stream; GetConvertStg treats that like a missing
  // stream.
  const uint8_t bit = convert ? 1 : 0;
  hr = s->Write(&bit, 1, nullptr);
  s->Release();
  return hr;
}

HRESULT GetConvertStg(IStorage* storage) {
  if (!storage) return E_INVALIDARG;
  IStream* s = nullptr;
  // A storage without the stream was not marked, so this is an answer of "no" and not an error.
  if (FAILED(storage->OpenStream(kConvertStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) return S_FALSE;
  uint8_t bit = 0;
  ULONG got = 0;
  s->Read(&bit, 1, &got);
  s->Release();
  return got == 1 && bit ? S_OK : S_FALSE;
}

// ---------------------------------------------------------------------------
// Creation and activation: only stand-ins; nothing starts another program.

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown*, DWORD context, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // A class must have been registered with OleRegisterStandInClass, and the caller must accept an
  // in-process object, as nothing else can be made.
  if (!IsStandInClass(clsid) || !(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  IOleObject* o = nullptr;
  OleCreateStandInObject(clsid, nullptr, &o);
  // QueryInterface takes a reference of its own, so the one from creation is dropped in either
  // case. If the interface was refused, that drop destroys the object.
  HRESULT hr = o->QueryInterface(riid, object);
  o->Release();
  return hr;
}

HRESULT OleRun(IUnknown* object) { return AsStandIn(object) ? S_OK : OLE_E_NOTRUNNING; }

HRESULT OleCreate(REFCLSID clsid, REFIID riid, DWORD render, FORMATETC* format, IOleClientSite*, IStorage* storage,
                  void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsStandInClass(clsid)) return REGDB_E_CLASSNOTREG;
  IOleObject* o = nullptr;
  OleCreateStandInObject(clsid, storage, &o);
  // Marks the storage with the class, so that ReadClassStg can later tell what it belongs to.
  if (storage) WriteClassStg(storage, clsid);
  // Prepares a cache entry without data, which InitCache or SetData can fill later. The result is
  // not checked: the object is returned even without the entry.
  if (render == OLERENDER_FORMAT && format) {
    IOleCache* cache = nullptr;
    if (SUCCEEDED(o->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache)))) {
      DWORD connection = 0;
      cache->Cache(format, 0, &connection);
      cache->Release();
    }
  }
  HRESULT hr = o->QueryInterface(riid, object);
  o->Release();
  return hr;
}

// Making an object from another program's data or file needs that
// program's server: refused.
HRESULT OleCreateFromData(IDataObject*, REFIID, DWORD, FORMATETC*, IOleClientSite*, IStorage*, void** object) {
  // The output is cleared even on failure, so a caller that releases what it got does not use a
  // stray pointer. The other refusing calls below do the same.
  if (object) *object = nullptr;
  return E_FAIL;
}
HRESULT OleCreateFromFile(REFCLSID, const char*, REFIID, DWORD, FORMATETC*, IOleClientSite*, IStorage*,
                          void** object) {
  if (object) *object = nullptr;
  return E_FAIL;
}
HRESULT OleCreateLinkToFile(const char*, REFIID, DWORD, FORMATETC*, IOleClientSite*, IStorage*, void** object) {
  if (object) *object = nullptr;
  return E_FAIL;
}
HRESULT CreateFileMoniker(const char*, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return MK_E_UNAVAILABLE;
}
HRESULT GetRunningObjectTable(DWORD, void** table) {
  if (table) *table = nullptr;
  return MK_E_UNAVAILABLE;
}
