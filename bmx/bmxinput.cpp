// The reader's input stream over a ByteStream.
#include "bmx/bmxinput.h"

#include <algorithm>
#include <cstring>

#include "bmx/bmxformat.h"

namespace {

// Doubles as the threshold in Read from which a request skips the buffer.
constexpr int32_t kBufferSize = 8192;
constexpr int32_t kCopyPiece = 8192;
constexpr int32_t kReadFailed = 350;

uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace

// Seeks to the end and back to measure the data, so the stream is left where it was found and that
// place becomes position 0. A stream already at its end is accepted with size 0. Only the
// ByteStream struct is copied; its file must stay usable as long as this object reads.
BmxInputStream* BmxInputStream::Create(ByteStream* stream, int32_t byteOrder) {
  if (!stream || !stream->file || !stream->seek || !stream->read) return nullptr;
  LONG here = stream->seek(stream->file, 1, 0);
  if (here < 0) return nullptr;
  LONG end = stream->seek(stream->file, 2, 0);
  if (end < here || stream->seek(stream->file, 0, here) != here) return nullptr;
  auto* in = new BmxInputStream();
  in->stream_ = *stream;
  in->base_ = here;
  in->size_ = static_cast<int32_t>(end - here);
  in->buffer_.resize(kBufferSize);
  if (in->SetByteOrder(byteOrder == 0 ? BMX_LITTLE_ENDIAN : byteOrder) != 0) {
    delete in;
    return nullptr;
  }
  return in;
}

BmxInputStream::~BmxInputStream() = default;

// Keeps 0 <= pos_ <= size_, which the size checks in the read methods rely on. The buffer is left
// alone, so a short move inside it costs no new read.
int32_t BmxInputStream::Seek(int32_t position) {
  // Positions outside the data are not reached: the stream stays put and
  // the caller sees a different position.
  if (position < 0 || position > size_) return pos_;
  pos_ = position;
  return pos_;
}

// Positions the underlying stream before each read, so it does not matter where that stream was
// left. A short read is fine: bufLen_ records what arrived and Read calls again for the rest.
int32_t BmxInputStream::Fill() {
  LONG at = base_ + pos_;
  if (stream_.seek(stream_.file, 0, at) != at) return 0;
  int32_t want = std::min(kBufferSize, size_ - pos_);
  LONG got = want > 0 ? stream_.read(stream_.file, buffer_.data(), want) : 0;
  if (got < 0) got = 0;
  bufStart_ = pos_;
  bufLen_ = static_cast<int32_t>(got);
  return bufLen_;
}

// A request beyond the data is refused before anything moves; a failure of the underlying stream
// can leave part of it copied and pos_ advanced. With bytes 0 to 8191 buffered, 10000 bytes at
// 8000 take 192 from the buffer, and the remaining 9808 are read directly.
int32_t BmxInputStream::Read(void* buffer, int32_t n) {
  if (n < 0) return kReadFailed;
  if (n > size_ - pos_) return kReadFailed;
  auto* out = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    if (pos_ < bufStart_ || pos_ >= bufStart_ + bufLen_) {
      if (n >= kBufferSize) {
        // A large piece goes straight from the stream.
        LONG at = base_ + pos_;
        if (stream_.seek(stream_.file, 0, at) != at) return kReadFailed;
        if (stream_.read(stream_.file, out, n) != n) return kReadFailed;
        pos_ += n;
        return 0;
      }
      if (Fill() <= 0) return kReadFailed;
    }
    int32_t have = bufStart_ + bufLen_ - pos_;
    int32_t take = std::min(have, n);
    memcpy(out, buffer_.data() + (pos_ - bufStart_), static_cast<size_t>(take));
    out += take;
    pos_ += take;
    n -= take;
  }
  return 0;
}

int32_t BmxInputStream::Read16(void* buffer, int32_t n) {
  // Dividing the bytes left, not multiplying n, keeps a huge count from overflowing; after this
  // test n * 2 fits.
  if (n < 0 || n > (size_ - pos_) / 2) return kReadFailed;
  if (Read(buffer, n * 2) != 0) return kReadFailed;
  if (swap_) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < n; ++i) std::swap(p[i * 2], p[i * 2 + 1]);
  }
  return 0;
}

int32_t BmxInputStream::Read32(void* buffer, int32_t n) {
  if (n < 0 || n > (size_ - pos_) / 4) return kReadFailed;
  if (Read(buffer, n * 4) != 0) return kReadFailed;
  if (swap_) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < n; ++i) std::reverse(p + i * 4, p + i * 4 + 4);
  }
  return 0;
}

int32_t BmxInputStream::Read64(void* buffer, int32_t n) {
  if (n < 0 || n > (size_ - pos_) / 8) return kReadFailed;
  if (Read(buffer, n * 8) != 0) return kReadFailed;
  if (swap_) {
    auto* p = static_cast<uint8_t*>(buffer);
    // Reverses all eight bytes of each value as one unit, as a double needs; swapping its 32-bit
    // halves separately would leave them in the wrong order.
    for (int32_t i = 0; i < n; ++i) std::reverse(p + i * 8, p + i * 8 + 8);
  }
  return 0;
}

