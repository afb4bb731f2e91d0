// Streams, lock bytes and storages held in memory, task memory, class
// strings and media.
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/globalmem.h"
#include "platform/ole/ole2.h"
#include "platform/ole/olepriv.h"
#include "platform/registry/registry.h"
#include "platform/user/clipboard.h"

// Interface identifiers of this library (its own values).
#define KINRA_IID(name, n) const IID name = {0x6b1e0000u + (n), 0x4f21, 0x11d0, {0x9a, 0x3c, 0, 0, 0, 0, 0, (BYTE)(n)}}
// The number goes into both the first field and the last byte, so IID_IMalloc (15) starts with
// 0x6b1e000f and ends in 0x0f. The numbers must stay distinct: the QueryInterface methods choose
// by comparing whole identifiers, and two equal ones would hand out a pointer of the wrong type.
KINRA_IID(IID_IUnknown, 0);
KINRA_IID(IID_ISequentialStream, 1);
KINRA_IID(IID_IStream, 2);
KINRA_IID(IID_ILockBytes, 3);
KINRA_IID(IID_IStorage, 4);
KINRA_IID(IID_IDataObject, 5);
KINRA_IID(IID_IOleCache, 6);
KINRA_IID(IID_IOleCache2, 7);
KINRA_IID(IID_IOleObject, 8);
KINRA_IID(IID_IViewObject, 9);
KINRA_IID(IID_IViewObject2, 10);
KINRA_IID(IID_IPersist, 11);
KINRA_IID(IID_IPersistStorage, 12);
KINRA_IID(IID_IOleLink, 13);
KINRA_IID(IID_IEnumSTATDATA, 14);
KINRA_IID(IID_IMalloc, 15);
// Stands for "no class": CoTreatAsClass takes it as a request to drop an emulation, and
// ReadClassStg stores it when the storage cannot be queried.
const CLSID CLSID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace ole {

// Copies the bytes out, so the result does not depend on the block's lifetime or lock. The length
// is what GlobalSize reports, which may be more than was first asked for. A block that cannot be
// locked gives an empty result, just as a null one does.
Bytes BlockBytes(HGLOBAL block) {
  Bytes b;
  if (!block) return b;
  SIZE_T n = GlobalSize(block);
  const void* p = GlobalLock(block);
  if (p && n) b.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  if (p) GlobalUnlock(block);
  return b;
}

HGLOBAL NewBlock(const uint8_t* data, size_t size, UINT flags) {
  // An empty request still allocates one byte, because a movable allocation of size zero gives a
  // handle with no memory behind it. The size of the block therefore no longer says that the data
  // was empty.
  HGLOBAL h = GlobalAlloc(flags | GMEM_MOVEABLE, size ? size : 1);
  if (!h) return nullptr;
  if (size) {
    void* p = GlobalLock(h);
    if (!p) {
      // Nobody else has the handle yet, so it must be freed here before the failure is reported.
      GlobalFree(h);
      return nullptr;
    }
    std::memcpy(p, data, size);
    GlobalUnlock(h);
  }
  return h;
}

namespace {

// Reference counting for the objects below: an object starts with one reference, which belongs to
// its creator, and deletes itself when the last is given back. The destructor is virtual because
// Release deletes through this base. MemStorage overrides Release to save its tree first. The
// count is atomic, but the data behind the objects has no lock.
template <class I>
class MemRef : public I {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The new count is kept in a local because the member is gone after the delete.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~MemRef() = default;
  std::atomic<ULONG> refs_{1};
};

// The bytes of a stream, shared by the storage element and its open streams.
struct StreamData {
  Bytes bytes;
};

// A position over shared bytes. Clones and separately opened streams of one element see each
// other's writes at once, since they hold the same StreamData, but position and mode are their
// own. For a stream that belongs to a storage, changed_ marks the root dirty; for a free-standing
// one it is empty.
class MemStream : public MemRef<IStream> {
 public:
  MemStream(std::shared_ptr<StreamData> data, DWORD mode, std::function<void()> changed)
      : data_(std::move(data)), mode_(mode), changed_(std::move(changed)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStream || riid == IID_ISequentialStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    const Bytes& b = data_->bytes;
    // The position is tested first because Seek may leave it past the end, where the unsigned
    // subtraction would wrap to a huge count. With 10 bytes, position 8 and a request for 5, n is
    // 2; at position 12 it is 0. Both return S_OK, so callers must look at the count.
    uint64_t n = pos_ < b.size() ? std::min<uint64_t>(count, b.size() - pos_) : 0;
    if (n) std::memcpy(buffer, b.data() + pos_, size_t(n));
    pos_ += n;
    if (read) *read = ULONG(n);
    return S_OK;
  }
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    // A stream may grow to exactly 2^31 bytes. The check comes before the resize, so a refused
    // write leaves the bytes and the position as they were.
    if (pos_ + count > (uint64_t(1) << 31)) return STG_E_MEDIUMFULL;
    Bytes& b = data_->bytes;
    // Writing past the end fills the gap with zeros: with 4 bytes and position 10, writing 2 bytes
    // resizes to 12, and bytes 4 to 9 become 0.
    if (pos_ + count > b.size()) b.resize(size_t(pos_ + count));
    if (count) std::memcpy(b.data() + pos_, buffer, count);
    pos_ += count;
    if (written) *written = count;
    if (changed_) changed_();
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    // An unknown origin gives -1 and is refused below. The target may lie past the end but not
    // before the start: with 10 bytes, -3 from the end gives 7, while -11 is refused and the
    // position stays.
    int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(pos_)
                   : origin == STREAM_SEEK_END ? int64_t(data_->bytes.size()) : -1;
    if (base < 0) return STG_E_INVALIDFUNCTION;
    int64_t to = base + move.QuadPart;
    if (to < 0) return STG_E_INVALIDFUNCTION;
    pos_ = uint64_t(to);
    if (newPosition) newPosition->QuadPart = pos_;
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    if (size.QuadPart > (uint64_t(1) << 31)) return STG_E_MEDIUMFULL;
    // The position is left alone, so after shrinking it may lie past the end; reads then give
    // nothing, and the next write fills the gap.
    data_->bytes.resize(size_t(size.QuadPart));
    if (changed_) changed_();
    return S_OK;
  }
  // The bytes are copied out before the target is called, because the target may share this
  // StreamData and its Write can resize the vector and move the memory being read. This stream's
  // position advances even when that Write fails; the written count tells what arrived.
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (!target) return STG_E_INVALIDPOINTER;
    const Bytes& b = data_->bytes;
    uint64_t n = pos_ < b.size() ? std::min<uint64_t>(count.QuadPart, b.size() - pos_) : 0;
    Bytes copy(b.begin() + ptrdiff_t(pos_), b.begin() + ptrdiff_t(pos_ + n));
    pos_ += n;
    ULONG done = 0;
    HRESULT hr = n ? target->Write(copy.data(), ULONG(n), &done) : S_OK;
    if (read) read->QuadPart = n;
    if (written) written->QuadPart = done;
    return hr;
  }
  // Writes reach the shared bytes at once, so there is nothing to flush here. Saving to lock bytes
  // is done by the storage.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = data_->bytes.size();
    stat->grfMode = mode_;
    return S_OK;
  }
  HRESULT Clone(IStream** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    // The clone shares the bytes and the change callback, so its writes mark the storage dirty
    // too; from here on the two positions move separately.
    MemStream* s = new MemStream(data_, mode_, changed_);
    s->pos_ = pos_;
    *copy = s;
    return S_OK;
  }
  const Bytes& Data() const { return data_->bytes; }

 private:
  std::shared_ptr<StreamData> data_;
  DWORD mode_;
  std::function<void()> changed_;
  uint64_t pos_ = 0;
};

