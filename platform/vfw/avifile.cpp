// AVI files: writing AVI 1.0 movies and reading them back.
//
// Layout of a written movie:
//   "RIFF" size "AVI "
//     "LIST" size "hdrl"  "avih"(56)  per stream "LIST" "strl" ("strh"(56)
//                         "strf" format ["strn" name])
//     "JUNK" filling the header area up to kMoviOffset
//     "LIST" size "movi"  "NNdb" / "NNdc" samples (NN: the stream number)
//     "idx1"  16 bytes per sample, offsets from the "movi" type
// The header area has a fixed size so that samples can go out as they come;
// the headers, the index and the sizes are written when the file is
// finished (its last release).  Reading walks the same chunks with the RIFF
// layer and takes the index from "idx1", or from the "movi" list itself
// when a movie has none.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mmio/mmio.h"
#include "platform/kernel/savefile.h"
#include "platform/vfw/codecs.h"
#include "platform/vfw/le.h"
#include "platform/vfw/vfw.h"

namespace {

constexpr FOURCC kAvi = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kHdrl = mmioFOURCC('h', 'd', 'r', 'l');
constexpr FOURCC kAvih = mmioFOURCC('a', 'v', 'i', 'h');
constexpr FOURCC kStrl = mmioFOURCC('s', 't', 'r', 'l');
constexpr FOURCC kStrh = mmioFOURCC('s', 't', 'r', 'h');
constexpr FOURCC kStrf = mmioFOURCC('s', 't', 'r', 'f');
constexpr FOURCC kStrn = mmioFOURCC('s', 't', 'r', 'n');
constexpr FOURCC kMovi = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC kIdx1 = mmioFOURCC('i', 'd', 'x', '1');
constexpr FOURCC kJunk = mmioFOURCC('J', 'U', 'N', 'K');

// Where the "movi" list starts in a written movie.
constexpr uint32_t kMoviOffset = 4096;
// The most streams, and the largest format, that a movie may hold.
constexpr size_t kMaxStreams = 64;
constexpr uint32_t kMaxFormat = 65536;
constexpr DWORD kAvifHasIndex = 0x10;
constexpr ULONGLONG kLimitMax = 0x7FFFFFFF;

ULONGLONG gSizeLimit = kLimitMax;
int gInitCount = 0;

}  // namespace

struct Sample {
  uint64_t offset;  // of the data, after the 8-byte header
  uint32_t size;
  uint32_t flags;
};

struct AVISTREAM {
  ULONG refs = 0;
  AVIFILE* file = nullptr;  // file streams
  uint32_t number = 0;
  AVISTREAMINFOA info{};
  std::vector<uint8_t> format;  // stored bytes
  std::vector<Sample> samples;
  // Compressed streams.
  AVISTREAM* source = nullptr;
  const vfw::Codec* codec = nullptr;
  int quality = 75;
  // A system codec (libavcodec): its options, and the encoder opened with
  // the format.
  DWORD systemHandler = 0;
  vfw::EncodeOptions options;
  std::unique_ptr<vfw::FrameEncoder> encoder;
  BITMAPINFOHEADER input{};  // the frames given
  bool hasInput = false;
  LONG next = 0;
};

struct IndexEntry {
  FOURCC id;
  uint32_t flags;
  uint64_t offset;  // of the chunk header
  uint32_t size;
};

struct AVIFILE {
  ULONG refs = 1;
  HMMIO h = nullptr;
  bool writing = false;
  std::string path;
  std::vector<AVISTREAM*> streams;
  // Writing.
  uint64_t end = 0;  // where the next sample goes
  std::vector<IndexEntry> index;
  // Reading.
  bool cut = false;  // the file ends before its RIFF size says: read-only
  uint32_t avihFlags = 0;
  uint32_t width = 0, height = 0, totalFrames = 0, microSecPerFrame = 0, maxBytesPerSec = 0;
};

struct AVIGETFRAME {
  AVISTREAM* stream;
  BITMAPINFOHEADER stored;
  std::vector<uint8_t> palette;
  std::vector<uint8_t> sample;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> out;
  // A system codec: its decoder, the sample it was given last, the sample
  // whose frame comes out next, and the sample whose frame `rows` holds.
  std::unique_ptr<vfw::FrameDecoder> decoder;
  bool started = false, drained = false;
  LONG fed = -1, next = 0, shown = -1;
};

