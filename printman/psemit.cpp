// PostScript emit and the point routines of the PostScript output.
#include "printman/psemit.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/gdi/wingdi.h"
#include "platform/mmio/mmio.h"

namespace {

// Writes count + text (printer) or the text (file); buffer has two bytes
// free in front of the text.
int Write(PrintJob* job, char* buffer, int length) {
  int route = job->jobOptions & PJ_ROUTE_MASK;
  long written = 0;
  if (route == PJ_ROUTE_PSFILE) {
    written = job->output ? mmioWrite(static_cast<HMMIO>(job->output), buffer + 2, length) : -1;
  } else {
    buffer[0] = static_cast<char>(length & 0xFF);
    buffer[1] = static_cast<char>((length >> 8) & 0xFF);
    written = job->output ? Escape(static_cast<HDC>(job->output), PS_PASSTHROUGH, length + 2, buffer, nullptr) : -1;
  }
  if (written < length) {
    job->abortFlag = 1;
    return 0;
  }
  return 1;
}

bool ToFile(const PrintJob* job) { return (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSFILE; }

// The print file takes the bytes in one write.
int FileWrite(PrintJob* job, const char* bytes, long count) {
  long written = job->output ? mmioWrite(static_cast<HMMIO>(job->output), bytes, count) : -1;
  if (written < count) {
    job->abortFlag = 1;
    return 0;
  }
  return 1;
}

// The open batch of this thread: the job, how deeply it is nested and the
// text gathered so far.
constexpr size_t kBatchBytes = 64 * 1024;
struct Batch {
  PrintJob* job = nullptr;
  int depth = 0;
  std::unique_ptr<char[]> text;
  size_t used = 0;
};
thread_local Batch t_batch;

// Whether the job's text goes into the open batch.  Text of any other job
// first writes what the batch holds: a nested job may write to the same
// output (the contents of a texture fill), and the order must hold.
bool Batching(const PrintJob* job);

// Writes what the batch holds.  Text taken before the job was cancelled is
// written, as it would have been without the batch.
void FlushBatch() {
  Batch& b = t_batch;
  if (b.used && b.job) FileWrite(b.job, b.text.get(), static_cast<long>(b.used));
  b.used = 0;
}

bool Batching(const PrintJob* job) {
  if (t_batch.depth == 0) return false;
  if (t_batch.job == job) return true;
  FlushBatch();
  return false;
}

}  // namespace

PsEmitBatch::PsEmitBatch(PrintJob* job) {
  if (!job || !ToFile(job)) return;
  Batch& b = t_batch;
  if (b.depth > 0) {
    if (b.job != job) return;
  } else {
    if (!b.text) b.text.reset(new (std::nothrow) char[kBatchBytes]);
    if (!b.text) return;  // no memory: the lines are written one by one
    b.job = job;
    b.used = 0;
  }
  ++b.depth;
  open_ = true;
}

PsEmitBatch::~PsEmitBatch() {
  if (!open_) return;
  Batch& b = t_batch;
  if (--b.depth == 0) {
    FlushBatch();
    b.job = nullptr;
  }
}

int PsEmit(PrintJob* job, const char* format, ...) {
  if (!job || job->abortFlag || !format) return 0;
  if (Batching(job)) {
    Batch& b = t_batch;
    if (kBatchBytes - b.used < static_cast<size_t>(kPsEmitMax) + 1) {
      FlushBatch();
      if (job->abortFlag) return 0;
    }
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(b.text.get() + b.used, kPsEmitMax + 1, format, args);
    va_end(args);
    if (n < 0 || n > kPsEmitMax) {
      job->abortFlag = 1;
      return 0;
    }
    b.used += static_cast<size_t>(n);
    return 1;
  }
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer + 2, kPsEmitMax + 1, format, args);
  va_end(args);
  if (n < 0 || n > kPsEmitMax) {
    job->abortFlag = 1;
    return 0;
  }
  if (n == 0) return 1;
  return Write(job, buffer, n);
}

int PsEmitRaw(PrintJob* job, const char* bytes, int count) {
  if (!job || job->abortFlag) return 0;
  if (count <= 0) return 1;
  if (Batching(job)) {
    Batch& b = t_batch;
    if (static_cast<size_t>(count) <= kBatchBytes - b.used) {
      std::memcpy(b.text.get() + b.used, bytes, static_cast<size_t>(count));
      b.used += static_cast<size_t>(count);
      return 1;
    }
    FlushBatch();
    if (job->abortFlag) return 0;
  }
  // The print file takes the bytes in one write; only the pass-through
  // escape needs them in pieces behind their count.
  if (ToFile(job)) return FileWrite(job, bytes, count);
  char buffer[1024];
  while (count > 0) {
    int piece = count > kPsEmitMax ? kPsEmitMax : count;
    std::memcpy(buffer + 2, bytes, piece);
    if (!Write(job, buffer, piece)) return 0;
    bytes += piece;
    count -= piece;
  }
  return 1;
}

