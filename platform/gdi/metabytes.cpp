// Metafiles as bytes: enhanced and Windows metafile images loaded from files
// or handed in as blocks, kept in their handles as they are, and handed out
// again record by record in file order.  Every record's size is checked
// against the bytes left before the record is handed out, so a callback
// never sees a record that reaches past the image.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/byteorder.h"
#include "platform/base/winbase.h"
#include "platform/gdi/gdiobj.h"
#include "platform/gdi/metabytes.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"

namespace gdi {
namespace {

typedef std::vector<BYTE> Image;

struct EnhMetaBytes : Object {
  EnhMetaBytes() : Object(OBJ_ENHMETAFILE) {}
  std::shared_ptr<Image> bytes;
};

struct MetaBytes : Object {
  MetaBytes() : Object(OBJ_METAFILE) {}
  std::shared_ptr<Image> bytes;
};

EnhMetaBytes* EnhOf(const void* h) { return dynamic_cast<EnhMetaBytes*>(Lookup(h, OBJ_ENHMETAFILE)); }
MetaBytes* WmfOf(const void* h) { return dynamic_cast<MetaBytes*>(Lookup(h, OBJ_METAFILE)); }

DWORD Dword(const BYTE* p) { return LoadLE32(p); }
WORD Word(const BYTE* p) { return LoadLE16(p); }

// Files of more than this are not loaded (no metafile of the suite's work
// comes near it).
constexpr DWORD kMaxFileBytes = 256u * 1024 * 1024;

bool ReadWholeFile(LPCSTR path, Image* out) {
  if (!path) return false;
  const DWORD error = kernel::ReadWholeFileBytes(path, kMaxFileBytes, out);
  if (error != ERROR_SUCCESS) {
    SetLastError(error == ERROR_NOT_ENOUGH_MEMORY ? ERROR_INVALID_PARAMETER : error);
    return false;
  }
  return true;
}

// The length of the enhanced metafile image at the start of the block, or 0
// when the block does not start with a header record: type EMR_HEADER, a
// record size of at least the 88 bytes up to szlMillimeters, a multiple of
// 4 and within the block, the signature, and nBytes not below the header.
// An nBytes past the block is cut to the block.
size_t EnhImageLength(const BYTE* data, size_t size) {
  if (!data || size < 88) return 0;
  const DWORD type = Dword(data), recordSize = Dword(data + 4);
  if (type != EMR_HEADER || recordSize < 88 || recordSize % 4 != 0 || recordSize > size) return 0;
  if (Dword(data + 40) != ENHMETA_SIGNATURE) return 0;
  const DWORD nBytes = Dword(data + 48);
  if (nBytes < recordSize) return 0;
  return nBytes < size ? nBytes : size;
}

// The same for a Windows metafile: type 1 or 2, a header of 9 words; the
// image is mtSize words long, or the whole block when mtSize reaches past it
// or is shorter than the header.
size_t WmfImageLength(const BYTE* data, size_t size) {
  if (!data || size < 18) return 0;
  const WORD type = Word(data), headerWords = Word(data + 2);
  if ((type != 1 && type != 2) || headerWords != 9) return 0;
  const uint64_t bytes = static_cast<uint64_t>(Dword(data + 6)) * 2;
  if (bytes < 18 || bytes > size) return size;
  return static_cast<size_t>(bytes);
}

HENHMETAFILE MakeEnh(const BYTE* data, size_t size) {
  const size_t length = EnhImageLength(data, size);
  if (!length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EnhMetaBytes* mf = new EnhMetaBytes;
  mf->bytes = std::make_shared<Image>(data, data + length);
  return static_cast<HENHMETAFILE>(Register(mf));
}

HMETAFILE MakeWmf(const BYTE* data, size_t size) {
  const size_t length = WmfImageLength(data, size);
  if (!length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  MetaBytes* mf = new MetaBytes;
  mf->bytes = std::make_shared<Image>(data, data + length);
  return static_cast<HMETAFILE>(Register(mf));
}

UINT CopyOut(const Image& image, UINT size, void* data) {
  if (!data) return static_cast<UINT>(image.size());
  if (size < image.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (!image.empty()) std::memcpy(data, image.data(), image.size());
  return static_cast<UINT>(image.size());
}

// Walks the records: each gets (offset, type) and answers whether to go on.
// The result is 1 after the end record or at the image's end, 0 at a bad
// size or when the visitor stopped.
template <class Visit>
BOOL WalkEnh(const Image& image, Visit visit) {
  const size_t n = image.size();
  size_t at = 0;
  while (at < n) {
    if (n - at < 8) return FALSE;
    const DWORD type = Dword(&image[at]), size = Dword(&image[at + 4]);
    if (size < 8 || size % 4 != 0 || size > n - at) return FALSE;
    if (!visit(at)) return FALSE;
    if (type == EMR_EOF) return TRUE;
    at += size;
  }
  return TRUE;
}

template <class Visit>
BOOL WalkWmf(const Image& image, Visit visit) {
  const size_t n = image.size();
  size_t at = 18;
  // Fewer than the 6 bytes of a record header left: trailing bytes, not a
  // record.
  while (n - at >= 6) {
    const uint64_t size = static_cast<uint64_t>(Dword(&image[at])) * 2;
    const WORD function = Word(&image[at + 4]);
    if (size < 6 || size > n - at) return FALSE;
    if (!visit(at)) return FALSE;
    if (function == META_EOF) return TRUE;
    at += static_cast<size_t>(size);
  }
  return TRUE;
}

}  // namespace

bool IsEnhMetaBytes(const void* h) { return EnhOf(h) != nullptr; }
bool IsMetaBytes(const void* h) { return WmfOf(h) != nullptr; }

HENHMETAFILE CopyEnhMetaBytes(HENHMETAFILE h) {
  EnhMetaBytes* src = EnhOf(h);
  if (!src) return nullptr;
  EnhMetaBytes* mf = new EnhMetaBytes;
  mf->bytes = src->bytes;
  return static_cast<HENHMETAFILE>(Register(mf));
}

UINT EnhMetaBytesRecordCount(HENHMETAFILE h) {
  EnhMetaBytes* mf = EnhOf(h);
  if (!mf) return 0;
  UINT count = 0;
  WalkEnh(*mf->bytes, [&](size_t) { return ++count, true; });
  return count;
}

UINT MetaBytesRecordCount(HMETAFILE h) {
  MetaBytes* mf = WmfOf(h);
  if (!mf) return 0;
  UINT count = 0;
  WalkWmf(*mf->bytes, [&](size_t) { return ++count, true; });
  return count;
}

BOOL EnhMetaBytesFrame(HENHMETAFILE h, RECT* frame) {
  EnhMetaBytes* mf = EnhOf(h);
  if (!mf || !frame) return FALSE;
  std::memcpy(frame, mf->bytes->data() + 24, sizeof(RECT));
  return TRUE;
}

}  // namespace gdi

using namespace gdi;

HENHMETAFILE GetEnhMetaFileA(LPCSTR fileName) {
  Image bytes;
  if (!ReadWholeFile(fileName, &bytes)) return nullptr;
  return MakeEnh(bytes.data(), bytes.size());
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) { return MakeEnh(data, size); }

UINT GetEnhMetaFileBits(HENHMETAFILE h, UINT size, LPBYTE data) {
  EnhMetaBytes* mf = EnhOf(h);
  if (!mf) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyOut(*mf->bytes, size, data);
}

UINT GetEnhMetaFileHeader(HENHMETAFILE h, UINT size, LPENHMETAHEADER header) {
  EnhMetaBytes* mf = EnhOf(h);
  if (!mf) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The header record is at least 88 bytes; the fields past it are zero
  // when the record is shorter than the whole structure.
  const UINT recordSize = Dword(mf->bytes->data() + 4);
  const UINT full = recordSize < sizeof(ENHMETAHEADER) ? recordSize : static_cast<UINT>(sizeof(ENHMETAHEADER));
  if (!header) return full;
  const UINT n = size < full ? size : full;
  std::memset(header, 0, size < sizeof(ENHMETAHEADER) ? size : sizeof(ENHMETAHEADER));
  std::memcpy(header, mf->bytes->data(), n);
  return n;
}

BOOL EnumEnhMetaFile(HDC dc, HENHMETAFILE h, ENHMFENUMPROC proc, LPVOID data, const RECT*) {
  EnhMetaBytes* mf = EnhOf(h);
  if (!mf || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The image stays alive while the callback runs, even when it deletes
  // the handle.
  std::shared_ptr<Image> image = mf->bytes;
  const int handles = Word(image->data() + 56);
  std::vector<HGDIOBJ> table(handles > 0 ? handles : 1, nullptr);
  HANDLETABLE* ht = reinterpret_cast<HANDLETABLE*>(table.data());
  return WalkEnh(*image, [&](size_t at) {
    const ENHMETARECORD* r = reinterpret_cast<const ENHMETARECORD*>(image->data() + at);
    return proc(dc, ht, r, handles, reinterpret_cast<LPARAM>(data)) != 0;
  });
}

HMETAFILE GetMetaFileA(LPCSTR fileName) {
  Image bytes;
  if (!ReadWholeFile(fileName, &bytes)) return nullptr;
  return MakeWmf(bytes.data(), bytes.size());
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) { return MakeWmf(data, size); }

UINT GetMetaFileBitsEx(HMETAFILE h, UINT size, LPVOID data) {
  MetaBytes* mf = WmfOf(h);
  if (!mf) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyOut(*mf->bytes, size, data);
}

BOOL EnumMetaFile(HDC dc, HMETAFILE h, MFENUMPROC proc, LPARAM data) {
  MetaBytes* mf = WmfOf(h);
  if (!mf || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Image> image = mf->bytes;
  const int handles = Word(image->data() + 10);
  std::vector<HGDIOBJ> table(handles > 0 ? handles : 1, nullptr);
  HANDLETABLE* ht = reinterpret_cast<HANDLETABLE*>(table.data());
  return WalkWmf(*image, [&](size_t at) {
    METARECORD* r = reinterpret_cast<METARECORD*>(image->data() + at);
    return proc(dc, ht, r, handles, data) != 0;
  });
}