namespace {

char Digit(uint32_t v) { return (char)('0' + v % 10); }

FOURCC SampleId(uint32_t number, bool compressed) {
  return mmioFOURCC(Digit(number / 10), Digit(number), 'd', compressed ? 'c' : 'b');
}

bool WriteAt(HMMIO h, uint64_t pos, const std::vector<uint8_t>& bytes) {
  if (pos > kLimitMax || mmioSeek(h, (LONG)pos, SEEK_SET) != (LONG)pos) return false;
  return mmioWrite(h, reinterpret_cast<const char*>(bytes.data()), (LONG)bytes.size()) == (LONG)bytes.size();
}

bool ReadAt(HMMIO h, uint64_t pos, void* out, uint32_t size) {
  if (pos > kLimitMax || mmioSeek(h, (LONG)pos, SEEK_SET) != (LONG)pos) return false;
  return mmioRead(h, static_cast<HPSTR>(out), (LONG)size) == (LONG)size;
}

bool IsVideo(const AVISTREAM* s) { return s->info.fccType == streamtypeVIDEO; }

bool VideoHeader(const AVISTREAM* s, BITMAPINFOHEADER* h) {
  if (!IsVideo(s) || s->format.size() < 40) return false;
  *h = vfw::GetBitmapHeader(s->format.data());
  return true;
}

uint32_t LargestSample(const AVISTREAM* s) {
  uint32_t m = 0;
  for (const Sample& x : s->samples) m = std::max(m, x.size);
  return m;
}

void PutChunk(std::vector<uint8_t>* v, FOURCC id, const std::vector<uint8_t>& data) {
  vfw::PutLe32(v, id);
  vfw::PutLe32(v, (uint32_t)data.size());
  v->insert(v->end(), data.begin(), data.end());
  if (data.size() & 1) v->push_back(0);
}

// The "hdrl" list of a movie being finished.
std::vector<uint8_t> HeaderList(const AVIFILE* f) {
  const AVISTREAM* video = nullptr;
  for (const AVISTREAM* s : f->streams)
    if (IsVideo(s)) {
      video = s;
      break;
    }
  BITMAPINFOHEADER vh{};
  bool hasVideo = video && VideoHeader(video, &vh);
  uint64_t micro = 0, bytesPerSec = 0, largest = 0, frames = 0;
  if (video && video->info.dwRate) {
    micro = (uint64_t)video->info.dwScale * 1000000ull / video->info.dwRate;
  }
  for (const AVISTREAM* s : f->streams) {
    largest = std::max<uint64_t>(largest, LargestSample(s));
    if (s->info.dwScale) {
      // Bytes per second of the largest sample at the stream's rate, in 64
      // bits: large frames at high rates pass 32 bits.
      bytesPerSec += (uint64_t)LargestSample(s) * s->info.dwRate / s->info.dwScale;
    }
  }
  if (video) frames = video->samples.size();
  std::vector<uint8_t> avih;
  vfw::PutLe32(&avih, (uint32_t)std::min<uint64_t>(micro, 0xFFFFFFFFu));
  vfw::PutLe32(&avih, (uint32_t)std::min<uint64_t>(bytesPerSec, 0xFFFFFFFFu));
  vfw::PutLe32(&avih, 0);  // padding granularity
  vfw::PutLe32(&avih, kAvifHasIndex);
  vfw::PutLe32(&avih, (uint32_t)frames);
  vfw::PutLe32(&avih, 0);  // initial frames
  vfw::PutLe32(&avih, (uint32_t)f->streams.size());
  vfw::PutLe32(&avih, (uint32_t)std::min<uint64_t>(largest + 8, 0xFFFFFFFFu));
  vfw::PutLe32(&avih, hasVideo ? (uint32_t)vh.biWidth : 0);
  vfw::PutLe32(&avih, hasVideo ? (uint32_t)(vh.biHeight < 0 ? -vh.biHeight : vh.biHeight) : 0);
  for (int i = 0; i < 4; ++i) vfw::PutLe32(&avih, 0);

  std::vector<uint8_t> body;
  vfw::PutLe32(&body, kHdrl);
  PutChunk(&body, kAvih, avih);
  for (const AVISTREAM* s : f->streams) {
    std::vector<uint8_t> strh;
    const AVISTREAMINFOA& i = s->info;
    vfw::PutLe32(&strh, i.fccType);
    vfw::PutLe32(&strh, i.fccHandler);
    vfw::PutLe32(&strh, i.dwFlags);
    vfw::PutLe16(&strh, i.wPriority);
    vfw::PutLe16(&strh, i.wLanguage);
    vfw::PutLe32(&strh, i.dwInitialFrames);
    vfw::PutLe32(&strh, i.dwScale);
    vfw::PutLe32(&strh, i.dwRate);
    vfw::PutLe32(&strh, i.dwStart);
    vfw::PutLe32(&strh, (uint32_t)s->samples.size());
    vfw::PutLe32(&strh, LargestSample(s));
    vfw::PutLe32(&strh, i.dwQuality);
    vfw::PutLe32(&strh, i.dwSampleSize);
    vfw::PutLe16(&strh, (uint16_t)i.rcFrame.left);
    vfw::PutLe16(&strh, (uint16_t)i.rcFrame.top);
    vfw::PutLe16(&strh, (uint16_t)i.rcFrame.right);
    vfw::PutLe16(&strh, (uint16_t)i.rcFrame.bottom);
    std::vector<uint8_t> strl;
    vfw::PutLe32(&strl, kStrl);
    PutChunk(&strl, kStrh, strh);
    PutChunk(&strl, kStrf, s->format);
    size_t nameLen = strnlen(i.szName, sizeof i.szName - 1);
    if (nameLen) {
      std::vector<uint8_t> name(i.szName, i.szName + nameLen);
      name.push_back(0);
      PutChunk(&strl, kStrn, name);
    }
    PutChunk(&body, FOURCC_LIST, strl);
  }
  std::vector<uint8_t> list;
  vfw::PutLe32(&list, FOURCC_LIST);
  vfw::PutLe32(&list, (uint32_t)body.size());
  list.insert(list.end(), body.begin(), body.end());
  return list;
}

// The header list and the JUNK filler that together take the header area.
bool HeaderAreaFits(const AVIFILE* f) { return 12 + HeaderList(f).size() + 8 <= kMoviOffset; }

// Writes the index, the headers and the sizes, and closes the file.  A
// file cut short by a failed write is finished up to its last good sample.
void FinishWrite(AVIFILE* f) {
  HMMIO h = f->h;
  bool ok = true;
  std::vector<uint8_t> idx;
  for (const IndexEntry& e : f->index) {
    vfw::PutLe32(&idx, e.id);
    vfw::PutLe32(&idx, e.flags);
    vfw::PutLe32(&idx, (uint32_t)(e.offset - (kMoviOffset + 8)));
    vfw::PutLe32(&idx, e.size);
  }
  std::vector<uint8_t> idxChunk;
  PutChunk(&idxChunk, kIdx1, idx);
  ok = ok && WriteAt(h, f->end, idxChunk);
  uint64_t fileEnd = f->end + idxChunk.size();
  std::vector<uint8_t> head;
  vfw::PutLe32(&head, FOURCC_RIFF);
  vfw::PutLe32(&head, (uint32_t)(fileEnd - 8));
  vfw::PutLe32(&head, kAvi);
  std::vector<uint8_t> hdrl = HeaderList(f);
  head.insert(head.end(), hdrl.begin(), hdrl.end());
  if (head.size() + 8 <= kMoviOffset) {
    uint32_t junk = kMoviOffset - (uint32_t)head.size() - 8;
    vfw::PutLe32(&head, kJunk);
    vfw::PutLe32(&head, junk);
    head.resize(kMoviOffset, 0);
  } else {
    ok = false;  // refused earlier by AVIStreamSetFormat; never written over samples
    head.resize(12);
  }
  vfw::PutLe32(&head, FOURCC_LIST);
  vfw::PutLe32(&head, (uint32_t)(f->end - (kMoviOffset + 8)));
  vfw::PutLe32(&head, kMovi);
  if (head.size() == kMoviOffset + 12) ok = ok && WriteAt(h, 0, head);
  mmioClose(h, 0);
  f->h = nullptr;
  // The file was written over in place: what it held past the finished
  // movie (a longer movie before, or a failed write's bytes) is cut off.
  // A file already of that length is left alone: cutting it to its own
  // length waits for the writeback of its last page.
  struct stat st{};
  if (stat(kernel::HostPath(f->path.c_str()).c_str(), &st) == 0 && (uint64_t)st.st_size > fileEnd)
    ok = truncate(kernel::HostPath(f->path.c_str()).c_str(), (off_t)fileEnd) == 0 && ok;
  (void)ok;
}

void DestroyFile(AVIFILE* f) {
  if (f->h) {
    if (f->writing) FinishWrite(f);
    else mmioClose(f->h, 0);
  }
  for (AVISTREAM* s : f->streams) delete s;
  delete f;
}

// ---- reading ---------------------------------------------------------------

bool ReadChunkBytes(HMMIO h, const MMCKINFO& ck, uint32_t cap, std::vector<uint8_t>* out) {
  if (ck.cksize > cap) return false;
  out->resize(ck.cksize);
  return ck.cksize == 0 || ReadAt(h, ck.dwDataOffset, out->data(), ck.cksize);
}

bool ReadStreamList(AVIFILE* f, const MMCKINFO& strl) {
  HMMIO h = f->h;
  AVISTREAM* s = new AVISTREAM;
  s->file = f;
  s->number = (uint32_t)f->streams.size();
  f->streams.push_back(s);
  MMCKINFO ck{};
  mmioSeek(h, (LONG)(strl.dwDataOffset + 4), SEEK_SET);
  ck.ckid = kStrh;
  std::vector<uint8_t> b;
  if (mmioDescend(h, &ck, &strl, MMIO_FINDCHUNK) != 0 || ck.cksize < 48 || !ReadChunkBytes(h, ck, 4096, &b))
    return false;
  AVISTREAMINFOA& i = s->info;
  i.fccType = vfw::GetLe32(&b[0]);
  i.fccHandler = vfw::GetLe32(&b[4]);
  i.dwFlags = vfw::GetLe32(&b[8]);
  i.wPriority = vfw::GetLe16(&b[12]);
  i.wLanguage = vfw::GetLe16(&b[14]);
  i.dwInitialFrames = vfw::GetLe32(&b[16]);
  i.dwScale = vfw::GetLe32(&b[20]);
  i.dwRate = vfw::GetLe32(&b[24]);
  i.dwStart = vfw::GetLe32(&b[28]);
  i.dwLength = vfw::GetLe32(&b[32]);
  i.dwSuggestedBufferSize = vfw::GetLe32(&b[36]);
  i.dwQuality = vfw::GetLe32(&b[40]);
  i.dwSampleSize = vfw::GetLe32(&b[44]);
  if (b.size() >= 64) {
    // A header with the rectangle in 32-bit values.
    i.rcFrame.left = (LONG)vfw::GetLe32(&b[48]);
    i.rcFrame.top = (LONG)vfw::GetLe32(&b[52]);
    i.rcFrame.right = (LONG)vfw::GetLe32(&b[56]);
    i.rcFrame.bottom = (LONG)vfw::GetLe32(&b[60]);
  } else if (b.size() >= 56) {
    i.rcFrame.left = (int16_t)vfw::GetLe16(&b[48]);
    i.rcFrame.top = (int16_t)vfw::GetLe16(&b[50]);
    i.rcFrame.right = (int16_t)vfw::GetLe16(&b[52]);
    i.rcFrame.bottom = (int16_t)vfw::GetLe16(&b[54]);
  }
  mmioSeek(h, (LONG)(strl.dwDataOffset + 4), SEEK_SET);
  ck = MMCKINFO{};
  ck.ckid = kStrf;
  if (mmioDescend(h, &ck, &strl, MMIO_FINDCHUNK) != 0 || !ReadChunkBytes(h, ck, kMaxFormat, &s->format)) return false;
  if (IsVideo(s) && s->format.size() < 40) return false;
  mmioSeek(h, (LONG)(strl.dwDataOffset + 4), SEEK_SET);
  ck = MMCKINFO{};
  ck.ckid = kStrn;
  if (mmioDescend(h, &ck, &strl, MMIO_FINDCHUNK) == 0 && ReadChunkBytes(h, ck, 4096, &b)) {
    size_t n = std::min(b.size(), sizeof i.szName - 1);
    std::memcpy(i.szName, b.data(), n);
    i.szName[n] = 0;
  }
  return true;
}

// The stream a sample id names ("NNxx" with two digits), or -1.
int StreamOfId(FOURCC id, size_t streams) {
  char a = (char)(id & 0xFF), b = (char)((id >> 8) & 0xFF);
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  int n = (a - '0') * 10 + (b - '0');
  return (size_t)n < streams ? n : -1;
}

// The index from "idx1": offsets from the "movi" type (the usual form) or
// from the file's start; each entry must name a chunk inside "movi" whose
// header agrees with it.
bool ReadIndex(AVIFILE* f, const MMCKINFO& riff, const MMCKINFO& movi) {
  HMMIO h = f->h;
  if (mmioSeek(h, (LONG)(movi.dwDataOffset + movi.cksize + (movi.cksize & 1)), SEEK_SET) < 0) return false;
  MMCKINFO ck{};
  ck.ckid = kIdx1;
  if (mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK) != 0) return false;
  uint32_t count = ck.cksize / 16;
  if (count == 0) return false;
  std::vector<uint8_t> raw((size_t)count * 16);
  if (!ReadAt(h, ck.dwDataOffset, raw.data(), (uint32_t)raw.size())) return false;
  uint64_t moviEnd = (uint64_t)movi.dwDataOffset + movi.cksize;
  uint64_t base = movi.dwDataOffset;
  // Decide the base from the first entry's chunk header.
  {
    FOURCC id = vfw::GetLe32(&raw[0]);
    uint32_t off = vfw::GetLe32(&raw[8]);
    uint8_t head[4];
    bool rel = base + off + 8 <= moviEnd && ReadAt(h, base + off, head, 4) && vfw::GetLe32(head) == id;
    if (!rel) {
      bool abs = off > movi.dwDataOffset && (uint64_t)off + 8 <= moviEnd && ReadAt(h, off, head, 4) &&
                 vfw::GetLe32(head) == id;
      if (!abs) return false;
      base = 0;
    }
  }
  std::vector<std::vector<Sample>> found(f->streams.size());
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* e = &raw[(size_t)k * 16];
    FOURCC id = vfw::GetLe32(e);
    int n = StreamOfId(id, f->streams.size());
    if (n < 0) continue;  // "rec " lists and other entries
    uint64_t at = base + vfw::GetLe32(e + 8);
    uint32_t size = vfw::GetLe32(e + 12);
    if (at < (uint64_t)movi.dwDataOffset + 4 || at + 8 + size > moviEnd) return false;
    found[n].push_back(Sample{at + 8, size, vfw::GetLe32(e + 4)});
  }
  for (size_t n = 0; n < found.size(); ++n) f->streams[n]->samples = std::move(found[n]);
  return true;
}

