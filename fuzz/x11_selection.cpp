// Fuzz target for the checks of data another X client puts on the
// clipboard: bitmaps (as a packed DIB and as a BMP file) and text (UTF-8
// and Latin-1).  The first byte picks the reader.  Whatever bitmap is
// accepted must describe exactly its bytes, check again unchanged, and be
// drawn whole by the GDI without reading past its block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/x11/seldata.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void Exercise(const std::vector<uint8_t>& dib) {
  const uint8_t* h = dib.data();
  Check(U32(h) == 40);
  int32_t width = int32_t(U32(h + 4)), height = int32_t(U32(h + 8));
  uint32_t bits = h[14] | h[15] << 8, compression = U32(h + 16), image = U32(h + 20), colours = U32(h + 32);
  size_t extra = compression == BI_BITFIELDS ? 12 : 0;
  Check(dib.size() == 40 + extra + size_t(colours) * 4 + image);
  std::vector<uint8_t> again;
  Check(NormalizeForeignDib(dib.data(), dib.size(), &again) && again == dib);
  std::vector<uint8_t> file;
  Check(BmpFileFromDib(dib.data(), dib.size(), &file));
  Check(DibFromBmpFile(file.data(), file.size(), &again) && again == dib);
  // Drawn whole into a small picture (only modest sizes, to keep runs fast).
  if (int64_t(width) * (height < 0 ? -int64_t(height) : height) > 1 << 16) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dc, 8, 8);
  HGDIOBJ old = SelectObject(dc, target);
  int rows = height < 0 ? -height : height;
  StretchDIBits(dc, 0, 0, 8, 8, 0, 0, width, rows, dib.data() + 40 + extra + size_t(colours) * 4,
                reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
  (void)bits;
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0] % 4;
  const uint8_t* rest = data + 1;
  size_t n = size - 1;
  std::vector<uint8_t> dib;
  switch (mode) {
    case 0:
      if (NormalizeForeignDib(rest, n, &dib)) Exercise(dib);
      break;
    case 1:
      if (DibFromBmpFile(rest, n, &dib)) Exercise(dib);
      break;
    case 2: {
      std::string text = TextFromUtf8(rest, n);
      Check(text.find('\0') == std::string::npos);
      // Served back and read again, the text keeps its characters and its
      // line ends (stray CRs before a line end may fold into it), and every
      // line end is CR LF.
      std::string u = TextToUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      std::string again = TextFromUtf8(reinterpret_cast<const uint8_t*>(u.data()), u.size());
      auto count = [](const std::string& t, char c) { return std::count(t.begin(), t.end(), c); };
      Check(count(again, '\n') == count(text, '\n'));
      Check(again.size() - size_t(count(again, '\r')) == text.size() - size_t(count(text, '\r')));
      for (size_t i = 0; i < again.size(); ++i)
        if (again[i] == '\n') Check(i > 0 && again[i - 1] == '\r');
      break;
    }
    case 3: {
      std::string text = TextFromLatin1(rest, n);
      TextToLatin1(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      break;
    }
  }
  return 0;
}
