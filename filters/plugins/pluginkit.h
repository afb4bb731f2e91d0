// Small helpers every filter plug-in of this project shares: the exported
// description block and the byte writer of exports.  Header only: a
// plug-in links nothing of the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filters/fltapi.h"

// The host's type of the file services' (unused) security argument.
struct SECURITY_ATTRIBUTES;

namespace fltkit {

struct Description {
  const char* section;
  int32_t entry;
  const char* texts[6];
  uint32_t formatId;
  uint32_t flags;
};

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(v >> (8 * i)));
}

// The description block: section name, size, record (one filter).
inline std::vector<uint8_t> BuildDescription(const Description& d) {
  std::vector<uint8_t> record;
  const char sig[16] = "HALVOFILTER - A";
  record.insert(record.end(), sig, sig + 16);
  Put32(record, (uint32_t)d.entry);
  for (const char* t : d.texts) record.insert(record.end(), t, t + std::strlen(t) + 1);
  Put32(record, d.formatId);
  Put32(record, d.flags);
  Put32(record, 0);
  Put32(record, 0);
  std::vector<uint8_t> block(d.section, d.section + std::strlen(d.section) + 1);
  Put32(block, (uint32_t)record.size());
  block.insert(block.end(), record.begin(), record.end());
  return block;
}

inline uint16_t Get16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
// A 16-bit 5-5-5 pixel (red in bits 10-14, blue in 0-4) as 8-bit blue,
// green, red: each 5-bit level stretched over 0-255.
inline void Pixel555ToBgr(const uint8_t* p, uint8_t* bgr) {
  const uint16_t v = Get16(p);
  const uint8_t b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
  bgr[0] = (uint8_t)(b << 3 | b >> 2);
  bgr[1] = (uint8_t)(g << 3 | g >> 2);
  bgr[2] = (uint8_t)(r << 3 | r >> 2);
}
inline uint32_t Get32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

inline uint32_t PaddedRow(int32_t bits, int32_t width) { return (uint32_t)((((int64_t)bits * width + 31) / 32) * 4); }

// Writes bytes through the request's export writer.
inline bool Write(FltRequest* r, const void* data, uint32_t count, int32_t progress) {
  return r->write.bytes && r->write.bytes(data, r, count, progress, (FltRequestState*)r->state) != 0;
}

// The file of frame n of a sequence: frame 1 is the export target; frame
// n > 1 a neighbour named after it with n in four digits before the
// extension.  A target whose name ends in the first frame's number takes n
// in its place ("movie0001.bmp", "movie0002.bmp", ..., as the program names
// a sequence); another gets n added ("movie.bmp", "movie0002.bmp", ...).
// Program names part their folders with '/' or '\\'.
inline std::string FramePath(const char* target, int32_t frame) {
  std::string path = target ? target : "";
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  const size_t stem = slash == std::string::npos ? 0 : slash + 1;
  size_t end = dot;
  if (dot - stem >= 4 && path.compare(dot - 4, 4, "0001") == 0) end = dot - 4;
  char number[16];
  std::snprintf(number, sizeof number, "%04d", frame);
  return path.substr(0, end) + number + path.substr(dot);
}

