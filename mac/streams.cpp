/*
 * Buffers file access through one 32 KB block that serves either reading or writing, never both at
 * once. The stream position is bufOffset + bufPos, and the file's own mark is set again before
 * each transfer, so the buffer fields decide where data goes. Reads refill through TbStreamFill;
 * writes collect through Buffer and reach the file in TbStreamFlush or, when large, directly.
 * TbStreamSetMode flushes on a change of direction, which keeps the two uses apart. A stream lives
 * from TbStreamOpen to TbStreamClose, which frees it even when it returns an error.
 */
#include "mac/streams.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "mac/memory.h"
#include "mac/strings.h"

namespace {

// A Handle points to the block's master pointer, so the address is fetched anew at each use
// instead of being kept across calls.
char* Buf(FileStream* s) { return *s->buffer; }

// Positions the file (TbStreamFileSeek).
OSErr TbStreamFileSeek(FileStream* s, int32_t position) {
  s->pb.posMode = kPBFromStart;
  s->pb.position = position;
  return PBSetFPos(&s->pb);
}

// One parameter-block read at the file's current position.
OSErr TbStreamReadBlock(FileStream* s, void* buffer, int32_t count, int32_t* got) {
  s->pb.buffer = buffer;
  s->pb.requested = count;
  s->pb.posMode = kPBAtMark;
  // The count is held within 0..count afterwards, so callers can add it to pointers and offsets
  // whatever the call left in actual.
  OSErr err = PBRead(&s->pb);
  *got = std::clamp(s->pb.actual, 0, count);
  return err;
}

// One parameter-block write at the file's current position.
OSErr TbStreamWriteBlock(FileStream* s, const void* buffer, int32_t count, int32_t* put) {
  s->pb.buffer = const_cast<void*>(buffer);
  s->pb.requested = count;
  // The bytes land at the file's mark, so both callers run TbStreamFileSeek first.
  s->pb.posMode = kPBAtMark;
  OSErr err = PBWrite(&s->pb);
  *put = std::clamp(s->pb.actual, 0, count);
  return err;
}

OSErr TbStreamBufferInit(FileStream* s) {
  s->mode = kStreamIdle;
  s->bufOffset = 0;
  s->bufPos = 0;
  s->bufFill = 0;
  return NewHandle(kStreamBufferSize, &s->buffer);
}

// The pointer is cleared because TbStreamClose frees the buffer and FreeStream then comes through
// here again.
void TbStreamBufferFree(FileStream* s) {
  if (s->buffer) DisposeHandle(s->buffer);
  s->buffer = nullptr;
}

// Refills the read buffer from the stream position.  The end of the file
// with at least one byte read counts as success; the result is kept in the
// block's result field.
OSErr TbStreamFill(FileStream* s) {
  // Must come before the mode change: pending writes go out, and in reading mode bufOffset moves
  // past the consumed bytes, to where the seek below goes.
  OSErr err = TbStreamFlush(s);
  if (err != noErr) return err;
  s->mode = kStreamReading;
  s->bufPos = 0;
  s->bufFill = 0;
  err = TbStreamFileSeek(s, s->bufOffset);
  if (err == noErr) {
    int32_t got = 0;
    err = TbStreamReadBlock(s, Buf(s), kStreamBufferSize, &got);
    // A full fill of 32,768 still fits the unsigned 16 bits.
    s->bufFill = (uint16_t)got;
    // With 10 bytes left, a fill that meets the end gives 10 bytes and noErr. The next one gets 0
    // bytes and leaves eofErr in pb.result, which is what TbStreamAtEnd looks for.
    if (err == eofErr && got > 0) err = noErr;
  }
  s->pb.result = err;
  return err;
}

// Makes a byte available to the line reader: 0, -39 at the end, or the
// fill's error.
OSErr NextByte(FileStream* s) {
  if (s->bufPos < s->bufFill) return noErr;
  OSErr err = TbStreamFill(s);
  // A fill that reports no error but brings no bytes also counts as the end, so the caller never
  // takes a byte from an empty buffer.
  if (err == noErr && s->bufFill == 0) err = eofErr;
  return err;
}

void FreeStream(FileStream* s) {
  TbStreamBufferFree(s);
  if (s->pb.name) DisposePtr(reinterpret_cast<Ptr>(s->pb.name));
  DisposePtr(reinterpret_cast<Ptr>(s));
}

// Copies count bytes into the write buffer at the position.
void Buffer(FileStream* s, const void* data, int32_t count) {
  memcpy(Buf(s) + s->bufPos, data, (size_t)count);
  s->bufPos = (uint16_t)(s->bufPos + count);
  // bufFill grows only when the position passes it. With 100 bytes buffered, a seek back to 20 and
  // a write of 10 give bufPos 30 and leave bufFill at 100, so the tail still gets written.
  if (s->bufFill < s->bufPos) s->bufFill = s->bufPos;
}

}  // namespace