// A flat byte array addressed by offset, with no position of its own. A storage tree is saved into
// such an object by WriteRoot and read back by MemStorage::Open. The array is public so that
// CreateILockBytesOnHGlobal can fill it directly.
class MemLockBytes : public MemRef<ILockBytes> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ILockBytes) {
      *object = static_cast<ILockBytes*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override {
    uint64_t at = offset.QuadPart;
    uint64_t n = at < bytes.size() ? std::min<uint64_t>(count, bytes.size() - at) : 0;
    if (n) std::memcpy(buffer, bytes.data() + at, size_t(n));
    if (read) *read = ULONG(n);
    return S_OK;
  }
  HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) override {
    uint64_t end = offset.QuadPart + count;
    if (end > (uint64_t(1) << 31)) return STG_E_MEDIUMFULL;
    // A write can lengthen the array but does not cut it, so a shorter save would leave old bytes
    // at the end. WriteRoot calls SetSize afterwards for this reason.
    if (end > bytes.size()) bytes.resize(size_t(end));
    if (count) std::memcpy(bytes.data() + offset.QuadPart, buffer, count);
    if (written) *written = count;
    return S_OK;
  }
  HRESULT Flush() override { return S_OK; }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > (uint64_t(1) << 31)) return STG_E_MEDIUMFULL;
    bytes.resize(size_t(size.QuadPart));
    return S_OK;
  }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = bytes.size();
    return S_OK;
  }
  Bytes bytes;
};