// Without an index: the samples as the "movi" list holds them.
void ScanMovi(AVIFILE* f, const MMCKINFO& movi) {
  HMMIO h = f->h;
  for (AVISTREAM* s : f->streams) s->samples.clear();
  if (mmioSeek(h, (LONG)(movi.dwDataOffset + 4), SEEK_SET) < 0) return;
  for (;;) {
    MMCKINFO ck{};
    if (mmioDescend(h, &ck, &movi, 0) != 0) return;
    if (ck.ckid == FOURCC_LIST) {
      // A "rec " group: its samples are the next chunks, within it.
      if (mmioSeek(h, (LONG)(ck.dwDataOffset + 4), SEEK_SET) < 0) return;
      continue;
    }
    int n = StreamOfId(ck.ckid, f->streams.size());
    if (n >= 0) f->streams[n]->samples.push_back(Sample{ck.dwDataOffset, ck.cksize, AVIIF_KEYFRAME});
    if (mmioAscend(h, &ck, 0) != 0) return;
  }
}

// The file's "RIFF" form.  A movie cut short (a render stopped by a crash
// or a full disk, a copy broken off) claims more than the file holds; its
// form is then taken as ending where the file does, and the file as cut.
bool FindForm(AVIFILE* f, MMCKINFO* riff) {
  HMMIO h = f->h;
  *riff = MMCKINFO{};
  riff->fccType = kAvi;
  if (mmioDescend(h, riff, nullptr, MMIO_FINDRIFF) == 0) return riff->dwDataOffset == 8;
  LONG fileEnd = mmioSeek(h, 0, SEEK_END);
  uint8_t head[12];
  if (fileEnd < 12 || !ReadAt(h, 0, head, 12)) return false;
  if (vfw::GetLe32(head) != FOURCC_RIFF || vfw::GetLe32(head + 8) != kAvi) return false;
  if ((uint64_t)vfw::GetLe32(head + 4) + 8 <= (uint64_t)fileEnd) return false;  // refused for another reason
  riff->ckid = FOURCC_RIFF;
  riff->cksize = (DWORD)fileEnd - 8;
  riff->dwDataOffset = 8;
  f->cut = true;
  return mmioSeek(h, 12, SEEK_SET) == 12;
}