OSErr TbStreamOpen(ConstStr255Param name, const char* mode, const FileSpec* folder, FileStream** out) {
  if (out == nullptr) return kStreamNoStream;
  *out = nullptr;
  if (name == nullptr || mode == nullptr) return kPlatformFileErr;
  Ptr rec = nullptr;
  // The record starts zeroed, so FreeStream can run on a half-built stream: a name not yet stored
  // is null and is skipped.
  OSErr err = NewPtrClear((int32_t)sizeof(FileStream), &rec);
  if (err != noErr) return err;
  auto* s = reinterpret_cast<FileStream*>(rec);
  Ptr nameCopy = nullptr;
  if ((err = TbStreamBufferInit(s)) != noErr || (err = NewPtr(256, &nameCopy)) != noErr) {
    FreeStream(s);
    return err;
  }
  TbPStrCopy(name, reinterpret_cast<StringPtr>(nameCopy));
  bool read = strcmp(mode, "r") == 0, write = strcmp(mode, "w") == 0;
  bool recreate = write || strcmp(mode, "w+") == 0;
  ParamBlock& pb = s->pb;
  pb.completion = 0;
  pb.name = reinterpret_cast<StringPtr>(nameCopy);
  pb.volume = folder ? (int32_t)folder->volume : 0;
  pb.position = folder ? folder->folderId : 0;
  pb.version = 0;
  pb.length = 0;
  pb.access = read ? kPBAccessRead : write ? kPBAccessWrite : kPBAccessReadWrite;
  if (recreate) {
    err = PBHDelete(&pb);
    // A file that was not there to delete is no failure when a new one is about to be made.
    if (err == fnfErr) err = noErr;
    if (err == noErr) err = PBHCreate(&pb);
  }
  if (err == noErr) err = PBHOpen(&pb);
  if (err == noErr) {
    err = TbPBResetCounts(&pb);
    // From here on the file is open, so a failure has to close it before the record with its
    // parameter block is freed.
    if (err != noErr) PBClose(&pb);
  }
  if (err != noErr) {
    FreeStream(s);
    return err;
  }
  s->bufOffset = pb.position;
  *out = s;
  return noErr;
}

OSErr TbStreamClose(FileStream* stream) {
  if (stream == nullptr) return kStreamNoStream;
  // The flush needs both the buffer and the open file, so it precedes the freeing and the close.
  // Its error takes precedence over one from PBClose.
  OSErr first = TbStreamFlush(stream);
  TbStreamBufferFree(stream);
  OSErr closed = PBClose(&stream->pb);
  if (first == noErr) first = closed;
  FreeStream(stream);
  return first;
}