int32_t BmxInputStream::ReadText(char* buffer, int32_t capacity, char** out) {
  if (out) *out = nullptr;
  int16_t length = 0;
  if (ReadI16(&length) != 0) return kReadFailed;
  // A negative length would pass the capacity test below: refused.
  if (length < 0 || length > Left()) return kReadFailed;
  if (buffer && capacity >= length + 1) {
    if (Read(buffer, length) != 0) return kReadFailed;
    buffer[length] = 0;
    return 0;
  }
  char* text = new char[static_cast<size_t>(length) + 1];
  if (Read(text, length) != 0) {
    delete[] text;
    return kReadFailed;
  }
  text[length] = 0;
  // Here capacity <= length, so the copy stays inside the text and the buffer gets no terminating
  // zero: "abcdef" with capacity 4 leaves "abcd".
  if (buffer && capacity > 0) memcpy(buffer, text, static_cast<size_t>(capacity));
  if (out)
    *out = text;
  else
    delete[] text;
  return 0;
}

uint32_t BmxInputStream::FileU32(uint32_t raw) const { return swap_ ? Swap32(raw) : raw; }

// Tags and types are compared as stored, and only the size goes through the file's byte order. A
// chunk is pushed only after a full match; on a mismatch the position stays behind the bytes
// already read.
int32_t BmxInputStream::Descend(uint32_t wantTag, uint32_t wantType, int32_t position) {
  if (position != -1 && SeekTo(position) != 0) return kReadFailed;
  BmxRiffChunk chunk{};
  uint32_t size = 0;
  if (Read(&chunk.tag, 4) != 0 || Read(&size, 4) != 0) return kReadFailed;
  chunk.size = FileU32(size);
  bool container = chunk.tag == kBmxFourCCRiff || chunk.tag == kBmxFourCCRifx || chunk.tag == kBmxFourCCList;
  if (container) {
    if (chunk.tag != wantTag) return kReadFailed;
    if (Read(&chunk.type, 4) != 0 || chunk.type != wantType) return kReadFailed;
    // A container's size counts its type field, so start points at that field: for a list at 100,
    // start is 108 and a size of 20 ends it at 128.
    chunk.start = pos_ - 4;
  } else {
    if (chunk.tag != wantTag || wantType != 0) return kReadFailed;
    chunk.start = pos_;
  }
  chunks_.push_back(chunk);
  return 0;
}

int32_t BmxInputStream::DescendChunk(int32_t number, int32_t position) {
  return Descend(BmxChunkTag(number), 0, position);
}

int32_t BmxInputStream::DescendList(int32_t number, int32_t position) {
  return Descend(kBmxFourCCList, BmxChunkTag(number), position);
}

int32_t BmxInputStream::DescendForm(int32_t number, int32_t position) {
  // The byte order selects the expected form tag, so it must be set before the form is entered.
  return Descend(swap_ ? kBmxFourCCRifx : kBmxFourCCRiff, BmxChunkTag(number), position);
}

int32_t BmxInputStream::AscendChunk(int32_t number) {
  if (chunks_.empty()) return kReadFailed;
  BmxRiffChunk chunk = chunks_.back();
  // Popped before the check, so a wrong number still removes the chunk.
  chunks_.pop_back();
  bool container = chunk.type != 0;
  uint32_t want = BmxChunkTag(number);
  if ((container ? chunk.type : chunk.tag) != want) return kReadFailed;
  // Summed in 64 bits because the size comes from the file and may be near 4 GB. Start 20 with
  // size 5 gives 26, pad byte included.
  int64_t end = static_cast<int64_t>(chunk.start) + chunk.size + (chunk.size & 1);
  if (end > size_) end = size_;  // a last chunk without its pad byte
  return SeekTo(static_cast<int32_t>(end));
}

void BmxInputStream::TrimTo(int32_t depth) {
  if (depth >= 0 && depth < Depth()) chunks_.resize(static_cast<size_t>(depth));
}

// The values come back unswapped; a size among them needs FileU32 before use as a number.
int32_t BmxInputStream::ReadPair(int32_t position, BOOL back, uint32_t* first, uint32_t* second) {
  uint32_t v[2];
  if (SeekTo(position) != 0 || Read(v, 8) != 0) return kReadFailed;
  if (first) *first = v[0];
  if (second) *second = v[1];
  if (back && SeekTo(position) != 0) return kReadFailed;
  return 0;
}

int32_t BmxInputStream::ReadTriple(int32_t position, BOOL back, uint32_t* first, uint32_t* second) {
  uint32_t v[3];
  if (SeekTo(position) != 0 || Read(v, 12) != 0) return kReadFailed;
  if (first) *first = v[2];
  if (second) *second = v[1];
  if (back && SeekTo(position) != 0) return kReadFailed;
  return 0;
}

// Pieces written before a failure stay in the target.
int32_t BmxInputStream::CopyTo(HMMIO mmio, int32_t n) {
  if (!mmio || n < 0) return 301;
  std::vector<char> piece(static_cast<size_t>(std::min(n, kCopyPiece)));
  while (n > 0) {
    int32_t take = std::min(n, kCopyPiece);
    if (Read(piece.data(), take) != 0) return 301;
    if (mmioWrite(mmio, piece.data(), take) != take) return 301;
    n -= take;
  }
  mmioFlush(mmio, 0);
  return 0;
}

// Affects later reads only. The buffer holds bytes as stored, so changing the order needs no
// refill, and an unknown code keeps the current order.
int32_t BmxInputStream::SetByteOrder(int32_t code) {
  if (code == 0 || code == BMX_LITTLE_ENDIAN) {
    swap_ = 0;
    return 0;
  }
  if (code == BMX_BIG_ENDIAN) {
    swap_ = 1;
    return 0;
  }
  return kReadFailed;
}
