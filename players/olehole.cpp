// mmio over structured storage (the "HOLE" I/O procedure) and structured
// storage over mmio files (MmioLockBytes).
#include <atomic>
#include <cstring>

#include "platform/ole/ole2.h"
#include "players/olepres.h"

namespace {

// The same code goes to mmioInstallIOProcA and into fccIOProc of HoleOpenStream, so mmioOpenA
// finds HoleIoProc by it only while the procedure is installed.
constexpr FOURCC kHole = mmioFOURCC('H', 'O', 'L', 'E');
int g_holeCount = 0;

DWORD StorageMode(DWORD flags) {
  DWORD mode = (flags & MMIO_RWMODE) == MMIO_WRITE       ? STGM_WRITE
               : (flags & MMIO_RWMODE) == MMIO_READWRITE ? STGM_READWRITE
                                                         : STGM_READ;
  // The share flags have the same values in both.
  return mode | (flags & MMIO_SHAREMODE);
}

}  // namespace

// adwInfo[0] changes its meaning: on MMIOM_OPEN it carries the storage, afterwards the opened
// stream, which reading, writing, seeking and closing use. adwInfo[1] is the offset in the stream
// that counts as position 0, and lDiskOffset is the position relative to it.
LRESULT HoleIoProc(LPSTR infoText, UINT message, LPARAM first, LPARAM second) {
  MMIOINFO* info = reinterpret_cast<MMIOINFO*>(infoText);
  if (!info) return MMSYSERR_INVALPARAM;
  switch (message) {
    case MMIOM_OPEN: {
      IStorage* storage = reinterpret_cast<IStorage*>(info->adwInfo[0]);
      const char* name = reinterpret_cast<const char*>(first);
      if (!storage || !name) return MMIOERR_CANNOTOPEN;
      IStream* stream = nullptr;
      DWORD mode = StorageMode(info->dwFlags);
      HRESULT hr = (info->dwFlags & MMIO_CREATE) ? storage->CreateStream(name, mode | STGM_CREATE, 0, 0, &stream)
                                                 : storage->OpenStream(name, nullptr, mode, 0, &stream);
      if (FAILED(hr) || !stream) return MMIOERR_CANNOTOPEN;
      // From here the file owns the stream's reference, and MMIOM_CLOSE gives it back. The storage
      // pointer is overwritten, and no reference to the storage is taken here.
      info->adwInfo[0] = reinterpret_cast<DWORD_PTR>(stream);
      info->adwInfo[1] = 0;
      info->lDiskOffset = 0;
      return 0;
    }
    case MMIOM_READ:
    case MMIOM_WRITE:
    case MMIOM_WRITEFLUSH: {
      IStream* stream = reinterpret_cast<IStream*>(info->adwInfo[0]);
      if (!stream || second < 0) return 0;
      ULONG done = 0;
      HRESULT hr = message == MMIOM_READ
                       ? stream->Read(reinterpret_cast<void*>(first), ULONG(second), &done)
                       : stream->Write(reinterpret_cast<const void*>(first), ULONG(second), &done);
      if (FAILED(hr)) return 0;
      // The position moves by the bytes really transferred, so it stays in step with the stream
      // after a short read or write.
      info->lDiskOffset += LONG(done);
      return LRESULT(done);
    }
    case MMIOM_SEEK: {
      IStream* stream = reinterpret_cast<IStream*>(info->adwInfo[0]);
      if (!stream) return 0;
      LONG base = LONG(info->adwInfo[1]);
      LARGE_INTEGER move{int64_t(first) + (second == SEEK_SET ? base : 0)};
      DWORD origin = second == SEEK_SET ? STREAM_SEEK_SET : second == SEEK_CUR ? STREAM_SEEK_CUR : STREAM_SEEK_END;
      // A relative move is turned into an absolute one from lDiskOffset. With a base of 10, a
      // position of 100 and a move of 20 the stream is sought to 130, and 130 - 10 = 120 becomes
      // the new position.
      if (second == SEEK_CUR) move.QuadPart = int64_t(info->lDiskOffset) + base + int64_t(first);
      if (second == SEEK_CUR) origin = STREAM_SEEK_SET;
      ULARGE_INTEGER now{0};
      if (FAILED(stream->Seek(move, origin, &now))) return 0;
      LONG position = LONG(now.QuadPart) - base;
      info->lDiskOffset = position;
      return position;
    }
    case MMIOM_CLOSE: {
      IStream* stream = reinterpret_cast<IStream*>(info->adwInfo[0]);
      if (stream) stream->Release();
      info->adwInfo[0] = 0;
      return 0;
    }
    default: return 0;
  }
}

void HoleInstall() {
  if (g_holeCount++ == 0) mmioInstallIOProcA(kHole, &HoleIoProc, MMIO_INSTALLPROC);
}

void HoleRemove() {
  // A removal without a matching install does nothing, which keeps the count from going below
  // zero.
  if (g_holeCount <= 0) return;
  if (--g_holeCount == 0) mmioInstallIOProcA(kHole, nullptr, MMIO_REMOVEPROC);
}

int HoleInstallCount() { return g_holeCount; }

HMMIO HoleOpenStream(IStorage* storage, const char* name, DWORD flags) {
  if (!storage || !name) return nullptr;
  MMIOINFO info{};
  info.fccIOProc = kHole;
  // The storage travels to MMIOM_OPEN in adwInfo[0], and the stream name in place of a file name.
  // HoleInstall has to come first, or no procedure answers to the code.
  info.adwInfo[0] = reinterpret_cast<DWORD_PTR>(storage);
  return mmioOpenA(const_cast<char*>(name), &info, flags);
}