OSErr TbStreamFlush(FileStream* s) {
  if (s == nullptr) return kStreamNoStream;
  if (s->bufFill == 0) {
    s->bufPos = 0;
    return noErr;
  }
  if (s->mode == kStreamReading) {
    // The unread bytes are dropped; the stream position is kept.
    s->bufOffset += s->bufPos;
    s->bufPos = s->bufFill = 0;
    return noErr;
  }
  if (s->mode != kStreamWriting) {
    s->bufPos = 0;
    return noErr;
  }
  // The whole fill is written, not just the part before the position, since a seek back may have
  // left newer bytes behind bufPos.
  int32_t fill = s->bufFill, pos = s->bufPos;
  OSErr err = TbStreamFileSeek(s, s->bufOffset);
  int32_t put = 0;
  if (err == noErr) err = TbStreamWriteBlock(s, Buf(s), fill, &put);
  if (err == noErr && put == fill) {
    // The buffer starts again at the stream position, which a seek back
    // inside the buffer may have left before its end.
    s->bufOffset += pos;
    s->bufFill = s->bufPos = 0;
    s->pb.completion = 0;
    return noErr;
  }
  // What was written is behind the buffer offset; the rest stays at the
  // front of the buffer for the next flush.
  s->bufOffset += put;
  // Example: fill and pos 1000, put 400. The offset rises by 400, the last 600 bytes move to the
  // front, and bufFill and bufPos become 600, so the stream position is unchanged.
  memmove(Buf(s), Buf(s) + put, (size_t)(fill - put));
  s->bufFill = (uint16_t)(fill - put);
  s->bufPos = (uint16_t)(pos > put ? pos - put : 0);
  // A short write without an error of its own still has to be reported as a failure.
  return err != noErr ? err : kPlatformFileErr;
}

OSErr TbStreamSetMode(FileStream* stream, int32_t mode) {
  if (stream == nullptr) return kStreamNoStream;
  if (mode != kStreamIdle && mode != kStreamReading && mode != kStreamWriting) return kStreamBadMode;
  if (mode == stream->mode) return noErr;
  // The flush acts by the old mode, so it must run before the change. If it fails, the old mode
  // stays and unwritten bytes are still treated as writes.
  OSErr err = TbStreamFlush(stream);
  if (err != noErr) return err;
  stream->mode = mode;
  return noErr;
}

OSErr TbStreamRead(void* buffer, int32_t count, FileStream* s) {
  if (s == nullptr) return kStreamNoStream;
  if (count <= 0) return noErr;
  if (buffer == nullptr) return kPlatformFileErr;
  OSErr err = TbStreamSetMode(s, kStreamReading);
  if (err != noErr) return err;
  char* out = static_cast<char*>(buffer);
  // Whatever is buffered is delivered first; only the remainder needs the file.
  int32_t done = std::min<int32_t>(s->bufFill - s->bufPos, count);
  memcpy(out, Buf(s) + s->bufPos, (size_t)done);
  s->bufPos = (uint16_t)(s->bufPos + done);
  if (done == count) return noErr;
  // A short delivery returns its count, or -39 when nothing came at all.
  auto shortRead = [&]() -> OSErr { return done > 0 ? done : eofErr; };
  if (TbStreamAtEnd(s)) return shortRead();
  int32_t want = count - done;
  if (want >= kStreamBufferSize) {
    // The position is taken before the flush. The direct read bypasses the buffer, so bufOffset is
    // set by hand to start + got and the buffer is left empty.
    int32_t start = s->bufOffset + s->bufPos;
    if ((err = TbStreamFlush(s)) != noErr) return err;
    if ((err = TbStreamFileSeek(s, start)) != noErr) return err;
    int32_t got = 0;
    err = TbStreamReadBlock(s, out + done, want, &got);
    s->bufOffset = start + got;
    s->bufPos = s->bufFill = 0;
    if (err != noErr && err != eofErr) return err;
    done += got;
    if (done < count) {
      // Keep the end in the result so that TbStreamAtEnd and
      // TbStreamError report it, as after a fill.
      s->pb.result = eofErr;
      return shortRead();
    }
    return noErr;
  }
  err = TbStreamFill(s);
  if (err != noErr && err != eofErr) return err;
  int32_t n = std::min<int32_t>(s->bufFill, want);
  memcpy(out + done, Buf(s), (size_t)n);
  s->bufPos = (uint16_t)n;
  done += n;
  return done < count ? shortRead() : noErr;
}