// The "movi" list among the form's children.  In a cut file it runs past
// the end: it is taken up to the end of the file, and the walk of its
// samples stops at the first one cut short.
bool FindMovi(AVIFILE* f, const MMCKINFO& riff, MMCKINFO* movi) {
  HMMIO h = f->h;
  *movi = MMCKINFO{};
  if (mmioSeek(h, (LONG)(riff.dwDataOffset + 4), SEEK_SET) < 0) return false;
  movi->fccType = kMovi;
  if (mmioDescend(h, movi, &riff, MMIO_FINDLIST) == 0) return true;
  if (!f->cut) return false;
  const uint64_t end = (uint64_t)riff.dwDataOffset + riff.cksize;
  uint64_t at = riff.dwDataOffset + 4;
  while (at + 12 <= end) {
    uint8_t head[12];
    if (!ReadAt(h, at, head, 12)) return false;
    const uint32_t size = vfw::GetLe32(head + 4);
    if (vfw::GetLe32(head) == FOURCC_LIST && vfw::GetLe32(head + 8) == kMovi && size >= 4) {
      movi->ckid = FOURCC_LIST;
      movi->dwDataOffset = (DWORD)(at + 8);
      movi->cksize = (DWORD)std::min<uint64_t>(size, end - (at + 8));
      return true;
    }
    // Any other child must be whole: what lies behind it cannot be trusted.
    if (at + 8 + size > end) return false;
    at += 8 + size + (size & 1);
  }
  return false;
}

HRESULT OpenForReading(AVIFILE* f) {
  HMMIO h = f->h;
  MMCKINFO riff{};
  if (!FindForm(f, &riff)) return AVIERR_BADFORMAT;
  MMCKINFO hdrl{};
  hdrl.fccType = kHdrl;
  if (mmioDescend(h, &hdrl, &riff, MMIO_FINDLIST) != 0) return AVIERR_BADFORMAT;
  MMCKINFO ck{};
  ck.ckid = kAvih;
  std::vector<uint8_t> b;
  if (mmioDescend(h, &ck, &hdrl, MMIO_FINDCHUNK) != 0 || ck.cksize < 40 || !ReadChunkBytes(h, ck, 4096, &b))
    return AVIERR_BADFORMAT;
  f->microSecPerFrame = vfw::GetLe32(&b[0]);
  f->maxBytesPerSec = vfw::GetLe32(&b[4]);
  f->avihFlags = vfw::GetLe32(&b[12]);
  f->totalFrames = vfw::GetLe32(&b[16]);
  f->width = vfw::GetLe32(&b[32]);
  f->height = vfw::GetLe32(&b[36]);
  mmioSeek(h, (LONG)(hdrl.dwDataOffset + 4), SEEK_SET);
  for (;;) {
    MMCKINFO strl{};
    strl.fccType = kStrl;
    if (mmioDescend(h, &strl, &hdrl, MMIO_FINDLIST) != 0) break;
    if (f->streams.size() >= kMaxStreams || !ReadStreamList(f, strl)) return AVIERR_BADFORMAT;
    if (mmioSeek(h, (LONG)(strl.dwDataOffset + strl.cksize + (strl.cksize & 1)), SEEK_SET) < 0) break;
  }
  if (f->streams.empty()) return AVIERR_BADFORMAT;
  MMCKINFO movi{};
  if (!FindMovi(f, riff, &movi)) return AVIERR_BADFORMAT;
  if (!ReadIndex(f, riff, movi)) ScanMovi(f, movi);
  size_t samples = 0;
  for (AVISTREAM* s : f->streams) {
    s->info.dwLength = (DWORD)s->samples.size();
    samples += s->samples.size();
  }
  // A cut file that holds no complete sample has nothing to show.
  if (f->cut && samples == 0) return AVIERR_BADFORMAT;
  return AVIERR_OK;
}

void StreamRef(AVISTREAM* s) {
  if (s->refs++ == 0) {
    if (s->file) AVIFileAddRef(s->file);
    if (s->source) AVIStreamAddRef(s->source);
  }
}

// Writes one sample chunk into a file stream, within the size limit.
HRESULT WriteSample(AVISTREAM* s, const uint8_t* data, uint32_t size, DWORD flags) {
  AVIFILE* f = s->file;
  if (!f || !f->writing || !f->h) return AVIERR_READONLY;
  // The finished file: this sample, the index with its entry, all in 64 bits.
  uint64_t after = f->end + 8 + size + (size & 1);
  uint64_t total = after + 8 + 16 * ((uint64_t)f->index.size() + 1);
  if (total > gSizeLimit) return AVIERR_FILEWRITE;
  if (mmioSeek(f->h, (LONG)f->end, SEEK_SET) != (LONG)f->end) return AVIERR_FILEWRITE;
  bool compressed = s->info.fccHandler != 0 && s->info.fccHandler != kVfwHandlerDIB;
  MMCKINFO ck{};
  ck.ckid = SampleId(s->number, compressed);
  if (mmioCreateChunk(f->h, &ck, 0) != 0) return AVIERR_FILEWRITE;
  if (size && mmioWrite(f->h, reinterpret_cast<const char*>(data), (LONG)size) != (LONG)size) return AVIERR_FILEWRITE;
  if (mmioAscend(f->h, &ck, 0) != 0) return AVIERR_FILEWRITE;
  f->index.push_back(IndexEntry{ck.ckid, flags & AVIIF_KEYFRAME, f->end, size});
  s->samples.push_back(Sample{f->end + 8, size, flags});
  f->end = after;
  return AVIERR_OK;
}

}  // namespace

