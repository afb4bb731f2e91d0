// The chunk store on the RIFF layer.  A chunk is searched among the form's
// direct children only; the RIFF layer refuses any chunk whose size claims
// more than its parent or the file holds, so a stored size is checked
// against the file before anything is allocated for it.
#include "scene/chunkstore.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <vector>

#include "platform/base/byteorder.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/memfile.h"

namespace {

constexpr FOURCC kJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr size_t kCopyBlock = 50000;

LONG Even(uint64_t v) { return (LONG)(v + (v & 1)); }

// Descends into the file's form: the first chunk, which must be "RIFF".
bool OpenForm(HMMIO h, MMCKINFO* form) {
  *form = MMCKINFO{};
  if (mmioSeek(h, 0, SEEK_SET) != 0) return false;
  return mmioDescend(h, form, nullptr, 0) == 0 && form->ckid == FOURCC_RIFF;
}

// Finds the tagged direct child of the form; the position is then at its data.
bool FindChild(HMMIO h, const MMCKINFO& form, FOURCC tag, MMCKINFO* ck) {
  if (mmioSeek(h, (LONG)form.dwDataOffset + 4, SEEK_SET) < 0) return false;
  *ck = MMCKINFO{};
  ck->ckid = tag;
  return mmioDescend(h, ck, &form, MMIO_FINDCHUNK) == 0;
}

bool CopyFile50k(const char* from, const char* to) {
  FILE* in = std::fopen(kernel::HostPath(from).c_str(), "rb");
  if (!in) return false;
  FILE* out = std::fopen(kernel::HostPath(to).c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  std::vector<char> block(kCopyBlock);
  bool ok = true;
  for (;;) {
    size_t n = std::fread(block.data(), 1, block.size(), in);
    if (n && std::fwrite(block.data(), 1, n, out) != n) ok = false;
    if (n < block.size()) {
      if (std::ferror(in)) ok = false;
      break;
    }
  }
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

}  // namespace

int32_t AviAppendChunk(const void* payload, uint32_t length, HMMIO file, MMCKINFO* chunk) {
  if (!file || !chunk || (length && !payload) || length > 0x7FFFFFF0u) return 0;
  chunk->cksize = 0;
  if (mmioCreateChunk(file, chunk, 0) != 0) return 0;
  if (length && mmioWrite(file, static_cast<const char*>(payload), (LONG)length) != (LONG)length) return 0;
  return mmioAscend(file, chunk, 0) == 0 ? 1 : 0;
}

int32_t AviHasChunk(const char* path, FOURCC tag) {
  if (!path) return 0;
  HMMIO h = mmioOpen(path, nullptr, MMIO_READ | MMIO_ALLOCBUF);
  if (!h) return 0;
  MMCKINFO form, ck;
  int32_t found = OpenForm(h, &form) && FindChild(h, form, tag, &ck) ? 1 : 0;
  mmioClose(h, 0);
  return found;
}

int32_t AviReadChunkData(uint8_t** out, uint32_t* length, HMMIO file, const MMCKINFO* form, FOURCC tag) {
  if (!out || !length) return 0;
  *out = nullptr;
  *length = 0;
  MMCKINFO ck;
  if (!file || !form || !FindChild(file, *form, tag, &ck) || ck.cksize > 0x7FFFFFF0u) return 0;
  uint8_t* buffer = new (std::nothrow) uint8_t[ck.cksize ? ck.cksize : 1];
  if (!buffer) return 0;
  if (ck.cksize && mmioRead(file, reinterpret_cast<HPSTR>(buffer), (LONG)ck.cksize) != (LONG)ck.cksize) {
    delete[] buffer;
    return 0;
  }
  *out = buffer;
  *length = ck.cksize;
  return 1;
}

int32_t AviReadChunk(CMemFile* memory, const char* path, FOURCC tag) {
  if (!memory || !path) return 0;
  HMMIO h = mmioOpen(path, nullptr, MMIO_READ | MMIO_ALLOCBUF);
  if (!h) return 0;
  MMCKINFO form;
  uint8_t* data = nullptr;
  uint32_t length = 0;
  int32_t ok = OpenForm(h, &form) && AviReadChunkData(&data, &length, h, &form, tag) ? 1 : 0;
  mmioClose(h, 0);
  if (!ok) return 0;
  try {
    memory->Write(data, length);
    memory->SeekToBegin();
  } catch (CException* e) {
    e->Delete();
    ok = 0;
  }
  delete[] data;
  return ok;
}

int32_t AviWriteChunk(CMemFile* memory, const char* path, FOURCC tag, const char* destination, int32_t deleteAfter) {
  if (!memory || !path) return 0;
  int32_t had = AviHasChunk(path, tag);
  // The memory file's whole content, its position kept.
  std::vector<uint8_t> payload;
  try {
    DWORD at = memory->GetPosition();
    payload.resize(memory->GetLength());
    memory->SeekToBegin();
    if (!payload.empty() && memory->Read(payload.data(), (UINT)payload.size()) != payload.size()) return 0;
    memory->Seek((LONG)at, CFile::begin);
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  HMMIO h = mmioOpen(path, nullptr, MMIO_READWRITE | MMIO_ALLOCBUF);
  if (!h) return 0;
  MMCKINFO form;
  bool ok = OpenForm(h, &form);
  LONG formEnd = ok ? Even((uint64_t)form.dwDataOffset + form.cksize) : 0;
  LONG writeAt = formEnd;
  if (ok && had) {
    MMCKINFO old;
    ok = FindChild(h, form, tag, &old);
    if (ok) {
      LONG oldStart = (LONG)old.dwDataOffset - 8;
      if (Even((uint64_t)old.dwDataOffset + old.cksize) == formEnd) {
        writeAt = oldStart;  // the usual case: the chunk is the form's last child
      } else {
        // Elsewhere in the form: the old chunk becomes filler, which readers
        // skip, and the new one goes last; every other chunk keeps its bytes.
        uint8_t junk[4];
        StoreLE32(junk, kJunk);
        ok = mmioSeek(h, oldStart, SEEK_SET) == oldStart &&
             mmioWrite(h, reinterpret_cast<const char*>(junk), 4) == 4;
      }
    }
  }
  LONG end = 0;
  if (ok) {
    form.dwFlags = MMIO_DIRTY;  // ascending rewrites the form's size from the position
    MMCKINFO ck{};
    ck.ckid = tag;
    ok = mmioSeek(h, writeAt, SEEK_SET) == writeAt &&
         AviAppendChunk(payload.data(), (uint32_t)payload.size(), h, &ck) == 1;
    end = ok ? mmioSeek(h, 0, SEEK_CUR) : -1;
    ok = ok && end > 0 && mmioAscend(h, &form, 0) == 0;
  }
  if (mmioClose(h, 0) != 0) ok = false;
  // A shorter chunk leaves the old tail behind the form: cut it off.
  if (ok && truncate(kernel::HostPath(path).c_str(), (off_t)end) != 0) ok = false;
  if (!ok) return 0;
  if (destination) {
    if (!CopyFile50k(path, destination)) return 0;
    if (deleteAfter) DeleteFileA(path);
  }
  return 1;
}

int32_t AviSeekChunk(CFile* file, FOURCC tag) {
  if (!file) return 0;
  DWORD start = 0;
  try {
    start = file->GetPosition();
    uint8_t b[8];
    if (file->Read(b, 8) != 8 || LoadLE32(b) != FOURCC_RIFF) throw 0;
    int64_t remaining = (int64_t)LoadLE32(b + 4) - 4;
    if (file->Read(b, 4) != 4 || LoadLE32(b) != mmioFOURCC('A', 'V', 'I', ' ')) throw 0;
    int64_t pos = (int64_t)start + 12;
    const int64_t length = (int64_t)file->GetLength();
    while (remaining >= 8 && pos + 8 <= length) {
      if (file->Read(b, 8) != 8) break;
      if (LoadLE32(b) == tag) return 1;
      int64_t skip = (int64_t)LoadLE32(b + 4);
      skip += skip & 1;
      pos += 8 + skip;
      remaining -= 8 + skip;
      if (remaining < 0 || pos > length) break;
      file->Seek((LONG)pos, CFile::begin);
    }
  } catch (CException* e) {
    e->Delete();
  } catch (int) {
  }
  try {
    file->Seek((LONG)start, CFile::begin);
  } catch (CException* e) {
    e->Delete();
  }
  return 0;
}