OSErr TbStreamWrite(const void* buffer, int32_t count, FileStream* s) {
  if (s == nullptr) return kStreamNoStream;
  if (count < 0 || (buffer == nullptr && count > 0)) return kPlatformFileErr;
  s->pb.result = noErr;
  OSErr err = TbStreamSetMode(s, kStreamWriting);
  if (err != noErr) return err;
  // The flush happens as soon as the sum reaches the buffer size: at bufPos 32,000, a count of 768
  // flushes first and is then stored at 0. Data that is buffered therefore ends at 32,767 at most.
  if ((int64_t)s->bufPos + count >= kStreamBufferSize && (err = TbStreamFlush(s)) != noErr) return err;
  if (count < kStreamBufferSize) {
    Buffer(s, buffer, count);
    return noErr;
  }
  // A count this large has just forced the flush above, so the buffer is empty and bufOffset is
  // the stream position.
  if ((err = TbStreamFileSeek(s, s->bufOffset)) != noErr) return err;
  int32_t put = 0;
  err = TbStreamWriteBlock(s, buffer, count, &put);
  s->bufOffset += put;
  return err;
}

OSErr TbStreamWriteText(const char* text, FileStream* stream) {
  if (stream == nullptr) return kStreamNoStream;
  if (text == nullptr) return noErr;
  size_t len = strlen(text);
  if (len > (size_t)INT32_MAX) return kPlatformFileErr;
  return TbStreamWrite(text, (int32_t)len, stream);
}

OSErr TbStreamWriteLine(const char* text, FileStream* s) {
  if (s == nullptr) return kStreamNoStream;
  size_t len = text ? strlen(text) : 0;
  // Leaves room for the CR, so that the total cannot overflow.
  if (len > (size_t)INT32_MAX - 1) return kPlatformFileErr;
  const char cr = 13;
  int32_t total = (int32_t)len + 1;
  s->pb.result = noErr;
  OSErr err = TbStreamSetMode(s, kStreamWriting);
  if (err != noErr) return err;
  // The text and its CR are checked as one total, so a line that fits is buffered whole, without a
  // flush between the two.
  if ((int64_t)s->bufPos + total >= kStreamBufferSize && (err = TbStreamFlush(s)) != noErr) return err;
  if (total < kStreamBufferSize) {
    Buffer(s, text, (int32_t)len);
    Buffer(s, &cr, 1);
    return noErr;
  }
  // Reached from a length of 32,767 on. At exactly that length the text is still buffered, and
  // writing the CR then flushes it first.
  if ((err = TbStreamWrite(text, (int32_t)len, s)) != noErr) return err;
  return TbStreamWrite(&cr, 1, s);
}

OSErr TbStreamReadLine(char* buffer, int32_t count, FileStream* s) {
  if (s == nullptr) return kStreamNoStream;
  if (count <= 0) return noErr;
  if (buffer == nullptr) return kPlatformFileErr;
  OSErr err = TbStreamSetMode(s, kStreamReading);
  if (err != noErr) return err;
  int32_t n = 0;
  while (n < count) {
    err = NextByte(s);
    if (err != noErr) {
      buffer[n] = 0;
      if (err == eofErr) return n == 0 ? eofErr : noErr;
      return err;
    }
    char c = Buf(s)[s->bufPos];
    // The line end is left unread here; the code after the loop consumes it, both for this exit
    // and for a line that fills count exactly.
    if (c == 13 || c == 10) break;
    buffer[n++] = c;
    s->bufPos++;
  }
  buffer[n] = 0;
  // The line end: CR, LF or CR LF, also when they lie in different fills.
  err = NextByte(s);
  // Meeting the end after the text is no error, since the line was delivered; the next call
  // reports it. With count 3, "abcd" gives "abc" here and leaves "d" for the next call.
  if (err != noErr) return err == eofErr ? noErr : err;
  char c = Buf(s)[s->bufPos];
  if (c == 10) {
    s->bufPos++;
  } else if (c == 13) {
    s->bufPos++;
    // The LF of a CR LF pair may be the first byte of the next fill, so it is looked for through
    // NextByte.
    err = NextByte(s);
    if (err != noErr) return err == eofErr ? noErr : err;
    if (Buf(s)[s->bufPos] == 10) s->bufPos++;
  }
  return noErr;
}

