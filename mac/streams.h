// FileStream: a buffered file over the parameter-block calls, with a
// 32 KB buffer, byte and line reading, text writing and seeking.  Lines end
// with CR, LF or CR LF when read; TbStreamWriteLine ends them with one CR.
//
// Every call given a null stream returns kStreamNoStream (TbStreamAtEnd
// answers true instead); errors of the file calls pass up unchanged (1, -39,
// -43, see mac/files.h).
#pragma once

#include "mac/files.h"
#include "mac/mactypes.h"

enum : int32_t {
  kStreamBufferSize = 32768,
  kStreamNoStream = 0x30000,  // a null stream
  kStreamBadMode = 0x40000,   // TbStreamSetMode with a mode other than 0, 1, 2
};

enum : int32_t {
  kStreamIdle = 0,
  kStreamReading = 1,
  kStreamWriting = 2,
};

struct FileStream {
  // name points to the stream's own copy of the path; result keeps the
  // status of the last buffer fill.
  ParamBlock pb;
  Handle buffer;        // kStreamBufferSize bytes
  int32_t mode;         // kStreamIdle, kStreamReading, kStreamWriting
  int32_t bufOffset;    // file position of the buffer's first byte
  uint16_t bufPos;      // next byte to read or write in the buffer
  uint16_t bufFill;     // valid bytes in the buffer
};
// The stream position is bufOffset + bufPos.  While writing, the bytes from
// 0 to bufFill are not yet in the file.

// Opens a stream.  Modes: "r" read; "r+" read and write; "w" write only and
// "w+" read and write, both on a file made anew; any other text read and
// write.  The folder's volume and folder id go into the parameter block (a
// null folder gives 0).  On failure *out is null and nothing is left behind.
OSErr TbStreamOpen(ConstStr255Param name, const char* mode, const FileSpec* folder, FileStream** out);
// Flushes, closes the file and frees the stream; on a failure everything is
// still freed and the first error returned.
OSErr TbStreamClose(FileStream* stream);

// Reads count bytes.  0 when all of them were delivered.  When the file
// ends first: the number of bytes delivered, or -39 when none could be (a
// short read is never reported as 0).  A request of 32,768 bytes or more
// beyond what is buffered is read straight into the caller's memory.
OSErr TbStreamRead(void* buffer, int32_t count, FileStream* stream);
// Buffers count bytes (writing them straight to the file when there are
// 32,768 or more).
OSErr TbStreamWrite(const void* buffer, int32_t count, FileStream* stream);
// Reads one line into a zero-terminated text of at most count characters
// (the buffer holds count + 1 bytes); -39 at the end of the file with
// nothing read; 0 for a count of 0 or less.  A longer line comes back in
// pieces of count characters; a line of exactly count characters consumes
// its line end.
OSErr TbStreamReadLine(char* buffer, int32_t count, FileStream* stream);
// Writes a zero-terminated text without its terminator.
OSErr TbStreamWriteText(const char* text, FileStream* stream);
// Writes the text followed by one CR (13).
OSErr TbStreamWriteLine(const char* text, FileStream* stream);

// Whence 0 from the start, 1 from the stream position, 2 from the end of the
// file; any other whence does nothing (0).  A position past the end is
// allowed; a later write extends the file.
OSErr TbStreamSeek(FileStream* stream, int32_t offset, int32_t whence);
// The stream position (-1 for a null stream).
OSErr TbStreamTell(FileStream* stream, int32_t* position);
// The file's length with the bytes still buffered for writing.
OSErr TbStreamLength(FileStream* stream, int32_t* length);
// True for a null stream, or when the buffer is drained and the last fill
// reached the end of the file.
Boolean TbStreamAtEnd(FileStream* stream);
// The status of the last fill; the end of the file counts as 0 while
// buffered bytes remain.
OSErr TbStreamError(FileStream* stream);
// Switches to idle, reading or writing, flushing first when the mode
// changes; kStreamBadMode for another value.
OSErr TbStreamSetMode(FileStream* stream, int32_t mode);
// Reading: drops the unread bytes (the stream position stays).  Writing:
// writes the buffer; on a failure the unwritten bytes stay at its front.
OSErr TbStreamFlush(FileStream* stream);