// ---------------------------------------------------------------------------
// Storages.

struct NoCase {
  // Element names that differ in letter case alone are one key, so "Contents" and "CONTENTS" name
  // the same element.
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// One element of the tree. A storage uses the children, class and state bits and has no stream; a
// stream element has storage set to false and must have a non-null stream, because SaveNode and
// NewStream use it unchecked. Open objects hold shared pointers, so what they use outlives its
// removal from the tree.
struct StgNode {
  bool storage = true;
  std::shared_ptr<StreamData> stream;  // streams
  std::map<std::string, std::shared_ptr<StgNode>, NoCase> children;
  CLSID clsid{};
  DWORD stateBits = 0;
};

// State shared by the storages opened from one root and by the callbacks of their streams. A
// change sets dirty, and the tree is saved as a whole. lockBytes becomes null when the root
// storage goes; after that, Commit on a remaining substorage does nothing and returns S_OK.
struct StgRoot {
  ILockBytes* lockBytes = nullptr;  // held
  std::shared_ptr<StgNode> node;    // the root of the tree
  bool dirty = false;
};

const char kMagic[4] = {'K', 'S', 'T', 'G'};

// Lowest byte first, whatever the machine's order: 0x01020304 becomes 04 03 02 01. Reader::U32
// puts the bytes together the same way.
void PutU32(Bytes* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// Writes the class (16 bytes), state bits and child count, 24 bytes together, then the children. A
// child is a kind byte (1 storage, 2 stream), a name length, the name, and a nested node or a
// length with the stream's bytes. A stream "A" of 3 bytes adds 1 + 4 + 1 + 4 + 3 = 13. LoadNode
// reads exactly this order, so the two must change together.
void SaveNode(const StgNode& n, Bytes* out) {
  PutU32(out, n.clsid.Data1);
  out->push_back(uint8_t(n.clsid.Data2));
  out->push_back(uint8_t(n.clsid.Data2 >> 8));
  out->push_back(uint8_t(n.clsid.Data3));
  out->push_back(uint8_t(n.clsid.Data3 >> 8));
  out->insert(out->end(), n.clsid.Data4, n.clsid.Data4 + 8);
  PutU32(out, n.stateBits);
  PutU32(out, uint32_t(n.children.size()));
  for (const auto& [name, child] : n.children) {
    out->push_back(child->storage ? 1 : 2);
    PutU32(out, uint32_t(name.size()));
    out->insert(out->end(), name.begin(), name.end());
    if (child->storage) {
      SaveNode(*child, out);
    } else {
      PutU32(out, uint32_t(child->stream->bytes.size()));
      out->insert(out->end(), child->stream->bytes.begin(), child->stream->bytes.end());
    }
  }
}

// A cursor over saved bytes. Both methods check what remains before moving, so the cursor does not
// pass the end, and a failed call clears ok and leaves it in place. U32 returns 0 on failure,
// which is also a valid value, so callers must test ok. Pointers from Take point into b and last
// as long as it does.
struct Reader {
  const Bytes& b;
  size_t at = 0;
  bool ok = true;
  uint32_t U32() {
    if (b.size() - at < 4 || at > b.size()) {
      ok = false;
      return 0;
    }
    uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    at += 4;
    return v;
  }
  bool Take(size_t n, const uint8_t** p) {
    if (at > b.size() || b.size() - at < n) return ok = false;
    *p = b.data() + at;
    at += n;
    return true;
  }
};

bool LoadNode(Reader* r, StgNode* n, int depth) {
  // The root has depth 0. The limit keeps damaged data from recursing until the stack runs out.
  if (depth > 64) return false;
  // No test of ok is needed here: if fewer than 4 bytes remain, the Take of 12 that follows fails
  // too.
  n->clsid.Data1 = r->U32();
  const uint8_t* p = nullptr;
  if (!r->Take(12, &p)) return false;
  n->clsid.Data2 = WORD(p[0] | p[1] << 8);
  n->clsid.Data3 = WORD(p[2] | p[3] << 8);
  std::memcpy(n->clsid.Data4, p + 4, 8);
  n->stateBits = r->U32();
  uint32_t count = r->U32();
  for (uint32_t i = 0; r->ok && i < count; ++i) {
    const uint8_t* kind = nullptr;
    if (!r->Take(1, &kind)) return false;
    uint32_t len = r->U32();
    const uint8_t* name = nullptr;
    if (!r->ok || len > 1024 || !r->Take(len, &name)) return false;
    auto child = std::make_shared<StgNode>();
    if (*kind == 1) {
      if (!LoadNode(r, child.get(), depth + 1)) return false;
    } else if (*kind == 2) {
      child->storage = false;
      child->stream = std::make_shared<StreamData>();
      uint32_t size = r->U32();
      const uint8_t* data = nullptr;
      if (!r->ok || !r->Take(size, &data)) return false;
      child->stream->bytes.assign(data, data + size);
    } else {
      return false;
    }
    // A child is linked in once it has been read completely. If two names are equal but for case,
    // the later child replaces the earlier.
    n->children[std::string(reinterpret_cast<const char*>(name), len)] = child;
  }
  // State bits or a child count cut off by the end read as 0, so the loop is skipped and ok is
  // what reports the failure.
  return r->ok;
}

// A view of one StgNode with its own access mode. Edits go straight into the shared tree and mark
// the root dirty. They reach the lock bytes when Commit is called on a storage of the tree, or
// when the root storage is released while dirty; either way the whole tree is written.
class MemStorage : public MemRef<IStorage> {
 public:
  MemStorage(std::shared_ptr<StgNode> node, std::shared_ptr<StgRoot> root, DWORD mode, bool isRoot)
      : node_(std::move(node)), root_(std::move(root)), mode_(mode), isRoot_(isRoot) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStorage) {
      *object = static_cast<IStorage*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateStream(const char* name, DWORD mode, DWORD, DWORD, IStream** stream) override {
    if (!stream) return STG_E_INVALIDPOINTER;
    *stream = nullptr;
    // The name is checked before the lookup, because find builds a std::string from it and a null
    // pointer must not get that far.
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    auto it = node_->children.find(name);
    if (it != node_->children.end() && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    auto child = std::make_shared<StgNode>();
    child->storage = false;
    child->stream = std::make_shared<StreamData>();
    // With STGM_CREATE an existing element of either kind is replaced by a fresh node, not
    // emptied. A stream still open on the old one keeps its bytes through its shared pointer, but
    // they are no longer part of the tree.
    node_->children[name] = child;
    Changed();
    *stream = NewStream(child, mode);
    return S_OK;
  }
  HRESULT OpenStream(const char* name, void*, DWORD mode, DWORD, IStream** stream) override {
    if (!stream) return STG_E_INVALIDPOINTER;
    *stream = nullptr;
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    auto it = node_->children.find(name);
    // A substorage of this name counts as not found, since it has no stream to open.
    if (it == node_->children.end() || it->second->storage) return STG_E_FILENOTFOUND;
    if ((mode & 3) != STGM_READ && (mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    *stream = NewStream(it->second, mode);
    return S_OK;
  }
  HRESULT CreateStorage(const char* name, DWORD mode, DWORD, DWORD, IStorage** storage) override {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    if (node_->children.count(name) && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    auto child = std::make_shared<StgNode>();
    node_->children[name] = child;
    Changed();
    *storage = new MemStorage(child, root_, mode, false);
    return S_OK;
  }
  HRESULT OpenStorage(const char* name, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) override {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    auto it = node_->children.find(name);
    if (it == node_->children.end() || !it->second->storage) return STG_E_FILENOTFOUND;
    *storage = new MemStorage(it->second, root_, mode, false);
    return S_OK;
  }
  // Merges into the target: elements of the same name are replaced and others stay. The first
  // failure ends the copy, and what was copied before it remains in the target.
  HRESULT CopyTo(DWORD, const IID*, SNB, IStorage* target) override {
    if (!target) return STG_E_INVALIDPOINTER;
    target->SetClass(node_->clsid);
    for (const auto& [name, child] : node_->children) {
      if (child->storage) {
        IStorage* sub = nullptr;
        HRESULT hr = target->CreateStorage(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub);
        if (FAILED(hr)) return hr;
        // A temporary view on the stack, enough to run CopyTo on the subtree. It is not handed
        // out, so its count is not used; as it is no root, its end saves nothing.
        MemStorage src(child, root_, STGM_READ, false);
        hr = src.CopyTo(0, nullptr, nullptr, sub);
        sub->Release();
        if (FAILED(hr)) return hr;
      } else {
        IStream* s = nullptr;
        HRESULT hr = target->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
        if (FAILED(hr)) return hr;
        ULONG done = 0;
        const Bytes& b = child->stream->bytes;
        hr = b.empty() ? S_OK : s->Write(b.data(), ULONG(b.size()), &done);
        s->Release();
        if (FAILED(hr)) return hr;
      }
    }
    return S_OK;
  }
  HRESULT MoveElementTo(const char*, IStorage*, const char*, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Commit(DWORD) override {
    if (!root_->lockBytes) return S_OK;
    return WriteRoot();
  }
  HRESULT Revert() override { return S_OK; }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) override {
    if (elements) *elements = nullptr;
    return E_NOTIMPL;
  }
  HRESULT DestroyElement(const char* name) override {
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    if (!node_->children.erase(name)) return STG_E_FILENOTFOUND;
    Changed();
    return S_OK;
  }
  HRESULT RenameElement(const char* oldName, const char* newName) override {
    if (!ValidName(oldName) || !ValidName(newName)) return STG_E_INVALIDNAME;
    auto it = node_->children.find(oldName);
    if (it == node_->children.end()) return STG_E_FILENOTFOUND;
    if (node_->children.count(newName)) return STG_E_FILEALREADYEXISTS;
    // The node is held before the erase, which destroys the map entry. The element moves with its
    // content, and open streams stay attached to it.
    auto n = it->second;
    node_->children.erase(it);
    node_->children[newName] = n;
    Changed();
    return S_OK;
  }
  HRESULT SetElementTimes(const char*, const OLE_FILETIME*, const OLE_FILETIME*, const OLE_FILETIME*) override {
    return S_OK;
  }
  HRESULT SetClass(REFCLSID clsid) override {
    node_->clsid = clsid;
    Changed();
    return S_OK;
  }
  HRESULT SetStateBits(DWORD bits, DWORD mask) override {
    // Bits outside the mask keep their value: with state 3, bits 5 and mask 4 the result is (3 &
    // ~4) | (5 & 4) = 7.
    node_->stateBits = (node_->stateBits & ~mask) | (bits & mask);
    Changed();
    return S_OK;
  }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STORAGE;
    stat->grfMode = mode_;
    stat->clsid = node_->clsid;
    stat->grfStateBits = node_->stateBits;
    return S_OK;
  }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) {
      // Changes are saved before the lock bytes are let go. The pointer is cleared in the shared
      // root because substorages may outlive this object and would otherwise write through a
      // reference that has been given back.
      if (isRoot_ && root_->lockBytes) {
        if (root_->dirty) WriteRoot();
        root_->lockBytes->Release();
        root_->lockBytes = nullptr;
      }
      delete this;
    }
    return n;
  }
  static HRESULT Open(ILockBytes* lockBytes, DWORD mode, IStorage** storage) {
    // The header: the magic and the length of what follows, so that a
    // storage can be read from lock bytes that go on beyond it.
    uint8_t head[8];
    ULONG got = 0;
    ULARGE_INTEGER zero{0};
    // Lock bytes with no content count as a storage that is not there, while 1 to 7 bytes count as
    // a damaged header.
    if (FAILED(lockBytes->ReadAt(zero, head, sizeof head, &got)) && got == 0) return STG_E_FILENOTFOUND;
    if (got == 0) return STG_E_FILENOTFOUND;
    if (got < sizeof head || std::memcmp(head, kMagic, 4) != 0) return STG_E_INVALIDHEADER;
    uint32_t length = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
    if (length > 0x7FFFFFF0u) return STG_E_INVALIDHEADER;
    Bytes b(length);
    ULARGE_INTEGER at{sizeof head};
    got = 0;
    if (length && (FAILED(lockBytes->ReadAt(at, b.data(), length, &got)) || got != length)) return STG_E_READFAULT;
    Reader r{b, 0};
    auto node = std::make_shared<StgNode>();
    // The tree has to use up exactly the stated length: leftover bytes are refused just as missing
    // ones are.
    if (!LoadNode(&r, node.get(), 0) || r.at != b.size()) return STG_E_INVALIDHEADER;
    auto root = std::make_shared<StgRoot>();
    root->lockBytes = lockBytes;
    root->node = node;
    // The reference is taken once parsing has succeeded, so the error returns above have nothing
    // to give back. The last Release of the root storage returns it.
    lockBytes->AddRef();
    *storage = new MemStorage(node, root, mode, true);
    return S_OK;
  }

  std::shared_ptr<StgNode> node_;
  std::shared_ptr<StgRoot> root_;
  DWORD mode_;
  bool isRoot_;

 private:
  static bool ValidName(const char* name) { return name && *name && std::strlen(name) < 32; }
  IStream* NewStream(const std::shared_ptr<StgNode>& child, DWORD mode) {
    // Copied to a local so that the callback holds the root itself. Naming root_ in the lambda
    // would capture the storage's address, and a stream can outlive the storage that opened it.
    std::shared_ptr<StgRoot> root = root_;
    return new MemStream(child->stream, mode, [root]() { root->dirty = true; });
  }
  void Changed() { root_->dirty = true; }
  // Builds the whole image in memory before touching the lock bytes, which the caller must have
  // checked for null. The length is written as 0 and filled in at the end: an empty root takes 24
  // bytes, so the field holds 24 and the image has 32. A failed write returns with dirty still
  // set, so a later save tries again.
  HRESULT WriteRoot() {
    if (!root_->node) return S_OK;
    Bytes out(kMagic, kMagic + 4);
    PutU32(&out, 0);
    SaveNode(*root_->node, &out);
    uint32_t length = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(length >> (8 * i));
    ULARGE_INTEGER zero{0};
    ULONG done = 0;
    HRESULT hr = root_->lockBytes->WriteAt(zero, out.data(), ULONG(out.size()), &done);
    if (FAILED(hr)) return hr;
    if (done != out.size()) return STG_E_MEDIUMFULL;
    ULARGE_INTEGER size{out.size()};
    // Cuts off the tail of an earlier, longer save.
    root_->lockBytes->SetSize(size);
    root_->lockBytes->Flush();
    root_->dirty = false;
    return S_OK;
  }

};

}  // namespace

// The stream gets its own copy of the bytes, starts at position 0 and carries one reference for
// the caller. It belongs to no storage, hence the empty callback.
IStream* MemStreamFromBytes(const Bytes& bytes) {
  auto data = std::make_shared<StreamData>();
  data->bytes = bytes;
  return new MemStream(data, STGM_READWRITE, nullptr);
}

}  // namespace ole

using namespace ole;

// ---------------------------------------------------------------------------

HRESULT OleInitialize(void*) { return S_OK; }
void OleUninitialize() {}

// Task memory blocks carry their size in front of them (16 bytes, so the
// caller's part stays aligned for any type).
namespace {

constexpr size_t kTaskHeader = 16;

// A request for zero bytes still gives a block that must be freed. The size is checked first
// because adding the header could wrap around to a small allocation.
void* TaskAlloc(SIZE_T bytes) {
  if (bytes > SIZE_MAX - kTaskHeader) return nullptr;
  auto* p = static_cast<uint8_t*>(std::malloc(kTaskHeader + bytes));
  if (!p) return nullptr;
  std::memcpy(p, &bytes, sizeof bytes);
  return p + kTaskHeader;
}
void TaskFree(void* block) {
  if (block) std::free(static_cast<uint8_t*>(block) - kTaskHeader);
}
// The pointer must come from TaskAlloc or TaskRealloc, since the size is read from the 16 bytes in
// front of it.
SIZE_T TaskSize(void* block) {
  if (!block) return static_cast<SIZE_T>(-1);
  SIZE_T bytes;
  std::memcpy(&bytes, static_cast<uint8_t*>(block) - kTaskHeader, sizeof bytes);
  return bytes;
}
// A null block allocates, and a zero size frees and returns null. On failure the result is null
// too, but the old block stays valid and the caller's, so the result must not overwrite the sole
// pointer to it. The size is stored again because realloc carries the old header over.
void* TaskRealloc(void* block, SIZE_T bytes) {
  if (!block) return TaskAlloc(bytes);
  if (bytes == 0) {
    TaskFree(block);
    return nullptr;
  }
  if (bytes > SIZE_MAX - kTaskHeader) return nullptr;
  auto* p = static_cast<uint8_t*>(std::realloc(static_cast<uint8_t*>(block) - kTaskHeader, kTaskHeader + bytes));
  if (!p) return nullptr;
  std::memcpy(p, &bytes, sizeof bytes);
  return p + kTaskHeader;
}

// The one task allocator (never freed: its count only guards misuse).
class TaskMalloc final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IMalloc) return E_NOINTERFACE;
    *object = static_cast<IMalloc*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  void* Alloc(SIZE_T bytes) override { return TaskAlloc(bytes); }
  void* Realloc(void* block, SIZE_T bytes) override { return TaskRealloc(block, bytes); }
  void Free(void* block) override { TaskFree(block); }
  SIZE_T GetSize(void* block) override { return TaskSize(block); }
  // Whether a block came from here cannot be told: -1, "don't know".
  int DidAlloc(void* block) override { return block ? -1 : 0; }
  void HeapMinimize() override {}
};

