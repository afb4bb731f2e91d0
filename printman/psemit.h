// The one output path of the PostScript engine: every line of a job goes
// through PsEmit (formatted, bounded) or PsEmitRaw (bytes as they are) to
// the job's print file or to the printer's pass-through escape, and a
// failed or short write stops the job.  Also the point conversions of the
// PostScript output and the text escapes of its strings and comments.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "printman/printjob.h"

#define PS_PASSTHROUGH 19
// Longest text one PsEmit writes.
constexpr int kPsEmitMax = 1021;
// Job units to PostScript points (72 / 254000).
constexpr double kPsPointFactor = 0.0002834645669291339;

// printf-style; 1 when written, 0 when the job is aborted, the write was
// short (the job is then aborted) or the text does not fit in 1021
// characters (the job is aborted rather than a cut line written).
int PsEmit(PrintJob* job, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the bytes unchanged (route file: mmioWrite; printer routes: the
// pass-through escape with the 16-bit count in front).  Same answers.
int PsEmitRaw(PrintJob* job, const char* bytes, int count);

// While a batch is open for a job on the print-file route, PsEmit and
// PsEmitRaw gather the job's text in memory and write it in large pieces:
// when the gathered text fills its buffer and when the job's outermost
// batch closes.  The bytes and their order are the same as without one; a
// write that fails aborts the job when it is made, so that an answer of 1
// inside a batch means the text was taken.  Batches of one job nest; a
// batch opened while another job's is open does nothing, and the printer
// routes write as they do without one.  An object writer opens one around
// the object, so that each object is one write rather than one per line.
class PsEmitBatch {
 public:
  explicit PsEmitBatch(PrintJob* job);
  ~PsEmitBatch();
  PsEmitBatch(const PsEmitBatch&) = delete;
  PsEmitBatch& operator=(const PsEmitBatch&) = delete;

 private:
  bool open_ = false;
};

double PsPointX(int32_t x, double scale, const PrintJob* job);
double PsPointY(int32_t y, double scale, const PrintJob* job);
// "%.5lf %.5lf " with the point's two values.
int PsEmitPoint(PrintJob* job, const POINT* point, double scale);
// The value as "%.5f" writes it (the exact binary value rounded to five
// places, halves to even, "-" for any negative value), for magnitudes
// below 1e12; 0 for others and for NaN and infinities (nothing written).
// Otherwise the length written to out, which holds 32 characters.
int PsFormatFive(double value, char* out);
// Turns the vector a quarter clockwise and scales it to length 256.
void PsNormaliseVector(POINT* point);
// The closed box path (left, bottom) (left, top) (right, top) (right,
// bottom) (left, bottom) with its node bytes.
void PsSetRectCorners(POINT points[5], BYTE nodes[5], const PsRect* rect);

// A text made safe inside a PostScript "( )" string: "(", ")" and "\"
// escaped, bytes below 32 and above 126 in octal.  Returns the length (the
// output is cut to size - 1 at a whole escape).
int PsEscapeString(const char* text, char* out, int size);
// A text made safe as a DSC comment value: CR and LF become blanks, bytes
// outside 32-126 are written in octal as in strings.
int PsCleanDscValue(const char* text, char* out, int size);
// 1 when the format holds exactly the conversions named by kinds, in order
// ('s' a string, 'd' an int, 'f' a double; flags, width, precision and h/l allowed), and
// nothing else but "%%".
int PsFormatTakes(const char* format, const char* kinds);
