// Engine error reports and the error texts of status codes.
#include "mac/errors.h"

#include <cstdio>
#include <cstring>

#include "mac/alerts.h"
#include "mac/inert.h"
#include "mac/resources.h"
#include "mac/streams.h"
#include "mac/strings.h"

namespace {

int32_t gReportMode = kErrorReportPrint;
FileStream* gLogStream = nullptr;
// One buffer shared by all calls of TbErrorNumberText: a returned text lasts until the next call,
// so copy it first, as LineHead does.
char gNumberText[16];

constexpr int16_t kContextList = 7020;
constexpr int16_t kSpecialList = 7025;
constexpr int16_t kEngineList = 8000;
constexpr int16_t kFileList = 8100;
constexpr int16_t kOutputList = 8200;

// The item of list 8100 for a code outside the engine's kinds.
int16_t FileErrorItem(OSErr code) {
  switch (code) {
    case -46: return 1;
    case -54: case -45: return 2;
    case -61: case -49: case -47: return 3;
    case -34: return 4;
    case -35: return 5;
    case -39: return 6;
    case -108: return 7;
    case -33: return 8;
    case -42: return 9;
    case -192: return 10;
    case -122: case -120: case -58: case -56: case -51: case -50:
    case -48: case -40: case -38: case -37: case -36: return 11;
    case -44: return 13;
    case -2000: return 14;
    case -8961: return 15;
  }
  return 12;
}

// "Error #<number>: " for a report line.
void LineHead(OSErr code, char* out, size_t size) {
  std::snprintf(out, size, "Error #%s: ", TbErrorNumberText(code));
}

}  // namespace

void TbSetErrorReportMode(int32_t mode) { gReportMode = mode; }
int32_t TbGetErrorReportMode() { return gReportMode; }
void TbSetErrorLogStream(FileStream* stream) { gLogStream = stream; }
FileStream* TbGetErrorLogStream() { return gLogStream; }

const char* TbErrorNumberText(OSErr code) {
  // The low 16 bits are shown with an "i" after them unless they are 0 or -1; then the whole code
  // is shown. So -39 gives "-39i", 0x10005 gives "5i" and 0x20000 gives "131072".
  int16_t low = (int16_t)(code & 0xFFFF);
  if (low != 0 && low != -1)
    std::snprintf(gNumberText, sizeof gNumberText, "%di", (int)low);
  else
    std::snprintf(gNumberText, sizeof gNumberText, "%ld", (long)code);
  return gNumberText;
}

OSErr TbLogError(ConstStr255Param message, OSErr code, FileStream* stream) {
  char head[32];
  LineHead(code, head, sizeof head);
  char text[kStr255Capacity + 1];
  size_t n = message ? message[0] : 0;
  if (n) std::memcpy(text, message + 1, n);
  text[n] = 0;
  // The line is written even if the head failed, and the earlier failure is the one returned.
  OSErr first = TbStreamWriteText(head, stream);
  OSErr second = TbStreamWriteLine(text, stream);
  return first ? first : second;
}

OSErr TbPrintError(ConstStr255Param message, OSErr code) {
  char head[32];
  LineHead(code, head, sizeof head);
  std::fputs(head, stdout);
  // The message carries a length and no closing zero, so it is written by count.
  if (message && message[0]) std::fwrite(message + 1, 1, message[0], stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return noErr;
}

OSErr TbReportError(ConstStr255Param message, OSErr code) {
  int32_t mode = gReportMode;
  OSErr result = noErr;
  if (mode == kErrorReportLogAndPrint || mode == kErrorReportLog) {
    OSErr logged = TbLogError(message, code, gLogStream);
    // The log's status is returned only in the log-only mode. When the report is also printed, a
    // failed log write does not reach the caller.
    if (mode == kErrorReportLog) result = logged;
  }
  if (mode == kErrorReportPrint || mode == kErrorReportLogAndPrint) {
    TbPrintError(message, code);
    // A windowed program's standard output is seen by nobody: the user
    // reads the same line in the error box.
    char line[32 + kStr255Capacity + 1];
    // The head gets the first 32 bytes of line. The longest, such as "Error #-32768i: ", is far
    // shorter, and the message follows straight after it.
    LineHead(code, line, 32);
    const size_t head = std::strlen(line);
    const size_t n = message ? message[0] : 0;
    if (n) std::memcpy(line + head, message + 1, n);
    line[head + n] = 0;
    TbErrorTextBox(line);
  }
  return result;
}

OSErr EngErrorContextString(int32_t context, StringPtr out) {
  // List items count from 1, so context 0 takes item 1. The upper bound keeps context + 1 within
  // 16 bits, and a context out of range asks for item 0, which no list has.
  int16_t item = context >= 0 && context < 0x7FFF ? (int16_t)(context + 1) : 0;
  GetIndString(out, kContextList, item);
  // ResError tells about the latest resource call, so it has to follow the lookup directly.
  return ResError();
}

OSErr EngErrorString(OSErr code, StringPtr out) {
  // The upper 16 bits select the kind: 0x30000 gives item 3 of the engine list, and 1203 in the
  // upper half gives item 3 of the output list. A small negative code such as -39 has -1 there and
  // goes to the file list, as item 6.
  int32_t high = code >> 16;
  if (code >= 0x10000 && code <= 0x60000)
    GetIndString(out, kEngineList, (int16_t)high);
  else if (high >= 1201 && high <= 1206)
    GetIndString(out, kOutputList, (int16_t)(high - 1200));
  else
    GetIndString(out, kFileList, FileErrorItem(code));
  return ResError();
}

OSErr EngErrorStringEx(OSErr code, StringPtr out) {
  if (code == 0xC90000) {
    // 0xC90000 is 201 in the upper half, which makes this item 1. The comparison is with the whole
    // code, so 0xC90001 goes to EngErrorString instead.
    GetIndString(out, kSpecialList, (int16_t)((code >> 16) - 200));
    return ResError();
  }
  return EngErrorString(code, out);
}

OSErr EngFormatError(int32_t context, OSErr code, StringPtr out) {
  Str255 contextText, errorText;
  // Emptied first, so a failed lookup leaves the caller an empty text instead of stale bytes.
  out[0] = 0;
  OSErr e = EngErrorContextString(context, contextText);
  if (e) return e;
  e = EngErrorStringEx(code, errorText);
  if (e) return e;
  TbPStrConcat(contextText, errorText, out);
  return noErr;
}

OSErr EngReportError(int32_t context, OSErr code) {
  Str255 message;
  OSErr e = EngFormatError(context, code, message);
  // When the text cannot be built nothing is reported, and the result is the lookup's status, not
  // the code passed in.
  if (e) return e;
  return TbReportError(message, code);
}

// Neither module's texts are in the resource library: both lookups give an
// empty text.
OSErr TbReportErrorDebug1(int32_t context, OSErr code) {
  // The single zero is the length byte of an empty Pascal string. The report is then just its
  // head, such as "Error #-39i: ", and context does not affect it.
  const unsigned char empty[1] = {0};
  return TbReportError(empty, code);
}

OSErr TbReportErrorDebug2(int32_t context, OSErr code) {
  const unsigned char empty[1] = {0};
  return TbReportError(empty, code);
}