TaskMalloc& Task() {
  static TaskMalloc task;
  return task;
}

}  // namespace

HRESULT CoGetMalloc(DWORD context, IMalloc** malloc) {
  if (!malloc) return E_INVALIDARG;
  *malloc = nullptr;
  if (context != MEMCTX_TASK) return E_INVALIDARG;
  *malloc = &Task();
  return S_OK;
}

void* CoTaskMemAlloc(SIZE_T bytes) { return TaskAlloc(bytes); }
void* CoTaskMemRealloc(void* block, SIZE_T bytes) { return TaskRealloc(block, bytes); }
void CoTaskMemFree(void* block) { TaskFree(block); }

HRESULT CLSIDFromString(const char* text, CLSID* clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  unsigned v[11];
  char tail = 0;
  // The 38 characters are 32 digits, 4 dashes and 2 braces. Exactly 11 conversions are wanted; a
  // twelfth, through %c, means that text was left over.
  if (std::strlen(text) != 38 ||
      std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                  &v[7], &v[8], &v[9], &v[10], &tail) != 11) {
    *clsid = CLSID_NULL;
    return CO_E_CLASSSTRING;
  }
  // Every character between the braces is a hex digit or a dash in place.
  for (int i = 1; i < 37; ++i) {
    char c = text[i];
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return CO_E_CLASSSTRING;
  }
  clsid->Data1 = v[0];
  clsid->Data2 = WORD(v[1]);
  clsid->Data3 = WORD(v[2]);
  for (int i = 0; i < 8; ++i) clsid->Data4[i] = BYTE(v[3 + i]);
  return S_OK;
}