// A file a plug-in writes of its own (a later frame of a sequence, a mask
// file), made through the host's file services (host slots 43 to 45): the
// request's names are the program's, in its 8-bit code page, and the host's
// file calls are what bring such a name to the file system (in UTF-8), so
// frame 2 of "\xDC" "ber.bmp" (U+00DC as the code page's byte) lands as the
// UTF-8 name a file manager shows.  The file is created, or emptied when it
// exists.
class HostFile {
 public:
  HostFile(const FltRequest* r, const char* path) {
    const FltHostTable* h = r ? r->host : nullptr;
    const size_t n = path ? std::strlen(path) : 0;
    if (!h || !h->slot[kOpen] || !h->slot[kWrite] || !h->slot[kClose] || n == 0 || n >= kPathField) return;
    write_ = (WriteProc)h->slot[kWrite];
    close_ = (CloseProc)h->slot[kClose];
    // The services' descriptor of a file by path: kind 2, the path at 24.
    uint8_t descriptor[kDescriptorSize] = {};
    descriptor[0] = 2;
    std::memcpy(descriptor + kPathAt, path, n);
    id_ = ((OpenProc)h->slot[kOpen])(descriptor, kGenericWrite, 0, nullptr, kCreateAlways, 0, nullptr);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() { Close(); }
  bool Ok() const { return id_ != 0; }
  bool Put(const void* data, uint32_t count) {
    uint32_t done = 0;
    return id_ != 0 && write_(id_, data, count, &done) != 0 && done == count;
  }
  // False when the file was not open or does not close.
  bool Close() {
    if (id_ == 0) return false;
    const bool closed = close_(id_) != 0;
    id_ = 0;
    return closed;
  }

 private:
  // The services' calls as the host's file service library declares them.
  typedef uint32_t (*OpenProc)(const void* descriptor, uint32_t access, uint32_t share, SECURITY_ATTRIBUTES* security,
                               uint32_t disposition, uint32_t flags, void* templateFile);
  typedef int32_t (*WriteProc)(uint32_t id, const void* data, uint32_t count, uint32_t* done);
  typedef int32_t (*CloseProc)(uint32_t id);
  static constexpr int kOpen = 43, kClose = 44, kWrite = 45;
  static constexpr size_t kDescriptorSize = 296, kPathAt = 24, kPathField = 260;
  static constexpr uint32_t kGenericWrite = 0x40000000u, kCreateAlways = 2;
  WriteProc write_ = nullptr;
  CloseProc close_ = nullptr;
  uint32_t id_ = 0;
};

// Writes an export's bytes: frame 1 through the manager's writer, later
// frames of a sequence to their own file.
struct Output {
  FltRequest* r;
  HostFile own;
  bool ok = true;
  explicit Output(FltRequest* request)
      : r(request), own(request, request->page > 1 ? FramePath(request->fileName, request->page).c_str() : nullptr) {
    ok = r->page <= 1 || own.Ok();
    if (!ok && !r->error) r->error = FLT_ERR_OPEN;
  }
  bool Put(const void* data, uint32_t n, int32_t progress) {
    if (!ok) return false;
    ok = r->page > 1 ? own.Put(data, n) : Write(r, data, n, progress);
    // A later frame's own file the disk refused says why, as frame 1's
    // writer does.
    if (!ok && r->page > 1 && !r->error) r->error = FLT_ERR_WRITE;
    return ok;
  }
  bool Close() {
    if (own.Ok() && !own.Close()) ok = false;
    return ok;
  }
};

// The operations of a bitmap plug-in; the entry point answers the others
// (end of an export, options, preparing, page query) with 1 and code 4
// and unknown ones with 0.  A request from a host of another interface
// version is refused.
struct Operations {
  int32_t (*open)(FltRequest* r);
  int32_t (*import)(FltRequest* r);
  int32_t (*exportFrame)(FltRequest* r);
  int32_t (*endImport)(FltRequest* r);  // null: nothing to end
};

inline int32_t Dispatch(const Operations& ops, int32_t operation, FltRequest* r) {
  if (!r || !r->host || r->host->version != kFltApiVersion) return 0;
  switch (operation) {
    case FLT_OP_OPEN: return ops.open(r);
    case FLT_OP_IMPORT: return ops.import(r);
    case FLT_OP_EXPORT: return ops.exportFrame ? ops.exportFrame(r) : 0;
    case FLT_OP_END_IMPORT: return ops.endImport ? ops.endImport(r) : 1;
    case FLT_OP_END_EXPORT:
    case FLT_OP_EXPORT_OPTIONS:
    case FLT_OP_PREPARE_IMPORT:
    case FLT_OP_QUERY_PAGES: return 1;
    default: return 0;
  }
}

}  // namespace fltkit

// The two exported names of a plug-in's description block.
#define FLT_EXPORT_DESCRIPTION(builder)                                                    \
  namespace {                                                                              \
  const std::vector<uint8_t>& DescriptionBlock() {                                         \
    static const std::vector<uint8_t> block = builder();                                   \
    return block;                                                                          \
  }                                                                                        \
  }                                                                                        \
  extern "C" __attribute__((visibility("default"))) uint8_t IEFLT[4096];                   \
  extern "C" __attribute__((visibility("default"))) uint32_t IEFLTSize;                    \
  uint8_t IEFLT[4096];                                                                     \
  uint32_t IEFLTSize = [] {                                                                \
    const std::vector<uint8_t>& b = DescriptionBlock();                                    \
    size_t n = b.size() < sizeof IEFLT ? b.size() : sizeof IEFLT;                          \
    std::memcpy(IEFLT, b.data(), n);                                                       \
    return (uint32_t)n;                                                                    \
  }();
