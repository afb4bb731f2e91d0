// The writer's output channel and the small building blocks the BMX code
// shares: the growable array and stack (GrowArray), the byte swapper of
// big-endian files, the RIFF/RIFX chunk writer on a ByteStream and the
// writer stream core that the BUDI writers write through.
#pragma once

#include <cstdint>

#include "bmx/bmxformat.h"
#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"

struct ByteStream;

// ---------------------------------------------------------------------------
// Byte order helpers.

constexpr uint16_t BmxSwap16(uint16_t v) { return (uint16_t)((v >> 8) | (v << 8)); }
constexpr uint32_t BmxSwap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
constexpr uint64_t BmxSwap64(uint64_t v) {
  return ((uint64_t)BmxSwap32((uint32_t)v) << 32) | BmxSwap32((uint32_t)(v >> 32));
}

// Little- and big-endian reads and writes of plain byte buffers.
inline uint16_t BmxGetU16(const uint8_t* p, bool big) {
  return big ? (uint16_t)(p[0] << 8 | p[1]) : (uint16_t)(p[0] | p[1] << 8);
}
inline uint32_t BmxGetU32(const uint8_t* p, bool big) {
  return big ? ((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3])
             : ((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}
inline void BmxPutU16(uint8_t* p, uint16_t v, bool big) {
  if (big) { p[0] = (uint8_t)(v >> 8); p[1] = (uint8_t)v; }
  else { p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); }
}
inline void BmxPutU32(uint8_t* p, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) p[big ? 3 - i : i] = (uint8_t)(v >> (8 * i));
}

// ---------------------------------------------------------------------------
// GrowArray: a growable array and stack of fixed-size elements.  Elements are
// addressed from the bottom by index and from the top by depth (0 = top).
// The block stays locked for the array's life, so element addresses stay
// valid until the next growth.

class GrowArray {
 public:
  explicit GrowArray(int32_t elementSize);
  ~GrowArray();
  GrowArray(const GrowArray&) = delete;
  GrowArray& operator=(const GrowArray&) = delete;

  enum { kStride = 1, kInitialCapacity = 2, kGrowthStep = 3 };
  // 1 sets the stride to the element size rounded up to a multiple of value
  // (refused once data exists or when that gives 0); 2 the initial capacity,
  // 3 the growth step (refused for values of 0 or less).  1 when applied.
  int Configure(int what, int32_t value);
  // 0 when a or b is 0 or less; else a rounded up to a multiple of b.
  static int32_t RoundUp(int32_t a, int32_t b);

  // Room for one more element: 1, or 0 with the array unchanged.
  int Reserve();
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t Stride() const { return stride_; }
  int32_t ElementSize() const { return elementSize_; }
  // Element at index from the bottom, null out of range.
  void* At(int32_t index) const;
  // Element at depth from the top, null when negative or not below Count.
  void* FromTop(int32_t depth) const;
  // Copies the element at depth into buffer; buffer, or null out of range.
  void* CopyFromTop(int32_t depth, void* buffer) const;
  // Copies the element to the top; the stored element, or null.
  void* Push(const void* element);
  // Removes the top element: its bytes (valid until the next push), or null
  // when empty.
  void* Pop();
  void* PopInto(void* buffer);
  void Clear() { count_ = 0; }
  void Free();

 private:
  int32_t stride_;
  int32_t elementSize_;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t initialCapacity_ = 8;
  int32_t growthStep_ = 32;
  HmHandle handle_ = 0;
  uint8_t* data_ = nullptr;
};

// ---------------------------------------------------------------------------
// Raw byte access under a swapper or a chunk writer.

class BmxRawIo {
 public:
  virtual ~BmxRawIo() = default;
  // Bytes moved, or -1.
  virtual int32_t RawWrite(const void* data, int32_t count) = 0;
  virtual int32_t RawRead(void* data, int32_t count) = 0;
};

// The byte swapper of big-endian files: reverses every 16-, 32- and 64-bit
// value on its way to or from the inner stream.  One work buffer serves all
// calls and grows to the largest count asked for.
class BmxByteSwapper {
 public:
  explicit BmxByteSwapper(BmxRawIo* inner) : inner_(inner) {}
  ~BmxByteSwapper();
  BmxByteSwapper(const BmxByteSwapper&) = delete;
  BmxByteSwapper& operator=(const BmxByteSwapper&) = delete;

  // 0; 201 without a work buffer; 301 when fewer bytes were written.
  int32_t WriteWords(const uint16_t* values, int32_t n);
  int32_t WriteDwords(const uint32_t* values, int32_t n);
  int32_t WriteQuads(const uint64_t* values, int32_t n);
  // 0; 350 when fewer bytes were read.  The values are reversed in place.
  int32_t ReadWords(uint16_t* values, int32_t n);
  int32_t ReadDwords(uint32_t* values, int32_t n);
  int32_t ReadQuads(uint64_t* values, int32_t n);
  int32_t Capacity() const { return capacity_; }