// The text takes 38 characters and a terminator, so a buffer below 39 is left untouched and 0 is
// returned. CLSIDFromString reads this same form, which lets the registry functions below store
// classes as text.
int StringFromGUID2(REFGUID g, char* text, int size) {
  if (!text || size < 39) return 0;
  std::snprintf(text, size_t(size), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return 39;
}

namespace {
// Reads the default value of a key under HKEY_CLASSES_ROOT and leaves the output alone on failure.
// The zero in the last byte keeps the string assignment inside the buffer.
bool ReadDefault(const std::string& key, std::string* out) {
  char buf[260];
  LONG size = sizeof buf;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS) return false;
  buf[sizeof buf - 1] = 0;
  *out = buf;
  return true;
}
}  // namespace

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
  if (!progId || !*progId || !clsid) return E_INVALIDARG;
  std::string text;
  if (!ReadDefault(std::string(progId) + "\\CLSID", &text)) return CO_E_CLASSSTRING;
  return CLSIDFromString(text.c_str(), clsid);
}

// The emulation of a class is kept as HKEY_CLASSES_ROOT\CLSID\{old}\TreatAs
// holding the new class's string; the old class must have its key.
HRESULT CoTreatAsClass(REFCLSID oldClass, REFCLSID newClass) {
  char oldText[40], newText[40];
  StringFromGUID2(oldClass, oldText, sizeof oldText);
  StringFromGUID2(newClass, newText, sizeof newText);
  const std::string classKey = std::string("CLSID\\") + oldText;
  HKEY key = nullptr;
  // The key is opened just to learn whether the old class is registered, and is closed again at
  // once.
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, classKey.c_str(), &key) != ERROR_SUCCESS) return REGDB_E_CLASSNOTREG;
  RegCloseKey(key);
  const std::string treatAs = classKey + "\\TreatAs";
  if (newClass == CLSID_NULL || newClass == oldClass) {
    // Back to the class itself: the entry goes.
    LSTATUS r = RegDeleteKeyA(HKEY_CLASSES_ROOT, treatAs.c_str());
    // A missing entry already means no emulation, so it counts as success.
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND ? S_OK : REGDB_E_WRITEREGDB;
  }
  if (RegSetValueA(HKEY_CLASSES_ROOT, treatAs.c_str(), REG_SZ, newText, DWORD(std::strlen(newText))) != ERROR_SUCCESS)
    return REGDB_E_WRITEREGDB;
  return S_OK;
}