// ---------------------------------------------------------------------------

namespace {

// Shows the part of an mmio file from base_ on as a byte array, so that a compound file can lie
// behind other data. end_ is the file position just after the array; it starts at base_ and moves
// only with WriteAt and SetSize.
class MmioLockBytes final : public ILockBytes {
 public:
  MmioLockBytes(HMMIO file, LONG base) : file_(file), base_(base), end_(base) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ILockBytes) {
      *object = static_cast<ILockBytes*>(this);
      ++refs_;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++refs_); }
  ULONG Release() override {
    if (refs_ > 0) --refs_;
    if (refs_ > 0) return ULONG(refs_);
    // Whoever holds the handle goes on behind the data.
    mmioFlush(file_, 0);
    mmioSeek(file_, end_, SEEK_SET);
    // Without OwnTemp the handle belongs to the caller and stays open. With it the file is closed
    // first and the temp entry freed afterwards, if that was asked for.
    if (ownsTemp_) {
      mmioClose(file_, 0);
      if (release_) TmpFree(temp_);
    }
    delete this;
    return 0;
  }
  HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    mmioFlush(file_, 0);
    if (offset.QuadPart > 0x7FFFFFFF || mmioSeek(file_, base_ + LONG(offset.QuadPart), SEEK_SET) < 0)
      return E_OUTOFMEMORY;
    LONG got = count ? mmioRead(file_, static_cast<HPSTR>(buffer), LONG(count)) : 0;
    if (got < 0) got = 0;
    if (read) *read = ULONG(got);
    // A short read is a failure, even though the bytes that did arrive are in the buffer and
    // counted in read.
    return ULONG(got) < count ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    mmioFlush(file_, 0);
    if (offset.QuadPart > 0x7FFFFFFF || mmioSeek(file_, base_ + LONG(offset.QuadPart), SEEK_SET) < 0)
      return E_OUTOFMEMORY;
    LONG put = count ? mmioWrite(file_, static_cast<const char*>(buffer), LONG(count)) : 0;
    if (put < 0) put = 0;
    // Writing inside the data leaves the end alone. With base_ 1000, 512 bytes at offset 1024
    // reach 2536, and Stat then reports 1536 if nothing lies further on.
    LONG reach = base_ + LONG(offset.QuadPart) + put;
    if (reach > end_) end_ = reach;
    if (written) *written = ULONG(put);
    return ULONG(put) < count ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT Flush() override {
    mmioFlush(file_, 0);
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    // Only the mark moves, down as well as up; the file is neither cut nor extended here.
    end_ = base_ + LONG(size.QuadPart);
    return S_OK;
  }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = uint64_t(end_ - base_);
    stat->grfMode = 1;
    stat->grfLocksSupported = LOCK_WRITE;
    return S_OK;
  }

  void OwnTemp(TmpId entry, BOOL release) {
    temp_ = entry;
    ownsTemp_ = true;
    release_ = release != 0;
  }

 private:
  ~MmioLockBytes() = default;
  int refs_ = 1;
  HMMIO file_;
  LONG base_;
  LONG end_;
  TmpId temp_{};
  bool release_ = false;
  bool ownsTemp_ = false;
};

}  // namespace

ILockBytes* MmioLockBytesCreate(HMMIO file) {
  if (!file) return nullptr;
  // Wherever the file stands now becomes offset 0, so the caller positions it before the call. The
  // object starts with one reference, which the caller releases.
  LONG at = mmioSeek(file, 0, SEEK_CUR);
  if (at < 0) return nullptr;
  return new MmioLockBytes(file, at);
}

ILockBytes* MmioLockBytesOnTemp(TmpId* entry, BOOL newFile, BOOL release) {
  if (!entry) return nullptr;
  HMMIO file = nullptr;
  if (newFile) {
    file = TmpCreate(entry, 2048);
  } else {
    file = TmpOpen(*entry, MMIO_READWRITE);
  }
  if (!file) return nullptr;
  MmioLockBytes* lb = new MmioLockBytes(file, mmioSeek(file, 0, SEEK_CUR));
  lb->OwnTemp(*entry, release);
  return lb;
}

int OleSaveToLockBytes(IStorage* storage, HMMIO file) {
  if (!storage || !file) return 0;
  ILockBytes* bytes = MmioLockBytesCreate(file);
  if (!bytes) return 0;
  IStorage* target = nullptr;
  if (FAILED(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &target))) {
    bytes->Release();
    return 0;
  }
  storage->Commit(STGC_DEFAULT);
  HRESULT hr = storage->CopyTo(0, nullptr, nullptr, target);
  target->Commit(STGC_DEFAULT);
  // The target goes before the byte array: the last Release of bytes puts the file position at
  // end_, so whatever the target still writes has to be done by then. The handle itself stays open
  // for the caller.
  target->Release();
  bytes->Release();
  return SUCCEEDED(hr) ? 1 : 0;
}

int OleLoadFromLockBytes(HMMIO file, IStorage* storage) {
  if (!storage || !file) return 0;
  ILockBytes* bytes = MmioLockBytesCreate(file);
  if (!bytes) return 0;
  IStorage* source = nullptr;
  HRESULT hr = StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &source);
  if (SUCCEEDED(hr)) {
    hr = source->CopyTo(0, nullptr, nullptr, storage);
    // The destination is committed only after a complete copy.
    if (SUCCEEDED(hr)) storage->Commit(STGC_DEFAULT);
    source->Release();
  }
  bytes->Release();
  return SUCCEEDED(hr) ? 1 : 0;
}
