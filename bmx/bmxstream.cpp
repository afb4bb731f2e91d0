/*
 * Provides a growable stack, a byte swapper, a chunk writer and the write stream that combines
 * them. Numbers written to the stream pass through the swapper when the file is big-endian and go
 * straight to the chunk writer otherwise, which hands the bytes to the ByteStream's callbacks.
 * Opening a chunk writes a header with size 0 and pushes a record of its position; popping it goes
 * back to fill in the size, so the stream must be seekable and chunks must be closed innermost
 * first. Records hold absolute positions, while callers of the write stream see positions relative
 * to where it was created.
 */
#include "bmx/bmxstream.h"

#include <cstdlib>
#include <cstring>

#include "platform/mmio/mmio.h"
#include "udxutils/udxdevice.h"
#include "udxutils/udxstream.h"

// ---------------------------------------------------------------------------
// GrowArray

GrowArray::GrowArray(int32_t elementSize) : stride_(elementSize), elementSize_(elementSize) {}

GrowArray::~GrowArray() { Free(); }

int32_t GrowArray::RoundUp(int32_t a, int32_t b) {
  if (a <= 0 || b <= 0) return 0;
  if (a % b == 0) return a;
  // For a = 12 and b = 8: 12 / 8 is 1, plus 1 is 2, times 8 gives 16.
  return (a / b + 1) * b;
}

int GrowArray::Configure(int what, int32_t value) {
  switch (what) {
    case kStride: {
      // Stored elements are located by the stride, so changing it after allocation would make
      // every index point to the wrong bytes.
      if (data_) return 0;
      int32_t stride = RoundUp(elementSize_, value);
      if (stride == 0) return 0;
      stride_ = stride;
      return 1;
    }
    case kInitialCapacity:
      if (value <= 0) return 0;
      // Takes effect at the next first allocation; a block that already exists keeps its size.
      initialCapacity_ = value;
      return 1;
    case kGrowthStep:
      if (value <= 0) return 0;
      growthStep_ = value;
      return 1;
    default:
      return 0;
  }
}

// The first call allocates the initial capacity, later ones add one growth step when the array is
// full: 8 elements, then 40, then 72 with the defaults. Members change after an allocation has
// succeeded, so a failure leaves the existing elements usable.
int GrowArray::Reserve() {
  if (!data_) {
    int64_t bytes = (int64_t)stride_ * initialCapacity_;
    if (bytes <= 0 || bytes > 0x7FFFFFFF) return 0;
    void* p = nullptr;
    HmHandle h = 0;
    if (!HmAllocLock(&h, &p, (DWORD)bytes)) return 0;
    handle_ = h;
    data_ = static_cast<uint8_t*>(p);
    capacity_ = initialCapacity_;
    return 1;
  }
  if (count_ < capacity_) return 1;
  // The product is formed in 64 bits so that the limit test sees the true size rather than a
  // wrapped one. count_ equals capacity_ here, so this is the new capacity in bytes.
  int64_t bytes = ((int64_t)count_ + growthStep_) * stride_;
  if (bytes > 0x7FFFFFFF) return 0;
  void* p = data_;
  if (!HmReAllocLock(&handle_, &p, (DWORD)bytes)) return 0;
  data_ = static_cast<uint8_t*>(p);
  capacity_ += growthStep_;
  return 1;
}

void* GrowArray::At(int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  return data_ + (size_t)index * stride_;
}

void* GrowArray::FromTop(int32_t depth) const {
  if (depth < 0 || depth >= count_) return nullptr;
  // Depth counts down from the last element: with three elements, depth 0 is index 2 and depth 2
  // is index 0.
  return At(count_ - 1 - depth);
}

void* GrowArray::CopyFromTop(int32_t depth, void* buffer) const {
  void* e = FromTop(depth);
  if (!e) return nullptr;
  // Copies the element size, not the stride, so the caller's buffer needs no room for padding.
  std::memcpy(buffer, e, (size_t)elementSize_);
  return buffer;
}

void* GrowArray::Push(const void* element) {
  if (!Reserve()) return nullptr;
  uint8_t* at = data_ + (size_t)count_ * stride_;
  std::memcpy(at, element, (size_t)elementSize_);
  ++count_;
  return at;
}

void* GrowArray::Pop() {
  if (count_ <= 0) return nullptr;
  // The block is neither shrunk nor cleared, which is what keeps the returned bytes readable.
  --count_;
  return data_ + (size_t)count_ * stride_;
}