// Takes a single step: if the class found is itself emulated by another, that is not followed.
// S_FALSE means there is no usable entry, and newClass then equals oldClass.
HRESULT CoGetTreatAsClass(REFCLSID oldClass, CLSID* newClass) {
  if (!newClass) return E_INVALIDARG;
  *newClass = oldClass;
  char oldText[40];
  StringFromGUID2(oldClass, oldText, sizeof oldText);
  std::string text;
  if (!ReadDefault(std::string("CLSID\\") + oldText + "\\TreatAs", &text) || text.empty()) return S_FALSE;
  // Parsed into a local because CLSIDFromString can overwrite its output on failure, and the
  // caller must then still see oldClass.
  CLSID found = CLSID_NULL;
  if (FAILED(CLSIDFromString(text.c_str(), &found))) return S_FALSE;
  *newClass = found;
  return S_OK;
}

// The string is returned in task memory, so the caller frees it with CoTaskMemFree.
HRESULT ProgIDFromCLSID(REFCLSID clsid, char** progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  char s[40];
  StringFromGUID2(clsid, s, sizeof s);
  std::string text;
  if (!ReadDefault(std::string("CLSID\\") + s + "\\ProgID", &text) || text.empty()) return REGDB_E_CLASSNOTREG;
  *progId = static_cast<char*>(CoTaskMemAlloc(text.size() + 1));
  if (!*progId) return E_OUTOFMEMORY;
  std::memcpy(*progId, text.c_str(), text.size() + 1);
  return S_OK;
}

