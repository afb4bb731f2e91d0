// The built-in text client: the callback table that the generator's output
// operations call when the generator device has no client of its own.  Every
// entry writes its record as text into an mmio stream; it is the reference
// writer of the text form.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mmio/mmio.h"
#include "players/bmfformat.h"

// Keeps the stream (one at a time: the stream and the bitmap state are
// process-wide), fills the table and returns it.  Entries 31 (@clpr), 34
// (@lyr) and 39 (whole path) stay null, so that paths arrive record by
// record.  Every entry answers 0 when all its text was written and 24852 as
// soon as a write comes back short.
const BmfCallbackTable* BmfInstallTextClient(HMMIO stream);

// Strings as the text client writes them: a blank and a double quote, the
// text with `"` and `\` escaped, line breaks (CR, LF, CR LF, LF CR) as one
// CR LF, a backslash and CR LF after 78 characters on a line, a double
// quote.  Appended to out.
void BmfAppendString(const char* text, int32_t length, char** out, char* end);
// A pattern block as entry 6 writes it: " <", " %.2x%.2x%.2x%.2x" for every
// whole group of four bytes, a last partial group padded with "00", " >".
std::string BmfPatternBlockText(const uint8_t* data, int64_t length);