// ---- the library -------------------------------------------------------------

void AVIFileInit() { ++gInitCount; }
void AVIFileExit() {
  if (gInitCount > 0) --gInitCount;
}

ULONGLONG VfwSetFileSizeLimit(ULONGLONG bytes) {
  ULONGLONG old = gSizeLimit;
  gSizeLimit = std::min(bytes, kLimitMax);
  return old;
}
ULONGLONG VfwGetFileSizeLimit() { return gSizeLimit; }

BOOL VfwFileIsCut(PAVIFILE pfile) { return pfile && pfile->cut ? TRUE : FALSE; }

namespace {
void CopyName(const std::string& text, LPSTR name, LONG size) {
  if (!name || size <= 0) return;
  size_t n = std::min<size_t>(text.size(), (size_t)size - 1);
  std::memcpy(name, text.data(), n);
  name[n] = 0;
}
}  // namespace

BOOL VfwStreamCodecName(PAVISTREAM pavi, LPSTR name, LONG size) {
  BITMAPINFOHEADER h;
  if (!pavi || pavi->source || !VideoHeader(pavi, &h)) return FALSE;
  std::string text;
  if (h.biCompression == 0 || h.biCompression == 3) text = "Full Frames (Uncompressed)";
  else if (h.biCompression == kVfwCompressionMJPG) text = "Motion JPEG (MJPG)";
  else text = vfw::CodecName(h.biCompression);
  CopyName(text, name, size);
  return TRUE;
}

BOOL VfwStreamCanDecode(PAVISTREAM pavi) {
  BITMAPINFOHEADER h;
  if (!pavi || pavi->source || !VideoHeader(pavi, &h)) return FALSE;
  return vfw::CanDecode(h) || vfw::SystemCanDecode(h);
}

BOOL VfwMovieMissingCodec(LPCSTR path, LPSTR name, LONG size) {
  PAVIFILE f = nullptr;
  if (!path || AVIFileOpenA(&f, path, OF_READ, nullptr) != AVIERR_OK) return FALSE;
  BOOL missing = FALSE;
  PAVISTREAM s = nullptr;
  if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    missing = !VfwStreamCanDecode(s) && VfwStreamCodecName(s, name, size);
    AVIStreamRelease(s);
  }
  AVIFileRelease(f);
  return missing;
}

BOOL VfwCompressorAt(int index, DWORD* handler, LPSTR name, LONG size) {
  const auto& list = vfw::CompressorList();
  if (index < 0 || (size_t)index >= list.size()) return FALSE;
  if (handler) *handler = list[(size_t)index].handler;
  CopyName(list[(size_t)index].name, name, size);
  return TRUE;
}

HRESULT AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, const CLSID*) {
  if (!ppfile) return AVIERR_BADPARAM;
  *ppfile = nullptr;
  if (!szFile) return AVIERR_BADPARAM;
  AVIFILE* f = new AVIFILE;
  f->path = szFile;
  f->writing = (uMode & OF_CREATE) != 0;
  if (f->writing && !(uMode & (OF_WRITE | OF_READWRITE))) {
    delete f;
    return AVIERR_BADFLAGS;
  }
  // A movie written over an existing file is written in place (the file
  // is cut to the movie's length when it is finished): emptying the file
  // first waits for the writeback of the movie it held, and gives its pages
  // back only to ask for them again.  A file that is not there is made.
  if (f->writing) f->h = mmioOpen(szFile, nullptr, MMIO_ALLOCBUF | MMIO_READWRITE);
  if (!f->h)
    f->h = mmioOpen(szFile, nullptr, MMIO_ALLOCBUF | (f->writing ? (MMIO_CREATE | MMIO_READWRITE) : MMIO_READ));
  if (!f->h) {
    delete f;
    return AVIERR_FILEOPEN;
  }
  if (f->writing) {
    // The header area stays empty until the file is finished.
    std::vector<uint8_t> zero(kMoviOffset + 12, 0);
    if (!WriteAt(f->h, 0, zero)) {
      DestroyFile(f);
      return AVIERR_FILEWRITE;
    }
    f->end = kMoviOffset + 12;
  } else {
    HRESULT r = OpenForReading(f);
    // A cut file is read only: asked for writing, it is refused.
    if (r == AVIERR_OK && f->cut && (uMode & (OF_WRITE | OF_READWRITE))) r = AVIERR_READONLY;
    if (r != AVIERR_OK) {
      DestroyFile(f);
      return r;
    }
  }
  *ppfile = f;
  return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE pfile) { return pfile ? ++pfile->refs : 0; }

ULONG AVIFileRelease(PAVIFILE pfile) {
  if (!pfile || pfile->refs == 0) return 0;
  if (--pfile->refs) return pfile->refs;
  DestroyFile(pfile);
  return 0;
}

HRESULT AVIFileInfoA(PAVIFILE pfile, AVIFILEINFOA* pfi, LONG lSize) {
  if (!pfile || !pfi || lSize < 0) return AVIERR_BADPARAM;
  AVIFILEINFOA i{};
  i.dwStreams = (DWORD)pfile->streams.size();
  i.dwFlags = pfile->writing ? kAvifHasIndex : pfile->avihFlags;
  i.dwCaps = pfile->writing ? AVIFILECAPS_CANREAD | AVIFILECAPS_CANWRITE : AVIFILECAPS_CANREAD;
  i.dwMaxBytesPerSec = pfile->maxBytesPerSec;
  i.dwWidth = pfile->width;
  i.dwHeight = pfile->height;
  for (AVISTREAM* s : pfile->streams) {
    BITMAPINFOHEADER h;
    if (VideoHeader(s, &h)) {
      i.dwWidth = (DWORD)h.biWidth;
      i.dwHeight = (DWORD)(h.biHeight < 0 ? -h.biHeight : h.biHeight);
      i.dwScale = s->info.dwScale;
      i.dwRate = s->info.dwRate;
      i.dwLength = (DWORD)s->samples.size();
      i.dwSuggestedBufferSize = LargestSample(s);
      break;
    }
  }
  std::strcpy(i.szFileType, "AVI");
  std::memcpy(pfi, &i, std::min<size_t>((size_t)lSize, sizeof i));
  return AVIERR_OK;
}