// The stream works on a copy, so writes do not change the block given here; GetHGlobalFromStream
// returns the current content in a new block. A null block starts an empty stream.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL, IStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = MemStreamFromBytes(BlockBytes(block));
  return S_OK;
}

HRESULT CreateILockBytesOnHGlobal(HGLOBAL block, BOOL, ILockBytes** lockBytes) {
  if (!lockBytes) return E_INVALIDARG;
  MemLockBytes* lb = new MemLockBytes;
  lb->bytes = BlockBytes(block);
  *lockBytes = lb;
  return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block) {
  if (!stream || !block) return E_INVALIDARG;
  STATSTG st{};
  stream->Stat(&st, STATFLAG_NONAME);
  Bytes b(size_t(st.cbSize.QuadPart));
  IStream* copy = nullptr;
  // Reading through a clone leaves the caller's position where it was. The clone shares the bytes,
  // so it sees the current content.
  if (FAILED(stream->Clone(&copy))) return E_INVALIDARG;
  LARGE_INTEGER zero{0};
  copy->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  copy->Read(b.data(), ULONG(b.size()), &got);
  copy->Release();
  *block = NewBlock(b.data(), got, 0);
  return *block ? S_OK : E_OUTOFMEMORY;
}

// Lock bytes have no position, so they are read directly, without a clone. The block is new and
// belongs to the caller.
HRESULT GetHGlobalFromILockBytes(ILockBytes* lockBytes, HGLOBAL* block) {
  if (!lockBytes || !block) return E_INVALIDARG;
  STATSTG st{};
  lockBytes->Stat(&st, STATFLAG_NONAME);
  Bytes b(size_t(st.cbSize.QuadPart));
  ULONG got = 0;
  ULARGE_INTEGER zero{0};
  lockBytes->ReadAt(zero, b.data(), ULONG(b.size()), &got);
  *block = NewBlock(b.data(), got, 0);
  return *block ? S_OK : E_OUTOFMEMORY;
}

// Starts an empty tree and saves it at once, so the lock bytes hold a readable storage from the
// beginning; what they held before is overwritten unread. Write access is added to the mode
// because a new storage has to be filled.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* lockBytes, DWORD mode, DWORD, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!lockBytes) return STG_E_INVALIDPOINTER;
  auto node = std::make_shared<StgNode>();
  auto root = std::make_shared<StgRoot>();
  root->lockBytes = lockBytes;
  root->node = node;
  root->dirty = true;
  lockBytes->AddRef();
  MemStorage* s = new MemStorage(node, root, mode | STGM_READWRITE, true);
  HRESULT hr = s->Commit(0);
  if (FAILED(hr)) {
    // Releasing the new root also gives back the reference taken on the lock bytes.
    s->Release();
    return hr;
  }
  *storage = s;
  return S_OK;
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* lockBytes, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!lockBytes) return STG_E_INVALIDPOINTER;
  return MemStorage::Open(lockBytes, mode, storage);
}