void* GrowArray::PopInto(void* buffer) {
  void* e = Pop();
  if (!e) return nullptr;
  std::memcpy(buffer, e, (size_t)elementSize_);
  return buffer;
}

// Back to the unallocated state: the next Push allocates again with the configured capacity, and
// the stride may be changed again.
void GrowArray::Free() {
  if (handle_) HmUnlockFree(&handle_);
  handle_ = 0;
  data_ = nullptr;
  capacity_ = 0;
  count_ = 0;
}

// ---------------------------------------------------------------------------
// BmxByteSwapper

BmxByteSwapper::~BmxByteSwapper() { std::free(buffer_); }

// Capacity counts values, with 8 bytes set aside for each whatever the width, so a buffer made for
// 10 words also serves 10 quads.
uint8_t* BmxByteSwapper::Buffer(int32_t n) {
  if (n <= capacity_ && buffer_) return buffer_;
  // Growing frees the old buffer first; a failure leaves none.
  std::free(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  // The upper limit keeps byte counts within int32_t: 0x0FFFFFFF * 8 is 0x7FFFFFF8, so n * width
  // in WriteSwapped cannot overflow.
  if (n <= 0 || n > 0x0FFFFFFF) return nullptr;
  buffer_ = static_cast<uint8_t*>(std::malloc((size_t)n * 8));
  if (buffer_) capacity_ = n;
  return buffer_;
}

static void ReverseEach(uint8_t* p, int32_t n, int32_t width) {
  for (int32_t i = 0; i < n; ++i, p += width) {
    // Swaps from both ends towards the middle: for width 4, bytes 0 and 3, then 1 and 2.
    for (int32_t a = 0, b = width - 1; a < b; ++a, --b) {
      uint8_t t = p[a];
      p[a] = p[b];
      p[b] = t;
    }
  }
}

int32_t BmxByteSwapper::WriteSwapped(const void* values, int32_t n, int32_t width) {
  if (n <= 0) return UDX_OK;
  uint8_t* buf = Buffer(n);
  if (!buf) return UDX_E_NO_MEMORY;
  // Swapping is done on a copy because the caller's values must stay as they are.
  std::memcpy(buf, values, (size_t)n * width);
  ReverseEach(buf, n, width);
  int32_t want = n * width;
  return inner_->RawWrite(buf, want) == want ? UDX_OK : UDX_E_WRITE;
}

int32_t BmxByteSwapper::WriteWords(const uint16_t* v, int32_t n) { return WriteSwapped(v, n, 2); }
int32_t BmxByteSwapper::WriteDwords(const uint32_t* v, int32_t n) { return WriteSwapped(v, n, 4); }
int32_t BmxByteSwapper::WriteQuads(const uint64_t* v, int32_t n) { return WriteSwapped(v, n, 8); }

static int32_t ReadSwapped(BmxRawIo* inner, void* values, int32_t n, int32_t width) {
  if (n <= 0) return UDX_OK;
  int32_t want = n * width;
  // The bytes land directly in the caller's array, so no work buffer is needed. After a short read
  // the array may hold partial data that has not been reversed.
  if (inner->RawRead(values, want) != want) return UDX_E_READ;
  ReverseEach(static_cast<uint8_t*>(values), n, width);
  return UDX_OK;
}

int32_t BmxByteSwapper::ReadWords(uint16_t* v, int32_t n) { return ReadSwapped(inner_, v, n, 2); }
int32_t BmxByteSwapper::ReadDwords(uint32_t* v, int32_t n) { return ReadSwapped(inner_, v, n, 4); }
int32_t BmxByteSwapper::ReadQuads(uint64_t* v, int32_t n) { return ReadSwapped(inner_, v, n, 8); }

// ---------------------------------------------------------------------------
// BmxChunkWriter

int32_t BmxChunkWriter::RawWrite(const void* data, int32_t count) {
  if (count == 0) return 0;
  if (!stream_ || !stream_->write) return -1;
  return stream_->write(stream_->file, data, count);
}

int32_t BmxChunkWriter::RawRead(void* data, int32_t count) {
  if (!stream_ || !stream_->read) return -1;
  return stream_->read(stream_->file, data, count);
}

int32_t BmxChunkWriter::Tell() {
  if (!stream_ || !stream_->seek) return -1;
  // The seek callback takes the origin before the distance: 1 is the current position, so moving
  // by 0 just reports it, and 0 in SeekTo is the start.
  return stream_->seek(stream_->file, 1, 0);
}

int32_t BmxChunkWriter::SeekTo(int32_t position) {
  if (!stream_ || !stream_->seek || position < 0) return -1;
  return stream_->seek(stream_->file, 0, position);
}

int32_t BmxChunkWriter::Create(uint32_t id, uint32_t code, bool withType, BmxChunkRecord* record) {
  // The position is taken before the header is written, because Close finds the size field 4 bytes
  // after it.
  int32_t at = Tell();
  if (at < 0) return UDX_E_WRITE;
  uint8_t head[12];
  // The four-character codes are bytes; only the size follows the byte order.
  std::memcpy(head, &id, 4);
  BmxPutU32(head + 4, 0, big_);
  std::memcpy(head + 8, &code, 4);
  // A plain chunk has no type field, so 8 bytes are written, yet its code is still recorded for
  // the check in PopChunk.
  int32_t n = withType ? 12 : 8;
  if (RawWrite(head, n) != n) return UDX_E_WRITE;
  record->id = id;
  record->code = code;
  record->position = at;
  return UDX_OK;
}

int32_t BmxChunkWriter::Close(const BmxChunkRecord& record) {
  int32_t end = Tell();
  if (end < record.position + 8) return UDX_E_WRITE;
  // The 8 bytes of id and size do not count, but a form's or list's type does: a form closed while
  // empty has size 4. A chunk at 100 with 5 data bytes ends at 113, so 113 - 100 - 8 = 5 is
  // written at 104.
  uint32_t size = (uint32_t)(end - record.position - 8);
  uint8_t word[4];
  BmxPutU32(word, size, big_);
  if (SeekTo(record.position + 4) != record.position + 4) return UDX_E_WRITE;
  if (RawWrite(word, 4) != 4) return UDX_E_WRITE;
  // Writing must resume at the end, or the pad byte and the next chunk would overwrite this
  // chunk's data.
  if (SeekTo(end) != end) return UDX_E_WRITE;
  // The pad is left out of this chunk's own size but becomes part of the enclosing chunk's, which
  // is measured later.
  if (size & 1) {
    uint8_t pad = 0;
    if (RawWrite(&pad, 1) != 1) return UDX_E_WRITE;
  }
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// BmxWriteStream

BmxWriteStream::BmxWriteStream(ByteStream* stream, int32_t osTag)
    : stream_(stream), inner_(stream, osTag == BMX_OS_MAC), chunks_(sizeof(BmxChunkRecord)) {
  int32_t at = inner_.Tell();
  base_ = at < 0 ? 0 : at;
  // BigEndian() tests this pointer, so the swapper's existence selects both the swapped number
  // writes and the RIFX form id.
  if (osTag == BMX_OS_MAC) swapper_ = new BmxByteSwapper(&inner_);
}

// Open chunks are not closed here and would keep their size of 0; pop them all first.
BmxWriteStream::~BmxWriteStream() {
  delete swapper_;
  FreeBuffer();
}

int32_t BmxWriteStream::Tell() {
  int32_t at = inner_.Tell();
  return at < 0 ? -1 : at - base_;
}

int32_t BmxWriteStream::Seek(int32_t position) {
  int32_t at = inner_.SeekTo(base_ + position);
  return at < 0 ? -1 : at - base_;
}

int32_t BmxWriteStream::WriteBytes(const void* data, int32_t n) {
  if (n < 0) return UDX_E_WRITE;
  if (n == 0) return UDX_OK;
  return inner_.RawWrite(data, n) == n ? UDX_OK : UDX_E_WRITE;
}

int32_t BmxWriteStream::WriteWords(const uint16_t* words, int32_t n) {
  if (swapper_) return swapper_->WriteWords(words, n);
  return WriteBytes(words, n * 2);
}

int32_t BmxWriteStream::WriteDwords(const uint32_t* dwords, int32_t n) {
  if (swapper_) return swapper_->WriteDwords(dwords, n);
  return WriteBytes(dwords, n * 4);
}

int32_t BmxWriteStream::WriteQuads(const uint64_t* values, int32_t n) {
  if (swapper_) return swapper_->WriteQuads(values, n);
  return WriteBytes(values, n * 8);
}

int32_t BmxWriteStream::WriteDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  // Going through WriteQuads as a bit pattern gives the double the same byte order as the other
  // numbers.
  return WriteQuads(&bits, 1);
}

int32_t BmxWriteStream::WriteCountedBytes(const void* data, int32_t n) {
  // The length must fit its 16-bit word; a larger n is refused before anything is written.
  if (n < 0 || n > 0xFFFF) return UDX_E_WRITE;
  if (WriteWord((uint16_t)n) != UDX_OK) return UDX_E_WRITE;
  return WriteBytes(data, n) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

int32_t BmxWriteStream::Push(uint32_t id, int32_t number, bool withType, int32_t* offset) {
  BmxChunkRecord record;
  // The header is already in the stream when the record is pushed, so a failed push leaves it
  // there without a stack entry.
  if (inner_.Create(id, BmxChunkTag(number), withType, &record) != UDX_OK) return UDX_E_WRITE;
  if (!chunks_.Push(&record)) return UDX_E_WRITE;
  // With a base of 1000, a chunk header at 1012 is reported as offset 12.
  if (offset) *offset = record.position - base_;
  return UDX_OK;
}

int32_t BmxWriteStream::PushRiffChunk(int32_t number, int32_t* offset) {
  return Push(BigEndian() ? kBmxFourCCRifx : kBmxFourCCRiff, number, true, offset);
}

int32_t BmxWriteStream::PushListChunk(int32_t number, int32_t* offset) {
  return Push(kBmxFourCCList, number, true, offset);
}

int32_t BmxWriteStream::PushChunk(int32_t number, int32_t* offset) {
  // A plain chunk's tag serves as both id and code, while forms and lists keep a general id and
  // are told apart by their code.
  return Push(BmxChunkTag(number), number, false, offset);
}

int32_t BmxWriteStream::PopChunk(int32_t number) {
  BmxChunkRecord* top = static_cast<BmxChunkRecord*>(chunks_.FromTop(0));
  if (!top) return UDX_E_WRITE;
  // Tested before anything is popped, so a mismatch leaves the stack and the stream untouched.
  if (top->code != BmxChunkTag(number)) return UDX_E_WRITE;
  return PopChunkUnchecked();
}

int32_t BmxWriteStream::PopChunkUnchecked() {
  BmxChunkRecord record;
  // The record leaves the stack even if writing its size then fails, so the pop cannot be retried.
  if (!chunks_.PopInto(&record)) return UDX_E_WRITE;
  return inner_.Close(record) == UDX_OK ? UDX_OK : UDX_E_WRITE;
}

int32_t BmxWriteStream::CopyFromMmio(HMMIO handle, int32_t n) {
  char* buf = static_cast<char*>(GetBuffer(kBmxCopyPiece));
  if (!buf) return UDX_E_WRITE;
  int32_t result = UDX_OK;
  int32_t left = n;
  while (left > 0) {
    LONG want = left < kBmxCopyPiece ? left : kBmxCopyPiece;
    LONG got = mmioRead(handle, buf, want);
    // End of input and a read error both end the loop with UDX_OK, so a caller that needs all n
    // bytes must compare positions. A full copy of 20000 bytes takes pieces of 8192, 8192 and
    // 3616.
    if (got <= 0) break;
    if (WriteBytes(buf, got) != UDX_OK) {
      result = UDX_E_WRITE;
      break;
    }
    left -= got;
  }
  ReleaseBuffer();
  return result;
}

void* BmxWriteStream::GetBuffer(int32_t size) {
  if (lent_) return lent_;
  if (buffer_ && bufferCapacity_ < size) FreeBuffer();
  if (!buffer_) {
    // Small requests are raised to 8192 bytes, so the usual copies reuse one block instead of
    // reallocating.
    int32_t want = size > kBmxCopyPiece ? size : kBmxCopyPiece;
    buffer_ = HmAlloc(1, 0, (DWORD)want);
    if (!buffer_) return nullptr;
    bufferCapacity_ = want;
  }
  lent_ = HmLock(buffer_, 0);
  return lent_;
}

// Ends the loan but keeps the block for the next GetBuffer; the pointer handed out must not be
// used afterwards.
void BmxWriteStream::ReleaseBuffer() {
  if (buffer_) HmUnlock(buffer_);
  lent_ = nullptr;
}

int32_t BmxWriteStream::FreeBuffer() {
  ReleaseBuffer();
  int32_t r = 0;
  if (buffer_) r = HmFree(buffer_);
  buffer_ = 0;
  bufferCapacity_ = 0;
  return r;
}