OSErr TbStreamSeek(FileStream* s, int32_t offset, int32_t whence) {
  if (s == nullptr) return kStreamNoStream;
  // A target inside the buffered bytes only moves bufPos, in either mode, without touching the
  // file. The position just past the last buffered byte takes the long way.
  if (whence == 0 && s->bufFill != 0 && offset >= s->bufOffset && (int64_t)offset < (int64_t)s->bufOffset + s->bufFill) {
    s->bufPos = (uint16_t)(offset - s->bufOffset);
    return noErr;
  }
  if (whence == 1) {
    int64_t to = (int64_t)s->bufPos + offset;
    if (to >= 0 && to < s->bufFill) {
      s->bufPos = (uint16_t)to;
      return noErr;
    }
  }
  if (whence < 0 || whence > 2) return noErr;
  int64_t streamPos = (int64_t)s->bufOffset + s->bufPos;
  OSErr err = TbStreamFlush(s);
  if (err != noErr) return err;
  int64_t target;
  if (whence == 0) {
    target = offset;
  } else if (whence == 1) {
    target = streamPos + offset;
  } else {
    // The length is asked after the flush, so bytes that were waiting in the buffer are part of
    // it.
    if ((err = PBGetEOF(&s->pb)) != noErr) return err;
    target = (int64_t)s->pb.length + offset;
  }
  // A target outside 0..INT32_MAX is refused before anything moves; the buffer is flushed by then,
  // but the stream position is kept.
  if (target < 0 || target > INT32_MAX) return kPlatformFileErr;
  if ((err = TbStreamFileSeek(s, (int32_t)target)) != noErr) return err;
  s->bufOffset = (int32_t)target;
  s->bufPos = s->bufFill = 0;
  // The end that an earlier fill met belongs to the old position.
  if (s->pb.result == eofErr) s->pb.result = noErr;
  return noErr;
}

OSErr TbStreamTell(FileStream* stream, int32_t* position) {
  if (stream == nullptr) {
    if (position) *position = -1;
    return kStreamNoStream;
  }
  if (position) *position = stream->bufOffset + stream->bufPos;
  return noErr;
}

OSErr TbStreamLength(FileStream* s, int32_t* length) {
  if (s == nullptr) return kStreamNoStream;
  OSErr err = PBGetEOF(&s->pb);
  if (err != noErr) return err;
  // Nothing is flushed here. Example while writing: file length 100, bufOffset 90, bufPos 5,
  // bufFill 30. This line gives 100 and the next step 120.
  int32_t len = std::max(s->pb.length, s->bufOffset + s->bufPos);
  // Bytes still in the write buffer count even behind a seek back.
  if (s->mode == kStreamWriting) len = std::max(len, s->bufOffset + s->bufFill);
  if (length) *length = len;
  return noErr;
}

Boolean TbStreamAtEnd(FileStream* s) {
  if (s == nullptr) return 1;
  // Reading exactly the last byte does not make this true yet; a further read has to meet the end
  // first.
  return s->bufPos == s->bufFill && s->pb.result == eofErr;
}

OSErr TbStreamError(FileStream* s) {
  if (s == nullptr) return kStreamNoStream;
  if (s->pb.result == eofErr && s->bufPos < s->bufFill) return noErr;
  return s->pb.result;
}