HRESULT AVIFileCreateStreamA(PAVIFILE pfile, PAVISTREAM* ppavi, AVISTREAMINFOA* psi) {
  if (!ppavi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  if (!pfile || !psi) return AVIERR_BADPARAM;
  if (!pfile->writing || !pfile->h) return AVIERR_READONLY;
  if (pfile->streams.size() >= 100 || pfile->streams.size() >= kMaxStreams) return AVIERR_UNSUPPORTED;
  AVISTREAM* s = new AVISTREAM;
  s->file = pfile;
  s->number = (uint32_t)pfile->streams.size();
  s->info = *psi;
  s->info.szName[sizeof s->info.szName - 1] = 0;
  s->info.dwLength = 0;
  pfile->streams.push_back(s);
  if (!HeaderAreaFits(pfile)) {
    pfile->streams.pop_back();
    delete s;
    return AVIERR_UNSUPPORTED;
  }
  StreamRef(s);
  *ppavi = s;
  return AVIERR_OK;
}

HRESULT AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam) {
  if (!ppavi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  if (!pfile || lParam < 0) return AVIERR_BADPARAM;
  LONG k = 0;
  for (AVISTREAM* s : pfile->streams) {
    if (fccType && s->info.fccType != fccType) continue;
    if (k++ == lParam) {
      StreamRef(s);
      *ppavi = s;
      return AVIERR_OK;
    }
  }
  return AVIERR_NODATA;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM ppsSource, AVICOMPRESSOPTIONS* lpOptions,
                                CLSID*) {
  if (!ppsCompressed) return AVIERR_BADPARAM;
  *ppsCompressed = nullptr;
  if (!ppsSource || !lpOptions || !ppsSource->file) return AVIERR_BADPARAM;
  if (!ppsSource->file->writing) return AVIERR_READONLY;
  const vfw::Codec* codec = vfw::FindCodec(lpOptions->fccHandler);
  // Not one of the library's own: one of the system's encoders, or none.
  const vfw::CompressorEntry* system = codec ? nullptr : vfw::FindCompressor(lpOptions->fccHandler);
  if (!codec && !system) return AVIERR_NOCOMPRESSOR;
  AVISTREAM* c = new AVISTREAM;
  c->source = ppsSource;
  c->codec = codec;
  c->info = ppsSource->info;
  if (lpOptions->dwQuality != (DWORD)ICQUALITY_DEFAULT)
    c->quality = (int)std::clamp<DWORD>(lpOptions->dwQuality / 100, 1, 100);
  if (system) {
    c->systemHandler = system->handler;
    c->options.quality = lpOptions->dwQuality == (DWORD)ICQUALITY_DEFAULT
                             ? 75
                             : (int)std::min<DWORD>(lpOptions->dwQuality / 100, 100);
    // The key-frame interval and the data rate count when their flags say
    // so; the data rate is in kilobytes per second, as the compressor
    // page takes it.
    if (lpOptions->dwFlags & AVICOMPRESSF_KEYFRAMES)
      c->options.keyEvery = (int)std::min<DWORD>(lpOptions->dwKeyFrameEvery, 1u << 20);
    if ((lpOptions->dwFlags & AVICOMPRESSF_DATARATE) && (system->takes & vfw::kTakesDataRate))
      c->options.kbPerSecond = std::min<DWORD>(lpOptions->dwBytesPerSecond, 1u << 20);
    if (ppsSource->info.dwRate && ppsSource->info.dwScale) {
      c->options.rate = ppsSource->info.dwRate;
      c->options.scale = ppsSource->info.dwScale;
    }
  }
  ppsSource->info.fccHandler = codec ? codec->handler : system->handler;
  StreamRef(c);
  *ppsCompressed = c;
  return AVIERR_OK;
}

ULONG AVIStreamAddRef(PAVISTREAM pavi) {
  if (!pavi) return 0;
  StreamRef(pavi);
  return pavi->refs;
}

ULONG AVIStreamRelease(PAVISTREAM pavi) {
  if (!pavi || pavi->refs == 0) return 0;
  if (--pavi->refs) return pavi->refs;
  if (pavi->source) {
    AVISTREAM* src = pavi->source;
    delete pavi;  // compressed streams belong to no file
    AVIStreamRelease(src);
  } else {
    AVIFileRelease(pavi->file);  // file streams live as long as their file
  }
  return 0;
}

HRESULT AVIStreamInfoA(PAVISTREAM pavi, AVISTREAMINFOA* psi, LONG lSize) {
  if (!pavi || !psi || lSize < 0) return AVIERR_BADPARAM;
  AVISTREAMINFOA i = pavi->source ? pavi->source->info : pavi->info;
  i.dwLength = (DWORD)(pavi->source ? pavi->source->samples.size() : pavi->samples.size());
  std::memcpy(psi, &i, std::min<size_t>((size_t)lSize, sizeof i));
  return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat) {
  if (!pavi || !lpFormat || cbFormat <= 0 || (uint32_t)cbFormat > kMaxFormat || lPos != 0) return AVIERR_BADPARAM;
  AVISTREAM* target = pavi->source ? pavi->source : pavi;
  if (!target->file || !target->file->writing) return AVIERR_READONLY;
  if (!target->samples.empty()) return AVIERR_UNSUPPORTED;  // one format, before the first sample
  const uint8_t* bytes = static_cast<const uint8_t*>(lpFormat);
  std::vector<uint8_t> stored;
  if (pavi->source) {
    if (cbFormat < 40) return AVIERR_BADFORMAT;
    BITMAPINFOHEADER in;
    std::memcpy(&in, lpFormat, 40);  // the caller's header in memory
    BITMAPINFOHEADER out{};
    if (pavi->systemHandler) {
      // The encoder opens with the frames' format: its stored format holds
      // the codec's setup bytes.
      pavi->encoder.reset(vfw::OpenSystemEncoder(pavi->systemHandler, in, pavi->options, &stored));
      if (!pavi->encoder) return AVIERR_BADFORMAT;
    } else {
      if (!pavi->codec->makeFormat(in, &out)) return AVIERR_BADFORMAT;
      vfw::PutBitmapHeader(&stored, out);
    }
    if (!pavi->systemHandler && out.biCompression == 0 && out.biBitCount <= 8) {
      // The colour table goes along with frames of 8 bits and less.
      uint32_t entries = in.biClrUsed ? in.biClrUsed : (1u << in.biBitCount);
      if (entries > (1u << in.biBitCount) || 40 + (uint64_t)entries * 4 > (uint64_t)cbFormat)
        return AVIERR_BADFORMAT;
      stored.insert(stored.end(), bytes + 40, bytes + 40 + entries * 4);
    }
    pavi->input = in;
    pavi->hasInput = true;
  } else if (pavi->info.fccType == streamtypeVIDEO) {
    if (cbFormat < 40) return AVIERR_BADFORMAT;
    BITMAPINFOHEADER in;
    std::memcpy(&in, lpFormat, 40);
    vfw::PutBitmapHeader(&stored, in);
    stored.insert(stored.end(), bytes + 40, bytes + cbFormat);
  } else {
    stored.assign(bytes, bytes + cbFormat);
  }
  std::vector<uint8_t> old = std::move(target->format);
  target->format = std::move(stored);
  if (!HeaderAreaFits(target->file)) {
    target->format = std::move(old);
    return AVIERR_BADSIZE;
  }
  return AVIERR_OK;
}

HRESULT AVIStreamReadFormat(PAVISTREAM pavi, LONG, LPVOID lpFormat, LONG* lpcbFormat) {
  if (!pavi || !lpcbFormat) return AVIERR_BADPARAM;
  AVISTREAM* s = pavi->source ? pavi->source : pavi;
  LONG size = (LONG)s->format.size();
  if (!lpFormat) {
    *lpcbFormat = size;
    return AVIERR_OK;
  }
  LONG n = std::min(*lpcbFormat, size);
  if (n < 0) return AVIERR_BADPARAM;
  uint8_t* out = static_cast<uint8_t*>(lpFormat);
  if (IsVideo(s) && n >= 40) {
    BITMAPINFOHEADER h = vfw::GetBitmapHeader(s->format.data());
    std::memcpy(out, &h, 40);  // the header as it lies in memory
    std::memcpy(out + 40, s->format.data() + 40, (size_t)n - 40);
  } else {
    std::memcpy(out, s->format.data(), (size_t)n);
  }
  *lpcbFormat = n;
  return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, DWORD dwFlags,
                       LONG* plSampWritten, LONG* plBytesWritten) {
  if (plSampWritten) *plSampWritten = 0;
  if (plBytesWritten) *plBytesWritten = 0;
  if (!pavi || lSamples != 1 || cbBuffer < 0 || (cbBuffer > 0 && !lpBuffer)) return AVIERR_BADPARAM;
  HRESULT r;
  LONG bytes;
  if (pavi->source) {
    if (!pavi->hasInput) return AVIERR_BADFORMAT;
    if (lStart != pavi->next && lStart != -1) return AVIERR_BADPARAM;
    std::vector<uint8_t> store;
    const uint8_t* sample = nullptr;
    size_t sampleBytes = 0;
    DWORD flags = AVIIF_KEYFRAME;
    if (pavi->encoder) {
      bool key = false;
      if (!pavi->encoder->Encode(static_cast<const uint8_t*>(lpBuffer), (size_t)cbBuffer, &store, &key))
        return AVIERR_CANTCOMPRESS;
      sample = store.data();
      sampleBytes = store.size();
      flags = key ? AVIIF_KEYFRAME : 0;
    } else if (!pavi->codec || !pavi->codec->compress(pavi->input, static_cast<const uint8_t*>(lpBuffer),
                                                      (size_t)cbBuffer, pavi->quality, &store, &sample,
                                                      &sampleBytes)) {
      return AVIERR_CANTCOMPRESS;
    }
    if (sampleBytes > 0x7FFFFFF0u) return AVIERR_FILEWRITE;
    r = WriteSample(pavi->source, sample, (uint32_t)sampleBytes, flags);
    bytes = (LONG)sampleBytes;
    if (r == AVIERR_OK) ++pavi->next;
  } else {
    if (lStart != (LONG)pavi->samples.size() && lStart != -1) return AVIERR_BADPARAM;
    r = WriteSample(pavi, static_cast<const uint8_t*>(lpBuffer), (uint32_t)cbBuffer, dwFlags);
    bytes = cbBuffer;
  }
  if (r == AVIERR_OK) {
    if (plSampWritten) *plSampWritten = 1;
    if (plBytesWritten) *plBytesWritten = bytes;
  }
  return r;
}

HRESULT AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, LONG* plBytes,
                      LONG* plSamples) {
  if (plBytes) *plBytes = 0;
  if (plSamples) *plSamples = 0;
  if (!pavi || pavi->source || !pavi->file) return AVIERR_BADPARAM;
  if (lStart < 0 || (size_t)lStart >= pavi->samples.size()) return AVIERR_NODATA;
  const Sample& x = pavi->samples[(size_t)lStart];
  if (!lpBuffer) {
    if (plBytes) *plBytes = (LONG)x.size;
    if (plSamples) *plSamples = 1;
    return AVIERR_OK;
  }
  if (cbBuffer < 0 || (uint32_t)cbBuffer < x.size) return AVIERR_BUFFERTOOSMALL;
  AVIFILE* f = pavi->file;
  if (!f->h || (f->writing && mmioFlush(f->h, 0) != 0)) return AVIERR_FILEREAD;
  if (x.size && !ReadAt(f->h, x.offset, lpBuffer, x.size)) return AVIERR_FILEREAD;
  if (plBytes) *plBytes = (LONG)x.size;
  if (plSamples) *plSamples = 1;
  return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM pavi) { return pavi ? 0 : -1; }

