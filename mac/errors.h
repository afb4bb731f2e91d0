// Engine error reports.  A failing engine operation's caller composes a
// message from a context text and an error text of the resource library
// and reports it with the status code as the line
//   "Error #" + number text + ": " + message
// printed to standard output (and shown in an error box while the program
// has a frame), logged to a stream, both, or neither, by the reporting mode.
#pragma once

#include "mac/mactypes.h"

struct FileStream;

// Reporting modes.
enum : int32_t {
  kErrorReportPrint = 0,      // print only (the start value)
  kErrorReportLogAndPrint = 1,
  kErrorReportLog = 2,        // log only; a failing log write is returned
  kErrorReportSilent = 3,
};

void TbSetErrorReportMode(int32_t mode);
int32_t TbGetErrorReportMode();
// The stream reports are logged to in modes 1 and 2; null at start.
void TbSetErrorLogStream(FileStream* stream);
FileStream* TbGetErrorLogStream();

// The number text of a status code, in a static buffer that the next call
// overwrites: the low 16 bits as a signed number followed by "i" when they
// are neither 0 nor 0xFFFF (-108 -> "-108i", 0x10001 -> "1i"), else the
// whole code in decimal (0x60000 -> "393216", -1 -> "-1").
const char* TbErrorNumberText(OSErr code);

// Writes "Error #<number>: " and then the message as a line (ended with a
// CR) to the stream; the first failing stream status, else 0.
OSErr TbLogError(ConstStr255Param message, OSErr code, FileStream* stream);
// Prints "Error #<number>: <message>" and a line feed on standard output;
// 0.
OSErr TbPrintError(ConstStr255Param message, OSErr code);
// The report by the reporting mode: nothing in mode 3; logged in modes 1
// and 2; printed in modes 0 and 1, and then also shown to the user, as the
// printed line in an error box over the frame (TbErrorTextBox), while the
// program has one.  The result is the log's status in mode 2, else 0.
OSErr TbReportError(ConstStr255Param message, OSErr code);

// The context text: item context + 1 of list 7020.  The resource status.
OSErr EngErrorContextString(int32_t context, StringPtr out);
// The error text of a status code:
//   0x10000 to 0x60000          list 8000, item code >> 16
//   high 16 bits 1201 to 1206   list 8200, item (code >> 16) - 1200
//   any other code              list 8100, item by the file and memory
//                               error table
// The resource status.
OSErr EngErrorString(OSErr code, StringPtr out);
// Item 1 of list 7025 for exactly the code 0xC90000, else EngErrorString.
OSErr EngErrorStringEx(OSErr code, StringPtr out);
// The context text followed by the error text; the first failing lookup
// status, else 0.
OSErr EngFormatError(int32_t context, OSErr code, StringPtr out);
// Formats and reports an engine error.  A failing lookup stops the report
// and is returned; otherwise the report's result.
OSErr EngReportError(int32_t context, OSErr code);
// Reports for two application modules whose texts are not in the resource
// library: the message is empty, so the line carries the number alone.
OSErr TbReportErrorDebug1(int32_t context, OSErr code);
OSErr TbReportErrorDebug2(int32_t context, OSErr code);