double PsPointX(int32_t x, double scale, const PrintJob* job) {
  return (x * scale + job->pageRect.right) * kPsPointFactor;
}

double PsPointY(int32_t y, double scale, const PrintJob* job) {
  return (y * scale + job->pageRect.top) * kPsPointFactor;
}

int PsFormatFive(double value, char* out) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e12) return 0;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased) mantissa |= uint64_t{1} << 52;
  // value = mantissa x 2^-shift; below 1e12 (< 2^40) the shift is at
  // least 13.  The hundred-thousandths are rounded from the exact product.
  const int shift = 1075 - (biased ? biased : 1);
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 100000u;
  uint64_t q = 0;
  if (shift < 128) {
    unsigned __int128 whole = scaled >> shift;
    const unsigned __int128 rest = scaled - (whole << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (whole & 1))) ++whole;
    q = static_cast<uint64_t>(whole);
  }
  char* p = out;
  if (negative) *p++ = '-';
  uint64_t units = q / 100000;
  const uint32_t fraction = static_cast<uint32_t>(q % 100000);
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units);
  while (n) *p++ = digits[--n];
  *p++ = '.';
  p[0] = static_cast<char>('0' + fraction / 10000);
  p[1] = static_cast<char>('0' + fraction / 1000 % 10);
  p[2] = static_cast<char>('0' + fraction / 100 % 10);
  p[3] = static_cast<char>('0' + fraction / 10 % 10);
  p[4] = static_cast<char>('0' + fraction % 10);
  p += 5;
  return static_cast<int>(p - out);
}

int PsEmitPoint(PrintJob* job, const POINT* point, double scale) {
  if (!job || !point) return 0;
  const double x = PsPointX(point->x, scale, job), y = PsPointY(point->y, scale, job);
  // The same text as the format "%.5lf %.5lf " without printf's general
  // conversion, which is most of the time of a path's points.
  char text[72];
  const int a = PsFormatFive(x, text);
  if (a) {
    text[a] = ' ';
    const int b = PsFormatFive(y, text + a + 1);
    if (b) {
      text[a + 1 + b] = ' ';
      return PsEmitRaw(job, text, a + b + 2);
    }
  }
  return PsEmit(job, "%.5lf %.5lf ", x, y);
}

void PsNormaliseVector(POINT* point) {
  double x = point->x, y = point->y;
  long len = static_cast<long>(std::sqrt(x * x + y * y));
  if (16 * len == 0) return;
  double d = 16.0 * len;
  point->x = static_cast<LONG>(std::trunc(y * 4096 / d));
  point->y = static_cast<LONG>(std::trunc(x * -4096 / d));
}

void PsSetRectCorners(POINT points[5], BYTE nodes[5], const PsRect* r) {
  points[0] = POINT{r->left, r->bottom};
  points[1] = POINT{r->left, r->top};
  points[2] = POINT{r->right, r->top};
  points[3] = POINT{r->right, r->bottom};
  points[4] = POINT{r->left, r->bottom};
  nodes[0] = 0x08;
  nodes[1] = nodes[2] = nodes[3] = 0x40;
  nodes[4] = 0x48;
}

namespace {

int Escaped(const char* text, char* out, int size, bool dsc) {
  if (!out || size < 1) return 0;
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    char piece[5];
    int len;
    unsigned c = *p;
    if (dsc && (c == '\r' || c == '\n')) {
      piece[0] = ' ';
      len = 1;
    } else if (!dsc && (c == '(' || c == ')' || c == '\\')) {
      piece[0] = '\\';
      piece[1] = static_cast<char>(c);
      len = 2;
    } else if (c < 32 || c > 126) {
      len = std::snprintf(piece, sizeof piece, "\\%03o", c);
    } else {
      piece[0] = static_cast<char>(c);
      len = 1;
    }
    if (n + len > size - 1) break;
    std::memcpy(out + n, piece, len);
    n += len;
  }
  out[n] = 0;
  return n;
}

}  // namespace

int PsEscapeString(const char* text, char* out, int size) { return Escaped(text, out, size, false); }
int PsCleanDscValue(const char* text, char* out, int size) { return Escaped(text, out, size, true); }

int PsFormatTakes(const char* format, const char* kinds) {
  if (!format || !kinds) return 0;
  const char* k = kinds;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    while (*p == 'h' || *p == 'l') ++p;
    if (!*p) return 0;
    char want = *k;
    if (!want) return 0;
    bool ok = want == 's'   ? *p == 's'
              : want == 'f' ? std::strchr("feEgG", *p) != nullptr
                            : (want == 'd' && std::strchr("diuxXc", *p));
    if (!ok) return 0;
    ++k;
  }
  return *k == 0 ? 1 : 0;
}