LONG AVIStreamLength(PAVISTREAM pavi) {
  if (!pavi) return -1;
  AVISTREAM* s = pavi->source ? pavi->source : pavi;
  return (LONG)s->samples.size();
}

namespace {

// The last system decoder closed, kept with its place for the next opening
// of the same stream of the same file (as it is on disk: the same file,
// size and change time, and the same stored format).  A movie backdrop
// opens its movie for every rendered frame; the frame after the last one
// then comes from the decoder's state instead of from the key frame.
struct KeptDecoder {
  std::string path;
  struct stat st{};
  uint32_t stream = 0;
  std::vector<uint8_t> format;
  std::vector<Sample> samples;  // and the same index: file times are coarse
  std::unique_ptr<AVIGETFRAME> frames;
};

bool SameSamples(const std::vector<Sample>& a, const std::vector<Sample>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].offset != b[i].offset || a[i].size != b[i].size || a[i].flags != b[i].flags) return false;
  return true;
}
std::mutex gKeptLock;
KeptDecoder gKept;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool FileStat(const AVISTREAM* s, struct stat* st) {
  return s->file && !s->file->writing && !s->file->path.empty() &&
         stat(kernel::HostPath(s->file->path.c_str()).c_str(), st) == 0;
}

// The kept decoder's state for this stream, or null.
std::unique_ptr<AVIGETFRAME> TakeKept(const AVISTREAM* s) {
  struct stat st{};
  if (!FileStat(s, &st)) return nullptr;
  std::lock_guard<std::mutex> hold(gKeptLock);
  if (!gKept.frames || gKept.path != s->file->path || gKept.stream != s->number || gKept.format != s->format ||
      !SameFile(gKept.st, st) || !SameSamples(gKept.samples, s->samples))
    return nullptr;
  return std::move(gKept.frames);
}

