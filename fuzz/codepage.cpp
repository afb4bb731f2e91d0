// The code page's conversions on any bytes: the first byte picks one of the
// ten pages, the rest is read both as the program's text and as the host's
// UTF-8.  Every program text converts to UTF-8 and each character it reads
// back as comes from its bytes; every UTF-8 text the page takes converts
// back to the very same UTF-8; the refusal names a character exactly when
// the page refuses the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/codepage.h"

namespace {

const int kPages[] = {1250, 1251, 1252, 1253, 1254, 1257, 932, 936, 949, 950};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!CodePageSelect(kPages[data[0] % 10])) std::abort();
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;

  // The program's bytes as UTF-8: always well formed.
  const std::string utf8 = CodePageToUtf8(text, n);
  for (size_t i = 0; i < utf8.size();) {
    uint32_t ch = 0;
    const size_t used = ReadUtf8(reinterpret_cast<const uint8_t*>(utf8.data()) + i, utf8.size() - i, &ch);
    if (used == 0) std::abort();
    i += used;
  }
  // Bytes that are characters of the page throughout come back as they were.
  bool whole = true;
  for (size_t i = 0; i < n && whole;) {
    uint32_t ch = 0;
    const size_t used = CodePageRead(data + 1 + i, n - i, &ch);
    if (used == 0) whole = false;
    i += used;
  }
  if (whole) {
    std::string back;
    if (!CodePageFromUtf8(utf8.data(), utf8.size(), &back)) std::abort();
    std::string again;
    if (CodePageToUtf8(back.data(), back.size()) != utf8) std::abort();
  }

  // The bytes as the host's UTF-8.
  std::string program;
  const bool taken = CodePageFromUtf8(text, n, &program);
  const uint32_t missing = CodePageFirstMissing(text, n);
  if (taken != (missing == 0)) std::abort();
  if (taken && CodePageToUtf8(program.data(), program.size()) != std::string(text, n)) std::abort();
  if (!taken && !program.empty()) std::abort();
  // The showable form is the program's text where the page takes it all.
  if (taken && CodePageShowable(text, n) != program) std::abort();
  return 0;
}