 private:
  uint8_t* Buffer(int32_t n);
  int32_t WriteSwapped(const void* values, int32_t n, int32_t width);

  int32_t capacity_ = 0;  // in 8-byte units
  BmxRawIo* inner_;
  uint8_t* buffer_ = nullptr;
};

// ---------------------------------------------------------------------------
// The chunk writer on a ByteStream: RIFF forms ("RIFX" for big-endian
// files), LIST chunks and plain chunks.  A chunk's size is written when it is
// closed, in the file's byte order; an odd chunk gets one pad byte.

struct BmxChunkRecord {
  uint32_t id;        // "RIFF"/"RIFX", "LIST" or the chunk's own tag
  uint32_t code;      // the form or list type, or the tag of a plain chunk
  int32_t position;   // absolute stream position of the chunk header
};

class BmxChunkWriter : public BmxRawIo {
 public:
  BmxChunkWriter(ByteStream* stream, bool bigEndian) : stream_(stream), big_(bigEndian) {}
  int32_t RawWrite(const void* data, int32_t count) override;
  int32_t RawRead(void* data, int32_t count) override;
  // Absolute positions in the byte stream; -1 on failure.
  int32_t Tell();
  int32_t SeekTo(int32_t position);
  // Writes a chunk header: id, size placeholder and, for forms and lists,
  // the type.  The record describes it; 0 or 301.
  int32_t Create(uint32_t id, uint32_t code, bool withType, BmxChunkRecord* record);
  // Writes the chunk's size, pads an odd chunk and moves to its end.
  int32_t Close(const BmxChunkRecord& record);
  bool BigEndian() const { return big_; }

 private:
  ByteStream* stream_;
  bool big_;
};

// ---------------------------------------------------------------------------
// The writer stream core: bytes and numbers (byte-swapped for the big-endian
// OS tag 4), the stack of open chunks, positions relative to the stream's
// position at creation, copies from an mmio handle and a lent work buffer.

class BmxWriteStream {
 public:
  BmxWriteStream(ByteStream* stream, int32_t osTag);
  ~BmxWriteStream();
  BmxWriteStream(const BmxWriteStream&) = delete;
  BmxWriteStream& operator=(const BmxWriteStream&) = delete;

  bool BigEndian() const { return swapper_ != nullptr; }
  ByteStream* Stream() const { return stream_; }

  // Position relative to the base; Seek returns the new relative position
  // (callers compare it with what they asked for).
  int32_t Tell();
  int32_t Seek(int32_t position);

  // 0, or 301 (201 when the swapper has no buffer).
  int32_t WriteBytes(const void* data, int32_t n);
  int32_t WriteWords(const uint16_t* words, int32_t n);
  int32_t WriteDwords(const uint32_t* dwords, int32_t n);
  int32_t WriteQuads(const uint64_t* values, int32_t n);
  int32_t WriteByte(uint8_t value) { return WriteBytes(&value, 1); }
  int32_t WriteWord(uint16_t value) { return WriteWords(&value, 1); }
  int32_t WriteDword(uint32_t value) { return WriteDwords(&value, 1); }
  int32_t WriteDouble(double value);
  // n as a 16-bit word, then the n bytes.
  int32_t WriteCountedBytes(const void* data, int32_t n);

  // Opens a form, a LIST or a plain chunk named by its chunk number and
  // pushes it; the chunk's offset (its header's first byte, relative to the
  // base) goes to offset when given.  0 or 301.
  int32_t PushRiffChunk(int32_t number, int32_t* offset);
  int32_t PushListChunk(int32_t number, int32_t* offset);
  int32_t PushChunk(int32_t number, int32_t* offset);
  // Closes the top chunk after checking that its code belongs to the
  // number; 301 when the stack is empty, the code differs or a write fails.
  int32_t PopChunk(int32_t number);
  // Closes the top chunk without the check.
  int32_t PopChunkUnchecked();
  int32_t ChunkDepth() const { return chunks_.Count(); }

  // Copies up to n bytes from the mmio handle in pieces of at most 8192
  // bytes; a read of nothing ends the copy early with 0.  301 on a write
  // failure or without a work buffer.
  int32_t CopyFromMmio(HMMIO handle, int32_t n);

  // The lent work buffer: at least size bytes (8192 or more), the lent
  // pointer when already lent, null when memory is short.
  void* GetBuffer(int32_t size);
  void ReleaseBuffer();
  int32_t FreeBuffer();

 private:
  int32_t Push(uint32_t id, int32_t number, bool withType, int32_t* offset);

  ByteStream* stream_;
  BmxChunkWriter inner_;
  BmxByteSwapper* swapper_ = nullptr;
  GrowArray chunks_;
  int32_t base_ = 0;
  int32_t bufferCapacity_ = 0;
  HmHandle buffer_ = 0;
  void* lent_ = nullptr;
};

constexpr int32_t kBmxCopyPiece = 8192;
