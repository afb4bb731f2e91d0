// RIFF chunks: descending into, ascending out of and creating chunks.
// Headers are read and written byte by byte, little-endian.
#include <algorithm>
#include <cstdint>

#include "platform/base/byteorder.h"
#include "platform/mmio/mmfile.h"

namespace {

bool IsGroup(FOURCC id) { return id == FOURCC_RIFF || id == FOURCC_LIST; }

}  // namespace

// Walks sibling chunks from the current position. lpck supplies the search keys and is overwritten
// only on a match, so a failed search keeps them. On success the position is at the chunk's data,
// or just past the type for a group.
MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO lpck, LPCMMCKINFO lpckParent, UINT wFlags) {
  mmio::MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (lpck == nullptr) return MMSYSERR_INVALPARAM;

  const FOURCC wantId = lpck->ckid, wantType = lpck->fccType;
  int64_t limit = INT64_MAX;
  // Summed in 64 bits because offset plus size can exceed a DWORD; a wrapped sum would defeat the
  // bounds checks below.
  if (lpckParent) limit = (int64_t)lpckParent->dwDataOffset + lpckParent->cksize;
  LONG fileEnd = mmio::FileEnd(f);
  if (fileEnd >= 0) limit = std::min(limit, (int64_t)fileEnd);

  for (;;) {
    LONG pos = mmioSeek(hmmio, 0, SEEK_CUR);
    if (pos < 0) return MMIOERR_CANNOTSEEK;
    // Fewer than 8 bytes cannot hold a header, so this also ends the search in an empty or fully
    // walked parent.
    if ((int64_t)pos + 8 > limit) return MMIOERR_CHUNKNOTFOUND;
    BYTE head[8];
    if (mmioRead(hmmio, reinterpret_cast<HPSTR>(head), 8) != 8) return MMIOERR_CHUNKNOTFOUND;
    MMCKINFO ck{};
    ck.ckid = LoadLE32(head);
    ck.cksize = LoadLE32(head + 4);
    ck.dwDataOffset = (DWORD)pos + 8;
    int64_t end = (int64_t)ck.dwDataOffset + ck.cksize;
    bool group = IsGroup(ck.ckid);
    // A chunk that claims more than its parent or the file holds is not
    // followed: its size cannot be trusted, and neither can what lies behind.
    if (end > limit || (group && ck.cksize < 4)) {
      mmioSeek(hmmio, pos, SEEK_SET);
      return MMIOERR_CHUNKNOTFOUND;
    }
    if (group) {
      BYTE type[4];
      if (mmioRead(hmmio, reinterpret_cast<HPSTR>(type), 4) != 4) return MMIOERR_CHUNKNOTFOUND;
      ck.fccType = LoadLE32(type);
    }
    bool match;
    if (wFlags & MMIO_FINDCHUNK) match = ck.ckid == wantId;
    else if (wFlags & MMIO_FINDRIFF) match = ck.ckid == FOURCC_RIFF && (wantType == 0 || ck.fccType == wantType);
    else if (wFlags & MMIO_FINDLIST) match = ck.ckid == FOURCC_LIST && (wantType == 0 || ck.fccType == wantType);
    else match = true;
    // ck started zeroed, so dwFlags is 0 and a later mmioAscend only seeks, without rewriting the
    // size.
    if (match) {
      *lpck = ck;
      return 0;
    }
    // Odd-sized chunks are followed by a pad byte that cksize leaves out: data at 20 with size 5
    // ends at 25, and the next header is at 26.
    int64_t next = end + (ck.cksize & 1);
    if (next > limit) return MMIOERR_CHUNKNOTFOUND;
    if (mmioSeek(hmmio, (LONG)next, SEEK_SET) != (LONG)next) return MMIOERR_CHUNKNOTFOUND;
  }
}

// For a chunk from mmioCreateChunk, the current position is taken as the end of its data, so call
// this before seeking elsewhere.
MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO lpck, UINT) {
  mmio::MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (lpck == nullptr) return MMSYSERR_INVALPARAM;
  if (lpck->dwFlags & MMIO_DIRTY) {
    LONG pos = mmioSeek(hmmio, 0, SEEK_CUR);
    if (pos < 0 || (int64_t)pos < (int64_t)lpck->dwDataOffset || lpck->dwDataOffset < 4)
      return MMIOERR_CANNOTSEEK;
    // With data at 20 and the position at 25, size is 5; it goes into the header at 16 and a pad
    // byte at 25.
    DWORD size = (DWORD)pos - lpck->dwDataOffset;
    if (size != lpck->cksize) {
      BYTE b[4];
      StoreLE32(b, size);
      if (mmioSeek(hmmio, (LONG)(lpck->dwDataOffset - 4), SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
      if (mmioWrite(hmmio, reinterpret_cast<const char*>(b), 4) != 4) return MMIOERR_CANNOTWRITE;
      lpck->cksize = size;
    }
    if (size & 1) {
      const char pad = 0;
      // Storing the size moved the position into the header, so return to the data's end before
      // padding.
      if (mmioSeek(hmmio, pos, SEEK_SET) != pos) return MMIOERR_CANNOTSEEK;
      if (mmioWrite(hmmio, &pad, 1) != 1) return MMIOERR_CANNOTWRITE;
    }
    // Cleared only once size and pad are written; a repeated call then just seeks instead of
    // measuring again.
    lpck->dwFlags &= ~(DWORD)MMIO_DIRTY;
  }
  int64_t end = (int64_t)lpck->dwDataOffset + lpck->cksize;
  int64_t padded = end + (lpck->cksize & 1);
  if (padded <= INT32_MAX && mmioSeek(hmmio, (LONG)padded, SEEK_SET) == (LONG)padded) return 0;
  // A memory file may end right after an odd chunk that has no pad byte.
  if (padded != end && end <= INT32_MAX && mmioSeek(hmmio, (LONG)end, SEEK_SET) == (LONG)end) return 0;
  return MMIOERR_CANNOTSEEK;
}

MMRESULT mmioCreateChunk(HMMIO hmmio, LPMMCKINFO lpck, UINT wFlags) {
  mmio::MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (lpck == nullptr) return MMSYSERR_INVALPARAM;
  LONG pos = mmioSeek(hmmio, 0, SEEK_CUR);
  // Leaves room for the largest header, 12 bytes, within a LONG.
  if (pos < 0 || pos > INT32_MAX - 12) return MMIOERR_CANNOTSEEK;
  if (wFlags & MMIO_CREATERIFF) lpck->ckid = FOURCC_RIFF;
  else if (wFlags & MMIO_CREATELIST) lpck->ckid = FOURCC_LIST;
  bool group = (wFlags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
  BYTE head[12];
  StoreLE32(head, lpck->ckid);
  // A provisional size; mmioAscend replaces it if the data written differs.
  StoreLE32(head + 4, lpck->cksize);
  StoreLE32(head + 8, lpck->fccType);
  LONG n = group ? 12 : 8;
  if (mmioWrite(hmmio, reinterpret_cast<const char*>(head), n) != n) return MMIOERR_CANNOTWRITE;
  // Also 8 for groups: the type counts as data, as mmioDescend expects.
  lpck->dwDataOffset = (DWORD)pos + 8;
  lpck->dwFlags = MMIO_DIRTY;
  return 0;
}