void Keep(AVIGETFRAME* pg) {
  struct stat st{};
  if (!pg->decoder || !FileStat(pg->stream, &st)) {
    delete pg;
    return;
  }
  std::unique_ptr<AVIGETFRAME> old;
  {
    std::lock_guard<std::mutex> hold(gKeptLock);
    old = std::move(gKept.frames);
    gKept.path = pg->stream->file->path;
    gKept.st = st;
    gKept.stream = pg->stream->number;
    gKept.format = pg->stream->format;
    gKept.samples = pg->stream->samples;
    pg->stream = nullptr;
    gKept.frames.reset(pg);
  }
}

}  // namespace

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, LPBITMAPINFOHEADER lpbiWanted) {
  if (!pavi || pavi->source || !IsVideo(pavi)) return nullptr;
  if (lpbiWanted && lpbiWanted->biBitCount != 24) return nullptr;
  BITMAPINFOHEADER h;
  if (!VideoHeader(pavi, &h)) return nullptr;
  std::unique_ptr<vfw::FrameDecoder> decoder;
  if (!vfw::CanDecode(h)) {
    if (std::unique_ptr<AVIGETFRAME> kept = TakeKept(pavi)) {
      kept->stream = pavi;
      StreamRef(pavi);
      return kept.release();
    }
    // Any other codec is the system's: its setup bytes follow the header.
    decoder.reset(vfw::OpenSystemDecoder(h, pavi->format.data() + 40, pavi->format.size() - 40));
    if (!decoder) return nullptr;
  }
  AVIGETFRAME* g = new AVIGETFRAME;
  g->stream = pavi;
  g->stored = h;
  g->decoder = std::move(decoder);
  if (h.biCompression == 3 && h.biSize >= 52 && h.biSize <= pavi->format.size()) {
    // A longer header holds the colour masks itself (after its first 40
    // bytes); the decoder takes them where a 40-byte header has them.
    g->palette.assign(pavi->format.begin() + 40, pavi->format.begin() + 52);
  } else if (h.biSize >= 40 && h.biSize <= pavi->format.size()) {
    g->palette.assign(pavi->format.begin() + h.biSize, pavi->format.end());
  }
  g->palette.resize(g->palette.size() / 4 * 4);
  StreamRef(pavi);
  return g;
}

namespace {

bool ReadWholeSample(AVIGETFRAME* pg, LONG pos) {
  LONG size = 0;
  if (AVIStreamRead(pg->stream, pos, 1, nullptr, 0, &size, nullptr) != AVIERR_OK) return false;
  pg->sample.resize((size_t)size);
  return AVIStreamRead(pg->stream, pos, 1, pg->sample.data(), size, nullptr, nullptr) == AVIERR_OK;
}

// The frame of sample `pos` through a system decoder.  An empty sample (a
// dropped frame) shows the frame before it.  Frames go on from the last one
// decoded when `pos` lies ahead with no key frame between; otherwise the
// decoder starts again at the key frame at or before `pos`.  The decoder's
// frames come out in display order, one for each non-empty sample from
// the key frame on.  (A frame-at-a-time reader cannot tell an open group's
// leading frames from others, so a stream with B-frames is decoded from its
// start when it is read backwards.)
bool SystemFrame(AVIGETFRAME* pg, LONG pos) {
  const std::vector<Sample>& samples = pg->stream->samples;
  const LONG count = (LONG)samples.size();
  if (pos < 0 || pos >= count) return false;
  while (pos > 0 && samples[(size_t)pos].size == 0) --pos;
  if (samples[(size_t)pos].size == 0) return false;
  if (pg->started && pos == pg->shown) return true;
  // A stream whose frames are stored out of display order (B-frames) may
  // refer past its key frames (open groups): such a stream starts again at
  // its first frame.
  LONG key = pos;
  if (pg->decoder->Reorders()) key = 0;
  while (key > 0 && !(samples[(size_t)key].flags & AVIIF_KEYFRAME)) --key;
  if (!pg->started || pos < pg->next || key > pg->next) {
    pg->decoder->Restart();
    pg->started = true;
    pg->drained = false;
    pg->fed = key - 1;
    pg->next = key;
    pg->shown = -1;
  }
  for (;;) {
    const int r = pg->decoder->Receive(&pg->rows);
    if (r < 0) {
      pg->started = false;
      return false;
    }
    if (r == 1) {
      const LONG at = pg->next;
      LONG n = at + 1;
      while (n < count && samples[(size_t)n].size == 0) ++n;
      pg->next = n;
      if (at == pos) {
        pg->shown = pos;
        return true;
      }
      continue;
    }
    if (pg->fed + 1 < count) {
      ++pg->fed;
      if (samples[(size_t)pg->fed].size == 0) continue;
      if (!ReadWholeSample(pg, pg->fed) || !pg->decoder->Send(pg->sample.data(), pg->sample.size())) {
        pg->started = false;
        return false;
      }
    } else if (!pg->drained) {
      pg->drained = true;
      pg->decoder->Send(nullptr, 0);
    } else {
      pg->started = false;  // the decoder gave fewer frames than the stream has
      return false;
    }
  }
}

}  // namespace

LPVOID AVIStreamGetFrame(PGETFRAME pg, LONG lPos) {
  if (!pg) return nullptr;
  if (pg->decoder) {
    if (!SystemFrame(pg, lPos)) return nullptr;
  } else {
    if (!ReadWholeSample(pg, lPos)) return nullptr;
    if (!vfw::DecodeFrame(pg->stored, pg->palette.data(), pg->palette.size() / 4, pg->sample.data(),
                          pg->sample.size(), &pg->rows))
      return nullptr;
  }
  BITMAPINFOHEADER out{};
  out.biSize = 40;
  out.biWidth = pg->stored.biWidth;
  out.biHeight = pg->stored.biHeight < 0 ? -pg->stored.biHeight : pg->stored.biHeight;
  out.biPlanes = 1;
  out.biBitCount = 24;
  out.biSizeImage = (DWORD)pg->rows.size();
  pg->out.resize(40 + pg->rows.size());
  std::memcpy(pg->out.data(), &out, 40);  // a header in memory for the caller
  std::memcpy(pg->out.data() + 40, pg->rows.data(), pg->rows.size());
  return pg->out.data();
}

HRESULT AVIStreamGetFrameClose(PGETFRAME pg) {
  if (!pg) return AVIERR_BADPARAM;
  AVISTREAM* stream = pg->stream;
  Keep(pg);  // a system decoder is kept for the next opening; others go
  AVIStreamRelease(stream);
  return AVIERR_OK;
}
