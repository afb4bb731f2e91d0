// The BMX reader's input stream: a positioned, byte-order-aware view of a
// ByteStream that knows RIFF chunks.  Positions given to it and returned by
// it are relative to the stream position at creation (the first byte of
// the form header), which is how every offset inside a BMX file counts.
//
// Numbers are read in the file's byte order (SetByteOrder); chunks are
// entered by chunk number at a position and left again, the entered chunks
// kept on a stack.  The stream reads through a buffer of its own and knows
// how many bytes lie behind its base, so callers can refuse counts that the
// data cannot hold before allocating for them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/windef.h"
#include "platform/mmio/mmio.h"
#include "udxutils/udxstream.h"

// One chunk entered for reading.
struct BmxRiffChunk {
  uint32_t tag;
  uint32_t size;
  uint32_t type;   // form or list type; 0 for a plain chunk
  int32_t start;   // data start (for forms and lists: the type field)
  uint32_t flags;  // 0 for chunks entered for reading
};

class BmxInputStream {
 public:
  // byteOrder: 0 or 2 the machine's (little-endian) order, 4 big-endian.
  // Null when the stream is missing or cannot be positioned.
  static BmxInputStream* Create(ByteStream* stream, int32_t byteOrder);
  ~BmxInputStream();

  BmxInputStream(const BmxInputStream&) = delete;
  BmxInputStream& operator=(const BmxInputStream&) = delete;

  int32_t Tell() const { return pos_; }
  // Absolute seek relative to the base; the new position (which differs
  // from the one asked for past the end or before the start: callers treat
  // that as failure).
  int32_t Seek(int32_t position);
  // 0 when the whole position was reached, else 350.
  int32_t SeekTo(int32_t position) { return Seek(position) == position ? 0 : 350; }
  // Bytes of data from the base to the end of the stream.
  int32_t Size() const { return size_; }
  // Bytes from the current position to the end.
  int32_t Left() const { return size_ > pos_ ? size_ - pos_ : 0; }

  // 0 when n bytes were read, else 350.
  int32_t Read(void* buffer, int32_t n);
  // n values of 2, 4 or 8 bytes, each put into the machine's order.
  int32_t Read16(void* buffer, int32_t n);
  int32_t Read32(void* buffer, int32_t n);
  int32_t Read64(void* buffer, int32_t n);
  int32_t ReadU8(uint8_t* v) { return Read(v, 1); }
  int32_t ReadI16(int16_t* v) { return Read16(v, 1); }
  int32_t ReadU16(uint16_t* v) { return Read16(v, 1); }
  int32_t ReadI32(int32_t* v) { return Read32(v, 1); }
  int32_t ReadU32(uint32_t* v) { return Read32(v, 1); }
  int32_t ReadDouble(double* v) { return Read64(v, 1); }

  // A counted text: i16 length L.  With capacity >= L + 1 the bytes and a
  // zero go into the buffer; otherwise the first capacity bytes go into it
  // and a new block of L + 1 bytes (new[]) holding the whole text is handed
  // out through out (or dropped when out is null).  A negative length or
  // one beyond the data is refused (350).
  int32_t ReadText(char* buffer, int32_t capacity, char** out);

  // Enter the chunk of that number at the position (-1: here): a plain
  // chunk, a list of that list type, or a form of that type.  350 when the
  // header does not match or cannot be read.
  int32_t DescendChunk(int32_t number, int32_t position);
  int32_t DescendList(int32_t number, int32_t position);
  int32_t DescendForm(int32_t number, int32_t position);
  // Leaves the top chunk, which must be that chunk: the position moves
  // behind it and its pad byte.  350 otherwise.
  int32_t AscendChunk(int32_t number);
  // The top chunk entered, or null.
  const BmxRiffChunk* Top() const { return chunks_.empty() ? nullptr : &chunks_.back(); }
  int32_t Depth() const { return static_cast<int32_t>(chunks_.size()); }
  // Drops entered chunks above the depth given, without moving.
  void TrimTo(int32_t depth);

  // Two 32-bit values at the position as stored (no byte swapping); with
  // back set the position returns.  At a chunk's offset: tag and size.
  int32_t ReadPair(int32_t position, BOOL back, uint32_t* first, uint32_t* second);
  // Three values: the first is dropped, first gets the third and second the
  // second (at a list: its type and its size).
  int32_t ReadTriple(int32_t position, BOOL back, uint32_t* first, uint32_t* second);

  // Copies n bytes from here to an mmio file in pieces of at most 8192
  // bytes; 301 when a read or write falls short.
  int32_t CopyTo(HMMIO mmio, int32_t n);

  // 2 (or 0) the machine's order, 4 big-endian; 350 for another code.
  int32_t SetByteOrder(int32_t code);
  BOOL Swapped() const { return swap_; }

  // A chunk's size field as stored, put into the file's order.
  uint32_t FileU32(uint32_t raw) const;

 private:
  BmxInputStream() = default;
  int32_t Descend(uint32_t wantTag, uint32_t wantType, int32_t position);
  int32_t Fill();

  ByteStream stream_{};
  LONG base_ = 0;
  int32_t size_ = 0;
  int32_t pos_ = 0;
  BOOL swap_ = 0;
  std::vector<BmxRiffChunk> chunks_;
  // Read buffer: bytes [bufStart_, bufStart_ + bufLen_) of the data.
  std::vector<uint8_t> buffer_;
  int32_t bufStart_ = 0;
  int32_t bufLen_ = 0;
};
